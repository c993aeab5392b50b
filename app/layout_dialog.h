#pragma once
// The "Раскрой…" dialog: the fabrication settings of the shop outputs (allowances, kerf, seam,
// joints and strakes, the stock sheet), a true-scale preview of the plates on their sheets, the
// plate table and the warnings. It computes nothing itself: every change of a box asks
// MakeFabrication again (after a short pause, so that typing stays smooth) and shows what comes
// back; a refused value shows its reason and keeps the OK button off.
//
// The settings are kept between runs in QSettings (the platform's usual place, under the
// application's organisation and name); the settings file Vok_ini.txt is not touched.

#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

#include "calc/calc_state.h"
#include "pattern/fabrication.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSettings;
class QTableWidget;
class QTimer;

// The settings as stored under the group "fabrication"; a missing or unreadable key keeps its
// default, and settings that Validate refuses as a whole give the defaults.
zem::FabricationSettings LoadFabricationSettings(QSettings& store);
void SaveFabricationSettings(QSettings& store, const zem::FabricationSettings& settings);

// The plates drawn at one scale, each inside its stock sheet (or, without a sheet, inside its
// blank) turned as it was fitted, one sheet per plate: columns going round from the seam, rings
// from the lower circle up. A plate that does not fit is drawn red.
class LayoutPreview : public QWidget {
    Q_OBJECT
public:
    explicit LayoutPreview(QWidget* parent = nullptr);
    // Nothing to show for an empty fabrication.
    void Show(const std::optional<zem::Fabrication>& fabrication, const zem::FabricationSettings& settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<zem::Fabrication> fabrication_;
    zem::FabricationSettings settings_;
};

class LayoutDialog : public QDialog {
    Q_OBJECT
public:
    // st: a completely calculated state; initial: the settings to start from.
    LayoutDialog(const zem::CalcState& st, const zem::FabricationSettings& initial, QWidget* parent = nullptr);
    ~LayoutDialog() override;

    // The last settings that were accepted by the checks (the initial ones until then).
    const zem::FabricationSettings& Settings() const { return settings_; }
    // The plates of Settings(); empty while the settings are refused.
    const std::optional<zem::Fabrication>& Plates() const { return fabrication_; }
    // Why the boxes' values are refused; empty when they are not.
    QString Problem() const;
    QStringList Warnings() const { return warnings_; }

    // Reads the boxes and computes the plates now (a change waits a moment before it does).
    void Recalculate();

private:
    void CreateControls();
    void ShowSettings(const zem::FabricationSettings& settings);
    // The boxes as settings, or the first unreadable box's message in problem.
    std::optional<zem::FabricationSettings> ReadSettings(QString& problem) const;
    void ShowPlates();
    void Changed();

    zem::CalcState state_;
    zem::FabricationSettings settings_;
    std::optional<zem::Fabrication> fabrication_;
    QStringList warnings_;

    QLineEdit* editAllowanceLower_;
    QLineEdit* editAllowanceUpper_;
    QLineEdit* editAllowanceJointStart_;
    QLineEdit* editAllowanceJointEnd_;
    QLineEdit* editKerf_;
    QLineEdit* editSeamAngle_;
    QComboBox* comboPlates_;
    QLineEdit* editJoints_;
    QComboBox* comboStrakes_;
    QComboBox* comboSheet_;
    QLineEdit* editSheetWidth_;
    QLineEdit* editSheetHeight_;
    QLineEdit* editSheetGap_;
    LayoutPreview* preview_;
    QTableWidget* table_;
    QLabel* labelSummary_;
    QLabel* labelProblem_;
    QLabel* labelWarnings_;
    QDialogButtonBox* buttons_;
    QTimer* pause_;
};

#pragma once
// The "Раскрой…" dialog: the fabrication settings of the shop outputs (allowances, kerf, seam,
// joints and strakes, the stock sheet), a true-scale preview of the plates on their sheets, the
// plate table and the warnings. All of it comes from one zem::MakePattern(state, settings), the
// value the saved files are written from; the dialog only draws and words it.
//
// Each change of a box asks for a new pattern at once, computed on a worker thread: until it
// arrives the dialog says "считается…", shows no plates and keeps the OK button off, so plates
// of earlier settings are never shown as those of the boxes. One calculation runs at a time;
// changes made meanwhile wait for it, and only the newest of them is computed next. With a
// sheet and no division, the divisions are nested to choose the one of fewest sheets, which may
// take seconds: the summary counts the divisions tried ("считается… деление 5 из 32", every
// 100 ms), and "Отменить" stops it (the worker looks at its stop token between divisions)
// and the dialog shows no plates until the boxes change again.
//
// The settings are kept between runs in QSettings (fabrication_store.h).

#include <QDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "calc/calc_state.h"
#include "pattern/pattern.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class ModelDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// Where a window of `size` opens beside `owner` (a frame) within `room` (the screen's available
// area): right of it, else left of it, else as far right as the room allows; never off it.
QPoint BesideOnScreen(const QRect& owner, const QSize& size, const QRect& room);

// The pattern's plates drawn at one scale, each in its cell: its stock sheet (or, without a
// sheet, its blank) as the pattern lays it, columns going round from the seam, rings from the
// lower circle up. The pattern already holds every plate turned on its sheet and the sheet's
// box; the preview only scales and moves them into the cells. A plate that does not fit is red.
// A nested pattern (every plate on a sheet) is drawn as its sheets, each at its place in the
// pattern's drawing of them side by side, with the plates the nesting put on it.
class LayoutPreview : public QWidget {
    Q_OBJECT
public:
    explicit LayoutPreview(QWidget* parent = nullptr);
    // Nothing to show: an empty pattern.
    void Show(const std::optional<zem::Pattern>& pattern);
    const std::optional<zem::Pattern>& Shown() const { return pattern_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintSheets(QPainter& painter);
    std::optional<zem::Pattern> pattern_;
};

// The window looks for the division that costs least for this long at most, then takes the
// best found and says so: the boxes answer within about a second whatever the piece.
inline constexpr double kWindowChoiceSeconds = 1;

class LayoutDialog : public QDialog {
    Q_OBJECT
public:
    // st: a completely calculated state; initial: the settings to start from.
    LayoutDialog(const zem::CalcState& st, const zem::FabricationSettings& initial,
                 const zem::PatternOptions& initialOptions = {}, QWidget* parent = nullptr,
                 const QString& initialMarkLayer = QString());
    ~LayoutDialog() override;

    // The settings of Result() (the initial ones until a pattern has been made).
    const zem::FabricationSettings& Settings() const { return settings_.settings; }
    // The pattern options of Result(): the bend angle per hit.
    const zem::PatternOptions& Options() const { return settings_.options; }
    // The layer of the marking in the sheet files for the cutting machine; empty: no marking.
    const QString& MarkLayer() const { return settings_.markLayer; }
    // The pattern of the settings in the boxes, as MakePattern made it; empty while they are
    // refused or still being calculated.
    const std::optional<zem::Pattern>& Result() const { return pattern_; }
    // How long the choice of a division may look (kWindowChoiceSeconds; none: to the end). Takes
    // effect with the next change of a box.
    void SetChoiceSeconds(std::optional<double> seconds) { choiceSeconds_ = seconds; }
    // A calculation of the boxes' settings is under way.
    bool Calculating() const;
    // Any calculation is under way, also one of settings since changed or cancelled, whose end
    // must change nothing shown.
    bool Busy() const { return running_ || queued_.has_value(); }
    // Stops the calculation under way ("Отменить"): nothing is shown until the boxes change.
    void CancelCalculation();
    // Why the boxes' values are refused; empty when they are not (an unreadable box being typed
    // is named a moment after the last key).
    QString Problem() const;
    QStringList Warnings() const { return warnings_; }
    // How long the last pattern shown took to make, ms.
    double LastCalculationMs() const { return lastMs_; }

    // Reads the boxes and makes their pattern now, on this thread (a change of a box makes it
    // in the background).
    void Recalculate();
    // The stock box filled from a stock file (the "Из файла…" button); what does not read is
    // shown as the problem, the box left as it was.
    void ReadStockFile(const QString& path);

private:
    // What the boxes set: the plates, and how the bend lines are placed.
    struct Choice {
        zem::FabricationSettings settings;
        zem::PatternOptions options;
        QString markLayer;  // of the sheet files; checked as a DXF layer's name
    };
    struct Outcome {
        std::optional<zem::Pattern> pattern;
        QString problem;
        double ms = 0;
    };
    static Outcome Compute(const zem::CalcState& st, const Choice& choice, std::stop_token stop = {},
                           zem::NestingProgress* progress = nullptr);

    void CreateControls();
    void ShowSettings(const Choice& choice);
    // The boxes as settings, or the first unreadable box's message in problem.
    std::optional<Choice> ReadSettings(QString& problem) const;
    // A change of the boxes: drops what older boxes asked for and reads the new ones.
    std::optional<Choice> NewChange(QString& problem);
    void ShowSheetBoxes();
    void Changed();
    void Launch(int generation, const Choice& choice);
    void Apply(const Choice& choice, Outcome outcome);
    void ShowRefusal(const QString& problem);
    void ShowCalculating();
    void ShowStale(bool stale);  // the plates shown faded, as those of older settings
    void ShowPattern();
    void ShowModel();   // the 3D view of the pattern shown, beside the dialog
    void CloseModel();
    void ClearPlates();

    zem::CalcState state_;
    Choice settings_;
    std::optional<double> choiceSeconds_ = kWindowChoiceSeconds;
    std::optional<zem::Pattern> pattern_;
    QStringList warnings_;
    double lastMs_ = 0;
    // Counts the changes of the boxes: a result made for an older count is dropped.
    int generation_ = 0;
    bool running_ = false;
    int runningGeneration_ = 0;  // the change the running calculation is for
    Choice runningSettings_;
    std::stop_source stopRunning_;  // asks the running calculation to stop
    // How far the running calculation has got, shared with it; read every kProgressMs.
    std::shared_ptr<zem::NestingProgress> progress_;
    QTimer* progressTimer_;
    void ShowProgress();
    // Watches the running calculation; being the dialog's child it goes with the dialog, and a
    // calculation still running then ends unwatched (it works on copies).
    QFutureWatcher<Outcome>* computation_ = nullptr;
    void Computed();
    // The newest change that came while a calculation ran: computed when it ends.
    std::optional<std::pair<int, Choice>> queued_;

    QLineEdit* editAllowanceLower_;
    QLineEdit* editAllowanceUpper_;
    QLineEdit* editAllowanceJointStart_;
    QLineEdit* editAllowanceJointEnd_;
    QLineEdit* editKerf_;
    QLineEdit* editSeamAngle_;
    QComboBox* comboPlates_;
    QLineEdit* editJoints_;
    QLineEdit* editPlatesPerStrake_;
    QLineEdit* editStrakeHeights_;
    QLineEdit* editJointOffset_;
    QComboBox* comboStrakes_;
    QComboBox* comboSheet_;
    QLineEdit* editSheetWidth_;
    QLineEdit* editSheetHeight_;
    QLineEdit* editSheetGap_;
    QLineEdit* editQuantity_;
    QLineEdit* editStock_;
    QLineEdit* editPlateGap_;
    QLineEdit* editBendAngle_;
    QLineEdit* editMarkLayer_;
    LayoutPreview* preview_;
    QPushButton* buttonView_ = nullptr;  // "3D-вид…": on while a pattern is shown
    QPointer<ModelDialog> model_;        // its window, while open
    QTableWidget* table_;
    // The cheapest divisions the choice found, side by side; a double click takes one.
    QTableWidget* tableDivisions_;
    QLineEdit* editSteelPrice_;
    QLineEdit* editWeldPrice_;
    QLineEdit* editCutPrice_;
    void TakeDivision(int row);
    QLabel* labelSummary_;
    QLabel* labelProblem_;
    QLabel* labelWarnings_;
    QDialogButtonBox* buttons_;
    QPushButton* buttonCancelCalculation_;
    // A box that does not read as a number while it is being typed ("-" on the way to "-5") is
    // only named after this pause: no red message flashes at each key.
    QTimer* unreadablePause_;
    QString unreadable_;
};

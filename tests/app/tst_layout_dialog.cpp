// The "Раскрой…" dialog under the offscreen platform: its boxes, the plate table and warnings
// that follow them, refused values with their messages, and the settings kept in QSettings.

#include <QtTest>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

#include "app/layout_dialog.h"
#include "calc/calculation.h"
#include "calc/inputs.h"

namespace {

// A completely calculated state of the inputs as typed (Alfa in degrees).
zem::CalcState Calculated(double S, double Dv, double Dn, double H, double alfa, double E)
{
    zem::CalcState st;
    st.S = S;
    st.Dv = Dv;
    st.Dn = Dn;
    st.H = H;
    st.Alfa = alfa;
    st.E = E;
    zem::AlfaToRadians(st);
    zem::NoDisplay display;
    zem::OpredTipaRazv(st, display);
    return st;
}

zem::CalcState ThreeMetrePiece() { return Calculated(3, 1000, 2000, 800, 25, 100); }
zem::CalcState FiveMetrePiece() { return Calculated(5, 2500, 6000, 2000, 25, 500); }

// The start of the warning that a plate does not fit its sheet.
const QString kDoesNotFit = QStringLiteral("Не все листы помещаются на лист металла");

// Index of the 1500 x 3000 sheet in the sheet list: after "без листа" and two smaller sheets.
constexpr int kSheet1500x3000 = 3;

QLineEdit* Edit(LayoutDialog& d, const char* name) { return d.findChild<QLineEdit*>(QLatin1String(name)); }
QComboBox* Combo(LayoutDialog& d, const char* name) { return d.findChild<QComboBox*>(QLatin1String(name)); }

QStringList TableTexts(LayoutDialog& d)
{
    auto* table = d.findChild<QTableWidget*>(QStringLiteral("TablePlates"));
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << table->item(r, c)->text();
        texts << row.join(QStringLiteral(" | "));
    }
    return texts;
}

// A change of the boxes as a user makes it.
using Change = std::function<void(LayoutDialog&)>;

}  // namespace

class TstLayoutDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changeOfASettingChangesThePlates();
    void typedChangeRecalculatesAfterAPause();
    void refusedValuesShowTheirMessage_data();
    void refusedValuesShowTheirMessage();
    void settingsSurviveTheStore();
    void refusedStoredSettingsGiveDefaults();
    void fiveMetrePieceNeedsStrakes();

private:
    QTemporaryDir settingsDir_;
};

void TstLayoutDialog::initTestCase()
{
    QVERIFY(settingsDir_.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("ZemmeratTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void TstLayoutDialog::changeOfASettingChangesThePlates()
{
    struct Case {
        const char* name;
        Change change;
        int plates;  // rows of the table afterwards
    };
    const std::vector<Case> cases = {
        {"four plates around", [](LayoutDialog& d) { Combo(d, "ComboPlates")->setCurrentIndex(4); }, 4},
        {"two strakes", [](LayoutDialog& d) { Combo(d, "ComboStrakes")->setCurrentIndex(2); }, 2},
        {"joints at listed angles", [](LayoutDialog& d) { Edit(d, "EditJoints")->setText(QStringLiteral("0; 90")); }, 3},
        {"lower allowance widens the plate", [](LayoutDialog& d) { Edit(d, "EditAllowanceLower")->setText(QStringLiteral("20")); }, 1},
        {"kerf grows the outline", [](LayoutDialog& d) { Edit(d, "EditKerf")->setText(QStringLiteral("3")); }, 1},
        {"a sheet chooses the fewest plates that fit",
         [](LayoutDialog& d) {
             Combo(d, "ComboSheet")->setCurrentIndex(kSheet1500x3000);
             Edit(d, "EditAllowanceJointStart")->setText(QStringLiteral("10"));
         },
         -1},
    };
    const zem::CalcState st = ThreeMetrePiece();
    for (const Case& c : cases) {
        LayoutDialog dialog(st, {});
        const QStringList before = TableTexts(dialog);
        QCOMPARE(before.size(), 1);
        c.change(dialog);
        dialog.Recalculate();
        QVERIFY2(dialog.Problem().isEmpty(), c.name);
        const QStringList after = TableTexts(dialog);
        QVERIFY2(after != before, c.name);
        QVERIFY2(dialog.Plates().has_value(), c.name);
        const int plates = c.plates > 0 ? c.plates : dialog.Plates()->division.Plates();
        QVERIFY2(after.size() == plates, c.name);
        if (c.plates < 0) {
            // The 3 m piece needs more than one plate on 1500 x 3000 and all of the chosen fit.
            QVERIFY2(plates > 1 && dialog.Plates()->allFit, c.name);
            for (const QString& row : after)
                QVERIFY2(row.contains(QStringLiteral("| да, под ")), qPrintable(row));
            QVERIFY2(dialog.Warnings().filter(kDoesNotFit).isEmpty(), c.name);
        }
    }
}

void TstLayoutDialog::typedChangeRecalculatesAfterAPause()
{
    LayoutDialog dialog(ThreeMetrePiece(), {});
    dialog.show();
    QLineEdit* kerf = Edit(dialog, "EditKerf");
    kerf->selectAll();
    // Typed as a person types, with the decimal comma of a Russian keyboard.
    QTest::keyClicks(kerf, QStringLiteral("2,5"));
    QTRY_COMPARE(dialog.Settings().kerf, 2.5);
    QVERIFY(dialog.Plates().has_value());

    // A choice in a list, as a person makes it: the plates around follow.
    QComboBox* plates = Combo(dialog, "ComboPlates");
    plates->setFocus();
    QTest::keyClick(plates, Qt::Key_Down);  // "подобрать" -> 1
    QTest::keyClick(plates, Qt::Key_Down);  // 1 -> 2
    QTRY_COMPARE(TableTexts(dialog).size(), 2);
    QCOMPARE(dialog.Settings().joints, std::optional<int>(2));
}

void TstLayoutDialog::refusedValuesShowTheirMessage_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("kerf too wide") << "EditKerf" << "12"
                                   << "Настройки не приняты: the kerf must be from 0 to 10 mm";
    QTest::newRow("allowance beyond an allowance")
        << "EditAllowanceLower" << "250"
        << "Настройки не приняты: the allowance on the lower edge must be from -200 to 200 mm";
    QTest::newRow("seam angle not a number") << "EditSeamAngle" << "abc" << "Положение шва: не число «abc».";
    QTest::newRow("joint list with a word") << "EditJoints" << "90, x" << "Углы стыков: не число «x».";
    QTest::newRow("joints too close") << "EditJoints" << "90 90.5"
                                      << "Настройки не приняты: joints must lie at least 1 degree apart and from the seam";
    QTest::newRow("negative sheet gap") << "EditSheetGap" << "-5"
                                        << "Настройки не приняты: the gap from the sheet's edges must not be negative";
    QTest::newRow("own sheet of no size") << "EditSheetWidth" << "0"
                                          << "Настройки не приняты: the stock sheet must be more than 0 and at most 20000 mm each way";
}

void TstLayoutDialog::refusedValuesShowTheirMessage()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    zem::FabricationSettings initial;
    initial.sheet = zem::StockSheet{1400, 2800};  // an own size: its boxes are open
    initial.joints = 4;
    LayoutDialog dialog(ThreeMetrePiece(), initial);
    QVERIFY(dialog.Problem().isEmpty());
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());

    dialog.findChild<QLineEdit*>(box)->setText(text);
    dialog.Recalculate();
    QCOMPARE(dialog.Problem(), message);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("LabelProblem"))->text(), message);
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dialog.Plates().has_value());
    // The settings stay the last sound ones.
    QCOMPARE(dialog.Settings().sheet->width, 1400.0);
    QCOMPARE(dialog.Settings().kerf, 0.0);
    QCOMPARE(dialog.Settings().jointAnglesDegrees.size(), std::size_t{0});
}

void TstLayoutDialog::settingsSurviveTheStore()
{
    zem::FabricationSettings s;
    s.allowanceLower = 5.5;
    s.allowanceUpper = -1.5;
    s.allowanceJointStart = 10;
    s.allowanceJointEnd = 0.25;
    s.kerf = 1.8;
    s.seamAngleDegrees = 170;
    s.jointAnglesDegrees = {10, 100.125};
    s.strakes = 2;
    s.sheet = zem::StockSheet{1250.5, 2500};
    s.sheetGap = 15;
    {
        QSettings store;
        store.clear();
        SaveFabricationSettings(store, s);
    }
    QSettings store;
    const zem::FabricationSettings back = LoadFabricationSettings(store);
    QCOMPARE(back.allowanceLower, s.allowanceLower);
    QCOMPARE(back.allowanceUpper, s.allowanceUpper);
    QCOMPARE(back.allowanceJointStart, s.allowanceJointStart);
    QCOMPARE(back.allowanceJointEnd, s.allowanceJointEnd);
    QCOMPARE(back.kerf, s.kerf);
    QCOMPARE(back.seamAngleDegrees, s.seamAngleDegrees);
    QVERIFY(!back.joints.has_value());
    QCOMPARE(back.jointAnglesDegrees, s.jointAnglesDegrees);
    QCOMPARE(back.strakes, s.strakes);
    QVERIFY(back.sheet.has_value());
    QCOMPARE(back.sheet->width, 1250.5);
    QCOMPARE(back.sheet->height, 2500.0);
    QCOMPARE(back.sheetGap, s.sheetGap);

    // The dialog opened with them shows them.
    LayoutDialog dialog(ThreeMetrePiece(), back);
    QCOMPARE(Edit(dialog, "EditKerf")->text(), QStringLiteral("1.8"));
    QCOMPARE(Edit(dialog, "EditJoints")->text(), QStringLiteral("10, 100.125"));
    QCOMPARE(Combo(dialog, "ComboSheet")->currentText(), QStringLiteral("свой размер"));
    QCOMPARE(Edit(dialog, "EditSheetWidth")->text(), QStringLiteral("1250.5"));
    store.clear();
}

void TstLayoutDialog::refusedStoredSettingsGiveDefaults()
{
    QSettings store;
    store.clear();
    store.setValue(QStringLiteral("fabrication/kerf"), QStringLiteral("99"));
    store.setValue(QStringLiteral("fabrication/allowanceLower"), QStringLiteral("4"));
    const zem::FabricationSettings back = LoadFabricationSettings(store);
    QCOMPARE(back.kerf, 0.0);
    QCOMPARE(back.allowanceLower, 0.0);
    store.clear();
}

void TstLayoutDialog::fiveMetrePieceNeedsStrakes()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    s.allowanceJointStart = 10;
    LayoutDialog dialog(FiveMetrePiece(), s);
    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY(dialog.Plates().has_value());
    const zem::Fabrication& f = *dialog.Plates();
    QVERIFY(f.allFit);
    QVERIFY2(f.division.strakes > 1, "no plate of eight around fits 1500 x 3000");
    QCOMPARE(TableTexts(dialog).size(), f.division.Plates());
    QVERIFY(dialog.Warnings().filter(kDoesNotFit).isEmpty());
    const zem::Division chosen = f.division;  // f goes with the next recalculation

    // Eight around and one strake, the user's own choice: does not fit, and the dialog names
    // the division that does.
    Combo(dialog, "ComboPlates")->setCurrentIndex(8);
    Combo(dialog, "ComboStrakes")->setCurrentIndex(1);
    dialog.Recalculate();
    QVERIFY(dialog.Plates().has_value());
    QVERIFY(!dialog.Plates()->allFit);
    const QStringList warnings = dialog.Warnings().filter(kDoesNotFit);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("Помещается деление %1 × %2")
                                      .arg(chosen.joints)
                                      .arg(chosen.strakes)),
             qPrintable(warnings[0]));

    // The picture for the README, when asked for (run under a real X server for its fonts).
    const QString shot = qEnvironmentVariable("ZEM_LAYOUT_SCREENSHOT");
    if (!shot.isEmpty()) {
        Combo(dialog, "ComboPlates")->setCurrentIndex(0);
        Combo(dialog, "ComboStrakes")->setCurrentIndex(0);
        dialog.Recalculate();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(shot));
    }
}

QTEST_MAIN(TstLayoutDialog)
#include "tst_layout_dialog.moc"

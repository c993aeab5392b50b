// The "Раскрой…" dialog under the offscreen platform: its boxes, the plate table and warnings
// that follow them, the same plates as vokrazv and MakePattern, refused values with their
// Russian messages, no stale plates while a calculation runs, and the settings kept in QSettings
// to the last bit.

#include <QtTest>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

#include "app/fabrication_store.h"
#include "app/layout_dialog.h"
#include "app/model_view.h"
#include "app/order_dialog.h"
#include "calc/calculation.h"
#include "calc/inputs.h"
#include "sheet/tiling.h"
#include "tests/test_support.h"

namespace {

using zem::test::FiveMetrePiece;
using zem::test::ThreeMetrePiece;

// The start of the warning that a plate does not fit its sheet.
const QString kDoesNotFit = QStringLiteral("Не все детали помещаются на лист металла");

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

// Waits until the boxes' settings have their pattern (or their refusal).
bool Settled(LayoutDialog& d, int timeoutMs = 120000)
{
    return QTest::qWaitFor([&] { return !d.Calculating(); }, timeoutMs);
}

QString Summary(LayoutDialog& d) { return d.findChild<QLabel*>(QStringLiteral("LabelSummary"))->text(); }
bool OkEnabled(LayoutDialog& d) { return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(); }

void ChooseSheet(LayoutDialog& d, const char* text)
{
    QComboBox* combo = Combo(d, "ComboSheet");
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
    QVERIFY(combo->currentIndex() > 0);
}

// Point for point the same outline, to the last bit.
bool SameOutline(const zem::Polyline& a, const zem::Polyline& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](zem::PlanePoint p, zem::PlanePoint q) { return p.x == q.x && p.y == q.y; });
}

bool HasLatin(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))); }

// vokrazv's JSON of a piece with plate options, as the saved files have it.
QJsonObject VokrazvJson(const QStringList& arguments)
{
    QProcess run;
    run.start(QStringLiteral(ZEM_VOKRAZV), arguments + QStringList{QStringLiteral("--json")});
    if (!run.waitForFinished(300000))
        return {};
    return QJsonDocument::fromJson(run.readAllStandardOutput()).object();
}

QStringList PieceArguments(double S, double Dv, double Dn, double H, double alfa, double E)
{
    QStringList a;
    const auto add = [&](const char* name, double v) { a << QLatin1String(name) << QString::number(v, 'g', 17); };
    add("--S", S);
    add("--Dv", Dv);
    add("--Dn", Dn);
    add("--H", H);
    add("--Alfa", alfa);
    add("--E", E);
    return a;
}
QStringList ThreeMetreArguments() { return PieceArguments(3, 1000, 2000, 800, 25, 100); }
QStringList FiveMetreArguments() { return PieceArguments(5, 2500, 6000, 2000, 25, 500); }

}  // namespace

class TstLayoutDialog : public QObject {
    Q_OBJECT
private slots:
    void markLayerNameIsCheckedAsALayers();
    void initTestCase();
    void changeOfASettingChangesThePlates();
    void typedChangeRecalculates();
    void refusedValuesShowTheirMessage_data();
    void refusedValuesShowTheirMessage();
    void settingsSurviveTheStore();
    void modelOpensOnTheScreen_data();
    void modelOpensOnTheScreen();
    void refusedStoredSettingsGiveDefaults();
    void fiveMetrePieceNeedsStrakes();
    void samePlatesAsVokrazvAndMakePattern();
    void lastPlatesFadedWhileCalculating();
    void cancelledCalculationShowsNothing();
    void settingsReadBackToTheLastBit();
    void divisionsSideBySideAndTakenWithADoubleClick();
    void choiceCutShortTakesTheBestFoundAndSaysSo();
    void stockOnHandGoesFirstAndAStockFileFillsIt();
    void orderDialogReadsWritesAndNestsTheOrderFile();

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
        {"each strake its own plates",
         [](LayoutDialog& d) { Edit(d, "EditPlatesPerStrake")->setText(QStringLiteral("2, 3")); }, 5},
        {"each strake its own joints",
         [](LayoutDialog& d) { Edit(d, "EditJoints")->setText(QStringLiteral("0, 180 / 90, 200, 300")); }, 5},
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
        QVERIFY(Settled(dialog));
        const QStringList before = TableTexts(dialog);
        QCOMPARE(before.size(), 1);
        c.change(dialog);
        dialog.Recalculate();
        QVERIFY2(dialog.Problem().isEmpty(), c.name);
        const QStringList after = TableTexts(dialog);
        QVERIFY2(after != before, c.name);
        QVERIFY2(dialog.Result().has_value(), c.name);
        const int plates = c.plates > 0 ? c.plates : dialog.Result()->division.Plates();
        QVERIFY2(after.size() == plates, c.name);
        if (c.plates < 0) {
            // The 3 m piece needs more than one plate on 1500 x 3000 and all of the chosen fit.
            QVERIFY2(plates > 1 && dialog.Result()->allFit, c.name);
            for (const QString& row : after)
                QVERIFY2(row.contains(QStringLiteral("| да, под ")), qPrintable(row));
            QVERIFY2(dialog.Warnings().filter(kDoesNotFit).isEmpty(), c.name);
        }
    }
}

void TstLayoutDialog::typedChangeRecalculates()
{
    LayoutDialog dialog(ThreeMetrePiece(), {});
    dialog.show();
    QLineEdit* kerf = Edit(dialog, "EditKerf");
    kerf->selectAll();
    // Typed as a person types, with the decimal comma of a Russian keyboard.
    QTest::keyClicks(kerf, QStringLiteral("2,5"));
    QTRY_COMPARE(dialog.Settings().kerf, 2.5);
    QVERIFY(dialog.Result().has_value());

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
    QTest::newRow("kerf too wide") << "EditKerf" << "11"
                                   << "Настройки не приняты: ширина реза должна быть от 0 до 10 мм.";
    QTest::newRow("allowance beyond an allowance")
        << "EditAllowanceLower" << "250"
        << "Настройки не приняты: припуск по нижней кромке должен быть от -200 до 200 мм.";
    QTest::newRow("seam angle not a number") << "EditSeamAngle" << "abc" << "Положение шва: не число «abc».";
    QTest::newRow("joint list with a word") << "EditJoints" << "90, x" << "Углы стыков: не число «x».";
    QTest::newRow("strake counts with a word") << "EditPlatesPerStrake" << "3, x" << "Деталей по поясам: не число «x».";
    QTest::newRow("half a plate in a strake") << "EditPlatesPerStrake" << "3, 2.5"
                                              << "Деталей по поясам: не целое число «2.5».";
    QTest::newRow("negative joint offset")
        << "EditJointOffset" << "-1"
        << "Настройки не приняты: смещение стыков поясов должно быть от 0 до 5000 мм.";
    QTest::newRow("strake heights downwards")
        << "EditStrakeHeights" << "500, 300"
        << "Настройки не приняты: каждая высота шва между поясами должна быть больше предыдущей и больше 0: "
           "300 мм не больше 500 мм.";
    QTest::newRow("joints too close")
        << "EditJoints" << "90 90.5"
        << "Настройки не приняты: стыки должны отстоять друг от друга и от шва не меньше чем на 1 градус.";
    QTest::newRow("negative sheet gap") << "EditSheetGap" << "-5"
                                        << "Настройки не приняты: отступ от краев листа не может быть отрицательным.";
    QTest::newRow("own sheet of no size")
        << "EditSheetWidth" << "0"
        << "Настройки не приняты: стороны листа металла должны быть больше 0 и не больше 20000 мм.";
    QTest::newRow("half a piece") << "EditQuantity" << "2.5" << "Количество: не целое число «2.5».";
    QTest::newRow("no pieces") << "EditQuantity" << "0"
                               << "Настройки не приняты: количество должно быть целым числом от 1 до 999.";
    QTest::newRow("stock without counts") << "EditStock" << "1250x2500:x"
                                          << "Листы на складе: не список «ширина x длина : число» через запятую";
    QTest::newRow("stock sheet inside its gaps") << "EditStock" << "1250x15"
                                                 << "Настройки не приняты: лист со склада шириной 15 мм не оставляет "
                                                    "места внутри зазоров от двух краев (вместе 20 мм).";
    QTest::newRow("bend angle not a number") << "EditBendAngle" << "5°"
                                             << "Наибольший угол гиба за удар: не число «5°».";
    for (const char* angle : {"0.05", "0", "-3"})
        QTest::addRow("bend angle %s", angle)
            << "EditBendAngle" << angle
            << "Наибольший угол гиба за удар должен быть не меньше 0.1 градуса; пустое поле — без него.";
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
    QVERIFY(Settled(dialog));
    QVERIFY(dialog.Problem().isEmpty());
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());

    dialog.findChild<QLineEdit*>(box)->setText(text);
    dialog.Recalculate();
    QVERIFY2(dialog.Problem().startsWith(message), qPrintable(dialog.Problem()));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("LabelProblem"))->text(), dialog.Problem());
    // The core's reasons come in Russian; only a word the user typed may be Latin.
    if (dialog.Problem().startsWith(QStringLiteral("Настройки не приняты")))
        QVERIFY2(!HasLatin(dialog.Problem()), qPrintable(dialog.Problem()));
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dialog.Result().has_value());
    QVERIFY(TableTexts(dialog).isEmpty());
    // The settings stay the last sound ones.
    QCOMPARE(dialog.Settings().sheet->width, 1400.0);
    QCOMPARE(dialog.Settings().kerf, 0.0);
    QCOMPARE(dialog.Settings().jointAnglesDegrees.size(), std::size_t{0});
}

void TstLayoutDialog::modelOpensOnTheScreen_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("at");
    // A 1600 x 1000 screen, a 500 x 400 model window.
    QTest::newRow("room on the right") << QRect(100, 50, 980, 640) << QPoint(1080, 50);
    QTest::newRow("only on the left") << QRect(600, 50, 980, 640) << QPoint(100, 50);
    QTest::newRow("neither: against the right edge") << QRect(300, 50, 980, 640) << QPoint(1100, 50);
    QTest::newRow("low owner: lifted") << QRect(100, 800, 980, 640) << QPoint(1080, 600);
}

void TstLayoutDialog::modelOpensOnTheScreen()
{
    QFETCH(QRect, owner);
    QFETCH(QPoint, at);
    QCOMPARE(BesideOnScreen(owner, QSize(500, 400), QRect(0, 0, 1600, 1000)), at);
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
    s.plateGap = 7.25;
    s.quantity = 12;
    s.stock = {{{1250, 2500}, 2}, {{1500, 640.5}, 1}};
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
    QCOMPARE(back.plateGap, s.plateGap);
    QCOMPARE(back.quantity, 12);
    QVERIFY(back.stock == s.stock);

    // The dialog opened with them shows them.
    LayoutDialog dialog(ThreeMetrePiece(), back);
    QCOMPARE(Edit(dialog, "EditKerf")->text(), QStringLiteral("1.8"));
    QCOMPARE(Edit(dialog, "EditJoints")->text(), QStringLiteral("10, 100.125"));
    QCOMPARE(Combo(dialog, "ComboSheet")->currentText(), QStringLiteral("свой размер"));
    QCOMPARE(Edit(dialog, "EditSheetWidth")->text(), QStringLiteral("1250.5"));
    QCOMPARE(Edit(dialog, "EditPlateGap")->text(), QStringLiteral("7.25"));
    QCOMPARE(Edit(dialog, "EditQuantity")->text(), QStringLiteral("12"));
    QCOMPARE(Edit(dialog, "EditStock")->text(), QStringLiteral("1250x2500:2, 1500x640.5:1"));
    // No gap of one's own: the box is empty and the default is read back as none.
    s.plateGap.reset();
    SaveFabricationSettings(store, s);
    QVERIFY(!LoadFabricationSettings(store).plateGap.has_value());

    // Each strake its own joints, heights and an offset of its own come back, and are shown.
    s.jointAnglesDegrees.clear();
    s.strakes.reset();
    s.jointAnglesByStrake = {{0, 180.5}, {90, 200, 300.25}};
    s.strakeHeightsMm = {412.5};
    s.jointOffset = 150;
    SaveFabricationSettings(store, s);
    const zem::FabricationSettings own = LoadFabricationSettings(store);
    QCOMPARE(own.jointAnglesByStrake, s.jointAnglesByStrake);
    QCOMPARE(own.strakeHeightsMm, s.strakeHeightsMm);
    QCOMPARE(own.jointOffset, s.jointOffset);
    LayoutDialog ownDialog(ThreeMetrePiece(), own);
    QCOMPARE(Edit(ownDialog, "EditJoints")->text(), QStringLiteral("0, 180.5 / 90, 200, 300.25"));
    QCOMPARE(Edit(ownDialog, "EditStrakeHeights")->text(), QStringLiteral("412.5"));
    QCOMPARE(Edit(ownDialog, "EditJointOffset")->text(), QStringLiteral("150"));
    s.jointAnglesByStrake.clear();
    s.platesPerStrake = {10, 8, 6};
    s.strakeHeightsMm = {300, 600};
    SaveFabricationSettings(store, s);
    QCOMPARE(LoadFabricationSettings(store).platesPerStrake, s.platesPerStrake);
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
    // A count of pieces that is no count, or pieces without a sheet to nest them on.
    for (const char* refused : {"2.5", "1e12", "0", "5"}) {
        store.clear();
        store.setValue(QStringLiteral("fabrication/quantity"), QLatin1String(refused));
        QCOMPARE(LoadFabricationSettings(store).quantity, 1);
    }
    // A bend angle per hit the pattern refuses is none.
    for (const char* refused : {"0.05", "-2", "nan", "x"}) {
        store.setValue(QStringLiteral("fabrication/bendAngle"), QLatin1String(refused));
        QCOMPARE(LoadBendAngle(store), 0.0);
    }
    store.clear();
}

void TstLayoutDialog::fiveMetrePieceNeedsStrakes()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    s.allowanceJointStart = 10;
    LayoutDialog dialog(FiveMetrePiece(), s);
    QVERIFY(Settled(dialog));
    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY(dialog.Result().has_value());
    const zem::Pattern& f = *dialog.Result();
    QVERIFY(f.allFit);
    QVERIFY2(f.division.strakes > 1, "no plate of eight around fits 1500 x 3000");
    QCOMPARE(TableTexts(dialog).size(), f.division.Plates());
    QVERIFY(dialog.Warnings().filter(kDoesNotFit).isEmpty());
    // Its template would take more A4 sheets than are made: the dialog says so, by the count
    // vokrazv and the window's save go by.
    QVERIFY(zem::TemplateRefused(zem::TemplatePageCount(f, zem::Paper::A4)));
    QCOMPARE(dialog.Warnings().filter(QStringLiteral("Шаблон 1:1")),
             QStringList{QStringLiteral("Шаблон 1:1 на страницах A4 сделан не будет: нужно больше 1000 страниц.")});
    // With a sheet and no division, the division is the one nested on the fewest sheets.
    QVERIFY(f.nesting.has_value());
    QVERIFY(f.nesting->chosenForSteel);

    // Eight around and one strake, the user's own choice: its plates fit no turn on the sheet.
    // Refused like any setting the piece cannot take: the reason in red (which plate, by how
    // much, what fits), no plates, no buy list, OK off.
    Combo(dialog, "ComboPlates")->setCurrentIndex(8);
    Combo(dialog, "ComboStrakes")->setCurrentIndex(1);
    dialog.Recalculate();
    QVERIFY(!dialog.Result().has_value());
    QVERIFY(!OkEnabled(dialog));
    QVERIFY2(dialog.Problem() ==
             QStringLiteral("Настройки не приняты: деталь 4 из 8 не помещается на лист металла 1500 × 3000 мм ни при "
                            "каком повороте: ее наименьшая заготовка 3925.1 × 2274.4 мм длиннее на 945.1 мм и шире на "
                            "794.4 мм, чем место 2980 × 1480 мм за отступом 10 мм от края (не помещается ни одна из 8 "
                            "деталей); на этот лист помещается деление 7 × 4."), qPrintable(dialog.Problem()));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("LabelProblem"))->text(), dialog.Problem());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LabelProblem"))->styleSheet().contains(QStringLiteral("color")));
    QVERIFY(dialog.Warnings().isEmpty());
    QCOMPARE(TableTexts(dialog).size(), 0);

    // The picture for the README, when asked for (run under a real X server for its fonts).
    const QString shot = qEnvironmentVariable("ZEM_LAYOUT_SCREENSHOT");
    if (!shot.isEmpty()) {
        Combo(dialog, "ComboPlates")->setCurrentIndex(0);
        Combo(dialog, "ComboStrakes")->setCurrentIndex(0);
        dialog.Recalculate();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(shot));
        // And the chosen division rolled, in the 3D view, when that picture is asked for too.
        const QString rolled = qEnvironmentVariable("ZEM_MODEL_SCREENSHOT");
        if (!rolled.isEmpty()) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButtonModelView")), Qt::LeftButton);
            auto* model = dialog.findChild<ModelDialog*>();
            QVERIFY(model);
            QVERIFY(QTest::qWaitForWindowExposed(model));
            QTRY_VERIFY_WITH_TIMEOUT(!model->Calculating(), 60000);
            QVERIFY(model->grab().save(rolled));
        }
    }
}

// One path: for pieces x settings the dialog, driven through its boxes, holds the plates vokrazv
// saves (division, sizes, blanks, turns, fit), its table and preview show them, and they are
// MakePattern's own.
void TstLayoutDialog::samePlatesAsVokrazvAndMakePattern()
{
    struct Case {
        const char* name;
        zem::CalcState piece;
        QStringList pieceArguments;
        Change change;
        QStringList plateArguments;
    };
    const std::vector<Case> cases = {
        {"5 m piece, 1500 x 3000, 10 mm lap at each joint's start", FiveMetrePiece(), FiveMetreArguments(),
         [](LayoutDialog& d) {
             ChooseSheet(d, "1500 × 3000");
             Edit(d, "EditAllowanceJointStart")->setText(QStringLiteral("10"));
         },
         {"--sheet", "1500x3000", "--allowance-joint", "10,0"}},
        {"3 m piece, only the sheet 1000 x 2000", ThreeMetrePiece(), ThreeMetreArguments(),
         [](LayoutDialog& d) { ChooseSheet(d, "1000 × 2000"); }, {"--sheet", "1000x2000"}},
        {"3 m piece, 4 x 2 plates without a sheet, allowances, kerf and seam", ThreeMetrePiece(),
         ThreeMetreArguments(),
         [](LayoutDialog& d) {
             Combo(d, "ComboPlates")->setCurrentIndex(4);
             Combo(d, "ComboStrakes")->setCurrentIndex(2);
             Edit(d, "EditAllowanceLower")->setText(QStringLiteral("5"));
             Edit(d, "EditAllowanceUpper")->setText(QStringLiteral("-2"));
             Edit(d, "EditAllowanceJointEnd")->setText(QStringLiteral("3"));
             Edit(d, "EditKerf")->setText(QStringLiteral("2"));
             Edit(d, "EditSeamAngle")->setText(QStringLiteral("170"));
         },
         {"--plates", "4", "--strakes", "2", "--allowance-lower", "5", "--allowance-upper", "-2",
          "--allowance-joint", "0,3", "--kerf", "2", "--seam-angle", "170"}},
        // (On 1250 x 2500 a plate of these joints does not fit: refused, see fiveMetrePieceNeedsStrakes.)
        {"3 m piece, own joint angles on 2000 x 6000 with a 15 mm gap", ThreeMetrePiece(), ThreeMetreArguments(),
         [](LayoutDialog& d) {
             Edit(d, "EditJoints")->setText(QStringLiteral("90, 200"));
             ChooseSheet(d, "2000 × 6000");
             Edit(d, "EditSheetGap")->setText(QStringLiteral("15"));
         },
         {"--joints", "90,200", "--sheet", "2000x6000", "--sheet-gap", "15"}},
        {"3 m piece, 1500 x 3000, 10 mm lap, at most 5 degrees a hit", ThreeMetrePiece(), ThreeMetreArguments(),
         [](LayoutDialog& d) {
             ChooseSheet(d, "1500 × 3000");
             Edit(d, "EditAllowanceJointStart")->setText(QStringLiteral("10"));
             Edit(d, "EditBendAngle")->setText(QStringLiteral("5"));
         },
         {"--sheet", "1500x3000", "--allowance-joint", "10,0", "--bend-angle", "5"}},
    };
    for (const Case& c : cases) {
        LayoutDialog dialog(c.piece, {});
        QVERIFY(Settled(dialog));
        dialog.SetChoiceSeconds(std::nullopt);  // vokrazv looks at every division
        c.change(dialog);
        QElapsedTimer clock;
        clock.start();
        dialog.Recalculate();
        qInfo("%s: pattern %.0f ms, shown in %lld ms", c.name, dialog.LastCalculationMs(),
              static_cast<long long>(clock.elapsed()));
        QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
        QVERIFY2(dialog.Result().has_value(), c.name);
        const zem::Pattern& shown = *dialog.Result();
        QVERIFY2(shown.divided, c.name);

        // The same value MakePattern gives for the settings the dialog read.
        const zem::Pattern made = zem::MakePattern(c.piece, dialog.Settings(), dialog.Options());
        QCOMPARE(shown.plates.size(), made.plates.size());
        std::size_t bendLines = 0;
        for (std::size_t i = 0; i < made.plates.size(); ++i) {
            QVERIFY2(SameOutline(shown.plates[i].outline, made.plates[i].outline), c.name);
            QCOMPARE(shown.plates[i].facts.turnedDegrees, made.plates[i].facts.turnedDegrees);
            QCOMPARE(shown.plates[i].forming.lines.size(), made.plates[i].forming.lines.size());
            bendLines += shown.plates[i].forming.lines.size();
        }
        // The preview draws that pattern.
        const auto* preview = dialog.findChild<LayoutPreview*>(QStringLiteral("LayoutPreview"));
        QVERIFY(preview->Shown().has_value());
        QCOMPARE(preview->Shown()->plates.size(), shown.plates.size());
        for (std::size_t i = 0; i < shown.plates.size(); ++i)
            QVERIFY2(SameOutline(preview->Shown()->plates[i].outline, shown.plates[i].outline), c.name);
        // With a sheet, the same sheets: each plate on the same sheet at the same place, in the
        // pattern, in the preview and in vokrazv's nesting.
        QCOMPARE(shown.nesting.has_value(), shown.settings.sheet.has_value());
        QCOMPARE(made.nesting.has_value(), shown.nesting.has_value());
        QCOMPARE(preview->Shown()->nesting.has_value(), shown.nesting.has_value());
        if (shown.nesting) {
            const zem::PatternNesting& n = *shown.nesting;
            QCOMPARE(made.nesting->sheets.size(), n.sheets.size());
            QCOMPARE(preview->Shown()->nesting->sheets.size(), n.sheets.size());
            for (std::size_t k = 0; k < n.sheets.size(); ++k) {
                QCOMPARE(preview->Shown()->nesting->sheets[k].plates, n.sheets[k].plates);
                QCOMPARE(made.nesting->sheets[k].plates, n.sheets[k].plates);
                for (std::size_t j = 0; j < n.sheets[k].placed.size(); ++j)
                    QVERIFY2(SameOutline(preview->Shown()->nesting->sheets[k].placed[j].outline,
                                         n.sheets[k].placed[j].outline),
                             c.name);
            }
            QVERIFY2(Summary(dialog).contains(QStringLiteral("Раскрой: %1 ").arg(n.sheets.size())),
                     qPrintable(Summary(dialog)));
        }

        // And vokrazv, which writes the files, has the same plates.
        const QJsonObject json = VokrazvJson(c.pieceArguments + c.plateArguments);
        const QJsonObject fab = json.value(QStringLiteral("Fabrication")).toObject();
        QVERIFY2(!fab.isEmpty(), c.name);
        QCOMPARE(fab.value(QStringLiteral("Joints")).toInt(), shown.division.joints);
        QCOMPARE(fab.value(QStringLiteral("Strakes")).toInt(), shown.division.strakes);
        QCOMPARE(fab.value(QStringLiteral("AllFit")).toBool(), shown.allFit);
        if (shown.nesting) {
            const zem::PatternNesting& n = *shown.nesting;
            const QJsonObject nest = fab.value(QStringLiteral("Nesting")).toObject();
            QCOMPARE(static_cast<std::size_t>(nest.value(QStringLiteral("Sheets")).toInt()), n.sheets.size());
            const QJsonArray placements = nest.value(QStringLiteral("Placements")).toArray();
            QCOMPARE(static_cast<std::size_t>(placements.size()), n.placements.size());
            for (qsizetype i = 0; i < placements.size(); ++i)
                QCOMPARE(placements[i].toObject().value(QStringLiteral("Sheet")).toInt(),
                         n.placements[static_cast<std::size_t>(i)].sheet + 1);
        }
        // The same bend lines: the bend angle per hit reached the pattern as it reaches vokrazv's.
        QCOMPARE(static_cast<std::size_t>(fab.value(QStringLiteral("Forming")).toArray().size()), bendLines);
        const QJsonArray rows = fab.value(QStringLiteral("Plates")).toArray();
        QCOMPARE(static_cast<std::size_t>(rows.size()), shown.plates.size());
        const QStringList table = TableTexts(dialog);
        QCOMPARE(static_cast<std::size_t>(table.size()), shown.plates.size());
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            const zem::Plate& plate = shown.plates[static_cast<std::size_t>(i)];
            const auto number = [&](const char* key) { return row.value(QLatin1String(key)).toDouble(); };
            const QString where = QStringLiteral("%1, plate %2").arg(QLatin1String(c.name)).arg(i + 1);
            QVERIFY2(near(plate.bounds.Width(), number("Width")), qPrintable(where));
            QVERIFY2(near(plate.bounds.Height(), number("Height")), qPrintable(where));
            QVERIFY2(near(plate.facts.blank.width, number("BlankWidth")), qPrintable(where));
            QVERIFY2(near(plate.facts.blank.height, number("BlankHeight")), qPrintable(where));
            QVERIFY2(near(plate.facts.turnedDegrees, number("Turned")), qPrintable(where));
            QCOMPARE(plate.facts.fits.has_value(), row.contains(QStringLiteral("Fits")));
            // The table's row says vokrazv's sizes, blank and turn.
            const QStringList cells = table[i].split(QStringLiteral(" | "));
            QCOMPARE(cells.size(), 4);
            const auto size = [](double w, double h) {
                return QString::number(w, 'f', 1) + QStringLiteral(" × ") + QString::number(h, 'f', 1);
            };
            QCOMPARE(cells[1], size(number("Width"), number("Height")));
            QCOMPARE(cells[2], size(number("BlankWidth"), number("BlankHeight")));
            if (row.value(QStringLiteral("Fits")).toBool(true))
                QVERIFY2(cells[3].endsWith(QStringLiteral("под %1°").arg(QString::number(number("Turned"), 'f', 1))),
                         qPrintable(cells[3]));
            else
                QCOMPARE(cells[3], QStringLiteral("нет"));
        }
        // The figures that say what they measure.
        const QString summary = Summary(dialog);
        QVERIFY2(summary.contains(QStringLiteral("Металл: площадь деталей к площади заготовок %1 %")
                                      .arg(QString::number(100 * fab.value(QStringLiteral("BlankUse")).toDouble(), 'f', 1))),
                 qPrintable(summary));
        if (fab.contains(QStringLiteral("SteelUse")))
            QVERIFY2(summary.contains(QStringLiteral("; к площади купленных листов металла (по листу на деталь) %1 %")
                                          .arg(QString::number(100 * fab.value(QStringLiteral("SteelUse")).toDouble(), 'f', 1))),
                     qPrintable(summary));
        else
            QVERIFY2(!summary.contains(QStringLiteral("купленных")), qPrintable(summary));
    }
}

// A change of a box makes the plates of the settings before it stale at once: until the new
// pattern comes the dialog says it is calculating, shows the last plates faded (the preview and
// the tables disabled) and has no result to accept. A result of settings changed meanwhile is
// dropped.
void TstLayoutDialog::lastPlatesFadedWhileCalculating()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    s.allowanceJointStart = 10;
    LayoutDialog dialog(FiveMetrePiece(), s);
    dialog.show();
    QVERIFY(Settled(dialog));
    QVERIFY(dialog.Result().has_value());
    QVERIFY(OkEnabled(dialog));

    QLineEdit* lower = Edit(dialog, "EditAllowanceLower");
    lower->setFocus();
    lower->selectAll();
    QElapsedTimer clock;
    clock.start();
    const QStringList before = TableTexts(dialog);
    QVERIFY(!before.isEmpty());
    auto* preview = dialog.findChild<LayoutPreview*>();
    auto* plates = dialog.findChild<QTableWidget*>(QStringLiteral("TablePlates"));
    QVERIFY(plates);
    QVERIFY(preview->isEnabled());
    QVERIFY(plates->isEnabled());
    QTest::keyClick(lower, Qt::Key_1);
    QVERIFY(dialog.Calculating());
    QVERIFY(!dialog.Result().has_value());
    QCOMPARE(Summary(dialog), QStringLiteral("считается…"));
    QVERIFY(!OkEnabled(dialog));
    QVERIFY(preview->Shown().has_value());
    QCOMPARE(TableTexts(dialog), before);
    QVERIFY(!preview->isEnabled());
    QVERIFY(!plates->isEnabled());
    QVERIFY(Settled(dialog));
    QVERIFY(preview->isEnabled());
    QVERIFY(plates->isEnabled());
    qInfo("5 m piece: a key to its plates %lld ms (the pattern itself %.0f ms)",
          static_cast<long long>(clock.elapsed()), dialog.LastCalculationMs());
    QCOMPARE(dialog.Settings().allowanceLower, 1.0);
    QVERIFY(OkEnabled(dialog));

    // Two keys, the second while the first is calculated: only the second's plates are shown.
    QTest::keyClick(lower, Qt::Key_2);
    QTest::keyClick(lower, Qt::Key_5);
    QVERIFY(Settled(dialog));
    QCOMPARE(dialog.Settings().allowanceLower, 125.0);
    QCOMPARE(dialog.Result()->settings.allowanceLower, 125.0);

    // A word typed while a calculation runs: its message stays, no plates come back.
    QTest::keyClick(lower, Qt::Key_Backspace);
    QTest::keyClick(lower, Qt::Key_X);
    QVERIFY(!dialog.Result().has_value());
    QVERIFY(!OkEnabled(dialog));
    QVERIFY(!dialog.Calculating());
    QVERIFY(dialog.Problem().isEmpty());  // perhaps not yet a whole word
    // Named when the typing stops.
    QTRY_COMPARE(dialog.Problem(), QStringLiteral("Припуск по нижней кромке: не число «12x»."));
    // The calculation of the earlier "12" ends and shows nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 20000);
    QVERIFY(!dialog.Result().has_value());
    QCOMPARE(dialog.Problem(), QStringLiteral("Припуск по нижней кромке: не число «12x»."));
    QVERIFY(!OkEnabled(dialog));
}

// The choice of a division for the steel nests many divisions: "Отменить" stops it, and neither
// its result nor any older plates come back as those of the boxes.
void TstLayoutDialog::cancelledCalculationShowsNothing()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    LayoutDialog dialog(FiveMetrePiece(), s);
    dialog.show();
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("ButtonCancelCalculation"));
    QVERIFY(cancel);
    QVERIFY(dialog.Calculating());
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("Отменить"));
    // It says how far it has got among the divisions it tries.
    QTRY_VERIFY_WITH_TIMEOUT(Summary(dialog).contains(QRegularExpression(QStringLiteral("^считается… деление \\d+ из 104$"))),
                             1500);
    QVERIFY(dialog.Calculating());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog.Calculating());
    QVERIFY(!cancel->isVisible());
    QVERIFY(!dialog.Result().has_value());
    QVERIFY(!OkEnabled(dialog));
    QCOMPARE(dialog.Problem(), QStringLiteral("Расчет отменен. Измените настройки, чтобы рассчитать снова."));
    // The stopped worker's end changes nothing shown.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 20000);
    QVERIFY(!dialog.Result().has_value());
    QVERIFY(!dialog.findChild<LayoutPreview*>()->Shown().has_value());
    QVERIFY(TableTexts(dialog).isEmpty());

    // A change of a box calculates again, to the end.
    QLineEdit* lap = Edit(dialog, "EditAllowanceJointStart");
    lap->setFocus();
    lap->selectAll();
    QTest::keyClicks(lap, QStringLiteral("10"));
    QVERIFY(Settled(dialog));
    QVERIFY(dialog.Result().has_value());
    QVERIFY(dialog.Result()->nesting.has_value());
    QVERIFY(dialog.Problem().isEmpty());
    QVERIFY(!cancel->isVisible());
}

// Every stored number reads back to its last bit, whatever the process locale (this test also
// runs under a comma locale).
void TstLayoutDialog::settingsReadBackToTheLastBit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fabrication.ini"));
    zem::FabricationSettings s;
    s.allowanceLower = -199.99999999999997;
    s.allowanceUpper = 0.1;
    s.allowanceJointStart = 1250.125 / 100;
    s.allowanceJointEnd = 1.0 / 3;
    s.kerf = 1e-7;
    s.seamAngleDegrees = 179.99999999999997;
    s.jointAnglesDegrees = {0.1 + 0.2, 275.00000000000006};
    s.sheet = zem::StockSheet{2000.125, 5999.9999999999995};  // one that takes these plates
    s.sheetGap = 12.345678901234567;
    QVERIFY(!zem::CheckSettings(s));
    {
        QSettings store(path, QSettings::IniFormat);
        SaveFabricationSettings(store, s);
        SaveBendAngle(store, 2.9999999999999996);
    }
    QSettings store(path, QSettings::IniFormat);
    const zem::FabricationSettings back = LoadFabricationSettings(store);
    const double bendAngle = LoadBendAngle(store);
    const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    QVERIFY(same(back.allowanceLower, s.allowanceLower));
    QVERIFY(same(back.allowanceUpper, s.allowanceUpper));
    QVERIFY(same(back.allowanceJointStart, s.allowanceJointStart));
    QVERIFY(same(back.allowanceJointEnd, s.allowanceJointEnd));
    QVERIFY(same(back.kerf, s.kerf));
    QVERIFY(same(back.seamAngleDegrees, s.seamAngleDegrees));
    QCOMPARE(back.jointAnglesDegrees.size(), s.jointAnglesDegrees.size());
    for (std::size_t i = 0; i < s.jointAnglesDegrees.size(); ++i)
        QVERIFY(same(back.jointAnglesDegrees[i], s.jointAnglesDegrees[i]));
    QVERIFY(back.sheet.has_value());
    QVERIFY(same(back.sheet->width, s.sheet->width));
    QVERIFY(same(back.sheet->height, s.sheet->height));
    QVERIFY(same(back.sheetGap, s.sheetGap));
    QVERIFY(same(bendAngle, 2.9999999999999996));
    // Written as the shortest texts that read back so, in any locale.
    QCOMPARE(store.value(QStringLiteral("fabrication/allowanceUpper")).toString(), QStringLiteral("0.1"));
    QCOMPARE(store.value(QStringLiteral("fabrication/kerf")).toString(), QStringLiteral("1e-07"));
    QCOMPARE(store.value(QStringLiteral("fabrication/sheet")).toString(), QStringLiteral("2000.125x5999.999999999999"));

    // The boxes show them so, and accepting the dialog unchanged keeps them.
    zem::FabricationSettings opened = back;
    opened.allowanceLower = 19.999999999999996;  // an edge the piece takes
    zem::PatternOptions options;
    options.bendAngleDeg = bendAngle;
    LayoutDialog dialog(ThreeMetrePiece(), opened, options);
    QCOMPARE(Edit(dialog, "EditAllowanceLower")->text(), QStringLiteral("19.999999999999996"));
    QCOMPARE(Edit(dialog, "EditBendAngle")->text(), QStringLiteral("2.9999999999999996"));
    dialog.Recalculate();
    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY(same(dialog.Settings().allowanceLower, opened.allowanceLower));
    QVERIFY(same(dialog.Settings().kerf, s.kerf));
    QVERIFY(same(dialog.Settings().jointAnglesDegrees[0], s.jointAnglesDegrees[0]));
    QVERIFY(same(dialog.Settings().sheet->height, s.sheet->height));
    QVERIFY(same(dialog.Settings().sheetGap, s.sheetGap));
    QVERIFY(same(dialog.Options().bendAngleDeg, bendAngle));
}

// With a sheet and no division the dialog lists the cheapest divisions, the chosen first; a
// double click on a runner-up takes it as the user's own division, and the plates then are those.
void TstLayoutDialog::divisionsSideBySideAndTakenWithADoubleClick()
{
    {
        // The plate gap's default follows the kerf as it is typed.
        LayoutDialog dialog(ThreeMetrePiece(), {});
        QVERIFY(Settled(dialog));
        QCOMPARE(Edit(dialog, "EditPlateGap")->placeholderText(), QStringLiteral("5 (рез + 5)"));
        QTest::keyClicks(Edit(dialog, "EditKerf"), QStringLiteral("2.5"));
        QVERIFY(Settled(dialog));
        QCOMPARE(Edit(dialog, "EditPlateGap")->placeholderText(), QStringLiteral("7.5 (рез + 5)"));
    }
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1000, 2000};
    LayoutDialog dialog(ThreeMetrePiece(), s);
    QVERIFY(Settled(dialog));
    dialog.SetChoiceSeconds(std::nullopt);  // every division looked at, on a slow machine too
    dialog.Recalculate();
    QVERIFY(dialog.Result().has_value());
    QVERIFY(!dialog.Result()->nesting->choiceCutShort);
    const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("TableDivisions"));
    QVERIFY(table != nullptr);
    QVERIFY(table->isVisibleTo(&dialog));
    const std::vector<zem::DivisionCandidate> candidates = dialog.Result()->nesting->candidates;
    QCOMPARE(table->rowCount(), static_cast<int>(candidates.size()));
    QVERIFY(table->rowCount() >= 2);
    QCOMPARE(dialog.Result()->division.joints, candidates[0].division.joints);
    QCOMPARE(table->item(0, 6)->text(), QString::number(candidates[0].cost, 'f', 0));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LabelSummary"))
                ->text()
                .contains(QStringLiteral("деление выбрано по цене (металл 90.00 руб./кг, сварка 300.00 руб./м, "
                                         "резка 30.00 руб./м, цены по умолчанию)")));
    const zem::Division taken = candidates[1].division;
    emit const_cast<QTableWidget*>(table)->cellDoubleClicked(1, 0);
    QVERIFY(Settled(dialog));
    QVERIFY(dialog.Result().has_value());
    QCOMPARE(dialog.Result()->division.joints, taken.joints);
    QCOMPARE(dialog.Result()->division.strakes, taken.strakes);
    QVERIFY(!dialog.Result()->nesting->chosenForSteel);
    QVERIFY(!table->isVisibleTo(&dialog));
    QCOMPARE(dialog.Result()->nesting->cutList.sheets, candidates[1].sheets);

    // A division whose strake seams the choice set is shown and taken with them: the 5 m piece's
    // runner-up, 10 x 3 with its lower strakes lowered to fit the sheet.
    zem::FabricationSettings lap;
    lap.sheet = zem::StockSheet{1500, 3000};
    lap.allowanceJointStart = 10;
    LayoutDialog big(FiveMetrePiece(), lap);
    QVERIFY(Settled(big));
    big.SetChoiceSeconds(std::nullopt);
    big.Recalculate();
    QVERIFY(big.Result().has_value());
    const std::vector<zem::DivisionCandidate> seamed = big.Result()->nesting->candidates;
    QVERIFY(seamed.size() >= 2);
    QVERIFY(!seamed[1].seamHeights.empty());
    QStringList heights;
    for (const double h : seamed[1].seamHeights)
        heights << QString::number(h);
    const auto* bigTable = big.findChild<QTableWidget*>(QStringLiteral("TableDivisions"));
    QCOMPARE(bigTable->item(1, 0)->text(), QStringLiteral("%1 × %2 (%3)")
                                               .arg(QString::fromStdString(zem::AroundText(seamed[1].division)))
                                               .arg(seamed[1].division.strakes)
                                               .arg(heights.join(QStringLiteral(", "))));
    emit const_cast<QTableWidget*>(bigTable)->cellDoubleClicked(1, 0);
    QVERIFY(Settled(big));
    QVERIFY(big.Result().has_value());
    QCOMPARE(Edit(big, "EditStrakeHeights")->text(), heights.join(QStringLiteral(", ")));
    QCOMPARE(big.Settings().strakeHeightsMm, seamed[1].seamHeights);
    QCOMPARE(big.Result()->division.joints, seamed[1].division.joints);
    QCOMPARE(big.Result()->division.strakes, seamed[1].division.strakes);
    QCOMPARE(big.Result()->nesting->cutList.sheets, seamed[1].sheets);

    // And the cheapest, its own count in each strake (14, 12 and 8 above a narrow first strake),
    // is taken with its counts, into the box for them.
    QVERIFY(!seamed[0].division.Uniform());
    QStringList counts;
    for (const int n : seamed[0].division.around)
        counts << QString::number(n);
    LayoutDialog again(FiveMetrePiece(), lap);
    QVERIFY(Settled(again));
    again.SetChoiceSeconds(std::nullopt);
    again.Recalculate();
    QVERIFY(again.Result().has_value());
    QCOMPARE(again.Result()->nesting->candidates.front().division.around, seamed[0].division.around);
    emit again.findChild<QTableWidget*>(QStringLiteral("TableDivisions"))->cellDoubleClicked(0, 0);
    QVERIFY(Settled(again));
    QVERIFY(again.Result().has_value());
    QCOMPARE(Edit(again, "EditPlatesPerStrake")->text(), counts.join(QStringLiteral(", ")));
    QCOMPARE(again.Settings().platesPerStrake, seamed[0].division.around);
    QCOMPARE(again.Settings().strakeHeightsMm, seamed[0].seamHeights);
    QVERIFY(!again.Result()->nesting->chosenForSteel);
    QCOMPARE(again.Result()->division.around, seamed[0].division.around);
    QCOMPARE(again.Result()->nesting->cutList.sheets, seamed[0].sheets);
    QCOMPARE(again.Result()->nesting->cutList.weldLength, seamed[0].weldLength);
}

// The window gives the choice a second; when that runs out it takes the best division found so
// far and says so, and that pattern is the result, whole.
void TstLayoutDialog::choiceCutShortTakesTheBestFoundAndSaysSo()
{
    zem::FabricationSettings s;
    s.sheet = zem::StockSheet{1500, 3000};
    LayoutDialog dialog(FiveMetrePiece(), s);
    QVERIFY(Settled(dialog));
    QCOMPARE(dialog.Settings().choiceSeconds, std::optional<double>(kWindowChoiceSeconds));
    dialog.SetChoiceSeconds(1e-3);
    dialog.Recalculate();
    QVERIFY(dialog.Result().has_value());
    const zem::PatternNesting& n = *dialog.Result()->nesting;
    QVERIFY(n.choiceCutShort);
    QVERIFY(n.divisionsLookedAt >= 1);
    QVERIFY(n.divisionsLookedAt < n.divisionsInChoice);
    // 8 around x 4 high at equal shares, 12 x 3 with the seams set from the bottom, as many above
    // a narrow first strake.
    QCOMPARE(n.divisionsInChoice, 104);
    QVERIFY(!n.candidates.empty());
    QVERIFY(n.allPlaced);
    QCOMPARE(dialog.Warnings().filter(QStringLiteral("Подбор деления")),
             QStringList{QStringLiteral("Подбор деления остановлен через 0.001 с: просмотрено %1 из 104 делений, "
                                        "выбрано лучшее из просмотренных.")
                             .arg(n.divisionsLookedAt)});
    QVERIFY(OkEnabled(dialog));
}

// The sheet files' mark layer: empty for none, a name a DXF layer may have, never CUT; a refused
// name is said in red and keeps OK off, as a refused number does.
// Sheets on hand typed or read from a stock file: nested first, shown on their own ground and
// counted apart; a stock file that does not read leaves the box as it was and says which line.
void TstLayoutDialog::stockOnHandGoesFirstAndAStockFileFillsIt()
{
    zem::FabricationSettings initial;
    initial.sheet = zem::StockSheet{1500, 3000};
    initial.joints = 3;
    initial.strakes = 2;
    LayoutDialog dialog(ThreeMetrePiece(), initial);
    QVERIFY(Settled(dialog));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("rack.txt"));
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# rack\n1250x2500:2  # full\n800x600:2\n");
    }
    dialog.ReadStockFile(good);
    QVERIFY(Settled(dialog));
    QCOMPARE(Edit(dialog, "EditStock")->text(), QStringLiteral("1250x2500:2, 800x600:2"));
    QVERIFY(dialog.Problem().isEmpty());
    QVERIFY(dialog.Result() && dialog.Result()->nesting);
    const zem::CutList& c = dialog.Result()->nesting->cutList;
    QCOMPARE(c.fromStock, 2);  // they spare one of the two sheets bought without them
    QCOMPARE(c.bought, 1);
    QVERIFY(dialog.Result()->nesting->sheets.front().fromStock);
    QVERIFY2(dialog.findChild<QLabel*>(QStringLiteral("LabelSummary"))
                 ->text()
                 .contains(QStringLiteral("; со склада 2 листа, к покупке %1").arg(c.bought)),
             qPrintable(dialog.findChild<QLabel*>(QStringLiteral("LabelSummary"))->text()));

    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1250x2500:1\n\n1250 x 2500\n");
    }
    dialog.ReadStockFile(bad);
    QCOMPARE(Edit(dialog, "EditStock")->text(), QStringLiteral("1250x2500:2, 800x600:2"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("LabelProblem"))->text(),
             QStringLiteral("Файл склада «bad.txt», строка 3: не «ширина x длина : число» через запятую; "
                            "«#» начинает примечание."));
}

// The order dialog: a fresh order starts with the header and the window's piece; a piece is
// added as a line; the text goes to a file and comes back; a change drops the nested order
// shown; a file that does not read leaves the text as it was.
void TstLayoutDialog::orderDialogReadsWritesAndNestsTheOrderFile()
{
    zem::InputTexts current;
    current.S = "3";
    zem::FabricationSettings settings;
    settings.sheet = zem::StockSheet{1250, 2500};
    OrderDialog dialog(current, settings, {}, QString());
    QCOMPARE(dialog.Text(), QStringLiteral("S Dv Dn H Alfa E quantity\n3 200 400 300 15 20 1\n"));
    dialog.AddCurrentPiece();
    QCOMPARE(dialog.Text(), QStringLiteral("S Dv Dn H Alfa E quantity\n3 200 400 300 15 20 1\n3 200 400 300 15 20 1\n"));
    dialog.Nest();
    QVERIFY(dialog.Busy());
    QVERIFY(!dialog.Result().has_value());  // never the order before it is nested
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 60000);
    QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));
    QVERIFY(dialog.Result().has_value());
    QCOMPARE(dialog.Result()->order.size(), 2u);
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LabelOrderSummary"))
                ->text()
                .startsWith(QStringLiteral("Заказ: строк 2, изделий 2, деталей ")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("order.txt"));
    QVERIFY(dialog.SaveOrder(path));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), dialog.Text());
    }
    dialog.AddCurrentPiece();
    QVERIFY(!dialog.Result().has_value());  // the text changed: nothing nested is taken
    QVERIFY(dialog.OpenOrder(path));
    QCOMPARE(dialog.Text(), QStringLiteral("S Dv Dn H Alfa E quantity\n3 200 400 300 15 20 1\n3 200 400 300 15 20 1\n"));
    // Cancelled while it runs: nothing is shown or taken, and it says so.
    dialog.Nest();
    QVERIFY(dialog.Busy());
    dialog.CancelNesting();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 60000);
    QVERIFY(!dialog.Result().has_value());
    QCOMPARE(dialog.Problem(), QStringLiteral("Раскрой заказа отменен."));
    QVERIFY(!dialog.OpenOrder(dir.filePath(QStringLiteral("missing.txt"))));
    QCOMPARE(dialog.Problem(), QStringLiteral("Файл заказа «missing.txt» не читается (нужен файл не больше 1 МБ)."));
    QCOMPARE(dialog.Text(), QStringLiteral("S Dv Dn H Alfa E quantity\n3 200 400 300 15 20 1\n3 200 400 300 15 20 1\n"));
}

void TstLayoutDialog::markLayerNameIsCheckedAsALayers()
{
    struct Case {
        const char* name;
        const char* problem;  // empty: taken
    };
    const Case cases[] = {
        {"", ""},
        {"ETCH", ""},
        {"Разметка", ""},
        {"cut", "Слой разметки «cut»: это слой контуров резки."},
        {"a/b", "Слой разметки «a/b»: в имени слоя не может быть знака /."},
        {" ETCH", "Слой разметки « ETCH»: имя начинается или кончается пробелом."},
        {"abcdefghijklmnopqrstuvwxyz012345", "Слой разметки «abcdefghijklmnopqrstuvwxyz012345»: имя длиннее 31 знака."},
    };
    for (const Case& c : cases) {
        LayoutDialog dialog(ThreeMetrePiece(), {});
        QVERIFY(Settled(dialog));
        Edit(dialog, "EditMarkLayer")->setText(QString::fromUtf8(c.name));
        dialog.Recalculate();
        QCOMPARE(dialog.Problem(), QString::fromUtf8(c.problem));
        QCOMPARE(OkEnabled(dialog), QString::fromUtf8(c.problem).isEmpty());
        if (dialog.Problem().isEmpty())
            QCOMPARE(dialog.MarkLayer(), QString::fromUtf8(c.name));
    }
}

QTEST_MAIN(TstLayoutDialog)
#include "tst_layout_dialog.moc"

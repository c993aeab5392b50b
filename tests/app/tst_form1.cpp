// The window Form1 under the offscreen platform: controls, typing, the Calculate command with
// its messages, the results, the script button, the development pictures' context menu with
// its three files (also behind the button ButtonShopFiles), New calculation, About, Help and
// start-up. Messages are recorded by a
// MessageSink and the save dialog is answered by a stand-in, instead of opening modal boxes.

#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QAbstractButton>
#include <QSettings>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "app/form1.h"
#include "app/fabrication_store.h"
#include "app/layout_dialog.h"
#include "app/order_dialog.h"
#include "app/model_view.h"
#include "app/message_sink.h"
#include "app/program_texts.h"
#include "app/svg_picture.h"
#include "calc/refined.h"
#include "model/model_loader.h"
#include "pattern/pattern.h"
#include "output/csv.h"
#include "output/order_file.h"
#include "tests/test_support.h"
#include "output/dxf.h"
#include "sheet/template.h"

namespace {

class RecordingSink final : public MessageSink {
public:
    void Information(const QString& text) override { infos << text; }
    void Error(const QString& text) override { errors << text; }
    bool Question(const QString& text) override
    {
        questions << text;
        return answer;
    }
    QStringList infos;
    QStringList errors;
    QStringList questions;
    bool answer = true;  // to every question
};

enum class Settings { Delivered, Missing, Unreadable, Binary };

// The files this process has mapped whose names start so, so that a failure shows which were
// loaded.
QStringList MappedFiles(QLatin1String start)
{
    QStringList files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const QString file = QString::fromStdString(line.substr(line.rfind(' ') + 1));
        if (file.contains(QLatin1Char('/') + start) && !files.contains(file))
            files << file;
    }
    return files;
}

// Open CASCADE's toolkits are all libTK*.
QStringList MappedKernelFiles() { return MappedFiles(QLatin1String("libTK")); }

const QString kInitialScriptCaption = QStringLiteral("Файл развертки \"по точкам\"");

const QString kSaveDxf = QStringLiteral("Сохранить DXF…");
const QString kSaveSheetFiles = QStringLiteral("Сохранить файлы листов для станка…");
const QString kSaveCutList = QStringLiteral("Сохранить ведомость раскроя…");
const QString kSaveForming = QStringLiteral("Сохранить таблицу гибки…");
const QString kSaveTemplate = QStringLiteral("Сохранить шаблон PDF 1:1…");
const QString kSaveTable = QStringLiteral("Сохранить таблицу координат…");
const QString kLayout = QStringLiteral("Раскрой…");
const QString kSaveModel = QStringLiteral("3D-модель…");
const QString kModelView = QStringLiteral("3D-вид…");
const QString kOrder = QStringLiteral("Заказ…");
const QString kSaveStock = QStringLiteral("Сохранить склад после раскроя…");
const QStringList kMenuItems = {kSaveDxf,     kSaveSheetFiles, kSaveCutList, kSaveStock, kSaveTemplate, kSaveTable,
                                kSaveForming, kSaveModel,      kLayout,      kOrder,     kModelView};

// Window points: inside both development pictures' boxes and under no other control; on the
// part's picture.
constexpr QPoint kOnDevelopment(700, 100);
constexpr QPoint kOnPart(150, 100);

// What the save dialog was asked.
struct DialogCall {
    QString title;
    QString proposedPath;
    QString filters;
    QString selectedFilter;
};

// One window in a fresh temporary current directory, started as the program starts it.
class Harness {
public:
    explicit Harness(Settings settings = Settings::Delivered)
    {
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        if (settings == Settings::Delivered) {
            QFile file(dir_.filePath(QStringLiteral("Vok_ini.txt")));
            if (file.open(QIODevice::WriteOnly))
                file.write("15359\r\n");
        } else if (settings == Settings::Binary) {
            QFile file(dir_.filePath(QStringLiteral("Vok_ini.txt")));
            if (file.open(QIODevice::WriteOnly))
                file.write("153\xd0\xb9\r\n");
        } else if (settings == Settings::Unreadable) {
            // A folder of that name: the read fails even for root, unlike permission bits.
            QDir(dir_.path()).mkdir(QStringLiteral("Vok_ini.txt"));
        }
        form = std::make_unique<TForm1>(&sink);
        form->SetSaveDialog([this](const QString& title, const QString& proposedPath,
                                   const QString& filters, QString& selectedFilter) {
            dialogs.append({title, proposedPath, filters, selectedFilter});
            if (!dialogFilter.isEmpty())
                selectedFilter = dialogFilter;
            return dialogAnswer;
        });
        form->SetLayoutRunner([this](LayoutDialog& dialog) {
            ++layoutRuns;
            return layoutAnswer ? layoutAnswer(dialog) : false;
        });
        form->SetOrderRunner([this](OrderDialog& dialog) { return orderAnswer ? orderAnswer(dialog) : false; });
        form->show();
        if (QTest::qWaitForWindowActive(form.get()))
            activated_ = true;
        form->RunFormActivate();
    }
    ~Harness()
    {
        form.reset();
        QDir::setCurrent(previousDir_);
    }

    bool Active() const { return activated_; }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QLineEdit* Edit(const char* name) const { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(QLatin1String(name)); }
    QLabel* Label(const char* name) const { return form->findChild<QLabel*>(QLatin1String(name)); }
    SvgPicture* Picture(const char* name) const { return form->findChild<SvgPicture*>(QLatin1String(name)); }
    bool Shown(const char* name) const
    {
        const QWidget* widget = form->findChild<QWidget*>(QLatin1String(name));
        return widget && widget->isVisibleTo(form.get());
    }

    // Texts as a person pastes them, in the order S, Dv, Dn, H, Alfa, E.
    void SetInputs(const QStringList& texts)
    {
        const char* names[] = {"EditS", "EditDv", "EditDn", "EditH", "EditAlfa", "EditE"};
        for (int i = 0; i < 6 && i < texts.size(); ++i)
            Edit(names[i])->setText(texts[i]);
    }
    void Click(const char* button)
    {
        QTest::mouseClick(form->findChild<QAbstractButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    // Right-clicks the window at pos and returns the items of the context menu that opens
    // (none when none opens); chooses the item of that text as a user would, else closes it.
    QStringList RightClick(QPoint pos, const QString& choice = {})
    {
        // Through the window, as the platform delivers it: the toolkit turns the right button
        // into the context-menu event of the control under the pointer.
        return InPopup(choice, [&] { QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, pos); });
    }
    // Opens the menu of ButtonShopFiles from the keyboard, as RightClick does the context menu.
    QStringList KeyboardMenu(const QString& choice = {})
    {
        auto* button = form->findChild<QToolButton*>(QStringLiteral("ButtonShopFiles"));
        return InPopup(choice, [&] {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        });
    }
    QStringList InPopup(const QString& choice, const std::function<void()>& open)
    {
        QStringList items;
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                items << action->text();
                if (action->text() == choice)
                    chosen = action;
            }
            if (!chosen) {
                menu->close();
                return;
            }
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Fires inside the menu's own event loop, or right after the click when none opened.
        probe.start(0);
        open();
        QCoreApplication::processEvents();
        return items;
    }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    RecordingSink sink;
    QList<DialogCall> dialogs;
    QString dialogAnswer;  // empty: cancelled
    QString dialogFilter;  // empty: the default left as it is
    int layoutRuns = 0;    // times the layout dialog was opened
    std::function<bool(LayoutDialog&)> layoutAnswer;  // none: cancelled
    std::function<bool(OrderDialog&)> orderAnswer;    // none: cancelled
    std::unique_ptr<TForm1> form;

private:
    QTemporaryDir dir_;
    QString previousDir_;
    bool activated_ = false;
};

QStringList FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.endsWith("\r\n"))
        return {QStringLiteral("<no CR LF at the end>")};
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* const kEditNames[] = {"EditS", "EditDv", "EditDn", "EditH", "EditAlfa", "EditE"};

}  // namespace

class TstForm1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startAndCalculationLoadNoModellingKernel();
    void windowAsDesigned();
    void controls_data();
    void controls();
    void picturesCompiledIn();
    void startFocusAndTabOrder();
    void typedCharactersAreFiltered_data();
    void typedCharactersAreFiltered();
    void pastedTextIsNotFiltered();
    void editingKeysStillWork();
    void inputStops_data();
    void inputStops();
    void boundaryInputsPass_data();
    void boundaryInputsPass();
    void conversionErrors_data();
    void conversionErrors();
    void calculation_data();
    void calculation();
    void scriptFile();
    void scriptFileNameFromBoxTexts();
    void scriptWriteFailureKeepsCaption_data();
    void scriptWriteFailureKeepsCaption();
    void focusBackAfterAnotherWindowSelectsAll();
    void failingCalculationStaysLocked();
    void resultLabelsShowTheirWholeText_data();
    void resultLabelsShowTheirWholeText();
    void failureInAreaStepKeepsSizeShown();
    void developmentMenu_data();
    void developmentMenu();
    void saveItem_data();
    void saveItem();
    void dxfAndTableHoldTheRefinedPattern();
    void tableVariantFromFilter_data();
    void tableVariantFromFilter();
    void templatePaperFromFilter_data();
    void templatePaperFromFilter();
    void savedNameFollowsCutScriptName();
    void saveWriteFailure_data();
    void saveWriteFailure();
    void shopFilesButtonInTheFreeArea();
    void patternNote_data();
    void patternNote();
    void fallbackSaveSaysWhatWasSaved();
    void savesStartInTheLastFolderAndSayTheyAreDone();
    void shopFilesButtonLastInTabOrder();
    void savedNameGetsFilterExtension_data();
    void savedNameGetsFilterExtension();
    void completedNameAsksBeforeReplacing();
    void bigTemplateAsksFirst_data();
    void bigTemplateAsksFirst();
    void newCalculationRestoresEntryState();
    void creditShowsAndCalculationGoesOn();
    void missingSettingsFile();
    void commandBeforeActivationRunsStartUpFirst();
    void informationBoxFitsTheScreen();
    void unreadableSettingsFile();
    void aboutText();
    void helpOnDoubleClickOfThePartOnly();
    void layoutDialogOnlyAfterCalculation();
    void modelViewOfTheSavedPattern();
    void layoutSettingsKeptAndRemembered();
    void layoutSettingsChangeTheSavedDxf();
    void sheetFilesForTheMachine();
    void settingsLineAScriptCannotCarry();
    void rememberedSettingsThePieceCannotTakeAreRefusedInRussian();
    void cutListAndFormingTableAsVokrazvWritesThem();
    void orderTakenMakesTheShopFiles();

private:
    QTemporaryDir settingsDir_;
};

void TstForm1::initTestCase()
{
    // The layout settings of these runs go to a folder of their own, never the user's.
    QVERIFY(settingsDir_.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("ZemmeratTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

// Open CASCADE is loaded only for a model, and Qt's OpenGL libraries only for the 3D view: the
// window's start and a calculation map none of them. First of the slots, as the later ones
// open the 3D view.
void TstForm1::startAndCalculationLoadNoModellingKernel()
{
    QVERIFY2(!zem::ModelModuleLoaded(), "an earlier slot made a model");
    Harness h;
    h.Click("ButtonRaschetRazv");
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QVERIFY(h.Shown("LabelSpravka1"));
    QCOMPARE(MappedKernelFiles(), QStringList());
    QCOMPARE(MappedFiles(QLatin1String("libQt6OpenGL")), QStringList());
    QVERIFY(!zem::ModelModuleLoaded());
}

void TstForm1::windowAsDesigned()
{
    Harness h;
    QCOMPARE(h.form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Zemmerat"));
    QCOMPARE(h.form->frameGeometry().topLeft(), QPoint(198, 104));
    QCOMPARE(h.form->frameGeometry().size(), QSize(770, 575));
    QCOMPARE(h.form->font().pixelSize(), 16);
    QCOMPARE(h.form->font().weight(), QFont::Normal);
    QVERIFY(h.form->findChildren<QPushButton*>().size() == 4);
    for (const QPushButton* button : h.form->findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
}

void TstForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    const auto row = [](const char* name, QRect geometry, const QString& text, int pixelSize,
                        bool bold, bool visible, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << geometry << text << pixelSize << bold
                            << visible << enabled;
    };
    row("ImagePerexod", {-104, 40, 509, 405}, {}, 16, false, true, true);
    row("LabelVvod", {63, 4, 234, 35},
        QStringLiteral("Введите размеры перехода в мм (десятичный разделитель ТОЧКА) :"), 13, false,
        true, true);
    row("ImageRazv1", {325, 40, 425, 289}, {}, 16, false, false, true);
    row("LabelB1", {500, 290, 75, 18}, {}, 16, true, false, true);
    row("LabelB2", {285, 150, 75, 18}, {}, 16, true, false, true);
    row("ImageRazv2", {280, 24, 481, 305}, {}, 16, false, false, true);
    row("LabelSpravka", {4, 328, 400, 133}, {}, 16, false, false, true);
    row("LabelZZZ", {307, 4, 222, 29}, QStringLiteral("Разработчик: Orvendal"), 11, false, false, true);
    row("LabelSpravka1", {410, 328, 350, 177}, {}, 16, false, false, true);
    row("EditDv", {4, 215, 65, 24}, QStringLiteral("200"), 16, true, true, true);
    row("EditDn", {124, 300, 65, 24}, QStringLiteral("400"), 16, true, true, true);
    row("EditH", {4, 88, 65, 24}, QStringLiteral("300"), 16, true, true, true);
    row("EditS", {232, 92, 50, 24}, QStringLiteral("0.5"), 16, true, true, true);
    row("ButtonRaschetRazv", {4, 470, 250, 33}, QStringLiteral("Рассчитать развертку"), 16, false,
        true, true);
    row("ButtonFileSCR", {4, 510, 250, 33}, kInitialScriptCaption, 13, false, true, false);
    row("ButtonNewRaschet", {400, 510, 250, 33}, QStringLiteral("Новый расчет развертки"), 16,
        false, true, false);
    row("ButtonAboutProgram", {620, 4, 141, 25}, QStringLiteral("О программе"), 16, false, true,
        true);
    row("EditAlfa", {232, 45, 60, 28}, QStringLiteral("15"), 16, true, true, true);
    row("EditE", {175, 140, 65, 24}, QStringLiteral("20"), 16, true, true, true);
}

void TstForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    Harness h;
    QWidget* widget = h.form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), h.form.get());
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isVisibleTo(h.form.get()), visible);
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(widget->font().pixelSize(), pixelSize);
    QCOMPARE(widget->font().bold(), bold);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        const bool wraps = name == QLatin1String("LabelVvod") || name == QLatin1String("LabelZZZ")
            || name.startsWith(QLatin1String("LabelSpravka"));
        QCOMPARE(label->wordWrap(), wraps);
        const Qt::Alignment horizontal = name == QLatin1String("LabelB2") ? Qt::AlignRight : Qt::AlignLeft;
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, horizontal);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(edit->text(), text);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
    } else {
        QVERIFY(qobject_cast<SvgPicture*>(widget));
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
    }
}

void TstForm1::picturesCompiledIn()
{
    Harness h;
    for (const char* name : {"ImagePerexod", "ImageRazv1", "ImageRazv2"}) {
        SvgPicture* picture = h.Picture(name);
        QVERIFY(picture);
        QVERIFY2(picture->IsLoaded(), name);
    }
    // The part keeps its proportions, scaled to the box's width at the top left; the
    // developments fill their boxes.
    SvgPicture* part = h.Picture("ImagePerexod");
    QCOMPARE(part->NaturalSize(), QSize(914, 512));
    const QRectF drawn = part->DrawingRect();
    QCOMPARE(drawn.topLeft(), QPointF(0, 0));
    QCOMPARE(drawn.width(), 509.0);
    QCOMPARE(qRound(drawn.height()), 285);
    for (const char* name : {"ImageRazv1", "ImageRazv2"}) {
        SvgPicture* picture = h.Picture(name);
        QCOMPARE(picture->NaturalSize(), QSize(1054, 603));
        QCOMPARE(picture->DrawingRect(), QRectF(picture->rect()));
    }
}

void TstForm1::startFocusAndTabOrder()
{
    Harness h;
    QVERIFY(h.Active());
    QCOMPARE(QApplication::focusWidget(), h.Edit("EditH"));
    QCOMPARE(h.Edit("EditH")->selectedText(), QStringLiteral("300"));

    const QStringList expected = {"EditAlfa", "EditS", "EditE", "EditDv", "EditDn",
                                  "ButtonRaschetRazv", "ButtonAboutProgram", "EditH"};
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QCOMPARE(edit->selectedText(), edit->text());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ButtonAboutProgram"));

    // A click places the cursor and selects nothing.
    QLineEdit* dv = h.Edit("EditDv");
    QTest::mouseClick(dv, Qt::LeftButton, {}, QPoint(5, dv->height() / 2));
    QCOMPARE(QApplication::focusWidget(), dv);
    QVERIFY(!dv->hasSelectedText());
}

void TstForm1::typedCharactersAreFiltered_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    for (const char* box : kEditNames) {
        QTest::addRow("%s digits and points", box) << box << "12.5.0" << "12.5.0";
        QTest::addRow("%s letters blank minus comma", box) << box << "a1 -2,3E+" << "123";
    }
}

void TstForm1::typedCharactersAreFiltered()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Harness h;
    QLineEdit* edit = h.Edit(qPrintable(box));
    edit->clear();
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
    // A Cyrillic letter, as a Russian keyboard layout types it.
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0425, Qt::NoModifier, QStringLiteral("х"));
    QApplication::sendEvent(edit, &cyrillic);
    QCOMPARE(edit->text(), result);
    // Enter and Escape type control characters; they are discarded as well.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), result);
    QCOMPARE(h.form->State().S, 0.0);  // Enter calculated nothing
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), result.chopped(1));
}

void TstForm1::pastedTextIsNotFiltered()
{
    Harness h;
    QLineEdit* edit = h.Edit("EditE");
    edit->setText(QStringLiteral("-1,5 a"));
    QCOMPARE(edit->text(), QStringLiteral("-1,5 a"));
    edit->clear();
    edit->insert(QStringLiteral("+2e1"));
    QCOMPARE(edit->text(), QStringLiteral("+2e1"));

    edit->clear();
    edit->setFocus(Qt::OtherFocusReason);
    QGuiApplication::clipboard()->setText(QStringLiteral(" -7E1"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral(" -7E1"));
}

void TstForm1::editingKeysStillWork()
{
    Harness h;
    QLineEdit* edit = h.Edit("EditDn");
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(QStringLiteral("4567"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("567"));
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_9);
    QCOMPARE(edit->text(), QStringLiteral("5967"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit->selectedText(), QStringLiteral("5967"));
    QTest::keyClick(edit, Qt::Key_8);
    QCOMPARE(edit->text(), QStringLiteral("8"));
    // Ctrl+Backspace types DEL, which the filter discards: no word is deleted.
    edit->setText(QStringLiteral("12.5"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("12.5"));
}

void TstForm1::inputStops_data()
{
    QTest::addColumn<QStringList>("inputs");  // S, Dv, Dn, H, Alfa, E
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    const QString thin = QStringLiteral("Толщина материала \nдолжна быть не менее 0.1 мм!");
    QTest::newRow("S below 0.1") << QStringList{"0.09", "200", "400", "300", "15", "20"} << "EditS" << thin;
    QTest::newRow("S point alone is 0") << QStringList{".", "200", "400", "300", "15", "20"} << "EditS" << thin;
    QTest::newRow("Dv too small") << QStringList{"1.1", "2.42", "400", "300", "15", "20"} << "EditDv"
                                  << QStringLiteral("Необходимо увеличить \nменьший из диаметров!");
    QTest::newRow("Dn too close to Dv") << QStringList{"0.5", "200", "200.9", "300", "15", "20"} << "EditDn"
                                        << QStringLiteral("Необходимо увеличить \nбольший из диаметров!");
    QTest::newRow("H too low") << QStringList{"0.5", "200", "400", "0.99", "15", "20"} << "EditH"
                               << QStringLiteral("Необходимо увеличить \nвысоту перехода!");
    QTest::newRow("Alfa above 90") << QStringList{"0.5", "200", "400", "300", "90.001", "20"} << "EditAlfa"
                                   << QStringLiteral("Необходимо уменьшить \nугол наклона сечения!");
    QTest::newRow("E too large") << QStringList{"0.5", "200", "400", "300", "15", "104"} << "EditE"
                                 << QStringLiteral("Необходимо уменьшить\nсмещение центров сечений!");
}

void TstForm1::inputStops()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, box);
    QFETCH(QString, message);
    Harness h;
    h.SetInputs(inputs);
    h.Click("ButtonRaschetRazv");
    QCOMPARE(h.sink.infos, QStringList{message});
    QVERIFY(h.sink.errors.isEmpty());
    QLineEdit* failed = h.Edit(qPrintable(box));
    QCOMPARE(QApplication::focusWidget(), failed);
    QCOMPARE(failed->selectedText(), failed->text());
    // The window stays in the entry state.
    for (const char* name : kEditNames)
        QVERIFY(h.Edit(name)->isEnabled());
    QVERIFY(h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(!h.Button("ButtonFileSCR")->isEnabled());
    QVERIFY(!h.Button("ButtonNewRaschet")->isEnabled());
    QVERIFY(!h.Shown("LabelZZZ"));
}

void TstForm1::boundaryInputsPass_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::newRow("S 0.1") << QStringList{"0.1", "200", "400", "300", "15", "20"};
    QTest::newRow("S 0.5 Dv 1.1") << QStringList{"0.5", "1.1", "400", "300", "15", "20"};
    QTest::newRow("Alfa 90") << QStringList{"0.5", "200", "400", "300", "90", "20"};
    QTest::newRow("Alfa 0 E at its limit") << QStringList{"0.5", "200", "400", "300", "0", "100"};
    QTest::newRow("E point alone") << QStringList{"0.5", "200", "400", "300", "15", "."};
}

void TstForm1::boundaryInputsPass()
{
    QFETCH(QStringList, inputs);
    Harness h;
    h.SetInputs(inputs);
    h.Click("ButtonRaschetRazv");
    QVERIFY2(h.sink.infos.isEmpty(), qPrintable(h.sink.infos.join(QLatin1Char('|'))));
    // Locked: the calculation ran (whatever it found).
    for (const char* name : kEditNames)
        QVERIFY(!h.Edit(name)->isEnabled());
    QVERIFY(!h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(h.Button("ButtonFileSCR")->isEnabled());
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
}

void TstForm1::conversionErrors_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("message");
    QTest::newRow("two points") << QStringList{"1.2.3", "200", "400", "300", "15", "20"}
                                << "'1.2.3' is not a valid floating point value.";
    QTest::newRow("empty") << QStringList{"0.5", "200", "400", "", "15", "20"}
                           << "'' is not a valid floating point value.";
    QTest::newRow("pasted comma") << QStringList{"0.5", "200", "400,5", "300", "15", "20"}
                                  << "'400,5' is not a valid floating point value.";
    QTest::newRow("overflow") << QStringList{"0.5", "200", "400", "1" + QString(309, QLatin1Char('0')), "15", "20"}
                              << "Floating point overflow.";
}

void TstForm1::conversionErrors()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, message);
    Harness h;
    h.SetInputs(inputs);
    QLineEdit* focused = h.Edit("EditAlfa");
    focused->setFocus(Qt::OtherFocusReason);
    focused->deselect();
    h.Button("ButtonRaschetRazv")->click();  // by the program: the focus stays where it is
    QCOMPARE(h.sink.errors, QStringList{message});
    QVERIFY(h.sink.infos.isEmpty());
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(!focused->hasSelectedText());
    QVERIFY(h.Edit("EditS")->isEnabled());
    QVERIFY(h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(!h.Button("ButtonNewRaschet")->isEnabled());
}

void TstForm1::calculation_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("b1");
    QTest::addColumn<QString>("b2");
    QTest::addColumn<QString>("reference");
    QTest::newRow("default inputs, type 1")
        << "300" << "ImageRazv1" << "1062.79" << "466.00"
        << QStringLiteral("Заготовка: площадь 0.495 кв. м;\n"
                          "вес (кг): стальная - 1.944; алюминиевая - 0.671;\n"
                          "медная - 2.179.\n"
                          "Развертка: площадь 0.316 кв. м;\n"
                          "вес (кг): стальная - 1.239; алюминиевая - 0.428;\n"
                          "медная - 1.389.");
    QTest::newRow("H 100, type 2")
        << "100" << "ImageRazv2" << "639.80" << "438.29"
        << QStringLiteral("Заготовка: площадь 0.280 кв. м;\n"
                          "вес (кг): стальная - 1.101; алюминиевая - 0.380;\n"
                          "медная - 1.234.\n"
                          "Развертка: площадь 0.149 кв. м;\n"
                          "вес (кг): стальная - 0.583; алюминиевая - 0.201;\n"
                          "медная - 0.654.");
}

void TstForm1::calculation()
{
    QFETCH(QString, height);
    QFETCH(QString, picture);
    QFETCH(QString, b1);
    QFETCH(QString, b2);
    QFETCH(QString, reference);
    Harness h;
    h.Edit("EditH")->setText(height);
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.sink.infos.isEmpty());
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QVERIFY(h.Shown(qPrintable(picture)));
    QVERIFY(!h.Shown(picture == QLatin1String("ImageRazv1") ? "ImageRazv2" : "ImageRazv1"));
    QVERIFY(h.Shown("LabelB1") && h.Shown("LabelB2"));
    QCOMPARE(h.Label("LabelB1")->text(), b1);
    QCOMPARE(h.Label("LabelB2")->text(), b2);
    QVERIFY(h.Shown("LabelSpravka"));
    QCOMPARE(h.Label("LabelSpravka")->text(), reference);
    QVERIFY(h.Shown("LabelSpravka1"));
    if (height == QLatin1String("300")) {
        QCOMPARE(h.Label("LabelSpravka1")->text(),
                 QStringLiteral("LL1= 372.66;     LL2= 378.10;\n"
                                "LL3= 368.41;     LL4= 371.09;\n"
                                "LL5= 356.90;     LL6= 358.30;\n"
                                "LL7= 341.40;     LL8= 343.37;\n"
                                "LL9= 326.22;     LL10= 330.27;\n"
                                "LL11= 315.32;     LL12= 322.26;\n"
                                "LL13= 311.38;\n"
                                "A_A1 =51.63;     _0_1 =103.40."));
    }
    QVERIFY(!h.Shown("LabelZZZ"));
    // The calculated state.
    for (const char* name : kEditNames)
        QVERIFY(!h.Edit(name)->isEnabled());
    QCOMPARE(h.Edit("EditH")->text(), height);
    QVERIFY(!h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(h.Button("ButtonFileSCR")->isEnabled());
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
    QVERIFY(h.Button("ButtonAboutProgram")->isEnabled());
}

void TstForm1::scriptFile()
{
    Harness h;
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.sink.errors.isEmpty());
    const QString name = QStringLiteral("400x200x300x15x0.5x20.scr");
    h.Click("ButtonFileSCR");
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QCOMPARE(h.Button("ButtonFileSCR")->text(), QStringLiteral("Файл  \"400x200x300x15x0.5x20.scr\""));
    const QStringList lines = FileLines(h.Path(name));
    QCOMPARE(lines.size(), 50);
    QCOMPARE(lines[0], QStringLiteral("_osmode"));
    QCOMPARE(lines[1], QStringLiteral("0"));
    QCOMPARE(lines[2], QStringLiteral("_spline"));
    QCOMPARE(lines[9], QStringLiteral("0,372.6581"));
    QCOMPARE(lines[26], QStringLiteral("0,0"));
    QCOMPARE(lines[3], lines[37]);
    QCOMPARE(lines[36], QStringLiteral("_line"));
    for (int empty : {17, 18, 19, 34, 35, 36, 40, 44})
        QVERIFY2(lines[empty - 1].isEmpty(), qPrintable(QString::number(empty)));
    QCOMPARE(lines[46], QStringLiteral("-541.3974,-10.0000"));
    QCOMPARE(lines[48], QStringLiteral("_osmode"));
    QCOMPARE(lines[49], QStringLiteral("15359"));
    // Line 4 is A6; its coordinates carry rounding noise of about 0.005 mm.
    const QStringList a6 = lines[3].split(QLatin1Char(','));
    QCOMPARE(a6.size(), 2);
    QVERIFY(qAbs(a6[0].toDouble() - 283.6246) < 0.005);
    QVERIFY(qAbs(a6[1].toDouble() - 466.0025) < 0.005);

    // A second press replaces the file with the same content.
    QFile::remove(h.Path(name));
    h.Click("ButtonFileSCR");
    QCOMPARE(FileLines(h.Path(name)), lines);
}

void TstForm1::scriptFileNameFromBoxTexts()
{
    Harness h;
    h.SetInputs({"0.50000", "200.000", "400.000", "300.000", "15.0000", "20.0000"});
    h.Click("ButtonRaschetRazv");
    h.Click("ButtonFileSCR");
    const QString name = QStringLiteral("400.000x200.000x300.000x15.0000x0.50000x20.0000.sc");
    QCOMPARE(h.Button("ButtonFileSCR")->text(), QStringLiteral("Файл  \"%1\"").arg(name));
    QCOMPARE(FileLines(h.Path(name)).size(), 50);
}

void TstForm1::scriptWriteFailureKeepsCaption_data()
{
    // Things under the script's name that the write must leave alone, even for root; the
    // message names the script and says why in Russian.
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder") << "folder" << QStringLiteral("под этим именем уже есть папка.");
    QTest::newRow("fifo") << "fifo"
                          << QStringLiteral("под этим именем есть устройство или канал, а не обычный "
                                            "файл; он оставлен без изменений.");
}

void TstForm1::scriptWriteFailureKeepsCaption()
{
    QFETCH(QString, occupant);
    QFETCH(QString, why);
    Harness h;
    h.Click("ButtonRaschetRazv");
    const QString name = QStringLiteral("400x200x300x15x0.5x20.scr");
    if (occupant == QLatin1String("folder"))
        QVERIFY(QDir(h.Path(QString())).mkdir(name));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(h.Path(name)).constData(), 0644), 0);
    h.Click("ButtonFileSCR");
    QCOMPARE(h.sink.errors, QStringList{QStringLiteral("Не удалось записать файл %1: %2").arg(name, why)});
    QCOMPARE(h.Button("ButtonFileSCR")->text(), kInitialScriptCaption);
    const QFileInfo left(h.Path(name));
    QVERIFY(occupant == QLatin1String("folder") ? left.isDir() : !left.isFile() && left.exists());
    QCOMPARE(QDir(h.Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                               QDir::Hidden).size(),
             2);  // the settings file and the occupant, no temporary file
    QVERIFY(h.Button("ButtonFileSCR")->isEnabled());
}

// Clicked in a box, End pressed, then another window (a message box) had the focus: when the
// window is active again, the box selects its whole text, as after the keyboard.
void TstForm1::focusBackAfterAnotherWindowSelectsAll()
{
    Harness h;
    if (!h.Active())
        QSKIP("this platform does not activate windows");
    QLineEdit* dv = h.Edit("EditDv");
    QTest::mouseClick(dv, Qt::LeftButton, {}, QPoint(5, dv->height() / 2));
    QTest::keyClick(dv, Qt::Key_End);
    QVERIFY(!dv->hasSelectedText());

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.close();
    h.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
    QCOMPARE(QApplication::focusWidget(), dv);
    QCOMPARE(dv->selectedText(), dv->text());

    // A click still only places the cursor.
    QTest::mouseClick(dv, Qt::LeftButton, {}, QPoint(5, dv->height() / 2));
    QVERIFY(!dv->hasSelectedText());
}

void TstForm1::failingCalculationStaysLocked()
{
    Harness h;
    // A low, wide piece: two circles of the triangulation do not meet while the half
    // pattern is laid out.
    h.SetInputs({"0.1", "1.1", "4000", "0.2", "30", "0"});
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.sink.infos.isEmpty());
    QCOMPARE(h.sink.errors, QStringList{QStringLiteral("Invalid floating point operation.")});
    for (const char* name : kEditNames)
        QVERIFY(!h.Edit(name)->isEnabled());
    QVERIFY(!h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(h.Button("ButtonFileSCR")->isEnabled());
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
    for (const char* name : {"ImageRazv1", "ImageRazv2", "LabelB1", "LabelB2", "LabelSpravka", "LabelSpravka1"})
        QVERIFY2(!h.Shown(name), name);
    // The script button still writes what the state holds.
    h.Click("ButtonFileSCR");
    QCOMPARE(h.sink.errors.size(), 1);
    QCOMPARE(FileLines(h.Path(QStringLiteral("4000x1.1x0.2x30x0.1x0.scr"))).size(), 50);
    // And New calculation leads back to the entry state.
    h.Click("ButtonNewRaschet");
    QVERIFY(h.Edit("EditS")->isEnabled());
    QVERIFY(h.Button("ButtonRaschetRazv")->isEnabled());
}

// Every line of both result blocks, and both sizes, readable whole on every piece: big pieces'
// masses take more digits and their lines wrap. The boxes stay where they were designed, within
// the window and off every box and button; the designed lettering stays where it fits.
void TstForm1::resultLabelsShowTheirWholeText_data()
{
    QTest::addColumn<QStringList>("inputs");  // S, Dv, Dn, H, Alfa, E
    QTest::addColumn<bool>("asDesigned");     // geometry and lettering untouched
    QTest::addColumn<QString>("lastLine");    // of the reference text
    QTest::newRow("default piece") << QStringList{"0.5", "200", "400", "300", "15", "20"} << true
                                   << QStringLiteral("медная - 1.389.");
    QTest::newRow("5 m piece") << QStringList{"5", "2500", "6000", "2000", "25", "500"} << false
                               << QStringLiteral("медная - 1781.901.");
    QTest::newRow("5 m piece, S 25") << QStringList{"25", "2500", "6000", "2000", "25", "500"} << false
                                     << QStringLiteral("медная - 8856.991.");
    // Nine digits before the point: the widest masses before the exponent form.
    QTest::newRow("widest masses")
        << QStringList{"25", "625000", "1500000", "500000", "25", "125000"} << false
        << QStringLiteral("медная - 557649227.000.");
    // Nine-digit lengths in the marking dimensions; the masses in the exponent form.
    QTest::newRow("widest lengths")
        << QStringList{"25", "250000000", "600000000", "200000000", "25", "50000000"} << false
        << QString();
}

void TstForm1::resultLabelsShowTheirWholeText()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, asDesigned);
    QFETCH(QString, lastLine);
    Harness h;
    h.SetInputs(inputs);
    h.Click("ButtonRaschetRazv");
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    struct Designed {
        const char* name;
        QRect geometry;
        int pixelSize;
    };
    const Designed labels[] = {{"LabelB1", {500, 290, 75, 18}, 16},
                               {"LabelB2", {285, 150, 75, 18}, 16},
                               {"LabelSpravka", {4, 328, 400, 133}, 16},
                               {"LabelSpravka1", {410, 328, 350, 177}, 16}};
    for (const Designed& d : labels) {
        const QLabel* label = h.Label(d.name);
        const QRect box = label->geometry();
        const QString what = QStringLiteral("%1 %2,%3 %4x%5 at %6 px")
                                 .arg(QLatin1String(d.name))
                                 .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                 .arg(label->font().pixelSize());
        QVERIFY2(h.Shown(d.name), d.name);
        if (label->wordWrap())
            QVERIFY2(label->heightForWidth(box.width()) <= box.height(), qPrintable(what));
        else
            QVERIFY2(label->sizeHint().width() <= box.width(), qPrintable(what));
        QVERIFY2(h.form->rect().contains(box), qPrintable(what));
        // The sizes stay on their dimension lines: B1 starts, B2 ends where designed.
        QCOMPARE(box.top(), d.geometry.top());
        if (label->alignment() & Qt::AlignRight)
            QCOMPARE(box.right(), d.geometry.right());
        else
            QCOMPARE(box.left(), d.geometry.left());
        QVERIFY2(label->font().pixelSize() >= 12, qPrintable(what));
        if (asDesigned) {
            QCOMPARE(box, d.geometry);
            QCOMPARE(label->font().pixelSize(), d.pixelSize);
        }
        for (const QWidget* other : h.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label && !qobject_cast<const SvgPicture*>(other))
                QVERIFY2(!other->geometry().intersects(box), qPrintable(what + QLatin1Char(' ') + other->objectName()));
        }
    }
    if (!lastLine.isEmpty())
        QVERIFY(h.Label("LabelSpravka")->text().endsWith(QLatin1Char('\n') + lastLine));
    // The next calculation starts again from the designed boxes and lettering.
    h.Click("ButtonNewRaschet");
    h.SetInputs({"0.5", "200", "400", "300", "15", "20"});
    h.Click("ButtonRaschetRazv");
    for (const Designed& d : labels) {
        QCOMPARE(h.Label(d.name)->geometry(), d.geometry);
        QCOMPARE(h.Label(d.name)->font().pixelSize(), d.pixelSize);
    }
}

void TstForm1::failureInAreaStepKeepsSizeShown()
{
    Harness h;
    // The upper section shrinks to almost a point under a vertical angle: a triangle of the
    // pattern is flat and its area fails after the type and size were shown.
    h.SetInputs({"0.5", "1.1", "4000", "1", "90", "0"});
    h.Click("ButtonRaschetRazv");
    QCOMPARE(h.sink.errors, QStringList{QStringLiteral("Invalid floating point operation.")});
    QVERIFY(h.Shown("ImageRazv1") != h.Shown("ImageRazv2"));
    QVERIFY(h.Shown("LabelB1"));
    QVERIFY(h.Shown("LabelB2"));
    QVERIFY(!h.Label("LabelB1")->text().isEmpty());
    QVERIFY(!h.Label("LabelB2")->text().isEmpty());
    QVERIFY(!h.Shown("LabelSpravka"));
    QVERIFY(!h.Shown("LabelSpravka1"));
    QVERIFY(h.Label("LabelSpravka")->text().isEmpty());
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
}

void TstForm1::developmentMenu_data()
{
    // Calculations one after another, New calculation between them; each entry the inputs
    // S, Dv, Dn, H, Alfa, E.
    QTest::addColumn<QList<QStringList>>("calculations");
    QTest::addColumn<bool>("newCalculation");  // after the last one
    QTest::addColumn<QString>("underClick");   // the control at kOnDevelopment, "" for the window
    QTest::addColumn<QStringList>("items");
    const QStringList delivered = {"0.5", "200", "400", "300", "15", "20"};
    const QStringList type2 = {"0.5", "200", "400", "100", "15", "20"};
    const QStringList placementFails = {"0.1", "1.1", "4000", "0.2", "30", "0"};
    // Fails in the area step, after the picture and the size were shown.
    const QStringList areaFails = {"0.5", "1.1", "4000", "1", "90", "0"};
    using Runs = QList<QStringList>;
    QTest::newRow("entry state") << Runs{} << false << "" << QStringList();
    QTest::newRow("type 1") << Runs{delivered} << false << "ImageRazv1" << kMenuItems;
    QTest::newRow("type 2") << Runs{type2} << false << "ImageRazv2" << kMenuItems;
    QTest::newRow("failed in the placement") << Runs{placementFails} << false << "" << QStringList();
    QTest::newRow("failed with the picture shown") << Runs{areaFails} << false << "ImageRazv2"
                                                   << QStringList();
    QTest::newRow("after New calculation") << Runs{delivered} << true << "" << QStringList();
    QTest::newRow("failed after a complete one") << Runs{delivered, areaFails} << false
                                                 << "ImageRazv2" << QStringList();
    QTest::newRow("complete after a failed one") << Runs{areaFails, delivered} << false
                                                 << "ImageRazv1" << kMenuItems;
}

void TstForm1::developmentMenu()
{
    QFETCH(QList<QStringList>, calculations);
    QFETCH(bool, newCalculation);
    QFETCH(QString, underClick);
    QFETCH(QStringList, items);
    Harness h;
    for (qsizetype i = 0; i < calculations.size(); ++i) {
        if (i > 0)
            h.Click("ButtonNewRaschet");
        h.SetInputs(calculations[i]);
        h.Click("ButtonRaschetRazv");
    }
    if (newCalculation)
        h.Click("ButtonNewRaschet");
    const QWidget* under = h.form->childAt(kOnDevelopment);
    QCOMPARE(under ? under->objectName() : QString(), underClick);
    QCOMPARE(h.RightClick(kOnDevelopment), items);
    QCOMPARE(h.RightClick(kOnPart), QStringList());
    // The button offers the same items, and only then.
    QCOMPARE(h.Shown("ButtonShopFiles"), !items.isEmpty());
    if (!items.isEmpty())
        QCOMPARE(h.KeyboardMenu(), items);
    QVERIFY(h.dialogs.isEmpty());
}

void TstForm1::saveItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("extension");  // of the written file
    QTest::newRow("DXF") << kSaveDxf << "Сохранить DXF" << "400x200x300x15x0.5x20.dxf"
                         << "DXF (*.dxf)" << QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n") << ".dxf";
    QTest::newRow("template") << kSaveTemplate << "Сохранить шаблон PDF 1:1"
                              << "400x200x300x15x0.5x20.pdf"
                              << "PDF A4 (*.pdf);;PDF A3 (*.pdf);;PDF, рулон 610 мм (*.pdf);;"
                                 "PDF, рулон 914 мм (*.pdf);;PDF, рулон 1067 мм (*.pdf)"
                              << QByteArray("%PDF-") << ".pdf";
    QTest::newRow("table") << kSaveTable << "Сохранить таблицу координат"
                           << "400x200x300x15x0.5x20.csv"
                           << "CSV (*.csv);;CSV для таблиц: «;», десятичная запятая (*.csv);;"
                              "CSV, весь контур реза (*.csv);;"
                              "CSV, весь контур реза, для таблиц: «;», десятичная запятая (*.csv)"
                           << QByteArray("# Developable development, N = ") << ".csv";
    QTest::newRow("3D model") << kSaveModel << "Сохранить 3D-модель" << "400x200x300x15x0.5x20.step"
                              << "STEP AP214 (*.step);;STL, двоичный (*.stl)" << QByteArray("ISO-10303-21;")
                              << ".step";
}

void TstForm1::saveItem()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, filters);
    QFETCH(QByteArray, start);
    QFETCH(QString, extension);
    Harness h;
    h.Click("ButtonRaschetRazv");
    const QStringList before = h.Files();

    // Cancelled: nothing is written, nothing is said.
    QCOMPARE(h.RightClick(kOnDevelopment, item), kMenuItems);
    QCOMPARE(h.dialogs.size(), 1);
    QCOMPARE(h.dialogs[0].title, title);
    QCOMPARE(h.dialogs[0].proposedPath, h.Path(name));
    QCOMPARE(h.dialogs[0].filters, filters);
    QCOMPARE(h.dialogs[0].selectedFilter, filters.section(QStringLiteral(";;"), 0, 0));
    QCOMPARE(h.Files(), before);

    // Saved under another name in a subfolder, through the button from the keyboard; the
    // typed name gets the extension.
    QVERIFY(QDir(h.Path(QString())).mkdir(QStringLiteral("shop")));
    h.dialogAnswer = h.Path(QStringLiteral("shop/piece"));
    QCOMPARE(h.KeyboardMenu(item), kMenuItems);
    QCOMPARE(h.dialogs.size(), 2);
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QVERIFY(h.sink.infos.isEmpty());
    QVERIFY(h.sink.questions.isEmpty());
    const QByteArray bytes = FileBytes(h.Path(QStringLiteral("shop/piece") + extension));
    QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
    // The model came from the module, which brought the kernel with it: what the start's check
    // of the memory map looks for is there once a model is made.
    if (item == kSaveModel) {
        QVERIFY(zem::ModelModuleLoaded());
        QVERIFY(!MappedKernelFiles().isEmpty());
    }
    QCOMPARE(QDir(h.Path(QStringLiteral("shop"))).entryList(QDir::Files),
             QStringList{QStringLiteral("piece") + extension});
    // The window stays as it was.
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
    QCOMPARE(h.Button("ButtonFileSCR")->text(), kInitialScriptCaption);
}

void TstForm1::dxfAndTableHoldTheRefinedPattern()
{
    Harness h;
    h.Edit("EditH")->setText(QStringLiteral("100"));
    h.Click("ButtonRaschetRazv");
    // The window made its pattern once, from the calculation shown; New calculation drops it.
    QVERIFY(h.form->CalculatedPattern().has_value());
    const zem::Pattern& held = *h.form->CalculatedPattern();
    QCOMPARE(held.N, zem::MakePattern(h.form->State()).N);

    h.dialogAnswer = h.Path(QStringLiteral("a.dxf"));
    h.RightClick(kOnDevelopment, kSaveDxf);
    const QByteArray dxf = FileBytes(h.dialogAnswer);
    h.dialogAnswer = h.Path(QStringLiteral("a.csv"));
    h.RightClick(kOnDevelopment, kSaveTable);
    const QByteArray table = FileBytes(h.dialogAnswer);
    QVERIFY(h.sink.errors.isEmpty());

    // The cut outline, not the 12 divisions: its closed polyline has a vertex for each of the
    // 2 N + 2 points of the fine development, far more than the 26 division points.
    const QByteArray cut = dxf.mid(dxf.indexOf("\n8\nCUT\n100\nAcDbPolyline\n90\n"));
    const QByteArray vertices = cut.split('\n').value(6);
    QVERIFY2(vertices.toInt() > 2 * held.N, cut.left(80).constData());
    // Two header lines and the 26 division points of that development.
    QCOMPARE(table.count("\r\n"), 28);
    QVERIFY(table.contains("N = " + QByteArray::number(held.N)));
    QVERIFY(table.contains("\r\npoint,x,y\r\n0,"));
    QVERIFY(table.contains("\r\nA12,"));

    // The same bytes as vokrazv writes for the same boxes: the other front end, run as a user
    // runs it.
    QProcess run;
    run.setWorkingDirectory(h.Path(QString()));
    run.start(QStringLiteral(ZEM_VOKRAZV), {QStringLiteral("--H"), QStringLiteral("100"), QStringLiteral("--dxf"),
                                            QStringLiteral("v.dxf"), QStringLiteral("--csv"), QStringLiteral("v.csv")});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(dxf, FileBytes(h.Path(QStringLiteral("v.dxf"))));
    QCOMPARE(table, FileBytes(h.Path(QStringLiteral("v.csv"))));

    h.Click("ButtonNewRaschet");
    QVERIFY(!h.form->CalculatedPattern().has_value());
}

void TstForm1::tableVariantFromFilter_data()
{
    QTest::addColumn<QString>("filter");  // as the dialog returns it; "" leaves the default
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("default") << "" << QByteArray("# Developable development, N = 180: division points, mm\r\npoint,x,y\r\n0,0.0000,");
    QTest::newRow("semicolon") << "CSV для таблиц: «;», десятичная запятая (*.csv)"
                               << QByteArray("\xEF\xBB\xBF# Развертка по развертывающейся поверхности, N = 180: точки "
                                             "деления, мм\r\nточка;x;y\r\n0;\"0,0000\";");
    QTest::newRow("outline") << "CSV, весь контур реза (*.csv)"
                             << QByteArray("# Developable development, N = 180: cut outline in cutting order, mm\r\nindex,x,y,point\r\n0,-535.3021,");
    QTest::newRow("outline semicolon")
        << "CSV, весь контур реза, для таблиц: «;», десятичная запятая (*.csv)"
        << QByteArray("\xEF\xBB\xBF# Развертка по развертывающейся поверхности, N = 180: контур реза по порядку "
                      "резки, мм\r\nномер;x;y;точка\r\n0;\"-535,3021\";");
}

void TstForm1::tableVariantFromFilter()
{
    QFETCH(QString, filter);
    QFETCH(QByteArray, start);
    Harness h;
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("t.csv"));
    h.dialogFilter = filter;
    h.RightClick(kOnDevelopment, kSaveTable);
    QVERIFY(h.sink.errors.isEmpty());
    const QByteArray table = FileBytes(h.dialogAnswer);
    QVERIFY2(table.startsWith(start), table.left(120).constData());
}

void TstForm1::templatePaperFromFilter_data()
{
    QTest::addColumn<QString>("filter");  // as the dialog returns it; "" leaves the default
    QTest::addColumn<double>("shorter");  // side of every page after the overview, mm
    QTest::addColumn<double>("longer");   // mm; 0: a roll's page runs as long as the pattern
    QTest::newRow("default A4") << "" << 210.0 << 297.0;
    QTest::newRow("A4") << "PDF A4 (*.pdf)" << 210.0 << 297.0;
    QTest::newRow("A3") << "PDF A3 (*.pdf)" << 297.0 << 420.0;
    // The default piece, 469 mm wide as cut, lies across every roll: the page is the roll's width.
    QTest::newRow("roll 610") << "PDF, рулон 610 мм (*.pdf)" << 610.0 << 0.0;
    QTest::newRow("roll 914") << "PDF, рулон 914 мм (*.pdf)" << 914.0 << 0.0;
    QTest::newRow("roll 1067") << "PDF, рулон 1067 мм (*.pdf)" << 1067.0 << 0.0;
}

void TstForm1::templatePaperFromFilter()
{
    QFETCH(QString, filter);
    QFETCH(double, shorter);
    QFETCH(double, longer);
    Harness h;
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("t.pdf"));
    h.dialogFilter = filter;
    h.RightClick(kOnDevelopment, kSaveTemplate);
    QVERIFY(h.sink.errors.isEmpty());
    QVERIFY(h.sink.questions.isEmpty());
    const QByteArray pdf = FileBytes(h.dialogAnswer);
    QVERIFY(pdf.startsWith("%PDF-"));
    // Pages may lie in either orientation; their sides tell the paper. Qt writes whole points.
    const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    int pages = 0;
    for (const QRegularExpressionMatch& match : mediaBox.globalMatch(QString::fromLatin1(pdf))) {
        const double a = match.captured(1).toDouble();
        const double b = match.captured(2).toDouble();
        // The overview of a roll template is as wide as the roll, but short.
        if (pages++ == 0 && longer == 0)
            continue;
        QVERIFY2(qAbs(qMin(a, b) - zem::MmToPdfPoints(shorter)) <= 1, qPrintable(match.captured(0)));
        if (longer > 0)
            QVERIFY2(qAbs(qMax(a, b) - zem::MmToPdfPoints(longer)) <= 1, qPrintable(match.captured(0)));
    }
    QVERIFY(pages >= 2);
}

void TstForm1::savedNameFollowsCutScriptName()
{
    Harness h;
    h.SetInputs({"0.50000", "200.000", "400.000", "300.000", "15.0000", "20.0000"});
    h.Click("ButtonRaschetRazv");
    h.RightClick(kOnDevelopment, kSaveTable);
    QCOMPARE(h.dialogs.size(), 1);
    QCOMPARE(h.dialogs[0].proposedPath,
             h.Path(QStringLiteral("400.000x200.000x300.000x15.0000x0.50000x20.0000.csv")));
}

void TstForm1::saveWriteFailure_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");  // of the folder in the way, with the file's extension
    QTest::newRow("DXF") << kSaveDxf << "taken.dxf";
    QTest::newRow("template") << kSaveTemplate << "taken.pdf";
    QTest::newRow("table") << kSaveTable << "taken.csv";
}

void TstForm1::saveWriteFailure()
{
    QFETCH(QString, item);
    QFETCH(QString, name);
    Harness h;
    h.Click("ButtonRaschetRazv");
    // A folder where the file should go: the write fails even for root.
    const QString folder = h.Path(name);
    QVERIFY(QDir(h.Path(QString())).mkdir(name));
    QVERIFY(QDir(folder).mkdir(QStringLiteral("inside")));
    h.dialogAnswer = folder;
    h.RightClick(kOnDevelopment, item);
    QCOMPARE(h.sink.errors.size(), 1);
    const QString error = h.sink.errors[0];
    const QString opening = QStringLiteral("Не удалось записать файл %1: ").arg(folder);
    QVERIFY2(error.startsWith(opening) && error.size() > opening.size() + 1, qPrintable(error));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"inside"});
    QVERIFY(h.sink.infos.isEmpty());
}

void TstForm1::shopFilesButtonInTheFreeArea()
{
    Harness h;
    h.Click("ButtonRaschetRazv");
    auto* button = h.form->findChild<QToolButton*>(QStringLiteral("ButtonShopFiles"));
    QVERIFY(button);
    QCOMPARE(button->parentWidget(), h.form.get());
    QCOMPARE(button->geometry(), QRect(262, 510, 130, 33));
    QCOMPARE(button->text(), QStringLiteral("Файлы для цеха"));
    QVERIFY(button->isVisible());
    // It covers no control of the window, shown or not, and lies within the window.
    QVERIFY(h.form->rect().contains(button->geometry()));
    for (const QWidget* other : h.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != button)
            QVERIFY2(!other->geometry().intersects(button->geometry()), qPrintable(other->objectName()));
    }
}

// The note beside the results: a warning for a 12-division pattern that folds over itself
// (its shop files still offered, since the pattern that is cut from the development is sound),
// a plain word for the equal-angle fallback, nothing otherwise. The window's
// results are shown as ever; the note touches no control and goes with New calculation.
void TstForm1::patternNote_data()
{
    QTest::addColumn<QStringList>("inputs");  // S, Dv, Dn, H, Alfa, E
    QTest::addColumn<QString>("note");        // empty: hidden
    QTest::addColumn<bool>("shopFiles");
    QTest::addColumn<QString>("b1");
    // The 12 chords of the lower circle are 14.29 mm short of its 1255.07 mm.
    QTest::newRow("default: marking 14 mm short")
        << QStringList{"0.5", "200", "400", "300", "15", "20"}
        << QStringLiteral("По 12 делениям кромка короче на 14.29 мм: размечайте по шаблону 1:1 или DXF.")
        << true << QStringLiteral("1062.79");
    // A 20 mm duct: the lower edge is 0.70 mm short, the upper 0.34 mm, the points off by 0.32 mm.
    QTest::newRow("marking under 1 mm short")
        << QStringList{"0.5", "10", "20", "30", "0", "0"} << QString() << true << QString();
    QTest::newRow("fold-over negative width")
        << QStringList{"0.5", "10", "400", "5", "0", "-190"} << FoldOverNoteText() << true
        << QStringLiteral("-203.30");
    QTest::newRow("no smooth band Alfa 70")
        << QStringList{"0.5", "200", "400", "300", "70", "20"}
        << QStringLiteral("Гладко деталь не раскатать: файлы для цеха — равноугольная развертка. "
                          "По 12 делениям кромка короче на 14.29 мм.")
        << true << QString();
}

void TstForm1::patternNote()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, note);
    QFETCH(bool, shopFiles);
    QFETCH(QString, b1);
    Harness h;
    QLabel* label = h.Label("LabelPatternNote");
    QVERIFY(label);
    QVERIFY(!h.Shown("LabelPatternNote"));
    h.SetInputs(inputs);
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.sink.errors.isEmpty());
    QCOMPARE(h.Shown("LabelPatternNote"), !note.isEmpty());
    if (!note.isEmpty()) {
        QCOMPARE(label->text(), note);
        // Every word of it readable in its box.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("%1 px").arg(label->heightForWidth(label->width()))));
        QVERIFY(label->font().pixelSize() >= 9);
    }
    if (!b1.isEmpty())
        QCOMPARE(h.Label("LabelB1")->text().trimmed(), b1);
    auto* button = h.form->findChild<QToolButton*>(QStringLiteral("ButtonShopFiles"));
    QVERIFY(button->isVisible());
    QCOMPARE(button->isEnabled(), shopFiles);
    QCOMPARE(h.form->ItemSaveDxf->isEnabled(), shopFiles);
    QCOMPARE(h.form->ItemSaveTemplate->isEnabled(), shopFiles);
    QCOMPARE(h.form->ItemSaveTable->isEnabled(), shopFiles);
    // Within the window, over no other control and under none.
    QVERIFY(h.form->rect().contains(label->geometry()));
    for (const QWidget* other : h.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != label)
            QVERIFY2(!other->geometry().intersects(label->geometry()), qPrintable(other->objectName()));
    }
    h.Click("ButtonNewRaschet");
    QVERIFY(!h.Shown("LabelPatternNote"));
    QVERIFY(!h.Shown("ButtonShopFiles"));
}

// Saving the fallback works, and then says that the file holds the equal-angle pattern and how
// far its upper edge lands from the upper circle when rolled.
void TstForm1::fallbackSaveSaysWhatWasSaved()
{
    Harness h;
    h.SetInputs({"0.5", "200", "400", "300", "70", "20"});
    h.Click("ButtonRaschetRazv");
    const zem::Pattern& pattern = *h.form->CalculatedPattern();
    QVERIFY(pattern.equalAngleFallback);
    h.dialogAnswer = h.Path(QStringLiteral("f.dxf"));
    h.KeyboardMenu(kSaveDxf);
    QVERIFY(QFileInfo::exists(h.dialogAnswer));
    QVERIFY(h.sink.errors.isEmpty());
    QCOMPARE(h.sink.infos,
             QStringList{FallbackSavedText(pattern.developable.cutRoll.upperMiss, pattern.developable.cutRoll.bendLinesCross)});
    QCOMPARE(h.sink.infos.front(),
             QStringLiteral("Между окружностями нет гладкой развертываемой поверхности, поэтому в файле — "
                            "равноугольная развертка. Деталь по ней без усилия не раскатать: линии гиба "
                            "пересекаются."));
}

// The save dialog starts in the folder of the last file saved, also in a later run, while that
// folder exists; a completed save is said in the shop-files button's tooltip, never in a box.
void TstForm1::savesStartInTheLastFolderAndSayTheyAreDone()
{
    const QString dxfName = QStringLiteral("400x200x300x15x0.5x20.dxf");
    Harness first;
    first.Click("ButtonRaschetRazv");
    auto* button = first.form->findChild<QToolButton*>(QStringLiteral("ButtonShopFiles"));
    QVERIFY(button->toolTip().isEmpty());
    // The first save of all starts in the current folder.
    first.KeyboardMenu(kSaveDxf);
    QCOMPARE(first.dialogs.back().proposedPath, first.Path(dxfName));

    QVERIFY(QDir(first.Path(QString())).mkdir(QStringLiteral("shop")));
    first.dialogAnswer = first.Path(QStringLiteral("shop/a.dxf"));
    first.KeyboardMenu(kSaveDxf);
    QVERIFY(QFileInfo::exists(first.dialogAnswer));
    QCOMPARE(button->toolTip(),
             QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(first.dialogAnswer));
    QVERIFY(first.sink.infos.isEmpty());
    QVERIFY(first.sink.errors.isEmpty());
    // The next dialog, of any kind, starts there.
    first.dialogAnswer.clear();
    first.KeyboardMenu(kSaveTable);
    QCOMPARE(first.dialogs.back().proposedPath,
             first.Path(QStringLiteral("shop/400x200x300x15x0.5x20.csv")));

    // A write that fails says so in its box, and leaves the folder and the tooltip as they were.
    QVERIFY(QDir(first.Path(QString())).mkdir(QStringLiteral("taken.dxf")));
    first.dialogAnswer = first.Path(QStringLiteral("taken.dxf"));
    first.KeyboardMenu(kSaveDxf);
    QCOMPARE(first.sink.errors.size(), 1);
    QCOMPARE(button->toolTip(),
             QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(first.Path(QStringLiteral("shop/a.dxf"))));
    first.dialogAnswer.clear();
    first.KeyboardMenu(kSaveDxf);
    QCOMPARE(first.dialogs.back().proposedPath, first.Path(QStringLiteral("shop/") + dxfName));

    {
        // A later run, started in another folder, starts where the last file went.
        Harness later;
        later.Click("ButtonRaschetRazv");
        later.KeyboardMenu(kSaveDxf);
        QCOMPARE(later.dialogs.back().proposedPath, first.Path(QStringLiteral("shop/") + dxfName));
        auto* laterButton = later.form->findChild<QToolButton*>(QStringLiteral("ButtonShopFiles"));
        QVERIFY(laterButton->toolTip().isEmpty());
    }

    // What was saved for one piece is not said of the next.
    first.Click("ButtonNewRaschet");
    first.Click("ButtonRaschetRazv");
    QVERIFY(button->toolTip().isEmpty());
    // A folder that is gone leaves the dialog in the current folder.
    QVERIFY(QDir(first.Path(QStringLiteral("shop"))).removeRecursively());
    first.KeyboardMenu(kSaveDxf);
    QCOMPARE(first.dialogs.back().proposedPath, first.Path(dxfName));
}

void TstForm1::shopFilesButtonLastInTabOrder()
{
    Harness h;
    h.Click("ButtonRaschetRazv");
    // The boxes and Calculate are locked now; the designed buttons keep their order and the
    // added one follows the last of them.
    h.Button("ButtonFileSCR")->setFocus(Qt::TabFocusReason);
    const QStringList expected = {"ButtonNewRaschet", "ButtonAboutProgram", "ButtonShopFiles",
                                  "ButtonFileSCR"};
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ButtonShopFiles"));
    // New calculation hides it, and the entry state's chain is the designed one (checked in
    // full by startFocusAndTabOrder).
    h.Click("ButtonNewRaschet");
    QVERIFY(!h.Shown("ButtonShopFiles"));
    h.Button("ButtonAboutProgram")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditH"));
}

void TstForm1::savedNameGetsFilterExtension_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("filter");   // as the dialog returns it; "" leaves the default
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << kSaveDxf << "" << "a" << "a.dxf";
    QTest::newRow("the extension") << kSaveDxf << "" << "a.dxf" << "a.dxf";
    QTest::newRow("the extension in capitals") << kSaveDxf << "" << "a.DXF" << "a.DXF";
    QTest::newRow("another extension") << kSaveDxf << "" << "a.b" << "a.b.dxf";
    QTest::newRow("point of a size in the name") << kSaveDxf << "" << "400x0.5" << "400x0.5.dxf";
    QTest::newRow("bare point at the end") << kSaveTable << "" << "a." << "a.csv";
    QTest::newRow("template on A3") << kSaveTemplate << "PDF A3 (*.pdf)" << "t" << "t.pdf";
    QTest::newRow("template, other case") << kSaveTemplate << "" << "t.Pdf" << "t.Pdf";
}

void TstForm1::savedNameGetsFilterExtension()
{
    QFETCH(QString, item);
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Harness h;
    h.Click("ButtonRaschetRazv");
    const QStringList before = h.Files();
    h.dialogAnswer = h.Path(typed);
    h.dialogFilter = filter;
    h.KeyboardMenu(item);
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QStringList after = h.Files();
    for (const QString& name : before)
        after.removeOne(name);
    QCOMPARE(after, QStringList{written});
    QVERIFY(h.sink.questions.isEmpty());
}

// Regression: the dialog asks about replacing the name as typed, so the file under the
// completed name was replaced without a word.
void TstForm1::completedNameAsksBeforeReplacing()
{
    Harness h;
    h.Click("ButtonRaschetRazv");
    const QString existing = h.Path(QStringLiteral("a.b.dxf"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    h.dialogAnswer = h.Path(QStringLiteral("a.b"));
    h.sink.answer = false;
    h.KeyboardMenu(kSaveDxf);
    const QString question = QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                                 .arg(QDir::toNativeSeparators(existing));
    QCOMPARE(h.sink.questions, QStringList{question});
    QCOMPARE(FileBytes(existing), QByteArray("keep"));
    h.sink.answer = true;
    h.KeyboardMenu(kSaveDxf);
    QCOMPARE(h.sink.questions.size(), 2);
    QVERIFY(FileBytes(existing).startsWith("0\nSECTION\n2\nHEADER\n"));
    QVERIFY(h.sink.errors.isEmpty());
}

void TstForm1::bigTemplateAsksFirst_data()
{
    QTest::addColumn<QStringList>("inputs");  // S, Dv, Dn, H, Alfa, E
    QTest::addColumn<QString>("paper");       // "A4" leaves the dialog's default
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    const QStringList delivered = {"0.5", "200", "400", "300", "15", "20"};
    // 137 printed pages on A4 and 67 on A3 (the overview and the tiles holding part of the
    // pattern; the empty tiles of the grid are not printed and not counted).
    const QStringList big = {"1", "800", "2000", "800", "15", "20"};
    QTest::newRow("few sheets, not asked") << delivered << "A4" << false << false << true;
    QTest::newRow("many sheets, No") << big << "A4" << false << true << false;
    QTest::newRow("many sheets, Yes") << big << "A4" << true << true << true;
    QTest::newRow("many sheets on A3, No") << big << "A3" << false << true << false;
}

void TstForm1::bigTemplateAsksFirst()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, paper);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    Harness h;
    h.SetInputs(inputs);
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("t.pdf"));
    if (paper == QLatin1String("A3"))
        h.dialogFilter = QStringLiteral("PDF A3 (*.pdf)");
    h.sink.answer = answer;
    h.KeyboardMenu(kSaveTemplate);
    // The count the window gives is the template's own count of its pages.
    const int pages = zem::TemplatePageCount(zem::MakePattern(h.form->State()),
                                             paper == QLatin1String("A3") ? zem::Paper::A3 : zem::Paper::A4);
    QCOMPARE(pages > 50, asked);
    const QString question = QStringLiteral("Шаблон займет много страниц: %1 (%2).\nСохранить его?")
                                 .arg(pages)
                                 .arg(paper);
    QCOMPARE(h.sink.questions, asked ? QStringList{question} : QStringList());
    QCOMPARE(QFileInfo::exists(h.dialogAnswer), written);
    QVERIFY(h.sink.errors.isEmpty());
}

void TstForm1::newCalculationRestoresEntryState()
{
    Harness h;
    h.Click("ButtonRaschetRazv");
    const QString reference = h.Label("LabelSpravka")->text();
    const QString marking = h.Label("LabelSpravka1")->text();
    h.Click("ButtonFileSCR");
    QVERIFY(h.Button("ButtonFileSCR")->text() != kInitialScriptCaption);
    h.Click("ButtonNewRaschet");
    QCOMPARE(h.Button("ButtonFileSCR")->text(), kInitialScriptCaption);
    QVERIFY(!h.Button("ButtonFileSCR")->isEnabled());
    QVERIFY(!h.Button("ButtonNewRaschet")->isEnabled());
    QVERIFY(h.Button("ButtonRaschetRazv")->isEnabled());
    const QStringList texts = {"0.5", "200", "400", "300", "15", "20"};
    for (int i = 0; i < 6; ++i) {
        QVERIFY(h.Edit(kEditNames[i])->isEnabled());
        QCOMPARE(h.Edit(kEditNames[i])->text(), texts[i]);
    }
    for (const char* name : {"ImageRazv1", "ImageRazv2", "LabelB1", "LabelB2", "LabelSpravka", "LabelSpravka1"})
        QVERIFY2(!h.Shown(name), name);
    // The degrees in EditAlfa are read afresh: the same results again.
    h.Click("ButtonRaschetRazv");
    QCOMPARE(h.Label("LabelSpravka")->text(), reference);
    QCOMPARE(h.Label("LabelSpravka1")->text(), marking);
    QVERIFY(h.sink.errors.isEmpty());
    QVERIFY(h.sink.infos.isEmpty());
}

void TstForm1::creditShowsAndCalculationGoesOn()
{
    Harness h;
    // S + Dv + Dn + H + E = 1 + 2000 + 4000 + 2000 + 263 = 8264.
    h.SetInputs({"1", "2000", "4000", "2000", "15", "263"});
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.sink.infos.isEmpty());
    QVERIFY2(h.sink.errors.isEmpty(), qPrintable(h.sink.errors.join(QLatin1Char('|'))));
    QVERIFY(h.Shown("LabelZZZ"));
    QVERIFY(!h.Edit("EditS")->isEnabled());
    QVERIFY(h.Shown("LabelSpravka1"));
    h.Click("ButtonNewRaschet");
    QVERIFY(h.Shown("LabelZZZ"));
    h.Edit("EditE")->setText(QStringLiteral("20"));
    h.Click("ButtonRaschetRazv");
    QVERIFY(h.Shown("LabelZZZ"));
}

// Regression: without a window manager the window could be used before it was ever activated,
// so a Calculate click ran before the settings file was read and a missing file no longer
// blocked calculation.
void TstForm1::commandBeforeActivationRunsStartUpFirst()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());  // no Vok_ini.txt here
    RecordingSink sink;
    {
        TForm1 form(&sink);
        auto* calculate = form.findChild<QPushButton*>(QStringLiteral("ButtonRaschetRazv"));
        QVERIFY(!form.FormActivated());
        calculate->click();
        QVERIFY(form.FormActivated());
        QCOMPARE(sink.infos.size(), 1);
        QVERIFY(sink.infos.front().startsWith(QStringLiteral("Не найден файл Vok_ini.txt!")));
        QVERIFY(!calculate->isEnabled());
        QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("EditS"))->isEnabled());  // not locked
        QVERIFY(!form.findChild<QLabel*>(QStringLiteral("LabelB1"))->isVisibleTo(&form));
    }
    QDir::setCurrent(previous);
}

// Regression: a message box capped the 43-line help at about 500 pixels wide, which broke its
// lines and made it taller than the screen, with OK out of reach.
void TstForm1::informationBoxFitsTheScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::unique_ptr<QDialog> help = MakeInformationBox(HelpLines().join(QLatin1Char('\n')));
    help->adjustSize();
    QVERIFY2(help->height() <= screen.height(), qPrintable(QString::number(help->height())));
    QVERIFY(help->findChild<QLabel*>()->width() <= screen.width() / 2);
    const QList<QPushButton*> buttons = help->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.front()->text(), QStringLiteral("OK"));
    QCOMPARE(help->windowTitle(), ApplicationTitle());

    // A short text is not wrapped: its label is as wide as its widest line.
    const std::unique_ptr<QDialog> brief = MakeInformationBox(QStringLiteral("Короткая строка\nи еще одна"));
    const QLabel* label = brief->findChild<QLabel*>();
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(QStringLiteral("Короткая строка")));
    QCOMPARE(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing());
}

void TstForm1::missingSettingsFile()
{
    Harness h(Settings::Missing);
    QCOMPARE(h.sink.infos, QStringList{QStringLiteral(
                               "Не найден файл Vok_ini.txt!\nЕще раз прочтите пункт 4\nописания работы программы.")});
    QVERIFY(!h.Button("ButtonRaschetRazv")->isEnabled());
    // Once per run.
    h.form->RunFormActivate();
    QCOMPARE(h.sink.infos.size(), 1);
    // The rest of the window works.
    QLineEdit* edit = h.Edit("EditH");
    QVERIFY(edit->isEnabled());
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("12"));
    QCOMPARE(edit->text(), QStringLiteral("12"));
    h.Click("ButtonAboutProgram");
    QCOMPARE(h.sink.infos.size(), 2);
    QVERIFY(h.sink.errors.isEmpty());
    QVERIFY(h.form->OsmodeValue().empty());
}

void TstForm1::unreadableSettingsFile()
{
    Harness h(Settings::Unreadable);
    QCOMPARE(h.sink.infos.size(), 1);
    QVERIFY2(h.sink.infos[0].startsWith(QStringLiteral("Не удалось прочитать файл Vok_ini.txt: ")),
             qPrintable(h.sink.infos[0]));
    QVERIFY(h.Button("ButtonRaschetRazv")->isEnabled());
    QVERIFY(h.form->OsmodeValue().empty());
    h.Click("ButtonRaschetRazv");
    h.Click("ButtonFileSCR");
    QVERIFY(h.sink.errors.isEmpty());
    const QStringList lines = FileLines(h.Path(QStringLiteral("400x200x300x15x0.5x20.scr")));
    QCOMPARE(lines.size(), 50);
    QCOMPARE(lines[48], QStringLiteral("_osmode"));
    QCOMPARE(lines[49], QString());
}

// A first line with a byte a script cannot carry: the script is refused with the reason, and
// nothing is written; the rest of the window works.
void TstForm1::settingsLineAScriptCannotCarry()
{
    Harness h(Settings::Binary);
    QVERIFY(h.sink.infos.isEmpty());
    h.Click("ButtonRaschetRazv");
    h.Click("ButtonFileSCR");
    QCOMPARE(h.sink.errors,
             QStringList{QStringLiteral("Первая строка файла Vok_ini.txt содержит знак, который не может стоять в "
                                        "сценарии Автокада (код 208, 4-й знак строки): файл развертки не записан. "
                                        "Впишите в нее число привязок, как сказано в пункте 4 описания, и запустите "
                                        "программу снова.")});
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("400x200x300x15x0.5x20.scr"))));
    QCOMPARE(h.Button("ButtonFileSCR")->text(), kInitialScriptCaption);
}

// Plate settings remembered from an earlier piece that this one cannot take (its plates fit no
// 300 x 300 sheet): a save says why in Russian, as the layout dialog would, and writes nothing.
// The kernel's English sentence once reached the box.
void TstForm1::rememberedSettingsThePieceCannotTakeAreRefusedInRussian()
{
    QSettings().clear();
    {
        QSettings store;
        zem::FabricationSettings s;
        s.sheet = zem::StockSheet{300, 300};
        s.joints = 2;
        s.strakes = 1;
        SaveFabricationSettings(store, s);
    }
    Harness h;
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("p.dxf"));
    h.KeyboardMenu(kSaveDxf);
    QCOMPARE(h.sink.errors.size(), 1);
    QVERIFY2(h.sink.errors.front().startsWith(QStringLiteral("Настройки не приняты: деталь ")),
             qPrintable(h.sink.errors.front()));
    QVERIFY2(!h.sink.errors.front().contains(QStringLiteral("plate")), qPrintable(h.sink.errors.front()));
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("p.dxf"))));
    QSettings().clear();
}

void TstForm1::aboutText()
{
    Harness h;
    h.Click("ButtonAboutProgram");
    QCOMPARE(h.sink.infos.size(), 1);
    const QString text = h.sink.infos[0];
    QCOMPARE(text.count(QLatin1Char('\n')), 7);
    QVERIFY(text.startsWith(QStringLiteral("Программа Vok_Trovelunk\n\"Zemmerat\".\n")));
    QVERIFY(text.endsWith(QStringLiteral("появится окно с описанием работы программы.")));
    QCOMPARE(text, AboutLines().join(QLatin1Char('\n')));
    // Available in the calculated state too, changing nothing.
    h.Click("ButtonRaschetRazv");
    h.Click("ButtonAboutProgram");
    QCOMPARE(h.sink.infos.size(), 2);
    QVERIFY(h.Button("ButtonNewRaschet")->isEnabled());
}

void TstForm1::helpOnDoubleClickOfThePartOnly()
{
    Harness h;
    const QString help = HelpLines().join(QLatin1Char('\n'));
    QCOMPARE(help.count(QLatin1Char('\n')), 42);
    // A point of the part's drawing that no other control covers (window 150, 100).
    SvgPicture* part = h.Picture("ImagePerexod");
    QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(h.form.get(), QPoint(150, 100)));
    QCOMPARE(h.sink.infos, QStringList{help});

    // In the calculated state a development picture lies over the part's box; a double click
    // on it shows nothing.
    h.Click("ButtonRaschetRazv");
    SvgPicture* development = h.Picture("ImageRazv1");
    QVERIFY(development->isVisible());
    QTest::mouseDClick(development, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(h.sink.infos.size(), 1);
    QTest::mouseDClick(part, Qt::LeftButton, {}, part->mapFrom(h.form.get(), QPoint(150, 100)));
    QCOMPARE(h.sink.infos.size(), 2);
    QCOMPARE(h.sink.infos[1], help);
}

void TstForm1::layoutDialogOnlyAfterCalculation()
{
    Harness h;
    auto* item = h.form->findChild<QAction*>(QStringLiteral("ItemLayout"));
    QVERIFY(item);
    // Entry state, and a calculation that failed part-way: no dialog over a half-made state.
    item->trigger();
    h.SetInputs({"0.5", "1.1", "4000", "1", "90", "0"});
    h.Click("ButtonRaschetRazv");
    item->trigger();
    QCOMPARE(h.layoutRuns, 0);
    QVERIFY(!item->isEnabled());
    QCOMPARE(h.sink.errors.size(), 1);  // the calculation's own failure
    h.sink.errors.clear();

    h.Click("ButtonNewRaschet");
    h.SetInputs({"0.5", "200", "400", "300", "15", "20"});
    h.Click("ButtonRaschetRazv");
    QCOMPARE(h.KeyboardMenu(kLayout), kMenuItems);
    QCOMPARE(h.layoutRuns, 1);
    QCOMPARE(h.RightClick(kOnDevelopment, kLayout), kMenuItems);
    QCOMPARE(h.layoutRuns, 2);
    QVERIFY(h.sink.errors.isEmpty());
}

// The 3D view opens in a window of its own over the pattern the saves write, the plates of the
// layout dialog's settings included; without OpenGL it says so.
void TstForm1::modelViewOfTheSavedPattern()
{
    QSettings().clear();
    Harness h;
    h.Click("ButtonRaschetRazv");
    h.layoutAnswer = [](LayoutDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("ComboPlates"))->setCurrentIndex(3);
        dialog.Recalculate();
        return true;
    };
    h.KeyboardMenu(kLayout);
    QCOMPARE(h.KeyboardMenu(kModelView), kMenuItems);
    const auto views = h.form->findChildren<ModelDialog*>();
    QCOMPARE(views.size(), 1);
    QVERIFY(views[0]->isVisible());
    QCOMPARE(views[0]->windowTitle(), QStringLiteral("3D-вид: Dn400 Dv200 H300"));
    QCOMPARE(views[0]->findChild<QLabel*>(QStringLiteral("ModelSummary"))->text(),
             QStringLiteral("Деталей: 3, каждая своим цветом, по порядку от шва."));
    if (!OpenGlProblem().isEmpty())
        QCOMPARE(views[0]->View().MessageText(), OpenGlProblem());
    else
        QTRY_VERIFY(views[0]->View().Drawing());
    QVERIFY(h.sink.errors.isEmpty());
}

void TstForm1::layoutSettingsKeptAndRemembered()
{
    QSettings().clear();
    zem::FabricationSettings shown;
    {
        Harness h;
        h.Click("ButtonRaschetRazv");
        const zem::FabricationSettings before = h.form->CurrentFabrication();
        // Cancelled: the window keeps what it had.
        h.layoutAnswer = [](LayoutDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("EditKerf"))->setText(QStringLiteral("3"));
            dialog.Recalculate();
            return false;
        };
        h.KeyboardMenu(kLayout);
        QCOMPARE(h.form->CurrentFabrication().kerf, before.kerf);
        // Accepted: the window takes the dialog's settings.
        h.layoutAnswer = [&shown](LayoutDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("EditKerf"))->setText(QStringLiteral("2.5"));
            dialog.findChild<QLineEdit*>(QStringLiteral("EditAllowanceJointStart"))->setText(QStringLiteral("10"));
            dialog.findChild<QComboBox*>(QStringLiteral("ComboSheet"))->setCurrentIndex(3);
            dialog.findChild<QLineEdit*>(QStringLiteral("EditBendAngle"))->setText(QStringLiteral("4.5"));
            dialog.Recalculate();
            shown = dialog.Settings();
            return true;
        };
        h.KeyboardMenu(kLayout);
        QCOMPARE(h.layoutRuns, 2);
        QCOMPARE(h.form->CurrentPatternOptions().bendAngleDeg, 4.5);
        QCOMPARE(h.form->CurrentFabrication().kerf, 2.5);
        QCOMPARE(h.form->CurrentFabrication().allowanceJointStart, 10.0);
        QVERIFY(h.form->CurrentFabrication().sheet.has_value());
        QCOMPARE(h.form->CurrentFabrication().sheet->width, 1500.0);
    }
    // The next run starts with them.
    Harness next;
    QCOMPARE(next.form->CurrentFabrication().kerf, shown.kerf);
    QCOMPARE(next.form->CurrentFabrication().allowanceJointStart, shown.allowanceJointStart);
    QVERIFY(next.form->CurrentFabrication().sheet.has_value());
    QCOMPARE(next.form->CurrentFabrication().sheet->height, 3000.0);
    QCOMPARE(next.form->CurrentPatternOptions().bendAngleDeg, 4.5);
    // They shape every shop file, so the window says so from the start, before any calculation,
    // and offers the way back to the one-piece pattern.
    QVERIFY(next.Shown("LabelActiveSettings"));
    QCOMPARE(next.Label("LabelActiveSettings")->text(),
             QStringLiteral("Файлы для цеха — по раскрою: лист 1500 × 3000 мм, деление по цене, припуски, рез 2.5 мм, "
                            "гиб до 4.5° за удар"));
    QVERIFY(next.Shown("ButtonOnePiece"));
    next.Click("ButtonOnePiece");
    QVERIFY(zem::IsDefault(next.form->CurrentFabrication()));
    QCOMPARE(next.form->CurrentPatternOptions().bendAngleDeg, 0.0);
    QVERIFY(!next.Shown("LabelActiveSettings"));
    QVERIFY(!next.Shown("ButtonOnePiece"));
    // And it is remembered so.
    Harness third;
    QVERIFY(zem::IsDefault(third.form->CurrentFabrication()));
    QVERIFY(!third.Shown("LabelActiveSettings"));
    QSettings().clear();
}

// What the dialog shows is what is saved: plates in the DXF after the dialog was accepted with a
// division, the one-piece outline again after it was set back to its defaults.
void TstForm1::layoutSettingsChangeTheSavedDxf()
{
    QSettings().clear();
    Harness h;
    h.Click("ButtonRaschetRazv");
    const auto closedContours = [](const QByteArray& dxf) { return dxf.count("LWPOLYLINE\n"); };
    h.dialogAnswer = h.Path(QStringLiteral("one.dxf"));
    h.KeyboardMenu(kSaveDxf);
    const QByteArray one = FileBytes(h.dialogAnswer);
    QCOMPARE(closedContours(one), 1);

    const auto choosePlates = [](const QString& plates) {
        return [plates](LayoutDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboPlates"));
            combo->setCurrentIndex(combo->findText(plates));
            dialog.Recalculate();
            return true;
        };
    };
    h.layoutAnswer = choosePlates(QStringLiteral("3"));
    h.KeyboardMenu(kLayout);
    QCOMPARE(h.form->CurrentFabrication().joints, std::optional<int>(3));
    h.dialogAnswer = h.Path(QStringLiteral("three.dxf"));
    h.KeyboardMenu(kSaveDxf);
    QCOMPARE(closedContours(FileBytes(h.dialogAnswer)), 3);

    h.layoutAnswer = choosePlates(QStringLiteral("подобрать"));
    h.KeyboardMenu(kLayout);
    QVERIFY(zem::IsDefault(h.form->CurrentFabrication()));
    h.dialogAnswer = h.Path(QStringLiteral("again.dxf"));
    h.KeyboardMenu(kSaveDxf);
    QCOMPARE(closedContours(FileBytes(h.dialogAnswer)), 1);

    // A bend angle per hit alone: still one piece, with the bend lines it places.
    const auto bendLines = [](const QByteArray& dxf) { return dxf.count("\n8\nBEND\n"); };
    h.layoutAnswer = [](LayoutDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("EditBendAngle"))->setText(QStringLiteral("2"));
        dialog.Recalculate();
        return true;
    };
    h.KeyboardMenu(kLayout);
    QVERIFY(zem::IsDefault(h.form->CurrentFabrication()));
    QCOMPARE(h.form->CurrentPatternOptions().bendAngleDeg, 2.0);
    h.dialogAnswer = h.Path(QStringLiteral("bent.dxf"));
    h.KeyboardMenu(kSaveDxf);
    const QByteArray bent = FileBytes(h.dialogAnswer);
    QCOMPARE(closedContours(bent), 1);
    QVERIFY2(bendLines(bent) > bendLines(one), qPrintable(QStringLiteral("%1 against %2").arg(bendLines(bent)).arg(bendLines(one))));
    QVERIFY(h.sink.errors.isEmpty());
    QSettings().clear();
}

// The window saves one file per stock sheet for the cutting machine, only the CUT contours, as
// vokrazv --sheet-files does; sheet files of an earlier job in the same series are named in a
// question and removed only when the user agrees. Without a sheet it says where to choose one.
// The window offers the cut list and the forming table as vokrazv writes them, of the pattern it
// shows; where there is none to make, it says what the layout dialog needs.
void TstForm1::cutListAndFormingTableAsVokrazvWritesThem()
{
    QSettings().clear();
    Harness h;
    h.SetInputs({QStringLiteral("3"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("800"),
                 QStringLiteral("25"), QStringLiteral("100")});
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("list.csv"));
    h.KeyboardMenu(kSaveCutList);
    h.dialogAnswer = h.Path(QStringLiteral("forming.csv"));
    h.KeyboardMenu(kSaveForming);
    h.dialogAnswer = h.Path(QStringLiteral("rack.txt"));
    h.KeyboardMenu(kSaveStock);
    QCOMPARE(h.sink.infos,
             (QStringList{QStringLiteral("Ведомость раскроя делается по раскрою на листах металла: выберите лист "
                                         "металла в окне «Раскрой…»."),
                          QStringLiteral("Таблица гибки делается для деталей с линиями гиба не реже заданного угла: "
                                         "в окне «Раскрой…» задайте деление или лист металла и наибольший угол гиба "
                                         "за удар (обычно 2–5°)."),
                          QStringLiteral("Склад после раскроя считается по раскрою на листах металла: выберите "
                                         "лист металла в окне «Раскрой…».")}));
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("rack.txt"))));
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("list.csv"))));
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("forming.csv"))));

    h.layoutAnswer = [](LayoutDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("ComboPlates"))->setCurrentIndex(3);
        dialog.findChild<QComboBox*>(QStringLiteral("ComboStrakes"))->setCurrentIndex(2);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboSheet"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("1500 × 3000")));
        dialog.findChild<QLineEdit*>(QStringLiteral("EditBendAngle"))->setText(QStringLiteral("4"));
        dialog.findChild<QLineEdit*>(QStringLiteral("EditStock"))->setText(QStringLiteral("1250x2500:2, 800x600:2"));
        dialog.Recalculate();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kLayout);
    zem::FabricationSettings s;
    s.joints = 3;
    s.strakes = 2;
    s.sheet = zem::StockSheet{1500, 3000};
    s.stock = {{{1250, 2500}, 2}, {{800, 600}, 2}};
    zem::PatternOptions options;
    options.bendAngleDeg = 4;
    const zem::Pattern expected = zem::MakePattern(zem::test::ThreeMetrePiece(), s, options);
    h.dialogAnswer = h.Path(QStringLiteral("list.csv"));
    h.KeyboardMenu(kSaveCutList);
    QCOMPARE(FileBytes(h.Path(QStringLiteral("list.csv"))), QByteArray::fromStdString(zem::CutListCsvText(expected)));
    QCOMPARE(expected.nesting->cutList.fromStock, 2);
    // What is left in the rack, as vokrazv --remnants writes it: the unused sheets and the bands.
    h.dialogAnswer = h.Path(QStringLiteral("rack.txt"));
    h.KeyboardMenu(kSaveStock);
    QCOMPARE(FileBytes(h.Path(QStringLiteral("rack.txt"))), QByteArray::fromStdString(zem::StockFileText(expected)));
    QVERIFY(FileBytes(h.Path(QStringLiteral("rack.txt"))).contains("\n800x600:2  # on hand, not used\n"));
    // For a spreadsheet: the variant of that filter.
    h.dialogAnswer = h.Path(QStringLiteral("forming.csv"));
    h.dialogFilter = QStringLiteral("CSV для таблиц: «;», десятичная запятая (*.csv)");
    h.KeyboardMenu(kSaveForming);
    QCOMPARE(FileBytes(h.Path(QStringLiteral("forming.csv"))),
             QByteArray::fromStdString(zem::FormingCsvText(expected, zem::CsvSeparator::Semicolon)));
    QCOMPARE(h.sink.infos.size(), 3);
    QVERIFY(h.sink.errors.isEmpty());
    QSettings().clear();
}

// An order taken in the order dialog makes the shop files that vokrazv --order makes of the
// same text and settings; the items made piece by piece say so; the text is kept for the next
// time; "Одна развертка" gives the piece's files back.
void TstForm1::orderTakenMakesTheShopFiles()
{
    QSettings().clear();
    Harness h;
    h.SetInputs({QStringLiteral("3"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("800"),
                 QStringLiteral("25"), QStringLiteral("100")});
    h.Click("ButtonRaschetRazv");
    const QString text = QStringLiteral("# order 17\nS Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 2 --plates 3 "
                                        "--strakes 1\n3 150 250 200 30 20 3\n");
    // Without a sheet the dialog says where to choose one and takes nothing.
    h.orderAnswer = [&](OrderDialog& dialog) {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("EditOrder"))->setPlainText(text);
        dialog.Nest();
        [&] { QCOMPARE(dialog.Problem(), QStringLiteral("Заказ раскраивается на листах металла: выберите лист в окне «Раскрой…».")); }();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kOrder);
    QVERIFY(!h.form->CurrentOrder());
    QCOMPARE(QSettings().value(QStringLiteral("order/text")).toString(), text);

    h.layoutAnswer = [](LayoutDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboSheet"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("1500 × 3000")));
        dialog.Recalculate();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kLayout);
    // The text kept comes back; a bad line is refused with its number, in Russian.
    h.orderAnswer = [&](OrderDialog& dialog) {
        [&] { QCOMPARE(dialog.Text(), text); }();
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("EditOrder"));
        edit->setPlainText(text + QStringLiteral("3 150 250 200 30 20 x\n"));
        dialog.Nest();
        [&] {
            QCOMPARE(dialog.Problem(), QStringLiteral("Строка 5 заказа: количество должно быть целым числом от 1 до 999, "
                                                      "а не «x»."));
        }();
        edit->setPlainText(text);
        dialog.Nest();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 60000);
            QVERIFY(dialog.Problem().isEmpty());
        }();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kOrder);
    QVERIFY(h.form->CurrentOrder().has_value());
    QCOMPARE(h.Label("LabelActiveSettings")->text(),
             QStringLiteral("Файлы для цеха — заказ: строк 2, изделий 5, листов %1")
                 .arg(h.form->CurrentOrder()->nesting->cutList.sheets));

    zem::FabricationSettings order;
    order.sheet = zem::StockSheet{1500, 3000};
    order.choiceSeconds = kWindowChoiceSeconds;
    const zem::OrderFile file = zem::ReadOrderText(text.toStdString(), order, {});
    QVERIFY(!file.problem);
    const zem::Pattern expected = zem::MakeOrder(file.pieces, order);
    h.dialogAnswer = h.Path(QStringLiteral("order.dxf"));
    h.KeyboardMenu(kSaveDxf);
    QCOMPARE(FileBytes(h.Path(QStringLiteral("order.dxf"))), QByteArray::fromStdString(zem::DxfBytes(expected)));
    h.dialogAnswer = h.Path(QStringLiteral("list.csv"));
    h.KeyboardMenu(kSaveCutList);
    QCOMPARE(FileBytes(h.Path(QStringLiteral("list.csv"))), QByteArray::fromStdString(zem::CutListCsvText(expected)));
    h.dialogAnswer = h.Path(QStringLiteral("t.pdf"));
    h.KeyboardMenu(kSaveTemplate);
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("t.pdf"))));
    QCOMPARE(h.sink.infos.size(), 1);
    QVERIFY(h.sink.infos.front().startsWith(QStringLiteral("Для заказа сохраняются DXF")));

    h.Click("ButtonOnePiece");
    QVERIFY(!h.form->CurrentOrder());
    QVERIFY(!h.Shown("LabelActiveSettings"));
    QSettings().clear();
}

void TstForm1::sheetFilesForTheMachine()
{
    QSettings().clear();
    Harness h;
    h.SetInputs({QStringLiteral("3"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("800"),
                 QStringLiteral("25"), QStringLiteral("100")});
    h.Click("ButtonRaschetRazv");
    h.dialogAnswer = h.Path(QStringLiteral("job.dxf"));
    h.KeyboardMenu(kSaveSheetFiles);
    QCOMPARE(h.sink.infos, QStringList{QStringLiteral("Файлы листов для станка делаются по раскрою на листах металла: "
                                                      "выберите лист металла в окне «Раскрой…».")});
    QVERIFY(!QFileInfo::exists(h.Path(QStringLiteral("job-01.dxf"))));

    h.layoutAnswer = [](LayoutDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboSheet"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("1000 × 2000")));
        dialog.Recalculate();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kLayout);
    QVERIFY(h.form->CurrentFabrication().sheet.has_value());
    h.KeyboardMenu(kSaveSheetFiles);
    const QStringList written = QDir(h.Path(QString())).entryList({QStringLiteral("job-*.dxf")}, QDir::Files);
    QVERIFY2(written.size() >= 2, qPrintable(written.join(QLatin1Char(' '))));
    QCOMPARE(written.front(), QStringLiteral("job-01.dxf"));
    for (const QString& name : written) {
        const QByteArray dxf = FileBytes(h.Path(name));
        QVERIFY2(dxf.contains("AcDbEntity\n8\nCUT\n100\nAcDbPolyline\n"), qPrintable(name));
        for (const char* absent : {"\n8\nSHEET\n", "\n8\nBEND\n", "\n8\nMARK\n", "\n0\nTEXT\n", "\n0\nLINE\n"})
            QVERIFY2(!dxf.contains(absent), qPrintable(name + QStringLiteral(": ") + QLatin1String(absent)));
    }
    QVERIFY(h.sink.errors.isEmpty());

    // An earlier job's sheet: named in the question; No leaves everything as it was.
    const QString stale = h.Path(QStringLiteral("job-97.dxf"));
    {
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier job");
    }
    h.sink.answer = false;
    h.KeyboardMenu(kSaveSheetFiles);
    QCOMPARE(h.sink.questions.size(), 1);
    QCOMPARE(h.sink.questions.front(),
             QStringLiteral("Рядом лежат файлы листов прежнего задания той же серии: %1.\n"
                            "Станочник может принять их за листы этого задания. Удалить их?")
                 .arg(QDir::toNativeSeparators(stale)));
    QCOMPARE(FileBytes(stale), QByteArray("earlier job"));
    h.sink.answer = true;
    h.KeyboardMenu(kSaveSheetFiles);
    QVERIFY(!QFileInfo::exists(stale));
    QCOMPARE(QDir(h.Path(QString())).entryList({QStringLiteral("job-*.dxf")}, QDir::Files), written);

    // A mark layer set in the layout dialog: the marking in single strokes on it, still no TEXT.
    h.layoutAnswer = [](LayoutDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("EditMarkLayer"))->setText(QStringLiteral("ETCH"));
        dialog.Recalculate();
        return dialog.Result().has_value();
    };
    h.KeyboardMenu(kLayout);
    h.KeyboardMenu(kSaveSheetFiles);
    for (const QString& name : written) {
        const QByteArray dxf = FileBytes(h.Path(name));
        QVERIFY2(dxf.contains("AcDbEntity\n8\nETCH\n100\nAcDbLine\n"), qPrintable(name));
        QVERIFY2(!dxf.contains("\n0\nTEXT\n"), qPrintable(name));
    }
    QVERIFY(h.sink.errors.isEmpty());
    QSettings().clear();
}

QTEST_MAIN(TstForm1)
#include "tst_form1.moc"

#include "app/form1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "app/fabrication_texts.h"
#include "app/filtered_edit.h"
#include "app/fabrication_store.h"
#include "app/layout_dialog.h"
#include "app/order_dialog.h"
#include "app/model_view.h"
#include "app/message_sink.h"
#include "app/program_texts.h"
#include "app/svg_picture.h"
#include "calc/calculation.h"
#include "calc/foldover.h"
#include "calc/fp_error.h"
#include "model/solid_model.h"
#include "output/atomic_file.h"
#include "output/csv.h"
#include "output/dxf.h"
#include "output/output_error.h"
#include "output/script.h"
#include "output/settings.h"
#include "output/sheet_files.h"
#include "output/texts.h"
#include "sheet/template.h"

namespace {

// Ends a command quietly: the top-level error handler swallows it. Deliberately not a
// std::exception, so that no error handler can mistake it for an error.
struct SilentStop {};

// The busy cursor while a long computation holds the window.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr QPoint kOuterPosition(198, 104);
constexpr QSize kOuterSize(770, 575);

// The window was designed for "MS Sans Serif". DejaVu Sans at the same pixel size runs about
// 10% wider, enough to push the reference text and the input hint out of their fixed boxes;
// its condensed cut matches the designed widths.
QFont WindowFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

constexpr int kFormFontSize = 16;

// The colour of a warning, as the layout dialog shows its warnings.
void SetWarningColour(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0x50, 0x00));
    label->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QString& text,
                  int pixelSize, bool bold, bool wordWrap, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(WindowFont(pixelSize, bold));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wordWrap);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Window);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// Where a label that shows computed text may spread, and the look it was designed with. Its
// designed box is where it stands; room is the most it may take, over nothing but the pictures
// and the free area. Word-wrapped labels grow downward, single lines away from their alignment.
struct LabelRoom {
    QRect designed;
    QRect room;
    int pixelSize = kFormFontSize;
    bool bold = false;
    int smallestPixelSize = kFormFontSize;
};

// The result labels as designed, and how far each may spread. The reference text's box already
// reaches the marking dimensions on its right; below it the free area holds the note and leaves
// less than a line above Calculate. The marking dimensions' box reaches New calculation. So only
// the lettering of the two blocks can give way. The sizes stand on their dimension lines: B1,
// left-aligned, may run on over the picture towards its right edge; B2, right-aligned, to its
// left up to the column of the offset box.
const LabelRoom kSpravkaRoom{{4, 328, 400, 133}, {4, 328, 400, 133}, kFormFontSize, false, 12};
const LabelRoom kSpravka1Room{{410, 328, 350, 177}, {410, 328, 350, 177}, kFormFontSize, false, 12};
const LabelRoom kB1Room{{500, 290, 75, 18}, {500, 290, 261, 18}, 16, true, 12};
const LabelRoom kB2Room{{285, 150, 75, 18}, {244, 150, 116, 18}, 16, true, 12};
// The free area right of Calculate: below the reference text, left of the marking dimensions,
// above the shop-files button.
const LabelRoom kPatternNoteRoom{{256, 461, 154, 49}, {256, 461, 154, 49}, 11, false, 9};

// Gives label, whose text is set, the room its whole text needs: first as designed; where that
// cuts text off, the box grown within its room; where even the room is too small, the lettering
// a pixel smaller at a time. The texts are bounded (nine significant digits at most), so the
// smallest size is never reached in practice; it keeps a runaway text readable.
void FitLabel(QLabel* label, const LabelRoom& room)
{
    for (int pixelSize = room.pixelSize;; --pixelSize) {
        label->setFont(WindowFont(pixelSize, room.bold));
        QRect needed = room.designed;
        if (label->wordWrap()) {
            needed.setHeight(std::max(needed.height(), label->heightForWidth(needed.width())));
        } else {
            const int width = label->sizeHint().width();
            if (width > needed.width()) {
                if (label->alignment() & Qt::AlignRight)
                    needed.setLeft(needed.right() + 1 - width);
                else
                    needed.setWidth(width);
            }
        }
        if (room.room.contains(needed) || pixelSize <= room.smallestPixelSize) {
            label->setGeometry(needed.intersected(room.room));
            return;
        }
    }
}

FilteredEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry, const char* text)
{
    auto* edit = new FilteredEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setFont(WindowFont(16, true));
    edit->setText(QLatin1String(text));
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& caption,
                        int pixelSize, bool enabled)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(WindowFont(pixelSize, false));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setEnabled(enabled);
    return button;
}

SvgPicture* MakePicture(QWidget* parent, const char* name, QRect geometry, const char* resource,
                        SvgPicture::Fit fit, bool visible)
{
    auto* picture = new SvgPicture(QLatin1String(resource), fit, parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(geometry);
    picture->setVisible(visible);
    return picture;
}

// Typed characters that a box takes: backspace, the point and the ASCII digits. Everything
// else, the minus sign and the comma included, is discarded; the boxes hold unsigned decimals.
void FilterNumberKey(QChar& key)
{
    const char16_t c = key.unicode();
    if (c == u'\b' || c == u'.' || (c >= u'0' && c <= u'9'))
        return;
    key = QChar();
}

const zem::InputTest& TestOf(zem::InputBox box)
{
    for (const zem::InputTest& test : zem::InputTests())
        if (test.box == box)
            return test;
    throw std::logic_error("no input test for this box");
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QAction* MakeItem(QWidget* parent, const char* name, const QString& text)
{
    auto* item = new QAction(text, parent);
    item->setObjectName(QLatin1String(name));
    return item;
}

// Through UTF-16, so that a folder with Cyrillic letters survives on every platform.
std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// A piece marked out by the window's dimensions is noted as short when its edge misses the cut
// pattern's by more than this: a millimetre is what a scriber and a rule can still resolve.
constexpr double kMarkingNoteShortfallMm = 1.0;

// The save dialog as the window opens it by default: Qt's own, not the desktop's, so that it
// speaks Russian through the Qt translation loaded at start whatever the desktop's language.
// The dialog itself adds the chosen filter's extension to a name without a point, so that its
// own overwrite question asks about the file that will really be written.
QString OpenSaveDialog(QWidget* parent, const QString& title, const QString& proposedPath,
                       const QString& filters, QString& selectedFilter)
{
    QFileDialog dialog(parent, title, proposedPath, filters);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const auto suffixOf = [](const QString& filter) {
        return QFileInfo(WithFilterExtension(QStringLiteral("x"), filter)).suffix();
    };
    dialog.selectNameFilter(selectedFilter);
    dialog.setDefaultSuffix(suffixOf(selectedFilter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

// The template's papers, chosen with the file type: the cut sheets, and the plotter rolls
// as vokrazv --paper offers them.
struct PaperFilter {
    QString text;
    zem::Paper paper = zem::Paper::A4;
    QString name;  // as the question about many sheets names it
};

std::array<PaperFilter, zem::kPapers.size()> PaperFilters()
{
    std::array<PaperFilter, zem::kPapers.size()> filters;
    for (std::size_t i = 0; i < zem::kPapers.size(); ++i) {
        const zem::Paper paper = zem::kPapers[i];
        PaperFilter& f = filters[i];
        f.paper = paper;
        if (zem::IsRoll(paper)) {
            // A roll by its width, as the shop names it; arg() of a number ignores the locale.
            f.name = QStringLiteral("рулон %1 мм").arg(zem::RollWidthMm(paper), 0, 'f', 0);
            f.text = QStringLiteral("PDF, %1 (*.pdf)").arg(f.name);
        } else {
            const std::string_view name = zem::PaperName(paper);
            f.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
            f.text = QStringLiteral("PDF %1 (*.pdf)").arg(f.name);
        }
    }
    return filters;
}

// Where the save dialogs start: the folder of the last file saved, in this run or an earlier
// one, while it still exists; else the current folder, where the script goes too.
const QString kSaveFolderKey = QStringLiteral("files/saveFolder");
// The layer of the marking in the sheet files for the cutting machine; empty: none.
const QString kMarkLayerKey = QStringLiteral("files/markLayer");
const QString kOrderTextKey = QStringLiteral("order/text");

QDir SaveFolder()
{
    const QString last = QSettings().value(kSaveFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QDir(last);
    return QDir::current();
}

// The coordinate table's variants, chosen with the file type like the paper of the template.
struct CsvFilter {
    QString text;
    zem::CsvOptions options;
};

std::array<CsvFilter, 4> CsvFilters()
{
    using zem::CsvContent;
    using zem::CsvSeparator;
    return {{
        {QStringLiteral("CSV (*.csv)"), {CsvContent::DivisionPoints, CsvSeparator::Comma}},
        {QStringLiteral("CSV для таблиц: «;», десятичная запятая (*.csv)"),
         {CsvContent::DivisionPoints, CsvSeparator::Semicolon}},
        {QStringLiteral("CSV, весь контур реза (*.csv)"), {CsvContent::Outline, CsvSeparator::Comma}},
        {QStringLiteral("CSV, весь контур реза, для таблиц: «;», десятичная запятая (*.csv)"),
         {CsvContent::Outline, CsvSeparator::Semicolon}},
    }};
}

// The two CSV variants of a shop table: plain, and for a spreadsheet in a comma locale.
std::array<std::pair<QString, zem::CsvSeparator>, 2> TableFilters()
{
    return {{{QStringLiteral("CSV (*.csv)"), zem::CsvSeparator::Comma},
             {QStringLiteral("CSV для таблиц: «;», десятичная запятая (*.csv)"), zem::CsvSeparator::Semicolon}}};
}

}  // namespace

// The display steps of the calculation, run by OpredTipaRazv between its computing steps.
// Each label is made visible immediately before its text is set.
class TForm1::WindowDisplay final : public zem::DisplaySteps {
public:
    explicit WindowDisplay(TForm1& form) : form_(form) {}

    void ShowTypeAndSize(const zem::SizeResult& size) override
    {
        const bool type1 = size.DevType == 1;
        form_.ImageRazv1->setVisible(type1);
        form_.ImageRazv2->setVisible(!type1);
        form_.LabelB1->setVisible(true);
        form_.LabelB2->setVisible(true);
        form_.LabelB1->setText(FromUtf8(zem::LabelB1Text(size.B1)));
        form_.LabelB2->setText(FromUtf8(zem::LabelB2Text(size.B2)));
        FitLabel(form_.LabelB1, kB1Room);
        FitLabel(form_.LabelB2, kB2Room);
    }

    void ShowReference(const zem::MassResult& blank, const zem::MassResult& pattern) override
    {
        form_.LabelSpravka->setVisible(true);
        form_.LabelSpravka->setText(DisplayText(zem::LabelSpravkaText(blank, pattern)));
        // A big piece's masses take more digits, the mass lines wrap, and the last line would
        // fall below the box.
        FitLabel(form_.LabelSpravka, kSpravkaRoom);
    }

    void ShowMarking(const zem::CalcState& state) override
    {
        form_.LabelSpravka1->setVisible(true);
        form_.LabelSpravka1->setText(DisplayText(zem::LabelSpravka1Text(state)));
        FitLabel(form_.LabelSpravka1, kSpravka1Room);
    }

private:
    TForm1& form_;
};

TForm1::TForm1(MessageSink* sink, QWidget* parent)
    : QWidget(parent),
      ownSink_(sink ? nullptr : std::make_unique<MessageBoxSink>()),
      sink_(sink ? sink : ownSink_.get()),
      display_(std::make_unique<WindowDisplay>(*this)),
      saveDialog_([this](const QString& title, const QString& proposedPath, const QString& filters,
                         QString& selectedFilter) {
          return OpenSaveDialog(this, title, proposedPath, filters, selectedFilter);
      }),
      layoutRunner_([](LayoutDialog& dialog) { return dialog.exec() == QDialog::Accepted; }),
      orderRunner_([](OrderDialog& dialog) { return dialog.exec() == QDialog::Accepted; })
{
    InitPictureResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zemmerat"));
    setFont(WindowFont(kFormFontSize, false));
    // Qt's Window role is the desktop's dialog face colour, Windows' button face.
    setBackgroundRole(QPalette::Window);
    // Outer position as designed; the client size is corrected to the outer size once the
    // window manager has put its frame around the window.
    move(kOuterPosition);
    resize(kOuterSize);
    CreateControls();
    ConnectHandlers();
    QSettings store;
    fabrication_ = LoadFabricationSettings(store);
    patternOptions_.bendAngleDeg = LoadBendAngle(store);
    markLayer_ = store.value(kMarkLayerKey).toString();
    ShowActiveSettings();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls()
{
    using Fit = SvgPicture::Fit;
    // Creation order is stacking order: a later control lies over an earlier one.
    ImagePerexod = MakePicture(this, "ImagePerexod", QRect(-104, 40, 509, 405),
                               ":/pictures/perexod.svg", Fit::ProportionalTopLeft, true);
    LabelVvod = MakeLabel(this, "LabelVvod", QRect(63, 4, 234, 35),
                          QStringLiteral("Введите размеры перехода в мм (десятичный разделитель ТОЧКА) :"),
                          13, false, true);
    ImageRazv1 = MakePicture(this, "ImageRazv1", QRect(325, 40, 425, 289),
                             ":/pictures/razv1.svg", Fit::Stretch, false);
    LabelB1 = MakeLabel(this, "LabelB1", kB1Room.designed, QString(), 16, true, false);
    LabelB1->setVisible(false);
    LabelB2 = MakeLabel(this, "LabelB2", kB2Room.designed, QString(), 16, true, false,
                        Qt::AlignRight);
    LabelB2->setVisible(false);
    ImageRazv2 = MakePicture(this, "ImageRazv2", QRect(280, 24, 481, 305),
                             ":/pictures/razv2.svg", Fit::Stretch, false);
    LabelSpravka = MakeLabel(this, "LabelSpravka", kSpravkaRoom.designed, QString(),
                             kFormFontSize, false, true);
    LabelSpravka->setVisible(false);
    LabelZZZ = MakeLabel(this, "LabelZZZ", QRect(307, 4, 222, 29),
                         QStringLiteral("Разработчик: Orvendal"), 11, false, true);
    LabelZZZ->setVisible(false);
    LabelSpravka1 = MakeLabel(this, "LabelSpravka1", kSpravka1Room.designed, QString(),
                              kFormFontSize, false, true);
    LabelSpravka1->setVisible(false);
    // The initial texts are the ones vokrazv takes for inputs not given.
    const zem::InputTexts initial;
    EditDv = MakeEdit(this, "EditDv", QRect(4, 215, 65, 24), initial.Dv.c_str());
    EditDn = MakeEdit(this, "EditDn", QRect(124, 300, 65, 24), initial.Dn.c_str());
    EditH = MakeEdit(this, "EditH", QRect(4, 88, 65, 24), initial.H.c_str());
    EditS = MakeEdit(this, "EditS", QRect(232, 92, 50, 24), initial.S.c_str());
    ButtonRaschetRazv = MakeButton(this, "ButtonRaschetRazv", QRect(4, 470, 250, 33),
                                   QStringLiteral("Рассчитать развертку"), kFormFontSize, true);
    ButtonFileSCR = MakeButton(this, "ButtonFileSCR", QRect(4, 510, 250, 33),
                               ScriptButtonInitialCaption(), 13, false);
    ButtonNewRaschet = MakeButton(this, "ButtonNewRaschet", QRect(400, 510, 250, 33),
                                  QStringLiteral("Новый расчет развертки"), kFormFontSize, false);
    ButtonAboutProgram = MakeButton(this, "ButtonAboutProgram", QRect(620, 4, 141, 25),
                                    QStringLiteral("О программе"), kFormFontSize, true);
    EditAlfa = MakeEdit(this, "EditAlfa", QRect(232, 45, 60, 28), initial.Alfa.c_str());
    EditE = MakeEdit(this, "EditE", QRect(175, 140, 65, 24), initial.E.c_str());

    ItemSaveDxf = MakeItem(this, "ItemSaveDxf", QStringLiteral("Сохранить DXF…"));
    ItemSaveSheetFiles = MakeItem(this, "ItemSaveSheetFiles", QStringLiteral("Сохранить файлы листов для станка…"));
    ItemSaveCutList = MakeItem(this, "ItemSaveCutList", QStringLiteral("Сохранить ведомость раскроя…"));
    ItemSaveForming = MakeItem(this, "ItemSaveForming", QStringLiteral("Сохранить таблицу гибки…"));
    ItemSaveStock = MakeItem(this, "ItemSaveStock", QStringLiteral("Сохранить склад после раскроя…"));
    ItemSaveTemplate = MakeItem(this, "ItemSaveTemplate", QStringLiteral("Сохранить шаблон PDF 1:1…"));
    ItemSaveTable = MakeItem(this, "ItemSaveTable", QStringLiteral("Сохранить таблицу координат…"));
    ItemLayout = MakeItem(this, "ItemLayout", QStringLiteral("Раскрой…"));
    ItemOrder = MakeItem(this, "ItemOrder", QStringLiteral("Заказ…"));
    ItemSaveModel = MakeItem(this, "ItemSaveModel", QStringLiteral("3D-модель…"));
    ItemModelView = MakeItem(this, "ItemModelView", QStringLiteral("3D-вид…"));
    for (SvgPicture* picture : {ImageRazv1, ImageRazv2})
        picture->addActions(ShopItems());

    // In the free space right of Calculate, below the reference text and above the shop-files
    // button: it touches no control, shown or not.
    LabelPatternNote = MakeLabel(this, "LabelPatternNote", kPatternNoteRoom.designed, QString(),
                                 kPatternNoteRoom.pixelSize, false, true);
    // A warning, coloured as the layout dialog's are, so that it is not read past. (A palette,
    // not a style sheet: the style-sheet engine costs the window's start about 0.3 MiB.)
    SetWarningColour(LabelPatternNote);
    LabelPatternNote->setVisible(false);

    // In the free space between the script button and New calculation, on their row and of
    // their height; created last, so it lies over nothing and nothing lies over it. The space
    // bar opens its menu like a click.
    ButtonShopFiles = new QToolButton(this);
    ButtonShopFiles->setObjectName(QStringLiteral("ButtonShopFiles"));
    ButtonShopFiles->setGeometry(QRect(262, 510, 130, 33));
    ButtonShopFiles->setFont(WindowFont(13, false));
    ButtonShopFiles->setText(QStringLiteral("Файлы для цеха"));
    ButtonShopFiles->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ButtonShopFiles->setPopupMode(QToolButton::InstantPopup);
    ButtonShopFiles->setFocusPolicy(Qt::StrongFocus);
    auto* shopMenu = new QMenu(ButtonShopFiles);
    shopMenu->setObjectName(QStringLiteral("MenuShopFiles"));
    shopMenu->addActions(ShopItems());
    ButtonShopFiles->setMenu(shopMenu);
    SetDevelopmentMenu(false);

    LabelActiveSettings = MakeLabel(this, "LabelActiveSettings", QRect(3, 548, 590, 24), QString(), 12, false, false,
                                    Qt::AlignVCenter);
    SetWarningColour(LabelActiveSettings);
    LabelActiveSettings->setVisible(false);
    ButtonOnePiece = new QToolButton(this);
    ButtonOnePiece->setText(QStringLiteral("Одна развертка"));
    ButtonOnePiece->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ButtonOnePiece->setFocusPolicy(Qt::StrongFocus);
    ButtonOnePiece->setObjectName(QStringLiteral("ButtonOnePiece"));
    ButtonOnePiece->setGeometry(QRect(600, 546, 160, 26));
    ButtonOnePiece->setFont(WindowFont(12, false));
    ButtonOnePiece->setToolTip(QStringLiteral("Сбросить настройки раскроя: файлы для цеха — одной разверткой, "
                                              "как до настроек."));
    ButtonOnePiece->setVisible(false);

    // The designed order, and the added button after the last designed control.
    QWidget* const tabOrder[] = {EditH, EditAlfa, EditS, EditE, EditDv, EditDn,
                                 ButtonRaschetRazv, ButtonFileSCR, ButtonNewRaschet,
                                 ButtonAboutProgram, ButtonShopFiles, ButtonOnePiece};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TForm1::ConnectHandlers()
{
    EditS->SetKeyPressHandler([this](QChar& key) { EditSKeyPress(key); });
    EditDv->SetKeyPressHandler([this](QChar& key) { EditDvKeyPress(key); });
    EditDn->SetKeyPressHandler([this](QChar& key) { EditDnKeyPress(key); });
    EditH->SetKeyPressHandler([this](QChar& key) { EditHKeyPress(key); });
    EditAlfa->SetKeyPressHandler([this](QChar& key) { EditAlfaKeyPress(key); });
    EditE->SetKeyPressHandler([this](QChar& key) { EditEKeyPress(key); });

    const auto command = [this](const QWidget* source, void (TForm1::*handler)()) {
        return [this, source, handler] { RunUserCommand(source, [this, handler] { (this->*handler)(); }); };
    };
    connect(ButtonRaschetRazv, &QPushButton::clicked, this,
            command(ButtonRaschetRazv, &TForm1::ButtonRaschetRazvClick));
    connect(ButtonFileSCR, &QPushButton::clicked, this, command(ButtonFileSCR, &TForm1::ButtonFileSCRClick));
    connect(ButtonNewRaschet, &QPushButton::clicked, this,
            command(ButtonNewRaschet, &TForm1::ButtonNewRaschetClick));
    connect(ButtonAboutProgram, &QPushButton::clicked, this,
            command(ButtonAboutProgram, &TForm1::ButtonAboutProgramClick));
    connect(ImagePerexod, &SvgPicture::doubleClicked, this,
            command(ImagePerexod, &TForm1::ImagePerexodDblClick));
    connect(ItemSaveDxf, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveDxfClick));
    connect(ItemSaveSheetFiles, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveSheetFilesClick));
    connect(ItemSaveCutList, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveCutListClick));
    connect(ItemSaveForming, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveFormingClick));
    connect(ItemSaveStock, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveStockClick));
    connect(ItemSaveTemplate, &QAction::triggered, this,
            command(nullptr, &TForm1::ItemSaveTemplateClick));
    connect(ItemSaveTable, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveTableClick));
    connect(ItemLayout, &QAction::triggered, this, command(nullptr, &TForm1::ItemLayoutClick));
    connect(ItemOrder, &QAction::triggered, this, command(nullptr, &TForm1::ItemOrderClick));
    connect(ButtonOnePiece, &QToolButton::clicked, this, command(ButtonOnePiece, &TForm1::ButtonOnePieceClick));
    connect(ItemSaveModel, &QAction::triggered, this, command(nullptr, &TForm1::ItemSaveModelClick));
    connect(ItemModelView, &QAction::triggered, this, command(nullptr, &TForm1::ItemModelViewClick));
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !formActivated_) {
        FitOuterSize();
        // Queued, so that a message box of the start-up does not open inside the activation.
        QMetaObject::invokeMethod(this, [this] { RunFormActivate(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TForm1::FitOuterSize()
{
    if (outerSizeFitted_)
        return;
    outerSizeFitted_ = true;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() > 0 || frame.height() > 0)
        resize(kOuterSize - frame);
}

void TForm1::RunFormActivate()
{
    if (formActivated_)
        return;
    formActivated_ = true;
    RunCommand([this] { FormActivate(); });
    // The first control in tab order takes the focus, whatever the start-up found.
    FocusBox(EditH);
}

void TForm1::RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const SilentStop&) {
    } catch (const zem::FabricationError& error) {  // plate settings this piece cannot take, worded here
        ShowError(PlatesRefusalText(error));
    } catch (const std::exception& error) {  // conversion, floating-point and any other error
        ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Непредвиденная ошибка"));
    }
}

void TForm1::RunUserCommand(const QWidget* source, const std::function<void()>& command)
{
    RunFormActivate();
    if (source != nullptr && !source->isEnabled())
        return;
    RunCommand(command);
}

void TForm1::ShowError(const QString& message)
{
    sink_->Error(ErrorBoxText(DisplayText(message)));
}

void TForm1::FocusBox(QLineEdit* edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    // Also when the box had the focus already and so receives no focus event.
    edit->selectAll();
}

void TForm1::FormActivate()
{
    const zem::SettingsResult settings = zem::ReadSettingsFile(zem::kSettingsFileName);
    switch (settings.status) {
    case zem::SettingsStatus::Missing:
        ButtonRaschetRazv->setEnabled(false);
        sink_->Information(DisplayText(zem::kMissingSettingsMessage));
        throw SilentStop{};
    case zem::SettingsStatus::Unreadable:
        // The file is there but cannot be read: say so instead of silently writing scripts
        // whose object-snap line is empty. Calculation stays available.
        sink_->Information(QStringLiteral("Не удалось прочитать файл %1: %2")
                               .arg(QString::fromUtf8(zem::kSettingsFileName),
                                    FromUtf8(settings.reason)));
        break;
    case zem::SettingsStatus::Read:
        osmodeValue_ = settings.osmode;
        break;
    }
    // Fixing the decimal mark to the point is not needed here: the core's conversion and
    // FormatFixed never consult the locale.
}

void TForm1::EditSKeyPress(QChar& key) { FilterNumberKey(key); }
void TForm1::EditDvKeyPress(QChar& key) { FilterNumberKey(key); }
void TForm1::EditDnKeyPress(QChar& key) { FilterNumberKey(key); }
void TForm1::EditHKeyPress(QChar& key) { FilterNumberKey(key); }
void TForm1::EditAlfaKeyPress(QChar& key) { FilterNumberKey(key); }
void TForm1::EditEKeyPress(QChar& key) { FilterNumberKey(key); }

void TForm1::ReadInput(zem::InputBox box, QLineEdit* edit)
{
    const zem::InputTest& test = TestOf(box);
    if (!zem::ApplyInput(state_, test, edit->text().toStdString()))
        return;
    sink_->Information(DisplayText(test.message));
    FocusBox(edit);
    throw SilentStop{};
}

void TForm1::ObrabS() { ReadInput(zem::InputBox::S, EditS); }
void TForm1::ObrabDv() { ReadInput(zem::InputBox::Dv, EditDv); }
void TForm1::ObrabDn() { ReadInput(zem::InputBox::Dn, EditDn); }
void TForm1::ObrabH() { ReadInput(zem::InputBox::H, EditH); }
void TForm1::ObrabAlfa() { ReadInput(zem::InputBox::Alfa, EditAlfa); }
void TForm1::ObrabE() { ReadInput(zem::InputBox::E, EditE); }

void TForm1::ButtonRaschetRazvClick()
{
    ObrabS();
    ObrabDv();
    ObrabDn();
    ObrabH();
    ObrabAlfa();
    zem::AlfaToRadians(state_);
    ObrabE();
    // The developer's credit shows itself for inputs of one particular sum, but those inputs
    // are as calculable as any others, so the calculation goes on.
    if (zem::CreditTriggered(state_))
        LabelZZZ->setVisible(true);

    EditS->setEnabled(false);
    EditDv->setEnabled(false);
    EditDn->setEnabled(false);
    EditH->setEnabled(false);
    EditAlfa->setEnabled(false);
    EditE->setEnabled(false);
    ButtonFileSCR->setEnabled(true);
    ButtonNewRaschet->setEnabled(true);
    ButtonRaschetRazv->setEnabled(false);

    // Locked before the calculation, so that a failure part-way leaves the window in the
    // calculated state with what was shown so far.
    pattern_.reset();
    platesPattern_.reset();
    zem::OpredTipaRazv(state_, *display_);
    // A development that cannot be made is reported when a shop output is asked for, not here:
    // the described window shows no error for a calculation that succeeded.
    try {
        pattern_ = zem::MakePattern(state_);
    } catch (const std::exception& error) {
        patternError_ = error.what();
    }
    // Only now: a calculation that failed part-way leaves the state partly of this piece and
    // partly of the previous one, nothing to cut a sheet by.
    SetDevelopmentMenu(true);
    ShowPatternNote();
}

void TForm1::ShowPatternNote()
{
    // The results stay as they are shown; a 12-division pattern that folds over itself gets
    // its warning. Its shop files are not offered only when the pattern that is cut folds over
    // too: they are cut from the development, not from the 12 divisions.
    if (zem::FoldOverOf(state_) != zem::FoldOver::None) {
        if (!pattern_ || zem::CutFoldOverOf(*pattern_) != zem::FoldOver::None) {
            for (QAction* item : ShopItems())
                item->setEnabled(false);
            ButtonShopFiles->setEnabled(false);
        }
        ShowNote(FoldOverNoteText());
        return;
    }
    if (!pattern_)
        return;
    // The window's marking dimensions are those of the 12 divisions, whose chords fall short of
    // each circle by about 1.1 %. The cut pattern's edges are pi D to within the refinement's
    // tolerance, so the shortfall is how far a piece marked out by the window is from the one
    // cut, and what keeps it from closing onto its duct. The displacement of single points
    // grows out of the same shortfall and stays below it. The lower edge, the longer, has the
    // larger figure; the maximum says so without relying on it.
    const double shortfall =
        std::max(pattern_->accuracy.lower.divisionShortfall, pattern_->accuracy.upper.divisionShortfall);
    const bool marksShort = shortfall > kMarkingNoteShortfallMm;
    if (pattern_->equalAngleFallback)
        ShowNote(marksShort ? FallbackMarkingShortNoteText(shortfall) : FallbackNoteText());
    else if (marksShort)
        ShowNote(MarkingShortNoteText(shortfall));
}

void TForm1::ShowNote(const QString& text)
{
    LabelPatternNote->setText(text);
    LabelPatternNote->setVisible(true);
    FitLabel(LabelPatternNote, kPatternNoteRoom);
}

zem::InputTexts TForm1::CurrentInputTexts() const
{
    zem::InputTexts texts;
    texts.S = EditS->text().toStdString();
    texts.Dv = EditDv->text().toStdString();
    texts.Dn = EditDn->text().toStdString();
    texts.H = EditH->text().toStdString();
    texts.Alfa = EditAlfa->text().toStdString();
    texts.E = EditE->text().toStdString();
    return texts;
}

void TForm1::ButtonFileSCRClick()
{
    // A NUL or a byte beyond ASCII from the settings file would break the script AutoCAD reads.
    if (const std::optional<zem::OsmodeByte> bad = zem::UnwritableOsmodeByte(osmodeValue_)) {
        ShowError(QStringLiteral("Первая строка файла %1 содержит знак, который не может стоять в сценарии Автокада "
                                 "(код %2, %3-й знак строки): файл развертки не записан. Впишите в нее число привязок, "
                                 "как сказано в пункте 4 описания, и запустите программу снова.")
                      .arg(QString::fromUtf8(zem::kSettingsFileName))
                      .arg(bad->byte)
                      .arg(bad->position));
        return;
    }
    const std::string name = zem::ScriptFileName(CurrentInputTexts());
    const QString captionBefore = ButtonFileSCR->text();
    ButtonFileSCR->setText(FromUtf8(zem::ScriptButtonCaption(name)));
    const zem::WriteOutcome outcome =
        zem::WriteScript(std::filesystem::current_path(), name, state_, osmodeValue_);
    // A caption naming a file that was never written would pass a failure off as success.
    if (!outcome.ok)
        ButtonFileSCR->setText(captionBefore);
    ReportWrite(FromUtf8(name), outcome);
}

void TForm1::ButtonNewRaschetClick()
{
    LabelB1->setVisible(false);
    LabelB2->setVisible(false);
    LabelSpravka->setVisible(false);
    LabelSpravka1->setVisible(false);
    ImageRazv1->setVisible(false);
    ImageRazv2->setVisible(false);
    SetDevelopmentMenu(false);
    LabelPatternNote->setVisible(false);
    // What was saved for the last piece is not said of the next one.
    ButtonShopFiles->setToolTip(QString());
    pattern_.reset();
    platesPattern_.reset();
    ButtonFileSCR->setEnabled(false);
    ButtonNewRaschet->setEnabled(false);
    EditAlfa->setEnabled(true);
    EditE->setEnabled(true);
    EditS->setEnabled(true);
    EditDv->setEnabled(true);
    EditDn->setEnabled(true);
    EditH->setEnabled(true);
    ButtonRaschetRazv->setEnabled(true);
    ButtonFileSCR->setText(ScriptButtonInitialCaption());
}

void TForm1::ButtonAboutProgramClick()
{
    sink_->Information(AboutLines().join(QLatin1Char('\n')));
}

void TForm1::ImagePerexodDblClick()
{
    sink_->Information(HelpLines().join(QLatin1Char('\n')));
}

void TForm1::SetDevelopmentMenu(bool available)
{
    // Without a menu the right click goes on to the window, which shows nothing.
    const Qt::ContextMenuPolicy policy = available ? Qt::ActionsContextMenu : Qt::NoContextMenu;
    ImageRazv1->setContextMenuPolicy(policy);
    ImageRazv2->setContextMenuPolicy(policy);
    for (QAction* item : ShopItems())
        item->setEnabled(available);
    ButtonShopFiles->setVisible(available);
    ButtonShopFiles->setEnabled(available);
}

QString TForm1::AskSavePath(const QString& title, const QString& extension,
                            const QString& filters, QString& selectedFilter)
{
    // Named like the script, so that all files of one piece sort together in its folder.
    const QString name =
        ShopFileName(FromUtf8(zem::ScriptFileName(CurrentInputTexts())), extension);
    const QString chosen = saveDialog_(title, SaveFolder().filePath(name), filters, selectedFilter);
    const QString path = WithFilterExtension(chosen, selectedFilter);
    // The dialog asked about replacing the name as typed; a file under the completed name
    // would otherwise be replaced without a word.
    if (path != chosen && QFileInfo::exists(path)
        && !sink_->Question(QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                                .arg(QDir::toNativeSeparators(path))))
        return {};
    return path;
}

void TForm1::ReportWrite(const QString& path, const zem::WriteOutcome& outcome)
{
    if (outcome.ok)
        return;
    ShowError(WriteFailureText(QDir::toNativeSeparators(path), outcome.cause, FromUtf8(outcome.reason)));
}

void TForm1::ConfirmSaved(const QString& path, const QString& shown)
{
    QSettings().setValue(kSaveFolderKey, QFileInfo(path).absolutePath());
    // Said where the shop files are reached, without a box to close: the button's tooltip
    // keeps it, and it shows at once below the button.
    const QString text = QStringLiteral("Сохранено: %1").arg(shown.isEmpty() ? QDir::toNativeSeparators(path) : shown);
    ButtonShopFiles->setToolTip(text);
    if (ButtonShopFiles->isVisible())
        QToolTip::showText(ButtonShopFiles->mapToGlobal(QPoint(0, ButtonShopFiles->height())), text,
                           ButtonShopFiles);
}

const zem::Pattern& TForm1::CurrentPattern()
{
    if (order_)
        return *order_;
    if (!pattern_)
        throw std::runtime_error(patternError_);
    if (OnePiece())
        return *pattern_;
    // Made here rather than after Calculate: choosing the fewest plates that fit a big piece
    // takes seconds, which only a save of its plates should cost. A setting the piece cannot
    // take throws FabricationError, which the command's guard shows with its reason.
    if (!platesPattern_) {
        // With a sheet and no division this nests every division to choose one: seconds on a
        // big piece.
        const WaitCursor wait;
        platesPattern_ = zem::MakePattern(state_, fabrication_, patternOptions_);
    }
    return *platesPattern_;
}

void TForm1::SaveOutput(const QString& path, const std::function<std::string()>& make)
{
    std::string bytes;
    try {
        bytes = make();
    } catch (const zem::OutputError& error) {
        ReportWrite(path, {false, error.what()});
        return;
    }
    const zem::WriteOutcome outcome = zem::WriteFileAtomically(FileSystemPath(path), bytes);
    ReportWrite(path, outcome);
    if (outcome.ok)
        ConfirmSaved(path);
    // Saved from the equal-angle fallback: the file is not one a sheet rolls onto unforced.
    if (outcome.ok && pattern_ && pattern_->equalAngleFallback)
        sink_->Information(FallbackSavedText(pattern_->developable.cutRoll.upperMiss,
                                             pattern_->developable.cutRoll.bendLinesCross));
}

void TForm1::ItemSaveDxfClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    QString filter = QStringLiteral("DXF (*.dxf)");
    const QString path =
        AskSavePath(QStringLiteral("Сохранить DXF"), QStringLiteral(".dxf"), filter, filter);
    if (path.isEmpty())
        return;
    SaveOutput(path, [&] { return zem::DxfBytes(pattern); });
}

void TForm1::ItemSaveSheetFilesClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    if (!zem::DrawnOnSheets(pattern)) {
        sink_->Information(QStringLiteral("Файлы листов для станка делаются по раскрою на листах металла: "
                                          "выберите лист металла в окне «Раскрой…»."));
        return;
    }
    QString filter = QStringLiteral("DXF (*.dxf)");
    const QString path = AskSavePath(QStringLiteral("Сохранить файлы листов для станка"), QStringLiteral(".dxf"),
                                     filter, filter);
    if (path.isEmpty())
        return;
    // The name chosen names the series: piece.dxf gives piece-01.dxf, piece-02.dxf, ...; only
    // the CUT contours of each sheet, as the machine takes them.
    const std::string base = path.toStdString();
    const std::vector<std::string> names =
        zem::SheetFileNames(base, static_cast<int>(pattern.nesting->sheets.size()));
    // Sheet files of an earlier job in the same series would be taken for this job's at the
    // machine: removed only when the user agrees, and only regular files of the user's own.
    const std::vector<std::string> stale = zem::StaleSheetFiles(base, names);
    if (!stale.empty()) {
        QStringList shown;
        for (const std::string& file : stale)
            shown << QDir::toNativeSeparators(QString::fromStdString(file));
        if (!sink_->Question(QStringLiteral("Рядом лежат файлы листов прежнего задания той же серии: %1.\n"
                                            "Станочник может принять их за листы этого задания. Удалить их?")
                                 .arg(shown.join(QStringLiteral(", ")))))
            return;
        for (const std::string& file : stale) {
            const zem::WriteOutcome check = zem::CheckRemoveOwnFile(FileSystemPath(QString::fromStdString(file)));
            if (!check.ok) {
                ShowError(QStringLiteral("Файл %1 не удален: это не обычный файл этого пользователя. Ничего не записано.")
                              .arg(QDir::toNativeSeparators(QString::fromStdString(file))));
                return;
            }
        }
    }
    // Every file made and every name checked before the first is written.
    std::vector<std::string> bytes;
    try {
        for (std::size_t k = 0; k < names.size(); ++k)
            bytes.push_back(zem::DxfSheetBytes(pattern, k, {markLayer_.toStdString()}));
    } catch (const zem::OutputError& error) {
        ReportWrite(path, {false, error.what()});
        return;
    }
    for (const std::string& name : names) {
        const QString file = QString::fromStdString(name);
        const zem::WriteOutcome check = zem::CheckWriteTarget(FileSystemPath(file));
        if (!check.ok) {
            ReportWrite(file, check);
            return;
        }
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        const QString file = QString::fromStdString(names[k]);
        const zem::WriteOutcome outcome = zem::WriteFileAtomically(FileSystemPath(file), bytes[k]);
        if (!outcome.ok) {
            ReportWrite(file, outcome);
            return;
        }
    }
    for (const std::string& file : stale) {
        const QString name = QString::fromStdString(file);
        if (const zem::WriteOutcome removed = zem::RemoveOwnFile(FileSystemPath(name)); !removed.ok) {
            ShowError(QStringLiteral("Файлы листов записаны, но файл %1 прежнего задания не удален.")
                          .arg(QDir::toNativeSeparators(name)));
            return;
        }
    }
    const QString first = QString::fromStdString(names.front());
    ConfirmSaved(first, names.size() == 1 ? QDir::toNativeSeparators(first)
                                          : QStringLiteral("%1 … %2").arg(QDir::toNativeSeparators(first),
                                                                         QFileInfo(QString::fromStdString(names.back())).fileName()));
}

void TForm1::ItemSaveTemplateClick()
{
    if (RefusedForOrder())
        return;
    const zem::Pattern& pattern = CurrentPattern();
    // The paper is chosen with the file type: one dialog instead of a second question.
    const auto papers = PaperFilters();
    QStringList texts;
    for (const PaperFilter& p : papers)
        texts << p.text;
    QString selected = papers.front().text;
    const QString path = AskSavePath(QStringLiteral("Сохранить шаблон PDF 1:1"),
                                     QStringLiteral(".pdf"), texts.join(QStringLiteral(";;")), selected);
    if (path.isEmpty())
        return;
    PaperFilter paper = papers.front();
    for (const PaperFilter& p : papers)
        if (p.text == selected)
            paper = p;
    // Above the template's own limit the write refuses with its reason; no question first.
    const int pages = zem::TemplatePageCount(pattern, paper.paper);
    // More than kManySheets is asked about before it is written: printing and taping together
    // that many sheets is an afternoon's work, and a mistyped size shows itself here.
    if (zem::TemplateOfManySheets(pages)
        && !sink_->Question(QStringLiteral("Шаблон займет много страниц: %1 (%2).\nСохранить его?")
                                .arg(pages)
                                .arg(paper.name)))
        return;
    SaveOutput(path, [&] {
        const QByteArray pdf = zem::TemplatePdfBytes(pattern, paper.paper);
        return std::string(pdf.constData(), static_cast<std::size_t>(pdf.size()));
    });
}

void TForm1::ItemSaveTableClick()
{
    if (RefusedForOrder())
        return;
    const zem::Pattern& pattern = CurrentPattern();
    const std::array<CsvFilter, 4> filters = CsvFilters();
    QStringList texts;
    for (const CsvFilter& f : filters)
        texts << f.text;
    QString selected = filters.front().text;
    const QString path = AskSavePath(QStringLiteral("Сохранить таблицу координат"),
                                     QStringLiteral(".csv"), texts.join(QStringLiteral(";;")), selected);
    if (path.isEmpty())
        return;
    zem::CsvOptions options;
    for (const CsvFilter& f : filters)
        if (f.text == selected)
            options = f.options;
    SaveOutput(path, [&] { return zem::CsvText(pattern, options); });
}

QList<QAction*> TForm1::ShopItems() const
{
    return {ItemSaveDxf,   ItemSaveSheetFiles, ItemSaveCutList, ItemSaveStock, ItemSaveTemplate, ItemSaveTable,
            ItemSaveForming, ItemSaveModel,    ItemLayout,      ItemOrder,     ItemModelView};
}

void TForm1::SaveTable(const QString& title, const std::function<std::string(zem::CsvSeparator)>& make)
{
    const auto filters = TableFilters();
    QString selected = filters.front().first;
    const QString path = AskSavePath(title, QStringLiteral(".csv"),
                                     filters[0].first + QStringLiteral(";;") + filters[1].first, selected);
    if (path.isEmpty())
        return;
    const zem::CsvSeparator separator =
        selected == filters[1].first ? zem::CsvSeparator::Semicolon : zem::CsvSeparator::Comma;
    SaveOutput(path, [&] { return make(separator); });
}

void TForm1::ItemSaveCutListClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    if (!zem::DrawnOnSheets(pattern)) {
        sink_->Information(QStringLiteral("Ведомость раскроя делается по раскрою на листах металла: "
                                          "выберите лист металла в окне «Раскрой…»."));
        return;
    }
    SaveTable(QStringLiteral("Сохранить ведомость раскроя"),
              [&](zem::CsvSeparator separator) { return zem::CutListCsvText(pattern, separator); });
}

void TForm1::ItemSaveStockClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    if (!zem::DrawnOnSheets(pattern)) {
        sink_->Information(QStringLiteral("Склад после раскроя считается по раскрою на листах металла: "
                                          "выберите лист металла в окне «Раскрой…»."));
        return;
    }
    if (zem::StockLeft(pattern).empty()) {
        sink_->Information(QStringLiteral("После раскроя на складе ничего не остается: листы со склада "
                                          "использованы, а свободные полосы вдоль сторон листов уже %1 мм.")
                               .arg(zem::kLeastRemnantMm));
        return;
    }
    QString selected = QStringLiteral("Склад листов (*.txt)");
    const QString path = AskSavePath(QStringLiteral("Сохранить склад после раскроя"), QStringLiteral(".txt"),
                                     selected, selected);
    if (path.isEmpty())
        return;
    SaveOutput(path, [&] { return zem::StockFileText(pattern); });
}

void TForm1::ItemSaveFormingClick()
{
    if (RefusedForOrder())
        return;
    const zem::Pattern& pattern = CurrentPattern();
    const bool bends = std::any_of(pattern.plates.begin(), pattern.plates.end(),
                                   [](const zem::Plate& p) { return !p.forming.lines.empty(); });
    // Without a turn per hit the lines run only through the division points: one hit of 18-19
    // degrees a plate on a big piece, which no brake is set to.
    if (!pattern.divided || !bends || pattern.options.bendAngleDeg == 0) {
        sink_->Information(QStringLiteral("Таблица гибки делается для деталей с линиями гиба не реже заданного угла: "
                                          "в окне «Раскрой…» задайте деление или лист металла и наибольший угол "
                                          "гиба за удар (обычно 2–5°)."));
        return;
    }
    SaveTable(QStringLiteral("Сохранить таблицу гибки"),
              [&](zem::CsvSeparator separator) { return zem::FormingCsvText(pattern, separator); });
}

void TForm1::ItemSaveModelClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    const QString step = QStringLiteral("STEP AP214 (*.step)");
    const QString stl = QStringLiteral("STL, двоичный (*.stl)");
    QString selected = step;
    const QString path = AskSavePath(QStringLiteral("Сохранить 3D-модель"), QStringLiteral(".step"),
                                     step + QStringLiteral(";;") + stl, selected);
    if (path.isEmpty())
        return;
    const bool asStl = selected == stl;
    SaveOutput(path, [&] {
        // A big piece's solids take a few seconds to build and check.
        const WaitCursor wait;
        try {
            return asStl ? zem::StlBytes(pattern) : zem::StepBytes(pattern);
        } catch (const zem::ModelError& error) {
            throw zem::OutputError(error.what());
        }
    });
}

void TForm1::ItemModelViewClick()
{
    const zem::Pattern& pattern = CurrentPattern();
    // A window of its own, left open beside the main one while the piece is checked; it keeps
    // its own copy of the pattern, so a new calculation does not pull it away.
    auto* dialog = new ModelDialog(pattern, [](const zem::Pattern& p) { return zem::MeshOf(p); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("3D-вид: %1").arg(FromUtf8(zem::PieceName(pattern.state))));
    dialog->show();
}

void TForm1::ItemLayoutClick()
{
    // A triggered action of a disabled item does not reach here through the menus; a direct
    // trigger before a complete calculation must not open plates of a half-computed state.
    if (!ItemLayout->isEnabled())
        return;
    LayoutDialog dialog(state_, fabrication_, patternOptions_, this, markLayer_);
    if (!layoutRunner_(dialog))
        return;
    fabrication_ = dialog.Settings();
    patternOptions_ = dialog.Options();
    markLayer_ = dialog.MarkLayer();
    // An order was nested with the settings before: the files are the piece's again.
    order_.reset();
    // The dialog showed the pattern of exactly these settings: the saves write that one.
    platesPattern_.reset();
    if (!OnePiece())
        platesPattern_ = dialog.Result();
    QSettings store;
    SaveFabricationSettings(store, fabrication_);
    SaveBendAngle(store, patternOptions_.bendAngleDeg);
    store.setValue(kMarkLayerKey, markLayer_);
    ShowActiveSettings();
}

void TForm1::ItemOrderClick()
{
    if (!ItemOrder->isEnabled())
        return;
    QSettings store;
    OrderDialog dialog(CurrentInputTexts(), fabrication_, patternOptions_, store.value(kOrderTextKey).toString(), this);
    const bool taken = orderRunner_(dialog);
    // The text is kept as written, taken or not: an order is typed over several sittings.
    store.setValue(kOrderTextKey, dialog.Text());
    if (!taken || !dialog.Result())
        return;
    order_ = dialog.Result();
    ShowActiveSettings();
}

bool TForm1::RefusedForOrder()
{
    if (!order_)
        return false;
    sink_->Information(QStringLiteral("Для заказа сохраняются DXF, файлы листов для станка, ведомость раскроя, склад "
                                      "после раскроя и 3D-модель; шаблон и таблицы координат и гибки делаются для одного "
                                      "изделия: нажмите «Одна развертка» или задайте раскрой заново."));
    return true;
}

void TForm1::ButtonOnePieceClick()
{
    order_.reset();
    fabrication_ = {};
    patternOptions_.bendAngleDeg = 0;
    platesPattern_.reset();
    QSettings store;
    SaveFabricationSettings(store, fabrication_);
    SaveBendAngle(store, patternOptions_.bendAngleDeg);
    ShowActiveSettings();
}

void TForm1::ShowActiveSettings()
{
    const bool active = !OnePiece();
    QString text;
    if (order_) {
        int pieces = 0;
        for (const zem::OrderLineFacts& line : order_->order)
            pieces += line.quantity;
        text = QStringLiteral("Файлы для цеха — заказ: строк %1, изделий %2, листов %3")
                   .arg(order_->order.size())
                   .arg(pieces)
                   .arg(order_->nesting->cutList.sheets);
    } else if (active) {
        text = ActiveSettingsText(fabrication_, patternOptions_.bendAngleDeg);
    }
    LabelActiveSettings->setText(text);
    LabelActiveSettings->setToolTip(LabelActiveSettings->text());
    LabelActiveSettings->setVisible(active);
    ButtonOnePiece->setVisible(active);
}

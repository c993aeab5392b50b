#include "app/layout_dialog.h"
#include "app/fabrication_store.h"

#include <QScreen>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFuture>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <string>

#include "output/dxf.h"
#include "app/fabrication_texts.h"
#include "app/model_view.h"
#include "model/solid_model.h"
#include "calc/number_text.h"
#include "output/plural.h"
#include "sheet/tiling.h"

namespace {

// Keys typed closer together than this are one word being typed.
constexpr int kTypingPauseMs = 400;
// The last plates, shown faded while those of the boxes as they are now are calculated: what
// was, for orientation, never to be taken for the result.
constexpr double kStaleOpacity = 0.3;


// How often a long calculation's progress is shown: as often as a pattern takes at most where
// no division has to be chosen.
constexpr int kProgressMs = 100;

QString Number(double value, int decimals = 0)
{
    // QString::number ignores the locale: the point is the decimal mark whatever the desktop's.
    return QString::number(value, 'f', decimals);
}

// A value put back into its box: the same shortest text, so that opening and accepting the
// dialog changes nothing.
QString BoxText(double value)
{
    return Exact(value);
}

// Rounds to whole units unless decimals are asked for: 1499.6 by 3000 reads "1500 × 3000", and
// with one decimal "1499.6 × 3000.0". The text is for reading only; boxes are filled through
// BoxText, which does not round to a fixed count of decimals.
QString SizeText(double width, double height, int decimals = 0)
{
    return Number(width, decimals) + QStringLiteral(" × ") + Number(height, decimals);
}

// Why a name cannot be the mark layer's, after "Слой разметки «…»:".
QString MarkLayerProblemText(const zem::LayerNameProblem& p)
{
    // The switch has no default, so a compiler can warn when a new kind is added without a text.
    // The return after it covers a value outside the cases, so the message still ends in a
    // readable reason.
    switch (p.kind) {
    case zem::LayerNameProblem::Empty: return QStringLiteral("пустое имя");
    case zem::LayerNameProblem::NotUtf8: return QStringLiteral("имя не читается как текст");
    case zem::LayerNameProblem::TooLong:
        // Genitive after "длиннее": "1 знака", "31 знака", "25 знаков".
        return QStringLiteral("имя длиннее %1 %2")
            .arg(zem::kMaxMarkLayerNameLength)
            .arg(QString::fromUtf8(zem::RussianPlural(static_cast<long long>(zem::kMaxMarkLayerNameLength), "знака",
                                                      "знаков", "знаков")));
    // Printable ASCII is quoted in the message. Control characters, 0x7F and everything from 0x80
    // up get the general wording instead, since they would show as nothing or as something the
    // user did not recognise.
    case zem::LayerNameProblem::Character:
        if (p.character < 0x20 || p.character == 0x7F || p.character >= 0x80)
            return QStringLiteral("в имени слоя недопустимый знак");
        return QStringLiteral("в имени слоя не может быть знака %1").arg(QChar(static_cast<char16_t>(p.character)));
    case zem::LayerNameProblem::EdgeBlank: return QStringLiteral("имя начинается или кончается пробелом");
    case zem::LayerNameProblem::CutLayer: return QStringLiteral("это слой контуров резки");
    }
    return QStringLiteral("такого имени слоя быть не может");
}

QString SheetText(zem::StockSheet sheet)
{
    return SizeText(sheet.width, sheet.height);
}

// "1 деталь", "3 детали", "8 деталей".
QString PlatesText(int count)
{
    return QString::number(count) + QLatin1Char(' ')
           + QString::fromUtf8(zem::RussianPlural(count, "деталь", "детали", "деталей"));
}

// "1 лист", "3 листа", "8 листов": stock sheets.
QString SheetsText(int count)
{
    return QString::number(count) + QLatin1Char(' ')
           + QString::fromUtf8(zem::RussianPlural(count, "лист", "листа", "листов"));
}

QString ListText(const std::vector<double>& values)
{
    QStringList parts;
    for (const double v : values)
        parts << BoxText(v);
    return parts.join(QStringLiteral(", "));
}

// The box a plate is drawn in: its sheet (or blank) as the pattern laid it; the one plate of an
// undivided pattern has no sheet and stands alone in its bounds.
zem::PlaneBox CellOf(const zem::Pattern& pattern, const zem::Plate& plate)
{
    // The two branches use different coordinate frames as well as sizes. Callers must map points
    // relative to the returned box's left and bottom, as paintEvent does, and not assume that it
    // starts at zero.
    return pattern.divided ? plate.facts.sheet : plate.bounds;
}

}  // namespace

LayoutPreview::LayoutPreview(QWidget* parent) : QWidget(parent)
{
    // The minimum size leaves room for the pixel margins that the painting code subtracts before
    // it works out a scale. The background comes from autoFillBackground with the Base role, so
    // paintEvent draws only the plates and leaves a plain field when there is nothing to show.
    setMinimumSize(360, 300);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// Keeps a copy, so the picture outlives the dialog's own pattern_. ShowCalculating relies on this:
// it resets the dialog's pattern but leaves this one, which is then drawn faded. Passing nullopt
// empties the picture at the next repaint.
void LayoutPreview::Show(const std::optional<zem::Pattern>& pattern)
{
    pattern_ = pattern;
    update();
}

// Needs pattern_ and its nesting to be set; both are dereferenced unchecked, and paintEvent calls
// this only after DrawnOnSheets has agreed. It makes two passes over the sheets: the first finds
// the box around them all, the second draws each one at the common scale.
void LayoutPreview::PaintSheets(QPainter& painter)
{
    const zem::Pattern& pattern = *pattern_;
    const zem::PatternNesting& nesting = *pattern.nesting;
    // The first sheet replaces this zero box instead of being united with it. Otherwise the point
    // (0, 0) would count as part of the drawing and shrink the picture whenever the sheets lie
    // away from it.
    zem::PlaneBox all{0, 0, 0, 0};
    for (std::size_t k = 0; k < nesting.sheets.size(); ++k) {
        const zem::PlanePoint o = nesting.sheets[k].origin;
        const zem::StockSheet size = nesting.sheets[k].size;
        const zem::PlaneBox box{o.x, o.x + size.width, o.y, o.y + size.height};
        all = k == 0 ? box : zem::Union(all, box);
    }
    // One scale for everything, the sheets where the pattern's drawing puts them; the margin
    // in pixels holds the sheets' numbers.
    constexpr double margin = 16;
    // The smaller of the two ratios makes the whole drawing fit both ways. The test is written as
    // !(scale > 0) so that it also catches NaN, along with the zero or negative scale of a widget
    // no larger than its margins.
    const double scale = std::min((width() - 2 * margin) / all.Width(), (height() - 2 * margin) / all.Height());
    if (!(scale > 0))
        return;
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    for (const zem::NestedSheet& sheet : nesting.sheets) {
        // Plate points are relative to their sheet, so the sheet's origin is added before scaling.
        // With all.left 0, an origin of x = 1600 and a scale of 0.1, a point at x = 50 lands at 16
        // + 1650 × 0.1 = 181 pixels. The y term is subtracted from the height because the
        // pattern's y grows upwards and the widget's downwards.
        const auto toWidget = [&](zem::PlanePoint p) {
            return QPointF(margin + (p.x + sheet.origin.x - all.left) * scale,
                           height() - margin - (p.y + sheet.origin.y - all.bottom) * scale);
        };
        // QRectF takes the top left and bottom right corners. After the y flip these are the
        // sheet's points (0, height) and (width, 0); the other pair would give a rectangle of
        // negative height, and the label positions below rely on rect.top() and rect.bottom().
        const QRectF rect(toWidget({0, sheet.size.height}), toWidget({sheet.size.width, 0}));
        painter.setPen(QPen(Qt::darkGray, 1));
        // Sheets from the stock on hand on a warmer ground than those to buy.
        painter.setBrush(sheet.fromStock ? QColor(236, 230, 214) : QColor(225, 230, 236));
        painter.drawRect(rect);
        for (const zem::Plate& plate : sheet.placed) {
            QPainterPath outline;
            for (std::size_t k = 0; k < plate.outline.size(); ++k)
                k == 0 ? outline.moveTo(toWidget(plate.outline[k])) : outline.lineTo(toWidget(plate.outline[k]));
            outline.closeSubpath();
            painter.setPen(QPen(QColor(20, 60, 150), 1));
            painter.setBrush(QColor(120, 160, 220, 110));
            painter.drawPath(outline);
            painter.setPen(QPen(QColor(90, 90, 90), 0.5));
            for (const zem::Mark& mark : plate.marks)
                painter.drawLine(toWidget(mark.from), toWidget(mark.to));
        }
        painter.setPen(Qt::black);
        // Below the sheet where the gap to the next row holds the number; else (many sheets
        // drawn small) inside its upper left corner on a light ground, never under the next row.
        const QString number = QString::number(sheet.number);
        const double numberHeight = painter.fontMetrics().height();
        // The gap is in millimetres of the drawing, so it has to be scaled before it is compared
        // with the text height in pixels. The extra pixel is the offset at which the number is
        // drawn below the sheet.
        if (zem::kSheetDrawingGapMm * scale >= numberHeight + 1) {
            painter.drawText(QRectF(rect.left(), rect.bottom() + 1, std::max(rect.width(), 40.0), numberHeight),
                             Qt::AlignLeft | Qt::AlignTop, number);
        } else {
            const QRectF box(rect.left() + 1, rect.top() + 1, painter.fontMetrics().horizontalAdvance(number) + 4,
                             numberHeight);
            painter.fillRect(box, QColor(255, 255, 255, 210));
            painter.drawText(box, Qt::AlignCenter, number);
        }
    }
}

// Chooses between two pictures: the nested sheets, or a grid with one cell per plate, columns
// running around the piece and rings upwards from the bottom. Either is drawn at kStaleOpacity
// while the widget is disabled, which is how ShowStale fades it without touching the pattern.
void LayoutPreview::paintEvent(QPaintEvent*)
{
    if (!pattern_ || pattern_->plates.empty())
        return;
    const zem::Pattern& pattern = *pattern_;
    // A plate left off every sheet is shown as the cells show it, red on its own sheet.
    if (zem::DrawnOnSheets(pattern)) {
        QPainter painter(this);
        painter.setOpacity(isEnabled() ? 1.0 : kStaleOpacity);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintSheets(painter);
        return;
    }
    // The grid takes its size from the highest column and ring used, and each cell position is as
    // large as the widest and the highest cell require. Rings with fewer plates leave empty places
    // on the right, and a smaller blank sits in the lower left of its place.
    int columns = 1, rows = 1;
    double cellWidth = 0, cellHeight = 0;
    for (const zem::Plate& plate : pattern.plates) {
        const zem::PlaneBox cell = CellOf(pattern, plate);
        cellWidth = std::max(cellWidth, cell.Width());
        cellHeight = std::max(cellHeight, cell.Height());
        columns = std::max(columns, plate.facts.column + 1);
        rows = std::max(rows, plate.facts.ring + 1);
    }
    // One scale for everything: the picture is true to scale, plates and sheets alike. The
    // margins between the cells are pixels, room for the numbers and the dimensions.
    constexpr double margin = 22;
    // There is one more margin than there are cells in each direction. For two columns and one
    // ring of 1500 × 1000 cells in a 360 × 300 widget, the width gives (360 − 66) / 3000 = 0.098
    // and the height (300 − 44) / 1000 = 0.256, so 0.098 is used. Each cell is then 147 pixels
    // wide.
    const double scale = std::min((width() - (columns + 1) * margin) / (columns * cellWidth),
                                  (height() - (rows + 1) * margin) / (rows * cellHeight));
    if (!(scale > 0))
        return;

    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : kStaleOpacity);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    const bool sheets = pattern.divided && pattern.settings.sheet;
    for (std::size_t i = 0; i < pattern.plates.size(); ++i) {
        const zem::Plate& plate = pattern.plates[i];
        const zem::PlaneBox box = CellOf(pattern, plate);
        // An unset value means that no fit was determined, as when there is no sheet. Such a plate
        // is drawn in the ordinary blue; red is kept for an explicit false.
        const bool fits = plate.facts.fits.value_or(true);
        // The cell's lower-left corner in the widget, y downwards; ring 0 at the bottom. A point
        // of the pattern maps by the cell's offset and the scale alone.
        const double left = margin + plate.facts.column * (cellWidth * scale + margin);
        const double bottom = height() - margin - plate.facts.ring * (cellHeight * scale + margin);
        const auto toWidget = [&](zem::PlanePoint p) {
            return QPointF(left + (p.x - box.left) * scale, bottom - (p.y - box.bottom) * scale);
        };
        const QRectF cell(toWidget({box.left, box.top}), toWidget({box.right, box.bottom}));
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(sheets ? QBrush(QColor(225, 230, 236)) : QBrush(Qt::NoBrush));
        painter.drawRect(cell);

        QPainterPath outline;
        for (std::size_t k = 0; k < plate.outline.size(); ++k)
            k == 0 ? outline.moveTo(toWidget(plate.outline[k])) : outline.lineTo(toWidget(plate.outline[k]));
        outline.closeSubpath();
        painter.setPen(QPen(fits ? QColor(20, 60, 150) : QColor(200, 20, 20), 1.5));
        painter.setBrush(fits ? QColor(120, 160, 220, 110) : QColor(230, 80, 80, 110));
        painter.drawPath(outline);
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        for (const zem::Mark& mark : plate.marks)
            painter.drawLine(toWidget(mark.from), toWidget(mark.to));

        // The plate's number in the table, above its cell.
        painter.setPen(Qt::black);
        painter.drawText(QRectF(cell.left(), cell.top() - 15, cell.width() + margin, 14),
                         Qt::AlignLeft | Qt::AlignBottom, QString::number(i + 1));
        // The dimensions of the first cell only: the sheets are all one size, and the blanks'
        // sizes stand in the table.
        if (i != 0)
            continue;
        painter.setPen(QPen(Qt::black, 1));
        const double below = cell.bottom() + 5, beside = cell.left() - 5;
        painter.drawLine(QPointF(cell.left(), below), QPointF(cell.right(), below));
        painter.drawLine(QPointF(beside, cell.top()), QPointF(beside, cell.bottom()));
        painter.drawText(QRectF(cell.left(), below + 1, std::max(cell.width(), 60.0), 14),
                         Qt::AlignLeft | Qt::AlignTop, Number(box.Width()));
        // The height is written along the side of the cell by moving the origin to its lower left
        // corner and turning the painter by −90 degrees, so the text runs upwards. Without save
        // and restore the turned coordinates would apply to every later plate in the loop.
        painter.save();
        painter.translate(beside - 2, cell.bottom());
        painter.rotate(-90);
        painter.drawText(QRectF(0, -14, std::max(cell.height(), 60.0), 14), Qt::AlignLeft | Qt::AlignBottom,
                         Number(box.Height()));
        painter.restore();
    }
}

LayoutDialog::LayoutDialog(const zem::CalcState& st, const zem::FabricationSettings& initial,
                           const zem::PatternOptions& initialOptions, QWidget* parent,
                           const QString& initialMarkLayer)
    : QDialog(parent), state_(st), settings_{initial, initialOptions, initialMarkLayer}
{
    // The order of the steps below matters. The controls must exist before they are filled or
    // found by findChildren, and the watcher and both timers must exist and be connected before
    // the final Changed, which may start a calculation or the typing pause straight away.
    setObjectName(QStringLiteral("LayoutDialog"));
    setWindowTitle(QStringLiteral("Раскрой"));
    CreateControls();
    ShowSettings(settings_);
    computation_ = new QFutureWatcher<Outcome>(this);
    connect(computation_, &QFutureWatcherBase::finished, this, &LayoutDialog::Computed);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMs);
    connect(progressTimer_, &QTimer::timeout, this, &LayoutDialog::ShowProgress);
    // Holds back the complaint about unreadable input until typing pauses. A number half typed,
    // such as a lone "-", would otherwise flash an error at each key. The text shown is whatever
    // unreadable_ holds when the timer fires, and each failed edit starts the wait again.
    unreadablePause_ = new QTimer(this);
    unreadablePause_->setSingleShot(true);
    unreadablePause_->setInterval(kTypingPauseMs);
    connect(unreadablePause_, &QTimer::timeout, this, [this] { labelProblem_->setText(unreadable_); });
    // Every line edit and combo box made so far is connected here by type, so a new box added in
    // CreateControls takes part without a line of its own. textEdited and activated fire only for
    // the user's actions; filling boxes from code therefore starts no calculation, and code that
    // wants one calls Changed itself.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &LayoutDialog::Changed);
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::activated, this, &LayoutDialog::Changed);
    Changed();
}

// A calculation still running is told to stop: it works on copies and its result goes nowhere.
LayoutDialog::~LayoutDialog()
{
    // Only asks the worker to stop and does not wait for it, so closing the dialog does not hang
    // on a long calculation. That works because the worker's lambda captures no pointer to the
    // dialog, and shares ownership of the progress counts.
    stopRunning_.request_stop();
}

void LayoutDialog::CreateControls()
{
    // The dialog is made the parent at once, which gives it ownership and lets the constructor's
    // findChildren reach the box.
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(110);
        return e;
    };
    // A box for a list of numbers: wider, with what an empty box means and how to write one.
    const auto list = [&](const char* name, const QString& empty, const QString& tip) {
        QLineEdit* e = edit(name);
        e->setMaximumWidth(200);
        e->setPlaceholderText(empty);
        e->setToolTip(tip);
        return e;
    };
    editAllowanceLower_ = edit("EditAllowanceLower");
    editAllowanceUpper_ = edit("EditAllowanceUpper");
    editAllowanceJointStart_ = edit("EditAllowanceJointStart");
    editAllowanceJointEnd_ = edit("EditAllowanceJointEnd");
    editKerf_ = edit("EditKerf");
    editSeamAngle_ = edit("EditSeamAngle");
    editJoints_ = list("EditJoints", QStringLiteral("равные доли"),
                       QStringLiteral("Углы стыков на нижней окружности, через запятую; у каждого пояса свои "
                                      "— через «/», снизу вверх, все стыки пояса."));
    editPlatesPerStrake_ = list("EditPlatesPerStrake", QStringLiteral("поровну"),
                                QStringLiteral("Число деталей в каждом поясе, снизу вверх, через запятую: 10, 8, 6."));
    editStrakeHeights_ = list("EditStrakeHeights", QStringLiteral("равные доли"),
                              QStringLiteral("Высоты швов между поясами, мм по линии шва от нижней кромки, "
                                             "снизу вверх, через запятую."));
    editJointOffset_ = edit("EditJointOffset");
    editJointOffset_->setPlaceholderText(QStringLiteral("5 × S, не меньше 100"));
    // The optional boxes state their default as a placeholder instead of holding it as text. Empty
    // then stays distinguishable from a typed value: ReadSettings leaves the optional unset, and
    // the default can go on depending on the thickness.
    editSteelPrice_ = edit("EditSteelPrice");
    editSteelPrice_->setPlaceholderText(BoxText(zem::kDefaultSteelPricePerKg));
    editWeldPrice_ = edit("EditWeldPrice");
    editWeldPrice_->setPlaceholderText(QStringLiteral("%1 × S").arg(BoxText(zem::kDefaultWeldPricePerMetrePerMm)));
    editCutPrice_ = edit("EditCutPrice");
    editCutPrice_->setPlaceholderText(QStringLiteral("%1 × S").arg(BoxText(zem::kDefaultCutPricePerMetrePerMm)));
    editSheetWidth_ = edit("EditSheetWidth");
    editSheetHeight_ = edit("EditSheetHeight");
    editSheetGap_ = edit("EditSheetGap");
    editQuantity_ = edit("EditQuantity");
    editQuantity_->setToolTip(QStringLiteral("Сколько изделий раскроить вместе: детали всех изделий ложатся на "
                                             "общие листы, каждая подписана своим изделием."));
    editStock_ = list("EditStock", QStringLiteral("нет: все листы к покупке"),
                      QStringLiteral("Листы на складе: ширина x длина : число, через запятую, например "
                                     "1500x3000:10, 1250x2500:4. Они раскраиваются раньше покупных, меньшие первыми; "
                                     "недостающее докупается листами, выбранными выше."));
    editPlateGap_ = edit("EditPlateGap");
    editBendAngle_ = edit("EditBendAngle");
    editBendAngle_->setPlaceholderText(QStringLiteral("нет"));
    editMarkLayer_ = edit("EditMarkLayer");
    editMarkLayer_->setMaximumWidth(200);
    editMarkLayer_->setPlaceholderText(QStringLiteral("нет: только резка"));

    comboPlates_ = new QComboBox(this);
    comboPlates_->setObjectName(QStringLiteral("ComboPlates"));
    // The item's index is the number itself, with 0 for a choice left to the program.
    // ShowSettings, ReadSettings and TakeDivision all use the index directly as the count, so an
    // item inserted in between or a different order would silently change the division. The
    // strakes' box below follows the same rule.
    comboPlates_->addItem(QStringLiteral("подобрать"), 0);
    for (int n = 1; n <= zem::kMaxJoints; ++n)
        comboPlates_->addItem(QString::number(n), n);
    comboStrakes_ = new QComboBox(this);
    comboStrakes_->setObjectName(QStringLiteral("ComboStrakes"));
    comboStrakes_->addItem(QStringLiteral("подобрать"), 0);
    for (int n = 1; n <= zem::kMaxStrakes; ++n)
        comboStrakes_->addItem(QString::number(n), n);
    comboSheet_ = new QComboBox(this);
    comboSheet_->setObjectName(QStringLiteral("ComboSheet"));
    // Index 0 is no sheet, 1 to N are the standard sheets in the order of StandardSheets, and N +
    // 1 is the user's own size. ShowSettings, ShowSheetBoxes and ReadSettings each work from this
    // layout, so the first and last entries have to keep their places.
    comboSheet_->addItem(QStringLiteral("без листа"));
    for (const zem::StockSheet& sheet : zem::StandardSheets())
        comboSheet_->addItem(SheetText(sheet));
    comboSheet_->addItem(QStringLiteral("свой размер"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Припуск по нижней кромке, мм"), editAllowanceLower_);
    form->addRow(QStringLiteral("Припуск по верхней кромке, мм"), editAllowanceUpper_);
    form->addRow(QStringLiteral("Припуск у стыка, начало детали, мм"), editAllowanceJointStart_);
    form->addRow(QStringLiteral("Припуск у стыка, конец детали, мм"), editAllowanceJointEnd_);
    form->addRow(QStringLiteral("Ширина реза, мм"), editKerf_);
    form->addRow(QStringLiteral("Положение шва, градусы"), editSeamAngle_);
    form->addRow(QStringLiteral("Деталей по окружности"), comboPlates_);
    form->addRow(QStringLiteral("Углы стыков, градусы"), editJoints_);
    form->addRow(QStringLiteral("Поясов по высоте"), comboStrakes_);
    form->addRow(QStringLiteral("Деталей по поясам, снизу вверх"), editPlatesPerStrake_);
    form->addRow(QStringLiteral("Высоты швов поясов, мм"), editStrakeHeights_);
    form->addRow(QStringLiteral("Смещение стыков поясов, мм"), editJointOffset_);
    form->addRow(QStringLiteral("Лист металла, мм"), comboSheet_);
    form->addRow(QStringLiteral("Ширина листа, мм"), editSheetWidth_);
    form->addRow(QStringLiteral("Длина листа, мм"), editSheetHeight_);
    form->addRow(QStringLiteral("Отступ от краев листа, мм"), editSheetGap_);
    form->addRow(QStringLiteral("Количество, шт"), editQuantity_);
    {
        // The rack's list from a stock file, such as the one saved after an earlier job.
        auto* fromFile = new QPushButton(QStringLiteral("Из файла…"), this);
        fromFile->setObjectName(QStringLiteral("ButtonStockFile"));
        // A push button in a QDialog is an auto-default button unless told otherwise, and Enter
        // pressed in a box could then open the file dialog.
        fromFile->setAutoDefault(false);
        connect(fromFile, &QPushButton::clicked, this, [this] {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Склад листов"), QString(),
                                                              QStringLiteral("Склад листов (*.txt);;Все файлы (*)"));
            if (!path.isEmpty())
                ReadStockFile(path);
        });
        // Room for a few sizes with their counts, "1500x3000:10, 1250x2500:4".
        const int room = editStock_->fontMetrics().horizontalAdvance(QStringLiteral("1500x3000:10, 1250x2500:4"));
        // Replaces the 200 pixel limit set by the list helper, since the stock text is usually
        // longer than the other lists. The minimum is measured in the box's own font, so the
        // example still fits when the desktop uses larger text.
        editStock_->setMinimumWidth(room + 12);
        editStock_->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* row = new QHBoxLayout;
        row->addWidget(editStock_, 1);
        row->addWidget(fromFile);
        form->addRow(QStringLiteral("Листы на складе, ШxД:шт"), row);
    }
    form->addRow(QStringLiteral("Зазор между деталями, мм"), editPlateGap_);
    form->addRow(QStringLiteral("Наибольший угол гиба за удар, градусы"), editBendAngle_);
    form->addRow(QStringLiteral("Цена металла, руб./кг"), editSteelPrice_);
    form->addRow(QStringLiteral("Цена сварки, руб./м шва"), editWeldPrice_);
    form->addRow(QStringLiteral("Цена резки, руб./м реза"), editCutPrice_);
    form->addRow(QStringLiteral("Слой разметки в файлах листов для станка"), editMarkLayer_);

    preview_ = new LayoutPreview(this);
    preview_->setObjectName(QStringLiteral("LayoutPreview"));

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("TablePlates"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Деталь"), QStringLiteral("Размер, мм"),
                                       QStringLiteral("Заготовка, мм"), QStringLiteral("На листе")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    // One line of text a row: the table shows as many plates as its height allows.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The figures keep their width; the name, long for a plate of an order, takes what is left
    // and, where it does not fit, loses its start, the piece's size that every row shares (the
    // whole name is in its tooltip), so that every column shows.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setTextElideMode(Qt::ElideLeft);
    table_->setMaximumHeight(150);

    tableDivisions_ = new QTableWidget(0, 7, this);
    tableDivisions_->setObjectName(QStringLiteral("TableDivisions"));
    tableDivisions_->setHorizontalHeaderLabels(
        {QStringLiteral("Деление"), QStringLiteral("Деталей"), QStringLiteral("Листов"), QStringLiteral("Металл, %"),
         QStringLiteral("Сварка, м"), QStringLiteral("Рез, м"), QStringLiteral("Стоимость, руб.")});
    tableDivisions_->setToolTip(QStringLiteral("Дешевле первым; двойной щелчок — взять это деление."));
    tableDivisions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableDivisions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableDivisions_->verticalHeader()->setVisible(false);
    tableDivisions_->verticalHeader()->setDefaultSectionSize(tableDivisions_->fontMetrics().height() + 6);
    tableDivisions_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The header and the three rows, with room for a scroll bar below them when the columns
    // are wider than the dialog: no row hides behind it.
    const int divisionRows = 4 * (tableDivisions_->fontMetrics().height() + 6) + 6 +
                             tableDivisions_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    tableDivisions_->setMinimumHeight(divisionRows);
    tableDivisions_->setMaximumHeight(divisionRows);
    tableDivisions_->setVisible(false);
    connect(tableDivisions_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { TakeDivision(row); });

    const auto label = [this](const char* name, const QString& style) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        // Plain text keeps file names and typed input quoted in messages literal; with automatic
        // detection a "<" in them could be taken for markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setStyleSheet(style);
        return l;
    };
    labelSummary_ = label("LabelSummary", {});
    labelProblem_ = label("LabelProblem", QStringLiteral("color: #b00000; font-weight: bold"));
    labelWarnings_ = label("LabelWarnings", QStringLiteral("color: #b05000"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        // OK is only on while the pattern shown is that of the boxes; Enter pressed in a box
        // still being calculated must not accept older plates.
        if (pattern_)
            accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttonView_ = buttons_->addButton(QStringLiteral("3D-вид…"), QDialogButtonBox::ActionRole);
    buttonView_->setObjectName(QStringLiteral("ButtonModelView"));
    // Starts off because there is no pattern yet. Apply turns it on together with OK, and
    // ShowRefusal and ShowCalculating turn both off.
    buttonView_->setEnabled(false);
    connect(buttonView_, &QPushButton::clicked, this, &LayoutDialog::ShowModel);
    buttonCancelCalculation_ = new QPushButton(QStringLiteral("Отменить"), this);
    buttonCancelCalculation_->setObjectName(QStringLiteral("ButtonCancelCalculation"));
    buttonCancelCalculation_->setAutoDefault(false);
    buttonCancelCalculation_->setVisible(false);
    connect(buttonCancelCalculation_, &QPushButton::clicked, this, &LayoutDialog::CancelCalculation);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(preview_, 1);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(labelSummary_, 1);
    summaryRow->addWidget(buttonCancelCalculation_, 0, Qt::AlignTop);
    right->addLayout(summaryRow);
    right->addWidget(tableDivisions_);
    right->addWidget(table_);
    right->addWidget(labelProblem_);
    right->addWidget(labelWarnings_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addWidget(buttons_);
    // Wide enough for the settings' boxes, the stock's among them, beside the preview and a
    // division table whose every column shows; on a smaller screen, as much of it as the screen
    // holds (the table then scrolls).
    QSize size(1200, 700);
    if (const QScreen* on = screen())
        size = size.boundedTo(on->availableGeometry().size() - QSize(40, 60));
    resize(size);
}

QPoint BesideOnScreen(const QRect& owner, const QSize& size, const QRect& room)
{
    // QRect::right() is the last column inside the rectangle, hence the added 1 here and in the
    // comparisons. With an owner from 100 to 1299 on a screen 1920 wide, a window of 500 goes to x
    // = 1300. One of 700 would end at 2000 and has no room on the left either, so it goes to 1920
    // − 700 = 1220 and overlaps the owner.
    QPoint at(owner.right() + 1, owner.top());
    if (room.isEmpty())
        return at;
    // Right of the owner if it fits there, else left of it, else as far right as the screen
    // allows: never off the screen, where it could not be reached.
    if (at.x() + size.width() > room.right() + 1)
        at.setX(owner.left() - size.width() >= room.left() ? owner.left() - size.width()
                                                           : room.right() + 1 - size.width());
    // A window wider than the room is aligned to its left edge, even if its right side then runs
    // over. In the next line the inner max keeps the upper bound from falling below the lower one
    // when the window is too tall, since std::clamp is undefined for reversed bounds.
    at.setX(std::max(at.x(), room.left()));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return at;
}

void LayoutDialog::ShowModel()
{
    if (!pattern_)
        return;
    // Any earlier model window goes first, so at most one stands beside the dialog and model_
    // refers to the one on show.
    CloseModel();
    // Beside the preview, so that the plates are seen flat and rolled at once; its own copy of
    // the pattern. It is closed as soon as the settings change: a model of other plates than
    // the preview's would mislead.
    model_ = new ModelDialog(*pattern_, [](const zem::Pattern& p) { return zem::MeshOf(p); }, this);
    model_->setAttribute(Qt::WA_DeleteOnClose);
    model_->move(BesideOnScreen(frameGeometry(), model_->frameGeometry().size(),
                                screen() ? screen()->availableGeometry() : QRect()));
    model_->show();
}

void LayoutDialog::CloseModel()
{
    // The window carries WA_DeleteOnClose, so closing it also disposes of it and nothing is
    // deleted here.
    if (model_)
        model_->close();
}

// The inverse of ReadSettings: an optional that is unset becomes an empty box, and a count left to
// the program becomes index 0. None of these setters triggers Changed, so the caller has to start
// the calculation afterwards, as the constructor does.
void LayoutDialog::ShowSettings(const Choice& choice)
{
    const zem::FabricationSettings& s = choice.settings;
    editBendAngle_->setText(choice.options.bendAngleDeg == 0 ? QString() : BoxText(choice.options.bendAngleDeg));
    editMarkLayer_->setText(choice.markLayer);
    editAllowanceLower_->setText(BoxText(s.allowanceLower));
    editAllowanceUpper_->setText(BoxText(s.allowanceUpper));
    editAllowanceJointStart_->setText(BoxText(s.allowanceJointStart));
    editAllowanceJointEnd_->setText(BoxText(s.allowanceJointEnd));
    editKerf_->setText(BoxText(s.kerf));
    editSeamAngle_->setText(BoxText(s.seamAngleDegrees));
    comboPlates_->setCurrentIndex(s.joints.value_or(0));
    // Angles given strake by strake are written as lists joined by slashes, for example "0, 180 /
    // 90, 270", which ReadSettings splits again at the slash. A single common list has no slash,
    // and that is how the two forms are told apart on the way back.
    if (s.jointAnglesByStrake.empty()) {
        editJoints_->setText(ListText(s.jointAnglesDegrees));
    } else {
        QStringList rings;
        for (const std::vector<double>& ring : s.jointAnglesByStrake)
            rings << ListText(ring);
        editJoints_->setText(rings.join(QStringLiteral(" / ")));
    }
    comboStrakes_->setCurrentIndex(s.strakes.value_or(0));
    QStringList counts;
    for (const int n : s.platesPerStrake)
        counts << QString::number(n);
    editPlatesPerStrake_->setText(counts.join(QStringLiteral(", ")));
    editStrakeHeights_->setText(ListText(s.strakeHeightsMm));
    editJointOffset_->setText(s.jointOffset ? BoxText(*s.jointOffset) : QString());
    editSteelPrice_->setText(s.steelPrice ? BoxText(*s.steelPrice) : QString());
    editWeldPrice_->setText(s.weldPrice ? BoxText(*s.weldPrice) : QString());
    editCutPrice_->setText(s.cutPrice ? BoxText(*s.cutPrice) : QString());
    int sheetIndex = 0;
    if (s.sheet) {
        const std::vector<zem::StockSheet> standard = zem::StandardSheets();
        // Assumes the user's own size, N + 1, until a standard sheet of exactly the same width and
        // height is found. A custom size equal to a standard one is therefore shown as that
        // standard sheet.
        sheetIndex = static_cast<int>(standard.size()) + 1;
        for (std::size_t i = 0; i < standard.size(); ++i)
            if (standard[i].width == s.sheet->width && standard[i].height == s.sheet->height)
                sheetIndex = static_cast<int>(i) + 1;
    }
    comboSheet_->setCurrentIndex(sheetIndex);
    // Without a sheet the size boxes still show the default StockSheet, so they hold readable
    // numbers as soon as the user switches to an own size.
    const zem::StockSheet shown = s.sheet.value_or(zem::StockSheet{});
    editSheetWidth_->setText(BoxText(shown.width));
    editSheetHeight_->setText(BoxText(shown.height));
    editSheetGap_->setText(BoxText(s.sheetGap));
    editQuantity_->setText(QString::number(s.quantity));
    editStock_->setText(QString::fromStdString(zem::StockListText(s.stock)));
    editPlateGap_->setPlaceholderText(QStringLiteral("%1 (рез + %2)").arg(BoxText(zem::DefaultPlateGap(s.kerf)),
                                                                        BoxText(zem::kPlateWebMm)));
    editPlateGap_->setText(s.plateGap ? BoxText(*s.plateGap) : QString());
}

// Replaces the stock box's text with the list from a file and recalculates. On failure only the
// problem label changes: the box, the plates and the pattern stay as they were, because the boxes
// still describe them.
void LayoutDialog::ReadStockFile(const QString& path)
{
    constexpr qint64 kMostBytes = 1 << 20;
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (file.size() > kMostBytes || !file.open(QIODevice::ReadOnly)) {
        labelProblem_->setText(QStringLiteral("Файл склада «%1» не читается.").arg(name));
        return;
    }
    // Asks for one byte more than the limit, so that a file which grew after the size check is
    // noticed by its length instead of being cut off and parsed as if complete.
    const QByteArray bytes = file.read(kMostBytes + 1);
    const zem::StockFile stock = zem::ParseStockFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (bytes.size() > kMostBytes || stock.badLine > 0) {
        labelProblem_->setText(QStringLiteral("Файл склада «%1», строка %2: не «ширина x длина : число» через запятую; "
                                              "«#» начинает примечание.")
                                   .arg(name)
                                   .arg(stock.badLine));
        return;
    }
    // Writing the parsed list back through StockListText gives it the same form as stock shown by
    // ShowSettings. setText does not emit textEdited, so Changed has to be called by hand.
    editStock_->setText(QString::fromStdString(zem::StockListText(stock.items)));
    Changed();
}

// Turns the boxes into settings or into one message. problem must come in empty, since its being
// empty is what marks success so far; the first failure is kept and later ones do not overwrite
// it. It checks mainly that the text can be read, and the limits of the geometry are left to the
// calculation, whose refusals Compute turns into text.
std::optional<LayoutDialog::Choice> LayoutDialog::ReadSettings(QString& problem) const
{
    zem::FabricationSettings s;
    zem::PatternOptions options;
    // Does nothing once a problem is known, so the calls below can follow one another without a
    // test after each. On failure the field keeps its earlier value, which does no harm because
    // the whole result is then dropped. The two-argument arg() replaces both places in one pass,
    // so a "%1" typed by the user stays as typed.
    const auto read = [&](QLineEdit* edit, const QString& what, double& field) {
        if (!problem.isEmpty())
            return;
        if (const auto value = ReadNumber(edit->text()))
            field = *value;
        else
            problem = QStringLiteral("%1: не число «%2».").arg(what, edit->text());
    };
    read(editAllowanceLower_, QStringLiteral("Припуск по нижней кромке"), s.allowanceLower);
    read(editAllowanceUpper_, QStringLiteral("Припуск по верхней кромке"), s.allowanceUpper);
    read(editAllowanceJointStart_, QStringLiteral("Припуск у стыка"), s.allowanceJointStart);
    read(editAllowanceJointEnd_, QStringLiteral("Припуск у стыка"), s.allowanceJointEnd);
    read(editKerf_, QStringLiteral("Ширина реза"), s.kerf);
    read(editSeamAngle_, QStringLiteral("Положение шва"), s.seamAngleDegrees);
    read(editSheetGap_, QStringLiteral("Отступ от краев листа"), s.sheetGap);
    {
        // Read as a double so that "2.5" gets the message about whole numbers instead of being cut
        // to 2. The bound of a million keeps the conversion to int within range.
        double pieces = 1;
        read(editQuantity_, QStringLiteral("Количество"), pieces);
        if (problem.isEmpty() && (pieces != std::floor(pieces) || std::abs(pieces) > 1e6))
            problem = QStringLiteral("Количество: не целое число «%1».").arg(editQuantity_->text());
        else if (problem.isEmpty())
            s.quantity = static_cast<int>(pieces);
    }
    if (const auto stock = zem::ParseStockList(editStock_->text().toStdString()))
        s.stock = *stock;
    else if (problem.isEmpty())
        problem = QStringLiteral("Листы на складе: не список «ширина x длина : число» через запятую (1500x3000:10, "
                                 "1250x2500:4; число от 1 до %1) «%2».")
                      .arg(zem::kMaxStockCount)
                      .arg(editStock_->text());
    // Empty: the default gap for the kerf.
    if (!editPlateGap_->text().trimmed().isEmpty())
        read(editPlateGap_, QStringLiteral("Зазор между деталями"), s.plateGap.emplace());
    // Commas, semicolons and white space all separate, and empty parts are skipped, so "10, 8;6"
    // gives three numbers and a trailing comma does no harm. It follows that a comma cannot be a
    // decimal mark in these lists: "1,5" is read as 1 and 5. An unreadable part is left out and
    // sets the problem.
    const auto numbers = [&](const QString& text, const QString& what) {
        std::vector<double> values;
        for (const QString& part : text.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts)) {
            if (const auto value = ReadNumber(part))
                values.push_back(*value);
            else if (problem.isEmpty())
                problem = QStringLiteral("%1: не число «%2».").arg(what, part);
        }
        return values;
    };
    // A '/' between strakes: each strake all its own joints, bottom to top.
    const QStringList rings = editJoints_->text().split(QLatin1Char('/'));
    if (rings.size() > 1) {
        for (const QString& ring : rings)
            s.jointAnglesByStrake.push_back(numbers(ring, QStringLiteral("Углы стыков")));
    } else {
        s.jointAnglesDegrees = numbers(editJoints_->text(), QStringLiteral("Углы стыков"));
    }
    for (const double n : numbers(editPlatesPerStrake_->text(), QStringLiteral("Деталей по поясам"))) {
        // The limit is tested before the cast, because converting a double outside the range of
        // int is undefined. The loop stops at the first bad number, and the partial list is
        // dropped with the rest of the result.
        if (n != std::floor(n) || std::abs(n) > 1000) {
            if (problem.isEmpty())
                problem = QStringLiteral("Деталей по поясам: не целое число «%1».").arg(BoxText(n));
            break;
        }
        s.platesPerStrake.push_back(static_cast<int>(n));
    }
    s.strakeHeightsMm = numbers(editStrakeHeights_->text(), QStringLiteral("Высоты швов поясов"));
    // emplace() sets the optional to 0 and hands read a reference to that value to fill. It must
    // happen only for a box with text in it: an empty one has to leave the optional unset, so that
    // the default price applies and not a price of zero.
    if (!editSteelPrice_->text().trimmed().isEmpty())
        read(editSteelPrice_, QStringLiteral("Цена металла"), s.steelPrice.emplace());
    if (!editWeldPrice_->text().trimmed().isEmpty())
        read(editWeldPrice_, QStringLiteral("Цена сварки"), s.weldPrice.emplace());
    if (!editCutPrice_->text().trimmed().isEmpty())
        read(editCutPrice_, QStringLiteral("Цена резки"), s.cutPrice.emplace());
    if (!editJointOffset_->text().trimmed().isEmpty())
        read(editJointOffset_, QStringLiteral("Смещение стыков поясов"), s.jointOffset.emplace());
    // One number per strake replaces the count around; the same in every strake is that count.
    if (s.platesPerStrake.size() == 1) {
        s.joints = s.platesPerStrake.front();
        s.platesPerStrake.clear();
    }
    // The combo box counts only when neither joint angles nor counts per strake were typed, since
    // those already fix the number of plates. If joints is still unset after this and no list was
    // given, the number around is left to the calculation.
    if (comboPlates_->currentIndex() > 0 && s.jointAnglesDegrees.empty() && s.jointAnglesByStrake.empty() &&
        s.platesPerStrake.empty() && !s.joints)
        s.joints = comboPlates_->currentIndex();
    if (comboStrakes_->currentIndex() > 0)
        s.strakes = comboStrakes_->currentIndex();
    const int sheetIndex = comboSheet_->currentIndex();
    const std::vector<zem::StockSheet> standard = zem::StandardSheets();
    // Index 3 stands for standard[2], because entry 0 is no sheet. An index past the standard
    // sheets is the user's own size, the only case in which the width and height boxes are read;
    // for index 0 s.sheet stays unset.
    if (sheetIndex > 0 && sheetIndex <= static_cast<int>(standard.size())) {
        s.sheet = standard[static_cast<std::size_t>(sheetIndex - 1)];
    } else if (sheetIndex > static_cast<int>(standard.size())) {
        zem::StockSheet own;
        read(editSheetWidth_, QStringLiteral("Ширина листа"), own.width);
        read(editSheetHeight_, QStringLiteral("Длина листа"), own.height);
        s.sheet = own;
    }
    // Empty: no bend lines placed by the turn per hit.
    if (problem.isEmpty() && !editBendAngle_->text().trimmed().isEmpty()) {
        // A typed 0 is refused because 0 is the internal value for no bend angle, which
        // ShowSettings shows as an empty box. Accepting it would make the number vanish when the
        // dialog is next opened.
        const auto angle = ReadNumber(editBendAngle_->text());
        if (!angle)
            problem = QStringLiteral("Наибольший угол гиба за удар: не число «%1».").arg(editBendAngle_->text());
        else if (*angle == 0 || !SoundBendAngle(*angle))
            problem = QStringLiteral("Наибольший угол гиба за удар должен быть не меньше 0.1 градуса; пустое поле — без него.");
        else
            options.bendAngleDeg = *angle;
    }
    // Empty: the sheet files hold only what is cut.
    const QString markLayer = editMarkLayer_->text();
    if (problem.isEmpty() && !markLayer.isEmpty()) {
        if (const auto bad = zem::CheckMarkLayerName(markLayer.toStdString()))
            problem = QStringLiteral("Слой разметки «%1»: %2.").arg(markLayer, MarkLayerProblemText(*bad));
    }
    if (!problem.isEmpty())
        return std::nullopt;
    // The time allowed for choosing a division has no box of its own; it comes from the dialog's
    // member and is added to each set of settings that was read.
    s.choiceSeconds = choiceSeconds_;
    return Choice{s, options, markLayer};
}

void LayoutDialog::ShowSheetBoxes()
{
    // Open for one's own size; a standard sheet shows its size in them.
    const int index = comboSheet_->currentIndex();
    // The own size is the last entry, whatever the number of standard sheets. The boxes keep the
    // last size written when the user switches from a standard sheet to an own one, which gives a
    // starting point for editing. With no sheet they are only disabled.
    const bool own = index == comboSheet_->count() - 1;
    editSheetWidth_->setEnabled(own);
    editSheetHeight_->setEnabled(own);
    const std::vector<zem::StockSheet> standard = zem::StandardSheets();
    if (index > 0 && index <= static_cast<int>(standard.size())) {
        editSheetWidth_->setText(BoxText(standard[static_cast<std::size_t>(index - 1)].width));
        editSheetHeight_->setText(BoxText(standard[static_cast<std::size_t>(index - 1)].height));
    }
}

// The start shared by Changed and Recalculate. The generation goes up and the queue is emptied
// even when the boxes then prove unreadable; otherwise an older request could still start, or an
// older result appear, beside boxes that no longer match it.
std::optional<LayoutDialog::Choice> LayoutDialog::NewChange(QString& problem)
{
    // Any result still on its way is for older boxes now.
    ++generation_;
    queued_.reset();
    ShowSheetBoxes();
    return ReadSettings(problem);
}

void LayoutDialog::Changed()
{
    QString problem;
    const std::optional<Choice> read = NewChange(problem);
    if (!read) {
        // The old plates go at once, with an empty message, and the text follows after the pause.
        // ShowRefusal stops the pause timer, so it has to come before start(), or the message
        // would not appear.
        ShowRefusal(QString());
        unreadable_ = problem;
        unreadablePause_->start();
        return;
    }
    // The default gap follows the kerf typed.
    editPlateGap_->setPlaceholderText(QStringLiteral("%1 (рез + %2)").arg(
        BoxText(zem::DefaultPlateGap(read->settings.kerf)), BoxText(zem::kPlateWebMm)));
    ShowCalculating();
    if (running_) {
        // The running calculation is for older boxes now: it stops at its next division.
        stopRunning_.request_stop();
        queued_.emplace(generation_, *read);
    }
    else
        Launch(generation_, *read);
}

// Must be called only when no worker is running: it overwrites the stop source, the progress
// counts and the running generation, which belong to a single run. Changed checks running_ first,
// and Computed clears it before calling.
void LayoutDialog::Launch(int generation, const Choice& settings)
{
    running_ = true;
    runningGeneration_ = generation;
    runningSettings_ = settings;
    // A stop once requested cannot be taken back, so each run needs a new source; the old one
    // would cancel the new calculation from the start. The progress counts are new for a similar
    // reason, and a worker still holding the old ones keeps them alive through the shared pointer.
    stopRunning_ = std::stop_source();
    progress_ = std::make_shared<zem::NestingProgress>();
    buttonCancelCalculation_->setVisible(true);
    progressTimer_->start();
    // The worker gets copies of the state and the settings and shares the progress counts; its
    // result comes back on this thread through the watcher, and not at all once the dialog is
    // gone.
    computation_->setFuture(QtConcurrent::run([st = state_, settings, stop = stopRunning_.get_token(),
                                               progress = progress_] {
        return Compute(st, settings, stop, progress.get());
    }));
}

void LayoutDialog::ShowProgress()
{
    // Only the calculation of the boxes' own settings is reported; the summary says nothing
    // else while it runs.
    if (!running_ || runningGeneration_ != generation_ || queued_ || !progress_)
        return;
    // The total stays 0 when there are no divisions to count, and the plain text set by
    // ShowCalculating is then left alone. The counts are written by the worker and read here on
    // the timer, so the label moves in steps of kProgressMs at best.
    const int total = progress_->total;
    if (total > 0)
        labelSummary_->setText(QStringLiteral("считается… деление %1 из %2").arg(progress_->done.load()).arg(total));
}

// Does not wait for the worker. running_ stays true until it really ends, so an edit made in the
// meantime is queued instead of starting a second worker beside it.
void LayoutDialog::CancelCalculation()
{
    if (!Calculating())
        return;
    stopRunning_.request_stop();
    // Whatever still arrives is for settings no longer asked for.
    ++generation_;
    queued_.reset();
    ShowRefusal(QStringLiteral("Расчет отменен. Измените настройки, чтобы рассчитать снова."));
    buttonCancelCalculation_->setVisible(false);
    progressTimer_->stop();
}

void LayoutDialog::Computed()
{
    // Cleared before anything else, because Launch below sets it again for the next run and
    // Calculating would otherwise report a run that is over.
    running_ = false;
    progressTimer_->stop();
    buttonCancelCalculation_->setVisible(false);
    // The watcher has reported the end, so result() does not block. Compute turns exceptions into
    // outcome.problem, so none is rethrown here.
    Outcome outcome = computation_->result();
    if (queued_) {
        // The queued pair is copied out before the reset destroys it. Clearing it before Launch
        // matters too: a queue still set would make ShowProgress stay silent and start the same
        // settings once more when the run ends. The outcome just received belongs to older boxes
        // and is dropped.
        const auto [next, nextSettings] = *queued_;
        queued_.reset();
        Launch(next, nextSettings);
    } else if (runningGeneration_ == generation_) {
        Apply(runningSettings_, std::move(outcome));
    }
}

// Runs on the worker thread for Launch and on the caller's thread for Recalculate. It therefore
// works from its arguments alone and touches no widget or member. Either outcome.pattern is set,
// or outcome.problem holds the message to show.
LayoutDialog::Outcome LayoutDialog::Compute(const zem::CalcState& st, const Choice& choice, std::stop_token stop,
                                            zem::NestingProgress* progress)
{
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    // The piece's refusals of the settings, and any failure of the calculation, are messages
    // for the user in Russian, never a crash and never the core's English.
    try {
        outcome.pattern = zem::MakePattern(st, choice.settings, choice.options, stop, progress);
    } catch (const zem::NestingCancelled&) {
        outcome.problem = QStringLiteral("Расчет отменен.");
    } catch (const std::exception& error) {
        outcome.problem = PlatesRefusalText(error);
    } catch (...) {
        outcome.problem = PlatesRefusalText();
    }
    // Nanoseconds to milliseconds with the fraction kept: 2 500 000 ns gives 2.5. The time is
    // taken for failures as well.
    outcome.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return outcome;
}

// The synchronous counterpart of Changed: the result or the refusal is in place when it returns,
// with no typing pause and no worker. A worker still running for earlier boxes is not waited for;
// NewChange has raised the generation, so Computed will drop what it brings.
void LayoutDialog::Recalculate()
{
    QString problem;
    const std::optional<Choice> read = NewChange(problem);
    if (!read) {
        ShowRefusal(problem);
        return;
    }
    Apply(*read, Compute(state_, *read));
}

// The only place where a new pattern becomes the dialog's result. settings_ changes together with
// it, so after a refusal settings_ still holds the last settings that gave plates.
void LayoutDialog::Apply(const Choice& settings, Outcome outcome)
{
    lastMs_ = outcome.ms;
    if (!outcome.pattern) {
        ShowRefusal(outcome.problem);
        return;
    }
    settings_ = settings;
    // Set before ShowPattern, which dereferences pattern_ without a test.
    pattern_ = std::move(outcome.pattern);
    ShowStale(false);
    labelProblem_->clear();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(true);
    buttonView_->setEnabled(true);
    ShowPattern();
}

bool LayoutDialog::Calculating() const
{
    // A run that was cancelled or overtaken by an edit does not count, although its worker may
    // still be busy. What is reported is whether a result for the present boxes is still to come.
    return queued_.has_value() || (running_ && runningGeneration_ == generation_);
}

QString LayoutDialog::Problem() const
{
    return labelProblem_->text();
}

// Empties what was shown but leaves the problem label, the buttons and the model window alone;
// ShowRefusal sets those itself.
void LayoutDialog::ClearPlates()
{
    pattern_.reset();
    warnings_.clear();
    preview_->Show(std::nullopt);
    table_->setRowCount(0);
    tableDivisions_->setRowCount(0);
    tableDivisions_->setVisible(false);
    labelSummary_->clear();
    labelWarnings_->clear();
}

void LayoutDialog::ShowStale(bool stale)
{
    // Disabling does two things: the preview fades through its isEnabled test, and the division
    // table takes no double clicks on rows of an older pattern. The summary is not in the list
    // because it carries the progress text meanwhile.
    for (QWidget* shown : std::initializer_list<QWidget*>{preview_, table_, tableDivisions_, labelWarnings_})
        shown->setEnabled(!stale);
}

// Brings the dialog into its state without a result. Fading is switched off because nothing old
// remains on show. The message may be empty, as when Changed holds the text back for the typing
// pause.
void LayoutDialog::ShowRefusal(const QString& problem)
{
    unreadablePause_->stop();
    ClearPlates();
    ShowStale(false);
    labelProblem_->setText(problem);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    buttonView_->setEnabled(false);
    CloseModel();
}

void LayoutDialog::ShowCalculating()
{
    // A complaint about earlier, unreadable input may still be waiting. Without this stop it would
    // appear over a calculation of input that has since become readable.
    unreadablePause_->stop();
    // The last plates stay in sight, faded and not to be accepted, until the new ones come: the
    // pattern is no longer the result, the preview and the tables only its picture.
    pattern_.reset();
    ShowStale(true);
    labelProblem_->clear();
    labelSummary_->setText(QStringLiteral("считается…"));
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    buttonView_->setEnabled(false);
    CloseModel();
}

// Takes a division of the table as the user's own: the count around (or each strake's), the
// strakes and their seams, so that the pattern no longer changes when a price does.
void LayoutDialog::TakeDivision(int row)
{
    if (!pattern_ || !pattern_->nesting || row < 0 ||
        row >= static_cast<int>(pattern_->nesting->candidates.size()))
        return;
    const zem::Division& d = pattern_->nesting->candidates[static_cast<std::size_t>(row)].division;
    editJoints_->clear();
    editPlatesPerStrake_->clear();
    // A count of its own in each strake goes in the box for them, which the count around then
    // leaves to it.
    QStringList counts;
    for (const int n : d.around)
        counts << QString::number(n);
    editPlatesPerStrake_->setText(counts.join(QStringLiteral(", ")));
    comboPlates_->setCurrentIndex(d.Uniform() ? d.joints : 0);
    comboStrakes_->setCurrentIndex(d.strakes);
    editStrakeHeights_->setText(ListText(pattern_->nesting->candidates[static_cast<std::size_t>(row)].seamHeights));
    Changed();
}

void LayoutDialog::ShowPattern()
{
    warnings_.clear();
    const zem::Pattern& p = *pattern_;
    const bool chosen = p.nesting && p.nesting->chosenForSteel && !p.nesting->candidates.empty();
    tableDivisions_->setVisible(chosen);
    tableDivisions_->setRowCount(chosen ? static_cast<int>(p.nesting->candidates.size()) : 0);
    for (int row = 0; chosen && row < tableDivisions_->rowCount(); ++row) {
        const zem::DivisionCandidate& d = p.nesting->candidates[static_cast<std::size_t>(row)];
        // Seams moved off their equal shares stand after the division, mm along the seam line.
        QString division = QStringLiteral("%1 × %2").arg(QString::fromStdString(zem::AroundText(d.division)))
                               .arg(d.division.strakes);
        if (!d.seamHeights.empty()) division += QStringLiteral(" (%1)").arg(ListText(d.seamHeights));
        const QStringList cells{division,
                                QString::number(d.plates),
                                d.fromStock > 0 ? QStringLiteral("%1 (%2 со склада)").arg(d.sheets).arg(d.fromStock)
                                                : QString::number(d.sheets),
                                Number(100 * d.steelUse, 1),
                                Number(d.weldLength / 1000, 2), Number(d.cutLength / 1000, 2), Number(d.cost, 0)};
        for (int col = 0; col < cells.size(); ++col)
            tableDivisions_->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    preview_->Show(pattern_);
    table_->setRowCount(static_cast<int>(p.plates.size()));
    for (std::size_t i = 0; i < p.plates.size(); ++i) {
        const zem::Plate& plate = p.plates[i];
        const zem::PlateFacts& f = plate.facts;
        // The undivided pattern is the one-piece development: its blank is the rectangle to
        // order, and it is not turned.
        const QString blank = p.divided ? SizeText(f.blank.width, f.blank.height, 1)
                                        : SizeText(p.blankSize.width, p.blankSize.height);
        QString fit = QStringLiteral("—");
        if (f.fits)
            fit = *f.fits ? QStringLiteral("да, под %1°").arg(Number(f.turnedDegrees, 1)) : QStringLiteral("нет");
        else if (p.divided)
            fit = QStringLiteral("без листа, под %1°").arg(Number(f.turnedDegrees, 1));
        const QStringList cells = {QString::fromStdString(plate.name),
                                   SizeText(plate.bounds.Width(), plate.bounds.Height(), 1), blank, fit};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0)
                item->setToolTip(cells[c]);
            table_->setItem(static_cast<int>(i), c, item);
        }
    }

    const zem::Division d = p.division;
    QString summary = QStringLiteral("Деление: %1 по окружности × %2 по высоте, %3")
                          .arg(QString::fromStdString(zem::AroundText(d)))
                          .arg(d.strakes)
                          .arg(PlatesText(d.Plates()));
    if (p.settings.quantity > 1)
        summary += QStringLiteral(" на изделие; изделий %1, всего %2").arg(p.settings.quantity).arg(PlatesText(d.Plates() * p.settings.quantity));
    if (p.divided) {
        summary += QStringLiteral("\nМеталл: площадь деталей к площади заготовок %1 %").arg(Number(100 * p.blankUse, 1));
        if (p.settings.sheet)
            summary += QStringLiteral("; к площади купленных листов металла (по листу на деталь) %1 %")
                           .arg(Number(100 * p.steelUse, 1));
    }
    if (p.nesting) {
        const zem::CutList& c = p.nesting->cutList;
        summary += QStringLiteral("\nРаскрой: %1 (нижняя граница по площади %2, по листу на деталь %3), использование металла %4 %")
                       .arg(SheetsText(c.sheets), SheetsText(c.sheetsByArea), SheetsText(c.onePerSheet),
                            Number(100 * c.steelUse, 1));
        if (c.fromStock > 0)
            summary += QStringLiteral("; со склада %1, к покупке %2").arg(SheetsText(c.fromStock), SheetsText(c.bought));
        if (p.nesting->chosenForSteel) {
            const zem::Prices& prices = p.nesting->prices;
            summary += QStringLiteral("; деление выбрано по цене (металл %1 руб./кг, сварка %2 руб./м, резка %3 руб./м%4)")
                           .arg(Number(prices.steelPerKg, 2), Number(prices.weldPerMetre, 2),
                                Number(prices.cutPerMetre, 2),
                                prices.defaults ? QStringLiteral(", цены по умолчанию") : QString());
        }
    }
    labelSummary_->setText(summary);

    if (p.settings.sheet && !p.allFit) {
        QString text = QStringLiteral("Не все детали помещаются на лист металла %1 мм с отступом %2 мм.")
                           .arg(SheetText(*p.settings.sheet), BoxText(p.settings.sheetGap));
        if (p.smallestFitting)
            text += QStringLiteral(" Помещается деление %1 × %2 (%3).")
                        .arg(p.smallestFitting->joints)
                        .arg(p.smallestFitting->strakes)
                        .arg(PlatesText(p.smallestFitting->Plates()));
        else
            text += QStringLiteral(" Не помещается ни одно деление.");
        warnings_ << text;
    }
    if (p.nesting && p.nesting->choiceCutShort)
        warnings_ << QStringLiteral("Подбор деления остановлен через %1 с: просмотрено %2 из %3 делений, "
                                    "выбрано лучшее из просмотренных.")
                         .arg(BoxText(p.nesting->choiceSeconds))
                         .arg(p.nesting->divisionsLookedAt)
                         .arg(p.nesting->divisionsInChoice);
    if (p.equalAngleFallback)
        warnings_ << QStringLiteral("Гладкой развертываемой поверхности между сечениями нет: детали построены по линиям равных углов.");
    // The same count the window asks about before it writes the template of these plates.
    try {
        const zem::Paper paper = zem::Paper::A4;
        const std::string_view name = zem::PaperName(paper);
        const QString paperName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const int pages = zem::TemplatePageCount(p, paper);
        if (zem::TemplateRefused(pages))
            warnings_ << QStringLiteral("Шаблон 1:1 на страницах %1 сделан не будет: нужно больше %2 страниц.")
                             .arg(paperName)
                             .arg(zem::kMaxTemplateSheets);
        else if (zem::TemplateOfManySheets(pages))
            warnings_ << QStringLiteral("Шаблон 1:1 займет много страниц %1: %2.").arg(paperName).arg(pages);
    } catch (const std::exception&) {
        warnings_ << QStringLiteral("Шаблон 1:1 этих деталей сделан не будет.");
    }
    labelWarnings_->setText(warnings_.join(QLatin1Char('\n')));
}

#include "app/layout_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "calc/developable.h"
#include "calc/strip.h"
#include "pattern/pattern.h"
#include "sheet/template.h"

namespace {

// Lines per half circle of the preview's development. The plates differ from the finer
// development the saved files are cut from by the chord of a 2.5 degree step against its arc:
// a relative 2.5e-4 of an edge, under 2 mm round a 6 m circle, finer than the preview can show
// and far inside a sheet's gap; 72 keeps a recalculation of the largest pieces, which may try
// every division, below a second.
constexpr int kPreviewHalfCount = 72;

// More template sheets than this are worth a warning before anyone prints them: the window asks
// about the same number before it writes a template.
constexpr int kTemplateSheetsWarned = 50;

// A typed pause shorter than this is still typing: recalculating at every key of "1500" would
// compute three plate sets nobody asked for.
constexpr int kTypingPauseMs = 300;

const QString kGroup = QStringLiteral("fabrication/");

QString Number(double value, int decimals = 0)
{
    // QString::number ignores the locale: the point is the decimal mark whatever the desktop's.
    return QString::number(value, 'f', decimals);
}

// A number as typed, read by the point (a comma taken as the point too), never by the locale.
std::optional<double> ReadNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A value put back into its box: twelve digits keep every value a person types (and so the
// settings read back unchanged), where QString::number's default six would round 1234.567 away.
QString BoxText(double value)
{
    return QString::number(value, 'g', 12);
}

QString SheetText(zem::StockSheet sheet)
{
    return Number(sheet.width) + QStringLiteral(" × ") + Number(sheet.height);
}

QString ListText(const std::vector<double>& values)
{
    QStringList parts;
    for (const double v : values)
        parts << BoxText(v);
    return parts.join(QStringLiteral(", "));
}

// Each plate's place in the picture: the rectangle it was fitted in, turned upright, inside a
// cell (the sheet, or the blank alone without a sheet) with its gap.
struct PlacedPlate {
    const zem::CutPlate* plate;
    double angle;         // the plate is turned by -angle
    double offsetX;       // then moved by this (cell frame, mm)
    double offsetY;
    double cellWidth;
    double cellHeight;
    bool fits;
};

PlacedPlate Place(const zem::CutPlate& plate, const zem::FabricationSettings& settings)
{
    const bool onSheet = settings.sheet && plate.fit;
    const zem::TurnedRectangle& r = onSheet ? plate.fit->rectangle : plate.blank;
    const double c = std::cos(-r.angle), s = std::sin(-r.angle);
    double minX = INFINITY, minY = INFINITY;
    for (const zem::PlanePoint& p : r.corners) {
        minX = std::min(minX, c * p.x - s * p.y);
        minY = std::min(minY, s * p.x + c * p.y);
    }
    const double gap = onSheet ? settings.sheetGap : 0;
    return {&plate, r.angle, gap - minX, gap - minY,
            onSheet ? settings.sheet->width : r.width, onSheet ? settings.sheet->height : r.height,
            !onSheet || plate.fit->fits};
}

}  // namespace

zem::FabricationSettings LoadFabricationSettings(QSettings& store)
{
    zem::FabricationSettings s;
    const auto number = [&](const char* key, double& field) {
        const QVariant value = store.value(kGroup + QLatin1String(key));
        if (const auto read = ReadNumber(value.toString()); value.isValid() && read)
            field = *read;
    };
    number("allowanceLower", s.allowanceLower);
    number("allowanceUpper", s.allowanceUpper);
    number("allowanceJointStart", s.allowanceJointStart);
    number("allowanceJointEnd", s.allowanceJointEnd);
    number("kerf", s.kerf);
    number("seamAngle", s.seamAngleDegrees);
    number("sheetGap", s.sheetGap);
    const int joints = store.value(kGroup + QStringLiteral("joints"), 0).toInt();
    if (joints > 0)
        s.joints = joints;
    const int strakes = store.value(kGroup + QStringLiteral("strakes"), 0).toInt();
    if (strakes > 0)
        s.strakes = strakes;
    for (const QString& part : store.value(kGroup + QStringLiteral("jointAngles")).toString().split(
             QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const auto angle = ReadNumber(part))
            s.jointAnglesDegrees.push_back(*angle);
    s.sheet = zem::ParseStockSheet(store.value(kGroup + QStringLiteral("sheet")).toString().toStdString());
    // Stored by an older or newer program, or edited by hand: never start from refused values.
    if (zem::Validate(s))
        return {};
    return s;
}

void SaveFabricationSettings(QSettings& store, const zem::FabricationSettings& s)
{
    store.setValue(kGroup + QStringLiteral("allowanceLower"), QString::number(s.allowanceLower));
    store.setValue(kGroup + QStringLiteral("allowanceUpper"), QString::number(s.allowanceUpper));
    store.setValue(kGroup + QStringLiteral("allowanceJointStart"), QString::number(s.allowanceJointStart));
    store.setValue(kGroup + QStringLiteral("allowanceJointEnd"), QString::number(s.allowanceJointEnd));
    store.setValue(kGroup + QStringLiteral("kerf"), QString::number(s.kerf));
    store.setValue(kGroup + QStringLiteral("seamAngle"), QString::number(s.seamAngleDegrees));
    store.setValue(kGroup + QStringLiteral("sheetGap"), QString::number(s.sheetGap));
    store.setValue(kGroup + QStringLiteral("joints"), s.joints.value_or(0));
    store.setValue(kGroup + QStringLiteral("strakes"), s.strakes.value_or(0));
    QStringList angles;
    for (const double a : s.jointAnglesDegrees)
        angles << QString::number(a, 'g', 17);
    store.setValue(kGroup + QStringLiteral("jointAngles"), angles.join(QLatin1Char(';')));
    store.setValue(kGroup + QStringLiteral("sheet"),
                   s.sheet ? QString::number(s.sheet->width, 'g', 17) + QLatin1Char('x')
                                 + QString::number(s.sheet->height, 'g', 17)
                           : QString());
}

LayoutPreview::LayoutPreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(360, 300);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void LayoutPreview::Show(const std::optional<zem::Fabrication>& fabrication, const zem::FabricationSettings& settings)
{
    fabrication_ = fabrication;
    settings_ = settings;
    update();
}

void LayoutPreview::paintEvent(QPaintEvent*)
{
    if (!fabrication_ || fabrication_->plates.empty())
        return;
    std::vector<PlacedPlate> placed;
    double cellWidth = 0, cellHeight = 0;
    for (const zem::CutPlate& plate : fabrication_->plates) {
        placed.push_back(Place(plate, settings_));
        cellWidth = std::max(cellWidth, placed.back().cellWidth);
        cellHeight = std::max(cellHeight, placed.back().cellHeight);
    }
    const int columns = fabrication_->division.joints;
    const int rows = fabrication_->division.strakes;
    // One scale for everything: the picture is true to scale, plates and sheets alike. The
    // margins between the cells are pixels, room for the numbers and the dimensions.
    constexpr double margin = 22;
    const double scale = std::min((width() - (columns + 1) * margin) / (columns * cellWidth),
                                  (height() - (rows + 1) * margin) / (rows * cellHeight));
    if (!(scale > 0))
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    for (const PlacedPlate& p : placed) {
        // The cell's lower-left corner in the widget, y downwards; ring 0 at the bottom.
        const double left = margin + p.plate->column * (cellWidth * scale + margin);
        const double bottom = height() - margin - p.plate->ring * (cellHeight * scale + margin);
        const auto toWidget = [&](double x, double y) { return QPointF(left + x * scale, bottom - y * scale); };
        const QRectF cell(toWidget(0, p.cellHeight), toWidget(p.cellWidth, 0));
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(settings_.sheet ? QColor(225, 230, 236) : Qt::NoBrush);
        painter.drawRect(cell);

        const double c = std::cos(-p.angle), s = std::sin(-p.angle);
        QPainterPath outline;
        for (std::size_t i = 0; i < p.plate->outline.size(); ++i) {
            const zem::PlanePoint& q = p.plate->outline[i];
            const QPointF at = toWidget(c * q.x - s * q.y + p.offsetX, s * q.x + c * q.y + p.offsetY);
            i == 0 ? outline.moveTo(at) : outline.lineTo(at);
        }
        outline.closeSubpath();
        painter.setPen(QPen(p.fits ? QColor(20, 60, 150) : QColor(200, 20, 20), 1.5));
        painter.setBrush(p.fits ? QColor(120, 160, 220, 110) : QColor(230, 80, 80, 110));
        painter.drawPath(outline);

        // The plate's number in the table, above its cell.
        painter.setPen(Qt::black);
        painter.drawText(QRectF(cell.left(), cell.top() - 15, cell.width() + margin, 14),
                         Qt::AlignLeft | Qt::AlignBottom,
                         QString::number(static_cast<int>(p.plate - fabrication_->plates.data()) + 1));
        // The dimensions of the first cell only: the sheets are all one size, and the blanks'
        // sizes stand in the table.
        if (p.plate != fabrication_->plates.data())
            continue;
        painter.setPen(QPen(Qt::black, 1));
        const double below = cell.bottom() + 5, beside = cell.left() - 5;
        painter.drawLine(QPointF(cell.left(), below), QPointF(cell.right(), below));
        painter.drawLine(QPointF(beside, cell.top()), QPointF(beside, cell.bottom()));
        painter.drawText(QRectF(cell.left(), below + 1, std::max(cell.width(), 60.0), 14),
                         Qt::AlignLeft | Qt::AlignTop, Number(p.cellWidth));
        painter.save();
        painter.translate(beside - 2, cell.bottom());
        painter.rotate(-90);
        painter.drawText(QRectF(0, -14, std::max(cell.height(), 60.0), 14), Qt::AlignLeft | Qt::AlignBottom,
                         Number(p.cellHeight));
        painter.restore();
    }
}

LayoutDialog::LayoutDialog(const zem::CalcState& st, const zem::FabricationSettings& initial, QWidget* parent)
    : QDialog(parent), state_(st), settings_(initial)
{
    setObjectName(QStringLiteral("LayoutDialog"));
    setWindowTitle(QStringLiteral("Раскрой"));
    CreateControls();
    ShowSettings(initial);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kTypingPauseMs);
    connect(pause_, &QTimer::timeout, this, &LayoutDialog::Recalculate);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &LayoutDialog::Changed);
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::activated, this, &LayoutDialog::Changed);
    Recalculate();
}

LayoutDialog::~LayoutDialog() = default;

void LayoutDialog::CreateControls()
{
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(110);
        return e;
    };
    editAllowanceLower_ = edit("EditAllowanceLower");
    editAllowanceUpper_ = edit("EditAllowanceUpper");
    editAllowanceJointStart_ = edit("EditAllowanceJointStart");
    editAllowanceJointEnd_ = edit("EditAllowanceJointEnd");
    editKerf_ = edit("EditKerf");
    editSeamAngle_ = edit("EditSeamAngle");
    editJoints_ = edit("EditJoints");
    editJoints_->setMaximumWidth(200);
    editJoints_->setPlaceholderText(QStringLiteral("равные доли"));
    editSheetWidth_ = edit("EditSheetWidth");
    editSheetHeight_ = edit("EditSheetHeight");
    editSheetGap_ = edit("EditSheetGap");

    comboPlates_ = new QComboBox(this);
    comboPlates_->setObjectName(QStringLiteral("ComboPlates"));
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
    comboSheet_->addItem(QStringLiteral("без листа"));
    for (const zem::StockSheet& sheet : zem::StandardSheets())
        comboSheet_->addItem(SheetText(sheet));
    comboSheet_->addItem(QStringLiteral("свой размер"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Припуск по нижней кромке, мм"), editAllowanceLower_);
    form->addRow(QStringLiteral("Припуск по верхней кромке, мм"), editAllowanceUpper_);
    form->addRow(QStringLiteral("Припуск у стыка, начало листа, мм"), editAllowanceJointStart_);
    form->addRow(QStringLiteral("Припуск у стыка, конец листа, мм"), editAllowanceJointEnd_);
    form->addRow(QStringLiteral("Ширина реза, мм"), editKerf_);
    form->addRow(QStringLiteral("Положение шва, градусы"), editSeamAngle_);
    form->addRow(QStringLiteral("Листов по окружности"), comboPlates_);
    form->addRow(QStringLiteral("Углы стыков, градусы"), editJoints_);
    form->addRow(QStringLiteral("Поясов по высоте"), comboStrakes_);
    form->addRow(QStringLiteral("Лист металла, мм"), comboSheet_);
    form->addRow(QStringLiteral("Ширина листа, мм"), editSheetWidth_);
    form->addRow(QStringLiteral("Длина листа, мм"), editSheetHeight_);
    form->addRow(QStringLiteral("Отступ от краев листа, мм"), editSheetGap_);

    preview_ = new LayoutPreview(this);
    preview_->setObjectName(QStringLiteral("LayoutPreview"));

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("TablePlates"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Лист"), QStringLiteral("Размер, мм"),
                                       QStringLiteral("Заготовка, мм"), QStringLiteral("На листе")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMaximumHeight(150);

    const auto label = [this](const char* name, const QString& style) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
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
        // The boxes may have changed within the typing pause: accept what they say now.
        Recalculate();
        if (Problem().isEmpty())
            accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(preview_, 1);
    right->addWidget(labelSummary_);
    right->addWidget(table_);
    right->addWidget(labelProblem_);
    right->addWidget(labelWarnings_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addWidget(buttons_);
    resize(980, 640);
}

void LayoutDialog::ShowSettings(const zem::FabricationSettings& s)
{
    editAllowanceLower_->setText(BoxText(s.allowanceLower));
    editAllowanceUpper_->setText(BoxText(s.allowanceUpper));
    editAllowanceJointStart_->setText(BoxText(s.allowanceJointStart));
    editAllowanceJointEnd_->setText(BoxText(s.allowanceJointEnd));
    editKerf_->setText(BoxText(s.kerf));
    editSeamAngle_->setText(BoxText(s.seamAngleDegrees));
    comboPlates_->setCurrentIndex(s.joints.value_or(0));
    editJoints_->setText(ListText(s.jointAnglesDegrees));
    comboStrakes_->setCurrentIndex(s.strakes.value_or(0));
    int sheetIndex = 0;
    if (s.sheet) {
        const std::vector<zem::StockSheet> standard = zem::StandardSheets();
        sheetIndex = static_cast<int>(standard.size()) + 1;
        for (std::size_t i = 0; i < standard.size(); ++i)
            if (standard[i].width == s.sheet->width && standard[i].height == s.sheet->height)
                sheetIndex = static_cast<int>(i) + 1;
    }
    comboSheet_->setCurrentIndex(sheetIndex);
    const zem::StockSheet shown = s.sheet.value_or(zem::StockSheet{});
    editSheetWidth_->setText(BoxText(shown.width));
    editSheetHeight_->setText(BoxText(shown.height));
    editSheetGap_->setText(BoxText(s.sheetGap));
}

std::optional<zem::FabricationSettings> LayoutDialog::ReadSettings(QString& problem) const
{
    zem::FabricationSettings s;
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
    for (const QString& part : editJoints_->text().split(QRegularExpression(QStringLiteral("[;,\\s]+")),
                                                          Qt::SkipEmptyParts)) {
        if (const auto angle = ReadNumber(part))
            s.jointAnglesDegrees.push_back(*angle);
        else if (problem.isEmpty())
            problem = QStringLiteral("Углы стыков: не число «%1».").arg(part);
    }
    if (comboPlates_->currentIndex() > 0 && s.jointAnglesDegrees.empty())
        s.joints = comboPlates_->currentIndex();
    if (comboStrakes_->currentIndex() > 0)
        s.strakes = comboStrakes_->currentIndex();
    const int sheetIndex = comboSheet_->currentIndex();
    const std::vector<zem::StockSheet> standard = zem::StandardSheets();
    if (sheetIndex > 0 && sheetIndex <= static_cast<int>(standard.size())) {
        s.sheet = standard[static_cast<std::size_t>(sheetIndex - 1)];
    } else if (sheetIndex > static_cast<int>(standard.size())) {
        zem::StockSheet own;
        read(editSheetWidth_, QStringLiteral("Ширина листа"), own.width);
        read(editSheetHeight_, QStringLiteral("Длина листа"), own.height);
        s.sheet = own;
    }
    if (!problem.isEmpty())
        return std::nullopt;
    return s;
}

void LayoutDialog::Changed()
{
    const bool own = comboSheet_->currentIndex() == comboSheet_->count() - 1;
    editSheetWidth_->setEnabled(own);
    editSheetHeight_->setEnabled(own);
    pause_->start();
}

void LayoutDialog::Recalculate()
{
    pause_->stop();
    const bool own = comboSheet_->currentIndex() == comboSheet_->count() - 1;
    editSheetWidth_->setEnabled(own);
    editSheetHeight_->setEnabled(own);
    QString problem;
    std::optional<zem::FabricationSettings> read = ReadSettings(problem);
    fabrication_.reset();
    if (read) {
        // Validate's and the piece's own refusals are messages for the user, never a crash.
        try {
            const zem::PieceCircles piece(state_);
            fabrication_ = zem::MakeFabrication(state_, zem::EqualAngleDeveloper(piece), kPreviewHalfCount, *read);
            settings_ = *read;
        } catch (const std::exception& error) {
            problem = QStringLiteral("Настройки не приняты: %1").arg(QString::fromUtf8(error.what()));
        }
    }
    labelProblem_->setText(problem);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
    ShowPlates();
}

QString LayoutDialog::Problem() const
{
    return labelProblem_->text();
}

void LayoutDialog::ShowPlates()
{
    warnings_.clear();
    preview_->Show(fabrication_, settings_);
    table_->setRowCount(0);
    labelSummary_->clear();
    if (!fabrication_) {
        labelWarnings_->clear();
        return;
    }
    const zem::Fabrication& f = *fabrication_;
    table_->setRowCount(static_cast<int>(f.plates.size()));
    int templateSheets = 0;
    for (std::size_t i = 0; i < f.plates.size(); ++i) {
        const zem::CutPlate& plate = f.plates[i];
        const zem::PlaneBox box = zem::BoundingBox(plate.outline);
        QString fit = QStringLiteral("—");
        if (plate.fit)
            fit = plate.fit->fits ? QStringLiteral("да, под %1°").arg(Number(plate.fit->rectangle.angle * 180 / std::numbers::pi))
                                  : QStringLiteral("нет");
        const QStringList cells = {QString::fromStdString(plate.name), SheetText({box.Width(), box.Height()}),
                                   SheetText({plate.blank.width, plate.blank.height}), fit};
        for (int c = 0; c < cells.size(); ++c)
            table_->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));

        // The template is printed plate by plate: count each plate's own tiling. The template
        // wants the 26 named points of a whole development; a cut plate has none, so unnamed
        // points on its own outline stand in: they lie on tiles the outline takes anyway.
        zem::Pattern one;
        one.state = state_;
        zem::Plate drawn{plate.name, plate.outline, {}, {}, box, {}};
        for (std::size_t k = 0; k < 26; ++k) {
            const std::size_t at = k * plate.outline.size() / 26;
            drawn.points.push_back({std::string(), plate.outline[at], at});
        }
        one.plates.push_back(std::move(drawn));
        one.cutSize = zem::CutSize(one.plates);
        one.blankSize = zem::BlankSize(one.cutSize);
        templateSheets += zem::TemplatePageCount(one, zem::Paper::A4);
    }
    labelSummary_->setText(QStringLiteral("Деление: %1 по окружности × %2 по высоте, листов %3; использование металла %4 %")
                               .arg(f.division.joints)
                               .arg(f.division.strakes)
                               .arg(f.division.Plates())
                               .arg(Number(100 * f.blankUse, 1)));

    if (settings_.sheet && !f.allFit) {
        QString text = QStringLiteral("Не все листы помещаются на лист металла %1 мм с отступом %2 мм.")
                           .arg(SheetText(*settings_.sheet), Number(settings_.sheetGap));
        if (f.smallestFitting)
            text += QStringLiteral(" Помещается деление %1 × %2 (%3 листов).")
                        .arg(f.smallestFitting->joints)
                        .arg(f.smallestFitting->strakes)
                        .arg(f.smallestFitting->Plates());
        else
            text += QStringLiteral(" Не помещается ни одно деление.");
        warnings_ << text;
    }
    if (zem::DevelopableBand(zem::PieceCircles(state_)) != zem::BandReach::Smooth)
        warnings_ << QStringLiteral("Гладкой развертываемой поверхности между сечениями нет: листы построены по линиям равных углов.");
    if (templateSheets > kTemplateSheetsWarned)
        warnings_ << QStringLiteral("Шаблон 1:1 займет много листов A4: %1.").arg(templateSheets);
    labelWarnings_->setText(warnings_.join(QLatin1Char('\n')));
}

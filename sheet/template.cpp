#include "sheet/template.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/inputs.h"
#include "output/accuracy.h"
#include "output/format.h"
#include "output/output_error.h"

namespace zem {

namespace {

// Room around the outline for the point names and the marks of the division points.
constexpr double kPatternPaddingMm = 15;
constexpr double kNameHeightMm = 3;
constexpr double kPointRadiusMm = 0.8;
constexpr double kCheckSquareInsetMm = 5;

const QColor kOutlineColour(0, 0, 0);
const QColor kGeneratorColour(120, 120, 120);
const QColor kMarkColour(200, 0, 200);
const QColor kGuideColour(170, 170, 170);
// The check square alone is drawn in pure blue, so that it can be found on a rendered page.
const QColor kCheckSquareColour(0, 0, 255);

using Box = PlaneBox;  // pattern coordinates

// What the drawing reads of the pattern: its first plate's outline and the 26 named points in
// the order 0..12, A..A12, copied out of the model without any geometry of its own.
struct PlateView {
    int N = 0;
    Polyline outline;
    std::array<PlanePoint, 13> lowerDivision{};
    std::array<PlanePoint, 13> upperDivision{};
};

PlateView ViewOf(const Pattern& pattern) {
    if (pattern.plates.empty() || pattern.plates.front().points.size() != 26)
        throw OutputError("no pattern to draw");
    const Plate& plate = pattern.plates.front();
    PlateView view;
    view.N = pattern.N;
    view.outline = plate.outline;
    for (std::size_t k = 0; k < 13; ++k) {
        view.lowerDivision[k] = plate.points[k].at;
        view.upperDivision[k] = plate.points[13 + k].at;
    }
    return view;
}

const Polyline& Outline(const PlateView& refined) { return refined.outline; }

Box PatternBox(const PlateView& refined, double padding) {
    const Box box = BoundingBox(Outline(refined));
    return {box.left - padding, box.right + padding, box.bottom - padding, box.top + padding};
}

QPageSize::PageSizeId PageSizeOf(Paper paper) {
    return paper == Paper::A3 ? QPageSize::A3 : QPageSize::A4;
}

// Sheets needed along one direction: the first covers a whole window, each further one adds
// the window less the overlap it shares with the one before.
// Counted in double and capped just above kMaxTemplateSheets, so that a huge piece neither
// overflows the int nor is mistaken for a small one.
int SheetsAlong(double length, double window) {
    const double step = window - kTileOverlapMm;
    if (!(length > window)) return 1;
    const double sheets = 1 + std::ceil((length - window) / step - 1e-9);
    return sheets > kMaxTemplateSheets ? kMaxTemplateSheets + 1 : static_cast<int>(sheets);
}

TilePlan PlanFor(const Box& box, Paper paper, bool landscape) {
    const QSizeF size = QPageSize(PageSizeOf(paper)).size(QPageSize::Millimeter);
    TilePlan plan;
    plan.landscape = landscape;
    plan.pageWidth = landscape ? size.height() : size.width();
    plan.pageHeight = landscape ? size.width() : size.height();
    plan.windowLeft = kPageMarginMm;
    plan.windowTop = kPageMarginMm + kLabelBandMm;
    plan.windowWidth = plan.pageWidth - 2 * kPageMarginMm;
    plan.windowHeight = plan.pageHeight - 2 * kPageMarginMm - kLabelBandMm;
    plan.columns = SheetsAlong(box.Width(), plan.windowWidth);
    plan.rows = SheetsAlong(box.Height(), plan.windowHeight);
    const double gridWidth = plan.columns * (plan.windowWidth - kTileOverlapMm) + kTileOverlapMm;
    const double gridHeight = plan.rows * (plan.windowHeight - kTileOverlapMm) + kTileOverlapMm;
    plan.gridLeft = box.left - (gridWidth - box.Width()) / 2;
    plan.gridTop = box.top + (gridHeight - box.Height()) / 2;
    return plan;
}

// Pattern coordinates to page millimetres (y downwards) at a scale.
struct PatternToPage {
    double scale = 1;
    double patternLeft = 0;  // pattern x shown at pageLeft
    double patternTop = 0;   // pattern y shown at pageTop
    double pageLeft = 0;
    double pageTop = 0;
    QPointF Mm(const PlanePoint& p) const {
        return {pageLeft + (p.x - patternLeft) * scale, pageTop + (patternTop - p.y) * scale};
    }
};

// Everything is drawn in device units of the PDF writer; these helpers take millimetres so
// that the drawing code reads in the units of the workshop.
class Sheet {
public:
    explicit Sheet(QPainter& painter) : p_(painter) {}

    static QPointF Dev(QPointF mm) { return {MmToPdfDevice(mm.x()), MmToPdfDevice(mm.y())}; }
    static QRectF Dev(const QRectF& mm) { return {Dev(mm.topLeft()), Dev(mm.bottomRight())}; }

    void Pen(const QColor& colour, double widthMm, Qt::PenStyle style = Qt::SolidLine) {
        QPen pen(colour, MmToPdfDevice(widthMm), style, Qt::FlatCap, Qt::MiterJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
    }
    void Line(QPointF a, QPointF b) { p_.drawLine(Dev(a), Dev(b)); }
    void Rect(const QRectF& mm) { p_.drawRect(Dev(mm)); }
    void Fill(const QRectF& mm, const QColor& colour) { p_.fillRect(Dev(mm), colour); }
    void Polygon(const std::vector<QPointF>& mm, bool closed) {
        QPolygonF poly;
        for (const QPointF& q : mm) poly << Dev(q);
        if (closed)
            p_.drawPolygon(poly);
        else
            p_.drawPolyline(poly);
    }
    void Circle(QPointF centre, double radiusMm) {
        p_.drawEllipse(Dev(centre), MmToPdfDevice(radiusMm), MmToPdfDevice(radiusMm));
    }
    // Text of the given cap height (mm) with its reference point at `at`; align is a
    // combination of Qt::AlignLeft/HCenter/Right and Qt::AlignTop/VCenter/Bottom.
    void Text(QPointF at, const QString& text, double heightMm, int align = Qt::AlignLeft | Qt::AlignBottom,
              const QColor& colour = Qt::black) {
        p_.setFont(FontFor(heightMm));
        p_.setPen(colour);
        const double big = MmToPdfDevice(1000);
        const QPointF d = Dev(at);
        QRectF rect(d.x() - big / 2, d.y() - big / 2, big, big);
        if (align & Qt::AlignLeft) rect.moveLeft(d.x());
        if (align & Qt::AlignRight) rect.moveRight(d.x());
        if (align & Qt::AlignTop) rect.moveTop(d.y());
        if (align & Qt::AlignBottom) rect.moveBottom(d.y());
        p_.drawText(rect, align, text);
    }
    // Width in mm of text set at the given cap height.
    double TextWidth(const QString& text, double heightMm) {
        p_.setFont(FontFor(heightMm));
        return p_.fontMetrics().horizontalAdvance(text) * 25.4 / kPdfResolution;
    }
    void Clip(const QRectF& mm) { p_.setClipRect(Dev(mm)); }
    void NoClip() { p_.setClipping(false); }

private:
    static QFont FontFor(double heightMm) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A font's em is about 1.4 times its cap height.
        font.setPointSizeF(MmToPdfPoints(heightMm * 1.4));
        return font;
    }

    QPainter& p_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Mm2(double v) { return Q(FormatFixed(v, 9, 2)); }

// The refined pattern: outline, generators, division points and their names.
void DrawPattern(Sheet& sheet, const PatternToPage& map, const PlateView& refined,
                 double lineMm, double nameMm) {
    sheet.Pen(kGeneratorColour, lineMm / 2);
    for (std::size_t k = 0; k < 13; ++k)
        sheet.Line(map.Mm(refined.lowerDivision[k]), map.Mm(refined.upperDivision[k]));

    std::vector<QPointF> outline;
    for (const PlanePoint& p : Outline(refined)) outline.push_back(map.Mm(p));
    sheet.Pen(kOutlineColour, lineMm);
    sheet.Polygon(outline, true);

    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k < 13; ++k) {
        const QPointF lower = map.Mm(refined.lowerDivision[k]);
        const QPointF upper = map.Mm(refined.upperDivision[k]);
        sheet.Pen(kOutlineColour, lineMm);
        sheet.Circle(lower, kPointRadiusMm * nameMm / kNameHeightMm);
        sheet.Circle(upper, kPointRadiusMm * nameMm / kNameHeightMm);
        sheet.Text(lower + QPointF(0, nameMm * 0.7), QString::fromLatin1(lowerNames[k]), nameMm,
                   Qt::AlignHCenter | Qt::AlignTop);
        sheet.Text(upper - QPointF(0, nameMm * 0.7), QString::fromLatin1(upperNames[k]), nameMm,
                   Qt::AlignHCenter | Qt::AlignBottom);
    }
}

void DrawCheckSquare(Sheet& sheet, QPointF topLeftMm) {
    sheet.Pen(kCheckSquareColour, 0.2);
    sheet.Rect(QRectF(topLeftMm, QSizeF(kCheckSquareMm, kCheckSquareMm)));
    const QPointF centre = topLeftMm + QPointF(kCheckSquareMm / 2, kCheckSquareMm / 2);
    sheet.Text(centre - QPointF(0, 1), QStringLiteral("Печатать в масштабе 100 %;"), 3,
               Qt::AlignHCenter | Qt::AlignBottom);
    sheet.Text(centre + QPointF(0, 1), QStringLiteral("сторона квадрата — 100 мм"), 3,
               Qt::AlignHCenter | Qt::AlignTop);
}

// The window corner for the check square that covers the fewest of the drawn points.
QPointF CheckSquareCorner(const TilePlan& plan, const std::vector<QPointF>& drawnMm) {
    const double inset = kCheckSquareInsetMm;
    const double s = kCheckSquareMm;
    const double l = plan.windowLeft + inset;
    const double r = plan.windowLeft + plan.windowWidth - inset - s;
    const double t = plan.windowTop + inset;
    const double b = plan.windowTop + plan.windowHeight - inset - s;
    const std::array<QPointF, 4> corners{QPointF(l, b), QPointF(r, b), QPointF(l, t), QPointF(r, t)};
    QPointF best = corners[0];
    long bestCount = -1;
    for (const QPointF& c : corners) {
        const QRectF square(c, QSizeF(s, s));
        const long count = std::count_if(drawnMm.begin(), drawnMm.end(),
                                         [&](const QPointF& q) { return square.contains(q); });
        if (bestCount < 0 || count < bestCount) {
            bestCount = count;
            best = c;
        }
    }
    return best;
}

void DrawCross(Sheet& sheet, QPointF at) {
    sheet.Pen(kMarkColour, 0.15);
    sheet.Line(at - QPointF(4, 0), at + QPointF(4, 0));
    sheet.Line(at - QPointF(0, 4), at + QPointF(0, 4));
    sheet.Circle(at, 2);
}

// A small map of the sheets with this one filled in.
void DrawMap(Sheet& sheet, const TilePlan& plan, int row, int column, QPointF topRightMm) {
    const double cell = std::min({3.0, 40.0 / plan.columns, (kLabelBandMm - 3) / plan.rows});
    const QPointF origin = topRightMm - QPointF(cell * plan.columns, 0);
    sheet.Fill(QRectF(origin + QPointF(cell * column, cell * row), QSizeF(cell, cell)), kGuideColour);
    sheet.Pen(Qt::black, 0.1);
    for (int r = 0; r < plan.rows; ++r)
        for (int c = 0; c < plan.columns; ++c)
            sheet.Rect(QRectF(origin + QPointF(cell * c, cell * r), QSizeF(cell, cell)));
}

QString PageLabel(int page, int pages) {
    return QStringLiteral("Лист %1 из %2").arg(page).arg(pages);
}

void DrawOverview(Sheet& sheet, const QPageLayout& layout, const Pattern& pattern,
                  const PlateView& refined, const TilePlan& plan, int pages) {
    const CalcState& st = pattern.state;
    const QSizeF page = layout.fullRect(QPageLayout::Millimeter).size();
    const double m = kPageMarginMm;
    sheet.Text({m, m + 5}, QStringLiteral("Развертка перехода — шаблон 1:1 по точной развертке (N = %1)")
                               .arg(refined.N), 4);
    sheet.Text({page.width() - m, m + 5}, PageLabel(1, pages) + QStringLiteral(": общий вид"), 3,
               Qt::AlignRight | Qt::AlignBottom);
    sheet.Text({m, m + 12},
               QStringLiteral("Dн %1, Dв %2, H %3, α %4°, S %5, E %6 мм; листы: %7 × %8 (ряды × столбцы), перекрытие %9 мм")
                   .arg(Mm2(st.Dn), Mm2(st.Dv), Mm2(st.H), Mm2(AlfaDegrees(st)),
                        Mm2(st.S), Mm2(st.E))
                   .arg(plan.rows)
                   .arg(plan.columns)
                   .arg(Mm2(kTileOverlapMm)),
               3);

    // The reduced drawing above, the check square bottom right, the tables bottom left.
    const QPointF square(page.width() - m - kCheckSquareMm, page.height() - m - kCheckSquareMm);
    const QRectF drawing(QPointF(m, m + 16), QPointF(page.width() - m, square.y() - 5));
    const double gridWidth = plan.columns * (plan.windowWidth - kTileOverlapMm) + kTileOverlapMm;
    const double gridHeight = plan.rows * (plan.windowHeight - kTileOverlapMm) + kTileOverlapMm;
    PatternToPage map;
    map.scale = std::min(drawing.width() / gridWidth, drawing.height() / gridHeight);
    map.patternLeft = plan.gridLeft;
    map.patternTop = plan.gridTop;
    map.pageLeft = drawing.center().x() - gridWidth * map.scale / 2;
    map.pageTop = drawing.top();
    const double nameMm = std::max(1.5, std::min(kNameHeightMm, 300 * map.scale));
    DrawPattern(sheet, map, refined, 0.25, nameMm);
    int number = 2;
    for (int r = 0; r < plan.rows; ++r)
        for (int c = 0; c < plan.columns; ++c, ++number) {
            const QPointF tl = map.Mm({plan.TileLeft(c), plan.TileTop(r)});
            const QRectF tile(tl, QSizeF(plan.windowWidth * map.scale, plan.windowHeight * map.scale));
            sheet.Pen(kMarkColour, 0.15, Qt::DashLine);
            sheet.Rect(tile);
            sheet.Text(tile.topLeft() + QPointF(1, 1), QString::number(number), 2.5,
                       Qt::AlignLeft | Qt::AlignTop, kMarkColour);
        }

    double y = square.y() + 4;
    const double line = 5;
    sheet.Text({m, y}, QStringLiteral("Размеры для разметки по 12 делениям, мм:"), 3);
    for (int k = 1; k <= 13; ++k) {
        const int column = (k - 1) / 7;
        const double ty = y + line * (1 + (k - 1) % 7);
        sheet.Text({m + column * 40, ty}, QStringLiteral("L%1 = %2").arg(k).arg(Mm2(st.LL[static_cast<std::size_t>(k)])), 3);
    }
    const SizeResult size = StepTypeAndSize(st);
    const std::array<QString, 4> extra{
        QStringLiteral("хорда нижняя = %1").arg(Mm2(st.ChordN)),
        QStringLiteral("хорда верхняя = %1").arg(Mm2(st.ChordV)),
        QStringLiteral("B1 = %1").arg(Mm2(size.B1)),
        QStringLiteral("B2 = %1").arg(Mm2(size.B2)),
    };
    for (std::size_t i = 0; i < extra.size(); ++i)
        sheet.Text({m + 80, y + line * static_cast<double>(i + 1)}, extra[i], 3);

    y += line * 8 + 4;
    const double textWidth = square.x() - m - 5;
    const std::vector<std::string> lines = AccuracyLines(pattern);
    // The report's lines are long; they are set smaller where the page is narrow.
    double accuracyMm = 2.5;
    for (const std::string& text : lines)
        accuracyMm = std::min(accuracyMm, 2.5 * textWidth / sheet.TextWidth(Q(text), 2.5));
    for (const std::string& text : lines) {
        sheet.Text({m, y}, Q(text), accuracyMm);
        y += accuracyMm * 2;
    }
    DrawCheckSquare(sheet, square);
}

void DrawTile(Sheet& sheet, const TilePlan& plan, const PlateView& refined, int row,
              int column, int page, int pages) {
    const QRectF window(plan.windowLeft, plan.windowTop, plan.windowWidth, plan.windowHeight);
    PatternToPage map;
    map.patternLeft = plan.TileLeft(column);
    map.patternTop = plan.TileTop(row);
    map.pageLeft = plan.windowLeft;
    map.pageTop = plan.windowTop;

    sheet.Clip(window);
    DrawPattern(sheet, map, refined, 0.3, kNameHeightMm);
    sheet.NoClip();

    // The window edge: cut along it on the left and at the top, where this sheet is laid over
    // its neighbour's overlap; the other edges only show where the print ends.
    sheet.Pen(kGuideColour, 0.1);
    sheet.Rect(window);
    sheet.Pen(kMarkColour, 0.2, Qt::DashLine);
    if (column > 0) sheet.Line(window.topLeft(), window.bottomLeft());
    if (row > 0) sheet.Line(window.topLeft(), window.topRight());

    // Alignment crosses in the middle of every overlap strip, at the same pattern points on
    // both sheets that share the strip.
    const double half = kTileOverlapMm / 2;
    for (double share : {0.25, 0.75}) {
        const double y = window.top() + share * window.height();
        const double x = window.left() + share * window.width();
        if (column > 0) DrawCross(sheet, {window.left() + half, y});
        if (column + 1 < plan.columns) DrawCross(sheet, {window.right() - half, y});
        if (row > 0) DrawCross(sheet, {x, window.top() + half});
        if (row + 1 < plan.rows) DrawCross(sheet, {x, window.bottom() - half});
    }

    sheet.Text({plan.windowLeft, kPageMarginMm + 7},
               PageLabel(page, pages) + QStringLiteral(" — ряд %1 из %2, столбец %3 из %4; ")
                                            .arg(row + 1)
                                            .arg(plan.rows)
                                            .arg(column + 1)
                                            .arg(plan.columns) +
                   (column > 0 || row > 0 ? QStringLiteral("обрезать по пунктиру, совместить кресты")
                                          : QStringLiteral("первый лист")),
               3);
    DrawMap(sheet, plan, row, column, {plan.windowLeft + plan.windowWidth, kPageMarginMm});

    // The square goes where it hides least: the outline and points along the generators.
    std::vector<QPointF> drawn;
    for (const PlanePoint& p : Outline(refined)) drawn.push_back(map.Mm(p));
    for (std::size_t k = 0; k < 13; ++k)
        for (int i = 0; i <= 50; ++i) {
            const double t = i / 50.0;
            const PlanePoint& a = refined.lowerDivision[k];
            const PlanePoint& b = refined.upperDivision[k];
            drawn.push_back(map.Mm({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
        }
    DrawCheckSquare(sheet, CheckSquareCorner(plan, drawn));
}

QPageLayout LayoutFor(Paper paper, bool landscape) {
    return QPageLayout(QPageSize(PageSizeOf(paper)),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

namespace {

TilePlan PlanTilesOf(const PlateView& refined, Paper paper) {
    const Box box = PatternBox(refined, kPatternPaddingMm);
    const TilePlan portrait = PlanFor(box, paper, false);
    const TilePlan landscape = PlanFor(box, paper, true);
    return landscape.TileCount() < portrait.TileCount() ? landscape : portrait;
}

}  // namespace

TilePlan PlanTiles(const Pattern& pattern, Paper paper) { return PlanTilesOf(ViewOf(pattern), paper); }

int TemplatePageCount(const Pattern& pattern, Paper paper) {
    return 1 + PlanTiles(pattern, paper).TileCount();
}

QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper) {
    const PlateView refined = ViewOf(pattern);
    const TilePlan plan = PlanTilesOf(refined, paper);
    const int sheets = plan.TileCount();
    if (sheets > kMaxTemplateSheets)
        throw OutputError("the 1:1 template would need " +
                          (sheets > kMaxTemplateSheets * kMaxTemplateSheets ? std::string("over a million")
                                                                            : std::to_string(sheets)) +
                          " sheets; at most " + std::to_string(kMaxTemplateSheets) + " are made");
    const int pages = 1 + plan.TileCount();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Zemmerat"));
        writer.setTitle(QStringLiteral("Шаблон развертки 1:1"));
        const QPageLayout overview = LayoutFor(paper, true);
        writer.setPageLayout(overview);
        QPainter painter;
        if (!painter.begin(&writer)) throw OutputError("the PDF could not be rendered");
        Sheet sheet(painter);
        DrawOverview(sheet, overview, pattern, refined, plan, pages);
        int page = 2;
        for (int r = 0; r < plan.rows; ++r)
            for (int c = 0; c < plan.columns; ++c, ++page) {
                writer.setPageLayout(LayoutFor(paper, plan.landscape));
                writer.newPage();
                DrawTile(sheet, plan, refined, r, c, page, pages);
            }
        painter.end();
    }
    if (bytes.isEmpty()) throw OutputError("the PDF could not be rendered");
    return bytes;
}

}  // namespace zem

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
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/inputs.h"
#include "output/accuracy.h"
#include "output/format.h"
#include "output/output_error.h"

namespace zem {

namespace {

// The overview's table of bend angles: its largest cap height, and the smallest on paper;
// rows that do not fit even at that size are left to the JSON.
constexpr double kBendTableMm = 3;
constexpr double kBendTableMinMm = kSmallestTextMm;

const QColor kOutlineColour(0, 0, 0);
const QColor kGeneratorColour(120, 120, 120);
const QColor kMarkColour(200, 0, 200);
const QColor kGuideColour(170, 170, 170);
// The check square alone is drawn in pure blue, so that it can be found on a rendered page.
const QColor kCheckSquareColour(0, 0, 255);

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Mm2(double v) { return Q(FormatFixed(v, 9, 2)); }

struct OverviewTexts {
    int N = 0;
    QString inputs;
    std::vector<QString> lengths;  // L1 .. L13
    std::vector<QString> sizes;    // chords, the 12-division size, the cut size, the blank
    std::vector<QString> bendAngles;  // "Г1–Г2: 3.45°", one per neighbouring pair
    std::vector<QString> bendNote;    // instead of the table, when there are no bend lines
};
QString SizeText(PlaneSize size) { return QStringLiteral("%1 × %2").arg(Mm2(size.width), Mm2(size.height)); }

OverviewTexts DescribeTexts(const Pattern& pattern) {
    const CalcState& st = pattern.state;
    OverviewTexts t;
    t.N = pattern.N;
    t.inputs = QStringLiteral("Dн %1, Dв %2, H %3, α %4°, S %5, E %6 мм")
                   .arg(Mm2(st.Dn), Mm2(st.Dv), Mm2(st.H), Mm2(AlfaDegrees(st)), Mm2(st.S), Mm2(st.E));
    for (int k = 1; k <= 13; ++k)
        t.lengths.push_back(QStringLiteral("L%1 = %2").arg(k).arg(Mm2(st.LL[static_cast<std::size_t>(k)])));
    t.sizes = {
        QStringLiteral("хорда нижняя = %1").arg(Mm2(st.ChordN)),
        QStringLiteral("хорда верхняя = %1").arg(Mm2(st.ChordV)),
        QStringLiteral("B1 × B2 по 12 делениям = %1").arg(SizeText(pattern.divisionSize)),
    };
    // The one-piece pattern is its own blank; the plates of a divided one each have theirs in
    // the report, and the extent of their layout is no blank to order.
    if (!pattern.divided) {
        t.sizes.push_back(QStringLiteral("габарит по резу = %1").arg(SizeText(pattern.cutSize)));
        t.sizes.push_back(QStringLiteral("заготовка к заказу = %1").arg(SizeText(pattern.blankSize)));
        t.sizes.push_back(
            QStringLiteral("(габарит по резу, округленный вверх до %1 мм)").arg(kBlankRoundingMm, 0, 'f', 0));
    }
    // The plates of a divided pattern carry the one-piece pattern's bend lines under the same
    // labels, so one table serves both.
    if (pattern.equalAngleFallback)
        t.bendNote = {QStringLiteral("Нет: развертка по равным углам,"),
                      QStringLiteral("гладкой развертывающейся поверхности нет.")};
    else
        for (const BendAngle& b : pattern.developable.bendAngles)
            t.bendAngles.push_back(QStringLiteral("%1–%2: %3°")
                                       .arg(Q(BendLineLabel(b.from)), Q(BendLineLabel(b.to)), Q(FormatFixed(b.degrees, 9, 2))));
    return t;
}

QPageSize::PageSizeId PageSizeOf(Paper paper) {
    return paper == Paper::A3 ? QPageSize::A3 : QPageSize::A4;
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

// ---- Drawing.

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

// The cap height at which a text fits the width: heightMm, or smaller where it would not fit.
double Fitted(Sheet& sheet, const QString& text, double heightMm, double widthMm) {
    return std::min(heightMm, heightMm * widthMm / sheet.TextWidth(text, heightMm));
}

// The pattern without names: generators, outline and the marks of the division points.
void DrawPattern(Sheet& sheet, const PatternToPage& map, const TemplateGeometry& g, double lineMm,
                 double markRadiusMm) {
    sheet.Pen(kGeneratorColour, lineMm / 2);
    for (const Polyline& mark : g.marks) {
        std::vector<QPointF> line;
        for (const PlanePoint& p : mark) line.push_back(map.Mm(p));
        sheet.Polygon(line, false);
    }
    std::vector<QPointF> outline;
    for (const PlanePoint& p : g.outline) outline.push_back(map.Mm(p));
    sheet.Pen(kOutlineColour, lineMm);
    sheet.Polygon(outline, true);
    for (const TemplatePoint& point : g.points) sheet.Circle(map.Mm(point.at), markRadiusMm);
}

void DrawName(Sheet& sheet, QPointF centreMm, const std::string& name, double capMm) {
    sheet.Text(centreMm, Q(name), capMm, Qt::AlignHCenter | Qt::AlignVCenter);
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

void DrawCross(Sheet& sheet, QPointF at) {
    sheet.Pen(kMarkColour, 0.15);
    sheet.Line(at - QPointF(4, 0), at + QPointF(4, 0));
    sheet.Line(at - QPointF(0, 4), at + QPointF(0, 4));
    sheet.Circle(at, 2);
}

// Which tiles of the grid are printed, row by row.
std::vector<char> Printed(const TemplateLayout& layout) {
    std::vector<char> printed(static_cast<std::size_t>(layout.plan.rows * layout.plan.columns), 0);
    for (const TileIndex& t : layout.tiles)
        printed[static_cast<std::size_t>(t.row * layout.plan.columns + t.column)] = 1;
    return printed;
}

// A small map of the grid: the printed sheets outlined, this one filled in. Returns its width.
double DrawMap(Sheet& sheet, const TemplateLayout& layout, TileIndex here, QPointF topRightMm) {
    const TilePlan& plan = layout.plan;
    const double cell = std::min({3.0, 40.0 / plan.columns, (kLabelBandMm - 3) / plan.rows});
    const QPointF origin = topRightMm - QPointF(cell * plan.columns, 0);
    const auto at = [&](TileIndex t) { return QRectF(origin + QPointF(cell * t.column, cell * t.row), QSizeF(cell, cell)); };
    sheet.Fill(at(here), kGuideColour);
    sheet.Pen(Qt::black, 0.1);
    for (const TileIndex& t : layout.tiles) sheet.Rect(at(t));
    return cell * plan.columns;
}

QString PageLabel(int page, int pages) {
    return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}

// The table of bend angles in the box: column after column, as large as lets all rows fit
// (down to kBendTableMinMm; rows beyond are left to the JSON, and the last cell says so), or the
// note instead of it.
void DrawBendAngles(Sheet& sheet, const QRectF& box, const OverviewTexts& texts) {
    const QString heading = QStringLiteral("Углы гиба между соседними линиями");
    const double headingMm = Fitted(sheet, heading, kBendTableMm, box.width());
    sheet.Text({box.left(), box.top() + headingMm * 1.7}, heading, headingMm);
    const double top = box.top() + headingMm * 1.7 + 1;
    if (texts.bendAngles.empty()) {
        double noteMm = kBendTableMm;
        for (const QString& line : texts.bendNote) noteMm = Fitted(sheet, line, noteMm, box.width());
        for (std::size_t i = 0; i < texts.bendNote.size(); ++i)
            sheet.Text({box.left(), top + noteMm * 1.7 * static_cast<double>(i + 1)}, texts.bendNote[i], noteMm);
        return;
    }
    const std::size_t count = texts.bendAngles.size();
    double cap = kBendTableMm;
    std::size_t rows = 0, columns = 0;
    double columnWidth = 0;
    for (;; cap *= 0.9) {
        const double line = cap * 1.7;
        double widest = 0;
        for (const QString& row : texts.bendAngles) widest = std::max(widest, sheet.TextWidth(row, cap));
        columnWidth = widest + 2 * cap;
        rows = static_cast<std::size_t>(std::max(0.0, std::floor((box.bottom() - top) / line)));
        columns = static_cast<std::size_t>(std::max(1.0, std::floor((box.width() + 2 * cap) / columnWidth)));
        if (rows * columns >= count || cap * 0.9 < kBendTableMinMm) break;
    }
    const std::size_t cells = rows * columns;
    const std::size_t shown = cells >= count ? count : (cells > 0 ? cells - 1 : 0);
    for (std::size_t i = 0; i < shown; ++i)
        sheet.Text({box.left() + static_cast<double>(i / rows) * columnWidth,
                    top + cap * 1.7 * static_cast<double>(i % rows + 1)},
                   texts.bendAngles[i], cap);
    if (shown < count && cells > 0)
        sheet.Text({box.left() + static_cast<double>(shown / rows) * columnWidth, top + cap * 1.7 * static_cast<double>(shown % rows + 1)},
                   QStringLiteral("ещё %1 — в JSON").arg(count - shown),
                   Fitted(sheet, QStringLiteral("ещё %1 — в JSON").arg(count - shown), cap, columnWidth));
}

// Every plate of a divided pattern as it is laid out (the DXF's layout), reduced into `box`:
// outline, bend lines, match marks with their joint numbers, and the plate's number in it.
void DrawAllPlates(Sheet& sheet, const QRectF& box, const Pattern& pattern) {
    PlaneBox all = pattern.plates.front().bounds;
    for (const Plate& plate : pattern.plates) all = Union(all, plate.bounds);
    PatternToPage map;
    map.scale = std::min(box.width() / all.Width(), box.height() / all.Height());
    map.patternLeft = all.left;
    map.patternTop = all.top;
    map.pageLeft = box.center().x() - all.Width() * map.scale / 2;
    map.pageTop = box.top();
    for (std::size_t k = 0; k < pattern.plates.size(); ++k) {
        const Plate& plate = pattern.plates[k];
        for (const Mark& mark : plate.marks) {
            sheet.Pen(mark.kind == MarkKind::MatchMark ? kMarkColour : kGeneratorColour, 0.1);
            sheet.Line(map.Mm(mark.from), map.Mm(mark.to));
        }
        std::vector<QPointF> outline;
        for (const PlanePoint& p : plate.outline) outline.push_back(map.Mm(p));
        sheet.Pen(kOutlineColour, 0.25);
        sheet.Polygon(outline, true);
        // Its number where it fits inside the plate at a readable size: "деталь 7", else "7";
        // a plate drawn too small for either keeps its number to its own pages. (The joint
        // numbers of the match marks are on the plates' own pages, at full size.)
        const PlaneBox& b = plate.bounds;
        const double room = b.Width() * map.scale, high = b.Height() * map.scale;
        const double cap = std::min(4.0, high / 2);
        const QString words = QStringLiteral("деталь %1").arg(k + 1), number = QString::number(k + 1);
        const QPointF centre = map.Mm({(b.left + b.right) / 2, (b.bottom + b.top) / 2});
        if (cap >= kSmallestTextMm && sheet.TextWidth(words, cap) <= 0.8 * room)
            sheet.Text(centre, words, cap, Qt::AlignHCenter | Qt::AlignVCenter);
        else if (cap >= kSmallestTextMm && sheet.TextWidth(number, kSmallestTextMm) <= 0.8 * room)
            sheet.Text(centre, number, kSmallestTextMm, Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

void DrawOverview(Sheet& sheet, QSizeF page, const OverviewTexts& texts, const PlateSheets& full,
                  Paper paper, int pages, const Pattern& pattern, const ReportFlow& flow) {
    const TemplateLayout& layout = full.layout;
    const TilePlan& plan = layout.plan;
    const double m = kPageMarginMm;
    const double width = page.width() - 2 * m;

    const QString label = PageLabel(1, pages) + QStringLiteral(": общий вид");
    sheet.Text({page.width() - m, m + 5}, label, 3, Qt::AlignRight | Qt::AlignBottom);
    const QString title = QStringLiteral("Развертка перехода — шаблон 1:1 по точной развертке (N = %1)").arg(texts.N);
    sheet.Text({m, m + 5}, title, Fitted(sheet, title, 4, width - sheet.TextWidth(label, 3) - 5));
    QString sheets = IsRoll(paper) ? QStringLiteral("рулон %1 мм, полос × страниц вдоль: %2 × %3")
                                         .arg(RollWidthMm(paper), 0, 'f', 0)
                                         .arg(plan.columns)
                                         .arg(plan.rows)
                                   : QStringLiteral("страницы: сетка %1 × %2 (ряды × столбцы)").arg(plan.rows).arg(plan.columns);
    sheets += QStringLiteral(", печатается %1, перекрытие %2 мм").arg(layout.tiles.size()).arg(Mm2(kTileOverlapMm));
    if (plan.rotated) sheets += QStringLiteral(", развертка повернута на 90°");
    // The inputs and the pages on two lines, so that neither is set below the smallest text.
    sheet.Text({m, m + 10}, texts.inputs, std::max(kSmallestTextMm, Fitted(sheet, texts.inputs, 3, width)));
    sheet.Text({m, m + 15}, sheets, std::max(kSmallestTextMm, Fitted(sheet, sheets, 3, width)));
    const QString rule = QStringLiteral(
        "Каждая страница подписана рядом (сверху вниз) и столбцом (слева направо) сетки; страницы без части развертки не печатаются.");
    sheet.Text({m, m + 19.5}, rule, std::max(kSmallestTextMm, Fitted(sheet, rule, kSmallestTextMm, width)));

    // The reduced drawing above, its grid numbered outside it; the check square bottom right,
    // the tables bottom left.
    const QPointF square(page.width() - m - kCheckSquareMm, page.height() - m - kCheckSquareMm);
    // Left of and above the grid, for its row and column numbers and the names reaching out of it.
    constexpr double kNumberBandMm = 10;
    // The bend angles in a column of the square's width above it, beside the drawing.
    const bool bendColumn = !texts.bendAngles.empty() || !texts.bendNote.empty();
    const QRectF bends(QPointF(square.x(), m + 23), QPointF(page.width() - m, square.y() - 4));
    const QRectF drawing(QPointF(m + kNumberBandMm, m + 23 + kNumberBandMm),
                         QPointF(bendColumn ? bends.left() - 4 : page.width() - m, square.y() - 4));
    if (bendColumn) DrawBendAngles(sheet, bends, texts);
    if (pattern.divided && pattern.plates.size() > 1) {
        DrawAllPlates(sheet, drawing, pattern);
    } else {
        const double gridWidth = plan.columns * (plan.windowWidth - kTileOverlapMm) + kTileOverlapMm;
        const double gridHeight = plan.rows * (plan.windowHeight - kTileOverlapMm) + kTileOverlapMm;
        PatternToPage map;
        map.scale = std::min(drawing.width() / gridWidth, drawing.height() / gridHeight);
        map.patternLeft = plan.gridLeft;
        map.patternTop = plan.gridTop;
        map.pageLeft = drawing.center().x() - gridWidth * map.scale / 2;
        map.pageTop = drawing.top();
        // Names as large as the room between neighbouring points lets them be without touching: a
        // three-character name is about 2.9 cap heights wide. Never below 1.2 mm, still legible.
        double spacing = kNameHeightMm * 3;
        const auto& points = full.geometry.points;
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j)
                spacing = std::min(spacing, Distance(points[i].at, points[j].at) * map.scale);
        const double widest = 3 * kNameCharWidthEm * kEmPerCapHeight;
        // Names that would be set below the smallest text are left to the full-size pages.
        const double nameMm = std::min(kNameHeightMm, 0.9 * spacing / widest);
        const bool names = nameMm >= kSmallestTextMm;
        DrawPattern(sheet, map, full.geometry, 0.25, kPointRadiusMm * std::max(nameMm, 1.2) / kNameHeightMm);
        // The numbers of the grid go outside both the grid and the names (page mm, y downwards).
        double topmost = map.Mm({0, plan.gridTop}).y();
        double leftmost = map.Mm({plan.gridLeft, 0}).x();
        for (const TemplatePoint& point : full.geometry.points) {
            if (!names) break;
            const QPointF at = map.Mm(point.at);
            const PlanePoint c = NameCentre({at.x(), at.y()}, {point.outward.x, -point.outward.y}, point.name, nameMm,
                                            kPointRadiusMm * nameMm / kNameHeightMm, kNameGapMm * nameMm / kNameHeightMm);
            const PlaneBox box = NameBox(c, point.name, nameMm);  // bottom is the page's upper side here
            topmost = std::min(topmost, box.bottom);
            leftmost = std::min(leftmost, box.left);
            DrawName(sheet, {c.x, c.y}, point.name, nameMm);
        }
        sheet.Pen(kMarkColour, 0.15, Qt::DashLine);
        for (const TileIndex& t : layout.tiles) {
            const QPointF tl = map.Mm({plan.TileLeft(t.column), plan.TileTop(t.row)});
            sheet.Rect(QRectF(tl, QSizeF(plan.windowWidth * map.scale, plan.windowHeight * map.scale)));
        }
        // Row and column numbers, every one where they fit, else every second, third...: the
        // numbers of a big piece's many narrow tiles would run into each other.
        const double cellWidth = (plan.windowWidth - kTileOverlapMm) * map.scale;
        const double cellHeight = (plan.windowHeight - kTileOverlapMm) * map.scale;
        const double numberMm = kSmallestTextMm;
        const double numberWidth = sheet.TextWidth(QString::number(std::max(plan.rows, plan.columns)), numberMm) + 1;
        const int columnStep = static_cast<int>(std::ceil(numberWidth / cellWidth));
        const int rowStep = static_cast<int>(std::ceil(numberMm * kEmPerCapHeight * kNameLineEm / cellHeight));
        for (int c = 0; c < plan.columns; c += columnStep) {
            const double x = map.Mm({plan.TileLeft(c) + plan.windowWidth / 2, 0}).x();
            sheet.Text({x, topmost - 0.5}, QString::number(c + 1), numberMm, Qt::AlignHCenter | Qt::AlignBottom, kMarkColour);
        }
        for (int r = 0; r < plan.rows; r += rowStep) {
            const double y = map.Mm({0, plan.TileTop(r) - plan.windowHeight / 2}).y();
            sheet.Text({leftmost - 0.5, y}, QString::number(r + 1), numberMm, Qt::AlignRight | Qt::AlignVCenter, kMarkColour);
        }
    }

    double y = square.y() + 4;
    const double line = 5;
    sheet.Text({m, y}, QStringLiteral("Размеры для разметки по 12 делениям и габариты, мм:"), 3);
    for (std::size_t k = 0; k < texts.lengths.size(); ++k) {
        const double ty = y + line * static_cast<double>(1 + k % 7);
        sheet.Text({m + static_cast<double>(k / 7) * 40, ty}, texts.lengths[k], 3);
    }
    const double sizesLeft = m + 80;
    const double sizesWidth = square.x() - 5 - sizesLeft;
    double sizesMm = 3;
    for (const QString& text : texts.sizes) sizesMm = Fitted(sheet, text, sizesMm, sizesWidth);
    sizesMm = std::max(sizesMm, kSmallestTextMm);
    for (std::size_t i = 0; i < texts.sizes.size(); ++i)
        sheet.Text({sizesLeft, y + line * static_cast<double>(i + 1)}, texts.sizes[i], sizesMm);

    // The report, as much of it as fits here; the rest on the pages after this one.
    y = OverviewReportTopMm(paper);
    for (const std::string& text : flow.onOverview) {
        sheet.Text({m, y}, Q(text), kSmallestTextMm);
        y += kReportLineMm;
    }
    if (!flow.pages.empty()) sheet.Text({m, y}, QStringLiteral("Продолжение — на странице 2."), kSmallestTextMm);
    DrawCheckSquare(sheet, square);
}

// A page of the report that did not fit on the overview.
void DrawReportPage(Sheet& sheet, const std::vector<std::string>& lines, int pageNumber, int pages) {
    const double m = kPageMarginMm;
    sheet.Text({m, m + 5}, PageLabel(pageNumber, pages) + QStringLiteral(": отчет о развертке и раскрое, продолжение"), 3);
    double y = kReportPageTopMm;
    for (const std::string& text : lines) {
        sheet.Text({m, y}, Q(text), kSmallestTextMm);
        y += kReportLineMm;
    }
}

void DrawTile(Sheet& sheet, const PlateSheets& full, const std::vector<char>& printed, std::size_t index,
              int page, int pages) {
    const TemplateLayout& layout = full.layout;
    const TilePlan& plan = layout.plan;
    const TileIndex tile = layout.tiles[index];
    const PlaneBox shown = plan.TileWindow(tile.row, tile.column);
    const QRectF window(plan.windowLeft, plan.windowTop, plan.windowWidth, plan.windowHeight);
    PatternToPage map;
    map.patternLeft = shown.left;
    map.patternTop = shown.top;
    map.pageLeft = plan.windowLeft;
    map.pageTop = plan.windowTop;

    sheet.Clip(window);
    DrawPattern(sheet, map, full.geometry, 0.3, kPointRadiusMm);
    sheet.NoClip();
    // Only the names that are whole on this sheet: a cut name misreads ("A12" as "A1").
    for (const PlacedLabel& l : layout.labels)
        if (Contains(shown, Union(l.box, MarkBox(l.point))))
            DrawName(sheet, map.Mm({(l.box.left + l.box.right) / 2, (l.box.bottom + l.box.top) / 2}), l.name,
                     kNameHeightMm);
    // The same for the numbers of the bend lines and match marks.
    for (const PlacedLabel& l : layout.markLabels)
        if (Contains(shown, l.box))
            sheet.Text(map.Mm({(l.box.left + l.box.right) / 2, (l.box.bottom + l.box.top) / 2}), Q(l.name), kMarkLabelMm,
                       Qt::AlignHCenter | Qt::AlignVCenter, kMarkColour);

    const auto isPrinted = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < plan.rows && c < plan.columns &&
               printed[static_cast<std::size_t>(r * plan.columns + c)] != 0;
    };
    const bool left = isPrinted(tile.row, tile.column - 1);
    const bool right = isPrinted(tile.row, tile.column + 1);
    const bool above = isPrinted(tile.row - 1, tile.column);
    const bool below = isPrinted(tile.row + 1, tile.column);

    // The window edge: cut along it on the left and at the top, where this sheet is laid over
    // its neighbour's overlap; the other edges only show where the print ends.
    sheet.Pen(kGuideColour, 0.1);
    sheet.Rect(window);
    sheet.Pen(kMarkColour, 0.2, Qt::DashLine);
    if (left) sheet.Line(window.topLeft(), window.bottomLeft());
    if (above) sheet.Line(window.topLeft(), window.topRight());

    // Alignment crosses in the middle of every overlap strip shared with a printed neighbour,
    // at the same pattern points on both sheets.
    const double half = kTileOverlapMm / 2;
    for (double share : {0.25, 0.75}) {
        const double y = window.top() + share * window.height();
        const double x = window.left() + share * window.width();
        if (left) DrawCross(sheet, {window.left() + half, y});
        if (right) DrawCross(sheet, {window.right() - half, y});
        if (above) DrawCross(sheet, {x, window.top() + half});
        if (below) DrawCross(sheet, {x, window.bottom() - half});
    }

    const double mapWidth = DrawMap(sheet, layout, tile, {plan.windowLeft + plan.windowWidth, kPageMarginMm});
    const QString where = PageLabel(page, pages) + QStringLiteral(" — ряд %1 из %2, столбец %3 из %4")
                                                       .arg(tile.row + 1)
                                                       .arg(plan.rows)
                                                       .arg(tile.column + 1)
                                                       .arg(plan.columns);
    const QString plate = Q(full.plateName);
    QStringList notes;
    if (left || above) notes << QStringLiteral("обрезать по пунктиру, совместить кресты");
    const std::optional<PlaneBox>& square = layout.squares[index];
    if (!square) notes << QStringLiteral("квадрат 100 мм — на странице 1");
    // One line at 3 mm where it fits, else the parts on lines of their own, none below the
    // smallest text: the page, the plate, what to do.
    const double room = plan.windowWidth - mapWidth - 3;
    QStringList parts{where};
    if (!plate.isEmpty()) parts << plate;
    if (!notes.isEmpty()) parts << notes.join(QStringLiteral("; "));
    const QString oneLine = parts.join(QStringLiteral(" — "));
    if (Fitted(sheet, oneLine, 3, room) >= kSmallestTextMm) {
        sheet.Text({plan.windowLeft, kPageMarginMm + 7}, oneLine, Fitted(sheet, oneLine, 3, room));
    } else {
        const double pitch = (kLabelBandMm - 1) / static_cast<double>(parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i)
            sheet.Text({plan.windowLeft, kPageMarginMm + pitch * static_cast<double>(i + 1)}, parts[i],
                       std::max(kSmallestTextMm, std::min(pitch / 1.45, Fitted(sheet, parts[i], 3, room))));
    }
    if (square) DrawCheckSquare(sheet, map.Mm({square->left, square->top}));
}

// ---- The forming page of a plate of a divided pattern.

// Kept round the small drawing of a plate for the bend-line labels beyond the lines' ends.
constexpr double kPlateLabelRoomMm = 8;

// The plate reduced into `box`: outline, bend lines with their labels (alternately beyond the
// one end and the other, so that the labels of close lines do not run into each other), and its
// number in the middle. The labels are as large as the spacing of the lines lets them be.
void DrawPlateSmall(Sheet& sheet, const QRectF& box, const Plate& plate, std::size_t index) {
    const PlaneBox& b = plate.bounds;
    const QRectF inner = box.adjusted(kPlateLabelRoomMm, kPlateLabelRoomMm, -kPlateLabelRoomMm, -kPlateLabelRoomMm);
    PatternToPage map;
    map.scale = std::min(inner.width() / b.Width(), inner.height() / b.Height());
    map.patternLeft = b.left;
    map.patternTop = b.top;
    map.pageLeft = inner.center().x() - b.Width() * map.scale / 2;
    map.pageTop = inner.center().y() - b.Height() * map.scale / 2;

    std::vector<const Mark*> bends;
    for (const Mark& mark : plate.marks)
        if (mark.kind == MarkKind::BendLine) bends.push_back(&mark);
    // Labels at the same end stand two lines apart.
    double spacing = 2 * kMarkLabelMm * 3;
    for (std::size_t i = 0; i + 2 < bends.size(); ++i) {
        spacing = std::min(spacing, Distance(bends[i]->from, bends[i + 2]->from) * map.scale);
        spacing = std::min(spacing, Distance(bends[i]->to, bends[i + 2]->to) * map.scale);
    }
    // "Г12" is about three cap heights wide. Where lines stand too close for labels of the
    // smallest text, every second, third... line is labelled (the forming table names them all).
    const double room = 0.9 * spacing / 3;
    const double cap = std::clamp(room, kSmallestTextMm, 3.0);
    const std::size_t every = room >= kSmallestTextMm ? 1 : static_cast<std::size_t>(std::ceil(kSmallestTextMm / std::max(room, 1e-3)));

    sheet.Pen(kMarkColour, 0.15);
    for (const Mark* mark : bends) sheet.Line(map.Mm(mark->from), map.Mm(mark->to));
    for (const Mark& mark : plate.marks)
        if (mark.kind == MarkKind::MatchMark) {
            sheet.Pen(kGeneratorColour, 0.15);
            sheet.Line(map.Mm(mark.from), map.Mm(mark.to));
        }
    std::vector<QPointF> outline;
    for (const PlanePoint& p : plate.outline) outline.push_back(map.Mm(p));
    sheet.Pen(kOutlineColour, 0.3);
    sheet.Polygon(outline, true);
    for (std::size_t i = 0; i < bends.size(); i += every) {
        const QPointF from = map.Mm(bends[i]->from);
        const QPointF to = map.Mm(bends[i]->to);
        const bool atFrom = (i / every) % 2 == 0;
        const QPointF end = atFrom ? from : to;
        const QPointF other = atFrom ? to : from;
        const QPointF along = end - other;
        const double length = std::hypot(along.x(), along.y());
        const QPointF out = length > 0 ? along / length : QPointF(0, -1);
        sheet.Text(end + out * (cap * 1.2), Q(bends[i]->label), cap, Qt::AlignHCenter | Qt::AlignVCenter, kMarkColour);
    }
    const double numberCap = std::clamp(std::min(b.Width(), b.Height()) * map.scale / 6, kSmallestTextMm, 6.0);
    sheet.Text(map.Mm({(b.left + b.right) / 2, (b.bottom + b.top) / 2}), QStringLiteral("деталь %1").arg(index + 1),
               numberCap, Qt::AlignHCenter | Qt::AlignVCenter);
}

// The head of the forming table and its rows, one per bend line.
std::vector<QString> FormingHeader() {
    return {
        QStringLiteral("Линия"),         QStringLiteral("Длина"),
        QStringLiteral("Низ: от угла"),  QStringLiteral("Низ: шаг"),
        QStringLiteral("Верх: от угла"), QStringLiteral("Верх: шаг"),
        QStringLiteral("Угол гиба, °"),  QStringLiteral("R внизу"),
        QStringLiteral("R вверху"),
    };
}

std::vector<std::vector<QString>> FormingRows(const FormingTable& table) {
    std::vector<std::vector<QString>> rows;
    for (const FormingLine& l : table.lines)
        rows.push_back({Q(l.label), Mm2(l.length), Mm2(l.lowerFromCorner), Mm2(l.lowerPitch), Mm2(l.upperFromCorner),
                        Mm2(l.upperPitch), Mm2(l.hitDegrees), Mm2(l.radiusLower), Mm2(l.radiusUpper)});
    return rows;
}

// The widths of the table's columns at the cap height, with the gap after each.
std::vector<double> FormingColumns(Sheet& sheet, const std::vector<QString>& header,
                                   const std::vector<std::vector<QString>>& rows, double cap) {
    std::vector<double> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) {
        widths[c] = sheet.TextWidth(header[c], cap);
        for (const auto& row : rows) widths[c] = std::max(widths[c], sheet.TextWidth(row[c], cap));
        widths[c] += 3 * cap;
    }
    return widths;
}

double FormingTableWidth(Sheet& sheet, const FormingTable& table, double cap) {
    const std::vector<double> widths = FormingColumns(sheet, FormingHeader(), FormingRows(table), cap);
    return std::accumulate(widths.begin(), widths.end(), 0.0);
}

// The plate's forming table in the box: a header row, then a row per bend line, as large as
// lets all rows fit (down to kBendTableMinMm; rows beyond are left to the JSON and the CSV, and
// the last row says so).
void DrawFormingTable(Sheet& sheet, const QRectF& box, const FormingTable& table) {
    const std::vector<QString> header = FormingHeader();
    const std::vector<std::vector<QString>> rows = FormingRows(table);
    const std::size_t count = rows.size();
    double cap = kBendTableMm;
    std::vector<double> widths;
    std::size_t fit = 0;
    for (;; cap *= 0.9) {
        widths = FormingColumns(sheet, header, rows, cap);
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        fit = static_cast<std::size_t>(std::max(0.0, std::floor((box.height() - cap) / (cap * 1.7)) - 1));  // less the header
        const bool fits = total <= box.width() && fit >= count;
        if (fits || cap * 0.9 < kBendTableMinMm) {
            if (total > box.width()) {
                // The columns close up to the page's width; the text keeps the smallest size,
                // their padding of three cap heights taking up the difference.
                const double shrink = box.width() / total;
                cap = std::max(cap * shrink, kSmallestTextMm);
                for (double& w : widths) w *= shrink;
                fit = static_cast<std::size_t>(std::max(0.0, std::floor((box.height() - cap) / (cap * 1.7)) - 1));
            }
            break;
        }
    }
    const double line = cap * 1.7;
    // The labels left-aligned in their column, the numbers and their heads right-aligned.
    const auto drawRow = [&](const std::vector<QString>& cells, double y) {
        double x = box.left();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c == 0)
                sheet.Text({x, y}, cells[c], cap);
            else
                sheet.Text({x + widths[c] - 3 * cap, y}, cells[c], cap, Qt::AlignRight | Qt::AlignBottom);
            x += widths[c];
        }
    };
    drawRow(header, box.top() + line);
    // A rule under the head, and the rows a little lower to clear it.
    const double rule = box.top() + line + cap * 0.4;
    sheet.Pen(Qt::black, 0.1);
    sheet.Line({box.left(), rule}, {box.left() + std::accumulate(widths.begin(), widths.end(), 0.0), rule});
    const double rowsTop = box.top() + line + cap;
    const std::size_t shown = fit >= count ? count : (fit > 0 ? fit - 1 : 0);
    for (std::size_t i = 0; i < shown; ++i) drawRow(rows[i], rowsTop + line * static_cast<double>(i + 1));
    if (shown < count && fit > 0)
        sheet.Text({box.left(), rowsTop + line * static_cast<double>(shown + 1)},
                   QStringLiteral("ещё %1 — в JSON и CSV").arg(count - shown), cap);
}

void DrawFormingPage(Sheet& sheet, QSizeF page, const Plate& plate, std::size_t index, int pageNumber, int pages) {
    const double m = kPageMarginMm;
    const double width = page.width() - 2 * m;
    const QString label = PageLabel(pageNumber, pages) + QStringLiteral(": гибка детали %1").arg(index + 1);
    sheet.Text({page.width() - m, m + 5}, label, 3, Qt::AlignRight | Qt::AlignBottom);
    // The label already says which plate: the title is its name, as etched on it.
    const QString title = Q(plate.name);
    sheet.Text({m, m + 5}, title,
               std::max(kSmallestTextMm, Fitted(sheet, title, 4, width - sheet.TextWidth(label, 3) - 5)));
    const FormingTable& f = plate.forming;
    if (f.lines.empty()) {
        sheet.Text({m, m + 11}, QStringLiteral("На детали нет линий гиба."), 3);
        DrawPlateSmall(sheet, QRectF(QPointF(m, m + 14), QPointF(page.width() - m, page.height() - m)), plate, index);
        return;
    }
    const QString totals = QStringLiteral("Поворот всего %1°, радиус вальцовки от %2 до %3 мм")
                               .arg(Mm2(f.totalTurnDegrees), Mm2(f.smallestRadius), Mm2(f.largestRadius));
    sheet.Text({m, m + 11}, totals, std::max(kSmallestTextMm, Fitted(sheet, totals, 3, width)));
    // Two lines, so that neither is set below the smallest text on an A4 page.
    const QString legend[] = {
        QStringLiteral("Размеры в мм. Расстояния по кромкам — от первого угла детали (где кромка встречает первый "
                       "стык) и шаг от предыдущей линии;"),
        QStringLiteral("угол гиба — угол удара на линии; R — радиус вальцовки у нижнего и верхнего конца.")};
    sheet.Text({m, m + 16}, legend[0], std::max(kSmallestTextMm, Fitted(sheet, legend[0], kSmallestTextMm, width)));
    sheet.Text({m, m + 20.5}, legend[1], std::max(kSmallestTextMm, Fitted(sheet, legend[1], kSmallestTextMm, width)));
    // The drawing on the left, the table beside it the whole height, as wide as it is at its full
    // size but leaving the drawing at least a third of the page. On a wide roll page the drawing
    // takes no more width than the plate's shape needs, and the table follows it.
    const double tableWidth = std::min(FormingTableWidth(sheet, f, kBendTableMm), width * 2 / 3);
    const PlaneBox& b = plate.bounds;
    const double drawingHeight = page.height() - m - (m + 23.5) - 2 * kPlateLabelRoomMm;
    const double drawingWidth = drawingHeight * b.Width() / b.Height() + 2 * kPlateLabelRoomMm;
    const double drawingRight = std::min(page.width() - m - tableWidth - 4, m + drawingWidth);
    const double tableLeft = drawingRight + 4;
    DrawPlateSmall(sheet, QRectF(QPointF(m, m + 23.5), QPointF(drawingRight, page.height() - m)), plate, index);
    DrawFormingTable(sheet, QRectF(QPointF(tableLeft, m + 24.5), QPointF(page.width() - m, page.height() - m)), f);
}

QPageLayout SheetLayout(Paper paper, bool landscape) {
    return QPageLayout(QPageSize(PageSizeOf(paper)),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A page of any size, for the roll.
QPageLayout RollLayout(double width, double height) {
    const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    return QPageLayout(size, width > height ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper) {
    // Plate by plate: each tiled on its own; the overview shows the first and lists them all.
    const std::vector<PlateSheets> fulls = LayOutPlates(pattern, paper);
    std::vector<std::vector<char>> printed;
    const ReportFlow flow = FlowReport(pattern, paper);
    int pages = 1 + static_cast<int>(flow.pages.size());
    for (const PlateSheets& full : fulls) {
        printed.push_back(Printed(full.layout));
        pages += static_cast<int>(full.layout.tiles.size()) + (HasFormingPages(pattern) ? 1 : 0);
    }
    const OverviewTexts texts = DescribeTexts(pattern);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Zemmerat"));
        writer.setTitle(QStringLiteral("Шаблон развертки 1:1"));
        const QPageLayout overview = IsRoll(paper) ? RollLayout(RollWidthMm(paper), kRollOverviewHeightMm)
                                                   : SheetLayout(paper, true);
        writer.setPageLayout(overview);
        QPainter painter;
        if (!painter.begin(&writer)) throw OutputError("the PDF could not be rendered");
        Sheet sheet(painter);
        DrawOverview(sheet, overview.fullRect(QPageLayout::Millimeter).size(), texts, fulls.front(), paper, pages,
                     pattern, flow);
        int page = 2;
        for (const std::vector<std::string>& lines : flow.pages) {
            writer.newPage();
            DrawReportPage(sheet, lines, page++, pages);
        }
        for (std::size_t p = 0; p < fulls.size(); ++p) {
            const TilePlan& plan = fulls[p].layout.plan;
            for (std::size_t i = 0; i < fulls[p].layout.tiles.size(); ++i) {
                writer.setPageLayout(IsRoll(paper) ? RollLayout(plan.pageWidth, plan.pageHeight)
                                                   : SheetLayout(paper, plan.landscape));
                writer.newPage();
                DrawTile(sheet, fulls[p], printed[p], i, page++, pages);
            }
            if (HasFormingPages(pattern)) {
                writer.setPageLayout(overview);
                writer.newPage();
                DrawFormingPage(sheet, overview.fullRect(QPageLayout::Millimeter).size(), pattern.plates[p], p, page++,
                                pages);
            }
        }
        painter.end();
    }
    if (bytes.isEmpty()) throw OutputError("the PDF could not be rendered");
    return bytes;
}

}  // namespace zem

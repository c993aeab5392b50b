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
#include <numeric>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/inputs.h"
#include "output/accuracy.h"
#include "output/format.h"
#include "output/output_error.h"

namespace zem {

double RollWidthMm(Paper paper) {
    switch (paper) {
    case Paper::Roll610: return 610;
    case Paper::Roll914: return 914;
    case Paper::Roll1067: return 1067;
    case Paper::A4:
    case Paper::A3: break;
    }
    return 0;
}

bool IsRoll(Paper paper) { return RollWidthMm(paper) > 0; }

std::optional<Paper> PaperFromName(std::string_view name) {
    if (name == "A4") return Paper::A4;
    if (name == "A3") return Paper::A3;
    if (name == "roll610") return Paper::Roll610;
    if (name == "roll914") return Paper::Roll914;
    if (name == "roll1067") return Paper::Roll1067;
    return std::nullopt;
}

namespace {

// Room around the outline for the point names and the marks of the division points.
constexpr double kPatternPaddingMm = 15;
constexpr double kNameHeightMm = 3;
constexpr double kPointRadiusMm = 0.8;
// The room a name takes is estimated without a font, so that the layout needs no painter:
// DejaVu Sans advances a digit by 0.64 em and "A" by 0.68 em, and its line from descender to
// ascender is 1.16 em; both are rounded up so that a printed name stays inside its box.
constexpr double kEmPerCapHeight = 1.4;
constexpr double kNameCharWidthEm = 0.7;
constexpr double kNameLineEm = 1.2;
constexpr double kNameGapMm = 0.7;  // between a point's mark and its name
// The number of a bend line or match mark: smaller than the point names, which it must not be
// mistaken for, and set beside its line this far off it.
constexpr double kMarkLabelMm = 2;
constexpr double kMarkLabelGapMm = 0.5;
// The overview's table of bend angles: its largest cap height, and the smallest still legible
// on paper; rows that do not fit even at that size are left to the JSON.
constexpr double kBendTableMm = 2.5;
constexpr double kBendTableMinMm = 1.0;
// The check square keeps this far from the pattern, the names and the overlap strips (whose
// alignment crosses reach 9 mm into the window).
constexpr double kSquareClearanceMm = 3;
// Step of the search for a free place for the check square: finer buys nothing a fitter sees.
constexpr double kSquareSearchStepMm = 5;
// The overview page on a roll: the roll's width and the height of an A4 landscape page.
constexpr double kRollOverviewHeightMm = 210;

const QColor kOutlineColour(0, 0, 0);
const QColor kGeneratorColour(120, 120, 120);
const QColor kMarkColour(200, 0, 200);
const QColor kGuideColour(170, 170, 170);
// The check square alone is drawn in pure blue, so that it can be found on a rendered page.
const QColor kCheckSquareColour(0, 0, 255);

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Mm2(double v) { return Q(FormatFixed(v, 9, 2)); }

// ---- What the template draws, converted once from the pattern. Everything below uses only this.

struct TemplatePoint {
    PlanePoint at;
    PlanePoint outward;  // unit vector away from the pattern along the point's generator
    std::string name;
};

// A marking line's number: a bend line's beside its middle, a match mark's at its inner end.
struct TemplateMarkLabel {
    std::string text;
    PlanePoint from;  // the line; for a match mark from the joint edge inwards
    PlanePoint to;
    bool atEnd = false;  // a match mark: the number goes by `to`
    std::size_t line = 0;  // its line in TemplateGeometry::marks
};

struct TemplateGeometry {
    Polyline outline;             // closed cut outline
    std::vector<Polyline> marks;  // open marking lines inside it (bend lines, generators, match marks)
    std::vector<TemplateMarkLabel> markLabels;
    std::vector<TemplatePoint> points;
    PlaneBox bounds;              // of the outline
};

struct OverviewTexts {
    int N = 0;
    QString inputs;
    std::vector<QString> lengths;  // L1 .. L13
    std::vector<QString> sizes;    // chords, the 12-division size, the cut size, the blank
    std::vector<QString> accuracy;
    std::vector<QString> bendAngles;  // "Г1–Г2: 3.45°", one per neighbouring pair
    std::vector<QString> bendNote;    // instead of the table, when there are no bend lines
};

// A plate the template draws. The one-piece pattern's has its 26 named points in the order
// 0..12, A..A12, so that point k and point 13 + k end the same generator; the plates of a
// divided pattern have the ones on their edges, their bend lines and their match marks.
const Plate& PlateToDraw(const Pattern& pattern, std::size_t index = 0) {
    if (index >= pattern.plates.size() || pattern.plates[index].outline.size() < 3 ||
        (!pattern.divided && pattern.plates[index].points.size() != 26))
        throw OutputError("no pattern to draw");
    return pattern.plates[index];
}

// A quarter turn counterclockwise: how the pattern lies across a roll when turned.
PlanePoint Turn(PlanePoint p) { return {-p.y, p.x}; }
PlaneBox Turn(const PlaneBox& b) { return {-b.top, -b.bottom, b.left, b.right}; }

TemplateGeometry DescribeGeometry(const Pattern& pattern, bool rotated, std::size_t index) {
    const Plate& plate = PlateToDraw(pattern, index);
    const auto place = [rotated](PlanePoint p) { return rotated ? Turn(p) : p; };
    TemplateGeometry g;
    for (const PlanePoint& p : plate.outline) g.outline.push_back(place(p));
    for (const Mark& mark : plate.marks) {
        g.marks.push_back({place(mark.from), place(mark.to)});
        if ((mark.kind == MarkKind::BendLine || mark.kind == MarkKind::MatchMark) && !mark.label.empty())
            g.markLabels.push_back(
                {mark.label, place(mark.from), place(mark.to), mark.kind == MarkKind::MatchMark, g.marks.size() - 1});
    }
    for (std::size_t k = 0; k < 13 && plate.points.size() == 26; ++k) {
        const NamedPoint& lowerPoint = plate.points[k];
        const NamedPoint& upperPoint = plate.points[13 + k];
        const PlanePoint lower = place(lowerPoint.at);
        const PlanePoint upper = place(upperPoint.at);
        const double length = Distance(lower, upper);
        const PlanePoint up = length > 0 ? PlanePoint{(upper.x - lower.x) / length, (upper.y - lower.y) / length}
                                         : PlanePoint{0, 1};
        g.points.push_back({lower, {-up.x, -up.y}, lowerPoint.name});
        g.points.push_back({upper, up, upperPoint.name});
    }
    // A plate of a divided pattern has the named points on its edges: each name goes outward,
    // away from the middle of the plate.
    if (plate.points.size() != 26) {
        const PlaneBox box = BoundingBox(g.outline);
        const PlanePoint middle{(box.left + box.right) / 2, (box.bottom + box.top) / 2};
        for (const NamedPoint& point : plate.points) {
            const PlanePoint at = place(point.at);
            const double length = Distance(at, middle);
            const PlanePoint out = length > 0 ? PlanePoint{(at.x - middle.x) / length, (at.y - middle.y) / length}
                                              : PlanePoint{0, 1};
            g.points.push_back({at, out, point.name});
        }
    }
    g.bounds = BoundingBox(g.outline);
    return g;
}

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
        QStringLiteral("габарит по резу = %1").arg(SizeText(pattern.cutSize)),
        QStringLiteral("заготовка к заказу = %1").arg(SizeText(pattern.blankSize)),
        QStringLiteral("(габарит по резу, округленный вверх до %1 мм)").arg(kBlankRoundingMm, 0, 'f', 0),
    };
    for (const std::string& line : AccuracyLines(pattern)) t.accuracy.push_back(Q(line));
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

// ---- Plane tests of the layout.

PlaneBox Grown(const PlaneBox& b, double d) { return {b.left - d, b.right + d, b.bottom - d, b.top + d}; }
bool Contains(const PlaneBox& outer, const PlaneBox& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}
bool Contains(const PlaneBox& b, PlanePoint p) {
    return p.x >= b.left && p.x <= b.right && p.y >= b.bottom && p.y <= b.top;
}
bool Overlap(const PlaneBox& a, const PlaneBox& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}
PlaneBox MarkBox(PlanePoint p) { return Grown({p.x, p.x, p.y, p.y}, kPointRadiusMm); }

// Whether the segment ab meets the closed box (Liang-Barsky clipping of the parameter range).
bool SegmentMeetsBox(PlanePoint a, PlanePoint b, const PlaneBox& box) {
    double t0 = 0, t1 = 1;
    // Keeps the part of [t0, t1] where p t <= q.
    const auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return clip(-dx, a.x - box.left) && clip(dx, box.right - a.x) && clip(-dy, a.y - box.bottom) &&
           clip(dy, box.top - a.y);
}

// Even-odd test of p against the closed outline.
bool InsideOutline(PlanePoint p, const Polyline& closed) {
    bool inside = false;
    for (std::size_t i = 0, j = closed.size() - 1; i < closed.size(); j = i++) {
        const PlanePoint& a = closed[i];
        const PlanePoint& b = closed[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

using Edges = std::vector<std::pair<PlanePoint, PlanePoint>>;

Edges EdgesMeeting(const Polyline& closed, const PlaneBox& box) {
    Edges edges;
    for (std::size_t i = 0, j = closed.size() - 1; i < closed.size(); j = i++)
        if (SegmentMeetsBox(closed[j], closed[i], box)) edges.emplace_back(closed[j], closed[i]);
    return edges;
}

// Whether the box meets the region the outline bounds. near: the outline's edges that meet a
// box holding this one. With no edge meeting the box it lies wholly inside or wholly outside,
// and one corner tells which.
bool RegionMeetsBox(const Polyline& closed, const Edges& near, const PlaneBox& box) {
    for (const auto& [a, b] : near)
        if (SegmentMeetsBox(a, b, box)) return true;
    return InsideOutline({box.left, box.bottom}, closed);
}

// ---- Tiling.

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

double GridWidth(const TilePlan& plan) {
    return plan.columns * (plan.windowWidth - kTileOverlapMm) + kTileOverlapMm;
}
double GridHeight(const TilePlan& plan) {
    return plan.rows * (plan.windowHeight - kTileOverlapMm) + kTileOverlapMm;
}

// Counts the tiles over the box and centres their grid on it.
void GridOver(TilePlan& plan, const PlaneBox& box) {
    plan.columns = SheetsAlong(box.Width(), plan.windowWidth);
    plan.rows = SheetsAlong(box.Height(), plan.windowHeight);
    plan.gridLeft = box.left - (GridWidth(plan) - box.Width()) / 2;
    plan.gridTop = box.top + (GridHeight(plan) - box.Height()) / 2;
}

TilePlan PlanOnSheets(const PlaneBox& box, Paper paper, bool landscape) {
    const QSizeF size = QPageSize(PageSizeOf(paper)).size(QPageSize::Millimeter);
    TilePlan plan;
    plan.landscape = landscape;
    plan.pageWidth = landscape ? size.height() : size.width();
    plan.pageHeight = landscape ? size.width() : size.height();
    plan.windowLeft = kPageMarginMm;
    plan.windowTop = kPageMarginMm + kLabelBandMm;
    plan.windowWidth = plan.pageWidth - 2 * kPageMarginMm;
    plan.windowHeight = plan.pageHeight - 2 * kPageMarginMm - kLabelBandMm;
    GridOver(plan, box);
    return plan;
}

// Strips across the roll, each page as long as the pattern (up to kRollMaxPageMm).
TilePlan PlanOnRoll(const PlaneBox& unturned, double rollWidth, bool rotated) {
    const PlaneBox box = rotated ? Turn(unturned) : unturned;
    TilePlan plan;
    plan.rotated = rotated;
    plan.pageWidth = rollWidth;
    plan.windowLeft = kPageMarginMm;
    plan.windowTop = kPageMarginMm + kLabelBandMm;
    plan.windowWidth = rollWidth - 2 * kPageMarginMm;
    plan.windowHeight = std::min(box.Height(), kRollMaxPageMm - 2 * kPageMarginMm - kLabelBandMm);
    GridOver(plan, box);
    plan.pageHeight = plan.windowHeight + 2 * kPageMarginMm + kLabelBandMm;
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

// ---- Layout: which tiles are printed, where the names and the check squares go.

PlaneBox NameBox(PlanePoint centre, const std::string& name, double capMm) {
    const double halfWidth = static_cast<double>(name.size()) * kNameCharWidthEm * kEmPerCapHeight * capMm / 2;
    const double halfHeight = kNameLineEm * kEmPerCapHeight * capMm / 2;
    return {centre.x - halfWidth, centre.x + halfWidth, centre.y - halfHeight, centre.y + halfHeight};
}

// The centre of a name's box beside the point p in the direction d (a unit vector): the box's
// nearest side lies `gap` beyond the point's mark.
PlanePoint NameCentre(PlanePoint p, PlanePoint d, const std::string& name, double capMm, double markRadius,
                      double gap) {
    const PlaneBox box = NameBox({0, 0}, name, capMm);
    const double reach = std::abs(d.x) * box.right + std::abs(d.y) * box.top + markRadius + gap;
    return {p.x + d.x * reach, p.y + d.y * reach};
}

// Each name goes whole, with its point, inside one printed tile. Tried in order: along the
// point's generator away from the pattern, then turned further and further from it, each a
// little further off; first clear of the pattern and the other names, then, for a point with
// no such room, over the pattern's inside.
std::vector<PlacedLabel> PlaceLabels(const TemplateGeometry& g, const TilePlan& plan,
                                     const std::vector<TileIndex>& tiles) {
    constexpr double kPi = 3.14159265358979323846;
    const double turns[] = {0, 30, -30, 60, -60, 90, -90, 120, -120, 150, -150, 180};
    const double gaps[] = {kNameGapMm, kNameGapMm + 4, kNameGapMm + 10};
    std::vector<PlacedLabel> placed;
    for (const TemplatePoint& point : g.points) {
        std::optional<PlaneBox> chosen;
        for (int pass = 0; pass < 2 && !chosen; ++pass)
            for (double gap : gaps) {
                for (double degrees : turns) {
                    const double a = degrees * kPi / 180;
                    const PlanePoint d{point.outward.x * std::cos(a) - point.outward.y * std::sin(a),
                                       point.outward.x * std::sin(a) + point.outward.y * std::cos(a)};
                    const PlaneBox box =
                        NameBox(NameCentre(point.at, d, point.name, kNameHeightMm, kPointRadiusMm, gap),
                                point.name, kNameHeightMm);
                    const PlaneBox whole = Union(box, MarkBox(point.at));
                    const bool onATile = std::any_of(tiles.begin(), tiles.end(), [&](const TileIndex& t) {
                        return Contains(plan.TileWindow(t.row, t.column), whole);
                    });
                    if (!onATile) continue;
                    const bool clear = std::none_of(placed.begin(), placed.end(), [&](const PlacedLabel& l) {
                        return Overlap(Grown(l.box, 0.5), box);
                    }) && std::none_of(g.points.begin(), g.points.end(), [&](const TemplatePoint& q) {
                        return Overlap(MarkBox(q.at), box);
                    });
                    if (!clear) continue;
                    if (pass == 0 && RegionMeetsBox(g.outline, EdgesMeeting(g.outline, box), box)) continue;
                    chosen = box;
                    break;
                }
                if (chosen) break;
            }
        if (!chosen)  // no room on any tile: beside the point as before, whole on no sheet
            chosen = NameBox(NameCentre(point.at, point.outward, point.name, kNameHeightMm, kPointRadiusMm,
                                        kNameGapMm),
                             point.name, kNameHeightMm);
        placed.push_back({point.name, point.at, *chosen});
    }
    return placed;
}

// Whether the box lies wholly inside the pattern: no edge of the outline meets it and one
// corner is inside.
bool InsidePattern(const Polyline& closed, const PlaneBox& box) {
    return EdgesMeeting(closed, box).empty() && InsideOutline({box.left, box.bottom}, closed);
}

// Each number of a marking line goes beside its line, inside the pattern and whole inside one
// printed tile: a bend line's tried at its middle on either side, then further and further
// towards its ends; a match mark's beyond its inner end, then on either side of it. First clear
// of the names, the other numbers and the other lines, then of the names and numbers only.
std::vector<PlacedLabel> PlaceMarkLabels(const TemplateGeometry& g, const TilePlan& plan,
                                         const std::vector<TileIndex>& tiles, const std::vector<PlacedLabel>& names) {
    const double alongBend[] = {0.5, 0.45, 0.55, 0.4, 0.6, 0.35, 0.65, 0.3, 0.7, 0.25, 0.75, 0.2, 0.8};
    std::vector<PlacedLabel> placed;
    for (const TemplateMarkLabel& label : g.markLabels) {
        const double length = Distance(label.from, label.to);
        const PlanePoint dir = length > 0 ? PlanePoint{(label.to.x - label.from.x) / length, (label.to.y - label.from.y) / length}
                                          : PlanePoint{0, 1};
        const PlanePoint normal{-dir.y, dir.x};
        struct Try {
            double along;
            PlanePoint d;
        };
        std::vector<Try> tries;
        if (label.atEnd) {
            tries = {{1, dir}, {1, normal}, {1, {-normal.x, -normal.y}}};
        } else {
            for (double f : alongBend) {
                tries.push_back({f, normal});
                tries.push_back({f, {-normal.x, -normal.y}});
            }
        }
        const auto at = [&](double f) {
            return PlanePoint{label.from.x + f * (label.to.x - label.from.x), label.from.y + f * (label.to.y - label.from.y)};
        };
        std::optional<PlacedLabel> chosen;
        for (int pass = 0; pass < 2 && !chosen; ++pass)
            for (const Try& t : tries) {
                const PlanePoint p = at(t.along);
                const PlaneBox box = NameBox(NameCentre(p, t.d, label.text, kMarkLabelMm, 0, kMarkLabelGapMm),
                                             label.text, kMarkLabelMm);
                if (!InsidePattern(g.outline, box)) continue;
                if (!std::any_of(tiles.begin(), tiles.end(), [&](const TileIndex& tile) {
                        return Contains(plan.TileWindow(tile.row, tile.column), box);
                    }))
                    continue;
                const auto taken = [&](const PlacedLabel& l) { return Overlap(Grown(l.box, 0.3), box); };
                if (std::any_of(names.begin(), names.end(), taken) || std::any_of(placed.begin(), placed.end(), taken))
                    continue;
                if (std::any_of(g.points.begin(), g.points.end(), [&](const TemplatePoint& q) { return Overlap(MarkBox(q.at), box); }))
                    continue;
                bool crossesALine = false;
                for (std::size_t i = 0; pass == 0 && i < g.marks.size() && !crossesALine; ++i)
                    crossesALine = i != label.line && g.marks[i].size() == 2 && SegmentMeetsBox(g.marks[i][0], g.marks[i][1], box);
                if (crossesALine) continue;
                chosen = PlacedLabel{label.text, p, box};
                break;
            }
        if (!chosen) {  // no free room on any tile: at the middle, whole on no sheet perhaps
            const PlanePoint p = at(label.atEnd ? 1 : 0.5);
            chosen = PlacedLabel{label.text, p,
                                 NameBox(NameCentre(p, label.atEnd ? dir : normal, label.text, kMarkLabelMm, 0, kMarkLabelGapMm),
                                         label.text, kMarkLabelMm)};
        }
        placed.push_back(*chosen);
    }
    return placed;
}

// The place for the check square on a tile: clear of the pattern, its names and marks, and
// of the overlap strips, as near a corner of the tile as there is room; none when there is none.
std::optional<PlaneBox> PlaceSquare(const TemplateGeometry& g, const std::vector<PlacedLabel>& labels,
                                    const PlaneBox& window) {
    const PlaneBox inner = Grown(window, -(kTileOverlapMm + kSquareClearanceMm));
    const double side = kCheckSquareMm;
    if (inner.Width() < side || inner.Height() < side) return std::nullopt;
    const Edges near = EdgesMeeting(g.outline, window);
    // No edge on the tile: the tile lies wholly inside or wholly outside the pattern.
    if (near.empty() && InsideOutline({window.left, window.bottom}, g.outline)) return std::nullopt;
    std::vector<PlaneBox> taken;
    for (const PlacedLabel& l : labels)
        if (Overlap(l.box, window)) taken.push_back(l.box);
    for (const TemplatePoint& q : g.points)
        if (Contains(window, q.at)) taken.push_back(MarkBox(q.at));

    std::vector<double> xs, ys;
    for (double x = inner.left; x < inner.right - side; x += kSquareSearchStepMm) xs.push_back(x);
    xs.push_back(inner.right - side);
    for (double y = inner.bottom; y < inner.top - side; y += kSquareSearchStepMm) ys.push_back(y);
    ys.push_back(inner.top - side);
    std::vector<PlaneBox> candidates;
    for (double x : xs)
        for (double y : ys) candidates.push_back({x, x + side, y, y + side});
    // Nearest a corner first: there the square is easiest to find and least in the way.
    const auto cornerDistance = [&](const PlaneBox& b) {
        return std::min(b.left - inner.left, inner.right - b.right) +
               std::min(b.bottom - inner.bottom, inner.top - b.top);
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const PlaneBox& a, const PlaneBox& b) {
        return cornerDistance(a) < cornerDistance(b);
    });
    for (const PlaneBox& square : candidates) {
        const PlaneBox room = Grown(square, kSquareClearanceMm);
        if (std::any_of(taken.begin(), taken.end(), [&](const PlaneBox& t) { return Overlap(t, room); }))
            continue;
        if (RegionMeetsBox(g.outline, near, room)) continue;
        return square;
    }
    return std::nullopt;
}

struct FullLayout {
    TemplateLayout layout;
    TemplateGeometry geometry;
    std::string plateName;  // of a divided pattern's plate, for the sheets' headers
};

// Only for a plan of at most kMaxTemplateSheets tiles.
FullLayout LayOut(const Pattern& pattern, const TilePlan& plan, std::size_t index = 0) {
    FullLayout full;
    full.layout.plan = plan;
    full.geometry = DescribeGeometry(pattern, plan.rotated, index);
    if (pattern.divided) full.plateName = pattern.plates[index].name;
    const TemplateGeometry& g = full.geometry;
    full.layout.outline = g.outline;
    for (int r = 0; r < plan.rows; ++r)
        for (int c = 0; c < plan.columns; ++c) {
            const PlaneBox window = plan.TileWindow(r, c);
            if (RegionMeetsBox(g.outline, EdgesMeeting(g.outline, window), window))
                full.layout.tiles.push_back({r, c});
        }
    full.layout.labels = PlaceLabels(g, plan, full.layout.tiles);
    full.layout.markLabels = PlaceMarkLabels(g, plan, full.layout.tiles, full.layout.labels);
    for (const TileIndex& t : full.layout.tiles)
        full.layout.squares.push_back(PlaceSquare(g, full.layout.labels, plan.TileWindow(t.row, t.column)));
    return full;
}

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
    return QStringLiteral("Лист %1 из %2").arg(page).arg(pages);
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
            if (mark.kind == MarkKind::MatchMark)
                sheet.Text(map.Mm(mark.to), Q(mark.label), 1.5, Qt::AlignHCenter | Qt::AlignVCenter, kMarkColour);
        }
        std::vector<QPointF> outline;
        for (const PlanePoint& p : plate.outline) outline.push_back(map.Mm(p));
        sheet.Pen(kOutlineColour, 0.25);
        sheet.Polygon(outline, true);
        const PlaneBox& b = plate.bounds;
        const double cap = std::clamp(std::min(b.Width(), b.Height()) * map.scale / 6, 1.5, 4.0);
        sheet.Text(map.Mm({(b.left + b.right) / 2, (b.bottom + b.top) / 2}), QStringLiteral("лист %1").arg(k + 1), cap,
                   Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

void DrawOverview(Sheet& sheet, QSizeF page, const OverviewTexts& texts, const FullLayout& full,
                  Paper paper, int pages, const Pattern& pattern) {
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
                                   : QStringLiteral("листы: сетка %1 × %2 (ряды × столбцы)").arg(plan.rows).arg(plan.columns);
    sheets += QStringLiteral(", печатается %1, перекрытие %2 мм").arg(layout.tiles.size()).arg(Mm2(kTileOverlapMm));
    if (plan.rotated) sheets += QStringLiteral(", развертка повернута на 90°");
    const QString inputs = texts.inputs + QStringLiteral("; ") + sheets;
    sheet.Text({m, m + 11}, inputs, Fitted(sheet, inputs, 3, width));
    const QString legend = QStringLiteral(
        "Каждый лист подписан рядом (сверху вниз) и столбцом (слева направо) сетки; листы без части развертки не печатаются.");
    sheet.Text({m, m + 16}, legend, Fitted(sheet, legend, 2.5, width));

    // The reduced drawing above, its grid numbered outside it; the check square bottom right,
    // the tables bottom left.
    const QPointF square(page.width() - m - kCheckSquareMm, page.height() - m - kCheckSquareMm);
    // Left of and above the grid, for its row and column numbers and the names reaching out of it.
    constexpr double kNumberBandMm = 10;
    // The bend angles in a column of the square's width above it, beside the drawing.
    const bool bendColumn = !texts.bendAngles.empty() || !texts.bendNote.empty();
    const QRectF bends(QPointF(square.x(), m + 19), QPointF(page.width() - m, square.y() - 4));
    const QRectF drawing(QPointF(m + kNumberBandMm, m + 19 + kNumberBandMm),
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
        const double nameMm = std::max(1.2, std::min(kNameHeightMm, 0.9 * spacing / widest));
        DrawPattern(sheet, map, full.geometry, 0.25, kPointRadiusMm * nameMm / kNameHeightMm);
        // The numbers of the grid go outside both the grid and the names (page mm, y downwards).
        double topmost = map.Mm({0, plan.gridTop}).y();
        double leftmost = map.Mm({plan.gridLeft, 0}).x();
        for (const TemplatePoint& point : full.geometry.points) {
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
        const double numberMm = 2.2;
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
    for (std::size_t i = 0; i < texts.sizes.size(); ++i)
        sheet.Text({sizesLeft, y + line * static_cast<double>(i + 1)}, texts.sizes[i], sizesMm);

    y += line * 8 + 4;
    const double textWidth = square.x() - m - 5;
    // The report's lines are long; they are set smaller where the page is narrow.
    double accuracyMm = 2.5;
    for (const QString& text : texts.accuracy) accuracyMm = Fitted(sheet, text, accuracyMm, textWidth);
    // A divided pattern lists every plate: smaller lines where they would run off the page.
    if (!texts.accuracy.empty())
        accuracyMm = std::min(accuracyMm, (page.height() - m - y) / (2.0 * static_cast<double>(texts.accuracy.size())));
    for (const QString& text : texts.accuracy) {
        sheet.Text({m, y}, text, accuracyMm);
        y += accuracyMm * 2;
    }
    DrawCheckSquare(sheet, square);
}

void DrawTile(Sheet& sheet, const FullLayout& full, const std::vector<char>& printed, std::size_t index,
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
    QString header = PageLabel(page, pages) + (full.plateName.empty() ? QString() : QStringLiteral(" — ") + Q(full.plateName)) +
                     QStringLiteral(" — ряд %1 из %2, столбец %3 из %4")
                                                  .arg(tile.row + 1)
                                                  .arg(plan.rows)
                                                  .arg(tile.column + 1)
                                                  .arg(plan.columns);
    if (left || above) header += QStringLiteral("; обрезать по пунктиру, совместить кресты");
    const std::optional<PlaneBox>& square = layout.squares[index];
    if (!square) header += QStringLiteral("; квадрат 100 мм — на листе 1");
    sheet.Text({plan.windowLeft, kPageMarginMm + 7}, header, Fitted(sheet, header, 3, plan.windowWidth - mapWidth - 3));
    if (square) DrawCheckSquare(sheet, map.Mm({square->left, square->top}));
}

// ---- The forming page of a plate of a divided pattern.

// A divided pattern gets, after each plate's tiles, one page for the press brake and the rolls.
bool HasFormingPages(const Pattern& pattern) { return pattern.divided; }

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
    // "Г12" is about three cap heights wide.
    const double cap = std::clamp(0.9 * spacing / 3, 1.0, 3.0);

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
    for (std::size_t i = 0; i < bends.size(); ++i) {
        const QPointF from = map.Mm(bends[i]->from);
        const QPointF to = map.Mm(bends[i]->to);
        const QPointF end = i % 2 == 0 ? from : to;
        const QPointF other = i % 2 == 0 ? to : from;
        const QPointF along = end - other;
        const double length = std::hypot(along.x(), along.y());
        const QPointF out = length > 0 ? along / length : QPointF(0, -1);
        sheet.Text(end + out * (cap * 1.2), Q(bends[i]->label), cap, Qt::AlignHCenter | Qt::AlignVCenter, kMarkColour);
    }
    const double numberCap = std::clamp(std::min(b.Width(), b.Height()) * map.scale / 6, 2.0, 6.0);
    sheet.Text(map.Mm({(b.left + b.right) / 2, (b.bottom + b.top) / 2}), QStringLiteral("лист %1").arg(index + 1),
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
                const double shrink = box.width() / total;
                cap *= shrink;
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
    const QString label = PageLabel(pageNumber, pages) + QStringLiteral(": гибка листа %1").arg(index + 1);
    sheet.Text({page.width() - m, m + 5}, label, 3, Qt::AlignRight | Qt::AlignBottom);
    const QString title = QStringLiteral("Лист %1: %2").arg(index + 1).arg(Q(plate.name));
    sheet.Text({m, m + 5}, title, Fitted(sheet, title, 4, width - sheet.TextWidth(label, 3) - 5));
    const FormingTable& f = plate.forming;
    if (f.lines.empty()) {
        sheet.Text({m, m + 11}, QStringLiteral("На листе нет линий гиба."), 3);
        DrawPlateSmall(sheet, QRectF(QPointF(m, m + 14), QPointF(page.width() - m, page.height() - m)), plate, index);
        return;
    }
    const QString totals = QStringLiteral("Поворот всего %1°, радиус вальцовки от %2 до %3 мм")
                               .arg(Mm2(f.totalTurnDegrees), Mm2(f.smallestRadius), Mm2(f.largestRadius));
    sheet.Text({m, m + 11}, totals, Fitted(sheet, totals, 3, width));
    const QString legend = QStringLiteral(
        "Размеры в мм. Расстояния по кромкам — от первого угла листа (где кромка встречает первый стык) "
        "и шаг от предыдущей линии; угол гиба — угол удара на линии; R — радиус вальцовки у нижнего и верхнего конца.");
    sheet.Text({m, m + 16}, legend, Fitted(sheet, legend, 2.5, width));
    // The drawing on the left, the table beside it the whole height, as wide as it is at its full
    // size but leaving the drawing at least a third of the page. On a wide roll page the drawing
    // takes no more width than the plate's shape needs, and the table follows it.
    const double tableWidth = std::min(FormingTableWidth(sheet, f, kBendTableMm), width * 2 / 3);
    const PlaneBox& b = plate.bounds;
    const double drawingHeight = page.height() - m - (m + 19) - 2 * kPlateLabelRoomMm;
    const double drawingWidth = drawingHeight * b.Width() / b.Height() + 2 * kPlateLabelRoomMm;
    const double drawingRight = std::min(page.width() - m - tableWidth - 4, m + drawingWidth);
    const double tableLeft = drawingRight + 4;
    DrawPlateSmall(sheet, QRectF(QPointF(m, m + 19), QPointF(drawingRight, page.height() - m)), plate, index);
    DrawFormingTable(sheet, QRectF(QPointF(tableLeft, m + 20), QPointF(page.width() - m, page.height() - m)), f);
}

// The reason a plan of more than kMaxTemplateSheets tiles is refused. SheetsAlong caps each
// direction just above the limit, so a capped count is only a lower bound.
std::string TooManySheets(const TilePlan& plan) {
    const bool exact = plan.rows <= kMaxTemplateSheets && plan.columns <= kMaxTemplateSheets;
    return "the 1:1 template would need " + std::string(exact ? "" : "over ") + std::to_string(plan.TileCount()) +
           " sheets; at most " + std::to_string(kMaxTemplateSheets) + " are made";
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

// The tiling of one plate.
TilePlan PlanTilesOf(const Plate& plate, Paper paper) {
    const PlaneBox box = Grown(BoundingBox(plate.outline), kPatternPaddingMm);
    if (IsRoll(paper)) {
        const TilePlan along = PlanOnRoll(box, RollWidthMm(paper), false);
        const TilePlan across = PlanOnRoll(box, RollWidthMm(paper), true);
        const auto paperLength = [](const TilePlan& p) { return p.TileCount() * p.pageHeight; };
        const bool turn = across.TileCount() < along.TileCount() ||
                          (across.TileCount() == along.TileCount() && paperLength(across) < paperLength(along));
        return turn ? across : along;
    }
    const TilePlan portrait = PlanOnSheets(box, paper, false);
    const TilePlan landscape = PlanOnSheets(box, paper, true);
    return landscape.TileCount() < portrait.TileCount() ? landscape : portrait;
}

// Every plate's tiling, refused past kMaxTemplateSheets sheets in all: whole grids and the
// forming pages.
std::vector<TilePlan> PlansOfAll(const Pattern& pattern, Paper paper) {
    std::vector<TilePlan> plans;
    long long tiles = 0;
    for (std::size_t i = 0; i < pattern.plates.size(); ++i) {
        plans.push_back(PlanTilesOf(PlateToDraw(pattern, i), paper));
        tiles += plans.back().TileCount() + (HasFormingPages(pattern) ? 1 : 0);
    }
    if (tiles > kMaxTemplateSheets) {
        TilePlan all = plans.front();
        all.rows = 1;
        all.columns = static_cast<int>(std::min<long long>(tiles, kMaxTemplateSheets + 1));
        throw OutputError(TooManySheets(all));
    }
    return plans;
}

}  // namespace

TilePlan PlanTiles(const Pattern& pattern, Paper paper) { return PlanTilesOf(PlateToDraw(pattern), paper); }

TemplateLayout LayOutTemplate(const Pattern& pattern, Paper paper) {
    const TilePlan plan = PlanTiles(pattern, paper);
    if (plan.TileCount() > kMaxTemplateSheets) throw OutputError(TooManySheets(plan));
    return LayOut(pattern, plan).layout;
}

int TemplatePageCount(const Pattern& pattern, Paper paper) {
    int grids = 0;
    std::vector<TilePlan> plans;
    for (std::size_t i = 0; i < pattern.plates.size(); ++i) {
        plans.push_back(PlanTilesOf(PlateToDraw(pattern, i), paper));
        grids = std::min(grids + plans.back().TileCount() + (HasFormingPages(pattern) ? 1 : 0), kMaxTemplateSheets + 1);
    }
    if (grids > kMaxTemplateSheets) return 1 + grids;
    int pages = 1;
    for (std::size_t i = 0; i < plans.size(); ++i)
        pages += static_cast<int>(LayOut(pattern, plans[i], i).layout.tiles.size()) + (HasFormingPages(pattern) ? 1 : 0);
    return pages;
}

QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper) {
    // Plate by plate: each tiled on its own; the overview shows the first and lists them all.
    const std::vector<TilePlan> plans = PlansOfAll(pattern, paper);
    std::vector<FullLayout> fulls;
    std::vector<std::vector<char>> printed;
    int pages = 1;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        fulls.push_back(LayOut(pattern, plans[i], i));
        printed.push_back(Printed(fulls.back().layout));
        pages += static_cast<int>(fulls.back().layout.tiles.size()) + (HasFormingPages(pattern) ? 1 : 0);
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
                     pattern);
        int page = 2;
        for (std::size_t p = 0; p < fulls.size(); ++p) {
            const TilePlan& plan = plans[p];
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

#include "sheet/tiling.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/accuracy.h"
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
    for (Paper paper : kPapers)
        if (PaperName(paper) == name) return paper;
    return std::nullopt;
}

PlaneSize SheetSizeMm(Paper paper) {
    // ISO 216: A3 is two A4 sheets side by side.
    switch (paper) {
    case Paper::A4: return {210, 297};
    case Paper::A3: return {297, 420};
    case Paper::Roll610:
    case Paper::Roll914:
    case Paper::Roll1067: break;
    }
    return {RollWidthMm(paper), 0};
}

std::string_view PaperName(Paper paper) {
    switch (paper) {
    case Paper::A4: return "A4";
    case Paper::A3: return "A3";
    case Paper::Roll610: return "roll610";
    case Paper::Roll914: return "roll914";
    case Paper::Roll1067: return "roll1067";
    }
    return {};
}

std::string PaperNamesText() {
    std::string text;
    for (std::size_t i = 0; i < kPapers.size(); ++i) {
        if (i > 0) text += i + 1 == kPapers.size() ? " or " : ", ";
        text += PaperName(kPapers[i]);
    }
    return text;
}

// The rounded-up width per character stands for the font (see kNameCharWidthEm). A letter
// outside ASCII, such as the Г of a bend line's number, is two bytes of UTF-8 and so gets twice
// the room, more than it needs.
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

PlaneBox MarkBox(PlanePoint p) {
    return {p.x - kPointRadiusMm, p.x + kPointRadiusMm, p.y - kPointRadiusMm, p.y + kPointRadiusMm};
}

bool Contains(const PlaneBox& outer, const PlaneBox& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

const Plate& PlateToDraw(const Pattern& pattern, std::size_t index) {
    if (index >= pattern.plates.size() || pattern.plates[index].outline.size() < 3 ||
        (!pattern.divided && pattern.plates[index].points.size() != 26))
        throw OutputError("no pattern to draw");
    return pattern.plates[index];
}

bool HasFormingPages(const Pattern& pattern) { return pattern.divided; }

namespace {

// Room around the outline for the point names and the marks of the division points.
constexpr double kPatternPaddingMm = 15;
// The check square keeps this far from the pattern, the names and the overlap strips (whose
// alignment crosses reach 9 mm into the window).
constexpr double kSquareClearanceMm = 3;
// Step of the search for a free place for the check square: finer buys nothing a fitter sees.
constexpr double kSquareSearchStepMm = 5;

// A quarter turn counterclockwise: how the pattern lies across a roll when turned.
PlanePoint Turn(PlanePoint p) { return {-p.y, p.x}; }
PlaneBox Turn(const PlaneBox& b) { return {-b.top, -b.bottom, b.left, b.right}; }

// The plate as its sheets show it, turned a quarter where the plan lies across a roll; each
// named point with the way its name goes.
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

// ---- Plane tests of the layout.

PlaneBox Grown(const PlaneBox& b, double d) { return {b.left - d, b.right + d, b.bottom - d, b.top + d}; }
bool Contains(const PlaneBox& b, PlanePoint p) {
    return p.x >= b.left && p.x <= b.right && p.y >= b.bottom && p.y <= b.top;
}
bool Overlap(const PlaneBox& a, const PlaneBox& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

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
    return InsideClosed({box.left, box.bottom}, closed);
}

// ---- Tiling.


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
    const PlaneSize size = SheetSizeMm(paper);
    TilePlan plan;
    plan.landscape = landscape;
    plan.pageWidth = landscape ? size.height : size.width;
    plan.pageHeight = landscape ? size.width : size.height;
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

// ---- Layout: which tiles are printed, where the names and the check squares go.

// Each name goes whole, with its point, inside one printed tile. Tried in order: along the
// point's generator away from the pattern, then turned further and further from it, each a
// little further off; first clear of the pattern and the other names, then, for a point with
// no such room, over the pattern's inside.
std::vector<PlacedLabel> PlaceLabels(const TemplateGeometry& g, const TilePlan& plan,
                                     const std::vector<TileIndex>& tiles) {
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
    return EdgesMeeting(closed, box).empty() && InsideClosed({box.left, box.bottom}, closed);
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
    if (near.empty() && InsideClosed({window.left, window.bottom}, g.outline)) return std::nullopt;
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

// The tiles of the grid that hold part of the outline, row by row.
std::vector<TileIndex> PrintedTiles(const Polyline& outline, const TilePlan& plan) {
    std::vector<TileIndex> tiles;
    for (int r = 0; r < plan.rows; ++r)
        for (int c = 0; c < plan.columns; ++c) {
            const PlaneBox window = plan.TileWindow(r, c);
            if (RegionMeetsBox(outline, EdgesMeeting(outline, window), window)) tiles.push_back({r, c});
        }
    return tiles;
}

// Only for a plan of at most kMaxTemplateSheets tiles.
PlateSheets LayOut(const Pattern& pattern, const TilePlan& plan, std::size_t index = 0) {
    PlateSheets full;
    full.layout.plan = plan;
    full.geometry = DescribeGeometry(pattern, plan.rotated, index);
    if (pattern.divided) full.plateName = pattern.plates[index].name;
    const TemplateGeometry& g = full.geometry;
    full.layout.outline = g.outline;
    full.layout.tiles = PrintedTiles(g.outline, plan);
    full.layout.labels = PlaceLabels(g, plan, full.layout.tiles);
    full.layout.markLabels = PlaceMarkLabels(g, plan, full.layout.tiles, full.layout.labels);
    for (const TileIndex& t : full.layout.tiles)
        full.layout.squares.push_back(PlaceSquare(g, full.layout.labels, plan.TileWindow(t.row, t.column)));
    return full;
}

// The reason a plan of more than kMaxTemplateSheets tiles is refused. SheetsAlong caps each
// direction just above the limit, so a capped count is only a lower bound.
std::string TooManySheets(const TilePlan& plan) {
    const bool exact = plan.rows <= kMaxTemplateSheets && plan.columns <= kMaxTemplateSheets;
    return "the 1:1 template would need " + std::string(exact ? "" : "over ") + std::to_string(plan.TileCount()) +
           " sheets; at most " + std::to_string(kMaxTemplateSheets) + " are made";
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

PlaneSize OverviewPageMm(Paper paper) {
    if (IsRoll(paper)) return {RollWidthMm(paper), kRollOverviewHeightMm};
    const PlaneSize portrait = SheetSizeMm(paper);
    return {portrait.height, portrait.width};
}

double OverviewReportTopMm(Paper paper) {
    // Below the check square's top: the lengths table (eight lines of 5 mm and 4 mm before and
    // after it) comes first.
    return OverviewPageMm(paper).height - kPageMarginMm - kCheckSquareMm + 4 + 5 * 8 + 4;
}

namespace {

ReportRoom RoomOf(double width, double top, double bottom) {
    ReportRoom room;
    room.characters = static_cast<int>(std::floor(width / kReportCharMm));
    // A line is set with its baseline at top + k * kReportLineMm, k from 0.
    room.lines = bottom >= top ? static_cast<int>(std::floor((bottom - top) / kReportLineMm)) + 1 : 0;
    return room;
}

// UTF-8 characters, not bytes.
std::size_t Characters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The line broken at blanks into pieces of at most `width` characters, the pieces after the
// first indented by two blanks; a word longer than a piece is cut where the piece ends.
std::vector<std::string> Wrapped(const std::string& line, int width) {
    const std::size_t room = static_cast<std::size_t>(std::max(width, 8));
    std::vector<std::string> pieces;
    std::string rest = line;
    std::string indent;
    while (Characters(indent + rest) > room) {
        const std::string whole = indent + rest;
        // The byte where character `room` ends.
        std::size_t end = 0;
        for (std::size_t chars = 0; end < whole.size(); ++end) {
            if ((static_cast<unsigned char>(whole[end]) & 0xC0) != 0x80) {
                if (chars == room) break;
                ++chars;
            }
        }
        std::size_t cut = whole.rfind(' ', end);
        if (cut == std::string::npos || cut <= indent.size()) cut = end;
        pieces.push_back(whole.substr(0, cut));
        rest = whole.substr(cut);
        rest.erase(0, rest.find_first_not_of(' '));
        indent = "  ";
        if (rest.empty()) break;
    }
    if (!rest.empty() || pieces.empty()) pieces.push_back(indent + rest);
    return pieces;
}

}  // namespace

ReportRoom OverviewReportRoom(Paper paper) {
    const PlaneSize page = OverviewPageMm(paper);
    return RoomOf(page.width - 2 * kPageMarginMm - kCheckSquareMm - 5, OverviewReportTopMm(paper),
                  page.height - kPageMarginMm);
}

ReportRoom ReportPageRoom(Paper paper) {
    const PlaneSize page = OverviewPageMm(paper);
    return RoomOf(page.width - 2 * kPageMarginMm, kReportPageTopMm, page.height - kPageMarginMm);
}

ReportFlow FlowReport(const Pattern& pattern, Paper paper) {
    ReportFlow flow;
    const ReportRoom below = OverviewReportRoom(paper), own = ReportPageRoom(paper);
    const std::vector<std::string> report = AccuracyLines(pattern);
    std::size_t wrappedBelow = 0;
    for (const std::string& line : report) wrappedBelow += Wrapped(line, below.characters).size();
    // When the report runs on, its last line on the overview says where.
    const std::size_t room = static_cast<std::size_t>(
        std::max(0, static_cast<int>(wrappedBelow) > below.lines ? below.lines - 1 : below.lines));
    // Whole lines of the report under the drawing, wrapped to its width; the first that does
    // not fit there, and all after it, on pages of their own, wrapped to the page's width.
    std::size_t i = 0;
    for (; i < report.size(); ++i) {
        std::vector<std::string> pieces = Wrapped(report[i], below.characters);
        if (flow.onOverview.size() + pieces.size() > room) break;
        for (std::string& piece : pieces) flow.onOverview.push_back(std::move(piece));
    }
    std::vector<std::string> rest;
    for (; i < report.size(); ++i)
        for (std::string& piece : Wrapped(report[i], own.characters)) rest.push_back(std::move(piece));
    for (std::size_t k = 0; k < rest.size();) {
        if (own.lines <= 0) break;
        std::vector<std::string>& page = flow.pages.emplace_back();
        while (k < rest.size() && static_cast<int>(page.size()) < own.lines) page.push_back(rest[k++]);
    }
    return flow;
}

int TemplatePageCount(const Pattern& pattern, Paper paper) {
    int grids = 0;
    std::vector<TilePlan> plans;
    for (std::size_t i = 0; i < pattern.plates.size(); ++i) {
        plans.push_back(PlanTilesOf(PlateToDraw(pattern, i), paper));
        grids = std::min(grids + plans.back().TileCount() + (HasFormingPages(pattern) ? 1 : 0), kMaxTemplateSheets + 1);
    }
    if (grids > kMaxTemplateSheets) return 1 + grids;
    int pages = 1 + static_cast<int>(FlowReport(pattern, paper).pages.size());
    for (std::size_t i = 0; i < plans.size(); ++i)
        // Which tiles are printed depends on the outline alone (turned as the plan lies), not
        // on where the names go.
        pages += static_cast<int>(PrintedTiles(DescribeGeometry(pattern, plans[i].rotated, i).outline, plans[i]).size()) +
                 (HasFormingPages(pattern) ? 1 : 0);
    return pages;
}

std::vector<PlateSheets> LayOutPlates(const Pattern& pattern, Paper paper) {
    const std::vector<TilePlan> plans = PlansOfAll(pattern, paper);
    std::vector<PlateSheets> sheets;
    for (std::size_t i = 0; i < plans.size(); ++i) sheets.push_back(LayOut(pattern, plans[i], i));
    return sheets;
}

}  // namespace zem

#include "pattern/nesting.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <tuple>

#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Arcs of the grown shapes are drawn with this many points to the circle.
constexpr int kCirclePoints = 32;
// The grown shapes are thinned to this, mm: a curved band keeps a few dozen points instead of
// hundreds, which is what makes trying many positions cheap. The shape is grown by as much
// first, so the thinned shape still holds the plate and half the gap.
constexpr double kThinning = 0.5;
// Besides the four quarter turns of its smallest blank, each plate is tried turned a few steps
// either way: bands of a strake interlock best a little off their blank.
struct AngleSteps {
    double step;  // radians
    int steps;    // either way
};
// Two shapes this close along the direction of motion already touch, mm.
constexpr double kTouch = 1e-7;
// A plate's outline may reach this far past the usable rectangle of a sheet, mm. The check of
// whether a plate fits a sheet at all takes its rectangle up to 2 kFitTouchMm over the usable
// size at the angle it finds; turned to that angle here, its box is recomputed and set against
// the edge, each with a rounding of its own (some 1e-12 mm): with a tighter bound the plates
// that fit at the very edge of their angles, as a strake seam set as high as its plates fit
// makes them, went on no sheet at all.
constexpr double kEdgeTouch = 5 * kFitTouchMm;

PlanePoint Turn(PlanePoint p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// A plate at one angle, in the working frame, before its shift: the plate's own outline box
// (which must keep the edge gap) and its shape grown by half the gap between plates (which
// must not overlap another plate's).
struct Pose {
    double angle = 0;
    PlaneBox outlineBox;
    Polyline shape;  // closed: the first point repeated
    PlaneBox shapeBox;
    // The shape's points sorted across each motion (SortAcross), made once: shifted, a sorted
    // run stays sorted, since rounding a sum never reverses the order of two terms, and the
    // room found does not depend on the order of points of equal place across.
    std::vector<PlanePoint> acrossDown, acrossLeft;
    std::vector<PlaneBox> runs;  // RunBoxes(shape)
};

// The points of a ring as (across, along) the direction of motion, sorted across: the points
// a crossing edge can meet are then a run of them, found by bisection.
using Sorted = std::vector<PlanePoint>;
void SortAcross(const Polyline& ring, bool down, Sorted& out) {
    out.clear();
    for (const PlanePoint& p : ring) out.push_back(down ? PlanePoint{p.x, p.y} : PlanePoint{p.y, p.x});
    std::sort(out.begin(), out.end(), [](PlanePoint a, PlanePoint b) { return a.x < b.x; });
}

struct Placed {
    Polyline shape;
    PlaneBox box;
    Sorted acrossDown, acrossLeft;  // the shape's points sorted across each motion
    std::vector<PlaneBox> runs;     // RunBoxes(shape)
};

PlaneBox Shifted(PlaneBox box, PlanePoint d) { return {box.left + d.x, box.right + d.x, box.bottom + d.y, box.top + d.y}; }

// How far `moving` can go down (along -y), or left (along -x), before it touches `fixed`;
// infinite when it passes by. Both are closed rings whose interiors do not overlap, each
// given also sorted across the motion. Contact first comes where a vertex of one meets an
// edge of the other, so the room is the shortest ray from any vertex of one to an edge of the
// other, in the direction of the motion.
// `room` is the room already found among other shapes: an edge too far ahead to come closer
// than that is passed over.
// The edges of a ring are looked at in runs of kRunEdges, each with the box of its points: a
// run whose box is passed by, or too far ahead, is passed over whole, as each of its edges
// would be (the tests below on an edge's ends hold for the box's sides a fortiori, rounding
// being monotone). The boxes of a shifted ring are its own boxes shifted, for the same reason.
constexpr std::size_t kRunEdges = 16;

std::vector<PlaneBox> RunBoxes(const Polyline& ring) {
    std::vector<PlaneBox> boxes;
    for (std::size_t j = 0; j + 1 < ring.size(); j += kRunEdges) {
        const std::size_t end = std::min(j + kRunEdges, ring.size() - 1);
        boxes.push_back(BoundingBox(Polyline(ring.begin() + static_cast<std::ptrdiff_t>(j),
                                             ring.begin() + static_cast<std::ptrdiff_t>(end) + 1)));
    }
    return boxes;
}

// A ring as Room looks at it: its points (already where they are), its points sorted across
// the motion, the box of its points where they are, and its run boxes, which are to be
// shifted by `shift` first.
struct RoomRing {
    const Polyline& points;
    const Sorted& sorted;
    PlaneBox box;
    const std::vector<PlaneBox>& runs;
    PlanePoint shift;
};

// The shortest ray from a vertex of `source` to an edge of `ring` along the motion (sign +1: the
// source moves, -1: the ring does), if shorter than `room`. The direction is a template argument
// so that the innermost loops, which take most of a nesting's time, carry no branch on it.
template <bool down, int sign>
double Rays(const RoomRing& source, const RoomRing& ring, double room) {
    constexpr double kSign = sign;
    const auto across = [](PlanePoint p) { return down ? p.x : p.y; };
    const auto along = [](PlanePoint p) { return down ? p.y : p.x; };
    const Sorted& from = source.sorted;
    if (from.empty()) return room;
    const Polyline& to = ring.points;
    const double first = from.front().x, last = from.back().x;
    // Every ray starts at least this far along (sign +1) or at most (sign -1): the side of
    // the source's box, the least (greatest) of the same values.
    const double nearest = sign > 0 ? (down ? source.box.bottom : source.box.left)
                                    : (down ? source.box.top : source.box.right);
    for (std::size_t run = 0; run < ring.runs.size(); ++run) {
        if (room <= 0) return room;  // touching already: nothing comes closer
        const PlaneBox box = Shifted(ring.runs[run], ring.shift);
        if ((down ? box.right : box.top) < first || (down ? box.left : box.bottom) > last) continue;
        if ((sign > 0 ? nearest - (down ? box.top : box.right) : (down ? box.bottom : box.left) - nearest) >= room)
            continue;
        const std::size_t end = std::min((run + 1) * kRunEdges, to.size() - 1);
        for (std::size_t j = run * kRunEdges; j < end; ++j) {
            const double a0 = across(to[j]), a1 = across(to[j + 1]);
            if (a0 == a1) continue;  // an edge along the motion is met at its ends
            const double lo = std::min(a0, a1), hi = std::max(a0, a1);
            if (hi < first || lo > last) continue;  // no point of the other shape across from it
            const double e0 = along(to[j]), e1 = along(to[j + 1]);
            if ((sign > 0 ? nearest - std::max(e0, e1) : std::min(e0, e1) - nearest) >= room) continue;
            const double slope = (e1 - e0) / (a1 - a0);
            auto p = std::lower_bound(from.begin(), from.end(), lo, [](PlanePoint q, double v) { return q.x < v; });
            for (; p != from.end() && p->x <= hi; ++p) {
                const double gap = kSign * (p->y - (e0 + (p->x - a0) * slope));
                if (gap >= -kTouch) room = std::min(room, std::max(gap, 0.0));
            }
        }
    }
    return room;
}

template <bool down>
double Room(const RoomRing& moving, const RoomRing& fixed, double room = kInfinity) {
    room = Rays<down, 1>(moving, fixed, room);
    return room <= 0 ? room : Rays<down, -1>(fixed, moving, room);
}

// The usable rectangle of a sheet in the working frame, where x runs along the long side:
// the plates drop across the sheet onto its long edge and fill it in rows along it.
struct Bin {
    double length = 0, width = 0;  // of the sheet
    double gap = 0;                // from the edges
    double Left() const { return gap; }
    double Right() const { return length - gap; }
    double Bottom() const { return gap; }
    double Top() const { return width - gap; }
};

struct Sheet {
    std::vector<Placed> placed;
    double shapeArea = 0;
};

// The smaller score is better: the top of the plate first (rows build up from the sheet's long
// edge), then its left side.
struct Score {
    double top = std::numeric_limits<double>::infinity();
    double left = std::numeric_limits<double>::infinity();
    bool operator<(const Score& o) const {
        if (top < o.top - 1e-6) return true;
        if (top > o.top + 1e-6) return false;
        return left < o.left - 1e-6;
    }
};

class Nester {
public:
    explicit Nester(const Bin& bin) : bin_(bin) {}

    // Where the pose goes on the sheet, as the shift of its working frame, lowest first, then
    // leftmost; nothing when it does not go on or goes no better than bestScore_, which it
    // then lowers: called for every pose of a plate, the last position returned is the best.
    std::optional<PlanePoint> BestPosition(const Pose& pose, const Sheet& sheet) {
        const PlaneBox& ob = pose.outlineBox;
        if (ob.Width() > bin_.Right() - bin_.Left() + kEdgeTouch || ob.Height() > bin_.Top() - bin_.Bottom() + kEdgeTouch)
            return std::nullopt;
        // Even on the sheet's edge its top would be higher than that of a position found.
        if (bin_.Bottom() + ob.Height() > bestScore_.top + 1e-6) return std::nullopt;
        const double minX = bin_.Left() - ob.left, maxX = bin_.Right() - ob.right;
        std::vector<double> xs{minX, maxX};
        for (const Placed& p : sheet.placed) {
            for (const double d : {p.box.right - pose.shapeBox.left, p.box.left - pose.shapeBox.left,
                                   p.box.left - pose.shapeBox.right, p.box.right - pose.shapeBox.right})
                xs.push_back(std::clamp(d, minX, maxX));
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::optional<PlanePoint> best;
        for (const double x : xs) {
            const std::optional<PlanePoint> at = Settle(pose, x, sheet);
            if (!at) continue;
            const PlaneBox box = Shifted(ob, *at);
            const Score score{box.top, box.left};
            if (score < bestScore_) {
                bestScore_ = score;
                best = at;
            }
        }
        return best;
    }

    // The best score BestPosition found, reset by the caller for each plate.
    Score bestScore_;

private:
    // Dropped from above at shift x, then slid left and dropped again while it moves.
    std::optional<PlanePoint> Settle(const Pose& pose, double x, const Sheet& sheet) {
        const PlaneBox& ob = pose.outlineBox;
        double top = bin_.Top();
        for (const Placed& p : sheet.placed) top = std::max(top, p.box.top);
        PlanePoint d{x, top - pose.shapeBox.bottom + 1};
        d.y = std::max(d.y, bin_.Top() - ob.top);
        for (int pass = 0; pass < 4; ++pass) {
            const double fall = std::min(Move(pose, d, sheet, true), ob.bottom + d.y - bin_.Bottom());
            d.y -= fall;
            const double slide = std::min(Move(pose, d, sheet, false), ob.left + d.x - bin_.Left());
            d.x -= slide;
            if (fall < 0.01 && slide < 0.01) break;
        }
        const double drop = std::min(Move(pose, d, sheet, true), ob.bottom + d.y - bin_.Bottom());
        d.y -= drop;
        if (ob.top + d.y > bin_.Top() + kEdgeTouch) return std::nullopt;
        return d;
    }

    // The room below (or left of) the pose shifted by d among the placed shapes.
    double Move(const Pose& pose, PlanePoint d, const Sheet& sheet, bool down) {
        const PlaneBox box = Shifted(pose.shapeBox, d);
        double room = kInfinity;
        bool shifted = false;
        for (const Placed& p : sheet.placed) {
            if (room <= 0) break;  // touching one already
            const bool beside = down ? (p.box.right < box.left || p.box.left > box.right || p.box.bottom > box.top)
                                     : (p.box.top < box.bottom || p.box.bottom > box.top || p.box.left > box.right);
            if (beside) continue;
            const double ahead = down ? box.bottom - p.box.top : box.left - p.box.right;
            if (ahead >= room) continue;
            if (!shifted) {
                moving_.resize(pose.shape.size());
                for (std::size_t i = 0; i < pose.shape.size(); ++i)
                    moving_[i] = {pose.shape[i].x + d.x, pose.shape[i].y + d.y};
                const std::vector<PlanePoint>& sorted = down ? pose.acrossDown : pose.acrossLeft;
                const PlanePoint shift = down ? d : PlanePoint{d.y, d.x};
                movingSorted_.resize(sorted.size());
                for (std::size_t i = 0; i < sorted.size(); ++i)
                    movingSorted_[i] = {sorted[i].x + shift.x, sorted[i].y + shift.y};
                shifted = true;
            }
            const RoomRing movingRing{moving_, movingSorted_, box, pose.runs, d};
            const RoomRing fixedRing{p.shape, down ? p.acrossDown : p.acrossLeft, p.box, p.runs, {0, 0}};
            room = down ? Room<true>(movingRing, fixedRing, room) : Room<false>(movingRing, fixedRing, room);
        }
        return room;
    }

    Bin bin_;
    Polyline moving_;
    Sorted movingSorted_;
};

// The plate grown by r (its arcs drawn outside the true circle, so that it holds every point
// within r of the plate) and thinned by kThinning: a closed counterclockwise ring.
Polyline GrownShape(const Polyline& outline, double r) {
    namespace bg = geo::bg;
    const double grow = (r + kThinning) / std::cos(kPi / kCirclePoints) + 1e-3;
    geo::MultiPolygon grown;
    bg::buffer(geo::ToPolygon(outline), grown, bg::strategy::buffer::distance_symmetric<double>(grow),
               bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_round(kCirclePoints),
               bg::strategy::buffer::end_round(kCirclePoints), bg::strategy::buffer::point_circle(kCirclePoints));
    if (grown.empty()) throw std::invalid_argument("a plate outline that cannot be grown");
    const auto largest = std::max_element(grown.begin(), grown.end(), [](const geo::Polygon& a, const geo::Polygon& b) {
        return bg::area(a) < bg::area(b);
    });
    geo::Polygon thin;
    bg::simplify(*largest, thin, kThinning);
    return Polyline(thin.outer().begin(), thin.outer().end());
}

}  // namespace

PlanePoint Place(const PlatePlacement& placement, PlanePoint p) {
    const PlanePoint q = Turn(p, std::cos(placement.angle), std::sin(placement.angle));
    return {q.x + placement.shift.x, q.y + placement.shift.y};
}

Polyline Place(const PlatePlacement& placement, const Polyline& points) {
    Polyline placed;
    placed.reserve(points.size());
    for (const PlanePoint& p : points) placed.push_back(Place(placement, p));
    return placed;
}

int SheetsByArea(double plateArea, StockSheet sheet, double edgeGap) {
    const double usable = (sheet.width - 2 * edgeGap) * (sheet.height - 2 * edgeGap);
    return static_cast<int>(std::ceil(plateArea / usable - 1e-9));
}

namespace {

struct Plate {
    std::size_t index;
    std::size_t shape;  // which outline: the copies of one share it, and its poses
    double area;
    double shapeArea;
    double blankWidth;  // the shorter side of its smallest blank
    const std::vector<Pose>* poses = nullptr;
};

// Where each plate goes in the working frame, sheet by sheet.
struct Layout {
    int sheets = 0;
    std::vector<PlatePlacement> placements;
    bool allPlaced = true;
    bool gaveUp = false;  // stopped once it could no longer take fewer sheets than asked
};

// A sheet holding two plates or more keeps them, and merging (below) puts at most two lone
// plates on one sheet: however the rest goes, the layout ends on at least this many sheets.
int SheetsAtLeast(int shared, int alone) { return shared + (alone + 1) / 2; }

// The plates in the given order, each on the first sheet that takes it, at the lowest and then
// leftmost position of all its poses. Gives up once the layout, merged, cannot end on fewer
// than `fewerThan` sheets. Throws NestingCancelled when `stop` is requested, looked at before
// each plate, so that a front end waits for one plate's placing at most.
Layout Lay(const std::vector<Plate>& plates, std::size_t count, const Bin& bin, double reach,
           int fewerThan = std::numeric_limits<int>::max(), std::stop_token stop = {}) {
    // Every grown shape lies within the usable rectangle grown by its reach, and grown shapes
    // do not overlap: a sheet whose shapes already fill more than that has no room left.
    const double roomArea = (bin.Right() - bin.Left() + 2 * reach) * (bin.Top() - bin.Bottom() + 2 * reach);
    Nester nester(bin);
    Layout layout;
    layout.placements.resize(count);
    std::vector<Sheet> sheets;
    int shared = 0, alone = 0;  // sheets holding two plates or more, and one
    // Sheets only fill up, so a sheet that had no room for one copy of an outline has none for
    // the next: each copy is tried from the sheet that took the one before it.
    std::vector<std::size_t> firstTried;
    for (const Plate& plate : plates) firstTried.resize(std::max(firstTried.size(), plate.shape + 1), 0);
    for (const Plate& plate : plates) {
        if (stop.stop_requested()) throw NestingCancelled();
        if (SheetsAtLeast(shared, alone) >= fewerThan) {
            layout.gaveUp = true;
            break;
        }
        PlatePlacement& placement = layout.placements[plate.index];
        for (std::size_t k = firstTried[plate.shape]; k <= sheets.size(); ++k) {
            if (k == sheets.size()) sheets.emplace_back();
            Sheet& on = sheets[k];
            if (!on.placed.empty() && on.shapeArea + plate.shapeArea > roomArea) continue;
            std::optional<PlanePoint> best;
            const Pose* bestPose = nullptr;
            nester.bestScore_ = Score{};
            for (const Pose& pose : *plate.poses) {
                if (const std::optional<PlanePoint> at = nester.BestPosition(pose, on)) {
                    best = at;
                    bestPose = &pose;
                }
            }
            if (!best) {
                if (on.placed.empty()) {  // not even an empty sheet takes it
                    sheets.pop_back();
                    layout.allPlaced = false;
                    break;
                }
                continue;
            }
            Placed placed;
            for (const PlanePoint& p : bestPose->shape) placed.shape.push_back({p.x + best->x, p.y + best->y});
            placed.box = Shifted(bestPose->shapeBox, *best);
            SortAcross(placed.shape, true, placed.acrossDown);
            SortAcross(placed.shape, false, placed.acrossLeft);
            placed.runs = RunBoxes(placed.shape);
            on.placed.push_back(std::move(placed));
            on.shapeArea += plate.shapeArea;
            if (on.placed.size() == 1) ++alone;
            if (on.placed.size() == 2) {
                --alone;
                ++shared;
            }
            placement = {static_cast<int>(k), bestPose->angle, *best};
            firstTried[plate.shape] = k;
            break;
        }
    }
    layout.sheets = static_cast<int>(sheets.size());
    return layout;
}

// Two plates left alone on their sheets may still share one when the smaller goes on first: the
// larger was laid without knowing what would come.
Layout Merged(Layout best, const std::vector<Plate>& plates, std::size_t count, const Bin& bin, double reach) {
    for (bool merged = true; merged;) {
        merged = false;
        std::vector<std::vector<const Plate*>> on(static_cast<std::size_t>(best.sheets));
        for (const Plate& plate : plates)
            if (best.placements[plate.index].sheet >= 0)
                on[static_cast<std::size_t>(best.placements[plate.index].sheet)].push_back(&plate);
        for (std::size_t i = 0; i < on.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < on.size() && !merged; ++j) {
                if (on[i].size() != 1 || on[j].size() != 1) continue;
                const Layout pair = Lay({*on[j][0], *on[i][0]}, count, bin, reach);
                if (pair.sheets != 1 || !pair.allPlaced) continue;
                for (const Plate* plate : {on[i][0], on[j][0]}) {
                    best.placements[plate->index] = pair.placements[plate->index];
                    best.placements[plate->index].sheet = static_cast<int>(i);
                }
                for (PlatePlacement& p : best.placements)
                    if (p.sheet > static_cast<int>(j)) --p.sheet;
                --best.sheets;
                merged = true;
            }
        }
    }
    return best;
}

// The plate's poses: its outline and its grown shape turned.
std::vector<Pose> Poses(const Polyline& outline, const Polyline& shape, const TurnedRectangle& blank,
                        const SheetFit& fit, AngleSteps turns) {
    std::vector<Pose> poses;
    // The quarter turns of its blank, and of the rectangle in which it fits the sheet when
    // that lies otherwise (a plate that fits only a little askew), each a few steps either way.
    // A rectangle within half a step of the blank's turns still gets its own quarter turns,
    // without steps: a plate may fit the sheet in a narrower range of angles than a step, and
    // only at the angle the fit found is it sure to go on.
    struct Base {
        double angle;
        int steps;
    };
    std::vector<Base> bases{{-blank.angle, turns.steps}};
    if (fit.fits) {
        const double off = std::abs(std::remainder(fit.rectangle.angle - blank.angle, kPi / 2));
        if (off > turns.step / 2) bases.push_back({-fit.rectangle.angle, turns.steps});
        else if (off > 0) bases.push_back({-fit.rectangle.angle, 0});
    }
    for (const auto& [base, steps] : bases) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            for (int k = -steps; k <= steps; ++k) {
                Pose pose;
                pose.angle = base + quarter * kPi / 2 + k * turns.step;
                const double c = std::cos(pose.angle), s = std::sin(pose.angle);
                Polyline turned;
                for (const PlanePoint& p : outline) turned.push_back(Turn(p, c, s));
                pose.outlineBox = BoundingBox(turned);
                for (const PlanePoint& p : shape) pose.shape.push_back(Turn(p, c, s));
                pose.shapeBox = BoundingBox(pose.shape);
                SortAcross(pose.shape, true, pose.acrossDown);
                SortAcross(pose.shape, false, pose.acrossLeft);
                pose.runs = RunBoxes(pose.shape);
                poses.push_back(std::move(pose));
            }
        }
    }
    return poses;
}

// The nesting, or nothing when it would take `fewerThan` sheets or more: a layout that can no
// longer beat that is given up as soon as it shows, which spares most of the work of nesting
// a division that cannot beat the best found. Each outline is nested `copies` times; the
// placements run copy by copy, each copy's outlines in their order.
std::optional<Nesting> NestIfFewer(const std::vector<Polyline>& outlines, const std::vector<Polyline>& hulls,
                                   StockSheet sheet, double edgeGap, double plateGap, int fewerThan,
                                   std::stop_token stop, int copies = 1) {
    if (!(edgeGap >= 0) || !(plateGap >= 0) || !std::isfinite(edgeGap) || !std::isfinite(plateGap))
        throw std::invalid_argument("nesting gaps must be finite and not negative");
    if (!(2 * edgeGap < std::min(sheet.width, sheet.height)))
        throw std::invalid_argument("no room on the sheet inside its edge gap");
    Nesting nesting;
    nesting.sheet = sheet;
    nesting.edgeGap = edgeGap;
    nesting.plateGap = plateGap;

    const double half = plateGap / 2;
    const double reach = (half + kThinning) / std::cos(kPi / kCirclePoints) + 1e-3;
    std::vector<Plate> plates;
    std::vector<Polyline> shapes;
    std::vector<TurnedRectangle> blanks;
    std::vector<SheetFit> fits;
    double area = 0;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Polyline& outline = outlines[i];
        shapes.push_back(GrownShape(outline, half));
        const TurnedRectangle& blank = blanks.emplace_back(BlankRectangleOfHull(hulls[i]));
        fits.push_back(FitHullOnSheet(hulls[i], sheet, edgeGap));
        plates.push_back({i, i, geo::bg::area(geo::ToPolygon(outline)), std::abs(geo::bg::area(geo::ToPolygon(shapes[i]))),
                          std::min(blank.width, blank.height)});
        area += plates.back().area;
    }
    const std::size_t distinct = plates.size();
    for (int copy = 1; copy < copies; ++copy)
        for (std::size_t i = 0; i < distinct; ++i) {
            plates.push_back(plates[i]);
            plates.back().index = static_cast<std::size_t>(copy) * distinct + i;
            area += plates[i].area;
        }
    const std::size_t count = plates.size();
    const int byArea = SheetsByArea(area, sheet, edgeGap);

    // The plates drop across the sheet onto its long edge and build rows along it. (Dropping
    // them onto a short edge, or keeping the used box of a sheet smallest instead of the top
    // lowest, took as many sheets or more on the pieces measured.) The working frame is the
    // sheet's own, or turned a quarter from it: (x, y) of a turned frame is (width - y, x) on
    // the sheet.
    const bool turned = sheet.height > sheet.width;
    const Bin bin = turned ? Bin{sheet.height, sheet.width, edgeGap} : Bin{sheet.width, sheet.height, edgeGap};
    // The grown shapes never overlap and lie within the usable rectangle grown by their reach:
    // a tighter bound than the plates' own area when the gaps between many small plates add up.
    double shapeArea = 0;
    for (const Plate& plate : plates) shapeArea += plate.shapeArea;
    const double roomArea = (bin.Right() - bin.Left() + 2 * reach) * (bin.Top() - bin.Bottom() + 2 * reach);
    const int atLeast = std::max(byArea, static_cast<int>(std::ceil(shapeArea / roomArea - 1e-9)));
    if (atLeast >= fewerThan) return std::nullopt;

    // Two trials, the layout of fewer sheets kept (the first on a tie). Largest first: the
    // plates hardest to place go on empty sheets, the small ones fill in, each a little off
    // its blank. Then widest first, each turned further: the wide bands of a piece's lowest
    // strake then find the narrow ones whose curve they take, and two of them share a sheet
    // that each had alone. (Longest first, plates in several seeded random orders, or the
    // lowest centre of area instead of the lowest top, found no fewer sheets on the pieces
    // measured; finer steps over the same turn took as many sheets in twice the time.) The
    // second is given up once it cannot beat the first, and not tried when the first took no
    // more sheets than the plates' area needs.
    struct Trial {
        bool widestFirst;
        AngleSteps turns;
    };
    const Trial trials[] = {{false, {1.5 * kPi / 180, 2}}, {true, {5 * kPi / 180, 2}}};
    // Each outline's poses for each trial, made when first asked for and shared by its copies.
    std::vector<std::vector<std::vector<Pose>>> poses(std::size(trials));
    const auto posesOf = [&](std::size_t t) -> const std::vector<std::vector<Pose>>& {
        if (poses[t].empty())
            for (std::size_t i = 0; i < distinct; ++i)
                poses[t].push_back(Poses(outlines[i], shapes[i], blanks[i], fits[i], trials[t].turns));
        return poses[t];
    };
    // The better layout of the trials for these plates; nothing when each gave up at giveUpAt.
    const auto bestOf = [&](const std::vector<Plate>& some, int giveUpAt, int lowest) {
        std::optional<Layout> best;
        for (std::size_t t = 0; t < std::size(trials); ++t) {
            if (best && best->allPlaced) {
                if (best->sheets <= lowest) break;
                giveUpAt = std::min(giveUpAt, best->sheets);
            }
            const std::vector<std::vector<Pose>>& shapePoses = posesOf(t);
            std::vector<Plate> order = some;
            for (Plate& plate : order) plate.poses = &shapePoses[plate.shape];
            if (trials[t].widestFirst)
                std::stable_sort(order.begin(), order.end(),
                                 [](const Plate& a, const Plate& b) { return a.blankWidth > b.blankWidth; });
            else
                std::stable_sort(order.begin(), order.end(), [](const Plate& a, const Plate& b) { return a.area > b.area; });
            Layout laid = Lay(order, count, bin, reach, giveUpAt, stop);
            if (laid.gaveUp) continue;
            Layout layout = Merged(std::move(laid), order, count, bin, reach);
            if (!best || (layout.allPlaced && !best->allPlaced) ||
                (layout.allPlaced == best->allPlaced && layout.sheets < best->sheets))
                best = std::move(layout);
        }
        return best;
    };
    // Pieces of an order: the plates of all of them laid at once can end on more sheets than
    // one piece's layout repeated (greedy placing is not monotone: 3 pieces of the 3 m piece in
    // 3 x 2 plates took 7 sheets of 1500 x 3000 where one piece takes 2). So one piece is laid
    // first, and every piece on sheets of its own as that one lies is the layout to beat: the
    // plates of all pieces laid at once are given up as soon as they cannot, which also spares
    // most of their work.
    std::optional<Layout> best, one;
    if (copies > 1) {
        const std::vector<Plate> first(plates.begin(), plates.begin() + static_cast<std::ptrdiff_t>(distinct));
        one = bestOf(first, kAnySheets, 1);
        if (one && one->allPlaced && copies * one->sheets < fewerThan) {
            Layout apart;
            apart.sheets = copies * one->sheets;
            apart.placements.resize(count);
            for (const Plate& plate : plates) {
                PlatePlacement at = one->placements[plate.shape];
                at.sheet += static_cast<int>(plate.index / distinct) * one->sheets;
                apart.placements[plate.index] = at;
            }
            best = std::move(apart);
        }
    }
    if (std::optional<Layout> joint = bestOf(plates, best ? best->sheets : fewerThan, atLeast);
        joint && (!best || (joint->allPlaced && joint->sheets < best->sheets)))
        best = std::move(joint);
    // Then one piece's well-filled sheets repeated for every piece as they are, and the plates
    // of its other sheets, of every piece, laid together, where two copies of a plate that had
    // a sheet to itself may share one.
    if (one && one->allPlaced && best && best->allPlaced && best->sheets > atLeast) {
        const auto sheetsOfOne = static_cast<std::size_t>(one->sheets);
        std::vector<double> use(sheetsOfOne, 0);
        std::vector<int> held(sheetsOfOne, 0);
        for (std::size_t i = 0; i < distinct; ++i) {
            use[static_cast<std::size_t>(one->placements[i].sheet)] += plates[i].area;
            ++held[static_cast<std::size_t>(one->placements[i].sheet)];
        }
        double mean = 0;
        for (const double u : use) mean += u / static_cast<double>(sheetsOfOne);
        // Which of one piece's sheets are laid again, all pieces together: its last sheet and
        // those holding one plate; or also those filled less than the mean.
        std::vector<std::vector<bool>> choices(2, std::vector<bool>(sheetsOfOne, false));
        for (std::size_t k = 0; k < sheetsOfOne; ++k) {
            choices[0][k] = k + 1 == sheetsOfOne || held[k] == 1;
            choices[1][k] = choices[0][k] || use[k] < mean;
        }
        if (choices[1] == choices[0]) choices.pop_back();
        for (const std::vector<bool>& again : choices) {
            // The sheets kept, numbered anew; each piece's after the one before.
            std::vector<int> keptAs(sheetsOfOne, -1);
            int kept = 0;
            for (std::size_t k = 0; k < sheetsOfOne; ++k)
                if (!again[k]) keptAs[k] = kept++;
            std::vector<Plate> rest;
            for (const Plate& plate : plates)
                if (again[static_cast<std::size_t>(one->placements[plate.shape].sheet)]) rest.push_back(plate);
            const int repeated = copies * kept;
            const int bar = best->sheets - repeated;
            if (bar <= 0 || rest.empty()) continue;
            const std::optional<Layout> tail = bestOf(rest, bar, 1);
            if (!tail || !tail->allPlaced || tail->sheets >= bar) continue;
            Layout joined;
            joined.sheets = repeated + tail->sheets;
            joined.placements.resize(count);
            for (const Plate& plate : plates) {
                PlatePlacement at = one->placements[plate.shape];
                const int own = keptAs[static_cast<std::size_t>(at.sheet)];
                if (own < 0) {
                    at = tail->placements[plate.index];
                    at.sheet += repeated;
                } else {
                    at.sheet = static_cast<int>(plate.index / distinct) * kept + own;
                }
                joined.placements[plate.index] = at;
            }
            best = std::move(joined);
        }
    }
    if (!best || (best->allPlaced && best->sheets >= fewerThan)) return std::nullopt;
    nesting.sheets = best->sheets;
    nesting.sizes.assign(static_cast<std::size_t>(nesting.sheets), sheet);
    nesting.allPlaced = best->allPlaced;
    nesting.placements = std::move(best->placements);
    if (turned) {
        for (PlatePlacement& p : nesting.placements) {
            if (p.sheet < 0) continue;
            p.angle += kPi / 2;
            p.shift = {sheet.width - p.shift.y, p.shift.x};
        }
    }
    return nesting;
}

}  // namespace

Nesting NestOutlines(const std::vector<Polyline>& outlines, StockSheet sheet, double edgeGap, double plateGap,
                     std::stop_token stop) {
    std::vector<Polyline> hulls;
    for (const Polyline& outline : outlines) hulls.push_back(ConvexHullOf(outline));
    return *NestIfFewer(outlines, hulls, sheet, edgeGap, plateGap, kAnySheets, stop);
}

std::optional<Nesting> NestPlatesIfFewer(const Fabrication& fabrication, double plateGap, int fewerThan,
                                         std::stop_token stop) {
    if (!fabrication.settings.sheet) throw std::invalid_argument("nesting needs a stock sheet");
    std::vector<Polyline> outlines, hulls;
    for (const CutPlate& plate : fabrication.plates) {
        outlines.push_back(plate.outline);
        hulls.push_back(plate.hull.empty() ? ConvexHullOf(plate.outline) : plate.hull);
    }
    return NestIfFewer(outlines, hulls, *fabrication.settings.sheet, fabrication.settings.sheetGap, plateGap, fewerThan,
                       stop, std::max(1, fabrication.settings.quantity));
}

Nesting NestPlates(const Fabrication& fabrication, double plateGap, std::stop_token stop) {
    return *NestPlatesIfFewer(fabrication, plateGap, kAnySheets, stop);
}

namespace {

// The outlines (each `copies` times, copy after copy) on the stock on hand first, its sizes in
// the given order, then on bought sheets of `buy`; nothing when the stock takes no plate.
std::optional<Nesting> StockInOrder(const std::vector<Polyline>& outlines, const std::vector<Polyline>& hulls,
                                    const std::vector<double>& areas, int copies, StockSheet buy,
                                    const std::vector<StockItem>& order, double edgeGap, double plateGap,
                                    std::stop_token stop) {
    const std::size_t distinct = outlines.size();
    const std::size_t count = distinct * static_cast<std::size_t>(std::max(1, copies));
    Nesting out;
    out.sheet = buy;
    out.edgeGap = edgeGap;
    out.plateGap = plateGap;
    out.placements.resize(count);
    // The plates no sheet has taken yet, by their index over all copies.
    std::vector<std::size_t> left(count);
    for (std::size_t i = 0; i < count; ++i) left[i] = i;
    // Nests the plates left on sheets of `size` and keeps at most `most` of them, the fullest;
    // the plates on the others stay left.
    const auto take = [&](StockSheet size, int most) {
        std::vector<Polyline> some, someHulls;
        for (const std::size_t i : left) {
            some.push_back(outlines[i % distinct]);
            someHulls.push_back(hulls[i % distinct]);
        }
        const Nesting laid = *NestIfFewer(some, someHulls, size, edgeGap, plateGap, kAnySheets, stop);
        std::vector<double> use(static_cast<std::size_t>(laid.sheets), 0);
        for (std::size_t j = 0; j < left.size(); ++j)
            if (laid.placements[j].sheet >= 0)
                use[static_cast<std::size_t>(laid.placements[j].sheet)] += areas[left[j] % distinct];
        std::vector<int> kept(use.size());
        for (std::size_t k = 0; k < kept.size(); ++k) kept[k] = static_cast<int>(k);
        std::stable_sort(kept.begin(), kept.end(),
                         [&](int a, int b) { return use[static_cast<std::size_t>(a)] > use[static_cast<std::size_t>(b)]; });
        kept.resize(std::min(kept.size(), static_cast<std::size_t>(most)));
        std::sort(kept.begin(), kept.end());  // the kept sheets in the order they were filled
        std::vector<int> keptAs(use.size(), -1);
        for (std::size_t k = 0; k < kept.size(); ++k)
            keptAs[static_cast<std::size_t>(kept[k])] = out.sheets + static_cast<int>(k);
        std::vector<std::size_t> still;
        for (std::size_t j = 0; j < left.size(); ++j) {
            PlatePlacement at = laid.placements[j];
            if (at.sheet >= 0 && keptAs[static_cast<std::size_t>(at.sheet)] >= 0) {
                at.sheet = keptAs[static_cast<std::size_t>(at.sheet)];
                out.placements[left[j]] = at;
            } else {
                still.push_back(left[j]);
            }
        }
        left = std::move(still);
        out.sheets += static_cast<int>(kept.size());
        out.sizes.insert(out.sizes.end(), kept.size(), size);
    };
    for (const StockItem& item : order) {
        if (left.empty()) break;
        take(item.size, item.count);
    }
    out.fromStock = out.sheets;
    if (left.size() == count) return std::nullopt;
    if (!left.empty()) take(buy, kAnySheets);
    for (const std::size_t i : left) out.placements[i].sheet = -1;
    out.allPlaced = left.empty();
    return out;
}

double StockArea(const Nesting& nesting) {
    double area = 0;
    for (int k = 0; k < nesting.fromStock; ++k)
        area += nesting.sizes[static_cast<std::size_t>(k)].width * nesting.sizes[static_cast<std::size_t>(k)].height;
    return area;
}

// The outlines (each `copies` times, copy after copy) on the stock on hand first, then on
// bought sheets of `buy`.
Nesting OnStock(const std::vector<Polyline>& outlines, const std::vector<Polyline>& hulls,
                const std::vector<double>& areas, int copies, StockSheet buy, const std::vector<StockItem>& stock,
                double edgeGap, double plateGap, std::stop_token stop) {
    const auto bought = [&] { return *NestIfFewer(outlines, hulls, buy, edgeGap, plateGap, kAnySheets, stop, copies); };
    if (stock.empty()) return bought();
    // Remnants and smaller sheets first: what a small sheet holds would waste a larger one's
    // room, and a remnant left in the rack is a remnant again next time. Then the largest
    // first: one large sheet on hand may hold what the small one and it held together, and the
    // small one stays in the rack. The way that buys fewer sheets is kept, then the one that
    // cuts less of the stock's area; smallest first on a tie.
    std::vector<StockItem> smallFirst = stock;
    std::stable_sort(smallFirst.begin(), smallFirst.end(), [](const StockItem& a, const StockItem& b) {
        return a.size.width * a.size.height < b.size.width * b.size.height;
    });
    std::vector<StockItem> largeFirst(smallFirst.rbegin(), smallFirst.rend());
    std::optional<Nesting> best;
    for (const std::vector<StockItem>* order : {&smallFirst, &largeFirst}) {
        if (order == &largeFirst && std::equal(smallFirst.begin(), smallFirst.end(), largeFirst.begin(),
                                              [](const StockItem& a, const StockItem& b) { return a.size == b.size; }))
            break;  // one size: the same way again
        std::optional<Nesting> way = StockInOrder(outlines, hulls, areas, copies, buy, *order, edgeGap, plateGap, stop);
        if (!way) continue;
        const auto key = [](const Nesting& n) {
            return std::make_tuple(!n.allPlaced, n.sheets - n.fromStock, StockArea(n));
        };
        if (!best || key(*way) < key(*best)) best = std::move(way);
    }
    // The stock took nothing: the plates nested as they are, copies alike.
    if (!best) return bought();
    // Stock is used to buy less. Sheets taken from the rack while as many are bought as without
    // them (greedy placing on the stock first can lay the rest worse) would only empty the rack:
    // then nothing is taken from it.
    if (best->sheets > best->fromStock) {
        Nesting all = bought();
        if (all.allPlaced && (!best->allPlaced || all.sheets <= best->sheets - best->fromStock)) return all;
    }
    return *best;
}

}  // namespace

Nesting NestPlatesOnStock(const Fabrication& fabrication, double plateGap, std::stop_token stop) {
    const FabricationSettings& settings = fabrication.settings;
    if (!settings.sheet) throw std::invalid_argument("nesting needs a stock sheet");
    std::vector<Polyline> outlines, hulls;
    std::vector<double> areas;
    for (const CutPlate& plate : fabrication.plates) {
        outlines.push_back(plate.outline);
        hulls.push_back(plate.hull.empty() ? ConvexHullOf(plate.outline) : plate.hull);
        areas.push_back(plate.area);
    }
    return OnStock(outlines, hulls, areas, std::max(1, settings.quantity), *settings.sheet, settings.stock,
                   settings.sheetGap, plateGap, stop);
}

Nesting NestOutlinesOnStock(const std::vector<Polyline>& outlines, StockSheet buy, const std::vector<StockItem>& stock,
                            double edgeGap, double plateGap, std::stop_token stop) {
    std::vector<Polyline> hulls;
    std::vector<double> areas;
    for (const Polyline& outline : outlines) {
        hulls.push_back(ConvexHullOf(outline));
        areas.push_back(std::abs(geo::bg::area(geo::ToPolygon(outline))));
    }
    return OnStock(outlines, hulls, areas, 1, buy, stock, edgeGap, plateGap, stop);
}

}  // namespace zem

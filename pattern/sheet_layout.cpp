#include "pattern/sheet_layout.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <numbers>

#include "pattern/forming.h"
#include "pattern/geometry_adapter.h"
#include "pattern/plate.h"

namespace zem {

namespace {

// A line of the surface within this of a plate's edge (mm) lies on it: a joint, not a fold
// inside the plate. A named point within it lies on the edge.
constexpr double kOnEdgeMm = 1e-3;
// Rounding at the strip's ends, radians.
constexpr double kAngleSlack = 1e-9;

// The index i of the strip's step [i, i+1] holding angle a of the given edge (lower or upper),
// a already moved by whole turns into the strip's range; and the fraction within it.
std::pair<std::size_t, double> StepOf(const std::vector<SpaceLine>& lines, double a, bool upper) {
    const auto angle = [&](std::size_t i) { return upper ? lines[i].upperAngle : lines[i].lowerAngle; };
    std::size_t i = 0;
    while (i + 2 < lines.size() && angle(i + 1) <= a) ++i;
    const double span = angle(i + 1) - angle(i);
    return {i, span > 0 ? std::clamp((a - angle(i)) / span, 0.0, 1.0) : 0.0};
}

// Angle a moved by whole turns (none first) into the strip's range of the given edge.
std::optional<double> InRange(const std::vector<SpaceLine>& lines, double a, bool upper) {
    const double lo = upper ? lines.front().upperAngle : lines.front().lowerAngle;
    const double hi = upper ? lines.back().upperAngle : lines.back().lowerAngle;
    for (const double turn : {0.0, 1.0, -1.0}) {
        const double moved = a + 2 * kPi * turn;
        if (moved >= lo - kAngleSlack && moved <= hi + kAngleSlack) return std::clamp(moved, lo, hi);
    }
    return std::nullopt;
}

// The flat image of a line of the surface in the strip: between the strip's lines on both sides
// of it, at the same fraction of the angle on each edge. Lines of the surface do not cross, so
// both ends fall in the same step.
std::optional<std::pair<PlanePoint, PlanePoint>> FlatLine(const FlatStrip& strip, const SurfaceLine& line) {
    const auto lower = InRange(strip.lines, line.lowerAngle, false);
    if (!lower) return std::nullopt;
    const double upper = line.upperAngle + (*lower - line.lowerAngle);
    const auto [i, fl] = StepOf(strip.lines, *lower, false);
    const double a = strip.lines[i].upperAngle;
    const double b = strip.lines[i + 1].upperAngle;
    const double fu = b > a ? std::clamp((upper - a) / (b - a), 0.0, 1.0) : 0.0;
    return std::make_pair(Along(strip.lower[i], strip.lower[i + 1], fl), Along(strip.upper[i], strip.upper[i + 1], fu));
}

// Where a named point lies on the strip: once, or at both ends when the seam runs through it.
std::vector<PlanePoint> FlatPoints(const FlatStrip& strip, const SurfacePoint& point) {
    const std::vector<SpaceLine>& lines = strip.lines;
    const double lo = point.upper ? lines.front().upperAngle : lines.front().lowerAngle;
    const double hi = point.upper ? lines.back().upperAngle : lines.back().lowerAngle;
    const Polyline& edge = point.upper ? strip.upper : strip.lower;
    std::vector<PlanePoint> found;
    for (const double turn : {0.0, 1.0, -1.0}) {
        const double moved = point.angle + 2 * kPi * turn;
        if (moved < lo - kAngleSlack || moved > hi + kAngleSlack) continue;
        // 6 and 12 (A6 and A12) are one point of the piece, named 12 where the sheet starts from
        // the seam going round and 6 where it comes back to it, as on the one-piece pattern.
        if (point.angle > 0 && std::abs(point.angle - kPi) < kAngleSlack && moved < lo + kAngleSlack) continue;
        if (point.angle < 0 && std::abs(point.angle + kPi) < kAngleSlack && moved > hi - kAngleSlack) continue;
        const auto [i, f] = StepOf(lines, std::clamp(moved, lo, hi), point.upper);
        found.push_back(Along(edge[i], edge[i + 1], f));
    }
    return found;
}



}  // namespace

PlanePoint SheetPlacement::Place(PlanePoint p) const {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {p.x * c + p.y * s + shift.x, -p.x * s + p.y * c + shift.y};
}

SheetPlacement PlaceOnSheet(const CutPlate& plate, const FabricationSettings& settings) {
    const bool onSheet = settings.sheet && plate.fit;
    const TurnedRectangle& taken = onSheet ? plate.fit->rectangle : plate.blank;
    SheetPlacement placement;
    placement.angle = taken.angle;
    // The rectangle's corners are in the plate's frame; turned, the lowest-left one goes to the
    // gap from the sheet's corner.
    double left = INFINITY, bottom = INFINITY;
    for (const PlanePoint& corner : taken.corners) {
        const PlanePoint q = placement.Place(corner);
        left = std::min(left, q.x);
        bottom = std::min(bottom, q.y);
    }
    const double gap = onSheet ? settings.sheetGap : 0;
    placement.shift = {gap - left, gap - bottom};
    placement.sheetWidth = onSheet ? settings.sheet->width : taken.width;
    placement.sheetHeight = onSheet ? settings.sheet->height : taken.height;
    placement.fits = !onSheet || plate.fit->fits;
    return placement;
}

double TurnedDegrees(const SheetPlacement& placement) {
    double degrees = std::remainder(-placement.angle, 2 * std::numbers::pi) * 180 / std::numbers::pi;
    if (degrees <= -180) degrees += 360;
    return degrees == 0 ? 0.0 : degrees;
}

std::vector<Plate> LaidOutPlates(const Fabrication& fabrication) { return LaidOutPlates(fabrication, {}, {}); }

std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                 const std::vector<SurfacePoint>& points) {
    return LaidOutPlates(fabrication, DevelopedPlates(fabrication, lines, points));
}

std::vector<Plate> DevelopedPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                   const std::vector<SurfacePoint>& points) {
    // Each strake's strip lays the same lines of the surface flat from its own first joint, so
    // the lines and points are found in each strake's strip.
    struct FlatNamed {
        std::size_t point;
        PlanePoint at;
    };
    struct RingFlat {
        std::vector<std::pair<PlanePoint, PlanePoint>> lines;
        std::vector<FlatNamed> points;
    };
    const auto ringStrip = [&](int ring) -> const JointedStrip& {
        return fabrication.rings.empty() ? fabrication.developed : fabrication.rings[static_cast<std::size_t>(ring)];
    };
    std::vector<std::optional<RingFlat>> flats(std::max<std::size_t>(1, fabrication.rings.size()));
    const auto flatOf = [&](int ring) -> const RingFlat& {
        std::optional<RingFlat>& flat = flats[fabrication.rings.empty() ? 0 : static_cast<std::size_t>(ring)];
        if (flat) return *flat;
        const FlatStrip& strip = ringStrip(ring).strip;
        flat.emplace();
        // The points in the strip, each one's own place (its angle without whole turns) before
        // the places whole turns give: at the ends of the window's symmetric strip 12 and A12
        // stand left and 6 and A6 right, as on the one-piece pattern, and a seam elsewhere is
        // named at both ends.
        std::vector<FlatNamed> turned;
        for (const SurfaceLine& line : lines) {
            const auto on = FlatLine(strip, line);
            flat->lines.push_back(on.value_or(std::make_pair(PlanePoint{}, PlanePoint{})));
        }
        for (std::size_t j = 0; j < points.size(); ++j) {
            const std::vector<PlanePoint> places = FlatPoints(strip, points[j]);
            for (std::size_t k = 0; k < places.size(); ++k) (k == 0 ? flat->points : turned).push_back({j, places[k]});
        }
        flat->points.insert(flat->points.end(), turned.begin(), turned.end());
        return *flat;
    };
    std::vector<Plate> plates;
    for (const CutPlate& cut : fabrication.plates) {
        const RingFlat& flat = flatOf(cut.ring);
        const std::vector<std::pair<PlanePoint, PlanePoint>>& flatLines = flat.lines;
        const std::vector<FlatNamed>& flatPoints = flat.points;
        const JointedStrip& ring = ringStrip(cut.ring);
        const FlatStrip& strip = ring.strip;
        Plate plate;
        plate.name = cut.name;
        plate.rolled = cut.rolled;
        plate.outline = cut.outline;
        for (const MatchMark& mark : cut.marks) plate.marks.push_back({MarkKind::MatchMark, mark.label, mark.from, mark.to});
        const geo::Polygon bare = geo::ToPolygon(cut.bare);
        std::vector<PlateLine> bends;
        const geo::Linestring boundary(bare.outer().begin(), bare.outer().end());
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const auto& [from, to] = flatLines[j];
            if (Distance(from, to) <= kOnEdgeMm) continue;
            const geo::Linestring segment{from, to};
            std::vector<geo::Linestring> inside;
            geo::bg::intersection(segment, bare, inside);
            for (const geo::Linestring& piece : inside) {
                if (piece.size() < 2) continue;
                PlanePoint a = piece.front(), b = piece.back();
                if (Distance(b, from) < Distance(a, from)) std::swap(a, b);  // from the lower end
                const PlanePoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                if (Distance(a, b) <= kOnEdgeMm || geo::bg::distance(middle, boundary) <= kOnEdgeMm) continue;
                // A line of the surface that runs along a joint (a bend line through a named
                // point where a joint also lies) meets that edge at a grazing angle, and the
                // clipping then returns pieces that leave the plate: a piece whose middle is
                // not on the plate is no fold of it.
                if (!geo::bg::covered_by(middle, bare)) continue;
                plate.marks.push_back({lines[j].kind, lines[j].label, a, b});
                if (lines[j].kind == MarkKind::BendLine)
                    bends.push_back(Stretch(lines[j].label, a, b, from, to, lines[j].lower, lines[j].upper));
            }
        }
        for (const FlatNamed& named : flatPoints) {
            if (geo::bg::distance(named.at, boundary) > kOnEdgeMm) continue;
            const PlanePoint at = named.at;
            // The seam's two names fall on one place of a strip laid from elsewhere: the first stays.
            const bool taken = std::any_of(plate.points.begin(), plate.points.end(), [&](const NamedPoint& q) {
                return Distance(q.at, at) <= kOnEdgeMm;
            });
            if (taken) continue;
            std::size_t nearest = 0;
            for (std::size_t v = 1; v < plate.outline.size(); ++v)
                if (Distance(plate.outline[v], at) < Distance(plate.outline[nearest], at)) nearest = v;
            plate.points.push_back({points[named.point].name, at, nearest});
        }
        if (!bends.empty()) {
            // The bare outline is the lower edge from the first joint, then the upper edge back.
            const std::size_t ja = ring.jointLines[static_cast<std::size_t>(cut.column)];
            const std::size_t jb = ring.jointLines[static_cast<std::size_t>(cut.column) + 1];
            const auto n = static_cast<std::ptrdiff_t>(jb - ja + 1);
            const Polyline bottom(cut.bare.begin(), cut.bare.begin() + n);
            const Polyline top(cut.bare.rbegin(), cut.bare.rbegin() + n);
            const auto joint = [&](std::size_t i, PlanePoint lower, PlanePoint upper) {
                return Stretch("", lower, upper, strip.lower[i], strip.upper[i], strip.lines[i].lower,
                               strip.lines[i].upper);
            };
            plate.forming = FormingOf(std::move(bends), joint(ja, bottom.front(), top.front()),
                                      joint(jb, bottom.back(), top.back()), bottom, top);
        }
        plate.bounds = BoundingBox(plate.outline);
        PlateFacts& facts = plate.facts;
        facts.column = cut.column;
        facts.ring = cut.ring;
        facts.area = cut.area;
        facts.blank = {cut.blank.width, cut.blank.height};
        if (cut.fit) facts.fits = cut.fit->fits;
        const TurnedRectangle& taken = cut.fit ? cut.fit->rectangle : cut.blank;
        facts.onSheet = {taken.width, taken.height};
        plates.push_back(std::move(plate));
    }
    return plates;
}

std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<Plate>& developed) {
    std::vector<Plate> plates;
    double rowBottom = 0;
    for (int ring = 0; ring < fabrication.division.strakes; ++ring) {
        double left = 0;
        double rowTop = rowBottom;
        for (std::size_t i = 0; i < fabrication.plates.size(); ++i) {
            const CutPlate& cut = fabrication.plates[i];
            if (cut.ring != ring) continue;
            const SheetPlacement placement = PlaceOnSheet(cut, fabrication.settings);
            Polyline onSheet;
            for (const PlanePoint& p : cut.outline) onSheet.push_back(placement.Place(p));
            const PlaneBox box = BoundingBox(onSheet);
            // The sheet moved with the plate so that the plate's box starts at (left, rowBottom).
            const PlanePoint move{left - box.left, rowBottom - box.bottom};
            Plate plate = Moved(developed[i], [&](PlanePoint p) {
                const PlanePoint q = placement.Place(p);
                return PlanePoint{q.x + move.x, q.y + move.y};
            });
            plate.facts.sheet = {move.x, move.x + placement.sheetWidth, move.y, move.y + placement.sheetHeight};
            plate.facts.turnedDegrees = TurnedDegrees(placement);
            left = plate.bounds.right + kPlateLayoutGapMm;
            rowTop = std::max(rowTop, plate.bounds.top);
            plates.push_back(std::move(plate));
        }
        rowBottom = rowTop + kPlateLayoutGapMm;
    }
    return plates;
}

}  // namespace zem

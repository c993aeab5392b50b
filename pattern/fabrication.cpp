#include "pattern/fabrication.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/developable.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
// Two joints closer than this on the lower circle would leave a plate too thin to handle.
constexpr double kMinJointGapDegrees = 1;
// A joint angle is "at" a line of the strip when they agree to this (radians). Lines are put
// at the joints by construction, so they agree to a few ulps of 2 pi; 1e-9 rad is 1e-6 mm on
// a 2 m circle, and far below any spacing of lines.
constexpr double kSameAngle = 1e-9;
// Length of a match mark across a joint, mm: long enough to see after cutting, short enough
// not to be mistaken for a bend line.
constexpr double kMatchTickMm = 10;
// Where along a joint edge the match mark stands: off the middle, so that a plate turned end
// for end shows its mark at the wrong place at once.
constexpr double kMatchMarkFraction = 1.0 / 3;
// Corners whose edges turn by less than this sine (about 6 degrees) count as straight where
// allowances meet; a weld gap's strip runs on past a corner by its reach over this sine.
constexpr double kMinCornerSine = 0.1;
// The largest stock sheet one can order is about 2.5 x 12 m; more is a typing error (mm).
constexpr double kMaxSheetMm = 20000;

std::string Fixed(double value, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

std::string Shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<std::string> CheckAllowance(double value, const char* edge) {
    if (!std::isfinite(value) || std::abs(value) > kMaxAllowanceMm)
        return std::string("the allowance on ") + edge + " must be from -" + Shortest(kMaxAllowanceMm) +
               " to " + Shortest(kMaxAllowanceMm) + " mm";
    return std::nullopt;
}

// The angle in [0, 2 pi) by which `angle` lies past `from`, going round counterclockwise.
double AngleAfter(double angle, double from) {
    double d = std::fmod(angle - from, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    return d;
}

SpaceLine MirrorLine(SpaceLine line) {
    line.lower.y = -line.lower.y;
    line.upper.y = -line.upper.y;
    line.lowerAngle = -line.lowerAngle;
    line.upperAngle = -line.upperAngle;
    return line;
}

// Lines from breaks.front() to breaks.back() with a line at every break; each stretch gets a
// share of `count` steps in proportion to its angle, at least one.
std::vector<SpaceLine> LinesThrough(const LineDeveloper& develop, const std::vector<double>& breaks, int count) {
    const double whole = breaks.back() - breaks.front();
    std::vector<SpaceLine> lines;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const int steps = std::max(1, static_cast<int>(std::lround(count * (breaks[k + 1] - breaks[k]) / whole)));
        std::vector<SpaceLine> part = develop(breaks[k], breaks[k + 1], steps);
        // The first line of a stretch is the last of the one before.
        lines.insert(lines.end(), part.begin() + (k == 0 ? 0 : 1), part.end());
    }
    return lines;
}

// The point at t of the way from a to b; the ends themselves exactly, since a + 1 * (b - a)
// may differ from b in the last bit and the one-piece outline must come out unchanged.
PlanePoint Along(PlanePoint a, PlanePoint b, double t) {
    if (t == 0) return a;
    if (t == 1) return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

PlanePoint LeftNormal(PlanePoint from, PlanePoint to) {
    const double length = Distance(from, to);
    return {-(to.y - from.y) / length, (to.x - from.x) / length};
}

// The point at `fraction` of the open chain's length and the chain's direction there.
std::pair<PlanePoint, PlanePoint> PointAlong(const Polyline& chain, double fraction) {
    double left = fraction * PolylineLength(chain);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const double step = Distance(chain[i - 1], chain[i]);
        if (left <= step || i + 1 == chain.size())
            return {Along(chain[i - 1], chain[i], step > 0 ? std::min(1.0, left / step) : 0), chain[i]};
        left -= step;
    }
    return {chain.front(), chain.back()};
}

// One edge of a plate, in the outline's counterclockwise order: the plate lies on its left.
struct PlateEdge {
    Polyline chain;
    double allowance = 0;
    std::string what;  // for messages: "the lower edge", "the joints"
};

// The strip of width `right` on the right of the chain and `left` on its left, square-ended.
geo::MultiPolygon Strip(const Polyline& chain, double left, double right) {
    namespace buffer = geo::bg::strategy::buffer;
    geo::Linestring line(chain.begin(), chain.end());
    geo::MultiPolygon strip;
    geo::bg::buffer(line, strip, buffer::distance_asymmetric<double>(left, right), buffer::side_straight(),
                    buffer::join_miter(), buffer::end_flat(), buffer::point_square());
    return strip;
}

// The chain with its end points moved on along its end segments (no points added: Boost's
// buffer mishandles a chain with three collinear points).
Polyline Extended(Polyline chain, double atStart, double atEnd) {
    const std::size_t last = chain.size() - 1;
    const PlanePoint first = chain[0], second = chain[1], before = chain[last - 1], end = chain[last];
    chain[0] = Along(first, second, -atStart / Distance(first, second));
    chain[last] = Along(end, before, -atEnd / Distance(before, end));
    return chain;
}

// The union or difference of a and b. A result whose area is not between what the inputs
// allow is a failed clipping, reported rather than cut.
geo::MultiPolygon Combined(const geo::MultiPolygon& a, const geo::MultiPolygon& b, bool add) {
    geo::MultiPolygon result;
    if (add)
        geo::bg::union_(a, b, result);
    else
        geo::bg::difference(a, b, result);
    const double before = geo::bg::area(a), piece = geo::bg::area(b), after = geo::bg::area(result);
    // Rescaled clipping (geometry_adapter.h) moves edges by ~1e-7 of the extent; areas by as much.
    const double slack = 1e-5 * (before + piece);
    const bool sound = add ? (after >= before - slack && after <= before + piece + slack)
                           : (after <= before + slack && after >= before - piece - slack);
    if (!sound) throw std::runtime_error("the allowances could not be applied to a plate (clipping failed)");
    return result;
}

// The corner where edge `in` ends and edge `out` begins, each moved outward by its own
// non-negative allowance: the square-ended strips of the two edges leave between them the
// quadrilateral corner, moved-in edge end, meeting of the moved edges, moved-out edge start.
// With both allowances positive it is convex and filled in. With one of them zero it is a
// triangle: filled where the strip falls short of the other edge's line, taken away where it
// runs past it, so that a lap ends flush with the edge it meets. Nearly straight corners
// (sine below kMinCornerSine) need neither: there the strips' ends already meet to within
// allowance * kMinCornerSine.
geo::MultiPolygon WithCorner(geo::MultiPolygon plate, const Polyline& in, double pin, const Polyline& out, double pout) {
    if (pin <= 0 && pout <= 0) return plate;
    const PlanePoint c = in.back();
    const PlanePoint before = in[in.size() - 2];
    const double lin = Distance(before, c), lout = Distance(c, out[1]);
    const PlanePoint din{(c.x - before.x) / lin, (c.y - before.y) / lin};
    const PlanePoint dout{(out[1].x - c.x) / lout, (out[1].y - c.y) / lout};
    const PlanePoint nin{din.y, -din.x}, nout{dout.y, -dout.x};  // outward: right of travel
    const double across = din.x * nout.x + din.y * nout.y;
    if (std::abs(across) < kMinCornerSine) return plate;
    const double t = (pout - pin * (nin.x * nout.x + nin.y * nout.y)) / across;
    const PlanePoint movedIn{c.x + pin * nin.x, c.y + pin * nin.y};
    const PlanePoint meet{movedIn.x + t * din.x, movedIn.y + t * din.y};
    const PlanePoint movedOut{c.x + pout * nout.x, c.y + pout * nout.y};
    geo::Polygon corner;
    corner.outer().push_back(c);
    if (pin > 0) corner.outer().push_back(movedIn);
    corner.outer().push_back(meet);
    if (pout > 0) corner.outer().push_back(movedOut);
    corner.outer().push_back(c);
    const double area = geo::bg::area(corner);  // negative: the strip runs past the other edge
    if (area == 0) return plate;
    geo::bg::correct(corner);
    if (!geo::bg::is_valid(corner)) return plate;  // a corner too small to clip
    return Combined(plate, geo::MultiPolygon{corner}, area > 0);
}

// Each allowance moves its edge: a positive one adds the strip outside the edge and closes
// the corners (WithCorner), a negative one takes the strip inside it away. A negative strip
// runs on past the corners further than the neighbours' strips reach, so that the gap also
// cuts the neighbour's lap along the moved edge.
geo::MultiPolygon WithAllowances(const Polyline& bare, const std::vector<PlateEdge>& edges) {
    geo::MultiPolygon plate{geo::ToPolygon(bare)};
    const std::size_t n = edges.size();
    for (const PlateEdge& edge : edges)
        if (edge.allowance > 0) plate = Combined(plate, Strip(edge.chain, 0, edge.allowance), true);
    for (std::size_t e = 0; e < n; ++e) {
        const PlateEdge& after = edges[(e + 1) % n];
        plate = WithCorner(std::move(plate), edges[e].chain, std::max(0.0, edges[e].allowance), after.chain,
                           std::max(0.0, after.allowance));
    }
    for (std::size_t e = 0; e < n; ++e) {
        const PlateEdge& edge = edges[e];
        if (edge.allowance >= 0) continue;
        const double reach = (-edge.allowance + std::max(0.0, edges[(e + n - 1) % n].allowance) +
                              std::max(0.0, edges[(e + 1) % n].allowance)) / kMinCornerSine;
        plate = Combined(plate, Strip(Extended(edge.chain, reach, reach), -edge.allowance, 0), false);
    }
    return plate;
}

// The contour moved outward by half the kerf, corners kept sharp (mitred), as a cutting
// machine without its own compensation must follow it.
geo::MultiPolygon WithKerf(const geo::MultiPolygon& plate, double kerf) {
    namespace buffer = geo::bg::strategy::buffer;
    geo::MultiPolygon grown;
    geo::bg::buffer(plate, grown, buffer::distance_symmetric<double>(kerf / 2), buffer::side_straight(),
                    buffer::join_miter(), buffer::end_flat(), buffer::point_square());
    return grown;
}

// The one outline of the plate, starting at the point nearest `start`. Clipping may leave
// slivers of a few square micrometres beside it; a second real part is a fault.
Polyline SingleOutline(const geo::MultiPolygon& plate, PlanePoint start) {
    const geo::Polygon* largest = nullptr;
    for (const geo::Polygon& part : plate)
        if (largest == nullptr || geo::bg::area(part) > geo::bg::area(*largest)) largest = &part;
    if (largest == nullptr) throw FabricationError("the allowances leave nothing of a plate");
    geo::Polygon single = *largest;
    // Clipping leaves a point twice where pieces meet, and a hair-thin spike where a corner
    // piece touches a strip end.
    geo::bg::unique(single);
    geo::bg::remove_spikes(single);
    Polyline outline = geo::ToPolyline(single);
    const auto first = std::min_element(outline.begin(), outline.end(), [&](PlanePoint a, PlanePoint b) {
        return Distance(a, start) < Distance(b, start);
    });
    std::rotate(outline.begin(), first, outline.end());
    return outline;
}

// An offset by `offset` outward (negative: inward) crosses itself where the edge bends the
// other way with a radius not above |offset|. The radius at each inner point is that of the
// circle through it and its neighbours: for points a few millimetres apart on a circle of
// radius R it is exact to (step / R)^2, far inside the margin between any real allowance and
// a crossing.
void CheckEdgeCrossing(const PlateEdge& edge, double offset) {
    if (offset == 0 || edge.chain.size() < 3) return;
    for (std::size_t i = 1; i + 1 < edge.chain.size(); ++i) {
        const PlanePoint a = edge.chain[i - 1], b = edge.chain[i], c = edge.chain[i + 1];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Turning right (clockwise) the edge is hollow seen from outside: an outward offset
        // closes in on itself; turning left an inward one does.
        if (cross == 0 || (cross < 0) != (offset > 0)) continue;
        const double radius = Distance(a, b) * Distance(b, c) * Distance(a, c) / (2 * std::abs(cross));
        if (radius <= std::abs(offset))
            throw FabricationError("the allowance on " + edge.what + " (" + Fixed(offset, 1) +
                                   " mm with half the kerf) would make that edge cross itself: it bends with a radius of " +
                                   Fixed(radius, 1) + " mm");
    }
}

std::vector<double> Fractions(const JointedStrip& developed, const PieceCircles& piece, int seam, int strakes) {
    if (seam == 0) return std::vector<double>(developed.strip.lines.size(), 0.0);
    if (seam == strakes) return std::vector<double>(developed.strip.lines.size(), 1.0);
    return StrakeFractions(developed.strip, piece, seam, strakes);
}

std::string PlateName(const CalcState& st, int number, int count) {
    return "Dn" + Shortest(st.Dn) + " Dv" + Shortest(st.Dv) + " H" + Shortest(st.H) + " лист " +
           std::to_string(number) + " из " + std::to_string(count);
}

MatchMark Tick(PlanePoint at, PlanePoint inward, int number) {
    return {at, {at.x + kMatchTickMm * inward.x, at.y + kMatchTickMm * inward.y}, std::to_string(number)};
}

// The plates of one division of the developed strip, with everything but the sheet fit.
std::vector<CutPlate> MakePlates(const CalcState& st, const JointedStrip& developed, const PieceCircles& piece,
                                 Division division, const FabricationSettings& settings) {
    const FlatStrip& strip = developed.strip;
    const int columns = division.joints;
    const int rings = division.strakes;
    std::vector<std::vector<double>> fractions;
    for (int m = 0; m <= rings; ++m) fractions.push_back(Fractions(developed, piece, m, rings));
    const auto at = [&](std::size_t line, int m) {
        return Along(strip.lower[line], strip.upper[line], fractions[static_cast<std::size_t>(m)][line]);
    };
    const double halfKerf = settings.kerf / 2;
    std::vector<CutPlate> plates;
    for (int r = 0; r < rings; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t a = developed.jointLines[static_cast<std::size_t>(c)];
            const std::size_t b = developed.jointLines[static_cast<std::size_t>(c) + 1];
            Polyline bottom, top;
            for (std::size_t i = a; i <= b; ++i) {
                bottom.push_back(at(i, r));
                top.push_back(at(i, r + 1));
            }
            const Polyline topBack(top.rbegin(), top.rend());
            const std::vector<PlateEdge> edges{
                {bottom, r == 0 ? settings.allowanceLower : settings.allowanceJointStart,
                 r == 0 ? "the lower edge" : "the strake seams"},
                {{at(b, r), at(b, r + 1)}, settings.allowanceJointEnd, "the joints"},
                {topBack, r + 1 == rings ? settings.allowanceUpper : settings.allowanceJointEnd,
                 r + 1 == rings ? "the upper edge" : "the strake seams"},
                {{at(a, r + 1), at(a, r)}, settings.allowanceJointStart, "the joints"},
            };
            CutPlate plate;
            plate.column = c;
            plate.ring = r;
            plate.name = PlateName(st, r * columns + c + 1, columns * rings);
            plate.bare = bottom;
            plate.bare.insert(plate.bare.end(), topBack.begin(), topBack.end());

            // A plate must stay wider than what its joints take off or add on both sides.
            const double across = std::min(PolylineLength(bottom), PolylineLength(top));
            const double sides = std::abs(settings.allowanceJointStart) + std::abs(settings.allowanceJointEnd) + settings.kerf;
            if (across <= sides)
                throw FabricationError(std::to_string(columns) + " plates around make a plate " + Fixed(across, 1) +
                                       " mm wide, not wider than its joint allowances and kerf (" + Fixed(sides, 1) + " mm)");
            double tall = INFINITY;
            for (std::size_t i = a; i <= b; ++i) tall = std::min(tall, Distance(at(i, r), at(i, r + 1)));
            const double ends = std::abs(edges[0].allowance) + std::abs(edges[2].allowance) + settings.kerf;
            if (tall <= ends)
                throw FabricationError(std::to_string(rings) + " strakes make a plate " + Fixed(tall, 1) +
                                       " mm high, not higher than its edge allowances and kerf (" + Fixed(ends, 1) + " mm)");
            for (const PlateEdge& edge : edges) CheckEdgeCrossing(edge, edge.allowance + halfKerf);

            const bool plain = std::all_of(edges.begin(), edges.end(), [](const PlateEdge& e) { return e.allowance == 0; });
            if (plain && settings.kerf == 0) {
                plate.outline = plate.bare;
            } else {
                geo::MultiPolygon shape = plain ? geo::MultiPolygon{geo::ToPolygon(plate.bare)} : WithAllowances(plate.bare, edges);
                if (settings.kerf > 0) shape = WithKerf(shape, settings.kerf);
                plate.outline = SingleOutline(shape, plate.bare.front());
            }
            plate.area = geo::bg::area(geo::ToPolygon(plate.outline));
            plate.blank = BlankRectangle(plate.outline);

            if (columns * rings > 1) {
                // Ruling joints are numbered ring by ring going round from the seam (joint 1 of a
                // ring is its piece of the seam); strake seams follow, column by column.
                const double third = fractions[static_cast<std::size_t>(r)][a] +
                                     kMatchMarkFraction * (fractions[static_cast<std::size_t>(r) + 1][a] - fractions[static_cast<std::size_t>(r)][a]);
                const PlanePoint left = Along(strip.lower[a], strip.upper[a], third);
                plate.marks.push_back(Tick(left, LeftNormal(at(a, r + 1), at(a, r)), r * columns + c + 1));
                const double thirdB = fractions[static_cast<std::size_t>(r)][b] +
                                      kMatchMarkFraction * (fractions[static_cast<std::size_t>(r) + 1][b] - fractions[static_cast<std::size_t>(r)][b]);
                const PlanePoint right = Along(strip.lower[b], strip.upper[b], thirdB);
                plate.marks.push_back(Tick(right, LeftNormal(at(b, r), at(b, r + 1)), r * columns + (c + 1) % columns + 1));
                const int seams = columns * rings;
                if (r > 0) {
                    const auto [p, next] = PointAlong(bottom, kMatchMarkFraction);
                    plate.marks.push_back(Tick(p, LeftNormal(p, next), seams + (r - 1) * columns + c + 1));
                }
                if (r + 1 < rings) {
                    const auto [p, next] = PointAlong(top, kMatchMarkFraction);
                    const PlanePoint out = LeftNormal(p, next);
                    plate.marks.push_back(Tick(p, {-out.x, -out.y}, seams + r * columns + c + 1));
                }
            }
            plates.push_back(std::move(plate));
        }
    }
    return plates;
}

std::vector<double> JointAngles(const FabricationSettings& settings, int joints, double seam) {
    std::vector<double> angles;
    if (!settings.jointAnglesDegrees.empty()) {
        for (const double degrees : settings.jointAnglesDegrees) angles.push_back(degrees * kDegree);
    } else {
        for (int k = 1; k < joints; ++k) angles.push_back(seam + 2 * kPi * k / joints);
    }
    return angles;
}

}  // namespace

std::optional<std::string> Validate(const FabricationSettings& s) {
    if (auto problem = CheckAllowance(s.allowanceLower, "the lower edge")) return problem;
    if (auto problem = CheckAllowance(s.allowanceUpper, "the upper edge")) return problem;
    if (auto problem = CheckAllowance(s.allowanceJointStart, "the start side of the joints")) return problem;
    if (auto problem = CheckAllowance(s.allowanceJointEnd, "the end side of the joints")) return problem;
    if (!std::isfinite(s.kerf) || s.kerf < 0 || s.kerf > kMaxKerfMm)
        return "the kerf must be from 0 to " + Shortest(kMaxKerfMm) + " mm";
    if (!std::isfinite(s.seamAngleDegrees) || std::abs(s.seamAngleDegrees) > 360)
        return std::string("the seam angle must be from -360 to 360 degrees");
    if (s.joints && !s.jointAnglesDegrees.empty())
        return std::string("give either the number of plates around or the joint angles, not both");
    if (s.joints && (*s.joints < 1 || *s.joints > kMaxJoints))
        return "the number of plates around must be from 1 to " + std::to_string(kMaxJoints);
    if (s.jointAnglesDegrees.size() + 1 > static_cast<std::size_t>(kMaxJoints))
        return "at most " + std::to_string(kMaxJoints - 1) + " joint angles besides the seam";
    std::vector<double> around{0};
    for (const double degrees : s.jointAnglesDegrees) {
        if (!std::isfinite(degrees) || std::abs(degrees) > 360)
            return std::string("each joint angle must be from -360 to 360 degrees");
        around.push_back(AngleAfter(degrees * kDegree, s.seamAngleDegrees * kDegree) / kDegree);
    }
    std::sort(around.begin(), around.end());
    around.push_back(360);
    for (std::size_t i = 1; i < around.size(); ++i)
        if (around[i] - around[i - 1] < kMinJointGapDegrees)
            return "joints must lie at least " + Shortest(kMinJointGapDegrees) + " degree apart and from the seam";
    if (s.strakes && (*s.strakes < 1 || *s.strakes > kMaxStrakes))
        return "the number of strakes must be from 1 to " + std::to_string(kMaxStrakes);
    if (s.sheet) {
        const StockSheet& sheet = *s.sheet;
        if (!std::isfinite(sheet.width) || !std::isfinite(sheet.height) || sheet.width <= 0 || sheet.height <= 0 ||
            sheet.width > kMaxSheetMm || sheet.height > kMaxSheetMm)
            return "the stock sheet must be more than 0 and at most " + Shortest(kMaxSheetMm) + " mm each way";
        if (!std::isfinite(s.sheetGap) || s.sheetGap < 0) return std::string("the gap from the sheet's edges must not be negative");
        if (2 * s.sheetGap >= std::min(sheet.width, sheet.height))
            return std::string("the gap from the sheet's edges leaves nothing of the sheet");
    }
    return std::nullopt;
}

LineDeveloper EqualAngleDeveloper(const PieceCircles& piece) {
    return [piece](double from, double to, int count) { return EqualAngleLines(piece, from, to, count); };
}

LineDeveloper DevelopableDeveloper(const PieceCircles& piece) {
    return [piece](double from, double to, int count) {
        std::vector<SpaceLine> lines;
        for (int k = 0; k <= count; ++k) {
            // The last angle exactly `to`: the joints are found by their angles.
            const double t = k == count ? to : from + (to - from) * k / count;
            // The ruling of an angle on the mirrored half (-pi, 0) is the mirror image of the
            // one from -t; whole turns are carried over so the upper angle runs on with t.
            const double turns = std::round(t / (2 * kPi));
            double r = t - 2 * kPi * turns;
            // Within rounding of the seam (pi): the seam's own ruling, exact by construction.
            if (std::abs(std::abs(r) - kPi) < kSameAngle) r = r < 0 ? -kPi : kPi;
            if (std::abs(r) < kSameAngle) r = 0;
            const double s = r < 0 ? -UpperAngleOfRuling(piece, -r) : UpperAngleOfRuling(piece, r);
            const double upper = s + 2 * kPi * turns;
            lines.push_back({piece.Lower(t), piece.Upper(upper), t, upper});
        }
        return lines;
    };
}

FlatStrip WholeStrip(const FlatStrip& half) {
    FlatStrip whole;
    whole.lower = WholeEdge(half.lower);
    whole.upper = WholeEdge(half.upper);
    if (half.lines.empty()) return whole;
    for (std::size_t i = half.lines.size() - 1; i >= 1; --i) whole.lines.push_back(MirrorLine(half.lines[i]));
    whole.lines.insert(whole.lines.end(), half.lines.begin(), half.lines.end());
    return whole;
}

JointedStrip DevelopWithJoints(const LineDeveloper& develop, int halfCount, double seamAngle,
                               std::vector<double> jointAngles) {
    // Each joint as the angle by which it follows the seam, in (0, 2 pi).
    std::vector<double> after;
    for (const double angle : jointAngles) after.push_back(AngleAfter(angle, seamAngle));
    std::sort(after.begin(), after.end());
    std::vector<double> mirrored;
    for (const double d : after) mirrored.push_back(2 * kPi - d);
    std::sort(mirrored.begin(), mirrored.end());
    bool symmetric = std::abs(std::remainder(seamAngle - kPi, 2 * kPi)) < kSameAngle;
    for (std::size_t i = 0; symmetric && i < after.size(); ++i)
        symmetric = std::abs(after[i] - mirrored[i]) < kSameAngle;

    JointedStrip result;
    if (symmetric) {
        // The window's layout: the half from point 0 to the seam, laid flat and mirrored. A
        // joint past the seam by more than half a turn lies on the computed half.
        std::vector<double> breaks{0};
        for (const double d : after)
            if (d > kPi + kSameAngle) breaks.push_back(d - kPi);
        breaks.push_back(kPi);
        result.strip = WholeStrip(LayFlat(LinesThrough(develop, breaks, halfCount)));
    } else {
        std::vector<double> breaks{seamAngle};
        for (const double d : after) breaks.push_back(seamAngle + d);
        breaks.push_back(seamAngle + 2 * kPi);
        result.strip = LayFlat(LinesThrough(develop, breaks, 2 * halfCount));
    }
    const std::vector<SpaceLine>& lines = result.strip.lines;
    result.jointLines.push_back(0);
    for (const double d : after) {
        std::size_t found = 0;
        for (std::size_t i = 1; i + 1 < lines.size() && found == 0; ++i)
            if (std::abs(std::remainder(lines[i].lowerAngle - (seamAngle + d), 2 * kPi)) < kSameAngle) found = i;
        if (found == 0) throw std::logic_error("no line at a joint");
        result.jointLines.push_back(found);
    }
    result.jointLines.push_back(lines.size() - 1);
    return result;
}

std::vector<double> StrakeFractions(const FlatStrip& strip, const PieceCircles& piece, int seam, int strakes) {
    // The upper circle's plane as n . p = d with n = (-sin Alfa, 0, cos Alfa); g(p) = d - n . p
    // is zero on it and grows downwards. The pencil plane of share t is (1 - t) z = t g(p):
    // the lower plane at t = 0, the upper at t = 1, z = t H for parallel planes. Along a line
    // from p0 to p1 both sides are linear, so the crossing is found without iteration.
    const double t = static_cast<double>(seam) / strakes;
    const SpacePoint onUpper = piece.Upper(kPi);
    const double d = -piece.sinA * onUpper.x + piece.cosA * onUpper.z;
    const auto side = [&](const SpacePoint& p) { return (1 - t) * p.z - t * (d + piece.sinA * p.x - piece.cosA * p.z); };
    std::vector<double> fractions;
    for (const SpaceLine& line : strip.lines) {
        const double f0 = side(line.lower);
        const double f1 = side(line.upper);
        if (!(f0 < 0 && f1 > 0))
            throw FabricationError("the strake planes do not cross every line of the surface once: the planes of the "
                                   "two circles meet too close to the piece for " + std::to_string(strakes) + " strakes");
        fractions.push_back(-f0 / (f1 - f0));
    }
    return fractions;
}

Fabrication MakeFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                            const FabricationSettings& settings) {
    if (auto problem = Validate(settings)) throw FabricationError(*problem);
    const PieceCircles piece(st);
    const double seam = settings.seamAngleDegrees * kDegree;
    const bool jointsGiven = settings.joints || !settings.jointAnglesDegrees.empty();
    const int givenJoints = settings.jointAnglesDegrees.empty() ? settings.joints.value_or(1)
                                                               : static_cast<int>(settings.jointAnglesDegrees.size()) + 1;

    const auto build = [&](Division division) {
        Fabrication f;
        f.division = division;
        f.developed = DevelopWithJoints(develop, halfCount, seam, JointAngles(settings, division.joints, seam));
        f.plates = MakePlates(st, f.developed, piece, division, settings);
        double plateArea = 0, usedArea = 0;
        for (CutPlate& plate : f.plates) {
            if (settings.sheet) {
                plate.fit = FitOnSheet(plate.outline, *settings.sheet, settings.sheetGap);
                f.allFit = f.allFit && plate.fit->fits;
            }
            plateArea += plate.area;
            usedArea += plate.fit ? plate.fit->rectangle.Area() : plate.blank.Area();
        }
        f.sheetUse = plateArea / usedArea;
        return f;
    };
    // Every division that may be tried, fewest plates first, more joints before more strakes.
    const auto candidates = [&](bool keepJoints, bool keepStrakes) {
        std::vector<Division> list;
        for (int s = 1; s <= kMaxStrakes; ++s)
            for (int j = 1; j <= kMaxJoints; ++j)
                if ((!keepJoints || j == givenJoints) && (!keepStrakes || s == settings.strakes.value_or(1)))
                    list.push_back({j, s});
        std::stable_sort(list.begin(), list.end(), [](Division a, Division b) { return a.Plates() < b.Plates(); });
        return list;
    };
    // The first division that fits, or the last tried; a division the piece cannot take (too
    // narrow for its allowances, strake planes through the piece) is passed over.
    const auto firstFitting = [&](const std::vector<Division>& list) -> std::optional<Fabrication> {
        std::optional<Fabrication> last;
        for (const Division division : list) {
            try {
                last = build(division);
            } catch (const FabricationError&) {
                continue;
            }
            if (last->allFit) return last;
        }
        return last;
    };

    if (!settings.sheet || (jointsGiven && settings.strakes))
        {
        Fabrication f = build({givenJoints, settings.strakes.value_or(1)});
        if (!f.allFit) {
            const std::optional<Fabrication> other = firstFitting(candidates(false, false));
            if (other && other->allFit) f.smallestFitting = other->division;
        }
        return f;
    }
    const std::vector<Division> list = candidates(jointsGiven, settings.strakes.has_value());
    std::optional<Fabrication> chosen = firstFitting(list);
    if (!chosen) return build(list.back());  // throws the piece's own problem
    return *chosen;
}

}  // namespace zem

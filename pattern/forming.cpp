/*
 * Turns the bend lines of one plate into a table of where each line runs, how far to fold there
 * and what radius results. Stretch prepares a line by carrying its flat end points over to space;
 * FormingOf then sorts such lines along the lower edge and handles each one with its two
 * neighbours, the joints standing in at both ends. Flat points give lengths, pitches and widths,
 * while space points give the fold angle, so both sets must describe the same stretch.
 */
#include "pattern/forming.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zem {

namespace {

// Points of space as vectors.
SpacePoint At(const SpacePoint& a, const SpacePoint& b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
SpacePoint Minus(const SpacePoint& a, const SpacePoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const SpacePoint& a, const SpacePoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The length along an open polyline up to the point of it nearest p.
double LengthTo(const Polyline& edge, PlanePoint p) {
    // A tie keeps the earlier point, since only a strictly smaller distance replaces the best. For
    // the edge (0,0), (10,0), (10,10) and p = (12,4), the first segment gives distance 4.47 at 10,
    // the second distance 2 at 10 + 0.4 * 10 = 14.
    double best = INFINITY, at = 0, run = 0;
    for (std::size_t i = 1; i < edge.size(); ++i) {
        const PlanePoint a = edge[i - 1], b = edge[i];
        const double step = Distance(a, b);
        const double f = step > 0 ? std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (step * step), 0.0, 1.0) : 0;
        const double d = Distance(p, Along(a, b, f));
        if (d < best) {
            best = d;
            at = run + f * step;
        }
        run += step;
    }
    return at;
}

// The distance of p from the (endless) line through a and b.
double FromLine(PlanePoint p, PlanePoint a, PlanePoint b) {
    const double length = Distance(a, b);
    return std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
}

}  // namespace

PlateLine Stretch(std::string label, PlanePoint a, PlanePoint b, PlanePoint from, PlanePoint to,
                  const SpacePoint& lower, const SpacePoint& upper) {
    const double length = Distance(from, to);
    // Distances carry no sign, so a and b must lie between from and to. With a length of 200 and a
    // 50 from the start, fa is 0.25.
    const double fa = length > 0 ? Distance(from, a) / length : 0;
    const double fb = length > 0 ? Distance(from, b) / length : 1;
    return {std::move(label), a, b, At(lower, upper, fa), At(lower, upper, fb)};
}

FormingTable FormingOf(std::vector<PlateLine> bends, const PlateLine& first, const PlateLine& last,
                       const Polyline& bottom, const Polyline& top) {
    FormingTable table;
    // Neighbours and pitches below are taken from this order, so it must be settled before the
    // loop.
    std::sort(bends.begin(), bends.end(), [&](const PlateLine& a, const PlateLine& b) {
        return LengthTo(bottom, a.lower) < LengthTo(bottom, b.lower);
    });
    table.smallestRadius = INFINITY;
    double lowerBefore = 0, upperBefore = 0;
    for (std::size_t k = 0; k < bends.size(); ++k) {
        const PlateLine& line = bends[k];
        const PlateLine& prev = k == 0 ? first : bends[k - 1];
        const PlateLine& next = k + 1 == bends.size() ? last : bends[k + 1];
        const SpacePoint axis = Minus(line.upperSpace, line.lowerSpace);
        const double axisLength = std::sqrt(Dot(axis, axis));
        const SpacePoint u{axis.x / axisLength, axis.y / axisLength, axis.z / axisLength};
        // Unit vector square to the bend line, pointing towards the middle of the other line;
        // taking out the part along u leaves just the sideways direction.
        const auto across = [&](const PlateLine& other) {
            const SpacePoint m = Minus(At(other.lowerSpace, other.upperSpace, 0.5), line.lowerSpace);
            const double along = Dot(m, u);
            const SpacePoint v{m.x - along * u.x, m.y - along * u.y, m.z - along * u.z};
            const double n = std::sqrt(Dot(v, v));
            return SpacePoint{v.x / n, v.y / n, v.z / n};
        };
        // Rounding can push the product just past 1 in size, where acos gives NaN.
        const double between = std::acos(std::clamp(Dot(across(prev), across(next)), -1.0, 1.0));
        // On a flat sheet the two directions are opposite, so the hit is 0; 170 degrees between
        // them makes a hit of 10.
        const double hit = kPi - between;
        FormingLine row;
        row.label = line.label;
        row.length = Distance(line.lower, line.upper);
        row.lowerFromCorner = LengthTo(bottom, line.lower);
        row.upperFromCorner = LengthTo(top, line.upper);
        row.lowerPitch = row.lowerFromCorner - lowerBefore;
        row.upperPitch = row.upperFromCorner - upperBefore;
        lowerBefore = row.lowerFromCorner;
        upperBefore = row.upperFromCorner;
        row.hitDegrees = hit * 180 / kPi;
        const auto radius = [&](PlanePoint p) {
            // Widths of 100 and 120 average 110, which over a hit of 0.1 rad gives a radius of
            // 1100.
            const double width = (FromLine(p, prev.lower, prev.upper) + FromLine(p, next.lower, next.upper)) / 2;
            return hit > 0 ? width / hit : 0.0;  // 0: the sheet stays flat there
        };
        row.radiusLower = radius(line.lower);
        row.radiusUpper = radius(line.upper);
        table.totalTurnDegrees += row.hitDegrees;
        for (const double r : {row.radiusLower, row.radiusUpper}) {
            table.largestRadius = std::max(table.largestRadius, r);
            table.smallestRadius = std::min(table.smallestRadius, r);
        }
        table.lines.push_back(std::move(row));
    }
    // Without bend lines the starting infinity would otherwise remain.
    if (table.lines.empty()) table.smallestRadius = 0;
    return table;
}

}  // namespace zem

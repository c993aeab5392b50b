#include "calc/refined.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/circle.h"
#include "calc/fp_error.h"
#include "calc/strip.h"

namespace zem {

// Worked along the line of centres rather than through the radical line x = K + M*y: that form
// divides by X2 - X1, which is nearly zero whenever the two centres stand almost on one vertical
// line; with hundreds of thin triangles per edge this happens all the time. The circles must
// really meet here: no touching tolerance, since no guard has shifted a centre.
PlanePoint RefinedCircleIntersection(double r1, PlanePoint c1, double r2, PlanePoint c2) {
    const CirclePoints candidates = LineOfCentresPoints(r1, c1.x, c1.y, r2, c2.x, c2.y, 0);
    PlanePoint out;
    SelectCandidate(candidates, c1.y, out.x, out.y);
    return out;
}

namespace {

// The largest distance between the division points of two developments.
double LargestMove(const RefinedDevelopment& a, const RefinedDevelopment& b) {
    double largest = 0;
    for (std::size_t k = 0; k < 13; ++k) {
        largest = std::max(largest, Distance(a.lowerDivision[k], b.lowerDivision[k]));
        largest = std::max(largest, Distance(a.upperDivision[k], b.upperDivision[k]));
    }
    return largest;
}

}  // namespace

RefinedDevelopment DevelopRefined(const CalcState& st, int n) {
    if (n < kRefinedMinDivisions || n % 12 != 0)
        throw std::invalid_argument("the number of divisions must be a positive multiple of 12");
    FlatStrip strip = LayFlat(EqualAngleLines(PieceCircles(st), 0, std::numbers::pi, n / 2));
    RefinedDevelopment dev;
    dev.N = n;
    dev.lower = std::move(strip.lower);
    dev.upper = std::move(strip.upper);

    const std::size_t perDivision = static_cast<std::size_t>(n / 12);
    for (std::size_t k = 0; k <= 6; ++k) {
        dev.lowerDivision[k] = dev.lower[k * perDivision];
        dev.upperDivision[k] = dev.upper[k * perDivision];
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = {-dev.lowerDivision[k].x, dev.lowerDivision[k].y};
        dev.upperDivision[6 + k] = {-dev.upperDivision[k].x, dev.upperDivision[k].y};
    }
    return dev;
}

RefinedDevelopment ComputeRefined(const CalcState& st) {
    // Every multiple of 12 is tried in turn: the move falls roughly as 1/N^2, so the first N
    // that meets the goal is found after a few dozen developments of a few hundred points.
    for (int n = kRefinedMinDivisions;; n += 12) {
        RefinedDevelopment dev = DevelopRefined(st, n);
        dev.lastMove = LargestMove(dev, DevelopRefined(st, 2 * n));
        dev.goalMet = dev.lastMove <= kRefinedGoalMm;
        if (dev.goalMet || n >= kRefinedMaxDivisions) return dev;
    }
}

}  // namespace zem

#pragma once
// The refined development: the same piece, the same alternating triangulation and the same
// choice of intersection as the 12-division pattern, but with N divisions per circle, exact
// trigonometry and chords of the exact arc. The 12-division pattern is what a fitter marks out
// with dividers; its edges come out about 1 % short of the neutral circumference. Cutting
// machines and full-size templates are built from this one instead.
//
// Points are in the pattern plane (x to the right, y upwards, mm): point 0 at the origin,
// A at (0, true length of 0-A); the computed half lies to the right of the y axis and the
// other half is its mirror image under x -> -x.

#include <array>
#include <vector>

#include "calc/calc_state.h"
#include "calc/convergence.h"
#include "calc/plane.h"

namespace zem {


// N is a multiple of 12 so that the twelve division points are among the refined points.
inline constexpr int kRefinedMinDivisions = 12;
// The edge length alone asks for N of about pi sqrt(pi D / (6 x 0.05 mm)): 720 for a 5 m
// section, 2900 for an 80 m one. A development of 4 x 5760 lines takes a few milliseconds.
inline constexpr int kRefinedMaxDivisions = 5760;

struct RefinedDevelopment : ConvergenceFigures {
    // The computed half, index 0..N/2: lower[0] is point 0, upper[0] is A, index N/2 the seam.
    std::vector<PlanePoint> lower;
    std::vector<PlanePoint> upper;
    // The division points of the whole pattern: 0..12 and A..A12 (k = 7..12 mirror k - 6).
    std::array<PlanePoint, 13> lowerDivision{};
    std::array<PlanePoint, 13> upperDivision{};
};

// The refined development with exactly n divisions per circle (n a multiple of 12, at least
// 12; anything else is std::invalid_argument). Reads DvNeutral, DnNeutral, H, Alfa (radians)
// and E of a completely calculated state. Circles that do not meet end it with
// FloatingPointError(InvalidOperation). The accuracy figures are left at zero, goalMet false.
RefinedDevelopment DevelopRefined(const CalcState& st, int n);

// The refined development at the smallest N (multiple of 12, at most kRefinedMaxDivisions)
// whose outline meets the tolerances of calc/convergence.h; at kRefinedMaxDivisions when none
// does (goalMet false).
RefinedDevelopment ComputeRefined(const CalcState& st);

// The intersection of the circle (r1 about c1) with the circle (r2 about c2) that the
// development takes: of the two, the one further counterclockwise about c1, by the same four
// tests as the 12-division routine but computed along the line of centres. Circles that do not
// meet (or share their centre): FloatingPointError(InvalidOperation).
PlanePoint RefinedCircleIntersection(double r1, PlanePoint c1, double r2, PlanePoint c2);

}  // namespace zem

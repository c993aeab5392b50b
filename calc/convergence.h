#pragma once
// The stopping rule for every development the shop outputs are cut from: how many divisions
// per circle make the written outline as good as the converged development. It watches what
// is cut (every vertex and every chord midpoint of the outline, and the length of each edge)
// rather than a few named points, which on flat pieces hardly move while the outline between
// them is still a coarse polygon.

#include <functional>

#include "calc/strip.h"

namespace zem {

// Both bounds are well below what a scriber or a plasma torch holds (about 0.1 mm).
inline constexpr double kOutlineToleranceMm = 0.05;     // outline to the converged development
inline constexpr double kEdgeLengthToleranceMm = 0.05;  // whole edge to pi x neutral diameter
// The converged development is stood in for by one with this many times the divisions. Most of
// the outline converges as 1/n^2, but the seam end of a steep piece (Alfa 90) only as 1/n
// (measured: 0.38, 0.19, 0.097 mm at n = 204, 408, 816). With first-order convergence the
// stand-in is 4 times closer to the limit than the coarse strip, so a measured deviation d
// bounds the true one by d x 4/3; for second order this overstates it by a quarter only.
inline constexpr int kFineFactor = 4;
inline constexpr double kFineBoundFactor = 4.0 / 3.0;

// Lays flat the half strip (symmetry line to seam) with n divisions per whole circle: n / 2 + 1
// lines. n is a positive multiple of the rule's step.
using StripDeveloper = std::function<FlatStrip(int n)>;

// What the rule found for a development: carried by every development the outputs are cut
// from (the refined equal-angle one, the developable one, the pattern's), never copied field
// by field.
struct ConvergenceFigures {
    int N = 0;                     // divisions per circle
    bool goalMet = false;          // both tolerances reached
    double outlineDeviation = 0;   // bound on the distance of the outline from the limit, mm
    double lowerLengthError = 0;   // |whole lower edge - pi x lower neutral diameter|, mm
    double upperLengthError = 0;
};

struct ConvergedStrip : ConvergenceFigures {
    FlatStrip strip;
};

// The largest distance of the vertices and chord midpoints of coarse's two edges from the
// corresponding edges of fine, which has `factor` times as many divisions. Each point is
// measured against the stretch of fine around its own place only, so the figure can only
// exceed the distance to the whole edge: the rule errs on the side of more divisions.
double OutlineDeviation(const FlatStrip& coarse, const FlatStrip& fine, int factor);

// The strip at the smallest n (a multiple of step, at most limit) that meets both tolerances;
// the strip at limit with goalMet false when none does. Doubling from step, then bisecting:
// about a dozen developments. lowerLength and upperLength are pi x the neutral diameters.
ConvergedStrip Converge(const StripDeveloper& develop, double lowerLength, double upperLength,
                        int step, int limit);

}  // namespace zem

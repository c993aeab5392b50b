#pragma once
// The true bend lines of the developable surface, the angles a press brake is set to between
// them, and the lines and named points of the surface to be marked on the plates.
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"
#include "pattern/develop.h"
#include "pattern/plate.h"

namespace zem {

// The angle between the surface's tangent planes at two neighbouring bend lines: what a press
// brake is set to between them.
struct BendAngle {
    int from = 0;  // bend line numbers (BendLineLabel gives the label on the plate)
    int to = 0;
    double degrees = 0;
};


// The smallest turn per hit taken: finer than a press brake sets, and it keeps the count of
// lines on the largest piece within a few thousand.
inline constexpr double kMinBendAngleDeg = 0.1;
// The turn per hit a forming table is made for when none is given: a press brake works a shell
// plate in hits of 2 to 5 degrees; the named points alone leave 18-19 degree hits on the 5 m
// piece, which no operator sets.
inline constexpr double kDefaultFormingBendAngleDeg = 3;

// The label of bend line `number` on the drawing and in every table: "Г1", "Г2", ... ("гиб", the
// fold), never to be read as the division points 0..12.
std::string BendLineLabel(int number);

// The smallest bend-line step taken: 0.1 degree puts lines under a millimetre apart on a 0.5 m
// circle, already finer than a press brake works; more would only fill the drawing.
inline constexpr double kMinBendStepDeg = 0.1;


// Step 2b, for a developable development only: the true bend lines, the rulings through the
// named lower points 0..5, 7..11 and one every bendStepDeg degrees of the lower circle, as
// BendLine marks numbered 1.. from the left seam end to the right one; they replace the
// generators of plate; with bendAngleDeg, more between them, so that the surface turns by at most
// that between neighbours. Returns the angles between successive ones. bendStepDeg below
// kMinBendStepDeg or bendAngleDeg below kMinBendAngleDeg (other than 0) or either not finite:
// std::invalid_argument.
std::vector<BendAngle> BendLinesOf(const CalcState& st, const CutDevelopment& dev,
                                   double bendStepDeg, Plate& plate, double bendAngleDeg = 0);

// A line of the piece's surface given by where it meets the two circles (radians from point 0
// and from A, towards 1 and A1; -pi..pi), to be marked on whichever plates it crosses.
struct SurfaceLine {
    MarkKind kind = MarkKind::BendLine;
    std::string label;
    double lowerAngle = 0;
    double upperAngle = 0;
    SpacePoint lower;  // its ends on the circles in space
    SpacePoint upper;
};

// A named point by its angle on its circle (radians, as above).
struct SurfacePoint {
    std::string name;
    bool upper = false;
    double angle = 0;
};

// The lines marked on the one-piece pattern, as lines of the surface: the bend lines of
// BendLinesOf (same labels, same order) for a developable development, else the generators
// k-Ak of the equal-angle fallback; and after them the line 6-A6 at the window's seam, which
// the one-piece pattern has as its cut ends but a plate spanning the seam is bent along.
std::vector<SurfaceLine> SurfaceLinesOf(const CalcState& st, const CutDevelopment& dev, double bendStepDeg,
                                        double bendAngleDeg = 0);
// The 26 named points 0..12 and A..A12.
std::vector<SurfacePoint> NamedSurfacePoints();

}  // namespace zem

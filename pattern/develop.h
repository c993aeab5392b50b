#pragma once
// The development that is cut, the whole plate drawn from it and that plate rolled back onto
// the piece (develop.cpp).
#include <array>
#include <cstddef>

#include "calc/calc_state.h"
#include "calc/convergence.h"
#include "calc/developable.h"
#include "calc/plane.h"
#include "calc/refined.h"
#include "pattern/fabrication.h"
#include "pattern/plate.h"

namespace zem {

// The development a pattern is cut from, of either kind, as its computed half (index 0 on the
// symmetry line, the last at the seam) and the places of the named points in it.
struct CutDevelopment : ConvergenceFigures {  // N: where the stopping rule stopped
    bool developable = false;  // false: the refined equal-angle development, the fallback
    // The half. Its lines carry their angles on both circles; the developable one's also their
    // points in space, the equal-angle one's (CutDevelopmentOf) only the angles.
    FlatStrip strip;
    std::array<std::size_t, 7> lowerIndex{};  // points 0..6 in strip.lower
    std::array<std::size_t, 7> upperIndex{};  // points A..A6 in strip.upper
    std::array<PlanePoint, 13> lowerDivision{};  // 0..12 (7..12 mirror 1..6)
    std::array<PlanePoint, 13> upperDivision{};  // A..A12
};


// Step 1: the development that is cut: the developable one at the N the stopping rule of
// calc/convergence.h chooses when its band is Smooth, else the refined equal-angle one.
CutDevelopment DevelopPattern(const CalcState& st);
// The same for a refined equal-angle development (used for the fallback and for comparison).
CutDevelopment CutDevelopmentOf(const RefinedDevelopment& refined);
// Step 2: the whole plate: the outline (lower edge from the left seam end through 0 to the
// right one, then the upper edge back through A), the 26 named points and the 11 generators
// k-Ak inside the outline (the seam lines 6-A6 and 12-A12 are cut edges).
Plate PlateOf(const CutDevelopment& dev);
// Step 2a: the whole plate rolled onto the piece: the lines of the whole development from the
// left seam end (angle -pi) to the right one (pi), their points on the circles, for either kind
// of development (the equal-angle one carries only the angles, and the places follow from them).
RolledPlate RolledOf(const CalcState& st, const CutDevelopment& dev);

}  // namespace zem

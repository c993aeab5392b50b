#pragma once
// The developable development: the surface through both neutral circles made of the straight
// lines along which a rolled sheet really runs, laid flat, with its true bend lines.
//
// The ruling from the lower point at angle t goes to the upper point at angle s where the two
// circles' tangent lines lie in one plane: that plane touches the surface all along the ruling,
// so a sheet rolled along it is not stretched. The equal-angle lines of the 12-division and the
// refined patterns (t = s) are rulings of this kind only when the circles' planes are parallel.

#include <array>
#include <cstddef>
#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"
#include "calc/strip.h"

namespace zem {

// Whether a smooth developable band joins the two circles from point 0 / A to the seam.
enum class BandReach {
    Smooth,
    // The upper circle's plane crosses the lower disc (with a positive angle: the height is below
    // tan Alfa (rn - E - rv cos Alfa)), or meets the base plane on the far side of it: the rulings
    // from the lower circle turn back before the seam.
    PlaneCutsLowerDisc,
    // The base plane crosses the upper disc: the upper circle's tangents do not all meet it.
    PlaneCutsUpperDisc,
};
BandReach DevelopableBand(const PieceCircles& piece);

// The upper angle s (radians, 0..pi) of the ruling from the lower angle t (0..pi), and back.
// Both ends are exact: 0 -> 0 and pi -> pi. Meaningful only for a Smooth band.
double UpperAngleOfRuling(const PieceCircles& piece, double lowerAngle);
double LowerAngleOfRuling(const PieceCircles& piece, double upperAngle);

// The ruling from the lower angle t.
SpaceLine RulingFromLower(const PieceCircles& piece, double lowerAngle);

// Rulings from 0 to pi that include the ones from the lower division angles 30k degrees and the
// ones ending at the upper division angles 30k degrees (k = 0..6), close enough that no step of
// either edge spans more than 2 pi / n of its circle. n >= 2; a band that is not Smooth:
// std::invalid_argument.
std::vector<SpaceLine> DevelopableRulings(const PieceCircles& piece, int n);

// The half development laid flat in the frame of the refined development (point 0 at the origin,
// A on the positive y axis, the half to the right). Converges as 1/n^2.
FlatStrip DevelopableStrip(const PieceCircles& piece, int n);

struct PlaneSegment {
    PlanePoint from;
    PlanePoint to;
};

struct DevelopableDevelopment {
    int N = 0;
    FlatStrip strip;  // the half, index 0 the line 0-A, the last the seam
    // Where the lower division angle 30k and the upper division angle 30k fall on the edges:
    // named points 0..12 and A..A12 (k = 7..12 mirror k - 6), and their indices in the strip.
    std::array<PlanePoint, 13> lowerDivision{};
    std::array<PlanePoint, 13> upperDivision{};
    std::array<std::size_t, 7> lowerIndex{};
    std::array<std::size_t, 7> upperIndex{};
    // The true bend line from each lower division point: its ruling, flat (7..12 mirrored).
    std::array<PlaneSegment, 13> bendLines{};
};

// Reads DvNeutral, DnNeutral, H, Alfa (radians) and E of a calculated state.
DevelopableDevelopment DevelopDevelopable(const CalcState& st, int n);

// The largest angle, in degrees, between a marked line k-Ak of the development and the true bend
// line from k.
double LargestMarkedLineDeviationDeg(const DevelopableDevelopment& dev);

// The angles, in degrees, between the surface's tangent planes along the rulings from successive
// lower angles (radians): one fewer than the angles given. What a press brake is set to between
// neighbouring bend lines.
std::vector<double> BendAnglesDeg(const PieceCircles& piece, const std::vector<double>& lowerAngles);

}  // namespace zem

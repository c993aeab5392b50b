#pragma once
// The piece in space and a band of its surface laid flat. Every development the shop outputs
// are cut from (the equal-angle one and the developable one) is a chain of straight lines of the
// surface, each from a point of the lower neutral circle to a point of the upper one; laying
// that chain flat by triangles of true lengths is one construction for all of them.

#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"

namespace zem {

struct SpacePoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

double Distance(const SpacePoint& p, const SpacePoint& q);

// The two neutral circles of a calculated piece. The lower lies in z = 0 about the origin; the
// upper, inclined by Alfa about an axis parallel to y, has its centre at (-E, 0, H + rv sin Alfa),
// so that its seam point (angle pi) stands at height H. Angles are measured from point 0 / A
// (on the positive x side) towards point 1 / A1 (positive y); the seam is at pi.
struct PieceCircles {
    double rn = 0;  // lower neutral radius
    double rv = 0;  // upper neutral radius
    double cosA = 0;
    double sinA = 0;
    double h = 0;
    double e = 0;

    explicit PieceCircles(const CalcState& st);
    SpacePoint Lower(double angle) const;
    SpacePoint Upper(double angle) const;
};

// One straight line of the surface: from the lower circle at lowerAngle to the upper circle at
// upperAngle.
struct SpaceLine {
    SpacePoint lower;
    SpacePoint upper;
    double lowerAngle = 0;
    double upperAngle = 0;
};

// count + 1 lines joining equal angles on both circles, from `from` to `to` in equal steps.
std::vector<SpaceLine> EqualAngleLines(const PieceCircles& piece, double from, double to, int count);

// A chain of lines laid flat: lower[i]-upper[i] is the flat image of lines[i].
struct FlatStrip {
    Polyline lower;
    Polyline upper;
    std::vector<SpaceLine> lines;
};

// Lays the chain flat by triangles of true lengths: the first line from the origin up the
// positive y axis, then for each next line its lower point from (previous upper, previous lower)
// and its upper point from (previous upper, new lower), each time on the side the band advances
// to (to the right of the first line). The same alternating triangulation as the 12-division
// pattern. Circles that do not meet: FloatingPointError(InvalidOperation).
FlatStrip LayFlat(std::vector<SpaceLine> lines);

}  // namespace zem

#pragma once
// The roll check: a flat pattern rolled back into 3D without stretching, to see whether it
// really takes the piece's shape.
//
// A sheet whose lower edge is laid on the lower circle (its length kept) has no freedom left: a
// flat sheet bent without stretching is a developable surface, and along the edge its tangent
// plane must lean so that the circle's curvature, seen within the surface, equals the flat
// edge's own curvature (sin psi = rn * kappa_g, psi the lean from the vertical). How fast that
// lean changes along the edge then fixes the straight lines the sheet bends along, and the
// flat pattern carried along them puts the upper edge somewhere. How far from the upper circle
// is the pattern's own measure of how well it rolls: for the developable development it is the
// discretisation error only; for an equal-angle pattern it is the forcing the sheet needs.

#include <vector>

#include "calc/strip.h"

namespace zem {

struct RollCheck {
    double upperMiss = 0;   // largest distance of a rolled upper-edge point from the upper circle, mm
    bool overCurved = false;  // somewhere the flat lower edge curves more than the circle itself
    // The sheet's own bend lines meet inside it, or one leaves it without reaching the upper edge:
    // no smooth roll exists, and upperMiss then only says that it is far off, not by how much a
    // forced sheet would miss.
    bool bendLinesCross = false;
    // The rolled points: lower[i] is where flat lower point i lands on the lower circle, upper[i]
    // where the sheet's own bend line from it meets the rolled upper edge.
    std::vector<SpacePoint> lower;
    std::vector<SpacePoint> upper;
};

// Rolls any half development (index 0 the line 0-A on the symmetry line, the last the seam line,
// at least 9 lines; only the flat edges are used) with its lower edge on the lower circle.
RollCheck RollBack(const PieceCircles& piece, const FlatStrip& strip);

// Distance of a point from the lower and from the upper circle of the piece.
double DistanceToLowerCircle(const PieceCircles& piece, const SpacePoint& p);
double DistanceToUpperCircle(const PieceCircles& piece, const SpacePoint& p);

}  // namespace zem

#pragma once
// The cut contour of one plate: its bare outline with an allowance on each edge (outward; a
// negative one takes a weld gap off) and the kerf on the whole contour. Each edge is moved as a
// whole and the moved edges meet at their corners; Boost.Geometry checks that the result is a
// simple polygon.

#include <vector>

#include "calc/plane.h"
#include "pattern/problem.h"

namespace zem {

// One edge of a plate, in the outline's counterclockwise order: the plate lies on its left.
struct PlateEdge {
    Polyline chain;
    double allowance = 0;
    ProblemEdge what = ProblemEdge::None;  // for a refusal
};

// An offset by `offset` outward (negative: inward) crosses itself where the edge bends the
// other way with a radius not above |offset|: FabricationError (EdgeCrossesItself) then.
void CheckEdgeCrossing(const PlateEdge& edge, double offset);

// The contour cut for the counterclockwise outline `bare` made of `edges` in order (each
// edge's chain ends where the next one's begins), moved by the edges' allowances and by half
// the kerf, starting at the point nearest bare.front(). Without allowances or kerf: bare itself.
// Where two moved edges meet, the corner is where their moved lines cross; where those lines
// would only cross absurdly far away (edges almost in line), a straight segment joins the two
// moved ends. The contour is a simple counterclockwise polygon without repeated points or
// spikes; FabricationError (NoCleanContour, NothingLeft; plateNumber names the plate) when no
// such contour is left, e.g. when an allowance takes a whole edge away or laps overlap.
Polyline CutContour(const Polyline& bare, const std::vector<PlateEdge>& edges, double kerf, int plateNumber);

}  // namespace zem

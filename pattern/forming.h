#pragma once
// The forming table of a plate: for each bend line that crosses it, where the line runs, the
// hit a press brake gives the sheet there and the radius the rolled sheet takes, worked out from
// the lines of the surface as they lie on the plate flat and on the piece in space.

#include <string>
#include <vector>

#include "calc/plane.h"
#include "calc/strip.h"

namespace zem {

// One bend line of a plate as the press brake and the rolls need it. Distances along an edge
// are measured on the plate as drawn without allowances: from its first corner (where its lower
// or upper edge meets its first joint, going round from the seam), and from the previous bend
// line (the first from that corner). The bend lines run in that order.
struct FormingLine {
    std::string label;         // as on the drawing: "Г7"
    double length = 0;         // mm
    double lowerFromCorner = 0;  // along the lower edge, mm
    double upperFromCorner = 0;  // along the upper edge, mm
    double lowerPitch = 0;     // along the lower edge from the previous bend line, mm
    double upperPitch = 0;
    // The hit: the angle the sheet is folded by at this line, so that the flat strips between
    // neighbouring lines (and the joints) take the places of the surface's chords, degrees.
    double hitDegrees = 0;
    // The radius the rolled sheet takes across the line at its lower and upper end, mm.
    double radiusLower = 0;
    double radiusUpper = 0;
};

struct FormingTable {
    std::vector<FormingLine> lines;
    double totalTurnDegrees = 0;  // the sum of the hits
    double largestRadius = 0;     // over both ends of every line, mm
    double smallestRadius = 0;
};

// A stretch of a line of the surface on a plate: flat (developed frame) and in space.
struct PlateLine {
    std::string label;
    PlanePoint lower, upper;
    SpacePoint lowerSpace, upperSpace;
};

// The stretch from flat `a` to flat `b` of the line whose full flat image runs from `from` to
// `to` and whose ends in space are `lower` and `upper`: a line of the surface develops
// isometrically, so a point keeps its share of the length.
PlateLine Stretch(std::string label, PlanePoint a, PlanePoint b, PlanePoint from, PlanePoint to,
                  const SpacePoint& lower, const SpacePoint& upper);

// The forming table of a plate from its bend lines (in order round) between its two joints.
// The hit at a line is the angle between the flat strips on both sides of it as they lie on the
// piece: the half-planes from the line through the middles of the neighbouring lines. The
// rolled radius at an end is the strips' mean width there over the hit: a circle through the
// strips' edges turns by the hit over that width, to within a share (hit^2 / 24) of it.
FormingTable FormingOf(std::vector<PlateLine> bends, const PlateLine& first, const PlateLine& last,
                       const Polyline& bottom, const Polyline& top);

}  // namespace zem

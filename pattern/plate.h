#pragma once
// A plate of the pattern as every output draws it: its cut outline, its named points, the
// lines marked on it and what the plate table says of it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calc/plane.h"
#include "pattern/fabrication.h"
#include "pattern/forming.h"

namespace zem {

enum class MarkKind {
    Generator,  // a straight line of the surface, scribed as a rolling guide
    BendLine,   // a fold of the developable surface
    MatchMark,  // a short line where two plates meet
};

// An open line marked on the plate, never cut.
struct Mark {
    MarkKind kind = MarkKind::Generator;
    std::string label;  // a generator "0-A", "1-A1", ...; a bend line BendLineLabel: "Г1", "Г2", ...
    PlanePoint from;
    PlanePoint to;
};

struct NamedPoint {
    std::string name;              // "0".."12", "A".."A12"
    PlanePoint at;
    std::size_t outlineIndex = 0;  // its vertex in Plate::outline (on a divided plate the nearest)
};

struct PlaneSize {
    double width = 0;
    double height = 0;
};

// What the plate table says of one plate of a divided pattern.
struct PlateFacts {
    int piece = 0;                  // 0-based, of the pieces of the order
    int column = 0;                 // 0-based, going round from the seam
    int ring = 0;                   // 0-based, from the lower circle up
    double area = 0;                // of the cut outline, mm^2
    PlaneSize blank;                // the smallest rectangle holding the cut outline, mm
    std::optional<bool> fits;       // on the stock sheet, when one is given
    PlaneSize onSheet;              // the rectangle taken on the sheet (the blank without a sheet)
    double turnedDegrees = 0;       // its turn from the developed position, degrees counterclockwise
    PlaneBox sheet;                 // its stock sheet (without one, its blank) where it lies, in
                                    // the frame of the outline
};

struct Plate {
    std::string name;
    Polyline outline;  // closed (first point not repeated), in cutting order
    std::vector<NamedPoint> points;
    std::vector<Mark> marks;
    PlaneBox bounds;  // of the outline
    PlateFacts facts;  // filled for the plates of a divided pattern
    FormingTable forming;  // the same, for the plates with bend lines
    RolledPlate rolled;    // the plate in space, on the piece as rolled (RolledOf, LaidOutPlates)
    // Its short mark in ASCII when it is not the pattern's own piece's (a plate of an order of
    // several pieces): "250/150-3-01"; empty: made from the pattern's piece.
    std::string shortMark;
};

}  // namespace zem

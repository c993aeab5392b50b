#pragma once
// How the plates of a division lie: each on its stock sheet (or alone in its blank without a
// sheet), turned as it was fitted, and the sheets side by side ring by ring for the drawing.
// The one placement every output and the window's preview use. The source file also lays the
// lines and named points of the surface on each plate (DevelopedPlates and LaidOutPlates, in
// below), with each plate's forming table from forming.h.

#include <vector>

#include "calc/plane.h"
#include "pattern/bend_lines.h"
#include "pattern/fabrication.h"
#include "pattern/plate.h"

namespace zem {

// A plate on its sheet: a point p of the cut outline (developed frame) lies at
// (p.x cos a + p.y sin a, -p.x sin a + p.y cos a) + shift on the sheet, whose lower-left corner
// is the origin. The sheet is `sheet` wide and high; without a stock sheet it is the plate's
// blank, the plate touching its edges.
struct SheetPlacement {
    double angle = 0;  // the plate is turned clockwise by this, radians
    PlanePoint shift;
    double sheetWidth = 0;
    double sheetHeight = 0;
    bool fits = true;
    PlanePoint Place(PlanePoint p) const;
};

SheetPlacement PlaceOnSheet(const CutPlate& plate, const FabricationSettings& settings);

// The turn of a placement as told everywhere: the plate's turn from its developed position,
// degrees counterclockwise, in (-180, 180].
double TurnedDegrees(const SheetPlacement& placement);

// Plates of a division laid out for cutting: gap between neighbours, mm. Wide enough for the
// plate names and the match-mark numbers written beside them, and for a torch to pass.
inline constexpr double kPlateLayoutGapMm = 100;

// Step 7: the plates of a fabrication laid out for cutting, each turned as it lies on the
// stock sheet (or to its blank without one, PlaceOnSheet), ring by ring in rows,
// kPlateLayoutGapMm apart, with its name, match marks and table row.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication);

// The plates of a fabrication in their developed frame (where CutPlate::outline lies), each with
// its name, its match marks, the pieces of `lines` that cross it (clipped to its bare outline,
// between its joints and strake seams), the points of `points` on its edges and, when bend
// lines cross it, its forming table. Its facts hold its column, ring, area and blank.
std::vector<Plate> DevelopedPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                   const std::vector<SurfacePoint>& points);
// The plate moved rigidly: outline, marks, named points and bounds.
template <class Motion>
Plate Moved(const Plate& plate, const Motion& motion) {
    Plate moved = plate;
    for (PlanePoint& p : moved.outline) p = motion(p);
    for (Mark& mark : moved.marks) {
        mark.from = motion(mark.from);
        mark.to = motion(mark.to);
    }
    for (NamedPoint& point : moved.points) point.at = motion(point.at);
    moved.bounds = BoundingBox(moved.outline);
    return moved;
}
// The developed plates (DevelopedPlates of the same fabrication) laid out as LaidOutPlates lays them.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<Plate>& developed);

// LaidOutPlates, each plate also carrying the pieces of `lines` that cross it (clipped to its
// bare outline, between its joints and strake seams) and the points of `points` on its edges,
// placed exactly like its outline, and, when bend lines cross it, its forming table.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                 const std::vector<SurfacePoint>& points);

}  // namespace zem

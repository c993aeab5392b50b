#pragma once
// How the plates of a division lie: each on its stock sheet (or alone in its blank without a
// sheet), turned as it was fitted, and the sheets side by side ring by ring for the drawing.
// The one placement every output and the window's preview use. The source file also lays the
// lines and named points of the surface on each plate (DevelopedPlates and LaidOutPlates, in
// pattern.h), with each plate's forming table from forming.h.

#include <vector>

#include "calc/plane.h"
#include "pattern/fabrication.h"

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

}  // namespace zem

#pragma once
// The plates of a division laid out on as few stock sheets as their shapes allow. Each plate is
// moved rigidly, turned by any angle but never mirrored (the etched side stays up), keeping a
// gap from the sheet's edges and a gap to every other plate. Nothing is drawn here: the result
// is where each plate goes, and Place moves any point of a plate (its marks, its bend lines)
// there.

#include <atomic>
#include <limits>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "calc/plane.h"
#include "pattern/fabrication.h"
#include "pattern/stock.h"

namespace zem {

// Contour to contour between two plates beyond the kerf, mm: a web of metal a cutter leaves
// standing without the heat of one cut warping the edge of the next.
inline constexpr double kPlateWebMm = 5;
// The default gap between the cut contours of two plates: the kerf, taken by the two half
// kerfs the contours already lie out, plus the web.
inline double DefaultPlateGap(double kerf) { return kerf + kPlateWebMm; }
// The gap the settings ask for, else the default for their kerf.
inline double PlateGapOf(const FabricationSettings& settings) {
    return settings.plateGap.value_or(DefaultPlateGap(settings.kerf));
}

// How far the choice of a division has got, for a front end to show while it runs: written by
// the thread that chooses, read by any.
struct NestingProgress {
    std::atomic<int> done{0};   // divisions looked at
    std::atomic<int> total{0};  // divisions to look at
};

// The choice of a division was stopped from outside before it ended.
class NestingCancelled : public std::runtime_error {
public:
    NestingCancelled() : std::runtime_error("nesting cancelled") {}
};

// A rigid motion of a plate from its developed frame into its sheet's frame (origin at the
// sheet's lower-left corner, x along its width): turned by `angle` (radians, counterclockwise,
// about the developed frame's origin), then shifted.
struct PlatePlacement {
    int sheet = -1;  // 0-based; -1 when the plate lies on no sheet at any angle
    double angle = 0;
    PlanePoint shift;
};

PlanePoint Place(const PlatePlacement& placement, PlanePoint p);
Polyline Place(const PlatePlacement& placement, const Polyline& points);

struct Nesting {
    StockSheet sheet;  // the size bought
    double edgeGap = 0;   // kept free along every sheet edge, mm
    double plateGap = 0;  // between any two plates on one sheet, mm
    int sheets = 0;
    // Each sheet's size, and how many of the first sheets are from the stock on hand (the rest
    // are bought, of `sheet`).
    std::vector<StockSheet> sizes;
    int fromStock = 0;
    std::vector<PlatePlacement> placements;  // one per plate, in the plates' order
    bool allPlaced = true;                   // no placement has sheet -1
};

// The outlines (closed, counterclockwise, not repeating their first point) on sheets less
// edgeGap, at least plateGap apart. Throws std::invalid_argument for a sheet with no room
// inside its edge gap or a negative gap, and NestingCancelled when `stop` is requested (it is
// looked at before each plate is placed).
Nesting NestOutlines(const std::vector<Polyline>& outlines, StockSheet sheet, double edgeGap, double plateGap,
                     std::stop_token stop = {});

// The cut contours of the fabrication's plates on its sheet less its sheet gap. Throws
// std::invalid_argument when the fabrication was made without a sheet, and NestingCancelled
// as NestOutlines does.
Nesting NestPlates(const Fabrication& fabrication, double plateGap, std::stop_token stop = {});

// NestPlates with the fabrication's stock on hand used first, the smallest sheets first or the
// largest first, whichever buys fewer sheets, then cuts less of the stock's area; what
// they do not hold goes on bought sheets. Of a stock size, the sheets that take the most plate
// area are kept, as many as are on hand.
Nesting NestPlatesOnStock(const Fabrication& fabrication, double plateGap, std::stop_token stop = {});
// The same for any outlines (closed, counterclockwise), bought sheets of `buy`.
Nesting NestOutlinesOnStock(const std::vector<Polyline>& outlines, StockSheet buy, const std::vector<StockItem>& stock,
                            double edgeGap, double plateGap, std::stop_token stop = {});

// Sum of the areas over the usable area of one sheet (less the edge gap), rounded up: no
// nesting can do with fewer.
int SheetsByArea(double plateArea, StockSheet sheet, double edgeGap);

// Any number of sheets: NestPlatesIfFewer without a bound.
inline constexpr int kAnySheets = std::numeric_limits<int>::max();
// NestPlates, given up (nothing) as soon as it is sure to take fewerThan sheets or more.
std::optional<Nesting> NestPlatesIfFewer(const Fabrication& fabrication, double plateGap, int fewerThan,
                                         std::stop_token stop = {});

}  // namespace zem

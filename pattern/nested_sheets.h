#pragma once
// The plates of a divided pattern moved onto their stock sheets, and the cut list of what the
// shop buys and cuts (nested_sheets.cpp).
#include <cstddef>
#include <vector>

#include "calc/plane.h"
#include "pattern/division_choice.h"
#include "pattern/fabrication.h"
#include "pattern/nesting.h"
#include "pattern/plate.h"
#include "pattern/stock.h"

namespace zem {

// One stock sheet of a nesting and the plates cut from it.
struct NestedSheet {
    int number = 0;  // 1-based, as written beside it
    StockSheet size;
    bool fromStock = false;  // taken from the stock on hand, not bought
    double plateArea = 0;    // of its plates' cut contours, mm^2
    // Where the sheet's lower-left corner stands in the drawing of all sheets side by side (the
    // combined DXF, the preview); the plates below are in the sheet's own frame.
    PlanePoint origin;
    std::vector<std::size_t> plates;  // their indices in Pattern::plates
    // Those plates in the sheet's frame (origin at its lower-left corner, x along its width):
    // outline, marks and named points of each moved by Place from the developed frame.
    std::vector<Plate> placed;
};

// So many sheets of one size.
struct SheetTally {
    StockSheet size;
    int count = 0;
    bool fromStock = false;
    bool operator==(const SheetTally&) const = default;
};

// The clear band along one whole side of a sheet beyond its plates, cut off for the rack: it
// starts the sheet's edge gap beyond the farthest plate, so that the cut keeps to a plate what
// the sheet's edge kept, and it is read back as stock with its own edge gaps.
struct Remnant {
    int sheet = 0;  // the sheet's number
    StockSheet size;
    double area() const { return size.width * size.height; }
};
// A band narrower than this either way is scrap, not a remnant, mm.
inline constexpr double kLeastRemnantMm = 200;

// What the shop buys and cuts for a nesting.
struct CutList {
    int sheets = 0;        // stock sheets cut, those from stock on hand among them
    int fromStock = 0;     // of them, taken from the stock on hand
    int bought = 0;        // of them, to buy
    std::vector<SheetTally> bySize;  // the sheets cut, stock first, then bought, by size
    std::vector<Remnant> remnants;   // every sheet's band worth keeping for the rack
    double boughtArea = 0;  // of the sheets to buy, mm^2
    double boughtMass = 0;  // kg
    int sheetsByArea = 0;  // the lower bound: plate area over the usable area of a sheet bought
    int onePerSheet = 0;   // sheets without nesting, one plate to a sheet
    double steelArea = 0;  // of the sheets cut, mm^2
    double plateArea = 0;  // of the cut contours, mm^2
    double steelMass = 0;  // kg, the sheets cut at the thickness S
    double plateMass = 0;  // kg
    double steelUse = 0;   // plateArea / steelArea
    // The last sheet: its area left free of plates (whatever its shape), and the clear strip
    // across its whole width beyond its plates, measured along its long side.
    double remnantArea = 0;    // mm^2
    double remnantLength = 0;  // mm
    double remnantWidth = 0;   // the strip's width: the sheet's short side, mm
    double cutLength = 0;   // every cut contour once round, mm
    double weldLength = 0;  // every joint (the seam included) and strake seam once, on the bare plates, mm
};

// The plates of a divided pattern on their stock sheets.
struct PatternNesting {
    StockSheet sheet;  // the size bought; each sheet holds its own size
    double edgeGap = 0;   // from the sheet's edges, mm
    double plateGap = 0;  // between the cut contours of two plates, mm
    // One per plate of Pattern::plates, from its developed frame to its sheet's frame (sheet -1:
    // no sheet takes it).
    std::vector<PlatePlacement> placements;
    bool allPlaced = true;
    std::vector<NestedSheet> sheets;
    bool chosenForSteel = false;  // the division is the one that costs least (ChooseDivision)
    int divisionsNested = 0;      // how many divisions were nested to choose it
    // The choice's time ran out: the division is the best of the first divisionsLookedAt of
    // divisionsInChoice (NestedFabrication).
    bool choiceCutShort = false;
    double choiceSeconds = 0;  // the time the choice was given, s
    int divisionsLookedAt = 0;
    int divisionsInChoice = 0;
    Prices prices;                // what the choice weighed
    std::vector<DivisionCandidate> candidates;  // the cheapest found, the chosen first
    CutList cutList;
};


struct Pattern;
// The stock after the nesting: the sheets on hand it left unused, by size as given, then every
// remnant worth keeping, one sheet each; empty without a nesting.
std::vector<StockItem> StockLeft(const Pattern& pattern);

// Nested sheets drawn side by side: the gap between two, mm, room for the sheet's number.
inline constexpr double kSheetDrawingGapMm = 300;


// The nesting step: the developed plates of the fabrication moved onto their sheets by the
// nesting's placements, the sheets set side by side for the drawing, and the cut list (masses
// at the thickness S). With a quantity, `developed` holds every piece's plates (PieceCopies),
// as the nesting's placements do.
PatternNesting NestedPattern(const Fabrication& fabrication, const std::vector<Plate>& developed,
                             const Nesting& nesting, double S);
// The same for any plates: `developed[i]` of area `areas[i]` (mm^2) goes where the nesting's
// placement i puts it; `lengths` are the welds and cuts of them all.
PatternNesting NestedPattern(const std::vector<Plate>& developed, const std::vector<double>& areas,
                             const Nesting& nesting, double S, SeamLengths lengths);

}  // namespace zem

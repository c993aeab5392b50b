#pragma once
// The division of a piece chosen for a stock sheet: of the divisions a sheet alone chooses from
// (every count around and every number of strakes up to the choice's limits, the strakes
// staggered), the one whose sheets, welds and cuts cost least at the settings' prices, with the
// runners-up beside it so that a user can weigh them.
//
// A search with bounds, not an enumeration: before a division is nested its welds and cuts are
// known and its sheets are at least what its area needs, so a division that cannot beat the
// last of the best few is passed over, and its nesting is given up as soon as its sheets would
// cost too much.

#include <stop_token>
#include <vector>

#include "calc/calc_state.h"
#include "pattern/fabrication.h"
#include "pattern/joints.h"
#include "pattern/nesting.h"

namespace zem {

// How many divisions are shown side by side: the chosen one and its runners-up.
inline constexpr int kShownDivisions = 3;

// One division weighed: its plates, its nesting and its cost at the prices of the choice.
struct DivisionCandidate {
    Division division;
    // The strake seams chosen, mm along the line 6-A6 from the lower circle, bottom to top, as
    // FabricationSettings::strakeHeightsMm takes them; empty when they share the height equally.
    std::vector<double> seamHeights;
    int plates = 0;  // of every piece of the order
    int sheets = 0;         // cut, those from the stock on hand among them
    int fromStock = 0;      // of them, taken from the stock on hand, which the cost leaves out
    double steelUse = 0;    // plate areas over the sheets cut
    double steelMass = 0;   // of the sheets bought, kg
    double weldLength = 0;  // of every piece, mm
    double cutLength = 0;   // of every piece, mm
    double cost = 0;        // roubles: sheets, welds and cuts
};

struct NestedFabrication {
    Fabrication fabrication;
    Nesting nesting;
    int divisionsNested = 0;  // how many divisions were nested to choose
    Prices prices;            // what the choice weighed
    // The cheapest divisions found, the chosen first, at most kShownDivisions; empty when none fits.
    std::vector<DivisionCandidate> candidates;
    // The settings' time ran out before every division was looked at: the chosen is the best of
    // the first divisionsLookedAt of divisionsInChoice.
    bool cutShort = false;
    int divisionsLookedAt = 0;
    int divisionsInChoice = 0;
};

// The cost of a division's plates nested on `sheets` sheets.
double DivisionCost(const Prices& prices, const StockSheet& sheet, double S, int sheets, const SeamLengths& lengths);

// Whether the choice also moves the strake seams off their equal shares (the search below), or
// weighs equal shares only, as a check of its bounds wants.
enum class SeamSearch { Equal, Moved };

// The cheapest division whose plates all fit the settings' sheet (which they must carry, else
// std::invalid_argument), of equal cost the one of fewer plates (the one found first). The settings' own
// joints and strakes are ignored, their strake heights kept (and with them the number of
// strakes). When no division fits, MakeFabrication's own choice, its plates that do not fit on
// no sheet; its FabricationError when the piece takes no division at all. Throws
// NestingCancelled when `stop` is requested; it is looked at before each division and before
// each plate is placed, and `progress`, when given, counts the divisions looked at. With
// settings.choiceSeconds, once that time has passed and a division that fits was found, the
// divisions not yet looked at are left (looked at before each division).
//
// Strake seams: a division of two strakes or more is also weighed with its seams moved, unless
// the settings give them. Equal shares make the lowest strake's plates, the longest around,
// the widest too, so that a count around often fits the sheet only when the lower strakes are
// lower and the upper ones higher. For each count around and number of strakes, fewest plates
// first, the seams are set from the bottom, each strake as high as its plates still fit the
// sheet and at most an equal share of the height left, in whole millimetres. Of one division
// (counts around and strakes) only its cheapest seams are kept among the candidates. The
// number of such nestings is bounded, so that the choice stays within its time.
//
// A narrow first strake: for each of those families, the first strake also takes a tenth of the
// line 6-A6, under seams set as above, with counts of their own in the other strakes (plates
// about as long around as the second strake's); its short plates fill the room beside the wide
// ones. And when the cheapest found has seams of its own and leaves a plate alone on a sheet
// (of an order, always), its seams above the first are moved a little down, then up, and it is
// nested again until one takes a sheet fewer.
NestedFabrication ChooseDivision(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                 const FabricationSettings& settings, double plateGap, std::stop_token stop = {},
                                 NestingProgress* progress = nullptr, SeamSearch seams = SeamSearch::Moved);

}  // namespace zem

/*
 * Turns the reason a set of plate settings was refused into one English sentence, without capital
 * or full stop. One Describe picks the sentence by the problem's kind and fills in its edge,
 * count, value and limit; the other builds a longer one piece by piece for a plate that does not
 * fit the stock sheet. Both only word numbers worked out elsewhere and check nothing themselves.
 * The constructors of FabricationError call them, so the text made here becomes its what().
 */
#include "pattern/problem.h"

#include <algorithm>

#include "calc/number_text.h"
#include "pattern/fabrication.h"

namespace zem {

namespace {

// None leaves the switch for the general wording at the end, as would a value outside the enum.
// Without a default label, a compiler that checks enum switches can point out a new edge that has
// no name here.
std::string EdgeName(ProblemEdge edge) {
    switch (edge) {
        case ProblemEdge::Lower: return "the lower edge";
        case ProblemEdge::Upper: return "the upper edge";
        case ProblemEdge::JointStart: return "the start side of the joints";
        case ProblemEdge::JointEnd: return "the end side of the joints";
        case ProblemEdge::Joints: return "the joints";
        case ProblemEdge::StrakeSeams: return "the strake seams";
        case ProblemEdge::None: break;
    }
    return "an edge";
}

// The two forms may carry a verb, so that it agrees with the number: with "strake is" and "strakes
// are", 1 gives "1 strake is" and 2 gives "2 strakes are". 0 takes the plural.
std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// What count, value and limit mean depends on the kind, as listed at ProblemKind; a field that the
// kind does not list is not worded.
std::string Describe(const FabricationProblem& p) {
    const std::string limit = ShortestText(p.limit);
    switch (p.kind) {
        case ProblemKind::AllowanceRange:
            // The minus sign is put before the text of the limit, so the limit must be a
            // magnitude: 50 reads "from -50 to 50 mm".
            return "the allowance on " + EdgeName(p.edge) + " must be from -" + limit + " to " + limit + " mm";
        case ProblemKind::KerfRange: return "the kerf must be from 0 to " + limit + " mm";
        case ProblemKind::SeamAngleRange: return "the seam angle must be from -" + limit + " to " + limit + " degrees";
        case ProblemKind::JointsAndAngles:
            return "give either the number of plates around or the joint angles, not both";
        case ProblemKind::JointsRange: return "the number of plates around must be from 1 to " + limit;
        case ProblemKind::TooManyJointAngles: return "at most " + limit + " joint angles besides the seam";
        case ProblemKind::JointAngleRange:
            return "each joint angle must be from -" + limit + " to " + limit + " degrees";
        case ProblemKind::JointsTooClose:
            return "joints must lie at least " + limit + (p.limit == 1 ? " degree" : " degrees") +
                   " apart and from the seam";
        case ProblemKind::StrakesRange: return "the number of strakes must be from 1 to " + limit;
        case ProblemKind::SheetRange:
            return "the stock sheet must be more than 0 and at most " + limit + " mm each way";
        case ProblemKind::SheetGapNegative: return "the gap from the sheet's edges must not be negative";
        case ProblemKind::SheetGapTooLarge: return "the gap from the sheet's edges leaves nothing of the sheet";
        case ProblemKind::PlateGapRange:
            return "the gap between nested plates must be from 0 to " + limit + " mm";
        case ProblemKind::StrakeCountMismatch:
            // The value is a number of strakes carried in a double, hence the cast. Value 3 with
            // count 1 reads "given for 3 strakes but 1 strake is asked for".
            return "the plates are given for " + Count(static_cast<int>(p.value), "strake", "strakes") + " but " +
                   Count(p.count, "strake is", "strakes are") + " asked for";
        case ProblemKind::StrakeHeightsCount:
            // Heights are needed only between strakes, one fewer than the strakes: 3 strakes need
            // 2. The max keeps a count of 0 from asking for -1, and a count of 2 is the one that
            // needs a single height.
            return Count(p.count, "strake needs", "strakes need") + " " + std::to_string(std::max(0, p.count - 1)) +
                   (p.count == 2 ? " strake height" : " strake heights") + ", not " + ShortestText(p.value);
        case ProblemKind::StrakeHeightsOrder:
            // The limit here is no fixed bound but the height before this one: 300 after 400 reads
            // "300 mm is not above 400 mm".
            return "each strake height must be above the one before (and above 0): " + ShortestText(p.value) +
                   " mm is not above " + ShortestText(p.limit) + " mm";
        case ProblemKind::PriceRange: return "a price must be from 0 to " + FixedText(p.limit, 0);
        case ProblemKind::QuantityRange:
            return "the quantity must be a whole number from 1 to " + FixedText(p.limit, 0);
        case ProblemKind::QuantityWithoutSheet:
            return "a quantity above 1 is nested on stock sheets: give a sheet";
        case ProblemKind::StockCountRange:
            return "the count of stock sheets of one size must be a whole number from 1 to " + FixedText(p.limit, 0);
        case ProblemKind::StockSheetTooSmall:
            return "a stock sheet " + ShortestText(p.value) +
                   " mm across leaves nothing inside the gaps from its two edges (" + limit + " mm together)";
        case ProblemKind::StockWithoutSheet:
            return "stock on hand needs the sheet size to buy what it does not hold: give a sheet";
        case ProblemKind::ChoiceTimeRange:
            return "the time for the choice of a division must be more than 0 and at most " + FixedText(p.limit, 0) +
                   " s";
        case ProblemKind::JointOffsetRange:
            return "the offset between joints of neighbouring strakes must be from 0 to " + limit + " mm";
        case ProblemKind::StrakeHeightRange:
            return "a strake height of " + FixedText(p.value, 1) + " mm is not below the top of the line 6-A6 (" +
                   FixedText(p.limit, 1) + " mm)";
        case ProblemKind::CrossJoints:
            // The count is the lower strake of the pair, so 2 names strakes 2 and 3.
            return "joints of strakes " + std::to_string(p.count) + " and " + std::to_string(p.count + 1) +
                   " lie " + FixedText(p.value, 1) + " mm apart along their seam, less than the offset of " +
                   FixedText(p.limit, 1) + " mm: give one of them fewer or more plates, or allow it with an offset of 0";
        case ProblemKind::PlateTooNarrow:
            return Count(p.count, "plate around makes", "plates around make") + " a plate " + FixedText(p.value, 1) +
                   " mm wide, not wider than its joint allowances and kerf (" + FixedText(p.limit, 1) + " mm)";
        case ProblemKind::PlateTooLow:
            return Count(p.count, "strake makes", "strakes make") + " a plate " + FixedText(p.value, 1) +
                   " mm high, not higher than its edge allowances and kerf (" + FixedText(p.limit, 1) + " mm)";
        case ProblemKind::EdgeCrossesItself:
            // The value already includes half the kerf, so it can differ from the allowance the
            // user typed: 10 mm with a kerf of 2 mm shows as 11.0.
            return "the allowance on " + EdgeName(p.edge) + " (" + FixedText(p.value, 1) +
                   " mm with half the kerf) would make that edge cross itself: it bends with a radius of " +
                   FixedText(p.limit, 1) + " mm";
        case ProblemKind::StrakePlanesCross:
            return "the strake planes do not cross every line of the surface once: the planes of the two circles "
                   "meet too close to the piece for " + Count(p.count, "strake", "strakes");
        case ProblemKind::NothingLeft: return "the allowances leave nothing of a plate";
        // The short wording, for a problem without its SheetMisfit. A FabricationError made from a
        // misfit keeps only this kind in Problem(), while its what() comes from the other
        // overload.
        case ProblemKind::PlatesOffTheSheet: return "a plate does not fit the stock sheet";
        case ProblemKind::NoCleanContour:
            return "the allowances give plate " + std::to_string(p.count) +
                   " no clean cut contour (its outline would cross or retrace itself)";
    }
    // Each kind in the enum returns above; this serves a value outside it, or a new kind not yet
    // worded.
    return "the plate settings do not suit the piece";
}

std::string Describe(const SheetMisfit& m) {
    // The sheet as typed; the blank and the overhang to a tenth, so that the two agree.
    const auto mm = [](double v) { return ShortestText(v); };
    const auto tenth = [](double v) { return FixedText(v, 1); };
    std::string text = "plate " + std::to_string(m.plate) + " of " + std::to_string(m.plates) +
                       " does not fit the " + mm(m.sheetWidth) + "x" + mm(m.sheetHeight) +
                       " sheet at any turn: its smallest blank, " + tenth(m.blankLong) + " x " +
                       tenth(m.blankShort) + " mm, is ";
    // Long side is compared with long side, so both pairs must come longer side first. A blank of
    // 1250 x 600 for a usable 1230 x 980 gives 20 and -380, and reads "20.0 mm too long"; a side
    // that fits is not mentioned.
    const double overLong = m.blankLong - m.usableLong, overShort = m.blankShort - m.usableShort;
    if (overLong > 0) text += tenth(overLong) + " mm too long";
    if (overLong > 0 && overShort > 0) text += " and ";
    if (overShort > 0) text += tenth(overShort) + " mm too wide";
    // The exact complement of the tests above, NaN included, so some reason always follows "is".
    if (!(overLong > 0) && !(overShort > 0)) text += "too large at every angle";
    text += " for the " + mm(m.usableLong) + " x " + mm(m.usableShort) + " mm inside the " +
            mm(m.edgeGap) + " mm edge gap";
    // With 3 plates, 3 misfits read "none of the 3 plates fits" and 2 read "2 of the 3 plates do
    // not fit". A single misfit adds nothing, since the sentence already names that plate.
    if (m.misfits == m.plates && m.plates > 1)
        text += " (none of the " + std::to_string(m.plates) + " plates fits)";
    else if (m.misfits > 1)
        text += " (" + std::to_string(m.misfits) + " of the " + std::to_string(m.plates) + " plates do not fit)";
    // Stays empty when biggerWidth is 0; the branches below take that as no such sheet and choose
    // their joining words by it.
    const std::string bigger = m.biggerWidth > 0 ? "every plate of this division fits a " + mm(m.biggerWidth) +
                                                       "x" + mm(m.biggerHeight) + " sheet"
                                                 : std::string();
    // A known division that fits comes first, even if noDivisionFits were set too.
    if (m.fittingJoints > 0) {
        text += "; the division " + std::to_string(m.fittingJoints) + " around and " +
                std::to_string(m.fittingStrakes) + " high fits this sheet";
        if (!bigger.empty()) text += ", and " + bigger;
    } else if (m.noDivisionFits) {
        text += "; no division of up to " + std::to_string(kChoiceMaxJoints) + " around and " +
                std::to_string(kChoiceMaxStrakes) + " high fits this sheet";
        text += bigger.empty() ? ", nor does any standard sheet take every plate of this division" : ", but " + bigger;
    } else {
        // Nothing is known of other divisions here, so the sentence speaks only of standard sheets
        // for this one.
        text += bigger.empty() ? "; no standard sheet takes every plate of this division" : "; " + bigger;
    }
    return text;
}

}  // namespace zem

#pragma once
// Why plate settings are refused: the reason and its values, never a sentence. Each front end
// words it in its own language (vokrazv in English through Describe, the window in Russian),
// as file errors are worded by their callers.

#include <optional>
#include <stdexcept>
#include <string>

namespace zem {

enum class ProblemKind {
    // The settings on their own.
    AllowanceRange,     // edge: which allowance; limit: the largest magnitude, mm
    KerfRange,          // limit: the largest kerf, mm
    SeamAngleRange,     // limit: the largest magnitude, degrees
    JointsAndAngles,    // both a number of plates around and joint angles were given
    JointsRange,        // limit: the most plates around
    TooManyJointAngles, // limit: the most joint angles besides the seam
    JointAngleRange,    // limit: the largest magnitude, degrees
    JointsTooClose,     // limit: the least angle between joints and from the seam, degrees
    StrakesRange,       // limit: the most strakes
    SheetRange,         // limit: the largest side of a sheet, mm
    SheetGapNegative,
    SheetGapTooLarge,   // the gap leaves nothing of the sheet
    PlateGapRange,      // limit: the largest gap between nested plates, mm
    StrakeCountMismatch,  // count: the strakes given; value: the strakes a per-strake list makes
    StrakeHeightsCount,   // count: the strakes; value: the strake heights given
    StrakeHeightsOrder,   // value: a height not above the one before (limit), mm
    JointOffsetRange,     // limit: the largest offset between joints of neighbouring strakes, mm
    PriceRange,           // limit: the largest price
    ChoiceTimeRange,      // limit: the longest time for the choice of a division, s
    QuantityRange,        // value: the quantity given; limit: the most pieces
    QuantityWithoutSheet, // value: the quantity: pieces are counted out on stock sheets only
    StockCountRange,      // value: a count of stock sheets; limit: the most of one size
    StockSheetTooSmall,   // value: a stock sheet's shorter side; limit: twice the edge gap, mm
    StockWithoutSheet,    // stock on hand given without the sheet size to buy the rest in
    // The settings with this piece.
    PlateTooNarrow,     // count: plates around; value: the plate's width; limit: joint allowances and kerf, mm
    PlateTooLow,        // count: strakes; value: the plate's height; limit: edge allowances and kerf, mm
    EdgeCrossesItself,  // edge; value: the offset with half the kerf; limit: the edge's bend radius, mm
    StrakePlanesCross,  // count: strakes
    StrakeHeightRange,  // value: a strake height; limit: the length of the line 6-A6 it is measured on, mm
    CrossJoints,        // count: the strake seam from below (1..); value: the least distance of
                        // joints along it; limit: the offset asked for, mm
    NothingLeft,        // the allowances take the whole plate away
    NoCleanContour,     // count: the plate's number; no simple cut contour exists for the allowances
    PlatesOffTheSheet,  // a plate no turn puts on the stock sheet: FabricationError::Misfit says more
};

// The edge a problem is about.
enum class ProblemEdge {
    None,
    Lower,        // the edge on the lower circle
    Upper,        // the edge on the upper circle
    JointStart,   // the start side of the joints
    JointEnd,     // the end side of the joints
    Joints,       // a joint edge of a plate
    StrakeSeams,  // an edge between two strakes
};

// Plates that do not fit the stock sheet: the one that overhangs most, by how much in its
// smallest blank, and what would take the plates instead, when something is known to.
struct SheetMisfit {
    int plate = 0;       // 1-based, as numbered in its mark
    int plates = 0;      // of the division
    int misfits = 0;     // plates that do not fit, this one included
    double sheetWidth = 0, sheetHeight = 0, edgeGap = 0;  // the sheet asked for, mm
    // The plate's smallest blank and the sheet less its edge gap, each long side first, mm.
    double blankLong = 0, blankShort = 0;
    double usableLong = 0, usableShort = 0;
    // The smallest division that fits the sheet, when the division was the user's; 0: none known.
    int fittingJoints = 0, fittingStrakes = 0;
    // The smallest standard sheet that takes every plate of this division; 0: none.
    double biggerWidth = 0, biggerHeight = 0;
    // The division was chosen: none of up to kMaxJoints around and kMaxStrakes high fits.
    bool noDivisionFits = false;
    bool operator==(const SheetMisfit&) const = default;
};

struct FabricationProblem {
    ProblemKind kind = ProblemKind::NothingLeft;
    ProblemEdge edge = ProblemEdge::None;
    int count = 0;
    double value = 0;
    double limit = 0;
    bool operator==(const FabricationProblem&) const = default;
};

// The problem as one English sentence (no capital, no full stop), as vokrazv prints it.
std::string Describe(const FabricationProblem& problem);
std::string Describe(const SheetMisfit& misfit);

// What the user asked for that the program will not make, with its reason: a type of its own,
// apart from the programming errors of std::logic_error, so that no front end shows its
// English what() for one of them. Each front end words the reason in its own language.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A refusal of the settings, by themselves or with this piece. what() is Describe's sentence.
class FabricationError : public Refusal {
public:
    explicit FabricationError(const FabricationProblem& problem) : Refusal(Describe(problem)), problem_(problem) {}
    // Plates that do not fit the stock sheet (ProblemKind::PlatesOffTheSheet).
    explicit FabricationError(const SheetMisfit& misfit)
        : Refusal(Describe(misfit)), problem_(OffTheSheet()), misfit_(misfit) {}
    const FabricationProblem& Problem() const { return problem_; }
    const std::optional<SheetMisfit>& Misfit() const { return misfit_; }

private:
    static FabricationProblem OffTheSheet() {
        FabricationProblem p;
        p.kind = ProblemKind::PlatesOffTheSheet;
        return p;
    }
    FabricationProblem problem_;
    std::optional<SheetMisfit> misfit_;
};

}  // namespace zem

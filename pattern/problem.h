#pragma once
// Why plate settings are refused: the reason and its values, never a sentence. Each front end
// words it in its own language (vokrazv in English through Describe, the window in Russian),
// as file errors are worded by their callers.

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

// A refusal of the settings, by themselves or with this piece. what() is Describe's sentence.
class FabricationError : public std::invalid_argument {
public:
    explicit FabricationError(const FabricationProblem& problem)
        : std::invalid_argument(Describe(problem)), problem_(problem) {}
    const FabricationProblem& Problem() const { return problem_; }

private:
    FabricationProblem problem_;
};

}  // namespace zem

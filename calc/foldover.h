#pragma once
// A 12-division pattern that folds over itself: its outline crosses itself or turns inside
// out, so no sheet can be cut to it although every step of the calculation succeeded.

#include "calc/calc_state.h"

namespace zem {

enum class FoldOver {
    None,
    NonPositiveWidth,  // B1 <= 0
    NonPositiveArea,   // the blank B1 x B2, or the outline's own enclosed area, is not positive
    SelfIntersecting,  // two edges of the whole outline that are not neighbours meet
};

// Reads XN, YN, XV, YV and LL[1] of a completely calculated state.
FoldOver FoldOverOf(const CalcState& st);

}  // namespace zem

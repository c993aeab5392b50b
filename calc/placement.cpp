// Step 4: the half pattern laid out flat by twelve circle intersections.

#include <cstddef>

#include "calc/calculation.h"
#include "calc/circle.h"

namespace zem {

// For k = 1..6: lower point k at LL[2k] from A(k-1) and one lower chord from point k-1, then
// upper point Ak one upper chord from A(k-1) and at LL[2k+1] from point k. Point 0 is (0, 0)
// and A = A0 is (0, LL[1]). Each call writes straight into the state, so a pair of circles
// that does not meet leaves that point and every later one as it was.
void StepPlacement(CalcState& st) {
    for (std::size_t k = 1; k <= 6; ++k) {
        const double upperX = k == 1 ? 0.0 : st.XV[k - 1];
        const double upperY = k == 1 ? st.LL[1] : st.YV[k - 1];
        const double lowerX = k == 1 ? 0.0 : st.XN[k - 1];
        const double lowerY = k == 1 ? 0.0 : st.YN[k - 1];
        CircleIntersection(st.LL[2 * k], upperX, upperY, st.ChordN, lowerX, lowerY, st.XN[k],
                           st.YN[k]);
        CircleIntersection(st.ChordV, upperX, upperY, st.LL[2 * k + 1], st.XN[k], st.YN[k],
                           st.XV[k], st.YV[k]);
    }
}

}  // namespace zem

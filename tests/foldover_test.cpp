// A 12-division pattern that folds over itself is caught; sound patterns are not.
#include "calc/foldover.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace zem {
namespace {

struct FoldCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    FoldOver expected;
};

const FoldCase kFoldCases[] = {
    // Exits with "B1: -203.30" and a negative blank area unless caught.
    {"LargeNegativeOffsetGivesNegativeWidth", 0.5, 10, 400, 5, 0, -190, FoldOver::NonPositiveWidth},
    {"DefaultPieceIsSound", 0.5, 200, 400, 300, 15, 20, FoldOver::None},
    {"LowH100Type2IsSound", 0.5, 200, 400, 100, 15, 20, FoldOver::None},
    {"VerticalUpperSectionIsSound", 0.5, 200, 400, 300, 90, 20, FoldOver::None},
    {"WideLowerSectionIsSound", 0.5, 200, 5000, 300, 15, 20, FoldOver::None},
    // All three at once: the pattern wraps past a full turn, its two seam lines cross
    // (6 at x 156.9 runs to A6 at x -11.1) and its upper edge crosses its own mirror image.
    {"FlatWideVerticalWrapsPastFullTurn", 0.5, 200, 5000, 100, 90, 20, FoldOver::SelfIntersecting},
};

class FoldOverTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldOverTest, Classifies) {
    const FoldCase& c = GetParam();
    EXPECT_EQ(FoldOverOf(test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pieces, FoldOverTest, testing::ValuesIn(kFoldCases),
                         [](const testing::TestParamInfo<FoldCase>& p) { return std::string(p.param.name); });

// Points placed by hand: a type-2 outline of positive width and height whose upper edge lies
// below the lower one, so that the outline runs clockwise and encloses a negative area.
TEST(FoldOver, InsideOutOutlineHasNonPositiveArea) {
    CalcState st;
    st.LL[1] = -100;
    for (std::size_t k = 1; k <= 6; ++k) {
        const double kk = static_cast<double>(k);
        st.XN[k] = 100 * kk;
        st.YN[k] = 10 * kk;
        st.XV[k] = 50 * kk;
        st.YV[k] = -100 + 5 * kk;
    }
    EXPECT_EQ(FoldOverOf(st), FoldOver::NonPositiveArea);
}

}  // namespace
}  // namespace zem

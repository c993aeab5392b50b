// The roll check: a flat pattern rolled back onto the lower circle, and how far its upper edge
// lands from the upper circle.
#include "calc/rollcheck.h"
#include "calc/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "calc/developable.h"
#include "tests/test_support.h"

namespace zem {
namespace {


struct RollCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    double developableMm;  // the developable pattern at n 1440 rolls within this
};

// The developable development puts the upper edge on its circle to within its own convergence:
// a few thousandths of a millimetre at n 1440 (the piece near the 65 degree limit keeps 0.04 mm,
// the bias of the local fit where the curvature changes within a few millimetres by the seam).
const RollCase kRollCases[] = {
    {"Default", 0.5, 200, 400, 300, 15, 20, 0.005},
    {"LowH100Type2", 0.5, 200, 400, 100, 15, 20, 0.005},
    {"Alfa60", 0.5, 200, 400, 300, 60, 20, 0.02},
    {"Alfa64NearTheLimit", 0.5, 200, 400, 300, 64, 20, 0.05},
    {"Large20Degrees", 4, 2000, 5000, 1200, 20, 60, 0.005},
    {"Large25DegreesBigOffset", 5, 2500, 6000, 2000, 25, 500, 0.005},
    {"Small60DegreesFlat", 1, 100, 600, 30, 60, 270, 0.005},
    {"RightFrustum", 0.5, 200, 400, 300, 0, 0, 0.005},
    {"ParallelWithOffset", 0.5, 200, 400, 300, 0, 60, 0.005},
    {"NegativeAlfa", 0.5, 200, 400, 300, -20, 20, 0.005},
};

class DevelopableRoll : public testing::TestWithParam<RollCase> {};

TEST_P(DevelopableRoll, UpperEdgeLandsOnItsCircle) {
    const RollCase& c = GetParam();
    const PieceCircles piece(test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E));
    const FlatStrip strip = DevelopableStrip(piece, 1440);
    const RollCheck roll = RollBack(piece, strip);
    EXPECT_LT(roll.upperMiss, c.developableMm);
    EXPECT_FALSE(roll.overCurved);
    EXPECT_FALSE(roll.bendLinesCross);
    ASSERT_EQ(roll.lower.size(), strip.lower.size());
    // The lower edge lands where the surface's own lower points are.
    for (std::size_t i = 0; i < strip.lines.size(); i += 50)
        EXPECT_LT(Distance(roll.lower[i], strip.lines[i].lower), 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Pieces, DevelopableRoll, testing::ValuesIn(kRollCases),
                         [](const testing::TestParamInfo<RollCase>& p) { return std::string(p.param.name); });

// The equal-angle refined pattern (the 12-division construction with n 1440) rolled the same
// way. It rolls within a hundredth on the default piece and exactly on a frustum, but on steep
// or offset pieces its upper edge misses the circle by millimetres: an independent model put the
// two large pieces at about 10 and 7.8 mm, and the Alfa 60 piece visibly off. On that piece
// and the small flat one the sheet's own bend lines even cross: no smooth roll exists at all.
struct RefinedRollCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    double lowest, highest;  // the miss lies between these, mm
    bool cross;
};

TEST(RefinedRoll, EqualAnglePatternMissesOnSteepPieces) {
    const RefinedRollCase cases[] = {
        {"RightFrustumRollsExactly", 0.5, 200, 400, 300, 0, 0, 0, 1e-3, false},
        {"DefaultWithinAHundredth", 0.5, 200, 400, 300, 15, 20, 0, 0.02, false},
        {"Large20DegreesAbout10mm", 4, 2000, 5000, 1200, 20, 60, 9.7, 10.5, false},
        {"Large25DegreesAbout7point8mm", 5, 2500, 6000, 2000, 25, 500, 7.5, 8.2, false},
        {"Alfa60VisiblyOffBendLinesCross", 0.5, 200, 400, 300, 60, 20, 5, 1e9, true},
        {"Small60FlatBendLinesCross", 1, 100, 600, 30, 60, 270, 5, 1e9, true},
    };
    for (const RefinedRollCase& c : cases) {
        const PieceCircles piece(test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E));
        const RollCheck roll = RollBack(piece, LayFlat(EqualAngleLines(piece, 0, kPi, 720)));
        EXPECT_GE(roll.upperMiss, c.lowest) << c.name;
        EXPECT_LE(roll.upperMiss, c.highest) << c.name;
        EXPECT_EQ(roll.bendLinesCross, c.cross) << c.name;
    }
}

// Distances from the circles: zero on them, and the offset for points moved off them along the
// circle's plane normal or radially.
TEST(CircleDistance, OnAndOffTheCircles) {
    const PieceCircles piece(test::Calculated(0.5, 200, 400, 300, 30, 20));
    const double sinA = std::sin(kPi / 6);
    const double cosA = std::cos(kPi / 6);
    for (double a : {0.0, 1.0, 2.5, kPi}) {
        const SpacePoint lower = piece.Lower(a);
        const SpacePoint upper = piece.Upper(a);
        EXPECT_NEAR(DistanceToLowerCircle(piece, lower), 0, 1e-12);
        EXPECT_NEAR(DistanceToUpperCircle(piece, upper), 0, 1e-12);
        EXPECT_NEAR(DistanceToLowerCircle(piece, {lower.x, lower.y, 5}), 5, 1e-12);
        EXPECT_NEAR(DistanceToLowerCircle(piece, {lower.x * 1.01, lower.y * 1.01, 0}), 0.01 * piece.rn, 1e-9);
        // 4 mm along the upper plane's normal (-sin A, 0, cos A).
        EXPECT_NEAR(DistanceToUpperCircle(piece, {upper.x - 4 * sinA, upper.y, upper.z + 4 * cosA}), 4, 1e-9);
    }
}

TEST(RollBackInput, TooShortAStripIsRejected) {
    const PieceCircles piece(test::Calculated(0.5, 200, 400, 300, 15, 20));
    EXPECT_THROW(RollBack(piece, LayFlat(EqualAngleLines(piece, 0, kPi, 6))), std::invalid_argument);
}

}  // namespace
}  // namespace zem

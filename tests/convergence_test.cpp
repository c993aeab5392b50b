// The stopping rule over any developer of a half strip, on a strip whose limit is known: two
// concentric half circles, where the outline's distance from the limit is the sagitta of a
// chord and each edge falls short of the circumference by n d sin(pi / n).
#include "calc/convergence.h"
#include "calc/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace zem {
namespace {


// Half circles of radius r and 2 r, n / 2 equal steps from angle 0 to pi.
FlatStrip HalfCircles(double r, int n) {
    FlatStrip strip;
    for (int i = 0; i <= n / 2; ++i) {
        const double a = 2 * kPi * i / n;
        strip.lower.push_back({r * std::cos(a), r * std::sin(a)});
        strip.upper.push_back({2 * r * std::cos(a), 2 * r * std::sin(a)});
    }
    return strip;
}

// The chord midpoint of a coarse step lies 2 r (1 - cos(pi / n)) inside the outer circle, right
// below a vertex of the fine strip; the fine chords either side of that vertex lean towards it
// by a quarter of the coarse half-step, pi / 4n, which takes cos(pi / 4n) off the sagitta.
TEST(OutlineDeviation, IsTheCoarseSagittaToTheFineChords) {
    const double r = 200;
    for (const int n : {12, 48, 204}) {
        const double expected = std::cos(kPi / (4 * n)) * 2 * r * (1 - std::cos(kPi / n));
        EXPECT_NEAR(OutlineDeviation(HalfCircles(r, n), HalfCircles(r, 4 * n), 4), expected, 1e-9 * r)
            << "n = " << n;
    }
}

struct Case {
    const char* name;
    double r;
};

class ConvergeCase : public ::testing::TestWithParam<Case> {};

// Both tolerances met at the n chosen and not at the multiple of 12 below it; the developer is
// only ever asked for multiples of the step and their fine counterparts.
TEST_P(ConvergeCase, SmallestStepMultipleMeetingBothTolerances) {
    const double r = GetParam().r;
    std::set<int> asked;
    const auto develop = [&](int n) {
        asked.insert(n);
        return HalfCircles(r, n);
    };
    const ConvergedStrip c = Converge(develop, 2 * kPi * r, 4 * kPi * r, 12, 5760);
    ASSERT_TRUE(c.goalMet);
    EXPECT_EQ(c.strip.lower.size(), static_cast<std::size_t>(c.N / 2 + 1));
    const auto meets = [&](int n) {
        // The outer circle decides; the same measure as above.
        const double sagitta = std::cos(kPi / (4 * n)) * 2 * r * (1 - std::cos(kPi / n));
        const double shortfall = 4 * kPi * r - 2 * n * 2 * r * std::sin(kPi / n);
        return kFineBoundFactor * sagitta <= kOutlineToleranceMm &&
               shortfall <= kEdgeLengthToleranceMm;
    };
    EXPECT_TRUE(meets(c.N));
    if (c.N > 12) {
        EXPECT_FALSE(meets(c.N - 12)) << "n = " << c.N;
    }
    EXPECT_NEAR(c.upperLengthError, 4 * kPi * r - 2 * c.N * 2 * r * std::sin(kPi / c.N), 1e-9 * r);
    for (const int n : asked) EXPECT_EQ(n % 12, 0) << n;
    EXPECT_LT(asked.size(), 30u);  // doubling and bisection, not every multiple in turn
}

INSTANTIATE_TEST_SUITE_P(Radii, ConvergeCase,
                         ::testing::Values(Case{"Small", 20}, Case{"Ordinary", 200}, Case{"FiveMetre", 2500}),
                         [](const auto& p) { return std::string(p.param.name); });

// Beyond the limit the last strip comes back, marked as short of the goal.
TEST(Converge, LimitReachedIsReported) {
    const ConvergedStrip c =
        Converge([](int n) { return HalfCircles(1e6, n); }, 2 * kPi * 1e6, 4 * kPi * 1e6, 12, 480);
    EXPECT_EQ(c.N, 480);
    EXPECT_FALSE(c.goalMet);
    EXPECT_GT(c.upperLengthError, kEdgeLengthToleranceMm);
}

}  // namespace
}  // namespace zem

// The refined development and its accuracy report.
#include "calc/refined.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/convergence.h"
#include "calc/fp_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

CalcState Calculated(double h) { return test::CalculatedDefaultWithHeight(h); }

struct Case {
    const char* name;
    double H;
    int devType;    // the outline shape the case stands for
    int expectedN;  // divisions per circle the stopping rule settles on
};

// The window's default inputs, and the same with H 100, which turns the pattern into type 2.
const Case kCases[] = {
    {"DefaultType1", 300, 1, 204},
    {"LowH100Type2", 100, 2, 204},
};


double Gap(PlanePoint a, PlanePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An independent evaluation of the same construction in long double: the new point is found
// from the angle at the first centre (law of cosines) and the further counterclockwise of the
// two candidates is taken by comparing polar angles, not by the four tests.
struct LongPoint {
    long double x, y;
};

LongPoint ReferenceIntersection(long double r1, LongPoint c1, long double r2, LongPoint c2) {
    const long double d = std::hypot(c2.x - c1.x, c2.y - c1.y);
    const long double toSecond = std::atan2(c2.y - c1.y, c2.x - c1.x);
    const long double phi = std::acos((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d));
    const LongPoint p{c1.x + r1 * std::cos(toSecond + phi), c1.y + r1 * std::sin(toSecond + phi)};
    const LongPoint q{c1.x + r1 * std::cos(toSecond - phi), c1.y + r1 * std::sin(toSecond - phi)};
    const long double ap = std::atan2(p.y - c1.y, p.x - c1.x);
    const long double aq = std::atan2(q.y - c1.y, q.x - c1.x);
    return ap > aq ? p : q;
}

void ReferenceDevelopment(const CalcState& st, int n, std::vector<LongPoint>& lower,
                          std::vector<LongPoint>& upper) {
    const long double pi = std::numbers::pi_v<long double>;
    const long double rn = static_cast<long double>(st.DnNeutral) / 2;
    const long double rv = static_cast<long double>(st.DvNeutral) / 2;
    const long double alfa = st.Alfa, h = st.H, e = st.E;
    const auto lower3 = [&](int i) {
        const long double t = 2 * pi * i / n;
        return std::array<long double, 3>{rn * std::cos(t), rn * std::sin(t), 0};
    };
    const auto upper3 = [&](int i) {
        const long double t = 2 * pi * i / n;
        return std::array<long double, 3>{-e + rv * std::cos(alfa) * std::cos(t), rv * std::sin(t),
                                          h + rv * std::sin(alfa) * (1 + std::cos(t))};
    };
    const auto length = [](const std::array<long double, 3>& a, const std::array<long double, 3>& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    };
    // The chord of the 360/n arc, as the distance of two neighbouring points of the circle.
    const long double chordN = 2 * rn * std::sin(pi / n);
    const long double chordV = 2 * rv * std::sin(pi / n);
    lower.assign(1, {0, 0});
    upper.assign(1, {0, length(lower3(0), upper3(0))});
    for (int i = 1; i <= n / 2; ++i) {
        lower.push_back(ReferenceIntersection(length(lower3(i), upper3(i - 1)), upper.back(), chordN,
                                              lower.back()));
        upper.push_back(ReferenceIntersection(chordV, upper.back(), length(lower3(i), upper3(i)),
                                              lower.back()));
    }
}

class RefinedCase : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        st_ = Calculated(GetParam().H);
        ASSERT_EQ(StepTypeAndSize(st_).DevType, GetParam().devType);
    }
    CalcState st_;
};

// With twelve divisions the refined construction is the window's own: it must land on the
// 12-division points, up to the 0.001 mm noise of that routine's guard and decimal constants.
TEST_P(RefinedCase, TwelveDivisionsLandOnTheWindowsPattern) {
    const RefinedDevelopment dev = DevelopRefined(st_, 12);
    ASSERT_EQ(dev.lower.size(), 7u);
    EXPECT_LT(Gap(dev.upper[0], {0, st_.LL[1]}), 1e-6);
    for (std::size_t k = 1; k <= 6; ++k) {
        EXPECT_LT(Gap(dev.lower[k], {st_.XN[k], st_.YN[k]}), 0.005) << "point " << k;
        EXPECT_LT(Gap(dev.upper[k], {st_.XV[k], st_.YV[k]}), 0.005) << "point A" << k;
    }
}

// Every refined point, at the chosen N and at the finest, against the long double evaluation.
TEST_P(RefinedCase, MatchesLongDoubleEvaluation) {
    for (int n : {GetParam().expectedN, 1440}) {
        const RefinedDevelopment dev = DevelopRefined(st_, n);
        std::vector<LongPoint> lower, upper;
        ReferenceDevelopment(st_, n, lower, upper);
        ASSERT_EQ(dev.lower.size(), lower.size());
        double worst = 0;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            worst = std::max(worst, Gap(dev.lower[i], {static_cast<double>(lower[i].x),
                                                       static_cast<double>(lower[i].y)}));
            worst = std::max(worst, Gap(dev.upper[i], {static_cast<double>(upper[i].x),
                                                       static_cast<double>(upper[i].y)}));
        }
        EXPECT_LT(worst, 1e-6) << "N = " << n;
    }
}

// The first N that meets both tolerances: the next smaller multiple of 12 does not.
TEST_P(RefinedCase, SettlesOnTheSmallestSufficientN) {
    const RefinedDevelopment dev = ComputeRefined(st_);
    EXPECT_EQ(dev.N, GetParam().expectedN);
    EXPECT_TRUE(dev.goalMet);
    const auto develop = [this](int n) {
        const RefinedDevelopment d = DevelopRefined(st_, n);
        return FlatStrip{d.lower, d.upper, {}};
    };
    const ConvergedStrip coarser = Converge(develop, std::numbers::pi * st_.DnNeutral,
                                            std::numbers::pi * st_.DvNeutral, 12, dev.N - 12);
    EXPECT_EQ(coarser.N, dev.N - 12);
    EXPECT_FALSE(coarser.goalMet);
}

// The division points: every N/12-th refined point, mirrored for the other half.
TEST_P(RefinedCase, DivisionPointsAreTheRefinedPointsMirrored) {
    const RefinedDevelopment dev = ComputeRefined(st_);
    const std::size_t step = static_cast<std::size_t>(dev.N / 12);
    for (std::size_t k = 0; k <= 6; ++k) {
        EXPECT_EQ(Gap(dev.lowerDivision[k], dev.lower[k * step]), 0);
        EXPECT_EQ(Gap(dev.upperDivision[k], dev.upper[k * step]), 0);
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        EXPECT_EQ(dev.lowerDivision[6 + k].x, -dev.lowerDivision[k].x);
        EXPECT_EQ(dev.lowerDivision[6 + k].y, dev.lowerDivision[k].y);
        EXPECT_EQ(dev.upperDivision[6 + k].x, -dev.upperDivision[k].x);
        EXPECT_EQ(dev.upperDivision[6 + k].y, dev.upperDivision[k].y);
    }
    EXPECT_EQ(WholeEdge(dev.lower).size(), static_cast<std::size_t>(dev.N + 1));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefinedCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The stopping rule on the pieces where the old rule (watching the twelve division points only)
// stopped early: flat pieces stayed coarse polygons 14.29 mm (H 10) and 3.58 mm (H 20) short
// of pi D. Every vertex and chord midpoint of the written outline must lie within the
// tolerance of a converged development of the test's own (long double, refFactor x N), and
// each whole edge within 0.05 mm of pi x its neutral diameter.
struct StopCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    int refFactor;
    // The reference at refFactor x N is itself off by up to 1/refFactor of the coarse error
    // (first-order convergence at a steep seam): this much of the tolerance is kept for it.
    double referenceAllowance;
};

const StopCase kStopCases[] = {
    {"FlatH10StoppedAtTwelveDivisions", 0.5, 100, 400, 10, 0, 0, 8, 0.00625},
    {"FlatH20StoppedAtTwentyFour", 0.5, 100, 400, 20, 0, 0, 8, 0.00625},
    {"DefaultPiece", 0.5, 200, 400, 300, 15, 20, 8, 0.00625},
    {"SteepAlfa90SeamConvergesSlowly", 0.5, 200, 400, 300, 90, 20, 8, 0.00625},
    {"BigDn5000", 2, 2500, 5000, 3000, 15, 100, 8, 0.00625},
};

class StoppingRule : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppingRule, WrittenOutlineIsWithinToleranceOfTheConvergedDevelopment) {
    const StopCase& c = GetParam();
    const CalcState st = test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E);
    const RefinedDevelopment dev = ComputeRefined(st);
    ASSERT_TRUE(dev.goalMet) << "N = " << dev.N;
    EXPECT_LE(dev.outlineDeviation, kOutlineToleranceMm);

    std::vector<LongPoint> lower, upper;
    ReferenceDevelopment(st, c.refFactor * dev.N, lower, upper);
    const double allowed = kOutlineToleranceMm - c.referenceAllowance;
    double worst = 0;
    for (const auto& [edge, reference] : {std::pair{&dev.lower, &lower}, std::pair{&dev.upper, &upper}}) {
        std::vector<PlanePoint> probes;
        for (std::size_t i = 0; i < edge->size(); ++i) {
            probes.push_back((*edge)[i]);
            if (i + 1 < edge->size())
                probes.push_back({((*edge)[i].x + (*edge)[i + 1].x) / 2, ((*edge)[i].y + (*edge)[i + 1].y) / 2});
        }
        Polyline chain;
        for (const LongPoint& q : *reference) chain.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
        for (const PlanePoint& p : probes) worst = std::max(worst, DistanceToPolyline(p, chain));
    }
    EXPECT_LE(worst, allowed) << "N = " << dev.N;

    EXPECT_NEAR(2 * PolylineLength(dev.lower), std::numbers::pi * st.DnNeutral, kEdgeLengthToleranceMm);
    EXPECT_NEAR(2 * PolylineLength(dev.upper), std::numbers::pi * st.DvNeutral, kEdgeLengthToleranceMm);
}

INSTANTIATE_TEST_SUITE_P(Pieces, StoppingRule, ::testing::ValuesIn(kStopCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A piece too big for the limit: the rule stops there and says so.
TEST(StoppingRuleLimit, GoalNotMetIsReported) {
    const CalcState st = test::Calculated(2, 250000, 500000, 300000, 15, 100);
    const RefinedDevelopment dev = ComputeRefined(st);
    EXPECT_EQ(dev.N, kRefinedMaxDivisions);
    EXPECT_FALSE(dev.goalMet);
    EXPECT_GT(dev.lowerLengthError, kEdgeLengthToleranceMm);
}

// The intersection and its choice, on the cases that pin the 12-division routine's rule.
TEST(RefinedCircleIntersection, ChoosesTheFurtherCounterclockwisePoint) {
    struct Row {
        const char* name;
        double r1, x1, y1, r2, x2, y2, x, y;
    };
    const Row rows[] = {
        {"BothBelowTakesLargerX", 5, 0, 10, 5, -7, 3, -3, 6},
        {"BothAboveTakesSmallerX", 5, 0, 10, 5, 1, 17, -3, 14},
        {"StraddlingTakesUpper", 5, 0, 10, 5, -1, 11, 3, 14},
        {"LevelCentresTakeUpper", 5, 0, 0, 5, 6, 0, 3, 4},
        {"TouchingCircles", 5, 0, 10, 5, 10, 10, 5, 10},
        // The radical-line form needs a shifted centre here; along the line of centres it is exact.
        {"RegressionVerticalCentresNeedNoGuard", 5, 0, 10, 5, 0, 0, 0, 5},
    };
    for (const Row& r : rows) {
        const PlanePoint p = RefinedCircleIntersection(r.r1, {r.x1, r.y1}, r.r2, {r.x2, r.y2});
        EXPECT_NEAR(p.x, r.x, 1e-12) << r.name;
        EXPECT_NEAR(p.y, r.y, 1e-12) << r.name;
    }
}

TEST(RefinedCircleIntersection, CirclesThatDoNotMeetAreAnInvalidOperation) {
    try {
        RefinedCircleIntersection(1, {0, 0}, 1, {5, 0});
        FAIL() << "no failure";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_THROW(RefinedCircleIntersection(1, {2, 2}, 2, {2, 2}), FloatingPointError);
}

}  // namespace
}  // namespace zem

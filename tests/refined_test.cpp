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
#include "calc/fp_error.h"
#include "output/accuracy.h"
#include "tests/test_support.h"

namespace zem {
namespace {

CalcState Calculated(double h) { return test::CalculatedDefaultWithHeight(h); }

struct Case {
    const char* name;
    double H;
    int devType;    // the outline shape the case stands for
    int expectedN;  // divisions per circle the refinement settles on
};

// The window's default inputs, and the same with H 100, which turns the pattern into type 2.
const Case kCases[] = {
    {"DefaultType1", 300, 1, 120},
    {"LowH100Type2", 100, 2, 84},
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
    for (int n : {GetParam().expectedN, kRefinedMaxDivisions}) {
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

// The smallest multiple of 12 whose doubling moves no division point by more than 0.05 mm.
TEST_P(RefinedCase, SettlesOnTheSmallestSufficientN) {
    const RefinedDevelopment dev = ComputeRefined(st_);
    EXPECT_EQ(dev.N, GetParam().expectedN);
    EXPECT_TRUE(dev.goalMet);
    EXPECT_LE(dev.lastMove, kRefinedGoalMm);
    const int coarser = dev.N - 12;
    const RefinedDevelopment a = DevelopRefined(st_, coarser);
    const RefinedDevelopment b = DevelopRefined(st_, 2 * coarser);
    double move = 0;
    for (std::size_t k = 0; k < 13; ++k)
        move = std::max({move, Gap(a.lowerDivision[k], b.lowerDivision[k]),
                         Gap(a.upperDivision[k], b.upperDivision[k])});
    EXPECT_GT(move, kRefinedGoalMm);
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

// The refined edges come within 0.05 % of the neutral circumference; the 12-division ones stay
// short by 1 - 12 sin(15 deg) / pi = 1.14 %.
TEST_P(RefinedCase, EdgesApproachTheNeutralCircumference) {
    const AccuracyReport report = MakeAccuracyReport(st_, ComputeRefined(st_));
    for (const EdgeAccuracy* edge : {&report.lower, &report.upper}) {
        EXPECT_GT(edge->refinedShortfall, 0);
        EXPECT_LT(edge->refinedShortfall, 0.0005 * edge->neutralLength);
        EXPECT_NEAR(edge->divisionShortfall / edge->neutralLength, 0.011387, 0.000005);
    }
    EXPECT_NEAR(report.lower.neutralLength, std::numbers::pi * st_.DnNeutral, 1e-9);
    EXPECT_NEAR(report.upper.divisionLength, 12 * st_.ChordV, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefinedCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AccuracyReport, DefaultInputsText) {
    const CalcState st = Calculated(300);
    const AccuracyReport report = MakeAccuracyReport(st, ComputeRefined(st));
    EXPECT_EQ(report.shiftPoint, "6");
    EXPECT_EQ(AccuracyText(report),
              "Точная развертка: 120 делений на окружность (точки устойчивы до 0.05 мм)\n"
              "Нижняя кромка: πD = 1255.07 мм; по 12 делениям 1240.78 мм (короче на 14.29 мм); "
              "точная 1254.92 мм (короче на 0.14 мм)\n"
              "Верхняя кромка: πD = 626.75 мм; по 12 делениям 619.61 мм (короче на 7.13 мм); "
              "точная 626.68 мм (короче на 0.07 мм)\n"
              "Наибольшее отклонение точки 12 делений от точной развертки: 6.37 мм (точка 6)\n");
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

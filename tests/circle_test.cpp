#include "calc/circle.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calc/fp_error.h"

namespace zem {
namespace {

struct CircleCase {
    const char* name;
    double R1, X1, Y1, R2, X2, Y2;
    double X, Y;
    double tolerance;
};

void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.name; }

// Exact points are reproduced to rounding; the guarded cases to the size of the shift's effect.
constexpr double kRounding = 1e-9;

const CircleCase kCases[] = {
    {"BothBelowTakesLargerX", 5, 0, 10, 5, -7, 3, -3, 6, kRounding},
    {"BothAboveTakesSmallerX", 5, 0, 10, 5, 1, 17, -3, 14, kRounding},
    {"StraddlingTakesUpper", 5, 0, 10, 5, -1, 11, 3, 14, kRounding},
    {"CentresLevelTakesUpper", 5, 0, 0, 5, 6, 0, 3, 4, kRounding},
    {"TouchingCircles", 5, 0, 10, 5, 10, 10, 5, 10, kRounding},
    // The guard moves the first centre to (0.0001, 10); the shifted circles miss touching by
    // 5e-10 and count as touching.
    {"GuardedVerticalTouching", 5, 0, 10, 5, 0, 0, 0.00005, 5, 1e-9},
    // Guarded: the shifted centres (0.0001, 0) and (0, 6) give (-3.99995, 2.9999333) and
    // (4.00005, 3.0000667), both above the first centre: the one with the smaller x.
    {"GuardedVerticalCrossing", 5, 0, 0, 5, 0, 6, -3.99995, 3 - 0.0004 / 6, 1e-8},
};

class CircleIntersectionTable : public testing::TestWithParam<CircleCase> {};

TEST_P(CircleIntersectionTable, SelectsTheCounterclockwisePoint) {
    const CircleCase& c = GetParam();
    double x = 0;
    double y = 0;
    CircleIntersection(c.R1, c.X1, c.Y1, c.R2, c.X2, c.Y2, x, y);
    EXPECT_NEAR(x, c.X, c.tolerance);
    EXPECT_NEAR(y, c.Y, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Circle, CircleIntersectionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CircleCase>& i) {
                             return std::string(i.param.name);
                         });

struct MissCase {
    const char* name;
    double R1, X1, Y1, R2, X2, Y2;
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

const MissCase kMisses[] = {
    {"ApartSideBySide", 1, 0, 0, 1, 5, 0},
    {"OneInsideTheOther", 10, 0, 0, 1, 3, 1},
    // Guarded: clearly apart, by far more than the shift.
    {"GuardedApart", 1, 0, 0, 1, 0, 5},
    {"GuardedApartBeyondTheShift", 2.4998, 0, 0, 2.4998, 0, 5},
};

class CirclesThatDoNotMeet : public testing::TestWithParam<MissCase> {};

TEST_P(CirclesThatDoNotMeet, FailAndLeaveTheOutputsUntouched) {
    const MissCase& c = GetParam();
    double x = 123.25;
    double y = -7.5;
    try {
        CircleIntersection(c.R1, c.X1, c.Y1, c.R2, c.X2, c.Y2, x, y);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_EQ(x, 123.25);
    EXPECT_EQ(y, -7.5);
}

INSTANTIATE_TEST_SUITE_P(Circle, CirclesThatDoNotMeet, testing::ValuesIn(kMisses),
                         [](const testing::TestParamInfo<MissCase>& i) {
                             return std::string(i.param.name);
                         });

// The guard's width is strict: at exactly 0.000001 apart the radical-line form is used as is,
// just inside it the first centre is shifted and the points built along the line of centres.
TEST(CircleIntersectionGuard, FiresOnlyStrictlyInsideItsWidth) {
    double x = 0;
    double y = 0;
    double ex = 0;
    double ey = 0;
    CircleIntersection(6, 0.000001, 10, 6, 0, 0, x, y);
    SelectCandidate(RadicalLinePoints(6, 0.000001, 10, 6, 0, 0), 10, ex, ey);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);

    CircleIntersection(6, 0.0000009, 10, 6, 0, 0, x, y);
    SelectCandidate(LineOfCentresPoints(6, 0.0000009 + kGuardShift, 10, 6, 0, 0), 10, ex, ey);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    EXPECT_NEAR(x, 3.31667, 1e-4);  // both points below the centre: the one with larger x
    EXPECT_NEAR(y, 5, 1e-4);
}

// Both constructions give the same two points of well separated circles.
TEST(CirclePoints, BothConstructionsAgree) {
    const CirclePoints r = RadicalLinePoints(5, 0, 10, 5, -1, 11);
    const CirclePoints c = LineOfCentresPoints(5, 0, 10, 5, -1, 11);
    EXPECT_NEAR(r.xU, 3, kRounding);
    EXPECT_NEAR(r.yU, 14, kRounding);
    EXPECT_NEAR(r.xL, -4, kRounding);
    EXPECT_NEAR(r.yL, 7, kRounding);
    EXPECT_NEAR(c.xU, r.xU, kRounding);
    EXPECT_NEAR(c.yU, r.yU, kRounding);
    EXPECT_NEAR(c.xL, r.xL, kRounding);
    EXPECT_NEAR(c.yL, r.yL, kRounding);
}

struct SelectionCase {
    const char* name;
    CirclePoints p;
    double Y1;
    double X, Y;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

// The ties of the four tests, which decide between two candidates of equal x or height.
const SelectionCase kSelections[] = {
    {"BelowEqualXTakesLower", {1, 5, 1, 3}, 8, 1, 3},
    {"AboveEqualXTakesUpper", {1, 5, 1, 3}, 0, 1, 5},
    {"LowerLevelWithCentreTakesUpper", {0, 2, -1, 0}, 0, 0, 2},
    {"UpperLevelWithCentreTakesUpper", {-1, 2, 0, 0}, 2, -1, 2},
    {"DoubleRootAtCentreHeight", {4, 2, 4, 2}, 2, 4, 2},
};

class SelectionTies : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTies, FollowTheFourTests) {
    const SelectionCase& c = GetParam();
    double x = 99;
    double y = 99;
    SelectCandidate(c.p, c.Y1, x, y);
    EXPECT_EQ(x, c.X);
    EXPECT_EQ(y, c.Y);
}

INSTANTIATE_TEST_SUITE_P(Circle, SelectionTies, testing::ValuesIn(kSelections),
                         [](const testing::TestParamInfo<SelectionCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(CircleIntersection, OverflowIsReportedNotReturned) {
    double x = 1;
    double y = 2;
    try {
        CircleIntersection(1e200, 0, 0, 1, 3, 0, x, y);  // R1 * R1 beyond the double range
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::Overflow);
    }
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

}  // namespace
}  // namespace zem

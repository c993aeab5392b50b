// The placement of the half pattern: the worked example, the mend of the guarded first
// intersection checked against the same formulas in quadruple precision, and a pair of circles
// that does not meet part way.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <ostream>
#include <string>

#include "calc/calculation.h"
#include "calc/fp_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

using test::Placed;

// The example's points were computed with the guard's rounding loss of about 0.001 mm.
constexpr double kExampleTolerance = 0.005;
// The mend: every point agrees with exact evaluation of the formulas to better than this.
constexpr double kExactTolerance = 1e-6;
constexpr double kFourDecimals = 0.00005 + 1e-9;


// ---- The same formulas as written, in a wider type ---------------------------------------

__extension__ typedef __float128 Quad;

double Sqrt(double v) {
    if (v < 0) throw std::domain_error("negative discriminant");
    return std::sqrt(v);
}

// Newton's iteration from the double root: each step doubles the correct digits, so three
// steps from 53 bits are more than the 113 of the type.
Quad Sqrt(Quad v) {
    if (v < 0) throw std::domain_error("negative discriminant");
    if (v == 0) return 0;
    Quad x = std::sqrt(static_cast<double>(v));
    for (int i = 0; i < 3; ++i) x = (x + v / x) / 2;
    return x;
}

template <typename T>
struct Point {
    T x, y;
};

// CircleIntersection with the original formulas throughout: the guard (its shifted x rounded
// to double, as the routine rounds it), the radical line, the quadratic and the four tests.
template <typename T>
Point<T> ReferenceIntersection(T R1, T X1, T Y1, T R2, T X2, T Y2) {
    const T apart = X1 > X2 ? X1 - X2 : X2 - X1;
    if (apart < T(0.000001)) X1 = static_cast<T>(static_cast<double>(X1) + 0.0001);
    const T M = (Y1 - Y2) / (X2 - X1);
    const T K = (R1 * R1 - R2 * R2 - X1 * X1 - Y1 * Y1 + X2 * X2 + Y2 * Y2) / (2 * X2 - 2 * X1);
    const T a = M * M + 1;
    const T b = 2 * (K * M - M * X1 - Y1);
    const T c = K * K - 2 * K * X1 + X1 * X1 + Y1 * Y1 - R1 * R1;
    const T root = Sqrt(b * b - 4 * a * c);
    const T yU = (-b + root) / (2 * a);
    const T yL = (-b - root) / (2 * a);
    const T xU = M * yU + K;
    const T xL = M * yL + K;
    Point<T> p{xU, yU};
    if (Y1 > yU && Y1 > yL) p = xU > xL ? Point<T>{xU, yU} : Point<T>{xL, yL};
    if (Y1 >= yU && Y1 <= yL) p = {xL, yL};
    if (Y1 >= yL && Y1 <= yU) p = {xU, yU};
    if (Y1 < yU && Y1 < yL) p = xU > xL ? Point<T>{xL, yL} : Point<T>{xU, yU};
    return p;
}

template <typename T>
struct ReferencePoints {
    std::array<Point<T>, 7> lower{};
    std::array<Point<T>, 7> upper{};
};

// The twelve intersections from the stored (double) lengths and chords.
template <typename T>
ReferencePoints<T> ReferencePlacement(const CalcState& st) {
    ReferencePoints<T> r;
    r.lower[0] = {T(0), T(0)};
    r.upper[0] = {T(0), T(st.LL[1])};
    for (std::size_t k = 1; k <= 6; ++k) {
        const Point<T> a = r.upper[k - 1];
        const Point<T> p = r.lower[k - 1];
        r.lower[k] = ReferenceIntersection<T>(T(st.LL[2 * k]), a.x, a.y, T(st.ChordN), p.x, p.y);
        r.upper[k] = ReferenceIntersection<T>(T(st.ChordV), a.x, a.y, T(st.LL[2 * k + 1]),
                                              r.lower[k].x, r.lower[k].y);
    }
    return r;
}

// The largest distance, coordinate by coordinate, between the state's points and a reference.
template <typename T>
double LargestDeviation(const CalcState& st, const ReferencePoints<T>& r) {
    double worst = 0;
    auto take = [&](double v, T ref) {
        worst = std::fmax(worst, std::fabs(v - static_cast<double>(ref)));
    };
    for (std::size_t k = 1; k <= 6; ++k) {
        take(st.XN[k], r.lower[k].x);
        take(st.YN[k], r.lower[k].y);
        take(st.XV[k], r.upper[k].x);
        take(st.YV[k], r.upper[k].y);
    }
    return worst;
}

// ---- The worked example --------------------------------------------------------------------

TEST(Placement, DefaultInputsMatchTheWorkedExample) {
    const CalcState st = Placed(0.5, 200, 400, 300, 15, 20);
    const double expected[7][4] = {
        {0, 0, 0, 0},
        {103.0180, 8.8615, 51.6245, 373.6701},
        {203.0858, 34.8929, 103.1164, 377.5036},
        {297.6849, 76.6324, 153.9918, 386.3244},
        {384.8913, 132.1863, 202.8895, 402.9112},
        {463.2259, 199.6762, 247.2210, 429.3843},
        {531.3974, 277.4182, 283.6246, 466.0025},
    };
    for (std::size_t k = 1; k <= 6; ++k) {
        EXPECT_NEAR(st.XN[k], expected[k][0], kExampleTolerance) << k;
        EXPECT_NEAR(st.YN[k], expected[k][1], kExampleTolerance) << k;
        EXPECT_NEAR(st.XV[k], expected[k][2], kExampleTolerance) << k;
        EXPECT_NEAR(st.YV[k], expected[k][3], kExampleTolerance) << k;
    }
}

// ---- The mend of the guarded first intersection --------------------------------------------

struct ExactCase {
    const char* name;
    double S, Dv, Dn, H, AlfaDegrees, E;
    int devType;  // which outline the case exercises
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

const ExactCase kExactCases[] = {
    {"DefaultInputs", 0.5, 200, 400, 300, 15, 20, 1},
    {"SmallPiece", 2, 20, 30, 25, 30, 2, 1},
    {"Piece3000", 3, 1500, 3000, 1000, 40, 200, 1},
    {"HugePiece", 10, 5000, 10000, 3000, 45, 1000, 1},
    {"DefaultLow", 0.5, 200, 400, 100, 15, 20, 2},
    {"BigLowPiece", 3, 1500, 3000, 300, 40, 200, 2},
    {"WideLowPieceWithLargeOffset", 5, 2000, 6000, 1000, 20, 1500, 2},
};

class PlacementAgainstExactArithmetic : public testing::TestWithParam<ExactCase> {};

// Regression: the guarded first intersection lost about 0.001 mm through the radical-line
// form's division by the 0.0001 shift, and the eleven later intersections amplified the loss
// to 0.69 mm at point 6 of a 3000 mm piece (16 mm for the huge one).
TEST_P(PlacementAgainstExactArithmetic, GuardRoundingIsNotAmplified) {
    const ExactCase& c = GetParam();
    const CalcState st = Placed(c.S, c.Dv, c.Dn, c.H, c.AlfaDegrees, c.E);
    EXPECT_EQ(st.YN[6] < st.YV[6] ? 1 : 2, c.devType);
    EXPECT_LT(LargestDeviation(st, ReferencePlacement<Quad>(st)), kExactTolerance);
}

INSTANTIATE_TEST_SUITE_P(OwnCases, PlacementAgainstExactArithmetic, testing::ValuesIn(kExactCases),
                         [](const testing::TestParamInfo<ExactCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(PlacementAgainstExactArithmetic, Piece3000Figures) {
    const CalcState st = Placed(3, 1500, 3000, 1000, 40, 200);
    EXPECT_NEAR(st.XN[6], 3171.5825, kFourDecimals);
    EXPECT_NEAR(st.YN[6], 2859.7503, kFourDecimals);
    const auto exact = ReferencePlacement<Quad>(st);
    EXPECT_NEAR(st.XN[6], static_cast<double>(exact.lower[6].x), kExactTolerance);
    EXPECT_NEAR(st.YN[6], static_cast<double>(exact.lower[6].y), kExactTolerance);
    // The reference is sensitive to the fault: the formulas as written, in double, miss.
    EXPECT_GT(LargestDeviation(st, ReferencePlacement<double>(st)), 0.5);
}

// ---- Circles that do not meet part way ----------------------------------------------------

constexpr double kOld = 777;

// The default lengths with every point holding an old value, and one length spoilt.
CalcState WithSpoiltLength(std::size_t line) {
    CalcState st = Placed(0.5, 200, 400, 300, 15, 20);
    st.XN.fill(kOld);
    st.YN.fill(kOld);
    st.XV.fill(kOld);
    st.YV.fill(kOld);
    st.LL[line] = 1;  // far too short to reach from one centre to the other circle
    return st;
}

struct SpoiltCase {
    const char* name;
    std::size_t line;        // the spoilt length
    std::size_t newLower;    // points 1..newLower are placed
    std::size_t newUpper;    // points A1..A newUpper are placed
};

void PrintTo(const SpoiltCase& c, std::ostream* os) { *os << c.name; }

const SpoiltCase kSpoilt[] = {
    {"Point3", 6, 2, 2},  // LL[6] = 3-A2
    {"A3", 7, 3, 2},      // LL[7] = 3-A3
    {"Point6", 12, 5, 5},
    {"A6", 13, 6, 5},
};

class PlacementFailure : public testing::TestWithParam<SpoiltCase> {};

TEST_P(PlacementFailure, KeepsEarlierPointsNewAndLaterPointsOld) {
    const SpoiltCase& c = GetParam();
    const CalcState good = Placed(0.5, 200, 400, 300, 15, 20);
    CalcState st = WithSpoiltLength(c.line);
    try {
        StepPlacement(st);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        if (k <= c.newLower) {
            EXPECT_EQ(st.XN[k], good.XN[k]) << k;
            EXPECT_EQ(st.YN[k], good.YN[k]) << k;
        } else {
            EXPECT_EQ(st.XN[k], kOld) << k;
            EXPECT_EQ(st.YN[k], kOld) << k;
        }
        if (k <= c.newUpper) {
            EXPECT_EQ(st.XV[k], good.XV[k]) << k;
            EXPECT_EQ(st.YV[k], good.YV[k]) << k;
        } else {
            EXPECT_EQ(st.XV[k], kOld) << k;
            EXPECT_EQ(st.YV[k], kOld) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, PlacementFailure, testing::ValuesIn(kSpoilt),
                         [](const testing::TestParamInfo<SpoiltCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace zem

#include "calc/lengths.h"
#include "calc/plane.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>

#include "calc/calculation.h"
#include "calc/fp_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

using test::Inputs;

// Figures given to 4 decimals: half a unit of the last digit, plus room for the rounding.
constexpr double kFourDecimals = 0.00005 + 1e-9;

struct LengthCase {
    const char* name;
    double S, Dv, Dn, H, AlfaDegrees, E;
    double DvNeutral, DnNeutral, ChordV, ChordN;
    std::array<double, 14> LL;  // LL[1..13]
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

const LengthCase kCases[] = {
    {"DefaultInputs", 0.5, 200, 400, 300, 15, 20, 199.5, 399.5, 51.6344, 103.3982,
     {0, 372.6581, 378.1013, 368.4109, 371.0936, 356.8977, 358.3021, 341.4042, 343.3668,
      326.2156, 330.2719, 315.3156, 322.2575, 311.3766}},
    {"SmallPieceBothFormulaRanges", 2, 20, 30, 25, 30, 2, 17.8712, 27.9403, 4.6254, 7.2315,
     {0, 34.9197, 35.2259, 34.2404, 34.2753, 32.4065, 32.3624, 29.9616, 30.0534, 27.6033,
      27.9474, 25.9454, 26.5142, 25.3556}},
};


CalcState Lengths(double S, double Dv, double Dn, double H, double alfaDegrees, double E) {
    CalcState st = Inputs(S, Dv, Dn, H, alfaDegrees, E);
    StepNeutralDiameters(st);
    StepChords(st);
    StepTrueLengths(st);
    return st;
}

class WorkedExample : public testing::TestWithParam<LengthCase> {};

TEST_P(WorkedExample, ChordsAndTrueLengthsToFourDecimals) {
    const LengthCase& c = GetParam();
    const CalcState st = Lengths(c.S, c.Dv, c.Dn, c.H, c.AlfaDegrees, c.E);
    EXPECT_NEAR(st.DvNeutral, c.DvNeutral, kFourDecimals);
    EXPECT_NEAR(st.DnNeutral, c.DnNeutral, kFourDecimals);
    EXPECT_NEAR(st.ChordV, c.ChordV, kFourDecimals);
    EXPECT_NEAR(st.ChordN, c.ChordN, kFourDecimals);
    for (std::size_t k = 1; k <= 13; ++k) EXPECT_NEAR(st.LL[k], c.LL[k], kFourDecimals) << "LL" << k;
}

INSTANTIATE_TEST_SUITE_P(Lengths, WorkedExample, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LengthCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(TrueLengths, NegativeOffsetMirrorsTheCentreLine) {
    const CalcState st = Lengths(0.5, 200, 400, 300, 15, -20);
    EXPECT_NEAR(st.LL[7], 341.4042, kFourDecimals);
    EXPECT_NEAR(st.LL[1], 361.3892, kFourDecimals);
    EXPECT_NEAR(st.LL[13], 324.3876, kFourDecimals);
}

// A right circular frustum: odd lines all alike, even lines all alike, to within the decimal
// constants (which move a length by well under 0.000001 mm here).
TEST(TrueLengths, FrustumHasTwoLengthsOnly) {
    const CalcState st = Lengths(0.5, 200, 400, 300, 0, 0);
    for (std::size_t k = 1; k <= 13; k += 2) EXPECT_NEAR(st.LL[k], 316.2278, kFourDecimals) << k;
    for (std::size_t k = 2; k <= 12; k += 2) EXPECT_NEAR(st.LL[k], 324.5596, kFourDecimals) << k;
    for (std::size_t k = 3; k <= 13; k += 2) EXPECT_NEAR(st.LL[k], st.LL[1], 1e-6) << k;
    for (std::size_t k = 4; k <= 12; k += 2) EXPECT_NEAR(st.LL[k], st.LL[2], 1e-6) << k;
}

// Every row of the table is the distance in space between the ends of its line as the model
// places them (lower point k at angle 30k degrees, upper point Ak on the inclined circle).
TEST(TrueLengths, EqualTheDistancesOfTheModel) {
    const CalcState st = Lengths(0.5, 200, 400, 300, 15, 20);
    const double Rn = st.DnNeutral / 2;
    const double Rv = st.DvNeutral / 2;
    auto lower = [&](int k) {
        const double t = k * kPi / 6;
        return std::array<double, 3>{Rn * std::cos(t), Rn * std::sin(t), 0};
    };
    auto upper = [&](int k) {
        const double t = k * kPi / 6;
        return std::array<double, 3>{-st.E + Rv * std::cos(st.Alfa) * std::cos(t),
                                     Rv * std::sin(t),
                                     st.H + Rv * std::sin(st.Alfa) * (1 + std::cos(t))};
    };
    for (int line = 1; line <= 13; ++line) {
        // L(2k+1) joins k and Ak, L(2k) joins k and A(k-1).
        const int k = line / 2;
        const auto p = lower(k);
        const auto q = upper(line % 2 == 1 ? k : k - 1);
        const double dist = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
        EXPECT_NEAR(st.LL[static_cast<std::size_t>(line)], dist, 1e-6) << "L" << line;
    }
}

TEST(TrueLengths, LengthBeyondTheDoubleRangeIsAnOverflow) {
    CalcState st = Inputs(1, 1e200, 2e200, 1e200, 15, 0);
    StepNeutralDiameters(st);
    StepChords(st);
    try {
        TrueLength(st, 1);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::Overflow);
    }
}

}  // namespace
}  // namespace zem

/*
 * Checks the neutral-layer factor and the diameters derived from it against reference figures.
 * Each table row feeds one parameterised test that works out the ratio (D/2 - S)/S, compares the
 * factor, then compares the diameter. Separate tests pin the range bounds and the step that writes
 * both diameters into the shared state.
 */
#include "calc/neutral.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calc/calculation.h"

namespace zem {
namespace {

struct NeutralCase {
    const char* name;
    double S, D;
    double factor;  // x
    double result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NeutralCase.
void PrintTo(const NeutralCase& c, std::ostream* os) { *os << c.name; }

// Reference figures of the neutral-layer factor; their last given digit is rounded, hence 1e-8.
constexpr double kTableTolerance = 1e-8;

const NeutralCase kCases[] = {
    {"DefaultUpper", 0.5, 200, 0.5, 199.5},
    {"DefaultLower", 0.5, 400, 0.5, 399.5},
    {"LinearAtLowerBound", 1, 2.2, 0.32749, 0.85498},
    {"Linear", 1, 2.4, 0.33988, 1.07976},
    {"LinearOnBound08", 10, 36, 0.41422, 24.2844},
    {"Cubic", 1, 6, 0.4528, 4.9056},
    {"CubicOnBound4", 1, 10, 0.4678, 8.9356},
    {"Logarithmic", 1, 14, 0.48244889, 12.96489777},
    {"LogarithmicOnBound10", 1, 22, 0.49925505, 20.99851010},
    {"AboveTen", 1, 24, 0.5, 23},
};

class NeutralDiameterTable : public testing::TestWithParam<NeutralCase> {};

TEST_P(NeutralDiameterTable, MatchesTheTable) {
    const NeutralCase& c = GetParam();
    CalcState st;
    st.S = c.S;
    EXPECT_NEAR(NeutralFactor((c.D / 2 - c.S) / c.S), c.factor, kTableTolerance);
    EXPECT_NEAR(NeutralDiameter(st, c.D), c.result, kTableTolerance);
}

INSTANTIATE_TEST_SUITE_P(Table, NeutralDiameterTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NeutralCase>& i) {
                             // Test names must be unique and hold only letters, digits or
                             // underscores.
                             return std::string(i.param.name);
                         });

TEST(NeutralFactor, BelowTheLinearRangeIsOneHalf) {
    EXPECT_EQ(NeutralFactor(0.05), 0.5);
    EXPECT_EQ(NeutralFactor(0.09999999), 0.5);
}

// The factor jumps at every bound; the side a bound belongs to decides the pattern.
TEST(NeutralFactor, BoundsBelongToTheDocumentedSide) {
    EXPECT_DOUBLE_EQ(NeutralFactor(0.1), 0.1239 * 0.1 + 0.3151);
    EXPECT_DOUBLE_EQ(NeutralFactor(0.8), 0.1239 * 0.8 + 0.3151);
    EXPECT_NEAR(NeutralFactor(4), 0.4678, 1e-12);
    // Just past 4 the factor is about 0.0013 higher, far outside either tolerance.
    EXPECT_NEAR(NeutralFactor(4.000001), 0.4691091, 1e-6);
    EXPECT_NEAR(NeutralFactor(10), 0.49925505, 1e-8);
    EXPECT_EQ(NeutralFactor(10.000001), 0.5);
}

TEST(StepNeutralDiameters, StoresUpperThenLower) {
    CalcState st;
    st.S = 2;
    st.Dv = 20;
    st.Dn = 30;
    StepNeutralDiameters(st);
    // Ratio (10 - 2)/2 = 4 sits on the bound, giving 20 - 4(1 - 0.4678) = 17.8712.
    EXPECT_NEAR(st.DvNeutral, 17.8712, 0.00005);
    EXPECT_NEAR(st.DnNeutral, 27.9403, 0.00005);
}

}  // namespace
}  // namespace zem

// FormatFixed: the one number-to-text rule of the window and the script.

#include "output/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <limits>
#include <ostream>
#include <string>

namespace zem {
namespace {

struct FormatCase {
    const char* name;
    double value;
    int precision;
    int digits;
    const char* text;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatFixedTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTable, GivesExactText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.digits), c.text)
        << "value " << c.value << " (" << c.precision << ", " << c.digits << ")";
}

const FormatCase kFormatCases[] = {
    // The reference examples of the three uses.
    {"Width", 1062.7948726, 9, 2, "1062.79"},
    {"AreaSquareMetres", 0.4952650456, 9, 3, "0.495"},
    {"NegativeCoordinate", -283.6246327, 10, 4, "-283.6246"},
    {"NegativeWhole", -10, 10, 4, "-10.0000"},
    {"Zero", 0, 9, 2, "0.00"},
    {"NegativeZero", -0.0, 10, 4, "0.0000"},
    {"TinyNegativeHasNoSign", -0.00004, 10, 4, "0.0000"},
    {"HalfGoesUp", 0.125, 9, 2, "0.13"},
    {"HalfGoesAwayFromZero", -0.125, 9, 2, "-0.13"},
    // 99.995 is stored as 99.99500000000000455: the carry adds a digit before the point.
    {"CarryAddsDigit", 99.995, 9, 2, "100.00"},
    // Nine significant digits at most; the second decimal is a filled-in zero.
    {"PrecisionCutsDecimals", 12345678.91, 9, 2, "12345678.90"},
    {"ScientificAboveTenDigits", 1234567890.5, 9, 2, "1.23456789E09"},
    {"NegativeScientific", -1234567890.5, 9, 2, "-1.23456789E09"},
    // 999999999.5 carries to 10 digits before the point after rounding: scientific.
    {"CarryIntoScientific", 999999999.5, 9, 2, "1E09"},
    // Exponent padded to `digits` digits when digits <= 4, unpadded beyond.
    {"ScriptScientificPadsToFour", 12345678901.0, 10, 4, "1.23456789E0010"},
    {"ScriptCarryIntoScientific", 9999999999.5, 10, 4, "1E0010"},
    {"ExponentUnpaddedAboveFourDigits", 1e12, 10, 5, "1E12"},
    {"LargestDouble", DBL_MAX, 10, 4, "1.797693135E0308"},
    {"TenDigitsStayFixedInScript", 9999999999.0, 10, 4, "9999999999.0000"},
    // The rounding place exactly at the first significant digit (n + digits == 0).
    {"HalfUnitAtFirstDigitRoundsUp", 0.005, 9, 2, "0.01"},
    {"BelowHalfUnitAtFirstDigitIsZero", 0.0049, 9, 2, "0.00"},
    {"SmallAreaIsZero", 0.00049999, 9, 3, "0.000"},
    {"SmallAreaRoundsUp", 0.0005, 9, 3, "0.001"},
    {"RoundingPlaceBeforeFirstDigit", 0.0009, 9, 2, "0.00"},
    {"SubnormalIsZero", 5e-324, 10, 4, "0.0000"},
    {"LeadingZerosAfterPoint", 0.0042, 9, 4, "0.0042"},
    {"NoDecimals", 1.5, 9, 0, "2"},
    {"NoDecimalsHalfUpNotEven", 2.5, 9, 0, "3"},
    {"NoDecimalsHalfBelowOne", 0.5, 9, 0, "1"},
    {"NoDecimalsNegativeHalf", -0.5, 9, 0, "-1"},
    {"WholeSquareMetres", 12345678.9 / 1000000, 9, 3, "12.346"},
    // Regression: the first rounding to 18 digits comes before the half-up rounding.
    // 1000.005 is stored as 1000.00499999999999545; its 18 digits are 1000.00500000000000,
    // which then round up. Rounding the exact binary value directly would give 1000.00.
    {"EighteenDigitStepMakesTie", 1000.005, 9, 2, "1000.01"},
    {"EighteenDigitStepMakesTieNegative", -1000.005, 9, 2, "-1000.01"},
    {"EighteenDigitStepMakesTieThreeDecimals", 0.1245, 9, 3, "0.125"},
    // An exact binary value just below a tie that 18 digits do not reach stays below.
    {"BelowTieStaysBelow", 1.005, 9, 2, "1.00"},
};

INSTANTIATE_TEST_SUITE_P(Examples, FormatFixedTable, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(FormatFixed, NonFiniteValuesGiveReadableText) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 9, 2), "NAN");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 9, 2), "INF");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 10, 4), "-INF");
}

// The process locale (set by Qt from the environment) must never change a digit or the mark.
TEST(FormatFixed, IgnoresCommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no German locale on this machine";
    const std::string a = FormatFixed(1062.7948726, 9, 2);
    const std::string b = FormatFixed(1234567890.5, 9, 2);
    const std::string c = FormatFixed(-1234.5, 10, 4);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(a, "1062.79");
    EXPECT_EQ(b, "1.23456789E09");
    EXPECT_EQ(c, "-1234.5000");
}

}  // namespace
}  // namespace zem

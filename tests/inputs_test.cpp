// The number conversion of the boxes and the six input tests of the Calculate command.

#include "calc/inputs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "calc/fp_error.h"

namespace zem {
namespace {

// ---------------------------------------------------------------------------------------------
// ConvertNumber

struct Accepted {
    const char* name;
    std::string text;
    double value;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class ConvertAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ConvertAccepted, GivesValue) {
    const Accepted& c = GetParam();
    const double v = ConvertNumber(c.text);
    EXPECT_EQ(v, c.value) << "text '" << c.text << "'";
}

const Accepted kAccepted[] = {
    {"Plain", "0.5", 0.5},
    {"Integer", "200", 200},
    {"LeadingZeros", "007", 7},
    {"LeadingAndTrailingBlanks", "   12.25  ", 12.25},
    {"PlusSign", "+3", 3},
    {"MinusSign", "-3", -3},
    {"PointAloneIsZero", ".", 0},
    {"PointWithBlanks", " . ", 0},
    {"SignAndPoint", "+.", 0},
    {"TrailingPoint", "1.", 1},
    {"LeadingPoint", ".5", 0.5},
    {"Exponent", "1e3", 1000},
    {"UpperExponentWithSign", "1E+3", 1000},
    {"NegativeExponent", "2.5e-1", 0.25},
    {"PastedExponent", "1.5E1", 15},
    {"PointBeforeExponent", ".e5", 0},
    {"Everything", "  -.5e1  ", -5},
    {"ExponentLeadingZeros", "5e0000000000000000000000000000001", 50},
    {"FractionZerosShiftBack", "0.001e3", 1},
    {"ManyFractionZeros", "0." + std::string(400, '0') + "1e401", 1},
    {"ManyIntegerDigits", "1" + std::string(300, '0') + "e-300", 1},
    // Correct rounding of a long text: the exact decimal expansion of the double 0.1.
    {"LongExactDecimal", "0.1000000000000000055511151231257827021181583404541015625", 0.1},
    {"LargestDouble", "1.7976931348623157e308", DBL_MAX},
    {"SmallestSubnormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
    // Below the smallest subnormal: zero, not an error.
    {"UnderflowIsZero", "1e-400", 0},
    {"HugeNegativeExponentIsZero", "1e-99999999999999999999999", 0},
    {"ZeroWithHugeExponent", "0e99999999999999999999", 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, ConvertAccepted, ::testing::ValuesIn(kAccepted),
                         [](const ::testing::TestParamInfo<Accepted>& p) {
                             return std::string(p.param.name);
                         });

TEST(ConvertNumber, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(ConvertNumber("-0")));
    EXPECT_TRUE(std::signbit(ConvertNumber("-1e-400")));
    EXPECT_FALSE(std::signbit(ConvertNumber("1e-400")));
}

TEST(ConvertNumber, RejectsEverythingElseWithWholeTextInMessage) {
    const char* const rejected[] = {
        "", " ", "   ", "1.2.3", "1,5", "e5", "E", "1e", "1e+", "1e-", "+", "-", "+-1", "--1",
        "1 2", "\t1", "1\t", "1\n", "0x10", "inf", "nan", "1e5.5", "1e 5", ". e1", "1..",
        "1d", "١", "٫5",
    };
    for (const char* text : rejected) {
        try {
            ConvertNumber(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

TEST(ConvertNumber, ValuesBeyondLargestDoubleOverflow) {
    const std::string texts[] = {
        std::string(309, '9'),  // typed: more than 308 digits before the point
        "1e400",
        "-1e400",
        "1.8e308",
        "1e99999999999999999999",  // the exponent itself does not fit any integer
        "0.000000001e99999999999999999999999999999999",
    };
    for (const std::string& text : texts) {
        try {
            ConvertNumber(text);
            ADD_FAILURE() << "no overflow for '" << text << "'";
        } catch (const FloatingPointError& e) {
            EXPECT_EQ(e.fault(), FpFault::Overflow) << text;
        }
    }
}

TEST(ConvertNumber, IgnoresCommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no German locale on this machine";
    double half = 0;
    bool commaRejected = false;
    try {
        half = ConvertNumber("0.5");
        ConvertNumber("0,5");
    } catch (const ConversionError&) {
        commaRejected = true;
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(half, 0.5);
    EXPECT_TRUE(commaRejected);
}

// ---------------------------------------------------------------------------------------------
// The six input tests

TEST(InputTests, OrderBoxesAndMessages) {
    const auto& t = InputTests();
    const InputBox boxes[] = {InputBox::S, InputBox::Dv, InputBox::Dn,
                              InputBox::H, InputBox::Alfa, InputBox::E};
    const char* const names[] = {"EditS", "EditDv", "EditDn", "EditH", "EditAlfa", "EditE"};
    double CalcState::*const fields[] = {&CalcState::S, &CalcState::Dv, &CalcState::Dn,
                                         &CalcState::H, &CalcState::Alfa, &CalcState::E};
    // The E message has no blank before its line break; the others have one.
    const char* const messages[] = {
        "Толщина материала \rдолжна быть не менее 0.1 мм!",
        "Необходимо увеличить \rменьший из диаметров!",
        "Необходимо увеличить \rбольший из диаметров!",
        "Необходимо увеличить \rвысоту перехода!",
        "Необходимо уменьшить \rугол наклона сечения!",
        "Необходимо уменьшить\rсмещение центров сечений!",
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].box, boxes[i]) << i;
        EXPECT_STREQ(t[i].boxName, names[i]);
        EXPECT_EQ(t[i].field, fields[i]) << names[i];
        EXPECT_STREQ(t[i].message, messages[i]);
    }
}

struct InputCase {
    const char* name;
    InputTexts texts;
    const char* stopsAt;  // box name of the failed test, or nullptr when all six pass
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

InputTexts With(InputBox box, std::string text, InputTexts t = {}) {
    switch (box) {
        case InputBox::S: t.S = std::move(text); break;
        case InputBox::Dv: t.Dv = std::move(text); break;
        case InputBox::Dn: t.Dn = std::move(text); break;
        case InputBox::H: t.H = std::move(text); break;
        case InputBox::Alfa: t.Alfa = std::move(text); break;
        case InputBox::E: t.E = std::move(text); break;
    }
    return t;
}

class ReadInputsTable : public ::testing::TestWithParam<InputCase> {};

TEST_P(ReadInputsTable, StopsAtTheRightBox) {
    const InputCase& c = GetParam();
    CalcState st;
    const ReadInputsOutcome out = ReadInputs(st, c.texts);
    if (c.stopsAt == nullptr) {
        if (out.failed != nullptr) ADD_FAILURE() << "stopped at " << out.failed->boxName;
        EXPECT_TRUE(out.accepted);
        EXPECT_EQ(out.failed, nullptr);
    } else {
        EXPECT_FALSE(out.accepted);
        ASSERT_NE(out.failed, nullptr);
        EXPECT_STREQ(out.failed->boxName, c.stopsAt);
    }
}

// Equality passes every test; the doubles of the decimal texts decide.
const InputCase kInputCases[] = {
    {"Defaults", {}, nullptr},
    {"ThicknessAtMinimum", With(InputBox::S, "0.1"), nullptr},
    {"ThicknessBelowMinimum", With(InputBox::S, "0.09"), "EditS"},
    {"PointAloneIsZeroThickness", With(InputBox::S, "."), "EditS"},
    // 2.2 * 0.5 is exactly the double 1.1; 2.2 * 1.1 is just above the double 2.42.
    {"SmallDiameterEqualPasses", With(InputBox::Dv, "1.1", With(InputBox::S, "0.5")), nullptr},
    {"SmallDiameterProductAbove", With(InputBox::Dv, "2.42", With(InputBox::S, "1.1")), "EditDv"},
    // E 3 keeps the offset test, which follows, passing: (201 - cos 15 * 200) / 2 is 3.9.
    {"BigDiameterDifferenceEqual", With(InputBox::Dn, "201", With(InputBox::E, "3")), nullptr},
    {"BigDiameterDifferenceBelow", With(InputBox::Dn, "200.99", With(InputBox::E, "3")), "EditDn"},
    {"HeightEqual", With(InputBox::H, "1"), nullptr},
    {"HeightBelow", With(InputBox::H, "0.99"), "EditH"},
    {"AngleNinetyPasses", With(InputBox::Alfa, "90"), nullptr},
    {"AngleAboveNinety", With(InputBox::Alfa, "90.001"), "EditAlfa"},
    {"OffsetEqualAtZeroAngle", With(InputBox::E, "100", With(InputBox::Alfa, "0")), nullptr},
    {"OffsetAboveAtZeroAngle", With(InputBox::E, "100.0001", With(InputBox::Alfa, "0")), "EditE"},
    {"OffsetPointAloneIsZero", With(InputBox::E, "."), nullptr},
    // The E test uses the angle in radians: at 90 degrees cos is about 6e-17, so E may reach
    // about Dn / 2. Taken as degrees, cos(90) = -0.45 would allow far more.
    {"OffsetUsesRadians", With(InputBox::E, "200.001", With(InputBox::Alfa, "90")), "EditE"},
    {"OffsetNearHalfDnAtNinety", With(InputBox::E, "199.99", With(InputBox::Alfa, "90")), nullptr},
};

INSTANTIATE_TEST_SUITE_P(Boundaries, ReadInputsTable, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& p) {
                             return std::string(p.param.name);
                         });

// A fixture whose state holds values from an earlier calculation, to see what a stop keeps.
class ReadInputsState : public ::testing::Test {
protected:
    void SetUp() override {
        st.S = 11;
        st.Dv = 22;
        st.Dn = 33;
        st.H = 44;
        st.Alfa = 0.55;
        st.E = 66;
    }
    CalcState st;
};

TEST_F(ReadInputsState, StopAtDnKeepsLaterFieldsUntouched) {
    const ReadInputsOutcome out = ReadInputs(st, With(InputBox::Dn, "200.5"));
    ASSERT_NE(out.failed, nullptr);
    EXPECT_STREQ(out.failed->boxName, "EditDn");
    EXPECT_EQ(st.S, 0.5);
    EXPECT_EQ(st.Dv, 200);
    EXPECT_EQ(st.Dn, 200.5);  // the failing value is stored before its test
    EXPECT_EQ(st.H, 44);
    EXPECT_EQ(st.Alfa, 0.55);
    EXPECT_EQ(st.E, 66);
}

TEST_F(ReadInputsState, BadTextKeepsItsFieldAndThrows) {
    EXPECT_THROW(ReadInputs(st, With(InputBox::Dv, "1.2.3")), ConversionError);
    EXPECT_EQ(st.S, 0.5);
    EXPECT_EQ(st.Dv, 22);
    EXPECT_EQ(st.Dn, 33);
}

TEST_F(ReadInputsState, OverflowingTextKeepsItsField) {
    EXPECT_THROW(ReadInputs(st, With(InputBox::H, std::string(320, '9'))), FloatingPointError);
    EXPECT_EQ(st.Dn, 400);
    EXPECT_EQ(st.H, 44);
}

TEST_F(ReadInputsState, StopAtOffsetLeavesAngleInRadiansAndRetryMatchesFreshRun) {
    ReadInputsOutcome out = ReadInputs(st, With(InputBox::E, "1000"));
    ASSERT_NE(out.failed, nullptr);
    EXPECT_STREQ(out.failed->boxName, "EditE");
    EXPECT_DOUBLE_EQ(st.Alfa, 15 * std::numbers::pi / 180);
    // A bad E text also comes after the conversion of the angle.
    st.Alfa = 15;
    EXPECT_THROW(ReadInputs(st, With(InputBox::E, "x")), ConversionError);
    EXPECT_DOUBLE_EQ(st.Alfa, 15 * std::numbers::pi / 180);

    // The next command reads every box again, so degrees are converted afresh, not twice.
    out = ReadInputs(st, InputTexts{});
    EXPECT_TRUE(out.accepted);
    CalcState fresh;
    ASSERT_TRUE(ReadInputs(fresh, InputTexts{}).accepted);
    EXPECT_EQ(st.Alfa, fresh.Alfa);
    EXPECT_EQ(st.Alfa, 15 * std::numbers::pi / 180);
    EXPECT_EQ(st.E, fresh.E);
}

TEST(AlfaToRadians, ConvertsInPlace) {
    CalcState st;
    st.Alfa = 90;
    AlfaToRadians(st);
    EXPECT_EQ(st.Alfa, std::numbers::pi / 2);
}

// Regression: Alfa * pi overflowed for a pasted angle of -1e308, and the field held -inf
// although the angle in radians is an ordinary double; the offset test then stopped with a
// message about the offset.
TEST(AlfaToRadians, HugeAngleStaysFinite) {
    CalcState st;
    st.Alfa = -1e308;
    AlfaToRadians(st);
    EXPECT_TRUE(std::isfinite(st.Alfa));
    EXPECT_NEAR(st.Alfa / (-1e308 * (std::numbers::pi / 180)), 1.0, 1e-15);
}

// ---------------------------------------------------------------------------------------------
// The hidden credit

TEST(Credit, TriggerSumIsReportedButDoesNotBlockTheCalculation) {
    // 4 + 1000 + 4000 + 3000 + 260 = 8264, and all six tests pass.
    InputTexts t;
    t.S = "4";
    t.Dv = "1000";
    t.Dn = "4000";
    t.H = "3000";
    t.E = "260";
    CalcState st;
    EXPECT_TRUE(ReadInputs(st, t).accepted);
    EXPECT_TRUE(CreditTriggered(st));
}

TEST(Credit, AngleIsNotPartOfTheSum) {
    InputTexts t;
    t.S = "4";
    t.Dv = "1000";
    t.Dn = "4000";
    t.H = "3000";
    t.Alfa = "15";
    t.E = "245";  // with Alfa in degrees the six would add up to 8264
    CalcState st;
    ASSERT_TRUE(ReadInputs(st, t).accepted);
    EXPECT_FALSE(CreditTriggered(st));
}

TEST(Credit, DefaultsDoNotTrigger) {
    CalcState st;
    ASSERT_TRUE(ReadInputs(st, InputTexts{}).accepted);
    EXPECT_FALSE(CreditTriggered(st));
}

}  // namespace
}  // namespace zem

// The driver OpredTipaRazv: the order of the steps and display steps, and what a failure
// leaves behind in the state, in the results and on the display.

#include "calc/calculation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "calc/circle.h"
#include "calc/fp_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr double kOld = 777;

// Records each display step with the values it was given.
class RecordingDisplay final : public DisplaySteps {
public:
    std::vector<std::string> calls;
    SizeResult size;
    MassResult blank, pattern;
    CalcState marked;

    void ShowTypeAndSize(const SizeResult& s) override {
        calls.emplace_back("TypeAndSize");
        size = s;
    }
    void ShowReference(const MassResult& b, const MassResult& p) override {
        calls.emplace_back("Reference");
        blank = b;
        pattern = p;
    }
    void ShowMarking(const CalcState& st) override {
        calls.emplace_back("Marking");
        marked = st;
    }
};

// Inputs as the Calculate command leaves them (Alfa in radians), points holding old values.
CalcState Inputs(double S, double Dv, double Dn, double H, double alfaDegrees, double E) {
    CalcState st = test::Inputs(S, Dv, Dn, H, alfaDegrees, E);
    st.XN.fill(kOld);
    st.YN.fill(kOld);
    st.XV.fill(kOld);
    st.YV.fill(kOld);
    return st;
}

TEST(OpredTipaRazv, DefaultInputsRunEveryStepInOrder) {
    CalcState st = Inputs(0.5, 200, 400, 300, 15, 20);
    RecordingDisplay display;
    CalcResults results;
    OpredTipaRazv(st, display, &results);

    EXPECT_THAT(display.calls, ElementsAre("TypeAndSize", "Reference", "Marking"));
    ASSERT_TRUE(results.size && results.blank && results.halfPatternArea && results.pattern);
    EXPECT_EQ(results.size->DevType, 1);
    EXPECT_NEAR(results.size->B1, 1062.7949, 0.01);
    EXPECT_NEAR(results.size->B2, 466.0025, 0.01);
    EXPECT_EQ(display.size.B1, results.size->B1);
    EXPECT_NEAR(results.blank->Area, 495265.0456, 5);
    EXPECT_NEAR(*results.halfPatternArea, 157889.6589, 5);
    EXPECT_NEAR(results.pattern->Area, 315779.3177, 5);
    EXPECT_EQ(display.blank.MassCu, results.blank->MassCu);
    EXPECT_EQ(display.pattern.MassSteel, results.pattern->MassSteel);
    EXPECT_EQ(display.marked.LL, st.LL);
    EXPECT_EQ(display.marked.ChordN, st.ChordN);
    EXPECT_NEAR(st.XN[6], 531.3974, 0.005);
}

// The steps one by one give exactly what the driver gives.
TEST(OpredTipaRazv, IsTheStepsInOrder) {
    CalcState driven = Inputs(2, 20, 30, 25, 30, 2);
    NoDisplay none;
    OpredTipaRazv(driven, none);

    CalcState stepped = Inputs(2, 20, 30, 25, 30, 2);
    StepNeutralDiameters(stepped);
    StepChords(stepped);
    StepTrueLengths(stepped);
    StepPlacement(stepped);
    EXPECT_EQ(stepped.LL, driven.LL);
    EXPECT_EQ(stepped.XN, driven.XN);
    EXPECT_EQ(stepped.YV, driven.YV);
    EXPECT_EQ(stepped.DvNeutral, driven.DvNeutral);
    EXPECT_EQ(stepped.ChordV, driven.ChordV);
}

// A second calculation depends only on its own inputs, and clears the results it is given.
TEST(OpredTipaRazv, SecondCalculationDoesNotDependOnTheFirst) {
    CalcState st = Inputs(0.5, 200, 400, 300, 15, 20);
    NoDisplay none;
    CalcResults results;
    OpredTipaRazv(st, none, &results);
    st.H = 100;
    OpredTipaRazv(st, none, &results);

    CalcState fresh = Inputs(0.5, 200, 400, 100, 15, 20);
    CalcResults freshResults;
    OpredTipaRazv(fresh, none, &freshResults);
    EXPECT_EQ(st.XN, fresh.XN);
    EXPECT_EQ(st.YV, fresh.YV);
    EXPECT_EQ(results.size->DevType, 2);
    EXPECT_EQ(results.pattern->Area, freshResults.pattern->Area);
}

// Inputs that pass every input test, where the triangle A3, A4, 4 is flat enough (Dv tiny,
// Alfa -83 degrees, E near its limit) that the decimal constants leave its sides inconsistent
// by 2.5e-8 mm: the circles of A4 miss each other. Points 1..4 and A1..A3 are placed first.
TEST(OpredTipaRazv, CirclesThatDoNotMeetStopThePlacement) {
    CalcState st = Inputs(0.7, 1.8, 57.5, 89.9, -83, 25.2);
    RecordingDisplay display;
    CalcResults results;
    results.size = SizeResult{};  // left over from an earlier calculation
    try {
        OpredTipaRazv(st, display, &results);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_THAT(display.calls, IsEmpty());
    EXPECT_FALSE(results.size || results.blank || results.halfPatternArea || results.pattern);

    // This calculation's lengths are stored.
    CalcState lengths = Inputs(0.7, 1.8, 57.5, 89.9, -83, 25.2);
    StepNeutralDiameters(lengths);
    StepChords(lengths);
    StepTrueLengths(lengths);
    EXPECT_EQ(st.LL, lengths.LL);
    EXPECT_EQ(st.ChordV, lengths.ChordV);

    // The points before A4 are this calculation's, placed as the table of calls says.
    double x = 0;
    double y = 0;
    double ax = 0;
    double ay = st.LL[1];
    double px = 0;
    double py = 0;
    for (std::size_t k = 1; k <= 4; ++k) {
        CircleIntersection(st.LL[2 * k], ax, ay, st.ChordN, px, py, x, y);
        EXPECT_EQ(st.XN[k], x) << k;
        EXPECT_EQ(st.YN[k], y) << k;
        px = x;
        py = y;
        if (k == 4) break;
        CircleIntersection(st.ChordV, ax, ay, st.LL[2 * k + 1], px, py, x, y);
        EXPECT_EQ(st.XV[k], x) << k;
        EXPECT_EQ(st.YV[k], y) << k;
        ax = x;
        ay = y;
    }
    // A4 and everything after it keep their old values.
    for (std::size_t k = 4; k <= 6; ++k) {
        EXPECT_EQ(st.XV[k], kOld) << k;
        EXPECT_EQ(st.YV[k], kOld) << k;
    }
    for (std::size_t k = 5; k <= 6; ++k) {
        EXPECT_EQ(st.XN[k], kOld) << k;
        EXPECT_EQ(st.YN[k], kOld) << k;
    }
}

// A state whose upper point A1 lies on the line A-1: the second triangle is flat to rounding.
// The size is shown, the reference and the marking are not.
TEST(RunPatternSteps, FlatTriangleStopsAfterTheSizeIsShown) {
    CalcState st;
    st.S = 0.5;
    st.LL[1] = 372.6581;
    st.XN = {0, 103.0178, 203.0856, 297.6848, 384.8912, 463.2258, 531.3974};
    st.YN = {0, 8.8615, 34.8928, 76.6323, 132.1861, 199.6760, 277.4180};
    st.XV = {0, 0.2066555667001003, 103.1164, 153.9918, 202.8895, 247.2211, 283.6247};
    st.YV = {0, 371.92831745235708, 377.5036, 386.3243, 402.9112, 429.3842, 466.0024};
    RecordingDisplay display;
    CalcResults results;
    try {
        RunPatternSteps(st, display, &results);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
    }
    EXPECT_THAT(display.calls, ElementsAre("TypeAndSize"));
    EXPECT_EQ(display.size.DevType, 1);
    EXPECT_EQ(display.size.B1, 2 * 531.3974);
    ASSERT_TRUE(results.size && results.blank);
    EXPECT_FALSE(results.halfPatternArea || results.pattern);
}

struct HugeCase {
    const char* name;
    double S, Dv, Dn, H, AlfaDegrees, E;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

// Inputs that pass the input tests but whose true lengths leave the double range: the
// overflow is reported before any point is placed.
const HugeCase kHuge[] = {
    {"AllLarge", 1e200, 3e200, 6e200, 1e200, 15, 0},
    {"HighPiece", 0.5, 200, 400, 1e200, 15, 20},
    {"WideLowerSection", 0.5, 200, 1e200, 300, 15, 20},
    {"FarNegativeOffset", 0.5, 200, 400, 300, 15, -1e200},
    {"LengthsNear1e154", 1, 1e154, 3e154, 1e154, 30, 0},
    {"NearTheLargestDouble", 1, 1e307, 1.7e308, 1e300, 0, 0},
};

class HugeInputs : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeInputs, EndInAFloatingPointError) {
    const HugeCase& c = GetParam();
    CalcState st = Inputs(c.S, c.Dv, c.Dn, c.H, c.AlfaDegrees, c.E);
    RecordingDisplay display;
    try {
        OpredTipaRazv(st, display);
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::Overflow) << e.what();
    }
    // Whatever was stored is a number; nothing was shown.
    for (double v : st.LL) EXPECT_TRUE(std::isfinite(v));
    for (std::size_t k = 0; k <= 6; ++k) {
        EXPECT_TRUE(std::isfinite(st.XN[k]) && std::isfinite(st.YN[k]));
        EXPECT_TRUE(std::isfinite(st.XV[k]) && std::isfinite(st.YV[k]));
    }
    EXPECT_THAT(display.calls, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Overflow, HugeInputs, testing::ValuesIn(kHuge),
                         [](const testing::TestParamInfo<HugeCase>& i) {
                             return std::string(i.param.name);
                         });

// Large but representable pieces either compute to finite values or fail cleanly (from about
// 1e77 mm Heron's product of four lengths overflows, from about 1e154 the squared lengths).
TEST(HugeInputs, EveryScaleEndsCleanly) {
    for (double scale = 1e10; scale < 1e308; scale *= 1e10) {
        CalcState st = Inputs(1, scale, 2 * scale, scale, 20, scale / 10);
        NoDisplay none;
        CalcResults results;
        try {
            OpredTipaRazv(st, none, &results);
            ASSERT_TRUE(results.pattern.has_value()) << scale;
            EXPECT_TRUE(std::isfinite(results.pattern->MassCu)) << scale;
        } catch (const FloatingPointError&) {
            for (double v : st.XN) EXPECT_TRUE(std::isfinite(v)) << scale;
        }
    }
}

}  // namespace
}  // namespace zem

/*
 * Checks the calculation of the flat pattern: its kind, overall size, areas and masses. Small
 * tests pin triangle area, mass and size on hand-made numbers, and the parameterised test runs two
 * whole examples. There the state from Placed feeds StepTypeAndSize, whose result feeds StepBlank,
 * while StepHalfPatternArea feeds StepPatternMasses. The last test rebuilds the half area triangle
 * by triangle.
 */
#include "calc/development.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "calc/calculation.h"
#include "calc/fp_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

using test::Placed;

// The examples carry the placement's rounding noise of about 0.001 mm.
constexpr double kSizeTolerance = 0.01;   // mm
// Noise of 0.001 mm on sides of about 1063 and 466 mm shifts their product by about 1.5 mm^2, so 5
// leaves some room.
constexpr double kAreaTolerance = 5;      // mm^2
constexpr double kMassTolerance = 0.0001 + 1e-9;  // kg, figures given to 4 decimals


TEST(TriangleArea, RightTriangle) {
    double area = 0;
    // Sides 4, 5 and 3 have half-perimeter 6, and 6 * 2 * 1 * 3 = 36 has the exact root 6, so
    // plain equality holds.
    TriangleArea(0, 0, 4, 0, 0, 3, area);
    EXPECT_EQ(area, 6);
}

// Collinear vertices whose sides round so that the product under the root is negative.
TEST(TriangleArea, FlatTriangleIsAnInvalidOperationAndWritesNothing) {
    // A value no area can have, so a write before the throw would show.
    double area = -1;
    try {
        TriangleArea(0, 0, 1, 2, 18, 36, area);
        // FAIL returns from the test, so the check of area below runs only after the exception was
        // caught.
        FAIL() << "no FloatingPointError";
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::InvalidOperation);
    }
    EXPECT_EQ(area, -1);
}

TEST(Masses, AreaTimesThicknessTimesDensity) {
    const MassResult m = Masses(1e6, 2);  // one square metre of 2 mm sheet
    // 1e6 mm^2 * 2 mm is 2e6 mm^3; at 7.85e-6 kg/mm^3 steel gives 15.7 kg.
    EXPECT_EQ(m.Area, 1e6);
    EXPECT_DOUBLE_EQ(m.MassSteel, 15.7);
    EXPECT_DOUBLE_EQ(m.MassAl, 5.42);
    EXPECT_DOUBLE_EQ(m.MassCu, 17.6);
}

TEST(TypeAndSize, EqualHeightsAtTheSeamGiveTypeTwo) {
    CalcState st;
    st.XN = {0, 1, 7, 5, 3, 2, 4};
    st.YN[6] = 10;
    st.YV[6] = 10;
    const SizeResult r = StepTypeAndSize(st);
    EXPECT_EQ(r.DevType, 2);
    EXPECT_EQ(DevelopmentType(st), 2);
    EXPECT_EQ(r.B1, 14);  // twice the largest XN, which is not the last one
    EXPECT_EQ(r.B2, 10);
}

TEST(TypeAndSize, TypeOneIsMeasuredAtTheSeamEnds) {
    CalcState st;
    st.XN = {0, 1, 7, 5, 3, 2, 4};
    st.YN[6] = 9;
    st.YV[6] = 10;
    st.YV[3] = 50;  // a higher upper point elsewhere does not count
    const SizeResult r = StepTypeAndSize(st);
    EXPECT_EQ(r.DevType, 1);
    // Twice XN[6] = 4, although XN[2] = 7 is larger; type two would give 14 here.
    EXPECT_EQ(r.B1, 8);
    EXPECT_EQ(r.B2, 10);
}

// One worked example: inputs in mm and degrees, then the expected sizes in mm, areas in mm^2 and
// masses in kg.
struct DevelopmentCase {
    const char* name;
    double S, Dv, Dn, H, AlfaDegrees, E;
    int devType;
    double B1, B2;
    double blankArea, blankSteel, blankAl, blankCu;
    double halfArea, patternArea, patternSteel, patternAl, patternCu;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// failures then show the name instead of raw bytes.
void PrintTo(const DevelopmentCase& c, std::ostream* os) { *os << c.name; }

const DevelopmentCase kCases[] = {
    {"DefaultInputs", 0.5, 200, 400, 300, 15, 20, 1, 1062.7949, 466.0025, 495265.0456, 1.9439,
     0.6711, 2.1792, 157889.6589, 315779.3177, 1.2394, 0.4279, 1.3894},
    {"LowPieceWidestBeforeTheSeam", 0.5, 200, 400, 100, 15, 20, 2, 639.7985, 438.2853,
     280414.2702, 1.1006, 0.3800, 1.2338, 148639.4468 / 2, 148639.4468, 0.5834, 0.2014, 0.6540},
};

class DevelopmentExample : public testing::TestWithParam<DevelopmentCase> {};

TEST_P(DevelopmentExample, SizeAreasAndMasses) {
    const DevelopmentCase& c = GetParam();
    const CalcState st = Placed(c.S, c.Dv, c.Dn, c.H, c.AlfaDegrees, c.E);
    const SizeResult size = StepTypeAndSize(st);
    EXPECT_EQ(size.DevType, c.devType);
    EXPECT_NEAR(size.B1, c.B1, kSizeTolerance);
    EXPECT_NEAR(size.B2, c.B2, kSizeTolerance);
    // The blank is the rectangle B1 x B2: 1062.7949 * 466.0025 gives about 495265 mm^2 for the
    // default inputs.
    const MassResult blank = StepBlank(st, size);
    EXPECT_NEAR(blank.Area, c.blankArea, kAreaTolerance);
    EXPECT_NEAR(blank.MassSteel, c.blankSteel, kMassTolerance);
    EXPECT_NEAR(blank.MassAl, c.blankAl, kMassTolerance);
    EXPECT_NEAR(blank.MassCu, c.blankCu, kMassTolerance);
    const double half = StepHalfPatternArea(st);
    EXPECT_NEAR(half, c.halfArea, kAreaTolerance);
    const MassResult pattern = StepPatternMasses(st, half);
    // Exact, since doubling a binary floating-point number does not round.
    EXPECT_EQ(pattern.Area, half * 2);
    EXPECT_NEAR(pattern.Area, c.patternArea, kAreaTolerance);
    EXPECT_NEAR(pattern.MassSteel, c.patternSteel, kMassTolerance);
    EXPECT_NEAR(pattern.MassAl, c.patternAl, kMassTolerance);
    EXPECT_NEAR(pattern.MassCu, c.patternCu, kMassTolerance);
}

INSTANTIATE_TEST_SUITE_P(Development, DevelopmentExample, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DevelopmentCase>& i) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here.
                             return std::string(i.param.name);
                         });

// The twelve triangles in summation order: 0-A-1, A-1-A1, then j, j+1, Aj before Aj, Aj+1, j+1.
TEST(HalfPatternArea, TwelveTrianglesOfTheDefaultExample) {
    const CalcState st = Placed(0.5, 200, 400, 300, 15, 20);
    // These add up to 157889.6589, the halfArea of DefaultInputs.
    const double expected[12] = {19195.2431, 9442.5303,  18921.7089, 9012.4556,
                                 18291.6815, 8511.5914,  17494.9165, 8128.3357,
                                 16745.2012, 7950.8186,  16226.1125, 7969.0636};
    double areas[12] = {};
    TriangleArea(0, 0, 0, st.LL[1], st.XN[1], st.YN[1], areas[0]);
    TriangleArea(0, st.LL[1], st.XN[1], st.YN[1], st.XV[1], st.YV[1], areas[1]);
    // Pair j fills areas[2j] and areas[2j + 1], so j = 1 to 5 covers 2 to 11 after the two
    // triangles above.
    for (std::size_t j = 1; j <= 5; ++j) {
        TriangleArea(st.XN[j], st.YN[j], st.XN[j + 1], st.YN[j + 1], st.XV[j], st.YV[j],
                     areas[2 * j]);
        TriangleArea(st.XV[j], st.YV[j], st.XV[j + 1], st.YV[j + 1], st.XN[j + 1], st.YN[j + 1],
                     areas[2 * j + 1]);
    }
    double sum = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(areas[i], expected[i], kAreaTolerance) << "triangle " << i + 1;
        sum += areas[i];
    }
    // Exact equality needs the same summation order as the calculation, because floating-point
    // addition is not associative.
    EXPECT_EQ(StepHalfPatternArea(st), sum);
}

}  // namespace
}  // namespace zem

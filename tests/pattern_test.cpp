// The pattern model: its plate, named points, marks, sizes and accuracy figures.
#include "pattern/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/developable.h"
#include "output/accuracy.h"
#include "output/csv.h"
#include "output/format.h"
#include "output/format.h"
#include "pattern/geometry_adapter.h"
#include "tests/test_support.h"

namespace zem {
namespace {

struct Case {
    const char* name;
    double H;
    double cutWidth, cutHeight;  // the size as cut, mm, to 0.01
};

// H 100: 639.80 x 438.29 by the 12 divisions; the 12-division figures understate the cut size.
const Case kCases[] = {
    {"DefaultType1", 300, 1070.60, 468.70},
    {"LowH100Type2CutIsLargerThanB1B2", 100, 641.07, 442.13},
};

class PatternCase : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        st_ = test::CalculatedDefaultWithHeight(GetParam().H);
        pattern_ = MakePattern(st_);
    }
    CalcState st_;
    Pattern pattern_;
};

// The named points sit on the outline at the indices they claim, in the order 0..12, A..A12.
TEST_P(PatternCase, NamedPointsAreOutlineVertices) {
    ASSERT_EQ(pattern_.plates.size(), 1u);
    const Plate& plate = pattern_.plates.front();
    ASSERT_EQ(plate.outline.size() % 2, 0u);
    const std::size_t half = plate.outline.size() / 2;
    ASSERT_EQ(plate.points.size(), 26u);
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k < 13; ++k) {
        EXPECT_EQ(plate.points[k].name, lowerNames[k]);
        EXPECT_EQ(plate.points[13 + k].name, upperNames[k]);
    }
    for (const NamedPoint& p : plate.points) {
        ASSERT_LT(p.outlineIndex, plate.outline.size()) << p.name;
        EXPECT_EQ(Distance(plate.outline[p.outlineIndex], p.at), 0) << p.name;
    }
    // The cutting order: point 0 at the origin in the middle of the lower edge, A above it.
    EXPECT_EQ(Distance(plate.points[0].at, {0, 0}), 0);
    // Each whole edge has half vertices, point 0 and A in their middles.
    EXPECT_EQ(plate.points[0].outlineIndex, (half - 1) / 2);
    EXPECT_EQ(plate.points[13].outlineIndex, half + (half - 1) / 2);
    // The seam ends: 6 last on the lower edge, A6 first on the upper one, 12 and A12 the other ends.
    EXPECT_EQ(plate.points[6].outlineIndex, half - 1);
    EXPECT_EQ(plate.points[19].outlineIndex, half);
    EXPECT_EQ(plate.points[12].outlineIndex, 0u);
    EXPECT_EQ(plate.points[25].outlineIndex, 2 * half - 1);
}

// The developable pattern is marked with its true bend lines, numbered from the left seam end:
// the rulings from 11, 10, .., 7, 0, 1, .., 5 (the seam lines are cut, not marked). The one from
// 0 is the symmetry line 0-A itself.
TEST_P(PatternCase, BendLinesThroughTheNamedLowerPoints) {
    const Plate& plate = pattern_.plates.front();
    ASSERT_FALSE(pattern_.equalAngleFallback);
    ASSERT_EQ(plate.marks.size(), 11u);
    const std::size_t lowerPoint[] = {11, 10, 9, 8, 7, 0, 1, 2, 3, 4, 5};
    for (std::size_t j = 0; j < 11; ++j) {
        const Mark& m = plate.marks[j];
        EXPECT_EQ(m.kind, MarkKind::BendLine);
        EXPECT_EQ(m.label, "Г" + std::to_string(j + 1));
        EXPECT_LT(Distance(m.from, plate.points[lowerPoint[j]].at), 1e-9) << m.label;
    }
    EXPECT_LT(Distance(plate.marks[5].to, plate.points[13].at), 1e-9);
    ASSERT_EQ(pattern_.developable.bendAngles.size(), 10u);
    EXPECT_EQ(pattern_.developable.bendAngles.front().from, 1);
    EXPECT_EQ(pattern_.developable.bendAngles.back().to, 11);
    // Mirror images bend alike.
    for (std::size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(pattern_.developable.bendAngles[j].degrees, pattern_.developable.bendAngles[9 - j].degrees, 1e-12);
}

TEST_P(PatternCase, SizesAsCutAndToOrder) {
    const SizeResult size = StepTypeAndSize(st_);
    EXPECT_EQ(pattern_.divisionSize.width, size.B1);
    EXPECT_EQ(pattern_.divisionSize.height, size.B2);
    EXPECT_NEAR(pattern_.cutSize.width, GetParam().cutWidth, 0.005);
    EXPECT_NEAR(pattern_.cutSize.height, GetParam().cutHeight, 0.005);
    EXPECT_GT(pattern_.cutSize.height, pattern_.divisionSize.height);
    EXPECT_EQ(pattern_.blankSize.width, std::ceil(pattern_.cutSize.width));
    EXPECT_EQ(pattern_.blankSize.height, std::ceil(pattern_.cutSize.height));
}

// The refined edges come within 0.05 mm of the neutral circumference; the 12-division ones
// stay short by 1 - 12 sin(15 deg) / pi = 1.14 %.
TEST_P(PatternCase, EdgesApproachTheNeutralCircumference) {
    const AccuracyReport& report = pattern_.accuracy;
    for (const EdgeAccuracy* edge : {&report.lower, &report.upper}) {
        EXPECT_GT(edge->refinedShortfall, 0);
        EXPECT_LE(edge->refinedShortfall, 0.05);
        EXPECT_NEAR(edge->divisionShortfall / edge->neutralLength, 0.011387, 0.000005);
    }
    EXPECT_NEAR(report.lower.neutralLength, std::numbers::pi * st_.DnNeutral, 1e-9);
    EXPECT_NEAR(report.upper.divisionLength, 12 * st_.ChordV, 1e-9);
    EXPECT_TRUE(report.goalMet);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PatternCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The steps alone: the size spans every plate; the blank rounds up to whole millimetres and
// leaves a whole size as it is.
TEST(PatternSteps, CutSizeSpansAllPlatesAndBlankRoundsUp) {
    Plate a, b;
    a.bounds = {-10, 20.25, 0, 5};
    b.bounds = {30, 40, -2.5, 3};
    const PlaneSize cut = CutSize({a, b});
    EXPECT_EQ(cut.width, 50);
    EXPECT_EQ(cut.height, 7.5);
    const PlaneSize blank = BlankSize({cut.width, cut.height});
    EXPECT_EQ(blank.width, 50);
    EXPECT_EQ(blank.height, 8);
}

TEST(AccuracyText, DefaultInputsDevelopable) {
    const Pattern pattern = MakePattern(test::CalculatedDefaultWithHeight(300));
    EXPECT_EQ(pattern.accuracy.shiftPoint, "6");
    EXPECT_EQ(AccuracyText(pattern),
              "Точная развертка: 180 делений на окружность (контур до 0.01 мм от сходящейся развертки, "
              "длина кромок до 0.05 мм от πD; допуск 0.05 мм выдержан)\n"
              "Нижняя кромка: πD = 1255.07 мм; по 12 делениям 1240.78 мм (короче на 14.29 мм); "
              "точная 1255.02 мм (короче на 0.05 мм)\n"
              "Верхняя кромка: πD = 626.75 мм; по 12 делениям 619.61 мм (короче на 7.13 мм); "
              "точная 626.72 мм (короче на 0.02 мм)\n"
              "Наибольшее отклонение точки 12 делений от точной развертки: 6.42 мм (точка 6)\n"
              "Габарит по 12 делениям (B1 × B2): 1062.79 × 466.00 мм; габарит вырезаемой развертки: "
              "1070.60 × 468.70 мм; заготовка для заказа: 1071.00 × 469.00 мм\n"
              "Развертываемая поверхность (по ней вырезается развертка): развертка по 12 делениям "
              "отстоит от нее до 6.42 мм в точке 6, кромки до 2.21 мм, габарит 1062.79 × 466.00 мм "
              "(-7.81 × -2.69 мм)\n"
              "Равноугольная точная развертка отстоит от нее до 0.00 мм в точке A5, кромки до 0.01 мм, "
              "габарит 1070.61 × 468.69 мм (+0.00 × +0.00 мм)\n"
              "Наибольший угол между линией разметки k–Ak и линией гиба из k: 1.43°\n"
              "Проверка раскаткой (верхняя кромка от верхней окружности): вырезаемая развертка 0.00 мм; "
              "равноугольная 0.01 мм\n");
}

// No smooth band: the fallback is said plainly, with its roll check.
TEST(AccuracyText, NoSmoothBandFallbackWithItsRollCheck) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 70, 20));
    const std::vector<std::string> lines = AccuracyLines(pattern);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5],
              "Гладкой развертываемой поверхности между окружностями нет: вырезается равноугольная "
              "точная развертка, и деталь по ней без усилия не раскатать");
    ASSERT_TRUE(pattern.developable.cutRoll.bendLinesCross);
    EXPECT_EQ(lines[6], "Проверка раскаткой (верхняя кромка от верхней окружности): "
                        "линии гиба пересекаются: без усилия деталь не раскатать");
}

TEST(AccuracyText, GoalNotMetSaysWhatWasReached) {
    Pattern pattern = MakePattern(test::CalculatedDefaultWithHeight(300));
    pattern.accuracy.goalMet = false;
    pattern.accuracy.N = 5760;
    pattern.accuracy.outlineDeviation = 0.2;
    pattern.accuracy.lengthError = 1.5;
    EXPECT_EQ(AccuracyLines(pattern).front(),
              "Точная развертка: 5760 делений на окружность (допуск 0.05 мм не достигнут: контур до "
              "0.20 мм от сходящейся развертки, длина кромок до 1.50 мм от πD)");
}

// Any one setting away from its default makes a divided pattern; the defaults keep the
// window's one-piece development (a wrong test here would change every shop file).
TEST(FabricationDefaults, AnyOneChangedSettingDividesThePattern) {
    struct Change {
        const char* name;
        void (*apply)(FabricationSettings&);
    };
    const Change changes[] = {
        {"lower allowance", [](FabricationSettings& s) { s.allowanceLower = 1; }},
        {"upper allowance", [](FabricationSettings& s) { s.allowanceUpper = -1; }},
        {"joint start", [](FabricationSettings& s) { s.allowanceJointStart = 1; }},
        {"joint end", [](FabricationSettings& s) { s.allowanceJointEnd = 1; }},
        {"kerf", [](FabricationSettings& s) { s.kerf = 1; }},
        {"seam", [](FabricationSettings& s) { s.seamAngleDegrees = 90; }},
        {"one plate asked for", [](FabricationSettings& s) { s.joints = 1; }},
        {"joint angles", [](FabricationSettings& s) { s.jointAnglesDegrees = {0}; }},
        {"one strake asked for", [](FabricationSettings& s) { s.strakes = 1; }},
        {"sheet", [](FabricationSettings& s) { s.sheet = StockSheet{}; }},
    };
    EXPECT_TRUE(IsDefault(FabricationSettings{}));
    FabricationSettings gapOnly;
    gapOnly.sheetGap = 20;  // a gap without a sheet changes nothing
    EXPECT_TRUE(IsDefault(gapOnly));
    const CalcState st = test::CalculatedDefaultWithHeight(300);
    for (const Change& change : changes) {
        FabricationSettings s;
        change.apply(s);
        EXPECT_FALSE(IsDefault(s)) << change.name;
        const Pattern pattern = MakePattern(st, s);
        EXPECT_TRUE(pattern.divided) << change.name;
        // The divided plates carry the named points on their edges, as the one-piece pattern does.
        EXPECT_FALSE(pattern.plates.front().points.empty()) << change.name;
    }
    const Pattern plain = MakePattern(st, gapOnly);
    EXPECT_FALSE(plain.divided);
    const Polyline one = MakePattern(st).plates.front().outline;
    ASSERT_EQ(plain.plates.front().outline.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(plain.plates.front().outline[i].x, one[i].x);
        EXPECT_EQ(plain.plates.front().outline[i].y, one[i].y);
    }
}

// The developable developer gives the rulings of calc/developable.h, their mirror images on the
// other half and whole turns carried over, with the first and last angle exactly as asked.
TEST(DevelopableDeveloper, RulingsOnBothHalvesAndPastATurn) {
    const CalcState st = test::ThreeMetrePiece();
    const PieceCircles piece(st);
    ASSERT_EQ(DevelopableBand(piece), BandReach::Smooth);
    const LineDeveloper develop = DevelopableDeveloper(piece);
    const double pi = std::numbers::pi;
    const std::vector<SpaceLine> lines = develop(-pi, 3 * pi, 16);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines.front().lowerAngle, -pi);
    EXPECT_EQ(lines.back().lowerAngle, 3 * pi);
    for (const SpaceLine& line : lines) {
        const double t = line.lowerAngle;
        double r = std::remainder(t, 2 * pi);
        const bool mirrored = r < -1e-12;
        const SpaceLine ruling = RulingFromLower(piece, std::min(std::abs(r), pi));
        // The ruling's upper end, mirrored (y -> -y) on the half from -pi to 0; 1e-9 mm covers
        // the rounding of the angle reduction on a 1 m circle.
        EXPECT_NEAR(line.upper.x, ruling.upper.x, 1e-9) << t;
        EXPECT_NEAR(line.upper.y, mirrored ? -ruling.upper.y : ruling.upper.y, 1e-9) << t;
        EXPECT_NEAR(line.upper.z, ruling.upper.z, 1e-9) << t;
        EXPECT_NEAR(std::remainder(line.upperAngle - (mirrored ? -1 : 1) * ruling.upperAngle, 2 * pi), 0, 1e-12) << t;
        // The upper angle runs on with the lower one, not back by a turn.
        EXPECT_LT(std::abs(line.upperAngle - t), pi / 2) << t;
    }
}

// Laid out, each plate is its cut outline moved rigidly (turned and shifted): its edges keep
// their lengths and it keeps its area; the rectangle it takes on the sheet stands upright.
TEST(LaidOutPlates, MoveEachPlateRigidlyAndUpright) {
    const CalcState st = test::ThreeMetrePiece();
    FabricationSettings s;
    s.joints = 3;
    s.strakes = 2;
    s.allowanceLower = 5;
    s.sheet = StockSheet{1500, 3000};
    const Fabrication f = MakeFabrication(st, PlateDeveloper(st), 120, s);
    const std::vector<Plate> plates = LaidOutPlates(f);
    ASSERT_EQ(plates.size(), 6u);
    for (std::size_t k = 0; k < plates.size(); ++k) {
        const Plate& laid = plates[k];
        const CutPlate& cut = f.plates[k];
        ASSERT_EQ(laid.outline.size(), cut.outline.size());
        for (std::size_t i = 0; i < cut.outline.size(); ++i) {
            const std::size_t j = (i + 1) % cut.outline.size();
            // A turn and a shift change a length by a few ulps of the coordinates (~1e-12 mm).
            EXPECT_NEAR(Distance(laid.outline[i], laid.outline[j]), Distance(cut.outline[i], cut.outline[j]), 1e-9);
        }
        EXPECT_NEAR(laid.facts.area, cut.area, 1e-6);
        EXPECT_NEAR(laid.bounds.Width(), cut.fit->rectangle.width, 1e-6) << laid.name;
        EXPECT_NEAR(laid.bounds.Height(), cut.fit->rectangle.height, 1e-6) << laid.name;
        EXPECT_EQ(laid.facts.ring, cut.ring);
        EXPECT_EQ(laid.facts.column, cut.column);
        EXPECT_EQ(laid.marks.size(), cut.marks.size());
        for (const Mark& mark : laid.marks) EXPECT_EQ(mark.kind, MarkKind::MatchMark);
        // Rings in rows, upwards; plates of a ring left to right.
        if (k > 0 && laid.facts.ring == plates[k - 1].facts.ring) {
            EXPECT_NEAR(laid.bounds.left, plates[k - 1].bounds.right + kPlateLayoutGapMm, 1e-9);
        }
        if (laid.facts.ring > 0) {
            EXPECT_GT(laid.bounds.bottom, plates[0].bounds.top);
        }
    }
}

// What is cut decides whether shop outputs can be made: a plate outline that crosses itself,
// runs clockwise (inside out) or has no width folds over; the developed pattern of a piece
// whose 12-division outline crosses itself does not.
TEST(CutFoldOver, JudgesThePlatesThatAreCut) {
    const auto patternOf = [](Polyline outline) {
        Pattern pattern;
        Plate plate;
        plate.outline = std::move(outline);
        plate.bounds = BoundingBox(plate.outline);
        pattern.plates.push_back(plate);
        return pattern;
    };
    EXPECT_EQ(CutFoldOverOf(patternOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}})), FoldOver::None);
    EXPECT_EQ(CutFoldOverOf(patternOf({{0, 0}, {10, 10}, {10, 0}, {0, 20}})), FoldOver::SelfIntersecting);
    EXPECT_EQ(CutFoldOverOf(patternOf({{0, 0}, {0, 10}, {10, 10}, {10, 0}})), FoldOver::NonPositiveArea);
    EXPECT_EQ(CutFoldOverOf(patternOf({{0, 0}, {0, 5}, {0, 10}})), FoldOver::NonPositiveWidth);
    // A retrace: out along an edge and back over it.
    EXPECT_EQ(CutFoldOverOf(patternOf({{0, 0}, {10, 0}, {12, 0}, {10, 0}, {10, 10}, {0, 10}})), FoldOver::SelfIntersecting);

    const CalcState crossing = test::Calculated(3.403, 69.521, 357.561, 470.517, -44.238, 37.5);
    ASSERT_EQ(FoldOverOf(crossing), FoldOver::SelfIntersecting);
    EXPECT_EQ(CutFoldOverOf(MakePattern(crossing)), FoldOver::None);
}

// The accuracy text of a divided pattern ends with the settings, the division and one row per
// plate; the figures are the model's, written through FormatFixed.
TEST(AccuracyText, ListsTheSettingsAndThePlates) {
    FabricationSettings s;
    s.allowanceJointStart = 10;
    s.sheet = StockSheet{1500, 3000};
    const Pattern pattern = MakePattern(test::ThreeMetrePiece(), s);
    const std::vector<std::string> lines = AccuracyLines(pattern);
    // The report's own lines, the developable row (4 lines), then the settings, the division and
    // one row per plate.
    EXPECT_EQ(lines[9], "Раскрой: припуск по нижней кромке 0.00 мм, по верхней 0.00 мм, на стыках 10.00 / 0.00 мм; "
                        "ширина реза 0.00 мм; шов на 180.00°; лист 1500.00 × 3000.00 мм, отступ от края 10.00 мм");
    EXPECT_EQ(lines[10], "Деление: 2 по окружности × 1 по высоте = 2 (линии развертывающейся поверхности)");
    // Steel over the blanks and over the sheets bought, one plate to a sheet: two plates of
    // together under 4.5 m² on two 4.5 m² sheets use under half the steel.
    EXPECT_EQ(lines[11], "Металл: площадь деталей к площади заготовок " + FormatFixed(100 * pattern.blankUse, 9, 1) +
                             " %; к площади купленных листов металла (по листу на деталь) " +
                             FormatFixed(100 * pattern.steelUse, 9, 1) + " %");
    double plates = 0;
    for (const Plate& plate : pattern.plates) plates += plate.facts.area;
    EXPECT_NEAR(pattern.steelUse, plates / (2 * 1500.0 * 3000.0), 1e-12);
    EXPECT_GT(pattern.blankUse, pattern.steelUse);
    EXPECT_TRUE(lines[12].starts_with("Деталь 1 (Dn2000 Dv1000 H800 деталь 1 из 2): ")) << lines[12];
    EXPECT_NE(lines[13].find(", помещается на лист, повернут на "), std::string::npos) << lines[13];
    // With the sheet, the cut list of the nesting, and where each plate lies.
    ASSERT_TRUE(pattern.nesting.has_value());
    const CutList& c = pattern.nesting->cutList;
    const std::size_t shown = pattern.nesting->candidates.size();
    ASSERT_GE(shown, 1u);
    ASSERT_EQ(lines.size(), 5u + 4u + 3u + 2u + 5u + 2u + 2u + shown + static_cast<std::size_t>(c.sheets));
    EXPECT_EQ(lines[14], "Раскрой на листах: " + std::to_string(c.sheets) + (c.sheets == 1 ? " лист" : " листа") +
                             " (нижняя граница по площади 2 листа, по листу на деталь 2 листа; деление выбрано по "
                             "цене); зазор между деталями 5.00 мм");
    EXPECT_TRUE(lines[16].starts_with("Остаток последнего листа: свободная площадь ")) << lines[16];
    // The strips worth keeping, or why there are none.
    EXPECT_TRUE(lines[17].starts_with(c.remnants.empty() ? "Остатков для склада нет: " : "Остатки для склада ")) << lines[17];
    EXPECT_EQ(lines[18], "Длина реза (все контуры): " + FormatFixed(c.cutLength / 1e3, 9, 3) +
                             " м; длина сварных швов (стыки и швы поясов): " + FormatFixed(c.weldLength / 1e3, 9, 3) + " м");
    // No overall blank for divided plates: the drawing's extent is not a blank to order.
    const auto size = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("Габарит по 12 делениям"); });
    ASSERT_NE(size, lines.end());
    EXPECT_TRUE(size->ends_with("; развертка разделена на детали: заготовка каждой — в ее строке ниже")) << *size;
    // What the choice weighed at the default prices for 3 mm, and the divisions side by side,
    // the chosen first.
    EXPECT_EQ(lines[19], "Цены выбора деления: металл 90.00 руб./кг, сварка 300.00 руб./м шва, резка 30.00 руб./м реза "
                         "(по умолчанию)");
    EXPECT_EQ(lines[20], "Варианты деления, дешевле первым:");
    const DivisionCandidate& chosen = pattern.nesting->candidates.front();
    EXPECT_EQ(chosen.division.joints, pattern.division.joints);
    EXPECT_EQ(chosen.sheets, c.sheets);
    EXPECT_TRUE(lines[21].starts_with("  " + std::to_string(pattern.division.joints) + " по окружности × ")) << lines[21];
    EXPECT_TRUE(lines[21].ends_with(", стоимость " + FormatFixed(chosen.cost, 9, 2) + " руб.")) << lines[21];
    for (std::size_t k = 1; k < shown; ++k) EXPECT_LE(pattern.nesting->candidates[k - 1].cost, pattern.nesting->candidates[k].cost);
    // Each sheet: its size, its plates, its use; then where each plate lies.
    const std::size_t sheetLines = 21 + shown;
    for (const NestedSheet& sheet : pattern.nesting->sheets)
        EXPECT_EQ(lines[sheetLines + static_cast<std::size_t>(sheet.number) - 1],
                  "  Лист " + std::to_string(sheet.number) + ": 1500 × 3000 мм, деталей " +
                      std::to_string(sheet.plates.size()) + ", использование " +
                      FormatFixed(100 * sheet.plateArea / 4.5e6, 9, 1) + " %");
    EXPECT_TRUE(lines[sheetLines + static_cast<std::size_t>(c.sheets)].starts_with("  Деталь 1: на листе ")) << lines[sheetLines + static_cast<std::size_t>(c.sheets)];
}

// The pattern's nesting, on pieces and gaps of their own: every plate as placed (outline, marks
// and named points alike) is its developed plate moved by Place with its placement, lies inside
// its sheet less the edge gap and at least the plate gap from every other plate of the sheet;
// every sheet holds a plate and every plate is on a sheet.
struct NestedCase {
    const char* name;
    CalcState (*piece)();
    StockSheet sheet;
    double sheetGap, plateGap;  // plateGap < 0: the default
    int joints, strakes;
    int quantity = 1;
    std::vector<StockItem> stock = {};
};

CalcState ThreeMetre() { return test::ThreeMetrePiece(); }
CalcState FiveMetre() { return test::FiveMetrePiece(); }

FabricationSettings NestedSettings(const NestedCase& c) {
    FabricationSettings s;
    s.sheet = c.sheet;
    s.sheetGap = c.sheetGap;
    if (c.plateGap >= 0) s.plateGap = c.plateGap;
    s.joints = c.joints;
    s.strakes = c.strakes;
    s.allowanceJointStart = 10;
    s.quantity = c.quantity;
    s.stock = c.stock;
    return s;
}

void ExpectPlacedAsDeveloped(const NestedCase& c) {
    SCOPED_TRACE(c.name);
    const CalcState st = c.piece();
    const FabricationSettings s = NestedSettings(c);
    const Pattern pattern = MakePattern(st, s);
    ASSERT_TRUE(pattern.nesting.has_value());
    const PatternNesting& n = *pattern.nesting;
    EXPECT_FALSE(n.chosenForSteel);
    EXPECT_EQ(pattern.division.joints, c.joints);
    EXPECT_EQ(pattern.division.strakes, c.strakes);
    EXPECT_EQ(n.plateGap, c.plateGap >= 0 ? c.plateGap : DefaultPlateGap(0));
    ASSERT_TRUE(n.allPlaced);
    ASSERT_EQ(n.placements.size(), pattern.plates.size());

    // The developed plates, made again from the same steps.
    const CutDevelopment dev = DevelopPattern(st);
    const Fabrication f = MakeFabrication(st, PlateDeveloper(st), dev.N / 2, s);
    const std::vector<Plate> one = DevelopedPlates(f, SurfaceLinesOf(st, dev, 0), NamedSurfacePoints());
    ASSERT_EQ(one.size() * static_cast<std::size_t>(c.quantity), pattern.plates.size());
    // Every piece's plates, piece after piece: the same plates under the names of their piece.
    std::vector<Plate> developed;
    for (int q = 0; q < c.quantity; ++q)
        for (std::size_t i = 0; i < one.size(); ++i) {
            developed.push_back(one[i]);
            const std::string name = PlateName(st, static_cast<int>(i) + 1, static_cast<int>(one.size()), q + 1, c.quantity);
            EXPECT_EQ(pattern.plates[developed.size() - 1].name, name);
            EXPECT_EQ(pattern.plates[developed.size() - 1].facts.piece, q);
        }

    const auto near = [](PlanePoint a, PlanePoint b) { return Distance(a, b) <= 1e-9; };
    std::vector<int> seen(pattern.plates.size(), 0);
    for (const NestedSheet& sheet : n.sheets) {
        ASSERT_FALSE(sheet.placed.empty()) << "sheet " << sheet.number;
        ASSERT_EQ(sheet.placed.size(), sheet.plates.size());
        std::vector<geo::Polygon> polygons;
        for (std::size_t k = 0; k < sheet.placed.size(); ++k) {
            const std::size_t i = sheet.plates[k];
            ++seen[i];
            const Plate& placed = sheet.placed[k];
            const Plate& from = developed[i];
            const PlatePlacement& at = n.placements[i];
            EXPECT_EQ(at.sheet + 1, sheet.number);
            EXPECT_EQ(placed.name, pattern.plates[i].name);
            EXPECT_EQ(placed.facts.piece, pattern.plates[i].facts.piece);
            ASSERT_EQ(placed.outline.size(), from.outline.size());
            for (std::size_t v = 0; v < placed.outline.size(); ++v)
                ASSERT_TRUE(near(placed.outline[v], Place(at, from.outline[v]))) << placed.name << " vertex " << v;
            // The marks and names move with the plate: the same ones as on the laid-out plate,
            // each where Place takes its developed one.
            ASSERT_EQ(placed.marks.size(), from.marks.size());
            ASSERT_EQ(placed.marks.size(), pattern.plates[i].marks.size());
            const geo::Polygon on = geo::ToPolygon(placed.outline);
            for (std::size_t m = 0; m < placed.marks.size(); ++m) {
                EXPECT_EQ(placed.marks[m].label, pattern.plates[i].marks[m].label);
                // A match mark says its piece when the order has several: "2-5".
                EXPECT_EQ(placed.marks[m].label,
                          placed.marks[m].kind == MarkKind::MatchMark
                              ? PieceMarkLabel(from.marks[m].label, pattern.plates[i].facts.piece + 1, c.quantity)
                              : from.marks[m].label);
                // On its plate: a bend line along a joint was once clipped into pieces that
                // left the plate by metres.
                const Mark& mark = placed.marks[m];
                EXPECT_TRUE(geo::bg::covered_by(PlanePoint{(mark.from.x + mark.to.x) / 2, (mark.from.y + mark.to.y) / 2}, on))
                    << placed.name << " " << mark.label;
                EXPECT_LE(geo::bg::distance(mark.from, on), 1e-6) << placed.name << " " << mark.label;
                EXPECT_LE(geo::bg::distance(mark.to, on), 1e-6) << placed.name << " " << mark.label;
                EXPECT_TRUE(near(placed.marks[m].from, Place(at, from.marks[m].from))) << placed.marks[m].label;
                EXPECT_TRUE(near(placed.marks[m].to, Place(at, from.marks[m].to))) << placed.marks[m].label;
            }
            ASSERT_EQ(placed.points.size(), pattern.plates[i].points.size());
            for (std::size_t q = 0; q < placed.points.size(); ++q) {
                EXPECT_EQ(placed.points[q].name, pattern.plates[i].points[q].name);
                EXPECT_TRUE(near(placed.points[q].at, Place(at, from.points[q].at))) << placed.points[q].name;
            }
            const PlaneBox box = placed.bounds;
            EXPECT_GE(box.left, c.sheetGap - 1e-6) << placed.name;
            EXPECT_GE(box.bottom, c.sheetGap - 1e-6) << placed.name;
            EXPECT_LE(box.right, sheet.size.width - c.sheetGap + 1e-6) << placed.name;
            EXPECT_LE(box.top, sheet.size.height - c.sheetGap + 1e-6) << placed.name;
            polygons.push_back(geo::ToPolygon(placed.outline));
        }
        for (std::size_t a = 0; a < polygons.size(); ++a)
            for (std::size_t b = a + 1; b < polygons.size(); ++b) {
                EXPECT_FALSE(geo::bg::intersects(polygons[a], polygons[b])) << "sheet " << sheet.number;
                EXPECT_GE(geo::bg::distance(polygons[a], polygons[b]), n.plateGap - 1e-6) << "sheet " << sheet.number;
            }
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << "plate " << i + 1;
    // The sheets stand apart in the drawing of them all, whatever their sizes.
    const auto box = [](const NestedSheet& sheet) {
        return geo::bg::model::box<PlanePoint>{{sheet.origin.x, sheet.origin.y},
                        {sheet.origin.x + sheet.size.width, sheet.origin.y + sheet.size.height}};
    };
    for (std::size_t a = 0; a < n.sheets.size(); ++a)
        for (std::size_t b = a + 1; b < n.sheets.size(); ++b)
            EXPECT_GE(geo::bg::distance(box(n.sheets[a]), box(n.sheets[b])), kSheetDrawingGapMm - 1e-9) << a << " " << b;
    // Sheets on hand come first, no more of a size than are on hand; the rest are bought.
    std::vector<StockItem> onHand = c.stock;
    for (const NestedSheet& sheet : n.sheets) {
        EXPECT_EQ(sheet.fromStock, sheet.number <= n.cutList.fromStock) << sheet.number;
        if (!sheet.fromStock) {
            EXPECT_EQ(sheet.size, c.sheet) << sheet.number;
            continue;
        }
        const auto item = std::find_if(onHand.begin(), onHand.end(),
                                       [&](const StockItem& i) { return i.size == sheet.size && i.count > 0; });
        ASSERT_NE(item, onHand.end()) << sheet.number;
        --item->count;
    }
}

TEST(PatternNesting, PlacedPlatesAreTheirDevelopedOnesMovedInsideTheirSheetsApart) {
    const NestedCase cases[] = {
        {"3 m piece 4 x 2 on 1000 x 2000, default gaps", ThreeMetre, {1000, 2000}, 10, -1, 4, 2},
        {"3 m piece 3 x 2 on 1250 x 2500, wide gaps", ThreeMetre, {1250, 2500}, 40, 60, 3, 2},
        {"3 m piece 8 x 3 on 1000 x 2000, touching plates", ThreeMetre, {1000, 2000}, 0, 0, 8, 3},
        {"3 m piece 3 x 2 three times on 1500 x 3000", ThreeMetre, {1500, 3000}, 10, -1, 3, 2, 3},
        {"3 m piece 3 x 2 three times on stock, then 1500 x 3000", ThreeMetre, {1500, 3000}, 10, -1, 3, 2, 3,
         {{{1250, 2500}, 2}, {{2000, 6000}, 1}, {{1000, 400}, 3}}},
    };
    for (const NestedCase& c : cases) ExpectPlacedAsDeveloped(c);
}

TEST(PatternNestingSlow, FiveMetrePiece) {
    ExpectPlacedAsDeveloped({"5 m piece 7 x 4 on 1500 x 3000", FiveMetre, {1500, 3000}, 10, -1, 7, 4});
    // Joints at 90 degrees either side of point 0, where bend lines through 3 and 9 also run.
    ExpectPlacedAsDeveloped({"5 m piece 8 x 4 on 1500 x 3000", FiveMetre, {1500, 3000}, 10, -1, 8, 4});
    ExpectPlacedAsDeveloped({"5 m piece 8 x 4 twice on 1500 x 3000", FiveMetre, {1500, 3000}, 10, -1, 8, 4, 2});
}

// With stock on hand the divisions shown are weighed as they would be cut: each on the stock
// first, priced by the sheets still bought, the cheapest first and chosen; taken by hand, each
// is nested and priced as its row says.
TEST(CutListSlow, ShownDivisionsOnStockArePricedByWhatIsBought) {
    FabricationSettings s;
    s.sheet = StockSheet{1000, 2000};
    s.stock = {{{1000, 2000}, 2}};
    const CalcState st = test::ThreeMetrePiece();
    const Pattern chosen = MakePattern(st, s);
    ASSERT_TRUE(chosen.nesting && chosen.nesting->chosenForSteel);
    const std::vector<DivisionCandidate>& rows = chosen.nesting->candidates;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().division.joints, chosen.division.joints);
    EXPECT_EQ(rows.front().division.strakes, chosen.division.strakes);
    EXPECT_EQ(rows.front().sheets, chosen.nesting->cutList.sheets);
    EXPECT_EQ(rows.front().fromStock, chosen.nesting->cutList.fromStock);
    EXPECT_EQ(rows.front().fromStock, 2);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const DivisionCandidate& d = rows[k];
        SCOPED_TRACE(k);
        if (k > 0) {
            EXPECT_LE(rows[k - 1].cost, d.cost);
        }
        FabricationSettings byHand = s;
        byHand.joints = d.division.joints;
        if (!d.division.Uniform()) byHand.joints.reset();
        byHand.platesPerStrake = d.division.around;
        byHand.strakes = d.division.strakes;
        byHand.strakeHeightsMm = d.seamHeights;
        const Pattern taken = MakePattern(st, byHand);
        ASSERT_TRUE(taken.nesting);
        const CutList& c = taken.nesting->cutList;
        EXPECT_EQ(c.sheets, d.sheets);
        EXPECT_EQ(c.fromStock, d.fromStock);
        EXPECT_NEAR(d.steelMass, c.boughtMass, 1e-6);
        EXPECT_NEAR(d.steelUse, c.steelUse, 1e-9);
        EXPECT_NEAR(d.cost, DivisionCost(PricesOf(s, st.S), *s.sheet, st.S, c.bought, {c.weldLength, c.cutLength}),
                    1e-6);
    }
}

// Sheets on hand go first when they spare a purchase, and are left in the rack when they do
// not; what is left of them and of the sheets cut is written as a stock file, and a remnant
// from it, read back, holds the plate of a later job without buying any.
TEST(CutList, StockOnHandFirstAndItsRemnantHoldsALaterPlate) {
    FabricationSettings s;
    s.sheet = StockSheet{1500, 3000};
    s.joints = 3;
    s.strakes = 2;
    const Pattern alone = MakePattern(test::ThreeMetrePiece(), s);
    ASSERT_TRUE(alone.nesting && alone.nesting->allPlaced);
    ASSERT_EQ(alone.nesting->cutList.sheets, 2);
    // One 1250 x 2500 sheet would still leave two to buy: it stays in the rack.
    s.stock = {{{1250, 2500}, 1}, {{800, 600}, 2}};
    const Pattern spared = MakePattern(test::ThreeMetrePiece(), s);
    ASSERT_TRUE(spared.nesting && spared.nesting->allPlaced);
    EXPECT_EQ(spared.nesting->cutList.fromStock, 0);
    EXPECT_EQ(spared.nesting->cutList.bought, 2);
    // A 2000 x 6000 sheet on hand holds every plate: the 1250 x 2500 one stays in the rack
    // (smallest first, it was cut as well, for plates the large sheet had room for).
    s.stock = {{{1250, 2500}, 1}, {{2000, 6000}, 1}};
    const Pattern large = MakePattern(test::ThreeMetrePiece(), s);
    ASSERT_TRUE(large.nesting && large.nesting->allPlaced);
    EXPECT_EQ(large.nesting->cutList.bySize, (std::vector<SheetTally>{{{2000, 6000}, 1, true}}));
    EXPECT_EQ(large.nesting->cutList.bought, 0);
    // Two of them leave one to buy.
    s.stock = {{{1250, 2500}, 2}, {{800, 600}, 2}};
    const Pattern shell = MakePattern(test::ThreeMetrePiece(), s);
    ASSERT_TRUE(shell.nesting && shell.nesting->allPlaced);
    const CutList& c = shell.nesting->cutList;
    EXPECT_EQ(c.fromStock, 2);  // the 1250 x 2500 sheets; no plate of this piece fits 800 x 600
    EXPECT_EQ(c.bought, 1);
    EXPECT_EQ(c.bySize, (std::vector<SheetTally>{{{1250, 2500}, 2, true}, {{1500, 3000}, c.bought, false}}));
    EXPECT_TRUE(shell.nesting->sheets.front().fromStock);
    EXPECT_EQ(shell.nesting->sheets.front().size, (StockSheet{1250, 2500}));
    EXPECT_EQ(c.boughtArea, c.bought * 1500.0 * 3000.0);
    EXPECT_EQ(c.steelArea, c.boughtArea + 2 * 1250.0 * 2500.0);
    EXPECT_NEAR(c.steelUse, c.plateArea / c.steelArea, 1e-15);
    // What stays in the rack: the two small sheets, then every remnant, each a band along a
    // whole side of its sheet, the edge gap clear of every plate.
    const StockFile left = ParseStockFile(StockFileText(shell));
    ASSERT_EQ(left.badLine, 0);
    ASSERT_EQ(left.items.size(), 1 + c.remnants.size());
    EXPECT_EQ(left.items.front(), (StockItem{{800, 600}, 2}));
    for (std::size_t k = 0; k < c.remnants.size(); ++k) {
        const Remnant& r = c.remnants[k];
        EXPECT_EQ(left.items[k + 1], (StockItem{r.size, 1}));
        const NestedSheet& sheet = shell.nesting->sheets[static_cast<std::size_t>(r.sheet - 1)];
        EXPECT_GE(std::min(r.size.width, r.size.height), kLeastRemnantMm);
        const double w = sheet.size.width, h = sheet.size.height, rw = r.size.width, rh = r.size.height;
        const PlaneBox bands[] = {{0, rw, 0, h}, {w - rw, w, 0, h}, {0, w, 0, rh}, {0, w, h - rh, h}};
        const bool clear = std::any_of(std::begin(bands), std::end(bands), [&](const PlaneBox& band) {
            // A band along a whole side: the remnant's size is the band's.
            if (band.Width() != rw || band.Height() != rh) return false;
            return std::all_of(sheet.placed.begin(), sheet.placed.end(), [&](const Plate& p) {
                return p.bounds.right + s.sheetGap <= band.left + 1e-9 || p.bounds.left - s.sheetGap >= band.right - 1e-9 ||
                       p.bounds.top + s.sheetGap <= band.bottom + 1e-9 || p.bounds.bottom - s.sheetGap >= band.top - 1e-9;
            });
        });
        EXPECT_TRUE(clear) << "remnant of sheet " << r.sheet;
    }

    // The duct fitting on a 1250 x 2500 sheet leaves most of it; that band, read back, takes
    // the next fitting inside its own edge gaps.
    FabricationSettings duct;
    duct.sheet = StockSheet{1250, 2500};
    const CalcState fitting = test::Calculated(1, 150, 250, 200, 30, 20);
    const Pattern first = MakePattern(fitting, duct);
    ASSERT_TRUE(first.nesting.has_value());
    ASSERT_EQ(first.nesting->cutList.remnants.size(), 1u);
    const Remnant strip = first.nesting->cutList.remnants.front();
    EXPECT_GT(strip.area(), 0.6 * 1250 * 2500);
    EXPECT_TRUE(strip.size.width == 1250 || strip.size.height == 2500);
    const StockFile rack = ParseStockFile(StockFileText(first));
    ASSERT_EQ(rack.items, (std::vector<StockItem>{{strip.size, 1}}));
    duct.stock = rack.items;
    const Pattern next = MakePattern(fitting, duct);
    ASSERT_TRUE(next.nesting && next.nesting->allPlaced);
    EXPECT_EQ(next.nesting->cutList.bought, 0);
    EXPECT_EQ(next.nesting->cutList.boughtArea, 0);
    ASSERT_EQ(next.nesting->sheets.size(), 1u);
    const NestedSheet& onStrip = next.nesting->sheets.front();
    EXPECT_TRUE(onStrip.fromStock);
    EXPECT_EQ(onStrip.size, strip.size);
    for (const Plate& plate : onStrip.placed) {
        EXPECT_GE(plate.bounds.left, duct.sheetGap - 1e-6);
        EXPECT_GE(plate.bounds.bottom, duct.sheetGap - 1e-6);
        EXPECT_LE(plate.bounds.right, strip.size.width - duct.sheetGap + 1e-6);
        EXPECT_LE(plate.bounds.top, strip.size.height - duct.sheetGap + 1e-6);
    }
}

// An order of two pieces of one thickness, each its own division and quantity: every plate is
// named and marked by its piece among all the order's, and the plates of both share sheets
// without touching. A piece of another thickness, and a line whose plates no sheet takes, are
// refused, the latter with its line.
TEST(Order, PiecesOfSeveralKindsShareSheetsEachPlateByItsPiece) {
    FabricationSettings order;
    order.sheet = StockSheet{1500, 3000};
    order.stock = {{{2000, 3000}, 2}};  // wider than the sheets bought: they spare two of them
    std::vector<OrderPiece> pieces(2);
    pieces[0].line = 3;
    pieces[0].state = test::ThreeMetrePiece();
    pieces[0].settings.joints = 3;
    pieces[0].settings.strakes = 1;
    pieces[0].settings.quantity = 2;
    pieces[1].line = 5;
    pieces[1].state = test::Calculated(3, 150, 250, 200, 30, 20);
    pieces[1].settings.joints = 1;
    pieces[1].settings.strakes = 1;
    pieces[1].settings.quantity = 3;
    const Pattern p = MakeOrder(pieces, order);
    ASSERT_EQ(p.order.size(), 2u);
    EXPECT_EQ(p.order[0].line, 3);
    EXPECT_EQ(p.order[1].firstPiece, 2);
    ASSERT_EQ(p.plates.size(), 2u * 3u + 3u * 1u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < p.plates.size(); ++i) {
        const bool shell = i < 6;
        const int piece = shell ? static_cast<int>(i / 3) + 1 : static_cast<int>(i) - 6 + 3;
        const int number = shell ? static_cast<int>(i % 3) + 1 : 1;
        EXPECT_EQ(p.plates[i].facts.piece, piece - 1) << i;
        EXPECT_EQ(p.plates[i].name, PlateName(shell ? pieces[0].state : pieces[1].state, number, shell ? 3 : 1, piece, 5));
        EXPECT_EQ(p.plates[i].shortMark, (shell ? "2000/1000-" : "250/150-") + std::to_string(piece) + "-0" +
                                             std::to_string(number));
        for (const Mark& mark : p.plates[i].marks) {
            if (mark.kind == MarkKind::MatchMark) {
                EXPECT_TRUE(mark.label.starts_with(std::to_string(piece) + "-")) << mark.label;
            }
        }
        names.push_back(p.plates[i].name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    ASSERT_TRUE(p.nesting && p.nesting->allPlaced);
    const PatternNesting& n = *p.nesting;
    EXPECT_TRUE(n.sheets.front().fromStock);
    std::vector<int> seen(p.plates.size(), 0);
    double area = 0;
    for (const NestedSheet& sheet : n.sheets) {
        std::vector<geo::Polygon> polygons;
        for (std::size_t k = 0; k < sheet.placed.size(); ++k) {
            const Plate& placed = sheet.placed[k];
            ++seen[sheet.plates[k]];
            EXPECT_EQ(placed.name, p.plates[sheet.plates[k]].name);
            EXPECT_GE(placed.bounds.left, order.sheetGap - 1e-6);
            EXPECT_GE(placed.bounds.bottom, order.sheetGap - 1e-6);
            EXPECT_LE(placed.bounds.right, sheet.size.width - order.sheetGap + 1e-6);
            EXPECT_LE(placed.bounds.top, sheet.size.height - order.sheetGap + 1e-6);
            const geo::Polygon on = geo::ToPolygon(placed.outline);
            EXPECT_TRUE(geo::bg::is_valid(on)) << placed.name;
            for (const Mark& mark : placed.marks)
                EXPECT_LE(geo::bg::distance(PlanePoint{(mark.from.x + mark.to.x) / 2, (mark.from.y + mark.to.y) / 2}, on), 1e-6)
                    << placed.name << " " << mark.label;
            polygons.push_back(on);
        }
        for (std::size_t a = 0; a < polygons.size(); ++a)
            for (std::size_t b = a + 1; b < polygons.size(); ++b)
                EXPECT_GE(geo::bg::distance(polygons[a], polygons[b]), n.plateGap - 1e-6) << "sheet " << sheet.number;
        area += sheet.plateArea;
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << i;
    EXPECT_NEAR(area, 2 * p.order[0].plateArea + 3 * p.order[1].plateArea, 1e-6 * area);
    EXPECT_NEAR(n.cutList.weldLength, 2 * p.order[0].lengths.weld + 3 * p.order[1].lengths.weld, 1e-9);

    std::vector<OrderPiece> mixed = pieces;
    mixed[1].state = test::Calculated(2, 150, 250, 200, 30, 20);
    EXPECT_THROW(MakeOrder(mixed, order), std::invalid_argument);
    std::vector<OrderPiece> tooBig = pieces;
    tooBig[1].state = test::Calculated(3, 2500, 6000, 2000, 25, 500);  // one plate round: 19 m long
    int failed = 0;
    EXPECT_THROW(MakeOrder(tooBig, order, {}, {}, &failed), FabricationError);
    EXPECT_EQ(failed, 5);
}

// Two pieces nested together take fewer sheets than two nested apart: a plate alone on its sheet
// shares one with its copy (8 x 4 plates: 17 sheets for one 5 m piece, 33 for two, was 34).
TEST(PatternNestingSlow, TwoFiveMetrePiecesShareSheets) {
    FabricationSettings s;
    s.sheet = StockSheet{1500, 3000};
    s.joints = 8;
    s.strakes = 4;
    const Pattern one = MakePattern(FiveMetre(), s);
    s.quantity = 2;
    const Pattern two = MakePattern(FiveMetre(), s);
    ASSERT_TRUE(one.nesting && two.nesting);
    EXPECT_LT(two.nesting->cutList.sheets, 2 * one.nesting->cutList.sheets);
    EXPECT_EQ(two.plates.size(), 2 * one.plates.size());
}

// The cut list of the 3 m piece of 6 x 4 plates on 1000 x 2000 (the division chosen for its
// steel), each figure against what it is made of: 4 sheets of 2 m^2 at 3 mm, the plates
// together the one-piece development's area (no allowance, no kerf), every seam cut twice but
// the outer edges once.
TEST(CutList, ThreeMetrePieceOnItsSheets) {
    const CalcState st = ThreeMetre();
    FabricationSettings s;
    s.sheet = StockSheet{1000, 2000};
    s.joints = 6;
    s.strakes = 4;
    const Pattern pattern = MakePattern(st, s);
    ASSERT_TRUE(pattern.nesting.has_value());
    const CutList& c = pattern.nesting->cutList;
    EXPECT_EQ(c.sheets, 4);
    EXPECT_EQ(c.sheetsByArea, 3);
    EXPECT_EQ(c.onePerSheet, 24);
    EXPECT_EQ(c.steelArea, 4 * 1000.0 * 2000.0);
    EXPECT_NEAR(c.steelMass, 188.4, 1e-9);  // 8 m^2 x 3 mm x 7.85 g/cm^3
    const Pattern whole = MakePattern(st);
    const Plate& one = whole.plates.front();
    const double area = TwiceSignedArea(one.outline) / 2;
    // The plates are cut from the same surface as the one-piece pattern: together its area, to
    // within the chords the joints' own lines change (about 1e-5 of it on this piece).
    EXPECT_NEAR(c.plateArea, area, 1e-4 * area);
    EXPECT_NEAR(c.plateMass, c.plateArea * 3 * 0.00785 / 1000, 1e-9);
    EXPECT_NEAR(c.steelUse, c.plateArea / c.steelArea, 1e-15);
    EXPECT_GT(c.steelUse, 0.6);
    // Every plate's contour once round is the one-piece outline (its two seam edges included)
    // and every other seam twice: cut length = outline + 2 (weld - seam).
    const auto at = [&](const char* name) {
        return std::find_if(one.points.begin(), one.points.end(), [&](const NamedPoint& p) { return p.name == name; })->at;
    };
    const double seam = Distance(at("6"), at("A6"));
    const double outline = PolylineLength(one.outline) + Distance(one.outline.back(), one.outline.front());
    // Within the chords the joints' lines change (under 0.1 mm here); a seam counted once too
    // often or too few would be hundreds of millimetres.
    EXPECT_NEAR(c.cutLength, outline + 2 * (c.weldLength - seam), 1);
    // The last sheet: its free area is the sheet less its plates; its clear strip no longer
    // than the sheet and across its full short side.
    double onLast = 0;
    for (const std::size_t i : pattern.nesting->sheets.back().plates) onLast += pattern.plates[i].facts.area;
    EXPECT_NEAR(c.remnantArea, 1000.0 * 2000.0 - onLast, 1e-6);
    EXPECT_EQ(c.remnantWidth, 1000.0);
    EXPECT_GE(c.remnantLength, 0.0);
    EXPECT_LE(c.remnantLength, 2000.0 - 2 * 10);
}

// An order of three pieces: the cut list counts every piece's steel, welds and cuts; the sheets
// are shared, so never more than three times one piece's; the pieces stand apart in space.
TEST(CutList, AnOrderCountsEveryPiece) {
    const CalcState st = ThreeMetre();
    FabricationSettings s;
    s.sheet = StockSheet{1500, 3000};
    s.joints = 3;
    s.strakes = 2;
    const Pattern one = MakePattern(st, s);
    s.quantity = 3;
    const Pattern three = MakePattern(st, s);
    ASSERT_TRUE(one.nesting && three.nesting);
    const CutList& a = one.nesting->cutList;
    const CutList& b = three.nesting->cutList;
    EXPECT_NEAR(b.plateArea, 3 * a.plateArea, 1e-9 * b.plateArea);
    EXPECT_NEAR(b.weldLength, 3 * a.weldLength, 1e-9 * b.weldLength);
    EXPECT_NEAR(b.cutLength, 3 * a.cutLength, 1e-9 * b.cutLength);
    EXPECT_EQ(b.onePerSheet, 3 * a.onePerSheet);
    EXPECT_GE(b.sheets, a.sheets);
    EXPECT_LE(b.sheets, 3 * a.sheets);
    EXPECT_NEAR(b.steelUse, b.plateArea / b.steelArea, 1e-15);
    ASSERT_EQ(three.plates.size(), 3 * one.plates.size());
    EXPECT_NE(three.plates.back().name.find(" изделие 3 из 3 деталь 6 из 6"), std::string::npos)
        << three.plates.back().name;
    // In space each piece lies beside the one before, never through it.
    const auto reach = [&](int piece) {
        std::pair<double, double> x{1e300, -1e300};
        for (const Plate& plate : three.plates)
            if (plate.facts.piece == piece)
                for (const auto* edge : {&plate.rolled.lower, &plate.rolled.upper})
                    for (const SpacePoint& p : *edge) x = {std::min(x.first, p.x), std::max(x.second, p.x)};
        return x;
    };
    EXPECT_GT(reach(1).first, reach(0).second);
    EXPECT_GT(reach(2).first, reach(1).second);
    // Laid out without sheets, piece under piece: no two plates' outlines meet.
    for (std::size_t i = 0; i < three.plates.size(); ++i)
        for (std::size_t j = i + 1; j < three.plates.size(); ++j)
            EXPECT_FALSE(geo::bg::intersects(geo::ToPolygon(three.plates[i].outline), geo::ToPolygon(three.plates[j].outline)))
                << three.plates[i].name << " / " << three.plates[j].name;
}

// Without a division, the division the steel asks for: on the 3 m piece 14 plates on 4 sheets
// of 1000 x 2000, 8 in a narrow first strake and 6 above it, where the fewest plates that fit
// (3 x 3) take 5 and the cheapest of one count in every strake, 8 x 3, has 24 plates on as many
// sheets and 5.7 m more weld.
TEST(PatternNestingSlow, ThreeMetrePieceChoosesItsDivisionForTheSteel) {
    FabricationSettings s;
    s.sheet = StockSheet{1000, 2000};
    const Pattern pattern = MakePattern(ThreeMetre(), s);
    ASSERT_TRUE(pattern.nesting.has_value());
    EXPECT_TRUE(pattern.nesting->chosenForSteel);
    EXPECT_EQ(pattern.division.strakes, 2);
    EXPECT_EQ(pattern.division.around, (std::vector<int>{8, 6}));
    EXPECT_EQ(pattern.nesting->cutList.sheets, 4);
    ASSERT_GE(pattern.nesting->candidates.size(), 2u);
    EXPECT_EQ(pattern.nesting->candidates[1].division.joints, 8);
    EXPECT_EQ(pattern.nesting->candidates[1].division.strakes, 3);
    EXPECT_EQ(pattern.nesting->candidates[1].sheets, 4);
    EXPECT_EQ(pattern.nesting->cutList.sheetsByArea, 3);
    // A stop asked for before it starts stops it.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(MakePattern(ThreeMetre(), s, {}, stop.get_token()), NestingCancelled);
}

// With a largest turn per hit, no two neighbouring bend lines are further apart in turn than it,
// the lines through the named points stay, and no more lines are added than the turn needs.
TEST(BendAngle, NoNeighbouringPairTurnsByMore) {
    struct TurnCase {
        double S, Dv, Dn, H, alfa, E, maxDeg, stepDeg;
    };
    const TurnCase cases[] = {{0.5, 200, 400, 300, 15, 20, 3, 0},
                              {5, 2500, 6000, 2000, 25, 500, 2, 0},
                              {3, 1000, 2000, 800, 25, 100, 4.5, 7}};
    for (const TurnCase& c : cases) {
        const CalcState st = test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E);
        PatternOptions options;
        options.bendAngleDeg = c.maxDeg;
        options.bendStepDeg = c.stepDeg;
        const Pattern pattern = MakePattern(st, {}, options);
        const Pattern named = MakePattern(st);
        double total = 0;
        for (const BendAngle& b : pattern.developable.bendAngles) {
            EXPECT_LE(b.degrees, c.maxDeg) << c.Dn << " " << BendLineLabel(b.from);
            total += b.degrees;
        }
        // Each of the twelve stretches between named lines (and the seam) needs at least its
        // own turn over maxDeg parts.
        const std::size_t lines = pattern.plates.front().marks.size();
        EXPECT_LE(static_cast<double>(lines), total / c.maxDeg * 1.05 + 12 + (c.stepDeg > 0 ? 360 / c.stepDeg : 0))
            << c.Dn;
        for (const Mark& line : named.plates.front().marks) {
            const bool kept = std::any_of(pattern.plates.front().marks.begin(), pattern.plates.front().marks.end(),
                                          [&](const Mark& m) { return Distance(m.from, line.from) < 1e-9; });
            EXPECT_TRUE(kept) << c.Dn << " " << line.label;
        }
    }
    const CalcState st = test::CalculatedDefaultWithHeight(300);
    Plate plate = PlateOf(DevelopPattern(st));
    EXPECT_THROW(BendLinesOf(st, DevelopPattern(st), 0, plate, 0.05), std::invalid_argument);
    EXPECT_THROW(BendLinesOf(st, DevelopPattern(st), 0, plate, NAN), std::invalid_argument);
}

// The forming table folds plate 1 back onto the piece: the flat plate, folded along its bend
// lines by the table's hits as rigid flat strips (the strip between its first two lines set in
// its place), puts the ends of every bend line where they belong on the piece (the lower circle
// and, on a plate of the lowest ring, the ruling's point at the strake seam) within 0.5 mm.
SpacePoint Sub(SpacePoint a, SpacePoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SpacePoint Add(SpacePoint a, SpacePoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SpacePoint Scale(SpacePoint a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double DotOf(SpacePoint a, SpacePoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SpacePoint Cross(SpacePoint a, SpacePoint b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
SpacePoint Unit(SpacePoint a) { return Scale(a, 1 / std::sqrt(DotOf(a, a))); }
SpacePoint Flat(PlanePoint p) { return {p.x, p.y, 0}; }

// X turned by angle about the line through p along unit d (Rodrigues).
SpacePoint Turn(SpacePoint x, SpacePoint p, SpacePoint d, double angle) {
    const SpacePoint v = Sub(x, p);
    const SpacePoint r = Add(Add(Scale(v, std::cos(angle)), Scale(Cross(d, v), std::sin(angle))),
                             Scale(d, DotOf(d, v) * (1 - std::cos(angle))));
    return Add(p, r);
}

struct FoldCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E, bendAngle;
};

class FoldBack : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldBack, PlateOneFoldsOntoThePiece) {
    const FoldCase& c = GetParam();
    const CalcState st = test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E);
    FabricationSettings s;
    s.sheet = StockSheet{1500, 3000};
    s.allowanceJointStart = 10;
    PatternOptions options;
    options.bendAngleDeg = c.bendAngle;
    const Pattern pattern = MakePattern(st, s, options);
    const Plate& plate = pattern.plates.front();
    const FormingTable& table = plate.forming;
    ASSERT_GE(table.lines.size(), 3u);
    const std::vector<SurfaceLine> surface = SurfaceLinesOf(st, DevelopPattern(st), 0, c.bendAngle);
    struct Line {
        SpacePoint a, b;            // flat
        SpacePoint trueA, trueB;    // on the piece
        double hit;
    };
    std::vector<Line> lines;
    double turn = 0;
    for (const FormingLine& row : table.lines) {
        const auto mark = std::find_if(plate.marks.begin(), plate.marks.end(),
                                       [&](const Mark& m) { return m.label == row.label; });
        const auto line = std::find_if(surface.begin(), surface.end(),
                                       [&](const SurfaceLine& l) { return l.label == row.label; });
        ASSERT_NE(mark, plate.marks.end());
        ASSERT_NE(line, surface.end());
        EXPECT_NEAR(row.length, Distance(mark->from, mark->to), 1e-9);
        const SpacePoint up = Unit(Sub(line->upper, line->lower));
        lines.push_back({Flat(mark->from), Flat(mark->to), line->lower, Add(line->lower, Scale(up, row.length)),
                         row.hitDegrees * std::numbers::pi / 180});
        turn += row.hitDegrees;
        EXPECT_GT(row.hitDegrees, 0) << row.label;
        EXPECT_LE(row.hitDegrees, c.bendAngle * 1.2) << row.label;
    }
    EXPECT_NEAR(table.totalTurnDegrees, turn, 1e-9);
    // The anchor: the flat strip between the first two lines onto their places on the piece.
    const auto frame = [](SpacePoint o, SpacePoint p, SpacePoint q) {
        const SpacePoint e1 = Unit(Sub(p, o));
        const SpacePoint e2 = Unit(Sub(Sub(q, o), Scale(e1, DotOf(Sub(q, o), e1))));
        return std::array<SpacePoint, 3>{e1, e2, Cross(e1, e2)};
    };
    const auto flatFrame = frame(lines[0].a, lines[0].b, lines[1].a);
    const auto pieceFrame = frame(lines[0].trueA, lines[0].trueB, lines[1].trueA);
    const auto place = [&](SpacePoint x) {
        const SpacePoint v = Sub(x, lines[0].a);
        SpacePoint out = lines[0].trueA;
        for (std::size_t i = 0; i < 3; ++i) out = Add(out, Scale(pieceFrame[i], DotOf(v, flatFrame[i])));
        return out;
    };
    double best = INFINITY;
    for (const double sign : {1.0, -1.0}) {
        double worst = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            for (const bool lower : {true, false}) {
                SpacePoint x = lower ? lines[k].a : lines[k].b;
                // Fold the farthest line first, so that every line still lies where it was drawn.
                for (std::size_t j = k; j-- > 1;)
                    x = Turn(x, lines[j].a, Unit(Sub(lines[j].b, lines[j].a)), sign * lines[j].hit);
                const SpacePoint miss = Sub(place(x), lower ? lines[k].trueA : lines[k].trueB);
                worst = std::max(worst, std::sqrt(DotOf(miss, miss)));
            }
        best = std::min(best, worst);
    }
    EXPECT_LT(best, 0.5) << table.lines.size() << " lines";
    std::cout << "[ fold-back ] " << c.name << ": " << table.lines.size() << " lines, largest miss "
              << FormatFixed(best, 9, 3) << " mm\n";
}

INSTANTIATE_TEST_SUITE_P(Pieces, FoldBack,
                         ::testing::Values(FoldCase{"FiveMetre", 5, 2500, 6000, 2000, 25, 500, 2},
                                           FoldCase{"ThreeMetre", 3, 1000, 2000, 800, 25, 100, 3},
                                           // Steep: one plate turned through almost a full round.
                                           FoldCase{"SteepAlfa45", 0.5, 200, 400, 300, 45, 20, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// On a right cone the rolled radius across a line is exact: the distance from the axis over the
// cosine of the half angle at the apex.
TEST(FormingTable, RolledRadiiOfARightCone) {
    const CalcState st = test::Calculated(1, 400, 1000, 600, 0, 0);
    FabricationSettings s;
    s.joints = 3;
    PatternOptions options;
    options.bendAngleDeg = 2;
    const Pattern pattern = MakePattern(st, s, options);
    const PieceCircles piece(st);
    const double cosHalf = std::cos(std::atan((piece.rn - piece.rv) / piece.h));
    for (const Plate& plate : pattern.plates) {
        ASSERT_FALSE(plate.forming.lines.empty());
        for (const FormingLine& row : plate.forming.lines) {
            EXPECT_NEAR(row.radiusLower, piece.rn / cosHalf, 0.005 * piece.rn / cosHalf) << row.label;
            EXPECT_NEAR(row.radiusUpper, piece.rv / cosHalf, 0.005 * piece.rv / cosHalf) << row.label;
        }
        EXPECT_NEAR(plate.forming.largestRadius, piece.rn / cosHalf, 0.005 * piece.rn / cosHalf);
        EXPECT_NEAR(plate.forming.smallestRadius, piece.rv / cosHalf, 0.005 * piece.rv / cosHalf);
        // A third of the way round: the pitches add up to the last line's place.
        double lower = 0;
        for (const FormingLine& row : plate.forming.lines) lower += row.lowerPitch;
        EXPECT_NEAR(lower, plate.forming.lines.back().lowerFromCorner, 1e-9);
    }
}

// A divided pattern carries on each plate the pieces of the one-piece pattern's bend lines that
// cross it, under the same labels, and the named points on its edges, in the plate's own laid-out
// frame: the pieces of a line put together are as long as the line (a line along a joint is a
// cut edge, not a fold), they end on the plate's outline, and a bend line through a named lower
// point starts at that point.
struct DividedCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    FabricationSettings settings;
    double bendStep;
    std::vector<double> onJointsDeg;  // lower angles of the joints and the seam, -180..180
};

FabricationSettings Divided(std::optional<int> joints, std::vector<double> angles, std::optional<int> strakes,
                            double seam, std::optional<StockSheet> sheet) {
    FabricationSettings s;
    s.joints = joints;
    s.jointAnglesDegrees = std::move(angles);
    s.strakes = strakes;
    s.seamAngleDegrees = seam;
    s.sheet = sheet;
    return s;
}

const DividedCase kDividedCases[] = {
    {"DefaultOnOneSheet", 0.5, 200, 400, 300, 15, 20, Divided({}, {}, {}, 180, StockSheet{1500, 3000}), 0, {180}},
    {"ThreeByTwoJointsOffTheLinesStepTen", 3, 1000, 2000, 800, 25, 100,
     [] {
         FabricationSettings s = Divided({}, {45, -100}, 2, 180, {});
         s.jointOffset = 0;  // the user's joints, the same in both strakes
         return s;
     }(),
     10,
     {180, 45, -100}},
    {"SeamAtPointThree", 3, 1000, 2000, 800, 25, 100, Divided(2, {}, {}, 90, {}), 0, {90, -90}},
};

class DividedPattern : public ::testing::TestWithParam<DividedCase> {};

TEST_P(DividedPattern, PlatesCarryTheirBendLinesAndPoints) {
    const DividedCase& c = GetParam();
    const CalcState st = test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E);
    PatternOptions options;
    options.bendStepDeg = c.bendStep;
    const Pattern whole = MakePattern(st, {}, options);
    const Pattern divided = MakePattern(st, c.settings, options);
    ASSERT_TRUE(divided.divided);
    const std::vector<SurfaceLine> lines = SurfaceLinesOf(st, DevelopPattern(st), c.bendStep);
    const Plate& one = whole.plates.front();
    // The one-piece pattern's lines, and the line 6-A6 at its cut ends after them.
    ASSERT_EQ(lines.size(), one.marks.size() + 1);
    const int topRing = divided.division.strakes - 1;

    for (std::size_t j = 0; j < lines.size(); ++j) {
        const bool atSeam = j == one.marks.size();
        const Mark full = atSeam ? Mark{MarkKind::BendLine, lines[j].label, {}, {}} : one.marks[j];
        ASSERT_EQ(lines[j].label, full.label);
        const double deg = lines[j].lowerAngle * 180 / std::numbers::pi;
        const bool onJoint = std::any_of(c.onJointsDeg.begin(), c.onJointsDeg.end(),
                                         [&](double a) { return std::abs(std::remainder(deg - a, 360.0)) < 1e-6; });
        // The named lower point the line starts from, if any.
        const NamedPoint* from = nullptr;
        for (const NamedPoint& p : one.points)
            if (!atSeam && Distance(p.at, full.from) < 1e-6) from = &p;
        double length = 0;
        for (const Plate& plate : divided.plates) {
            Polyline closed = plate.outline;
            closed.push_back(closed.front());
            PolylineNearness edge(closed);
            for (const Mark& mark : plate.marks) {
                if (mark.label != full.label || mark.kind != MarkKind::BendLine) continue;
                length += Distance(mark.from, mark.to);
                EXPECT_LT(edge.Distance(mark.from), 0.01) << plate.name << " " << mark.label;
                EXPECT_LT(edge.Distance(mark.to), 0.01) << plate.name << " " << mark.label;
                if (from && plate.facts.ring == 0) {
                    const auto named = std::find_if(plate.points.begin(), plate.points.end(),
                                                    [&](const NamedPoint& p) { return p.name == from->name; });
                    ASSERT_NE(named, plate.points.end()) << plate.name << " " << from->name;
                    EXPECT_LT(Distance(named->at, mark.from), 0.05) << plate.name << " " << from->name;
                }
            }
        }
        // The strip the plates are cut from has half the lines of the one-piece development
        // between which the bend line is interpolated; both lie within the stopping rule's
        // 0.05 mm of the surface.
        const double expected = atSeam ? Distance(lines[j].lower, lines[j].upper) : Distance(full.from, full.to);
        EXPECT_NEAR(length, onJoint ? 0.0 : expected, 0.2) << full.label;
    }
    for (const NamedPoint& p : one.points) {
        int found = 0;
        for (const Plate& plate : divided.plates)
            for (const NamedPoint& q : plate.points)
                if (q.name == p.name) {
                    ++found;
                    EXPECT_EQ(plate.facts.ring, p.name.front() == 'A' ? topRing : 0) << q.name;
                }
        // With the seam elsewhere, 6 and 12 (A6, A12) meet inside a plate under the name 6.
        const bool seamInside = c.settings.seamAngleDegrees != 180 && (p.name == "12" || p.name == "A12");
        EXPECT_GE(found, seamInside ? 0 : 1) << p.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Plates, DividedPattern, ::testing::ValuesIn(kDividedCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zem

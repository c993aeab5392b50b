#include "pattern/nesting.h"
#include "calc/plane.h"

#include "pattern/division_choice.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calc/strip.h"
#include "pattern/geometry_adapter.h"
#include "pattern/pattern.h"
#include "test_support.h"

namespace zem {
namespace {

namespace bg = boost::geometry;

struct NestCase {
    std::string name;
    CalcState (*piece)();
    FabricationSettings settings;
    int halfCount;
};

CalcState Medium() { return test::ThreeMetrePiece(); }
CalcState FiveMetre() { return test::FiveMetrePiece(); }
CalcState Default() { return test::CalculatedDefaultWithHeight(300); }

FabricationSettings OnSheet(StockSheet sheet, double lap, double kerf = 0) {
    FabricationSettings s;
    s.sheet = sheet;
    s.allowanceJointStart = lap;
    s.kerf = kerf;
    return s;
}

Fabrication Make(const NestCase& c) {
    const CalcState st = c.piece();
    return MakeFabrication(st, EqualAngleDeveloper(PieceCircles(st)), c.halfCount, c.settings);
}

// Every property a nesting must have, checked with Boost.Geometry on the plates as placed:
// inside the sheet less its edge gap, at least the plate gap from every other plate of the
// sheet (so no overlap), and moved rigidly. With a quantity, every piece's plates: the plates of
// different pieces as apart as those of one.
void ExpectSound(const Fabrication& f, const Nesting& n) {
    const std::size_t pieces = static_cast<std::size_t>(f.settings.quantity);
    ASSERT_EQ(n.placements.size(), f.plates.size() * pieces);
    ASSERT_TRUE(n.allPlaced);
    const StockSheet sheet = *f.settings.sheet;
    const double g = f.settings.sheetGap;
    std::vector<std::vector<geo::Polygon>> bySheet(static_cast<std::size_t>(n.sheets));
    for (std::size_t i = 0; i < n.placements.size(); ++i) {
        const CutPlate& plate = f.plates[i % f.plates.size()];
        const PlatePlacement& at = n.placements[i];
        ASSERT_GE(at.sheet, 0);
        ASSERT_LT(at.sheet, n.sheets);
        const Polyline placed = Place(at, plate.outline);
        const PlaneBox box = BoundingBox(placed);
        EXPECT_GE(box.left, g - 1e-6) << plate.name;
        EXPECT_GE(box.bottom, g - 1e-6) << plate.name;
        EXPECT_LE(box.right, sheet.width - g + 1e-6) << plate.name;
        EXPECT_LE(box.top, sheet.height - g + 1e-6) << plate.name;
        const geo::Polygon polygon = geo::ToPolygon(placed);
        EXPECT_NEAR(bg::area(polygon), plate.area, 1e-6 * plate.area) << plate.name;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const std::size_t next = (k + 1) % placed.size();
            EXPECT_NEAR(Distance(placed[k], placed[next]), Distance(plate.outline[k], plate.outline[next]), 1e-9)
                << plate.name << " edge " << k;
        }
        bySheet[static_cast<std::size_t>(at.sheet)].push_back(polygon);
    }
    for (const auto& plates : bySheet) {
        EXPECT_FALSE(plates.empty()) << "an empty sheet is counted";
        for (std::size_t a = 0; a < plates.size(); ++a)
            for (std::size_t b = a + 1; b < plates.size(); ++b) {
                EXPECT_FALSE(bg::intersects(plates[a], plates[b]));
                EXPECT_GE(bg::distance(plates[a], plates[b]), n.plateGap - 1e-6);
            }
    }
}

class NestedPlates : public testing::TestWithParam<NestCase> {};

TEST_P(NestedPlates, LieApartInsideTheirSheetsMovedRigidly) {
    const Fabrication f = Make(GetParam());
    const Nesting n = NestPlates(f, DefaultPlateGap(f.settings.kerf));
    ExpectSound(f, n);
    double area = 0;
    for (const CutPlate& plate : f.plates) area += plate.area * f.settings.quantity;
    EXPECT_GE(n.sheets, SheetsByArea(area, *f.settings.sheet, f.settings.sheetGap));
    EXPECT_LE(n.sheets, static_cast<int>(f.plates.size()) * f.settings.quantity);
}

// A strake seam set as high as its plates fit leaves plates that fit the sheet only at the very
// edge of their turns: the 5 m piece's middle strake at seams of about 470 and 1446 mm, each plate
// 1480 mm across the 1480 mm between the edge gaps of a 1500 mm sheet. Such plates went on no
// sheet at all (the check that they fit took them up to 2e-7 mm over the edge, the nesting not),
// and the cut list counted 13 sheets for the 26 others. Every plate goes on a sheet, soundly.
TEST(NestPlates, PlatesFittingOnlyAtTheEdgeOfTheirTurnsGoOnASheet) {
    const CalcState st = FiveMetre();
    const LineDeveloper develop = PlateDeveloper(st);
    const int halfCount = DevelopPattern(st).N / 2;
    for (const double seam : {469.0, 470.0, 471.0}) {
        SCOPED_TRACE(seam);
        FabricationSettings s = OnSheet({1500, 3000}, 10);
        s.joints = 10;
        s.strakes = 3;
        s.strakeHeightsMm = {seam, seam + (2422 - seam) / 2};
        const Fabrication f = MakeFabrication(st, develop, halfCount, s);
        ASSERT_TRUE(f.allFit);
        int atTheEdge = 0;
        for (const CutPlate& plate : f.plates)
            atTheEdge += std::min(plate.fit->rectangle.width, plate.fit->rectangle.height) > 1480 - 1e-6;
        EXPECT_GT(atTheEdge, 0) << "no plate fits only at the edge: the case no longer shows the fault";
        ExpectSound(f, NestPlates(f, DefaultPlateGap(0)));
    }
}

// The choice sets a strake seam as high as its plates fit, so that they fit the sheet only at
// the very edge of their turns. While the nesting put such plates on no sheet, the choice passed
// their division over: this piece, whose only division that fits the 1000 x 2000 sheet has its
// seams set so, was refused as if none fitted.
TEST(DivisionChoice, TakesADivisionWhosePlatesFitOnlyAtTheEdgeOfTheirTurns) {
    const Pattern p = MakePattern(test::Calculated(4.1, 4375, 5296, 1336, 4.6, 30), OnSheet({1000, 2000}, 10));
    ASSERT_TRUE(p.nesting.has_value());
    EXPECT_TRUE(p.nesting->chosenForSteel);
    EXPECT_TRUE(p.nesting->allPlaced);
    EXPECT_FALSE(p.nesting->candidates.empty());
    EXPECT_FALSE(p.nesting->candidates.front().seamHeights.empty());
    EXPECT_EQ(p.nesting->cutList.sheets, p.nesting->candidates.front().sheets);
}

// The copies of an order's pieces share their poses and skip the sheets an earlier copy found
// full: a shortcut, so the layout must be exactly the one of every outline nested on its own.
TEST(NestPlates, PiecesOfAnOrderLieAsTheirOutlinesRepeated) {
    const CalcState st = Default();
    FabricationSettings s = OnSheet({1000, 2000}, 0);
    s.joints = 3;
    s.strakes = 1;
    s.quantity = 4;
    const Fabrication f = MakeFabrication(st, EqualAngleDeveloper(PieceCircles(st)), 36, s);
    const Nesting n = NestPlates(f, DefaultPlateGap(0));
    ExpectSound(f, n);
    std::vector<Polyline> outlines;
    for (int q = 0; q < s.quantity; ++q)
        for (const CutPlate& plate : f.plates) outlines.push_back(plate.outline);
    const Nesting repeated = NestOutlines(outlines, *s.sheet, s.sheetGap, DefaultPlateGap(0));
    ASSERT_EQ(n.sheets, repeated.sheets);
    ASSERT_EQ(n.placements.size(), repeated.placements.size());
    for (std::size_t i = 0; i < n.placements.size(); ++i) {
        EXPECT_EQ(n.placements[i].sheet, repeated.placements[i].sheet) << i;
        EXPECT_EQ(n.placements[i].angle, repeated.placements[i].angle) << i;
        EXPECT_EQ(n.placements[i].shift.x, repeated.placements[i].shift.x) << i;
        EXPECT_EQ(n.placements[i].shift.y, repeated.placements[i].shift.y) << i;
    }
    // Twelve plates on sheets that each take a few: more than one sheet, or the test shows nothing.
    EXPECT_GT(n.sheets, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, NestedPlates,
    testing::Values(NestCase{"MediumOnUprightSheets", Medium, OnSheet({1000, 2000}, 10), 36},
                    NestCase{"MediumOnLyingSheetsWithKerf", Medium, OnSheet({2000, 1000}, 10, 3), 36},
                    NestCase{"DefaultPieceInFourPlates",
                             Default,
                             [] {
                                 FabricationSettings s = OnSheet({1000, 2000}, 0);
                                 s.joints = 4;
                                 s.strakes = 1;
                                 s.sheetGap = 0;
                                 return s;
                             }(),
                             36},
                    NestCase{"DefaultPieceFiveTimesInThreePlates",
                             Default,
                             [] {
                                 FabricationSettings s = OnSheet({1250, 2500}, 5, 2);
                                 s.joints = 3;
                                 s.strakes = 1;
                                 s.quantity = 5;
                                 return s;
                             }(),
                             36}),
    [](const testing::TestParamInfo<NestCase>& param) { return param.param.name; });

TEST(PlatePlacement, TurnsThenShiftsAndMovesMarksWithThePlate) {
    const PlatePlacement at{0, kPi / 2, {100, 50}};
    const PlanePoint p = Place(at, PlanePoint{10, 0});
    EXPECT_NEAR(p.x, 100, 1e-12);
    EXPECT_NEAR(p.y, 60, 1e-12);
    // A mark keeps its place on the plate: its distances to the plate's corners are kept.
    const Polyline corners{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    const PlanePoint mark{30, 5};
    const Polyline placed = Place(at, corners);
    const PlanePoint movedMark = Place(at, mark);
    for (std::size_t i = 0; i < corners.size(); ++i)
        EXPECT_NEAR(Distance(movedMark, placed[i]), Distance(mark, corners[i]), 1e-9);
}

TEST(NestOutlines, SmallSquaresShareOneSheetAndTheTooLargeAreLeftOff) {
    const Polyline square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Polyline huge{{0, 0}, {5000, 0}, {5000, 100}, {0, 100}};
    const Nesting n = NestOutlines({square, huge, square, square}, {1000, 500}, 10, 5);
    EXPECT_EQ(n.sheets, 1);
    EXPECT_FALSE(n.allPlaced);
    EXPECT_EQ(n.placements[1].sheet, -1);
    EXPECT_EQ(n.placements[0].sheet, 0);
    EXPECT_EQ(n.placements[3].sheet, 0);
}

// A stop asked for reaches the nesting itself, not only the choice between divisions, so that a
// front end waits for one plate's placing at most; a division the user gives, nested as
// given, stops too.
TEST(NestPlates, StopsWhenAskedTo) {
    const Fabrication f = Make({"Medium", Medium, OnSheet({1000, 2000}, 10), 90});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(NestPlates(f, DefaultPlateGap(0), stop.get_token()), NestingCancelled);
    EXPECT_EQ(NestPlates(f, DefaultPlateGap(0)).sheets, 7);
    FabricationSettings given = OnSheet({1000, 2000}, 10);
    given.joints = 3;
    given.strakes = 2;
    EXPECT_THROW(MakePattern(Medium(), given, {}, stop.get_token()), NestingCancelled);
}

TEST(NestOutlines, RefusesGapsThatLeaveNoRoom) {
    const Polyline square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_THROW(NestOutlines({square}, {1000, 500}, 250, 5), std::invalid_argument);
    EXPECT_THROW(NestOutlines({square}, {1000, 500}, 10, -1), std::invalid_argument);
    EXPECT_THROW(NestPlates(Fabrication{}, 5), std::invalid_argument);
}

TEST(SheetsByArea, RoundsUpTheUsableArea) {
    EXPECT_EQ(SheetsByArea(40.5e6, {1500, 3000}, 10), 10);
    EXPECT_EQ(SheetsByArea(1480.0 * 2980, {1500, 3000}, 10), 1);
    EXPECT_EQ(SheetsByArea(1480.0 * 2980 + 1, {1500, 3000}, 10), 2);
}

// The pieces of the table as the program divides them on their sheets: sound nestings, and no
// more sheets than measured when the nester was written (a guard against a worse nester). The
// 5 m piece's plates of 7 x 4 are long curved bands just over half a sheet wide; the three
// widest of its lowest strake take a sheet each whatever the nester, so it needs far more
// than its area bound.
struct TableCase {
    std::string name;
    CalcState (*piece)();
    StockSheet sheet;
    double lap;  // at the start of every joint, mm
    int halfCount;
    int measured;          // sheets the nesting took
    int measuredForSteel;  // sheets the division chosen for the steel took
};

class NestingSlow : public testing::TestWithParam<TableCase> {};

TEST_P(NestingSlow, SoundAndNoWorseThanMeasured) {
    const TableCase& c = GetParam();
    const Fabrication f = Make({c.name, c.piece, OnSheet(c.sheet, c.lap), c.halfCount});
    const auto start = std::chrono::steady_clock::now();
    const Nesting n = NestPlates(f, DefaultPlateGap(f.settings.kerf));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double area = 0;
    for (const CutPlate& plate : f.plates) area += plate.area;
    std::printf("%s: %d x %d plates, %.2f m2, by area %d, one a sheet %zu, nested %d in %.2f s\n", c.name.c_str(),
                f.division.joints, f.division.strakes, area / 1e6,
                SheetsByArea(area, c.sheet, f.settings.sheetGap), f.plates.size(), n.sheets, seconds);
    ExpectSound(f, n);
    EXPECT_LE(n.sheets, c.measured);
}

// The division chosen for the steel, on the same table: sound, no more sheets than the
// division chosen for fit alone, and no more than measured.
TEST_P(NestingSlow, DivisionChosenForSteelTakesNoMoreSheets) {
    const TableCase& c = GetParam();
    const CalcState st = c.piece();
    const FabricationSettings settings = OnSheet(c.sheet, c.lap);
    const auto start = std::chrono::steady_clock::now();
    const NestedFabrication chosen =
        ChooseDivision(st, EqualAngleDeveloper(PieceCircles(st)), c.halfCount, settings, DefaultPlateGap(0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Fabrication& f = chosen.fabrication;
    double area = 0;
    for (const CutPlate& plate : f.plates) area += plate.area;
    std::printf("%s for steel: %d x %d plates, %.2f m2, by area %d, nested %d in %.2f s (%d divisions nested)\n",
                c.name.c_str(), f.division.joints, f.division.strakes, area / 1e6,
                SheetsByArea(area, c.sheet, f.settings.sheetGap), chosen.nesting.sheets, seconds,
                chosen.divisionsNested);
    ExpectSound(f, chosen.nesting);
    const Fabrication forFit = Make({c.name, c.piece, settings, c.halfCount});
    EXPECT_LE(chosen.nesting.sheets, NestPlates(forFit, DefaultPlateGap(0)).sheets);
    EXPECT_LE(chosen.nesting.sheets, c.measuredForSteel);
}

// The choice nests a division only as far as it could still be among the cheapest few. Checked,
// at equal strake shares, against nesting every division whole and pricing it here: the same
// division, the same sheets and the same places, and the same runners-up, on small sheets where
// many divisions fit; at the default prices and with welds so dear that the fewest plates win.
TEST(DivisionChoiceSlow, CheapestAsNestingEveryDivisionWhole) {
    const CalcState st = Default();
    const LineDeveloper develop = EqualAngleDeveloper(PieceCircles(st));
    struct PriceCase {
        StockSheet sheet;
        std::optional<double> weldPrice;
    };
    for (const PriceCase& c : {PriceCase{{400, 800}, {}}, PriceCase{{300, 500}, {}}, PriceCase{{400, 800}, 5000.0}}) {
        FabricationSettings settings = OnSheet(c.sheet, 5);
        settings.weldPrice = c.weldPrice;
        const double weldPrice = c.weldPrice.value_or(100 * st.S);
        const double cutPrice = 10 * st.S;
        const double sheetPrice = c.sheet.width * c.sheet.height * st.S * 7.85e-6 * 90;
        struct Priced {
            Division division;
            Nesting nesting;
            double cost = 0;
        };
        std::vector<Priced> all;
        for (int strakes = 1; strakes <= kChoiceMaxStrakes; ++strakes)
            for (int joints = 1; joints <= kChoiceMaxJoints; ++joints) {
                FabricationSettings trial = settings;
                trial.joints = joints;
                trial.strakes = strakes;
                Fabrication f;
                try {
                    f = MakeFabrication(st, develop, 12, trial);
                } catch (const FabricationError&) {
                    continue;
                }
                if (!f.allFit) continue;
                const Nesting n = NestPlates(f, DefaultPlateGap(0));
                // Every contour once round; each joint half from either plate, each strake seam
                // as the lower edge of the plate above.
                double cut = 0, weld = 0;
                for (const CutPlate& plate : f.plates) {
                    for (std::size_t i = 0; i < plate.outline.size(); ++i)
                        cut += Distance(plate.outline[i], plate.outline[(i + 1) % plate.outline.size()]);
                    const std::size_t half = plate.bare.size() / 2;
                    weld += (Distance(plate.bare[half - 1], plate.bare[half]) +
                             Distance(plate.bare.back(), plate.bare.front())) / 2;
                    if (plate.ring > 0)
                        for (std::size_t i = 1; i < half; ++i) weld += Distance(plate.bare[i - 1], plate.bare[i]);
                }
                all.push_back({f.division, n, n.sheets * sheetPrice + weld / 1000 * weldPrice + cut / 1000 * cutPrice});
            }
        // Fewest plates first, then the cheapest, keeping that order among equals.
        std::stable_sort(all.begin(), all.end(),
                         [](const Priced& a, const Priced& b) { return a.division.Plates() < b.division.Plates(); });
        std::stable_sort(all.begin(), all.end(), [](const Priced& a, const Priced& b) { return a.cost < b.cost; });
        ASSERT_GE(all.size(), 3u);
        const NestedFabrication chosen =
            ChooseDivision(st, develop, 12, settings, DefaultPlateGap(0), {}, nullptr, SeamSearch::Equal);
        const Priced& best = all.front();
        EXPECT_EQ(chosen.fabrication.division.joints, best.division.joints) << c.sheet.width;
        EXPECT_EQ(chosen.fabrication.division.strakes, best.division.strakes) << c.sheet.width;
        ASSERT_EQ(chosen.nesting.sheets, best.nesting.sheets) << c.sheet.width;
        ASSERT_EQ(chosen.nesting.placements.size(), best.nesting.placements.size());
        for (std::size_t i = 0; i < best.nesting.placements.size(); ++i) {
            EXPECT_EQ(chosen.nesting.placements[i].sheet, best.nesting.placements[i].sheet) << i;
            EXPECT_EQ(chosen.nesting.placements[i].angle, best.nesting.placements[i].angle) << i;
            EXPECT_EQ(chosen.nesting.placements[i].shift.x, best.nesting.placements[i].shift.x) << i;
            EXPECT_EQ(chosen.nesting.placements[i].shift.y, best.nesting.placements[i].shift.y) << i;
        }
        ASSERT_EQ(chosen.candidates.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(chosen.candidates[k].division.joints, all[k].division.joints) << k;
            EXPECT_EQ(chosen.candidates[k].division.strakes, all[k].division.strakes) << k;
            EXPECT_EQ(chosen.candidates[k].sheets, all[k].nesting.sheets) << k;
            EXPECT_NEAR(chosen.candidates[k].cost, all[k].cost, 1e-6 * all[k].cost) << k;
        }
        std::printf("%.0f x %.0f, weld %.0f/m: %d x %d on %d sheets, %.0f roubles; next %.0f, %.0f (%d nested)\n",
                    c.sheet.width, c.sheet.height, weldPrice, best.division.joints, best.division.strakes,
                    best.nesting.sheets, best.cost, all[1].cost, all[2].cost, chosen.divisionsNested);
    }
}

// Moving the strake seams: the choice is never dearer than at equal shares, a division with
// moved seams taken by hand (its counts, strakes and seam heights given, as the window takes a
// row of its table) is nested to the same sheets and places at the same cost, and the 5 m piece
// gets fewer sheets and less weld than its 8 x 4 plates at equal shares (17 sheets, 65.9 m).
// (Moved seams here take in the seams above a narrow first strake, of a count of its own.)
TEST(DivisionChoiceSlow, MovedSeamsCostNoMoreAndTakenByHandNestTheSame) {
    struct SeamCase {
        const char* name;
        CalcState st;
        StockSheet sheet;
        int mostSheets;
    };
    for (const SeamCase& c : {SeamCase{"5 m", FiveMetre(), {1500, 3000}, 13}, SeamCase{"3 m", Medium(), {1000, 2000}, 5}}) {
        const FabricationSettings settings = OnSheet(c.sheet, 10);
        const LineDeveloper develop = EqualAngleDeveloper(PieceCircles(c.st));
        const NestedFabrication equal =
            ChooseDivision(c.st, develop, 12, settings, DefaultPlateGap(0), {}, nullptr, SeamSearch::Equal);
        const NestedFabrication moved = ChooseDivision(c.st, develop, 12, settings, DefaultPlateGap(0));
        ASSERT_FALSE(equal.candidates.empty()) << c.name;
        ASSERT_FALSE(moved.candidates.empty()) << c.name;
        EXPECT_LE(moved.candidates.front().cost, equal.candidates.front().cost) << c.name;
        EXPECT_LE(moved.nesting.sheets, c.mostSheets) << c.name;
        ExpectSound(moved.fabrication, moved.nesting);
        // Each division once among the candidates, cheapest first.
        for (std::size_t a = 0; a < moved.candidates.size(); ++a)
            for (std::size_t b = a + 1; b < moved.candidates.size(); ++b) {
                EXPECT_LE(moved.candidates[a].cost, moved.candidates[b].cost) << c.name;
                EXPECT_FALSE(moved.candidates[a].division.joints == moved.candidates[b].division.joints &&
                             moved.candidates[a].division.strakes == moved.candidates[b].division.strakes &&
                             moved.candidates[a].division.around == moved.candidates[b].division.around)
                    << c.name;
            }
        const DivisionCandidate& front = moved.candidates.front();
        FabricationSettings byHand = settings;
        byHand.joints = front.division.joints;
        if (!front.division.Uniform()) byHand.joints.reset();
        byHand.platesPerStrake = front.division.around;
        byHand.strakes = front.division.strakes;
        byHand.strakeHeightsMm = front.seamHeights;
        const std::optional<Fabrication> again = FittingFabrication(c.st, develop, 12, byHand);
        ASSERT_TRUE(again.has_value()) << c.name;
        const Nesting n = NestPlates(*again, DefaultPlateGap(0));
        ASSERT_EQ(n.sheets, moved.nesting.sheets) << c.name;
        ASSERT_EQ(n.placements.size(), moved.nesting.placements.size());
        for (std::size_t i = 0; i < n.placements.size(); ++i) {
            EXPECT_EQ(n.placements[i].sheet, moved.nesting.placements[i].sheet) << c.name << " " << i;
            EXPECT_EQ(n.placements[i].angle, moved.nesting.placements[i].angle) << c.name << " " << i;
        }
        EXPECT_NEAR(DivisionCost(PricesOf(settings, c.st.S), c.sheet, c.st.S, n.sheets, LengthsOf(*again)), front.cost,
                    1e-9 * front.cost)
            << c.name;
        std::printf("%s: %s x %d, seams", c.name, AroundText(front.division).c_str(), front.division.strakes);
        for (const double h : front.seamHeights) std::printf(" %.0f", h);
        std::printf(" mm: %d sheets (equal shares %d), weld %.1f m, %.0f roubles (equal shares %.0f)\n", front.sheets,
                    equal.candidates.front().sheets, front.weldLength / 1000, front.cost, equal.candidates.front().cost);
    }
    // The 5 m piece: fewer sheets and less weld than 8 x 4 at equal shares, with a narrow first
    // strake of more plates under strakes of fewer (14, 12 and 8 around), cheaper than the best
    // of one count in every strake, which stands beside it on more sheets.
    const FabricationSettings settings = OnSheet({1500, 3000}, 10);
    const CalcState st = FiveMetre();
    const NestedFabrication chosen =
        ChooseDivision(st, EqualAngleDeveloper(PieceCircles(st)), 12, settings, DefaultPlateGap(0));
    EXPECT_EQ(chosen.fabrication.division.around, (std::vector<int>{14, 12, 8}));
    ASSERT_EQ(chosen.candidates.front().seamHeights.size(), 2u);
    EXPECT_EQ(chosen.candidates.front().seamHeights[0], 242);  // a tenth of the 2422 mm line, whole mm
    // At the seams first set (242, 1332) a band is left alone on a 14th sheet; the second seam
    // moved up takes it in.
    EXPECT_LE(chosen.nesting.sheets, 13);
    EXPECT_GT(chosen.candidates.front().seamHeights[1], 1332);
    EXPECT_LT(chosen.candidates.front().weldLength, 65.9e3);
    ExpectSound(chosen.fabrication, chosen.nesting);
    const auto uniform = std::find_if(chosen.candidates.begin(), chosen.candidates.end(),
                                      [](const DivisionCandidate& d) { return d.division.Uniform(); });
    ASSERT_NE(uniform, chosen.candidates.end());
    EXPECT_GT(uniform->sheets, chosen.nesting.sheets);
    EXPECT_LT(chosen.candidates.front().cost, uniform->cost);
}

INSTANTIATE_TEST_SUITE_P(Table, NestingSlow,
                         testing::Values(TableCase{"FiveMetre", FiveMetre, {1500, 3000}, 10, 90, 19, 17},
                                         TableCase{"Medium", Medium, {1000, 2000}, 10, 90, 7, 4},
                                         // Its plates of 3 x 3 fit the sheet only a little askew.
                                         TableCase{"MediumWithoutLap", Medium, {1000, 2000}, 0, 90, 7, 4}),
                         [](const testing::TestParamInfo<TableCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zem

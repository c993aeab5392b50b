// The template's tiling and label placement, without Qt: the papers and their names, the sheet
// count, the tiles over every plate, and names and numbers that neither overlap nor are cut by
// a sheet edge.
#include "sheet/tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "output/accuracy.h"
#include "output/output_error.h"
#include "pattern/fabrication.h"

namespace zem {
namespace {

struct Piece {
    double S, Dv, Dn, H, AlfaDegrees, E;
};
// The window's default piece (1070.6 x 468.7 mm as cut), a 3 m piece that is divided onto
// 1500 x 3000 sheets, and a 30 m piece (a mistyped zero).
constexpr Piece kDefault{0.5, 200, 400, 300, 15, 20};
constexpr Piece kThreeMetre{3, 1000, 2000, 800, 25, 100};
constexpr Piece kThirtyMetre{5, 15000, 30000, 3000, 25, 500};

CalcState Calculated(const Piece& piece) {
    CalcState st;
    st.S = piece.S;
    st.Dv = piece.Dv;
    st.Dn = piece.Dn;
    st.H = piece.H;
    st.Alfa = piece.AlfaDegrees * std::numbers::pi / 180;
    st.E = piece.E;
    NoDisplay none;
    OpredTipaRazv(st, none);
    return st;
}

Pattern OnePiece(const Piece& piece) { return MakePattern(Calculated(piece)); }

Pattern Divided(const Piece& piece) {
    FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = StockSheet{1500, 3000};
    return MakePattern(Calculated(piece), settings);
}

Pattern Stepped(const Piece& piece) {
    PatternOptions options;
    options.bendStepDeg = 5;
    return MakePattern(Calculated(piece), {}, options);
}

Pattern SteppedFinely(const Piece& piece) {
    PatternOptions options;
    options.bendStepDeg = 2;
    return MakePattern(Calculated(piece), {}, options);
}

// ---- Papers.

// The names the command line takes and prints, and the window's file types are made from.
TEST(Paper, NamesRoundTripAndNothingElseIsAPaper) {
    std::set<std::string> names;
    for (Paper paper : kPapers) {
        const std::string name(PaperName(paper));
        EXPECT_TRUE(names.insert(name).second) << name << " names two papers";
        ASSERT_TRUE(PaperFromName(name).has_value()) << name;
        EXPECT_EQ(*PaperFromName(name), paper) << name;
    }
    EXPECT_EQ(PaperNamesText(), "A4, A3, roll610, roll914 or roll1067");
    for (const char* bad : {"", "a4", "A5", "A4 ", "roll", "roll600", "Roll610", "roll610mm"})
        EXPECT_FALSE(PaperFromName(bad).has_value()) << "'" << bad << "'";
}

TEST(Paper, SizesOfSheetsAndRolls) {
    struct Case {
        Paper paper;
        double width, height;
        bool roll;
    };
    const Case cases[] = {
        {Paper::A4, 210, 297, false},  {Paper::A3, 297, 420, false},      {Paper::Roll610, 610, 0, true},
        {Paper::Roll914, 914, 0, true}, {Paper::Roll1067, 1067, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRoll(c.paper), c.roll) << PaperName(c.paper);
        EXPECT_EQ(SheetSizeMm(c.paper).width, c.width) << PaperName(c.paper);
        EXPECT_EQ(SheetSizeMm(c.paper).height, c.height) << PaperName(c.paper);
        EXPECT_EQ(RollWidthMm(c.paper), c.roll ? c.width : 0) << PaperName(c.paper);
    }
}

// ---- The sheet count.

// The default piece with 15 mm of room around it is a box of 1100.6 x 498.7 mm. A4 portrait
// shows 190 x 265 mm a sheet and advances 10 mm less: 7 columns by 2 rows (landscape would take
// 5 by 3); A3 landscape shows 400 x 265: 3 by 2 (portrait 5 by 2). Every tile holds part of the
// pattern. Across a 610 mm roll the box fits turned a quarter on one page; unturned it would take
// two strips even of the 1067 mm roll.
TEST(SheetCount, DefaultPieceOnEachPaper) {
    struct Case {
        Paper paper;
        bool landscape, rotated;
        int rows, columns, pages;  // the overview and the tiles
        std::size_t reportPages;   // the report that did not fit under the overview's drawing
    };
    const Case cases[] = {
        {Paper::A4, false, false, 2, 7, 15, 1},
        {Paper::A3, true, false, 2, 3, 7, 1},
        {Paper::Roll610, false, true, 1, 1, 2, 0},
        {Paper::Roll1067, false, true, 1, 1, 2, 0},
    };
    const Pattern pattern = OnePiece(kDefault);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PaperName(c.paper)));
        const TilePlan plan = PlanTiles(pattern, c.paper);
        EXPECT_EQ(plan.landscape, c.landscape);
        EXPECT_EQ(plan.rotated, c.rotated);
        EXPECT_EQ(plan.rows, c.rows);
        EXPECT_EQ(plan.columns, c.columns);
        EXPECT_EQ(FlowReport(pattern, c.paper).pages.size(), c.reportPages);
        EXPECT_EQ(TemplatePageCount(pattern, c.paper), c.pages + static_cast<int>(c.reportPages));
        EXPECT_FALSE(TemplateOfManySheets(c.pages));
    }
}

// The report flows below the overview's drawing and onto pages of its own: every word of it, in
// order, none lost or added, and no line wider than its room, the overview's or a page's (in
// characters, not bytes: the report is Russian).
TEST(ReportFlow, EveryWordInOrderAndNoLineTooWide) {
    const Pattern pattern = Divided(kThreeMetre);
    for (Paper paper : kPapers) {
        SCOPED_TRACE(std::string(PaperName(paper)));
        const ReportFlow flow = FlowReport(pattern, paper);
        const auto characters = [](const std::string& text) {
            return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        };
        const auto words = [](const std::string& text) {
            std::vector<std::string> out;
            std::istringstream in(text);
            for (std::string w; in >> w;) out.push_back(w);
            return out;
        };
        std::vector<std::string> flowed, report;
        const auto width = OverviewReportRoom(paper).characters;
        EXPECT_LE(static_cast<int>(flow.onOverview.size()), OverviewReportRoom(paper).lines);
        for (const std::string& line : flow.onOverview) {
            EXPECT_LE(characters(line), width) << line;
            for (std::string& w : words(line)) flowed.push_back(std::move(w));
        }
        for (const std::vector<std::string>& page : flow.pages) {
            EXPECT_LE(static_cast<int>(page.size()), ReportPageRoom(paper).lines);
            for (const std::string& line : page) {
                EXPECT_LE(characters(line), ReportPageRoom(paper).characters) << line;
                for (std::string& w : words(line)) flowed.push_back(std::move(w));
            }
        }
        for (const std::string& line : AccuracyLines(pattern))
            for (std::string& w : words(line)) report.push_back(std::move(w));
        EXPECT_EQ(flowed, report);
    }
}

// A divided pattern: the overview, each plate's printed tiles and its forming page, which is
// what the painter writes page by page.
TEST(SheetCount, DividedPatternCountsEveryPlatesTilesAndFormingPage) {
    const Pattern pattern = Divided(kThreeMetre);
    ASSERT_TRUE(pattern.divided);
    ASSERT_GT(pattern.plates.size(), 1u);
    for (Paper paper : kPapers) {
        SCOPED_TRACE(std::string(PaperName(paper)));
        const std::vector<PlateSheets> plates = LayOutPlates(pattern, paper);
        ASSERT_EQ(plates.size(), pattern.plates.size());
        // The plate rows of the report run onto pages of their own.
        const std::size_t reportPages = FlowReport(pattern, paper).pages.size();
        EXPECT_GE(reportPages, 1u);
        int pages = 1 + static_cast<int>(reportPages);
        for (const PlateSheets& plate : plates) {
            EXPECT_FALSE(plate.layout.tiles.empty());
            EXPECT_FALSE(plate.plateName.empty());
            pages += static_cast<int>(plate.layout.tiles.size()) + 1;
        }
        EXPECT_EQ(TemplatePageCount(pattern, paper), pages);
    }
}

// Regression: a mistyped zero asked for tens of thousands of sheets; the count says so at once
// (without placing a name) and the layout refuses with the reason.
TEST(SheetCount, APieceOfTooManySheetsIsRefused) {
    const Pattern pattern = OnePiece(kThirtyMetre);
    const int pages = TemplatePageCount(pattern, Paper::A4);
    EXPECT_TRUE(TemplateRefused(pages)) << pages;
    EXPECT_FALSE(TemplateOfManySheets(pages));
    EXPECT_THROW(LayOutPlates(pattern, Paper::A4), OutputError);
    EXPECT_THROW(LayOutTemplate(pattern, Paper::A4), OutputError);
}

TEST(SheetCount, TheLimitsFrontEndsAct) {
    EXPECT_FALSE(TemplateOfManySheets(kManySheets));
    EXPECT_TRUE(TemplateOfManySheets(kManySheets + 1));
    EXPECT_TRUE(TemplateOfManySheets(1 + kMaxTemplateSheets));
    EXPECT_FALSE(TemplateRefused(1 + kMaxTemplateSheets));
    EXPECT_TRUE(TemplateRefused(2 + kMaxTemplateSheets));
}

// ---- Tiles and labels of every plate.

bool Within(const PlaneBox& outer, const PlaneBox& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}
bool Overlapping(const PlaneBox& a, const PlaneBox& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}
bool WholeOnAPrintedTile(const TemplateLayout& layout, const PlaneBox& box) {
    return std::any_of(layout.tiles.begin(), layout.tiles.end(), [&](const TileIndex& t) {
        return Within(layout.plan.TileWindow(t.row, t.column), box);
    });
}

struct PlateCase {
    const char* name;
    Pattern (*make)(const Piece&);
    Piece piece;
    Paper paper;
};
const PlateCase kPlateCases[] = {
    {"DefaultA4", OnePiece, kDefault, Paper::A4},
    {"DefaultRoll610Turned", OnePiece, kDefault, Paper::Roll610},
    {"BendEvery5DegreesA4", Stepped, kDefault, Paper::A4},
    {"BendEvery2DegreesA4", SteppedFinely, kDefault, Paper::A4},
    // Point A11 lies where its name, set straight outward, would cross a sheet edge on every
    // sheet that shows the point.
    {"NameAtATileEdgeA4", OnePiece, {0.5, 500, 1000, 353, 15, 20}, Paper::A4},
    {"DividedA4", Divided, kThreeMetre, Paper::A4},
    {"DividedA3", Divided, kThreeMetre, Paper::A3},
    {"DividedRoll914", Divided, kThreeMetre, Paper::Roll914},
};

class Plates : public ::testing::TestWithParam<PlateCase> {
protected:
    void SetUp() override {
        pattern_ = GetParam().make(GetParam().piece);
        plates_ = LayOutPlates(pattern_, GetParam().paper);
        ASSERT_EQ(plates_.size(), pattern_.plates.size());
    }
    Pattern pattern_;
    std::vector<PlateSheets> plates_;
};

// Every point of every plate's outline, sampled every millimetre, shows on a printed tile, and
// the grid's rows and columns step by the window less the overlap.
TEST_P(Plates, PrintedTilesCoverEveryPlate) {
    for (std::size_t k = 0; k < plates_.size(); ++k) {
        const TemplateLayout& layout = plates_[k].layout;
        const TilePlan& plan = layout.plan;
        ASSERT_FALSE(layout.tiles.empty()) << "plate " << k + 1;
        if (plan.columns > 1) {
            EXPECT_NEAR(plan.TileLeft(1) - plan.TileLeft(0), plan.windowWidth - kTileOverlapMm, 1e-9);
        }
        if (plan.rows > 1) {
            EXPECT_NEAR(plan.TileTop(0) - plan.TileTop(1), plan.windowHeight - kTileOverlapMm, 1e-9);
        }
        const Polyline& outline = layout.outline;
        int uncovered = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PlanePoint a = outline[i];
            const PlanePoint b = outline[(i + 1) % outline.size()];
            const int steps = 1 + static_cast<int>(Distance(a, b));
            for (int s = 0; s < steps; ++s) {
                const PlanePoint p = Along(a, b, static_cast<double>(s) / steps);
                if (!WholeOnAPrintedTile(layout, {p.x, p.x, p.y, p.y})) ++uncovered;
            }
        }
        EXPECT_EQ(uncovered, 0) << "plate " << k + 1;
    }
}

// Names and numbers lie whole on a printed tile (no sheet edge, where the sheets are cut and
// laid over each other, runs through one), a point's name on the same tile as the point's mark,
// and none overlaps another. The test pieces leave room for every one.
TEST_P(Plates, NoLabelOverlapsAnotherOrASheetEdge) {
    for (std::size_t k = 0; k < plates_.size(); ++k) {
        const TemplateLayout& layout = plates_[k].layout;
        std::vector<const PlacedLabel*> all;
        std::vector<PlaneBox> whole;  // what must be on one sheet
        for (const PlacedLabel& l : layout.labels) {
            all.push_back(&l);
            const double r = kPointRadiusMm;
            whole.push_back({std::min(l.box.left, l.point.x - r), std::max(l.box.right, l.point.x + r),
                             std::min(l.box.bottom, l.point.y - r), std::max(l.box.top, l.point.y + r)});
        }
        for (const PlacedLabel& l : layout.markLabels) {
            all.push_back(&l);
            whole.push_back(l.box);
        }
        EXPECT_EQ(layout.labels.size(), plates_[k].geometry.points.size());
        EXPECT_EQ(layout.markLabels.size(), plates_[k].geometry.markLabels.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(WholeOnAPrintedTile(layout, whole[i]))
                << "plate " << k + 1 << ": " << all[i]->name << " is cut by a sheet edge";
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(Overlapping(all[i]->box, all[j]->box))
                    << "plate " << k + 1 << ": " << all[i]->name << " over " << all[j]->name;
        }
    }
}

// A name's box is wider for a longer name and as high for all, and it stands off its point by
// the gap in the direction asked.
TEST(NameBox, GrowsWithTheNameAndStandsOffItsPoint) {
    const PlaneBox one = NameBox({0, 0}, "A", kNameHeightMm);
    const PlaneBox three = NameBox({0, 0}, "A12", kNameHeightMm);
    EXPECT_NEAR(three.Width(), 3 * one.Width(), 1e-12);
    EXPECT_NEAR(three.Height(), one.Height(), 1e-12);
    // DejaVu Sans at a 3 mm cap height: an em of 4.2 mm, a digit 0.64 em wide, a line 1.16 em.
    EXPECT_GE(one.Width(), 0.68 * 4.2);
    EXPECT_GE(one.Height(), 1.16 * 4.2);
    const PlanePoint right = NameCentre({10, 20}, {1, 0}, "A12", kNameHeightMm, kPointRadiusMm, kNameGapMm);
    EXPECT_NEAR(NameBox(right, "A12", kNameHeightMm).left, 10 + kPointRadiusMm + kNameGapMm, 1e-12);
    EXPECT_NEAR(right.y, 20, 1e-12);
    const PlanePoint below = NameCentre({10, 20}, {0, -1}, "A12", kNameHeightMm, kPointRadiusMm, kNameGapMm);
    EXPECT_NEAR(NameBox(below, "A12", kNameHeightMm).top, 20 - kPointRadiusMm - kNameGapMm, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Plates, ::testing::ValuesIn(kPlateCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zem

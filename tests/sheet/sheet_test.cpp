// The full-size paper template.
#include "sheet/template.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSizeF>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <regex>
#include <utility>
#include <vector>
#include <string>
#include <unistd.h>

#include "calc/calculation.h"
#include "output/atomic_file.h"
#include "output/format.h"
#include "output/output_error.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

struct Inputs {
    CalcState st;
    Pattern pattern;
};

struct Piece {
    double S, Dv, Dn, H, AlfaDegrees, E;
};
// The window's default piece, and a 5 m piece of some five hundred A4 sheets.
constexpr Piece kDefault{0.5, 200, 400, 300, 15, 20};
constexpr Piece kBig{5, 2500, 5000, 500, 25, 500};

Inputs Calculated(const Piece& piece) {
    Inputs s;
    s.st.S = piece.S;
    s.st.Dv = piece.Dv;
    s.st.Dn = piece.Dn;
    s.st.H = piece.H;
    s.st.Alfa = piece.AlfaDegrees * std::numbers::pi / 180;
    s.st.E = piece.E;
    NoDisplay none;
    OpredTipaRazv(s.st, none);
    s.pattern = MakePattern(s.st);
    return s;
}

Inputs Calculated(double h) {
    Piece piece = kDefault;
    piece.H = h;
    return Calculated(piece);
}

// A name of its own in the temporary folder: other builds on the machine run these tests at
// the same time, and a shared name let one run delete the other's files.
fs::path UniqueTempPath(const std::string& prefix) {
    return fs::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
}

// Page objects of the PDF ("/Type /Page" not followed by "s").
int CountPages(const QByteArray& pdf) {
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++pages;
    return pages;
}

struct Case {
    const char* name;
    double h;
    Paper paper;
    int pages;  // the overview and the tiles, without the report's own pages
};
const Case kCases[] = {
    {"DefaultA4", 300, Paper::A4, 15},
    {"DefaultA3", 300, Paper::A3, 7},
    {"LowH100A4", 100, Paper::A4, 9},
    {"LowH100A3", 100, Paper::A3, 5},
};

class SheetCase : public ::testing::TestWithParam<Case> {};

TEST_P(SheetCase, PageCount) {
    const Inputs s = Calculated(GetParam().h);
    const int pages = GetParam().pages + static_cast<int>(FlowReport(s.pattern, GetParam().paper).pages.size());
    EXPECT_EQ(TemplatePageCount(s.pattern, GetParam().paper), pages);
    const QByteArray pdf = TemplatePdfBytes(s.pattern, GetParam().paper);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(CountPages(pdf), pages);
}

// Neighbouring sheets share exactly the overlap, and together they show the whole pattern.
TEST_P(SheetCase, TilesOverlapAndCoverThePattern) {
    const Inputs s = Calculated(GetParam().h);
    const TilePlan plan = PlanTiles(s.pattern, GetParam().paper);
    EXPECT_NEAR(plan.TileLeft(1) - plan.TileLeft(0), plan.windowWidth - kTileOverlapMm, 1e-9);
    EXPECT_NEAR(plan.TileTop(0) - plan.TileTop(1), plan.windowHeight - kTileOverlapMm, 1e-9);
    const double right = plan.TileLeft(plan.columns - 1) + plan.windowWidth;
    const double bottom = plan.TileTop(plan.rows - 1) - plan.windowHeight;
    for (const PlanePoint& p : s.pattern.plates.front().outline) {
        EXPECT_GT(p.x, plan.gridLeft);
        EXPECT_LT(p.x, right);
        EXPECT_LT(p.y, plan.gridTop);
        EXPECT_GT(p.y, bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The layout rules, checked against the cut outline by plane tests of the test's own.

// The outline sampled every millimetre or closer, so that "no sample inside a box" means the
// outline keeps out of the box to within half a millimetre.
Polyline Dense(const Polyline& closed) {
    Polyline samples;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const PlanePoint a = closed[i];
        const PlanePoint b = closed[(i + 1) % closed.size()];
        const int steps = 1 + static_cast<int>(Distance(a, b));
        for (int k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            samples.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return samples;
}

// Winding number of the closed outline about p, non-zero inside.
bool InsidePattern(PlanePoint p, const Polyline& closed) {
    int winding = 0;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const PlanePoint a = closed[i];
        const PlanePoint b = closed[(i + 1) % closed.size()];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
        if (a.y > p.y && b.y <= p.y && side < 0) --winding;
    }
    return winding != 0;
}

bool In(const PlaneBox& b, PlanePoint p) { return p.x >= b.left && p.x <= b.right && p.y >= b.bottom && p.y <= b.top; }
bool Within(const PlaneBox& outer, const PlaneBox& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom && inner.top <= outer.top;
}
bool Overlapping(const PlaneBox& a, const PlaneBox& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}
PlaneBox Grow(const PlaneBox& b, double d) { return {b.left - d, b.right + d, b.bottom - d, b.top + d}; }

// Whether the box holds any part of the pattern: a sample of the outline, or (a box wholly
// inside the outline) one of its corners.
bool HoldsPattern(const PlaneBox& box, const Polyline& closed, const Polyline& samples) {
    return std::any_of(samples.begin(), samples.end(), [&](PlanePoint p) { return In(box, p); }) ||
           InsidePattern({box.left, box.bottom}, closed);
}

// The size of a name as the PDF sets it, mm: DejaVu Sans, 3 mm capitals (an em of 4.2 mm),
// measured on a device of the PDF's resolution.
QSizeF PrintedNameSize(const std::string& name) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(static_cast<int>(kPdfResolution / 0.0254));
    device.setDotsPerMeterY(static_cast<int>(kPdfResolution / 0.0254));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(MmToPdfPoints(3 * 1.4));
    const QFontMetricsF metrics(font, &device);
    const double mmPerUnit = 25.4 / kPdfResolution;
    return {metrics.horizontalAdvance(QString::fromStdString(name)) * mmPerUnit, metrics.height() * mmPerUnit};
}

struct LayoutCase {
    const char* name;
    Piece piece;
    Paper paper;
};
const LayoutCase kLayoutCases[] = {
    {"DefaultA4", kDefault, Paper::A4},
    {"DefaultA3", kDefault, Paper::A3},
    {"LowH100A4", {0.5, 200, 400, 100, 15, 20}, Paper::A4},
    {"DefaultRoll610", kDefault, Paper::Roll610},
    {"Big5mRoll1067", kBig, Paper::Roll1067},
    {"Big5mA4", kBig, Paper::A4},
    // Point A11 lies where its name, set straight outward, would cross a sheet edge on every
    // sheet that shows the point.
    {"NameAtATileEdgeA4", {0.5, 500, 1000, 353, 15, 20}, Paper::A4},
    {"Big5mA3", kBig, Paper::A3},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        s_ = Calculated(GetParam().piece);
        layout_ = LayOutTemplate(s_.pattern, GetParam().paper);
        samples_ = Dense(layout_.outline);
    }
    bool HoldsPattern(const PlaneBox& box) const { return zem::HoldsPattern(box, layout_.outline, samples_); }
    Inputs s_;
    TemplateLayout layout_;
    Polyline samples_;
};

// Every tile holding part of the pattern is printed, in rows from the top, and no other: the
// 5 m piece's grid has tiles beside its arc that hold nothing.
TEST_P(Layout, PrintsTheTilesHoldingPatternAndNoOther) {
    const TilePlan& plan = layout_.plan;
    std::vector<std::pair<int, int>> expected;
    for (int r = 0; r < plan.rows; ++r)
        for (int c = 0; c < plan.columns; ++c)
            if (HoldsPattern(plan.TileWindow(r, c))) expected.emplace_back(r, c);
    std::vector<std::pair<int, int>> printed;
    for (const TileIndex& t : layout_.tiles) printed.emplace_back(t.row, t.column);
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(TemplatePageCount(s_.pattern, GetParam().paper),
              1 + static_cast<int>(FlowReport(s_.pattern, GetParam().paper).pages.size() + printed.size()));
}

// Each of the 26 names lies whole, with its point's mark, on a printed tile, beside the pattern
// (not over it) and clear of the other names: none is cut in two at a sheet edge.
TEST_P(Layout, EveryNameWholeWithItsPointOnAPrintedTile) {
    ASSERT_EQ(layout_.labels.size(), 26u);
    for (std::size_t i = 0; i < layout_.labels.size(); ++i) {
        const PlacedLabel& l = layout_.labels[i];
        const PlaneBox whole{std::min(l.box.left, l.point.x - 0.8), std::max(l.box.right, l.point.x + 0.8),
                             std::min(l.box.bottom, l.point.y - 0.8), std::max(l.box.top, l.point.y + 0.8)};
        EXPECT_TRUE(std::any_of(layout_.tiles.begin(), layout_.tiles.end(), [&](const TileIndex& t) {
            return Within(layout_.plan.TileWindow(t.row, t.column), whole);
        })) << l.name;
        EXPECT_FALSE(HoldsPattern(l.box)) << l.name << " lies over the pattern";
        EXPECT_GE(l.box.Width(), PrintedNameSize(l.name).width()) << l.name;
        EXPECT_GE(l.box.Height(), PrintedNameSize(l.name).height()) << l.name;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlapping(l.box, layout_.labels[j].box)) << l.name << " over " << layout_.labels[j].name;
    }
}

// The numbers of the bend lines (and match marks): one per numbered line, in order, each whole
// on a printed tile, wholly inside the pattern and beside its line, never across it.
void ExpectMarkNumbersWholeBesideTheirLines(const Plate& plate, const TemplateLayout& layout) {
    std::vector<const Mark*> numbered;
    for (const Mark& mark : plate.marks)
        if (mark.kind == MarkKind::BendLine || mark.kind == MarkKind::MatchMark) numbered.push_back(&mark);
    ASSERT_EQ(layout.markLabels.size(), numbered.size());
    const Polyline samples = Dense(layout.outline);
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        const PlacedLabel& l = layout.markLabels[i];
        // In layout coordinates: turned a quarter on a roll where the pattern lies across it.
        Mark mark = *numbered[i];
        if (layout.plan.rotated) {
            mark.from = {-mark.from.y, mark.from.x};
            mark.to = {-mark.to.y, mark.to.x};
        }
        EXPECT_EQ(l.name, mark.label);
        EXPECT_TRUE(std::any_of(layout.tiles.begin(), layout.tiles.end(), [&](const TileIndex& t) {
            return Within(layout.plan.TileWindow(t.row, t.column), l.box);
        })) << "number " << l.name << " is whole on no printed tile";
        EXPECT_TRUE(InsidePattern({l.box.left, l.box.bottom}, layout.outline) &&
                    std::none_of(samples.begin(), samples.end(), [&](PlanePoint p) { return In(l.box, p); }))
            << "number " << l.name << " is not inside the pattern";
        // Its line passes by: within a millimetre of the box, but not through it (sampled every
        // 0.05 mm).
        const int steps = 1 + static_cast<int>(Distance(mark.from, mark.to) / 0.05);
        double nearest = 1e9;
        for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const PlanePoint p{mark.from.x + t * (mark.to.x - mark.from.x), mark.from.y + t * (mark.to.y - mark.from.y)};
            const double dx = std::max({l.box.left - p.x, 0.0, p.x - l.box.right});
            const double dy = std::max({l.box.bottom - p.y, 0.0, p.y - l.box.top});
            nearest = std::min(nearest, std::hypot(dx, dy));
            EXPECT_FALSE(In(Grow(l.box, -0.01), p)) << "number " << l.name << " lies across its line";
        }
        EXPECT_LT(nearest, 1.0) << "number " << l.name << " is far from its line";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlapping(l.box, layout.markLabels[j].box)) << l.name << " over " << layout.markLabels[j].name;
        for (const PlacedLabel& name : layout.labels)
            EXPECT_FALSE(Overlapping(l.box, name.box)) << l.name << " over " << name.name;
    }
}

TEST_P(Layout, EveryBendLineNumberWholeBesideItsLineOnAPrintedTile) {
    ASSERT_EQ(std::count_if(s_.pattern.plates.front().marks.begin(), s_.pattern.plates.front().marks.end(),
                            [](const Mark& m) { return m.kind == MarkKind::BendLine; }),
              11);
    ExpectMarkNumbersWholeBesideTheirLines(s_.pattern.plates.front(), layout_);
}

// A bend line every 5 degrees besides the named points': 71 lines, their numbers side by side
// on A4 sheets; and a divided pattern's match marks with their joint numbers.
TEST(MarkNumbers, ManyBendLinesAndMatchMarks) {
    const Inputs s = Calculated(kDefault);
    PatternOptions options;
    options.bendStepDeg = 5;
    const Pattern stepped = MakePattern(s.st, {}, options);
    ASSERT_EQ(stepped.plates.front().marks.size(), 71u);
    ExpectMarkNumbersWholeBesideTheirLines(stepped.plates.front(), LayOutTemplate(stepped, Paper::A4));

    FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = StockSheet{1500, 3000};
    const Inputs big = Calculated(Piece{3, 1000, 2000, 800, 25, 100});
    const Pattern divided = MakePattern(big.st, settings);
    ASSERT_TRUE(divided.divided);
    ASSERT_TRUE(std::any_of(divided.plates.front().marks.begin(), divided.plates.front().marks.end(),
                            [](const Mark& m) { return m.kind == MarkKind::MatchMark; }));
    ExpectMarkNumbersWholeBesideTheirLines(divided.plates.front(), LayOutTemplate(divided, Paper::A3));
}

// The check square, where a tile has one, is whole on the tile outside its overlap strips and
// covers no part of the pattern, no name and no point.
TEST_P(Layout, CheckSquaresCoverNothing) {
    ASSERT_EQ(layout_.squares.size(), layout_.tiles.size());
    int squares = 0;
    for (std::size_t i = 0; i < layout_.tiles.size(); ++i) {
        if (!layout_.squares[i]) continue;
        ++squares;
        const PlaneBox& sq = *layout_.squares[i];
        const TileIndex t = layout_.tiles[i];
        EXPECT_NEAR(sq.Width(), kCheckSquareMm, 1e-9);
        EXPECT_NEAR(sq.Height(), kCheckSquareMm, 1e-9);
        EXPECT_TRUE(Within(Grow(layout_.plan.TileWindow(t.row, t.column), -kTileOverlapMm), sq))
            << "tile " << t.row << "," << t.column;
        EXPECT_FALSE(HoldsPattern(Grow(sq, 1))) << "tile " << t.row << "," << t.column;
        for (const PlacedLabel& l : layout_.labels) {
            EXPECT_FALSE(Overlapping(sq, l.box)) << l.name;
            EXPECT_FALSE(In(Grow(sq, 1), l.point)) << l.name;
        }
    }
    EXPECT_GT(squares, 0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The PDF holds the overview and exactly the printed tiles (the pieces of few pages; the 5 m
// piece on sheets renders for seconds).
class LayoutPdf : public Layout {};
TEST_P(LayoutPdf, HasTheOverviewAndThePrintedTiles) {
    const QByteArray pdf = TemplatePdfBytes(s_.pattern, GetParam().paper);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(CountPages(pdf),
              1 + static_cast<int>(FlowReport(s_.pattern, GetParam().paper).pages.size() + layout_.tiles.size()));
}
INSTANTIATE_TEST_SUITE_P(Pieces, LayoutPdf, ::testing::ValuesIn(kLayoutCases, kLayoutCases + 5),
                         [](const auto& p) { return std::string(p.param.name); });

// The 5 m piece on A4: many of its grid's tiles hold nothing and are left out, and what is left
// is still more than kManySheets (the window asks before writing it).
TEST(BigPiece, OnA4LeavesOutItsEmptyTiles) {
    const Inputs s = Calculated(kBig);
    const TemplateLayout layout = LayOutTemplate(s.pattern, Paper::A4);
    EXPECT_LT(layout.tiles.size() + 50, static_cast<std::size_t>(layout.plan.TileCount()));
    EXPECT_GT(TemplatePageCount(s.pattern, Paper::A4), kManySheets);
}

// Page sizes in PDF points, in page order.
std::vector<std::pair<double, double>> MediaBoxes(const QByteArray& pdf) {
    std::vector<std::pair<double, double>> sides;
    const std::string text = pdf.toStdString();
    const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it)
        sides.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sides;
}

// On a roll the default piece (1070 x 469 mm as cut) lies across it turned a quarter, on one
// page as wide as the roll and as long as the pattern with its margins; the overview is as
// wide as the roll too. Qt writes page sides in whole points (0.35 mm).
TEST(Roll, OnePageOfThePatternsOwnSizeAcrossTheRoll) {
    const Inputs s = Calculated(kDefault);
    for (const Paper paper : {Paper::Roll914, Paper::Roll1067}) {
        const TilePlan plan = PlanTiles(s.pattern, paper);
        EXPECT_TRUE(plan.rotated);
        EXPECT_EQ(plan.TileCount(), 1);
        const double length = s.pattern.cutSize.width + 2 * 15 + 2 * kPageMarginMm + kLabelBandMm;
        const auto sides = MediaBoxes(TemplatePdfBytes(s.pattern, paper));
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_NEAR(sides[0].first, MmToPdfPoints(RollWidthMm(paper)), 0.5);
        EXPECT_NEAR(sides[1].first, MmToPdfPoints(RollWidthMm(paper)), 0.5);
        EXPECT_NEAR(sides[1].second, MmToPdfPoints(length), 0.5);
    }
}

// The tiling plans on cut sheets of the sizes the PDF's pages are written in: each tile's
// page is the plan's page, the overview the sheet turned landscape.
TEST(Sheets, TilePagesAreThePlansPages) {
    const Inputs s = Calculated(kDefault);
    for (const Paper paper : {Paper::A4, Paper::A3}) {
        const TilePlan plan = PlanTiles(s.pattern, paper);
        const auto sides = MediaBoxes(TemplatePdfBytes(s.pattern, paper));
        ASSERT_EQ(static_cast<int>(sides.size()), TemplatePageCount(s.pattern, paper));
        // The overview and its report pages, landscape; then the tiles.
        const std::size_t overview = 1 + FlowReport(s.pattern, paper).pages.size();
        for (std::size_t i = 0; i < overview; ++i) {
            EXPECT_NEAR(sides[i].first, MmToPdfPoints(SheetSizeMm(paper).height), 0.5) << "page " << i + 1;
            EXPECT_NEAR(sides[i].second, MmToPdfPoints(SheetSizeMm(paper).width), 0.5) << "page " << i + 1;
        }
        for (std::size_t i = overview; i < sides.size(); ++i) {
            EXPECT_NEAR(sides[i].first, MmToPdfPoints(plan.pageWidth), 0.5) << "page " << i + 1;
            EXPECT_NEAR(sides[i].second, MmToPdfPoints(plan.pageHeight), 0.5) << "page " << i + 1;
        }
    }
}

// The 5 m piece is longer than a PDF page may be: it goes on pages of at most kRollMaxPageMm
// along the roll, in as few strips across it as its turn allows.
TEST(Roll, LongPatternsGoOnSeveralPagesNoLongerThanAPdfPageMayBe) {
    const Inputs s = Calculated(kBig);
    const TilePlan plan = PlanTiles(s.pattern, Paper::Roll1067);
    EXPECT_LE(plan.pageHeight, kRollMaxPageMm);
    const PlaneSize cut = s.pattern.cutSize;
    const double across = std::min(cut.width, cut.height) + 30;
    EXPECT_EQ(plan.columns, static_cast<int>(std::ceil((across - kTileOverlapMm) /
                                                        (RollWidthMm(Paper::Roll1067) - 2 * kPageMarginMm - kTileOverlapMm))));
}

TEST(Paper, NamesOfTheCommandLine) {
    EXPECT_EQ(PaperFromName("A4"), Paper::A4);
    EXPECT_EQ(PaperFromName("A3"), Paper::A3);
    EXPECT_EQ(PaperFromName("roll610"), Paper::Roll610);
    EXPECT_EQ(PaperFromName("roll914"), Paper::Roll914);
    EXPECT_EQ(PaperFromName("roll1067"), Paper::Roll1067);
    EXPECT_EQ(PaperFromName("a4"), std::nullopt);
    EXPECT_EQ(PaperFromName("roll600"), std::nullopt);
    EXPECT_EQ(RollWidthMm(Paper::A3), 0);
}

// The number at `at` of Ghostscript's text, read as C reads it whatever the locale (Qt sets the
// process's locale from the environment, and a comma locale would stop std::stod at the point).
double FontSize(const std::string& text, std::size_t at) {
    double value = 0;
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

// Every text of the overview and of the report's own pages is set at 2.5 mm cap height or more
// (an em of 3.5 mm, 9.92 pt), read back from the PDF by Ghostscript: the S 3 piece nested on
// 1000 x 2000 sheets, 24 plates, on A3 and on a roll. Its report once went onto the overview in
// lines 0.64 mm apart.
TEST(Overview, NoTextBelowTheSmallestOnPaper) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    Inputs s = Calculated(Piece{3, 1000, 2000, 800, 25, 100});
    FabricationSettings settings;
    settings.sheet = StockSheet{1000, 2000};
    s.pattern = MakePattern(s.st, settings);
    ASSERT_GT(s.pattern.plates.size(), 10u);
    const fs::path dir = UniqueTempPath("zem_sheet_smallest_");
    fs::create_directories(dir);
    for (const Paper paper : {Paper::A3, Paper::Roll1067}) {
        const ReportFlow flow = FlowReport(s.pattern, paper);
        EXPECT_FALSE(flow.pages.empty()) << PaperName(paper);  // the plate rows need pages of their own
        const fs::path pdf = dir / "template.pdf", xml = dir / "text.xml";
        const QByteArray bytes = TemplatePdfBytes(s.pattern, paper);
        ASSERT_TRUE(
            WriteFileAtomically(pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).ok);
        const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -dTextFormat=0 -dFirstPage=1 "
                                    "-dLastPage=" + std::to_string(1 + flow.pages.size()) + " -sOutputFile=" +
                                    xml.string() + " " + pdf.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(xml);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int spans = 0;
        double smallest = 1e9;
        for (std::size_t at = text.find("size=\""); at != std::string::npos; at = text.find("size=\"", at + 6)) {
            smallest = std::min(smallest, FontSize(text, at + 6));
            ++spans;
        }
        EXPECT_GT(spans, 100) << PaperName(paper);
        EXPECT_GE(smallest, kSmallestTextMm * kEmPerCapHeight * 72 / 25.4 - 0.05) << PaperName(paper);
    }
    // A plate's first tile and its forming page on A4, where the header of a tile and the title
    // and legend of a forming page were set at 2.2 and 1.7 mm to fit the width.
    settings.sheet = StockSheet{1500, 3000};
    settings.joints = 2;
    settings.strakes = 1;
    PatternOptions options;
    options.bendAngleDeg = 3;
    const Pattern two = MakePattern(s.st, settings, options);
    const QByteArray bytes = TemplatePdfBytes(two, Paper::A4);
    const fs::path pdf = dir / "plates.pdf", xml = dir / "plates.xml";
    ASSERT_TRUE(WriteFileAtomically(pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).ok);
    const int pages = TemplatePageCount(two, Paper::A4);
    const int firstTile = 2 + static_cast<int>(FlowReport(two, Paper::A4).pages.size());
    for (const int page : {firstTile, pages}) {
        const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -dTextFormat=0 -dFirstPage=" +
                                    std::to_string(page) + " -dLastPage=" + std::to_string(page) + " -sOutputFile=" +
                                    xml.string() + " " + pdf.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(xml);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        double smallest = 1e9;
        for (std::size_t at = text.find("size=\""); at != std::string::npos; at = text.find("size=\"", at + 6))
            smallest = std::min(smallest, FontSize(text, at + 6));
        EXPECT_LT(smallest, 1e9) << "page " << page;
        EXPECT_GE(smallest, kSmallestTextMm * kEmPerCapHeight * 72 / 25.4 - 0.05) << "page " << page;
    }
    fs::remove_all(dir);
}

// The overview gives the pattern's own sizes beside the 12-division B1 x B2 (639.80 x 438.29 for
// the H 100 piece): 641.24 x 442.09 as cut, and the blank to order, the cut size rounded up to
// whole millimetres, 642 x 443. Page 1's text is read back by Ghostscript; its Cyrillic comes
// out unreadable (the embedded font has no Unicode map), so the figures alone are looked for.
TEST(Overview, GivesThePatternsCutSizeAndBlank) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    const Inputs s = Calculated(100);
    // H 100 is cut from its developable development.
    EXPECT_NEAR(s.pattern.cutSize.width, 641.07, 0.005);
    EXPECT_NEAR(s.pattern.cutSize.height, 442.13, 0.005);
    EXPECT_EQ(s.pattern.blankSize.width, 642);
    EXPECT_EQ(s.pattern.blankSize.height, 443);
    const fs::path dir = UniqueTempPath("zem_sheet_overview_");
    fs::create_directories(dir);
    const fs::path pdf = dir / "template.pdf";
    const fs::path txt = dir / "page1.txt";
    const QByteArray bytes = TemplatePdfBytes(s.pattern, Paper::A4);
    ASSERT_TRUE(WriteFileAtomically(pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).ok);
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -dFirstPage=1 -dLastPage=1 -sOutputFile=" +
                                txt.string() + " " + pdf.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(txt);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* figure : {"639.80", "438.29", "641.07", "442.13", "642.00", "443.00"})
        EXPECT_NE(text.find(figure), std::string::npos) << figure << " missing from\n" << text;
    // The table of bend angles, its first row the angle between lines 1 and 2.
    ASSERT_FALSE(s.pattern.developable.bendAngles.empty());
    const std::string first = FormatFixed(s.pattern.developable.bendAngles.front().degrees, 9, 2);
    EXPECT_NE(first, "0.00");
    EXPECT_NE(text.find(first), std::string::npos) << first << " missing from\n" << text;
    fs::remove_all(dir);
}

TEST(CheckSquare, HundredMillimetresInPdfPoints) {
    EXPECT_NEAR(MmToPdfPoints(kCheckSquareMm), 283.4646, 0.0001);
    EXPECT_NEAR(MmToPdfDevice(kCheckSquareMm), 4724.4094, 0.0001);
}

// The square as printed: page 2 rendered by Ghostscript at 508 dpi (20 pixels per mm), the
// blue pixels measured. Their extent is the side plus one pen width (0.2 mm).
TEST(CheckSquare, MeasuresHundredMillimetresOnTheRenderedPage) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    const Inputs s = Calculated(300);
    const fs::path dir = UniqueTempPath("zem_sheet_square_");
    fs::create_directories(dir);
    const fs::path pdf = dir / "template.pdf";
    const fs::path png = dir / "page.png";
    const QByteArray bytes = TemplatePdfBytes(s.pattern, Paper::A4);
    ASSERT_TRUE(WriteFileAtomically(pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).ok);
    // The overview, and the first tile after the report's own pages.
    for (int page : {1, 2 + static_cast<int>(FlowReport(s.pattern, Paper::A4).pages.size())}) {
        const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r508 -dFirstPage=" +
                                    std::to_string(page) + " -dLastPage=" + std::to_string(page) +
                                    " -sOutputFile=" + png.string() + " " + pdf.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull());
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                if (qBlue(c) > 200 && qRed(c) < 100 && qGreen(c) < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0) << "no check square on page " << page;
        const double pixelsPerMm = 508 / 25.4;
        EXPECT_NEAR((right - left + 1) / pixelsPerMm - 0.2, kCheckSquareMm, 0.1) << "page " << page;
        EXPECT_NEAR((bottom - top + 1) / pixelsPerMm - 0.2, kCheckSquareMm, 0.1) << "page " << page;
    }
    fs::remove_all(dir);
}

// Regression: a 10 m piece (one mistyped zero) asked for some tens of thousands of sheets and
// kept the program busy for minutes; it is refused at once.
TEST(TemplatePdf, APieceOfTooManySheetsIsRefused) {
    Inputs s;
    s.st.S = 0.5;
    s.st.Dv = 1e4;
    s.st.Dn = 2e4;
    s.st.H = 1e4;
    s.st.Alfa = 15 * std::numbers::pi / 180;
    s.st.E = 20;
    NoDisplay none;
    OpredTipaRazv(s.st, none);
    s.pattern = MakePattern(s.st);
    ASSERT_GT(PlanTiles(s.pattern, Paper::A3).TileCount(), kMaxTemplateSheets);
    const auto start = std::chrono::steady_clock::now();
    try {
        TemplatePdfBytes(s.pattern, Paper::A3);
        ADD_FAILURE() << "no refusal";
    } catch (const OutputError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 1000 are made"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A divided pattern: after the overview each plate is tiled in turn and followed by its forming
// page, so the pages are the overview, every plate's own printed tiles and one page per plate.
TEST(TemplatePdf, PlateByPlate) {
    Inputs s = Calculated(Piece{3, 1000, 2000, 800, 25, 100});
    FabricationSettings settings;
    settings.allowanceJointStart = 10;
    settings.sheet = StockSheet{1500, 3000};
    s.pattern = MakePattern(s.st, settings);
    ASSERT_EQ(s.pattern.plates.size(), 2u);
    int tiles = 0;
    for (const Plate& plate : s.pattern.plates) {
        Pattern one = s.pattern;
        one.plates = {plate};
        tiles += static_cast<int>(LayOutTemplate(one, Paper::A3).tiles.size());
    }
    // Each plate has tiles of its own: more than the first plate alone.
    EXPECT_GT(tiles, static_cast<int>(LayOutTemplate(s.pattern, Paper::A3).tiles.size()));
    const int pages = 1 + static_cast<int>(FlowReport(s.pattern, Paper::A3).pages.size()) + tiles +
                      static_cast<int>(s.pattern.plates.size());
    EXPECT_EQ(TemplatePageCount(s.pattern, Paper::A3), pages);
    const QByteArray bytes = TemplatePdfBytes(s.pattern, Paper::A3);
    EXPECT_EQ(CountPages(bytes), pages);
    // Each plate's tiles carry its bend lines.
    for (const Plate& plate : s.pattern.plates)
        EXPECT_TRUE(std::any_of(plate.marks.begin(), plate.marks.end(),
                                [](const Mark& m) { return m.kind == MarkKind::BendLine; }))
            << plate.name;
}

}  // namespace
}  // namespace zem

int main(int argc, char** argv) {
    // Fonts need a QGuiApplication; the template never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

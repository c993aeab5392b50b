// The full-size paper template.
#include "sheet/template.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>

#include "calc/calculation.h"
#include "output/atomic_file.h"
#include "output/output_error.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

struct Inputs {
    CalcState st;
    Pattern pattern;
};

Inputs Calculated(double h) {
    Inputs s;
    s.st.S = 0.5;
    s.st.Dv = 200;
    s.st.Dn = 400;
    s.st.H = h;
    s.st.Alfa = 15 * std::numbers::pi / 180;
    s.st.E = 20;
    NoDisplay none;
    OpredTipaRazv(s.st, none);
    s.pattern = MakePattern(s.st);
    return s;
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
    int pages;  // the overview and the tiles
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
    EXPECT_EQ(TemplatePageCount(s.pattern, GetParam().paper), GetParam().pages);
    const QByteArray pdf = TemplatePdfBytes(s.pattern, GetParam().paper);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(CountPages(pdf), GetParam().pages);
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

TEST(CheckSquare, HundredMillimetresInPdfPoints) {
    EXPECT_NEAR(MmToPdfPoints(kCheckSquareMm), 283.4646, 0.0001);
    EXPECT_NEAR(MmToPdfDevice(kCheckSquareMm), 4724.4094, 0.0001);
}

// The square as printed: page 2 rendered by Ghostscript at 508 dpi (20 pixels per mm), the
// blue pixels measured. Their extent is the side plus one pen width (0.2 mm).
TEST(CheckSquare, MeasuresHundredMillimetresOnTheRenderedPage) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript is not installed";
    const Inputs s = Calculated(300);
    // Named for this run: other builds on the machine run the same test at the same time.
    const fs::path dir = fs::temp_directory_path() / ("zem_sheet_square_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path pdf = dir / "template.pdf";
    const fs::path png = dir / "page.png";
    const QByteArray bytes = TemplatePdfBytes(s.pattern, Paper::A4);
    ASSERT_TRUE(WriteFileAtomically(pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).ok);
    for (int page : {1, 2}) {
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

}  // namespace
}  // namespace zem

int main(int argc, char** argv) {
    // Fonts need a QGuiApplication; the template never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

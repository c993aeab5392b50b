// The command-line program end to end: its texts, its JSON, its script file and its exit
// codes, run as a user runs it, in a temporary working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <regex>
#include <string>
#include <vector>

#include "output/messages.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("vokrazv-test-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void WriteSettings(const std::string& bytes) {
        std::ofstream(dir_ / "Vok_ini.txt", std::ios::binary) << bytes;
    }

    // prefix goes before the program (a shell command, or one that runs it), stdout where
    // standard output goes.
    RunResult Run(const std::string& args, const std::string& prefix = "", const std::string& outTarget = "out.txt") {
        const std::string cmd = "cd '" + dir_.string() + "' && " + prefix + " '" ZEM_VOKRAZV "' " + args +
                                " > " + outTarget + " 2> err.txt";
        const int raw = std::system(cmd.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir_ / "out.txt");
        r.err = ReadAll(dir_ / "err.txt");
        return r;
    }

    fs::path dir_;
};

// Runs of the big pieces, labelled slow.
class CliSlow : public CliTest {};

TEST_F(CliTest, DefaultInputsPrintTheWindowTexts) {
    const RunResult r = Run("");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Development type: 1\n"
              "B1: 1062.79\n"
              "B2: 466.00\n"
              "\n"
              "Заготовка: площадь 0.495 кв. м;\n"
              "вес (кг): стальная - 1.944; алюминиевая - 0.671;\n"
              "медная - 2.179.\n"
              "Развертка: площадь 0.316 кв. м;\n"
              "вес (кг): стальная - 1.239; алюминиевая - 0.428;\n"
              "медная - 1.389.\n"
              "\n"
              "LL1= 372.66;     LL2= 378.10;\n"
              "LL3= 368.41;     LL4= 371.09;\n"
              "LL5= 356.90;     LL6= 358.30;\n"
              "LL7= 341.40;     LL8= 343.37;\n"
              "LL9= 326.22;     LL10= 330.27;\n"
              "LL11= 315.32;     LL12= 322.26;\n"
              "LL13= 311.38;\n"
              "A_A1 =51.63;     _0_1 =103.40.\n");
}

TEST_F(CliTest, JsonWithScriptReproducesTheWorkedExample) {
    WriteSettings("15359\r\n");
    const RunResult r = Run("--json --scr");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"DevType\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"LabelB1\": \"1062.79\""), std::string::npos);
    EXPECT_NE(r.out.find("\"ScriptFileName\": \"400x200x300x15x0.5x20.scr\""), std::string::npos);
    EXPECT_NE(r.out.find("\"LabelSpravka1\": \"LL1= 372.66;     LL2= 378.10;\\rLL3="), std::string::npos);
    // Alfa is reported as the state holds it: radians.
    EXPECT_NE(r.out.find("\"Alfa\": 0.2617993877991494"), std::string::npos);

    const std::string script = ReadAll(dir_ / "400x200x300x15x0.5x20.scr");
    std::istringstream lines(script);
    std::string line;
    int count = 0;
    std::string first, tenth, last;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty()) << "line " << count + 1 << " lacks its CR";
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        ++count;
        if (count == 1) first = line;
        if (count == 10) tenth = line;
        last = line;
    }
    EXPECT_EQ(count, 50);
    EXPECT_EQ(first, "_osmode");
    EXPECT_EQ(tenth, "0,372.6581");
    EXPECT_EQ(last, "15359");
}

TEST_F(CliTest, JsonOfAFailedCalculationKeepsTheReachedValuesOnly) {
    // A very thin upper section over a wide, very low base: the triangulation's circles miss.
    const RunResult r = Run("--json --S 0.1 --Dv 1.1 --Dn 4000 --H 0.2 --Alfa 30 --E 0");
    ASSERT_EQ(r.status, 4) << r.out << r.err;
    EXPECT_EQ(r.err, "Invalid floating point operation.\n");
    EXPECT_NE(r.out.find("\"error\": \"Invalid floating point operation\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"LL\": ["), std::string::npos);
    EXPECT_EQ(r.out.find("\"DevType\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"LabelSpravka\""), std::string::npos);
}

struct RejectCase {
    const char* name;
    const char* args;
    int status;
    const char* err;
};

class CliRejects : public CliTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(CliRejects, WithTheWindowsMessageAndStatus) {
    const RejectCase& c = GetParam();
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRejects,
    ::testing::Values(
        RejectCase{"ThinSheet", "--S 0.09", 2, "Толщина материала \nдолжна быть не менее 0.1 мм!\n"},
        RejectCase{"NotANumber", "--Dn 1.2.3", 2, "'1.2.3' is not a valid floating point value.\n"},
        RejectCase{"EmptyText", "--H ''", 2, "'' is not a valid floating point value.\n"},
        RejectCase{"HugeValue", "--Dn 1e400", 2, "Floating point overflow.\n"},
        RejectCase{"Offset", "--E 104", 2, "Необходимо уменьшить\nсмещение центров сечений!\n"},
        RejectCase{"ScriptWithoutSettings", "--scr", 3,
                   "Не найден файл Vok_ini.txt!\nЕще раз прочтите пункт 4\nописания работы программы.\n"},
        // Plate settings: each checked before anything is calculated or written.
        // A value that is not a number, or out of its range, of any setting: exit 2 (once 1 for
        // the bend-line settings, 2 for the plate settings).
        RejectCase{"BendStepBelowATenth", "--bend-step 0.05", 2,
                   "vokrazv: --bend-step takes a number of degrees of at least 0.1, not '0.05'\n"},
        RejectCase{"BendStepNotANumber", "--bend-step 10deg", 2,
                   "vokrazv: --bend-step takes a number of degrees of at least 0.1, not '10deg'\n"},
        RejectCase{"BendStepCommaDecimal", "--bend-step 7,5", 2,
                   "vokrazv: --bend-step takes a number of degrees of at least 0.1, not '7,5'\n"},
        RejectCase{"BendAngleBelowATenth", "--bend-angle 0", 2,
                   "vokrazv: --bend-angle takes a number of degrees of at least 0.1, not '0'\n"},
        RejectCase{"BendAngleNotANumber", "--bend-angle 3°", 2,
                   "vokrazv: --bend-angle takes a number of degrees of at least 0.1, not '3°'\n"},
        RejectCase{"KerfTooWide", "--dxf p.dxf --kerf 11", 2, "vokrazv: the kerf must be from 0 to 10 mm.\n"},
        RejectCase{"KerfNotANumber", "--kerf abc", 2,
                   "vokrazv: --kerf takes a number (point as the decimal mark), not 'abc'\n"},
        RejectCase{"KerfWithDecimalComma", "--kerf 1,5", 2,
                   "vokrazv: --kerf takes a number (point as the decimal mark), not '1,5'\n"},
        RejectCase{"AllowanceBeyondAPart", "--allowance-lower 250", 2,
                   "vokrazv: the allowance on the lower edge must be from -200 to 200 mm.\n"},
        RejectCase{"JointAllowanceOfThreeSides", "--allowance-joint 1,2,3", 2,
                   "vokrazv: --allowance-joint takes one or two numbers (A or A,B), not '1,2,3'\n"},
        RejectCase{"SeamAngleBeyondATurn", "--seam-angle 400", 2,
                   "vokrazv: the seam angle must be from -360 to 360 degrees.\n"},
        RejectCase{"TwentyFivePlatesAround", "--plates 25", 2,
                   "vokrazv: the number of plates around must be from 1 to 24.\n"},
        RejectCase{"PlatesOfTwoStrakesForThree", "--plates 6,4 --strakes 3", 2,
                   "vokrazv: the plates are given for 2 strakes but 3 strakes are asked for.\n"},
        RejectCase{"HalfAPlateInAStrake", "--plates 6,4.5", 2,
                   "vokrazv: --plates takes a whole number or one per strake (N,N,...), not '6,4.5'\n"},
        RejectCase{"StrakeHeightNotANumber", "--strake-heights 100,x", 2,
                   "vokrazv: --strake-heights takes a number (point as the decimal mark), not 'x'\n"},
        RejectCase{"HalfAPlate", "--plates 1.5", 2, "vokrazv: --plates takes a whole number, not '1.5'\n"},
        RejectCase{"PlatesAndJoints", "--plates 2 --joints 90", 2,
                   "vokrazv: give either the number of plates around or the joint angles, not both.\n"},
        RejectCase{"JointsTooClose", "--joints 90,90.5", 2,
                   "vokrazv: joints must lie at least 1 degree apart and from the seam.\n"},
        RejectCase{"NineStrakes", "--strakes 9", 2, "vokrazv: the number of strakes must be from 1 to 8.\n"},
        RejectCase{"NegativeSteelPrice", "--price-steel -1", 2, "vokrazv: a price must be from 0 to 1000000.\n"},
        RejectCase{"NoTimeForTheChoice", "--sheet 1000x2000 --choice-seconds 0", 2,
                   "vokrazv: the time for the choice of a division must be more than 0 and at most 3600 s.\n"},
        RejectCase{"NoPieces", "--sheet 1000x2000 --quantity 0", 2,
                   "vokrazv: the quantity must be a whole number from 1 to 999.\n"},
        RejectCase{"ASeriesNotAnOrder", "--sheet 1000x2000 --quantity 1000", 2,
                   "vokrazv: the quantity must be a whole number from 1 to 999.\n"},
        RejectCase{"HalfAPiece", "--sheet 1000x2000 --quantity 2.5", 2,
                   "vokrazv: --quantity takes a whole number, not '2.5'\n"},
        RejectCase{"PiecesWithoutASheet", "--dxf p.dxf --quantity 2", 2,
                   "vokrazv: a quantity above 1 is nested on stock sheets: give a sheet.\n"},
        RejectCase{"WeldPriceNotANumber", "--price-weld cheap", 2,
                   "vokrazv: --price-weld takes a number (point as the decimal mark), not 'cheap'\n"},
        RejectCase{"JointsInLineAcrossStrakes", "--joints 120,240 --strakes 2 --dxf p.dxf", 2,
                   "vokrazv: joints of strakes 1 and 2 lie 0.0 mm apart along their seam, less than the offset of "
                   "100.0 mm: give one of them fewer or more plates, or allow it with an offset of 0.\n"},
        RejectCase{"SheetWithoutHeight", "--sheet 1500", 2,
                   "vokrazv: --sheet takes the sheet's size in mm as WxH (1000x2000, 1250x2500, 1500x3000, "
                   "2000x6000 or your own), not '1500'\n"},
        RejectCase{"GapEatsTheSheet", "--sheet 1500x3000 --sheet-gap 800", 2,
                   "vokrazv: the gap from the sheet's edges leaves nothing of the sheet.\n"},
        RejectCase{"PlateNarrowerThanItsJoints", "--dxf p.dxf --plates 8 --allowance-joint 100,100", 2,
                   "vokrazv: 8 plates around make a plate 85.7 mm wide, not wider than its joint allowances and "
                   "kerf (200.0 mm)\n"}),
    [](const ::testing::TestParamInfo<RejectCase>& p) { return std::string(p.param.name); });

TEST_F(CliTest, ShopFloorFilesAndTheAccuracyReport) {
    const RunResult r = Run("--accuracy --dxf pattern.dxf --csv points.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    // The 12-division lower edge of the default piece is about 14 mm short of pi x 399.5.
    EXPECT_NE(r.out.find("короче на 14.29 мм"), std::string::npos) << r.out;
    EXPECT_NE(ReadAll(dir_ / "pattern.dxf").find("CUT"), std::string::npos);
    const std::string csv = ReadAll(dir_ / "points.csv");
    int rows = 0;
    for (std::size_t pos = 0; (pos = csv.find("\r\n", pos)) != std::string::npos; pos += 2) ++rows;
    EXPECT_EQ(rows, 2 + 26);  // two header lines, the 26 division points
}

TEST_F(CliTest, JsonCarriesTheRefinedReport) {
    const RunResult r = Run("--json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"Refined\": {\n    \"N\": 180,\n    \"GoalMet\": true,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"LargestShiftPoint\": \"6\""), std::string::npos);
    EXPECT_NE(r.out.find("\"OutlineTolerance\": 0.05,"), std::string::npos);
    EXPECT_NE(r.out.find("\"BlankToOrderWidth\": 1071,\n    \"BlankToOrderHeight\": 469\n  }"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Developable\": {\n    \"Smooth\": true,\n    \"CutFrom\": \"developable\","),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"BendAngles\": [\n      {\"From\": \"Г1\", \"To\": \"Г2\", \"Degrees\": 28.83"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"FoldOver\""), std::string::npos);
}

// The piece of the fold-over report: B1 -203.30, a negative blank area. Only its 12-division
// marking-out pattern folds over itself; the pattern that is cut is sound, so every output is
// made, with the warning about the 12 divisions. The same for a random piece whose 12-division
// outline crosses itself, and for a flat wide piece that wraps past a full turn by 12 divisions.
constexpr const char* kFoldOverPiece = "--S 0.5 --Dv 10 --Dn 400 --H 5 --Alfa 0 --E -190";
constexpr const char* kFoldOverWarning =
    "vokrazv: warning: the 12-division pattern folds over itself (its width B1 is not positive)\n";

TEST_F(CliTest, TwelveDivisionFoldOverStillGetsTheShopOutputsOfTheCutPattern) {
    WriteSettings("15359");
    for (const char* shop : {"--dxf f.dxf", "--csv f.csv", "--accuracy", "--scr --json --dxf f.dxf"}) {
        const RunResult r = Run(std::string(kFoldOverPiece) + " " + shop);
        EXPECT_EQ(r.status, 0) << shop << r.err;
        EXPECT_EQ(r.err, kFoldOverWarning) << shop;
    }
    EXPECT_TRUE(fs::exists(dir_ / "f.dxf"));
    EXPECT_TRUE(fs::exists(dir_ / "f.csv"));
    const RunResult plain = Run(std::string(kFoldOverPiece) + " --scr --json");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, kFoldOverWarning);
    EXPECT_NE(plain.out.find("\"B1\": -203.30"), std::string::npos);
    EXPECT_NE(plain.out.find("\"FoldOver\": \"its width B1 is not positive\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "400x10x5x0x0.5x-190.scr"));

    for (const char* piece : {"--S 3.403 --Dv 69.521 --Dn 357.561 --H 470.517 --Alfa -44.238 --E 37.5",
                              "--S 0.5 --Dv 200 --Dn 5000 --H 100 --Alfa 90 --E 20"}) {
        const RunResult r = Run(std::string(piece) + " --dxf g.dxf");
        EXPECT_EQ(r.status, 0) << piece << r.err;
        EXPECT_EQ(r.err.rfind("vokrazv: warning: the 12-division pattern folds over itself (its outline crosses itself)\n", 0),
                  0u) << r.err;
        EXPECT_TRUE(fs::exists(dir_ / "g.dxf")) << piece;
        fs::remove(dir_ / "g.dxf");
    }
}

// No smooth developable band (Alfa 70 at H 300): the files hold the equal-angle pattern and the
// run says so, with its roll check; the texts and the report alone say nothing on stderr.
TEST_F(CliTest, NoSmoothBandSaysSoWhenFilesAreWritten) {
    const RunResult saved = Run("--Alfa 70 --dxf p.dxf --csv p.csv");
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.err.rfind("vokrazv: note: no smooth developable surface joins the two sections", 0), 0u)
        << saved.err;
    EXPECT_NE(saved.err.find("its own bend lines cross, so it cannot be rolled at all.\n"),
              std::string::npos) << saved.err;
    EXPECT_NE(ReadAll(dir_ / "p.csv").find("# Refined equal-angle development (no developable band)"),
              std::string::npos);
    const RunResult report = Run("--Alfa 70 --accuracy");
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, "");
    EXPECT_NE(report.out.find("Гладкой развертываемой поверхности между окружностями нет"), std::string::npos);
    const RunResult smooth = Run("--dxf q.dxf");
    EXPECT_EQ(smooth.err, "");
    const RunResult json = Run("--Alfa 70 --json");
    EXPECT_NE(json.out.find("\"Developable\": {\n    \"Smooth\": false,\n    \"CutFrom\": \"equal-angle refined "
                            "(fallback)\",\n    \"CutRollMiss\": 172.3"),
              std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("BendAngles"), std::string::npos);
}

// --bend-step adds bend lines to the DXF's MARK layer: every 10 degrees, 35 lines with 0..11's.
TEST_F(CliTest, BendStepAddsBendLines) {
    const RunResult r = Run("--bend-step 10 --dxf -");
    ASSERT_EQ(r.status, 0) << r.err;
    int lines = 0;
    for (std::size_t pos = 0; (pos = r.out.find("\nLINE\n", pos)) != std::string::npos; ++pos) ++lines;
    EXPECT_EQ(lines, 35);
}

// --forming writes the plates' forming table; a pattern that is not divided has none to write.
TEST_F(CliTest, FormingTableOfThePlates) {
    const RunResult refused = Run("--forming -");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("this pattern is not divided; nothing was written"), std::string::npos) << refused.err;
    const RunResult r = Run("--plates 2 --bend-angle 5 --forming -");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("# Forming: bend lines of 2 plates, the surface turning at most 5 degrees between "
                                  "neighbours, mm and degrees\r\nplate,bend_line,")) << r.out;
    EXPECT_NE(r.out.find("\r\n1,Г1,"), std::string::npos);
    // Asked for without a turn per hit: laid for 3 degrees, and the drawing of the same run shows
    // the same lines. The named points alone gave one 18-19 degree hit per plate of the 5 m piece.
    const RunResult plain = Run("--S 5 --Dv 2500 --Dn 6000 --H 2000 --Alfa 25 --E 500 --plates 8 --strakes 4 "
                                "--forming f.csv --json");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string table = ReadAll(dir_ / "f.csv");
    EXPECT_TRUE(table.starts_with("# Forming: bend lines of 32 plates, the surface turning at most 3 degrees"))
        << table.substr(0, 120);
    double largest = 0;
    int rows = 0;
    for (std::size_t at = table.find("\r\n", table.find("radius_upper")); at + 2 < table.size();
         at = table.find("\r\n", at + 2)) {
        std::vector<std::string> cells;
        std::stringstream row(table.substr(at + 2, table.find("\r\n", at + 2) - at - 2));
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 10u);
        largest = std::max(largest, std::stod(cells[7]));
        ++rows;
    }
    EXPECT_GT(rows, 32 * 4);
    EXPECT_LE(largest, 3.0 + 1e-9);
    const RunResult json = Run("--plates 2 --bend-angle 5 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Forming\": [\n      {\"Plate\": 1, \"BendLine\": \"Г1\", \"Length\": "),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"TotalTurn\": "), std::string::npos);
}

// Points A and 0 coincide (LL1 = 0): the 12-division construction copes, the refined one
// cannot.
constexpr const char* kNoRefinedPiece = "--S 1 --Dv 30 --Dn 100 --H 29 --Alfa -90 --E -49.5";

TEST_F(CliTest, RefinedFailureDoesNotFailJsonOrTheScript) {
    WriteSettings("15359");
    const RunResult r = Run(std::string("--json --scr ") + kNoRefinedPiece);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"RefinedError\": \"Invalid floating point operation\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"Refined\":"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "100x30x29x-90x1x-49.5.scr"));
}

// The outputs that need the development fail with it, exit 4 and nothing written; that piece's
// 12-division pattern also folds over itself (B1 is not positive), which is only warned of.
TEST_F(CliTest, RefinedFailureFailsTheOutputsThatNeedIt) {
    const RunResult r = Run(std::string("--dxf p.dxf ") + kNoRefinedPiece);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "vokrazv: warning: the 12-division pattern folds over itself (its width B1 is not positive)\n"
                     "vokrazv: the refined development failed: Invalid floating point operation.\n");
    EXPECT_FALSE(fs::exists(dir_ / "p.dxf"));
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsReported) {
    const RunResult r = Run("--dxf no-such-folder/pattern.dxf");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("cannot write the DXF file no-such-folder/pattern.dxf: "), std::string::npos) << r.err;
}

struct UsageCase {
    const char* name;
    const char* args;
    const char* message;  // the first line on standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsage : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// Exit 1, the reason and the usage text, and nothing written.
TEST_P(CliUsage, IsAUsageError) {
    WriteSettings("15359");
    const RunResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string("vokrazv: ") + GetParam().message + "\n") << r.err;
    EXPECT_NE(r.err.find("Usage: vokrazv"), std::string::npos);
    EXPECT_EQ(r.out, "");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 3);  // Vok_ini.txt, out.txt, err.txt
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"UnknownOption", "--frobnicate", "unknown option '--frobnicate'"},
        UsageCase{"ValueMissingAtTheEnd", "--scr --S", "option '--S' needs a value"},
        UsageCase{"RegressionOptionTakenAsValue", "--S --json", "option '--S' needs a value"},
        UsageCase{"FileNameIsAnOption", "--dxf --scr", "option '--dxf' needs a value"},
        UsageCase{"EmptyFileName", "--csv ''", "option '--csv' needs a file name"},
        UsageCase{"PaperWithoutPdf", "--scr --paper A3", "--paper is for --pdf only"},
        UsageCase{"UnknownPaper", "--pdf t.pdf --paper A5",
                  "--paper takes A4, A3, roll610, roll914 or roll1067, not 'A5'"},
        UsageCase{"CsvOutlineWithoutCsv", "--csv-outline", "--csv-outline is for --csv only"},
        UsageCase{"CsvSemicolonWithoutCsv", "--scr --csv-semicolon",
                  "--csv-semicolon is for a table (--csv, --cut-list or --forming)"},
        UsageCase{"TwoOutputsToStandardOutput", "--dxf - --csv -",
                  "only one output can go to standard output ('-')"},
        UsageCase{"JsonAndStandardOutput", "--json --csv -",
                  "--json and an output to standard output ('-') cannot be combined"},
        UsageCase{"BendStepMissing", "--bend-step", "option '--bend-step' needs a value"},
        UsageCase{"FormingMissing", "--forming", "option '--forming' needs a value"},
        // Each option once: neither the first nor the last of two values wins.
        UsageCase{"SheetTwiceFirstTooBig", "--sheet 20001x100 --sheet 1500x3000", "option '--sheet' given twice"},
        UsageCase{"SheetTwiceFirstBad", "--sheet 1500x3000x5 --sheet 1500x3000", "option '--sheet' given twice"},
        UsageCase{"InputTwice", "--S 1 --scr --S 2", "option '--S' given twice"},
        UsageCase{"FlagTwice", "--json --json", "option '--json' given twice"},
        UsageCase{"HelpInBothSpellings", "-h --help", "option '--help' given twice"},
        UsageCase{"TwoOutputsUnderOneName", "--dxf p.out --csv ./p.out",
                  "--dxf and --csv name the same file './p.out'"},
        UsageCase{"MarkLayerWithoutSheetFiles", "--sheet 1000x2000 --dxf c.dxf --mark-layer MARK",
                  "--mark-layer is for --sheet-files only"},
        UsageCase{"MarkLayerIsTheCutLayer", "--sheet 1000x2000 --dxf c.dxf --sheet-files --mark-layer cut",
                  "--mark-layer takes a DXF layer name other than CUT, not 'cut': that is the layer of the cut contours"},
        UsageCase{"MarkLayerWithASlash", "--sheet 1000x2000 --dxf c.dxf --sheet-files --mark-layer a/b",
                  "--mark-layer takes a DXF layer name other than CUT, not 'a/b': a layer name cannot hold the "
                  "character '/'"},
        UsageCase{"MarkLayerEmpty", "--sheet 1000x2000 --dxf c.dxf --sheet-files --mark-layer ''",
                  "--mark-layer takes a DXF layer name other than CUT, not '': the name is empty"},
        UsageCase{"MarkLayerTooLong", "--sheet 1000x2000 --dxf c.dxf --sheet-files --mark-layer "
                  "abcdefghijklmnopqrstuvwxyz012345",
                  "--mark-layer takes a DXF layer name other than CUT, not 'abcdefghijklmnopqrstuvwxyz012345': the "
                  "name is longer than 31 characters"},
        UsageCase{"ReplaceSheetFilesWithoutSheetFiles", "--sheet 1000x2000 --dxf c.dxf --replace-sheet-files",
                  "--replace-sheet-files is for --sheet-files only"},
        // Names derived from others clash like any two outputs under one name.
        UsageCase{"CutListUnderASheetFilesName", "--sheet 1000x2000 --dxf c.dxf --sheet-files --cut-list c-01.dxf",
                  "--cut-list names 'c-01.dxf', a name of the sheet files of --dxf 'c.dxf' (--sheet-files)"},
        UsageCase{"CsvUnderASheetFilesNameOfAnotherCount", "--sheet 1000x2000 --dxf out/c.dxf --sheet-files --csv "
                  "./out/../out/c-117.dxf",
                  "--csv names './out/../out/c-117.dxf', a name of the sheet files of --dxf 'out/c.dxf' (--sheet-files)"},
        UsageCase{"DxfUnderTheScriptsName", "--scr --dxf 400x200x300x15x0.5x20.scr",
                  "--dxf names '400x200x300x15x0.5x20.scr', the file --scr writes the script to"},
        UsageCase{"CsvUnderTheScriptsNameThroughAFolder", "--scr --csv ./400x200x300x15x0.5x20.scr",
                  "--csv names './400x200x300x15x0.5x20.scr', the file --scr writes the script to"},
        UsageCase{"ScriptUnderASheetFilesName", "--scr --E -20 --sheet 1000x2000 --dxf 400x200x300x15x0.5x.scr "
                  "--sheet-files",
                  "--scr writes the script to '400x200x300x15x0.5x-20.scr', a name of the sheet files of --dxf "
                  "'400x200x300x15x0.5x.scr' (--sheet-files)"},
        UsageCase{"MarkLayerMissing", "--sheet 1000x2000 --dxf c.dxf --sheet-files --mark-layer",
                  "option '--mark-layer' needs a value"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

// Without a division the one that takes the fewest sheets is chosen, and the files have one cut
// contour per plate, the DXF one sheet outline per sheet besides.
TEST_F(CliTest, PlatesOnASheet) {
    const std::string piece = "--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 --sheet 1500x3000 ";
    RunResult r;
    r = Run(piece + "--allowance-joint 10 --dxf two.dxf --csv two.csv --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"Joints\": 2,\n    \"Strakes\": 1,\n    \"AllFit\": true"), std::string::npos) << r.out;
    const std::string dxf = ReadAll(dir_ / "two.dxf");
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = dxf.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(count("LWPOLYLINE"), 4u);
    EXPECT_EQ(count("LWPOLYLINE\n5\n"), count("AcDbEntity\n8\nCUT\n") + 2);
    EXPECT_EQ(count("AcDbEntity\n8\nCUT\n"), 2u);
    EXPECT_NE(r.out.find("\"Nesting\": {\n      \"PlateGap\": 5,\n      \"ChosenForSteel\": true,"), std::string::npos)
        << r.out;
    const std::string csv = ReadAll(dir_ / "two.csv");
    EXPECT_TRUE(csv.starts_with("# Plates: 2, cut outlines in cutting order as laid out, mm\r\nplate,index,x,y,name\r\n1,0,"))
        << csv.substr(0, 200);
    EXPECT_NE(csv.find("\r\n2,0,"), std::string::npos);
}

// One word for each thing a fitter counts: a plate is "деталь", a stock sheet "лист", a piece of
// an order "изделие". Every "<word> N из M" in the report and the drawing counts its own kind:
// plates of a piece, sheets bought, pieces ordered. A plate once called "лист 3 из 6" beside
// "Лист металла 2 из 4" read as a sheet number.
TEST_F(CliTest, EachThingCountedInItsOwnWord) {
    const RunResult r = Run("--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 --sheet 1500x3000 "
                            "--plates 3 --strakes 2 --quantity 2 --accuracy --dxf n.dxf");
    ASSERT_EQ(r.status, 0) << r.err;
    // The drawing is in Windows-1251, as AutoCAD reads it.
    const std::string dxf = zem::test::FromCp1251(ReadAll(dir_ / "n.dxf"));
    const std::regex sheetsBought("Раскрой на листах: (\\d+) лист");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, sheetsBought)) << r.out;
    const int sheets = std::stoi(m[1]);
    struct Counted {
        const char* word;  // the noun and what may stand between it and the number
        int of;            // what its "из M" must be
    };
    const Counted table[] = {{"деталь ", 6}, {"Лист металла ", sheets}, {"изделие ", 2}};
    for (const std::string& text : {r.out, dxf}) {
        const std::regex counted("(\\S+ (?:металла )?)(\\d+) из (\\d+)");
        int seen = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), counted); it != std::sregex_iterator(); ++it) {
            const std::string word = (*it)[1];
            const auto row = std::find_if(std::begin(table), std::end(table),
                                          [&](const Counted& c) { return word == c.word; });
            ASSERT_NE(row, std::end(table)) << "a count in no word of its own: " << it->str();
            EXPECT_EQ(std::stoi((*it)[3]), row->of) << it->str();
            EXPECT_LE(std::stoi((*it)[2]), row->of) << it->str();
            ++seen;
        }
        EXPECT_GE(seen, 12);  // every plate's name at least
    }
    // The plate rows of the report say "Деталь", the sheets "лист"; the plate's word never
    // names a sheet.
    EXPECT_EQ(r.out.find("Лист 1 ("), std::string::npos);
    EXPECT_NE(r.out.find("Деталь 1 ("), std::string::npos);
    EXPECT_EQ(r.out.find("деталь металла"), std::string::npos);
    EXPECT_EQ(dxf.find(" лист "), std::string::npos);
}

// An order of pieces alike: every plate named by its piece, all nested on shared sheets, the cut
// list of the whole order, and the JSON saying how many.
TEST_F(CliTest, QuantityNestsEveryPieceTogether) {
    const std::string duct = "--S 1 --Dv 150 --Dn 250 --H 200 --Alfa 30 --E 20 --sheet 1250x2500 ";
    const RunResult one = Run(duct + "--accuracy");
    ASSERT_EQ(one.status, 0) << one.err;
    const RunResult twelve = Run(duct + "--quantity 12 --accuracy --cut-list c.csv --dxf d.dxf --sheet-files");
    ASSERT_EQ(twelve.status, 0) << twelve.err;
    const RunResult json = Run(duct + "--quantity 12 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    // Twelve fittings of 0.15 m2 on the one sheet a single fitting takes.
    EXPECT_NE(one.out.find("Раскрой на листах: 1 лист "), std::string::npos) << one.out;
    EXPECT_NE(twelve.out.find("Раскрой на листах: 1 лист "), std::string::npos) << twelve.out;
    EXPECT_NE(twelve.out.find("изделий 12 шт., раскроены вместе"), std::string::npos);
    EXPECT_NE(json.out.find("\"Quantity\": 12"), std::string::npos);
    const std::string csv = ReadAll(dir_ / "c.csv");
    for (int q = 1; q <= 12; ++q)
        EXPECT_NE(csv.find(",Dn250 Dv150 H200 изделие " + std::to_string(q) + " из 12 деталь 1 из 1,"),
                  std::string::npos) << q;
    // The short mark in the drawing says the piece too: plate 1 of piece 12 is "250/150-12-01".
    const std::string drawing = ReadAll(dir_ / "d.dxf");
    for (int q = 1; q <= 12; ++q)
        EXPECT_NE(drawing.find("\n250/150-" + std::to_string(q) + "-01\n"), std::string::npos) << q;
    const std::string sheet = ReadAll(dir_ / "d-01.dxf");
    std::size_t contours = 0;
    for (std::size_t at = 0; (at = sheet.find("LWPOLYLINE", at)) != std::string::npos; ++at) ++contours;
    EXPECT_EQ(contours, 12u);
    EXPECT_FALSE(fs::exists(dir_ / "d-02.dxf"));
}

// Sheets on hand, from the command line and from a stock file: used before any is bought, and
// what is left written back as a stock file the next run reads; bad stock refused with its
// reason (a file's line by its number), nothing written.
TEST_F(CliTest, StockOnHandIsUsedFirstAndWhatIsLeftIsReadBack) {
    const std::string duct = "--S 1 --Dv 150 --Dn 250 --H 200 --Alfa 30 --E 20 --sheet 1250x2500 ";
    const RunResult first = Run(duct + "--stock 1000x2000:1,300x300:2 --quantity 3 --accuracy --dxf d.dxf "
                                       "--sheet-files --cut-list c.csv --remnants rack.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    // Three fittings on the stock sheet; nothing bought, the small sheets left in the rack.
    EXPECT_NE(first.out.find("Листы: 1 лист 1000 × 2000 мм со склада\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Металл к покупке: 0.000 м², 0.000 кг; со склада 2.000 м²"), std::string::npos);
    const std::string csv = ReadAll(dir_ / "c.csv");
    EXPECT_NE(csv.find("\r\nsheet_width,sheet_height,from_stock,sheets\r\n1000.000,2000.000,yes,1\r\n"),
              std::string::npos) << csv;
    const std::string drawing = zem::test::FromCp1251(ReadAll(dir_ / "d.dxf"));
    EXPECT_NE(drawing.find("Листов металла 1000 x 2000 мм со склада: 1, деталей: 3"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "d-01.dxf"));
    EXPECT_FALSE(fs::exists(dir_ / "d-02.dxf"));
    const std::string rack = ReadAll(dir_ / "rack.txt");
    ASSERT_TRUE(rack.starts_with("# Stock after this job")) << rack;
    EXPECT_NE(rack.find("\n300x300:2  # on hand, not used\n"), std::string::npos) << rack;
    EXPECT_NE(rack.find("x2000:1  # remnant of sheet 1, "), std::string::npos) << rack;  // a band along it

    // The next job reads the rack and writes it anew in its place.
    const RunResult next = Run(duct + "--stock-file rack.txt --accuracy --remnants rack.txt");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("Металл к покупке: 0.000 м², 0.000 кг; со склада"), std::string::npos) << next.out;
    EXPECT_NE(ReadAll(dir_ / "rack.txt"), rack);

    // Refused, each with its reason, and nothing written.
    fs::remove(dir_ / "d.dxf");
    std::ofstream(dir_ / "bad.txt") << "1250x2500:2\n# fine\n1250 x 2500\n";
    const struct {
        std::string args;
        std::string err;
    } refused[] = {
        {"--stock 1250x2500:0", "--stock takes the sheets on hand as WxH:N"},
        {"--stock 1250x350 --sheet-gap 200", "a stock sheet 350 mm across leaves nothing inside the gaps"},
        {"--stock-file bad.txt", "--stock-file 'bad.txt', line 3: not sheets on hand"},
        {"--stock-file missing.txt", "--stock-file cannot read 'missing.txt'"},
        {"--quantity 1 --remnants r.txt --stock 300x300", "--remnants: nothing is left for the stock"},
    };
    for (const auto& r : refused) {
        const std::string args = r.args.starts_with("--quantity") ? "--S 1 --Dv 150 --Dn 250 --H 200 --Alfa 30 "
                                                                     "--E 20 --sheet 300x300 " + r.args
                                                                   : duct + r.args;
        const RunResult bad = Run(args + " --dxf d.dxf");
        EXPECT_EQ(bad.status, 2) << r.args << ": " << bad.err;
        EXPECT_NE(bad.err.find(r.err), std::string::npos) << r.args << ": " << bad.err;
        EXPECT_FALSE(fs::exists(dir_ / "d.dxf")) << r.args;
    }
    const RunResult noSheet = Run("--S 1 --Dv 150 --Dn 250 --H 200 --Alfa 30 --E 20 --stock 1250x2500 --dxf d.dxf");
    EXPECT_EQ(noSheet.status, 2);
    EXPECT_NE(noSheet.err.find("stock on hand needs the sheet size to buy what it does not hold"), std::string::npos)
        << noSheet.err;
}

// An order file: each piece its line, its own plate settings and quantity, all nested together;
// every output names each plate by its piece. A bad line is refused with its number and
// reason, and nothing is written.
TEST_F(CliTest, OrderFileNestsEveryPieceTogether) {
    std::ofstream(dir_ / "order.txt") << "# hoppers\r\n"
                                         "S Dv Dn H Alfa E quantity settings\r\n"
                                         "3 1000 2000 800 25 100 2 --plates 3 --strakes 1\r\n"
                                         "\r\n"
                                         "3 150 250 200 30 20 3   # fittings\r\n";
    const RunResult r = Run("--order order.txt --sheet 1500x3000 --dxf o.dxf --sheet-files --cut-list o.csv --accuracy");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Заказ: строк 2, изделий 5, деталей ")) << r.out;
    EXPECT_NE(r.out.find("\nСтрока 3: S 3, Dv 1000, Dn 2000, H 800, Alfa 25.00°, E 100 — 2 шт. (изделия 1–2): 3 по "
                         "окружности × 1 по высоте, деталей на изделие 3;"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nСтрока 5: S 3, Dv 150, Dn 250, H 200, Alfa 30.00°, E 20 — 3 шт. (изделия 3–5): "),
              std::string::npos);
    EXPECT_NE(r.out.find("\nРаскрой на листах: "), std::string::npos);
    const std::string csv = ReadAll(dir_ / "o.csv");
    EXPECT_NE(csv.find(",Dn2000 Dv1000 H800 изделие 2 из 5 деталь 3 из 3,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",Dn250 Dv150 H200 изделие 5 из 5 деталь 1 из "), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\norder_line,quantity,first_piece,plates_per_piece,plate_area_per_piece_m2,weld_per_piece_m,"
                       "cut_per_piece_m\r\n3,2,1,3,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n5,3,3,"), std::string::npos) << csv;
    const std::string drawing = ReadAll(dir_ / "o.dxf");
    EXPECT_NE(drawing.find("\n2000/1000-2-03\n"), std::string::npos);
    EXPECT_NE(drawing.find("\n250/150-5-01\n"), std::string::npos);
    std::size_t contours = 0;
    for (int k = 1; fs::exists(dir_ / ("o-0" + std::to_string(k) + ".dxf")); ++k) {
        const std::string sheet = ReadAll(dir_ / ("o-0" + std::to_string(k) + ".dxf"));
        for (std::size_t at = 0; (at = sheet.find("LWPOLYLINE", at)) != std::string::npos; ++at) ++contours;
    }
    EXPECT_GE(contours, 2u * 3u + 3u);  // every plate of every piece, on the sheet files once each (JSON below)
#ifdef ZEM_HAVE_MODEL
    // The 3D model of the order: every plate a solid named by its piece, the pieces side by side.
    const RunResult model = Run("--order order.txt --sheet 1500x3000 --step o.step");
    ASSERT_EQ(model.status, 0) << model.err;
    const std::string step = ReadAll(dir_ / "o.step");
    EXPECT_NE(step.find("Заказ: Dn2000 Dv1000 H800 × 2; Dn250 Dv150 H200 × 3"), std::string::npos);
    EXPECT_NE(step.find("Dn250 Dv150 H200 изделие 5 из 5 деталь 1 из "), std::string::npos);
#endif
    const RunResult json = Run("--order order.txt --sheet 1500x3000 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Order\": [\n    {\"Line\": 3, "), std::string::npos) << json.out;
    std::size_t plates = 0;
    for (std::size_t at = 0; (at = json.out.find("\"Mark\": ", at)) != std::string::npos; ++at) ++plates;
    EXPECT_EQ(plates, contours);

    fs::remove(dir_ / "o.dxf");
    const struct {
        std::string file;
        std::string args;
        std::string err;
    } refused[] = {
        {"S Dv Dn quantity\n3 1000 2000 2\n", "", "line 1: an order file starts with the header 'S Dv Dn H Alfa E quantity"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 0\n", "", "line 2: the quantity must be a whole number"},
        {"S Dv Dn H Alfa E quantity\n# ok\n3 1000 2000 800 25 100 1 --sheet 1x1\n", "",
         "line 3: '--sheet' is not a plate setting of a piece"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1\n3 2000 1000 800 25 100 1\n", "", "line 3: "},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1\n2 1000 2000 800 25 100 1\n", "",
         "line 3: S 2 is not the thickness of line 2 (3)"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1 --plates 1 --strakes 1\n", "",
         "line 2: plate 1 of 1 does not fit the 1500x3000 sheet"},
        {"S Dv Dn H Alfa E quantity\n", "", "holds no piece"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1\n", "--Dv 100", "none of --S ... --E goes with it"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1\n", "--quantity 2", "--quantity does not go with it"},
        {"S Dv Dn H Alfa E quantity\n3 1000 2000 800 25 100 1\n", "--pdf s.pdf", "--pdf is made piece by piece"},
    };
    for (const auto& c : refused) {
        std::ofstream(dir_ / "bad.txt", std::ios::trunc) << c.file;
        const RunResult bad = Run("--order bad.txt --sheet 1500x3000 --dxf o.dxf " + c.args);
        EXPECT_NE(bad.status, 0) << c.file;
        EXPECT_NE(bad.err.find(c.err), std::string::npos) << c.file << ": " << bad.err;
        EXPECT_FALSE(fs::exists(dir_ / "o.dxf")) << c.file;
    }
    const RunResult noSheet = Run("--order order.txt --dxf o.dxf");
    EXPECT_EQ(noSheet.status, 2);
    EXPECT_EQ(noSheet.err, "vokrazv: an order is nested on stock sheets: give --sheet\n");
}

// A settings line with a byte no AutoCAD script can carry: refused, nothing written.
TEST_F(CliTest, SettingsLineAScriptCannotCarryIsRefused) {
    WriteSettings(std::string("\0" "15359\r\n", 7));
    const RunResult r = Run("--scr");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "vokrazv: the first line of Vok_ini.txt holds a byte an AutoCAD script cannot carry (0x00 at "
                     "character 1); put the object-snap number there (point 4 of the help); nothing was written\n");
    EXPECT_FALSE(fs::exists(dir_ / "400x200x300x15x0.5x20.scr"));
}

// The prices weigh the division chosen for a sheet: dear welds take fewer plates, and the best
// few divisions come with their figures, the chosen first and the cheapest.
TEST_F(CliTest, PricesWeighTheDivisionChosenForASheet) {
    const auto field = [](const std::string& json, const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\": ");
        return at == std::string::npos ? -1.0 : std::stod(json.substr(at + key.size() + 4));
    };
    const RunResult cheap = Run("--sheet 400x800 --allowance-joint 5 --json");
    const RunResult dear = Run("--sheet 400x800 --allowance-joint 5 --price-weld 5000 --json");
    ASSERT_EQ(cheap.status, 0) << cheap.err;
    ASSERT_EQ(dear.status, 0) << dear.err;
    EXPECT_NE(cheap.out.find("\"WeldPerMetre\": 50,\n        \"CutPerMetre\": 5,\n        \"Defaults\": true"),
              std::string::npos) << cheap.out;
    EXPECT_NE(dear.out.find("\"WeldPerMetre\": 5000,"), std::string::npos);
    const std::string cheapRows = cheap.out.substr(cheap.out.find("\"Candidates\": ["));
    const std::string dearRows = dear.out.substr(dear.out.find("\"Candidates\": ["));
    EXPECT_LT(field(dearRows, "Plates"), field(cheapRows, "Plates"));
    EXPECT_EQ(field(dear.out, "Joints"), field(dearRows, "Joints"));  // the chosen is the first row
    // Three rows, cheapest first.
    std::vector<double> costs;
    for (std::size_t at = 0; (at = dearRows.find("\"Cost\": ", at)) != std::string::npos; ++at)
        costs.push_back(std::stod(dearRows.substr(at + 8)));
    ASSERT_EQ(costs.size(), 3u);
    EXPECT_TRUE(std::is_sorted(costs.begin(), costs.end()));
}

// Plates that no turn puts on the stock sheet are refused like any plate setting the piece
// cannot take: exit 2, nothing written (no drawing, no sheet file, no cut list, no buy list),
// the plate that overhangs most named with by how much, and what would fit. The user's own
// joints that do not fit: the search for a division that does builds each division it tries
// from its own joints (trying 1..8 around with the user's two joint angles once read past the
// joint lines and crashed), and the advice names a division that was checked to fit: asked for
// it, every plate fits.
TEST_F(CliTest, PlatesOffTheSheetAreRefusedWithWhatWouldFit) {
    const std::string s3 = "--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 ";
    struct Case {
        const char* options;
        const char* message;
        const char* advisedOptions;  // checked to fit, when the message advises a division
    };
    for (const Case& c : {
             Case{"--plates 1 --strakes 1 --sheet 1500x3000",
                  "vokrazv: plate 1 of 1 does not fit the 1500x3000 sheet at any turn: its smallest blank, 4363.7 x "
                  "2011.0 mm, is 1383.7 mm too long and 531.0 mm too wide for the 2980 x 1480 mm inside the 10 mm "
                  "edge gap; the division 2 around and 1 high fits this sheet.\n",
                  "--plates 2 --strakes 1 --sheet 1500x3000"},
             Case{"--joints 90 --strakes 1 --sheet 400x400", nullptr, "--plates 4 --strakes 1 --sheet 400x400"},
             Case{"--joints 120,240 --strakes 2 --joint-offset 0 --sheet 500x500", nullptr, "--plates 4 --strakes 1 --sheet 500x500"},
         }) {
        const std::string args = (c.message ? s3 : std::string()) + c.options;
        const RunResult r = Run(args + " --dxf p.dxf --sheet-files --cut-list c.csv");
        EXPECT_EQ(r.status, 2) << c.options << r.err;
        if (c.message) {
            EXPECT_EQ(r.err, c.message) << c.options;
        }
        EXPECT_NE(r.err.find(" does not fit the "), std::string::npos) << r.err;
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
        EXPECT_EQ(entries, 2) << c.options;  // out.txt, err.txt
        const std::size_t at = r.err.find("; the division ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const int joints = std::stoi(r.err.substr(at + 15));
        const std::string advised = (c.message ? s3 : std::string()) + c.advisedOptions;
        EXPECT_NE(advised.find("--plates " + std::to_string(joints) + " "), std::string::npos) << r.err;
        const RunResult fits = Run(advised + " --json");
        ASSERT_EQ(fits.status, 0) << fits.err;
        EXPECT_NE(fits.out.find("\"AllFit\": true"), std::string::npos) << c.advisedOptions;
        // With --json the object is still printed, the reason in it.
        const RunResult json = Run(args + " --json");
        EXPECT_EQ(json.status, 2);
        EXPECT_NE(json.out.find("\"FabricationRefused\": \"plate "), std::string::npos) << json.out.substr(0, 300);
    }
}

// The pieces of the bug reports, whose plates fit no sheet of the size asked for in any
// division: exit 2 with the reason, and nothing written where the run once wrote a buy list of
// no sheets, or every plate into every sheet file.
TEST_F(CliSlow, PlatesThatFitNoDivisionAreRefused) {
    const std::string p5 = "--S 5 --Dv 2500 --Dn 6000 --H 2000 --E 500 ";
    struct Case {
        const char* options;
        const char* message;
    };
    for (const Case& c : {
             Case{"--Alfa 60 --sheet 1500x3000 --accuracy",
                  "vokrazv: plate 4 of 8 does not fit the 1500x3000 sheet at any turn: its smallest blank, 5056.7 x "
                  "2279.0 mm, is 2076.7 mm too long and 799.0 mm too wide for the 2980 x 1480 mm inside the 10 mm edge "
                  "gap (none of the 8 plates fits); no division of up to 8 around and 4 high fits this sheet, nor does "
                  "any standard sheet take every plate of this division.\n"},
             Case{"--Alfa 25 --sheet 1000x2000 --dxf out.dxf --sheet-files --cut-list c.csv",
                  "vokrazv: plate 1 of 32 does not fit the 1000x2000 sheet at any turn: its smallest blank, 2332.7 x "
                  "590.1 mm, is 352.7 mm too long for the 1980 x 980 mm inside the 10 mm edge gap (15 of the 32 plates "
                  "do not fit); no division of up to 8 around and 4 high fits this sheet, but every plate of this "
                  "division fits a 1250x2500 sheet.\n"},
             Case{"--Alfa 25 --sheet 10x10 --sheet-gap 0 --dxf out.dxf --cut-list c.csv",
                  "vokrazv: plate 1 of 32 does not fit the 10x10 sheet at any turn: its smallest blank, 2332.7 x 590.1 "
                  "mm, is 2322.7 mm too long and 580.1 mm too wide for the 10 x 10 mm inside the 0 mm edge gap (none of "
                  "the 32 plates fits); no division of up to 8 around and 4 high fits this sheet, but every plate of "
                  "this division fits a 1250x2500 sheet.\n"},
         }) {
        const RunResult r = Run(p5 + c.options);
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_EQ(r.err, c.message) << c.options;
        EXPECT_EQ(r.out, "") << c.options;
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
        EXPECT_EQ(entries, 2) << c.options;  // out.txt, err.txt
    }
}

// --help names every plate option.
// The nesting's own outputs: one DXF per sheet beside the --dxf file, each holding its sheet
// and its plates at the sheet's own origin; the cut list; the plate gap as asked. Each refused
// where it has nothing to do, before anything is written.
TEST_F(CliTest, SheetFilesAndTheCutList) {
    const std::string piece = "--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 --sheet 1000x2000 ";
    RunResult r = Run(piece + "--plates 4 --strakes 2 --plate-gap 12 --dxf out/cut.dxf --sheet-files "
                              "--cut-list list.csv --json");
    ASSERT_EQ(r.status, 5) << r.err;  // the folder out/ is missing: nothing written
    EXPECT_FALSE(fs::exists(dir_ / "list.csv"));
    fs::create_directories(dir_ / "out");
    r = Run(piece + "--plates 4 --strakes 2 --plate-gap 12 --dxf out/cut.dxf --sheet-files --cut-list list.csv --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("\"Sheets\": ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int sheets = std::stoi(r.out.substr(at + 10));
    ASSERT_GE(sheets, 2);
    EXPECT_NE(r.out.find("\"PlateGap\": 12,"), std::string::npos);
    for (int k = 1; k <= sheets + 1; ++k) {
        const fs::path file = dir_ / "out" / ("cut-0" + std::to_string(k) + ".dxf");
        if (k > sheets) {
            EXPECT_FALSE(fs::exists(file)) << file;
            continue;
        }
        const std::string dxf = ReadAll(file);
        // For the machine: closed CUT contours and nothing else; no sheet outline, no text.
        EXPECT_NE(dxf.find("AcDbEntity\n8\nCUT\n100\nAcDbPolyline\n"), std::string::npos) << file;
        for (const char* absent : {"\n8\nSHEET\n", "\n8\nBEND\n", "\n8\nMARK\n", "\n8\nTEXT\n", "\n0\nTEXT\n",
                                   "\n0\nLINE\n", "\xE8\xE7"})
            EXPECT_EQ(dxf.find(absent), std::string::npos) << file << ": " << absent;
    }
    // Marking asked for: on its own layer, as lines, in every sheet file; still no TEXT.
    r = Run(piece + "--plates 4 --strakes 2 --plate-gap 12 --dxf out/marked.dxf --sheet-files --mark-layer ETCH");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= sheets; ++k) {
        const std::string dxf = ReadAll(dir_ / "out" / ("marked-0" + std::to_string(k) + ".dxf"));
        EXPECT_NE(dxf.find("\n0\nLINE\n5\n"), std::string::npos) << k;
        EXPECT_NE(dxf.find("AcDbEntity\n8\nETCH\n100\nAcDbLine\n"), std::string::npos) << k;
        for (const char* absent : {"\n8\nSHEET\n", "\n8\nBEND\n", "\n8\nMARK\n", "\n0\nTEXT\n"})
            EXPECT_EQ(dxf.find(absent), std::string::npos) << k << ": " << absent;
    }
    const std::string csv = ReadAll(dir_ / "list.csv");
    EXPECT_TRUE(csv.starts_with("# Cut list: " + std::to_string(sheets) + " sheets 1000x2000 mm, plate gap 12 mm\r\n"
                                "quantity,value,unit\r\nsheets," + std::to_string(sheets) + ",\r\n"))
        << csv;
    EXPECT_NE(csv.find("\r\nsheets_one_per_plate,8,\r\nsteel_area," + std::to_string(2 * sheets) + ".000,m2\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\nplate,name,sheet,angle,shift_x,shift_y\r\n1,Dn2000 Dv1000 H800 деталь 1 из 8,"),
              std::string::npos);

    struct Refusal {
        const char* args;
        int status;
        const char* message;
    };
    for (const Refusal& c : {
             Refusal{"--plates 2 --cut-list l.csv", 2,
                     "vokrazv: --cut-list is for a pattern nested on stock sheets (--sheet); nothing was written\n"},
             Refusal{"--sheet 1000x2000 --sheet-files", 1,
                     "vokrazv: --sheet-files writes its files beside the --dxf file, which it needs\n"},
             Refusal{"--sheet 1000x2000 --plates 4 --plate-gap 250 --dxf g.dxf", 2,
                     "vokrazv: the gap between nested plates must be from 0 to 200 mm.\n"},
         }) {
        r = Run(std::string("--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 ") + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_TRUE(r.err.starts_with(c.message)) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "l.csv"));
        EXPECT_FALSE(fs::exists(dir_ / "g.dxf"));
    }
}

// Sheet files of an earlier job in the same series are never left to be taken for part of a
// new one: the run is refused, naming them (exit 5, nothing written), unless the user lets
// them be removed; then they go once the new files are written, and only regular files of the
// user's own. Names of another series, or with one digit, are not the program's and stay.
TEST_F(CliTest, SheetFilesOfAnEarlierJobAreNamedOrRemoved) {
    const std::string run = "--S 3 --Dv 1000 --Dn 2000 --H 800 --Alfa 25 --E 100 --sheet 1000x2000 --plates 4 "
                            "--strakes 2 --dxf out/n.dxf --sheet-files";
    fs::create_directories(dir_ / "out");
    const std::vector<std::string> stale{"n-97.dxf", "n-123.dxf"};
    const std::vector<std::string> others{"n-7.dxf", "n-07.txt", "m-07.dxf", "n-ab.dxf", "n.dxf.bak"};
    for (const std::string& name : stale) std::ofstream(dir_ / "out" / name) << "earlier job";
    for (const std::string& name : others) std::ofstream(dir_ / "out" / name) << "not ours";

    RunResult r = Run(run);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "vokrazv: sheet files of an earlier job lie beside out/n.dxf in the same series and would be "
                     "taken for part of this one: out/n-97.dxf, out/n-123.dxf; remove them, or pass "
                     "--replace-sheet-files to have them removed; nothing was written\n");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "n.dxf"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "n-01.dxf"));
    EXPECT_EQ(ReadAll(dir_ / "out" / "n-97.dxf"), "earlier job");

    // A link among them is not the user's to remove through this run: refused, all left.
    fs::create_symlink("n-7.dxf", dir_ / "out" / "n-50.dxf");
    r = Run(run + " --replace-sheet-files");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "vokrazv: cannot remove the earlier sheet file out/n-50.dxf: out/n-50.dxf is not a regular "
                     "file; it was left as it was\nvokrazv: nothing was written\n");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "n.dxf"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "n-50.dxf"));
    EXPECT_EQ(ReadAll(dir_ / "out" / "n-123.dxf"), "earlier job");
    fs::remove(dir_ / "out" / "n-50.dxf");

    r = Run(run + " --replace-sheet-files");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nRemoved: out/n-97.dxf\n\nRemoved: out/n-123.dxf\n"), std::string::npos) << r.out;
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir_ / "out" / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(ReadAll(dir_ / "out" / name), "not ours") << name;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "n-01.dxf"));

    // The same job again: its own files are replaced, nothing is stale.
    r = Run(run);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CliTest, HelpListsThePlateOptions) {
    const RunResult r = Run("--help");
    ASSERT_EQ(r.status, 0);
    for (const char* option : {"--allowance-lower", "--allowance-upper", "--allowance-joint", "--kerf", "--seam-angle",
                               "--plates", "--joints", "--strakes", "--sheet WxH", "--sheet-gap", "1500x3000",
                               "--plate-gap MM", "--sheet-files", "--cut-list FILE"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Only the program's own messages reach standard error: Qt's notices (a missing
// XDG_RUNTIME_DIR, fonts) are not passed on when the template is drawn.
TEST_F(CliTest, PdfPrintsNoQtNotices) {
    unsetenv("XDG_RUNTIME_DIR");
    const RunResult r = Run("--pdf t.pdf --paper A3");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAll(dir_ / "t.pdf").substr(0, 5), "%PDF-");
}

// A negative number is a value, not an option.
TEST_F(CliTest, NegativeValueIsNotAnOption) {
    const RunResult r = Run("--Alfa -5 --E -3");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The piece: the calculation succeeds, the refined development cannot be made. The
// script was once written before that failure was found; now nothing is.
TEST_F(CliTest, RegressionFailedRunWritesNothing) {
    WriteSettings("15359");
    const RunResult r = Run(
        "--S 0.11117161316803253 --Dv 0.26304618402528984 --Dn 2204832315.3206573 "
        "--H 277448981973.64404 --Alfa -17.100238578824175 --E 947808472.5031407 --scr --csv o.csv");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.err.find("the refined development failed"), std::string::npos) << r.err;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 3);  // Vok_ini.txt, out.txt, err.txt
}

// The names (entries) in the test's folder, sorted.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The user nobody of Debian, to run as when root, for whom permission bits stop nothing.
const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

struct TargetCase {
    const char* name;
    const char* csv;     // the coordinate table's name, written after the script and the DXF
    const char* reason;  // the end of the reason given
    std::function<void(const fs::path& dir)> arrange;
    bool unprivileged = false;  // the case needs a user that permission bits stop
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class CliTargets : public CliTest, public ::testing::WithParamInterface<TargetCase> {};

// A name no file can be written under fails the run before the first file is written: the
// script and the DXF, asked for before it, are not written either.
TEST_P(CliTargets, ABadNameFailsTheRunBeforeAnythingIsWritten) {
    const TargetCase& c = GetParam();
    WriteSettings("15359");
    c.arrange(dir_);
    std::string prefix;
    if (c.unprivileged && ::geteuid() == 0) {
        fs::permissions(dir_, fs::perms::all);  // the unprivileged run could write the others
        prefix = kAsNobody;
    }
    const std::vector<std::string> before = Entries(dir_);
    const RunResult r = Run(std::string("--scr --dxf a.dxf --csv ") + c.csv, prefix);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, std::string("vokrazv: cannot write the coordinate table ") + c.csv + ": " + c.reason +
                         "\nvokrazv: nothing was written\n");
    EXPECT_EQ(r.out, "");
    std::vector<std::string> after = Entries(dir_);
    std::erase(after, "out.txt");
    std::erase(after, "err.txt");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTargets,
    ::testing::Values(
        TargetCase{"Folder", "b.csv", "b.csv is a folder; nothing was written",
                   [](const fs::path& d) { fs::create_directory(d / "b.csv"); }},
        TargetCase{"Fifo", "b.csv", "b.csv is not a regular file; it was left as it was",
                   [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "b.csv").c_str(), 0644), 0); }},
        TargetCase{"Device", "/dev/null", "/dev/null is not a regular file; it was left as it was",
                   [](const fs::path&) {}},
        TargetCase{"MissingFolder", "no/b.csv", "the folder no does not exist", [](const fs::path&) {}},
        TargetCase{"WriteProtectedFile", "b.csv", "b.csv is write-protected; it was left as it was",
                   [](const fs::path& d) {
                       std::ofstream(d / "b.csv") << "old";
                       fs::permissions(d / "b.csv", fs::perms::owner_read | fs::perms::group_read |
                                                        fs::perms::others_read);
                   },
                   true},
        TargetCase{"FolderNotWritable", "ro/b.csv", "no permission to write into the folder ro",
                   [](const fs::path& d) {
                       fs::create_directory(d / "ro");
                       fs::permissions(d / "ro", static_cast<fs::perms>(0555));
                   },
                   true}),
    [](const ::testing::TestParamInfo<TargetCase>& p) { return std::string(p.param.name); });

// What fails only while writing (here a file-size limit, as a full disk would) ends the run
// and names the files that were and were not written.
TEST_F(CliTest, FailureWhileWritingNamesWhatWasWritten) {
    WriteSettings("15359");
    // The script (679 bytes) fits in 4 KiB, the DXF (41 KiB) does not. SIGXFSZ ignored: the
    // write fails instead of killing the program.
    const RunResult r = Run("--scr --dxf a.dxf --csv b.csv", "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "vokrazv: cannot write the DXF file a.dxf: the disk is full\n"
                     "vokrazv: written: 400x200x300x15x0.5x20.scr; not written: a.dxf, b.csv\n");
    EXPECT_TRUE(r.out.ends_with("\nWritten: 400x200x300x15x0.5x20.scr\n")) << r.out;
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"400x200x300x15x0.5x20.scr", "Vok_ini.txt", "err.txt",
                                                       "out.txt"}));
}

// Standard output that cannot take what is printed fails the run, with the reason; before any
// file is written, when the report comes first.
TEST_F(CliTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteSettings("15359");
    struct Row {
        const char* args;
        int status;
        const char* err;
    };
    const Row rows[] = {
        {"", 5, "vokrazv: cannot write to standard output: No space left on device; nothing was written\n"},
        {"--json", 5, "vokrazv: cannot write to standard output: No space left on device; nothing was written\n"},
        {"--accuracy --scr --dxf a.dxf", 5,
         "vokrazv: cannot write to standard output: No space left on device; nothing was written\n"},
        {"--help", 5, "vokrazv: cannot write to standard output: No space left on device\n"},
        {"--dxf -", 5, "vokrazv: cannot write the DXF file to standard output: No space left on device\n"},
        // A failed calculation keeps its own status; the lost report is said too.
        {"--json --S 0.1 --Dv 1.1 --Dn 4000 --H 0.2 --Alfa 30 --E 0", 4,
         "Invalid floating point operation.\nvokrazv: cannot write to standard output: No space left on device\n"},
    };
    for (const Row& row : rows) {
        const RunResult r = Run(row.args, "", "/dev/full");
        EXPECT_EQ(r.status, row.status) << row.args;
        EXPECT_EQ(r.err, row.err) << row.args;
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Vok_ini.txt", "err.txt"})) << row.args;
    }
}

// A plate setting the piece cannot take is refused (2) and nothing is written; JSON is still
// printed, the reason in it.
TEST_F(CliTest, RefusedPlateSettingsKeepTheJson) {
    WriteSettings("15359");
    const RunResult r = Run("--json --scr --plates 8 --allowance-joint 100,100");
    EXPECT_EQ(r.status, 2);
    const std::string reason =
        "8 plates around make a plate 85.7 mm wide, not wider than its joint allowances and kerf (200.0 mm)";
    EXPECT_EQ(r.err, "vokrazv: " + reason + "\n");
    EXPECT_TRUE(r.out.ends_with(",\n  \"FabricationRefused\": \"" + reason + "\"\n}\n")) << r.out;
    EXPECT_NE(r.out.find("\"LabelB1\": \"1062.79\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"Refined\""), std::string::npos);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Vok_ini.txt", "err.txt", "out.txt"}));
}

// A setting refused on its own, before anything is calculated: with --json the object is still
// printed (the piece's results, the reason in FabricationRefused), as the README promises.
TEST_F(CliTest, RefusedSettingKeepsTheJson) {
    struct Case {
        const char* args;
        const char* reason;
    };
    for (const Case& c : {Case{"--json --kerf 11", "the kerf must be from 0 to 10 mm"},
                          Case{"--json --bend-angle abc", "--bend-angle takes a number of degrees of at least 0.1, not 'abc'"}}) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "vokrazv: " + zem::WithFullStop(c.reason) + "\n") << c.args;
        EXPECT_TRUE(r.out.ends_with(",\n  \"FabricationRefused\": \"" + std::string(c.reason) + "\"\n}\n")) << r.out;
        EXPECT_NE(r.out.find("\"LabelB1\": \"1062.79\""), std::string::npos) << c.args;
    }
}

// A template past the sheet limit is refused (2) before anything is drawn or written.
TEST_F(CliTest, TemplateOfTooManySheetsIsRefused) {
    const RunResult r = Run("--S 5 --Dv 2500 --Dn 6000 --H 2000 --Alfa 25 --E 500 --dxf a.dxf --pdf t.pdf");
    if (r.err.find("no PDF support") != std::string::npos) GTEST_SKIP() << "built without the template";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vokrazv: the 1:1 template of this piece on A4 would take more than 1000 sheets, and none "
                     "that large is made; nothing was written\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err.txt", "out.txt"}));
}

// "-" sends that output, and nothing else, to standard output.
TEST_F(CliTest, DashWritesToStandardOutput) {
    struct Row {
        const char* args;
        const char* start;
    };
    for (const Row& row : {Row{"--csv -", "# Developable development, N = 180: division points, mm\r\npoint,x,y\r\n"},
                           Row{"--csv - --csv-outline --csv-semicolon",
                               "\xEF\xBB\xBF# Развертка по развертывающейся поверхности, N = 180: контур реза по "
                               "порядку резки, мм\r\nномер;x;y;точка\r\n0;\"-535,3021\";\"282,5092\";12\r\n"},
                           Row{"--dxf - --accuracy", "0\nSECTION\n2\nHEADER\n"}}) {
        const RunResult r = Run(row.args);
        EXPECT_EQ(r.status, 0) << row.args << r.err;
        EXPECT_EQ(r.out.rfind(row.start, 0), 0u) << row.args << "\n" << r.out.substr(0, 200);
        EXPECT_EQ(r.out.find("Written"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

// A template of more than 50 sheets is announced ("N sheets") before it is written: on standard
// output in a plain run, on standard error where JSON or the PDF itself owns standard output. A
// smaller one is not announced. The roll papers are taken.
TEST_F(CliTest, TemplateOfManySheetsIsAnnouncedBeforeWriting) {
    enum class Where { Nowhere, Out, Err };
    struct Case {
        const char* args;
        Where where;
    };
    const Case cases[] = {
        {"--pdf t.pdf", Where::Nowhere},
        {"--pdf t.pdf --paper roll914", Where::Nowhere},
        {"--Dv 600 --Dn 1200 --H 600 --pdf t.pdf --paper roll610", Where::Nowhere},
        {"--Dv 600 --Dn 1200 --H 600 --pdf t.pdf", Where::Out},
        {"--Dv 600 --Dn 1200 --H 600 --pdf t.pdf --json", Where::Err},
        {"--Dv 600 --Dn 1200 --H 600 --pdf -", Where::Err},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        if (r.err.find("no PDF support") != std::string::npos) GTEST_SKIP() << "built without the template";
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        const std::string& stream = c.where == Where::Err ? r.err : r.out;
        const std::size_t at = stream.find(" sheets\n");
        ASSERT_EQ(at != std::string::npos, c.where != Where::Nowhere) << c.args << ": " << stream.substr(0, 300);
        if (c.where == Where::Nowhere) {
            EXPECT_EQ(r.err.find(" sheets\n"), std::string::npos) << c.args << ": " << r.err;
            continue;
        }
        const std::size_t line = stream.rfind('\n', at) + 1;
        EXPECT_GT(std::stoi(stream.substr(line, at - line)), 50) << stream;
        if (c.where == Where::Out) {
            EXPECT_LT(at, r.out.find("Written: t.pdf")) << r.out;
        }
        if (c.where == Where::Err) {
            EXPECT_EQ(r.err, stream.substr(line, at - line) + " sheets\n");  // the notice alone
            EXPECT_EQ(r.out.find("sheets"), std::string::npos) << c.args;
        }
    }
}

TEST_F(CliTest, ScriptThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    WriteSettings("15359");
    // The script's name is taken by a folder: the rename cannot replace it.
    fs::create_directory(dir_ / "400x200x300x15x0.5x20.scr");
    std::ofstream(dir_ / "400x200x300x15x0.5x20.scr" / "keep.txt") << "old";
    const RunResult r = Run("--scr");
    EXPECT_EQ(r.status, 5) << r.out;
    EXPECT_NE(r.err.find("cannot write the script file 400x200x300x15x0.5x20.scr: "), std::string::npos)
        << r.err;
    // The reason in English, naming the user's file, never a temporary one.
    EXPECT_NE(r.err.find("400x200x300x15x0.5x20.scr is a folder; nothing was written"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(".zemmerat-tmp-"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(dir_ / "400x200x300x15x0.5x20.scr" / "keep.txt"), "old");
    // Nothing half-written is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 4);  // Vok_ini.txt, the folder, out.txt, err.txt
}

// Open CASCADE and Qt are loaded only for what needs them: a run with the default inputs maps
// neither, one that writes a model loads the 3D module and the kernel, one that writes the
// template the template module and Qt Gui. The dynamic loader's own record (LD_DEBUG) names
// every library it opens, whether linked or loaded later.
TEST_F(CliTest, ModulesLoadedOnlyForWhatNeedsThem) {
    WriteSettings("15359\r\n");
    RunResult r = Run("", "LD_DEBUG=libs");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.err.find("calling init: "), std::string::npos) << "no record of the loader: " << r.err;
    EXPECT_EQ(r.err.find("libTK"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libQt6"), std::string::npos) << r.err;
#ifdef ZEM_HAVE_MODEL
    r = Run("--step m.step", "LD_DEBUG=libs");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("libvok-trovelunk-model.so"), std::string::npos);
    EXPECT_NE(r.err.find("libTKernel"), std::string::npos);
    EXPECT_EQ(r.err.find("libQt6"), std::string::npos);
#endif
#ifdef ZEM_HAVE_PDF
    r = Run("--pdf t.pdf", "LD_DEBUG=libs");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("libvok-trovelunk-pdf.so"), std::string::npos);
    EXPECT_NE(r.err.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(r.err.find("libTK"), std::string::npos);
    EXPECT_EQ(ReadAll(dir_ / "t.pdf").substr(0, 5), "%PDF-");
#endif
}

#ifdef ZEM_HAVE_MODEL
// The size a binary STL must have by the count in its header, or 0 when it is no binary STL.
std::size_t StlTriangles(const std::string& bytes) {
    if (bytes.size() < 84 || bytes.rfind("solid", 0) == 0) return 0;
    std::size_t count = 0;
    for (int k = 3; k >= 0; --k) count = count * 256 + static_cast<unsigned char>(bytes[80 + static_cast<std::size_t>(k)]);
    return bytes.size() == 84 + 50 * count ? count : 0;
}

// The 3D model as files and on standard output, with the statuses of the other outputs.
TEST_F(CliTest, ModelFilesAndStandardOutput) {
    RunResult r = Run("--step m.step --stl m.stl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nWritten: m.step\n\nWritten: m.stl\n")) << r.out;
    EXPECT_EQ(ReadAll(dir_ / "m.step").rfind("ISO-10303-21;", 0), 0u);
    const std::size_t triangles = StlTriangles(ReadAll(dir_ / "m.stl"));
    EXPECT_GT(triangles, 0u);

    r = Run("--stl -");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StlTriangles(r.out), triangles);
    EXPECT_EQ(r.err, "");
    r = Run("--step - --plates 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("ISO-10303-21;", 0), 0u);
    EXPECT_NE(r.out.find("деталь 2 из 2"), std::string::npos);
    EXPECT_EQ(r.out.find("Written"), std::string::npos);
}

// A bad name for one model file fails the run before the other is written; a model of a pattern
// that cannot be made fails as the other shop outputs do.
TEST_F(CliTest, ModelFilesFailTheRunAsTheOtherOutputsDo) {
    RunResult r = Run("--step m.step --stl no/m.stl");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "vokrazv: cannot write the STL model no/m.stl: the folder no does not exist\n"
                     "vokrazv: nothing was written\n");
    EXPECT_FALSE(fs::exists(dir_ / "m.step"));
    r = Run(std::string("--stl m.stl ") + kNoRefinedPiece);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("the refined development failed"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "m.stl"));
    for (const char* args : {"--step ''", "--step - --stl -", "--step m.x --stl ./m.x", "--json --stl -"}) {
        r = Run(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}
#endif

}  // namespace

// The AutoCAD drawing script: name, caption, the 50 lines and writing the file.

#include "output/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <regex>
#include <array>
#include <set>
#include <string>

#include "calc/calculation.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

// Pattern points of the default inputs (S 0.5, Dv 200, Dn 400, H 300, Alfa 15, E 20): type 1.
CalcState DefaultExampleState() {
    // The arrays are used from index 1, so the six literals of each list shift by one and element
    // 0 keeps its initial value.
    CalcState st;
    const double xn[] = {103.0180, 203.0858, 297.6849, 384.8913, 463.2259, 531.3974};
    const double yn[] = {8.8615, 34.8929, 76.6324, 132.1863, 199.6762, 277.4182};
    const double xv[] = {51.6245, 103.1164, 153.9918, 202.8895, 247.2210, 283.6246};
    const double yv[] = {373.6701, 377.5036, 386.3244, 402.9112, 429.3843, 466.0025};
    for (std::size_t k = 1; k <= 6; ++k) {
        st.XN[k] = xn[k - 1];
        st.YN[k] = yn[k - 1];
        st.XV[k] = xv[k - 1];
        st.YV[k] = yv[k - 1];
    }
    st.LL[1] = 372.6581;
    return st;
}

// The same with H 100: type 2, the widest lower point is point 5, not point 6.
CalcState LowTransitionState() {
    // Only what the type 2 window depends on is changed: the lower x values and the two seam
    // heights. The other points stay those of the default piece, so this state is not a complete H
    // 100 pattern.
    CalcState st = DefaultExampleState();
    const double xn[] = {102.0085, 193.1952, 264.1929, 307.9534, 319.8992, 298.1758};
    for (std::size_t k = 1; k <= 6; ++k) st.XN[k] = xn[k - 1];
    // The lower seam end now lies above the upper one (438.2853 against 390.2603), the reverse of
    // the default state, where 277.4182 is below 466.0025.
    st.YN[6] = 438.2853;
    st.YV[6] = 390.2603;
    return st;
}

const char* const kDefaultScript[kScriptLineCount] = {
    "_osmode", "0", "_spline",
    "283.6246,466.0025", "247.2210,429.3843", "202.8895,402.9112", "153.9918,386.3244",
    "103.1164,377.5036", "51.6245,373.6701",
    "0,372.6581",
    "-51.6245,373.6701", "-103.1164,377.5036", "-153.9918,386.3244", "-202.8895,402.9112",
    "-247.2210,429.3843", "-283.6246,466.0025",
    "", "", "",
    "_spline",
    "531.3974,277.4182", "463.2259,199.6762", "384.8913,132.1863", "297.6849,76.6324",
    "203.0858,34.8929", "103.0180,8.8615",
    "0,0",
    "-103.0180,8.8615", "-203.0858,34.8929", "-297.6849,76.6324", "-384.8913,132.1863",
    "-463.2259,199.6762", "-531.3974,277.4182",
    "", "", "",
    "_line", "283.6246,466.0025", "531.3974,277.4182", "",
    "_line", "-283.6246,466.0025", "-531.3974,277.4182", "",
    "_zoom", "_w",
    "-541.3974,-10.0000", "541.3974,476.0025",
    "_osmode", "15359",
};

// Both numbers need exactly four decimals, so "0,372.6581" and "0,0" do not count as point lines
// and are compared as text. The regex is static so that it is built once.
bool IsPointLine(const std::string& s) {
    static const std::regex point(R"(-?\d+\.\d{4},-?\d+\.\d{4})");
    return std::regex_match(s, point);
}

// Expects text that has passed IsPointLine: without a comma both halves would be read from the
// whole string.
std::pair<double, double> Coordinates(const std::string& s) {
    const std::size_t comma = s.find(',');
    return {std::strtod(s.substr(0, comma).c_str(), nullptr),
            std::strtod(s.substr(comma + 1).c_str(), nullptr)};
}

// Coordinates agree to 0.005 mm (the placement's rounding noise); every other line, the bare
// zeros of lines 10 and 27, the y of point A and the y of line 47 are exact.
constexpr double kCoordinateTolerance = 0.005;

// The script of the default example, line by line: coordinates within the tolerance, every
// other line, the bare zeros of lines 10 and 27, the y of point A and the y of line 47 exact,
// and the outline closed (spline ends and seam lines are the same texts).
void ExpectDefaultScript(const std::array<std::string, kScriptLineCount>& lines) {
    const std::set<std::size_t> exact = {10, 27};  // 1-based line numbers
    for (std::size_t i = 0; i < kScriptLineCount; ++i) {
        const std::string expected = kDefaultScript[i];
        const std::size_t line = i + 1;
        SCOPED_TRACE("line " + std::to_string(line));
        if (!IsPointLine(expected) || exact.count(line) != 0) {
            EXPECT_EQ(lines[i], expected);
            continue;
        }
        // The format is checked before the numbers are parsed. A failure here leaves this helper
        // at once, so the closure checks below are then not reached.
        ASSERT_TRUE(IsPointLine(lines[i])) << lines[i];
        const auto [x, y] = Coordinates(lines[i]);
        const auto [ex, ey] = Coordinates(expected);
        EXPECT_NEAR(x, ex, kCoordinateTolerance);
        // The lower left window corner: its x follows the calculated width and gets the tolerance,
        // while its y is a fixed margin below zero and must match as text.
        if (line == 47) {
            EXPECT_EQ(lines[i].substr(lines[i].find(',')), ",-10.0000");
        } else {
            EXPECT_NEAR(y, ey, kCoordinateTolerance);
        }
    }
    // Spline ends against the ends of the two seam lines, compared as text: two values each within
    // the tolerance could still differ from one another and leave a gap at a corner.
    EXPECT_EQ(lines[3], lines[37]);
    EXPECT_EQ(lines[15], lines[41]);
    EXPECT_EQ(lines[20], lines[38]);
    EXPECT_EQ(lines[32], lines[42]);
}

// Uses stored points, so a failure here lies in the script's layout or formatting and not in the
// calculation.
TEST(ScriptLines, DefaultExampleLineByLine) {
    ExpectDefaultScript(ScriptLines(DefaultExampleState(), "15359"));
}

// The same comparison on the points the calculation itself places from the default texts.
TEST(ScriptLines, CalculatedDefaultExampleWithinTolerance) {
    // Inputs must be read before OpredTipaRazv, which places the points in the same state that the
    // script is then made from.
    CalcState st;
    ASSERT_TRUE(ReadInputs(st, InputTexts{}).accepted);
    NoDisplay display;
    OpredTipaRazv(st, display);
    ExpectDefaultScript(ScriptLines(st, "15359"));
}

// The half width is the largest lower x plus 20: 319.8992 at point 5 gives 339.8992, where point 6
// has only 298.1758. The top is YN[6] plus 10, 438.2853 giving 448.2853.
TEST(ScriptLines, LowTransitionZoomUsesWidestLowerPoint) {
    const auto lines = ScriptLines(LowTransitionState(), "15359");
    EXPECT_EQ(lines[46], "-339.8992,-10.0000");
    EXPECT_EQ(lines[47], "339.8992,448.2853");
}

// The boundary between the two windows: with equal heights the widest point counts, 600 + 20 =
// 620. The type 1 rule would give XN[6] + 10 = 541.3974.
TEST(ScriptLines, EqualSeamHeightsGiveTypeTwoWindow) {
    CalcState st = DefaultExampleState();
    st.YN[6] = st.YV[6] = 300;
    st.XN[3] = 600;  // the widest, and unlike XN[6]
    const auto lines = ScriptLines(st, "15359");
    EXPECT_EQ(lines[46], "-620.0000,-10.0000");
    EXPECT_EQ(lines[47], "620.0000,310.0000");
}

// A mirrored coordinate is formatted from the negated value: what shows as zero has no sign.
TEST(ScriptLines, MirroredZeroHasNoMinusSign) {
    // Values of 0.00004 round to zero at four decimals, and the sign is tried on either side of
    // the axis. An exact 0 is included because its negation is a negative zero, which would print
    // with a minus.
    CalcState st = DefaultExampleState();
    st.XV[1] = 0.00004;
    st.XN[1] = -0.00004;
    st.XN[2] = 0;
    const auto lines = ScriptLines(st, "15359");
    EXPECT_EQ(lines[8], "0.0000,373.6701");    // A1
    EXPECT_EQ(lines[10], "0.0000,373.6701");   // A7
    EXPECT_EQ(lines[25], "0.0000,8.8615");     // 1
    EXPECT_EQ(lines[27], "0.0000,8.8615");     // 7
    EXPECT_EQ(lines[28], "0.0000,34.8929");    // 8
}

// Checks each CR and LF for its partner, then counts the pairs; a count of 50 also means that the
// last line is terminated.
TEST(ScriptText, FiftyLinesEndedByCrLfAndEmptyOsmode) {
    const CalcState states[] = {CalcState{}, DefaultExampleState(), LowTransitionState()};
    for (const CalcState& st : states) {
        const std::string text = ScriptText(st, "");
        std::size_t lines = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
                ++lines;
            } else if (text[i] == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
            }
        }
        EXPECT_EQ(lines, kScriptLineCount);
        const std::string tail = "\r\n_osmode\r\n\r\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

// The sample has a leading blank, a byte beyond ASCII and a trailing tab, which trimming or
// re-encoding would change. The 2 subtracted below is the closing CR LF.
TEST(ScriptText, OsmodeBytesWrittenUnchanged) {
    const std::string osmode = " 15\xff\t";
    const auto lines = ScriptLines(DefaultExampleState(), osmode);
    EXPECT_EQ(lines[49], osmode);
    const std::string text = ScriptText(DefaultExampleState(), osmode);
    EXPECT_EQ(text.substr(text.size() - osmode.size() - 2), osmode + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// File name and caption

struct NameCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    InputTexts texts;
    std::string fileName;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ScriptName : public ::testing::TestWithParam<NameCase> {};

// The caption is built from the expected name, already cut, and has two blanks before the opening
// quote.
TEST_P(ScriptName, JoinsCutsAndCaptions) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ScriptFileName(c.texts), c.fileName);
    EXPECT_EQ(ScriptButtonCaption(c.fileName), "Файл  \"" + c.fileName + "\"");
}

// Parameters follow the order S, Dv, Dn, H, Alfa, E, while the file name joins them as Dn, Dv, H,
// Alfa, S, E.
InputTexts Texts(std::string S, std::string Dv, std::string Dn, std::string H, std::string Alfa,
                 std::string E) {
    InputTexts t;
    t.S = std::move(S);
    t.Dv = std::move(Dv);
    t.Dn = std::move(Dn);
    t.H = std::move(H);
    t.Alfa = std::move(Alfa);
    t.E = std::move(E);
    return t;
}

// The limit of 50 includes the extension. Six texts of 7 characters with five "x" make 47, and
// ".scr" brings them to 51. In the last two cases the prefix "400x200x300x15x0.5x" takes 19: with
// 30 digits and one letter the name is full and the extension disappears, with 27 digits three
// characters of it remain.
const NameCase kNameCases[] = {
    {"Defaults", InputTexts{}, "400x200x300x15x0.5x20.scr"},
    {"TextAsTypedNotConverted", Texts("0.5", "200", "400", "300", "1.5E1", "20"),
     "400x200x300x1.5E1x0.5x20.scr"},
    // 51 characters joined: the extension loses its last letter.
    {"CutToFifty", Texts("0.50000", "200.000", "400.000", "300.000", "15.0000", "20.0000"),
     "400.000x200.000x300.000x15.0000x0.50000x20.0000.sc"},
    {"ExactlyFifty", Texts("0.5000", "200.000", "400.000", "300.000", "15.0000", "20.0000"),
     "400.000x200.000x300.000x15.0000x0.5000x20.0000.scr"},
    // The cut counts characters, never splitting a UTF-8 sequence.
    {"CutKeepsWholeCharacters", Texts("0.5", "200", "400", "300", "15", std::string(30, '1') + "Ж"),
     "400x200x300x15x0.5x" + std::string(30, '1') + "Ж"},
    {"CutMidExtensionAfterMultibyte",
     Texts("0.5", "200", "400", "300", "15", std::string(27, '1') + "Ж"),
     "400x200x300x15x0.5x" + std::string(27, '1') + "Ж.sc"},
};

INSTANTIATE_TEST_SUITE_P(Names, ScriptName, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             return std::string(p.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Writing the file

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps CR LF as written on every platform. A file that cannot be opened reads as
    // an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScriptFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random number keeps runs going on at the same time out of each other's folders.
        dir = fs::temp_directory_path() /
              (std::string("zem_script_") + info->name() + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error code overload keeps a failed clean-up from throwing out of the tear-down.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::size_t EntryCount() const {
        // Counts direct entries only, hidden ones included, so a temporary file left beside the
        // script shows up while the content of a subfolder does not.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
    const std::string name = ScriptFileName(InputTexts{});
};

TEST_F(ScriptFolder, WritesTheScriptAndReplacesItOnTheNextPress) {
    const CalcState first = DefaultExampleState();
    ASSERT_TRUE(WriteScript(dir, name, first, "15359").ok);
    EXPECT_EQ(ReadAll(dir / name), ScriptText(first, "15359"));

    const CalcState second = LowTransitionState();
    ASSERT_TRUE(WriteScript(dir, name, second, "15359").ok);
    EXPECT_EQ(ReadAll(dir / name), ScriptText(second, "15359"));
    // One entry after two writes: the second replaced the first and left nothing else behind.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ScriptFolder, MissingFolderReportsFailure) {
    // The parent folder exists but "gone" does not; the count of 0 below shows that the writer did
    // not create it.
    const WriteOutcome out = WriteScript(dir / "gone", name, DefaultExampleState(), "15359");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason, "");
    EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(ScriptFolder, FailureLeavesExistingEntryIntact) {
    // A folder of the script's name cannot be replaced; it and its content must survive.
    fs::create_directory(dir / name);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // WriteScript runs.
    std::ofstream(dir / name / "keep.txt", std::ios::binary) << "keep";
    const WriteOutcome out = WriteScript(dir, name, DefaultExampleState(), "15359");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason, "");
    EXPECT_EQ(ReadAll(dir / name / "keep.txt"), "keep");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ScriptFolder, NameWithFolderPartIsRefused) {
    // The subfolder has to exist, or the write could fail merely for want of it. From there
    // "../escape.scr" would land in dir, which is where the last check looks.
    fs::create_directory(dir / "sub");
    const WriteOutcome out = WriteScript(dir / "sub", "../escape.scr", DefaultExampleState(), "");
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(fs::exists(dir / "escape.scr"));
}

}  // namespace
}  // namespace zem

// The coordinate table of the refined development.
#include "output/csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "output/format.h"
#include "tests/test_support.h"

namespace zem {
namespace {

RefinedDevelopment Refined(double h) { return ComputeRefined(test::CalculatedDefaultWithHeight(h)); }


std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// Both development types: two header lines and the 26 points in order, each a name and two
// coordinates with four decimals that are exactly the refined points as formatted.
TEST(Csv, HeaderAndTwentySixPointRows) {
    struct Row {
        const char* name;
        double h;
        int n;
    };
    for (const Row& c : {Row{"type 1", 300, 120}, Row{"type 2", 100, 84}}) {
        const RefinedDevelopment dev = Refined(c.h);
        const std::vector<std::string> lines = CrLfLines(CsvText(dev));
        ASSERT_EQ(lines.size(), 28u) << c.name;
        EXPECT_EQ(lines[0], "# Refined development, N = " + std::to_string(c.n) + ": division points, mm");
        EXPECT_EQ(lines[1], "point,x,y");
        EXPECT_EQ(lines[2], "0,0.0000,0.0000");
        const auto lowerNames = LowerDivisionNames();
        const auto upperNames = UpperDivisionNames();
        for (std::size_t k = 0; k < 13; ++k) {
            EXPECT_EQ(lines[2 + k], std::string(lowerNames[k]) + "," + FormatFixed(dev.lowerDivision[k].x, 10, 4) +
                                        "," + FormatFixed(dev.lowerDivision[k].y, 10, 4));
            EXPECT_EQ(lines[15 + k], std::string(upperNames[k]) + "," + FormatFixed(dev.upperDivision[k].x, 10, 4) +
                                         "," + FormatFixed(dev.upperDivision[k].y, 10, 4));
        }
    }
}

TEST(Csv, DefaultInputsWorkedRows) {
    const std::vector<std::string> lines = CrLfLines(CsvText(Refined(300)));
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[8], "6,535.2760,282.4751");
    EXPECT_EQ(lines[14], "12,-535.2760,282.4751");
    EXPECT_EQ(lines[15], "A,0.0000,372.6581");
}

TEST(Csv, WritesTheFileAndReportsAMissingFolder) {
    const RefinedDevelopment dev = Refined(300);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zem_csv_test";
    std::filesystem::create_directories(dir);
    const WriteOutcome ok = WriteCsv(dir / "points.csv", dev);
    ASSERT_TRUE(ok.ok) << ok.reason;
    std::ifstream in(dir / "points.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), CsvText(dev));
    std::filesystem::remove_all(dir);

    const WriteOutcome missing = WriteCsv(dir / "no such folder" / "points.csv", dev);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
}

}  // namespace
}  // namespace zem

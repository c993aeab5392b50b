// The coordinate table of the pattern.
#include "output/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "output/accuracy.h"
#include "output/format.h"
#include "output/output_error.h"
#include "tests/test_support.h"

namespace zem {
namespace {

Pattern PatternOf(double h) { return MakePattern(test::CalculatedDefaultWithHeight(h)); }

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// Both development types: two header lines and the 26 points in order, each a name and two
// coordinates with four decimals that are exactly the pattern's named points as formatted.
TEST(Csv, HeaderAndTwentySixPointRows) {
    for (const double h : {300.0, 100.0}) {
        const Pattern pattern = PatternOf(h);
        const std::vector<std::string> lines = CrLfLines(CsvText(pattern));
        ASSERT_EQ(lines.size(), 28u) << h;
        EXPECT_EQ(lines[0], "# Developable development, N = " + std::to_string(pattern.N) + ": division points, mm");
        EXPECT_EQ(lines[1], "point,x,y");
        EXPECT_EQ(lines[2], "0,0.0000,0.0000");
        const std::vector<NamedPoint>& points = pattern.plates.front().points;
        for (std::size_t k = 0; k < 26; ++k)
            EXPECT_EQ(lines[2 + k], points[k].name + "," + FormatFixed(points[k].at.x, 10, 4) + "," +
                                        FormatFixed(points[k].at.y, 10, 4));
    }
}

TEST(Csv, DefaultInputsWorkedRows) {
    const std::vector<std::string> lines = CrLfLines(CsvText(PatternOf(300)));
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[0], "# Developable development, N = 180: division points, mm");
    EXPECT_EQ(lines[8], "6,535.3021,282.5092");
    EXPECT_EQ(lines[14], "12,-535.3021,282.5092");
    EXPECT_EQ(lines[15], "A,0.0000,372.6581");
}

// The whole outline: every vertex in cutting order, the named ones carrying their name.
TEST(Csv, OutlineInCuttingOrder) {
    const Pattern pattern = PatternOf(300);
    const Plate& plate = pattern.plates.front();
    const std::vector<std::string> lines = CrLfLines(CsvText(pattern, {CsvContent::Outline, CsvSeparator::Comma}));
    ASSERT_EQ(lines.size(), 2 + plate.outline.size());
    EXPECT_EQ(lines[0], "# Developable development, N = 180: cut outline in cutting order, mm");
    EXPECT_EQ(lines[1], "index,x,y,point");
    EXPECT_EQ(lines[2], "0,-535.3021,282.5092,12");  // the left seam end first
    // Point 0 in the middle of the lower edge, which holds half the outline's vertices.
    const std::size_t zero = (plate.outline.size() / 2 - 1) / 2;
    EXPECT_EQ(lines[2 + zero], std::to_string(zero) + ",0.0000,0.0000,0");
    int named = 0;
    for (std::size_t i = 0; i < plate.outline.size(); ++i) {
        const std::string& line = lines[2 + i];
        EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(i));
        if (line.back() != ',') ++named;
    }
    EXPECT_EQ(named, 26);
}

// The spreadsheet variant: semicolons between fields and a decimal comma, same figures, under a
// byte-order mark and Russian headers.
TEST(Csv, SemicolonVariantForCommaLocales) {
    const Pattern pattern = PatternOf(300);
    const std::string heads[][2] = {
        {"# Развертка по развертывающейся поверхности, N = " + std::to_string(pattern.N) + ": точки деления, мм",
         "точка;x;y"},
        {"# Развертка по развертывающейся поверхности, N = " + std::to_string(pattern.N) +
             ": контур реза по порядку резки, мм",
         "номер;x;y;точка"}};
    int k = 0;
    for (const CsvContent content : {CsvContent::DivisionPoints, CsvContent::Outline}) {
        const std::string comma = CsvText(pattern, {content, CsvSeparator::Comma});
        const std::string semicolon = CsvText(pattern, {content, CsvSeparator::Semicolon});
        // Every comma of the comma variant's rows separates fields; every point is a decimal
        // mark (the names hold none), which becomes a comma, the number then in quotes.
        std::string rows;
        for (const std::string& line : CrLfLines(comma.substr(comma.find("\r\n", comma.find("\r\n") + 2) + 2))) {
            std::string field;
            std::stringstream fields(line);
            bool first = true;
            while (std::getline(fields, field, ',')) {
                if (const std::size_t dot = field.find('.'); dot != std::string::npos)
                    field = '"' + field.replace(dot, 1, ",") + '"';
                rows += (first ? "" : ";") + field;
                first = false;
            }
            if (line.ends_with(',')) rows += ';';
            rows += "\r\n";
        }
        EXPECT_EQ(semicolon, "\xEF\xBB\xBF" + heads[k][0] + "\r\n" + heads[k][1] + "\r\n" + rows);
        EXPECT_FALSE(comma.starts_with("\xEF\xBB\xBF"));
        ++k;
    }
    EXPECT_NE(CsvText(pattern, {CsvContent::DivisionPoints, CsvSeparator::Semicolon}).find("6;\"535,3021\";\"282,5092\"\r\n"),
              std::string::npos);
}

// The fields of a row as a spreadsheet's import splits them when it takes commas as well as
// semicolons for separators (LibreOffice Calc's dialog ticks both at first): quotes keep what
// they hold in one field.
std::vector<std::string> FieldsSplitAtBoth(const std::string& row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : row) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ',' || c == ';')) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// Every table of the spreadsheet variant keeps its numbers whole in such an import: each row
// has as many fields as its header, and a decimal comma is never taken for a separator.
TEST(Csv, SpreadsheetVariantKeepsItsNumbersWholeWhereCommasAlsoSplit) {
    FabricationSettings s;
    s.joints = 2;
    s.sheet = StockSheet{1500, 3000};
    PatternOptions options;
    options.bendAngleDeg = 5;
    const Pattern pattern = MakePattern(test::ThreeMetrePiece(), s, options);
    const Pattern whole = PatternOf(300);
    const std::vector<std::pair<std::string, std::size_t>> tables{
        {CsvText(whole, {CsvContent::DivisionPoints, CsvSeparator::Semicolon}), 1},
        {CsvText(whole, {CsvContent::Outline, CsvSeparator::Semicolon}), 1},
        {CsvText(pattern, {CsvContent::Outline, CsvSeparator::Semicolon}), 1},
        {FormingCsvText(pattern, CsvSeparator::Semicolon), 1},
        {CutListCsvText(pattern, CsvSeparator::Semicolon), 1}};
    for (const auto& [table, header] : tables) {
        const std::vector<std::string> lines = CrLfLines(table);
        ASSERT_GT(lines.size(), header + 1);
        std::size_t width = FieldsSplitAtBoth(lines[header]).size();
        int numbers = 0;
        for (std::size_t i = header + 1; i < lines.size(); ++i) {
            const std::vector<std::string> fields = FieldsSplitAtBoth(lines[i]);
            // The cut list's later blocks (plates, sheets by size, remnants) have headers of
            // their own: rows that start with a word, not a number.
            if (const char c = lines[i].front(); !(c >= '0' && c <= '9') && c != '"' && c != '-') {
                width = fields.size();
                continue;
            }
            EXPECT_EQ(fields.size(), width) << lines[i];
            for (const std::string& field : fields) numbers += field.find(',') != std::string::npos;
        }
        EXPECT_GT(numbers, 0) << lines[header];
    }
}

// Without a smooth developable band the table says it holds the equal-angle fallback.
TEST(Csv, FallbackSaysSoInItsHeader) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 70, 20));
    EXPECT_EQ(CrLfLines(CsvText(pattern)).front(),
              "# Refined equal-angle development (no developable band), N = " + std::to_string(pattern.N) +
                  ": division points, mm");
}

TEST(Csv, APatternWithoutPlatesIsAnOutputError) {
    EXPECT_THROW(CsvText(Pattern{}), OutputError);
}

// A divided pattern: a block of rows per plate, its cut outline as laid out, whichever content
// was asked for; with semicolons the decimal mark is the comma.
TEST(Csv, DividedPatternGivesEveryPlatesOutline) {
    FabricationSettings settings;
    settings.joints = 3;
    const Pattern pattern = MakePattern(test::CalculatedDefaultWithHeight(300), settings);
    ASSERT_EQ(pattern.plates.size(), 3u);
    for (const CsvContent content : {CsvContent::DivisionPoints, CsvContent::Outline}) {
        const std::vector<std::string> lines =
            CrLfLines(CsvText(pattern, {content, CsvSeparator::Semicolon}));
        EXPECT_EQ(lines[0], "\xEF\xBB\xBF# Деталей: 3, контуры реза по порядку резки, как разложены, мм");
        EXPECT_EQ(lines[1], "деталь;номер;x;y;название");
        std::size_t row = 2;
        for (std::size_t k = 0; k < 3; ++k) {
            const Plate& plate = pattern.plates[k];
            for (std::size_t i = 0; i < plate.outline.size(); ++i, ++row) {
                ASSERT_LT(row, lines.size());
                std::string x = FormatFixed(plate.outline[i].x, 10, 4), y = FormatFixed(plate.outline[i].y, 10, 4);
                std::replace(x.begin(), x.end(), '.', ',');
                std::replace(y.begin(), y.end(), '.', ',');
                EXPECT_EQ(lines[row], std::to_string(k + 1) + ";" + std::to_string(i) + ";\"" + x + "\";\"" + y + "\";" +
                                          (i == 0 ? plate.name : std::string()));
            }
        }
        EXPECT_EQ(row, lines.size());
    }
}

// The forming table of a divided pattern as CSV and in the Russian accuracy text: a row per bend
// line of each plate, as the pattern model holds it; refused for a one-piece pattern.
TEST(FormingTable, CsvAndAccuracyTextRowPerBendLine) {
    const CalcState st = test::ThreeMetrePiece();
    FabricationSettings s;
    s.joints = 2;
    PatternOptions options;
    options.bendAngleDeg = 5;
    const Pattern pattern = MakePattern(st, s, options);
    std::size_t rows = 0;
    for (const Plate& plate : pattern.plates) rows += plate.forming.lines.size();
    ASSERT_GT(rows, 0u);
    const std::string csv = FormingCsvText(pattern);
    std::vector<std::string> lines;
    for (std::size_t pos = 0, next; (next = csv.find("\r\n", pos)) != std::string::npos; pos = next + 2)
        lines.push_back(csv.substr(pos, next - pos));
    ASSERT_EQ(lines.size(), rows + 2);
    EXPECT_EQ(lines[0], "# Forming: bend lines of 2 plates, the surface turning at most 5 degrees between neighbours, "
                        "mm and degrees");
    EXPECT_EQ(lines[1], "plate,bend_line,length,lower_from_corner,upper_from_corner,lower_pitch,upper_pitch,hit,"
                        "radius_lower,radius_upper");
    const FormingLine& first = pattern.plates.front().forming.lines.front();
    std::string expected = "1," + first.label;
    for (const double v : {first.length, first.lowerFromCorner, first.upperFromCorner, first.lowerPitch,
                           first.upperPitch, first.hitDegrees, first.radiusLower, first.radiusUpper})
        expected += "," + FormatFixed(v, 10, 2);
    EXPECT_EQ(lines[2], expected);
    EXPECT_TRUE(first.label.starts_with("Г")) << first.label;

    const std::vector<std::string> text = FormingLines(pattern);
    ASSERT_EQ(text.size(), rows + 2);  // a heading per plate
    const FormingTable& t = pattern.plates.front().forming;
    EXPECT_EQ(text[0], "Гибка детали 1 (" + pattern.plates.front().name + "): поворот всего " +
                           FormatFixed(t.totalTurnDegrees, 9, 2) + "°, радиус от " + FormatFixed(t.smallestRadius, 9, 2) +
                           " до " + FormatFixed(t.largestRadius, 9, 2) + " мм");
    EXPECT_TRUE(text[1].starts_with("  " + first.label + ": длина " + FormatFixed(first.length, 9, 2) + " мм; "))
        << text[1];
    EXPECT_NE(AccuracyText(pattern).find(text[1] + "\n"), std::string::npos);

    EXPECT_THROW(FormingCsvText(MakePattern(st)), OutputError);
    EXPECT_TRUE(FormingLines(MakePattern(st)).empty());
}

// The cut list and the forming table for a spreadsheet: the same rows with ";" and the decimal
// comma, under a byte-order mark and Russian headers; plain, one sheet is "1 sheet".
TEST(Csv, ShopTablesForASpreadsheet) {
    FabricationSettings s;
    s.joints = 2;
    s.strakes = 1;
    s.sheet = StockSheet{1500, 3000};
    PatternOptions options;
    options.bendAngleDeg = 5;
    const Pattern pattern = MakePattern(test::ThreeMetrePiece(), s, options);
    ASSERT_TRUE(pattern.nesting.has_value());
    const int sheets = pattern.nesting->cutList.sheets;
    const std::vector<std::string> plain = CrLfLines(CutListCsvText(pattern));
    const std::vector<std::string> sheet = CrLfLines(CutListCsvText(pattern, CsvSeparator::Semicolon));
    ASSERT_EQ(plain.size(), sheet.size());
    EXPECT_EQ(plain[0], "# Cut list: " + std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets") +
                            " 1500x3000 mm, plate gap 5 mm");
    EXPECT_EQ(sheet[0], "\xEF\xBB\xBF# Ведомость раскроя: листов " + std::to_string(sheets) +
                            ", 1500x3000 мм, зазор между деталями 5 мм");
    EXPECT_EQ(sheet[1], "показатель;значение;ед");
    EXPECT_EQ(sheet[2], "листов;" + std::to_string(sheets) + ";");
    EXPECT_EQ(sheet[6], "масса_металла;" + [&] {
        std::string v = FormatFixed(pattern.nesting->cutList.steelMass, 12, 3);
        std::replace(v.begin(), v.end(), '.', ',');
        return '"' + v + '"';
    }() + ";кг");
    EXPECT_EQ(sheet[15], "деталь;название;лист;поворот;сдвиг_x;сдвиг_y");
    EXPECT_EQ(plain[15], "plate,name,sheet,angle,shift_x,shift_y");
    EXPECT_EQ(sheet[16].substr(0, sheet[16].find(';', 2)), "1;" + pattern.plates[0].name);
    const std::string forming = FormingCsvText(pattern, CsvSeparator::Semicolon);
    EXPECT_TRUE(forming.starts_with("\xEF\xBB\xBF# Гибка: линии гиба деталей (2), поверхность поворачивается между "
                                    "соседними не более чем на 5°, мм и градусы\r\nдеталь;линия_гиба;длина;"))
        << forming.substr(0, 200);
    EXPECT_EQ(CrLfLines(forming).size(), CrLfLines(FormingCsvText(pattern)).size());
}

}  // namespace
}  // namespace zem

// The DXF drawing of the refined pattern: read back by a small group-code reader, audited by
// ezdxf and rendered by LibreCAD where those are installed.
#include "output/dxf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "tests/test_support.h"

namespace zem {
namespace {

CalcState Calculated(double h) { return test::CalculatedDefaultWithHeight(h); }

namespace fs = std::filesystem;

struct Entity {
    std::string type;
    std::string layer;
    int flags = 0;
    std::string text;
    std::vector<PlanePoint> points;  // vertices of a polyline, both ends of a line
};

// The entities of the ENTITIES section; the VERTEX entities of a POLYLINE become its points.
std::vector<Entity> ReadEntities(const std::string& dxf) {
    std::istringstream in(dxf);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        pairs.emplace_back(std::stoi(code), value.substr(value.find_first_not_of(' ') == std::string::npos ? 0 : value.find_first_not_of(' ')));
    }
    std::vector<Entity> entities;
    bool inEntities = false, inPolyline = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [c, v] = pairs[i];
        if (c == 2 && v == "ENTITIES") inEntities = true;
        if (!inEntities) continue;
        if (c == 0) {
            if (v == "ENDSEC") break;
            if (v == "SEQEND") { inPolyline = false; continue; }
            if (v == "VERTEX" && inPolyline) { entities.back().points.push_back({}); continue; }
            entities.push_back({v, "", 0, "", {}});
            inPolyline = v == "POLYLINE";
            if (v == "LINE") entities.back().points.resize(2);
            continue;
        }
        if (entities.empty()) continue;
        Entity& e = entities.back();
        const bool vertex = inPolyline && !e.points.empty();
        if (c == 8 && !vertex) e.layer = v;
        if (c == 70 && !vertex) e.flags = std::stoi(v);
        if (c == 1) e.text = v;
        if (vertex && c == 10) e.points.back().x = std::stod(v);
        if (vertex && c == 20) e.points.back().y = std::stod(v);
        if (e.type == "LINE" && c == 10) e.points[0].x = std::stod(v);
        if (e.type == "LINE" && c == 20) e.points[0].y = std::stod(v);
        if (e.type == "LINE" && c == 11) e.points[1].x = std::stod(v);
        if (e.type == "LINE" && c == 21) e.points[1].y = std::stod(v);
    }
    return entities;
}


bool Near(PlanePoint a, PlanePoint b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; }

struct Case {
    const char* name;
    double h;
};
const Case kCases[] = {{"DefaultType1", 300}, {"LowH100Type2", 100}};

class DxfCase : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        st_ = Calculated(GetParam().h);
        dev_ = ComputeRefined(st_);
        bytes_ = DxfBytes(st_, dev_);
    }
    CalcState st_;
    RefinedDevelopment dev_;
    std::string bytes_;
};

// CUT holds nothing but one closed polyline: the lower edge 12..0..6, then A6..A..A12.
TEST_P(DxfCase, OneClosedOutlineThroughTheDivisionPoints) {
    std::vector<Entity> cut;
    for (const Entity& e : ReadEntities(bytes_))
        if (e.layer == kDxfCutLayer) cut.push_back(e);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].type, "POLYLINE");
    EXPECT_EQ(cut[0].flags & 1, 1) << "not closed";
    const std::size_t n = static_cast<std::size_t>(dev_.N);
    ASSERT_EQ(cut[0].points.size(), 2 * n + 2);
    const std::size_t step = n / 12;
    for (std::size_t k = 0; k <= 6; ++k) {
        EXPECT_TRUE(Near(cut[0].points[n / 2 + k * step], dev_.lowerDivision[k])) << "point " << k;
        EXPECT_TRUE(Near(cut[0].points[n / 2 - k * step], dev_.lowerDivision[k == 0 ? 0 : 6 + k]));
        EXPECT_TRUE(Near(cut[0].points[n + 1 + n / 2 - k * step], dev_.upperDivision[k])) << "A" << k;
        EXPECT_TRUE(Near(cut[0].points[n + 1 + n / 2 + k * step], dev_.upperDivision[k == 0 ? 0 : 6 + k]));
    }
}

// MARK: the 13 generators k-Ak and the closed 12-division outline; TEXT: 26 names and the size.
TEST_P(DxfCase, MarksAndTexts) {
    int lines = 0, outlines = 0, texts = 0;
    std::string names;
    for (const Entity& e : ReadEntities(bytes_)) {
        if (e.layer == kDxfMarkLayer && e.type == "LINE") {
            EXPECT_TRUE(Near(e.points[0], dev_.lowerDivision[static_cast<std::size_t>(lines)]));
            EXPECT_TRUE(Near(e.points[1], dev_.upperDivision[static_cast<std::size_t>(lines)]));
            ++lines;
        }
        if (e.layer == kDxfMarkLayer && e.type == "POLYLINE") {
            ++outlines;
            EXPECT_EQ(e.flags & 1, 1);
            ASSERT_EQ(e.points.size(), 26u);
            EXPECT_TRUE(Near(e.points[12], {st_.XN[6], st_.YN[6]}));
            EXPECT_TRUE(Near(e.points[19], {0, st_.LL[1]}));
        }
        if (e.layer == kDxfTextLayer && e.type == "TEXT") {
            ++texts;
            names += e.text + " ";
        }
    }
    EXPECT_EQ(lines, 13);
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(texts, 27);
    EXPECT_NE(names.find("0 A 1 A1 2 A2 3 A3 4 A4 5 A5 6 A6 7 A7 8 A8 9 A9 10 A10 11 A11 12 A12 Size "),
              std::string::npos)
        << names;
}

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string EzdxfPython() {
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (Shell(std::string(python) + " -c \"import ezdxf\" >/dev/null 2>&1")) return python;
    return {};
}

TEST_P(DxfCase, EzdxfAuditsCleanAndFindsTheOutline) {
    const std::string python = EzdxfPython();
    if (python.empty()) GTEST_SKIP() << "ezdxf is not installed";
    const fs::path dir = fs::temp_directory_path() / ("zem_dxf_ezdxf_" + std::string(GetParam().name));
    fs::create_directories(dir);
    ASSERT_TRUE(WriteDxf(dir / "pattern.dxf", st_, dev_).ok);
    std::ofstream(dir / "check.py") << "import sys, ezdxf\n"
                                       "doc = ezdxf.readfile(sys.argv[1])\n"
                                       "a = doc.audit()\n"
                                       "cut = [e for e in doc.modelspace() if e.dxf.layer == 'CUT']\n"
                                       "ok = not a.errors and not a.fixes and len(cut) == 1 and cut[0].is_closed\n"
                                       "print(len(a.errors), len(a.fixes), len(cut))\n"
                                       "sys.exit(0 if ok else 1)\n";
    EXPECT_TRUE(Shell(python + " " + (dir / "check.py").string() + " " + (dir / "pattern.dxf").string()));
    fs::remove_all(dir);
}

TEST_P(DxfCase, LibreCadRendersIt) {
    if (!Shell("command -v librecad >/dev/null 2>&1")) GTEST_SKIP() << "LibreCAD is not installed";
    const fs::path dir = fs::temp_directory_path() / ("zem_dxf_librecad_" + std::string(GetParam().name));
    fs::create_directories(dir);
    ASSERT_TRUE(WriteDxf(dir / "pattern.dxf", st_, dev_).ok);
    const fs::path pdf = dir / "pattern.pdf";
    ASSERT_TRUE(Shell("QT_QPA_PLATFORM=offscreen librecad dxf2pdf -a -o " + pdf.string() + " " +
                    (dir / "pattern.dxf").string() + " >/dev/null 2>&1"));
    std::ifstream in(pdf, std::ios::binary);
    const std::string head(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(head.substr(0, 5), "%PDF-");
    EXPECT_GT(head.size(), 1000u);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DxfCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Dxf, AMissingFolderIsReported) {
    const CalcState st = Calculated(300);
    const WriteOutcome out = WriteDxf(fs::temp_directory_path() / "zem no such folder" / "p.dxf", st,
                                      ComputeRefined(st));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.reason.empty());
    EXPECT_FALSE(WriteDxf(fs::temp_directory_path() / "p.dxf", st, RefinedDevelopment{}).ok);
}

}  // namespace
}  // namespace zem

// The DXF drawing of the refined pattern: read back by a small group-code reader, audited by
// ezdxf and rendered by LibreCAD where those are installed.
#include "output/dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "output/atomic_file.h"
#include "output/output_error.h"
#include "output/stroke_font.h"
#include "calc/number_text.h"
#include "tests/test_support.h"

namespace zem {
namespace {

CalcState Calculated(double h) { return test::CalculatedDefaultWithHeight(h); }

namespace fs = std::filesystem;

struct Entity {
    std::string type;
    std::string layer;
    int flags = 0;
    std::string text;                // UTF-8, read from the file's Windows-1251
    std::string style;
    std::vector<PlanePoint> points;  // vertices of a polyline, both ends of a line
};

// The group-code pairs of the file, values without surrounding blanks.
std::vector<std::pair<int, std::string>> ReadPairs(const std::string& dxf) {
    std::istringstream in(dxf);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const std::size_t first = value.find_first_not_of(' ');
        pairs.emplace_back(std::stoi(code), first == std::string::npos ? "" : value.substr(first));
    }
    return pairs;
}

// The entities of the ENTITIES section: an LWPOLYLINE's vertices, or a LINE's two ends.
std::vector<Entity> ReadEntities(const std::string& dxf) {
    std::vector<Entity> entities;
    bool inEntities = false;
    for (const auto& [c, v] : ReadPairs(dxf)) {
        if (c == 2 && v == "ENTITIES") inEntities = true;
        if (!inEntities) continue;
        if (c == 0) {
            if (v == "ENDSEC") break;
            entities.push_back({v, "", 0, "", "", {}});
            if (v == "LINE") entities.back().points.resize(2);
            continue;
        }
        if (entities.empty()) continue;
        Entity& e = entities.back();
        if (c == 8) e.layer = v;
        if (c == 70) e.flags = std::stoi(v);
        if (c == 1) e.text = test::FromCp1251(v);
        if (c == 7) e.style = v;
        if (e.type == "LWPOLYLINE" && c == 10) e.points.push_back({std::stod(v), 0});
        if (e.type == "LWPOLYLINE" && c == 20) e.points.back().y = std::stod(v);
        if (e.type == "TEXT" && c == 10) e.points.push_back({std::stod(v), 0});
        if (e.type == "TEXT" && c == 20) e.points.back().y = std::stod(v);
        if (e.type == "LINE" && c == 10) e.points[0].x = std::stod(v);
        if (e.type == "LINE" && c == 20) e.points[0].y = std::stod(v);
        if (e.type == "LINE" && c == 11) e.points[1].x = std::stod(v);
        if (e.type == "LINE" && c == 21) e.points[1].y = std::stod(v);
    }
    return entities;
}

// The value of a header variable's group code.
std::string HeaderValue(const std::string& dxf, const std::string& variable, int code) {
    const auto pairs = ReadPairs(dxf);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].first == 9 && pairs[i].second == variable)
            for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 9 && pairs[j].first != 0; ++j)
                if (pairs[j].first == code) return pairs[j].second;
    return {};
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
        pattern_ = MakePattern(Calculated(GetParam().h));
        bytes_ = DxfBytes(pattern_);
    }
    Pattern pattern_;
    std::string bytes_;
};

// The only closed contour is the cut outline, on CUT, vertex for vertex the plate's outline.
// The 12-division outline a CAM program would also cut is gone.
TEST_P(DxfCase, ExactlyOneClosedContourOnCut) {
    int closed = 0;
    for (const Entity& e : ReadEntities(bytes_)) {
        if (e.type == "LWPOLYLINE" || e.type == "POLYLINE") {
            EXPECT_EQ(e.layer, kDxfCutLayer);
            if (e.flags & 1) ++closed;
            const Polyline& outline = pattern_.plates.front().outline;
            ASSERT_EQ(e.points.size(), outline.size());
            for (std::size_t i = 0; i < outline.size(); ++i)
                ASSERT_TRUE(Near(e.points[i], outline[i])) << i;
        } else {
            EXPECT_NE(e.layer, kDxfCutLayer) << e.type;
        }
    }
    EXPECT_EQ(closed, 1);
}

// MARK: the marks as open lines, in order; TEXT: each bend line's number at its middle, then the
// 26 names and the size line with the kind of development.
struct MarkCase {
    const char* name;
    double h, alfa, bendStep;
    std::size_t marks;
    MarkKind kind;
};

class DxfMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DxfMarks, ReadBackAsOpenLinesWithTheirNumbers) {
    const MarkCase& c = GetParam();
    PatternOptions options;
    options.bendStepDeg = c.bendStep;
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, c.h, c.alfa, 20), {}, options);
    const Plate& plate = pattern.plates.front();
    ASSERT_EQ(plate.marks.size(), c.marks);
    std::size_t lines = 0;
    std::vector<Entity> texts;
    for (const Entity& e : ReadEntities(DxfBytes(pattern))) {
        EXPECT_NE(e.layer, kDxfMarkLayer) << "no match marks on a one-piece pattern";
        if (e.layer == kDxfBendLayer) {
            ASSERT_EQ(e.type, "LINE");
            ASSERT_LT(lines, plate.marks.size());
            EXPECT_EQ(plate.marks[lines].kind, c.kind);
            EXPECT_TRUE(Near(e.points[0], plate.marks[lines].from));
            EXPECT_TRUE(Near(e.points[1], plate.marks[lines].to));
            ++lines;
        }
        if (e.layer == kDxfTextLayer && e.type == "TEXT") texts.push_back(e);
    }
    EXPECT_EQ(lines, c.marks);
    const std::size_t numbers = c.kind == MarkKind::BendLine ? c.marks : 0;
    ASSERT_EQ(texts.size(), numbers + 27);
    for (std::size_t j = 0; j < numbers; ++j) {
        const Mark& m = plate.marks[j];
        EXPECT_EQ(texts[j].text, "Г" + std::to_string(j + 1));
        EXPECT_EQ(texts[j].style, kDxfCyrillicStyle);
        ASSERT_EQ(texts[j].points.size(), 1u);
        EXPECT_LT(Distance(texts[j].points[0], {(m.from.x + m.to.x) / 2, (m.from.y + m.to.y) / 2}), 1e-6);
    }
    std::string names;
    for (std::size_t j = numbers; j < texts.size(); ++j) names += texts[j].text + " ";
    EXPECT_EQ(names.find("0 1 2 3 4 5 6 7 8 9 10 11 12 A A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 Размер "), 0u)
        << names;
    EXPECT_EQ(texts[numbers].style, kDxfAsciiStyle);
    EXPECT_NE(names.find(c.kind == MarkKind::BendLine ? ", развертывающаяся поверхность"
                                                      : ", развертка равных углов (гладкой развертывающейся поверхности нет)"),
              std::string::npos)
        << names;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, DxfMarks,
    ::testing::Values(MarkCase{"DefaultBendLinesThroughNamedPoints", 300, 15, 0, 11, MarkKind::BendLine},
                      MarkCase{"LowH100BendLineEveryTenDegrees", 100, 15, 10, 35, MarkKind::BendLine},
                      MarkCase{"Alfa70NoBandGeneratorsOfTheFallback", 300, 70, 0, 11, MarkKind::Generator}),
    [](const auto& p) { return std::string(p.param.name); });

// Millimetres, metric, AutoCAD 2000, and extents that hold the whole outline.
TEST_P(DxfCase, DeclaresUnitsAndExtents) {
    EXPECT_EQ(HeaderValue(bytes_, "$ACADVER", 1), "AC1015");
    EXPECT_EQ(HeaderValue(bytes_, "$DWGCODEPAGE", 3), "ANSI_1251");
    EXPECT_EQ(HeaderValue(bytes_, "$INSUNITS", 70), "4");
    EXPECT_EQ(HeaderValue(bytes_, "$MEASUREMENT", 70), "1");
    const PlaneBox box = pattern_.plates.front().bounds;
    EXPECT_LE(std::stod(HeaderValue(bytes_, "$EXTMIN", 10)), box.left);
    EXPECT_LE(std::stod(HeaderValue(bytes_, "$EXTMIN", 20)), box.bottom);
    EXPECT_GE(std::stod(HeaderValue(bytes_, "$EXTMAX", 10)), box.right);
    EXPECT_GE(std::stod(HeaderValue(bytes_, "$EXTMAX", 20)), box.top);
    EXPECT_LT(std::stod(HeaderValue(bytes_, "$EXTMAX", 10)), box.right + 50);
    EXPECT_TRUE(bytes_.ends_with("0\nEOF\n"));
}

// A folder of this test run's own: other builds on the machine run the same tests at the
// same time, and a shared name let one run remove another's files.
fs::path PrivateDir(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // "Case/Param": one folder, not two
    return fs::temp_directory_path() / (prefix + name + "_" + std::to_string(getpid()));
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
    const fs::path dir = PrivateDir("zem_dxf_ezdxf_");
    fs::create_directories(dir);
    ASSERT_TRUE(WriteFileAtomically(dir / "pattern.dxf", bytes_).ok);
    std::ofstream(dir / "check.py") << "import sys, ezdxf\n"
                                       "doc = ezdxf.readfile(sys.argv[1])\n"
                                       "a = doc.audit()\n"
                                       "cut = [e for e in doc.modelspace() if e.dxf.layer == 'CUT']\n"
                                       "ok = not a.errors and not a.fixes and len(cut) == 1 and cut[0].is_closed\n"
                                       "ok = ok and doc.header['$INSUNITS'] == 4 and doc.dxfversion == 'AC1015'\n"
                                       "print(len(a.errors), len(a.fixes), len(cut), doc.header.get('$INSUNITS'), doc.dxfversion)\n"
                                       "sys.exit(0 if ok else 1)\n";
    EXPECT_TRUE(Shell(python + " " + (dir / "check.py").string() + " " + (dir / "pattern.dxf").string()));
    fs::remove_all(dir);
}

TEST_P(DxfCase, LibreCadRendersIt) {
    if (!Shell("command -v librecad >/dev/null 2>&1")) GTEST_SKIP() << "LibreCAD is not installed";
    const fs::path dir = PrivateDir("zem_dxf_librecad_");
    fs::create_directories(dir);
    ASSERT_TRUE(WriteFileAtomically(dir / "pattern.dxf", bytes_).ok);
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

// The two pieces a shop asked for, on 1500 x 3000 sheets with a 10 mm lap on one side of every
// joint: the division chosen is the one of fewest plates that fit (pinned as first seen; the
// choice itself is tested in fabrication_test).
struct DividedCase {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
    int joints, strakes;
    StockSheet sheet{1500, 3000};
};
const DividedCase kDivided[] = {
    {"ThreeMetrePieceInTwoPlates", 3, 1000, 2000, 800, 25, 100, 2, 1},
    {"FiveMetrePieceInStrakes", 5, 2500, 6000, 2000, 25, 500, 7, 4},
    {"ThreeMetrePieceInSixByTwo", 3, 1000, 2000, 800, 25, 100, 6, 2},
    // Sheets narrower than their caption at full height.
    {"ThreeMetrePieceOnNarrowSheets", 3, 1000, 2000, 800, 25, 100, 6, 2, {1000, 2000}},
};

FabricationSettings LapOnSheet() {
    FabricationSettings s;
    s.allowanceJointStart = 10;
    s.sheet = StockSheet{1500, 3000};
    return s;
}

// Made once per piece, the user's division nested as given.
const Pattern& DividedPattern(const DividedCase& c) {
    static std::vector<std::pair<std::string, Pattern>> made;
    for (const auto& [name, pattern] : made)
        if (name == c.name) return pattern;
    FabricationSettings s = LapOnSheet();
    s.sheet = c.sheet;
    s.joints = c.joints;
    s.strakes = c.strakes;
    made.emplace_back(c.name, MakePattern(test::Calculated(c.S, c.Dv, c.Dn, c.H, c.alfa, c.E), s));
    return made.back().second;
}

// The plates as the DXF draws them, in the order it draws them (sheet by sheet, each plate at
// its sheet's place in the drawing), with their indices in Pattern::plates.
std::vector<std::pair<std::size_t, Plate>> DrawnPlates(const Pattern& pattern) {
    std::vector<std::pair<std::size_t, Plate>> drawn;
    if (!pattern.nesting) {
        for (std::size_t i = 0; i < pattern.plates.size(); ++i) drawn.emplace_back(i, pattern.plates[i]);
        return drawn;
    }
    for (const NestedSheet& sheet : pattern.nesting->sheets)
        for (std::size_t k = 0; k < sheet.placed.size(); ++k)
            drawn.emplace_back(sheet.plates[k], Moved(sheet.placed[k], [&](PlanePoint p) {
                                   return PlanePoint{p.x + sheet.origin.x, p.y + sheet.origin.y};
                               }));
    return drawn;
}

class DividedDxf : public ::testing::TestWithParam<DividedCase> {
protected:
    void SetUp() override {
        pattern_ = &DividedPattern(GetParam());
        bytes_ = DxfBytes(*pattern_);
    }
    const Pattern* pattern_ = nullptr;
    std::string bytes_;
};

// Read back: one closed CUT contour per plate, vertex for vertex its outline; the contours'
// boxes are apart, so no two plates overlap; each fits the sheet turned as it lies.
TEST_P(DividedDxf, OneClosedCutContourPerPlateLaidApart) {
    const DividedCase& c = GetParam();
    ASSERT_TRUE(pattern_->divided);
    EXPECT_EQ(pattern_->division.joints, c.joints);
    EXPECT_EQ(pattern_->division.strakes, c.strakes);
    EXPECT_TRUE(pattern_->allFit);
    ASSERT_EQ(pattern_->plates.size(), static_cast<std::size_t>(c.joints * c.strakes));
    std::vector<PlaneBox> boxes;
    const auto drawn = DrawnPlates(*pattern_);
    ASSERT_EQ(drawn.size(), pattern_->plates.size());
    for (const Entity& e : ReadEntities(bytes_)) {
        if (e.type != "LWPOLYLINE" || e.layer == kDxfSheetLayer) {
            EXPECT_NE(e.layer, kDxfCutLayer) << e.type;
            continue;
        }
        EXPECT_EQ(e.layer, kDxfCutLayer);
        EXPECT_EQ(e.flags & 1, 1);
        ASSERT_LT(boxes.size(), drawn.size());
        const Plate& plate = drawn[boxes.size()].second;
        ASSERT_EQ(e.points.size(), plate.outline.size());
        for (std::size_t i = 0; i < e.points.size(); ++i) ASSERT_TRUE(Near(e.points[i], plate.outline[i])) << i;
        boxes.push_back(BoundingBox(e.points));
        const PlaneBox& box = boxes.back();
        // Upright as on the sheet: within the sheet less its gap, either way round is not allowed.
        EXPECT_LE(box.Width(), 1500 - 2 * 10 + 1e-6) << plate.name;
        EXPECT_LE(box.Height(), 3000 - 2 * 10 + 1e-6) << plate.name;
        EXPECT_EQ(plate.facts.fits, std::optional<bool>(true)) << plate.name;
    }
    ASSERT_EQ(boxes.size(), pattern_->plates.size());
    // Laid out one to a sheet, the plates stand apart; nested ones interlock (their overlap is
    // judged on their shapes by the nesting tests).
    if (pattern_->nesting) return;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const PlaneBox& a = boxes[i];
            const PlaneBox& b = boxes[j];
            const bool apart = a.right + kPlateLayoutGapMm - 1e-6 <= b.left || b.right + kPlateLayoutGapMm - 1e-6 <= a.left ||
                               a.top + kPlateLayoutGapMm - 1e-6 <= b.bottom || b.top + kPlateLayoutGapMm - 1e-6 <= a.bottom;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
}

// Every plate's name and each end of every joint's match mark, numbered, on TEXT and MARK.
// Every plate: its bend lines open on BEND, its match marks on MARK, only its outline on CUT;
// its short ASCII mark and its Russian name (in the TrueType style) inside its outline.
TEST_P(DividedDxf, BendLinesMarksAndNamesOnEveryPlate) {
    std::vector<std::string> texts;
    std::vector<Entity> labels;
    std::size_t marks = 0, bends = 0, expectedMarks = 0, expectedBends = 0, cut = 0;
    for (const Plate& plate : pattern_->plates)
        for (const Mark& m : plate.marks) ++(m.kind == MarkKind::MatchMark ? expectedMarks : expectedBends);
    for (const Entity& e : ReadEntities(bytes_)) {
        if (e.type == "TEXT") {
            texts.push_back(e.text);
            labels.push_back(e);
        }
        if (e.layer == kDxfMarkLayer) ++marks;
        if (e.layer == kDxfBendLayer) ++bends;
        if (e.layer == kDxfCutLayer) {
            EXPECT_EQ(e.type, "LWPOLYLINE");
            EXPECT_EQ(e.flags & 1, 1);
            ++cut;
        }
        if (e.type == "LINE") {
            EXPECT_TRUE(e.layer == kDxfMarkLayer || e.layer == kDxfBendLayer) << e.layer;
        }
    }
    EXPECT_EQ(marks, expectedMarks);
    EXPECT_EQ(bends, expectedBends);
    EXPECT_GT(bends, 0u);
    EXPECT_EQ(cut, pattern_->plates.size());
    const std::size_t count = pattern_->plates.size();
    std::vector<Plate> where(count);
    for (const auto& [index, plate] : DrawnPlates(*pattern_)) where[index] = plate;
    const std::string dn = std::to_string(static_cast<int>(GetParam().Dn));
    const std::string dv = std::to_string(static_cast<int>(GetParam().Dv));
    for (std::size_t k = 0; k < count; ++k) {
        const Plate& plate = where[k];
        const std::string number = (k + 1 < 10 ? "0" : "") + std::to_string(k + 1);
        const std::string name = "Dn" + dn + " Dv" + dv + " H" + std::to_string(static_cast<int>(GetParam().H)) +
                                 " деталь " + std::to_string(k + 1) + " из " + std::to_string(count);
        for (const auto& [text, style] :
             {std::pair{dn + "/" + dv + "-" + number, kDxfAsciiStyle}, std::pair{name, kDxfCyrillicStyle}}) {
            const auto e = std::find_if(labels.begin(), labels.end(), [&](const Entity& l) { return l.text == text; });
            ASSERT_NE(e, labels.end()) << text;
            EXPECT_EQ(e->style, style) << text;
            // Inside the plate: the crossings of a ray from the text's point with the outline.
            int crossings = 0;
            const Polyline& o = plate.outline;
            const PlanePoint p = e->points.back();
            for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
                if ((o[i].y > p.y) != (o[j].y > p.y) && p.x < o[i].x + (p.y - o[i].y) * (o[j].x - o[i].x) / (o[j].y - o[i].y))
                    ++crossings;
            EXPECT_EQ(crossings % 2, 1) << text;
        }
    }
    const std::string summary = pattern_->nesting ? "Листов металла " + ShortestText(GetParam().sheet.width) + " x " +
                                                        ShortestText(GetParam().sheet.height) + " мм: " +
                                                        std::to_string(pattern_->nesting->sheets.size()) +
                                                        ", деталей: " + std::to_string(count) + " ("
                                                  : "Деталей: " + std::to_string(count) + " (";
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(summary); }),
              texts.end());
}

// Read back by ezdxf: audited clean; one closed, simple CUT contour per plate, each with its
// name; with a nesting one closed rectangle on SHEET per sheet, nothing else on SHEET but the
// sheets' numbers (nothing there to cut), and every CUT contour inside a sheet less its gap.
TEST_P(DividedDxf, EzdxfAuditsCleanAndFindsEveryPlate) {
    const std::string python = EzdxfPython();
    if (python.empty()) GTEST_SKIP() << "ezdxf is not installed";
    const fs::path dir = PrivateDir("zem_dxf_plates_ezdxf_");
    fs::create_directories(dir);
    ASSERT_TRUE(WriteFileAtomically(dir / "plates.dxf", bytes_).ok);
    std::ofstream(dir / "check.py")
        << "import sys, ezdxf\n"
           "doc = ezdxf.readfile(sys.argv[1])\n"
           "plates, sheets, gap = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])\n"
           "a = doc.audit()\n"
           "msp = doc.modelspace()\n"
           "cut = [e for e in msp if e.dxf.layer == 'CUT']\n"
           "text = [e for e in msp.query('TEXT')]\n"
           "names = [t for t in text if ' деталь ' in t.dxf.text and ' из ' in t.dxf.text]\n"
           "font = doc.styles.get(names[0].dxf.style).dxf.font if names else ''\n"
           "bends = [e for e in msp.query('LINE') if e.dxf.layer == 'BEND']\n"
           "def cross(o, p, q): return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])\n"
           "def simple(pts):\n"
           "    n = len(pts)\n"
           "    seg = [(pts[i], pts[(i + 1) % n]) for i in range(n)]\n"
           "    order = sorted(range(n), key=lambda i: min(seg[i][0][0], seg[i][1][0]))\n"
           "    active = []\n"
           "    for i in order:\n"
           "        lo = min(seg[i][0][0], seg[i][1][0])\n"
           "        active = [j for j in active if max(seg[j][0][0], seg[j][1][0]) >= lo]\n"
           "        for j in active:\n"
           "            if (i - j) % n in (1, n - 1): continue\n"
           "            (p, q), (r, s) = seg[i], seg[j]\n"
           "            if cross(r, s, p) * cross(r, s, q) < 0 and cross(p, q, r) * cross(p, q, s) < 0: return False\n"
           "        active.append(i)\n"
           "    return True\n"
           "shapes = [[(x, y) for x, y, *_ in e.get_points()] for e in cut if e.dxftype() == 'LWPOLYLINE']\n"
           "ok = not a.errors and not a.fixes and all(e.dxftype() == 'LWPOLYLINE' and e.closed for e in cut)\n"
           "ok = ok and all(simple(p) for p in shapes)\n"
           "ok = ok and font == 'DejaVuSans.ttf' and len(bends) > 0\n"
           "ok = ok and len(cut) == plates and len(names) == len(cut)\n"
           "on_sheet = [e for e in msp if e.dxf.layer == 'SHEET']\n"
           "rects = [e for e in on_sheet if e.dxftype() == 'LWPOLYLINE']\n"
           "ok = ok and all(e.dxftype() in ('LWPOLYLINE', 'TEXT') for e in on_sheet)\n"
           "ok = ok and len(rects) == sheets and all(e.closed and len(e) == 4 for e in rects)\n"
           "ok = ok and len([e for e in on_sheet if e.dxftype() == 'TEXT']) == sheets\n"
           "boxes = [(min(x for x, y, *_ in r.get_points()), max(x for x, y, *_ in r.get_points()),\n"
           "          min(y for x, y, *_ in r.get_points()), max(y for x, y, *_ in r.get_points())) for r in rects]\n"
           "inside = lambda p, b: all(b[0] + gap - 1e-6 <= x <= b[1] - gap + 1e-6 and\n"
           "                          b[2] + gap - 1e-6 <= y <= b[3] - gap + 1e-6 for x, y in p)\n"
           "ok = ok and (sheets == 0 or all(any(inside(p, b) for b in boxes) for p in shapes))\n"
           // A sheet's caption, its letters at most 0.75 of its height wide, stays within its
           // sheet and half the 300 mm gap: it never runs into the next sheet's.
           "caps = [e for e in on_sheet if e.dxftype() == 'TEXT']\n"
           "ok = ok and all(t.dxf.height * 0.75 * len(t.dxf.text) <= b[1] - b[0] + 150 + 1e-6\n"
           "                for t in caps for b in boxes)\n"
           "print(len(a.errors), len(a.fixes), len(cut), len(names), len(rects))\n"
           "sys.exit(0 if ok else 1)\n";
    const std::size_t sheets = pattern_->nesting ? pattern_->nesting->sheets.size() : 0;
    EXPECT_TRUE(Shell(python + " " + (dir / "check.py").string() + " " + (dir / "plates.dxf").string() + " " +
                      std::to_string(pattern_->plates.size()) + " " + std::to_string(sheets) + " 10"));
    fs::remove_all(dir);
}

TEST_P(DividedDxf, LibreCadRendersIt) {
    if (!Shell("command -v librecad >/dev/null 2>&1")) GTEST_SKIP() << "LibreCAD is not installed";
    const fs::path dir = PrivateDir("zem_dxf_plates_librecad_");
    fs::create_directories(dir);
    ASSERT_TRUE(WriteFileAtomically(dir / "plates.dxf", bytes_).ok);
    const fs::path pdf = dir / "plates.pdf";
    ASSERT_TRUE(Shell("QT_QPA_PLATFORM=offscreen librecad dxf2pdf -a -o " + pdf.string() + " " +
                      (dir / "plates.dxf").string() + " >/dev/null 2>&1"));
    std::ifstream in(pdf, std::ios::binary);
    const std::string head(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(head.substr(0, 5), "%PDF-");
    EXPECT_GT(head.size(), 1000u);
    fs::remove_all(dir);
}

// The layer names of the LAYER table, as written (Windows-1251 read back as UTF-8).
std::vector<std::string> LayerNames(const std::string& dxf) {
    std::vector<std::string> names;
    bool layer = false;
    for (const auto& [c, v] : ReadPairs(dxf)) {
        if (c == 0) layer = v == "LAYER";
        else if (layer && c == 2) names.push_back(test::FromCp1251(v));
    }
    return names;
}

// A sheet's own file is for the cutting machine: by default only the CUT contours of that
// sheet's plates, vertex for vertex at the sheet's origin, and the layers 0 and CUT; no sheet
// outline, no bend line, no match mark, no TEXT (a plain CAM importer cuts every line it finds).
// With a mark layer, the marking comes as LINEs on that layer alone: every bend line and match
// mark, and each plate's mark and name in single strokes, all on the sheet.
TEST_P(DividedDxf, SheetFilesHoldOnlyWhatIsCutUnlessMarkingIsAsked) {
    if (!pattern_->nesting) GTEST_SKIP() << "not nested";
    const PatternNesting& n = *pattern_->nesting;
    for (const char* markLayer : {"", "MARKING", "Разметка"}) {
        const std::string layer = markLayer;
        for (std::size_t k = 0; k < n.sheets.size(); ++k) {
            const NestedSheet& sheet = n.sheets[k];
            const std::string dxf = DxfSheetBytes(*pattern_, k, {layer});
            std::vector<std::string> layers{"0", kDxfCutLayer};
            if (!layer.empty()) layers.push_back(layer);
            EXPECT_EQ(LayerNames(dxf), layers) << layer << " sheet " << k + 1;
            EXPECT_EQ(HeaderValue(dxf, "$EXTMIN", 10), "0");
            EXPECT_EQ(HeaderValue(dxf, "$EXTMAX", 10), ShortestText(n.sheet.width));
            EXPECT_EQ(HeaderValue(dxf, "$EXTMAX", 20), ShortestText(n.sheet.height));
            std::size_t contours = 0, lines = 0, expectedLines = 0;
            for (std::size_t i = 0; i < sheet.placed.size(); ++i) {
                const Plate& plate = sheet.placed[i];
                const std::string mark = ShortestText(pattern_->state.Dn) + "/" + ShortestText(pattern_->state.Dv) +
                                         "-" + (sheet.plates[i] + 1 < 10 ? "0" : "") +
                                         std::to_string(sheet.plates[i] + 1);
                expectedLines += plate.marks.size() + StrokeText(mark, 1, {}).size() + StrokeText(plate.name, 1, {}).size();
            }
            for (const Entity& e : ReadEntities(dxf)) {
                if (e.type == "LWPOLYLINE") {
                    EXPECT_EQ(e.layer, kDxfCutLayer);
                    EXPECT_EQ(e.flags & 1, 1);
                    ASSERT_LT(contours, sheet.placed.size());
                    const Polyline& outline = sheet.placed[contours].outline;
                    ASSERT_EQ(e.points.size(), outline.size());
                    for (std::size_t i = 0; i < outline.size(); ++i) ASSERT_TRUE(Near(e.points[i], outline[i])) << i;
                    ++contours;
                    continue;
                }
                ASSERT_EQ(e.type, "LINE") << layer;
                EXPECT_EQ(test::FromCp1251(e.layer), layer);
                for (const PlanePoint& p : e.points) {
                    EXPECT_GE(p.x, 0);
                    EXPECT_GE(p.y, 0);
                    EXPECT_LE(p.x, n.sheet.width);
                    EXPECT_LE(p.y, n.sheet.height);
                }
                ++lines;
            }
            EXPECT_EQ(contours, sheet.placed.size());
            EXPECT_EQ(lines, layer.empty() ? 0 : expectedLines) << layer << " sheet " << k + 1;
        }
    }
}

// Read back by ezdxf, both kinds of sheet file audit clean, and a reader sees the CUT
// contours as closed polylines and, with marking, lines on the mark layer alone.
TEST_P(DividedDxf, EzdxfAuditsTheSheetFilesClean) {
    if (!pattern_->nesting) GTEST_SKIP() << "not nested";
    const std::string python = EzdxfPython();
    if (python.empty()) GTEST_SKIP() << "ezdxf is not installed";
    const fs::path dir = PrivateDir("zem_dxf_sheet_ezdxf_");
    fs::create_directories(dir);
    std::ofstream(dir / "check.py")
        << "import sys, ezdxf\n"
           "doc = ezdxf.readfile(sys.argv[1])\n"
           "plates, layer = int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else ''\n"
           "a = doc.audit()\n"
           "msp = doc.modelspace()\n"
           "cut = [e for e in msp if e.dxf.layer == 'CUT']\n"
           "rest = [e for e in msp if e.dxf.layer != 'CUT']\n"
           "ok = not a.errors and not a.fixes and len(cut) == plates\n"
           "ok = ok and all(e.dxftype() == 'LWPOLYLINE' and e.closed for e in cut)\n"
           "ok = ok and all(e.dxftype() == 'LINE' and e.dxf.layer == layer for e in rest)\n"
           "ok = ok and (len(rest) > 0) == (layer != '')\n"
           "sys.exit(0 if ok else 1)\n";
    for (const char* layer : {"", "Разметка"}) {
        const fs::path file = dir / "sheet.dxf";
        ASSERT_TRUE(WriteFileAtomically(file, DxfSheetBytes(*pattern_, 0, {layer})).ok);
        EXPECT_TRUE(Shell(python + " " + (dir / "check.py").string() + " " + file.string() + " " +
                          std::to_string(pattern_->nesting->sheets[0].placed.size()) + " '" + layer + "'"))
            << layer;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Pieces, DividedDxf, ::testing::ValuesIn(kDivided),
                         [](const auto& p) { return std::string(p.param.name); });

// Settings that change nothing that is cut (a sheet gap without a sheet, the window's seam
// given explicitly) leave the one-piece file byte for byte; the least real setting divides.
TEST(Dxf, SettingsThatCutNothingGiveTheOnePieceFileByteForByte) {
    const CalcState st = Calculated(300);
    const std::string onePiece = DxfBytes(MakePattern(st));
    FabricationSettings idle;
    idle.sheetGap = 25;
    idle.seamAngleDegrees = 180;
    EXPECT_FALSE(MakePattern(st, idle).divided);
    EXPECT_EQ(DxfBytes(MakePattern(st, idle)), onePiece);
    FabricationSettings kerf;
    kerf.kerf = 0.1;
    const Pattern cut = MakePattern(st, kerf);
    EXPECT_TRUE(cut.divided);
    EXPECT_NE(DxfBytes(cut), onePiece);
}

// The file of each sheet beside the DXF: its number before the extension, at least two digits,
// as many as the last sheet needs; a dot in a folder's name or a hidden name's leading dot is
// no extension.
TEST(Dxf, SheetFileNames) {
    struct NameCase {
        const char* dxf;
        int number, sheets;
        const char* expected;
    };
    for (const NameCase& c :
         {NameCase{"cut.dxf", 1, 18, "cut-01.dxf"}, NameCase{"out/cut.DXF", 12, 18, "out/cut-12.DXF"},
          NameCase{"cut.dxf", 7, 120, "cut-007.dxf"}, NameCase{"v1.2/cut", 3, 5, "v1.2/cut-03"},
          NameCase{".cut", 2, 2, ".cut-02"}, NameCase{"a.b.dxf", 9, 9, "a.b-09.dxf"}})
        EXPECT_EQ(SheetFileName(c.dxf, c.number, c.sheets), c.expected) << c.dxf;
}

// The mark layer's name: what a DXF layer may be called and CAM programs take, never CUT.
TEST(Dxf, MarkLayerNames) {
    using P = LayerNameProblem;
    struct NameCase {
        const char* name;
        std::optional<P> problem;
    };
    for (const NameCase& c : {
             NameCase{"MARK", std::nullopt},
             NameCase{"Etch 1", std::nullopt},
             NameCase{"Разметка", std::nullopt},
             NameCase{"0", std::nullopt},
             NameCase{"", P{P::Empty}},
             NameCase{"CUT", P{P::CutLayer}},
             NameCase{"cut", P{P::CutLayer}},
             NameCase{" MARK", P{P::EdgeBlank}},
             NameCase{"MARK ", P{P::EdgeBlank}},
             NameCase{"a<b", P{P::Character, '<'}},
             NameCase{"a>b", P{P::Character, '>'}},
             NameCase{"a/b", P{P::Character, '/'}},
             NameCase{"a\\b", P{P::Character, '\\'}},
             NameCase{"a\"b", P{P::Character, '"'}},
             NameCase{"a:b", P{P::Character, ':'}},
             NameCase{"a;b", P{P::Character, ';'}},
             NameCase{"a?b", P{P::Character, '?'}},
             NameCase{"a*b", P{P::Character, '*'}},
             NameCase{"a|b", P{P::Character, '|'}},
             NameCase{"a=b", P{P::Character, '='}},
             NameCase{"a`b", P{P::Character, '`'}},
             NameCase{"a\tb", P{P::Character, '\t'}},
             NameCase{"a\xE2\x82\xAC", P{P::Character, 0x20AC}},  // the euro sign: not in Windows-1251
             NameCase{"a\xD0", P{P::NotUtf8}},
             NameCase{"abcdefghijklmnopqrstuvwxyz01234", std::nullopt},
             NameCase{"abcdefghijklmnopqrstuvwxyz012345", P{P::TooLong}},
         })
        EXPECT_EQ(CheckMarkLayerName(c.name), c.problem) << c.name;
    // A name refused here is refused by the writer too.
    EXPECT_THROW(DxfSheetBytes(DividedPattern(kDivided[1]), 0, {"CUT"}), OutputError);
}

TEST(Dxf, APatternWithoutPlatesIsAnOutputError) {
    EXPECT_THROW(DxfBytes(Pattern{}), OutputError);
    EXPECT_THROW(DxfSheetBytes(Pattern{}, 0), OutputError);
}

}  // namespace
}  // namespace zem

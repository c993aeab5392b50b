// The 3D check model read back as a CAD program reads it: the STEP file through Open CASCADE's
// own reader (solids, validity, volume, where the edges lie, the box, the names), and the STL
// by its bytes (triangle count, box, enclosed volume).
#include <gtest/gtest.h>

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <BRep_Builder.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "model/solid_model.h"
#include "pattern/pattern.h"
#include "test_support.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

// Where the edges of the solids may lie off their circles (mm), as asked of the model.
constexpr double kOnCircleMm = 0.1;
// The volume against plate area x S (relative): on a developable surface the solid's volume is
// exactly its area x S, and the area is the flat plate's.
constexpr double kVolumeShare = 0.005;
// The volume the STL's triangles enclose against the solids' (relative). The inner and the
// outer face are meshed each on its own within S/10, so the wall the triangles enclose is off
// by a share of that sag: 0.13 % on the default piece.
constexpr double kStlVolumeShare = 0.005;

struct Box {
    std::array<double, 3> low{};
    std::array<double, 3> high{};
};

struct ReadBack {
    std::vector<TopoDS_Solid> solids;
    std::vector<std::string> names;  // of the parts, sorted
    TopoDS_Compound all;
};

// The STEP bytes as a CAD program reads them: from a file, into an XCAF document with names.
ReadBack ReadStep(const std::string& bytes) {
    std::random_device random;
    const fs::path path = fs::temp_directory_path() / ("model-test-" + std::to_string(random()) + ".step");
    std::ofstream(path, std::ios::binary) << bytes;
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    STEPCAFControl_Reader reader;
    reader.SetNameMode(Standard_True);
    const IFSelect_ReturnStatus status = reader.ReadFile(path.string().c_str());
    fs::remove(path);
    EXPECT_EQ(status, IFSelect_RetDone);
    EXPECT_TRUE(reader.Transfer(doc));
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    ReadBack back;
    BRep_Builder builder;
    builder.MakeCompound(back.all);
    TDF_LabelSequence free;
    shapes->GetFreeShapes(free);
    for (const TDF_Label& label : free) builder.Add(back.all, XCAFDoc_ShapeTool::GetShape(label));
    for (TopExp_Explorer e(back.all, TopAbs_SOLID); e.More(); e.Next()) back.solids.push_back(TopoDS::Solid(e.Current()));
    TDF_LabelSequence labels;
    shapes->GetShapes(labels);
    for (const TDF_Label& label : labels) {
        if (!XCAFDoc_ShapeTool::IsSimpleShape(label)) continue;
        Handle(TDataStd_Name) name;
        if (!label.FindAttribute(TDataStd_Name::GetID(), name)) {
            back.names.push_back("");
            continue;
        }
        const TCollection_ExtendedString& text = name->Get();
        std::string utf8(static_cast<std::size_t>(text.LengthOfCString()), '\0');
        Standard_PCharacter out = utf8.data();
        utf8.resize(static_cast<std::size_t>(text.ToUTF8CString(out)));
        back.names.push_back(utf8);
    }
    std::sort(back.names.begin(), back.names.end());
    XCAFApp_Application::GetApplication()->Close(doc);
    return back;
}

Box BoxOf(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    Box b;
    box.Get(b.low[0], b.low[1], b.low[2], b.high[0], b.high[1], b.high[2]);
    return b;
}

// The box of the neutral surface: that of its two circles, since every line of it runs between them.
Box NeutralBox(const PieceCircles& piece) {
    const double zTop = piece.h + 2 * piece.rv * piece.sinA;
    return {{std::min(-piece.rn, -piece.e - piece.rv * piece.cosA), -std::max(piece.rn, piece.rv), 0},
            {std::max(piece.rn, -piece.e + piece.rv * piece.cosA), std::max(piece.rn, piece.rv),
             std::max(zTop, piece.h)}};
}

// Distance of p from the lower neutral circle and from the upper one.
double FromLower(const PieceCircles& piece, const gp_Pnt& p) {
    return std::hypot(std::hypot(p.X(), p.Y()) - piece.rn, p.Z());
}
double FromUpper(const PieceCircles& piece, const gp_Pnt& p) {
    // The upper circle's frame: centre (-e, 0, h + rv sin Alfa), normal (-sin Alfa, 0, cos Alfa).
    const double dx = p.X() + piece.e, dy = p.Y(), dz = p.Z() - (piece.h + piece.rv * piece.sinA);
    const double across = -piece.sinA * dx + piece.cosA * dz;
    const double inPlane = std::sqrt(std::max(0.0, dx * dx + dy * dy + dz * dz - across * across));
    return std::hypot(inPlane - piece.rv, across);
}

struct EdgeFigures {
    double lowerLength = 0;  // of the edges along the lower circle
    double upperLength = 0;
    double worstLower = 0;   // the largest |distance from the circle - S/2| on them, mm
    double worstUpper = 0;
};

// The edges that run along a circle (longer than across the sheet, every sample within S of
// the circle), and how far their points are from S/2 off it: the inner and outer faces' edges
// lie on the tube of radius S/2 about the neutral circle.
EdgeFigures EdgesOnCircles(const std::vector<TopoDS_Solid>& solids, const PieceCircles& piece, double S) {
    EdgeFigures f;
    constexpr int kSamples = 16;
    for (const TopoDS_Solid& solid : solids) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(solid, TopAbs_EDGE, edges);
        for (int i = 1; i <= edges.Extent(); ++i) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
            if (BRep_Tool::Degenerated(edge)) continue;
            const BRepAdaptor_Curve curve(edge);
            const double length = GCPnts_AbscissaPoint::Length(curve);
            if (length <= 2 * S) continue;
            std::vector<gp_Pnt> points;
            for (int k = 0; k <= kSamples; ++k)
                points.push_back(curve.Value(curve.FirstParameter() +
                                             (curve.LastParameter() - curve.FirstParameter()) * k / kSamples));
            for (const bool lower : {true, false}) {
                const auto from = [&](const gp_Pnt& p) { return lower ? FromLower(piece, p) : FromUpper(piece, p); };
                if (!std::all_of(points.begin(), points.end(), [&](const gp_Pnt& p) { return from(p) <= S; })) continue;
                double& worst = lower ? f.worstLower : f.worstUpper;
                for (const gp_Pnt& p : points) worst = std::max(worst, std::abs(from(p) - S / 2));
                (lower ? f.lowerLength : f.upperLength) += length;
            }
        }
    }
    return f;
}

struct StlFigures {
    std::uint32_t count = 0;
    std::size_t size = 0;
    bool textHeader = false;
    Box box;
    double volume = 0;  // enclosed by the triangles as oriented (positive when counterclockwise seen from outside)
};

float FloatAt(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    float f = 0;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

StlFigures ReadStl(const std::string& bytes) {
    StlFigures s;
    s.size = bytes.size();
    if (bytes.size() < 84) return s;
    s.textHeader = bytes.rfind("solid", 0) == 0;
    for (int k = 3; k >= 0; --k) s.count = (s.count << 8) | static_cast<unsigned char>(bytes[80 + static_cast<std::size_t>(k)]);
    if (bytes.size() != 84 + 50 * static_cast<std::size_t>(s.count)) return s;
    s.box = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (std::size_t t = 0; t < s.count; ++t) {
        std::array<std::array<double, 3>, 3> v{};
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t c = 0; c < 3; ++c) {
                v[k][c] = FloatAt(bytes, 84 + 50 * t + 12 + 12 * k + 4 * c);
                s.box.low[c] = std::min(s.box.low[c], v[k][c]);
                s.box.high[c] = std::max(s.box.high[c], v[k][c]);
            }
        // The signed volume of the tetrahedron from the origin.
        s.volume += (v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                     v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0])) /
                    6;
    }
    return s;
}

// The plates' areas without allowances or kerf: the same division cut bare.
double BareArea(const CalcState& st, const Pattern& pattern) {
    FabricationSettings bare = pattern.settings;
    if (pattern.divided) {
        bare.allowanceLower = bare.allowanceUpper = bare.allowanceJointStart = bare.allowanceJointEnd = 0;
        bare.kerf = 0;
        bare.sheet.reset();
        if (!JointsGiven(bare)) bare.joints = pattern.division.joints;
        bare.strakes = pattern.division.strakes;
    }
    const Pattern cut = MakePattern(st, bare);
    double area = 0;
    for (const Plate& plate : cut.plates) area += TwiceSignedArea(plate.outline) / 2;
    return area;
}

struct ModelCase {
    const char* name;
    CalcState (*state)();
    FabricationSettings settings;
    std::size_t plates;
    double volumeShare = kVolumeShare;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

FabricationSettings Divided(int joints, int strakes) {
    FabricationSettings s;
    s.joints = joints;
    s.strakes = strakes;
    return s;
}

// Seven around in four strakes, the fewest plates of which each fits a sheet on its own.
FabricationSettings FiveMetreLapOnSheets() {
    FabricationSettings s = Divided(7, 4);
    s.allowanceJointStart = 10;
    s.sheet = StockSheet{1500, 3000};
    return s;
}

// A CAD program's strict check of a solid (FreeCAD's check(True) runs this analyser): no edge
// off its faces beyond its tolerance, no face or edge crossing itself, no small edge, nothing
// to merge.
bool PassesStrictCheck(const TopoDS_Shape& solid) {
    BOPAlgo_ArgumentAnalyzer analyzer;
    analyzer.SetShape1(solid);
    analyzer.ArgumentTypeMode() = Standard_True;
    analyzer.SelfInterMode() = Standard_True;
    analyzer.SmallEdgeMode() = Standard_True;
    analyzer.RebuildFaceMode() = Standard_True;
    analyzer.ContinuityMode() = Standard_True;
    analyzer.TangentMode() = Standard_True;
    analyzer.MergeVertexMode() = Standard_True;
    analyzer.MergeEdgeMode() = Standard_True;
    analyzer.CurveOnSurfaceMode() = Standard_True;
    analyzer.Perform();
    return !analyzer.HasFaulty();
}

void CheckModel(const ModelCase& c) {
    const CalcState st = c.state();
    const Pattern pattern = MakePattern(st, c.settings);
    ASSERT_EQ(pattern.plates.size(), c.plates);
    const PieceCircles piece(st);
    const double S = st.S;

    const ReadBack back = ReadStep(StepBytes(pattern));
    ASSERT_EQ(back.solids.size(), c.plates);
    for (const TopoDS_Solid& solid : back.solids) {
        EXPECT_TRUE(BRepCheck_Analyzer(solid).IsValid());
        EXPECT_TRUE(PassesStrictCheck(solid));
    }

    std::vector<std::string> names;
    for (const Plate& plate : pattern.plates) names.push_back(SolidName(pattern, plate));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(back.names, names);

    GProp_GProps props;
    BRepGProp::VolumeProperties(back.all, props);
    const double volume = props.Mass();
    const double expected = BareArea(st, pattern) * S;
    EXPECT_NEAR(volume, expected, c.volumeShare * expected);

    const EdgeFigures edges = EdgesOnCircles(back.solids, piece, S);
    EXPECT_LE(edges.worstLower, kOnCircleMm);
    EXPECT_LE(edges.worstUpper, kOnCircleMm);
    // The inner and the outer edge all round each circle: twice its length, within what the
    // offset of S/2 changes of it.
    EXPECT_NEAR(edges.lowerLength, 4 * std::numbers::pi * piece.rn, 2 * std::numbers::pi * S);
    EXPECT_NEAR(edges.upperLength, 4 * std::numbers::pi * piece.rv, 2 * std::numbers::pi * S);

    const Box box = BoxOf(back.all);
    const Box neutral = NeutralBox(piece);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_GE(box.low[k], neutral.low[k] - S / 2 - kOnCircleMm) << "axis " << k;
        EXPECT_LE(box.low[k], neutral.low[k] + kOnCircleMm) << "axis " << k;
        EXPECT_LE(box.high[k], neutral.high[k] + S / 2 + kOnCircleMm) << "axis " << k;
        EXPECT_GE(box.high[k], neutral.high[k] - kOnCircleMm) << "axis " << k;
    }

    const std::vector<PlateMesh> meshes = MeshOf(pattern);
    ASSERT_EQ(meshes.size(), c.plates);
    std::size_t triangles = 0;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        EXPECT_EQ(meshes[i].name, SolidName(pattern, pattern.plates[i]));
        triangles += meshes[i].triangles.size();
        for (const auto& t : meshes[i].triangles)
            for (const std::uint32_t v : t) ASSERT_LT(v, meshes[i].vertices.size());
    }
    const StlFigures stl = ReadStl(StlBytes(pattern));
    EXPECT_FALSE(stl.textHeader);
    ASSERT_EQ(stl.count, triangles);
    ASSERT_EQ(stl.size, 84 + 50 * triangles);
    // The triangles' corners lie on the faces, within the mesh's deflection of the extremes.
    constexpr double kMeshSlackMm = 0.6;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(stl.box.low[k], box.low[k], kMeshSlackMm) << "axis " << k;
        EXPECT_NEAR(stl.box.high[k], box.high[k], kMeshSlackMm) << "axis " << k;
    }
    // Counterclockwise seen from outside encloses a positive volume, that of the solids.
    EXPECT_NEAR(stl.volume, volume, kStlVolumeShare * volume);
}

class Model : public ::testing::TestWithParam<ModelCase> {};
TEST_P(Model, ReadsBackAsThePiece) { CheckModel(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Pieces, Model,
    ::testing::Values(
        ModelCase{"DefaultPieceIsOneSolid", [] { return test::Calculated(0.5, 200, 400, 300, 15, 20); }, {}, 1},
        ModelCase{"ThreeAroundTwoHighNamedInRussian", [] { return test::Calculated(0.5, 200, 400, 300, 15, 20); },
                  Divided(3, 2), 6},
        // Each strake its own count, staggered, the strake seam at a height of its own.
        ModelCase{"FourThenThreeStaggeredAtTheirOwnHeight", [] { return test::ThreeMetrePiece(); },
                  [] {
                      FabricationSettings s;
                      s.platesPerStrake = {4, 3};
                      s.strakeHeightsMm = {300};
                      return s;
                  }(),
                  7},
        ModelCase{"SeamElsewhereWithOwnJoints", [] { return test::ThreeMetrePiece(); },
                  [] {
                      FabricationSettings s;
                      s.seamAngleDegrees = 90;
                      s.jointAnglesDegrees = {200, 300};
                      s.kerf = 2;
                      return s;
                  }(),
                  3},
        // The equal-angle surface of the fallback is not developable, and its lines cross near
        // the seam: the flat plate is forced onto it, and its area is not the surface's. The
        // solid is of the surface; its volume is within 2 % of the plate's area x S (1.4 %).
        ModelCase{"NoSmoothBandEqualAngleLines", [] { return test::Calculated(0.5, 200, 400, 300, 70, 20); }, {}, 1,
                  0.02},
        // Upright upper section, no smooth band, in three plates: the STEP's solids and the
        // STL's triangles once enclosed volumes 9.8 % apart (the triangles ran along the lines
        // of a surface that twists between them). The surface holds 3.1 % less than the flat
        // plates, and the wall, S thick at the middle of each line, thins towards the circles
        // where the surface twists: 4.3 % less in all.
        ModelCase{"UprightUpperSectionInThreePlates", [] { return test::Calculated(0.5, 200, 400, 300, 90, 20); },
                  Divided(3, 1), 3, 0.05}),
    [](const ::testing::TestParamInfo<ModelCase>& p) { return std::string(p.param.name); });

class ModelSlow : public ::testing::TestWithParam<ModelCase> {};
TEST_P(ModelSlow, ReadsBackAsThePiece) { CheckModel(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Pieces, ModelSlow,
    ::testing::Values(ModelCase{"FiveMetreSevenAroundFourHigh",
                                [] { return test::FiveMetrePiece(); },
                                FiveMetreLapOnSheets(), 28}),
    [](const ::testing::TestParamInfo<ModelCase>& p) { return std::string(p.param.name); });

// The STEP text without what differs from one writing to the next: the time stamp in
// FILE_NAME, and the ids of the assembly's occurrences, which the writer counts on through
// the process.
std::string WithoutTimeStamp(std::string step) {
    const std::size_t from = step.find("FILE_NAME(");
    const std::size_t to = step.find(");", from);
    if (from != std::string::npos && to != std::string::npos) step.erase(from, to - from);
    const std::string occurrence = "NEXT_ASSEMBLY_USAGE_OCCURRENCE('";
    for (std::size_t at = step.find(occurrence); at != std::string::npos; at = step.find(occurrence, at + 1)) {
        const std::size_t id = at + occurrence.size();
        step.erase(id, step.find('\'', id) - id);
    }
    return step;
}

// The window runs in the user's locale (Qt sets it at start): a comma locale must not turn the
// STEP file's numbers into "199,5".
TEST(ModelStep, NumbersDoNotFollowTheProcessLocale) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 15, 20), Divided(2, 1));
    const std::string plain = WithoutTimeStamp(StepBytes(pattern));
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::string comma = WithoutTimeStamp(StepBytes(pattern));
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(comma, plain);
}

// A run asking for both files builds the solids once: the files are those written one at a
// time, and a file not asked for is left empty.
TEST(ModelFiles, BothFromOneBuildingAreTheFilesWrittenAlone) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 15, 20), Divided(2, 1));
    const ModelFiles both = ModelFilesOf(pattern, true, true);
    EXPECT_EQ(WithoutTimeStamp(both.step), WithoutTimeStamp(StepBytes(pattern)));
    EXPECT_EQ(both.stl, StlBytes(pattern));
    const ModelFiles stlOnly = ModelFilesOf(pattern, false, true);
    EXPECT_TRUE(stlOnly.step.empty());
    EXPECT_EQ(stlOnly.stl, both.stl);
    EXPECT_TRUE(ModelFilesOf(pattern, false, false).stl.empty());
}

// Neighbouring plates meet along the same line of the surface: a joint of one is the joint of
// the next, point for point, and a strake seam the same above and below. The seam's two sides
// are the one line reached from both ends of the circle (angles -pi and pi), equal to rounding.
TEST(RolledPlates, NeighboursShareTheirEdges) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 15, 20), Divided(3, 2));
    ASSERT_EQ(pattern.plates.size(), 6u);
    const auto same = [](const SpacePoint& a, const SpacePoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (std::size_t ring = 0; ring < 2; ++ring)
        for (std::size_t column = 0; column < 3; ++column) {
            const RolledPlate& p = pattern.plates[ring * 3 + column].rolled;
            const RolledPlate& next = pattern.plates[ring * 3 + (column + 1) % 3].rolled;
            if (column + 1 < 3) {
                EXPECT_TRUE(same(p.lower.back(), next.lower.front()));
                EXPECT_TRUE(same(p.upper.back(), next.upper.front()));
            } else {
                EXPECT_LT(Distance(p.lower.back(), next.lower.front()), 1e-9);
                EXPECT_LT(Distance(p.upper.back(), next.upper.front()), 1e-9);
            }
        }
    // The strakes' joints are staggered: the points of the strake seam, not the plates, match.
    std::vector<SpacePoint> below, above;
    for (std::size_t column = 0; column < 3; ++column) {
        const RolledPlate& lower = pattern.plates[column].rolled;
        const RolledPlate& upper = pattern.plates[3 + column].rolled;
        below.insert(below.end(), lower.upper.begin(), lower.upper.end() - 1);
        above.insert(above.end(), upper.lower.begin(), upper.lower.end() - 1);
    }
    ASSERT_EQ(below.size(), above.size());
    for (const SpacePoint& p : above)
        EXPECT_TRUE(std::any_of(below.begin(), below.end(), [&](const SpacePoint& q) { return same(p, q); }));
    EXPECT_FALSE(same(pattern.plates[0].rolled.upper.front(), pattern.plates[3].rolled.lower.front()));
}

// Whether this process has the given file mapped.
bool Mapped(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with("/" + fileName)) return true;
    return false;
}

// The solids above came from the 3D module, loaded on the first model asked for.
TEST(ModelModule, ModelsComeFromTheModule) {
    const Pattern pattern = MakePattern(test::Calculated(0.5, 200, 400, 300, 15, 20), {});
    EXPECT_EQ(MeshOf(pattern).size(), 1u);
    EXPECT_TRUE(ModelModuleLoaded());
    EXPECT_TRUE(Mapped("libvok-trovelunk-model.so"));
}

// What the user reads when the module cannot be used: where it was looked for when it is not
// there; the file and why when one is there but does not load or is no module. The first file
// that is there is the one: a broken one is not passed over for another.
TEST(ModelModule, MissingOrBrokenModuleIsNamed) {
    const auto message = [](const std::vector<std::string>& files) {
        try {
            LoadModelModuleFrom(files);
        } catch (const ModelError& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    const fs::path dir = fs::temp_directory_path() / ("model-module-test-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const std::string nowhere = (dir / "a" / "libvok-trovelunk-model.so").string();
    const std::string elsewhere = (dir / "b" / "libvok-trovelunk-model.so").string();
    EXPECT_EQ(message({nowhere, elsewhere}),
              "3D-модуль не найден: нет файла libvok-trovelunk-model.so (искали: " + nowhere + ", " + elsewhere +
                  "). Без него не строятся 3D-модель и 3D-вид; всё остальное работает");

    const std::string text = (dir / "libvok-trovelunk-model.so").string();
    std::ofstream(text) << "not a library\n";
    const std::string broken = message({nowhere, text, ZEM_MODEL_MODULE});
    EXPECT_EQ(broken.rfind("3D-модуль " + text + " не загружается: ", 0), 0u) << broken;

    // A shared library this process has already, without the entry point.
    std::string other;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line) && other.empty();)
        if (const std::size_t at = line.find('/'); at != std::string::npos && line.find("libstdc++") != std::string::npos)
            other = line.substr(at);
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(message({other}), "3D-модуль " + other + " не годится: в нём нет входа zem_model_module");

    EXPECT_EQ(message({nowhere, ZEM_MODEL_MODULE}), "loaded");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zem

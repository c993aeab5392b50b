// The 3D module: the one part of the program that links Open CASCADE, loaded only when a model
// is asked for (model/model_module.h). Its only exported symbol is the entry point at the end;
// everything else, Open CASCADE's static parts included, stays hidden.
#include "model/model_module.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GC_MakeSegment.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomFill.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Interface_Static.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace zem {

namespace {

// What the kernel could not do, with which plate; turned into the reply's text at the entry.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The edges of the STL's and the view's triangles lie within this of the solids' edges (mm):
// finer than any steel is rolled to. A thin sheet needs finer: the inner and the outer face
// are meshed each on its own, and their chords' sag, if it came near S, would thin or thicken
// the wall the triangles enclose by as much; a tenth of S keeps that within a few tenths of a
// percent.
constexpr double kMeshDeflectionMm = 0.5;
constexpr double kMeshDeflectionShareOfS = 0.1;
// And no triangle edge turns the surface by more than this (radians, about 6 degrees), so that
// a small piece is as smooth in the view as a large one.
constexpr double kMeshAngle = 0.1;

// Open CASCADE's own confusion distance (1e-7 mm) is used for geometry built here: the
// points come from one computation and need no wider tolerance.
const double kConfusion = Precision::Confusion();
// The faces of a plate meet along curves computed once and shared, and at points computed
// once: sewing them needs only a little more than the confusion distance (mm).
constexpr double kSewingMm = 1e-6;
// How far the triangles of the STL may enclose more or less than the solid they mesh.
constexpr double kMeshVolumeShare = 0.005;

// The STEP writer's settings are global to the process (Interface_Static): set once, and the
// writing itself kept to one thread at a time.
std::mutex& StepMutex() {
    static std::mutex mutex;
    return mutex;
}

// The kernel reports its transfers on standard output, where vokrazv's own report or a file
// written to '-' goes: its printers are taken off once, before the first use.
void QuietKernel() {
    static std::once_flag once;
    std::call_once(once, [] { Message::DefaultMessenger()->ChangePrinters().Clear(); });
}

gp_Pnt ToPnt(const SpacePoint& p) { return {p.x, p.y, p.z}; }

// The program's own Distance (calc/strip.cpp), written out again so that the module needs
// none of the program's code: the same operations in the same order, so that the parameters
// below and with them the solids are the same to the last bit.
double Apart(const SpacePoint& p, const SpacePoint& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    const double dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Parameters along the plate for its lower and upper edge alike, so that the two interpolated
// edges share them and the ruled surface joins each lower point to its own upper point: the
// mean of the two edges' shares of their lengths (chord lengths, the usual parameters for
// interpolating points spaced like these).
Handle(TColStd_HArray1OfReal) SharedParameters(const RolledPlate& rolled) {
    const std::size_t n = rolled.lower.size();
    std::vector<double> lower(n, 0), upper(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        lower[i] = lower[i - 1] + Apart(rolled.lower[i - 1], rolled.lower[i]);
        upper[i] = upper[i - 1] + Apart(rolled.upper[i - 1], rolled.upper[i]);
    }
    Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        params->SetValue(static_cast<int>(i) + 1, (lower[i] / lower.back() + upper[i] / upper.back()) / 2);
    params->SetValue(1, 0.0);
    params->SetValue(static_cast<int>(n), 1.0);
    return params;
}

// The seam's two sides of a plate that goes all round: the same line reached from both ends of
// the circle, equal to the rounding of the angles -pi and pi (mm).
constexpr double kSameSeamMm = 1e-6;

bool ClosedRound(const RolledPlate& rolled) {
    return Apart(rolled.lower.front(), rolled.lower.back()) < kSameSeamMm &&
           Apart(rolled.upper.front(), rolled.upper.back()) < kSameSeamMm;
}

// The edge through the points at the given parameters. A plate that goes all round closes on
// itself smoothly: its edge is then periodic, through every point but the repeated last one, so
// that the sheet has no kink at the seam, where the surface itself has none.
Handle(Geom_BSplineCurve) Interpolated(const std::vector<SpacePoint>& points, const Handle(TColStd_HArray1OfReal)& params,
                                       bool closed, const std::string& what) {
    const std::size_t count = closed ? points.size() - 1 : points.size();
    Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) poles->SetValue(static_cast<int>(i) + 1, ToPnt(points[i]));
    GeomAPI_Interpolate interpolate(poles, params, closed ? Standard_True : Standard_False, kConfusion);
    interpolate.Perform();
    if (!interpolate.IsDone()) throw ModelError(what + ": its edge cannot be interpolated");
    return interpolate.Curve();
}

// The curve through the points moved by `side` times the normal at each (S/2 to either side).
Handle(Geom_BSplineCurve) Shifted(const std::vector<SpacePoint>& points, const std::vector<gp_Dir>& normals,
                                  double side, const Handle(TColStd_HArray1OfReal)& params, bool closed,
                                  const std::string& what) {
    std::vector<SpacePoint> moved = points;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i].x += side * normals[i].X();
        moved[i].y += side * normals[i].Y();
        moved[i].z += side * normals[i].Z();
    }
    return Interpolated(moved, params, closed, what);
}

TopoDS_Face RuledFace(const Handle(Geom_BSplineCurve)& a, const Handle(Geom_BSplineCurve)& b, const std::string& what) {
    BRepBuilderAPI_MakeFace face(GeomFill::Surface(a, b), kConfusion);
    if (!face.IsDone()) throw ModelError(what + ": its surface cannot be made");
    return face.Face();
}

// One plate as a solid: its faces S/2 either side of the neutral surface ruled through the
// plate's lines (each lower point joined to its own upper point), along the surface normal, so
// that its edges across the thickness stand square to the sheet as a cut edge does after
// rolling. On a developable surface the normal is the same all along a line, so each face is
// itself ruled, through the lines moved by S/2 along their normals: every face is a ruled
// B-spline surface whose edges are its own boundary curves, shared exactly with the next face,
// which a CAD program's strict check (curve on surface) accepts as they are. (Offset surfaces
// came back from a STEP reader with their edges a few 1e-7 mm off their faces, beyond the
// tolerance it gave them.) The volume is then area x S: the offset's area grows as
// 1 + 2 H d + K d^2 with the distance d, the mean curvature H cancels between the two halves,
// and the Gauss curvature K is zero. On the twisted surface of the equal-angle fallback the
// normal turns along a line; each line is moved along its normal at its middle, so that the
// wall there is S thick and a little thinner towards the circles (moving each end along its
// own normal instead crossed the faces over one another on an upright upper section).
TopoDS_Solid PlateSolid(const RolledPlate& rolled, double thickness, const std::string& name) {
    if (rolled.lower.size() < 2 || rolled.lower.size() != rolled.upper.size())
        throw ModelError("plate " + name + ": no place in space");
    const std::string what = "plate " + name;
    const Handle(TColStd_HArray1OfReal) params = SharedParameters(rolled);
    const bool closed = ClosedRound(rolled);
    const Handle(Geom_BSplineCurve) lower = Interpolated(rolled.lower, params, closed, what);
    const Handle(Geom_BSplineCurve) upper = Interpolated(rolled.upper, params, closed, what);
    // Both curves have the same knots and degree, so the ruled surface is exactly the one whose
    // straight lines join lower(u) and upper(u): the plate's own lines at the given parameters.
    const Handle(Geom_Surface) neutral = GeomFill::Surface(lower, upper);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    neutral->Bounds(u0, u1, v0, v1);
    // The normal at each line's middle: all along the line on a developable surface.
    std::vector<gp_Dir> normals;
    for (int i = params->Lower(); i <= params->Upper(); ++i) {
        GeomLProp_SLProps props(neutral, params->Value(i), (v0 + v1) / 2, 1, kConfusion);
        if (!props.IsNormalDefined()) throw ModelError(what + ": its surface has no normal at a line");
        normals.push_back(props.Normal());
    }
    const double half = thickness / 2;
    const Handle(Geom_BSplineCurve) lowerIn = Shifted(rolled.lower, normals, -half, params, closed, what);
    const Handle(Geom_BSplineCurve) upperIn = Shifted(rolled.upper, normals, -half, params, closed, what);
    const Handle(Geom_BSplineCurve) lowerOut = Shifted(rolled.lower, normals, half, params, closed, what);
    const Handle(Geom_BSplineCurve) upperOut = Shifted(rolled.upper, normals, half, params, closed, what);

    BRepBuilderAPI_Sewing sewing(kSewingMm);
    sewing.Add(RuledFace(lowerIn, upperIn, what));
    sewing.Add(RuledFace(lowerOut, upperOut, what));
    sewing.Add(RuledFace(lowerIn, lowerOut, what));
    sewing.Add(RuledFace(upperIn, upperOut, what));
    if (!closed) {
        // The cut ends: ruled between the line's two ends moved to both sides, flat (a line
        // moved along one normal), made as the other faces are so that it meets them exactly.
        for (const double u : {lowerIn->FirstParameter(), lowerIn->LastParameter()}) {
            const GC_MakeSegment bottom(lowerIn->Value(u), lowerOut->Value(u));
            const GC_MakeSegment top(upperIn->Value(u), upperOut->Value(u));
            if (!bottom.IsDone() || !top.IsDone()) throw ModelError(what + ": its cut end cannot be made");
            BRepBuilderAPI_MakeFace end(GeomFill::Surface(bottom.Value(), top.Value()), kConfusion);
            if (!end.IsDone()) throw ModelError(what + ": its cut end cannot be made");
            sewing.Add(end.Face());
        }
    }
    sewing.Perform();
    TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL);
    if (!shells.More()) throw ModelError(what + ": its faces do not close into a solid");
    BRepBuilderAPI_MakeSolid made(TopoDS::Shell(shells.Current()));
    shells.Next();
    if (!made.IsDone() || shells.More()) throw ModelError(what + ": its faces do not close into a solid");
    TopoDS_Solid solid = made.Solid();
    // Matter inside: the outward side of every face is then the side away from the sheet.
    BRepLib::OrientClosedSolid(solid);
    if (!BRepCheck_Analyzer(solid).IsValid()) throw ModelError(what + ": its solid is not valid");
    return solid;
}

struct NamedSolid {
    std::string name;
    TopoDS_Solid solid;
};

std::vector<NamedSolid> SolidsOf(const Pattern& pattern, const std::vector<std::string>& names) {
    QuietKernel();
    if (pattern.plates.empty()) throw ModelError("no plates to model");
    if (!(pattern.state.S > 0)) throw ModelError("the sheet has no thickness");
    if (names.size() != pattern.plates.size()) throw ModelError("not every plate has its name");
    std::vector<NamedSolid> solids;
    try {
        for (std::size_t i = 0; i < pattern.plates.size(); ++i)
            solids.push_back({names[i], PlateSolid(pattern.plates[i].rolled, pattern.state.S, names[i])});
    } catch (const Standard_Failure& e) {
        throw ModelError(std::string("the modelling kernel failed: ") + e.GetMessageString());
    }
    return solids;
}

// The volume the triangles enclose, counterclockwise seen from outside being positive.
double EnclosedVolume(const PlateMesh& mesh) {
    double volume = 0;
    for (const auto& t : mesh.triangles) {
        const auto& a = mesh.vertices[t[0]];
        const auto& b = mesh.vertices[t[1]];
        const auto& c = mesh.vertices[t[2]];
        volume += (double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
                   double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
                   double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0])) / 6;
    }
    return volume;
}

PlateMesh MeshedAt(const NamedSolid& named, double thickness, bool followSurface);

// The solid's triangles, enclosing its volume to within kMeshVolumeShare. Its faces are ruled,
// and on a developable surface their straight lines are all the mesher needs; the twisted
// surface of the equal-angle fallback bends between its lines, where triangles along them cut
// through the wall (the STL of an upright upper section in three plates once enclosed 9.8 %
// less than its STEP): there the triangles are made to follow the surface.
PlateMesh Triangles(const NamedSolid& named, double thickness) {
    GProp_GProps matter;
    BRepGProp::VolumeProperties(named.solid, matter);
    const double volume = matter.Mass();
    const auto close = [&](const PlateMesh& mesh) {
        return std::abs(EnclosedVolume(mesh) - volume) <= kMeshVolumeShare * std::abs(volume);
    };
    PlateMesh mesh = MeshedAt(named, thickness, false);
    if (close(mesh)) return mesh;
    BRepTools::Clean(named.solid);
    mesh = MeshedAt(named, thickness, true);
    if (close(mesh)) return mesh;
    throw ModelError("plate " + named.name + ": its triangles cannot follow its solid closely (they enclose " +
                     std::to_string(EnclosedVolume(mesh)) + " mm3 of its " + std::to_string(volume) + ")");
}

PlateMesh MeshedAt(const NamedSolid& named, double thickness, bool followSurface) {
    const double deflection = std::min(kMeshDeflectionMm, kMeshDeflectionShareOfS * thickness);
    IMeshTools_Parameters parameters;
    parameters.Deflection = deflection;
    parameters.DeflectionInterior = deflection;
    parameters.Angle = kMeshAngle;
    parameters.AngleInterior = kMeshAngle;
    parameters.InParallel = Standard_True;
    // The faces are ruled: the division of their edges, which the deflection and the angle
    // govern, already meshes them. Checking every triangle's sag against the offset surfaces
    // besides only splits them along their straight lines: on the default piece 75 000
    // triangles and 4 s instead of 1 700 and 0.2 s, and the wall they enclose no truer (0.5 %
    // off the solid's volume against 0.1 %).
    parameters.ControlSurfaceDeflection = followSurface ? Standard_True : Standard_False;
    BRepMesh_IncrementalMesh mesher(named.solid, parameters);
    if (!mesher.IsDone()) throw ModelError("plate " + named.name + ": its solid cannot be meshed");
    PlateMesh mesh;
    mesh.name = named.name;
    for (TopExp_Explorer faces(named.solid, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
        if (triangulation.IsNull()) throw ModelError("plate " + named.name + ": a face was not meshed");
        const gp_Trsf& place = location.Transformation();
        const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int i = 1; i <= triangulation->NbNodes(); ++i) {
            const gp_Pnt p = triangulation->Node(i).Transformed(place);
            mesh.vertices.push_back({static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())});
        }
        // A triangle runs counterclockwise about its surface's normal; a face used reversed in
        // the solid has that normal pointing in, so its triangles are turned over.
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
            int a = 0, b = 0, c = 0;
            triangulation->Triangle(t).Get(a, b, c);
            if (reversed) std::swap(b, c);
            mesh.triangles.push_back({first + static_cast<std::uint32_t>(a - 1), first + static_cast<std::uint32_t>(b - 1),
                                      first + static_cast<std::uint32_t>(c - 1)});
        }
    }
    return mesh;
}

// A private file for the STEP writer, which writes only to a named file; removed on leaving.
class TemporaryFile {
public:
    TemporaryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zemmerat-step-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw ModelError("no temporary file for the STEP writer");
        close(fd);
        path_ = pattern;
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::vector<PlateMesh> MeshOf(const std::vector<NamedSolid>& solids, double thickness) {
    std::vector<PlateMesh> meshes;
    try {
        for (const NamedSolid& solid : solids) meshes.push_back(Triangles(solid, thickness));
    } catch (const Standard_Failure& e) {
        throw ModelError(std::string("the modelling kernel failed: ") + e.GetMessageString());
    }
    return meshes;
}

std::string StepBytes(const Pattern& pattern, const std::string& pieceName, const std::vector<NamedSolid>& solids) {
    try {
        Handle(TDocStd_Document) doc;
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
        const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        // The names go in as UTF-16 and come out as UTF-8 in the file's strings, which the
        // third edition of the STEP file format allows and the kernel's reader reads back.
        const auto setName = [](const TDF_Label& label, const std::string& name) {
            TDataStd_Name::Set(label, TCollection_ExtendedString(name.c_str(), Standard_True));
        };
        if (pattern.divided) {
            const TDF_Label assembly = shapes->NewShape();
            setName(assembly, pieceName);
            for (const NamedSolid& solid : solids) {
                const TDF_Label part = shapes->AddShape(solid.solid, Standard_False);
                setName(part, solid.name);
                const TDF_Label component = shapes->AddComponent(assembly, part, TopLoc_Location());
                setName(component, solid.name);
            }
            shapes->UpdateAssemblies();
        } else {
            setName(shapes->AddShape(solids.front().solid, Standard_False), solids.front().name);
        }

        const std::lock_guard<std::mutex> lock(StepMutex());
        STEPCAFControl_Writer writer;
        writer.SetNameMode(Standard_True);
        writer.SetColorMode(Standard_False);
        writer.SetLayerMode(Standard_False);
        Interface_Static::SetCVal("write.step.schema", "AP214IS");
        Interface_Static::SetCVal("write.step.unit", "MM");
        Interface_Static::SetCVal("write.step.product.name", "Zemmerat");
        if (!writer.Transfer(doc, STEPControl_AsIs)) throw ModelError("the STEP writer did not take the model");
        const TemporaryFile file;
        if (writer.Write(file.Path().c_str()) != IFSelect_RetDone) throw ModelError("the STEP writer failed");
        std::ifstream in(file.Path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) throw ModelError("the STEP writer's file cannot be read back");
        XCAFApp_Application::GetApplication()->Close(doc);
        return bytes;
    } catch (const Standard_Failure& e) {
        throw ModelError(std::string("the STEP writer failed: ") + e.GetMessageString());
    }
}

// Every failure becomes the reply's text: the kernel's own (Standard_Failure) where it was not
// already put in words, and the C++ library's.
bool Build(const model_module::Request& request, model_module::Reply& reply) noexcept {
    try {
        if (!request.pattern) throw ModelError("no pattern to model");
        const Pattern& pattern = *request.pattern;
        const std::vector<NamedSolid> solids = SolidsOf(pattern, request.solidNames);
        if (request.step) reply.step = StepBytes(pattern, request.pieceName, solids);
        if (request.meshes) reply.meshes = MeshOf(solids, pattern.state.S);
        return true;
    } catch (const Standard_Failure& e) {
        reply.error = std::string("the modelling kernel failed: ") + e.GetMessageString();
    } catch (const std::bad_alloc&) {
        reply.error = "out of memory";
    } catch (const std::exception& e) {
        reply.error = e.what();
    } catch (...) {
        reply.error = "the modelling kernel failed";
    }
    // Nothing half made goes back with the error.
    reply.meshes.clear();
    reply.step.clear();
    if (reply.error.empty()) reply.error = "the modelling kernel failed";
    return false;
}

constexpr model_module::Table kTable{model_module::kVersion, model_module::kLayout, &Build};

}  // namespace

}  // namespace zem

extern "C" __attribute__((visibility("default"))) const zem::model_module::Table* zem_model_module() noexcept {
    return &zem::kTable;
}

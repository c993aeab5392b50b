#include "model/solid_model.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomFill.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_OffsetSurface.hxx>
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
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

#include "calc/number_text.h"

#if defined(__SANITIZE_ADDRESS__)
// Open CASCADE keeps some of what it builds (an offset surface's osculating surfaces, the
// STEP session's editors, the drivers of an XCAF document) in reference cycles of its handles
// that it never breaks; a run under the leak checker reports them at exit whatever the caller
// does. They are the kernel's, not this program's: the checker is told to pass them over.
// Quietly: the list of what was passed over would follow the program's own last message.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace zem {

namespace {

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

// Parameters along the plate for its lower and upper edge alike, so that the two interpolated
// edges share them and the ruled surface joins each lower point to its own upper point: the
// mean of the two edges' shares of their lengths (chord lengths, the usual parameters for
// interpolating points spaced like these).
Handle(TColStd_HArray1OfReal) SharedParameters(const RolledPlate& rolled) {
    const std::size_t n = rolled.lower.size();
    std::vector<double> lower(n, 0), upper(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        lower[i] = lower[i - 1] + Distance(rolled.lower[i - 1], rolled.lower[i]);
        upper[i] = upper[i - 1] + Distance(rolled.upper[i - 1], rolled.upper[i]);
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
    return Distance(rolled.lower.front(), rolled.lower.back()) < kSameSeamMm &&
           Distance(rolled.upper.front(), rolled.upper.back()) < kSameSeamMm;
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

// One plate as a solid: the neutral surface ruled through the plate's lines (each lower point
// joined to its own upper point), moved S/2 inwards and thickened by S outwards. The offsets
// run along the surface normal, so that the solid's faces lie S/2 off the neutral surface, and
// its edges across the thickness stand square to the sheet as a cut edge does after rolling.
// On a developable surface the volume is then exactly area x S: the offset's area grows as
// 1 + 2 H d + K d^2 with the distance d, the mean curvature H cancels between the two halves,
// and the Gauss curvature K is zero.
TopoDS_Solid PlateSolid(const RolledPlate& rolled, double thickness, const std::string& name) {
    if (rolled.lower.size() < 2 || rolled.lower.size() != rolled.upper.size())
        throw ModelError("plate " + name + ": no place in space");
    const Handle(TColStd_HArray1OfReal) params = SharedParameters(rolled);
    const bool closed = ClosedRound(rolled);
    const Handle(Geom_BSplineCurve) lower = Interpolated(rolled.lower, params, closed, "plate " + name);
    const Handle(Geom_BSplineCurve) upper = Interpolated(rolled.upper, params, closed, "plate " + name);
    // Both curves have the same knots and degree, so the ruled surface is exactly the one whose
    // straight lines join lower(u) and upper(u): the plate's own lines at the given parameters.
    const Handle(Geom_Surface) neutral = GeomFill::Surface(lower, upper);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    neutral->Bounds(u0, u1, v0, v1);
    const Handle(Geom_Surface) inner = new Geom_OffsetSurface(neutral, -thickness / 2);
    BRepBuilderAPI_MakeFace face(inner, u0, u1, v0, v1, kConfusion);
    if (!face.IsDone()) throw ModelError("plate " + name + ": its surface cannot be made");

    BRepOffset_MakeOffset thick;
    thick.Initialize(face.Face(), thickness, kConfusion, BRepOffset_Skin, Standard_False, Standard_False,
                     GeomAbs_Intersection, Standard_True);
    thick.MakeOffsetShape();
    if (!thick.IsDone()) throw ModelError("plate " + name + ": the sheet cannot be given its thickness");
    // A closed sheet of one face (the one-piece pattern, closed round the seam) may come back
    // as the closed shell of the solid rather than the solid itself.
    TopoDS_Solid solid;
    TopExp_Explorer solids(thick.Shape(), TopAbs_SOLID);
    if (solids.More()) {
        solid = TopoDS::Solid(solids.Current());
        solids.Next();
        if (solids.More()) throw ModelError("plate " + name + ": thickening gave more than one solid");
    } else {
        TopExp_Explorer shells(thick.Shape(), TopAbs_SHELL);
        if (!shells.More()) throw ModelError("plate " + name + ": thickening gave no solid");
        BRepBuilderAPI_MakeSolid made(TopoDS::Shell(shells.Current()));
        shells.Next();
        if (!made.IsDone() || shells.More()) throw ModelError("plate " + name + ": thickening gave no solid");
        solid = made.Solid();
    }
    // Matter inside: the outward side of every face is then the side away from the sheet.
    BRepLib::OrientClosedSolid(solid);
    if (!BRepCheck_Analyzer(solid).IsValid()) throw ModelError("plate " + name + ": its solid is not valid");
    return solid;
}

struct NamedSolid {
    std::string name;
    TopoDS_Solid solid;
};

std::vector<NamedSolid> SolidsOf(const Pattern& pattern) {
    QuietKernel();
    if (pattern.plates.empty()) throw ModelError("no plates to model");
    if (!(pattern.state.S > 0)) throw ModelError("the sheet has no thickness");
    std::vector<NamedSolid> solids;
    try {
        for (const Plate& plate : pattern.plates) {
            const std::string name = SolidName(pattern, plate);
            solids.push_back({name, PlateSolid(plate.rolled, pattern.state.S, name)});
        }
    } catch (const Standard_Failure& e) {
        throw ModelError(std::string("the modelling kernel failed: ") + e.GetMessageString());
    }
    return solids;
}

PlateMesh Triangles(const NamedSolid& named, double thickness) {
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
    parameters.ControlSurfaceDeflection = Standard_False;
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

// Little-endian, as STL's binary form is, whatever the machine.
void PutUint32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void PutFloat(std::string& out, float v) { PutUint32(out, std::bit_cast<std::uint32_t>(v)); }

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

}  // namespace

std::string SolidName(const Pattern& pattern, const Plate& plate) {
    return pattern.divided ? plate.name : PieceName(pattern.state);
}

namespace {

std::vector<PlateMesh> MeshOf(const std::vector<NamedSolid>& solids, double thickness) {
    std::vector<PlateMesh> meshes;
    try {
        for (const NamedSolid& solid : solids) meshes.push_back(Triangles(solid, thickness));
    } catch (const Standard_Failure& e) {
        throw ModelError(std::string("the modelling kernel failed: ") + e.GetMessageString());
    }
    return meshes;
}

std::string StepBytes(const Pattern& pattern, const std::vector<NamedSolid>& solids) {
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
            setName(assembly, PieceName(pattern.state));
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

}  // namespace

std::vector<PlateMesh> MeshOf(const Pattern& pattern) { return MeshOf(SolidsOf(pattern), pattern.state.S); }

std::string StlBytes(const std::vector<PlateMesh>& meshes) {
    std::string out = "Binary STL, millimetres";
    out.resize(80, ' ');  // the header must not begin with "solid", which marks the text form
    std::size_t count = 0;
    for (const PlateMesh& mesh : meshes) count += mesh.triangles.size();
    PutUint32(out, static_cast<std::uint32_t>(count));
    out.reserve(out.size() + 50 * count);
    for (const PlateMesh& mesh : meshes) {
        for (const auto& t : mesh.triangles) {
            const auto& a = mesh.vertices[t[0]];
            const auto& b = mesh.vertices[t[1]];
            const auto& c = mesh.vertices[t[2]];
            // The facet normal from the vertices as written, so that it agrees with their order.
            const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
            double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& x : n) x = length > 0 ? x / length : 0;
            for (const double x : n) PutFloat(out, static_cast<float>(x));
            for (const auto* p : {&a, &b, &c})
                for (const float x : *p) PutFloat(out, x);
            out.append(2, '\0');  // no attributes
        }
    }
    return out;
}

std::string StlBytes(const Pattern& pattern) { return StlBytes(MeshOf(pattern)); }

std::string StepBytes(const Pattern& pattern) { return StepBytes(pattern, SolidsOf(pattern)); }

ModelFiles ModelFilesOf(const Pattern& pattern, bool step, bool stl) {
    ModelFiles files;
    if (!step && !stl) return files;
    const std::vector<NamedSolid> solids = SolidsOf(pattern);
    if (step) files.step = StepBytes(pattern, solids);
    if (stl) files.stl = StlBytes(MeshOf(solids, pattern.state.S));
    return files;
}

}  // namespace zem

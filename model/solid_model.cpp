// The program's side of the 3D model: the solids' names and the STL are plain C++ and made
// here; the solids themselves are the 3D module's (model/occt_model.cpp), loaded on the first
// call that needs them, so that Open CASCADE is mapped only in a process that makes a model.
#include "model/solid_model.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "loader/module_loader.h"
#include "model/model_loader.h"
#include "model/model_module.h"

#if defined(__SANITIZE_ADDRESS__)
// Open CASCADE keeps some of what it builds (an offset surface's osculating surfaces, the
// STEP session's editors, the drivers of an XCAF document) in reference cycles of its handles
// that it never breaks; a run under the leak checker reports them at exit whatever the caller
// does. They are the kernel's, not this program's: the checker is told to pass them over.
// Quietly: the list of what was passed over would follow the program's own last message.
// Here rather than in the module: the checker reads these from the program itself.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace zem {

namespace {

namespace fs = std::filesystem;

const ModuleName kModule{"3D-модуль", model_module::kFileName, model_module::kEntryName,
                         "Без него не строятся 3D-модель и 3D-вид; всё остальное работает"};

struct Loaded {
    const model_module::Table* table = nullptr;
    std::string error;  // why there is no table
};

Loaded LoadFrom(const std::vector<fs::path>& files) {
    Loaded loaded;
    loaded.table =
        LoadTable<model_module::Table>(kModule, files, model_module::kVersion, model_module::kLayout, loaded.error);
    return loaded;
}

std::atomic<bool> moduleLoaded{false};

// Loaded once for the process, whichever thread asks first (the window builds its view's
// meshes on a worker thread); a module that is not there is not looked for again.
const model_module::Table& Module() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] {
        loaded = LoadFrom(ModuleFiles(kModule, ZEM_MODEL_BUILD_DIR));
        moduleLoaded = loaded.table != nullptr;
    });
    if (!loaded.table) throw ModelError(loaded.error);
    return *loaded.table;
}

model_module::Reply Build(const Pattern& pattern, bool meshes, bool step) {
    const model_module::Table& module = Module();
    model_module::Request request;
    request.pattern = &pattern;
    request.solidNames.reserve(pattern.plates.size());
    for (const Plate& plate : pattern.plates) request.solidNames.push_back(SolidName(pattern, plate));
    request.pieceName = PieceName(pattern.state);
    // An order's assembly is named by every piece of it and how many.
    if (!pattern.order.empty()) {
        request.pieceName = "Заказ:";
        for (const OrderLineFacts& line : pattern.order)
            request.pieceName += (&line == &pattern.order.front() ? " " : "; ") + PieceName(line.state) + " × " +
                                 std::to_string(line.quantity);
    }
    request.meshes = meshes;
    request.step = step;
    model_module::Reply reply;
    if (!module.build(request, reply)) throw ModelError(reply.error);
    return reply;
}

// Little-endian, as STL's binary form is, whatever the machine.
void PutUint32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void PutFloat(std::string& out, float v) { PutUint32(out, std::bit_cast<std::uint32_t>(v)); }

}  // namespace

bool ModelModuleLoaded() { return moduleLoaded; }

void LoadModelModuleFrom(const std::vector<std::string>& files) {
    const Loaded loaded = LoadFrom(std::vector<fs::path>(files.begin(), files.end()));
    if (!loaded.table) throw ModelError(loaded.error);
}

std::string SolidName(const Pattern& pattern, const Plate& plate) {
    return pattern.divided ? plate.name : PieceName(pattern.state);
}

std::vector<PlateMesh> MeshOf(const Pattern& pattern) { return Build(pattern, true, false).meshes; }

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

std::string StepBytes(const Pattern& pattern) { return Build(pattern, false, true).step; }

ModelFiles ModelFilesOf(const Pattern& pattern, bool step, bool stl) {
    ModelFiles files;
    if (!step && !stl) return files;
    model_module::Reply reply = Build(pattern, stl, step);
    files.step = std::move(reply.step);
    if (stl) files.stl = StlBytes(reply.meshes);
    return files;
}

}  // namespace zem

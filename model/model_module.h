#pragma once
// What passes between the program and its 3D module (libvok-trovelunk-model.so), the one
// part of it that links Open CASCADE. The program loads the module only when a model is asked
// for, so that a start without one maps none of the kernel's twenty libraries.
//
// Both sides are built from one source tree by one compiler, so the pattern and the results
// pass as C++ objects; what must not pass is an exception, as the two sides' unwinding and
// type information are not shared: the module answers every call with a result, its error
// text in it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/plate_mesh.h"
#include "pattern/pattern.h"

namespace zem::model_module {

// The file the program looks for, and its one exported symbol.
inline constexpr char kFileName[] = "libvok-trovelunk-model.so";
inline constexpr char kEntryName[] = "zem_model_module";

// Raised whenever the table or what it passes changes meaning.
inline constexpr std::uint32_t kVersion = 1;

// What the solids are built from. The names come from the program (as the DXF writes them),
// so that the module needs no pattern code of its own.
struct Request {
    const Pattern* pattern = nullptr;
    std::vector<std::string> solidNames;  // one for each of pattern->plates, in order
    std::string pieceName;                // the assembly's, when the pattern is divided
    bool meshes = false;
    bool step = false;
};

struct Reply {
    std::vector<PlateMesh> meshes;  // each plate's solid triangulated, when asked for
    std::string step;               // the STEP file's bytes, when asked for
    std::string error;              // empty on success
};

// The sizes of what passes by reference: a module of another build, whose Pattern is laid
// out otherwise, is refused rather than read wrong.
inline constexpr std::uint64_t kLayout =
    std::uint64_t{sizeof(Pattern)} ^ (std::uint64_t{sizeof(Plate)} << 16) ^ (std::uint64_t{sizeof(Request)} << 32) ^
    (std::uint64_t{sizeof(Reply)} << 48);

struct Table {
    std::uint32_t version;
    std::uint64_t layout;
    // Builds the solids once and from them what the request asks for. Never throws: returns
    // false with reply.error set when the model cannot be made.
    bool (*build)(const Request& request, Reply& reply) noexcept;
};

// The module's entry point, found by kEntryName.
using Entry = const Table* (*)() noexcept;

}  // namespace zem::model_module

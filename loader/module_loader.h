#pragma once
// The program's own modules: the parts that bring large libraries with them (Open CASCADE for
// the 3D model, Qt Gui for vokrazv's PDF template), loaded only when what they make is asked
// for. They are looked for at fixed places only, never where the environment, the current
// directory or a settings file would point.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zem {

// How a module is named to the user and found.
struct ModuleName {
    const char* what;      // in messages: "3D-модуль"
    const char* fileName;  // "libvok-trovelunk-model.so"
    const char* entry;     // its one exported symbol
    const char* without;   // what goes missing without it, a sentence of its own
};

// The files a module may be, in turn: beside the program; where the package installs it,
// found from the program's folder (the same install whatever the prefix) and by its full
// path; and, for a program in this build tree, in buildDir, where the tree builds it.
std::vector<std::filesystem::path> ModuleFiles(const ModuleName& name, const std::filesystem::path& buildDir);

struct LoadedModule {
    void* entry = nullptr;       // the entry point, when the module loaded
    std::filesystem::path file;  // where it was found
    std::string error;           // why it did not load, for the user
};

// Loads the first of the files that exists (RTLD_NOW | RTLD_LOCAL) and finds its entry point.
// The first that exists is the module: one that does not load is reported as it is, not
// passed over for another, which would hide what is wrong with it. Never unloaded.
LoadedModule LoadModule(const ModuleName& name, const std::vector<std::filesystem::path>& files);

// The message for a module whose interface (its version, or the layout of what passes) is not
// the program's.
std::string ModuleOfOtherBuild(const ModuleName& name, const std::filesystem::path& file);

// The table a module's entry point answers with (a struct with `version` and `layout` first),
// loaded from the first of the files that exists, when its version and layout are the
// program's; else null, and why in `error`.
template <typename Table>
const Table* LoadTable(const ModuleName& name, const std::vector<std::filesystem::path>& files,
                       std::uint32_t version, std::uint64_t layout, std::string& error) {
    const LoadedModule module = LoadModule(name, files);
    if (!module.entry) {
        error = module.error;
        return nullptr;
    }
    using Entry = const Table* (*)() noexcept;
    const Table* table = reinterpret_cast<Entry>(module.entry)();
    if (!table || table->version != version || table->layout != layout) {
        error = ModuleOfOtherBuild(name, module.file);
        return nullptr;
    }
    return table;
}

}  // namespace zem

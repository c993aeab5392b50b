#include "loader/module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace zem {

namespace fs = std::filesystem;

namespace {

// The folder of the running program, from the kernel's own link to its file: not argv[0], the
// current directory or the environment, which whoever starts the program chooses.
fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

std::string Joined(const std::vector<fs::path>& files) {
    std::string list;
    for (const fs::path& file : files) list += (list.empty() ? "" : ", ") + file.string();
    return list;
}

}  // namespace

std::vector<fs::path> ModuleFiles(const ModuleName& name, const fs::path& buildDir) {
    std::vector<fs::path> files;
    const fs::path program = ProgramFolder();
    if (!program.empty()) {
        files.push_back(program / name.fileName);
        files.push_back((program / ZEM_MODULES_FROM_BIN / name.fileName).lexically_normal());
    }
    files.push_back(fs::path(ZEM_MODULES_DIR) / name.fileName);
    // Only a program that lies in the build tree looks there: an installed one never does, as
    // the tree may be gone or belong to someone else.
    const fs::path root = fs::path(ZEM_BUILD_ROOT).lexically_normal();
    if (!program.empty() && std::mismatch(root.begin(), root.end(), program.begin(), program.end()).first == root.end())
        files.push_back(buildDir / name.fileName);
    // Two of them may name one file (a program installed under the prefix it was built for).
    std::vector<fs::path> distinct;
    for (const fs::path& file : files)
        if (std::find(distinct.begin(), distinct.end(), file) == distinct.end()) distinct.push_back(file);
    return distinct;
}

LoadedModule LoadModule(const ModuleName& name, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code ec;
        if (!fs::exists(file, ec)) continue;
        // Every symbol bound now, so that a missing library of the module's shows here and not
        // as a crash in the middle of its work; local, so that its libraries' names stay its own.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            return {nullptr, file,
                    std::string(name.what) + " " + file.string() + " не загружается: " + (why ? why : "причина неизвестна")};
        }
        // Never closed: its libraries register handlers that must outlive everything it made.
        void* entry = dlsym(handle, name.entry);
        if (!entry)
            return {nullptr, file,
                    std::string(name.what) + " " + file.string() + " не годится: в нём нет входа " + name.entry};
        return {entry, file, {}};
    }
    return {nullptr, {},
            std::string(name.what) + " не найден: нет файла " + name.fileName + " (искали: " + Joined(files) + "). " +
                name.without};
}

std::string ModuleOfOtherBuild(const ModuleName& name, const fs::path& file) {
    return std::string(name.what) + " " + file.string() + " от другой сборки программы; установите программу заново";
}

}  // namespace zem

/*
 * Lists the sheet names of a job, then scans the drawing's folder for names of the same series
 * that match none of the written files. Names are kept as UTF-8 text and become paths only for
 * file system calls.
 */
#include "output/sheet_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "output/dxf.h"

namespace zem {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Whether two names lead to one file, once links, '.' and '..' are resolved.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(PathOf(a)), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(PathOf(b)), eb);
    // A name that cannot be resolved counts as a different file, so a doubtful match is listed as
    // stale rather than hidden.
    return !ea && !eb && pa == pb;
}

}  // namespace

std::vector<std::string> SheetFileNames(const std::string& dxfName, int sheets) {
    std::vector<std::string> names;
    for (int k = 1; k <= sheets; ++k) names.push_back(SheetFileName(dxfName, k, sheets));
    return names;
}

std::vector<std::string> StaleSheetFiles(const std::string& dxfName, const std::vector<std::string>& written) {
    const std::size_t slash = dxfName.find_last_of('/');
    // The slash is kept, so "out/a.dxf" gives "out/" and results are spelled like dxfName; without
    // one, the current folder is scanned.
    const std::string folderText = slash == std::string::npos ? std::string() : dxfName.substr(0, slash + 1);
    const fs::path folder = folderText.empty() ? fs::path(".") : PathOf(folderText);
    std::vector<std::string> stale;
    std::error_code ec;
    // With ec nothing is thrown for a read failure; one midway ends the scan and keeps the names
    // already found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string raw = it->path().filename().u8string();
        const std::string name(raw.begin(), raw.end());
        if (!InSheetSeries(dxfName, name)) continue;
        const std::string file = folderText + name;
        if (std::none_of(written.begin(), written.end(), [&](const std::string& w) { return SameFile(w, file); }))
            stale.push_back(file);
    }
    // A longer name of the series has the larger number.
    std::sort(stale.begin(), stale.end(), [](const std::string& a, const std::string& b) {
        // Plain text order would put 10 before 9.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return stale;
}

}  // namespace zem

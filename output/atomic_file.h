#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zem {

// A path as UTF-8 text for messages. path::string() would throw on Windows for a name outside
// the ANSI code page, turning the report of a failure into a failure of its own.
std::string PathText(const std::filesystem::path& path);

struct WriteOutcome {
    bool ok = false;
    std::string reason;  // empty when ok; otherwise why the file was not written
};

// Writes bytes to target completely or not at all: a temporary file beside the target,
// renamed over it only when every byte has been written and the file closed. On any failure
// the temporary file is removed and an existing target is left exactly as it was.
WriteOutcome WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zem

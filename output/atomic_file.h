#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zem {

// A path as UTF-8 text for messages. path::string() would throw on Windows for a name outside
// the ANSI code page, turning the report of a failure into a failure of its own.
std::string PathText(const std::filesystem::path& path);

// Why a file was not written, for a front end to word in its own language.
enum class WriteCause {
    NoFolder,      // the folder of the file does not exist
    Permission,    // the user may not create files in that folder
    ReadOnlyFile,  // the file exists and the user may not write it; it was left as it was
    DiskFull,      // no space (or quota) left for the data
    IsFolder,      // the name is that of a folder
    NotRegular,    // the name is a device, a FIFO, a socket: never replaced by a file
    Other,         // anything rarer; reason then carries the system's own text
};

struct WriteOutcome {
    bool ok = false;
    // Empty when ok; otherwise why the file was not written, in English, naming the user's
    // file and never the temporary one.
    std::string reason;
    WriteCause cause = WriteCause::Other;  // meaningful only when !ok
};

// Writes bytes to target completely or not at all, respecting what the user set up:
// - a symbolic link is followed, and the file it names is replaced in its own folder;
// - an existing file keeps its mode; one the user may not write is refused and left alone;
// - a folder, device, FIFO or socket under the name is refused and left alone;
// - the data reaches the disk before the new file takes the name, and the folder after;
// - on Linux the data goes into an unnamed file (O_TMPFILE) that gets a temporary name only
//   when complete, just before the rename; elsewhere a temporary file beside the target,
//   created exclusively. Either way, temporary files of this program that a killed save left
//   in the folder are removed at the next write into it.
WriteOutcome WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Whether WriteFileAtomically would take target, found without creating or changing anything:
// the same refusals (a folder, device, FIFO, write-protected file, missing folder), and a
// folder the user may not create files in. A program writing several files checks them all
// before the first, so that a bad name leaves none written. Only what happens while writing (a
// full disk) or a change made in between can then still fail.
WriteOutcome CheckWriteTarget(const std::filesystem::path& target);

// Removes `file` when it is a regular file of the running user's own, never following a link;
// a link, a folder, a device or another user's file is refused and left as it was.
WriteOutcome RemoveOwnFile(const std::filesystem::path& file);
// Whether RemoveOwnFile would take it, found without changing anything.
WriteOutcome CheckRemoveOwnFile(const std::filesystem::path& file);

// The prefix of this program's temporary files, hidden on Unix; exposed for the tests.
inline constexpr std::string_view kTemporaryPrefix = ".zemmerat-tmp-";

namespace detail {
// For the tests of the fallback: true makes every write use a named temporary file, as on a
// system without unnamed ones.
void UseNamedTemporaryFiles(bool namedOnly);
}  // namespace detail

}  // namespace zem

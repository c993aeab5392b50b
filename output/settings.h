#pragma once
// The drawing settings file "Vok_ini.txt": its first line (at most 10 single-byte
// characters) is the AutoCAD OSMODE value written as the last line of every script.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zem {

inline constexpr const char* kSettingsFileName = "Vok_ini.txt";
// Shown when the file is missing; Calculate is then disabled for the run.
inline constexpr const char* kMissingSettingsMessage =
    "Не найден файл Vok_ini.txt!\rЕще раз прочтите пункт 4\rописания работы программы.";

// The first-line rule over the file's bytes: stop at LF, at CR followed by LF, at code 26, at
// the end, or after 10 stored characters; a CR not followed by LF is skipped.
std::string ParseOsmodeLine(std::string_view bytes);

// A byte of the first line that an AutoCAD script cannot carry: a control character (NUL and
// the like) or a byte beyond ASCII, which in a script read as text is a broken or foreign
// character. The value is written to the script as it stands, blanks and letters included;
// only such a byte stops the script from being written.
struct OsmodeByte {
    int position = 0;     // 1-based, in the line
    unsigned byte = 0;
};
std::optional<OsmodeByte> UnwritableOsmodeByte(std::string_view osmode);

enum class SettingsStatus { Read, Missing, Unreadable };

struct SettingsResult {
    SettingsStatus status = SettingsStatus::Missing;
    std::string osmode;  // OsmodeValue; empty unless status is Read
    std::string reason;  // why an existing file could not be read (Unreadable only)
};

// Reads the settings file at path (normally kSettingsFileName in the current directory). A
// link is followed; anything but a regular file at its end (a folder, FIFO, device) and any
// failure to open or read is Unreadable with the reason. It never waits: a FIFO is refused.
SettingsResult ReadSettingsFile(const std::filesystem::path& path);

}  // namespace zem

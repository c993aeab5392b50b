#include "output/atomic_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <system_error>

namespace zem {

namespace {

namespace fs = std::filesystem;

// A name for the temporary file in the target's own folder, so that the final rename never
// crosses a file system and so replaces the target in one step. The random part and the
// per-process counter keep two writers (or two presses in quick succession) apart.
fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device rd;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ now;
    }();
    std::mt19937_64 mix(seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL));
    static const char kHex[] = "0123456789abcdef";
    std::string suffix = ".tmp-";
    std::uint64_t r = mix();
    for (int i = 0; i < 16; ++i, r >>= 4) suffix += kHex[r & 15U];
    fs::path name = target.filename();
    name += suffix;
    return target.parent_path() / name;
}

WriteOutcome Failed(std::string reason) { return {false, std::move(reason)}; }

}  // namespace

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

WriteOutcome WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    if (target.filename().empty()) return Failed("no file name in " + PathText(target));

    std::error_code ec;
    if (fs::is_directory(target, ec))
        return Failed(PathText(target) + " is a directory; nothing was written");

    fs::path temp;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = TemporaryBeside(target);
        if (!fs::exists(temp, ec) && !ec) break;
        temp.clear();
    }
    if (temp.empty()) return Failed("no free temporary name beside " + PathText(target));

    {
        std::ofstream out(temp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            // Nothing was created, or a half-made file that must not stay behind.
            fs::remove(temp, ec);
            return Failed("cannot create " + PathText(temp) + " (is the folder writable?)");
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        const bool written = static_cast<bool>(out);
        out.close();  // sets failbit when the final flush to the file fails (a full disk)
        if (!written || out.fail()) {
            fs::remove(temp, ec);
            return Failed("cannot write " + PathText(temp) + " (is the disk full?)");
        }
    }

    // rename replaces an existing target in one step (MoveFileEx with REPLACE_EXISTING on
    // Windows), so a reader sees either the old file or the complete new one.
    fs::rename(temp, target, ec);
    if (ec) {
        const std::string why = ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Failed("cannot replace " + PathText(target) + ": " + why);
    }
    return {true, {}};
}

}  // namespace zem

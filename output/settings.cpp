#include "output/settings.h"

#include <algorithm>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#define ZEM_POSIX_SETTINGS 1
#else
#include <fstream>
#endif

namespace zem {

namespace {

constexpr std::size_t kOsmodeMax = 10;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kEndOfFileMark = 26;  // Ctrl+Z, the old DOS end of text

// The first-line rule over any byte source with peek() and next() that return a byte value
// 0..255, or -1 at the end, and skipCarriageReturns() that passes over a run of them. It reads
// no further than the end of the stored characters (one byte of look-ahead after a carriage
// return), so a huge file costs no more than a short one. Only lone carriage returns can
// make it read far: they are dropped and the line goes on, so a file of nothing else is read
// to its end, a run of them at a time.
template <class Source>
std::string ReadFirstLine(Source& src) {
    std::string line;
    while (line.size() < kOsmodeMax) {
        const int c = src.next();
        if (c < 0 || c == kLineFeed || c == kEndOfFileMark) break;
        if (c == kCarriageReturn) {
            // Of a run of carriage returns only the last can be followed by a line feed; the
            // others are lone, dropped, and the characters around the run are joined.
            src.skipCarriageReturns();
            if (src.peek() == kLineFeed) break;
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    return line;
}

class ViewSource {
public:
    explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
    int peek() const { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1; }
    int next() {
        const int c = peek();
        if (c >= 0) ++pos_;
        return c;
    }
    void skipCarriageReturns() {
        while (peek() == kCarriageReturn) ++pos_;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

#ifndef ZEM_POSIX_SETTINGS
class StreamSource {
public:
    explicit StreamSource(std::streambuf& buf) : buf_(buf) {}
    int peek() { return Byte(buf_.sgetc()); }
    int next() { return Byte(buf_.sbumpc()); }
    void skipCarriageReturns() {
        while (peek() == kCarriageReturn) buf_.sbumpc();
    }

private:
    static int Byte(std::streambuf::int_type c) {
        if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) return -1;
        return static_cast<unsigned char>(std::streambuf::traits_type::to_char_type(c));
    }
    std::streambuf& buf_;
};
#endif

}  // namespace

std::optional<OsmodeByte> UnwritableOsmodeByte(std::string_view osmode) {
    for (std::size_t i = 0; i < osmode.size(); ++i) {
        const auto c = static_cast<unsigned char>(osmode[i]);
        if (c < 0x20 || c >= 0x7F) return OsmodeByte{static_cast<int>(i) + 1, c};
    }
    return std::nullopt;
}

std::string ParseOsmodeLine(std::string_view bytes) {
    ViewSource src(bytes);
    return ReadFirstLine(src);
}

#ifdef ZEM_POSIX_SETTINGS

namespace {

// Reads the file descriptor in small pieces; a read error ends the source and is kept.
class FdSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    int peek() {
        if (pos_ == size_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int next() {
        const int c = peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // Passes over carriage returns a buffer at a time, so that a file of them is read at the
    // speed of the disk rather than of a byte loop.
    void skipCarriageReturns() {
        while (pos_ < size_ || Fill()) {
            const char* const begin = buffer_.data() + pos_;
            const char* const end = buffer_.data() + size_;
            const char* const other =
                std::find_if(begin, end, [](char c) { return static_cast<unsigned char>(c) != kCarriageReturn; });
            pos_ += static_cast<std::size_t>(other - begin);
            if (other != end) return;
        }
    }
    int error() const { return error_; }

private:
    bool Fill() {
        if (done_) return false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n > 0) {
                pos_ = 0;
                size_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = errno;
            done_ = true;
            return false;
        }
    }
    int fd_;
    // The first line is at most 10 characters; a larger piece only serves files with many
    // lone carriage returns in it, and one read of it costs a short file no more than a
    // smaller one would.
    std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool done_ = false;
    int error_ = 0;
};

std::string SystemText(int error) { return std::generic_category().message(error); }

}  // namespace

SettingsResult ReadSettingsFile(const std::filesystem::path& path) {
    SettingsResult result;
    // O_NONBLOCK: a FIFO under the name opens at once instead of waiting for a writer, and is
    // then refused as not a regular file. Links are followed: a link to a file is that file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return result;  // Missing; also a link to nothing
        result.status = SettingsStatus::Unreadable;
        result.reason = error == EISDIR ? "it is a folder, not a file"
                                        : "it cannot be opened for reading: " + SystemText(error);
        return result;
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};

    result.status = SettingsStatus::Unreadable;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        result.reason = "it cannot be examined: " + SystemText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.reason = "it is a folder, not a file";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.reason = "it is not a regular file (a device, FIFO or socket)";
        return result;
    }
    FdSource src(fd);
    std::string osmode = ReadFirstLine(src);
    // A file that opens but cannot be read (/proc/self/mem, a failing disk) is unreadable like
    // any other, not an empty first line.
    if (src.error() != 0) {
        result.reason = "it cannot be read: " + SystemText(src.error());
        return result;
    }
    result.status = SettingsStatus::Read;
    result.osmode = std::move(osmode);
    return result;
}

#else  // without POSIX files: the standard library's checks, which cannot see a FIFO

SettingsResult ReadSettingsFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    SettingsResult result;

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return result;
    result.status = SettingsStatus::Unreadable;
    if (ec) {
        result.reason = "it cannot be examined: " + ec.message();
        return result;
    }
    if (fs::is_directory(status)) {
        result.reason = "it is a folder, not a file";
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.reason = "it is not a regular file (a device, FIFO or socket)";
        return result;
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        result.reason = "it cannot be opened for reading";
        return result;
    }
    StreamSource src(*in.rdbuf());
    result.status = SettingsStatus::Read;
    result.osmode = ReadFirstLine(src);
    return result;
}

#endif

}  // namespace zem

#include "output/settings.h"

#include <fstream>
#include <system_error>

namespace zem {

namespace {

constexpr std::size_t kOsmodeMax = 10;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kEndOfFileMark = 26;  // Ctrl+Z, the old DOS end of text

// The first-line rule over any byte source with peek() and next() that return a byte value
// 0..255, or -1 at the end. It reads no further than the end of the stored characters (one
// byte of look-ahead after a carriage return), so a huge file costs no more than a short one.
template <class Source>
std::string ReadFirstLine(Source& src) {
    std::string line;
    while (line.size() < kOsmodeMax) {
        const int c = src.next();
        if (c < 0 || c == kLineFeed || c == kEndOfFileMark) break;
        if (c == kCarriageReturn) {
            if (src.peek() == kLineFeed) break;
            continue;  // a lone CR is dropped and the characters around it are joined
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

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

class StreamSource {
public:
    explicit StreamSource(std::streambuf& buf) : buf_(buf) {}
    int peek() { return Byte(buf_.sgetc()); }
    int next() { return Byte(buf_.sbumpc()); }

private:
    static int Byte(std::streambuf::int_type c) {
        if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) return -1;
        return static_cast<unsigned char>(std::streambuf::traits_type::to_char_type(c));
    }
    std::streambuf& buf_;
};

}  // namespace

std::string ParseOsmodeLine(std::string_view bytes) {
    ViewSource src(bytes);
    return ReadFirstLine(src);
}

SettingsResult ReadSettingsFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    SettingsResult result;

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        result.status = SettingsStatus::Missing;
        return result;
    }
    result.status = SettingsStatus::Unreadable;
    if (ec) {
        result.reason = "cannot access it: " + ec.message();
        return result;
    }
    // An ifstream "opens" a directory on some systems and then reads nothing; say what it is.
    if (fs::is_directory(status)) {
        result.reason = "it is a folder, not a file";
        return result;
    }

    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        result.reason = "it cannot be opened for reading";
        return result;
    }
    // Byte by byte through the stream buffer: only the first line is ever read.
    StreamSource src(*in.rdbuf());
    result.status = SettingsStatus::Read;
    result.osmode = ReadFirstLine(src);
    return result;
}

}  // namespace zem

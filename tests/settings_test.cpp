// The settings file "Vok_ini.txt": the first-line rule and the three outcomes of reading it.

#include "output/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace zem {
namespace {

namespace fs = std::filesystem;

// A fresh empty folder per test, removed afterwards.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("zem_settings_") + info->test_suite_name() + "_" + info->name() +
                           "_" + std::to_string(std::random_device{}());
        for (char& c : leaf)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / leaf;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path WriteBytes(const std::string& bytes) const {
        const fs::path p = dir / kSettingsFileName;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir;
};

struct LineCase {
    const char* name;
    std::string bytes;
    std::string osmode;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FirstLineRule : public SettingsFolder, public ::testing::WithParamInterface<LineCase> {};

// The same rule whether it runs over bytes in memory or through the file, byte by byte.
TEST_P(FirstLineRule, InMemoryAndFromFile) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ParseOsmodeLine(c.bytes), c.osmode);
    const SettingsResult r = ReadSettingsFile(WriteBytes(c.bytes));
    EXPECT_EQ(r.status, SettingsStatus::Read);
    EXPECT_EQ(r.osmode, c.osmode);
    EXPECT_EQ(r.reason, "");
}

using namespace std::string_literals;

const LineCase kLineCases[] = {
    {"DeliveredFile", "15359\r\n", "15359"},
    {"NoLineBreak", "15359", "15359"},
    {"UnixLineBreak", "15359\nrest", "15359"},
    {"LaterLinesIgnored", "15359\r\n4095\r\n", "15359"},
    {"ThirteenDigitsGiveTen", "1234567890123\r\n", "1234567890"},
    {"ElevenCharactersGiveTen", "12345678901", "1234567890"},
    {"LeadingBlankKept", " 15359\r\n", " 15359"},
    {"TabAndLettersKept", "\tab c\r\n", "\tab c"},
    {"HighBytesKeptUnchanged", "\xff\x80\xe9\r\n", "\xff\x80\xe9"},
    {"LeadingLineBreak", "\r\n15359\r\n", ""},
    {"LeadingLineFeed", "\n15359", ""},
    {"Empty", "", ""},
    {"LoneCarriageReturnJoins", "153\r59\r\n", "15359"},
    {"LoneCarriageReturnNotCounted", "12345\r678901", "1234567890"},
    {"TrailingLoneCarriageReturn", "15359\r", "15359"},
    {"CarriageReturnBeforeLineBreakPair", "\r\r\n15359", ""},
    {"EndOfFileMark", "153\x1a" "59\r\n", "153"},
    {"NulByteKept", "1\0" "2\r\n"s, "1\0" "2"s},
    {"RunsOfLoneCarriageReturnsJoin", "\r\r\r15\r\r359\r\r\r\n4095", "15359"},
    {"OnlyCarriageReturns", "\r\r\r\r", ""},
    // Runs longer than the reader's piece of the file, and one whose last carriage return
    // ends a piece with the line feed at the start of the next.
    {"LongRunThenValue", std::string(200000, '\r') + "15359\r\n4095", "15359"},
    {"RunEndsWhereThePieceEnds", "7" + std::string((64 << 10) - 1, '\r') + "\n4095", "7"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FirstLineRule, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(SettingsFolder, MissingFile) {
    const SettingsResult r = ReadSettingsFile(dir / kSettingsFileName);
    EXPECT_EQ(r.status, SettingsStatus::Missing);
    EXPECT_EQ(r.osmode, "");
}

TEST_F(SettingsFolder, LongFileGivesOnlyTheFirstLine) {
    const SettingsResult r = ReadSettingsFile(WriteBytes("15359\r\n" + std::string(1 << 20, 'x')));
    EXPECT_EQ(r.status, SettingsStatus::Read);
    EXPECT_EQ(r.osmode, "15359");
}

// The read calls this process has made so far, from Linux's accounting; nothing elsewhere.
std::optional<long long> ReadCalls() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        if (!(io >> value)) break;
        if (key == "syscr:") return value;
    }
    return std::nullopt;
}

// Lone carriage returns are dropped and the line goes on past them, so a file of them is read
// to its end; that must cost no more than reading the file in large pieces, not a byte loop's
// time (0.7 s for 100 MiB in pieces of 256 bytes, 409600 reads; some 60 ms and 1600 reads now).
TEST_F(SettingsFolder, HundredMebibytesOfCarriageReturnsAreReadQuickly) {
    const fs::path file = dir / kSettingsFileName;
    {
        std::ofstream out(file, std::ios::binary);
        const std::string piece(std::size_t{1} << 20, '\r');
        for (int i = 0; i < 100; ++i) out << piece;
        out << "15359\r\n";
        ASSERT_TRUE(out.good());
    }
    const std::optional<long long> readsBefore = ReadCalls();
    const auto start = std::chrono::steady_clock::now();
    const SettingsResult r = ReadSettingsFile(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::optional<long long> readsAfter = ReadCalls();
    EXPECT_EQ(r.status, SettingsStatus::Read) << r.reason;
    EXPECT_EQ(r.osmode, "15359");
    // At most one read call per 16 KiB (the first count's own reads are in the second): the
    // count, not the clock, which a loaded machine or a sanitizer build stretches many times.
    if (readsBefore && readsAfter) {
        EXPECT_LE(*readsAfter - *readsBefore, (100 << 20) / (16 << 10));
    } else {
        EXPECT_LT(took.count(), 5.0);
    }
}

// What may stand under the settings file's name besides a readable file. None of them may
// block the start-up, pass for an empty first line, or end it with a library's exception.
struct OddCase {
    const char* name;
    std::function<void(const fs::path& file)> make;
    SettingsStatus status;
    std::string osmode;
    std::string reasonPart;  // part of the reason, for the unreadable ones
};

void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

class OddSettingsFile : public SettingsFolder, public ::testing::WithParamInterface<OddCase> {};

TEST_P(OddSettingsFile, ReadsAsDescribed) {
    const OddCase& c = GetParam();
    const fs::path file = dir / kSettingsFileName;
    c.make(file);
    const SettingsResult r = ReadSettingsFile(file);
    EXPECT_EQ(r.status, c.status) << r.reason;
    EXPECT_EQ(r.osmode, c.osmode);
    if (c.reasonPart.empty()) {
        EXPECT_EQ(r.reason, "");
    } else {
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
    }
}

const OddCase kOddCases[] = {
    {"LinkToAFileReadsThatFile",
     [](const fs::path& f) {
         std::ofstream(f.parent_path() / "real.txt", std::ios::binary) << "4095\r\n";
         fs::create_symlink("real.txt", f);
     },
     SettingsStatus::Read, "4095", ""},
    {"LinkToNothingIsMissing", [](const fs::path& f) { fs::create_symlink("gone.txt", f); },
     SettingsStatus::Missing, "", ""},
    {"Folder", [](const fs::path& f) { fs::create_directory(f); }, SettingsStatus::Unreadable, "",
     "folder"},
#if defined(__unix__) || defined(__APPLE__)
    // Opening a FIFO for reading waits for a writer unless told not to.
    {"FifoDoesNotBlock", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
     SettingsStatus::Unreadable, "", "not a regular file"},
    {"LinkToDevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     SettingsStatus::Unreadable, "", "not a regular file"},
#endif
#ifdef __linux__
    // A regular file to stat, whose reading at offset 0 fails: an error, not an empty line.
    {"LinkToProcessMemory", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); },
     SettingsStatus::Unreadable, "", "cannot be read"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, OddSettingsFile, ::testing::ValuesIn(kOddCases),
                         [](const ::testing::TestParamInfo<OddCase>& p) { return std::string(p.param.name); });

// What the first line may hold on its way into a script: any printable ASCII as it stands
// (blanks and letters too); a control byte or one beyond ASCII is named with its place.
TEST(OsmodeLine, BytesAScriptCannotCarry) {
    struct Case {
        std::string line;
        int position;  // 0: none
        unsigned byte;
    };
    const Case cases[] = {
        {"15359", 0, 0},
        {" 15 abc~", 0, 0},
        {"", 0, 0},
        {std::string("\0abc", 4), 1, 0x00},
        {"15\xff", 3, 0xFF},
        {"1\x7f", 2, 0x7F},
        {"15\t9", 3, 0x09},
        {"1535\xd0", 5, 0xD0},  // the first half of a two-byte UTF-8 letter cut off at ten bytes
    };
    for (const Case& c : cases) {
        const std::optional<OsmodeByte> bad = UnwritableOsmodeByte(c.line);
        EXPECT_EQ(bad.has_value(), c.position != 0) << c.line;
        if (bad && c.position) {
            EXPECT_EQ(bad->position, c.position) << c.line;
            EXPECT_EQ(bad->byte, c.byte) << c.line;
        }
    }
}

TEST(SettingsTexts, MissingFileMessage) {
    EXPECT_STREQ(kMissingSettingsMessage,
                 "Не найден файл Vok_ini.txt!\rЕще раз прочтите пункт 4\rописания работы программы.");
    EXPECT_STREQ(kSettingsFileName, "Vok_ini.txt");
}

}  // namespace
}  // namespace zem

// The settings file "Vok_ini.txt": the first-line rule and the three outcomes of reading it.

#include "output/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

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

// An ifstream on a directory "opens" on Linux and reads nothing; it must not pass for an
// empty settings file, nor for a missing one.
TEST_F(SettingsFolder, DirectoryIsUnreadable) {
    fs::create_directory(dir / kSettingsFileName);
    const SettingsResult r = ReadSettingsFile(dir / kSettingsFileName);
    EXPECT_EQ(r.status, SettingsStatus::Unreadable);
    EXPECT_EQ(r.osmode, "");
    EXPECT_NE(r.reason, "");
}

TEST_F(SettingsFolder, LongFileGivesOnlyTheFirstLine) {
    const SettingsResult r = ReadSettingsFile(WriteBytes("15359\r\n" + std::string(1 << 20, 'x')));
    EXPECT_EQ(r.status, SettingsStatus::Read);
    EXPECT_EQ(r.osmode, "15359");
}

TEST(SettingsTexts, MissingFileMessage) {
    EXPECT_STREQ(kMissingSettingsMessage,
                 "Не найден файл Vok_ini.txt!\rЕще раз прочтите пункт 4\rописания работы программы.");
    EXPECT_STREQ(kSettingsFileName, "Vok_ini.txt");
}

}  // namespace
}  // namespace zem

// WriteFileAtomically: a file is written completely or not at all.

#include "output/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <sys/resource.h>
#define ZEM_HAVE_RLIMIT 1
#endif

namespace zem {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("zem_atomic_") + info->name() + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(AtomicFolder, WritesExactBytesAndLeavesNothingElse) {
    const std::string bytes = std::string("a\r\nb\n\r\0\xff", 8) + "end\r\n";
    const WriteOutcome out = WriteFileAtomically(dir / "out.scr", bytes);
    ASSERT_TRUE(out.ok) << out.reason;
    EXPECT_EQ(out.reason, "");
    EXPECT_EQ(ReadAll(dir / "out.scr"), bytes);  // binary: no line-end translation
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.scr"});
}

TEST_F(AtomicFolder, ReplacesExistingFile) {
    std::ofstream(dir / "out.scr", std::ios::binary) << "old and longer content";
    ASSERT_TRUE(WriteFileAtomically(dir / "out.scr", "new").ok);
    EXPECT_EQ(ReadAll(dir / "out.scr"), "new");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.scr"});
}

TEST_F(AtomicFolder, EmptyContentMakesEmptyFile) {
    ASSERT_TRUE(WriteFileAtomically(dir / "empty", "").ok);
    EXPECT_TRUE(fs::is_regular_file(dir / "empty"));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
}

TEST_F(AtomicFolder, MissingFolderFailsWithReason) {
    const WriteOutcome out = WriteFileAtomically(dir / "no such folder" / "out.scr", "x");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason, "");
    EXPECT_EQ(Names(dir), std::vector<std::string>{});
}

// Permission bits stop nothing for root, but a directory cannot be replaced by a file.
TEST_F(AtomicFolder, TargetThatIsADirectoryStaysUnchanged) {
    fs::create_directory(dir / "out.scr");
    std::ofstream(dir / "out.scr" / "inside", std::ios::binary) << "keep";
    const WriteOutcome out = WriteFileAtomically(dir / "out.scr", "x");
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason, "");
    EXPECT_TRUE(fs::is_directory(dir / "out.scr"));
    EXPECT_EQ(ReadAll(dir / "out.scr" / "inside"), "keep");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.scr"});
}

#ifdef ZEM_HAVE_RLIMIT
// A write that fails part-way (here: a file-size limit, as a full disk would) must report
// failure, leave the old file exactly as it was and remove the partial temporary file.
TEST_F(AtomicFolder, FailedWriteKeepsExistingFileAndReportsFailure) {
    std::ofstream(dir / "out.scr", std::ios::binary) << "previous script";
    const std::string big(4u << 20, 'x');

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1u << 20;
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a kill
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteOutcome out = WriteFileAtomically(dir / "out.scr", big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason, "");
    EXPECT_EQ(ReadAll(dir / "out.scr"), "previous script");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.scr"});
}
#endif

}  // namespace
}  // namespace zem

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
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#define ZEM_HAVE_RLIMIT 1
#define ZEM_HAVE_POSIX 1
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
    EXPECT_EQ(out.cause, WriteCause::DiskFull);
    EXPECT_EQ(out.reason.find(".zemmerat-tmp-"), std::string::npos) << out.reason;
}
#endif

#ifdef ZEM_HAVE_POSIX

// The user "nobody" of Debian: no file of the test belongs to it unless the test says so.
constexpr uid_t kNobody = 65534;

unsigned ModeOf(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) : 0U;
}

// Runs the write as an unprivileged user: permission bits stop nothing for root, and CI runs
// as root. The child drops its groups and ids for good, as setpriv --reuid --regid
// --clear-groups would; the outcome comes back through the exit status.
WriteOutcome AsNobody(const std::function<WriteOutcome()>& act) {
    if (::geteuid() != 0) return act();  // unprivileged already
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(99);
        const WriteOutcome out = act();
        ::_exit(out.ok ? 100 : static_cast<int>(out.cause));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 98;
    if (code == 100) return {true, {}, WriteCause::Other};
    if (code >= 98) return {false, "the unprivileged child failed", WriteCause::Other};
    return {false, "(reason stays in the child)", static_cast<WriteCause>(code)};
}

struct ReplaceCase {
    const char* name;
    // Prepares the folder and returns the path to write.
    std::function<fs::path(const fs::path& dir)> arrange;
    bool unprivileged;
    bool ok;
    WriteCause cause;  // when !ok
    // What must hold afterwards, besides the outcome.
    std::function<void(const fs::path& dir)> check;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

void Put(const fs::path& p, const std::string& bytes, unsigned mode) {
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, static_cast<fs::perms>(mode));
}

class ReplaceRule : public AtomicFolder, public ::testing::WithParamInterface<ReplaceCase> {};

// The check before writing foresees the write's outcome and creates nothing (what is left is
// checked after the write).
TEST_P(ReplaceRule, OutcomeAndWhatIsLeft) {
    const ReplaceCase& c = GetParam();
    const fs::path target = c.arrange(dir);
    const auto run = [&](const std::function<WriteOutcome()>& act) { return c.unprivileged ? AsNobody(act) : act(); };
    const WriteOutcome foreseen = run([&] { return CheckWriteTarget(target); });
    EXPECT_EQ(foreseen.ok, c.ok) << foreseen.reason;
    if (!c.ok) {
        EXPECT_EQ(foreseen.cause, c.cause) << foreseen.reason;
    }
    const WriteOutcome out = run([&] { return WriteFileAtomically(target, "new"); });
    EXPECT_EQ(out.ok, c.ok) << out.reason;
    if (!c.ok) {
        EXPECT_EQ(out.cause, c.cause) << out.reason;
        EXPECT_NE(out.reason, "");
        EXPECT_EQ(out.reason.find(kTemporaryPrefix), std::string::npos) << out.reason;
    }
    c.check(dir);
}

// The folder as the unprivileged user may use it, like a user's own folder.
fs::path OpenFolder(const fs::path& dir) {
    fs::permissions(dir, fs::perms::all);
    return dir;
}

const ReplaceCase kReplaceCases[] = {
    {"NewFileIsCreated", [](const fs::path& d) { return d / "out.scr"; }, false, true, {},
     [](const fs::path& d) {
         EXPECT_EQ(ReadAll(d / "out.scr"), "new");
         EXPECT_EQ(Names(d), std::vector<std::string>{"out.scr"});
     }},
    {"WriteProtectedFileIsLeftAsItWas",
     [](const fs::path& d) {
         Put(OpenFolder(d) / "out.scr", "old", 0444);
         if (::geteuid() == 0) {
             EXPECT_EQ(::chown((d / "out.scr").c_str(), kNobody, kNobody), 0);
         }
         return d / "out.scr";
     },
     true, false, WriteCause::ReadOnlyFile,
     [](const fs::path& d) {
         EXPECT_EQ(ReadAll(d / "out.scr"), "old");
         EXPECT_EQ(ModeOf(d / "out.scr") & 07777U, 0444U);
         EXPECT_EQ(Names(d), std::vector<std::string>{"out.scr"});
     }},
    {"FolderWithoutWritePermissionGetsNothing",
     [](const fs::path& d) {
         fs::permissions(d, static_cast<fs::perms>(0755));
         if (::geteuid() != 0) fs::permissions(d, static_cast<fs::perms>(0555));
         return d / "out.scr";
     },
     true, false, WriteCause::Permission,
     [](const fs::path& d) {
         fs::permissions(d, fs::perms::owner_all);
         EXPECT_EQ(Names(d), std::vector<std::string>{});
     }},
    {"LinkIsFollowedAndStays",
     [](const fs::path& d) {
         fs::create_directory(d / "real");
         Put(d / "real" / "target.scr", "old", 0640);
         fs::create_symlink("real/target.scr", d / "out.scr");
         return d / "out.scr";
     },
     false, true, {},
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "out.scr"));
         EXPECT_EQ(fs::read_symlink(d / "out.scr"), fs::path("real/target.scr"));
         EXPECT_EQ(ReadAll(d / "real" / "target.scr"), "new");
         EXPECT_EQ(ModeOf(d / "real" / "target.scr") & 07777U, 0640U);
         EXPECT_EQ(Names(d / "real"), std::vector<std::string>{"target.scr"});
         EXPECT_EQ(Names(d), (std::vector<std::string>{"out.scr", "real"}));
     }},
    {"DanglingLinkCreatesTheFileItNames",
     [](const fs::path& d) {
         fs::create_symlink("named.scr", d / "out.scr");
         return d / "out.scr";
     },
     false, true, {},
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "out.scr"));
         EXPECT_EQ(ReadAll(d / "named.scr"), "new");
     }},
    {"ModeSixHundredIsKept",
     [](const fs::path& d) {
         Put(d / "out.scr", "old", 0600);
         return d / "out.scr";
     },
     false, true, {},
     [](const fs::path& d) {
         EXPECT_EQ(ReadAll(d / "out.scr"), "new");
         EXPECT_EQ(ModeOf(d / "out.scr") & 07777U, 0600U);
     }},
    {"FifoIsRefusedWithoutBlocking",
     [](const fs::path& d) {
         EXPECT_EQ(::mkfifo((d / "out.scr").c_str(), 0644), 0);
         return d / "out.scr";
     },
     false, false, WriteCause::NotRegular,
     [](const fs::path& d) { EXPECT_TRUE(S_ISFIFO(ModeOf(d / "out.scr"))); }},
    {"LinkToDeviceLeavesTheDevice",
     [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "out.csv");
         return d / "out.csv";
     },
     false, false, WriteCause::NotRegular,
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "out.csv"));
         EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
     }},
    {"DeviceItselfIsRefused", [](const fs::path&) { return fs::path("/dev/null"); }, false, false,
     WriteCause::NotRegular, [](const fs::path&) { EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))); }},
    {"FolderUnderTheNameIsRefused",
     [](const fs::path& d) {
         fs::create_directory(d / "out.scr");
         Put(d / "out.scr" / "inside", "keep", 0644);
         return d / "out.scr";
     },
     false, false, WriteCause::IsFolder,
     [](const fs::path& d) {
         EXPECT_EQ(ReadAll(d / "out.scr" / "inside"), "keep");
         EXPECT_EQ(Names(d), std::vector<std::string>{"out.scr"});
     }},
    {"MissingFolder", [](const fs::path& d) { return d / "no such folder" / "out.scr"; }, false, false,
     WriteCause::NoFolder, [](const fs::path& d) { EXPECT_EQ(Names(d), std::vector<std::string>{}); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceRule, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& p) { return std::string(p.param.name); });

// Whether process pid holds a file of folder dir open other than the target: then its
// temporary file exists.
bool HoldsFileIn(pid_t pid, const fs::path& dir, const fs::path& target) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path to = fs::read_symlink(e.path(), ec);
        if (!ec && to != target && to.string().starts_with(dir.string() + "/")) return true;
    }
    return false;
}

struct KillCase {
    const char* name;
    bool namedTemporaries;  // the fallback of systems without unnamed temporary files
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledSave : public AtomicFolder, public ::testing::WithParamInterface<KillCase> {
protected:
    void TearDown() override {
        detail::UseNamedTemporaryFiles(false);
        AtomicFolder::TearDown();
    }
};

// A save killed part-way leaves the old file as it was; with unnamed temporary files nothing
// else, and with named ones nothing once the next save into the folder has run.
TEST_P(KilledSave, LeavesNothingBehind) {
    detail::UseNamedTemporaryFiles(GetParam().namedTemporaries);
    Put(dir / "big.pdf", "previous", 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        // Big enough that writing and flushing it takes far longer than noticing it began.
        const std::string big(std::size_t{512} << 20, 'x');
        WriteFileAtomically(dir / "big.pdf", big);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HoldsFileIn(child, dir, dir / "big.pdf") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool began = HoldsFileIn(child, dir, dir / "big.pdf");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(began) << "the child never began its save";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save finished before the kill";

    EXPECT_EQ(ReadAll(dir / "big.pdf"), "previous");
    if (GetParam().namedTemporaries) {
        EXPECT_EQ(Names(dir).size(), 2U) << "the killed save's temporary file should be there";
        ASSERT_TRUE(WriteFileAtomically(dir / "small.csv", "next").ok);
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"big.pdf", "small.csv"}));
    } else {
        EXPECT_EQ(Names(dir), std::vector<std::string>{"big.pdf"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledSave,
                         ::testing::Values(KillCase{"UnnamedTemporary", false}, KillCase{"NamedTemporary", true}),
                         [](const ::testing::TestParamInfo<KillCase>& p) { return std::string(p.param.name); });

// The clean-up before each save, on both ways of saving: a temporary file a killed save left
// (unlocked) goes; one another save is still writing (locked) stays, and so does everything of
// the user's, even under a name like ours.
class CleanUp : public KilledSave {};

TEST_P(CleanUp, RemovesOnlyStaleTemporaryFiles) {
    detail::UseNamedTemporaryFiles(GetParam().namedTemporaries);
    const std::string prefix(kTemporaryPrefix);
    Put(dir / (prefix + "0123456789abcdef"), "left by a killed save", 0644);
    Put(dir / (prefix + "busy"), "half", 0644);
    Put(dir / "notes.txt", "mine", 0644);
    Put(dir / prefix.substr(1), "no leading dot", 0644);
    fs::create_directory(dir / (prefix + "folder"));
    Put(dir / (prefix + "folder") / "inside", "keep", 0644);
    fs::create_symlink("notes.txt", dir / (prefix + "link"));

    const int fd = ::open((dir / (prefix + "busy")).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const WriteOutcome out = WriteFileAtomically(dir / "out.dxf", "new");
    ::close(fd);
    ASSERT_TRUE(out.ok) << out.reason;

    EXPECT_EQ(Names(dir), (std::vector<std::string>{prefix + "busy", prefix + "folder", prefix + "link",
                                                    "notes.txt", "out.dxf", prefix.substr(1)}));
    EXPECT_EQ(ReadAll(dir / (prefix + "busy")), "half");
    EXPECT_EQ(ReadAll(dir / "notes.txt"), "mine");
    EXPECT_EQ(ReadAll(dir / (prefix + "folder") / "inside"), "keep");
    EXPECT_EQ(ReadAll(dir / "out.dxf"), "new");
}

// In a shared folder a file under our prefix that another user owns is theirs: it stays, even
// when it looks left behind (needs root to make another user's file; skipped otherwise).
TEST_P(CleanUp, LeavesAnotherUsersTemporaryFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    detail::UseNamedTemporaryFiles(GetParam().namedTemporaries);
    const std::string prefix(kTemporaryPrefix);
    Put(dir / (prefix + "theirs"), "another user's", 0644);
    Put(dir / (prefix + "mine"), "left by a killed save", 0644);
    ASSERT_EQ(::chown((dir / (prefix + "theirs")).c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WriteFileAtomically(dir / "out.dxf", "new").ok);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{prefix + "theirs", "out.dxf"}));
    EXPECT_EQ(ReadAll(dir / (prefix + "theirs")), "another user's");
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanUp,
                         ::testing::Values(KillCase{"UnnamedTemporary", false}, KillCase{"NamedTemporary", true}),
                         [](const ::testing::TestParamInfo<KillCase>& p) { return std::string(p.param.name); });

#endif

}  // namespace
}  // namespace zem

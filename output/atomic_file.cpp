#include "output/atomic_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#define ZEM_POSIX_FILES 1
#else
#include <fstream>
#endif

namespace zem {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> namedTemporariesOnly{false};

// A random name for a temporary file beside the target. The random part and the per-process
// counter keep two writers (or two presses in quick succession) apart; the creation is
// exclusive anyway, so a clash costs one more try, never a shared file.
std::string TemporaryName() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device rd;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ now;
    }();
    std::mt19937_64 mix(seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL));
    static const char kHex[] = "0123456789abcdef";
    std::string name(kTemporaryPrefix);
    std::uint64_t r = mix();
    for (int i = 0; i < 16; ++i, r >>= 4) name += kHex[r & 15U];
    return name;
}

WriteOutcome Failed(WriteCause cause, std::string reason) { return {false, std::move(reason), cause}; }

// The English reason for a cause; fileText names the user's file, folderText its folder.
WriteOutcome FailedBecause(WriteCause cause, const std::string& fileText, const std::string& folderText,
                           const std::string& systemText) {
    switch (cause) {
    case WriteCause::NoFolder:
        return Failed(cause, "the folder " + folderText + " does not exist");
    case WriteCause::Permission:
        return Failed(cause, "no permission to write into the folder " + folderText);
    case WriteCause::ReadOnlyFile:
        return Failed(cause, fileText + " is write-protected; it was left as it was");
    case WriteCause::DiskFull:
        return Failed(cause, "the disk is full");
    case WriteCause::IsFolder:
        return Failed(cause, fileText + " is a folder; nothing was written");
    case WriteCause::NotRegular:
        return Failed(cause, fileText + " is not a regular file; it was left as it was");
    case WriteCause::Other:
        break;
    }
    return Failed(WriteCause::Other, systemText);
}

}  // namespace

namespace detail {
void UseNamedTemporaryFiles(bool namedOnly) { namedTemporariesOnly = namedOnly; }
}  // namespace detail

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef ZEM_POSIX_FILES

namespace {

// Symbolic links chained deeper than this are a loop for our purposes (the kernel's own
// limit for one path lookup is 40).
constexpr int kMaxLinkHops = 40;
// A new file gets what the user's umask leaves of read-write for everybody, as a shell
// redirection would give it.
constexpr mode_t kNewFileMode = 0666;
// Data goes to the kernel in pieces of this size, so that a signal interrupts little.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Follows symbolic links to the path they finally name, which need not exist yet (a dangling
// link gives the file it names, as a shell redirection would create it).
bool ResolveLinks(fs::path& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return false;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return false;
}

// The cause of a failure to create, fill or rename a file in the folder.
WriteCause CauseOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return WriteCause::NoFolder;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteCause::Permission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteCause::DiskFull;
    case EISDIR:
        return WriteCause::IsFolder;
    default:
        return WriteCause::Other;
    }
}

// Whether openat(O_TMPFILE) failed only because the file system or the kernel lacks it.
bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Removes temporary files a killed or crashed save of this program, run by the same user, left
// in the folder. A
// save in progress holds an exclusive lock on its temporary file, so a file that can be
// locked belongs to nobody. (A save owns its file unlocked only between two adjacent calls,
// creating and locking it; losing the file there makes that save fail, never corrupts one.)
void RemoveStaleTemporaries(int dirFd) {
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(kTemporaryPrefix)) continue;
        const Fd fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st{};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Only the user's own: in a shared (sticky) folder another user's file under our prefix
        // is theirs, whatever it holds, and a root run must not take it either.
        if (st.st_uid != ::geteuid()) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

int CreateNamedTemporary(int dirFd, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = TemporaryName();
        const int fd = ::openat(dirFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kWriteChunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives the complete unnamed file a temporary name in its folder, through /proc: linkat with
// AT_EMPTY_PATH would need a privilege a user does not have.
bool LinkUnnamed(int fd, int dirFd, std::string& name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = TemporaryName();
        if (::linkat(AT_FDCWD, proc.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// What an existing target is, learnt before anything is created.
struct Existing {
    bool present = false;
    struct stat st{};
};

// Puts bytes under fileName in the folder dirFd. Returns 0 or the errno of the failure; on
// failure no file of ours is left with a name. unnamedFailed tells that the unnamed file could
// not be linked (no /proc), so that the caller may try again with a named one.
int PlaceInto(int dirFd, const std::string& fileName, std::string_view bytes, const Existing& existing,
              bool allowUnnamed, bool& unnamedFailed) {
    unnamedFailed = false;
    Fd tmp;
    std::string tempName;
    bool named = false;
    // Both ways of saving leave a named temporary file if killed at the wrong moment: the
    // named one from its creation, the unnamed one between its link and the rename.
    RemoveStaleTemporaries(dirFd);
#ifdef O_TMPFILE
    if (allowUnnamed) {
        tmp.reset(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
        if (tmp.get() < 0 && !UnnamedUnsupported(errno)) return errno;
    }
#else
    (void)allowUnnamed;
#endif
    if (tmp.get() < 0) {
        tmp.reset(CreateNamedTemporary(dirFd, tempName));
        if (tmp.get() < 0) return errno;
        named = true;
    }
    // Keeps RemoveStaleTemporaries of another save away from this file once it has a name.
    // The lock belongs to the open file, so an unnamed file takes it into its link with it.
    ::flock(tmp.get(), LOCK_EX | LOCK_NB);
    const auto fail = [&](int error) {
        if (named) ::unlinkat(dirFd, tempName.c_str(), 0);
        return error;
    };

    if (existing.present) {
        // Owner first: a change of owner clears the set-user-ID bits that fchmod then restores.
        // Only root may give a file away; for anyone else the new file stays theirs.
        if (existing.st.st_uid != ::geteuid() || existing.st.st_gid != ::getegid())
            (void)::fchown(tmp.get(), existing.st.st_uid, existing.st.st_gid);
        if (::fchmod(tmp.get(), existing.st.st_mode & 07777) != 0) return fail(errno);
    }
    if (!WriteAll(tmp.get(), bytes)) return fail(errno);
    // The data must be on the disk before the name points at it: otherwise a power cut right
    // after the rename can leave the name on an empty file on some file systems.
    if (::fsync(tmp.get()) != 0) return fail(errno);

    if (!named) {
        if (!LinkUnnamed(tmp.get(), dirFd, tempName)) {
            unnamedFailed = errno == ENOENT;  // no /proc mounted
            return errno;
        }
        named = true;
    }
    // rename replaces an existing target in one step, so a reader sees either the old file or
    // the complete new one.
    if (::renameat(dirFd, tempName.c_str(), dirFd, fileName.c_str()) != 0) return fail(errno);
    // The rename itself reaches the disk with the folder. Data and name are safe already if
    // this fails (some file systems refuse fsync on a folder), so a failure is not reported.
    (void)::fsync(dirFd);
    return 0;
}

// A target examined before anything is created: the file links lead to, what stands there,
// and its folder opened.
struct Examined {
    std::string targetText;
    std::string folderText;
    fs::path file;
    Existing existing;
    Fd dir;

    WriteOutcome FailedWith(int error) const {
        return FailedBecause(CauseOf(error), targetText, folderText, std::generic_category().message(error));
    }
};

// Everything WriteFileAtomically refuses before it creates a file; ok when none applies.
WriteOutcome Examine(const fs::path& target, Examined& t) {
    t.targetText = PathText(target);
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..")
        return Failed(WriteCause::IsFolder, t.targetText + " is a folder; nothing was written");

    t.file = target;
    if (!ResolveLinks(t.file))
        return Failed(WriteCause::Other, t.targetText + ": " + std::generic_category().message(errno));
    fs::path folder = t.file.parent_path();
    if (folder.empty()) folder = ".";
    t.folderText = PathText(folder);

    if (::lstat(t.file.c_str(), &t.existing.st) == 0) {
        t.existing.present = true;
        if (S_ISDIR(t.existing.st.st_mode))
            return FailedBecause(WriteCause::IsFolder, t.targetText, t.folderText, {});
        // A device, FIFO or socket is never opened here: opening one can block or act.
        if (!S_ISREG(t.existing.st.st_mode))
            return FailedBecause(WriteCause::NotRegular, t.targetText, t.folderText, {});
        // Opened for writing without truncation, only to ask the system whether this user
        // may write the file; nothing is written through it.
        const Fd probe(::open(t.file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (probe.get() < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM)
                return FailedBecause(WriteCause::ReadOnlyFile, t.targetText, t.folderText, {});
            return t.FailedWith(error);
        }
    } else if (errno != ENOENT) {
        return t.FailedWith(errno);
    }

    t.dir.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (t.dir.get() < 0) return t.FailedWith(errno);
    return {true, {}, WriteCause::Other};
}

}  // namespace

WriteOutcome CheckWriteTarget(const fs::path& target) {
    Examined t;
    if (WriteOutcome out = Examine(target, t); !out.ok) return out;
    // Creating the new file and renaming it over the old one both need the folder writable
    // (and searchable), by the effective user as the write itself will run.
    if (::faccessat(t.dir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return t.FailedWith(errno);
    return {true, {}, WriteCause::Other};
}

WriteOutcome CheckRemoveOwnFile(const fs::path& file) {
    const std::string text = PathText(file);
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0)
        return Failed(WriteCause::Other, text + " cannot be examined: " + std::generic_category().message(errno));
    if (!S_ISREG(st.st_mode))
        return Failed(WriteCause::NotRegular, text + " is not a regular file; it was left as it was");
    if (st.st_uid != ::geteuid())
        return Failed(WriteCause::Permission, text + " belongs to another user; it was left as it was");
    return {true, {}, WriteCause::Other};
}

WriteOutcome RemoveOwnFile(const fs::path& file) {
    if (WriteOutcome out = CheckRemoveOwnFile(file); !out.ok) return out;
    if (::unlink(file.c_str()) != 0)
        return Failed(WriteCause::Other, PathText(file) + " cannot be removed: " + std::generic_category().message(errno));
    return {true, {}, WriteCause::Other};
}

WriteOutcome WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    Examined t;
    if (WriteOutcome out = Examine(target, t); !out.ok) return out;
    const std::string fileName = t.file.filename().string();
    bool unnamedFailed = false;
    int error = PlaceInto(t.dir.get(), fileName, bytes, t.existing, !namedTemporariesOnly, unnamedFailed);
    if (error != 0 && unnamedFailed)
        error = PlaceInto(t.dir.get(), fileName, bytes, t.existing, false, unnamedFailed);
    if (error != 0) return t.FailedWith(error);
    return {true, {}, WriteCause::Other};
}

#else  // neither Linux nor another Unix: a temporary file beside the target and a rename

WriteOutcome CheckWriteTarget(const fs::path& target) {
    const std::string targetText = PathText(target);
    std::error_code ec;
    if (target.filename().empty() || fs::is_directory(target, ec))
        return Failed(WriteCause::IsFolder, targetText + " is a folder; nothing was written");
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return Failed(WriteCause::NotRegular, targetText + " is not a regular file; it was left as it was");
    if (!fs::exists(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec))
        return Failed(WriteCause::NoFolder, "the folder of " + targetText + " does not exist");
    return {true, {}, WriteCause::Other};
}

WriteOutcome WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    if (WriteOutcome out = CheckWriteTarget(target); !out.ok) return out;
    const std::string targetText = PathText(target);
    std::error_code ec;
    const fs::path temp = target.parent_path() / TemporaryName();
    {
        std::ofstream out(temp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return Failed(WriteCause::Permission, "no permission to write into the folder of " + targetText);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out.fail()) {
            fs::remove(temp, ec);
            return Failed(WriteCause::DiskFull, "the disk is full");
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        const std::string why = ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Failed(WriteCause::Other, why);
    }
    return {true, {}, WriteCause::Other};
}

WriteOutcome CheckRemoveOwnFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return Failed(WriteCause::NotRegular, PathText(file) + " is not a regular file; it was left as it was");
    return {true, {}, WriteCause::Other};
}

WriteOutcome RemoveOwnFile(const fs::path& file) {
    if (WriteOutcome out = CheckRemoveOwnFile(file); !out.ok) return out;
    std::error_code ec;
    if (!fs::remove(file, ec)) return Failed(WriteCause::Other, PathText(file) + " cannot be removed: " + ec.message());
    return {true, {}, WriteCause::Other};
}

#endif

}  // namespace zem

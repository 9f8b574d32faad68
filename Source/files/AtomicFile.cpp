#include "files/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Owns an open descriptor so that every early return closes it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { closeNow(); }

    int get() const { return fd_; }
    bool closeNow()
    {
        const bool closed = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

// A temporary file no save has touched for this long belongs to no running save.
constexpr std::time_t kStaleAfter_s = 60;

// A temporary file is named after its target, hidden, with ".tmp" and a random number after it.
std::string temporaryPrefix(const std::string& target)
{
    return "." + target + ".tmp";
}

bool isTemporaryName(const std::string& name, const std::string& target)
{
    const std::string prefix = temporaryPrefix(target);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string digits = name.substr(prefix.size());
    std::random_device::result_type number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() && std::to_string(number) == digits;
}

// Creates a file that did not exist before, named after the target and hidden, in its folder.
int createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary.replace_filename(temporaryPrefix(path.filename().string()) + std::to_string(seed()));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Removes one temporary file a killed save left, after making sure it is one: the very file
// looked at, plain, this user's, untouched for a while and locked by no save.
void removeIfStale(const std::filesystem::path& temporary)
{
    const Descriptor fd(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || opened.st_nlink != 1 ||
        std::time(nullptr) - opened.st_mtime < kStaleAfter_s || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    struct stat named {};
    if (::lstat(temporary.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        ::unlink(temporary.c_str());
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The rename itself becomes durable once the folder's entry list reaches the disk. A folder that
// cannot be synced does not undo the save, so failures here are not reported.
void syncFolder(const std::filesystem::path& folder)
{
    const Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

// Fails with EEXIST when the new name is taken, where a plain rename would replace that file.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: a hard link is refused on a taken name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// A file kept elsewhere through a symbolic link (as dotfile managers do) stays linked: the file the
// link points to is the one replaced.
std::filesystem::path linkTarget(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        auto target = std::filesystem::canonical(path, error);
        if (!error) {
            return target;
        }
    }
    return path;
}

} // namespace

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::string_view why,
                                               std::error_code& error)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + "." + std::string(why) + "-" + stamp;
    // Bounded, so a folder full of such names cannot keep the loop going.
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path kept = n == 1 ? base : base + "-" + std::to_string(n);
        if (renameWithoutReplacing(file, kept)) {
            error.clear();
            return kept;
        }
        if (errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path path = linkTarget(file);
    if (path.filename().empty()) {
        return false;
    }
    std::filesystem::path temporary;
    Descriptor fd(createTemporary(path, temporary));
    if (fd.get() < 0) {
        return false;
    }
    // Tells removeStaleTemporaries in another copy of the program that this file is being written.
    // Where locks are not supported, the file's age alone keeps it.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    struct stat existing {};
    const bool keepMode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const bool complete = (!keepMode || ::fchmod(fd.get(), existing.st_mode & 07777) == 0) &&
                          writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.closeNow() &&
                          ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!complete) {
        fd.closeNow();
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(path.parent_path());
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& file)
{
    const std::filesystem::path path = linkTarget(file);
    const std::string target = path.filename().string();
    if (target.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(path.parent_path().empty() ? "." : path.parent_path(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (isTemporaryName(entries->path().filename().string(), target)) {
            removeIfStale(entries->path());
        }
    }
}

void failWritesPastTheFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace files

#include "files/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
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

// Creates a file that did not exist before, named after the target and hidden, in its folder.
int createTemporary(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary.replace_filename("." + path.filename().string() + ".tmp" + std::to_string(seed()));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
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

} // namespace files

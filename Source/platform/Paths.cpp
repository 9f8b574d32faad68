#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

std::filesystem::path programFolder()
{
    // readlink does not say whether it cut the path short, so a result that fills the buffer
    // is asked for again with twice the room.
    std::string buffer(260, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) {
            return currentFolder();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// Relative values are invalid for these variables: they would move with the working folder.
bool isAbsolute(const char* value)
{
    return value != nullptr && value[0] == '/';
}

// The account's home as the password database has it; empty when it has none, or none absolute.
std::filesystem::path accountHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return error == 0 && found != nullptr && isAbsolute(found->pw_dir) ? found->pw_dir : "";
}

// $variable/Fretquill, else $HOME/underHome/Fretquill, else the same under the account's home,
// else "Fretquill" when the system knows no home for the account.
std::filesystem::path xdgFolder(const char* variable, const char* underHome)
{
    const char* base = std::getenv(variable);
    if (isAbsolute(base)) {
        return std::filesystem::path(base) / "Fretquill";
    }
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) {
        return std::filesystem::path(home) / underHome / "Fretquill";
    }
    const std::filesystem::path account = accountHome();
    return account.empty() ? std::filesystem::path("Fretquill") : account / underHome / "Fretquill";
}

} // namespace

std::filesystem::path settingsFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path dataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path currentFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : folder;
}

} // namespace platform

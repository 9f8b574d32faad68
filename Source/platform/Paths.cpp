#include "platform/Paths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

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

// $variable/Fretquill, else $HOME/underHome/Fretquill, else "Fretquill".
std::filesystem::path xdgFolder(const char* variable, const char* underHome)
{
    // Relative values are invalid for these variables; they would move with the working folder.
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') {
        return std::filesystem::path(base) / "Fretquill";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / underHome / "Fretquill";
    }
    return "Fretquill";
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

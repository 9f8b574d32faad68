/*
 * Serves the files below a root folder through C stdio, handing each FILE pointer out as an opaque
 * handle in which 0 means that the open failed.
 */
#include "dom/DirectoryFileInterface.h"

#include <cstdio>

namespace dom {
namespace {

std::FILE* stream(FileHandle file)
{
    return reinterpret_cast<std::FILE*>(file);
}

} // namespace

DirectoryFileInterface::DirectoryFileInterface(std::filesystem::path root) : root_(std::move(root)) {}

FileHandle DirectoryFileInterface::Open(const std::string& path)
{
    std::filesystem::path relative = std::filesystem::u8path(path);
    if (path.empty() || relative.is_absolute() || relative.has_root_name())
        return 0;
    // The test is made per path component: "a/../b" is refused although it would stay inside the
    // root, while "a..b/c" passes.
    for (const auto& part : relative)
        if (part == "..")
            return 0;
    // A folder opens like a file but has no size to read, and a pipe blocks the opener.
    std::error_code error;
    // With the error_code overload a missing file yields false instead of an exception.
    if (!std::filesystem::is_regular_file(root_ / relative, error))
        return 0;
    std::FILE* file = std::fopen((root_ / relative).c_str(), "rb");
    return reinterpret_cast<FileHandle>(file);
}

void DirectoryFileInterface::Close(FileHandle file)
{
    if (file)
        std::fclose(stream(file));
}

std::size_t DirectoryFileInterface::Read(void* buffer, std::size_t size, FileHandle file)
{
    return std::fread(buffer, 1, size, stream(file));
}

bool DirectoryFileInterface::Seek(FileHandle file, long offset, int origin)
{
    return std::fseek(stream(file), offset, origin) == 0;
}

std::size_t DirectoryFileInterface::Tell(FileHandle file)
{
    long position = std::ftell(stream(file));
    // ftell reports failure as -1, which the cast alone would turn into a huge size.
    return position < 0 ? 0 : static_cast<std::size_t>(position);
}

} // namespace dom

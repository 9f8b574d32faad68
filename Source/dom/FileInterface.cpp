/*
 * Measures a file by seeking to its end and back, and reads a whole file in one call sized by that
 * length.
 */
#include "dom/FileInterface.h"

#include <cstdio>

namespace dom {

std::size_t FileInterface::Length(FileHandle file)
{
    std::size_t position = Tell(file);
    if (!Seek(file, 0, SEEK_END))
        return 0;
    std::size_t length = Tell(file);
    Seek(file, static_cast<long>(position), SEEK_SET);
    return length;
}

bool FileInterface::LoadFile(const std::string& path, std::string& out)
{
    FileHandle file = Open(path);
    if (!file)
        return false;
    std::size_t length = Length(file);
    out.resize(length);
    std::size_t read = length ? Read(out.data(), length, file) : 0;
    Close(file);
    // A short read leaves the bytes that arrived in out and returns false.
    out.resize(read);
    return read == length;
}

} // namespace dom

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dom {

// 0 means "no file".
using FileHandle = std::uintptr_t;

// How the UI layer reads every document, style sheet, image and font. Paths are UTF-8 and
// relative to the implementation's root (platform::AssetFileInterface roots them at Resources/).
class FileInterface {
public:
    virtual ~FileInterface() = default;

    // Returns 0 when the file cannot be opened.
    virtual FileHandle Open(const std::string& path) = 0;
    virtual void Close(FileHandle file) = 0;
    // Returns the number of bytes read.
    virtual std::size_t Read(void* buffer, std::size_t size, FileHandle file) = 0;
    // origin is SEEK_SET, SEEK_CUR or SEEK_END.
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual std::size_t Tell(FileHandle file) = 0;

    // Defaults built from the operations above.
    virtual std::size_t Length(FileHandle file);
    virtual bool LoadFile(const std::string& path, std::string& out);
};

} // namespace dom

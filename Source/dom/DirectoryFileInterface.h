#pragma once

#include "dom/FileInterface.h"

#include <filesystem>

namespace dom {

// Plain files under one folder, for tests and tools. Absolute paths and paths that climb out of
// the folder with ".." are refused.
class DirectoryFileInterface : public FileInterface {
public:
    explicit DirectoryFileInterface(std::filesystem::path root);

    FileHandle Open(const std::string& path) override;
    void Close(FileHandle file) override;
    std::size_t Read(void* buffer, std::size_t size, FileHandle file) override;
    bool Seek(FileHandle file, long offset, int origin) override;
    std::size_t Tell(FileHandle file) override;

private:
    std::filesystem::path root_;
};

} // namespace dom

#pragma once

#include "dom/FileInterface.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dom {
class Log;
}

namespace platform {

// Every document, style sheet, font and image of the UI is read through this interface,
// from the Resources folder beside the program. Style sheets (".rcss") get their
// var(--name) references replaced by the design tokens each time they are opened.
class AssetFileInterface : public dom::FileInterface {
public:
    using Handle = dom::FileHandle;

    // log must outlive the interface.
    AssetFileInterface(std::filesystem::path root, dom::Log& log);
    ~AssetFileInterface() override;
    AssetFileInterface(const AssetFileInterface&) = delete;
    AssetFileInterface& operator=(const AssetFileInterface&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::map<std::string, std::string>& tokens() const { return tokens_; }

    // Replaces the tokens with those of the file at root / path; on a read failure the
    // old tokens stay and false is returned.
    bool loadTokens(const std::string& path);

    // One left-to-right pass; unknown names stay as written and are logged with filePath.
    std::string substituteTokens(std::string_view text, std::string_view filePath) const;

    // The file under root for a relative path; none for absolute paths, paths climbing out
    // of root with "..", and empty paths, so nothing outside the assets can be reached.
    std::optional<std::filesystem::path> resolve(std::string_view path) const;

    // The whole content as open/read would deliver it (".rcss" substituted), or none.
    std::optional<std::string> readAll(std::string_view path);

    Handle Open(const std::string& path) override;
    void Close(Handle handle) override;
    std::size_t Read(void* buffer, std::size_t size, Handle handle) override;
    bool Seek(Handle handle, long offset, int origin) override;
    std::size_t Tell(Handle handle) override;
    std::size_t Length(Handle handle) override;

private:
    struct OpenFile {
        std::FILE* file = nullptr;
        std::string content;
        std::uint64_t position = 0;
    };

    static OpenFile* toFile(Handle handle) { return reinterpret_cast<OpenFile*>(handle); }

    std::filesystem::path root_;
    dom::Log& log_;
    std::map<std::string, std::string> tokens_;
};

// Parses token declarations ("--name: value;", C comments allowed) into name/value pairs;
// a later declaration of a name replaces the earlier one.
std::map<std::string, std::string> parseTokens(std::string_view text);

} // namespace platform

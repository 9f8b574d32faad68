#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// An INI file held in memory, addressed by slash paths: "/Audio/HostApi" is key HostApi in section
// Audio; "/Training/Selection/Type" is key "Selection/Type" in section Training; a path without a
// second slash names a key of the unnamed section that precedes the first header.
// Sections and keys are kept in byte order, which is also the order of writing.
class IniFile {
public:
    // Replaces the contents with the file's. False (and empty) when it cannot be read.
    bool load(const std::filesystem::path& path);

    // Writes the whole file anew; a value that reading would change goes between quotes. The bytes
    // go to a temporary file beside it that replaces the old file only once complete, so a failed
    // save leaves the previous file as it was.
    bool save(const std::filesystem::path& path) const;

    // The file's bytes as save writes them.
    std::string text() const;

    // Lines of the last load that are not INI at all: neither blank, a comment, a section header
    // with its "]" nor a key=value pair. Reading skips them.
    std::int32_t unreadableLines() const { return unreadableLines_; }
    // The section holds a key; "" names the keys before the first header.
    bool hasKeys(std::string_view section) const;
    void removeSection(std::string_view section);

    std::optional<std::string> get(std::string_view path) const;
    std::string getOr(std::string_view path, const std::string& fallback) const;
    void set(std::string_view path, std::string value);
    // Six significant digits, as a default-formatted stream in the "C" locale writes them.
    void setNumber(std::string_view path, double value);
    // The section stays even when it becomes empty; empty sections are not written.
    void remove(std::string_view path);

private:
    void parse(std::string_view bytes);

    std::map<std::string, std::map<std::string, std::string>> sections_;
    std::int32_t unreadableLines_ = 0;
};

} // namespace files

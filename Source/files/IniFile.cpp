/*
 * Reads INI text into a map of sections, each a map of keys to values, and writes that map back
 * out. Loading empties the map, reads the whole file and parses it line by line; lookups and edits
 * then split their slash path into section and key and work on the map alone. Nothing reaches the
 * disk until save passes the output of text to writeFileAtomically. Comments, blank lines and the
 * original order are not stored, so loading and saving a file drops them.
 */
#include "files/IniFile.h"

#include "files/AtomicFile.h"
#include "files/NumberText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace files {

namespace {

constexpr std::string_view blanks = " \t\r\n";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A first non-blank exists here, so the last one does too: in "  a b " they are at 2 and 4,
    // which gives length 3.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

struct Address {
    std::string section;
    std::string key;
};

Address split(std::string_view path)
{
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    // Only the first slash separates, so a key may hold further ones. The leading slash is
    // optional: "Audio/HostApi" and "/Audio/HostApi" name the same key.
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        return {{}, std::string(path)};
    }
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// The whole file as raw bytes; nothing when it cannot be opened or read. Only regular files count:
// a folder, a pipe that would block or an endless device are unreadable settings, not a hang.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    // Checking the open descriptor rather than the path ensures that the file examined is the one
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file. A negative count is a read error, and the bytes gathered so
        // far are dropped rather than parsed as a shorter file.
        if (count <= 0) {
            ::close(fd);
            return count == 0 ? std::optional(std::move(bytes)) : std::nullopt;
        }
        bytes.append(block, static_cast<std::size_t>(count));
    }
}

bool isBlank(char c)
{
    return blanks.find(c) != std::string_view::npos;
}

// Quotes go around every value that reading would otherwise change: edge blanks would be trimmed
// and a pair of edge quotes taken off. Other values are written as they are.
bool needsQuotes(const std::string& value)
{
    // A lone quote mark is no pair, hence the size test. The value "a" with its quotes is written
    // as ""a"", and parse takes off just the outer pair.
    return !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                              (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
}

} // namespace

bool IniFile::load(const std::filesystem::path& path)
{
    sections_.clear();
    unreadableLines_ = 0;
    const auto bytes = readFile(path);
    if (!bytes) {
        return false;
    }
    parse(*bytes);
    return true;
}

void IniFile::parse(std::string_view bytes)
{
    std::string section;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        // Trimming also removes the "\r" of CR LF line ends. A last line without "\n" gives npos,
        // so substr takes all that remains.
        std::string_view line = trim(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);

        if (line.starts_with(byteOrderMark)) {
            line = trim(line.substr(byteOrderMark.size()));
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close != std::string_view::npos) {
                section = trim(line.substr(1, close - 1));
            } else {
                // The previous section stays current, so keys below a broken header are stored
                // there.
                ++unreadableLines_;
            }
            continue;
        }
        // The first "=" separates: "a=b=c" is key "a" with value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            ++unreadableLines_;
            continue;
        }
        std::string_view value = trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // A repeated key keeps its last value, and a repeated header adds to the section already
        // there.
        sections_[section][std::string(trim(line.substr(0, equals)))] = value;
    }
}

bool IniFile::save(const std::filesystem::path& path) const
{
    return writeFileAtomically(path, text());
}

std::string IniFile::text() const
{
    std::string out;
    // The unnamed section sorts first, so its keys come before any header; after one, they would
    // be read back into that section.
    for (const auto& [name, keys] : sections_) {
        if (keys.empty()) {
            continue;
        }
        if (!name.empty()) {
            out += '[' + name + "]\n";
        }
        for (const auto& [key, value] : keys) {
            out += key + '=';
            out += needsQuotes(value) ? '"' + value + '"' : value;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

bool IniFile::hasKeys(std::string_view section) const
{
    const auto found = sections_.find(std::string(section));
    // remove can leave a section without keys, so finding the section is not enough.
    return found != sections_.end() && !found->second.empty();
}

void IniFile::removeSection(std::string_view section)
{
    sections_.erase(std::string(section));
}

std::optional<std::string> IniFile::get(std::string_view path) const
{
    const Address address = split(path);
    const auto section = sections_.find(address.section);
    if (section == sections_.end()) {
        return std::nullopt;
    }
    const auto key = section->second.find(address.key);
    if (key == section->second.end()) {
        return std::nullopt;
    }
    return key->second;
}

std::string IniFile::getOr(std::string_view path, const std::string& fallback) const
{
    // A key stored with an empty value counts as present and gives "", not the fallback.
    return get(path).value_or(fallback);
}

void IniFile::set(std::string_view path, std::string value)
{
    Address address = split(path);
    sections_[std::move(address.section)][std::move(address.key)] = std::move(value);
}

void IniFile::setNumber(std::string_view path, double value)
{
    set(path, formatNumber(value));
}

void IniFile::remove(std::string_view path)
{
    const Address address = split(path);
    const auto section = sections_.find(address.section);
    if (section != sections_.end()) {
        section->second.erase(address.key);
    }
}

} // namespace files

/*
 * Serves files below a root folder through opaque handles, in two forms: an ordinary file is read
 * from disk through a C stream, while a style sheet is read whole and kept in memory after its
 * token references are replaced. Open chooses the form, and Read, Seek, Tell and Length follow it
 * by testing whether the handle has a stream. Tokens must be loaded before a style sheet is
 * opened, since a later load does not change text already held by a handle. Each successful Open
 * needs one Close, which frees the handle.
 */
#include "platform/AssetFileInterface.h"

#include "dom/Log.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// The result is a view into the argument, so it is valid only as long as that text is.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The closing "*/" must start at least two characters after "/*", so "/*/" opens a comment.
std::string stripComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto open = text.find("/*", pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const auto close = text.find("*/", open + 2);
        // A comment that is never closed swallows the rest of the text.
        if (close == std::string_view::npos)
            break;
        pos = close + 2;
    }
    return out;
}

// A folder opens like a file but has no size to read, and a pipe blocks the opener.
bool isRegularFile(const std::filesystem::path& path)
{
    // With the error code, a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    // Only the input stream is tested: inserting an empty file sets the fail bit on the output
    // stream, and such a file must still give an empty string.
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

bool isStyleSheet(const std::filesystem::path& path)
{
    return path.extension().string() == ".rcss";
}

} // namespace

// Works on one semicolon-separated piece at a time, skipping those without a colon or a leading
// "--". For example, "--gap: 4px; color: red" gives the single pair "--gap" and "4px".
std::map<std::string, std::string> parseTokens(std::string_view text)
{
    std::map<std::string, std::string> tokens;
    // The views below point into this string, so it has to live until the loop ends.
    const std::string plain = stripComments(text);
    std::string_view rest = plain;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const auto declaration = trim(rest.substr(0, end));
        // The last declaration needs no semicolon: it is taken whole, and the empty rest then ends
        // the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // The first colon separates name and value, so a value may contain colons itself.
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto name = trim(declaration.substr(0, colon));
        if (name.size() < 2 || name.substr(0, 2) != "--")
            continue;
        tokens[std::string(name)] = std::string(trim(declaration.substr(colon + 1)));
    }
    return tokens;
}

AssetFileInterface::AssetFileInterface(std::filesystem::path root, dom::Log& log)
    : root_(std::move(root)), log_(log)
{
}

AssetFileInterface::~AssetFileInterface() = default;

bool AssetFileInterface::loadTokens(const std::string& path)
{
    const auto file = resolve(path);
    const auto text = file ? readFile(*file) : std::nullopt;
    if (!text) {
        log_.Message(dom::Log::LT_ERROR, "Could not read the design tokens '%s'", path.c_str());
        return false;
    }
    // Reached only after a successful read. The whole map is replaced, so tokens absent from the
    // new file disappear.
    tokens_ = parseTokens(*text);
    return true;
}

std::string AssetFileInterface::substituteTokens(std::string_view text, std::string_view filePath) const
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // pos is at most the text size, so the subtraction cannot wrap; fewer than four characters
    // cannot hold "var(".
    while (text.size() - pos >= 4) {
        const auto start = text.find("var(", pos);
        if (start == std::string_view::npos)
            break;
        const auto close = text.find(')', start + 4);
        // An unclosed reference ends the loop, and the text from pos onwards is then copied
        // unchanged.
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(pos, start - pos));
        // In "w: var( --gap );" start is 3 and close is 14, so the 7 characters between the
        // brackets are trimmed to "--gap".
        const std::string name(trim(text.substr(start + 4, close - start - 4)));
        if (const auto token = tokens_.find(name); token != tokens_.end()) {
            out.append(token->second);
        } else {
            log_.Message(dom::Log::LT_WARNING, "%.*s: unknown design token '%s'",
                         static_cast<int>(filePath.size()), filePath.data(), name.c_str());
            out.append(text.substr(start, close + 1 - start));
        }
        // Continues after the bracket in the source text, so a "var(" inside a token's value is
        // not expanded.
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

// Judges the path by its text alone, so a result does not mean that the file exists.
std::optional<std::filesystem::path> AssetFileInterface::resolve(std::string_view path) const
{
    const std::filesystem::path relative{std::u8string(path.begin(), path.end())};
    if (path.empty() || relative.has_root_path())
        return std::nullopt;
    // Whole components are compared, so a name such as "a..b" is allowed.
    for (const auto& part : relative)
        if (part == "..")
            return std::nullopt;
    return root_ / relative;
}

std::optional<std::string> AssetFileInterface::readAll(std::string_view path)
{
    const auto handle = Open(std::string(path));
    if (handle == 0)
        return std::nullopt;
    std::string content(Length(handle), '\0');
    // Shrinks the buffer to the bytes really delivered, in case the read comes up short of the
    // length.
    content.resize(Read(content.data(), content.size(), handle));
    Close(handle);
    return content;
}

// The handle is the address of a heap-allocated OpenFile, and 0 means failure.
AssetFileInterface::Handle AssetFileInterface::Open(const std::string& path)
{
    const auto file = resolve(path);
    if (!file) {
        log_.Message(dom::Log::LT_ERROR, "Refused to open '%s': not a path inside the asset folder",
                     path.c_str());
        return 0;
    }
    auto handle = std::make_unique<OpenFile>();
    if (isStyleSheet(*file)) {
        const auto text = readFile(*file);
        if (!text)
            return 0;
        handle->content = substituteTokens(*text, path);
    } else {
        if (!isRegularFile(*file))
            return 0;
        handle->file = std::fopen(file->c_str(), "rb");
        if (handle->file == nullptr)
            return 0;
    }
    // Ownership passes to the caller here; on the earlier returns the unique_ptr frees the object.
    return reinterpret_cast<Handle>(handle.release());
}

void AssetFileInterface::Close(Handle handle)
{
    // Takes ownership back, so the object is deleted on return and the handle must not be used
    // again.
    std::unique_ptr<OpenFile> file(toFile(handle));
    if (file && file->file)
        std::fclose(file->file);
}

std::size_t AssetFileInterface::Read(void* buffer, std::size_t size, Handle handle)
{
    OpenFile* file = toFile(handle);
    if (file->file)
        return std::fread(buffer, 1, size, file->file);
    // Seek and Read keep position within the content, so the difference cannot wrap. With 10 bytes
    // and position 8, a request for 4 gives 2, and at the end it gives 0.
    const std::size_t count = std::min<std::uint64_t>(size, file->content.size() - file->position);
    file->content.copy(static_cast<char*>(buffer), count, file->position);
    file->position += count;
    return count;
}

bool AssetFileInterface::Seek(Handle handle, long offset, int origin)
{
    OpenFile* file = toFile(handle);
    if (file->file)
        return std::fseek(file->file, offset, origin) == 0;
    // Signed arithmetic lets a target before the start show up as negative. With size 10, SEEK_END
    // and -3 give 7; the end itself is allowed, anything beyond it is refused and position stays.
    const auto size = static_cast<std::int64_t>(file->content.size());
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<std::int64_t>(file->position);
    else if (origin == SEEK_END)
        base = size;
    const std::int64_t target = base + offset;
    if (target < 0 || target > size)
        return false;
    file->position = static_cast<std::uint64_t>(target);
    return true;
}

std::size_t AssetFileInterface::Tell(Handle handle)
{
    OpenFile* file = toFile(handle);
    if (file->file)
        return static_cast<std::size_t>(std::ftell(file->file));
    return static_cast<std::size_t>(file->position);
}

std::size_t AssetFileInterface::Length(Handle handle)
{
    OpenFile* file = toFile(handle);
    if (!file->file)
        return file->content.size();
    // The length is found by moving to the end, so the old position is restored for the next Read.
    const long here = std::ftell(file->file);
    std::fseek(file->file, 0, SEEK_END);
    const long size = std::ftell(file->file);
    std::fseek(file->file, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<std::size_t>(size);
}

} // namespace platform

/*
 * Sorts a request URI under the app's origin into a kind with a decoded path, and picks a content
 * type from a file name's ending. The query and fragment are cut off first, then the escapes are
 * decoded, and the kind is chosen from the decoded text. No state is kept, and a refused URI comes
 * back as an empty optional.
 */
#include "platform/AppScheme.h"

#include <array>
#include <utility>

namespace platform {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: "%4" is refused because 0 + 2 reaches its size of 2, while
        // "%41" becomes "A".
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

std::optional<AppRequest> parseAppRequest(std::string_view uri)
{
    const std::string prefix = std::string(kAppOrigin) + "/";
    if (!uri.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = uri.substr(prefix.size());
    // Cut before decoding, so an escaped "%3F" stays in the path as a question mark.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto path = percentDecode(rest);
    if (!path)
        return std::nullopt;
    if (path->empty())
        return AppRequest{AppRequest::Kind::HostPage, {}};
    // This also refuses ".host/" alone, so a HostFile never has an empty name.
    if (path->back() == '/')
        return std::nullopt;
    constexpr std::string_view hostFolder = ".host/";
    if (path->starts_with(hostFolder))
        return AppRequest{AppRequest::Kind::HostFile, path->substr(hostFolder.size())};
    return AppRequest{AppRequest::Kind::Asset, *path};
}

std::string contentTypeFor(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".rcss", "text/css; charset=utf-8"},
        {".rml", "application/xml"},
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
    }};
    // Only the text from the last dot counts, case-sensitively: "a.min.js" gives ".js", but ".PNG"
    // falls through to the default.
    const auto dot = path.rfind('.');
    if (dot != std::string_view::npos)
        for (const auto& [extension, type] : types)
            if (path.substr(dot) == extension)
                return std::string(type);
    return "application/octet-stream";
}

} // namespace platform

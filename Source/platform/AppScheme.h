#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The one URL scheme the web view loads from. "fretquill://app/" is the host page,
// "fretquill://app/.host/NAME" a file of the page compiled into the program, and every other
// "fretquill://app/PATH" the asset PATH under the Resources folder.
inline constexpr std::string_view kAppScheme = "fretquill";
inline constexpr std::string_view kAppOrigin = "fretquill://app";
inline constexpr std::string_view kHostPageUri = "fretquill://app/";

struct AppRequest {
    enum class Kind { HostPage, HostFile, Asset };
    Kind kind = Kind::Asset;
    std::string path; // decoded; for HostFile the file name, for Asset the relative asset path
};

// Parses a request URI; none for another scheme or host, bad escapes, "%00", or a path that
// names a folder. The asset path is checked again by the asset interface.
std::optional<AppRequest> parseAppRequest(std::string_view uri);

// The content type the web engine needs for a file name (".rcss" is CSS).
std::string contentTypeFor(std::string_view path);

} // namespace platform

/*
 * Turns a leading-slash path into a file URI or checks a text's scheme against a short list, then
 * passes any non-empty result to GIO's asynchronous launcher.
 */
#include "platform/OpenExternal.h"

#include <array>
#include <gio/gio.h>
#include <string>

namespace platform {

std::string externalUri(std::string_view target)
{
    const std::string text(target);
    // The C string calls below would stop at an embedded NUL and judge only the part before it.
    if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ||
        text.find('\0') != std::string::npos)
        return {};
    if (text.front() == '/') {
        gchar* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
        std::string result = uri != nullptr ? uri : "";
        g_free(uri);
        return result;
    }
    gchar* scheme = g_uri_parse_scheme(text.c_str());
    const std::string name = scheme != nullptr ? scheme : "";
    g_free(scheme);
    constexpr std::array<std::string_view, 3> allowed{"http", "https", "mailto"};
    for (const auto& known : allowed)
        if (g_ascii_strcasecmp(name.c_str(), std::string(known).c_str()) == 0)
            return text;
    return {};
}

void openExternal(std::string_view target)
{
    const std::string uri = externalUri(target);
    if (!uri.empty())
        g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

} // namespace platform

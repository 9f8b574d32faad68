/*
 * Prints tagged lines to stderr; a percent sign in the text is printed literally.
 */
#pragma once

#include <cstdio>
#include <string>

namespace platform {

inline void logError(const std::string& text)
{
    std::fprintf(stderr, "[error] %s\n", text.c_str());
}
inline void logWarning(const std::string& text)
{
    std::fprintf(stderr, "[warning] %s\n", text.c_str());
}

} // namespace platform

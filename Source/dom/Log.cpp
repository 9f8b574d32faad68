/*
 * Formats a printf-style message into a string and hands it to the sink, or to stderr when there
 * is none.
 */
#include "dom/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dom {

void Log::Message(Type type, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // A va_list may be walked only once, so the measuring pass uses a copy and the second pass
    // keeps args.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // The extra byte holds the terminating zero, which is not copied to text.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    if (sink_)
        sink_(type, text);
    else
        std::fprintf(stderr, "[%s] %s\n", TypeName(type), text.c_str());
}

const char* Log::TypeName(Type type)
{
    switch (type) {
    case LT_ALWAYS:
        return "always";
    case LT_ERROR:
        return "error";
    case LT_ASSERT:
        return "assert";
    case LT_WARNING:
        return "warning";
    case LT_INFO:
        return "info";
    case LT_DEBUG:
        return "debug";
    }
    return "?";
}

} // namespace dom

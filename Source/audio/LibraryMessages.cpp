/*
 * Picks one pair of handlers, printing or silent, from the environment and installs it in ALSA and
 * JACK; a later change of the variable has no effect until routeLibraryMessages runs again.
 */
#include "audio/LibraryMessages.h"

#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <jack/jack.h>
#include <string_view>

namespace audio {

namespace {

bool debugRequested()
{
    const char* value = std::getenv("FRETQUILL_DEBUG");
    return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

void showAlsa(const char* file, int line, const char* function, int error, const char* format, ...)
{
    // A longer message is cut to 1023 characters, and vsnprintf still ends it with a zero.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "[debug] ALSA %s:%d (%s) %s%s%s\n", file, line, function, text,
                 error != 0 ? ": " : "", error != 0 ? snd_strerror(error) : "");
}

// An empty function rather than null, because a null handler brings back ALSA's own printing one.
void dropAlsa(const char*, int, const char*, int, const char*, ...) {}

void showJack(const char* text)
{
    std::fprintf(stderr, "[debug] JACK %s\n", text);
}

void dropJack(const char*) {}

} // namespace

void routeLibraryMessages()
{
    const bool show = debugRequested();
    snd_lib_error_set_handler(show ? showAlsa : dropAlsa);
    jack_set_error_function(show ? showJack : dropJack);
    jack_set_info_function(show ? showJack : dropJack);
}

} // namespace audio

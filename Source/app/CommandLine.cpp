/*
 * Scans the arguments for the two that end the program early, writes the matching text to the
 * given stream and hands back exit code 0. With neither present the empty result tells main to go
 * on and build the application.
 */
#include "app/CommandLine.h"

#include "core/Version.h"

#include <string_view>

namespace app {

namespace {

constexpr const char* kUsage =
    "Usage: fretquill [--help | --version]\n"
    "\n"
    "A guitar trainer: it asks for a note, listens to you play it and tells you whether it was\n"
    "the one. It opens its window and takes no other arguments.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Set FRETQUILL_DEBUG=1 to see the audio libraries' own messages on stderr.\n";

} // namespace

std::optional<int> answerCommandLine(std::span<const char* const> arguments, std::ostream& out)
{
    // arguments[0] is the program's own name.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // The first match in argument order wins: "--version --help" prints the version line
        // alone.
        if (argument == "--help") {
            out << kUsage;
            return 0;
        }
        if (argument == "--version") {
            out << kProductName << ' ' << kVersion << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace app

#pragma once

#include <optional>
#include <ostream>
#include <span>

namespace app {

// The program takes no arguments but the two every command-line program answers: "--help" and
// "--version" print their text to out and end the program with code 0 before anything else
// starts (no window, no audio, no file touched). Other arguments are ignored. Returns the exit
// code, or none when the program should start.
std::optional<int> answerCommandLine(std::span<const char* const> arguments, std::ostream& out);

} // namespace app

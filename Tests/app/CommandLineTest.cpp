/*
 * Runs a table of argument lists through app::answerCommandLine and checks both the returned code
 * and the text written: an answered list gives 0 and a known first line, any other gives no code
 * and no output.
 */
#include "app/CommandLine.h"

#include "core/Version.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

TEST(CommandLine, OnlyHelpAndVersionAreAnsweredAndTheFirstOfThemWins)
{
    struct Case {
        std::vector<const char*> arguments; // after the program's name
        bool answered;
        const char* firstLine;
    };
    // Kept in a named string because the cases below hold pointers into it.
    const std::string version = std::string("Fretquill ") + app::kVersion;
    const Case cases[] = {
        {{}, false, ""},
        {{"--help"}, true, "Usage: fretquill [--help | --version]"},
        {{"--version"}, true, version.c_str()},
        {{"--unknown", "--version"}, true, version.c_str()},
        {{"--version", "--help"}, true, version.c_str()},
        {{"-h"}, false, ""},
        {{"--help=all"}, false, ""},
        {{"help"}, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<const char*> arguments{"fretquill"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::ostringstream out;
        const auto code = app::answerCommandLine(arguments, out);
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(code.has_value(), c.answered) << label;
        if (c.answered) {
            EXPECT_EQ(*code, 0) << label;
            // Only the first line is compared, so the help text may go on below its usage line.
            EXPECT_EQ(out.str().substr(0, out.str().find('\n')), c.firstLine) << label;
        } else {
            EXPECT_EQ(out.str(), "") << label;
        }
    }
}

} // namespace

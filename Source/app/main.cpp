#include "app/CommandLine.h"
#include "app/Shell.h"
#include "core/AppCore.h"
#include "files/AtomicFile.h"

#include <iostream>
#include <memory>

// Apart from --help and --version the program takes no arguments: AppCore first, the shell around
// it, and both destroyed in reverse order before the exit code is returned (0 after a normal
// quit, 1 when start-up failed).
int main(int argc, char** argv)
{
    if (const auto answered = app::answerCommandLine({argv, static_cast<std::size_t>(argc)}, std::cout)) {
        return *answered;
    }
    // Under ulimit -f a write past the limit then fails and is reported like a full disk.
    files::failWritesPastTheFileSizeLimit();
    auto core = std::make_unique<core::AppCore>();
    auto shell = std::make_unique<app::Shell>(*core);
    const int code = shell->run();
    shell.reset();
    core.reset();
    return code;
}

/*
 * Runs one Xvfb server as a child process for as long as the object lives. The constructor hands
 * the child the write end of a pipe, reads the display number back through the other end and
 * builds the name from it; the destructor terminates the child and waits for it, so that no zombie
 * stays.
 */
#include "VirtualScreen.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

VirtualScreen::VirtualScreen(int width, int height)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    // Xvfb picks a free display number itself and writes it to the descriptor once it accepts
    // connections.
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                          screen, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With its own copy of the write end still open, the parent would never see end of file when
    // the child exits early, and would sit out the timeout below.
    close(pipeFds[1]);

    std::string number;
    pollfd readable{pipeFds[0], POLLIN, 0};
    char c = 0;
    // The 10 s limit applies to each byte. "99\n" ends the loop at the line feed and gives ":99".
    while (pid_ > 0 && poll(&readable, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (!number.empty())
        name_ = ":" + number;
}

VirtualScreen::~VirtualScreen()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace e2e

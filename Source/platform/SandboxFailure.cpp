#include "platform/SandboxFailure.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Where WebKitGTK's builds for Debian look for it.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

constexpr const char* kSandboxRefused =
    "Fretquill cannot show its window: the web view's sandbox (bubblewrap) cannot start; this "
    "system probably refuses the unprivileged user namespaces it needs\n";

void onFatalError(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (!sandboxCanStart()) {
        std::fputs(kSandboxRefused, stderr);
        _exit(1);
    }
    g_log_default_handler(domain, level, message, nullptr);
}

} // namespace

void explainSandboxFailures()
{
    // WebKit reports a web process that died before it started with g_error, in no log domain.
    g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                      &onFatalError, nullptr);
}

bool sandboxCanStart()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its complaint is bubblewrap's own; ours says what it means for the program.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(kBubblewrap),
                    const_cast<char*>("--unshare-all"),
                    const_cast<char*>("--die-with-parent"),
                    const_cast<char*>("--ro-bind"),
                    const_cast<char*>("/"),
                    const_cast<char*>("/"),
                    const_cast<char*>("true"),
                    nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, kBubblewrap, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    while (started && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform

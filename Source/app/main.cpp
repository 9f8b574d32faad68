#include "app/Version.h"
#include "app/core/AppCore.h"

#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// Blocked before AppCore starts any thread, so the audio threads inherit the mask and
// the signals reach only the sigtimedwait below.
sigset_t blockQuitSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

} // namespace

// Until the window exists: start the core, say what went wrong, and keep the stream
// running until Ctrl-C or SIGTERM, then close it cleanly.
int main()
{
    const sigset_t quitSignals = blockQuitSignals();
    AppCore core;
    std::fprintf(stderr, "%s %s\n", app::kProductName, app::kVersion);
    for (const auto& message : core.startupMessages) {
        std::fprintf(stderr, "%s\n\n", message.c_str());
    }
    core.startupMessages.clear();
    const bool streamOpened = core.audioEngine->isStreamOpen();
    if (streamOpened) {
        std::fprintf(stderr, "Listening on %s. Press Ctrl-C to quit.\n",
                     core.audioEngine->currentDevices().inputDevice.c_str());
    }

    bool reportedLoss = false;
    const timespec pollInterval{1, 0};
    while (sigtimedwait(&quitSignals, nullptr, &pollInterval) < 0) {
        if (streamOpened && !reportedLoss && !core.audioEngine->isStreamOpen()) {
            std::fprintf(stderr, "%s\n", core.audioEngine->lastError.c_str());
            reportedLoss = true;
        }
    }
    return 0;
}

#pragma once

#include "app/BlockWatch.h"
#include "app/StateHook.h"
#include "app/TickSchedule.h"
#include "dom/Log.h"
#include "platform/AssetFileInterface.h"
#include "platform/MainWindow.h"
#include "platform/SaveFileDialog.h"
#include "platform/WebRenderer.h"
#include "ui/framework/ViewManager.h"

#include <memory>
#include <string>

namespace core {
class AppCore;
}

namespace dom {
class Context;
}

namespace app {

// The windowed half of the application: the window and its web view, the UI context, the
// views and the main loop. Main thread only.
class Shell {
public:
    explicit Shell(core::AppCore& core);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // startup, then the main loop until the quit flag is set. 0 after a normal quit, 1 when
    // startup failed; the shutdown steps run in both cases.
    int run();

private:
    bool startup();
    bool loadFonts();
    void showStartupMessages();
    void runLoop();
    void waitAndDispatch(int timeoutMs);
    void hearBlocks();
    void tick();
    void redraw(TickSchedule::Clock::time_point passStarted);
    void shutdown();

    core::AppCore& core_;
    dom::Log log_;
    platform::AssetFileInterface assets_;
    platform::MainWindow window_;
    platform::WebRenderer renderer_;
    std::unique_ptr<dom::Context> context_;
    // Asked by the views through their services, so it is there before them and after them.
    platform::SaveFileDialog saveDialog_;
    ui::ViewManager views_;
    TickSchedule schedule_;
    // Ends the loop's wait when the audio callback queued a block for a detector that hears
    // each one (see TrainingEngine::hearBlocks); from startup to shutdown.
    std::unique_ptr<BlockWatch> blockWatch_;
    StateHook stateHook_;
};

} // namespace app

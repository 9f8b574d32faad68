#pragma once

#include "ui/framework/Parameters.h"
#include "ui/framework/Result.h"
#include "ui/framework/ViewId.h"

namespace ui {

// What views use to move between screens. Every operation only queues a request and
// returns at once, so it is safe inside event callbacks, onShow, onLeave and dialog
// callbacks; the main loop executes the queue once per pass. Main thread only.
class Navigator {
public:
    virtual ~Navigator() = default;

    virtual void navigate(ViewId id, Parameters parameters) = 0;
    virtual void back() = 0;
    virtual void openDialog(ViewId id, Parameters parameters, ResultCallback onClose) = 0;
    // Closes the topmost dialog, whichever view asks.
    virtual void closeDialog(Result result) = 0;
    virtual void quit() = 0;
};

} // namespace ui

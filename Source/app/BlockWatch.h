#pragma once

#include "audio/BlockWake.h"

#include <glib.h>

namespace app {

// Watches the audio callback's block wake from a GLib main context, so that a wait of the main
// loop ends as soon as a block arrives; with no audio flowing nothing wakes. Main thread only.
class BlockWatch {
public:
    BlockWatch(const audio::BlockWake& wake, GMainContext* context);
    ~BlockWatch();
    BlockWatch(const BlockWatch&) = delete;
    BlockWatch& operator=(const BlockWatch&) = delete;

    // Whether blocks arrived since the last call (dispatched by the context); clears it.
    bool takeArrived();

private:
    static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);

    const audio::BlockWake& wake_;
    GSource* source_ = nullptr;
    bool arrived_ = false;
};

} // namespace app

#include "app/BlockWatch.h"

#include <glib-unix.h>

namespace app {

BlockWatch::BlockWatch(const audio::BlockWake& wake, GMainContext* context) : wake_(wake)
{
    if (wake_.fd() < 0)
        return;
    source_ = g_unix_fd_source_new(wake_.fd(), G_IO_IN);
    g_source_set_callback(source_, G_SOURCE_FUNC(onReadable), this, nullptr);
    g_source_attach(source_, context);
}

BlockWatch::~BlockWatch()
{
    if (source_ == nullptr)
        return;
    g_source_destroy(source_);
    g_source_unref(source_);
}

bool BlockWatch::takeArrived()
{
    const bool arrived = arrived_;
    arrived_ = false;
    return arrived;
}

gboolean BlockWatch::onReadable(gint, GIOCondition, gpointer self)
{
    auto* watch = static_cast<BlockWatch*>(self);
    // Reading empties the eventfd, else the next poll would return at once: a busy loop.
    watch->arrived_ = watch->wake_.take() || watch->arrived_;
    return G_SOURCE_CONTINUE;
}

} // namespace app

#include "app/BlockWatch.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// A main context of the test's own, so that nothing else attached to the default one can wake it.
struct PrivateContext {
    GMainContext* context = g_main_context_new();
    PrivateContext() { g_main_context_push_thread_default(context); }
    ~PrivateContext()
    {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
};

} // namespace

// A block signalled on another thread ends the context's wait; once it is dispatched the wake
// reads quiet again, so with no more audio the next wait does not end: no busy loop.
TEST(BlockWatch, ABlockFromAnotherThreadEndsTheWaitAndNothingElseDoes)
{
    PrivateContext own;
    audio::BlockWake wake;
    ASSERT_GE(wake.fd(), 0);
    app::BlockWatch watch(wake, own.context);

    EXPECT_FALSE(g_main_context_iteration(own.context, FALSE)) << "nothing arrived yet";
    EXPECT_FALSE(watch.takeArrived());

    std::thread audio([&] { wake.signal(); });
    audio.join();
    EXPECT_TRUE(g_main_context_iteration(own.context, TRUE));
    EXPECT_TRUE(watch.takeArrived());
    EXPECT_FALSE(watch.takeArrived()) << "taken once";

    EXPECT_FALSE(g_main_context_iteration(own.context, FALSE)) << "the eventfd was emptied";
    EXPECT_FALSE(watch.takeArrived());
}

TEST(BlockWatch, ManyBlocksBeforeOnePassAreOneArrival)
{
    PrivateContext own;
    audio::BlockWake wake;
    app::BlockWatch watch(wake, own.context);
    for (int block = 0; block < 100; ++block)
        wake.signal();
    EXPECT_TRUE(g_main_context_iteration(own.context, FALSE));
    EXPECT_TRUE(watch.takeArrived());
    EXPECT_FALSE(g_main_context_iteration(own.context, FALSE));
}

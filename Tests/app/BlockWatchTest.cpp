#include "app/BlockWatch.h"

#include "support/RenderedGuitar.h"
#include "training/TrainingEngine.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// The loop's way to a judgement: each block the audio callback captures ends the main context's
// wait, and on that pass the engine judges the note the fast detector named; after the tick that
// starts listening, no other tick runs before "correct".
TEST(BlockWatch, APluckIsJudgedOnThePassItsBlockWoke)
{
    PrivateContext own;
    audio::LockedSynth noSynth;
    training::TrainingEngine engine(noSynth, 44100.0, detection::DetectionConfig{});
    app::BlockWatch watch(engine.blockWake(), own.context);
    bool correct = false;
    training::TrainingConfig config;
    config.playReferenceNote = false;
    config.selection.strings = {false, false, false, false, false, true};
    config.selection.fretFrom = 0;
    config.selection.fretTo = 0;
    config.detector = detection::DetectorKind::Fast;
    engine.start(config);
    engine.tick(); // the target is judged from its first tick on

    test::RenderedGuitar guitar(44100);
    const std::vector<float> pluck = guitar.note(40, 1.0, 0.05);
    constexpr std::size_t kBlock = 512;
    std::size_t passes = 0;
    for (std::size_t at = 0; at + kBlock <= pluck.size() && !correct; at += kBlock) {
        std::thread audio([&] { engine.capture(pluck.data() + at, static_cast<std::int32_t>(kBlock)); });
        audio.join();
        ASSERT_TRUE(g_main_context_iteration(own.context, TRUE));
        ASSERT_TRUE(watch.takeArrived());
        correct = engine.hearBlocks().verdict == training::DrillStep::Verdict::Correct;
        ++passes;
    }
    EXPECT_TRUE(correct);
    // The pluck comes 50 ms in: its low E is judged within 200 ms of it.
    EXPECT_LT(passes * kBlock, static_cast<std::size_t>(0.25 * 44100));
    EXPECT_FALSE(g_main_context_iteration(own.context, FALSE)) << "nothing more wakes";
}

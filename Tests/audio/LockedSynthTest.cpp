/*
 * Checks the lock-guarded synthesizer wrapper in two states: holding no synthesizer, where every
 * call has to be harmless, and holding the test bank, where one thread renders while another
 * starts and stops notes.
 */
#include "audio/LockedSynth.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using audio::LockedSynth;
using audio::SoundFontSynth;

TEST(LockedSynth, WithoutASynthesizerEveryCallDoesNothing)
{
    LockedSynth none;
    EXPECT_FALSE(none.present());
    none.setOutput(48000.0);
    none.selectPreset(3);
    none.noteOn(0, 57, 1.0f);
    none.noteOff(57);
    // Filled with a non-zero level so that a render which wrote silence would show up too.
    std::vector<float> block(2 * 64, 0.25f);
    none.render(block.data(), 64);
    EXPECT_EQ(block, std::vector<float>(2 * 64, 0.25f)) << "what the stream holds is left alone";
    // Index 0 comes back even though presets() is empty, so a caller must not index the list with
    // it unchecked.
    EXPECT_EQ(none.findPreset(0, 26), 0);
    EXPECT_EQ(none.activeVoices(), 0);
    EXPECT_TRUE(none.presets().empty());
    bool ran = false;
    none.locked([&](SoundFontSynth&) { ran = true; });
    EXPECT_FALSE(ran);
}

// A main thread playing notes against a render loop on another thread: the lock inside each call
// is all that keeps them apart (ThreadSanitizer builds report a call that skips it).
TEST(LockedSynth, NotesAndRenderingFromTwoThreadsMeetOnlyUnderItsLock)
{
    LockedSynth synth(SoundFontSynth::load(test::generalMidiSoundFont()));
    ASSERT_TRUE(synth.present());
    synth.setOutput(44100.0);
    const std::int32_t guitar = synth.findPreset(0, 26);
    EXPECT_EQ(synth.presets()[static_cast<std::size_t>(guitar)].number, 26);
    synth.selectPreset(guitar);

    std::thread callback([&] {
        std::vector<float> block(2 * 512);
        for (int i = 0; i < 200; ++i) {
            synth.render(block.data(), 512);
        }
    });
    // Keys run from 40 to 51 (i = 13 gives 41). The release goes through locked(), so both ways of
    // taking the lock compete with the renderer.
    for (int i = 0; i < 50; ++i) {
        synth.noteOn(guitar, 40 + i % 12, 1.0f);
        synth.locked([&](SoundFontSynth& locked) { locked.noteOff(40 + i % 12); });
    }
    callback.join();

    synth.noteOn(guitar, 57, 1.0f);
    EXPECT_GT(synth.activeVoices(), 0);
}

/*
 * Tests the search for the reference SoundFont and the synthesizer that plays it. The search cases
 * build a temporary folder tree with a font in a chosen state at each place, run the loader on it
 * and compare both the result and the exact message. The synthesizer cases load the test bank
 * directly, then choose an output rate, start a note and render interleaved stereo blocks. The
 * last case holds that output against a plain FluidSynth instance set up the same way.
 */
#include "audio/ReferenceSoundFont.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace audio;

namespace fs = std::filesystem;

namespace {

// Compared as a whole, line break included, so a change of wording in the loader has to be
// repeated here.
const std::string kNotFoundMessage =
    "The SoundFont file Resources/GeneralUser-GS_compact.sf2 was not found next to the application, so "
    "reference notes cannot be played.\nPlease re-extract the application package.";

std::string notLoadedMessage(const fs::path& file)
{
    return "The SoundFont file " + file.generic_string() +
           " could not be loaded, so reference notes cannot be played.\nPlease re-extract the application "
           "package.";
}

// Empty and Garbage are regular files that fail to load, which ends the search with an error. Pipe
// and Folder bear the right name but are no regular files, so the search moves on as it does for
// None.
enum class Font { None, Valid, Empty, Garbage, Pipe, Folder };

// The three folders of the search, each holding Resources/ with the font in the given state, and
// the system's General MIDI link, as Debian's alternatives make it, to TimGM6mb (or nothing).
struct Folders {
    explicit Folders(Font current, Font program, Font source, bool systemFont = false)
    {
        places.currentFolder = root / "current";
        places.programFolder = root / "program";
        places.sourceRoot = root / "source";
        // Set even when no link is made: the search then looks at a missing path inside the
        // temporary folder and the result does not depend on fonts installed on the machine.
        places.systemSoundFont = root / "default-GM.sf2";
        if (systemFont) {
            fs::create_symlink(test::generalMidiSoundFont(), places.systemSoundFont);
        }
        put(places.currentFolder, current);
        put(places.programFolder, program);
        put(places.sourceRoot, source);
    }

    static void put(const fs::path& folder, Font font)
    {
        // Font::None matches no branch below, so it leaves a Resources folder without a font in
        // it.
        fs::create_directories(folder / "Resources");
        const fs::path file = folder / "Resources" / kSoundFontFileName;
        if (font == Font::Valid) {
            fs::create_symlink(test::generalMidiSoundFont(), file);
        } else if (font == Font::Empty) {
            std::ofstream{file};
        } else if (font == Font::Garbage) {
            std::ofstream out(file, std::ios::binary);
            // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
            std::mt19937 bytes(7);
            for (int i = 0; i < 4096; ++i) {
                out.put(static_cast<char>(bytes()));
            }
        } else if (font == Font::Pipe) {
            // Opening a pipe for reading waits for a writer that never comes.
            EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else if (font == Font::Folder) {
            fs::create_directory(file);
        }
    }

    fs::path fileIn(const fs::path& folder) const { return folder / "Resources" / kSoundFontFileName; }

    test::TempDir root{"soundfont"};
    SoundFontPlaces places;
};

} // namespace

TEST(ReferenceSoundFont, TheFirstCandidateThatIsAFileIsTheOneLoaded)
{
    struct Case {
        const char* what;
        Font current, program, source;
        bool systemFont;
        bool loads;
        int messageFolder; // -1 no message, 0..2 "could not be loaded" naming that folder, 3 not found
    };
    // The order of precedence is working folder, program folder, source tree, system font. A
    // regular file that fails to load stops the search: with random bytes in the source tree the
    // system font is present, yet nothing loads and the message names folder 2.
    const Case cases[] = {
        {"only beside the program, started elsewhere", Font::None, Font::Valid, Font::None, false, true, -1},
        {"the working folder wins over a broken later one", Font::Valid, Font::None, Font::Garbage, false,
         true, -1},
        {"a broken working-folder copy is not skipped", Font::Garbage, Font::Valid, Font::None, false, false,
         0},
        {"zero bytes beside the program", Font::None, Font::Empty, Font::Valid, false, false, 1},
        {"random bytes in the source tree", Font::None, Font::None, Font::Garbage, true, false, 2},
        {"only the source tree has it", Font::None, Font::None, Font::Valid, false, true, -1},
        {"a pipe in the working folder is passed over", Font::Pipe, Font::Valid, Font::None, false, true, -1},
        {"a folder by that name is passed over", Font::None, Font::Folder, Font::Valid, false, true, -1},
        {"only a pipe and a folder: not found", Font::Pipe, Font::Folder, Font::None, false, false, 3},
        {"the system General MIDI font stands in", Font::None, Font::None, Font::None, true, true, -1},
        {"nowhere at all", Font::None, Font::None, Font::None, false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so no font from the case before can be found.
        Folders folders(c.current, c.program, c.source, c.systemFont);
        std::vector<std::string> messages;
        const auto synth = loadReferenceSoundFont(folders.places, messages);
        EXPECT_EQ(synth != nullptr, c.loads);
        // Same order as the numbers in messageFolder: 0 is the working folder, 1 the program's, 2
        // the source tree.
        const fs::path folderOf[] = {folders.places.currentFolder, folders.places.programFolder,
                                     folders.places.sourceRoot};
        if (c.messageFolder < 0) {
            // A successful load must be silent, also when an earlier place was passed over or the
            // system font was used.
            EXPECT_TRUE(messages.empty());
        } else if (c.messageFolder < 3) {
            EXPECT_EQ(messages,
                      std::vector<std::string>{notLoadedMessage(folders.fileIn(folderOf[c.messageFolder]))});
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{kNotFoundMessage});
        }
    }
}

TEST(SoundFontSynth, APipeOrAFolderIsNoSoundFontAndIsNotOpened)
{
    for (const Font font : {Font::Pipe, Font::Folder}) {
        Folders folders(font, Font::None, Font::None);
        // Calls load directly, without the search that would pass these over, so the refusal has
        // to come from load itself. If it opened the pipe, the test would hang instead of failing.
        EXPECT_EQ(SoundFontSynth::load(folders.fileIn(folders.places.currentFolder)), nullptr);
    }
}

TEST(SoundFontSynth, FindsTheJazzGuitarAndFallsBackToTheFirstPreset)
{
    const auto synth = SoundFontSynth::load(test::generalMidiSoundFont());
    ASSERT_TRUE(synth);
    // findPreset returns a position in presets(), not a program number, which is why the entry at
    // that position is checked for program 26 and bank 0.
    const std::int32_t jazz = synth->findPreset(0, 26);
    EXPECT_EQ(synth->presets()[static_cast<std::size_t>(jazz)].number, 26);
    EXPECT_EQ(synth->presets()[static_cast<std::size_t>(jazz)].bank, 0);
    EXPECT_EQ(synth->findPreset(5, 99), 0);
}

TEST(SoundFontSynth, RendersADryNoteAtTheChosenRateUntilReleased)
{
    const auto synth = SoundFontSynth::load(test::generalMidiSoundFont());
    ASSERT_TRUE(synth);
    // Fractions are cut off and a rate below 1 becomes 44100: 48000.0 stays, 0.5 gives 44100,
    // 44100.9 gives 44100. The last one stays in force for the rendering below.
    for (const double rate : {48000.0, 0.5, 44100.9}) {
        synth->setOutput(rate);
        EXPECT_EQ(synth->sampleRate(), rate < 1.0 ? 44100.0 : std::trunc(rate));
    }
    std::vector<float> block(2 * 512);
    synth->noteOn(synth->findPreset(0, 26), 57, 1.0f);
    float peak = 0.0f;
    // 20 blocks of 512 frames are 10240 frames, about 0.23 s at 44100 Hz, enough to take in the
    // attack of the note.
    for (int i = 0; i < 20; ++i) {
        synth->render(block.data(), 512);
        for (const float sample : block) {
            peak = std::max(peak, std::abs(sample));
        }
    }
    // Unity gain: a full-velocity guitar note reaches a clearly audible level.
    EXPECT_GT(peak, 0.05f);
    EXPECT_GT(synth->activeVoices(), 0);
    synth->noteOff(57);
    // A released note fades out only as blocks are rendered. 200 blocks are 102400 frames, about
    // 2.3 s, after which its voices must have ended.
    for (int i = 0; i < 200; ++i) {
        synth->render(block.data(), 512);
    }
    EXPECT_EQ(synth->activeVoices(), 0);
}

namespace {

// FluidSynth as SoundFontSynth drove it before only the chosen preset's samples were read: the
// whole bank in memory, otherwise the same settings and calls (setOutput included).
std::vector<float> renderWithTheWholeBank(const fs::path& file, int bank, int program, int note, int blocks)
{
    fluid_settings_t* settings = new_fluid_settings();
    // Reverb and chorus would add to the dry note and break the exact comparison.
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setnum(settings, "synth.gain", 1.0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // The returned id is needed below to select the preset from this font.
    const int font = fluid_synth_sfload(synth, file.c_str(), 0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth, 44100.0f);
#pragma GCC diagnostic pop
    fluid_synth_set_gain(synth, 1.0f);
    fluid_synth_program_select(synth, 0, font, bank, program);
    // 127 is the top MIDI velocity, the counterpart of the 1.0f passed to noteOn in the
    // comparison.
    fluid_synth_noteon(synth, 0, note, 127);
    std::vector<float> out(static_cast<std::size_t>(blocks) * 2 * 512);
    for (int i = 0; i < blocks; ++i) {
        float* block = out.data() + static_cast<std::ptrdiff_t>(i) * 2 * 512;
        // Both channels go into the same buffer, left from offset 0 and right from offset 1, each
        // with a step of 2: frame 3 lands at indices 6 and 7.
        fluid_synth_write_float(synth, 512, block, 0, 2, block, 1, 2);
    }
    // The synth goes first because it uses the settings object until it is deleted.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return out;
}

} // namespace

// Only the guitar's samples are read, when the preset is chosen: the note is the same, sample for
// sample, and sounds from the first block on.
TEST(SoundFontSynth, TheChosenPresetSoundsAsWithTheWholeBankFromTheFirstBlock)
{
    constexpr int kBlocks = 40;
    for (const int note : {40, 64, 88}) {
        SCOPED_TRACE(note);
        // A fresh synthesizer for each note, so that no voice still sounding from the previous one
        // mixes into the comparison.
        const auto synth = SoundFontSynth::load(test::generalMidiSoundFont());
        ASSERT_TRUE(synth);
        synth->setOutput(44100.0);
        const std::int32_t guitar = synth->findPreset(0, 26);
        synth->selectPreset(guitar);
        synth->noteOn(guitar, note, 1.0f);
        std::vector<float> lean(kBlocks * 2 * 512);
        for (int i = 0; i < kBlocks; ++i) {
            synth->render(lean.data() + static_cast<std::ptrdiff_t>(i) * 2 * 512, 512);
        }
        // Compared without tolerance, so both sides must keep the same rate, gain, block size and
        // order of calls. Changing the 512 frames or the settings on one side alone can break the
        // match.
        EXPECT_EQ(lean, renderWithTheWholeBank(test::generalMidiSoundFont(), 0, 26, note, kBlocks));
        // Looks at the first 512 frames only, about 12 ms. Equality alone would also hold if both
        // sides began with silence.
        float firstBlockPeak = 0.0f;
        for (int i = 0; i < 2 * 512; ++i) {
            firstBlockPeak = std::max(firstBlockPeak, std::abs(lean[static_cast<std::size_t>(i)]));
        }
        EXPECT_GT(firstBlockPeak, 0.01f);
    }
}

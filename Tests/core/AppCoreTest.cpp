/*
 * Starts a whole AppCore in throwaway folders and checks the state its constructor leaves:
 * messages, settings, devices, synthesizer rate, detection settings and practice history. The
 * order in each test matters. First JACK is shut out or a test server started, then a Sandbox
 * redirects the configuration and data folders, then the test puts its files there, and only then
 * is the AppCore built from the sandbox's places. Start-up happens in that constructor, so a file
 * written afterwards would not take part in it.
 */
#include "core/AppCore.h"

#include "support/JackServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace audio;
using namespace core;
using namespace settings;

namespace fs = std::filesystem;

namespace {

// Places in a fresh folder: no settings, no SoundFont anywhere, no detection.ini.
struct Sandbox {
    // Makes just the program folder. The config and data paths are only named, so a test can
    // create a folder there, or put a plain file in its place.
    Sandbox()
        : config("XDG_CONFIG_HOME", (root / "config").string()),
          data("XDG_DATA_HOME", (root / "data").string())
    {
        places.programFolder = root / "program";
        places.soundFont.currentFolder = root / "current";
        places.soundFont.programFolder = places.programFolder;
        places.soundFont.sourceRoot = root / "source";
        places.soundFont.systemSoundFont = root / "no-system.sf2";
        fs::create_directories(places.programFolder);
    }

    // The system's General MIDI link, as Debian's alternatives make it, to TimGM6mb.
    void withSystemSoundFont()
    {
        // Replaces the path of a missing file set in the constructor, so this has to be called
        // before places is handed to AppCore.
        places.soundFont.systemSoundFont = root / "default-GM.sf2";
        fs::create_symlink(test::generalMidiSoundFont(), places.soundFont.systemSoundFont);
    }
    void writeDetectionIni(const std::string& text) const
    {
        std::ofstream(places.programFolder / "detection.ini") << text;
    }

    // Has to stay the first member: the initialisers of config and data already read root, and
    // members are built in the order of declaration. Destruction runs the other way, so both
    // variables go before the folder they point into.
    test::TempDir root{"appcore"};
    test::ScopedEnv config;
    test::ScopedEnv data;
    AppCore::Places places;
};

} // namespace

TEST(AppCore, WithNothingAvailableItStartsAndCollectsTheThreeMessagesInOrder)
{
    test::isolateFromJack();
    Sandbox sandbox;
    // "many" is no number, which brings the second message without stopping the start.
    sandbox.writeDetectionIni("[Session]\nNotesPerSession = many\n");
    AppCore core(sandbox.places);

    const fs::path ini = sandbox.places.programFolder / "detection.ini";
    const std::vector<std::string> expected = {
        "The SoundFont file Resources/GeneralUser-GS_compact.sf2 was not found next to the application, so "
        "reference notes cannot be played.\nPlease re-extract the application package.",
        "Some entries in " + ini.generic_string() +
            " were ignored:\n  - /Session/NotesPerSession = \"many\" is not a valid number, using the "
            "default",
        "No audio device could be opened, so the app cannot hear your guitar.\nOpen Audio Settings and pick "
        "your "
        "input and output devices.\n\nDetails: No output device available",
    };
    EXPECT_EQ(core.startupMessages(), expected);
    EXPECT_FALSE(core.synth().present());
    EXPECT_FALSE(core.audioEngine().isStreamOpen());
    // With neither a synthesizer nor a stream to take them from, the training engine still has a
    // usable preset index and rate.
    EXPECT_EQ(core.trainingEngine().presetIndex(), 0);
    EXPECT_EQ(core.trainingEngine().sampleRate(), 44100.0f);
}

TEST(AppCore, OpensTheDefaultDevicesAndSetsTheSynthesizerToTheStreamRate)
{
    // 48000 differs from the 44100 the training engine has without a stream, so the equal rates
    // below show that the stream's rate was passed on.
    test::JackServer server(48000);
    ASSERT_TRUE(server.running()) << server.log();
    Sandbox sandbox;
    sandbox.withSystemSoundFont();
    AppCore core(sandbox.places);

    EXPECT_EQ(core.startupMessages(), std::vector<std::string>{});
    ASSERT_TRUE(core.audioEngine().isStreamOpen()) << core.audioEngine().lastError << "\n" << server.log();
    EXPECT_EQ(core.audioEngine().currentSampleRate(), 48000.0);
    ASSERT_TRUE(core.synth().present());
    EXPECT_EQ(core.synth().sampleRate(), 48000.0);
    EXPECT_EQ(core.trainingEngine().sampleRate(), 48000.0f);
    EXPECT_EQ(core.audioEngine().consumer, &core.trainingEngine());
    // presetIndex() is a position in the synthesizer's list, not a MIDI program number, so the
    // preset is looked up before its bank and number are compared.
    const auto preset = core.synth().presets()[static_cast<std::size_t>(core.trainingEngine().presetIndex())];
    EXPECT_EQ(preset.bank, 0);
    EXPECT_EQ(preset.number, 26);
}

TEST(AppCore, StoredDevicesThatCannotBeOpenedFallBackToTheDefaultsWithoutAMessage)
{
    // Each row fails for another reason: unknown device names, a known device at a rate other than
    // the server's, and an unknown API.
    const AudioDeviceSettings cases[] = {
        {"JACK Audio Connection Kit", "gone", "gone", 0.0},
        {"JACK Audio Connection Kit", "system", "system", 96000.0},
        {"Vanished API", "system", "system", 0.0},
    };
    for (const auto& stored : cases) {
        SCOPED_TRACE(stored.inputDevice + " at " + std::to_string(stored.sampleRate));
        // Declared before the core, so that at the end of each round the core is destroyed while
        // its server still exists.
        test::JackServer server;
        ASSERT_TRUE(server.running()) << server.log();
        Sandbox sandbox;
        sandbox.withSystemSoundFont();
        AppSettings settings;
        settings.audioSettings = stored;
        settings.monitorInput = false;
        // No path is passed, so the Sandbox must already have redirected the configuration folder;
        // otherwise the settings would miss the folder this core reads.
        ASSERT_TRUE(saveSettings(settings));

        AppCore core(sandbox.places);
        EXPECT_EQ(core.settings().audioSettings, stored) << "a fallback leaves the stored choice alone";
        EXPECT_FALSE(core.audioEngine().monitorInput());
        EXPECT_TRUE(core.startupMessages().empty());
        ASSERT_TRUE(core.audioEngine().isStreamOpen());
        EXPECT_EQ(core.audioEngine().currentSampleRate(), 44100.0);
        EXPECT_EQ(core.audioEngine().currentDevices().outputDevice, "system");
    }
}

TEST(AppCore, ReadsTheUsersDetectionIniInsteadOfTheShippedOne)
{
    test::isolateFromJack();
    Sandbox sandbox;
    sandbox.writeDetectionIni("[Session]\nNotesPerSession = 7\n");
    const fs::path user = sandbox.root / "config" / "Fretquill" / "detection.ini";
    fs::create_directories(user.parent_path());
    std::ofstream(user) << "[Session]\nNotesPerSession = 9\n[OnsetDetection]\nOverlapDenominator = x\n";

    AppCore core(sandbox.places);
    EXPECT_EQ(core.detectionConfigFile(), user);
    EXPECT_EQ(core.notesPerSession(), 9);
    // No SoundFont is set up here, so its message comes first and the one about the ini file
    // second. The assertion guards the indexing with [1].
    ASSERT_GE(core.startupMessages().size(), 2u);
    EXPECT_EQ(core.startupMessages()[1].rfind("Some entries in " + user.generic_string() + " were ignored:", 0),
              0u)
        << core.startupMessages()[1];
}

TEST(AppCore, KeepsThePracticeHistoryInTheDataFolder)
{
    test::isolateFromJack();
    Sandbox sandbox;
    AppCore core(sandbox.places);
    EXPECT_TRUE(core.history().usable()) << core.history().lastError();
    EXPECT_EQ(core.history().file(), sandbox.root / "data" / "Fretquill" / "history.sqlite3");
    EXPECT_TRUE(fs::exists(core.history().file()));
}

TEST(AppCore, AHistoryThatCannotBeKeptIsNoStartupMessage)
{
    test::isolateFromJack();
    Sandbox sandbox;
    // The temporary stream closes at the end of the statement, so the file is there before the
    // core starts. No folder can be made under a plain file, whatever the user's permissions.
    std::ofstream(sandbox.root / "data") << "a file where the data folder should be";
    AppCore core(sandbox.places);
    EXPECT_FALSE(core.history().usable());
    EXPECT_NE(core.history().lastError().find("history.sqlite3"), std::string::npos)
        << core.history().lastError();
    for (const std::string& message : core.startupMessages()) {
        EXPECT_EQ(message.find("history"), std::string::npos) << message;
    }
}

// A save of settings.ini killed midway leaves its temporary file; the next start removes it once
// no running copy can still be writing it.
TEST(AppCore, StartUpRemovesWhatAKilledSettingsSaveLeft)
{
    test::isolateFromJack();
    Sandbox sandbox;
    const fs::path folder = sandbox.root / "config" / "Fretquill";
    fs::create_directories(folder);
    std::ofstream(folder / "settings.ini") << "[Training]\nMode=ear\n";
    for (const char* name : {".settings.ini.tmp2864311", ".settings.ini.tmp99"}) {
        std::ofstream(folder / name) << "[Training]\nMo";
    }
    // Both leftovers were written just now; setting this one back five minutes makes age the
    // difference that decides which is removed.
    fs::last_write_time(folder / ".settings.ini.tmp2864311",
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    AppCore core(sandbox.places);
    EXPECT_FALSE(fs::exists(folder / ".settings.ini.tmp2864311"));
    EXPECT_TRUE(fs::exists(folder / ".settings.ini.tmp99")) << "another copy may be saving right now";
    EXPECT_EQ(core.settings().trainingMode, training::TrainingMode::Ear);
}

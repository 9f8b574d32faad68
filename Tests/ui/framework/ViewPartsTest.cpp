/*
 * Checks that the parts given to the training, tuner and audio settings views, and the source of
 * due notes, point at the application core's own objects, and that their callables look at the
 * audio engine at the moment of the call. The suite shares one JACK server, while each test builds
 * its own core in its own folder. SetUp insists on an open stream, so the tests can start from
 * there and close it.
 */
#include "ui/framework/ViewParts.h"

#include "core/AppCore.h"
#include "support/JackServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// The application core on a private JACK server, with its files in a fresh folder.
class ViewPartsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to come before the server starts and before a core opens its stream.
        test::isolateFromJack();
        server = std::make_unique<test::JackServer>();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server->running()) << server->log();
        core::AppCore::Places places;
        places.programFolder = home.path();
        places.soundFont = {home.path(), home.path(), home.path(), test::generalMidiSoundFont()};
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the core is built. The 7 comes back as notesPerSession.
        std::ofstream(places.programFolder / "detection.ini") << "[Session]\nNotesPerSession = 7\n";
        core = std::make_unique<core::AppCore>(places);
        ASSERT_TRUE(core->audioEngine().isStreamOpen()) << core->audioEngine().lastError;
    }

    static inline std::unique_ptr<test::JackServer> server;
    test::TempDir home{"view-parts"};
    // Declared after the folder whose path it takes and before the core, so the core is destroyed
    // while both are still in place.
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    std::unique_ptr<core::AppCore> core;
};

TEST_F(ViewPartsTest, EachViewsPartsAreTheCoresOwnObjects)
{
    const ui::TrainingParts training = ui::trainingParts(*core);
    // Addresses are compared, so a part holding an equal copy would fail.
    EXPECT_EQ(&training.settings, &core->settings());
    EXPECT_EQ(training.engine, &core->trainingEngine());
    EXPECT_EQ(training.history, &core->history());
    EXPECT_EQ(training.notesPerSession, 7);

    const ui::TunerParts tuner = ui::tunerParts(*core);
    EXPECT_EQ(&tuner.settings, &core->settings());
    EXPECT_EQ(tuner.engine, &core->trainingEngine());

    const ui::AudioSettingsParts audio = ui::audioSettingsParts(*core, {});
    EXPECT_EQ(&audio.engine, &core->audioEngine());
    EXPECT_EQ(&audio.settings, &core->settings());

    const ui::DueSource due = ui::dueSource(*core);
    EXPECT_EQ(due.history, &core->history());
    EXPECT_EQ(due.settings, &core->settings());
}

// The parts ask the engine when called, not when built: a view keeps its parts for its life.
TEST_F(ViewPartsTest, TheAudioAnswersFollowTheStreamAfterThePartsAreBuilt)
{
    const ui::TrainingParts training = ui::trainingParts(*core);
    const ui::TunerParts tuner = ui::tunerParts(*core);
    EXPECT_EQ(training.audioInput(), ui::AudioInput::Open);
    EXPECT_TRUE(tuner.inputOpen());

    // The same parts are asked again after closing, so an answer stored when they were built would
    // show up as wrong.
    core->audioEngine().close();
    EXPECT_EQ(training.audioInput(), ui::AudioInput::NoStream);
    EXPECT_FALSE(tuner.inputOpen());
}

TEST_F(ViewPartsTest, TheAudioSettingsPageAsksTheShellsWindowAndNoWindowIsNull)
{
    // Any address will do, since the test checks only that the same pointer comes back.
    int window = 0;
    EXPECT_EQ(ui::audioSettingsParts(*core, [&window]() -> void* { return &window; }).window(), &window);
    // An empty window function has to yield null and not be called, as calling an empty
    // std::function throws.
    EXPECT_EQ(ui::audioSettingsParts(*core, {}).window(), nullptr);
}

} // namespace

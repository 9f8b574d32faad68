#include "ui/pages/AudioSettingsView.h"

#include "ViewHarness.h"
#include "core/AppCore.h"
#include "detection/NoteNamer.h"
#include "dom/DataModel.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlSelect.h"
#include "settings/AppSettings.h"
#include "support/AlsaNullDevice.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "theory/Tuning.h"
#include "ui/framework/ViewManager.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using ui::ViewId;

namespace {

constexpr const char* kJack = "JACK Audio Connection Kit";
constexpr const char* kPage = "ui/audio_settings.rml";

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real application core on a private JACK server and a private ALSA null device (two host
// APIs), with the real views on the recording renderer. The page is reached from the start page.
// Settings, data and the program folder are the test's own; the only SoundFont is TimGM6mb.
class AudioSettingsViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::useAlsaNullDevice(); }

    explicit AudioSettingsViewTest(test::JackServer::Channels channels = {}) : server(44100, channels) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.log();
        core::AppCore::Places places;
        places.programFolder = home.path();
        places.soundFont = {home.path(), home.path(), home.path(), test::generalMidiSoundFont()};
        core = std::make_unique<core::AppCore>(places);
        manager.emplace(
            core.get(), [] {}, ui::ViewServices{harness.root, {}});
        manager->setContext(&harness.context);
        manager->navigate(ViewId::Start, {});
        manager->processPending();
        manager->navigate(ViewId::AudioSettings, {});
        manager->processPending();
        ASSERT_EQ(manager->currentPageId(), ViewId::AudioSettings);
    }

    // SetUp may have stopped (a skip or a failed assertion) before the manager was made.
    void TearDown() override
    {
        if (manager) {
            manager->shutdown();
        }
    }

    dom::ElementFormControlSelect* select(const std::string& id)
    {
        return dynamic_cast<dom::ElementFormControlSelect*>(
            manager->currentPage()->document()->GetElementById(id));
    }
    std::vector<std::string> options(const std::string& id)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < select(id)->GetNumOptions(); ++i) {
            texts.push_back(select(id)->GetOption(i)->GetInnerRML());
        }
        return texts;
    }
    std::string chosen(const std::string& id)
    {
        const int index = select(id)->GetSelection();
        return index < 0 ? "" : select(id)->GetOption(index)->GetInnerRML();
    }
    void choose(const std::string& id, const std::string& text)
    {
        const auto texts = options(id);
        const auto found = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(found, texts.end()) << text << " in " << id;
        select(id)->SetSelection(static_cast<int>(found - texts.begin()));
    }
    void click(const std::string& id)
    {
        dom::Element* element = manager->currentPage()->document()->GetElementById(id);
        ASSERT_NE(element, nullptr) << id;
        element->Click();
        manager->processPending();
    }
    dom::Variant var(const std::string& name)
    {
        return harness.context.GetDataModel("audio_settings").GetModelHandle().model()->get(name);
    }
    std::string status() { return var("status").Get<std::string>("<none>"); }

    audio::AudioEngine& engine() { return core->audioEngine(); }
    std::filesystem::path settingsFile() const { return home / "Fretquill" / "settings.ini"; }

    // Waits (ticking the page) until the engine notices that its stream is gone.
    void waitForStreamLoss()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (engine().isStreamOpen() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        manager->tick();
    }

    test::TempDir home{"audio-settings"};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    test::JackServer server;
    test::ViewHarness harness;
    std::unique_ptr<core::AppCore> core;
    std::optional<ui::ViewManager> manager;
};

TEST_F(AudioSettingsViewTest, ShowsTheRunningStreamsHostApiAndDevicesWithInputNoneFirst)
{
    EXPECT_THAT(harness.problems(), IsEmpty());
    // The stream opened on the defaults: PortAudio's default host API is ALSA.
    EXPECT_THAT(options("host-api"), ElementsAre(testing::StartsWith("ALSA"), kJack));
    EXPECT_EQ(chosen("host-api"), options("host-api").front());
    EXPECT_EQ(options("input-device").front(), "(none)");
    EXPECT_EQ(chosen("input-device"), "default");
    EXPECT_EQ(chosen("output-device"), "default");
    EXPECT_EQ(chosen("sample-rate"), "44100 Hz");
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(var("asio_available").Get<bool>(true));
    harness.context.Render();
    EXPECT_FALSE(manager->currentPage()->document()->GetElementById("asio-panel")->IsVisible());
}

TEST_F(AudioSettingsViewTest, ApplyOnJackOpensItSavesItAndTheHostApiChangeClearedTheStatus)
{
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");

    choose("host-api", kJack);
    EXPECT_EQ(status(), "");
    EXPECT_THAT(options("input-device"), ElementsAre("(none)", "system"));
    EXPECT_THAT(options("output-device"), ElementsAre("system"));
    // JACK runs at its server's rate only.
    EXPECT_THAT(options("sample-rate"), ElementsAre("44100 Hz"));
    choose("input-device", "system");

    click("apply");
    EXPECT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(harness.pageText(kPage, "status"), "Audio settings applied and saved");
    EXPECT_TRUE(harness.pageHasClass(kPage, "status", "ok"));
    EXPECT_EQ(engine().currentDevices(), (audio::AudioDeviceSettings{kJack, "system", "system", 44100.0}));
    const std::string saved = readFile(settingsFile());
    EXPECT_THAT(saved, testing::HasSubstr(std::string("HostApi=") + kJack));
    EXPECT_THAT(saved, testing::HasSubstr("InputDevice=system"));
    EXPECT_THAT(saved, testing::HasSubstr("OutputDevice=system"));
}

// "(none)" is no input at all, also on a host API other than the default one.
TEST_F(AudioSettingsViewTest, InputNoneOpensOutputOnlyAndMonitoringIsAppliedOnlyWithApply)
{
    choose("host-api", kJack);
    choose("input-device", "(none)");
    ASSERT_NE(manager->currentPage()->document()->GetElementById("monitor-input"), nullptr);
    harness.context.GetDataModel("audio_settings")
        .GetModelHandle()
        .model()
        ->set("monitor_input", dom::Variant(false));
    EXPECT_TRUE(engine().monitorInput());
    EXPECT_TRUE(core->settings().monitorInput);

    click("apply");
    EXPECT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(engine().inputChannels(), 0);
    EXPECT_EQ(engine().currentDevices().inputDevice, "");
    EXPECT_FALSE(engine().monitorInput());
    EXPECT_FALSE(core->settings().monitorInput);
    EXPECT_THAT(readFile(settingsFile()), testing::HasSubstr("MonitorInput=0"));
}

// The choice reaches the next drill through the core and survives a restart through settings.ini.
TEST_F(AudioSettingsViewTest, NoteDetectionShowsTheStoredChoiceAndApplySavesANewOne)
{
    EXPECT_THAT(options("note-detection"), ElementsAre("Standard", testing::StartsWith("Fast")));
    EXPECT_EQ(chosen("note-detection"), "Standard");

    choose("note-detection", options("note-detection").back());
    EXPECT_EQ(core->settings().noteDetection, detection::DetectorKind::Standard);
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(core->settings().noteDetection, detection::DetectorKind::Fast);
    EXPECT_THAT(readFile(settingsFile()), testing::HasSubstr("NoteDetection=fast"));

    settings::AppSettings reread;
    settings::loadSettings(reread);
    EXPECT_EQ(reread.noteDetection, detection::DetectorKind::Fast);
    manager->navigate(ViewId::Start, {});
    manager->processPending();
    manager->navigate(ViewId::AudioSettings, {});
    manager->processPending();
    EXPECT_EQ(chosen("note-detection"), options("note-detection").back());
}

TEST_F(AudioSettingsViewTest, TheGuitarsChannelAndTrimApplyToTheStreamAndAreSavedWithTheDevices)
{
    EXPECT_THAT(options("input-channel"), ElementsAre("Channel 1", "Channel 2", "Channels 1 and 2 mixed"));
    EXPECT_EQ(chosen("input-channel"), "Channel 1");
    EXPECT_EQ(chosen("input-trim"), "None");

    choose("input-channel", "Channel 2");
    choose("input-trim", "+12 dB");
    EXPECT_EQ(engine().inputChannel(), 1) << "only Apply applies";
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(engine().inputChannel(), 2);
    EXPECT_EQ(engine().inputTrim_dB(), 12.0);
    const std::string saved = readFile(settingsFile());
    EXPECT_THAT(saved, testing::HasSubstr("InputChannel=2\n"));
    EXPECT_THAT(saved, testing::HasSubstr("InputTrim=12\n"));

    // The next start takes them from settings.ini.
    manager->shutdown();
    manager.reset();
    core.reset();
    core::AppCore::Places places;
    places.programFolder = home.path();
    places.soundFont = {home.path(), home.path(), home.path(), test::generalMidiSoundFont()};
    core = std::make_unique<core::AppCore>(places);
    EXPECT_EQ(core->audioEngine().inputChannel(), 2);
    EXPECT_EQ(core->audioEngine().inputTrim_dB(), 12.0);
}

// The chosen device vanishes between listing and Apply: its server is stopped.
TEST_F(AudioSettingsViewTest, AFailedApplySaysWhyAndLeavesTheSavedSettingsAlone)
{
    choose("host-api", kJack);
    choose("input-device", "system");
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");
    const std::string saved = readFile(settingsFile());

    server.stop();
    waitForStreamLoss();
    click("apply");
    EXPECT_THAT(status(), testing::StartsWith("Failed to open audio device: "));
    EXPECT_TRUE(harness.pageHasClass(kPage, "status", "ok") == false);
    EXPECT_EQ(readFile(settingsFile()), saved);
}

TEST_F(AudioSettingsViewTest, BackWithoutAStreamAppliesOnceAndReturns)
{
    engine().close();
    click("back");
    EXPECT_EQ(manager->currentPageId(), ViewId::Start);
    EXPECT_TRUE(engine().isStreamOpen());
    EXPECT_EQ(status(), "Audio settings applied and saved");

    // With a stream, back only goes back.
    click("audio-settings");
    ASSERT_EQ(manager->currentPageId(), ViewId::AudioSettings);
    EXPECT_EQ(status(), "");
    click("back");
    EXPECT_EQ(status(), "");
}

TEST_F(AudioSettingsViewTest, HeadsetAdviceOpensInTheMessageDialog)
{
    click("mic-hint");
    ASSERT_EQ(manager->dialogs().size(), 1u);
    EXPECT_EQ(
        harness.pageText("ui/message.rml", "message-text"),
        "Headset and inline microphones are built to pick up a voice from 1-3 cm and ignore everything "
        "else. A guitar played further away will be too quiet to detect.\n\nHold the microphone capsule "
        "within a few centimetres of the guitar's sound hole, or better, connect the guitar through an "
        "audio interface or use a regular microphone.");
}

// Linux has no ASIO: the panel fails with the library's text and the stream is opened again.
TEST_F(AudioSettingsViewTest, TheAsioPanelFailsOnLinuxAndReopensTheStream)
{
    // The button is hidden (no ASIO host API); a click still reaches the callback.
    click("asio-panel");
    EXPECT_EQ(status(), "Could not open the ASIO control panel: Host API not found");
    EXPECT_TRUE(engine().isStreamOpen());
}

// The server dies under a running stream and is started again: the page says so at once, and
// Apply reaches the new server in the same process, by the names chosen before.
TEST_F(AudioSettingsViewTest, AfterTheServerDiesAndComesBackApplyReopensTheStream)
{
    choose("host-api", kJack);
    choose("input-device", "system");
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        server.kill();
        waitForStreamLoss();
        EXPECT_EQ(status(), "The audio stream stopped by itself: the audio server or device went away");
        ASSERT_TRUE(server.start()) << server.log();

        click("apply");
        EXPECT_EQ(status(), "Audio settings applied and saved");
        EXPECT_TRUE(engine().isStreamOpen());
        EXPECT_EQ(engine().currentDevices(),
                  (audio::AudioDeviceSettings{kJack, "system", "system", 44100.0}));
        EXPECT_EQ(chosen("host-api"), kJack);
        EXPECT_EQ(chosen("input-device"), "system");
    }

    // Coming to the page after the server came back shows the devices chosen before.
    click("back");
    server.kill();
    waitForStreamLoss();
    ASSERT_TRUE(server.start()) << server.log();
    click("audio-settings");
    EXPECT_FALSE(engine().isStreamOpen());
    EXPECT_EQ(chosen("host-api"), kJack);
    EXPECT_EQ(chosen("input-device"), "system");
    EXPECT_EQ(chosen("output-device"), "system");
}

// The page shown while the server is down has no JACK to offer; once the server is back the page
// finds the devices settings.ini names again, and Apply keeps them.
TEST_F(AudioSettingsViewTest, TheSavedDevicesAreFoundAgainAfterThePageShowedWhileTheServerWasDown)
{
    choose("host-api", kJack);
    choose("input-device", "system");
    click("apply");
    ASSERT_EQ(status(), "Audio settings applied and saved");

    manager->navigate(ViewId::Start, {});
    manager->processPending();
    server.kill();
    waitForStreamLoss();
    manager->navigate(ViewId::AudioSettings, {});
    manager->processPending();
    EXPECT_THAT(options("host-api"), ElementsAre(testing::StartsWith("ALSA")));

    // Left without Apply (back would apply the ALSA device there is).
    manager->navigate(ViewId::Start, {});
    manager->processPending();
    ASSERT_TRUE(server.start()) << server.log();
    manager->navigate(ViewId::AudioSettings, {});
    manager->processPending();
    EXPECT_EQ(chosen("host-api"), kJack);
    EXPECT_EQ(chosen("input-device"), "system");
    EXPECT_EQ(chosen("output-device"), "system");
    click("apply");
    EXPECT_EQ(status(), "Audio settings applied and saved");
    EXPECT_THAT(readFile(settingsFile()), testing::HasSubstr("InputDevice=system\n"));
}

// Applying again restarts the library so the JACK ports keep their names: the lists still name
// the devices they show, and a second Apply opens the same ones.
// The Fretboard section takes each choice at once, without Apply, and saves it; a tuning of the
// user's own from settings.ini is offered while it is the one in use.
TEST_F(AudioSettingsViewTest, TheFretboardChoicesAreTakenAndSavedAtOnce)
{
    const auto pick = [&](const std::string& id, const std::string& text) {
        const auto texts = options(id);
        const auto found = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(found, texts.end()) << text << " in " << id;
        harness.context.Render();
        const nlohmann::json message = {
            {"type", "change"}, {"n", select(id)->uid()}, {"index", static_cast<int>(found - texts.begin())}};
        harness.renderer.page().userInput(message);
        ASSERT_TRUE(harness.context.handlePageMessage(message.dump()));
    };
    EXPECT_EQ(options("fretboard-tuning").size(), theory::tuningCatalogue().size());
    EXPECT_EQ(chosen("fretboard-tuning"), "Standard tuning (E A D G B E)");
    EXPECT_EQ(chosen("fretboard-hand"), "Right-handed");
    EXPECT_EQ(chosen("fretboard-accidentals"), "Sharps (C\u266F, F\u266F)");

    ASSERT_NO_FATAL_FAILURE(pick("fretboard-tuning", "Open G (D G D G B D)"));
    EXPECT_EQ(core->settings().fretboard.tuning, *theory::parseTuning("open-g"));
    ASSERT_NO_FATAL_FAILURE(pick("fretboard-hand", "Left-handed"));
    ASSERT_NO_FATAL_FAILURE(pick("fretboard-accidentals", "Flats (D\u266D, G\u266D)"));
    EXPECT_EQ(options("fretboard-tuning")[2],
              "Half-step down (E\u266D A\u266D D\u266D G\u266D B\u266D E\u266D)");
    EXPECT_EQ(chosen("fretboard-tuning"), "Open G (D G D G B D)");
    ASSERT_NO_FATAL_FAILURE(pick("fretboard-accidentals", "By the key signature"));
    EXPECT_EQ(options("fretboard-tuning")[2],
              "Half-step down (D\u266F G\u266F C\u266F F\u266F A\u266F D\u266F)");
    EXPECT_TRUE(core->settings().fretboard.leftHanded);
    EXPECT_EQ(core->settings().fretboard.accidentals, theory::Accidentals::Key);
    EXPECT_NE(readFile(settingsFile()).find("[Fretboard]\nAccidentals=key\nLeftHanded=1\nTuning=open-g\n"),
              std::string::npos)
        << readFile(settingsFile());
    EXPECT_EQ(status(), "") << "no Apply was needed";

    core->settings().fretboard.tuning = *theory::parseTuning("40 45 50 55 59 62");
    manager->navigate(ViewId::Start, {});
    manager->processPending();
    manager->navigate(ViewId::AudioSettings, {});
    manager->processPending();
    EXPECT_EQ(options("fretboard-tuning").size(), theory::tuningCatalogue().size() + 1);
    EXPECT_EQ(chosen("fretboard-tuning"), "Custom tuning (E A D G B D)");
    EXPECT_EQ(chosen("fretboard-hand"), "Left-handed");
    ASSERT_NO_FATAL_FAILURE(pick("fretboard-tuning", "Drop D (D A D G B E)"));
    EXPECT_EQ(core->settings().fretboard.tuning, *theory::parseTuning("drop-d"));
}

TEST_F(AudioSettingsViewTest, ApplyingAgainOnJackKeepsThePortNamesAndTheChoice)
{
    choose("host-api", kJack);
    choose("input-device", "system");
    for (int press = 0; press < 3; ++press) {
        click("apply");
        ASSERT_EQ(status(), "Audio settings applied and saved") << press;
        EXPECT_EQ(chosen("host-api"), kJack);
        EXPECT_EQ(chosen("input-device"), "system");
        test::JackClient observer("observer");
        EXPECT_THAT(observer.findPorts("^" + engine().jackClientName() + ":"),
                    testing::UnorderedElementsAre(testing::EndsWith(":in_0"), testing::EndsWith(":in_1"),
                                                  testing::EndsWith(":out_0"), testing::EndsWith(":out_1")));
    }
    EXPECT_EQ(engine().currentDevices(), (audio::AudioDeviceSettings{kJack, "system", "system", 44100.0}));
}

// Every JACK client is a PortAudio device, named as the client is: markup characters stay text.
class AudioSettingsWithAnOddlyNamedClient : public AudioSettingsViewTest {
protected:
    test::JackClient client{"Amp & <Cab>"};
};

TEST_F(AudioSettingsWithAnOddlyNamedClient, DeviceNamesAreShownAsTheLibraryGivesThem)
{
    ASSERT_TRUE(client.isOpen());
    // The client's name ends in this process's id: "Amp & <Cab>-1234".
    const std::string escaped =
        "Amp &amp; &lt;Cab&gt;" + client.name().substr(std::string("Amp & <Cab>").size());
    choose("host-api", kJack);
    EXPECT_THAT(options("input-device"), ElementsAre("(none)", "system", escaped));
    choose("input-device", escaped);
    harness.context.Render();
    const dom::PageMirror::Node* select = harness.renderer.page().find(kPage, "input-device");
    ASSERT_NE(select, nullptr);
    EXPECT_NE(harness.renderer.page().textOf(select).find(client.name()), std::string::npos);
}

// Server channels shape the JACK device: without playback ports it is input-only, without
// capture ports output-only.
class AudioSettingsOnAnInputOnlyServer : public AudioSettingsViewTest {
protected:
    AudioSettingsOnAnInputOnlyServer() : AudioSettingsViewTest({2, 0}) {}
};

// Output -1 means the default host API's default output (ALSA's), which PortAudio will not pair
// with a JACK input: the failure is the library's, and nothing is saved.
TEST_F(AudioSettingsOnAnInputOnlyServer, NoOutputsSendsTheDefaultOutputOnApply)
{
    choose("host-api", kJack);
    EXPECT_THAT(options("input-device"), ElementsAre("(none)", "system"));
    EXPECT_THAT(options("output-device"), IsEmpty());
    EXPECT_THAT(options("sample-rate"), IsEmpty());
    choose("input-device", "system");
    click("apply");
    EXPECT_EQ(status(), "Failed to open audio device: Illegal combination of I/O devices");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));

    choose("input-device", "(none)");
    click("apply");
    EXPECT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(engine().currentDevices().outputDevice, "default");
}

class AudioSettingsOnAnOutputOnlyServer : public AudioSettingsViewTest {
protected:
    AudioSettingsOnAnOutputOnlyServer() : AudioSettingsViewTest({0, 2}) {}
};

TEST_F(AudioSettingsOnAnOutputOnlyServer, AHostApiWithoutInputsOffersOnlyNone)
{
    choose("host-api", kJack);
    EXPECT_THAT(options("input-device"), ElementsAre("(none)"));
    EXPECT_THAT(options("output-device"), ElementsAre("system"));
    click("apply");
    EXPECT_EQ(status(), "Audio settings applied and saved");
    EXPECT_EQ(engine().inputChannels(), 0);
}

// No sound server and no sound card: the lists are empty, and the page says why and what to do.
// Once a server runs, Apply finds it and the advice goes.
class AudioSettingsWithoutAnyDevice : public testing::Test {
protected:
    void SetUp() override
    {
        test::isolateFromJack();
        core::AppCore::Places places;
        places.programFolder = home.path();
        places.soundFont = {home.path(), home.path(), home.path(), test::generalMidiSoundFont()};
        core = std::make_unique<core::AppCore>(places);
        manager.emplace(
            core.get(), [] {}, ui::ViewServices{harness.root, {}});
        manager->setContext(&harness.context);
        manager->navigate(ViewId::AudioSettings, {});
        manager->processPending();
    }
    void TearDown() override { manager->shutdown(); }

    bool advised()
    {
        harness.context.Render();
        return manager->currentPage()->document()->GetElementById("no-devices")->IsVisible();
    }

    test::TempDir home{"audio-settings-none"};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    test::ScopedEnv noCard{"ALSA_CONFIG_PATH",
                           (test::sourceDir() / "Tests/support/fixtures/alsa-none.conf").string()};
    test::ViewHarness harness;
    std::unique_ptr<core::AppCore> core;
    std::optional<ui::ViewManager> manager;
};

TEST_F(AudioSettingsWithoutAnyDevice, ThePageSaysWhyNothingCanBeChosenUntilAServerRuns)
{
    ASSERT_FALSE(core->audioEngine().isStreamOpen());
    EXPECT_TRUE(harness.context.GetDataModel("audio_settings")
                    .GetModelHandle()
                    .model()
                    ->get("no_devices")
                    .Get<bool>(false));
    EXPECT_TRUE(advised());
    const std::string advice = harness.pageText(kPage, "no-devices");
    EXPECT_THAT(advice, testing::StartsWith("No audio devices were found."));
    for (const char* words : {"pipewire-alsa", "libasound2-plugins", "start a JACK server", "Apply"}) {
        EXPECT_THAT(advice, testing::HasSubstr(words));
    }

    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    dom::Element* apply = manager->currentPage()->document()->GetElementById("apply");
    ASSERT_NE(apply, nullptr);
    apply->Click();
    manager->processPending();
    EXPECT_TRUE(core->audioEngine().isStreamOpen()) << core->audioEngine().lastError;
    EXPECT_FALSE(advised());
    core->audioEngine().close(); // while its server still runs
}

} // namespace

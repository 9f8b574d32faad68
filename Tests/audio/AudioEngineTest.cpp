#include "audio/AudioEngine.h"

#include "support/AlsaNullDevice.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/ScopedEnv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>

using namespace audio;

using namespace std::chrono_literals;

namespace {

constexpr const char* kJackHostApi = "JACK Audio Connection Kit";

const StreamRequest kDefaultDevices{-1, -1, 0.0, 512};

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

// Plays a constant level into the app's first input and returns what its first output carried.
// Two clients, so the JACK graph has no cycle.
std::vector<float> roundTrip(test::JackClient& player, test::JackClient& listener, float level)
{
    listener.record(44100 / 4);
    player.play(std::vector<float>(44100 / 4, level));
    player.waitUntilPlayed(5s);
    listener.waitUntilRecorded(5s);
    return listener.recorded();
}

// What the process holds open, by kind ("/memfd:portaudio", "socket", "pipe", a path). Whether a
// file was deleted is left out: another JACK server on the machine may renew JACK's shared files.
std::map<std::string, int> openDescriptors()
{
    std::map<std::string, int> kinds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        target = target.substr(0, target.find(":["));
        target = target.substr(0, target.find(" (deleted)"));
        ++kinds[target];
    }
    return kinds;
}

// Waits (up to 10 s) until the engine notices that its stream died with its server; the result
// says whether it did.
bool noticesStreamLoss(AudioEngine& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (engine.isStreamOpen() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return !engine.isStreamOpen();
}

} // namespace

TEST(AudioEngine, OpensTheDefaultDevicesOfAJackServerAndReportsTheRate)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    ASSERT_TRUE(engine.initialised()) << engine.lastError;
    std::vector<double> reported;
    engine.onSampleRate = [&](double rate) { reported.push_back(rate); };

    ASSERT_TRUE(engine.open(kDefaultDevices)) << engine.lastError;
    EXPECT_TRUE(engine.isStreamOpen());
    EXPECT_TRUE(engine.lastError.empty());
    EXPECT_EQ(engine.inputChannels(), 2);
    EXPECT_EQ(engine.outputChannels(), 2);
    EXPECT_EQ(engine.currentSampleRate(), 44100.0);
    EXPECT_EQ(reported, std::vector<double>{44100.0});
    EXPECT_GE(engine.currentRequest().inputDevice, 0);
    EXPECT_GE(engine.currentRequest().outputDevice, 0);

    const AudioDeviceSettings devices = engine.currentDevices();
    EXPECT_EQ(devices.hostApi, kJackHostApi);
    EXPECT_EQ(devices.inputDevice, "system");
    EXPECT_EQ(devices.outputDevice, "system");
    EXPECT_EQ(devices.sampleRate, 44100.0);

    engine.close();
    EXPECT_FALSE(engine.isStreamOpen());
    engine.close(); // a second close without a stream is harmless
}

// Users see "Fretquill" in a patchbay; a second copy on another server of the same user needs a
// name of its own.
TEST(AudioEngine, TheJackClientIsFretquillUnlessTheEnvironmentNamesAnother)
{
    const struct {
        std::optional<std::string> variable;
        std::string name;
    } cases[] = {{std::nullopt, "Fretquill"}, {"", "Fretquill"}, {"Fretquill-studio", "Fretquill-studio"}};
    for (const auto& c : cases) {
        test::ScopedEnv env("FRETQUILL_JACK_CLIENT_NAME", c.variable);
        EXPECT_EQ(AudioEngine::defaultJackClientName(), c.name) << c.variable.value_or("(unset)");
    }
}

TEST(AudioEngine, WithoutAnyAudioDeviceNothingOpensAndTheCatalogueIsEmpty)
{
    test::isolateFromJack();
    AudioEngine engine;
    ASSERT_TRUE(engine.initialised());
    EXPECT_FALSE(engine.open(kDefaultDevices));
    EXPECT_EQ(engine.lastError, "No output device available");
    EXPECT_FALSE(engine.isStreamOpen());
    EXPECT_TRUE(engine.listHostApis().empty());
    EXPECT_TRUE(engine.supportedSampleRates(-1, 0).empty());
    EXPECT_TRUE(engine.currentDevices().outputDevice.empty());
}

TEST(AudioEngine, MonitorsTheInputUntilMonitoringIsTurnedOff)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    ASSERT_TRUE(engine.open(kDefaultDevices)) << engine.lastError;
    test::JackClient player("player");
    test::JackClient listener("listener");
    ASSERT_TRUE(player.connectOutputTo("^" + engine.jackClientName() + ":in_0$"));
    ASSERT_TRUE(listener.connectInputFrom("^" + engine.jackClientName() + ":out_0$"));

    EXPECT_FLOAT_EQ(peakOf(roundTrip(player, listener, 0.25f)), 0.25f);

    engine.setMonitorInput(false);
    std::this_thread::sleep_for(100ms); // blocks already on their way out still carry the input
    EXPECT_EQ(peakOf(roundTrip(player, listener, 0.25f)), 0.0f);
}

namespace {

// Keeps the loudest sample it was handed (audio thread writes, test reads; lock-free).
class PeakConsumer : public AudioConsumer {
public:
    void capture(const float* samples, std::int32_t count) override
    {
        float loudest = peak.load(std::memory_order_relaxed);
        for (std::int32_t i = 0; i < count; ++i) {
            loudest = std::max(loudest, std::abs(samples[i]));
        }
        peak.store(loudest, std::memory_order_relaxed);
    }
    void renderReference(float*, float*, std::int32_t) override {}

    std::atomic<float> peak{0.0f};
};

} // namespace

// A guitar on the second input: the engine hands on the channel chosen (or both mixed), with
// the trim on it, and says so in the devices it reports.
TEST(AudioEngine, TheChosenInputChannelTrimmedIsWhatTheConsumerHears)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    PeakConsumer consumer;
    AudioEngine engine;
    engine.consumer = &consumer;
    ASSERT_TRUE(engine.open(kDefaultDevices)) << engine.lastError;
    ASSERT_EQ(engine.inputChannels(), 2);
    test::JackClient player("player");
    ASSERT_TRUE(player.connectOutputTo("^" + engine.jackClientName() + ":in_1$"));

    const struct {
        std::int32_t channel;
        double trim_dB;
        float peak;
    } cases[] = {{1, 0.0, 0.0f}, {2, 0.0, 0.25f}, {0, 0.0, 0.125f}, {2, 6.0, 0.4988f}, {0, -6.0, 0.0627f}};
    for (const auto& c : cases) {
        engine.setInputChannel(c.channel);
        engine.setInputTrim_dB(c.trim_dB);
        std::this_thread::sleep_for(100ms); // blocks already on their way in
        consumer.peak.store(0.0f);
        player.play(std::vector<float>(44100 / 4, 0.25f));
        ASSERT_TRUE(player.waitUntilPlayed(5s));
        EXPECT_NEAR(consumer.peak.load(), c.peak, 0.002f)
            << "channel " << c.channel << ", " << c.trim_dB << " dB";
        EXPECT_EQ(engine.currentDevices().inputChannel, c.channel);
        EXPECT_EQ(engine.currentDevices().inputTrim_dB, c.trim_dB);
    }
    engine.close();
}

TEST(AudioEngine, FindsStoredDevicesByNameOnlyInTheirHostApi)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    const auto hostApis = engine.listHostApis();
    const auto jack = std::find_if(hostApis.begin(), hostApis.end(),
                                   [](const HostApiEntry& api) { return api.name == kJackHostApi; });
    ASSERT_NE(jack, hostApis.end());
    ASSERT_EQ(jack->devices.size(), 1u);
    const DeviceEntry& system = jack->devices.front();
    EXPECT_EQ(system.name, "system");
    EXPECT_EQ(system.maxInputChannels, 2);
    EXPECT_EQ(system.maxOutputChannels, 2);
    EXPECT_EQ(system.defaultSampleRate_Hz, 44100.0);

    struct Case {
        AudioDeviceSettings stored;
        std::int32_t input;
        std::int32_t output;
    };
    const Case cases[] = {
        {{kJackHostApi, "system", "system", 48000.0}, system.index, system.index},
        {{kJackHostApi, "", "system", 0.0}, -1, system.index},
        {{kJackHostApi, "gone", "gone", 0.0}, -1, -1},
        {{"JACK", "system", "system", 0.0}, -1, -1},
        {{"Vanished API", "system", "system", 96000.0}, -1, -1},
    };
    for (const auto& c : cases) {
        const StreamRequest request = engine.requestFromSettings(c.stored);
        EXPECT_EQ(request.inputDevice, c.input) << c.stored.hostApi << " / " << c.stored.inputDevice;
        EXPECT_EQ(request.outputDevice, c.output) << c.stored.hostApi << " / " << c.stored.outputDevice;
        EXPECT_EQ(request.sampleRate, c.stored.sampleRate);
        EXPECT_EQ(request.framesPerBuffer, 512);
    }
}

TEST(AudioEngine, ARateTheServerRefusesFailsWithTheLibraryTextAndLeavesNoStreamRunning)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    ASSERT_TRUE(engine.open(kDefaultDevices)) << engine.lastError;
    const std::int32_t system = engine.currentRequest().outputDevice;

    // JACK runs at the server's rate only.
    EXPECT_EQ(engine.supportedSampleRates(-1, system), std::vector<double>{44100.0});
    EXPECT_EQ(engine.supportedSampleRates(system, system), std::vector<double>{44100.0});
    EXPECT_TRUE(engine.supportedSampleRates(system, -1).empty());

    EXPECT_FALSE(engine.open({-1, -1, 48000.0, 512}));
    EXPECT_EQ(engine.lastError, "Invalid sample rate");
    EXPECT_FALSE(engine.isStreamOpen());
    // What the last successful open used is kept.
    EXPECT_EQ(engine.currentSampleRate(), 44100.0);
}

// The library blocks for minutes in stop/close/terminate on a stream whose JACK server
// died, then aborts; the engine must notice the death, let the stream go and stay usable.
TEST(AudioEngine, AServerThatDiesMidStreamIsReportedWithoutHangingAndOtherDevicesStillOpen)
{
    test::useAlsaNullDevice();
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    auto engine = std::make_unique<AudioEngine>();
    const StreamRequest onJack = engine->requestFromSettings({kJackHostApi, "system", "system", 0.0});
    ASSERT_GE(onJack.outputDevice, 0);
    ASSERT_TRUE(engine->open(onJack)) << engine->lastError;

    server.kill();
    ASSERT_TRUE(noticesStreamLoss(*engine));
    EXPECT_EQ(engine->lastError, "The audio stream stopped by itself: the audio server or device went away");
    engine->close();

    // The ALSA device does not depend on the dead server.
    EXPECT_TRUE(engine->open(kDefaultDevices)) << engine->lastError;
    EXPECT_TRUE(engine->isStreamOpen());
    EXPECT_TRUE(engine->currentDevices().hostApi.rfind("ALSA", 0) == 0);
    engine.reset(); // destruction must not hang either
}

// The library's JACK client cannot reach a server again once its server died, and terminating
// the library then aborts: rescan takes a fresh copy of the library, which meets the new server.
TEST(AudioEngine, RescanReachesAJackServerThatDiedAndCameBack)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    const AudioDeviceSettings onJack{kJackHostApi, "system", "system", 0.0};
    ASSERT_TRUE(engine.open(engine.requestFromSettings(onJack))) << engine.lastError;

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        server.kill();
        ASSERT_TRUE(noticesStreamLoss(engine));
        ASSERT_TRUE(server.start()) << server.log();

        // The old catalogue still names the dead server's device, and it cannot be opened.
        EXPECT_FALSE(engine.open(engine.requestFromSettings(onJack)));
        ASSERT_TRUE(engine.rescan()) << engine.lastError;
        ASSERT_TRUE(engine.open(engine.requestFromSettings(onJack))) << engine.lastError;
        EXPECT_EQ(engine.currentDevices().hostApi, kJackHostApi);

        test::JackClient player("player");
        test::JackClient listener("listener");
        ASSERT_TRUE(player.connectOutputTo("^" + engine.jackClientName() + ":in_0$"));
        ASSERT_TRUE(listener.connectInputFrom("^" + engine.jackClientName() + ":out_0$"));
        EXPECT_FLOAT_EQ(peakOf(roundTrip(player, listener, 0.25f)), 0.25f);
    }
}

// Every recovery leaves the dead copy of the library in memory for good, but nothing open: the
// process holds as many descriptors after the tenth as after the first.
TEST(AudioEngine, RecoveriesFromLostServersDoNotPileUpOpenDescriptors)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    const AudioDeviceSettings onJack{kJackHostApi, "system", "system", 0.0};
    ASSERT_TRUE(engine.open(engine.requestFromSettings(onJack))) << engine.lastError;
    const auto recover = [&] {
        server.kill();
        ASSERT_TRUE(noticesStreamLoss(engine));
        ASSERT_TRUE(server.start()) << server.log();
        ASSERT_TRUE(engine.rescan()) << engine.lastError;
        ASSERT_TRUE(engine.open(engine.requestFromSettings(onJack))) << engine.lastError;
        EXPECT_EQ(engine.currentDevices().hostApi, kJackHostApi);
    };
    recover();
    const auto afterFirst = openDescriptors();
    for (int round = 2; round <= 10 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        recover();
        EXPECT_EQ(openDescriptors(), afterFirst);
    }
}

// A server that dies while the app streams elsewhere (or not at all) leaves the library's JACK
// client dead too: neither a rescan nor the engine's end may terminate that library.
TEST(AudioEngine, AServerThatDiesWithoutAStreamOnItNeitherHangsNorAbortsTheEnd)
{
    test::useAlsaNullDevice();
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine rescanned;
    auto ended = std::make_unique<AudioEngine>();
    for (AudioEngine* engine : {&rescanned, ended.get()}) {
        ASSERT_TRUE(engine->open(kDefaultDevices)) << engine->lastError;
        ASSERT_EQ(engine->currentDevices().hostApi.rfind("ALSA", 0), 0u);
    }
    server.stop();
    std::this_thread::sleep_for(200ms);

    ended.reset();
    ASSERT_TRUE(rescanned.rescan()) << rescanned.lastError;
    const auto hostApis = rescanned.listHostApis();
    EXPECT_TRUE(std::none_of(hostApis.begin(), hostApis.end(),
                             [](const HostApiEntry& api) { return api.name == kJackHostApi; }));
    EXPECT_TRUE(rescanned.open(kDefaultDevices)) << rescanned.lastError;
}

// Apply pressed again and again: every open closes the stream before, so one stream's ports stay.
TEST(AudioEngine, OpeningAgainAndAgainKeepsOneStream)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    const StreamRequest onJack = engine.requestFromSettings({kJackHostApi, "system", "system", 0.0});
    for (int press = 0; press < 20; ++press) {
        ASSERT_TRUE(engine.open(onJack)) << press << ": " << engine.lastError;
    }
    test::JackClient observer("observer");
    EXPECT_EQ(observer.findPorts("^" + engine.jackClientName() + ":out_").size(), 2u);
    EXPECT_EQ(observer.findPorts("^" + engine.jackClientName() + ":in_").size(), 2u);
}

// A patch made by hand, or a patchbay that restores one, finds the app's ports by their names:
// opening again (Apply), with other channels in between, or after the server came back keeps them.
TEST(AudioEngine, ClientAndPortNamesStayTheSameAcrossReopenings)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    AudioEngine engine;
    const std::string client = engine.jackClientName();
    const auto ports = [&] {
        test::JackClient observer("observer");
        std::vector<std::string> names = observer.findPorts("^" + client + ":");
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> duplex = {client + ":in_0", client + ":in_1", client + ":out_0",
                                             client + ":out_1"};
    const StreamRequest onJack = engine.requestFromSettings({kJackHostApi, "system", "system", 0.0});
    ASSERT_GE(onJack.outputDevice, 0);
    StreamRequest outputOnly = onJack;
    outputOnly.inputDevice = StreamRequest::kNoDevice;

    const std::vector<std::string> outputs = {client + ":out_0", client + ":out_1"};
    const std::pair<StreamRequest, std::vector<std::string>> presses[] = {
        {onJack, duplex}, {onJack, duplex}, {outputOnly, outputs}, {onJack, duplex}};
    for (const auto& [request, expected] : presses) {
        ASSERT_TRUE(engine.open(request)) << engine.lastError;
        EXPECT_EQ(ports(), expected);
    }

    server.kill();
    noticesStreamLoss(engine);
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_TRUE(engine.rescan()) << engine.lastError;
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(engine.open(engine.requestFromSettings({kJackHostApi, "system", "system", 0.0})))
            << engine.lastError;
        EXPECT_EQ(ports(), duplex) << "after the restart, press " << press;
    }
}

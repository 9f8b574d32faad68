#pragma once

#include "audio/AudioConsumer.h"
#include "audio/AudioDeviceSettings.h"
#include "audio/AudioDevices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class PortAudioLibrary;

// Owns PortAudio and the application's one duplex stream: the guitar comes in, the
// monitored input plus the reference note go out. Every operation runs on the main
// thread; only the stream callback runs on the audio thread.
class AudioEngine {
public:
    static constexpr std::int32_t kFramesPerBuffer = 512;
    static constexpr double kProbedRates_Hz[] = {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    // A device asked for by index that a new look at the devices no longer finds by name.
    static constexpr const char* kDeviceGoneText = "Device unavailable";

    // Why the last stream ended by itself: a JACK stream's server went away, any other's device.
    enum class StreamLoss { None, ServerWentAway, DeviceWentAway };

    // The engine's JACK client (its ports read "<name>:in_0") is named jackClientName.
    explicit AudioEngine(std::string jackClientName = defaultJackClientName());
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // "Fretquill", or FRETQUILL_JACK_CLIENT_NAME when set. JACK names a client's socket after the
    // client alone, so one user's copies of the program on two servers at once need two names.
    static std::string defaultJackClientName();

    // On the JACK host API the stream's ports are always <client>:in_0, in_1, out_0 and out_1,
    // however often it is opened, so connections made by name (by hand, by a patchbay) can be
    // made again; to that end the library may look for its devices anew (catalogueVersion).
    bool open(const StreamRequest& request);
    void close();
    // Closes the stream and asks the library for its host APIs and devices anew, so a server
    // started since (or started again after it went away) is found. Device indices of earlier
    // catalogues mean nothing afterwards; the current request names the last opened devices in
    // the new one (-1 where they are gone). False (with lastError) when the library is unusable.
    bool rescan();
    // A stream runs. A stream that died by itself (its server or device went away)
    // is noticed here, let go and reported in lastError.
    bool isStreamOpen();
    // Why no stream runs since isStreamOpen noticed one end by itself; None once one opens again.
    StreamLoss streamLoss() const { return streamLoss_; }
    // Changes whenever the library looked for its devices anew: indices from a catalogue of
    // another version name other devices, or none.
    std::uint32_t catalogueVersion() const { return catalogueVersion_; }
    // The input channel the consumer gets (1 or 2; 0 mixes both; a mono device always gives its
    // one) and the trim put on it; both apply from the next callback on.
    void setInputChannel(std::int32_t channel);
    std::int32_t inputChannel() const { return inputChannel_.load(std::memory_order_relaxed); }
    void setInputTrim_dB(double trim_dB);
    double inputTrim_dB() const { return inputTrim_dB_; }
    void setMonitorInput(bool enabled);
    bool monitorInput() const { return monitor_.load(std::memory_order_relaxed); }

    StreamRequest requestFromSettings(const AudioDeviceSettings& settings) const;
    std::vector<HostApiEntry> listHostApis() const;
    std::vector<double> supportedSampleRates(std::int32_t inputDevice, std::int32_t outputDevice) const;
    // The devices of the last successful open by name (empty names before the first), which
    // stay what they were when the library looks for its devices anew, with the input channel and
    // trim now set.
    AudioDeviceSettings currentDevices() const;
    // The host API index of a device, or -1 when the index names no device.
    std::int32_t hostApiOf(std::int32_t device) const;
    // Shows the driver's own settings panel of a device, owned by ownerWindow. Only ASIO drivers
    // have one, and Linux has no ASIO: this fails with the library's text.
    bool showControlPanel(std::int32_t device, void* ownerWindow);

    bool initialised() const { return initialised_; }
    const std::string& jackClientName() const { return jackClientName_; }
    const StreamRequest& currentRequest() const { return currentRequest_; }
    double currentSampleRate() const { return currentSampleRate_Hz_; }
    std::int32_t inputChannels() const { return inputChannels_; }
    std::int32_t outputChannels() const { return outputChannels_; }

    // Called on the main thread after every successful open, with the stream's rate.
    std::function<void(double)> onSampleRate;
    // Written only while no stream runs; the callback reads it without a lock.
    AudioConsumer* consumer = nullptr;
    // Text of the last failure; cleared by a successful open.
    std::string lastError;

    // The stream callback's work, on the audio thread: monitor copy, capture, reference note.
    void process(const float* const* input, float* const* output, std::int32_t frames);

    // What the library hands each callback of one stream. A stream that died is let go
    // together with its context, which then turns any late callback into silence.
    struct StreamContext {
        AudioEngine* engine = nullptr;
        // Main thread clears it when the stream is let go; callbacks read it (seq_cst).
        std::atomic<bool> live{true};
        // Callbacks of this stream in progress; the main thread waits for 0 after clearing live.
        std::atomic<std::int32_t> inCallback{0};
    };

private:
    // Hands the chosen channel (or the mix), trimmed, to the consumer in pieces of captured_.
    void captureInput(const float* const* input, std::int32_t frames);
    void initialise();
    bool canTerminate() const;
    // Both devices are on the JACK host API (the output one, the input one or none).
    bool onJack(std::int32_t input, std::int32_t output) const;
    // Terminates the library and initialises it again; request's devices are looked up anew by
    // name, and fail with kDeviceGoneText when gone.
    bool restartLibrary(const StreamRequest& request, StreamRequest& found);
    // The current request after a new look at the devices: the last opened ones, by name.
    void findOpenedDevicesAgain();
    bool streamDied() const;
    void abandonDeadStream();

    // Every library instance keeps a pointer to it, so it lives as long as the engine.
    std::string jackClientName_;
    // The library instance in use; instances left behind by rescan are never unloaded.
    std::unique_ptr<PortAudioLibrary> pa_;
    bool initialised_ = false;
    // Main thread only; the library's stream handle while it runs.
    void* stream_ = nullptr;
    // Main thread only; the context of stream_.
    std::unique_ptr<StreamContext> context_;
    // Streams that died by themselves and were let go without stop/close: the library
    // would block for minutes and then abort on them, and terminating it would too.
    std::int32_t abandonedStreams_ = 0;
    // PortAudio numbers JACK ports on per library instance (a second stream gets in_2 and in_3),
    // so once this instance registered ports the next JACK stream restarts it first.
    bool jackPortsTaken_ = false;
    std::uint32_t catalogueVersion_ = 0;
    StreamLoss streamLoss_ = StreamLoss::None;
    // Names of the devices of the last successful open; empty before the first.
    AudioDeviceSettings openedDevices_;
    StreamRequest currentRequest_;
    double currentSampleRate_Hz_ = 44100.0;
    // Written only while no stream runs; the callback reads them without a lock.
    std::int32_t inputChannels_ = 0;
    std::int32_t outputChannels_ = 0;
    // Main thread replaces it atomically, the callback reads it once per callback.
    std::atomic<bool> monitor_{true};
    // Main thread writes, audio thread reads; lock-free.
    std::atomic<std::int32_t> inputChannel_{1};
    // Main thread writes, audio thread reads (lock-free): the trim as an amplitude ratio.
    std::atomic<float> inputGain_{1.0f};
    // Main thread only.
    double inputTrim_dB_ = 0.0;
    // Audio thread only: the guitar's channel as the consumer gets it.
    std::array<float, 2048> captured_{};
};

} // namespace audio

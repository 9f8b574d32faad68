/*
 * Runs one PortAudio stream at a time, whose callback writes the monitored input or silence to the
 * output, hands the input to the consumer and lets it add its own sound on top. The calls that
 * open, close and rescan remember devices by name, because indexes may change whenever the library
 * restarts. The audio thread reads the channel, gain and monitor settings through atomics, but the
 * channel counts as plain fields, so these may change only while no callback runs. A stream that
 * died is let go rather than closed; from then on the library cannot be terminated, and a rescan
 * loads a fresh copy.
 */
#include "audio/AudioEngine.h"

#include "audio/LibraryMessages.h"
#include "audio/PortAudioLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace audio {

namespace {

// Caps the channels asked of a device and is also the least an output must offer, so the stream
// plays in stereo while its input has one channel, two or none.
constexpr std::int32_t kMaxChannels = 2;
constexpr const char* kDefaultJackClientName = "Fretquill";
constexpr const char* kNotInitialisedText = "PortAudio is not initialized";
constexpr const char* kNoOutputText = "No output device available";
constexpr const char* kTooFewOutputsText = "Output device must provide at least 2 channels";
constexpr const char* kStreamLostText =
    "The audio stream stopped by itself: the audio server or device went away";

int streamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* userData)
{
    auto& context = *static_cast<AudioEngine::StreamContext*>(userData);
    // The count goes up before live is read, while abandonDeadStream clears live before it reads
    // the count. So either this call sees the cleared flag and leaves the engine alone, or the
    // main thread sees the count and waits.
    context.inCallback.fetch_add(1);
    if (context.live.load()) {
        context.engine->process(static_cast<const float* const*>(input), static_cast<float* const*>(output),
                                static_cast<std::int32_t>(frames));
    }
    context.inCallback.fetch_sub(1, std::memory_order_release);
    return paContinue;
}

// -1 becomes the default device of the library's default host API, which may stay -1.
PaDeviceIndex resolve(const PortAudioLibrary& pa, std::int32_t device, bool input)
{
    if (device >= 0) {
        return device;
    }
    // Told apart from -1, so that a request for no input is not turned into the default input.
    if (device == StreamRequest::kNoDevice) {
        return paNoDevice;
    }
    const PaHostApiInfo* hostApi = pa.GetHostApiInfo(pa.GetDefaultHostApi());
    if (hostApi == nullptr) {
        return paNoDevice;
    }
    return input ? hostApi->defaultInputDevice : hostApi->defaultOutputDevice;
}

// The range check turns paNoDevice and indexes past the end of the list into null, which callers
// take as no such device.
const PaDeviceInfo* deviceInfo(const PortAudioLibrary& pa, PaDeviceIndex device)
{
    return device >= 0 && device < pa.GetDeviceCount() ? pa.GetDeviceInfo(device) : nullptr;
}

// The devices by name, as settings.ini keeps them; the host API is the output's.
AudioDeviceSettings namesOf(const PortAudioLibrary& pa, PaDeviceIndex input, PaDeviceIndex output,
                            double rate_Hz)
{
    // A device that is not there leaves its name empty, and restartLibrary reads an empty input
    // name as no input. The input channel and trim keep their defaults here; currentDevices fills
    // them in.
    AudioDeviceSettings names;
    names.sampleRate = rate_Hz;
    if (const PaDeviceInfo* info = deviceInfo(pa, output)) {
        names.outputDevice = info->name;
        if (const PaHostApiInfo* hostApi = pa.GetHostApiInfo(info->hostApi)) {
            names.hostApi = hostApi->name;
        }
    }
    if (const PaDeviceInfo* info = deviceInfo(pa, input)) {
        names.inputDevice = info->name;
    }
    return names;
}

// The device must exist: its info is read without a check.
PaStreamParameters parametersFor(const PortAudioLibrary& pa, PaDeviceIndex device, std::int32_t channels,
                                 bool input)
{
    const PaDeviceInfo* info = pa.GetDeviceInfo(device);
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = channels;
    // Non-interleaved samples come as one pointer per channel, which is the layout streamCallback
    // casts its buffers to.
    parameters.sampleFormat = paFloat32 | paNonInterleaved;
    parameters.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    return parameters;
}

} // namespace

AudioEngine::AudioEngine(std::string jackClientName) : jackClientName_(std::move(jackClientName))
{
    const char* error = nullptr;
    pa_ = PortAudioLibrary::load(error);
    if (pa_ == nullptr) {
        // A library that cannot be loaded is reported through lastError, not by an exception. pa_
        // is then null, so the methods test it or initialised_ before they use it.
        lastError = error;
        return;
    }
    initialise();
}

AudioEngine::~AudioEngine()
{
    // The stream goes first: if it turns out to be dead, close counts it as abandoned and
    // canTerminate then answers no.
    close();
    if (canTerminate()) {
        pa_->Terminate();
    }
}

std::string AudioEngine::defaultJackClientName()
{
    const char* name = std::getenv("FRETQUILL_JACK_CLIENT_NAME");
    // A variable that is set but empty counts as unset.
    return name != nullptr && *name != '\0' ? name : kDefaultJackClientName;
}

// The JACK host API opens its client while the library initialises, under the name set before;
// a name JACK cannot take leaves the library's own. Once its client is connected, PortAudio's
// JACK host puts a message handler of its own in place of the process's; ours goes back.
void AudioEngine::initialise()
{
    if (pa_->JackSetClientName != nullptr) {
        pa_->JackSetClientName(jackClientName_.c_str());
    }
    routeLibraryMessages();
    const PaError error = pa_->Initialize();
    routeLibraryMessages();
    initialised_ = error == paNoError;
    // A library just initialised has handed out no JACK ports, so the next open need not restart
    // it.
    jackPortsTaken_ = false;
    // Counts up even when initialising failed, since indexes from before the restart no longer
    // hold either way.
    ++catalogueVersion_;
    if (!initialised_) {
        lastError = pa_->GetErrorText(error);
    }
}

// Terminating reaches every host API's client: one whose server went away (a stream of it died
// or not) makes the library abort, and a stream that was let go makes it wait for ten minutes.
// Opening a stream on the JACK host API without starting it shows whether its client still
// talks to a server: a dead client cannot even register ports.
bool AudioEngine::canTerminate() const
{
    if (!initialised_ || abandonedStreams_ > 0) {
        return false;
    }
    const PaHostApiIndex jack = pa_->HostApiTypeIdToHostApiIndex(paJACK);
    const PaHostApiInfo* hostApi = jack >= 0 ? pa_->GetHostApiInfo(jack) : nullptr;
    if (hostApi == nullptr) {
        // Without a JACK host API there is no client that could have lost its server, so no probe
        // is needed.
        return true;
    }
    // Either direction will do; a client without a device to try is not trusted.
    const bool output = hostApi->defaultOutputDevice >= 0;
    const PaDeviceIndex device = output ? hostApi->defaultOutputDevice : hostApi->defaultInputDevice;
    const PaDeviceInfo* info = deviceInfo(*pa_, device);
    if (info == nullptr) {
        return false;
    }
    const PaStreamParameters parameters = parametersFor(
        *pa_, device, std::min(kMaxChannels, output ? info->maxOutputChannels : info->maxInputChannels),
        !output);
    // The probe is opened but not started, so this callback only fills the parameter.
    const auto silence = [](const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void*) { return static_cast<int>(paComplete); };
    PaStream* probe = nullptr;
    if (pa_->OpenStream(&probe, output ? nullptr : &parameters, output ? &parameters : nullptr,
                        info->defaultSampleRate, kFramesPerBuffer, paNoFlag, silence, nullptr) != paNoError) {
        // Any failure counts as a dead client, whatever its cause. A wrong no costs a skipped
        // Terminate or one more library copy, a wrong yes would abort the program.
        return false;
    }
    pa_->CloseStream(probe);
    return true;
}

// PortAudio lists devices only while initialising, so a new list needs a new start. The stream is
// closed on the way and not opened again; that is left to the caller.
bool AudioEngine::rescan()
{
    if (pa_ == nullptr) {
        return false;
    }
    close();
    // Three cases: a library that can be terminated is restarted in place, one that is up but
    // cannot be is replaced by a copy, and one whose last start failed skips both branches and
    // just tries again.
    if (canTerminate()) {
        pa_->Terminate();
    } else if (initialised_) {
        const char* error = nullptr;
        std::unique_ptr<PortAudioLibrary> fresh = pa_->freshCopy(error);
        if (fresh == nullptr) {
            // The old instance stays in use and initialised, with its old device list; only the
            // stream is gone.
            lastError = error;
            return false;
        }
        // The old instance stays loaded with what it holds (a dead client, streams let go).
        pa_ = std::move(fresh);
        // The count belongs to the instance just replaced. Left as it was, it would keep the fresh
        // one from ever being terminated.
        abandonedStreams_ = 0;
    }
    initialise();
    findOpenedDevicesAgain();
    return initialised_;
}

// Looks up the last opened devices by name under their new indexes. One that is not found becomes
// -1, the default device, while the last rate is kept even when the library did not start.
void AudioEngine::findOpenedDevicesAgain()
{
    currentRequest_ = initialised_ ? requestFromSettings(openedDevices_) : StreamRequest{};
    currentRequest_.sampleRate = currentSampleRate_Hz_;
}

// Takes resolved indexes. A pair counts only when both devices are on JACK; without an input the
// output decides alone.
bool AudioEngine::onJack(std::int32_t input, std::int32_t output) const
{
    const auto isJack = [this](PaDeviceIndex device) {
        const PaDeviceInfo* info = deviceInfo(*pa_, device);
        const PaHostApiInfo* hostApi = info != nullptr ? pa_->GetHostApiInfo(info->hostApi) : nullptr;
        return hostApi != nullptr && hostApi->type == paJACK;
    };
    return isJack(output) && (input == paNoDevice || isJack(input));
}

// Terminates and initialises the library, then translates the request to the new indexes. The
// caller must have closed the stream and asked canTerminate first.
bool AudioEngine::restartLibrary(const StreamRequest& request, StreamRequest& found)
{
    const PaDeviceIndex input = resolve(*pa_, request.inputDevice, true);
    // Read before Terminate, because the device infos behind the names belong to the library and
    // go with it. Default devices are pinned by name here too.
    const AudioDeviceSettings names = namesOf(*pa_, input, resolve(*pa_, request.outputDevice, false), 0.0);
    pa_->Terminate();
    initialise();
    // Done before the checks below, so that currentRequest_ holds new indexes even when this open
    // is given up.
    findOpenedDevicesAgain();
    if (!initialised_) {
        return false;
    }
    // Both names are searched under the output's host API, which suffices because open restarts
    // only for a pair that is wholly on JACK.
    const StreamRequest again = requestFromSettings(names);
    if ((!names.inputDevice.empty() && again.inputDevice < 0) || again.outputDevice < 0) {
        lastError = kDeviceGoneText;
        return false;
    }
    found = request;
    // Where no input was resolved, the caller's own value passes through, so kNoDevice still means
    // an output-only stream.
    found.inputDevice = input == paNoDevice ? request.inputDevice : again.inputDevice;
    found.outputDevice = again.outputDevice;
    return true;
}

bool AudioEngine::open(const StreamRequest& request)
{
    if (!initialised_) {
        lastError = kNotInitialisedText;
        return false;
    }
    // The old stream ends before the new request is checked, so a failure from here on leaves no
    // stream at all.
    close();

    StreamRequest wanted = request;
    // A library that cannot be terminated keeps its instance, and its next ports get new numbers.
    if (jackPortsTaken_ &&
        onJack(resolve(*pa_, request.inputDevice, true), resolve(*pa_, request.outputDevice, false)) &&
        canTerminate() && !restartLibrary(request, wanted)) {
        return false;
    }
    const PaDeviceIndex inputDevice = resolve(*pa_, wanted.inputDevice, true);
    const PaDeviceIndex outputDevice = resolve(*pa_, wanted.outputDevice, false);
    const PaDeviceInfo* inputInfo = deviceInfo(*pa_, inputDevice);
    const PaDeviceInfo* outputInfo = deviceInfo(*pa_, outputDevice);
    if (outputInfo == nullptr) {
        lastError = kNoOutputText;
        return false;
    }
    // No callback runs after close, so the counts can be written without a lock. An input that is
    // unknown or has no input channels gives 0, and the stream opens with output only instead of
    // failing.
    inputChannels_ = inputInfo != nullptr ? std::min(kMaxChannels, inputInfo->maxInputChannels) : 0;
    outputChannels_ = std::min(kMaxChannels, outputInfo->maxOutputChannels);
    if (outputInfo->maxOutputChannels < kMaxChannels) {
        lastError = kTooFewOutputsText;
        return false;
    }
    // A request of 0 on an output whose default is 48000 opens at 48000, and that is the rate
    // remembered below.
    const double rate = request.sampleRate > 0.0 ? request.sampleRate : outputInfo->defaultSampleRate;

    const PaStreamParameters inputParameters =
        inputChannels_ >= 1 ? parametersFor(*pa_, inputDevice, inputChannels_, true) : PaStreamParameters{};
    const PaStreamParameters outputParameters = parametersFor(*pa_, outputDevice, outputChannels_, false);
    // The library keeps a raw pointer to this context while the stream exists. On a failed start
    // the stream is therefore closed before the return frees the context.
    auto context = std::make_unique<StreamContext>();
    context->engine = this;
    PaStream* stream = nullptr;
    // Set before the attempt, so that an open which fails partway still counts as having taken
    // ports.
    jackPortsTaken_ = jackPortsTaken_ || onJack(inputChannels_ >= 1 ? inputDevice : paNoDevice, outputDevice);
    PaError error = pa_->OpenStream(
        &stream, inputChannels_ >= 1 ? &inputParameters : nullptr, &outputParameters, rate,
        static_cast<unsigned long>(request.framesPerBuffer), paNoFlag, streamCallback, context.get());
    if (error != paNoError) {
        lastError = pa_->GetErrorText(error);
        return false;
    }
    error = pa_->StartStream(stream);
    if (error != paNoError) {
        lastError = pa_->GetErrorText(error);
        pa_->CloseStream(stream);
        return false;
    }

    // The members take over only once the stream has started, so each early return above leaves
    // stream_ null. The callback may already be running; it needs the context and the channel
    // counts, which were set before.
    stream_ = stream;
    context_ = std::move(context);
    streamLoss_ = StreamLoss::None;
    // What was really opened is kept, not what was asked: resolved indexes instead of -1, the true
    // rate instead of 0, and no input name when the stream has no input.
    openedDevices_ = namesOf(*pa_, inputChannels_ >= 1 ? inputDevice : paNoDevice, outputDevice, rate);
    currentRequest_ = {inputDevice, outputDevice, rate, request.framesPerBuffer};
    currentSampleRate_Hz_ = rate;
    lastError.clear();
    if (onSampleRate) {
        onSampleRate(rate);
    }
    return true;
}

void AudioEngine::close()
{
    if (stream_ == nullptr) {
        return;
    }
    // A dead stream is neither stopped nor closed. Letting it go also sets lastError and
    // streamLoss_, so a call to close can be what reveals the loss.
    if (streamDied()) {
        abandonDeadStream();
        return;
    }
    if (pa_->IsStreamStopped(stream_) == 0) {
        pa_->StopStream(stream_);
    }
    pa_->CloseStream(stream_);
    stream_ = nullptr;
    // Freed only after CloseStream, since until then a callback may still use it.
    context_.reset();
}

// Asking is also how a loss gets noticed: a dead stream is let go right here, and streamLoss_ then
// tells why.
bool AudioEngine::isStreamOpen()
{
    if (stream_ != nullptr && streamDied()) {
        abandonDeadStream();
    }
    return stream_ != nullptr;
}

// Only a started stream is kept and the callback never asks to stop, so a kept stream
// that is no longer active was ended by its server or device, not by us.
bool AudioEngine::streamDied() const
{
    // PortAudio answers 1 for active, 0 for inactive and a negative error code, so an error counts
    // as dead too.
    return pa_->IsStreamActive(stream_) != 1;
}

// The library still holds the stream and its context, so both are left to it (a bounded
// leak, once per dead stream). Waiting out a callback in progress orders everything it read
// before what the main thread writes next (the channel counts of the next open, say).
void AudioEngine::abandonDeadStream()
{
    // In the other order a callback could start between the end of the wait and the store.
    context_->live.store(false);
    while (context_->inCallback.load() != 0) {
        std::this_thread::yield();
    }
    static_cast<void>(context_.release());
    stream_ = nullptr;
    ++abandonedStreams_;
    lastError = kStreamLostText;
    // currentRequest_ still describes the lost stream. Passing paNoDevice as the input lets its
    // output alone decide between server and device.
    streamLoss_ = onJack(paNoDevice, currentRequest_.outputDevice) ? StreamLoss::ServerWentAway
                                                                   : StreamLoss::DeviceWentAway;
}

void AudioEngine::setInputChannel(std::int32_t channel)
{
    // Values other than 0, 1 and 2 fall back to channel 1, so a stored 3 becomes 1.
    inputChannel_.store(channel == 0 || channel == 2 ? channel : 1, std::memory_order_relaxed);
}

void AudioEngine::setInputTrim_dB(double trim_dB)
{
    inputTrim_dB_ = std::isfinite(trim_dB) ? trim_dB : 0.0;
    // Decibels become a factor here, once, rather than on the audio thread: 6 dB gives about
    // 1.995, and 0 dB gives exactly 1, which captureInput tests for.
    inputGain_.store(static_cast<float>(std::pow(10.0, inputTrim_dB_ / 20.0)), std::memory_order_relaxed);
}

void AudioEngine::setMonitorInput(bool enabled)
{
    monitor_.exchange(enabled);
}

// Names that are not found leave -1, so open falls back to the default device instead of failing.
StreamRequest AudioEngine::requestFromSettings(const AudioDeviceSettings& settings) const
{
    StreamRequest request{-1, -1, settings.sampleRate, kFramesPerBuffer};
    if (!initialised_) {
        return request;
    }
    for (PaHostApiIndex api = 0; api < pa_->GetHostApiCount(); ++api) {
        const PaHostApiInfo* hostApi = pa_->GetHostApiInfo(api);
        if (hostApi == nullptr || settings.hostApi != hostApi->name) {
            continue;
        }
        for (int i = 0; i < hostApi->deviceCount; ++i) {
            const PaDeviceIndex device = pa_->HostApiDeviceIndexToDeviceIndex(api, i);
            const PaDeviceInfo* info = deviceInfo(*pa_, device);
            if (info == nullptr) {
                continue;
            }
            // The loop goes on after a match, so among devices of the same name the last one wins.
            // The channel checks let an input and an output share a name without being confused.
            if (info->maxInputChannels >= 1 && settings.inputDevice == info->name) {
                request.inputDevice = device;
            }
            if (info->maxOutputChannels >= 1 && settings.outputDevice == info->name) {
                request.outputDevice = device;
            }
        }
        // The first host API of that name ends the search; a device of the right name under
        // another one is not considered.
        break;
    }
    return request;
}

std::vector<HostApiEntry> AudioEngine::listHostApis() const
{
    std::vector<HostApiEntry> entries;
    if (!initialised_) {
        return entries;
    }
    for (PaHostApiIndex api = 0; api < pa_->GetHostApiCount(); ++api) {
        const PaHostApiInfo* hostApi = pa_->GetHostApiInfo(api);
        // Host APIs without devices are left out, so an entry's position can differ from its
        // index: with API 1 empty, the second entry has index 2.
        if (hostApi == nullptr || hostApi->deviceCount < 1) {
            continue;
        }
        HostApiEntry entry{api, static_cast<std::int32_t>(hostApi->type), hostApi->name, {}};
        for (int i = 0; i < hostApi->deviceCount; ++i) {
            const PaDeviceIndex device = pa_->HostApiDeviceIndexToDeviceIndex(api, i);
            if (const PaDeviceInfo* info = deviceInfo(*pa_, device)) {
                entry.devices.push_back({device, info->name, info->maxInputChannels, info->maxOutputChannels,
                                         info->defaultSampleRate});
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Tries each probed rate for the pair and keeps their order. Indexes are taken as they are: -1 is
// not resolved to the default, so as output it gives an empty list and as input an output-only
// check.
std::vector<double> AudioEngine::supportedSampleRates(std::int32_t inputDevice,
                                                      std::int32_t outputDevice) const
{
    std::vector<double> rates;
    const PaDeviceInfo* outputInfo = initialised_ ? deviceInfo(*pa_, outputDevice) : nullptr;
    if (outputInfo == nullptr) {
        return rates;
    }
    const PaStreamParameters outputParameters =
        parametersFor(*pa_, outputDevice, std::min(kMaxChannels, outputInfo->maxOutputChannels), false);
    const PaDeviceInfo* inputInfo = deviceInfo(*pa_, inputDevice);
    const bool withInput = inputInfo != nullptr && inputInfo->maxInputChannels >= 1;
    const PaStreamParameters inputParameters =
        withInput
            ? parametersFor(*pa_, inputDevice, std::min(kMaxChannels, inputInfo->maxInputChannels), true)
            : PaStreamParameters{};
    for (const double rate : kProbedRates_Hz) {
        if (pa_->IsFormatSupported(withInput ? &inputParameters : nullptr, &outputParameters, rate) ==
            paFormatIsSupported) {
            rates.push_back(rate);
        }
    }
    return rates;
}

// Names and rate are those of the last successful open and outlast a close or a loss; channel and
// trim are the present settings.
AudioDeviceSettings AudioEngine::currentDevices() const
{
    AudioDeviceSettings devices = openedDevices_;
    devices.sampleRate = currentSampleRate_Hz_;
    devices.inputChannel = inputChannel();
    devices.inputTrim_dB = inputTrim_dB_;
    return devices;
}

std::int32_t AudioEngine::hostApiOf(std::int32_t device) const
{
    const PaDeviceInfo* info = initialised_ ? deviceInfo(*pa_, device) : nullptr;
    return info != nullptr ? info->hostApi : -1;
}

// The ASIO extension is where the library keeps the panel, and it is not built on Linux.
bool AudioEngine::showControlPanel(std::int32_t, void*)
{
    lastError = pa_ != nullptr ? pa_->GetErrorText(paHostApiNotFound) : "Host API not found";
    return false;
}

void AudioEngine::process(const float* const* input, float* const* output, std::int32_t frames)
{
    float* left = output[0];
    float* right = outputChannels_ >= 2 ? output[1] : nullptr;
    const auto count = static_cast<std::size_t>(frames);
    const bool hasInput = inputChannels_ > 0 && input != nullptr;

    // The output is overwritten first, with input or with zeros, because renderReference only adds
    // to what is there. Without this, old buffer contents would sound.
    if (hasInput && monitor_.load(std::memory_order_relaxed)) {
        std::copy_n(input[0], count, left);
        if (right != nullptr) {
            // A one-channel input is copied to both sides.
            std::copy_n(input[inputChannels_ == 2 ? 1 : 0], count, right);
        }
    } else {
        std::fill_n(left, count, 0.0f);
        if (right != nullptr) {
            std::fill_n(right, count, 0.0f);
        }
    }

    if (consumer != nullptr) {
        if (hasInput) {
            captureInput(input, frames);
        }
        consumer->renderReference(left, right != nullptr ? right : left, frames);
    }
}

void AudioEngine::captureInput(const float* const* input, std::int32_t frames)
{
    // Channel and gain are read once per callback, so a change from the main thread takes effect
    // between blocks and not inside one.
    const std::int32_t channel = inputChannel_.load(std::memory_order_relaxed);
    const float gain = inputGain_.load(std::memory_order_relaxed);
    const bool stereo = inputChannels_ >= 2;
    // On a one-channel input both 2 and 0 end up at the first channel, and 0 is then not mixed, so
    // it is not halved either.
    const float* first = input[channel == 2 && stereo ? 1 : 0];
    const bool mix = channel == 0 && stereo;
    // With nothing to change, the library's own buffer is passed on whole, without a copy.
    if (!mix && gain == 1.0f) {
        consumer->capture(first, frames);
        return;
    }
    // Half of the sum keeps a mix within the range of one channel: 0.8 and 0.8 add up to 1.6 and
    // come out as 0.8 at gain 1.
    const float scale = mix ? 0.5f * gain : gain;
    for (std::int32_t offset = 0; offset < frames;) {
        // The buffer is not grown on the audio thread, so a longer block goes out in pieces, in
        // order. If it held 512 samples, 1200 frames would make three captures of 512, 512 and
        // 176.
        const std::int32_t piece = std::min(frames - offset, static_cast<std::int32_t>(captured_.size()));
        for (std::int32_t i = 0; i < piece; ++i) {
            const float sum = mix ? first[offset + i] + input[1][offset + i] : first[offset + i];
            captured_[static_cast<std::size_t>(i)] = scale * sum;
        }
        consumer->capture(captured_.data(), piece);
        offset += piece;
    }
}

} // namespace audio

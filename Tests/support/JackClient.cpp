/*
 * Plays and records mono float buffers through one JACK output and one input port. The calling
 * thread fills a buffer, resets its position and then sets an atomic flag; from then on the
 * process callback owns both until it clears the flag. The waiting methods poll that flag, so the
 * callback takes no lock. Connect the ports before play() or record(), since both run with the
 * server's periods whether or not anything is connected.
 */
#include "support/JackClient.h"

#include <algorithm>
#include <jack/jack.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace test {
namespace {

// Tests done before the clock, so a condition that already holds succeeds even with a zero
// timeout.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

JackClient::JackClient(const std::string& clientName)
{
    jack_status_t status{};
    const std::string name = clientName + "-" + std::to_string(getpid());
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
        return;
    }
    output_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    input_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackClient::process, this);
    // Activation comes last because the callback may run at once and uses both ports. On a failure
    // the client is closed and nulled, which makes isOpen() false and keeps the destructor from
    // closing it twice.
    if (output_ == nullptr || input_ == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackClient::~JackClient()
{
    if (client_ != nullptr) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

std::string JackClient::name() const
{
    return client_ != nullptr ? jack_get_client_name(client_) : std::string();
}

double JackClient::sampleRate() const
{
    return client_ != nullptr ? jack_get_sample_rate(client_) : 0.0;
}

std::vector<std::string> JackClient::findPorts(const std::string& pattern) const
{
    std::vector<std::string> names;
    if (client_ == nullptr) {
        return names;
    }
    const char** ports = jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, 0);
    // JACK returns a null array when nothing matches, otherwise one ended by a null entry.
    for (const char** port = ports; port != nullptr && *port != nullptr; ++port) {
        names.emplace_back(*port);
    }
    jack_free(ports);
    return names;
}

bool JackClient::connectOutputTo(const std::string& pattern)
{
    const auto ports = findPorts(pattern);
    bool connected = false;
    for (const auto& port : ports) {
        // The connect call stands left of || so that it runs for every port, even after one has
        // succeeded.
        connected = jack_connect(client_, jack_port_name(output_), port.c_str()) == 0 || connected;
    }
    return connected;
}

bool JackClient::connectInputFrom(const std::string& pattern)
{
    const auto ports = findPorts(pattern);
    bool connected = false;
    for (const auto& port : ports) {
        connected = jack_connect(client_, port.c_str(), jack_port_name(input_)) == 0 || connected;
    }
    return connected;
}

void JackClient::play(std::vector<float> samples)
{
    waitUntilPlayed(std::chrono::seconds(60));
    playback_ = std::move(samples);
    playPosition_ = 0;
    // The release store publishes the buffer and position written above to the callback's acquire
    // load.
    playing_.store(true, std::memory_order_release);
}

bool JackClient::waitUntilPlayed(std::chrono::milliseconds timeout) const
{
    return waitFor([this] { return !playing(); }, timeout);
}

void JackClient::record(int frameCount)
{
    waitUntilRecorded(std::chrono::seconds(60));
    // A negative count becomes an empty buffer, which the next period marks as done.
    recording_.assign(static_cast<std::size_t>(std::max(frameCount, 0)), 0.0f);
    recordPosition_ = 0;
    recordingActive_.store(true, std::memory_order_release);
}

bool JackClient::waitUntilRecorded(std::chrono::milliseconds timeout) const
{
    return waitFor([this] { return !recordingActive_.load(std::memory_order_acquire); }, timeout);
}

int JackClient::process(unsigned int frames, void* self)
{
    static_cast<JackClient*>(self)->processBlock(frames);
    return 0;
}

void JackClient::processBlock(unsigned int frames)
{
    auto* out = static_cast<float*>(jack_port_get_buffer(output_, frames));
    // Port buffers may hold old data, so silence is written first; it also fills the rest of a
    // period in which playback ends.
    std::fill(out, out + frames, 0.0f);
    if (playing_.load(std::memory_order_acquire)) {
        // With 1200 samples and 512-frame periods this copies 512, 512 and then 176, and the third
        // period clears the flag.
        const std::size_t count = std::min<std::size_t>(frames, playback_.size() - playPosition_);
        std::copy_n(playback_.data() + playPosition_, count, out);
        playPosition_ += count;
        if (playPosition_ >= playback_.size()) {
            playing_.store(false, std::memory_order_release);
        }
    }
    if (recordingActive_.load(std::memory_order_acquire)) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(input_, frames));
        const std::size_t count = std::min<std::size_t>(frames, recording_.size() - recordPosition_);
        std::copy_n(in, count, recording_.data() + recordPosition_);
        recordPosition_ += count;
        if (recordPosition_ >= recording_.size()) {
            recordingActive_.store(false, std::memory_order_release);
        }
    }
    periods_.fetch_add(1, std::memory_order_release);
}

} // namespace test

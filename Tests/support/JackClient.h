#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace test {

// A small libjack client for tests: plays a float buffer into other clients' input
// ports (such as the app's PortAudio:in_0) and records what arrives on its input port.
// Everything the process callback touches is allocated before playback or recording starts.
// Its name is clientName and this process's id: JACK names a client's socket after the client
// alone, so clients of one name on two servers would take each other's socket.
class JackClient {
public:
    explicit JackClient(const std::string& clientName = "fretquill-test");
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    bool isOpen() const { return client_ != nullptr; }
    // The name the server gave the client ("player-1234"); empty when not open.
    std::string name() const;
    double sampleRate() const;

    // Ports of other clients whose full name matches the JACK regular expression,
    // e.g. "^PortAudio.*:in_" or "^PortAudio.*:out_0$".
    std::vector<std::string> findPorts(const std::string& pattern) const;
    // Connects the output to every matching input port; false when none matched or connected.
    bool connectOutputTo(const std::string& pattern);
    // Connects every matching output port to this client's input.
    bool connectInputFrom(const std::string& pattern);

    // Starts playing samples from the next period on; any previous playback must be done.
    void play(std::vector<float> samples);
    bool playing() const { return playing_.load(std::memory_order_acquire); }
    bool waitUntilPlayed(std::chrono::milliseconds timeout) const;

    // Records the next frameCount frames arriving on the input port.
    void record(int frameCount);
    bool waitUntilRecorded(std::chrono::milliseconds timeout) const;
    // Valid once recording is done.
    const std::vector<float>& recorded() const { return recording_; }

    // Periods the process callback has run so far (0 after the server died).
    long periods() const { return periods_.load(std::memory_order_acquire); }

private:
    static int process(unsigned int frames, void* self);
    void processBlock(unsigned int frames);

    _jack_client* client_ = nullptr;
    _jack_port* output_ = nullptr;
    _jack_port* input_ = nullptr;
    // Main thread writes before setting playing_, JACK thread reads after seeing it.
    std::vector<float> playback_;
    std::size_t playPosition_ = 0;
    // Main thread sets to start, JACK thread clears when the buffer is done; acquire/release.
    std::atomic<bool> playing_{false};
    std::vector<float> recording_;
    std::size_t recordPosition_ = 0;
    // Same hand-over as playing_.
    std::atomic<bool> recordingActive_{false};
    // JACK thread increments, main thread reads.
    std::atomic<long> periods_{0};
};

} // namespace test

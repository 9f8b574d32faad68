#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

class JackSlot;

// Keeps every JACK client of this process (PortAudio's included) from starting a
// server of its own and points it at a server name nobody runs, so a test without
// a JackServer sees no JACK devices at all. Call before Pa_Initialize.
void isolateFromJack();

// A private JACK server with the dummy backend (no hardware), 512 frames per period.
// Its name is unique per process and instance, so tests running in parallel never
// share or collide with a server. While it lives, JACK clients created in this
// process (PortAudio's JACK host, JackClient) connect to it, and an audio engine made then
// names its client appClientName(). It first waits for one of the few places the machine's
// test servers may take (JackSlot); running() is false when none came free.
//
// For a child program, pass environment() (or inherit the process environment after
// construction): JACK_DEFAULT_SERVER=<name>, JACK_NO_START_SERVER=1 and the client name.
class JackServer {
public:
    // The dummy backend's "system" ports: capture (the app's inputs) and playback channels.
    struct Channels {
        int capture = 2;
        int playback = 2;
    };

    explicit JackServer(int sampleRate_Hz = 44100);
    JackServer(int sampleRate_Hz, Channels channels);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Started and accepting clients.
    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }
    // The server's output so far (start-up failures say why here).
    std::string log() const;

    // "JACK_DEFAULT_SERVER=<name>", "JACK_NO_START_SERVER=1" and
    // "FRETQUILL_JACK_CLIENT_NAME=<appClientName()>".
    std::vector<std::string> environment() const;
    // The JACK client name of the program (or audio engine) run on this server. JACK names a
    // client's socket after the client alone, so two test processes must never use one name.
    std::string appClientName() const;

    // Ends the server abruptly (SIGKILL), as a crash would, and reaps it. Destruction then
    // restarts and stops it once, so the crash leaves no stale registration behind.
    void kill();
    // Stops the server politely (SIGTERM, then SIGKILL after a grace time) and reaps it.
    void stop();
    // Starts it again under the same name; true once it accepts clients.
    bool start();

private:
    JackServer(int sampleRate_Hz, Channels channels, std::string name, std::unique_ptr<JackSlot> slot);
    void reclaimDeadServers() const;
    void reap(int signal);
    void removeLeftovers() const;

    std::string name_;
    int sampleRate_Hz;
    Channels channels_;
    std::string logPath_;
    // Null for a server started only to free a dead one's registration.
    std::unique_ptr<JackSlot> slot_;
    // Why the server could not even be started, ahead of its log.
    std::string failure_;
    pid_t pid_ = -1;
    bool killed_ = false;
};

} // namespace test

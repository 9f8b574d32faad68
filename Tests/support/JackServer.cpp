#include "support/JackServer.h"

#include "support/JackSlot.h"
#include "support/TestPaths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jack/jack.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kBusyTimeout = std::chrono::seconds(60);
// Long enough for every other test holding a place to end; shorter than a test's own timeout.
constexpr auto kSlotTimeout = std::chrono::seconds(300);
constexpr const char* kNamePrefix = "fq-";

// The program's JACK client takes its name from here.
constexpr const char* kClientNameVariable = "FRETQUILL_JACK_CLIENT_NAME";

void quietJack(const char*) {}

std::string uniqueName(const char* prefix)
{
    static std::atomic<int> counter{0};
    std::random_device seed;
    std::ostringstream name;
    name << prefix << getpid() << '-' << counter++ << '-' << std::hex << (seed() & 0xffffu);
    return name.str();
}

// Clients in this process must never start a server on their own: a test that
// wants one has a JackServer; the rest must see none.
void forbidAutostart()
{
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
}

std::size_t portCount(jack_client_t* client, const char* pattern)
{
    const char** ports = jack_get_ports(client, pattern, JACK_DEFAULT_AUDIO_TYPE, 0);
    std::size_t count = 0;
    while (ports != nullptr && ports[count] != nullptr) {
        ++count;
    }
    jack_free(ports);
    return count;
}

// Ready means what a test uses is there: a fresh client gets in and sees every system port.
bool acceptsClients(const std::string& name, JackServer::Channels channels)
{
    jack_status_t status{};
    const auto options = static_cast<jack_options_t>(JackNoStartServer | JackServerName);
    const std::string probeName = "fretquill-probe-" + std::to_string(getpid());
    jack_client_t* probe = jack_client_open(probeName.c_str(), options, &status, name.c_str());
    if (probe == nullptr) {
        return false;
    }
    const bool ready = portCount(probe, "^system:capture_") == static_cast<std::size_t>(channels.capture) &&
                       portCount(probe, "^system:playback_") == static_cast<std::size_t>(channels.playback);
    jack_client_close(probe);
    return ready;
}

// The pid of the test process that named a server of ours ("fq-<pid>-..."), or -1.
pid_t ownerOf(const std::string& name)
{
    if (name.rfind(kNamePrefix, 0) != 0) {
        return -1;
    }
    const std::string rest = name.substr(std::strlen(kNamePrefix));
    const auto digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || rest[digits] != '-') {
        return -1;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, digits)));
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Names of registered test servers whose jackd and whose owning test process are both gone.
// jackd 1.9 keeps a registry of at most eight servers in shared memory: a header of 24 bytes,
// then slots of 264 bytes holding the server's pid and "jack-<uid>:<name>:". A server that was
// killed keeps its slot until a server of the same name starts. A test that killed its server
// on purpose is still alive and will start it again, and a server not named by a test is the
// user's: neither is touched.
std::vector<std::string> abandonedTestServers()
{
    constexpr std::size_t kHeaderSize = 24;
    constexpr std::size_t kSlotSize = 264;
    constexpr std::size_t kSlots = 8;
    std::ifstream in("/dev/shm/jack-shm-registry", std::ios::binary);
    std::string registry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (registry.size() < kHeaderSize + kSlots * kSlotSize || registry.compare(0, 4, "KCAJ") != 0) {
        return names;
    }
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const std::size_t offset = kHeaderSize + slot * kSlotSize;
        std::int32_t pid = 0;
        std::memcpy(&pid, registry.data() + offset, sizeof pid);
        const std::string prefix(registry.c_str() + offset + sizeof pid);
        const auto first = prefix.find(':');
        if (pid <= 0 || !processGone(pid) || first == std::string::npos || prefix.back() != ':') {
            continue;
        }
        std::string name = prefix.substr(first + 1, prefix.size() - first - 2);
        const pid_t owner = ownerOf(name);
        if (owner > 0 && processGone(owner)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace

void isolateFromJack()
{
    forbidAutostart();
    const std::string nobody = uniqueName("fq-none-");
    setenv("JACK_DEFAULT_SERVER", nobody.c_str(), 1);
    setenv(kClientNameVariable, ("fretquill-" + nobody).c_str(), 1);
}

JackServer::JackServer(int sampleRate_Hz) : JackServer(sampleRate_Hz, Channels{}) {}

JackServer::JackServer(int sampleRate_Hz, Channels channels)
    : JackServer(sampleRate_Hz, channels, uniqueName(kNamePrefix), std::make_unique<JackSlot>(kSlotTimeout))
{
    // JACK allows only a few servers per machine at once; tests of other programs may hold
    // them for a while, so a refused start is tried again.
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    while (!running() && std::chrono::steady_clock::now() < deadline &&
           log().find("Too many servers") != std::string::npos) {
        reclaimDeadServers();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        start();
    }
}

JackServer::JackServer(int sampleRate_Hz, Channels channels, std::string name, std::unique_ptr<JackSlot> slot)
    : name_(std::move(name)), sampleRate_Hz(sampleRate_Hz), channels_(channels), slot_(std::move(slot))
{
    forbidAutostart();
    logPath_ = (makeTempDir("jackd-" + name_) / "jackd.log").string();
    if (slot_ != nullptr && !slot_->held()) {
        failure_ = "No place for another test JACK server came free in time\n";
        return;
    }
    start();
}

// Servers killed elsewhere (a crashed test run) block their slots for good; starting and
// politely stopping a server of each dead one's name frees them, through JACK's own locking.
void JackServer::reclaimDeadServers() const
{
    // It takes no place of its own: it reuses the dead server's slot in jackd's registry.
    for (const auto& name : abandonedTestServers()) {
        JackServer stale(sampleRate_Hz, channels_, name, nullptr);
    }
}

JackServer::~JackServer()
{
    // A killed server never unregistered, and JACK frees a dead server's slot only when a
    // server of the same name starts: do that once and stop it politely.
    if (killed_ && !running()) {
        start();
    }
    stop();
    std::filesystem::remove_all(std::filesystem::path(logPath_).parent_path());
    isolateFromJack();
}

bool JackServer::start()
{
    if (running()) {
        return true;
    }
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv(kClientNameVariable, appClientName().c_str(), 1);

    std::vector<std::string> args = {"jackd",
                                     "-n",
                                     name_,
                                     "-d",
                                     "dummy",
                                     "-r",
                                     std::to_string(sampleRate_Hz),
                                     "-p",
                                     "512",
                                     "-C",
                                     std::to_string(channels_.capture),
                                     "-P",
                                     std::to_string(channels_.playback)};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that crashes or times out must not leave its server behind: SIGTERM lets
        // jackd unregister, which frees its slot among the few JACK allows per machine.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
        }
        execvp("jackd", argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return false;
    }
    pid_ = pid;

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (acceptsClients(name_, channels_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reap(SIGKILL);
    return false;
}

void JackServer::kill()
{
    reap(SIGKILL);
    killed_ = true;
}

void JackServer::stop()
{
    reap(SIGTERM);
}

void JackServer::reap(int signal)
{
    if (!running()) {
        return;
    }
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    removeLeftovers();
}

// A killed server leaves its socket and semaphores in /dev/shm; they carry its
// unique name, so removing them touches no other server.
void JackServer::removeLeftovers() const
{
    std::error_code error;
    const std::string tag = "_" + name_ + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        if (entry.path().filename().string().find(tag) != std::string::npos) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

std::string JackServer::log() const
{
    std::ifstream in(logPath_);
    std::ostringstream text;
    text << failure_ << in.rdbuf();
    return text.str();
}

std::vector<std::string> JackServer::environment() const
{
    return {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_START_SERVER=1",
            std::string(kClientNameVariable) + "=" + appClientName()};
}

std::string JackServer::appClientName() const
{
    return "fretquill-" + name_;
}

} // namespace test

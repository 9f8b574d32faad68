#include "support/JackServer.h"

#include "support/TestPaths.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <jack/jack.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopGrace = std::chrono::seconds(5);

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

bool acceptsClients(const std::string& name)
{
    jack_status_t status{};
    const auto options = static_cast<jack_options_t>(JackNoStartServer | JackServerName);
    jack_client_t* probe = jack_client_open("fretquill-probe", options, &status, name.c_str());
    if (probe == nullptr) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

} // namespace

void isolateFromJack()
{
    forbidAutostart();
    setenv("JACK_DEFAULT_SERVER", uniqueName("fq-none-").c_str(), 1);
}

JackServer::JackServer() : name_(uniqueName("fq-"))
{
    forbidAutostart();
    logPath_ = (makeTempDir("jackd-" + name_) / "jackd.log").string();
    start();
}

JackServer::~JackServer()
{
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    std::vector<std::string> args = {"jackd", "-n", name_, "-d", "dummy", "-r", "44100", "-p", "512"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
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
        if (acceptsClients(name_)) {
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
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> JackServer::environment() const
{
    return {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_START_SERVER=1"};
}

} // namespace test

/*
 * Takes one of kSlots machine-wide places by binding a Unix socket to a numbered abstract name.
 * The kernel refuses a name that is already bound, so the bind itself is the lock, and closing the
 * descriptor gives the place back.
 */
#include "support/JackSlot.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace test {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(100);

// Shared by all users, as jackd's registry of servers is.
bool bindSlot(int socket, int slot)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "fretquill-test-jack-slot-" + std::to_string(slot);
    // Abstract names start with a zero byte and are not zero-terminated.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length must be exact, as trailing zeros would count as part of the name: for slot 0 on
    // Linux it is 2 + 1 + 26 = 29.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

} // namespace

JackSlot::JackSlot(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // At least one attempt is made, even with a zero timeout.
    while (!tryTake() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kRetryInterval);
    }
}

JackSlot::~JackSlot()
{
    if (socket_ >= 0) {
        close(socket_);
    }
}

bool JackSlot::tryTake()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        const int candidate = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (candidate < 0) {
            return false;
        }
        if (bindSlot(candidate, slot)) {
            socket_ = candidate;
            return true;
        }
        close(candidate);
    }
    return false;
}

} // namespace test

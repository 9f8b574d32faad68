#pragma once

#include <chrono>

namespace test {

// One of the few places among the JACK servers this machine may run that test servers may
// take. jackd keeps at most eight servers per machine; test programs, however many run at once
// and from however many checkouts, hold at most kSlots of them, which leaves room for a user's
// own server. A place is an abstract Unix socket name: the kernel frees it when its holder goes,
// crashed or not, and it leaves no file behind.
class JackSlot {
public:
    static constexpr int kSlots = 6;

    // Waits until a place is free, up to timeout; held() tells whether one was taken.
    explicit JackSlot(std::chrono::seconds timeout);
    ~JackSlot();
    JackSlot(const JackSlot&) = delete;
    JackSlot& operator=(const JackSlot&) = delete;

    bool held() const { return socket_ >= 0; }

private:
    bool tryTake();

    int socket_ = -1;
};

} // namespace test

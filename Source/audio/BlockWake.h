#pragma once

namespace audio {

// Lets the audio callback wake the main loop when a block has arrived: an eventfd, which the
// loop's main context watches. Signalling allocates nothing, logs nothing and takes no lock.
class BlockWake {
public:
    // Without an eventfd (the system refused one) fd() is -1 and signal does nothing: the tick
    // still hears every block, later.
    BlockWake();
    ~BlockWake();
    BlockWake(const BlockWake&) = delete;
    BlockWake& operator=(const BlockWake&) = delete;

    // Audio thread: one write(2) that never blocks; a counter already full is awake anyway.
    void signal() const noexcept;
    // Main thread: takes every signal since the last call, so the descriptor reads quiet again;
    // whether there was any.
    bool take() const noexcept;
    // Main thread: the descriptor that reads ready while a signal waits; -1 for none.
    int fd() const { return fd_; }

private:
    // Set in the constructor, closed in the destructor; both threads only read it in between.
    int fd_;
};

} // namespace audio

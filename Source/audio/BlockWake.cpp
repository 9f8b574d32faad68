#include "audio/BlockWake.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace audio {

BlockWake::BlockWake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

BlockWake::~BlockWake()
{
    if (fd_ >= 0)
        close(fd_);
}

void BlockWake::signal() const noexcept
{
    if (fd_ < 0)
        return;
    const std::uint64_t one = 1;
    // EAGAIN only when the counter is full, which reads ready already.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

bool BlockWake::take() const noexcept
{
    if (fd_ < 0)
        return false;
    std::uint64_t count = 0;
    return read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

} // namespace audio

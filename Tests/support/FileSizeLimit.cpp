#include "support/FileSizeLimit.h"

#include <csignal>

namespace test {

FileSizeLimit::FileSizeLimit(std::size_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &previous);
    // Without this the process would be killed instead of seeing the write fail.
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

} // namespace test

#pragma once

#include <cstddef>
#include <sys/resource.h>

namespace test {

// Makes every write that would grow a file beyond the limit fail, as a full disk does, until the
// object goes. Works for root too, unlike a read-only folder.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace test

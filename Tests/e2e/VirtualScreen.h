#pragma once

#include <string>
#include <sys/types.h>

namespace e2e {

// A private Xvfb display of a given size, for tests that need a screen other than the shared one.
// Stopped when the object goes.
class VirtualScreen {
public:
    VirtualScreen(int width, int height);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // The display name (":N"), empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace e2e

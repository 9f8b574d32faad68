#pragma once

#include <glib.h>
#include <string>

namespace platform {

// The host page's file name among the page files compiled into the program.
inline constexpr const char* kHostPageFile = "host.html";

// A page file compiled into the program (host.html, bridge.js, ...), or null when there is
// none of that name. The caller unrefs the bytes.
GBytes* hostPageFile(const std::string& name);

} // namespace platform

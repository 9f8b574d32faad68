#pragma once

namespace platform {

// WebKit runs the page in a bubblewrap sandbox. Where that cannot start (a system that refuses
// unprivileged user namespaces) WebKit ends the program with a fatal GLib error about a PID
// socket that names no cause. From this call on, a fatal error of the process is checked: when
// bubblewrap cannot start even an empty sandbox, one line on stderr says so and the program
// ends with code 1, as any other start-up without a window does. Main thread, once, before the
// first web view.
void explainSandboxFailures();

// Bubblewrap can start a sandbox with every namespace WebKit's takes. Runs it, and waits.
bool sandboxCanStart();

} // namespace platform

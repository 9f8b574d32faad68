#pragma once

#include <gtk/gtk.h>

namespace platform {

// Whether this build keeps the inspectors: GTK's (its key binding, Ctrl+Shift+I and Ctrl+Shift+D)
// and WebKit's (developer extras, the inspector servers). Only a build configured with
// FRETQUILL_DEVELOPER_TOOLS=ON does: the GTK Inspector can change any property of the window and
// the web view, and an inspector server shows the page to every local user on a TCP port.
inline constexpr bool kDeveloperTools = FRETQUILL_DEVELOPER_TOOLS;

// WebKit serves the inspector on the address WEBKIT_INSPECTOR_SERVER or
// WEBKIT_INSPECTOR_HTTP_SERVER names, read when its first web context is made and passed on to
// its processes. Without developer tools both are removed from the environment; call before
// the first web context.
void closeInspectorServers();

// GTK 4 opens its inspector from a key binding of every window unless the user's GSettings turn
// it off (org.gtk.gtk4.Settings.Debug enable-inspector-keybinding, on by default), and has no
// switch for one program; GTK_DEBUG=interactive opens it at start. Without developer tools this
// closes an inspector already open and makes the window swallow both keys before that binding
// sees them.
void shutGtkInspector(GtkWindow* window);

} // namespace platform

/*
 * Unless kDeveloperTools is set, keeps WebKit's remote inspector and GTK's interactive debugger
 * from being opened through environment variables or keys.
 */
#include "platform/DeveloperTools.h"

#include <array>
#include <glib.h>

namespace platform {

namespace {

gboolean swallow(GtkWidget*, GVariant*, gpointer)
{
    // TRUE marks the key press as handled, so it stops here and GTK's own inspector binding does
    // not run.
    return TRUE;
}

} // namespace

void closeInspectorServers()
{
    if (kDeveloperTools)
        return;
    // Must run before WebKit starts, which reads these variables then, and before other threads
    // use the environment.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

void shutGtkInspector(GtkWindow* window)
{
    if (kDeveloperTools)
        return;
    gtk_window_set_interactive_debugging(FALSE);
    GtkEventController* keys = gtk_shortcut_controller_new();
    // Capture: the window sees the keys before the web view and before its own class bindings.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    constexpr auto modifiers = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    for (const guint key : std::array<guint, 2>{GDK_KEY_I, GDK_KEY_D}) {
        GtkShortcutTrigger* trigger = gtk_keyval_trigger_new(key, modifiers);
        GtkShortcutAction* action = gtk_callback_action_new(&swallow, nullptr, nullptr);
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                             gtk_shortcut_new(trigger, action));
    }
    // The window takes ownership of the controller, which owns its shortcuts, so nothing is
    // unreffed here.
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

} // namespace platform

#pragma once

#include "platform/WindowSize.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <webkit/webkit.h>

namespace dom {
class Log;
}

namespace platform {

class AssetFileInterface;

// The application's one top-level window: a GTK window holding the web view that shows the
// UI. The page is loaded from the app scheme only; every other navigation is refused. A close
// request (or SIGINT/SIGTERM, so Ctrl+C in a terminal ends the app cleanly) only sets the quit
// flag; the window lives until destroy.
class MainWindow {
public:
    struct Hooks {
        std::function<void(std::string_view)> pageMessage; // a text the page script posted
        std::function<void()> pageLoaded;                  // the host page finished loading
        std::function<void(float)> dpRatio;                // the window's scale factor changed
    };

    // assets and log must outlive the window.
    MainWindow(AssetFileInterface& assets, dom::Log& log);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens the display, the window and the web view and starts loading the host page. The
    // window opens at the placement's size (the default without one) fitted to the monitor's work
    // area, maximised if it was. A non-empty appId names the program to the desktop (the X11
    // class and Wayland app id the menu entry matches) and is the window's icon name, looked up
    // in the icon theme and in Resources/icons. False (with a log line) when there is no display
    // or the view cannot be made.
    bool create(const std::string& title, Hooks hooks, const WindowPlacement& placement = {},
                const std::string& appId = {});
    // Safe to call twice.
    void destroy();

    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }
    bool pageLoaded() const { return pageLoaded_; }
    float dpRatio() const;
    // The size the window has when not maximised, and whether it is maximised now.
    WindowPlacement placement() const;

    GtkWindow* window() const { return window_; }
    WebKitWebView* webView() const { return webView_; }

private:
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);
    static gboolean onTerminate(gpointer self);
    static void onScaleFactor(GObject* widget, GParamSpec* property, gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                  gpointer self);
    static void onScriptMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);

    void serve(WebKitURISchemeRequest* request);
    void useIcon(const std::string& appId);

    AssetFileInterface& assets_;
    dom::Log& log_;
    Hooks hooks_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    WebKitWebContext* webContext_ = nullptr;
    guint terminateSources_[2] = {0, 0};
    bool quit_ = false;
    bool pageLoaded_ = false;
};

} // namespace platform

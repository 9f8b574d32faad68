#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <webkit/webkit.h>

namespace platform {

class AssetFileInterface;

// The application's one top-level window: a GTK window holding the web view that shows the
// UI. The page is loaded from the app scheme only; every other navigation is refused.
class MainWindow {
public:
    struct Hooks {
        std::function<void(std::string_view)> pageMessage; // a text the page script posted
        std::function<void()> pageLoaded;                  // the host page finished loading
        std::function<void(float)> dpRatio;                // the window's scale factor changed
    };

    explicit MainWindow(AssetFileInterface& assets);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opens the display, the window and the web view and starts loading the host page.
    // False (with a log line) when there is no display or the view cannot be made.
    bool create(const std::string& title, Hooks hooks);
    // Safe to call twice.
    void destroy();

    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }
    bool pageLoaded() const { return pageLoaded_; }
    float dpRatio() const;

    GtkWindow* window() const { return window_; }
    WebKitWebView* webView() const { return webView_; }

private:
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);
    static void onScaleFactor(GObject* widget, GParamSpec* spec, gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                  gpointer self);
    static void onScriptMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);

    void serve(WebKitURISchemeRequest* request);

    AssetFileInterface& assets_;
    Hooks hooks_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    WebKitWebContext* webContext_ = nullptr;
    bool quit_ = false;
    bool pageLoaded_ = false;
};

} // namespace platform

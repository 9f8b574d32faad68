#include "platform/MainWindow.h"

#include "dom/Log.h"
#include "platform/AppScheme.h"
#include "platform/AssetFileInterface.h"
#include "platform/DeveloperTools.h"
#include "platform/HostPage.h"
#include "platform/SandboxFailure.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <csignal>
#include <glib-unix.h>
#include <utility>

namespace platform {

namespace {

constexpr const char* kMessageHandler = "fretquill";

// Only the app's own files: no remote content, no plug-ins, no frames, no network from script.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self'; connect-src 'none'; object-src 'none'; frame-src 'none'; form-action 'none'; "
    "base-uri 'none'";

void finishNotFound(WebKitURISchemeRequest* request, const std::string& uri)
{
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void finishWith(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& contentType)
{
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The area a window may take on the monitor it will most likely open on. GTK 4 has no general
// work-area query; on X11 the window manager's work area (_NET_WORKAREA) of the primary monitor
// leaves out panels and docks, elsewhere the first monitor's whole geometry is the best there is.
std::optional<WindowSize> workArea(GdkDisplay* display)
{
    auto* first = static_cast<GdkMonitor*>(g_list_model_get_item(gdk_display_get_monitors(display), 0));
    if (first == nullptr)
        return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_geometry(first, &area);
    g_object_unref(first);
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        gdk_x11_monitor_get_workarea(gdk_x11_display_get_primary_monitor(display), &area);
#endif
    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;
    return WindowSize{area.width, area.height};
}

// A select box's list is a GTK popover over the page: drawn in the page's own colours, from the
// design tokens, whatever the desktop's theme. Without the tokens it keeps the desktop's look.
void colourPopovers(const AssetFileInterface& assets)
{
    const auto& tokens = assets.tokens();
    for (const char* name : {"--surface", "--text", "--accent", "--on-accent"}) {
        if (!tokens.contains(name))
            return;
    }
    const std::string css =
        assets.substituteTokens("popover > contents, popover treeview.view, popover listview, popover row"
                                " { background-color: var(--surface); color: var(--text); }"
                                " popover treeview.view:selected, popover row:selected"
                                " { background-color: var(--accent); color: var(--on-accent); }",
                                "popover colours");
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

} // namespace

MainWindow::MainWindow(AssetFileInterface& assets, dom::Log& log) : assets_(assets), log_(log) {}

MainWindow::~MainWindow()
{
    destroy();
}

bool MainWindow::create(const std::string& title, Hooks hooks, const WindowPlacement& placement,
                        const std::string& appId)
{
    hooks_ = std::move(hooks);
    // Before the display opens: GTK names the X11 class and the Wayland app id after it.
    if (!appId.empty())
        g_set_prgname(appId.c_str());
    if (!gtk_init_check()) {
        log_.Message(dom::Log::LT_ERROR, "Failed to open the display");
        return false;
    }
    colourPopovers(assets_);

    closeInspectorServers();
    explainSandboxFailures();
    webContext_ = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(webContext_, std::string(kAppScheme).c_str(), &onSchemeRequest,
                                           this, nullptr);
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler, nullptr);
    g_signal_connect(content, "script-message-received::fretquill", G_CALLBACK(onScriptMessage), this);

    webView_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_, "network-session",
                                     session, "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(session);
    if (webView_ != nullptr)
        g_object_ref_sink(webView_);
    if (webView_ == nullptr) {
        log_.Message(dom::Log::LT_ERROR, "Failed to create the web view");
        destroy();
        return false;
    }

    WebKitSettings* settings = webkit_web_view_get_settings(webView_);
    webkit_settings_set_enable_developer_extras(settings, kDeveloperTools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // The pages are flat documents that change a few small boxes at a time. Painting those on the
    // CPU costs far less than running the compositor, which without a GPU driver (software GL)
    // takes most of a core while a drill runs.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(webView_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(webView_, "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(webView_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);

    window_ = GTK_WINDOW(gtk_window_new());
    g_object_ref_sink(window_);
    shutGtkInspector(window_);
    gtk_window_set_title(window_, title.c_str());
    const WindowSize size =
        fittedWindowSize(placement.size.value_or(kDefaultWindowSize), workArea(gdk_display_get_default()));
    gtk_window_set_default_size(window_, size.width, size.height);
    gtk_widget_set_size_request(GTK_WIDGET(window_), kMinimumWindowSize.width, kMinimumWindowSize.height);
    if (placement.maximized)
        gtk_window_maximize(window_);
    if (!appId.empty())
        useIcon(appId);
    gtk_window_set_child(window_, GTK_WIDGET(webView_));
    g_signal_connect(window_, "close-request", G_CALLBACK(onCloseRequest), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(onScaleFactor), this);

    terminateSources_[0] = g_unix_signal_add(SIGINT, &onTerminate, this);
    terminateSources_[1] = g_unix_signal_add(SIGTERM, &onTerminate, this);

    webkit_web_view_load_uri(webView_, std::string(kHostPageUri).c_str());
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(webView_));
    return true;
}

void MainWindow::destroy()
{
    for (guint& source : terminateSources_) {
        if (source != 0)
            g_source_remove(source);
        source = 0;
    }
    if (webView_ != nullptr) {
        g_signal_handlers_disconnect_by_data(webView_, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(webView_), this);
    }
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_window_destroy(window_);
        g_object_unref(window_);
        window_ = nullptr;
    }
    if (webView_ != nullptr) {
        g_object_unref(webView_);
        webView_ = nullptr;
    }
    if (webContext_ != nullptr) {
        g_object_unref(webContext_);
        webContext_ = nullptr;
    }
    pageLoaded_ = false;
}

WindowPlacement MainWindow::placement() const
{
    if (window_ == nullptr)
        return {};
    // GTK keeps the default size at the size the user last gave the window when not maximised.
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    WindowPlacement placement;
    if (width > 0 && height > 0)
        placement.size = WindowSize{width, height};
    placement.maximized = gtk_window_is_maximized(window_);
    return placement;
}

void MainWindow::useIcon(const std::string& appId)
{
    // An installed copy finds the icon in the system's icon theme; a build or a copy in any other
    // place finds the same icons in its own folder.
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window_)));
    gtk_icon_theme_add_search_path(theme, (assets_.root() / "icons").c_str());
    gtk_window_set_default_icon_name(appId.c_str());
    gtk_window_set_icon_name(window_, appId.c_str());
}

float MainWindow::dpRatio() const
{
    return window_ != nullptr ? static_cast<float>(gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1.0f;
}

gboolean MainWindow::onCloseRequest(GtkWindow*, gpointer self)
{
    // The window stays until the shutdown steps destroy it; the loop sees the flag and ends.
    static_cast<MainWindow*>(self)->quit_ = true;
    return TRUE;
}

gboolean MainWindow::onTerminate(gpointer self)
{
    static_cast<MainWindow*>(self)->quit_ = true;
    return G_SOURCE_CONTINUE;
}

void MainWindow::onScaleFactor(GObject*, GParamSpec*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    if (window->hooks_.dpRatio)
        window->hooks_.dpRatio(window->dpRatio());
}

void MainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    if (event != WEBKIT_LOAD_FINISHED || window->pageLoaded_)
        return;
    window->pageLoaded_ = true;
    if (window->hooks_.pageLoaded)
        window->hooks_.pageLoaded();
}

void MainWindow::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self)
{
    // The page's state is gone with its process: load it again; the pageLoaded hook then
    // rebuilds it from the documents the app keeps.
    auto* window = static_cast<MainWindow*>(self);
    window->log_.Message(dom::Log::LT_ERROR, "The web page process ended (reason %d); reloading the page",
                         static_cast<int>(reason));
    window->pageLoaded_ = false;
    webkit_web_view_load_uri(view, std::string(kHostPageUri).c_str());
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Navigation: the host page once, nothing else (links to the web go through openExternal).
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool host = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
                      std::string_view(uri) == kHostPageUri;
    if (host) {
        webkit_policy_decision_use(decision);
    } else {
        static_cast<MainWindow*>(self)->log_.Message(dom::Log::LT_WARNING, "Refused navigation to '%s'",
                                                     uri != nullptr ? uri : "");
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean MainWindow::onContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer)
{
    return TRUE; // no browser menu (reload, back, inspect) in an app window
}

void MainWindow::onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    if (!jsc_value_is_string(value)) {
        window->log_.Message(dom::Log::LT_WARNING, "Dropped a page message that is not a text");
        return;
    }
    char* text = jsc_value_to_string(value);
    if (window->hooks_.pageMessage)
        window->hooks_.pageMessage(text);
    g_free(text);
}

void MainWindow::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self)
{
    static_cast<MainWindow*>(self)->serve(request);
}

void MainWindow::serve(WebKitURISchemeRequest* request)
{
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const auto parsed = parseAppRequest(uri);
    if (!parsed) {
        log_.Message(dom::Log::LT_WARNING, "Refused request '%s'", uri.c_str());
        finishNotFound(request, uri);
        return;
    }
    GBytes* bytes = nullptr;
    std::string name = parsed->path;
    if (parsed->kind == AppRequest::Kind::Asset) {
        if (auto content = assets_.readAll(parsed->path)) {
            auto* owned = new std::string(std::move(*content));
            bytes = g_bytes_new_with_free_func(
                owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
                owned);
        }
    } else {
        if (parsed->kind == AppRequest::Kind::HostPage)
            name = kHostPageFile;
        bytes = hostPageFile(name);
    }
    if (bytes == nullptr) {
        log_.Message(dom::Log::LT_WARNING, "No file for '%s'", uri.c_str());
        finishNotFound(request, uri);
        return;
    }
    finishWith(request, bytes, contentTypeFor(name));
    g_bytes_unref(bytes);
}

} // namespace platform

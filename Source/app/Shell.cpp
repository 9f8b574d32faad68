#include "app/Shell.h"

#include "core/AppCore.h"
#include "core/Version.h"
#include "dom/Context.h"
#include "platform/FontFaces.h"
#include "platform/OpenExternal.h"
#include "platform/Paths.h"
#include "settings/DetectionConfigFile.h"
#include "settings/WindowSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace app {

namespace {

constexpr const char* kTokensFile = "ui/tokens-dark.txt";
constexpr const char* kFontsFolder = "ui/fonts";

} // namespace

Shell::Shell(core::AppCore& core)
    : core_(core), assets_(platform::programFolder() / "Resources", log_), window_(assets_, log_),
      renderer_(log_),
      views_(
          &core, [this] { window_.requestQuit(); },
          ui::ViewServices{platform::programFolder(),
                           [](const std::string& target) { platform::openExternal(target); },
                           app::kWebsiteUrl, app::kDonateUrl, core.detectionConfigFile(),
                           settings::userDetectionConfigPath(),
                           [this](const std::string& name, ui::SaveFileChosen chosen) {
                               saveDialog_.ask(window_.window(), "Export CSV", name, std::move(chosen));
                           },
                           [this]() -> void* { return window_.window(); }}),
      schedule_(TickSchedule::Clock::now())
{
}

Shell::~Shell()
{
    // After run() the steps have already been carried out once, so shutdown() has to tolerate a
    // second call. This call also covers a shell that was never run.
    shutdown();
}

int Shell::run()
{
    if (!startup()) {
        shutdown();
        return 1;
    }
    runLoop();
    // Only a window the user saw and closed has a size worth keeping.
    settings::saveWindowPlacement(window_.placement());
    shutdown();
    return 0;
}

bool Shell::startup()
{
    platform::MainWindow::Hooks hooks;
    hooks.pageMessage = [this](std::string_view text) {
        if (context_)
            context_->handlePageMessage(text);
    };
    // The page script reports "ready" itself (the context then rebuilds the page); from here on
    // batches can be applied.
    hooks.pageLoaded = [this] { renderer_.attach(window_.webView()); };
    hooks.dpRatio = [this](float ratio) {
        if (context_)
            context_->SetDensityIndependentPixelRatio(ratio);
    };
    // Before the window: its popovers take their colours from the tokens.
    if (!assets_.loadTokens(kTokensFile))
        return false;
    if (!window_.create(kProductName, std::move(hooks), settings::loadWindowPlacement(), kAppId))
        return false;
    blockWatch_ = std::make_unique<BlockWatch>(core_.trainingEngine().blockWake(), g_main_context_default());

    context_ = std::make_unique<dom::Context>("main", assets_, renderer_, log_);
    if (!loadFonts())
        return false;
    context_->SetDensityIndependentPixelRatio(window_.dpRatio());
    views_.setContext(context_.get());

    views_.navigate(ui::ViewId::Start, {});
    views_.processPending();
    if (views_.currentPage() == nullptr)
        return false;
    showStartupMessages();
    redraw(TickSchedule::Clock::now());
    return true;
}

bool Shell::loadFonts()
{
    // One usable face is enough to start; unreadable files are logged and passed over.
    bool loaded = false;
    for (const auto& face : platform::listFontFaces(assets_.root(), kFontsFolder)) {
        const auto info = platform::readFontFace(assets_.root() / face.path, face.weight);
        if (!info) {
            log_.Message(dom::Log::LT_WARNING, "Could not read the font '%s'", face.path.c_str());
            continue;
        }
        // The |= calls LoadFontFace for every readable face, where a short-circuiting || would
        // stop registering after the first success.
        loaded |= context_->LoadFontFace(face.path, info->family, info->weight, info->style, face.fallback);
    }
    if (!loaded)
        log_.Message(dom::Log::LT_ERROR, "No fonts found in '%s'", (assets_.root() / kFontsFolder).c_str());
    return loaded;
}

void Shell::showStartupMessages()
{
    std::vector<std::string> messages = core_.takeStartupMessages();
    if (messages.empty())
        return;
    std::string text;
    for (const auto& message : messages)
        text += (text.empty() ? "" : "\n\n") + message;
    dom::Dictionary parameters;
    parameters["title"] = dom::Variant(std::string(kProductName));
    parameters["text"] = dom::Variant(text);
    // The advice to pick devices leads straight to the page where that is done.
    if (!core_.audioEngine().isStreamOpen()) {
        parameters["action_text"] = dom::Variant(std::string("Audio settings"));
        parameters["action_view"] = dom::Variant(static_cast<int>(ui::ViewId::AudioSettings));
    }
    views_.openDialog(ui::ViewId::Message, std::move(parameters), {});
    views_.processPending();
}

void Shell::runLoop()
{
    schedule_ = TickSchedule(TickSchedule::Clock::now());
    while (true) {
        const int wait_ms = views_.hasPending() ? 0 : schedule_.waitMs(TickSchedule::Clock::now());
        waitAndDispatch(wait_ms);
        if (window_.quitRequested())
            break;
        const auto passStarted = TickSchedule::Clock::now();
        hearBlocks();
        if (schedule_.due(passStarted)) {
            tick();
            schedule_.advance(TickSchedule::Clock::now());
        }
        views_.processPending();
        redraw(passStarted);
    }
}

void Shell::waitAndDispatch(int timeoutMs)
{
    // One iteration of GLib's default context by hand, so that the wait also ends at the tick
    // deadline: GTK input and WebKit's messages are dispatched here.
    GMainContext* context = g_main_context_default();
    // GLib lets only the thread that owns a context iterate it.
    if (!g_main_context_acquire(context))
        return;
    gint maxPriority = 0;
    g_main_context_prepare(context, &maxPriority);
    static thread_local std::vector<GPollFD> fds(16);
    gint glibTimeout = -1;
    gint count = 0;
    // The query returns how many descriptors it needs, even beyond the room given, so the array
    // grows and the query repeats until they fit.
    while ((count = g_main_context_query(context, maxPriority, &glibTimeout, fds.data(),
                                         static_cast<gint>(fds.size()))) > static_cast<gint>(fds.size()))
        fds.resize(static_cast<std::size_t>(count));
    // GLib's -1 means no deadline of its own. With 200 from GLib and 37 to the tick the wait is
    // 37; with -1 it is also 37.
    const gint timeout = glibTimeout < 0 ? timeoutMs : std::min(glibTimeout, timeoutMs);
    g_main_context_get_poll_func(context)(fds.data(), static_cast<guint>(count), timeout);
    if (g_main_context_check(context, maxPriority, fds.data(), count))
        g_main_context_dispatch(context);
    g_main_context_release(context);
}

void Shell::hearBlocks()
{
    // The engine raises its step at once, so a note named at the block is shown in this pass;
    // a view listening at the block (the tuner) reads it in this pass too.
    if (!blockWatch_ || !blockWatch_->takeArrived())
        return;
    core_.trainingEngine().hearBlocks();
    views_.hearBlocks();
}

void Shell::tick()
{
    // The engine judges first, so the views show this tick's judgement in this pass.
    core_.trainingEngine().tick();
    views_.tick();
}

void Shell::redraw(TickSchedule::Clock::time_point passStarted)
{
    // Nothing is sent before the host page can apply it; changes wait in the context.
    if (!context_ || !window_.pageLoaded())
        return;
    const std::int64_t sent = context_->Render();
    stateHook_.update(context_->pageReport(), window_.webView(), sent, passStarted);
}

void Shell::shutdown()
{
    blockWatch_.reset();
    saveDialog_.close();
    views_.shutdown();
    renderer_.attach(nullptr);
    context_.reset();
    window_.destroy();
}

} // namespace app

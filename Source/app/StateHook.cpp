#include "app/StateHook.h"

#include "dom/Context.h"
#include "dom/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace app {

namespace {

// Resolves once the next frame has been painted with the fonts and style sheets it uses, with
// the boxes of the visible elements (the documents live in shadow roots of their host elements).
// Faces load when a layout first needs them, and a document's linked sheets after its markup, so
// the frame comes first; a frame painted while either loaded is followed by another. A sheet
// that never loads is waited for one second at most.
constexpr const char* kPaintedScript = R"js(
const painted = () => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const roots = () => [document, ...Array.from(document.querySelectorAll('*'), (e) => e.shadowRoot).filter((r) => r)];
const loaded = (link) => new Promise(resolve => {
    link.addEventListener('load', resolve, {once: true});
    link.addEventListener('error', resolve, {once: true});
});
await painted();
const loadingSheets = roots().flatMap((root) => Array.from(root.querySelectorAll('link[rel="stylesheet"]')))
    .filter((link) => !link.sheet);
if (loadingSheets.length > 0 || document.fonts.status === 'loading') {
    await Promise.race([Promise.all(loadingSheets.map(loaded)), new Promise(resolve => setTimeout(resolve, 1000))]);
    await document.fonts.ready;
    await painted();
}
const paintedAt = performance.now();
const boxes = {};
const texts = {};
for (const root of roots()) {
    for (const element of root.querySelectorAll('[id]')) {
        const box = element.getBoundingClientRect();
        if (box.width > 0 && box.height > 0 && element.checkVisibility()) {
            boxes[element.id] = [Math.round(box.x), Math.round(box.y), Math.round(box.width), Math.round(box.height)];
            // Cut by code points: a cut inside a surrogate pair would make the report unreadable.
            texts[element.id] = Array.from(element.textContent.trim()).slice(0, 200).join('');
        }
    }
}
// The focus, down through the documents' shadow roots: the element's id and its document.
let focused = document.activeElement;
while (focused && focused.shadowRoot && focused.shadowRoot.activeElement) focused = focused.shadowRoot.activeElement;
const focusHost = focused ? focused.getRootNode().host : undefined;
const focus = focusHost && document.hasFocus() ? {id: focused.id, document: focusHost.dataset.src} : {id: '', document: ''};
// The documents shown, bottom first, as this very reading found them: the page's own report of
// them may come after a focus report made while the batch was applied.
const shown = Array.from(document.querySelectorAll('.fq-document')).filter((host) => !host.hidden)
    .sort((a, b) => Number(a.style.zIndex) - Number(b.style.zIndex)).map((host) => host.dataset.src);
return JSON.stringify({elements: boxes, texts: texts, focus: focus, shown: shown, sincePaintMs: performance.now() - paintedAt});
)js";

std::int64_t monotonicMs(std::chrono::steady_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

} // namespace

std::optional<nlohmann::json> readPaintedReport(std::string_view text)
{
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    if (!report.is_object())
        return std::nullopt;
    nlohmann::json read = nlohmann::json::object();
    for (const char* name : {"elements", "texts"}) {
        const auto member = report.find(name);
        if (member != report.end() && !member->is_object())
            return std::nullopt;
        read[name] = member != report.end() ? *member : nlohmann::json::object();
    }
    read["focus"] = {{"id", ""}, {"document", ""}};
    if (const auto focus = report.find("focus"); focus != report.end()) {
        if (!focus->is_object())
            return std::nullopt;
        for (const char* name : {"id", "document"}) {
            const auto member = focus->find(name);
            if (member == focus->end() || !member->is_string())
                return std::nullopt;
            read["focus"][name] = *member;
        }
    }
    if (const auto shown = report.find("shown"); shown != report.end()) {
        const auto isText = [](const nlohmann::json& src) { return src.is_string(); };
        if (!shown->is_array() || !std::all_of(shown->begin(), shown->end(), isText))
            return std::nullopt;
        read["shown"] = *shown;
    }
    // Reading hundreds of boxes takes a while on a big page; that is the hook's time, not the
    // program's, so the paint is dated back by it.
    const auto since = report.find("sincePaintMs");
    const bool sinceKnown = since != report.end() && since->is_number() && since->get<double>() >= 0.0;
    read["sincePaintMs"] = sinceKnown ? since->get<double>() : 0.0;
    return read;
}

StateHook::StateHook()
{
    if (const char* file = std::getenv("FRETQUILL_STATE_FILE")) {
        file_ = file;
        holdFile_ = file_ + ".hold";
    }
}

StateHook::~StateHook()
{
    if (cancellable_ != nullptr) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
}

void StateHook::update(const dom::PageReport& report, WebKitWebView* view, std::int64_t sentBatch,
                       std::chrono::steady_clock::time_point passStarted)
{
    if (file_.empty() || view == nullptr)
        return;
    if (sentBatch >= 0)
        passStartedMs_[sentBatch] = monotonicMs(passStarted);
    // Moving the focus sends no batch, but a test waits for where it went.
    if (report.appliedBatch == lastBatch_ && report.focusReports == lastFocusReports_)
        return;
    if (std::filesystem::exists(holdFile_)) {
        passStartedMs_.erase(passStartedMs_.begin(), passStartedMs_.lower_bound(report.appliedBatch));
        return;
    }
    lastFocusReports_ = report.focusReports;
    if (report.appliedBatch != lastBatch_) {
        // The oldest batch applied since the last report is what this report shows first.
        const auto oldest = passStartedMs_.upper_bound(lastBatch_);
        lastPassStartedMs_ =
            oldest != passStartedMs_.end() && oldest->first <= report.appliedBatch ? oldest->second : 0;
        lastBatch_ = report.appliedBatch;
        passStartedMs_.erase(passStartedMs_.begin(), passStartedMs_.upper_bound(lastBatch_));
    }
    ready_ = report.ready;
    shown_ = report.shownDocuments;
    if (cancellable_ == nullptr)
        cancellable_ = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(view, kPaintedScript, -1, nullptr, nullptr, nullptr,
                                                   cancellable_, &onPainted, this);
}

void StateHook::onPainted(GObject* view, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (error != nullptr) {
        // Cancelled means the hook is gone: self must not be touched. Any other failure leaves the
        // state file behind the page, which a test would read as a change that never came.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            dom::Log().Message(dom::Log::LT_WARNING, "The state hook could not read the painted page: %s",
                               error->message);
        g_error_free(error);
        return;
    }
    char* text = jsc_value_to_string(value);
    static_cast<StateHook*>(self)->write(text != nullptr ? text : "{}");
    g_free(text);
    g_object_unref(value);
}

void StateHook::write(const std::string& elementsJson)
{
    const auto page = readPaintedReport(elementsJson);
    if (!page) {
        dom::Log().Message(dom::Log::LT_WARNING,
                           "Dropped a painted report that is not an object of boxes and texts");
        return;
    }
    const nlohmann::json state{
        {"ready", ready_},
        {"appliedBatch", lastBatch_},
        {"shownDocuments", page->contains("shown") ? page->at("shown") : nlohmann::json(shown_)},
        {"painted", true},
        {"passStartedMonotonicMs", lastPassStartedMs_},
        {"paintedMonotonicMs", monotonicMs(std::chrono::steady_clock::now()) -
                                   std::llround(page->at("sincePaintMs").get<double>())},
        {"elements", page->at("elements")},
        {"texts", page->at("texts")},
        {"focus", page->at("focus")}};
    const std::string temporary = file_ + ".tmp";
    std::ofstream(temporary, std::ios::trunc) << state.dump() << '\n';
    std::rename(temporary.c_str(), file_.c_str());
}

} // namespace app

#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <webkit/webkit.h>

namespace dom {
struct PageReport;
}

namespace app {

// For end-to-end tests and the measuring script only: when FRETQUILL_STATE_FILE names a file,
// what the page reports is written there as JSON after the page has painted it, with the
// window-relative boxes of the visible elements that carry an id and when the main-loop pass
// that produced the batch began. While a file of the same name plus ".hold" exists nothing is
// reported, so a measurement can leave out the hook's own work. Without the variable it does
// nothing.
class StateHook {
public:
    StateHook();
    ~StateHook();
    StateHook(const StateHook&) = delete;
    StateHook& operator=(const StateHook&) = delete;

    bool enabled() const { return !file_.empty(); }

    // Call after each flush with the batch it sent (-1 for none) and when its main-loop pass
    // began; reports only when the page applied a new batch or moved the focus.
    void update(const dom::PageReport& report, WebKitWebView* view, std::int64_t sentBatch,
                std::chrono::steady_clock::time_point passStarted);

private:
    static void onPainted(GObject* view, GAsyncResult* result, gpointer self);
    void write(const std::string& elementsJson);

    std::string file_;
    std::string holdFile_;
    std::map<std::int64_t, std::int64_t> passStartedMs_; // by batch, until the page applied it
    std::int64_t lastBatch_ = -2;
    std::int64_t lastPassStartedMs_ = 0;
    std::uint64_t lastFocusReports_ = 0;
    bool ready_ = false;
    std::vector<std::string> shown_;
    GCancellable* cancellable_ = nullptr;
};

// The boxes and texts the page reports once it has painted, as {"elements": {...}, "texts":
// {...}, "focus": {"id", "document"} of the focused element (empty strings for none), "shown": the
// documents shown, bottom first (kept only when the page sent them), "sincePaintMs": how long
// reading them took after the paint}; none for anything else (broken JSON, another type, a
// lone surrogate in a text), so a broken report is dropped rather than written.
std::optional<nlohmann::json> readPaintedReport(std::string_view text);

} // namespace app

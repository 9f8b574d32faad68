#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace dom {
struct PageReport;
}

namespace app {

// For end-to-end tests and the measuring script only: when FRETQUILL_STATE_FILE names a file,
// what the page reports is written there as JSON after the page has painted it, with the
// window-relative boxes of the visible elements that carry an id. Without the variable it
// does nothing.
class StateHook {
public:
    StateHook();
    ~StateHook();
    StateHook(const StateHook&) = delete;
    StateHook& operator=(const StateHook&) = delete;

    bool enabled() const { return !file_.empty(); }

    // Call after each flush; acts only when the page applied a new batch.
    void update(const dom::PageReport& report, WebKitWebView* view);

private:
    static void onPainted(GObject* view, GAsyncResult* result, gpointer self);
    void write(const std::string& elementsJson);

    std::string file_;
    std::int64_t lastBatch_ = -2;
    bool ready_ = false;
    std::vector<std::string> shown_;
    GCancellable* cancellable_ = nullptr;
};

} // namespace app

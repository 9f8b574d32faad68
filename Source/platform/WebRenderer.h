#pragma once

#include "dom/Renderer.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

namespace dom {
class Log;
}

namespace platform {

// Hands each mutation batch to the page script in the web view
// (window.fretquill.applyBatch). Batches sent while no view is attached are dropped; the shell
// only flushes once the host page has loaded.
class WebRenderer : public dom::Renderer {
public:
    explicit WebRenderer(dom::Log& log);
    ~WebRenderer() override;
    WebRenderer(const WebRenderer&) = delete;
    WebRenderer& operator=(const WebRenderer&) = delete;

    // null detaches; batches still in flight are then cancelled.
    void attach(WebKitWebView* view);

    void applyBatch(const nlohmann::json& batch) override;

    // The script that applies a batch: JSON is valid JavaScript, and invalid UTF-8 in texts
    // is replaced rather than sent broken.
    static std::string batchScript(const nlohmann::json& batch);

private:
    static void onEvaluated(GObject* view, GAsyncResult* result, gpointer self);

    dom::Log& log_;
    WebKitWebView* view_ = nullptr;
    GCancellable* cancellable_ = nullptr;
};

} // namespace platform

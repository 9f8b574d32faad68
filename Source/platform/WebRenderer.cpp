/*
 * Wraps each batch in a script call and evaluates it asynchronously in the attached view. All
 * evaluations begun during one attachment share a cancellable, so attach can end them together
 * before it switches views, and the destructor does so by attaching null. Outcomes arrive in
 * onEvaluated, which logs failures other than cancellations.
 */
#include "platform/WebRenderer.h"

#include "dom/Log.h"

namespace platform {

WebRenderer::WebRenderer(dom::Log& log) : log_(log) {}

WebRenderer::~WebRenderer()
{
    attach(nullptr);
}

void WebRenderer::attach(WebKitWebView* view)
{
    // The cancellable is replaced, not reused: once cancelled, it would make later evaluations
    // fail at once.
    if (cancellable_ != nullptr) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
        cancellable_ = nullptr;
    }
    view_ = view;
    if (view_ != nullptr)
        cancellable_ = g_cancellable_new();
}

std::string WebRenderer::batchScript(const nlohmann::json& batch)
{
    // The trailing undefined becomes the script's result, so whatever the page's applyBatch
    // returns need not be converted.
    return "window.fretquill.applyBatch(" +
           batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");undefined";
}

void WebRenderer::applyBatch(const nlohmann::json& batch)
{
    if (view_ == nullptr) {
        log_.Message(dom::Log::LT_WARNING, "Dropped a batch: the page is not attached");
        return;
    }
    const std::string script = batchScript(batch);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, cancellable_, &onEvaluated, this);
}

void WebRenderer::onEvaluated(GObject* view, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr)
        g_object_unref(value);
    if (error == nullptr)
        return;
    // A cancelled call may arrive after the renderer is gone: self is touched only otherwise.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        static_cast<WebRenderer*>(self)->log_.Message(dom::Log::LT_ERROR,
                                                      "The page failed to apply a batch: %s", error->message);
    g_error_free(error);
}

} // namespace platform

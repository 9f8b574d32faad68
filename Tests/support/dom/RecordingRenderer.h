#pragma once

#include "dom/Renderer.h"
#include "support/dom/PageMirror.h"

#include <vector>

namespace dom {

// The renderer for tests: keeps every batch and applies it to a PageMirror, a plain model of
// what the page would show, so a test can read back classes, text and form state as the page
// has them.
class RecordingRenderer : public Renderer {
public:
    void applyBatch(const nlohmann::json& batch) override;

    const std::vector<nlohmann::json>& batches() const { return batches_; }
    void clear() { batches_.clear(); }
    const PageMirror& page() const { return page_; }
    // For tests that act as the user on the page (see PageMirror::userInput).
    PageMirror& page() { return page_; }

private:
    std::vector<nlohmann::json> batches_;
    PageMirror page_;
};

} // namespace dom

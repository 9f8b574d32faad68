#pragma once

#include <nlohmann/json.hpp>

namespace dom {

// Receives the one mutation batch the context produces per flush (see Context::Render, and
// dom/page/batch-ops.txt for its operations). platform::WebRenderer hands it to the page;
// dom::RecordingRenderer keeps it for tests.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void applyBatch(const nlohmann::json& batch) = 0;
};

} // namespace dom

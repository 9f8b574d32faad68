/*
 * Stores each batch, then applies it to the mirrored page.
 */
#include "support/dom/RecordingRenderer.h"

namespace dom {

void RecordingRenderer::applyBatch(const nlohmann::json& batch)
{
    batches_.push_back(batch);
    page_.apply(batch);
}

} // namespace dom

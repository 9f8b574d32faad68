#pragma once

#include <nlohmann/json.hpp>

namespace dom {

class Context;
class Element;

// Turns what changed in a context's documents into one batch for the page:
//   {"seq": N, "ops": [op, ...]}
// Its ops, applied in order, and their fields: dom/page/batch-ops.txt (bridge.js applies them).
// A node is {"n":n,"text":"..."} (text) or {"n":n,"tag":"div","attrs":{...},"kids":[...]}
// plus the element's form state fields. Attributes reaching the page never include event
// handlers (on*) or binding attributes; src/href become app URLs or are dropped; lengths in dp
// become px. Internal flags travel as attributes: data-fq-hidden (data-if false),
// data-fq-invisible (data-visible false), data-fq-wheel (C++ handles the wheel there).
class DocumentSync {
public:
    // Null when nothing changed since the last batch.
    static nlohmann::json buildBatch(Context& context);
    // A node and its subtree in the batch format. consume marks them as sent (clearing their
    // pending changes); without it the tree is only described (tests compare it with the page).
    static nlohmann::json describe(Element& element, bool consume);
};

} // namespace dom

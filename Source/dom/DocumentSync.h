#pragma once

#include <nlohmann/json.hpp>

namespace dom {

class Context;
class Element;

// Turns what changed in a context's documents into one batch for the page:
//   {"seq": N, "ops": [op, ...]}
// Ops, applied in order (dom/page/bridge.js is the reference reader):
//   {"op":"reset"}                                  drop every document and font face
//   {"op":"font","family","url","weight","style","fallback"}
//   {"op":"create","doc":n,"src","title","sheets":[url],"styles":[css],"root":node}
//   {"op":"close","doc":n}
//   {"op":"children","n":n,"kids":[node]}            replace an element's children
//   {"op":"class","n":n,"value":"a b"}               the whole class list
//   {"op":"attr","n":n,"name":"x","value":"v"|null}  set or remove one attribute
//   {"op":"style","n":n,"value":"width: 84px"}       the whole inline style
//   {"op":"text","n":n,"value":"..."}                a text node's text
//   {"op":"state","n":n,"checked"|"value"|"selection": ...}  form control state
//   {"op":"documents","shown":[n bottom..top],"inert":[n]}  visibility, stacking, modality
//   {"op":"scroll","n":n,"left":x,"top":y}
//   {"op":"focus","n":n}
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

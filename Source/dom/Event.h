#pragma once

#include "dom/Variant.h"

#include <string>

namespace dom {

class Element;

enum class EventPhase { None, Capture, Target, Bubble };

// One event on its way through the tree: the target first, then each ancestor up to the
// document (bubble phase). Types in use: "click", "change", "keydown", "mousescroll", "scroll",
// "focus". Parameters by event type:
//   click:        "button" (int), "shift_key", "ctrl_key", "alt_key", "meta_key" (bool)
//   keydown:      "key_identifier" (int, dom::Input::KeyIdentifier) and the four modifier keys
//   mousescroll:  "wheel_delta_x", "wheel_delta_y" (double; in lines, positive = right/down)
//                 and the four modifier keys
//   change:       "value" (string; for a select the selected option's value, for an input its
//                 value), plus for checkboxes and radios "checked" (bool)
//   scroll:       "scroll_left", "scroll_top" (double, CSS px)
class Event {
public:
    Event(std::string type, Element* target, Dictionary parameters, bool interruptible);

    const std::string& GetType() const { return type_; }
    // The element the event was dispatched to.
    Element* GetTargetElement() const { return target_; }
    // The element whose listeners are running now.
    Element* GetCurrentElement() const { return current_; }
    EventPhase GetPhase() const { return phase_; }

    const Dictionary& GetParameters() const { return parameters_; }
    template <typename T> T GetParameter(const std::string& name, T defaultValue) const
    {
        auto it = parameters_.find(name);
        return it == parameters_.end() ? defaultValue : it->second.Get<T>(defaultValue);
    }

    bool IsInterruptible() const { return interruptible_; }
    bool IsPropagating() const { return propagating_; }
    // Stops after the listeners of the current element (only when interruptible).
    void StopPropagation();
    // Stops at once, skipping the remaining listeners of the current element too.
    void StopImmediatePropagation();
    bool IsImmediatePropagating() const { return immediatePropagating_; }

    // Used by the dispatcher.
    void setCurrent(Element* element, EventPhase phase);

private:
    std::string type_;
    Element* target_;
    Element* current_ = nullptr;
    EventPhase phase_ = EventPhase::None;
    Dictionary parameters_;
    bool interruptible_;
    bool propagating_ = true;
    bool immediatePropagating_ = true;
};

} // namespace dom

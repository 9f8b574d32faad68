#pragma once

namespace dom {

class Element;
class Event;

// Receives events attached with Element::AddEventListener.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    // Called when the listener is attached to an element, and when it is removed from it or
    // the element is destroyed while the listener is still attached.
    virtual void OnAttach(Element*) {}
    virtual void OnDetach(Element*) {}
};

} // namespace dom

/*
 * Holds the propagation state of one event: the stop calls only clear flags for the dispatcher to
 * read, and do nothing when the event isn't interruptible.
 */
#include "dom/Event.h"

namespace dom {

Event::Event(std::string type, Element* target, Dictionary parameters, bool interruptible)
    : type_(std::move(type)), target_(target), parameters_(std::move(parameters)),
      interruptible_(interruptible)
{
}

void Event::StopPropagation()
{
    if (interruptible_)
        propagating_ = false;
}

void Event::StopImmediatePropagation()
{
    if (interruptible_) {
        // Stopping at once also implies stopping the way to further elements.
        propagating_ = false;
        immediatePropagating_ = false;
    }
}

void Event::setCurrent(Element* element, EventPhase phase)
{
    current_ = element;
    phase_ = phase;
}

} // namespace dom

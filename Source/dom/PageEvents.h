#pragma once

#include <string_view>

namespace dom {

class Context;

// Reads one message of the page and turns it into state updates and events. Messages (JSON):
//   {"type":"ready"}                                   the host page (re)loaded: resend all
//   {"type":"applied","seq":N,"shown":["ui/x.rml"]}   a batch was applied
//   {"type":"click","n":N,"button":0,"shift":b,"ctrl":b,"alt":b,"meta":b}
//   {"type":"change","n":N,"index":i}                  a select's new selection
//   {"type":"change","n":N,"checked":b}                a checkbox or radio
//   {"type":"change","n":N,"value":"..."}              any other input
//   {"type":"keydown","n":N?,"key":"Escape","code":"Escape", modifiers as for click}
//   {"type":"wheel","n":N,"dx":x,"dy":y, modifiers}   deltas in lines
//   {"type":"scroll","n":N,"left":x,"top":y}          the element's scroll offsets (px)
//   {"type":"focus","n":N}                             the element took the keyboard focus
// Anything else, an unknown or hidden element, an element under a modal document, or a field
// of the wrong type is logged and dropped.
class PageEvents {
public:
    static bool handle(Context& context, std::string_view json);
};

} // namespace dom

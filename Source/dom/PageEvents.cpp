/*
 * Checks a JSON message from the page and applies it to the context. "ready" and "applied" only
 * concern the page report and resending; the other types first resolve a target element, which
 * must belong to a document that accepts input. Each branch then validates its fields before it
 * changes state or dispatches an event, so a dropped message leaves elements untouched. A false
 * result has been logged as a warning.
 */
#include "dom/PageEvents.h"

#include "dom/Context.h"
#include "dom/ElementFormControlInput.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Input.h"
#include "dom/Log.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace dom {
namespace {

// Checked before parsing, so an oversized message costs no JSON work.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// Wheel deltas beyond this many lines are clamped (a flood of scrolling, not a gesture).
constexpr double kMaxWheelLines = 100.0;

using json = nlohmann::json;

// An absent field succeeds and leaves out alone, so the caller's initial value is the default. A
// field that is present with another type, null included, fails.
bool optionalBool(const json& message, const char* name, bool& out)
{
    auto it = message.find(name);
    if (it == message.end())
        return true;
    if (!it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

// Unlike optionalBool, a missing field fails here. Integers are accepted as well as fractions. Use
// out only after a true result, since it is written before the finite check.
bool number(const json& message, const char* name, double& out)
{
    auto it = message.find(name);
    if (it == message.end() || !it->is_number())
        return false;
    out = it->get<double>();
    return std::isfinite(out);
}

// Modifiers the page leaves out are reported as false. The parameters are filled only once all
// four have passed.
bool modifiers(const json& message, Dictionary& parameters)
{
    bool shift = false, ctrl = false, alt = false, meta = false;
    if (!optionalBool(message, "shift", shift) || !optionalBool(message, "ctrl", ctrl) ||
        !optionalBool(message, "alt", alt) || !optionalBool(message, "meta", meta))
        return false;
    parameters["shift_key"] = shift;
    parameters["ctrl_key"] = ctrl;
    parameters["alt_key"] = alt;
    parameters["meta_key"] = meta;
    return true;
}

} // namespace

bool PageEvents::handle(Context& context, std::string_view text)
{
    Log& log = context.log();
    // Logs at most the first 200 bytes of the message, and returns false so that a check can end
    // with a single return statement.
    auto drop = [&](const char* why) {
        std::string excerpt(text.substr(0, 200));
        log.Message(Log::LT_WARNING, "Dropped page message (%s): %s", why, excerpt.c_str());
        return false;
    };
    if (text.size() > kMaxMessageBytes)
        return drop("too long");
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test catches.
    json message = json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return drop("not a JSON object");
    auto typeIt = message.find("type");
    if (typeIt == message.end() || !typeIt->is_string())
        return drop("no type");
    std::string type = typeIt->get<std::string>();

    // Handled before the element lookup because it names no element. The report starts afresh, so
    // batch numbers and focus counts from the earlier page do not carry over, and then everything
    // is sent again.
    if (type == "ready") {
        context.pageReport_ = PageReport{};
        context.pageReport_.ready = true;
        context.resync();
        return true;
    }
    if (type == "applied") {
        auto seq = message.find("seq");
        auto shown = message.find("shown");
        if (seq == message.end() || !seq->is_number_integer() || shown == message.end() || !shown->is_array())
            return drop("bad applied report");
        // Collected in a local list first, so a bad entry halfway through leaves the previous
        // report as it was.
        std::vector<std::string> documents;
        for (const auto& entry : *shown) {
            if (!entry.is_string())
                return drop("bad applied report");
            documents.push_back(entry.get<std::string>());
        }
        context.pageReport_.appliedBatch = seq->get<std::int64_t>();
        context.pageReport_.shownDocuments = std::move(documents);
        return true;
    }

    Element* target = nullptr;
    auto uidIt = message.find("n");
    if (uidIt != message.end()) {
        // Negative and fractional numbers fail the unsigned test. The range is checked before
        // narrowing, as 4294967296 would otherwise turn into element 0.
        if (!uidIt->is_number_unsigned() || uidIt->get<std::uint64_t>() > UINT32_MAX)
            return drop("bad element number");
        target = context.elementByUid(uidIt->get<std::uint32_t>());
        if (!target)
            return drop("unknown element");
    } else if (type == "keydown") {
        // No focused element on the page: the key goes to the focus, else the topmost document.
        target = context.GetFocusElement();
        // The focused element gets the key only while it is visible and its document accepts
        // input. Otherwise the last entry of shownOrder_ takes it; if that list is empty, the
        // target stays as it was and the checks below decide.
        if ((!target || !target->IsVisible() || !context.acceptsInput(target->GetOwnerDocument())) &&
            !context.shownOrder_.empty())
            target = context.elementByUid(context.shownOrder_.back());
        if (!target)
            return drop("no document to receive the key");
    } else {
        return drop("no element");
    }
    // Applies to the fallback target of a key press as well as to elements the page named.
    if (!context.acceptsInput(target->GetOwnerDocument()))
        return drop("element of a hidden or blocked document");

    Dictionary parameters;
    if (type == "click") {
        double button = 0;
        // A missing button means 0. The range is tested before the cast to int below, which drops
        // any fraction.
        if (message.contains("button") && (!number(message, "button", button) || button < 0 || button > 16))
            return drop("bad button");
        if (!modifiers(message, parameters))
            return drop("bad modifier keys");
        parameters["button"] = static_cast<int>(button);
        target->DispatchEvent("click", parameters);
        return true;
    }
    if (type == "keydown") {
        auto key = message.find("key");
        auto code = message.find("code");
        if (key == message.end() || !key->is_string() || (code != message.end() && !code->is_string()))
            return drop("bad key");
        if (!modifiers(message, parameters))
            return drop("bad modifier keys");
        bool repeat = false;
        if (!optionalBool(message, "repeat", repeat))
            return drop("bad repeat flag");
        parameters["repeat"] = repeat;
        // The code is optional. Without it keyFromPage has only the key name to go by, so "Escape"
        // is still recognized but "5" becomes KI_UNKNOWN.
        std::string codeText = code == message.end() ? std::string() : code->get<std::string>();
        parameters["key_identifier"] =
            static_cast<int>(Input::keyFromPage(key->get<std::string>(), codeText));
        target->DispatchEvent("keydown", parameters);
        return true;
    }
    if (type == "wheel") {
        double dx = 0, dy = 0;
        if (!number(message, "dx", dx) || !number(message, "dy", dy))
            return drop("bad wheel deltas");
        if (!modifiers(message, parameters))
            return drop("bad modifier keys");
        // With a limit of 100, a delta of 250 becomes 100 and -250 becomes -100.
        parameters["wheel_delta_x"] = std::clamp(dx, -kMaxWheelLines, kMaxWheelLines);
        parameters["wheel_delta_y"] = std::clamp(dy, -kMaxWheelLines, kMaxWheelLines);
        target->DispatchEvent("mousescroll", parameters);
        return true;
    }
    if (type == "scroll") {
        double left = 0, top = 0;
        if (!number(message, "left", left) || !number(message, "top", top))
            return drop("bad scroll offsets");
        // The offsets are stored first and then read back, so the event carries what the element
        // now holds rather than the numbers the page sent.
        target->setScroll(static_cast<float>(left), static_cast<float>(top), false);
        parameters["scroll_left"] = static_cast<double>(target->GetScrollLeft());
        parameters["scroll_top"] = static_cast<double>(target->GetScrollTop());
        target->DispatchEvent("scroll", parameters, false);
        return true;
    }
    if (type == "focus") {
        if (target->IsTextNode())
            return drop("text cannot take focus");
        // Focus is recorded as a uid in both the context and the owning document. No event is
        // dispatched from here, and the counter rises even when the same element is reported
        // again.
        context.focus_ = target->uid();
        ++context.pageReport_.focusReports;
        if (target->GetOwnerDocument())
            target->GetOwnerDocument()->lastFocus_ = target->uid();
        return true;
    }
    if (type == "change") {
        // Each kind of control reads its own field: a select "index", a checkable input "checked",
        // other inputs "value".
        if (auto* select = dynamic_cast<ElementFormControlSelect*>(target)) {
            auto index = message.find("index");
            if (index == message.end() || !index->is_number_integer())
                return drop("bad selection");
            std::int64_t wanted = index->get<std::int64_t>();
            // -1 is accepted as well as the option positions: with three options, -1 to 2 pass and
            // 3 is dropped.
            if (wanted < -1 || wanted >= select->GetNumOptions())
                return drop("selection out of range");
            // The change is applied before it is announced, because the event's value is read back
            // from the control and must be the new one. The input branches below keep the same
            // order.
            target->applyPageChange({{"index", Variant(wanted)}});
            select->dispatchChange({{"value", Variant(select->GetValue())}});
            return true;
        }
        if (auto* input = dynamic_cast<ElementFormControlInput*>(target)) {
            if (input->IsCheckable()) {
                auto checked = message.find("checked");
                if (checked == message.end() || !checked->is_boolean())
                    return drop("bad checked state");
                target->applyPageChange({{"checked", Variant(checked->get<bool>())}});
                // Both are sent because the value alone does not tell whether the control is now
                // checked.
                input->dispatchChange(
                    {{"value", Variant(input->GetValue())}, {"checked", Variant(input->IsChecked())}});
                return true;
            }
            auto value = message.find("value");
            if (value == message.end() || !value->is_string())
                return drop("bad value");
            target->applyPageChange({{"value", Variant(value->get<std::string>())}});
            input->dispatchChange({{"value", Variant(input->GetValue())}});
            return true;
        }
        return drop("change on an element that is no form control");
    }
    return drop("unknown type");
}

} // namespace dom

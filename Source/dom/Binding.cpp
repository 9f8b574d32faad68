/*
 * Compiles markup attributes and "{{...}}" text into bindings, then carries values between a data
 * model and an element. fromAttribute() and fromText() parse the expressions once and collect the
 * variable names they read; dependsOnDirty() uses those names to decide whether apply() must
 * evaluate again. apply() moves values from model to element, and writeBack() moves a control's
 * state the other way for the two-way kinds. Event bindings stand apart: they register a listener
 * on the element when compiled, and the other methods do nothing for them.
 */
#include "dom/Binding.h"

#include "dom/Context.h"
#include "dom/DataModel.h"
#include "dom/Element.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlInput.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Event.h"
#include "dom/Log.h"

namespace dom {
namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    // The strict comparison refuses a bare prefix: "data-class-" with no name after it is not a
    // binding.
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Calls the model's callback named by a data-event attribute when the event reaches the element.
class Binding::EventForwarder : public EventListener {
public:
    explicit EventForwarder(std::unique_ptr<EventCall> call) : call_(std::move(call)) {}

    void ProcessEvent(Event& event) override
    {
        Element* element = event.GetCurrentElement();
        // The model is looked up at each event instead of being stored, so an element whose
        // document has no model ignores the event.
        DataModel* model =
            element && element->GetOwnerDocument() ? element->GetOwnerDocument()->dataModel() : nullptr;
        if (!model)
            return;
        const DataEventFunc* callback = model->eventCallback(call_->name());
        if (!callback) {
            element->GetContext()->log().Message(Log::LT_WARNING,
                                                 "Data model '%s' has no event callback '%s'",
                                                 model->name().c_str(), call_->name().c_str());
            return;
        }
        VariantList arguments = call_->arguments(*model);
        DataEventFunc keep = *callback; // the callback may replace the model's bindings
        keep(DataModelHandle(model), event, arguments);
    }

private:
    std::unique_ptr<EventCall> call_;
};

// Defined here because destroying forwarder_ needs the complete EventForwarder type, which the
// header only declares.
Binding::~Binding() = default;

bool Binding::isBindingAttribute(const std::string& name)
{
    return name == "data-model" || name == "data-if" || name == "data-visible" || name == "data-value" ||
           name == "data-checked" || startsWith(name, "data-class-") || startsWith(name, "data-attr-") ||
           startsWith(name, "data-style-") || startsWith(name, "data-event-");
}

std::unique_ptr<Binding> Binding::fromAttribute(Element& element, const std::string& name,
                                                const std::string& value, std::string& error)
{
    std::unique_ptr<Binding> binding(new Binding());
    auto suffix = [&](std::string_view prefix) { return name.substr(prefix.size()); };
    if (startsWith(name, "data-event-")) {
        auto call = EventCall::parse(value, error);
        if (!call)
            return nullptr;
        binding->kind_ = Kind::Event;
        binding->parameter_ = suffix("data-event-");
        binding->forwarder_ = std::make_unique<EventForwarder>(std::move(call));
        // The element gets a raw pointer while the binding owns the forwarder, so the binding must
        // live for as long as the element can send it events.
        element.AddEventListener(binding->parameter_, binding->forwarder_.get());
        // Nothing needs a first apply(), since the listener does all the work of this kind.
        binding->fresh = false;
        return binding;
    }
    if (name == "data-if")
        binding->kind_ = Kind::If;
    else if (name == "data-visible")
        binding->kind_ = Kind::Visible;
    else if (name == "data-value")
        binding->kind_ = Kind::Value;
    else if (name == "data-checked")
        binding->kind_ = Kind::Checked;
    else if (startsWith(name, "data-class-")) {
        binding->kind_ = Kind::Class;
        binding->parameter_ = suffix("data-class-");
    } else if (startsWith(name, "data-attr-")) {
        binding->kind_ = Kind::Attribute;
        binding->parameter_ = suffix("data-attr-");
    } else if (startsWith(name, "data-style-")) {
        binding->kind_ = Kind::Style;
        binding->parameter_ = suffix("data-style-");
    } else {
        // data-model also ends here, although isBindingAttribute() accepts it. error is left as it
        // was passed in, which tells this null from a parse failure.
        return nullptr;
    }
    binding->expression_ = Expression::parse(value, error);
    if (!binding->expression_)
        return nullptr;
    binding->names_ = binding->expression_->names();
    if (binding->kind_ == Kind::Value || binding->kind_ == Kind::Checked) {
        // writeBack() needs exactly one target, so an expression that names no variable or several
        // is refused. The single name then goes into parameter_, where writeBack() finds it.
        if (binding->names_.size() != 1) {
            error = "a two-way binding needs one variable name";
            return nullptr;
        }
        binding->parameter_ = *binding->names_.begin();
    }
    return binding;
}

// Splits the text into literals and expressions that alternate, starting and ending with a
// literal, which may be empty. literals_ is therefore one longer than expressions_, and apply()
// relies on this when it reads literals_[i + 1]. "Hi {{n}}!" gives the literals "Hi " and "!"
// around n.
std::unique_ptr<Binding> Binding::fromText(const std::string& text, std::string& error)
{
    if (text.find("{{") == std::string::npos)
        return nullptr;
    std::unique_ptr<Binding> binding(new Binding());
    binding->kind_ = Kind::Text;
    std::string literal;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find("{{", pos);
        std::size_t close = open == std::string::npos ? open : text.find("}}", open + 2);
        // A "{{" that is never closed is kept as plain text together with everything after it. If
        // it is the only one, the binding has one literal and no expressions.
        if (close == std::string::npos) {
            literal += text.substr(pos);
            break;
        }
        literal += text.substr(pos, open - pos);
        // In "Hi {{n}}!" open is 3 and close is 6, so one character is taken from position 5 and
        // the scan goes on at 8.
        auto expression = Expression::parse(std::string_view(text).substr(open + 2, close - open - 2), error);
        if (!expression)
            return nullptr;
        binding->names_.insert(expression->names().begin(), expression->names().end());
        binding->literals_.push_back(std::move(literal));
        // A moved-from string has an unspecified value, so it is emptied before the next part is
        // added.
        literal.clear();
        binding->expressions_.push_back(std::move(expression));
        pos = close + 2;
    }
    binding->literals_.push_back(std::move(literal));
    return binding;
}

bool Binding::dependsOnDirty(const DataModel& model) const
{
    if (kind_ == Kind::Event)
        return false;
    // A binding that reads no variables is never dirty; it is applied only through its fresh flag.
    for (const auto& name : names_)
        if (model.isDirty(name))
            return true;
    return false;
}

void Binding::apply(Element& element, const DataModel& model) const
{
    if (kind_ == Kind::Event)
        return;
    if (kind_ == Kind::Text) {
        std::string text = literals_[0];
        for (std::size_t i = 0; i < expressions_.size(); ++i) {
            Variant value = expressions_[i]->evaluate(model);
            // Bools are spelled out here and not left to Variant's own text conversion.
            if (value.GetType() == Variant::Type::Bool)
                text += value.Get<bool>() ? "true" : "false";
            else
                text += value.Get<std::string>();
            text += literals_[i + 1];
        }
        element.SetText(text);
        return;
    }
    Variant value = expression_->evaluate(model);
    switch (kind_) {
    case Kind::If:
        // The flag means hidden, the opposite of the expression's truth, so equal values show that
        // it is out of date. Hidden with a true expression flips to shown; an unchanged result
        // leaves the element clean, so no needless update is marked.
        if (element.hiddenByIf_ == Expression::truthy(value)) {
            element.hiddenByIf_ = !element.hiddenByIf_;
            element.markDirty(Element::DirtyFlags);
        }
        break;
    case Kind::Visible:
        if (element.hiddenByVisible_ == Expression::truthy(value)) {
            element.hiddenByVisible_ = !element.hiddenByVisible_;
            element.markDirty(Element::DirtyFlags);
        }
        break;
    case Kind::Class:
        element.SetClass(parameter_, Expression::truthy(value));
        break;
    case Kind::Attribute:
        element.SetAttribute(parameter_, value.Get<std::string>());
        break;
    case Kind::Style:
        element.SetProperty(parameter_, value.Get<std::string>());
        break;
    case Kind::Value:
        if (auto* select = dynamic_cast<ElementFormControlSelect*>(&element)) {
            std::string wanted = value.Get<std::string>();
            // The search goes on after a match, so of several options with the same value the last
            // is chosen. Without a match the selection stays as it was.
            for (int i = 0; i < select->GetNumOptions(); ++i)
                if (select->GetOption(i)->GetAttribute("value", "") == wanted)
                    select->setSelectionQuietly(i);
        } else if (auto* input = dynamic_cast<ElementFormControlInput*>(&element)) {
            input->setValueQuietly(value.Get<std::string>());
        }
        break;
    case Kind::Checked:
        if (auto* input = dynamic_cast<ElementFormControlInput*>(&element)) {
            // Radios compare the variable with their own value, so several radios can share one
            // variable and only those whose value matches are checked.
            if (input->GetType() == "radio")
                input->setCheckedQuietly(value.Get<std::string>() == input->GetValue());
            else
                input->setCheckedQuietly(Expression::truthy(value));
        }
        break;
    default:
        break;
    }
}

void Binding::writeBack(const Element& element, DataModel& model) const
{
    if (kind_ == Kind::Value) {
        if (auto* select = dynamic_cast<const ElementFormControlSelect*>(&element))
            model.set(parameter_, Variant(select->GetValue()));
        else if (auto* input = dynamic_cast<const ElementFormControlInput*>(&element))
            model.set(parameter_, Variant(input->GetValue()));
    } else if (kind_ == Kind::Checked) {
        if (auto* input = dynamic_cast<const ElementFormControlInput*>(&element)) {
            // An unchecked radio writes nothing. Otherwise the one losing its check could
            // overwrite the value that the newly checked one puts into the shared variable.
            if (input->GetType() != "radio")
                model.set(parameter_, Variant(input->IsChecked()));
            else if (input->IsChecked())
                model.set(parameter_, Variant(input->GetValue()));
        }
    }
}

} // namespace dom

/*
 * Implements the nodes of the document tree, their change tracking and their event dispatch.
 * Setters for attributes, classes, properties, text and scroll offsets act only on a real change
 * and then mark a flag; the first mark queues the element's uid with the context, and the next
 * batch reads the flags. A parent owns its children, while the context finds elements by uid.
 * Since a listener may destroy elements, dispatch travels along uids and looks each one up again
 * instead of keeping pointers.
 */
#include "dom/Element.h"

#include "dom/Binding.h"
#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/EventListener.h"
#include "dom/Log.h"
#include "dom/Markup.h"
#include "dom/MarkupBuilder.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dom {
namespace {

// Writes one node with its subtree: the children come from GetInnerRML, which calls back here for
// each of them. Class names are taken from classes_, and inline style properties are not written.
void appendMarkup(const Element& element, std::string& out)
{
    if (element.IsTextNode()) {
        out += escapeMarkup(element.GetText());
        return;
    }
    auto quoted = [](const std::string& value) {
        std::string escaped = escapeMarkup(value);
        std::string out;
        // Quotes are replaced after the general escaping, so the new entity does not pass through
        // escapeMarkup itself. The value a"b ends up as "a&quot;b".
        for (char c : escaped)
            out += c == '"' ? std::string("&quot;") : std::string(1, c);
        return "\"" + out + "\"";
    };
    out += "<" + element.GetTagName();
    for (const auto& [name, value] : element.GetAttributes())
        if (name != "class" && name != "style")
            out += " " + name + "=" + quoted(value);
    if (std::string classes = element.GetClassNames(); !classes.empty())
        out += " class=" + quoted(classes);
    out += ">";
    out += element.GetInnerRML();
    out += "</" + element.GetTagName() + ">";
}

} // namespace

Element::Element(Context* context, ElementDocument* document, std::string tag)
    : context_(context), document_(document), tag_(std::move(tag))
{
    uid_ = context_->registerElement(this);
}

Element::~Element()
{
    // Children go first so that the tree is torn down leaf to root.
    children_.clear();
    // Listeners are told before the uid is unregistered, so the element can still be found while
    // OnDetach runs. OnDetach must not change this element's listener list, because the loop is
    // walking it.
    for (const auto& entry : listeners_)
        entry.listener->OnDetach(this);
    listeners_.clear();
    bindings_.clear();
    context_->unregisterElement(uid_);
}

const std::string& Element::GetId() const
{
    // The static string gives the returned reference something to refer to when there is no id.
    static const std::string empty;
    auto it = attributes_.find("id");
    return it == attributes_.end() ? empty : it->second;
}

Element* Element::GetChild(int index) const
{
    return index >= 0 && index < GetNumChildren() ? children_[static_cast<std::size_t>(index)].get()
                                                  : nullptr;
}

Element* Element::GetNextSibling() const
{
    if (!parent_)
        return nullptr;
    const auto& siblings = parent_->children_;
    // Writing i + 1 < size instead of i < size - 1 avoids unsigned wrap-around. The last child
    // falls out of the loop and gets null.
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return siblings[i + 1].get();
    return nullptr;
}

Element* Element::GetPreviousSibling() const
{
    if (!parent_)
        return nullptr;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return siblings[i - 1].get();
    return nullptr;
}

Element* Element::GetElementById(const std::string& id)
{
    if (id.empty())
        return nullptr;
    if (GetId() == id)
        return this;
    // The search is depth first in document order and includes this element, so the first of
    // several equal ids wins.
    for (const auto& child : children_)
        if (Element* found = child->GetElementById(id))
            return found;
    return nullptr;
}

const std::string* Element::GetAttribute(const std::string& name) const
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

std::string Element::GetAttribute(const std::string& name, const char* defaultValue) const
{
    const std::string* value = GetAttribute(name);
    return value ? *value : std::string(defaultValue);
}

void Element::SetAttribute(const std::string& name, const std::string& value)
{
    // The class list lives in classes_ alone, so it is diverted here and never stored as an
    // ordinary attribute.
    if (name == "class") {
        SetClassNames(value);
        return;
    }
    auto it = attributes_.find(name);
    if (it != attributes_.end() && it->second == value)
        return;
    attributes_[name] = value;
    // Only the name is recorded. The value is read when the batch is built, so two changes before
    // a flush produce one operation with the last value.
    changedAttributes_.insert(name);
    markDirty(DirtyAttributes);
}

void Element::RemoveAttribute(const std::string& name)
{
    if (attributes_.erase(name)) {
        changedAttributes_.insert(name);
        markDirty(DirtyAttributes);
    }
}

void Element::SetClass(const std::string& name, bool activate)
{
    if (name.empty() || IsClassSet(name) == activate)
        return;
    if (activate)
        classes_.insert(name);
    else
        classes_.erase(name);
    markDirty(DirtyClasses);
}

std::string Element::GetClassNames() const
{
    std::string names;
    for (const auto& name : classes_)
        names += (names.empty() ? "" : " ") + name;
    return names;
}

void Element::SetClassNames(const std::string& names)
{
    // Parsing into a set sorts the names and drops repeats: "b a b" equals "a b", and switching
    // between the two marks nothing.
    std::set<std::string> parsed;
    std::istringstream words(names);
    for (std::string word; words >> word;)
        parsed.insert(word);
    if (parsed != classes_) {
        classes_ = std::move(parsed);
        markDirty(DirtyClasses);
    }
}

bool Element::SetProperty(const std::string& name, const std::string& value)
{
    if (name.empty() || IsTextNode())
        return false;
    // Properties keep the order in which they were first set, because an existing one is replaced
    // in place.
    for (auto& [existing, current] : style_) {
        if (existing == name) {
            if (current != value) {
                current = value;
                markDirty(DirtyStyle);
            }
            return true;
        }
    }
    style_.emplace_back(name, value);
    markDirty(DirtyStyle);
    return true;
}

void Element::RemoveProperty(const std::string& name)
{
    auto it =
        std::find_if(style_.begin(), style_.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != style_.end()) {
        style_.erase(it);
        markDirty(DirtyStyle);
    }
}

const std::string* Element::GetLocalProperty(const std::string& name) const
{
    for (const auto& [existing, value] : style_)
        if (existing == name)
            return &value;
    return nullptr;
}

std::string Element::GetInnerRML() const
{
    std::string out;
    for (const auto& child : children_)
        appendMarkup(*child, out);
    return out;
}

void Element::SetInnerRML(const std::string& rml)
{
    if (IsTextNode())
        return;
    // The old children are destroyed before the new markup is parsed, so pointers to them are
    // invalid from here on, even when parsing fails.
    clearChildren();
    std::string error;
    if (!MarkupBuilder::appendFragment(*this, rml, error)) {
        // Shown as plain text rather than lost; the page never parses it as markup.
        context_->log().Message(Log::LT_WARNING,
                                "Markup inserted into <%s id=\"%s\"> is not well-formed (%s); shown as text",
                                tag_.c_str(), GetId().c_str(), error.c_str());
        insertChild(MarkupBuilder::createText(*context_, document_, rml), -1);
    } else if (document_ && document_->dataModel()) {
        context_->checkBindings(*this, *document_->dataModel());
    }
    // One mark on the parent is enough, since the batch describes the new children in full.
    markDirty(DirtyChildren);
}

void Element::SetText(const std::string& text)
{
    if (!IsTextNode() || text_ == text)
        return;
    text_ = text;
    markDirty(DirtyText);
}

void Element::SetScrollLeft(float offset)
{
    setScroll(offset, scrollTop_, true);
}

void Element::SetScrollTop(float offset)
{
    setScroll(scrollLeft_, offset, true);
}

// Negative offsets are clamped, so -20 at offset 0 changes nothing; there is no upper limit here.
// With tellPage false the offset is stored without queueing an operation, which suits one that the
// page itself reported.
void Element::setScroll(float left, float top, bool tellPage)
{
    left = std::max(0.0f, left);
    top = std::max(0.0f, top);
    if (left == scrollLeft_ && top == scrollTop_)
        return;
    scrollLeft_ = left;
    scrollTop_ = top;
    if (tellPage)
        markDirty(DirtyScroll);
}

bool Element::IsVisible() const
{
    if (!document_ || !document_->IsShown())
        return false;
    // The walk starts at this element and goes up to the root, because a hidden ancestor hides
    // everything below it.
    for (const Element* element = this; element; element = element->parent_)
        if (element->hiddenByIf_ || element->hiddenByVisible_)
            return false;
    return true;
}

bool Element::Focus()
{
    if (IsTextNode())
        return false;
    context_->focus(this);
    return true;
}

void Element::AddEventListener(const std::string& event, EventListener* listener, bool inCapturePhase)
{
    if (!listener)
        return;
    // Equal registrations are not merged: a listener added twice is called twice and has to be
    // removed twice.
    listeners_.push_back({event, listener, inCapturePhase});
    listener->OnAttach(this);
    // The page needs to know in advance where the wheel is handled, so the first such listener
    // raises a flag that travels as an attribute.
    if (event == "mousescroll" && !wantsWheel_) {
        wantsWheel_ = true;
        markDirty(DirtyFlags);
    }
}

void Element::RemoveEventListener(const std::string& event, EventListener* listener, bool inCapturePhase)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& entry) {
        return entry.event == event && entry.listener == listener && entry.capture == inCapturePhase;
    });
    if (it == listeners_.end())
        return;
    // The entry leaves the list before OnDetach runs, so the callback sees a list without it and
    // may change that list.
    listeners_.erase(it);
    listener->OnDetach(this);
}

void Element::invokeListeners(Event& event, bool capture)
{
    // Working from a copy keeps the loop valid when a listener changes listeners_, and listeners
    // added meanwhile do not run in this pass.
    std::vector<Listener> snapshot;
    for (const auto& entry : listeners_)
        if (entry.event == event.GetType() && entry.capture == capture)
            snapshot.push_back(entry);
    std::uint32_t self = uid_;
    // Kept locally: a listener may destroy this very element, members included.
    Context* context = context_;
    for (const auto& entry : snapshot) {
        // A listener may remove others, or destroy this very element.
        if (context->elementByUid(self) != this)
            return;
        // An earlier listener may have removed this one, and the pointer in the copy may then be
        // dead, so the current list is checked before the call.
        bool stillAttached = std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& current) {
            return current.listener == entry.listener && current.event == entry.event &&
                   current.capture == capture;
        });
        if (!stillAttached)
            continue;
        entry.listener->ProcessEvent(event);
        if (!event.IsImmediatePropagating())
            return;
    }
}

bool Element::DispatchEvent(const std::string& type, const Dictionary& parameters, bool interruptible)
{
    // The route is fixed before any listener runs, target first and root last, so moving elements
    // during the event does not change it. For a button in a div in a body it is [button, div,
    // body].
    std::vector<std::uint32_t> path;
    for (Element* element = this; element; element = element->parent_)
        path.push_back(element->uid_);
    Event event(type, this, parameters, interruptible);
    // Kept locally: a listener may destroy the target, and with it this object's members.
    Context* context = context_;
    // endDispatch below balances this count. Documents closed during an event are unloaded after
    // it, so the count has to span all the listener calls, nested dispatches included.
    ++context->dispatchDepth_;
    auto visit = [&](std::uint32_t uid, EventPhase phase, bool capture) {
        Element* element = context->elementByUid(uid);
        if (!element)
            return;
        event.setCurrent(element, phase);
        element->invokeListeners(event, capture);
    };
    // With three entries i takes the values 2 and 1, so capture runs from the root down to the
    // target's parent. Index 0 is left to the target phase.
    for (std::size_t i = path.size(); i-- > 1 && event.IsPropagating();)
        visit(path[i], EventPhase::Capture, true);
    if (event.IsPropagating())
        visit(path[0], EventPhase::Target, true);
    if (event.IsImmediatePropagating())
        visit(path[0], EventPhase::Target, false);
    for (std::size_t i = 1; i < path.size() && event.IsPropagating(); ++i)
        visit(path[i], EventPhase::Bubble, false);
    // The last element visited may be gone by now, so the event must not keep pointing to it.
    event.setCurrent(nullptr, EventPhase::None);
    context->endDispatch();
    return event.IsPropagating();
}

void Element::Click()
{
    DispatchEvent("click", {{"button", Variant(0)},
                            {"shift_key", Variant(false)},
                            {"ctrl_key", Variant(false)},
                            {"alt_key", Variant(false)},
                            {"meta_key", Variant(false)}});
}

// A plain element has no form state, so it takes nothing from the page and adds nothing to its
// description.
void Element::applyPageChange(const Dictionary&) {}

void Element::describeState(nlohmann::json&) const {}

void Element::dispatchChange(const Dictionary& parameters)
{
    // Bindings write to the model before the event goes out, so that change listeners already find
    // the new value in the bound fields.
    if (document_ && document_->dataModel())
        for (const auto& binding : bindings_)
            binding->writeBack(*this, *document_->dataModel());
    DispatchEvent("change", parameters);
}

void Element::markDirty(unsigned flags)
{
    // A non-zero dirty_ means that the uid has already been queued, so text and class changes in
    // one pass queue it once. Setting bits in dirty_ without this method would leave them without
    // a queue entry.
    if (dirty_ == 0)
        context_->markDirty(this);
    dirty_ |= flags;
}

// Takes ownership and returns a plain pointer to the child. With three children, position 1
// inserts before the second, while -1 or 3 appends. Nothing is marked here, so a caller that
// changes a tree already sent has to mark DirtyChildren itself.
Element* Element::insertChild(std::unique_ptr<Element> child, int position)
{
    child->parent_ = this;
    Element* added = child.get();
    if (position < 0 || position >= GetNumChildren())
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + position, std::move(child));
    return added;
}

// Ownership passes to the caller, and dropping the result destroys the child with its subtree. A
// position out of range gives null. As with insertChild, marking is left to the caller.
std::unique_ptr<Element> Element::removeChild(int position)
{
    if (position < 0 || position >= GetNumChildren())
        return nullptr;
    auto child = std::move(children_[static_cast<std::size_t>(position)]);
    children_.erase(children_.begin() + position);
    child->parent_ = nullptr;
    return child;
}

void Element::clearChildren()
{
    // Destroyed one by one after leaving the tree, so nothing sees a half-removed child list.
    auto old = std::move(children_);
    children_.clear();
    // Destruction can call OnDetach on listeners in the old subtree, and by then this element
    // already shows an empty child list.
    old.clear();
}

} // namespace dom

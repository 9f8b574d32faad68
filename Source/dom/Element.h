#pragma once

#include "dom/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

namespace dom {

class Binding;
class Context;
class ElementDocument;
class EventListener;

// One node of a document: an element with a tag, attributes, classes, inline style properties
// and children, or a text node (tag "#text"). C++ holds the authoritative state; every change is
// recorded and reaches the page with the next batch. Elements are owned by their parent; the
// document owns the tree and the context owns the documents.
class Element {
public:
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // The stable number that names this element in batches and page messages.
    std::uint32_t uid() const { return uid_; }
    const std::string& GetTagName() const { return tag_; }
    // The "id" attribute, or empty.
    const std::string& GetId() const;
    void SetId(const std::string& id) { SetAttribute("id", id); }

    // Tree. Text nodes count as children.
    Element* GetParentNode() const { return parent_; }
    int GetNumChildren() const { return static_cast<int>(children_.size()); }
    Element* GetChild(int index) const;
    Element* GetFirstChild() const { return GetChild(0); }
    Element* GetLastChild() const { return GetChild(GetNumChildren() - 1); }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    ElementDocument* GetOwnerDocument() const { return document_; }
    Context* GetContext() const { return context_; }
    // The first element with this id in this subtree (this element included), or null.
    Element* GetElementById(const std::string& id);

    // Attributes, as written in the markup. "class" and "style" are kept as classes and
    // properties; binding attributes (data-if, data-class-*, ...) stay readable here.
    bool HasAttribute(const std::string& name) const { return attributes_.count(name) != 0; }
    // The raw text, or null when absent.
    const std::string* GetAttribute(const std::string& name) const;
    std::string GetAttribute(const std::string& name, const char* defaultValue) const;
    // Converted through Variant ("7" reads as 7); defaultValue when absent or not convertible.
    template <typename T> T GetAttribute(const std::string& name, T defaultValue) const
    {
        const std::string* raw = GetAttribute(name);
        return raw ? Variant(*raw).Get<T>(defaultValue) : defaultValue;
    }
    void SetAttribute(const std::string& name, const std::string& value);
    void RemoveAttribute(const std::string& name);
    const std::map<std::string, std::string>& GetAttributes() const { return attributes_; }

    // Classes.
    void SetClass(const std::string& name, bool activate);
    bool IsClassSet(const std::string& name) const { return classes_.count(name) != 0; }
    // Space-separated, in sorted order.
    std::string GetClassNames() const;
    void SetClassNames(const std::string& names);

    // Inline style properties, values as written (lengths in "dp" become "px" on the page).
    bool SetProperty(const std::string& name, const std::string& value);
    void RemoveProperty(const std::string& name);
    // Null when the property is not set inline.
    const std::string* GetLocalProperty(const std::string& name) const;

    // Inner markup: the children serialised, or replaced by parsing well-formed markup.
    // Bindings in inserted markup attach to the document's data model and go live like the
    // document's own (evaluated at the next Context::Update).
    std::string GetInnerRML() const;
    void SetInnerRML(const std::string& rml);

    // Text nodes only: the text (entities decoded). Elements return "".
    bool IsTextNode() const { return tag_ == "#text"; }
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text);

    // Scroll offsets in CSS px. The page clamps them to the scrollable range and reports the
    // clamped value back, so a read after the next page message gives the real offset.
    float GetScrollLeft() const { return scrollLeft_; }
    float GetScrollTop() const { return scrollTop_; }
    void SetScrollLeft(float offset);
    void SetScrollTop(float offset);

    // Shown means: the document is shown and neither this element nor an ancestor is hidden by
    // data-if or data-visible.
    bool IsVisible() const;

    // Gives this element the keyboard focus on the page.
    bool Focus();

    // Events. Listeners are not owned; remove them (or destroy the element) before deleting one.
    void AddEventListener(const std::string& event, EventListener* listener, bool inCapturePhase = false);
    void RemoveEventListener(const std::string& event, EventListener* listener, bool inCapturePhase = false);
    // Capture from the document down, the target, then bubble up to the document.
    // Returns false when propagation was stopped.
    bool DispatchEvent(const std::string& type, const Dictionary& parameters, bool interruptible = true);
    // A click as if from the page, without modifier keys.
    void Click();

protected:
    Element(Context* context, ElementDocument* document, std::string tag);
    friend class ElementDocument;
    friend class MarkupBuilder;
    friend class Context;
    friend class DocumentSync;
    friend class Binding;
    friend class PageEvents;

    // Form controls react to a change reported by the page before the change event runs.
    virtual void applyPageChange(const Dictionary& parameters);
    // Appends the form state (checked, value, selection) to a batch node.
    virtual void describeState(nlohmann::json& node) const;

    struct Listener {
        std::string event;
        EventListener* listener;
        bool capture;
    };
    enum Dirty : unsigned {
        DirtyClasses = 1,
        DirtyAttributes = 2,
        DirtyStyle = 4,
        DirtyChildren = 8,
        DirtyText = 16,
        DirtyState = 32,
        DirtyScroll = 64,
        DirtyFlags = 128,
    };

    void markDirty(unsigned flags);
    Element* insertChild(std::unique_ptr<Element> child, int position);
    std::unique_ptr<Element> removeChild(int position);
    void clearChildren();
    void invokeListeners(class Event& event, bool capture);
    void dispatchChange(const Dictionary& parameters);
    void setScroll(float left, float top, bool tellPage);

    Context* context_;
    std::uint32_t uid_;
    ElementDocument* document_;
    Element* parent_ = nullptr;
    std::string tag_;
    std::string text_;
    std::map<std::string, std::string> attributes_;
    std::set<std::string> classes_;
    std::vector<std::pair<std::string, std::string>> style_;
    std::vector<std::unique_ptr<Element>> children_;
    std::vector<Listener> listeners_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::set<std::string> changedAttributes_;
    float scrollLeft_ = 0;
    float scrollTop_ = 0;
    bool hiddenByIf_ = false;
    bool hiddenByVisible_ = false;
    bool wantsWheel_ = false;
    bool sent_ = false; // the page has this element
    unsigned dirty_ = 0;
};

} // namespace dom

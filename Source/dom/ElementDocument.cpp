/*
 * Drives a document's visibility and its place in the context's front order. Show records the
 * shown and modal state, raises the document, then picks a focus target; Hide reverses the first
 * steps, and Close hands the document to the context for unloading.
 */
#include "dom/ElementDocument.h"

#include "dom/Context.h"

namespace dom {
namespace {

// Depth-first in document order: an element is tested before its children, so an outer match wins
// over a nested one.
Element* firstAutofocus(Element& element)
{
    if (element.HasAttribute("autofocus"))
        return &element;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        if (Element* found = firstAutofocus(*element.GetChild(i)))
            return found;
    return nullptr;
}

} // namespace

ElementDocument::ElementDocument(Context* context, std::string sourceUrl)
    : Element(context, this, "body"), sourceUrl_(std::move(sourceUrl))
{
}

ElementDocument::~ElementDocument() = default;

void ElementDocument::Show(ModalFlag modal, FocusFlag focus)
{
    shown_ = true;
    if (modal != ModalFlag::Keep)
        modal_ = modal == ModalFlag::Modal;
    context_->bringToFront(this);
    Element* target = nullptr;
    switch (focus) {
    case FocusFlag::None:
        break;
    case FocusFlag::Document:
        target = this;
        break;
    case FocusFlag::Keep:
        // Looked up by uid rather than by a kept pointer, so an element that no longer exists
        // falls back to the document.
        target = context_->elementByUid(lastFocus_);
        if (!target || target->GetOwnerDocument() != this)
            target = this;
        break;
    case FocusFlag::Auto:
        target = firstAutofocus(*this);
        break;
    }
    if (focus == FocusFlag::Auto && !target)
        target = this;
    if (target)
        target->Focus();
}

void ElementDocument::Hide()
{
    if (!shown_)
        return;
    shown_ = false;
    context_->removeFromFront(this);
}

void ElementDocument::Close()
{
    context_->UnloadDocument(this);
}

} // namespace dom

/*
 * Owns the documents and data models, keeps a table of live elements by uid, and drives each
 * update to the renderer. Render() first runs Update(), which pushes model values through the
 * bindings, then lets DocumentSync build a batch and hands it to the renderer; messages from the
 * page go to PageEvents. Focus and the shown order are held as uids, so looking up a destroyed
 * element gives null and not a dangling pointer. Documents closed while events are being
 * dispatched are hidden at once but destroyed only when the outermost dispatch ends.
 */
#include "dom/Context.h"

#include "dom/Binding.h"
#include "dom/DataModel.h"
#include "dom/DocumentSync.h"
#include "dom/FileInterface.h"
#include "dom/Log.h"
#include "dom/MarkupBuilder.h"
#include "dom/PageEvents.h"
#include "dom/Renderer.h"

#include <algorithm>

namespace dom {

void Context::applyBindings(Element& element, const DataModel& model)
{
    for (const auto& binding : element.bindings_) {
        // A fresh binding is applied once even if none of its variables changed, so new elements
        // get their first state. The dirty flags stay set during the walk because other bindings
        // may read the same variables.
        if (binding->fresh || binding->dependsOnDirty(model)) {
            binding->fresh = false;
            binding->apply(element, model);
        }
    }
    for (int i = 0; i < element.GetNumChildren(); ++i)
        applyBindings(*element.GetChild(i), model);
}

// Only warns about unknown names, once for each binding and name; loading continues.
void Context::checkBindings(const Element& element, const DataModel& model) const
{
    for (const auto& binding : element.bindings_)
        for (const auto& name : binding->names())
            if (!model.hasVariable(name))
                log_.Message(Log::LT_WARNING, "%s: <%s> reads '%s', which data model '%s' does not bind",
                             element.GetOwnerDocument()->GetSourceURL().c_str(), element.GetTagName().c_str(),
                             name.c_str(), model.name().c_str());
    for (int i = 0; i < element.GetNumChildren(); ++i)
        checkBindings(*element.GetChild(i), model);
}

Context::Context(std::string name, FileInterface& files, Renderer& renderer, Log& log)
    : name_(std::move(name)), files_(files), renderer_(renderer), log_(log)
{
}

Context::~Context()
{
    // Elements unregister themselves from the context while they are destroyed.
    documents_.clear();
}

ElementDocument* Context::LoadDocument(const std::string& path)
{
    std::string text;
    if (!files_.LoadFile(path, text)) {
        log_.Message(Log::LT_ERROR, "Could not open '%s'", path.c_str());
        return nullptr;
    }
    auto document = MarkupBuilder::buildDocument(*this, path, text);
    if (!document)
        return nullptr;
    if (const std::string* modelName = document->GetAttribute("data-model")) {
        auto it = models_.find(*modelName);
        // An unknown model is logged but does not fail the load: the document stays usable, with
        // model_ left unset and its bindings not applied by Update().
        if (it == models_.end())
            log_.Message(Log::LT_ERROR, "Document '%s' uses data model '%s', which does not exist",
                         path.c_str(), modelName->c_str());
        else
            document->model_ = it->second.get();
    }
    if (document->model_)
        checkBindings(*document, *document->model_);
    documents_.push_back(std::move(document));
    return documents_.back().get();
}

void Context::UnloadDocument(ElementDocument* document)
{
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&](const auto& owned) { return owned.get() == document; });
    if (it == documents_.end())
        return;
    document->Hide();
    // An event handler may be running inside this document, so destroying it now could pull
    // elements from under the dispatch. It is queued once, however often the close is requested,
    // and endDispatch() calls this method again.
    if (dispatchDepth_ > 0) {
        if (std::find(closing_.begin(), closing_.end(), document) == closing_.end())
            closing_.push_back(document);
        return;
    }
    // The uid has to be noted before the erase destroys the document. One that was never sent to
    // the page needs no such record.
    if (document->sentToPage_)
        closedOnPage_.push_back(document->uid());
    documents_.erase(it);
}

ElementDocument* Context::GetDocument(int index) const
{
    return index >= 0 && index < GetNumDocuments() ? documents_[static_cast<std::size_t>(index)].get()
                                                   : nullptr;
}

ElementDocument* Context::GetDocument(const std::string& sourceUrl) const
{
    for (const auto& document : documents_)
        if (document->GetSourceURL() == sourceUrl)
            return document.get();
    return nullptr;
}

DataModelConstructor Context::CreateDataModel(const std::string& name)
{
    // A taken name gives an empty constructor and leaves the existing model untouched.
    if (name.empty() || models_.count(name))
        return DataModelConstructor();
    auto& model = models_[name];
    model = std::make_unique<DataModel>(name);
    return DataModelConstructor(model.get());
}

DataModelConstructor Context::GetDataModel(const std::string& name) const
{
    auto it = models_.find(name);
    return DataModelConstructor(it == models_.end() ? nullptr : it->second.get());
}

bool Context::RemoveDataModel(const std::string& name)
{
    auto it = models_.find(name);
    if (it == models_.end())
        return false;
    // Documents hold plain pointers to the model, so these are cleared before the erase destroys
    // it.
    for (const auto& document : documents_)
        if (document->model_ == it->second.get())
            document->model_ = nullptr;
    models_.erase(it);
    return true;
}

bool Context::LoadFontFace(const std::string& path, const std::string& family, int weight,
                           const std::string& style, bool fallback)
{
    std::string url = MarkupBuilder::resolveUrl("", path);
    if (url.empty() || family.empty()) {
        log_.Message(Log::LT_ERROR, "Cannot register font face '%s' from '%s'", family.c_str(), path.c_str());
        return false;
    }
    fonts_.push_back({url, family, weight, style.empty() ? std::string("normal") : style, fallback});
    return true;
}

Element* Context::GetFocusElement() const
{
    return elementByUid(focus_);
}

Element* Context::elementByUid(std::uint32_t uid) const
{
    auto it = elements_.find(uid);
    return it == elements_.end() ? nullptr : it->second;
}

void Context::Update()
{
    for (const auto& document : documents_) {
        DataModel* model = document->model_;
        if (!model || !(model->anyDirty() || document->freshBindings_))
            continue;
        document->freshBindings_ = false;
        applyBindings(*document, *model);
    }
    // Cleared only after all documents are done, because several can share one model; clearing
    // inside the loop would leave the later ones with old values.
    for (const auto& [name, model] : models_)
        model->clearDirty();
}

std::int64_t Context::Render()
{
    Update();
    nlohmann::json batch = DocumentSync::buildBatch(*this);
    // A null batch means there is nothing to send: the renderer is not called and -1 is returned.
    if (batch.is_null())
        return -1;
    renderer_.applyBatch(batch);
    return nextBatch_ - 1;
}

bool Context::handlePageMessage(std::string_view json)
{
    return PageEvents::handle(*this, json);
}

void Context::resync()
{
    resetPending_ = true;
}

std::uint32_t Context::registerElement(Element* element)
{
    std::uint32_t uid = nextUid_++;
    elements_.emplace(uid, element);
    return uid;
}

void Context::unregisterElement(std::uint32_t uid)
{
    elements_.erase(uid);
    // 0 stands for no focus.
    if (focus_ == uid)
        focus_ = 0;
}

void Context::focus(Element* element)
{
    focus_ = element->uid();
    if (element->GetOwnerDocument())
        element->GetOwnerDocument()->lastFocus_ = focus_;
    focusChanged_ = true;
}

void Context::bringToFront(ElementDocument* document)
{
    // Removing the uid first keeps it in the list once; the end of the list is the front of the
    // screen order.
    shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), document->uid()),
                      shownOrder_.end());
    shownOrder_.push_back(document->uid());
    documentsChanged_ = true;
}

void Context::removeFromFront(ElementDocument* document)
{
    shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), document->uid()),
                      shownOrder_.end());
    documentsChanged_ = true;
    // Focus must not stay in a document that is no longer shown; focus in another document is
    // kept.
    Element* focused = elementByUid(focus_);
    if (focused && focused->GetOwnerDocument() == document)
        focus_ = 0;
}

void Context::endDispatch()
{
    // With nested dispatches, going from depth 2 to 1 closes nothing; only reaching 0 does. By
    // then UnloadDocument() sees depth 0 and really destroys the documents instead of queueing
    // them again.
    if (--dispatchDepth_ > 0 || closing_.empty())
        return;
    // Moved to a local list so that a close queued during the loop cannot change the vector being
    // walked.
    auto closing = std::move(closing_);
    closing_.clear();
    for (ElementDocument* document : closing)
        UnloadDocument(document);
}

// A modal document blocks input to those below it. lowest ends at the topmost modal: for the order
// A, modal, C it is 1, so A at 0 is refused while the modal and C are accepted. Without a modal it
// stays 0 and every shown document passes.
bool Context::acceptsInput(const ElementDocument* document) const
{
    if (!document || !document->IsShown())
        return false;
    std::size_t lowest = 0;
    std::size_t position = 0;
    for (std::size_t i = 0; i < shownOrder_.size(); ++i) {
        const Element* shown = elementByUid(shownOrder_[i]);
        // The cast holds because bringToFront() puts only document uids into shownOrder_.
        if (shown && static_cast<const ElementDocument*>(shown)->IsModal())
            lowest = i;
        if (shownOrder_[i] == document->uid())
            position = i;
    }
    return position >= lowest;
}

} // namespace dom

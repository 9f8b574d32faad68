/*
 * Runs one screen through its life: the data model is created and bound first, the document is
 * loaded next, and teardown goes the other way round. createModel() stores the context that
 * loadDocument() and unloadDocument() depend on, and removeModel() clears it last. Listeners
 * attached through listen() are owned by the view and detached before the document is unloaded.
 */
#include "ui/framework/View.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "dom/Log.h"

namespace ui {

View::View(ViewKind kind, std::string modelName, std::string documentPath)
    : kind_(kind), modelName_(std::move(modelName)), documentPath_(std::move(documentPath))
{
}

// Listeners must leave their elements before they are destroyed; the manager normally tears
// views down first, this keeps a view destroyed on its own from leaving dangling listeners.
View::~View()
{
    // Both calls do nothing after an earlier teardown. The document goes first because unloading
    // it needs the context that removeModel() clears.
    unloadDocument();
    removeModel();
}

void View::onShow(const Parameters&)
{
    if (model_)
        model_.DirtyAllVariables();
}

void View::listen(dom::Element* element, const std::string& event, EventFunction f)
{
    if (!element)
        return;
    auto listener = std::make_unique<FunctionListener>(std::move(f));
    // The element gets a raw pointer; the registration below keeps the listener alive until
    // unloadDocument().
    element->AddEventListener(event, listener.get(), false);
    listeners_.push_back({element, event, std::move(listener)});
}

void View::EscapeListener::ProcessEvent(dom::Event& event)
{
    if (event.GetParameter<int>("key_identifier", dom::Input::KI_UNKNOWN) != dom::Input::KI_ESCAPE)
        return;
    // The handler is read through a pointer to the view's field, so one set after loading still
    // counts; while it is empty, Escape travels on.
    if (!*handler_)
        return;
    if (event.IsInterruptible())
        event.StopPropagation();
    (*handler_)();
}

bool View::createModel(dom::Context& context)
{
    dom::DataModelConstructor constructor = context.CreateDataModel(modelName_);
    if (!constructor) {
        context.log().Message(dom::Log::LT_ERROR, "Could not create data model '%s'", modelName_.c_str());
        return false;
    }
    context_ = &context;
    bindModel(constructor);
    model_ = constructor.GetModelHandle();
    return true;
}

bool View::loadDocument()
{
    dom::ElementDocument* document = context_ ? context_->LoadDocument(documentPath_) : nullptr;
    if (!document) {
        if (context_)
            context_->log().Message(dom::Log::LT_ERROR, "Could not load document '%s'",
                                    documentPath_.c_str());
        return false;
    }
    document_ = document;
    if (kind_ == ViewKind::Dialog) {
        escapeListener_ = std::make_unique<EscapeListener>(&escapeHandler_);
        document_->AddEventListener("keydown", escapeListener_.get(), false);
    }
    onDocumentLoaded(*document_);
    return true;
}

void View::unloadDocument()
{
    if (!document_)
        return;
    for (Registration& registration : listeners_) {
        // An element destroyed by a markup change has reset its listener's element() to null
        // through OnDetach, so the comparison fails and the stale pointer is not dereferenced.
        if (registration.listener->element() == registration.element)
            registration.element->RemoveEventListener(registration.event, registration.listener.get(), false);
    }
    listeners_.clear();
    if (escapeListener_)
        document_->RemoveEventListener("keydown", escapeListener_.get(), false);
    escapeListener_.reset();
    context_->UnloadDocument(document_);
    document_ = nullptr;
}

void View::removeModel()
{
    if (context_ && model_)
        context_->RemoveDataModel(modelName_);
    model_ = {};
    context_ = nullptr;
}

} // namespace ui

#pragma once

#include "dom/DataModelConstructor.h"
#include "dom/DataModelHandle.h"
#include "dom/EventListener.h"
#include "ui/framework/Parameters.h"
#include "ui/framework/ViewId.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dom {
class Context;
class Element;
class ElementDocument;
class Event;
} // namespace dom

namespace ui {

// One screen: a document under ui/ plus a data model whose variables are fields of the view and
// whose event callbacks call its methods. The view manager creates it lazily, shows and hides it,
// and tears it down at shutdown; concrete views only fill in the hooks. Main thread only.
class View {
public:
    View(ViewKind kind, std::string modelName, std::string documentPath);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    ViewKind kind() const { return kind_; }
    const std::string& modelName() const { return modelName_; }
    const std::string& documentPath() const { return documentPath_; }
    // Null while no document is loaded.
    dom::ElementDocument* document() const { return document_; }

    // About to become the current page or an open dialog, or navigated to again while current.
    // The default marks every variable dirty.
    virtual void onShow(const Parameters& parameters);
    // Every 50 ms tick while current or open.
    virtual void onTick() {}
    // On a main-loop pass woken by audio blocks, while current or open (a view that asked the
    // training engine to listen at the block hears them here).
    virtual void onBlocks() {}
    // About to be left (page) or closed (dialog); false refuses.
    virtual bool onLeave() { return true; }
    // Binds the variables and event callbacks; called once, at creation.
    virtual void bindModel(dom::DataModelConstructor& constructor) = 0;
    // The document was loaded: look up elements and attach listeners here.
    virtual void onDocumentLoaded(dom::ElementDocument&) {}
    // Before the document and model are torn down (shutdown, or failed creation).
    virtual void onDestroy() {}

protected:
    using EventFunction = std::function<void(dom::Event&)>;

    // Attaches f to element for events of that type (bubble phase) until the document unloads.
    // A missing element drops f, so views tolerate documents without it.
    void listen(dom::Element* element, const std::string& event, EventFunction f);

    // A data-event callback that ignores the document's arguments and calls f().
    template <typename F> static dom::DataEventFunc callback(F f)
    {
        return [f = std::move(f)](dom::DataModelHandle, dom::Event&, const dom::VariantList&) { f(); };
    }

    dom::DataModelHandle& model() { return model_; }
    // Null before the model exists and after teardown.
    dom::Context* context() const { return context_; }

private:
    friend class ViewManager;

    // Calls a stored function for every event it receives. It remembers whether it is still
    // attached, because views may replace markup and so destroy an element they listen to.
    class FunctionListener : public dom::EventListener {
    public:
        explicit FunctionListener(EventFunction f) : function_(std::move(f)) {}
        void ProcessEvent(dom::Event& event) override { function_(event); }
        void OnAttach(dom::Element* element) override { element_ = element; }
        void OnDetach(dom::Element*) override { element_ = nullptr; }
        dom::Element* element() const { return element_; }

    private:
        EventFunction function_;
        dom::Element* element_ = nullptr;
    };

    // Cancels a dialog on Escape.
    class EscapeListener : public dom::EventListener {
    public:
        explicit EscapeListener(const std::function<void()>* handler) : handler_(handler) {}
        void ProcessEvent(dom::Event& event) override;

    private:
        const std::function<void()>* handler_;
    };

    struct Registration {
        dom::Element* element;
        std::string event;
        std::unique_ptr<FunctionListener> listener;
    };

    // The steps the view manager runs; each logs its own failure.
    bool createModel(dom::Context& context);
    bool loadDocument();
    void unloadDocument();
    void removeModel();
    void setEscapeHandler(std::function<void()> handler) { escapeHandler_ = std::move(handler); }

    ViewKind kind_;
    std::string modelName_;
    std::string documentPath_;
    dom::Context* context_ = nullptr;
    dom::DataModelHandle model_;
    dom::ElementDocument* document_ = nullptr;
    std::function<void()> escapeHandler_;
    std::unique_ptr<EscapeListener> escapeListener_;
    std::vector<Registration> listeners_;
};

} // namespace ui

/*
 * Turns queued navigation requests into changes of the current page and the dialog stack. The
 * Navigator methods only append to pending_; processPending() drains it and execute() hands each
 * request to the step that shows or closes a view. Views are built on first use, cached by
 * identifier and hidden rather than destroyed when left, so they live on until shutdown().
 * setContext() has to come before the first request is processed, since without a context no view
 * can be created.
 */
#include "ui/framework/ViewManager.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Log.h"

#include <utility>

namespace ui {

ViewManager::ViewManager(core::AppCore* core, QuitHandler quit, ViewServices services)
    : ViewManager(std::move(quit), standardViewFactory(core, std::move(services)))
{
}

ViewManager::ViewManager(QuitHandler quit, ViewFactory factory)
    : quit_(std::move(quit)), factory_(std::move(factory))
{
}

ViewManager::~ViewManager()
{
    shutdown();
}

void ViewManager::navigate(ViewId id, Parameters parameters)
{
    pending_.push_back({RequestKind::Navigate, id, std::move(parameters), {}, {}});
}

void ViewManager::back()
{
    // ViewId::Start is only a filler here, as in the other requests without a target; execute()
    // does not read it for them.
    pending_.push_back({RequestKind::Back, ViewId::Start, {}, {}, {}});
}

void ViewManager::openDialog(ViewId id, Parameters parameters, ResultCallback onClose)
{
    pending_.push_back({RequestKind::OpenDialog, id, std::move(parameters), std::move(onClose), {}});
}

void ViewManager::closeDialog(Result result)
{
    pending_.push_back({RequestKind::CloseDialog, ViewId::Start, {}, {}, std::move(result)});
}

void ViewManager::quit()
{
    pending_.push_back({RequestKind::Quit, ViewId::Start, {}, {}, {}});
}

void ViewManager::processPending()
{
    // The batch is taken out first, so a request queued by a hook or callback during execution
    // lands in the emptied pending_ and waits for the next call instead of growing the deque under
    // the loop.
    std::deque<Request> requests = std::move(pending_);
    pending_.clear();
    for (Request& request : requests)
        execute(request);
}

void ViewManager::execute(Request& request)
{
    switch (request.kind) {
    case RequestKind::Navigate:
        showPage(request.view, request.parameters, true);
        break;
    case RequestKind::Back:
        goBack();
        break;
    case RequestKind::OpenDialog:
        showDialog(request.view, request.parameters, std::move(request.onClose));
        break;
    case RequestKind::CloseDialog:
        closeTopDialog(request.result);
        break;
    case RequestKind::Quit:
        if (quit_)
            quit_();
        break;
    }
}

void ViewManager::tick()
{
    if (currentPage_)
        currentPage_->onTick();
    for (std::size_t i = 0; i < dialogs_.size(); ++i)
        dialogs_[i].view->onTick();
}

void ViewManager::hearBlocks()
{
    if (currentPage_)
        currentPage_->onBlocks();
    for (std::size_t i = 0; i < dialogs_.size(); ++i)
        dialogs_[i].view->onBlocks();
}

View* ViewManager::findView(ViewId id) const
{
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
}

View* ViewManager::getOrCreate(ViewId id)
{
    if (View* existing = findView(id))
        return existing;
    if (!context_ || !factory_)
        return nullptr;
    std::unique_ptr<View> view = factory_(id, *this);
    if (!view)
        return nullptr;
    // Escape only queues a close with the default Cancelled result; it takes whichever dialog is
    // topmost when the queue runs.
    if (view->kind() == ViewKind::Dialog)
        view->setEscapeHandler([this] { closeDialog({}); });
    if (!view->createModel(*context_) || !view->loadDocument()) {
        // Nothing is cached, so a later request tries again.
        destroy(*view);
        return nullptr;
    }
    View* created = view.get();
    views_.emplace(id, std::move(view));
    return created;
}

void ViewManager::destroy(View& view)
{
    view.onDestroy();
    view.unloadDocument();
    view.removeModel();
}

void ViewManager::showPage(ViewId id, const Parameters& parameters, bool push)
{
    // Dialogs close from the top down with a Cancelled result. If one refuses, the navigation is
    // dropped, but those already closed above it stay closed.
    while (!dialogs_.empty()) {
        if (!closeTopDialog({}))
            return;
    }
    // Navigating to the current page just passes it the new parameters: no onLeave() and no
    // history entry.
    if (currentPage_ && id == currentPageId_) {
        currentPage_->onShow(parameters);
        return;
    }
    if (currentPage_ && !currentPage_->onLeave())
        return;
    View* target = getOrCreate(id);
    if (!target || target->kind() != ViewKind::Page) {
        if (context_)
            context_->log().Message(dom::Log::LT_ERROR, "Cannot navigate to view %d: not a page",
                                    static_cast<int>(id));
        return;
    }
    // Going from Start to Training to Tuner leaves Start, Training in the history. goBack() passes
    // push as false, so returning to Training does not record Tuner, and the history shrinks to
    // Start.
    if (currentPage_) {
        currentPage_->document()->Hide();
        if (push)
            history_.push_back(currentPageId_);
    }
    target->onShow(parameters);
    target->document()->Show(dom::ModalFlag::None, dom::FocusFlag::Auto);
    currentPage_ = target;
    currentPageId_ = id;
}

void ViewManager::goBack()
{
    if (history_.empty())
        return;
    const ViewId previous = history_.back();
    showPage(previous, {}, false);
    // A refused or failed return keeps the entry.
    if (currentPage_ && currentPageId_ == previous)
        history_.pop_back();
}

void ViewManager::showDialog(ViewId id, const Parameters& parameters, ResultCallback onClose)
{
    View* dialog = getOrCreate(id);
    if (!dialog || dialog->kind() != ViewKind::Dialog) {
        if (context_)
            context_->log().Message(dom::Log::LT_ERROR, "Cannot open view %d: not a dialog",
                                    static_cast<int>(id));
        return;
    }
    // Each identifier has one cached view, so a dialog can be on the stack only once; a repeated
    // request is dropped along with its callback.
    for (const OpenDialog& open : dialogs_) {
        if (open.view == dialog)
            return;
    }
    dialog->onShow(parameters);
    dialog->document()->Show(dom::ModalFlag::Modal, dom::FocusFlag::Auto);
    dialogs_.push_back({dialog, std::move(onClose)});
}

bool ViewManager::closeTopDialog(const Result& result)
{
    if (dialogs_.empty())
        return true;
    if (!dialogs_.back().view->onLeave())
        return false;
    // The entry leaves the stack and the view beneath is shown again before the callback runs, so
    // the callback finds the dialog already closed.
    OpenDialog closed = std::move(dialogs_.back());
    dialogs_.pop_back();
    closed.view->document()->Hide();
    if (!dialogs_.empty())
        dialogs_.back().view->document()->Show(dom::ModalFlag::Modal, dom::FocusFlag::Keep);
    else if (currentPage_)
        currentPage_->document()->Show(dom::ModalFlag::None, dom::FocusFlag::Keep);
    if (closed.onClose)
        closed.onClose(result);
    return true;
}

void ViewManager::shutdown()
{
    pending_.clear();
    dialogs_.clear();
    history_.clear();
    currentPage_ = nullptr;
    currentPageId_ = ViewId::Start;
    // Views need the context to unload their documents and models, so it is cleared only
    // afterwards; a second call finds no views left.
    for (auto& [id, view] : views_)
        destroy(*view);
    views_.clear();
    context_ = nullptr;
}

} // namespace ui

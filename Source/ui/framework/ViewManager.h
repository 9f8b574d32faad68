#pragma once

#include "dom/Variant.h"
#include "ui/framework/Navigator.h"
#include "ui/framework/Parameters.h"
#include "ui/framework/Result.h"
#include "ui/framework/View.h"
#include "ui/framework/ViewFactory.h"
#include "ui/framework/ViewId.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dom {
class Context;
}

namespace ui {

// Builds views on first use, keeps the page history and the dialog stack, and executes the
// requests views queue through the Navigator interface, once per main-loop pass. Main thread only.
class ViewManager : public Navigator {
public:
    using QuitHandler = std::function<void()>;

    struct OpenDialog {
        View* view;
        ResultCallback onClose;
    };

    // The program's views (see ViewFactory.h); quit runs when a view asks to quit.
    ViewManager(core::AppCore* core, QuitHandler quit, ViewServices services);
    // Any set of views, for tests and tools.
    ViewManager(QuitHandler quit, ViewFactory factory);
    ~ViewManager() override;
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    // Before the first request is processed; the context must outlive shutdown().
    void setContext(dom::Context* context) { context_ = context; }

    void navigate(ViewId id, Parameters parameters) override;
    void back() override;
    void openDialog(ViewId id, Parameters parameters, ResultCallback onClose) override;
    void closeDialog(Result result) override;
    void quit() override;

    // Executes the requests queued so far; requests queued meanwhile wait for the next call.
    void processPending();
    bool hasPending() const { return !pending_.empty(); }

    // onTick of the current page, then of each open dialog from the bottom up.
    void tick();
    // onBlocks likewise, on a pass woken by audio blocks.
    void hearBlocks();

    // Tears every view down without asking them to leave and without calling dialog callbacks.
    // Safe to call more than once.
    void shutdown();

    // Null before the first page is shown and after shutdown.
    View* currentPage() const { return currentPage_; }
    ViewId currentPageId() const { return currentPageId_; }
    // Bottom first.
    const std::vector<OpenDialog>& dialogs() const { return dialogs_; }
    const std::vector<ViewId>& history() const { return history_; }
    // Null when the view has not been created (or its creation failed).
    View* findView(ViewId id) const;

private:
    enum class RequestKind : std::int32_t {
        Navigate = 0,
        Back = 1,
        OpenDialog = 2,
        CloseDialog = 3,
        Quit = 4
    };

    struct Request {
        RequestKind kind;
        ViewId view = ViewId::Start;
        Parameters parameters;
        ResultCallback onClose;
        Result result;
    };

    View* getOrCreate(ViewId id);
    void execute(Request& request);
    void showPage(ViewId id, const Parameters& parameters, bool push);
    void goBack();
    void showDialog(ViewId id, const Parameters& parameters, ResultCallback onClose);
    bool closeTopDialog(const Result& result);
    void destroy(View& view);

    QuitHandler quit_;
    ViewFactory factory_;
    dom::Context* context_ = nullptr;
    std::map<ViewId, std::unique_ptr<View>> views_;
    View* currentPage_ = nullptr;
    ViewId currentPageId_ = ViewId::Start;
    std::vector<ViewId> history_;
    std::vector<OpenDialog> dialogs_;
    std::deque<Request> pending_;
};

} // namespace ui

#pragma once

#include "history/PracticeHistory.h"
#include "ui/framework/View.h"

#include <functional>
#include <string>

namespace settings {
struct AppSettings;
}

namespace ui {

class Navigator;

// What the start page asks about due positions: the history that knows them and the stored
// training selection and mode whose positions count. Either missing: nothing is due.
struct DueSource {
    history::PracticeHistory* history = nullptr;
    const settings::AppSettings* settings = nullptr;
    std::function<history::WallClock::time_point()> now = history::WallClock::now;
};

// The first page and the hub to every other one: product name, version and eight actions.
class StartView : public View {
public:
    explicit StartView(Navigator& navigator, DueSource due = {});

    void onShow(const Parameters& parameters) override;
    void bindModel(dom::DataModelConstructor& constructor) override;

private:
    // Asks the history again: a drill since the last show changes what is due.
    void refreshDue();
    void practiseDue();

    Navigator& navigator_;
    DueSource due_;
    std::string appName_;
    std::string version_;
    bool hasDue_ = false;
    std::string dueStatus_;
};

} // namespace ui

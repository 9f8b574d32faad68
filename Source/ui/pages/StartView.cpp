/*
 * Fills the start page and turns its actions into page changes. When the page is shown, the stored
 * training mode and selection are put to the practice history, and the answer becomes a flag and a
 * status line. The flag also gates the action that opens training with a "due" parameter, so that
 * action does nothing while no position is due. The other actions navigate or quit directly.
 */
#include "ui/pages/StartView.h"

#include "core/Version.h"
#include "history/DueToday.h"
#include "settings/AppSettings.h"
#include "ui/framework/Navigator.h"

namespace ui {

namespace {

// Due positions win over a coming date. One due gives "1 position due", three give "3 positions
// due"; with none due and the next 4 days off, the text is "Nothing due: next in 4 days".
std::string dueStatus(const history::DueToday& today, history::WallClock::time_point now)
{
    if (!today.due.empty()) {
        const std::size_t count = today.due.size();
        return std::to_string(count) + (count == 1 ? " position due" : " positions due");
    }
    if (!today.next_ms) {
        return "Nothing due yet";
    }
    const std::int32_t days = history::daysAfterToday(now, *today.next_ms);
    // A count of 1 or lower reads as tomorrow, so "in 1 days" cannot appear.
    return days <= 1 ? "Nothing due: next tomorrow"
                     : "Nothing due: next in " + std::to_string(days) + " days";
}

} // namespace

StartView::StartView(Navigator& navigator, DueSource due)
    : View(ViewKind::Page, "start", "ui/start.rml"), navigator_(navigator), due_(std::move(due)),
      appName_(app::kProductName), version_(app::kVersion)
{
}

void StartView::onShow(const Parameters& parameters)
{
    // The fields are set before the base class shows the page, as nothing here marks them changed
    // afterwards.
    refreshDue();
    View::onShow(parameters);
}

void StartView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("app_name", &appName_);
    constructor.Bind("version", &version_);
    constructor.Bind("has_due", &hasDue_);
    constructor.Bind("due_status", &dueStatus_);
    constructor.BindEventCallback("start_training",
                                  callback([this] { navigator_.navigate(ViewId::Training, {}); }));
    constructor.BindEventCallback("practise_due", callback([this] { practiseDue(); }));
    constructor.BindEventCallback("progress",
                                  callback([this] { navigator_.navigate(ViewId::Progress, {}); }));
    constructor.BindEventCallback("tuner", callback([this] { navigator_.navigate(ViewId::Tuner, {}); }));
    constructor.BindEventCallback("audio_settings",
                                  callback([this] { navigator_.navigate(ViewId::AudioSettings, {}); }));
    constructor.BindEventCallback("reference",
                                  callback([this] { navigator_.navigate(ViewId::FretboardReference, {}); }));
    constructor.BindEventCallback("about", callback([this] { navigator_.navigate(ViewId::About, {}); }));
    constructor.BindEventCallback("exit", callback([this] { navigator_.quit(); }));
}

void StartView::refreshDue()
{
    history::PracticeHistory* practice = due_.history;
    // Without a usable history or settings the page reads as it does for a player who has nothing
    // scheduled.
    if (practice == nullptr || due_.settings == nullptr || !practice->usable()) {
        hasDue_ = false;
        dueStatus_ = "Nothing due yet";
        return;
    }
    // The time is read once, so the due list and the day count are judged at the same moment.
    const history::WallClock::time_point now = due_.now();
    const history::DueToday today = history::dueToday(
        practice->memoryPositions(due_.settings->trainingMode, due_.settings->trainingSelection.positions(
                                                                   due_.settings->fretboard.tuning)),
        now);
    hasDue_ = !today.due.empty();
    dueStatus_ = dueStatus(today, now);
}

// The training page finds the due positions itself when it starts the drill.
void StartView::practiseDue()
{
    if (hasDue_) {
        navigator_.navigate(ViewId::Training, {{"due", dom::Variant(true)}});
    }
}

} // namespace ui

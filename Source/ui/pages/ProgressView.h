#pragma once

#include "history/PracticeHistory.h"
#include "ui/framework/View.h"
#include "ui/framework/ViewFactory.h"
#include "ui/markup/FretboardMarkup.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace settings {
struct FretboardSettings;
}

namespace ui {

class Navigator;

// The "progress" page: the neck as a heat map of how well each position is known (or of its
// mastery stage, as the user switches), the positions by stage, accuracy and
// response time per day as charts, the weakest notes and the total practice time, for all drills
// or one mode; and the history's export to CSV. It queries the history each time it is shown
// and when the filter changes. Main thread only.
class ProgressView : public View {
public:
    using Now = std::function<history::WallClock::time_point()>;

    // history may be null (there is none); it must outlive the view. chooseSaveFile may be empty.
    // fretboard (the hand and the sign of note names; none: right-handed, sharps) must outlive it.
    ProgressView(Navigator& navigator, history::PracticeHistory* history,
                 std::function<void(const std::string&, SaveFileChosen)> chooseSaveFile,
                 Now now = history::WallClock::now, const settings::FretboardSettings* fretboard = nullptr);

    void onShow(const Parameters& parameters) override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;

private:
    theory::Spelling spelling() const;
    theory::Tuning tuning() const;
    void setFilter(const std::string& name);
    void setHeatView(const std::string& name);
    void query();
    void showReport(const history::ProgressReport& report);
    void paintBoard(const history::ProgressReport& report);
    void paintMastery(const history::ProgressReport& report);
    void paintWeakest(const history::ProgressReport& report);
    void exportCsv();
    void exported(const std::filesystem::path& file);

    Navigator& navigator_;
    history::PracticeHistory* history_;
    const settings::FretboardSettings* fretboard_;
    std::function<void(const std::string&, SaveFileChosen)> chooseSaveFile_;
    Now now_;
    history::ModeFilter filter_ = history::ModeFilter::All;
    // Dropped with the view, so an answer from the file chooser that comes later finds no view.
    std::shared_ptr<ProgressView*> self_;

    // Bound variables, in the order they are bound.
    std::string filterName_ = "all";
    // "level" (good, fair, poor) or "mastery": how the neck is painted. Kept while the program runs.
    std::string heatView_ = "level";
    bool hasData_ = false;
    std::string emptyLine_;
    std::string notice_;
    std::string setAside_; // the files the history set aside that are still there
    std::string summary_;
    std::string practiceTime_;
    std::string dueToday_;
    bool hasWeakest_ = false;
    bool hasWeakestByPitch_ = false;
    std::string status_;
    bool statusOk_ = false;

    // Element handles, valid while the document is loaded; null when the document lacks one.
    board::Elements board_{};
    dom::Element* accuracyChart_ = nullptr;
    dom::Element* responseChart_ = nullptr;
    dom::Element* stageChart_ = nullptr;
    dom::Element* weakRows_ = nullptr;
    dom::Element* weakPitchRows_ = nullptr;
    // What was last written into them.
    board::Elements::PerPosition<std::string> labelsWritten_{};
    board::Elements::PerPosition<std::string> titlesWritten_{};
    std::string accuracyWritten_;
    std::string responseWritten_;
    std::string stageWritten_;
    std::string weakRowsWritten_;
    std::string weakPitchRowsWritten_;
};

} // namespace ui

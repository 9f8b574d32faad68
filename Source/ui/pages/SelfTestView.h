#pragma once

#include "detection/NoteNamer.h"
#include "detection/common/SampleRingBuffer.h"
#include "ui/framework/View.h"
#include "ui/pages/TunerView.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Navigator;

// The input check: each open string, then each at the 12th fret, plucked in turn and heard by
// the fast detector; for each, the note named, its cents, the pluck-to-name latency, whether the
// octave was right, and the input's peak and noise floor. At the end a verdict and a text report
// in the data folder. Space skips a string that is not heard; Escape goes back. Main thread only.
class SelfTestView : public View {
public:
    enum class Step { Playing, Done };
    enum class Octave { Right, OctaveOff, NotHeard };

    struct Result {
        std::int32_t expected = 0;
        std::int32_t heard = -1;
        float cents = 0.0f;
        double latency_ms = 0.0;
        Octave octave = Octave::NotHeard;
        float peak = 0.0f;
        float noiseFloor = 0.0f;
        // Whether any block was measured in the turn (one skipped at once has none).
        bool measured = false;
    };

    SelfTestView(Navigator& navigator, TunerParts parts, std::filesystem::path reportFolder);

    void onShow(const Parameters& parameters) override;
    void onTick() override;
    bool onLeave() override;
    void onDestroy() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;

    // A note heard (or none, for a skip) ends the current string's turn.
    void finishString(const detection::DetectedNote* heard);
    Step step() const { return step_; }
    const std::vector<Result>& results() const { return results_; }

private:
    void restart();
    void hear(const detection::DetectedNote& note);
    void showPrompt();
    void finish();
    std::string verdict() const;
    std::string reportText() const;
    // The results table's rows, as markup the view wrote (every text escaped).
    void showRows(const std::string& markup);
    void set(std::string& field, const std::string& value, const char* name);

    Navigator& navigator_;
    TunerParts parts_;
    std::filesystem::path reportFolder_;
    std::unique_ptr<detection::NoteNamer> detector_;
    detection::SampleRingBuffer ring_;
    std::vector<float> taken_;
    std::uint64_t fed_ = 0;
    // Where the current turn began in the samples fed; a pluck from before it is the last turn's.
    std::uint64_t turnStart_ = 0;
    // The first note named in this turn that was not the one asked (nor an octave off it).
    std::optional<detection::DetectedNote> other_;
    Step step_ = Step::Playing;
    std::vector<Result> results_;
    // The current string's loudest and quietest block peaks so far.
    float peak_ = 0.0f;
    float floor_ = 1.0f;
    std::int32_t peaksSeen_ = 0;
    bool done_ = false;
    std::string prompt_;
    std::string progress_;
    std::string lastResult_;
    std::string verdict_;
    std::string reportPath_;
};

} // namespace ui

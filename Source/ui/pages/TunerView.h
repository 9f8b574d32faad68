#pragma once

#include "detection/PitchSmoother.h"
#include "detection/PitchTracker.h"
#include "ui/framework/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace settings {
struct AppSettings;
}
namespace training {
class TrainingEngine;
}

namespace ui {

class Navigator;

// What the tuner uses of the application: the settings it reads (tuning, spelling) and keeps
// (the reference A4), the engine whose input it hears, and whether an input is open.
struct TunerParts {
    settings::AppSettings& settings;
    training::TrainingEngine* engine = nullptr;
    std::function<bool()> inputOpen;
};

// The tuner: the note that rings, in the settings' spelling, how many cents it is off (a needle
// that glides), its frequency and the nearest open string of the tuning, against a reference A4
// the player sets (saved at once). It listens while shown, through the training engine's ring,
// and reads each audio block as it arrives, so a pluck shows without waiting for the tick.
class TunerView : public View {
public:
    TunerView(Navigator& navigator, TunerParts parts);

    void onShow(const Parameters& parameters) override;
    void onTick() override;
    void onBlocks() override;
    bool onLeave() override;
    void onDestroy() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    // Escape goes back, as on the training page.
    void onDocumentLoaded(dom::ElementDocument& document) override;

private:
    // Takes what the engine queued and reads it block by block, as the callback brought it.
    void hear();
    // What the newest reading shows: the smoothed frequency, or none for a while.
    void show(float frequency_Hz);
    void changeReference(int step_Hz);
    void stopListening();
    void showNothing(const char* status);
    void set(std::string& field, const std::string& value, const char* name);
    void setFlag(bool& field, bool value, const char* name);

    Navigator& navigator_;
    TunerParts parts_;
    std::unique_ptr<detection::PitchTracker> tracker_;
    std::unique_ptr<detection::PitchSmoother> smoother_;
    float trackerRate_Hz_ = 0.0f;
    std::vector<float> taken_;
    bool hearing_ = false;
    // Samples heard since the last clear note: its reading stays a moment so the eye can catch it.
    std::size_t quietSamples_ = 0;
    std::string noteName_;
    std::string octave_;
    std::string centsText_;
    std::string frequencyText_;
    std::string stringText_;
    std::string referenceText_;
    std::string needleLeft_ = "50%";
    bool inTune_ = false;
    std::string status_;
};

} // namespace ui

#include "ui/framework/ViewFactory.h"

#include "core/AppCore.h"
#include "platform/Paths.h"
#include "ui/framework/ViewParts.h"
#include "ui/pages/AboutView.h"
#include "ui/pages/AudioSettingsView.h"
#include "ui/pages/MessageView.h"
#include "ui/pages/NotePickerView.h"
#include "ui/pages/ProgressView.h"
#include "ui/pages/SelfTestView.h"
#include "ui/pages/StartView.h"
#include "ui/pages/TrainingView.h"
#include "ui/pages/TunerView.h"

namespace ui {

// The one place that knows which class serves which identifier. Identifiers without a view yet
// yield null, which the view manager logs as a failed navigation.
namespace {

const settings::FretboardSettings defaultNeck;

} // namespace

ViewFactory standardViewFactory(core::AppCore* core, ViewServices services)
{
    return [core, services = std::move(services)](ViewId id, Navigator& navigator) -> std::unique_ptr<View> {
        switch (id) {
        case ViewId::Start:
            return core != nullptr ? std::make_unique<StartView>(navigator, dueSource(*core))
                                   : std::make_unique<StartView>(navigator);
        case ViewId::Training:
            // Without the application core there is nothing to train with.
            return core != nullptr ? std::make_unique<TrainingView>(navigator, trainingParts(*core))
                                   : nullptr;
        case ViewId::AudioSettings:
            return core != nullptr ? std::make_unique<AudioSettingsView>(
                                         navigator, audioSettingsParts(*core, services.mainWindow))
                                   : nullptr;
        case ViewId::About:
            return std::make_unique<AboutView>(navigator, services);
        case ViewId::NotePicker:
            // Without the application core the neck is the default one: standard, right-handed, sharps.
            return std::make_unique<NotePickerView>(navigator, core != nullptr ? core->settings().fretboard
                                                                               : defaultNeck);
        case ViewId::FretboardReference:
            // The reference page edits and saves the stored reference selection.
            return core != nullptr ? std::make_unique<NotePickerView>(navigator, core->settings()) : nullptr;
        case ViewId::Message:
            return std::make_unique<MessageView>(navigator);
        case ViewId::Progress:
            return std::make_unique<ProgressView>(navigator, core != nullptr ? &core->history() : nullptr,
                                                  services.chooseSaveFile, history::WallClock::now,
                                                  core != nullptr ? &core->settings().fretboard : nullptr);
        case ViewId::SelfTest:
            return core != nullptr
                       ? std::make_unique<SelfTestView>(navigator, tunerParts(*core), platform::dataFolder())
                       : nullptr;
        case ViewId::Tuner:
            return core != nullptr ? std::make_unique<TunerView>(navigator, tunerParts(*core)) : nullptr;
        default:
            return nullptr;
        }
    };
}

} // namespace ui

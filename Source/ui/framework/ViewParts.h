#pragma once

#include "ui/pages/AudioSettingsView.h"
#include "ui/pages/StartView.h"
#include "ui/pages/TrainingView.h"
#include "ui/pages/TunerView.h"

#include <functional>

namespace core {
class AppCore;
}

namespace ui {

// The parts of the application each view takes, cut from AppCore here so that no view sees the
// whole of it. Each part refers to AppCore's own object, so AppCore must outlive the views.

TrainingParts trainingParts(core::AppCore& core);
// window answers the main window (a GtkWindow*), null while there is none.
AudioSettingsParts audioSettingsParts(core::AppCore& core, std::function<void*()> window);
// The tuner's and the input check's: both listen through the training engine.
TunerParts tunerParts(core::AppCore& core);
DueSource dueSource(core::AppCore& core);

} // namespace ui

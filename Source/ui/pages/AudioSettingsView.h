#pragma once

#include "audio/AudioDeviceSettings.h"
#include "audio/AudioDevices.h"
#include "ui/framework/View.h"
#include "ui/pages/FretboardChoices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audio {
class AudioEngine;
}
namespace dom {
class ElementFormControlSelect;
}
namespace settings {
struct AppSettings;
}

namespace ui {

class Navigator;

// What the audio settings page works on: the engine it applies the devices to, the settings it
// keeps them in (and saves to settings.ini), and the main window, for a driver's own panel.
struct AudioSettingsParts {
    audio::AudioEngine& engine;
    settings::AppSettings& settings;
    // The main window (a GtkWindow*); null before it exists.
    std::function<void*()> window;
};

// The page on which the user picks the host API, the input and output devices and the rate,
// switches monitoring, and applies the choice to the running audio engine and settings.ini. Its
// "Fretboard" section (tuning, hand, note names) takes each choice at once.
// Every failure ends as the status line. Main thread only.
class AudioSettingsView : public View {
public:
    AudioSettingsView(Navigator& navigator, AudioSettingsParts parts);
    ~AudioSettingsView() override;

    void onShow(const Parameters& parameters) override;
    void onTick() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;

private:
    // Null while no document is loaded or when the document lacks the select.
    dom::ElementFormControlSelect* findSelect(const std::string& id) const;
    void fillSelect(const std::string& id, const std::vector<std::string>& texts, std::int32_t wanted);
    std::int32_t selectedIndex(const std::string& id) const;
    void setStatus(const std::string& text);
    audio::StreamRequest devicesToShow();
    // Lists the devices anew and selects those of shown.
    void reloadDevices(const audio::StreamRequest& shown);
    void fillDeviceLists();
    void fillSampleRates();
    void fillNoteDetection();
    void apply();
    // The host API and devices of request by name, as the lists show them.
    audio::AudioDeviceSettings pickedDevices(const audio::StreamRequest& request) const;
    // Looks for the devices anew and moves request onto the new catalogue by the wanted names; a
    // library that cannot look leaves it as it was.
    void renewCatalogue(const audio::AudioDeviceSettings& wanted, audio::StreamRequest& request);
    void openAsioPanel();
    void back();

    std::int32_t selectedId(const std::string& selectId, const std::vector<std::int32_t>& ids) const;

    Navigator& navigator_;
    AudioSettingsParts parts_;
    std::vector<audio::HostApiEntry> hostApis_;
    // The engine's catalogue version the lists come from.
    std::uint32_t catalogueShown_ = 0;
    // The devices the lists select when filled; indices of that catalogue.
    audio::StreamRequest shown_;
    std::vector<std::int32_t> inputDeviceIds_;
    std::vector<std::int32_t> outputDeviceIds_;
    std::vector<double> sampleRates_Hz_;
    std::string status_;
    bool asioAvailable_ = false;
    // No host API offers a device: the page says why and what to do.
    bool noDevices_ = false;
    bool monitorInput_ = true;
    // Whether the engine had a stream at the last tick, so a stream that dies while the page
    // shows is reported once.
    bool streamWasOpen_ = false;
    FretboardChoices fretboard_;
};

} // namespace ui

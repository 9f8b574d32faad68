#pragma once

#include "audio/AudioDevices.h"
#include "ui/View.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {
class AppCore;
}
namespace dom {
class ElementFormControlSelect;
}

namespace ui {

class Navigator;

// The page on which the user picks the host API, the input and output devices and the rate,
// switches monitoring, and applies the choice to the running audio engine and settings.ini.
// Every failure ends as the status line. Main thread only.
class AudioSettingsView : public View {
public:
    AudioSettingsView(Navigator& navigator, core::AppCore& core);
    ~AudioSettingsView() override;

    void onShow(const dom::Dictionary& parameters) override;
    void onTick() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;

private:
    // Null while no document is loaded or when the document lacks the select.
    dom::ElementFormControlSelect* findSelect(const std::string& id) const;
    void fillSelect(const std::string& id, const std::vector<std::string>& texts, std::int32_t wanted);
    std::int32_t selectedIndex(const std::string& id) const;
    void setStatus(const std::string& text);
    void reloadDevices();
    void fillDeviceLists();
    void fillSampleRates();
    void fillNoteDetection();
    void apply();
    // Looks for the devices anew and moves request onto the new catalogue by device name.
    bool renewCatalogue(audio::StreamRequest& request);
    void openAsioPanel();
    void back();

    std::int32_t selectedId(const std::string& selectId, const std::vector<std::int32_t>& ids) const;

    Navigator& navigator_;
    core::AppCore& core_;
    std::vector<audio::HostApiEntry> hostApis_;
    std::vector<std::int32_t> inputDeviceIds_;
    std::vector<std::int32_t> outputDeviceIds_;
    std::vector<double> sampleRates_Hz_;
    std::string status_;
    bool asioAvailable_ = false;
    bool monitorInput_ = true;
    // Whether the engine had a stream at the last tick, so a stream that dies while the page
    // shows is reported once.
    bool streamWasOpen_ = false;
};

} // namespace ui

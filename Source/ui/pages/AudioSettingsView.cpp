/*
 * Moves the user's audio choices between the page's select boxes, the engine and the stored
 * settings. An option's value is just its position, so the device and rate boxes each have a
 * parallel vector that turns a position back into a device index or a rate. Filling runs one way:
 * the host API decides the device lists, and the selected devices decide the sample rates.
 * Applying reads the boxes into a stream request and saves after the stream has opened. Device
 * indices belong to one catalogue version, so a choice crosses a rescan by name.
 */
#include "ui/pages/AudioSettingsView.h"

#include "audio/AudioEngine.h"
#include "detection/NoteNamer.h"
#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Log.h"
#include "dom/Markup.h"
#include "settings/AppSettings.h"
#include "ui/framework/Navigator.h"

#include <algorithm>

namespace ui {

namespace {

constexpr const char* kHostApiSelect = "host-api";
constexpr const char* kInputSelect = "input-device";
constexpr const char* kOutputSelect = "output-device";
constexpr const char* kRateSelect = "sample-rate";
constexpr const char* kDetectionSelect = "note-detection";
// In the order of detection::DetectorKind.
constexpr const char* kDetectorTexts[] = {"Standard", "Fast (names a note sooner, also when quiet)"};
constexpr const char* kChannelSelect = "input-channel";
constexpr const char* kTrimSelect = "input-trim";
// The channel choices in the list's order, as AudioDeviceSettings::inputChannel numbers them.
constexpr std::int32_t kChannels[] = {1, 2, 0};
// Runs parallel to kChannels: picking the second text, position 1, applies kChannels[1], which is
// 2, and picking the third applies 0. Both arrays must change together.
constexpr const char* kChannelTexts[] = {"Channel 1", "Channel 2", "Channels 1 and 2 mixed"};
// A quiet interface needs more; a hot one, less. None is the default.
constexpr double kTrims_dB[] = {-12.0, -6.0, 0.0, 6.0, 12.0, 18.0, 24.0};
// Runs parallel to kTrims_dB, so position 3 means 6.0. "None" has to stay at position 2, because
// fillNoteDetection falls back to that number when the engine's trim is not in the list.
constexpr const char* kTrimTexts[] = {"\u221212 dB", "\u22126 dB", "None",  "+6 dB",
                                      "+12 dB",      "+18 dB",     "+24 dB"};
// The library's ASIO type, and the type its cwASIO-based ASIO host API registers under.
constexpr std::int32_t kAsioTypes[] = {3, 18};
// A chosen device that a fresh look at the devices no longer finds.
constexpr std::int32_t kGone = -3;

constexpr const char* kHeadsetAdvice =
    "Headset and inline microphones are built to pick up a voice from 1-3 cm and ignore everything "
    "else. A guitar played further away will be too quiet to detect.\n\n"
    "Hold the microphone capsule within a few centimetres of the guitar's sound hole, or better, "
    "connect the guitar through an audio interface or use a regular microphone.";

// Turns an id into its list position: with ids {4, 7, 9}, id 9 gives 2. An id that is not listed
// gives 0, which is "(none)" in the input list and the first device in the output list.
std::int32_t positionOf(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? 0 : static_cast<std::int32_t>(found - ids.begin());
}

} // namespace

AudioSettingsView::AudioSettingsView(Navigator& navigator, AudioSettingsParts parts)
    : View(ViewKind::Page, "audio_settings", "ui/audio_settings.rml"), navigator_(navigator),
      parts_(std::move(parts)), fretboard_(parts_.settings)
{
}

AudioSettingsView::~AudioSettingsView() = default;

// The model holds the addresses of these members, so a value changed in code shows once its
// variable is marked dirty. No callback sets monitorInput_: the page's edit arrives through the
// binding and takes effect when apply reads it.
void AudioSettingsView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("status", &status_);
    constructor.Bind("asio_available", &asioAvailable_);
    constructor.Bind("no_devices", &noDevices_);
    constructor.Bind("monitor_input", &monitorInput_);
    constructor.BindEventCallback("back", callback([this] { back(); }));
    constructor.BindEventCallback("apply", callback([this] { apply(); }));
    constructor.BindEventCallback("self_test",
                                  callback([this] { navigator_.navigate(ViewId::SelfTest, {}); }));
    constructor.BindEventCallback("asio_panel", callback([this] { openAsioPanel(); }));
    constructor.BindEventCallback("mic_hint", callback([this] {
                                      dom::Dictionary parameters;
                                      parameters["text"] = dom::Variant(std::string(kHeadsetAdvice));
                                      navigator_.openDialog(ViewId::Message, std::move(parameters), {});
                                  }));
}

void AudioSettingsView::onDocumentLoaded(dom::ElementDocument& document)
{
    listen(document.GetElementById(kHostApiSelect), "change", [this](dom::Event&) {
        fillDeviceLists();
        fillSampleRates();
    });
    listen(document.GetElementById(kInputSelect), "change", [this](dom::Event&) { fillSampleRates(); });
    listen(document.GetElementById(kOutputSelect), "change", [this](dom::Event&) { fillSampleRates(); });
    // Change events bubble up to the document, so a change in a box clears an old message.
    // Refilling a box can raise the same event, so a message meant to stay is set after the lists
    // are filled.
    listen(&document, "change", [this](dom::Event&) { setStatus(""); });
    reloadDevices(devicesToShow());
    fillNoteDetection();
    fretboard_.attach(document);
    for (const char* id : FretboardChoices::selectIds) {
        listen(document.GetElementById(id), "change", [this, id](dom::Event&) {
            if (!fretboard_.choose(id) && context() != nullptr) {
                context()->log().Message(dom::Log::LT_WARNING,
                                         "Could not save the fretboard settings to '%s'",
                                         settings::settingsFilePath().string().c_str());
            }
        });
    }
    fretboard_.show();
}

void AudioSettingsView::onShow(const Parameters&)
{
    setStatus("");
    // Without a stream the devices may have changed since the last look (a server came back).
    if (!parts_.engine.isStreamOpen()) {
        parts_.engine.rescan();
    }
    reloadDevices(devicesToShow());
    fillNoteDetection();
    fretboard_.show();
    // Takes the present state as the starting point, so that a stream already gone before the page
    // appeared is not reported by the next onTick as having just died.
    streamWasOpen_ = parts_.engine.isStreamOpen();
    model().DirtyAllVariables();
}

// A stream that dies while the page shows (its server or device went away) is said at once.
void AudioSettingsView::onTick()
{
    // Only the step from open to closed counts: at the tick after the loss both values are false,
    // so the message is not written again.
    const bool open = parts_.engine.isStreamOpen();
    if (streamWasOpen_ && !open) {
        setStatus(parts_.engine.lastError);
    }
    streamWasOpen_ = open;
}

void AudioSettingsView::back()
{
    // Leaving without a stream, for instance after openAsioPanel closed it, first tries to open
    // the devices selected now. The page is left whether or not that works.
    if (!parts_.engine.isStreamOpen()) {
        apply();
    }
    navigator_.back();
}

dom::ElementFormControlSelect* AudioSettingsView::findSelect(const std::string& id) const
{
    return document() != nullptr
               ? dynamic_cast<dom::ElementFormControlSelect*>(document()->GetElementById(id))
               : nullptr;
}

void AudioSettingsView::fillSelect(const std::string& id, const std::vector<std::string>& texts,
                                   std::int32_t wanted)
{
    dom::ElementFormControlSelect* select = findSelect(id);
    if (select == nullptr) {
        return;
    }
    select->RemoveAll();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        select->Add(dom::escapeMarkup(texts[i]), std::to_string(i));
    }
    // std::clamp needs an upper bound no less than the lower one, which an empty list would break
    // with -1. With three texts, a wanted position of 3 becomes 2.
    if (!texts.empty()) {
        select->SetSelection(
            std::clamp<std::int32_t>(wanted, 0, static_cast<std::int32_t>(texts.size()) - 1));
    }
}

std::int32_t AudioSettingsView::selectedIndex(const std::string& id) const
{
    const dom::ElementFormControlSelect* select = findSelect(id);
    return select != nullptr ? select->GetSelection() : -1;
}

std::int32_t AudioSettingsView::selectedId(const std::string& selectId,
                                           const std::vector<std::int32_t>& ids) const
{
    const std::int32_t index = selectedIndex(selectId);
    return index >= 0 && static_cast<std::size_t>(index) < ids.size() ? ids[static_cast<std::size_t>(index)]
                                                                      : -1;
}

void AudioSettingsView::setStatus(const std::string& text)
{
    status_ = text;
    model().DirtyVariable("status");
}

// The running stream's devices; without one, the devices settings.ini names, found by name in
// the devices there are now (a server that went away and came back), else the last opened ones.
audio::StreamRequest AudioSettingsView::devicesToShow()
{
    audio::AudioEngine& engine = parts_.engine;
    if (engine.isStreamOpen() || !parts_.settings.audioSettings) {
        return engine.currentRequest();
    }
    audio::StreamRequest saved = engine.requestFromSettings(*parts_.settings.audioSettings);
    // An empty saved input name stands for "(none)", the same form pickedDevices gives it, so the
    // page shows no input instead of a default one.
    if (parts_.settings.audioSettings->inputDevice.empty()) {
        saved.inputDevice = audio::StreamRequest::kNoDevice;
    }
    return saved;
}

void AudioSettingsView::reloadDevices(const audio::StreamRequest& shown)
{
    if (document() == nullptr) {
        return;
    }
    const audio::AudioEngine& engine = parts_.engine;
    hostApis_ = engine.listHostApis();
    catalogueShown_ = engine.catalogueVersion();
    noDevices_ = hostApis_.empty();
    model().DirtyVariable("no_devices");
    // Has to be set before the lists are filled, because fillDeviceLists selects the devices it
    // names.
    shown_ = shown;
    monitorInput_ = parts_.settings.monitorInput;
    model().DirtyVariable("monitor_input");

    std::int32_t wanted = 0;
    const std::int32_t output = shown_.outputDevice;
    const std::int32_t outputHostApi = engine.initialised() && output >= 0 ? engine.hostApiOf(output) : -1;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < hostApis_.size(); ++i) {
        names.push_back(hostApis_[i].name);
        if (outputHostApi >= 0 && hostApis_[i].index == outputHostApi) {
            wanted = static_cast<std::int32_t>(i);
        }
    }
    fillSelect(kHostApiSelect, names, wanted);
    fillDeviceLists();
    fillSampleRates();
}

// The id vectors are rebuilt in step with the texts, so a position in a box is also a position in
// its vector. shown_ keeps its value when the user switches host API: devices not found under the
// new one leave the boxes at position 0, and switching back selects them again.
void AudioSettingsView::fillDeviceLists()
{
    inputDeviceIds_.clear();
    outputDeviceIds_.clear();
    const std::int32_t selected = selectedIndex(kHostApiSelect);
    const audio::HostApiEntry* hostApi =
        selected >= 0 && static_cast<std::size_t>(selected) < hostApis_.size()
            ? &hostApis_[static_cast<std::size_t>(selected)]
            : nullptr;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    if (hostApi != nullptr) {
        // No input at all; -1 would be the default input of the default host API.
        inputs.emplace_back("(none)");
        inputDeviceIds_.push_back(audio::StreamRequest::kNoDevice);
        for (const audio::DeviceEntry& device : hostApi->devices) {
            if (device.maxInputChannels >= 1) {
                inputs.push_back(device.name);
                inputDeviceIds_.push_back(device.index);
            }
            if (device.maxOutputChannels >= 1) {
                outputs.push_back(device.name);
                outputDeviceIds_.push_back(device.index);
            }
        }
    }
    asioAvailable_ = hostApi != nullptr && std::find(std::begin(kAsioTypes), std::end(kAsioTypes),
                                                     hostApi->type) != std::end(kAsioTypes);

    fillSelect(kInputSelect, inputs, positionOf(inputDeviceIds_, shown_.inputDevice));
    fillSelect(kOutputSelect, outputs, positionOf(outputDeviceIds_, shown_.outputDevice));
    model().DirtyVariable("asio_available");
}

// Preselects the engine's current rate when the selected pair of devices offers exactly that
// value, else the first rate. 44100.0 is listed as "44100 Hz"; the cast drops any fraction.
void AudioSettingsView::fillSampleRates()
{
    sampleRates_Hz_ = parts_.engine.supportedSampleRates(selectedId(kInputSelect, inputDeviceIds_),
                                                         selectedId(kOutputSelect, outputDeviceIds_));
    std::vector<std::string> texts;
    std::int32_t wanted = 0;
    const double current_Hz = parts_.engine.currentSampleRate();
    for (std::size_t i = 0; i < sampleRates_Hz_.size(); ++i) {
        texts.push_back(std::to_string(static_cast<long long>(sampleRates_Hz_[i])) + " Hz");
        if (sampleRates_Hz_[i] == current_Hz) {
            wanted = static_cast<std::int32_t>(i);
        }
    }
    fillSelect(kRateSelect, texts, wanted);
}

void AudioSettingsView::fillNoteDetection()
{
    fillSelect(kDetectionSelect, {std::begin(kDetectorTexts), std::end(kDetectorTexts)},
               static_cast<std::int32_t>(parts_.settings.noteDetection));
    const audio::AudioEngine& engine = parts_.engine;
    // A channel value missing from kChannels yields the end position 3, which fillSelect clamps to
    // 2, "Channels 1 and 2 mixed".
    const auto channel = std::find(std::begin(kChannels), std::end(kChannels), engine.inputChannel());
    fillSelect(kChannelSelect, {std::begin(kChannelTexts), std::end(kChannelTexts)},
               static_cast<std::int32_t>(channel - std::begin(kChannels)));
    const auto trim = std::find(std::begin(kTrims_dB), std::end(kTrims_dB), engine.inputTrim_dB());
    // The fallback is spelled out here, since clamping the end position 7 would select "+24 dB"
    // instead of "None".
    fillSelect(kTrimSelect, {std::begin(kTrimTexts), std::end(kTrimTexts)},
               trim != std::end(kTrims_dB) ? static_cast<std::int32_t>(trim - std::begin(kTrims_dB)) : 2);
}

// Hands monitoring, channel and trim to the engine before the stream is opened. If opening fails,
// the method returns before the save: audioSettings keeps its old value and settings.ini is not
// written, while monitorInput and noteDetection have already changed in memory.
void AudioSettingsView::apply()
{
    audio::AudioEngine& engine = parts_.engine;
    engine.setMonitorInput(monitorInput_);
    // Stored before the reloadDevices call below, which reads monitorInput_ back from the settings
    // and would otherwise undo the user's change.
    parts_.settings.monitorInput = monitorInput_;
    const std::int32_t channel = selectedIndex(kChannelSelect);
    if (channel >= 0 && channel < static_cast<std::int32_t>(std::size(kChannels))) {
        engine.setInputChannel(kChannels[channel]);
    }
    const std::int32_t trim = selectedIndex(kTrimSelect);
    if (trim >= 0 && trim < static_cast<std::int32_t>(std::size(kTrims_dB))) {
        engine.setInputTrim_dB(kTrims_dB[trim]);
    }
    // Taken by the next drill; a running one keeps the detector it started with.
    if (selectedIndex(kDetectionSelect) >= 0) {
        parts_.settings.noteDetection = static_cast<detection::DetectorKind>(selectedIndex(kDetectionSelect));
    }

    const std::int32_t rate = selectedIndex(kRateSelect);
    audio::StreamRequest request;
    request.inputDevice = selectedId(kInputSelect, inputDeviceIds_);
    request.outputDevice = selectedId(kOutputSelect, outputDeviceIds_);
    request.sampleRate = rate >= 0 && static_cast<std::size_t>(rate) < sampleRates_Hz_.size()
                             ? sampleRates_Hz_[static_cast<std::size_t>(rate)]
                             : 0.0;
    request.framesPerBuffer = audio::AudioEngine::kFramesPerBuffer;

    // Without a stream (closed, failed, or gone with its server) the library looks for devices
    // anew, so a server started since is reached; the choice carries over by name.
    const audio::AudioDeviceSettings picked = pickedDevices(request);
    // The names in picked were taken before this step, while the indices in request still matched
    // hostApis_; after a rescan the same index may belong to another device.
    if (!engine.isStreamOpen()) {
        renewCatalogue(picked, request);
    }
    // A kGone device stops the chain before engine.open, so that marker never reaches the engine.
    // lastError then says nothing about this failure, which is why the message below uses
    // kDeviceGoneText.
    const bool opened = request.outputDevice != kGone && request.inputDevice != kGone && engine.open(request);
    // The lists' device indices are the old catalogue's once the library looked anew.
    if (engine.catalogueVersion() != catalogueShown_) {
        audio::StreamRequest shown = opened ? engine.currentRequest() : engine.requestFromSettings(picked);
        // An empty name in picked does not tell "(none)" from a default device, so the choice of
        // no input is put back by hand.
        if (!opened && request.inputDevice == audio::StreamRequest::kNoDevice) {
            shown.inputDevice = audio::StreamRequest::kNoDevice;
        }
        reloadDevices(shown);
    }
    // After a failed open this is false, which keeps onTick from taking the missing stream for one
    // that just died and replacing the message set below.
    streamWasOpen_ = opened;
    if (!opened) {
        setStatus("Failed to open audio device: " +
                  (request.outputDevice == kGone || request.inputDevice == kGone
                       ? std::string(audio::AudioEngine::kDeviceGoneText)
                       : engine.lastError));
        return;
    }
    parts_.settings.audioSettings = engine.currentDevices();
    setStatus(settings::saveSettings(parts_.settings) ? "Audio settings applied and saved"
                                                      : "Audio settings applied, but could not be saved");
}

// Looks the indices up in hostApis_, so request and the lists must come from the same catalogue.
// An index without an entry, such as kNoDevice for "(none)", leaves its name empty.
audio::AudioDeviceSettings AudioSettingsView::pickedDevices(const audio::StreamRequest& request) const
{
    audio::AudioDeviceSettings picked;
    const std::int32_t hostApi = selectedIndex(kHostApiSelect);
    if (hostApi >= 0 && static_cast<std::size_t>(hostApi) < hostApis_.size()) {
        const audio::HostApiEntry& entry = hostApis_[static_cast<std::size_t>(hostApi)];
        picked.hostApi = entry.name;
        for (const audio::DeviceEntry& device : entry.devices) {
            if (device.index == request.inputDevice) {
                picked.inputDevice = device.name;
            }
            if (device.index == request.outputDevice) {
                picked.outputDevice = device.name;
            }
        }
    }
    return picked;
}

// A wanted name that is not found comes back negative and becomes kGone: an input named "USB" with
// found.inputDevice at -1 turns into -3, and apply refuses to open it. An empty name takes
// whatever requestFromSettings gives. An input of kNoDevice is left alone, so "(none)" cannot turn
// into a default input.
void AudioSettingsView::renewCatalogue(const audio::AudioDeviceSettings& wanted,
                                       audio::StreamRequest& request)
{
    audio::AudioEngine& engine = parts_.engine;
    if (!engine.rescan()) {
        return;
    }
    const audio::StreamRequest found = engine.requestFromSettings(wanted);
    // A device chosen by name that is no longer there is not swapped for the default one.
    if (request.inputDevice != audio::StreamRequest::kNoDevice) {
        request.inputDevice =
            wanted.inputDevice.empty() || found.inputDevice >= 0 ? found.inputDevice : kGone;
    }
    request.outputDevice =
        wanted.outputDevice.empty() || found.outputDevice >= 0 ? found.outputDevice : kGone;
}

void AudioSettingsView::openAsioPanel()
{
    std::int32_t device = selectedId(kOutputSelect, outputDeviceIds_);
    if (device < 0) {
        device = selectedId(kInputSelect, inputDeviceIds_);
    }
    if (device < 0) {
        return;
    }
    audio::AudioEngine& engine = parts_.engine;
    if (engine.initialised()) {
        engine.close();
        if (engine.showControlPanel(device, parts_.window())) {
            setStatus(
                "Audio is stopped while the ASIO control panel is open. Close the panel, then press Apply.");
            return;
        }
    }
    // Copied before apply runs, since opening a stream there can change lastError. The status is
    // set after apply for a similar reason: apply writes a status of its own.
    const std::string reason = engine.lastError;
    apply();
    setStatus("Could not open the ASIO control panel: " + reason);
}

} // namespace ui

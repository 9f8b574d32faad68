/*
 * Builds the application's parts in the order they depend on each other and takes them down with
 * the audio engine first. Settings and the synthesizer come before the training engine, which is
 * given the synthesizer; the audio engine then gets the training engine as its consumer. Only
 * after that is the stream opened, and the practice history last. Problems on the way are gathered
 * as start-up messages and the building goes on.
 */
#include "core/AppCore.h"

#include "platform/Paths.h"
#include "settings/DetectionConfigFile.h"

#include <utility>

namespace core {

namespace {

// The training engine's rate until onSampleRate brings another through applyOutputRate.
constexpr double kPlaceholderRate_Hz = 44100.0;
constexpr std::int32_t kReferencePresetBank = 0;
constexpr std::int32_t kReferencePresetNumber = 26;

std::string ignoredEntriesMessage(const std::filesystem::path& file, const std::vector<std::string>& warnings)
{
    std::string message = "Some entries in " + file.generic_string() + " were ignored:";
    for (const auto& warning : warnings) {
        message += "\n  - " + warning;
    }
    return message;
}

} // namespace

AppCore::Places AppCore::Places::ofProgram()
{
    Places places;
    places.programFolder = platform::programFolder();
    places.soundFont.currentFolder = platform::currentFolder();
    places.soundFont.programFolder = places.programFolder;
    places.soundFont.sourceRoot = FRETQUILL_SOURCE_ROOT;
    return places;
}

AppCore::AppCore() : AppCore(Places::ofProgram()) {}

AppCore::AppCore(const Places& places) : places_(places)
{
    settings::removeStaleSaves();
    if (std::string note = settings::loadSettings(settings_); !note.empty()) {
        startupMessages_.push_back(std::move(note));
    }
    // The result can be null: start-up then goes on, with the reason already among the messages.
    synth_.replace(audio::loadReferenceSoundFont(places_.soundFont, startupMessages_));

    std::vector<std::string> warnings;
    detectionConfigFile_ = settings::activeDetectionConfigPath(places_.programFolder);
    const settings::DetectionFile detectionFile = settings::readDetectionFile(detectionConfigFile_, warnings);
    notesPerSession_ = detectionFile.notesPerSession;
    if (!warnings.empty()) {
        startupMessages_.push_back(ignoredEntriesMessage(detectionConfigFile_, warnings));
    }

    trainingEngine_ =
        std::make_unique<training::TrainingEngine>(synth_, kPlaceholderRate_Hz, detectionFile.detection);
    // SoundFontSynth::findPreset answers 0, the first preset, when the font lacks this bank and
    // number.
    const std::int32_t preset = synth_.findPreset(kReferencePresetBank, kReferencePresetNumber);
    trainingEngine_->setPresetIndex(preset);
    // The guitar's samples are read now, not at the first reference note.
    synth_.selectPreset(preset);

    audioEngine_ = std::make_unique<audio::AudioEngine>();
    audioEngine_->consumer = trainingEngine_.get();
    // Set before openAudio, so that a rate reported during opening is not missed. The captured
    // this stays valid because AppCore can be neither copied nor moved and its destructor drops
    // the audio engine first.
    audioEngine_->onSampleRate = [this](double rate_Hz) { applyOutputRate(rate_Hz); };

    openAudio();
    openHistory();
}

// The audio engine goes first so no callback runs any more; the synthesizer outlives both users.
AppCore::~AppCore()
{
    audioEngine_.reset();
    trainingEngine_.reset();
    synth_.replace(nullptr);
}

std::vector<std::string> AppCore::takeStartupMessages()
{
    // Leaves an empty list behind, so a second call returns nothing.
    return std::exchange(startupMessages_, {});
}

void AppCore::openHistory()
{
    const std::filesystem::path folder = platform::dataFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that cannot be made fails the opening, which says so in the history's lastError.
    history_ = std::make_unique<history::PracticeHistory>(folder / "history.sqlite3");
}

void AppCore::applyOutputRate(double rate_Hz)
{
    // Reference notes and training must work at the same rate, so both are told here. The training
    // engine is used unchecked and has to exist before the stream opens.
    synth_.setOutput(rate_Hz);
    trainingEngine_->setSampleRate(rate_Hz);
}

void AppCore::openAudio()
{
    // Channel and trim are set ahead of both attempts, so they also hold when the saved devices
    // fail and the second request is used.
    audioEngine_->setMonitorInput(settings_.monitorInput);
    if (settings_.audioSettings) {
        audioEngine_->setInputChannel(settings_.audioSettings->inputChannel);
        audioEngine_->setInputTrim_dB(settings_.audioSettings->inputTrim_dB);
    }
    if (settings_.audioSettings &&
        audioEngine_->open(audioEngine_->requestFromSettings(*settings_.audioSettings))) {
        return;
    }
    // Reached when no audio settings were saved or when they would not open. Success here adds no
    // message about the saved devices having failed.
    if (audioEngine_->open({-1, -1, 0.0, audio::AudioEngine::kFramesPerBuffer})) {
        return;
    }
    startupMessages_.push_back("No audio device could be opened, so the app cannot hear your guitar.\n"
                               "Open Audio Settings and pick your input and output devices.\n\nDetails: " +
                               audioEngine_->lastError);
}

} // namespace core

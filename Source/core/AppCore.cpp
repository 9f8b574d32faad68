#include "core/AppCore.h"

#include "platform/Paths.h"
#include "settings/DetectionConfigFile.h"

namespace core {

namespace {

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
    if (std::string note = settings::loadSettings(*this); !note.empty()) {
        startupMessages.push_back(std::move(note));
    }
    synth.replace(audio::loadReferenceSoundFont(places_.soundFont, startupMessages));

    std::vector<std::string> warnings;
    detectionConfigFile = settings::activeDetectionConfigPath(places_.programFolder);
    const settings::DetectionFile detectionFile = settings::readDetectionFile(detectionConfigFile, warnings);
    notesPerSession_ = detectionFile.notesPerSession;
    if (!warnings.empty()) {
        startupMessages.push_back(ignoredEntriesMessage(detectionConfigFile, warnings));
    }

    trainingEngine =
        std::make_unique<training::TrainingEngine>(synth, kPlaceholderRate_Hz, detectionFile.detection);
    const std::int32_t preset = synth.findPreset(kReferencePresetBank, kReferencePresetNumber);
    trainingEngine->setPresetIndex(preset);
    // The guitar's samples are read now, not at the first reference note.
    synth.selectPreset(preset);

    audioEngine = std::make_unique<audio::AudioEngine>();
    audioEngine->consumer = trainingEngine.get();
    audioEngine->onSampleRate = [this](double rate_Hz) { applyOutputRate(rate_Hz); };

    openAudio();
    openHistory();
}

// The audio engine goes first so no callback runs any more; the synthesizer outlives both users.
AppCore::~AppCore()
{
    audioEngine.reset();
    trainingEngine.reset();
    synth.replace(nullptr);
}

void AppCore::openHistory()
{
    const std::filesystem::path folder = platform::dataFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that cannot be made fails the opening, which says so in the history's lastError.
    history = std::make_unique<history::PracticeHistory>(folder / "history.sqlite3");
}

void AppCore::applyOutputRate(double rate_Hz)
{
    synth.setOutput(rate_Hz);
    trainingEngine->setSampleRate(rate_Hz);
}

void AppCore::openAudio()
{
    audioEngine->setMonitorInput(monitorInput);
    if (audioSettings) {
        audioEngine->setInputChannel(audioSettings->inputChannel);
        audioEngine->setInputTrim_dB(audioSettings->inputTrim_dB);
    }
    if (audioSettings && audioEngine->open(audioEngine->requestFromSettings(*audioSettings))) {
        return;
    }
    if (audioEngine->open({-1, -1, 0.0, audio::AudioEngine::kFramesPerBuffer})) {
        return;
    }
    startupMessages.push_back("No audio device could be opened, so the app cannot hear your guitar.\n"
                              "Open Audio Settings and pick your input and output devices.\n\nDetails: " +
                              audioEngine->lastError);
}

} // namespace core

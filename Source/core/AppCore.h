#pragma once

#include "audio/AudioEngine.h"
#include "audio/LockedSynth.h"
#include "audio/ReferenceSoundFont.h"
#include "audio/SoundFontSynth.h"
#include "history/PracticeHistory.h"
#include "settings/AppSettings.h"
#include "training/TrainingEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace core {

// The composition root: the settings values and everything the application runs apart from its
// window (the reference synthesizer, the training engine, the audio engine and the practice
// history), built in order and reached through the accessors below. Built and destroyed on the
// main thread; problems found while building become start-up messages, never exceptions.
class AppCore {
public:
    // Where AppCore looks for its files besides settings.ini; the default is the running
    // program's own places.
    struct Places {
        std::filesystem::path programFolder;
        audio::SoundFontPlaces soundFont;

        static Places ofProgram();
    };

    // Reads settings.ini, loads the SoundFont, reads detection.ini, opens the audio stream.
    AppCore();
    explicit AppCore(const Places& places);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // The values settings.ini keeps; the views change them and save them.
    settings::AppSettings& settings() { return settings_; }
    const settings::AppSettings& settings() const { return settings_; }
    // The reference synthesizer; each call, from either thread, takes its own lock.
    audio::LockedSynth& synth() { return synth_; }
    training::TrainingEngine& trainingEngine() { return *trainingEngine_; }
    audio::AudioEngine& audioEngine() { return *audioEngine_; }
    // Opened at start in the data folder; when it cannot be kept it says why in its lastError and
    // drills run without it.
    history::PracticeHistory& history() { return *history_; }

    const Places& places() const { return places_; }
    // The detection.ini that was read (the user's copy, else the shipped one); the About page shows it.
    const std::filesystem::path& detectionConfigFile() const { return detectionConfigFile_; }
    // The length of a drill, from detection.ini's [Session].
    std::int32_t notesPerSession() const { return notesPerSession_; }
    // Texts for the user, collected while starting.
    const std::vector<std::string>& startupMessages() const { return startupMessages_; }
    // Hands the start-up messages over once: the shell shows them when its first view is up.
    std::vector<std::string> takeStartupMessages();

private:
    void applyOutputRate(double rate_Hz);
    void openAudio();
    void openHistory();

    Places places_;
    settings::AppSettings settings_;
    std::filesystem::path detectionConfigFile_;
    std::vector<std::string> startupMessages_;
    // Main loop and audio callback: each call takes the synthesizer's own lock.
    audio::LockedSynth synth_;
    std::unique_ptr<training::TrainingEngine> trainingEngine_;
    std::unique_ptr<audio::AudioEngine> audioEngine_;
    std::unique_ptr<history::PracticeHistory> history_;
    std::int32_t notesPerSession_ = training::TrainingConfig::kDefaultNotesPerSession;
};

} // namespace core

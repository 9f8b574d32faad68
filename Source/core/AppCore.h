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

// The one application object: the settings values (inherited, so they read as
// core.monitorInput) and everything the application runs apart from its window: the
// reference synthesizer, the training engine, the audio engine and the practice history. Built and destroyed
// on the main thread; problems found while building become startupMessages, never exceptions.
class AppCore : public settings::AppSettings {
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

    // The main window (a GtkWindow*), set by the shell once it exists.
    void* windowHandle = nullptr;
    // The detection.ini that was read (the user's copy, else the shipped one); the About page shows it.
    std::filesystem::path detectionConfigFile;
    // Texts for the user, collected while starting; the shell takes them once its first view is up.
    std::vector<std::string> startupMessages;
    // The reference synthesizer; each call, from either thread, takes its own lock.
    audio::LockedSynth synth;
    std::unique_ptr<training::TrainingEngine> trainingEngine;
    std::unique_ptr<audio::AudioEngine> audioEngine;
    // The practice history in the data folder, opened at start; when it cannot be kept it says why
    // in its lastError and drills run without it.
    std::unique_ptr<history::PracticeHistory> history;

    const Places& places() const { return places_; }
    // The length of a drill, from detection.ini's [Session].
    std::int32_t notesPerSession() const { return notesPerSession_; }

private:
    void applyOutputRate(double rate_Hz);
    void openAudio();
    void openHistory();

    Places places_;
    std::int32_t notesPerSession_ = training::TrainingConfig::kDefaultNotesPerSession;
};

} // namespace core

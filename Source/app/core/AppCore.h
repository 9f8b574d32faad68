#pragma once

#include "audio/AudioDeviceSettings.h"
#include "audio/AudioEngine.h"
#include "audio/ReferenceSoundFont.h"
#include "theory/NoteSelection.h"
#include "training/SoundFontSynth.h"
#include "training/TrainingEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Everything the application knows and runs apart from its window: settings, the
// reference synthesizer, the training engine and the audio engine. Built and destroyed on
// the main thread; problems found while building become startupMessages, never exceptions.
class AppCore {
public:
    // Where AppCore looks for its files; the default is the running program's own places.
    struct Places {
        std::filesystem::path settingsFolder;
        std::filesystem::path programFolder;
        SoundFontPlaces soundFont;

        static Places ofProgram();
    };

    AppCore();
    explicit AppCore(const Places& places);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    std::optional<AudioDeviceSettings> audioSettings;
    bool monitorInput = true;
    // 0 = fretboard mode, 1 = ear mode.
    std::int32_t trainingMode = 0;
    bool playReferenceNote = true;
    bool showDegrees = false;
    bool restrictStrings = false;
    NoteSelection trainingSelection;
    NoteSelection referenceSelection;
    // The main window (a GtkWindow*), set by the shell once it exists.
    void* windowHandle = nullptr;
    std::vector<std::string> startupMessages;
    // Every call into synth, from either thread, holds synthLock.
    std::unique_ptr<SoundFontSynth> synth;
    // Main thread (note on/off, output format) and audio thread (render) take it per call.
    std::mutex synthLock;
    std::unique_ptr<TrainingEngine> trainingEngine;
    std::unique_ptr<AudioEngine> audioEngine;

    const Places& places() const { return places_; }

private:
    void applyOutputRate(double rate_Hz);
    void openAudio();

    Places places_;
};

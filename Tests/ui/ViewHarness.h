#pragma once

#include "dom/Context.h"
#include "dom/DirectoryFileInterface.h"
#include "dom/Log.h"
#include "support/TempDir.h"
#include "support/dom/RecordingRenderer.h"
#include "training/TrainingEngine.h"
#include "ui/framework/ViewManager.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A UI context on the recording renderer whose asset root is a fresh folder holding a copy of
// the real Resources/ui, so tests can add their own documents beside the real ones. The folder
// goes with the harness.
struct ViewHarness {
    struct LogLine {
        dom::Log::Type type;
        std::string text;
    };

    ViewHarness();

    // Writes a file under the asset root (folders are created).
    void writeAsset(const std::string& path, const std::string& content) const;
    // Log lines at warning level or worse.
    std::vector<std::string> problems() const;
    bool logged(const std::string& text) const;

    // Renders, then reads what the page shows for the element with this id in a document.
    std::string pageText(const std::string& document, const std::string& id);
    bool pageHasClass(const std::string& document, const std::string& id, const std::string& name);

    TempDir assets{"ui-assets"};
    std::filesystem::path root;
    std::vector<LogLine> logLines;
    dom::Log log;
    dom::DirectoryFileInterface files;
    dom::RecordingRenderer renderer;
    dom::Context context;
};

// Plays the samples as the audio callback brings them, in blocks of 512 into the engine, and ticks
// the views after each 50 ms of them, as the main loop would.
void playInTicks(training::TrainingEngine& engine, ui::ViewManager& manager,
                 const std::vector<float>& samples, double sampleRate_Hz);

} // namespace test

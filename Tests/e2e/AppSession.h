#pragma once

#include "ProgramRun.h"
#include "X11Display.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace e2e {

// A private JACK server, Fretquill started from a copy of its folder on that server with a
// three-note session and its own settings folder, and a JACK client playing rendered guitar
// notes into the app's input. Screenshots and figures go to test-output/<outputName>.
class AppSession : public ::testing::Test {
protected:
    explicit AppSession(std::string outputName) : outputName_(std::move(outputName)) {}

    void SetUp() override;
    void TearDown() override;

    // settings.ini before the program starts.
    void writeSettings(const std::string& text) const;
    std::string savedSettings() const;
    std::map<std::string, std::string> environment() const;

    // Waits for the start page and the window; closes the start-up message if there is one.
    void openStartPage(ProgramRun& program);
    // From the start page, connects the guitar and goes to the training page.
    void openTrainingPage(ProgramRun& program);
    void close(ProgramRun& program);
    void click(ProgramRun& program, const std::string& id, bool shift = false);
    void screenshot(const std::string& name);
    // The screen where the window is, with the popups (a select box's list) that lie over it.
    void screenshotWithPopups(const std::string& name);
    // Each pluck is released after 1.5 s and its buffer ends in silence once the release has
    // died away; the next one starts only then, so no pluck smears into the one after it.
    void pluck(int midiNote);

    test::JackServer server;
    X11Display display;
    unsigned long window = 0;
    test::TempDir configHome{"e2e-config"};
    std::filesystem::path folder;
    test::JackClient guitar{"guitar"};
    test::RenderedGuitar renderer{44100.0};

private:
    std::string outputName_;
};

} // namespace e2e

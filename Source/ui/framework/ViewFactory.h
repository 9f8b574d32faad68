#pragma once

#include "ui/framework/ViewId.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace core {
class AppCore;
}

namespace ui {

class Navigator;
class View;

// Called once with where the user chose to save, or with an empty path when they cancelled.
using SaveFileChosen = std::function<void(const std::filesystem::path&)>;

// What views need from the platform, handed in by the shell so views stay testable.
struct ViewServices {
    // Where LICENSE.txt and THIRD-PARTY-NOTICES.txt lie: the program's folder.
    std::filesystem::path programFolder;
    // Hands a web address or a file to the desktop's default handler.
    std::function<void(const std::string&)> openExternal;
    // What the About page links to; an empty address hides its link.
    std::string websiteUrl{};
    std::string donateUrl{};
    // The detection.ini that was read, and where the user's own copy goes.
    std::filesystem::path detectionFile{};
    std::filesystem::path userDetectionFile{};
    // Asks the user where to save a file, offering the suggested name; the answer comes later,
    // from the main loop. Empty when the platform has no way to ask.
    std::function<void(const std::string& suggestedName, SaveFileChosen chosen)> chooseSaveFile{};
    // The main window (a GtkWindow*), for a driver's own panel; null while there is none.
    std::function<void*()> mainWindow{};
};

// Builds the view for an identifier, or null for one it does not know.
using ViewFactory = std::function<std::unique_ptr<View>(ViewId, Navigator&)>;

// The program's views. core may be null for views that do not need it (tests).
ViewFactory standardViewFactory(core::AppCore* core, ViewServices services);

} // namespace ui

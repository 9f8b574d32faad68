#pragma once

#include "ui/ViewId.h"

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
};

// Builds the view for an identifier, or null for one it does not know.
using ViewFactory = std::function<std::unique_ptr<View>(ViewId, Navigator&)>;

// The program's views. core may be null for views that do not need it (tests).
ViewFactory standardViewFactory(core::AppCore* core, ViewServices services);

} // namespace ui

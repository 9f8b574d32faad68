#pragma once

#include "settings/AppSettings.h"

#include <string>
#include <vector>

// The one application object: the settings values (inherited, so they read as core.monitorInput),
// and everything the application runs apart from its window.
class AppCore : public AppSettings {
public:
    // Reads settings.ini; problems with any file become startupMessages, never exceptions.
    AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // Texts for the user, collected while starting; the shell takes them once its first view is up.
    std::vector<std::string> startupMessages;
};

#pragma once

#include "platform/WindowSize.h"

namespace settings {

// The window's size and maximised state, kept in settings.ini under "/Window/" beside the
// application settings, read when the window opens and written when it closes.

// A missing or unreadable file gives the default placement; a size below the minimum or not a
// whole number falls back to the default size, a maximised flag other than 1/0/true/false to not
// maximised.
platform::WindowPlacement loadWindowPlacement();

// Writes the placement, keeping every other key of the file. False when the folder or the file
// could not be written.
bool saveWindowPlacement(const platform::WindowPlacement& placement);

} // namespace settings

#pragma once

#include <cstdint>

namespace ui {

// Every screen the view manager can build. The numbers are stable: they appear in log lines.
enum class ViewId : std::int32_t {
    Start = 0,
    Training = 1,
    AudioSettings = 2,
    About = 3,
    NotePicker = 4,
    FretboardReference = 5,
    Message = 6,
    Progress = 7,
    Tuner = 8,
    SelfTest = 9,
};

// A page fills the window (one is current); a dialog is shown modal over it (dialogs stack).
enum class ViewKind : std::int32_t {
    Page = 0,
    Dialog = 1,
};

} // namespace ui

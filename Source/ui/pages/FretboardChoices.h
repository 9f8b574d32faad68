#pragma once

#include <array>
#include <string>

namespace dom {
class ElementDocument;
class ElementFormControlSelect;
} // namespace dom
namespace settings {
struct AppSettings;
}

namespace ui {

// The "Fretboard" section of the audio settings page: the tuning, the hand and the spelling of
// note names. A choice is taken and saved at once; every page drawn after it follows it. Main
// thread only.
class FretboardChoices {
public:
    static constexpr std::array<const char*, 3> selectIds = {"fretboard-tuning", "fretboard-hand",
                                                             "fretboard-accidentals"};

    // settings must outlive this; saved after every choice.
    explicit FretboardChoices(settings::AppSettings& settings);

    // Looks up the three select boxes of a newly loaded document (a missing one is skipped).
    void attach(dom::ElementDocument& document);
    // Fills the boxes with what the settings hold; a tuning of the user's own from settings.ini
    // is offered as one more option while it is the one in use.
    void show();
    // The box with this id changed: takes its choice into the settings and saves them. False
    // when the file could not be written (the choice holds for this run all the same).
    bool choose(const std::string& id);

private:
    void fillTunings();

    settings::AppSettings& settings_;
    std::array<dom::ElementFormControlSelect*, 3> selects_{};
    // Set while show rewrites the boxes: the change events that causes are not the user's.
    bool filling_ = false;
};

} // namespace ui

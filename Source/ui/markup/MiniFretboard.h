#pragma once

#include <array>
#include <string>

namespace theory {
struct NoteSelection;
struct Tuning;
} // namespace theory

namespace dom {
class Element;
}

namespace ui {

// A small fixed diagram of 6 strings by 13 fret cells that previews a note selection. The
// markup is generated once into a container; afterwards only classes and the inlay contents
// change, so the page never rebuilds the grid while a drill runs.
class MiniFretboard {
public:
    static constexpr int stringCount = 6;
    static constexpr int columnCount = 13;

    // Classes of one dot. When `enabled` is false only "hidden" is switched on; the other
    // classes keep whatever they had, as the style sheet never shows them on a hidden dot.
    struct Dot {
        bool enabled = false;
        bool root = false;
        bool scale = false;
        bool chromatic = false;
        bool outside = false;
        bool ring = false;
    };

    // Everything the diagram shows for one selection, computed without a document.
    struct Look {
        int windowStart = 0;
        std::array<std::array<Dot, columnCount>, stringCount> dots{};
        std::array<std::string, columnCount> inlays{};
    };

    // The container's inner markup: rows of cells with a nut after the open-string cell,
    // then the inlay row.
    static std::string markup();

    // First fret of the 13-fret window: 0 unless the range sits wholly above fret 12.
    static int windowStart(int fretFrom, int fretTo);

    // Contents of the inlay under window column `column` when the window starts at `start`.
    static std::string inlayMarkup(int start, int column);

    static Look compute(const theory::NoteSelection& selection, const theory::Tuning& tuning);

    // Generates the markup into `container` and keeps references to its elements; a null
    // container leaves every reference null, so later updates change nothing.
    void attach(dom::Element* container);

    // leftHanded sets "left-handed" on the container, which the style sheet mirrors.
    void update(const theory::NoteSelection& selection, const theory::Tuning& tuning, bool leftHanded);

private:
    void clearReferences();

    std::array<std::array<dom::Element*, columnCount>, stringCount> cell_{};
    std::array<std::array<dom::Element*, columnCount>, stringCount> dot_{};
    std::array<dom::Element*, stringCount> nut_{};
    std::array<dom::Element*, columnCount> inlay_{};
    dom::Element* inlayRow_ = nullptr;
    dom::Element* container_ = nullptr;
};

} // namespace ui

#include "AppSession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::visible;

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    double centreX() const { return x + width / 2.0; }
    bool contains(const Box& other) const
    {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    bool overlaps(const Box& other) const
    {
        return other.x < right() && x < other.right() && other.y < bottom() && y < other.bottom();
    }
};

Box boxOf(const nlohmann::json& state, const std::string& id)
{
    const auto& box = state.at("elements").at(id);
    return {box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()};
}

std::string sizeName(const std::pair<int, int>& size)
{
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

// The training page in the real window, at the smallest size the window takes and at two common
// screen sizes.
class TrainingLayout : public e2e::AppSession, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    TrainingLayout() : AppSession("layout") {}

    void SetUp() override
    {
        AppSession::SetUp();
        const auto [width, height] = GetParam();
        writeSettings("[Window]\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) +
                      "\n[Training]\nMode=fretboard\nPlayReferenceNote=false\n");
    }

    // The training page, in a window of the test's size.
    void open(e2e::ProgramRun& program)
    {
        ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
        ASSERT_EQ(display.windowSize(window), GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, TrainingLayout,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 800}, std::pair{1920, 1080}),
                         [](const auto& info) { return sizeName(info.param); });

// Before a drill, the notes and Start are in view without scrolling.
TEST_P(TrainingLayout, TheSetupFitsTheWindow)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(open(program));
    const auto [width, height] = GetParam();
    const Box windowBox{0, 0, width, height};
    // Wait for the mini fretboard too: until it is built the page is shorter than it will be.
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "mini-setup"); }, 5s);
    for (const char* id : {"choose-notes", "start", "selection-status"}) {
        ASSERT_TRUE(visible(state, id)) << id;
        EXPECT_TRUE(windowBox.contains(boxOf(state, id)))
            << id << " at " << state["elements"][id].dump() << " is out of the " << sizeName(GetParam())
            << " window";
    }
    screenshot("setup-" + sizeName(GetParam()));
    close(program);
}

// In a round the target sits in the middle of the window, with the small fretboard in a corner
// clear of it.
TEST_P(TrainingLayout, TheTargetIsCentred)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(open(program));
    const int width = GetParam().first;
    click(program, "start");
    auto state = program.waitForState(
        [](const nlohmann::json& s) { return visible(s, "note-octave") && visible(s, "mini-round"); }, 5s);
    ASSERT_TRUE(visible(state, "note-octave")) << state.dump();
    const Box letter = boxOf(state, "note-letter");
    const Box octave = boxOf(state, "note-octave");
    const Box note{letter.x, letter.y, octave.right() - letter.x, letter.height};
    // Within 2 % of the window's width of its middle, letter and octave together.
    const double slack = width * 0.02;
    EXPECT_NEAR(note.centreX(), width / 2.0, slack) << "note at " << note.x << " to " << note.right();
    const Box target = boxOf(state, "target");
    EXPECT_NEAR(target.centreX(), width / 2.0, slack);
    const Box mini = boxOf(state, "mini-round");
    EXPECT_TRUE(target.contains(mini)) << "the small fretboard sits in the target's corner";
    EXPECT_LE(mini.width, target.width / 3);
    for (const char* id : {"note-letter", "note-octave", "hint", "key-hint"}) {
        EXPECT_FALSE(mini.overlaps(boxOf(state, id))) << "the small fretboard covers " << id;
    }
    screenshot("round-" + sizeName(GetParam()));
    close(program);
}

class Results : public e2e::AppSession {
protected:
    Results() : AppSession("layout") {}
};

// After a drill in the smallest window, the results and "Start again" are in view together.
TEST_F(Results, StartAgainIsInViewUnderTheResultsInTheSmallestWindow)
{
    writeSettings("[Window]\nWidth=800\nHeight=600\n[Training]\nMode=fretboard\nPlayReferenceNote=false\n"
                  "Selection/Strings=000011\nSelection/FretFrom=0\nSelection/FretTo=0\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    ASSERT_EQ(display.windowSize(window), (std::pair{800, 600}));
    click(program, "start");
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    state = e2e::answerEveryRound(program, state, 3, [this](int note) { pluck(note); });
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    const Box windowBox{0, 0, 800, 600};
    for (const char* id : {"result-accuracy", "result-total", "choose-notes", "start"}) {
        ASSERT_TRUE(visible(state, id)) << id;
        EXPECT_TRUE(windowBox.contains(boxOf(state, id)))
            << id << " at " << state["elements"][id].dump() << " is out of the window";
    }
    screenshot("results-800x600");
    close(program);
}

class DropDown : public e2e::AppSession {
protected:
    DropDown() : AppSession("layout") {}
};

// A select box's list is drawn by GTK in a window of its own: it follows the dark page, not a
// light desktop theme.
TEST_F(DropDown, TheListOfASelectBoxIsDark)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    click(program, "reference");
    const auto state =
        program.waitForState([](const nlohmann::json& s) { return visible(s, "root-select"); }, 5s);
    ASSERT_TRUE(visible(state, "root-select")) << state.dump();
    // The page slides in; a click during the slide could miss the box.
    std::this_thread::sleep_for(500ms);
    click(program, "root-select");
    std::vector<unsigned long> windows;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((windows = display.windowsOf(program.pid())).size() < 2 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(windows.size(), 2u) << "no list opened";
    const unsigned long list = windows.front() == window ? windows.back() : windows.front();
    // Let it paint before reading it.
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(display.meanBrightness(list), 0.3);
    EXPECT_GT(display.distinctColours(list), 16u) << "the list looks blank";
    screenshotWithPopups("open-drop-down");
    ASSERT_TRUE(e2e::pressKey(list, "Escape"));
    close(program);
}

} // namespace

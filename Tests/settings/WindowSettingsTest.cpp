/*
 * Checks how the window's size and maximised state travel through settings.ini, using a fresh
 * settings folder for each test. The tests write raw bytes, call the load or save function, then
 * compare the placement or the file's exact text. A size counts only when both sides are valid,
 * while the maximised flag is judged separately. Saving has to merge into the existing file,
 * because other settings share it.
 */
#include "settings/WindowSettings.h"

#include "SettingsFolderTest.h"
#include "settings/AppSettings.h"

#include <fstream>
#include <gtest/gtest.h>

using platform::WindowPlacement;
using platform::WindowSize;
using namespace settings;

namespace {

using WindowSettingsTest = SettingsFolderTest;

TEST_F(WindowSettingsTest, ReadsTheSizeAndStateAndFallsBackOnBadValues)
{
    struct Case {
        const char* name;
        const char* file; // null: no settings file
        WindowPlacement expected;
    };
    // An empty placement means no size and not maximised. The height pair 599 and 600 pins the
    // lower limit: 599 discards the whole size although the width of 1000 is fine, while 800 by
    // 600 is accepted.
    const Case cases[] = {
        {"no file", nullptr, {}},
        {"a file without the keys", "[Audio]\nMonitorInput=0\n", {}},
        {"size and maximised",
         "[Window]\nHeight=700\nMaximized=1\nWidth=1000\n",
         {WindowSize{1000, 700}, true}},
        {"maximised written as true", "[Window]\nMaximized=true\n", {std::nullopt, true}},
        {"not a number", "[Window]\nHeight=700\nWidth=wide\n", {}},
        {"a fraction", "[Window]\nHeight=700.5\nWidth=1000\n", {}},
        {"below the minimum", "[Window]\nHeight=599\nWidth=1000\n", {}},
        {"negative", "[Window]\nHeight=700\nWidth=-1000\n", {}},
        {"absurdly large", "[Window]\nHeight=700\nWidth=99999999999\n", {}},
        {"only one side", "[Window]\nWidth=1000\n", {}},
        {"the smallest size", "[Window]\nHeight=600\nWidth=800\n", {WindowSize{800, 600}, false}},
        {"a maximised flag that is neither",
         "[Window]\nHeight=700\nMaximized=yes\nWidth=1000\n",
         {WindowSize{1000, 700}, false}},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, so a null entry tests a missing one wherever it stands
        // in the table.
        std::filesystem::remove_all(file);
        if (c.file != nullptr)
            writeFile(c.file);
        EXPECT_EQ(loadWindowPlacement(), c.expected) << c.name;
    }
}

TEST_F(WindowSettingsTest, SavesBesideTheOtherSettingsAndReadsBackTheSame)
{
    writeFile("[Audio]\nMonitorInput=0\n");
    const WindowPlacement placement{WindowSize{1100, 720}, true};
    ASSERT_TRUE(saveWindowPlacement(placement));
    EXPECT_EQ(loadWindowPlacement(), placement);
    EXPECT_EQ(fileBytes(), "[Audio]\nMonitorInput=0\n\n[Window]\nHeight=720\nMaximized=1\nWidth=1100\n\n");

    // The application settings keep the window's keys when they rewrite the file.
    AppSettings app;
    loadSettings(app);
    ASSERT_TRUE(saveSettings(app));
    EXPECT_EQ(loadWindowPlacement(), placement);
}

TEST_F(WindowSettingsTest, AnUnknownSizeLeavesTheStoredOneAlone)
{
    writeFile("[Window]\nHeight=720\nMaximized=0\nWidth=1100\n");
    // Only the flag changes here: Maximized goes from 0 to 1 while 1100 by 720 stays.
    ASSERT_TRUE(saveWindowPlacement({std::nullopt, true}));
    EXPECT_EQ(loadWindowPlacement(), (WindowPlacement{WindowSize{1100, 720}, true}));
}

TEST_F(WindowSettingsTest, SavingFailsWhenTheSettingsFolderCannotBeMade)
{
    // A regular file occupying the folder's path blocks its creation even for root, which
    // permissions would not.
    std::ofstream(home / "Fretquill") << "a file where the folder should be";
    EXPECT_FALSE(saveWindowPlacement({WindowSize{1000, 700}, false}));
}

} // namespace

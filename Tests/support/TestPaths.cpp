/*
 * Gives tests their paths: two from macros, one fixed, and a folder made new at each call.
 */
#include "support/TestPaths.h"

#include <random>
#include <string>

namespace test {

std::filesystem::path sourceDir()
{
    return FRETQUILL_SOURCE_DIR;
}

std::filesystem::path programDir()
{
    return FRETQUILL_PROGRAM_DIR;
}

std::filesystem::path makeTempDir(const std::string& name)
{
    std::random_device seed;
    const auto dir =
        std::filesystem::temp_directory_path() / ("fretquill-" + name + "-" + std::to_string(seed()));
    // Random numbers can repeat, and create_directories alone would keep an old folder's files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path generalMidiSoundFont()
{
    return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

} // namespace test

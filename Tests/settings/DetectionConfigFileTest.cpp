/*
 * Checks how detection settings are read from INI text: which values are taken, which fall back to
 * the defaults, and the exact wording of the warnings. Most tests pass bytes to the fixture's
 * read(), which writes them to a temporary file, hands that to readDetectionFile() and collects
 * the warnings in a shared member. read() does not clear that list, so tests that read in a loop
 * clear it themselves. The final test covers the step before reading, where
 * activeDetectionConfigPath() chooses between the user's copy and the shipped file.
 */
#include "settings/DetectionConfigFile.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace detection;
using namespace settings;

namespace {

class DetectionConfigTest : public ::testing::Test {
protected:
    // Removal is recursive, so it also copes with the test that puts a directory where the INI
    // file belongs.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the parser opens the file. Binary mode keeps line ends and stray bytes as given, and
    // opening truncates, so a second call in one test replaces the earlier content.
    DetectionFile read(const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
        return readDetectionFile(file, warnings);
    }

    // Members are initialised in declaration order and the next one is built from this path, so
    // this one must stay first. GoogleTest makes a new fixture object for each test, which gives
    // each its own folder and an empty warning list.
    std::filesystem::path folder = test::makeTempDir("detection-config");
    std::filesystem::path file = folder / "detection.ini";
    std::vector<std::string> warnings;
};

TEST_F(DetectionConfigTest, MissingFileGivesDefaultsSilently)
{
    const DetectionFile absent = readDetectionFile(folder / "absent.ini", warnings);
    EXPECT_EQ(absent, DetectionFile{});
    // The comparison above would still hold if both sides shared a wrong default; this one ties
    // the value to the training code's own setting.
    EXPECT_EQ(absent.notesPerSession, training::TrainingConfig{}.notesPerSession)
        << "a file without [Session] gives the drill's own default length";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DetectionConfigTest, UnreadableFileGivesDefaultsAndOneWarning)
{
    // A directory at the path exists but cannot be read as a file, whatever rights the test runs
    // with. Unlike the absent file, this must be reported.
    std::filesystem::create_directory(file);
    EXPECT_EQ(readDetectionFile(file, warnings), DetectionFile{});
    EXPECT_EQ(warnings, std::vector<std::string>{"The file could not be read, using the defaults"});
}

TEST_F(DetectionConfigTest, ReadsEveryKeyFromItsSection)
{
    // The values also vary the accepted spelling: an exponent, a quoted number and a fraction
    // without a leading zero.
    const DetectionFile config = read("[OnsetDetection]\n"
                                      "OverlapDenominator = 16\n"
                                      "AmplitudeAcceptanceThreshold = 1e-3\n"
                                      "SmoothingWindowSize = \"7\"\n"
                                      "AdaptiveThresholdOffset = 12.5\n"
                                      "PastMklMeanUpdateRate = .25\n"
                                      "SamplesToSkipAfterOnset = 2048\n"
                                      "[NoteDetection]\n"
                                      "NoteToNoiseRatioThreshold = 0.5\n"
                                      "[Session]\n"
                                      "NotesPerSession = 30\n");
    // The initialiser is positional: seven detection values in field order, then {} for the fast
    // settings left at their defaults, then the notes per session. Reordering the fields means
    // reordering these numbers.
    const DetectionFile expected{{16, 1e-3f, 7, 12.5f, 0.25f, 2048, 0.5f, {}}, 30};
    EXPECT_EQ(config, expected);
    EXPECT_TRUE(warnings.empty());
}

// One key with one value: the path has the form "/Section/Key" and the value is written verbatim
// after the equals sign.
struct ValueCase {
    std::string path;
    std::string value;
    // Sets the expected field when the value is taken; empty when the default stays.
    std::function<void(DetectionFile&)> taken;
    // The full text of the single expected warning, or empty when none may appear.
    std::string warning;
};

// The value stands in quotes, which keeps empty text and trailing spaces visible in the message.
std::string notANumber(const std::string& path, const std::string& value)
{
    return path + " = \"" + value + "\" is not a valid number, using the default";
}

// The value is repeated as spelled in the file, so "1e400" and "-0" appear unchanged. The bounds
// are the formatted limits, such as 1e-09.
std::string outOfRange(const std::string& path, const std::string& value, const std::string& bounds)
{
    return path + " = " + value + " is out of range " + bounds + ", using the default";
}

// A refusal has two forms: text that does not parse for the key's type is not a valid number,
// while a parsed number beyond the limits is out of range. Either way the field keeps its default.
TEST_F(DetectionConfigTest, ChecksSyntaxAndRangeOfEveryKey)
{
    const std::string overlap = "/OnsetDetection/OverlapDenominator";
    const std::string amplitude = "/OnsetDetection/AmplitudeAcceptanceThreshold";
    const std::string smoothing = "/OnsetDetection/SmoothingWindowSize";
    const std::string offset = "/OnsetDetection/AdaptiveThresholdOffset";
    const std::string rate = "/OnsetDetection/PastMklMeanUpdateRate";
    const std::string skip = "/OnsetDetection/SamplesToSkipAfterOnset";
    const std::string ratio = "/NoteDetection/NoteToNoiseRatioThreshold";
    const std::string notes = "/Session/NotesPerSession";
    const std::string attackSkip = "/FastDetection/AttackSkip_s";
    const std::string lowestNote = "/FastDetection/LowestNote";
    // The integer rows sit on the edge between the two refusals. For the unsigned overlap,
    // 4294967295 still fits 32 bits and is out of range, while 4294967296 does not fit and is not
    // a valid number. The signed notes count splits likewise between -2147483648 and 2147483648.
    // Floating-point keys differ: "nan" and the overflowing "1e400" count as out of range.
    const ValueCase cases[] = {
        {overlap, "1", [](auto& c) { c.detection.overlapDenominator = 1; }, ""},
        {overlap, "1024", [](auto& c) { c.detection.overlapDenominator = 1024; }, ""},
        {overlap, "0", {}, outOfRange(overlap, "0", "[1, 1024]")},
        {overlap, "1025", {}, outOfRange(overlap, "1025", "[1, 1024]")},
        {overlap, "4294967295", {}, outOfRange(overlap, "4294967295", "[1, 1024]")},
        {overlap, "4294967296", {}, notANumber(overlap, "4294967296")},
        {overlap, "-1", {}, notANumber(overlap, "-1")},
        {overlap, "8x", {}, notANumber(overlap, "8x")},
        {overlap, "+8", {}, notANumber(overlap, "+8")},
        {overlap, "0x10", {}, notANumber(overlap, "0x10")},
        {overlap, "8 8", {}, notANumber(overlap, "8 8")},
        {overlap, "-", {}, notANumber(overlap, "-")},
        {amplitude, "1e-9", [](auto& c) { c.detection.amplitudeAcceptanceThreshold = 1e-9f; }, ""},
        {amplitude, "1", [](auto& c) { c.detection.amplitudeAcceptanceThreshold = 1; }, ""},
        {amplitude, "0", {}, outOfRange(amplitude, "0", "[1e-09, 1]")},
        {amplitude, "1.0001", {}, outOfRange(amplitude, "1.0001", "[1e-09, 1]")},
        {amplitude, "nan", {}, outOfRange(amplitude, "nan", "[1e-09, 1]")},
        {amplitude, "1e400", {}, outOfRange(amplitude, "1e400", "[1e-09, 1]")},
        {amplitude, "0,5", {}, notANumber(amplitude, "0,5")},
        {smoothing, "100", [](auto& c) { c.detection.smoothingWindowSize = 100; }, ""},
        {smoothing, "101", {}, outOfRange(smoothing, "101", "[1, 100]")},
        {smoothing, "-0", {}, outOfRange(smoothing, "-0", "[1, 100]")},
        {smoothing, "9223372036854775808", {}, notANumber(smoothing, "9223372036854775808")},
        {offset, "0", [](auto& c) { c.detection.adaptiveThresholdOffset = 0; }, ""},
        {offset, "1000", [](auto& c) { c.detection.adaptiveThresholdOffset = 1000; }, ""},
        {offset, "1e5", {}, outOfRange(offset, "1e5", "[0, 1000]")},
        {offset, "-inf", {}, outOfRange(offset, "-inf", "[0, 1000]")},
        {rate, "0.0001", [](auto& c) { c.detection.pastMklMeanUpdateRate = 0.0001f; }, ""},
        {rate, "0.00009", {}, outOfRange(rate, "0.00009", "[0.0001, 1]")},
        {skip, "0", [](auto& c) { c.detection.samplesToSkipAfterOnset = 0; }, ""},
        {skip, "65536", [](auto& c) { c.detection.samplesToSkipAfterOnset = 65536; }, ""},
        {skip, "65537", {}, outOfRange(skip, "65537", "[0, 65536]")},
        {ratio, "1", [](auto& c) { c.detection.noteToNoiseRatioThreshold = 1; }, ""},
        {ratio, "-0", [](auto& c) { c.detection.noteToNoiseRatioThreshold = -0.0f; }, ""},
        {ratio, "1.5", {}, outOfRange(ratio, "1.5", "[0, 1]")},
        {ratio, "", {}, notANumber(ratio, "")},
        {ratio, "\"0.5 \"", {}, notANumber(ratio, "0.5 ")},
        {notes, "1000", [](auto& c) { c.notesPerSession = 1000; }, ""},
        {notes, "1001", {}, outOfRange(notes, "1001", "[1, 1000]")},
        {notes, "-2147483648", {}, outOfRange(notes, "-2147483648", "[1, 1000]")},
        {notes, "2147483648", {}, notANumber(notes, "2147483648")},
        {attackSkip, "0.006", [](auto& c) { c.detection.fast.attackSkip_s = 0.006f; }, ""},
        {attackSkip, "0.03", {}, outOfRange(attackSkip, "0.03", "[0, 0.02]")},
        {attackSkip, "4ms", {}, notANumber(attackSkip, "4ms")},
        {lowestNote, "38", [](auto& c) { c.detection.fast.lowestNote = 38; }, ""},
        {lowestNote, "30", {}, outOfRange(lowestNote, "30", "[36, 52]")},
        {lowestNote, "40.5", {}, notANumber(lowestNote, "40.5")},
    };
    for (const auto& c : cases) {
        // The search starts at 1 to pass the leading slash. For "/Session/NotesPerSession" it
        // finds index 8, so the section is the 7 characters from index 1 and the key is the rest.
        const auto slash = c.path.find('/', 1);
        const std::string line =
            "[" + c.path.substr(1, slash - 1) + "]\n" + c.path.substr(slash + 1) + " = " + c.value + "\n";
        DetectionFile expected;
        // An empty std::function tests as false, and calling it would throw, so refused rows leave
        // the expected value at its defaults.
        if (c.taken) {
            c.taken(expected);
        }
        warnings.clear();
        EXPECT_EQ(read(line), expected) << line;
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning}) << line;
    }
}

TEST_F(DetectionConfigTest, WarnsInTheOrderOfTheKeys)
{
    // The file names the sections in reverse, so the expected order below can only come from the
    // reader's own key order.
    read("[Session]\nNotesPerSession=0\n[OnsetDetection]\nOverlapDenominator=x\n");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            notANumber("/OnsetDetection/OverlapDenominator", "x"),
                            outOfRange("/Session/NotesPerSession", "0", "[1, 1000]"),
                        }));
}

TEST_F(DetectionConfigTest, QuotesAHugeOrBinaryValueShortAndReadable)
{
    // The bytes 0xff and 0xc3 are both invalid UTF-8 here: the first never occurs in it, and the
    // second needs a continuation byte but meets the line end. Each becomes one replacement
    // character.
    read("[Session]\nNotesPerSession=" + std::string(10'000'000, '7') + "\n[NoteDetection]\n" +
         "NoteToNoiseRatioThreshold=0.5\xff\xc3\n");
    // An assertion that stops the test, because the next lines index into the list.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], notANumber("/NoteDetection/NoteToNoiseRatioThreshold", "0.5\uFFFD\uFFFD"));
    // Of ten million digits the message keeps 60 and adds an ellipsis, so its length does not grow
    // with the input.
    EXPECT_EQ(warnings[1], notANumber("/Session/NotesPerSession", std::string(60, '7') + "\u2026"));
}

TEST_F(DetectionConfigTest, RandomBytesNeverGiveAnOutOfRangeValue)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round) {
        // The junk begins inside a value, but random line breaks among the 4096 bytes can end it
        // and start further lines.
        std::string bytes = "[OnsetDetection]\nOverlapDenominator=";
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < 4096; ++i) {
            bytes += static_cast<char>(byte(random));
        }
        const DetectionConfig config = read(bytes).detection;
        EXPECT_GE(config.overlapDenominator, 1u);
        EXPECT_LE(config.overlapDenominator, 1024u);
        EXPECT_LE(warnings.size(), 8u);
        // Clearing here makes the limit of 8 warnings apply to one round instead of the total of
        // all 50.
        warnings.clear();
    }
}

// The shipped file lists every fast detection key, commented out at its default: taken in, they
// change nothing and warn of nothing.
TEST_F(DetectionConfigTest, TheShippedFileListsEveryFastDetectionKeyAtItsDefault)
{
    std::ifstream shipped(std::filesystem::path(FRETQUILL_SOURCE_DIR) / "Source/detection/detection.ini");
    std::string uncommented;
    std::vector<std::string> keys;
    bool inFast = false;
    // Only section headers and commented fast detection entries are copied. In "; AttackSkip_s =
    // 0.006" the " = " is found at index 14, so the key is the 12 characters from index 2, and
    // dropping the first two characters activates the entry.
    for (std::string line; std::getline(shipped, line);) {
        if (line.starts_with("[")) {
            inFast = line == "[FastDetection]";
            uncommented += line + "\n";
        } else if (inFast && line.starts_with("; ") && line.find(" = ") != std::string::npos) {
            keys.push_back(line.substr(2, line.find(" = ") - 2));
            uncommented += line.substr(2) + "\n";
        }
    }
    std::vector<std::string> expectedKeys;
    for (const FastDetectionKey& key : kFastDetectionKeys) {
        expectedKeys.emplace_back(key.name);
    }
    // The order must match the key table as well as the names. A shipped file that failed to open
    // would leave the list empty and show up here.
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(read(uncommented), DetectionFile{});
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The user's copy in the settings folder wins over the shipped file whenever anything stands at its
// path, so that a copy the user cannot read is reported instead of silently passed over.
TEST(ActiveDetectionConfig, TheUsersCopyIsReadWhenPresentElseTheShippedOne)
{
    const test::TempDir root("active-detection-config");
    const test::ScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
    const auto program = root / "program";
    std::filesystem::create_directories(program);
    // The 7 here, the 9 in the user's copy and the default of 20 all differ, so the count alone
    // tells which source was used.
    std::ofstream(program / "detection.ini") << "[Session]\nNotesPerSession = 7\n";
    const auto user = root / "config" / "Fretquill" / "detection.ini";
    EXPECT_EQ(userDetectionConfigPath(), user);

    // The rows share one folder and must run in this order: the second creates the user's
    // directory, the third overwrites the file in it, and the fourth swaps that file for a
    // directory.
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool usersCopy;
        std::int32_t notesPerSession;
        std::vector<std::string> warnings;
    } cases[] = {
        {"absent", [] {}, false, 7, {}},
        {"present and valid",
         [&] {
             std::filesystem::create_directories(user.parent_path());
             std::ofstream(user) << "[Session]\nNotesPerSession = 9\n";
         },
         true,
         9,
         {}},
        {"present with warnings",
         [&] { std::ofstream(user) << "[Session]\nNotesPerSession = 0\n"; },
         true,
         20,
         {"/Session/NotesPerSession = 0 is out of range [1, 1000], using the default"}},
        {"unreadable",
         [&] {
             std::filesystem::remove(user);
             std::filesystem::create_directory(user);
         },
         true,
         20,
         {"The file could not be read, using the defaults"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto active = activeDetectionConfigPath(program);
        // A faulty user's copy is still the active one: the last two rows expect the default 20,
        // not the shipped 7.
        EXPECT_EQ(active, c.usersCopy ? user : program / "detection.ini");
        std::vector<std::string> warnings;
        EXPECT_EQ(readDetectionFile(active, warnings).notesPerSession, c.notesPerSession);
        EXPECT_EQ(warnings, c.warnings);
    }
}

} // namespace

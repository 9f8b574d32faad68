/*
 * Checks that settings survive the way to settings.ini and back, whatever state the file is in.
 * Most tests write bytes into a settings folder of their own, load them and compare the whole
 * AppSettings with a default one changed by hand, so a value that moved by mistake shows up too.
 * The saving tests compare the bytes of the file, since a save merges the settings into what the
 * file already holds. The last tests tell damage, which is copied aside before the file is
 * replaced, from merely odd content, which stays as it is.
 */
#include "settings/AppSettings.h"

#include "SettingsFolderTest.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace audio;
using namespace settings;
using namespace theory;
using namespace training;

namespace {

// Adds to the settings folder fixture what the tests here share: loading from given bytes, and
// finding and reading the copies kept of damaged files.
class AppSettingsTest : public SettingsFolderTest {
protected:
    // Starts from default settings, so whatever the bytes do not set compares equal to a default
    // AppSettings. The note about a damaged file is dropped; tests that need it call loadSettings
    // themselves.
    AppSettings loaded(const std::string& bytes)
    {
        writeFile(bytes);
        AppSettings settings;
        loadSettings(settings);
        return settings;
    }

    // The copies of damaged files beside settings.ini, oldest name first.
    std::vector<std::filesystem::path> keptFiles() const
    {
        // The folder is listed in no particular order. The digits after the prefix have a fixed
        // width, so sorting by name gives the same order on every run.
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("settings.ini.damaged-")) {
                kept.push_back(entry.path());
            }
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }

    // Read in binary mode, so that line ends and zero bytes compare exactly as they were written.
    static std::string bytesOf(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

// What a default selection looks like when saved, in byte order. It stands in both [Reference] and
// [Training]; in the latter it comes before ShowDegrees, because "Se" sorts before "Sh".
const std::string selectionKeys = "Selection/Chord=major\n"
                                  "Selection/Degrees=111111111111\n"
                                  "Selection/FretAnchor=0\n"
                                  "Selection/FretFrom=0\n"
                                  "Selection/FretTo=12\n"
                                  "Selection/Labels=degrees\n"
                                  "Selection/Preset=custom\n"
                                  "Selection/Root=9\n"
                                  "Selection/Scale=chromatic\n"
                                  "Selection/Strings=111111\n"
                                  "Selection/Type=scale\n";

TEST_F(AppSettingsTest, TheFileLivesInTheSettingsFolder)
{
    EXPECT_EQ(settingsFilePath(), file);
}

TEST_F(AppSettingsTest, WithoutAFileEveryValueStaysAsItWas)
{
    AppSettings settings;
    loadSettings(settings);
    EXPECT_EQ(settings, AppSettings{});
    EXPECT_FALSE(settings.audioSettings);
    EXPECT_TRUE(settings.monitorInput);
    EXPECT_EQ(settings.trainingMode, TrainingMode::Fretboard);
    EXPECT_TRUE(settings.playReferenceNote);
    EXPECT_FALSE(settings.showDegrees);
    EXPECT_FALSE(settings.restrictStrings);
    EXPECT_FALSE(settings.practiseWeakNotes);
    EXPECT_EQ(settings.trainingSelection, NoteSelection{});

    // A value that differs from its default shows that loading without a file leaves the settings
    // alone rather than resetting them.
    settings.showDegrees = true;
    loadSettings(settings);
    EXPECT_TRUE(settings.showDegrees);
}

TEST_F(AppSettingsTest, ReadsEveryValue)
{
    // The switches are written both as words and as digits, since the reader takes true and false
    // as well as 1 and 0.
    const AppSettings settings = loaded("[Audio]\n"
                                        "HostApi=JACK Audio Connection Kit\n"
                                        "InputDevice=system\n"
                                        "OutputDevice=system\n"
                                        "SampleRate=48000\n"
                                        "MonitorInput=false\n"
                                        "NoteDetection=fast\n"
                                        "[Training]\n"
                                        "Mode=ear\n"
                                        "PlayReferenceNote=0\n"
                                        "ShowDegrees=true\n"
                                        "RestrictStrings=1\n"
                                        "PractiseWeakNotes=true\n"
                                        "Selection/Type=chord\n"
                                        "Selection/Chord=minor\n"
                                        "Selection/Root=4\n"
                                        "[Reference]\n"
                                        "Selection/FretFrom=5\n"
                                        "Selection/FretTo=9\n");
    AppSettings expected;
    expected.audioSettings = AudioDeviceSettings{"JACK Audio Connection Kit", "system", "system", 48000.0};
    expected.monitorInput = false;
    expected.noteDetection = detection::DetectorKind::Fast;
    expected.trainingMode = TrainingMode::Ear;
    expected.playReferenceNote = false;
    expected.showDegrees = true;
    expected.restrictStrings = true;
    expected.practiseWeakNotes = true;
    expected.trainingSelection.type = SelectionType::Chord;
    expected.trainingSelection.chordIndex = 1;
    expected.trainingSelection.root = 4;
    // Selections come out of the reader normalised, so the expected ones must be normalised too or
    // they could differ in fields the file never names.
    expected.trainingSelection.normalise();
    expected.referenceSelection.fretFrom = 5;
    expected.referenceSelection.fretTo = 9;
    // The file names no anchor; with FretFrom=5 it is expected to follow to 5, not to stay at the
    // default 0.
    expected.referenceSelection.fretAnchor = 5;
    expected.referenceSelection.normalise();
    EXPECT_EQ(settings, expected);
}

// One file and the change it makes to default settings. An empty expect means that the file
// changes nothing.
struct LoadCase {
    std::string file;
    std::function<void(AppSettings&)> expect;
};

// A value that is not understood costs only itself: its setting keeps the default and the good
// values around it still count.
TEST_F(AppSettingsTest, OdditiesFallBackQuietly)
{
    // A host and an output device are the least that gives audio settings: the first two rows lack
    // one of them and leave audioSettings unset. A missing input device is just an empty name.
    const std::string devices = "[Audio]\nHostApi=ALSA\nOutputDevice=out\n";
    // Returns the check for a row whose audio settings differ only in the rate, where 0 means that
    // none was given. The rate is captured by value because the returned function outlives this
    // call.
    const auto rate = [](double hz) {
        return [hz](AppSettings& s) { s.audioSettings = AudioDeviceSettings{"ALSA", "", "out", hz}; };
    };
    // Words must match in case, and spaces around a value do not count. A number out of range is
    // dropped, not clamped: a trim of 25 gives the default trim, and a reference of 429 or 451 Hz
    // gives 440, while 430 and 450 are still taken. The channel word mix is held as 0, yet the
    // digit 0 is refused in the file. A tuning is a known name or a list of exactly six notes
    // within limits.
    const LoadCase cases[] = {
        {"[Audio]\nHostApi=ALSA\nInputDevice=in\nOutputDevice=\n", {}},
        {"[Audio]\nInputDevice=in\nOutputDevice=out\n", {}},
        {devices, rate(0)},
        {devices + "SampleRate=48000\n", rate(48000)},
        {devices + "SampleRate = 88200 \n", rate(88200)},
        {devices + "SampleRate=48k\n", rate(0)},
        {devices + "SampleRate=\n", rate(0)},
        {devices + "SampleRate=-44100\n", rate(0)},
        {devices + "SampleRate=nan\n", rate(0)},
        {devices + "SampleRate=inf\n", rate(0)},
        {devices + "InputChannel=2\nInputTrim=9\n",
         [](AppSettings& s) { s.audioSettings = AudioDeviceSettings{"ALSA", "", "out", 0, 2, 9.0}; }},
        {devices + "InputChannel=mix\nInputTrim=-12\n",
         [](AppSettings& s) { s.audioSettings = AudioDeviceSettings{"ALSA", "", "out", 0, 0, -12.0}; }},
        {devices + "InputChannel=3\nInputTrim=25\n", rate(0)},
        {devices + "InputChannel=Mix\nInputTrim=loud\n", rate(0)},
        {devices + "InputChannel=0\nInputTrim=nan\n", rate(0)},
        {"[Audio]\nMonitorInput=yes\n", {}},
        {"[Audio]\nMonitorInput=TRUE\n", {}},
        {"[Audio]\nMonitorInput=0\n", [](auto& s) { s.monitorInput = false; }},
        {"[Audio]\nNoteDetection=Fast\n", {}},
        {"[Audio]\nNoteDetection=quick\n", {}},
        {"[Audio]\nNoteDetection=\n", {}},
        {"[Audio]\nNoteDetection = fast \n",
         [](auto& s) { s.noteDetection = detection::DetectorKind::Fast; }},
        {"[Training]\nMode=Ear\n", {}},
        {"[Training]\nMode=ear \n", [](auto& s) { s.trainingMode = TrainingMode::Ear; }},
        {"[Training]\nMode=2\n", {}},
        {"[Training]\nShowDegrees=2\nPlayReferenceNote=\n", {}},
        {"[Training]\nPractiseWeakNotes=yes\n", {}},
        {"[Training]\nPractiseWeakNotes=True\n", {}},
        {"[Training]\nPractiseWeakNotes=1\n", [](auto& s) { s.practiseWeakNotes = true; }},
        {"[Training]\nSelection/Root=12\nSelection/Degrees=11111111111\n", {}},
        {"Mode=ear\n[training]\nMode=ear\n", {}},
        {"[Fretboard]\nTuning=drop-d\n",
         [](auto& s) { s.fretboard.tuning = *theory::parseTuning("drop-d"); }},
        {"[Fretboard]\nTuning = open-g \n",
         [](auto& s) { s.fretboard.tuning = *theory::parseTuning("open-g"); }},
        {"[Fretboard]\nTuning=Drop-D\n", {}},
        {"[Fretboard]\nTuning=drop-c\n", {}},
        {"[Fretboard]\nTuning=\n", {}},
        // A list that is a named tuning is that tuning.
        {"[Fretboard]\nTuning=38 45 50 55 59 64\n",
         [](auto& s) { s.fretboard.tuning = *theory::parseTuning("drop-d"); }},
        {"[Fretboard]\nTuning=38,45,50,55,59,63\n",
         [](auto& s) {
             // The file lists the notes from the lowest string up, the tuning holds them from the
             // highest down, so the list appears reversed. Its last note, 63, differs from the 64
             // of drop-d, so the tuning has no name.
             s.fretboard.tuning = theory::Tuning{"", {63, 59, 55, 50, 45, 38}};
         }},
        {"[Fretboard]\nTuning=37 45 50 55 59 64\n", {}},
        {"[Fretboard]\nTuning=40 45 50 55 59 70\n", {}},
        {"[Fretboard]\nTuning=40 45 50 55 59\n", {}},
        {"[Fretboard]\nTuning=40 45 50 55 59 64 64\n", {}},
        {"[Fretboard]\nTuning=40 45 50 55 59 6x\n", {}},
        {"[Fretboard]\nTuning=40 45 50 55 59 -64\n", {}},
        {"[Fretboard]\nLeftHanded=1\n", [](auto& s) { s.fretboard.leftHanded = true; }},
        {"[Fretboard]\nLeftHanded=true\n", [](auto& s) { s.fretboard.leftHanded = true; }},
        {"[Fretboard]\nLeftHanded=yes\n", {}},
        {"[Fretboard]\nLeftHanded=2\n", {}},
        {"[Fretboard]\nAccidentals=flats\n",
         [](auto& s) { s.fretboard.accidentals = theory::Accidentals::Flats; }},
        {"[Fretboard]\nAccidentals=key\n",
         [](auto& s) { s.fretboard.accidentals = theory::Accidentals::Key; }},
        {"[Fretboard]\nAccidentals=Flats\n", {}},
        {"[Fretboard]\nAccidentals=naturals\n", {}},
        {"[Tuner]\nReferenceA4=432\n", [](auto& s) { s.tunerA4_Hz = 432; }},
        {"[Tuner]\nReferenceA4=430\n", [](auto& s) { s.tunerA4_Hz = 430; }},
        {"[Tuner]\nReferenceA4=450\n", [](auto& s) { s.tunerA4_Hz = 450; }},
        {"[Tuner]\nReferenceA4=429\n", {}},
        {"[Tuner]\nReferenceA4=451\n", {}},
        {"[Tuner]\nReferenceA4=441.5\n", {}},
        {"[Tuner]\nReferenceA4=A\n", {}},
        {"[Tuner]\nReferenceA4=\n", {}},
    };
    for (const auto& c : cases) {
        AppSettings expected;
        // Calling an empty std::function would throw.
        if (c.expect) {
            c.expect(expected);
        }
        EXPECT_EQ(loaded(c.file), expected) << c.file;
    }
}

// Pins the whole file: sections and the keys within them are sorted, every section ends with a
// blank line, and values still at their defaults are written as well. The rate, held as a double,
// is written without decimals.
TEST_F(AppSettingsTest, SavesTheValuesInByteOrder)
{
    AppSettings settings;
    settings.audioSettings = AudioDeviceSettings{"ALSA", "USB Audio", "Speakers", 44100};
    ASSERT_TRUE(saveSettings(settings));
    EXPECT_EQ(fileBytes(), "[Audio]\n"
                           "HostApi=ALSA\n"
                           "InputChannel=1\n"
                           "InputDevice=USB Audio\n"
                           "InputTrim=0\n"
                           "MonitorInput=1\n"
                           "NoteDetection=standard\n"
                           "OutputDevice=Speakers\n"
                           "SampleRate=44100\n"
                           "\n"
                           "[Fretboard]\n"
                           "Accidentals=sharps\n"
                           "LeftHanded=0\n"
                           "Tuning=standard\n"
                           "\n"
                           "[Reference]\n" +
                               selectionKeys +
                               "\n"
                               "[Training]\n"
                               "Mode=fretboard\n"
                               "PlayReferenceNote=1\n"
                               "PractiseWeakNotes=0\n"
                               "RestrictStrings=0\n" +
                               selectionKeys +
                               "ShowDegrees=0\n"
                               "\n"
                               "[Tuner]\n"
                               "ReferenceA4=440\n"
                               "\n");
}

// Each mode is stored by its own word, the two first ones as they always were; a word spelt any
// other way is the fretboard mode.
TEST_F(AppSettingsTest, EveryTrainingModeIsStoredByItsOwnWord)
{
    const struct {
        TrainingMode mode;
        const char* stored;
    } modes[] = {
        {TrainingMode::Fretboard, "fretboard"},
        {TrainingMode::Ear, "ear"},
        {TrainingMode::EveryPlace, "every-place"},
        {TrainingMode::DegreesByEar, "degrees-by-ear"},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.stored);
        AppSettings settings;
        settings.trainingMode = m.mode;
        ASSERT_TRUE(saveSettings(settings));
        // Mode sorts first among the keys of its section, so it follows the header directly. The
        // header in the pattern makes sure that the word stands in the right section.
        EXPECT_THAT(fileBytes(), testing::HasSubstr("[Training]\nMode=" + std::string(m.stored) + "\n"));
        // The bytes are read before loaded() writes them back, so the file is loaded just as it
        // was saved.
        EXPECT_EQ(loaded(fileBytes()).trainingMode, m.mode);
    }
    // Words that come close, in case, spacing or length, must not be taken for a mode.
    for (const char* other : {"Every-place", "every place", "everyplace", "degrees", "Degrees-by-ear"}) {
        EXPECT_EQ(loaded("[Training]\nMode=" + std::string(other) + "\n").trainingMode,
                  TrainingMode::Fretboard)
            << other;
    }
}

TEST_F(AppSettingsTest, FretboardValuesComeBackAsSaved)
{
    // The tuning is given as parseTuning takes it, by name or as a list of notes. written is the
    // whole section that the save must produce.
    struct Case {
        std::string tuning;
        bool leftHanded;
        theory::Accidentals accidentals;
        std::string written;
    };
    // The second tuning has no name and so has to be written as its six notes; the other two are
    // written by name.
    const Case cases[] = {
        {"dadgad", true, theory::Accidentals::Flats,
         "[Fretboard]\nAccidentals=flats\nLeftHanded=1\nTuning=dadgad\n"},
        {"38 45 50 55 59 63", false, theory::Accidentals::Key,
         "[Fretboard]\nAccidentals=key\nLeftHanded=0\nTuning=38 45 50 55 59 63\n"},
        {"all-fourths", false, theory::Accidentals::Sharps,
         "[Fretboard]\nAccidentals=sharps\nLeftHanded=0\nTuning=all-fourths\n"},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.fretboard.tuning = *theory::parseTuning(c.tuning);
        settings.fretboard.leftHanded = c.leftHanded;
        settings.fretboard.accidentals = c.accidentals;
        ASSERT_TRUE(saveSettings(settings));
        EXPECT_NE(fileBytes().find(c.written), std::string::npos) << fileBytes();
        // A fresh object, so that the values compared below can only come from the file.
        AppSettings read;
        loadSettings(read);
        EXPECT_EQ(read.fretboard, settings.fretboard) << c.tuning;
    }
}

// A save merges into the file. Keys and sections the program does not know stay, its own keys are
// overwritten, and the two old range keys and the comment line go.
TEST_F(AppSettingsTest, SaveKeepsForeignKeysAndDropsTheOldRange)
{
    writeFile("; hand-written\n"
              "[Audio]\nHostApi=OSS\nOutputDevice=/dev/dsp\nSampleRate=22050\nLatency=low\n"
              "[Plugins]\nTheme=dark\n"
              "[Training]\nRangeStart=3\nRangeEnd=9\nMode=ear\n");
    // These settings hold no audio devices, so the save has none to write and must leave those in
    // the file alone.
    AppSettings settings;
    settings.monitorInput = false;
    ASSERT_TRUE(saveSettings(settings));

    const std::string saved = fileBytes();
    // The kept Latency and [Plugins] are sorted in among the program's own keys and sections. The
    // OSS device and its rate come from the old file, MonitorInput=0 from the settings.
    EXPECT_NE(
        saved.find("[Audio]\nHostApi=OSS\nLatency=low\nMonitorInput=0\nNoteDetection=standard\n"
                   "OutputDevice=/dev/dsp\n"
                   "SampleRate=22050\n\n[Fretboard]\nAccidentals=sharps\nLeftHanded=0\nTuning=standard\n\n"
                   "[Plugins]\nTheme=dark\n\n[Reference]\n"),
        std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("Range"), std::string::npos) << saved;
    // The file said ear, but the settings being saved say fretboard, and they win over the file
    // for a key the program owns.
    EXPECT_NE(saved.find("Mode=fretboard\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("hand-written"), std::string::npos) << saved;
}

TEST_F(AppSettingsTest, RepeatedSavesWriteIdenticalBytesThatReadBackTheSame)
{
    AppSettings settings;
    // The reader trims plain values, so a device name with spaces at both ends shows whether they
    // survive being saved. Without them the name would no longer match the device.
    settings.audioSettings = AudioDeviceSettings{"JACK", " padded in ", "system", 88200};
    settings.monitorInput = false;
    settings.noteDetection = detection::DetectorKind::Fast;
    settings.trainingMode = TrainingMode::Ear;
    settings.restrictStrings = true;
    settings.practiseWeakNotes = true;
    // The selections set here must already be in their normal form: they are compared with what is
    // read back, and that is normalised.
    settings.trainingSelection.scaleIndex = 2;
    settings.trainingSelection.resetDegrees();
    settings.trainingSelection.strings = {true, false, true, false, true, false};
    settings.referenceSelection.type = SelectionType::Chord;
    settings.referenceSelection.root = 0;
    settings.referenceSelection.labels = LabelMode::Off;
    settings.referenceSelection.resetDegrees();

    ASSERT_TRUE(saveSettings(settings));
    const std::string first = fileBytes();
    // The second save finds the first one's output in the file and merges into it; nothing may be
    // added, doubled or moved.
    ASSERT_TRUE(saveSettings(settings));
    EXPECT_EQ(fileBytes(), first);
    EXPECT_NE(first.find("SampleRate=88200\n"), std::string::npos);

    AppSettings read;
    loadSettings(read);
    EXPECT_EQ(read, settings);
}

TEST_F(AppSettingsTest, SaveFailsWhenTheFolderCannotBeMade)
{
    // A plain file at this path makes it impossible to create the settings folder below it.
    std::ofstream(home / "blocker") << "a file where a folder should be";
    const test::ScopedEnv blocked("XDG_CONFIG_HOME", (home / "blocker").string());
    EXPECT_FALSE(saveSettings(AppSettings{}));
}

// A save that breaks off must not have touched the old file, and must clear away whatever it had
// begun to write.
TEST_F(AppSettingsTest, FailedSaveLeavesThePreviousFileIntact)
{
    const std::string before = "[Audio]\nHostApi=ALSA\nOutputDevice=out\n\n";
    writeFile(before);
    {
        // The two selections alone take more than 200 bytes each, so the save cannot finish under
        // a limit of 100. The block ends the limit before the checks below.
        const test::FileSizeLimit fullDisk(100);
        EXPECT_FALSE(saveSettings(AppSettings{}));
    }
    EXPECT_EQ(fileBytes(), before);
    // Counts the entries of the folder: the one expected is settings.ini itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file left";
}

TEST_F(AppSettingsTest, LineEndsAndAMissingFinalLineFeedDoNotMatter)
{
    // The last line holds a value that is not the default, so losing it when the final line feed
    // is missing would be noticed.
    const std::string lines[] = {"[Audio]",    "HostApi=ALSA", "OutputDevice=out", "SampleRate=48000",
                                 "[Training]", "Mode=ear",     "Selection/Root=2"};
    std::string unix, windows;
    for (const auto& line : lines) {
        unix += line + "\n";
        windows += line + "\r\n";
    }
    const AppSettings expected = loaded(unix);
    // Makes sure that the reference is not just a set of defaults, which would match any other
    // file that failed to load.
    EXPECT_EQ(expected.trainingMode, TrainingMode::Ear);
    EXPECT_EQ(expected.trainingSelection.root, 2);
    EXPECT_EQ(loaded(windows), expected);
    // Only the last byte, the line feed after Selection/Root=2, is cut off.
    EXPECT_EQ(loaded(unix.substr(0, unix.size() - 1)), expected);
}

// Whatever the bytes, a loaded selection must be one the rest of the program can use, with no
// field contradicting another.
TEST_F(AppSettingsTest, GarbageNeverGivesAnInconsistentSelection)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Each prefix leads the garbage straight into the value of a known key, so it reaches the
    // parser of that value and is not dropped as an unknown line.
    const std::string prefixes[] = {"[Training]\nSelection/Root=", "[Reference]\nSelection/FretTo=",
                                    "[Training]\nSelection/Degrees=", "[Audio]\nSampleRate="};
    for (const auto& prefix : prefixes) {
        std::string bytes = prefix;
        for (int i = 0; i < 2000; ++i) {
            // Every byte value can occur, line feeds and brackets among them, so the garbage may
            // also break into new lines and section headers.
            bytes += static_cast<char>(byte(random));
        }
        // A run of digits far too long for any number type, then a zero byte. The zero is added as
        // a character because a string literal would end at it.
        bytes += std::string(10'000'000, '1') + '\0' + "\n";
        const AppSettings settings = loaded(bytes);
        for (NoteSelection selection : {settings.trainingSelection, settings.referenceSelection}) {
            // A selection in its normal form is not changed by normalise(), so comparing before
            // and after shows whether the reader had already done it.
            const NoteSelection before = selection;
            selection.normalise();
            EXPECT_EQ(selection, before) << "read selections come normalised";
        }
        // No prefix gives a host or an output device, so even the one that starts with a sample
        // rate must leave the audio settings unset.
        EXPECT_FALSE(settings.audioSettings);
    }
}

// A damaged file is kept byte for byte beside the new one, the user is told once where, what
// could be read is used, and what could not is in no later save.
TEST_F(AppSettingsTest, ADamagedFileIsKeptAsideOnceAndWhatCouldBeReadIsUsed)
{
    // The part that is sound in each file. MonitorInput is on by default, so finding it off shows
    // that this part was read despite the damage before or after it.
    const std::string understood = "[Audio]\nMonitorInput=0\n";
    // One kind of damage each: a line that is neither a key nor a header, a key before the first
    // section, a section without a name, a header that is not closed, and a tail of zero bytes.
    const std::string damagedFiles[] = {
        "garbage from a crash\n" + understood,
        "Mode=ear\n" + understood,
        "[]\nTheme=dark\n" + understood,
        understood + "[Training\nShowDegrees=1\n",
        understood + "[Training]\nShowDegrees=1\n" + std::string(64, '\0'),
    };
    for (const auto& bytes : damagedFiles) {
        SCOPED_TRACE(bytes);
        // Clears the copy left by the previous case, so that exactly one is expected each time.
        std::filesystem::remove_all(file.parent_path());
        writeFile(bytes);
        AppSettings settings;
        const std::string note = loadSettings(settings);
        EXPECT_FALSE(settings.monitorInput);

        const auto kept = keptFiles();
        ASSERT_EQ(kept.size(), 1u);
        // The name ends in eight digits, a hyphen and six digits, whatever they are at the time of
        // the run.
        EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                                     std::regex(R"(settings\.ini\.damaged-\d{8}-\d{6})")))
            << kept[0];
        // The copy holds the original bytes, damage included, so nothing the user wrote is lost.
        EXPECT_EQ(bytesOf(kept[0]), bytes);
        // The note gives the full path of the settings file but only the name of the copy, which
        // lies in the same folder.
        EXPECT_EQ(note, "The settings file " + file.string() + " was damaged; it was kept as " +
                            kept[0].filename().string() +
                            ". The settings that could be read are used, the others are back at their "
                            "defaults.");

        // The file left in its place holds only what was understood; the next start is silent.
        const std::string replaced = fileBytes();
        EXPECT_THAT(replaced, testing::StartsWith("[Audio]\nMonitorInput=0\n"));
        // The last pattern takes in the line break after the unclosed header, so a proper
        // [Training] header does not match it.
        for (const char* stray : {"garbage", "Mode=ear", "Theme", "[Training\nShow"}) {
            EXPECT_THAT(replaced, testing::Not(testing::HasSubstr(stray)));
        }
        AppSettings again;
        // Loading has already replaced the file with a sound one, so a second load has nothing to
        // report and gives the same settings.
        EXPECT_EQ(loadSettings(again), "");
        EXPECT_EQ(again, settings);
        ASSERT_TRUE(saveSettings(again));
        // Saving over the replaced file must not make a second copy.
        EXPECT_EQ(keptFiles().size(), 1u);
        EXPECT_THAT(fileBytes(), testing::Not(testing::HasSubstr("Mode=ear")));
    }
}

// Damage is what the reader cannot understand at all: odd keys and odd values are the user's.
TEST_F(AppSettingsTest, MissingEmptyOrMerelyOddFilesAreNotDamage)
{
    // In order: an empty file, blank lines, both comment styles, a UTF-8 byte order mark with
    // Windows line ends, unknown sections and keys, known keys with values that are not
    // understood, and a comment behind a header.
    const std::string sound[] = {
        "",
        "\n\n   \n",
        "; a note\n# another\n",
        "\xEF\xBB\xBF[Audio]\r\nMonitorInput=0\r\n",
        "[Plugins]\nTheme=dark\n[Audio]\nLatency=low\n",
        "[Audio]\nMonitorInput=yes\nSampleRate=48k\n[Training]\nMode=Ear\n",
        "[Audio] ; where the devices go\nHostApi=ALSA\n",
    };
    // The same settings are used for all the files, since only the note and the files on disk
    // matter here.
    AppSettings settings;
    EXPECT_EQ(loadSettings(settings), "") << "no file";
    for (const auto& bytes : sound) {
        SCOPED_TRACE(bytes);
        writeFile(bytes);
        EXPECT_EQ(loadSettings(settings), "");
        // Loading must not rewrite a sound file, not even to tidy it or to drop a byte order mark.
        EXPECT_EQ(fileBytes(), bytes);
        EXPECT_TRUE(keptFiles().empty());
    }
}

// Damaged after the program read it (edited while it ran): a save keeps the copy just the same.
TEST_F(AppSettingsTest, ASaveOverADamagedFileKeepsItAsideFirst)
{
    // The first line is the damage, a key before any section. The section after it is sound,
    // though unknown to the program, and so has to reach the new file.
    const std::string bytes = "Theme=dark\n[Plugins]\nColour=blue\n";
    writeFile(bytes);
    ASSERT_TRUE(saveSettings(AppSettings{}));
    const auto kept = keptFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytesOf(kept[0]), bytes);
    EXPECT_THAT(fileBytes(), testing::HasSubstr("[Plugins]\nColour=blue\n"));
    // The stray key now lives only in the copy; the new file leaves it out.
    EXPECT_THAT(fileBytes(), testing::Not(testing::HasSubstr("Theme")));
}

// What is there but cannot be read is not replaced by a save that knows nothing of it.
TEST_F(AppSettingsTest, ASaveLeavesAFileItCannotReadAlone)
{
    std::filesystem::create_directories(file.parent_path());
    // A named pipe exists at the path but is no regular file. Opening one to read normally waits
    // for a writer, and there is none here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    AppSettings settings;
    // Not being readable is not damage: there is no note, and the save below has to refuse.
    EXPECT_EQ(loadSettings(settings), "");
    EXPECT_FALSE(saveSettings(settings));
    // A save that renamed a new file over the path would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

} // namespace

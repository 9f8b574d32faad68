// Feeds arbitrary bytes to every reader of the configuration files: IniFile::load, readDetectionFile,
// readSelection and loadSettings/saveSettings. Beyond not crashing, each reader must keep its promises:
// values in range, selections normalised and stable through the file, saves that settle at once, a
// damaged settings file kept aside whole.

#include "files/IniFile.h"
#include "settings/AppSettings.h"
#include "settings/DetectionConfigFile.h"
#include "settings/SelectionFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

using namespace detection;
using namespace files;
using namespace settings;
using namespace theory;

namespace {

// Calling abort directly keeps the check alive in builds that define NDEBUG, where assert would
// vanish, and libFuzzer reports the abort as a crash along with the input that caused it.
void check(bool condition, const char* promise)
{
    if (!condition) {
        std::fprintf(stderr, "Broken promise: %s\n", promise);
        std::abort();
    }
}

std::filesystem::path scratchFolder()
{
    const std::filesystem::path memory = "/dev/shm";
    const auto base = std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side from overwriting each other's files.
    return base / ("fretquill-fuzz-" + std::to_string(::getpid()));
}

const std::filesystem::path scratch = scratchFolder();

void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a reader called next sees every byte. Truncation drops the tail of a longer earlier
    // input.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void checkIniFile(const std::filesystem::path& file, std::string_view bytes)
{
    IniFile ini;
    check(ini.load(file), "a regular file loads");
    // A key that begins with a second byte-order mark loses it on every reading; nothing else may
    // change when a saved file is read and saved again.
    if (bytes.find("\xEF\xBB\xBF") != std::string_view::npos) {
        return;
    }
    const auto copy = scratch / "copy.ini";
    check(ini.save(copy), "a save into a writable folder succeeds");
    IniFile again;
    check(again.load(copy), "a saved file loads");
    // The two loaded texts are compared, not the file's bytes, so the first load may tidy the
    // input as long as a second load changes nothing more.
    check(again.text() == ini.text(), "a saved file reads back the same");
}

void checkDetectionConfig(const std::filesystem::path& file)
{
    std::vector<std::string> warnings;
    const DetectionFile read = readDetectionFile(file, warnings);
    const DetectionConfig& c = read.detection;
    // Eight is the seven detection values checked below plus notesPerSession.
    check(warnings.size() <= 8, "at most one warning per key");
    for (const auto& warning : warnings) {
        // A bound on length means a warning cannot quote an arbitrarily long value from the file
        // in full.
        check(warning.size() < 400, "warnings stay short");
    }
    check(c.overlapDenominator >= 1 && c.overlapDenominator <= 1024, "OverlapDenominator in range");
    // Both bounds are written as comparisons that must hold, so a NaN fails them and counts as out
    // of range.
    check(c.amplitudeAcceptanceThreshold >= 1e-9f && c.amplitudeAcceptanceThreshold <= 1,
          "Amplitude in range");
    check(c.smoothingWindowSize >= 1 && c.smoothingWindowSize <= 100, "SmoothingWindowSize in range");
    check(c.adaptiveThresholdOffset >= 0 && c.adaptiveThresholdOffset <= 1000, "Offset in range");
    check(c.pastMklMeanUpdateRate >= 0.0001f && c.pastMklMeanUpdateRate <= 1, "UpdateRate in range");
    check(c.samplesToSkipAfterOnset <= 65536, "SamplesToSkipAfterOnset in range");
    check(c.noteToNoiseRatioThreshold >= 0 && c.noteToNoiseRatioThreshold <= 1, "Ratio in range");
    check(read.notesPerSession >= 1 && read.notesPerSession <= 1000, "NotesPerSession in range");
}

void checkSelections(const std::filesystem::path& file)
{
    IniFile ini;
    // The result goes unchecked here because checkIniFile has already required this same file to
    // load.
    ini.load(file);
    for (const char* prefix : {"/Training/Selection", "/Reference/Selection"}) {
        const NoteSelection read = readSelection(ini, prefix);
        NoteSelection normalised = read;
        normalised.normalise();
        check(normalised == read, "a read selection is normalised");
        // Starting from an empty IniFile means that what is read back can come only from
        // writeSelection, not from leftover keys in the input.
        IniFile written;
        writeSelection(written, prefix, read);
        check(readSelection(written, prefix) == read, "a selection reads back as written");
    }
}

// A file the load found damaged is kept byte for byte, once; the copy goes so the next run starts
// from an empty folder.
void checkKeptCopy(const std::filesystem::path& file, std::string_view bytes, bool told)
{
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("settings.ini.damaged-")) {
            ++copies;
            check(readBytes(entry.path()) == bytes, "a damaged file is kept byte for byte");
            std::filesystem::remove(entry.path());
        }
    }
    check(copies == (told ? 1 : 0), "the user is told of each kept copy and of nothing else");
}

void checkSettings(const std::filesystem::path& file, std::string_view bytes)
{
    AppSettings settings;
    // The argument is evaluated first, so loadSettings has already run, and set aside any damaged
    // file, before the folder is searched for copies.
    checkKeptCopy(file, bytes, !loadSettings(settings).empty());
    if (settings.audioSettings) {
        const double rate = settings.audioSettings->sampleRate;
        check(std::isfinite(rate) && rate >= 0, "a usable sample rate");
    }
    check(saveSettings(settings), "settings save");
    AppSettings reread;
    check(loadSettings(reread).empty(), "a saved file is not damaged");
    // Only the rounding is forgiven: 48000.123 comes back as 48000.1 and would fail the
    // comparison. If just one side has audio settings, nothing is copied and the check below still
    // fails.
    if (settings.audioSettings && reread.audioSettings) {
        // The file keeps six significant digits of the rate.
        reread.audioSettings->sampleRate = settings.audioSettings->sampleRate;
    }
    check(reread == settings, "saved settings read back the same");
    if (bytes.find("\xEF\xBB\xBF") == std::string_view::npos) {
        const std::string first = readBytes(file);
        check(saveSettings(reread), "settings save again");
        check(readBytes(file) == first, "a repeated save writes identical bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::filesystem::create_directories(scratch / "Fretquill");
    // This has to be set before the first input, since the settings path is looked up for each
    // one; it keeps the run away from the user's own configuration.
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    std::atexit([] {
        // The error_code overload reports failure without throwing, as an exception leaving an
        // exit handler would terminate the process. A broken promise ends in abort, which skips
        // exit handlers, so the folder then stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = settingsFilePath();
    // The file is written afresh for each input because checkSettings ends by saving over it. For
    // the same reason that check comes last: the other readers need the raw bytes.
    writeBytes(file, bytes);
    checkIniFile(file, bytes);
    checkDetectionConfig(file);
    checkSelections(file);
    checkSettings(file, bytes);
    return 0;
}

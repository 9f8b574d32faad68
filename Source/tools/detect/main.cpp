// fretquill-detect: runs a recording through the note detector exactly as a training session
// would hear it, and prints each named note with the time it was named.

#include "detection/NoteNamer.h"
#include "detection/common/SampleRingBuffer.h"
#include "settings/DetectionConfigFile.h"
#include "theory/Notes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sndfile.h>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Exit code for each failure that goes through fail, so a script can tell a failed run from a
// finished one, which returns 0.
constexpr int kUsageError = 2;
// Update interval of a detector that does not update at the block; at 44100 Hz one tick spans 2205
// samples.
constexpr double kTick_s = 0.05;
// The audio callback delivers blocks of this size; the ring sees the same pattern here.
constexpr std::size_t kCallbackBlock = 512;
// Both bounds are inclusive: 16000 Hz and 192000 Hz are accepted.
constexpr int kLowestRate_Hz = 16000;
constexpr int kHighestRate_Hz = 192000;

// main hands data() to fputs, which reads up to a terminating null, so this has to stay a view of
// a whole string literal.
constexpr std::string_view kUsage =
    "Usage: fretquill-detect [--detector standard|fast] [--config FILE] [--onsets] AUDIO_FILE\n"
    "\n"
    "Runs AUDIO_FILE (any format libsndfile reads; its first channel) through Fretquill's note\n"
    "detector as a training session hears it (the standard one in 50 ms ticks, the fast one at\n"
    "every 512-sample audio block) and prints one line per named note: the time in seconds at\n"
    "the end of the tick or block that named it, and the note (1.250 E2).\n"
    "After the end of the file, silence follows until a note being collected is complete.\n"
    "\n"
    "  --detector standard|fast\n"
    "                 which note detector listens (default: standard, as in the program)\n"
    "  --config FILE  detection settings to use (default: detection.ini beside this program,\n"
    "                 else the built-in defaults); problems in it are reported on stderr\n"
    "  --onsets       also print a line for each tick or block that saw an onset (1.020 onset)\n"
    "  --help         show this text\n"
    "\n"
    "Exit code 0 after a run, 2 for bad arguments or an unreadable or unsupported file.\n";

// An empty config means the detection.ini beside the program. audio is always set once parse
// succeeds.
struct Options {
    detection::DetectorKind detector = detection::DetectorKind::Standard;
    std::optional<std::filesystem::path> config;
    bool onsets = false;
    std::filesystem::path audio;
};

// Returns the exit code, so that main can print the message and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "fretquill-detect: %s\n", message.c_str());
    return kUsageError;
}

// The link /proc/self/exe names the running binary on Linux. Where it cannot be read, the current
// directory stands in, and the error_code overload keeps a failure there from throwing as well.
std::filesystem::path programFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

// One channel only, so an index into samples divided by sampleRate_Hz is a time in seconds.
struct Audio {
    std::vector<float> samples;
    int sampleRate_Hz = 0;
};

// Reads the first channel; an error text instead when the file cannot be used.
std::optional<Audio> readAudio(const std::filesystem::path& path, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // No handle exists after a failed open, so the null argument asks libsndfile for the
        // reason of the last failed open.
        error = "cannot read " + path.string() + ": " + sf_strerror(nullptr);
        return std::nullopt;
    }
    Audio audio;
    audio.sampleRate_Hz = info.samplerate;
    // Room for 4096 frames of all channels. sf_readf_float counts in frames, not single values, so
    // both 4096s must change together. In a stereo file, frame 3 has its first channel at index 6.
    std::vector<float> interleaved(static_cast<std::size_t>(info.channels) * 4096);
    sf_count_t frames = 0;
    while ((frames = sf_readf_float(file, interleaved.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < frames; ++i)
            audio.samples.push_back(interleaved[static_cast<std::size_t>(i * info.channels)]);
    // Closed before the checks below, so none of the returns that follow can leak the handle.
    sf_close(file);

    if (audio.samples.empty())
        error = path.string() + " holds no audio";
    else if (audio.sampleRate_Hz < kLowestRate_Hz || audio.sampleRate_Hz > kHighestRate_Hz)
        error = path.string() + " has the unsupported sample rate " + std::to_string(audio.sampleRate_Hz) +
                " Hz (supported: " + std::to_string(kLowestRate_Hz) + " to " +
                std::to_string(kHighestRate_Hz) + " Hz)";
    // A text in error is what marks failure here, so the caller must pass the string in empty.
    if (!error.empty())
        return std::nullopt;
    return audio;
}

// Parses the arguments; an error text (or "help") instead when the run cannot go on.
std::optional<Options> parse(int argc, char** argv, std::string& error)
{
    // Arguments are taken from left to right and the first problem ends the parse, so --help after
    // a bad option is not reached.
    Options options;
    std::optional<std::filesystem::path> audio;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            error = "help";
            return std::nullopt;
        }
        if (argument == "--onsets") {
            options.onsets = true;
        } else if (argument == "--detector") {
            // The bounds test comes first, so a trailing --detector gives no kind instead of
            // reading past the arguments. The message below repeats the test to tell a missing
            // value from an unknown one.
            const auto kind = i + 1 < argc ? detection::parseDetectorKind(argv[i + 1]) : std::nullopt;
            if (!kind) {
                error = i + 1 < argc ? "unknown detector \"" + std::string(argv[i + 1]) +
                                           "\" (choose standard or fast)"
                                     : "--detector needs standard or fast";
                return std::nullopt;
            }
            options.detector = *kind;
            // Skips the value just used, which would otherwise be taken for the audio file.
            ++i;
        } else if (argument == "--config") {
            if (i + 1 == argc) {
                error = "--config needs a file";
                return std::nullopt;
            }
            options.config = argv[++i];
        } else if (argument.starts_with("--")) {
            // Known options are matched above, so whatever still starts with two dashes is
            // rejected. A file with such a name can be given as ./--name.
            error = "unknown option " + std::string(argument) + " (see --help)";
            return std::nullopt;
        } else if (audio) {
            error = "only one audio file can be given (see --help)";
            return std::nullopt;
        } else {
            audio = std::filesystem::path(argument);
        }
    }
    if (!audio) {
        error = "no audio file given (see --help)";
        return std::nullopt;
    }
    options.audio = *audio;
    return options;
}

// Only a file named with --config must exist; the default path goes to readDetectionFile
// unchecked. Warnings do not stop the run, and they go to stderr so that stdout holds just the
// detector's lines.
std::optional<detection::DetectionConfig> loadConfig(const Options& options, std::string& error)
{
    std::filesystem::path path = programFolder() / "detection.ini";
    if (options.config) {
        std::error_code exists;
        if (!std::filesystem::is_regular_file(*options.config, exists)) {
            error = "cannot read the detection settings " + options.config->string();
            return std::nullopt;
        }
        path = *options.config;
    }
    std::vector<std::string> warnings;
    const detection::DetectionConfig config = settings::readDetectionFile(path, warnings).detection;
    if (!warnings.empty()) {
        std::fprintf(stderr, "Some entries in %s were ignored:", path.c_str());
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "\n  - %s", warning.c_str());
        std::fprintf(stderr, "\n");
    }
    return config;
}

// The last write carries the remainder: 2205 samples go in as four blocks of 512 and one of 157. A
// count of 0 writes nothing.
void feed(detection::SampleRingBuffer& ring, const float* samples, std::size_t count)
{
    for (std::size_t done = 0; done < count; done += kCallbackBlock)
        ring.write(samples + done, std::min(kCallbackBlock, count - done));
}

// Where the n-th update of the detector ends, as the program updates it: at every callback block,
// or at every tick.
std::size_t updateEnd(long update, bool atTheBlock, int sampleRate_Hz)
{
    if (atTheBlock)
        return static_cast<std::size_t>(update) * kCallbackBlock;
    // Computed from the update number instead of adding up a rounded length, so the error never
    // grows. At 22050 Hz a tick is 1102.5 samples, and the ends fall at 1102, 2205 and 3307.
    return static_cast<std::size_t>(static_cast<double>(update) * kTick_s * sampleRate_Hz);
}

// Feeds the ring up to the end of each update and then lets the detector look, so it never sees
// samples from later than the time printed.
void run(const Audio& audio, const Options& options, const detection::DetectionConfig& config)
{
    detection::SampleRingBuffer ring;
    const auto namer =
        detection::makeNoteNamer(options.detector, static_cast<float>(audio.sampleRate_Hz), config);
    detection::NoteNamer& detector = *namer;
    // The extra sample covers ticks that round up: at 22050 Hz some hold 1103 samples, not 1102.
    // At the lowest rate the buffer has 801 samples, still enough for a 512-sample block.
    const std::vector<float> silence(static_cast<std::size_t>(audio.sampleRate_Hz * kTick_s) + 1, 0.0f);
    // Enough silence after the end to finish a collection that started on the last sample.
    const std::size_t tailLimit = audio.samples.size() + detector.samplesToName() + silence.size();

    const bool atTheBlock = detection::updatesAtTheBlock(options.detector);
    std::size_t start = 0;
    // Counts from 1 because updateEnd gives the end of an update, and start holds the end of the
    // one before.
    for (long update = 1;; ++update) {
        const std::size_t end = updateEnd(update, atTheBlock, audio.sampleRate_Hz);
        // Once the file is used up, only an unfinished collection keeps the loop going, and
        // tailLimit ends it even if the detector stays in that state.
        if (start >= audio.samples.size() &&
            (detector.state() != detection::DetectorState::Collecting || start >= tailLimit))
            break;
        if (end <= audio.samples.size()) {
            feed(ring, audio.samples.data() + start, end - start);
        } else {
            // The update that crosses the end is filled up with silence: with 1000 samples and
            // blocks of 512, the second takes 488 from the file and 24 zeros. Later updates take
            // nothing from the file.
            const std::size_t fromFile = audio.samples.size() > start ? audio.samples.size() - start : 0;
            feed(ring, audio.samples.data() + start, fromFile);
            feed(ring, silence.data(), end - start - fromFile);
        }
        start = end;

        // Has to run before the onset and note queries below, which report on this update.
        const bool named = detector.update(ring);
        // Tick times come from the update number, so they print as exact multiples of 0.05 s;
        // block times come from the sample count, so block 10 at 44100 Hz prints 0.116.
        const double time_s = atTheBlock ? static_cast<double>(end) / audio.sampleRate_Hz
                                         : static_cast<double>(update) * kTick_s;
        if (options.onsets && detector.onsetInLastUpdate())
            std::printf("%.3f onset\n", time_s);
        if (named && detector.state() == detection::DetectorState::NoteDetected)
            std::printf("%.3f %s\n", time_s, theory::midiNoteName(detector.note().midi).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = parse(argc, argv, error);
    if (!options) {
        // Help was asked for, so it goes to stdout with exit code 0 and not through fail.
        if (error == "help") {
            std::fputs(kUsage.data(), stdout);
            return 0;
        }
        return fail(error);
    }
    // The settings are checked before the audio is decoded, so a wrong --config path fails at
    // once. error is still empty here and at readAudio, since each earlier failure has returned.
    const auto config = loadConfig(*options, error);
    if (!config)
        return fail(error);
    const auto audio = readAudio(options->audio, error);
    if (!audio)
        return fail(error);
    run(*audio, *options, *config);
    return 0;
}

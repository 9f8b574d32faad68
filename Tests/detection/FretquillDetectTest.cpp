/*
 * Runs the fretquill-detect program as a separate process on rendered guitar recordings and checks
 * its exit code, standard output and standard error. A test writes its input with wav() or file(),
 * which return paths already quoted for the shell, joins them into an argument string and passes
 * that to run(). The text that comes back is split by lines(), and timeOf() reads the seconds at
 * the start of a line. Results go to standard output and complaints to standard error, so the
 * tests check the two apart.
 */
#include "support/RenderedGuitar.h"
#include "support/TestPaths.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ToolRun {
    // Stays -1 when the program did not exit by itself, for example when a signal ended it, so a
    // crash can't pass for an exit code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FretquillDetect : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each has its own folder. The names
    // "out" and "err" in it belong to run().
    std::filesystem::path dir = test::makeTempDir("detect");

    ~FretquillDetect() override { std::filesystem::remove_all(dir); }

    // The arguments go through a shell unchanged, so paths in them must come quoted. Each call
    // overwrites the two output files, which is why their text is copied into the result before
    // returning.
    ToolRun run(const std::string& arguments)
    {
        const auto tool = test::programDir() / "fretquill-detect";
        const std::string command = "'" + tool.string() + "' " + arguments + " >'" + (dir / "out").string() +
                                    "' 2>'" + (dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code; the macros take it apart.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
    }

    std::string wav(const std::string& name, const std::vector<float>& samples, int rate)
    {
        const auto path = dir / name;
        EXPECT_TRUE(test::writeWav(path, samples, rate));
        return "'" + path.string() + "'";
    }

    std::string file(const std::string& name, const std::string& content)
    {
        std::ofstream(dir / name) << content;
        return "'" + (dir / name).string() + "'";
    }
};

// A final newline adds no empty entry: "a\nb\n" gives two lines and "" gives none, so the size can
// be compared with the number of notes.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// "0.650 E2" gives 0.65. A line that doesn't start with a number makes std::stod throw, which
// fails the test.
double timeOf(const std::string& line)
{
    return std::stod(line.substr(0, line.find(' ')));
}

TEST_F(FretquillDetect, PrintsEachNoteWithTheTimeOfTheTickThatNamedIt)
{
    test::RenderedGuitar guitar(48000);
    const auto audio = wav("two.wav", guitar.sequence({{40, 0.3, 1.5}, {57, 2.3, 1.5}}, 4.0), 48000);
    const ToolRun plain = run(audio);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    const auto named = lines(plain.out);
    ASSERT_EQ(named.size(), 2u) << plain.out;
    const std::regex format(R"(\d+\.\d{3} [A-G]#?\d)");
    EXPECT_TRUE(std::regex_match(named[0], format)) << named[0];
    EXPECT_EQ(named[0].substr(named[0].find(' ') + 1), "E2");
    EXPECT_EQ(named[1].substr(named[1].find(' ') + 1), "A3");
    // The name may come up to a second after its pluck at 0.3 s, but not before it.
    EXPECT_GT(timeOf(named[0]), 0.3);
    EXPECT_LT(timeOf(named[0]), 1.3);
    EXPECT_GT(timeOf(named[1]), 2.3);
    EXPECT_LT(timeOf(named[1]), 3.3);

    const ToolRun withOnsets = run("--onsets " + audio);
    const auto all = lines(withOnsets.out);
    // Two notes and at least one onset for each; further onsets are allowed.
    ASSERT_GE(all.size(), 4u) << withOnsets.out;
    EXPECT_EQ(all[0].substr(all[0].find(' ') + 1), "onset");
    EXPECT_GT(timeOf(all[0]), 0.3);
    EXPECT_LT(timeOf(all[0]), timeOf(named[0]));
}

TEST_F(FretquillDetect, ANotePluckedJustBeforeTheEndIsStillNamed)
{
    test::RenderedGuitar guitar(44100);
    // The pluck is at 1.0 s of a 1.3 s recording, which leaves 0.3 s of sound to name it from.
    const ToolRun result = run(wav("late.wav", guitar.note(52, 1.3, 1.0), 44100));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(lines(result.out).size(), 1u) << result.out;
    EXPECT_EQ(lines(result.out)[0].substr(lines(result.out)[0].find(' ') + 1), "E3");
}

TEST_F(FretquillDetect, ListensToTheFirstChannelOnly)
{
    test::RenderedGuitar guitar(44100);
    const auto note = guitar.note(45, 1.5, 0.3);
    const auto stereo = [&](bool noteFirst) {
        std::vector<float> interleaved;
        for (float s : note) {
            interleaved.push_back(noteFirst ? s : 0.0f);
            interleaved.push_back(noteFirst ? 0.0f : s);
        }
        const auto path = dir / (noteFirst ? "left.wav" : "right.wav");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        // sf_writef_float counts frames, not single samples: note.size() frames of two channels
        // use up the whole interleaved buffer, which is twice as long.
        sf_writef_float(out, interleaved.data(), static_cast<sf_count_t>(note.size()));
        sf_close(out);
        return "'" + path.string() + "'";
    };
    EXPECT_EQ(lines(run(stereo(true)).out).size(), 1u);
    EXPECT_EQ(run(stereo(false)).out, "");
}

TEST_F(FretquillDetect, UnusableInputGivesOneErrorLineAndExitCode2)
{
    struct Case {
        const char* what;
        std::string arguments;
    };
    // The rows about bad options come with a readable WAV file where they name one, so that the
    // option alone is at fault.
    const Case cases[] = {
        {"missing file", "'" + (dir / "nothing.wav").string() + "'"},
        {"not audio", file("notes.txt", "E2 A2 D3\n")},
        {"empty audio", wav("empty.wav", {}, 44100)},
        {"rate too low", wav("phone.wav", std::vector<float>(8000, 0.1f), 8000)},
        {"no file", ""},
        {"two files", file("a.wav", "") + " " + file("b.wav", "")},
        {"unknown option", "--verbose " + wav("ok.wav", std::vector<float>(4410, 0.0f), 44100)},
        {"missing settings", "--config '" + (dir / "none.ini").string() + "' " +
                                 wav("ok2.wav", std::vector<float>(4410, 0.0f), 44100)},
        {"config without file", "--config"},
        {"unknown detector", "--detector quick " + wav("ok3.wav", std::vector<float>(4410, 0.0f), 44100)},
        {"detector in capitals", "--detector Fast " + wav("ok4.wav", std::vector<float>(4410, 0.0f), 44100)},
        {"detector without name", "--detector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
        EXPECT_TRUE(result.err.starts_with("fretquill-detect: ")) << result.err;
    }
}

TEST_F(FretquillDetect, UsesTheGivenSettingsAndReportsTheirProblems)
{
    test::RenderedGuitar guitar(44100);
    const auto audio = wav("a.wav", guitar.note(45, 1.5, 0.3), 44100);
    // One run covers two things: a valid but extreme threshold that is obeyed, and a window size
    // out of range that is reported and replaced without changing the exit code. The same pluck
    // gives one note with the default settings in ListensToTheFirstChannelOnly, so the silence
    // here comes from the threshold.
    const auto strict =
        file("strict.ini",
             "[NoteDetection]\nNoteToNoiseRatioThreshold = 1\n[OnsetDetection]\nSmoothingWindowSize = 500\n");
    const ToolRun result = run("--config " + strict + " " + audio);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, ""); // no real note puts all its energy in three bins
    EXPECT_NE(result.err.find(
                  "/OnsetDetection/SmoothingWindowSize = 500 is out of range [1, 100], using the default"),
              std::string::npos)
        << result.err;
}

TEST_F(FretquillDetect, AnUnknownDetectorIsNamedInTheError)
{
    const ToolRun result = run("--detector quick " + wav("ok.wav", std::vector<float>(4410, 0.0f), 44100));
    EXPECT_EQ(result.err, "fretquill-detect: unknown detector \"quick\" (choose standard or fast)\n");
}

TEST_F(FretquillDetect, TheFastDetectorNamesTheSameNotesSooner)
{
    test::RenderedGuitar guitar(44100);
    const auto audio = wav("two.wav", guitar.sequence({{40, 0.3, 1.5}, {57, 2.3, 1.5}}, 4.0), 44100);
    const ToolRun standard = run("--detector standard " + audio);
    const ToolRun fast = run("--detector fast " + audio);
    ASSERT_EQ(fast.exitCode, 0) << fast.err;
    const auto slow = lines(standard.out);
    const auto quick = lines(fast.out);
    ASSERT_EQ(slow, lines(run(audio).out)) << "standard is the default";
    ASSERT_EQ(quick.size(), 2u) << fast.out;
    ASSERT_EQ(slow.size(), 2u) << standard.out;
    for (std::size_t i = 0; i < 2; ++i) {
        // The text from the space onwards is the name; the times are left out here because they
        // have to differ.
        EXPECT_EQ(quick[i].substr(quick[i].find(' ')), slow[i].substr(slow[i].find(' ')));
        EXPECT_LT(timeOf(quick[i]), timeOf(slow[i]));
    }
}

// The program hears the fast detector at every 512-sample callback block and the standard one at
// the 50 ms tick; the times printed are the ends of those, so the fast detector's latency is not
// rounded up to a tick.
TEST_F(FretquillDetect, TheFastDetectorReportsTheBlockThatNamedTheNote)
{
    constexpr int kRate = 48000;
    test::RenderedGuitar guitar(kRate);
    const auto audio = wav(
        "four.wav",
        guitar.sequence({{40, 0.31, 1.0}, {45, 1.52, 1.0}, {50, 2.73, 1.0}, {55, 3.94, 1.0}}, 5.0), kRate);
    // Tells whether a printed time is a whole number of steps. At 48000 Hz, 0.672 s is 63 blocks
    // of 512 samples but 13.44 ticks of 50 ms, 22 ms off the nearest tick, so it passes for blocks
    // and fails for ticks. Rounding to the millisecond shifts a time by up to 0.5 ms, hence the
    // limit just above that.
    const auto onBoundary = [](double time_s, double step_s) {
        const double steps = time_s / step_s;
        // Printed to the millisecond.
        return std::abs(steps - std::round(steps)) * step_s < 0.0006;
    };
    const auto fast = lines(run("--detector fast " + audio).out);
    ASSERT_EQ(fast.size(), 4u);
    // Blocks and ticks end together every 0.8 s (75 blocks, 16 ticks), so a single note may
    // rightly fall on both; one off the tick is enough.
    int offTick = 0;
    for (const std::string& line : fast) {
        EXPECT_TRUE(onBoundary(timeOf(line), 512.0 / kRate)) << line;
        offTick += onBoundary(timeOf(line), 0.05) ? 0 : 1;
    }
    EXPECT_GT(offTick, 0) << "not all at the end of a tick";
    for (const std::string& line : lines(run("--detector standard " + audio).out))
        EXPECT_TRUE(onBoundary(timeOf(line), 0.05)) << line;
}

TEST_F(FretquillDetect, HelpDescribesTheOptions)
{
    const ToolRun result = run("--help");
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--detector", "--config", "--onsets", "--help"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

} // namespace

/*
 * Pins down how an IniFile parses, edits and writes its text, by feeding it literal bytes and
 * comparing single values or the whole output. Tests that need the disk use a fixture whose folder
 * is made afresh for each of them and removed afterwards; those that only set and read values do
 * without it. The usual path is bytes to file, file to IniFile, then get(), text() or save() and
 * the file's bytes read back. Expected output is compared byte for byte, so a change of order,
 * quoting or blank lines shows up here.
 */
#include "files/IniFile.h"

#include "support/FileSizeLimit.h"
#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>
#include <locale>
#include <sstream>

using namespace files;

namespace {

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller loads it. Binary mode keeps CR LF and NUL as given.
void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as "", just like an empty one, so callers check that the save
// succeeded first.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class IniFileTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops early leaves no folder behind.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Each call overwrites the same file, which lets one test load many cases in turn. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    IniFile loaded(const std::string& bytes)
    {
        writeBytes(file, bytes);
        IniFile ini;
        EXPECT_TRUE(ini.load(file));
        return ini;
    }

    // Must stay declared before file, whose initialiser uses it: members are initialised in order
    // of declaration.
    std::filesystem::path folder = test::makeTempDir("ini");
    std::filesystem::path file = folder / "test.ini";
};

struct ReadCase {
    const char* what;
    std::string file;
    std::string path;
    // nullopt means the key is not there; an empty string means it is there with nothing after the
    // equals sign.
    std::optional<std::string> value;
};

TEST_F(IniFileTest, ReadsEachLineFormAsWritten)
{
    using namespace std::string_literals;
    // A path splits at the first slash after the optional leading one: "/Training/Selection/Type"
    // is key "Selection/Type" of section "Training", and "/" is the empty key of the unnamed
    // section. The NUL case needs the s suffix on its strings, since a plain literal would be cut
    // at the NUL when made into a std::string.
    const ReadCase cases[] = {
        {"a key before any header", "a=1", "/a", "1"},
        {"the unnamed section without a slash", "a=1", "a", "1"},
        {"a padded header", "[ Audio ]\nHostApi = ALSA\n", "/Audio/HostApi", "ALSA"},
        {"an empty header returns to the unnamed section", "[Audio]\nx=1\n[]\ny=2\n", "/y", "2"},
        {"a key after [] is not in the section before", "[Audio]\nx=1\n[]\ny=2\n", "/Audio/y", std::nullopt},
        {"a header without ] is ignored", "[Audio]\n[Video\nx=1\n", "/Audio/x", "1"},
        {"text after ] is ignored", "[Audio] trailing\nx=1\n", "/Audio/x", "1"},
        {"the first ] closes the header", "[Audio]]\nx=1\n", "/Audio/x", "1"},
        {"quotes keep inner spaces", "v=\"  padded  \"", "/v", "  padded  "},
        {"quotes around a plain word go", "v=\"x\"", "/v", "x"},
        {"a lone quote stays", "v=\"", "/v", "\""},
        {"a quote on one side stays", "v=\"x", "/v", "\"x"},
        {"a semicolon comment after blanks", "   ; c=1\n", "/; c", std::nullopt},
        {"a hash comment", "#c=1\n", "/#c", std::nullopt},
        {"a line without = is skipped", "[S]\njunk\nk=1\n", "/S/junk", std::nullopt},
        {"an empty key", "=5", "/", "5"},
        {"an empty value", "[S]\nk=\n", "/S/k", ""},
        {"the value keeps later equals signs", "k=a=b", "/k", "a=b"},
        {"a key path may hold slashes", "[Training]\nSelection/Type=scale", "/Training/Selection/Type",
         "scale"},
        {"the leading slash is optional", "[Training]\nSelection/Type=scale", "Training/Selection/Type",
         "scale"},
        {"the later duplicate wins", "[S]\nk=1\nk=2\n", "/S/k", "2"},
        {"a byte-order mark opens the file", "\xEF\xBB\xBF[S]\nk=1\n", "/S/k", "1"},
        {"a byte-order mark on a later line", "[S]\n  \xEF\xBB\xBF  k = 1\n", "/S/k", "1"},
        {"CRLF line ends", "[S]\r\nk = v \r\n", "/S/k", "v"},
        {"tabs are trimmed", "[S]\n\tk\t=\tv\t\n", "/S/k", "v"},
        {"no final line feed", "[S]\nk=v", "/S/k", "v"},
        {"NUL bytes pass through", "[S]\nk=a\0b\n"s, "/S/k", "a\0b"s},
        {"a missing section", "[S]\nk=1\n", "/T/k", std::nullopt},
        {"a missing key", "[S]\nk=1\n", "/S/j", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loaded(c.file).get(c.path), c.value) << c.what;
    }
}

struct WriteCase {
    const char* what;
    std::string file;
    std::string saved;
};

// Every section that is written ends with a blank line, the last one too, which is why "a=1" comes
// back as "a=1\n\n".
TEST_F(IniFileTest, SavesSectionsAndKeysInByteOrder)
{
    // In the unsigned case B is 0x42, a is 0x61 and the first byte of the accented key is 0xC3.
    // Compared as signed chars that last byte would be negative and its key would move to the
    // front.
    const WriteCase cases[] = {
        {"a key of the unnamed section has no header", "a=1", "a=1\n\n"},
        {"sections and keys sorted", "[Training]\nb=1\n[Audio]\nInputDevice=x\nHostApi=y\n[Reference]\nc=2\n",
         "[Audio]\nHostApi=y\nInputDevice=x\n\n[Reference]\nc=2\n\n[Training]\nb=1\n\n"},
        {"the unnamed section first", "[A]\nx=1\n[]\ny=2\n", "y=2\n\n[A]\nx=1\n\n"},
        {"bytes compare unsigned, a prefix first", "\xC3\xA9=3\nab=2\na=1\nB=0\n",
         "B=0\na=1\nab=2\n\xC3\xA9=3\n\n"},
        {"edge spaces are quoted", "v=\"  padded  \"", "v=\"  padded  \"\n\n"},
        {"quotes without edge spaces are dropped", "v=\"x\"", "v=x\n\n"},
        {"comments and blank lines are not kept", "; note\n\n[S]\n# more\nk=1\n", "[S]\nk=1\n\n"},
        {"an empty file stays empty", "", ""},
    };
    for (const auto& c : cases) {
        const IniFile ini = loaded(c.file);
        EXPECT_EQ(ini.text(), c.saved) << c.what;
        // Saves over the very file it was loaded from; the bytes on disk must match what text()
        // returned.
        ASSERT_TRUE(ini.save(file)) << c.what;
        EXPECT_EQ(readBytes(file), c.saved) << c.what;
    }
}

// Loading trims blanks at a value's ends and then strips one surrounding pair of quotes, so saving
// has to add a pair wherever either would eat part of the value. Two quotes alone are written as
// four, and loading takes the outer two off again. A single quote is no pair and is written bare.
TEST_F(IniFileTest, ValuesReadBackExactlyAfterASave)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "k=plain\n\n"},
        {"inner  spaces", "k=inner  spaces\n\n"},
        {" leading", "k=\" leading\"\n\n"},
        {"trailing ", "k=\"trailing \"\n\n"},
        {"\ttab", "k=\"\ttab\"\n\n"},
        {"return\r", "k=\"return\r\"\n\n"},
        {"\"quoted\"", "k=\"\"quoted\"\"\n\n"},
        {"\"\"", "k=\"\"\"\"\n\n"},
        {"\"", "k=\"\n\n"},
        {"half\"", "k=half\"\n\n"},
        {"", "k=\n\n"},
    };
    for (const auto& [value, saved] : cases) {
        IniFile ini;
        ini.set("/k", value);
        ASSERT_TRUE(ini.save(file));
        EXPECT_EQ(readBytes(file), saved);
        ASSERT_TRUE(ini.load(file));
        EXPECT_EQ(ini.get("/k"), value);
    }
}

// The path with and without its leading slash names the same key, so JACK replaces ALSA instead of
// standing beside it.
TEST(IniFile, SetCreatesAndReplacesValues)
{
    IniFile ini;
    ini.set("/Audio/HostApi", "ALSA");
    ini.set("Audio/HostApi", "JACK");
    ini.set("/Training/Selection/Type", "chord");
    EXPECT_EQ(ini.get("/Audio/HostApi"), "JACK");
    EXPECT_EQ(ini.getOr("/Audio/Missing", "fallback"), "fallback");
    EXPECT_EQ(ini.getOr("/Audio/HostApi", "fallback"), "JACK");
    EXPECT_EQ(ini.text(), "[Audio]\nHostApi=JACK\n\n[Training]\nSelection/Type=chord\n\n");
}

// Digits past the sixth are rounded away: 1234567 becomes 1.23457e+06, while 48000.5 has exactly
// six and survives whole.
TEST(IniFile, SetNumberWritesSixSignificantDigits)
{
    const std::pair<double, const char*> cases[] = {
        {44100, "44100"}, {88200, "88200"},     {0.001, "0.001"},         {1e-9, "1e-09"},
        {0.1, "0.1"},     {48000.5, "48000.5"}, {1234567, "1.23457e+06"}, {-0.0, "-0"},
    };
    IniFile ini;
    for (const auto& [number, text] : cases) {
        ini.setNumber("/S/n", number);
        EXPECT_EQ(ini.get("/S/n"), text) << number;
    }
}

// A global locale with a decimal comma and digit grouping, as a user's environment may bring.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character of value 3, meaning groups of three digits: a stream using this locale prints
    // 44100.5 as "44.100,5".
    std::string do_grouping() const override { return "\3"; }
};

TEST(IniFile, SetNumberIgnoresTheGlobalLocale)
{
    // The locale owns the new facet and deletes it. A stream created from here on takes this
    // locale unless it is given another.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    IniFile ini;
    ini.setNumber("/S/rate", 44100.5);
    // The global locale belongs to the whole process, so it is put back before the check can print
    // anything or another test runs.
    std::locale::global(previous);
    EXPECT_EQ(ini.get("/S/rate"), "44100.5");
}

// Removing a missing key, or a key of a missing section, does nothing; in particular it must not
// bring an empty "Nowhere" header into the text.
TEST_F(IniFileTest, RemovingTheLastKeyDropsTheSectionHeader)
{
    IniFile ini = loaded("[Training]\nRangeStart=3\n[Audio]\nHostApi=ALSA\n");
    ini.remove("/Training/RangeStart");
    ini.remove("/Training/Missing");
    ini.remove("/Nowhere/Missing");
    EXPECT_EQ(ini.get("/Training/RangeStart"), std::nullopt);
    EXPECT_EQ(ini.text(), "[Audio]\nHostApi=ALSA\n\n");
}

TEST_F(IniFileTest, LoadThatFailsLeavesNothingBehind)
{
    IniFile ini = loaded("[S]\nk=1\n");
    EXPECT_FALSE(ini.load(folder / "missing.ini"));
    EXPECT_EQ(ini.get("/S/k"), std::nullopt);

    ini = loaded("[S]\nk=1\n");
    // Linux lets a folder be opened for reading and fails only the read itself, so checking the
    // open alone would not catch this.
    EXPECT_FALSE(ini.load(folder)) << "a folder is not a readable file";
    EXPECT_EQ(ini.text(), "");
}

TEST_F(IniFileTest, SaveFailsWithoutItsFolderOrOverAFolder)
{
    IniFile ini;
    ini.set("/S/k", "1");
    EXPECT_FALSE(ini.save(folder / "missing" / "test.ini"));
    std::filesystem::create_directory(folder / "taken.ini");
    EXPECT_FALSE(ini.save(folder / "taken.ini"));
    // The single entry is taken.ini, which also shows that the first save did not create the
    // "missing" folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
}

TEST_F(IniFileTest, FailedWriteLeavesThePreviousFileIntact)
{
    const std::string before = "[Audio]\nHostApi=ALSA\n\n";
    writeBytes(file, before);
    IniFile ini;
    // Far longer than the 64 given to the limit below, so the write cannot complete. The inner
    // block ends the limit's life before the folder is examined.
    ini.set("/Audio/HostApi", std::string(4096, 'x'));
    {
        const test::FileSizeLimit limit(64);
        EXPECT_FALSE(ini.save(file));
    }
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
}

TEST_F(IniFileTest, SaveKeepsTheFilePermissions)
{
    writeBytes(file, "k=1\n");
    using std::filesystem::perms;
    // Owner-only access differs from what a new file gets under the usual umask, so a save that
    // swaps in a new file without copying the mode would fail here.
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
    IniFile ini;
    ini.set("/k", "2");
    ASSERT_TRUE(ini.save(file));
    EXPECT_EQ(std::filesystem::status(file).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(readBytes(file), "k=2\n\n");
}

TEST_F(IniFileTest, SaveThroughASymbolicLinkReplacesItsTarget)
{
    const auto elsewhere = folder / "dotfiles" / "real.ini";
    std::filesystem::create_directory(elsewhere.parent_path());
    writeBytes(elsewhere, "k=1\n");
    std::filesystem::create_symlink(elsewhere, file);
    IniFile ini;
    ini.set("/k", "2");
    ASSERT_TRUE(ini.save(file));
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readBytes(elsewhere), "k=2\n\n");
}

// What reading skips as not INI is counted, so a caller can tell a damaged file from an odd one.
TEST_F(IniFileTest, LinesThatAreNotIniAreCountedAndKeysBeforeTheFirstSectionCanGo)
{
    // Blank lines, comments and an empty key do not count, nor does text after a closed header.
    // The sixteen NULs hold no line feed, so they are one unreadable line.
    const struct {
        std::string bytes;
        std::int32_t unreadable;
    } cases[] = {
        {"", 0},
        {"; comment\n# comment\n\n  \n[Audio]\nkey=value\n=5\n", 0},
        {"[Audio] trailing words\n", 0},
        {"[Audio\nno equals sign\n\xEF\xBB\xBFstill none\n", 3},
        {std::string(16, '\0'), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loaded(c.bytes).unreadableLines(), c.unreadable) << c.bytes;
    }
    IniFile ini = loaded("stray=1\n[Audio]\nkey=value\n");
    // The empty name stands for the unnamed section, which holds the keys before the first header.
    EXPECT_TRUE(ini.hasKeys(""));
    EXPECT_TRUE(ini.hasKeys("Audio"));
    EXPECT_FALSE(ini.hasKeys("Training"));
    ini.removeSection("");
    EXPECT_FALSE(ini.hasKeys(""));
    EXPECT_EQ(ini.text(), "[Audio]\nkey=value\n\n");
    IniFile reused = loaded("no equals sign\n");
    writeBytes(file, "[Audio]\n");
    ASSERT_TRUE(reused.load(file));
    EXPECT_EQ(reused.unreadableLines(), 0) << "a new load counts afresh";
}

} // namespace

/*
 * Checks the file access that serves assets from one root folder and fills design tokens into
 * style sheets. Tokens are parsed from a text file by loadTokens and kept in the object; opening a
 * .rcss file then replaces each known var() in its text, while other files come through unchanged.
 * Reading, seeking and the length work on the replaced text. Refused paths give the handle 0, and
 * problems with tokens go to the log, which the fixture collects.
 */
#include "platform/AssetFileInterface.h"

#include "dom/Log.h"
#include "support/TestPaths.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // The parent folders are made first because an ofstream does not create them and would fail
    // without a word.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own temporary folder with one token file, and a log that appends to a list.
class AssetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::makeTempDir("assets");
        writeFile(root / "ui/tokens-dark.txt", "--accent: #3c8dde; --gap:8px");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::vector<std::string> logged;
    // Declared after the list it writes to, so it is destroyed before that list.
    dom::Log log{[this](dom::Log::Type, const std::string& text) { logged.push_back(text); }};
};

TEST(DesignTokens, ParseDeclarationsAndSkipMalformedOnes)
{
    struct Case {
        const char* text;
        std::map<std::string, std::string> tokens;
    };
    const Case cases[] = {
        {"--accent: #3c8dde; --gap:8px", {{"--accent", "#3c8dde"}, {"--gap", "8px"}}},
        {"accent: red; --lonely; --x: 1", {{"--x", "1"}}},
        {"/* --a: 1; */ --b: 2;", {{"--b", "2"}}},
        {"--a: 1; /* unclosed --b: 2;", {{"--a", "1"}}},
        {"/*/ --a: 1; */ --b: 2", {{"--b", "2"}}},
        {"--url: url(a:b); --empty: ;\r\n\t--a: 1; --a: 2",
         {{"--a", "2"}, {"--empty", ""}, {"--url", "url(a:b)"}}},
        {"-: x; --: y", {{"--", "y"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseTokens(c.text), c.tokens) << c.text;
}

TEST_F(AssetFiles, LoadTokensReplacesOldTokensAndKeepsThemWhenTheFileIsMissing)
{
    platform::AssetFileInterface assets(root, log);
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));
    EXPECT_EQ(assets.tokens().at("--gap"), "8px");

    writeFile(root / "ui/other.txt", "--gap: 4px");
    ASSERT_TRUE(assets.loadTokens("ui/other.txt"));
    // Only --gap is left: loading replaces the whole set, so --accent from the first file is gone.
    EXPECT_EQ(assets.tokens().size(), 1u);

    EXPECT_FALSE(assets.loadTokens("ui/missing.txt"));
    EXPECT_EQ(assets.tokens().at("--gap"), "4px");
    EXPECT_EQ(logged, std::vector<std::string>{"Could not read the design tokens 'ui/missing.txt'"});
}

TEST_F(AssetFiles, SubstitutionReplacesKnownTokensAndKeepsTheRestAsWritten)
{
    platform::AssetFileInterface assets(root, log);
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));
    struct Case {
        const char* in;
        const char* out;
    };
    // The text between the parentheses is trimmed and looked up as one name. "--accent, red" is
    // therefore unknown, fallback and all, and stays as written.
    const Case cases[] = {
        {"color: var( --accent );", "color: #3c8dde;"},
        {"a{margin:var(--gap) var(--gap)}", "a{margin:8px 8px}"},
        {"color: var(--nope);", "color: var(--nope);"},
        {"color: var(--accent, red);", "color: var(--accent, red);"},
        {"x: var(--gap); y: var(--accent", "x: 8px; y: var(--accent"},
        {"var(--gap)var(", "8pxvar("},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assets.substituteTokens(c.in, "ui/test.rcss"), c.out) << c.in;
    // Each unknown name is logged, but an unclosed var( is copied without a message.
    EXPECT_EQ(logged, (std::vector<std::string>{"ui/test.rcss: unknown design token '--nope'",
                                                "ui/test.rcss: unknown design token '--accent, red'"}));
}

TEST_F(AssetFiles, OnlyStyleSheetsAreRewrittenAndEachOpenSeesTheCurrentTokens)
{
    writeFile(root / "ui/a.rcss", "p { color: var(--accent); }");
    writeFile(root / "ui/a.rml", "<p style='color: var(--accent)'/>");
    // The extension is compared with its case, so .RCSS does not count as a style sheet.
    writeFile(root / "ui/a.RCSS", "var(--accent)");
    platform::AssetFileInterface assets(root, log);
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));

    EXPECT_EQ(assets.readAll("ui/a.rcss"), "p { color: #3c8dde; }");
    EXPECT_EQ(assets.readAll("ui/a.rml"), "<p style='color: var(--accent)'/>");
    EXPECT_EQ(assets.readAll("ui/a.RCSS"), "var(--accent)");

    // The style sheet on disk still contains var(--accent), since tokens are filled in at each
    // opening. New tokens therefore show without touching that file.
    writeFile(root / "ui/tokens-dark.txt", "--accent: red");
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));
    EXPECT_EQ(assets.readAll("ui/a.rcss"), "p { color: red; }");
}

TEST_F(AssetFiles, PathsOutsideTheAssetFolderAreRefused)
{
    writeFile(root / "ui/a.txt", "inside");
    // This file lies beside the root and its name begins with the root's full name, so comparing
    // paths as mere text prefixes would wrongly accept it. TearDown removes only the root, hence
    // the removal at the end.
    writeFile(root.parent_path() / (root.filename().string() + "-secret.txt"), "outside");
    platform::AssetFileInterface assets(root, log);
    // Refused although it points inside the root, because asset paths must be relative.
    const std::string absolute = (root / "ui/a.txt").string();
    for (const std::string& path : {absolute, std::string("../") + root.filename().string() + "-secret.txt",
                                    std::string("ui/../../x"), std::string(".."), std::string("")}) {
        EXPECT_FALSE(assets.resolve(path)) << path;
        EXPECT_EQ(assets.Open(path), 0u) << path;
    }
    EXPECT_EQ(assets.readAll("ui/./a.txt"), "inside");
    EXPECT_EQ(assets.Open("ui/missing.txt"), 0u);
    std::filesystem::remove(root.parent_path() / (root.filename().string() + "-secret.txt"));
}

// A folder opens with fopen and reports no usable length, and a pipe blocks the opener: neither
// is an asset, whatever its name.
TEST_F(AssetFiles, FoldersAndPipesCannotBeOpened)
{
    std::filesystem::create_directories(root / "ui/start.rml");
    std::filesystem::create_directories(root / "ui/folder.rcss");
    // Nothing writes to this pipe, so an opener that did not check the file's type would hang here
    // instead of failing.
    ASSERT_EQ(mkfifo((root / "ui/pipe.rml").c_str(), 0600), 0);
    platform::AssetFileInterface assets(root, log);
    for (const char* path : {"ui", "ui/start.rml", "ui/folder.rcss", "ui/pipe.rml"}) {
        EXPECT_EQ(assets.Open(path), 0u) << path;
        EXPECT_FALSE(assets.readAll(path)) << path;
        std::string text;
        EXPECT_FALSE(assets.LoadFile(path, text)) << path;
    }
    EXPECT_FALSE(assets.loadTokens("ui"));
    EXPECT_EQ(assets.tokens().size(), 0u);
}

TEST_F(AssetFiles, SeekTellAndReadFollowTheBoundsOfAStyleSheet)
{
    writeFile(root / "ui/s.rcss", "a{gap:var(--gap)}");
    platform::AssetFileInterface assets(root, log);
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));
    const auto handle = assets.Open("ui/s.rcss");
    ASSERT_NE(handle, 0u);
    const std::string expected = "a{gap:8px}";
    // The length is that of the replaced text, 10 bytes, and not the 17 bytes on disk.
    EXPECT_EQ(assets.Length(handle), expected.size());

    char buffer[64] = {};
    EXPECT_EQ(assets.Read(buffer, 4, handle), 4u);
    EXPECT_EQ(std::string(buffer, 4), "a{ga");
    EXPECT_EQ(assets.Tell(handle), 4u);

    EXPECT_TRUE(assets.Seek(handle, -2, SEEK_CUR));
    EXPECT_EQ(assets.Tell(handle), 2u);
    EXPECT_TRUE(assets.Seek(handle, 0, SEEK_END));
    EXPECT_EQ(assets.Read(buffer, sizeof buffer, handle), 0u);
    // The end itself is a valid position, but one past it or one before the start is refused. A
    // refused seek leaves the position alone, so Tell still gives 10.
    EXPECT_FALSE(assets.Seek(handle, 1, SEEK_END));
    EXPECT_FALSE(assets.Seek(handle, -1, SEEK_SET));
    EXPECT_EQ(assets.Tell(handle), expected.size());
    EXPECT_TRUE(assets.Seek(handle, 6, SEEK_SET));
    // From position 6 only 4 of the 10 bytes remain, so Read returns less than the buffer holds.
    EXPECT_EQ(assets.Read(buffer, sizeof buffer, handle), 4u);
    EXPECT_EQ(std::string(buffer, 4), "8px}");
    assets.Close(handle);
}

TEST_F(AssetFiles, PlainFilesAreReadFromDiskByteForByte)
{
    // The length is given because the leading NUL would otherwise end the string at once. The CR
    // LF pair and the byte 0xff would show a text conversion.
    const std::string bytes("\0\x01\r\n\xff", 5);
    writeFile(root / "ui/fonts/a.ttf", bytes);
    platform::AssetFileInterface assets(root, log);
    const auto handle = assets.Open("ui/fonts/a.ttf");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(assets.Length(handle), 5u);
    EXPECT_TRUE(assets.Seek(handle, 2, SEEK_SET));
    char buffer[8] = {};
    EXPECT_EQ(assets.Read(buffer, sizeof buffer, handle), 3u);
    EXPECT_EQ(std::string(buffer, 3), bytes.substr(2));
    assets.Close(handle);
}

} // namespace

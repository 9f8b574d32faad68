/*
 * Checks how font files are found in a folder and how a single face is read. The first test fills
 * a temporary folder with fake files, so the listing can judge them by name alone. The others open
 * real fonts, or files that are none, and compare the family, style and weight that come back. A
 * file that cannot be read gives an empty result, so the tests assert that there is a face before
 * they look into it.
 */
#include "platform/FontFaces.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FontFaces, FileNamesGiveFallbackAndWeight)
{
    const test::TempDir root("fonts");
    std::filesystem::create_directories(root / "ui/fonts/sub");
    // Eight files, five faces: the text file, the upper-case extension and the file in the
    // subfolder are left out.
    for (const char* name : {"Inter-700.ttf", "notes.txt", "DejaVuSans.ttf", "Foo-Bold.otf", "Caps.TTF",
                             "Big-99999999999.ttf", "Odd-.otf", "sub/Deep-400.ttf"})
        std::ofstream(root / "ui/fonts" / name) << "x";

    const auto faces = platform::listFontFaces(root.path(), "ui/fonts");
    ASSERT_EQ(faces.size(), 5u);
    struct Expected {
        const char* path;
        bool fallback;
        int weight;
    };
    // In order of path, though the files were made in another order. Only digits after the hyphen
    // give a weight: Inter-700 gives 700, while Bold, an empty part and a number too big for an
    // int give 0.
    const Expected expected[] = {
        {"ui/fonts/Big-99999999999.ttf", false, 0},
        {"ui/fonts/DejaVuSans.ttf", true, 0},
        {"ui/fonts/Foo-Bold.otf", false, 0},
        {"ui/fonts/Inter-700.ttf", false, 700},
        {"ui/fonts/Odd-.otf", false, 0},
    };
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i].path, expected[i].path);
        EXPECT_EQ(faces[i].fallback, expected[i].fallback) << faces[i].path;
        EXPECT_EQ(faces[i].weight, expected[i].weight) << faces[i].path;
    }
    EXPECT_TRUE(platform::listFontFaces(root.path(), "ui/missing").empty());
}

// The faces the build places beside the program, whatever other fonts the machine has.
TEST(FontFaces, FreeTypeReadsFamilyStyleAndWeightOfTheShippedFaces)
{
    // A weight of 0 leaves the font's own to be reported, here 700. Any other weight takes its
    // place: 300 comes back for the file named 400.
    const struct {
        const char* file;
        int weight;
        platform::FontFaceInfo expected;
    } cases[] = {
        {"Inter-700.otf", 0, {"Inter", "normal", 700}},
        {"DejaVuSans-400.ttf", 300, {"DejaVu Sans", "normal", 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto face =
            platform::readFontFace(test::programDir() / "Resources/ui/fonts" / c.file, c.weight);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family, c.expected.family);
        EXPECT_EQ(face->style, c.expected.style);
        EXPECT_EQ(face->weight, c.expected.weight);
    }
}

// No italic face ships; fonts-inter, which the shipped Inter faces come from, has one.
TEST(FontFaces, FreeTypeTellsAnItalicFace)
{
    const std::filesystem::path italic = "/usr/share/fonts/opentype/inter/Inter-BoldItalic.otf";
    if (!std::filesystem::exists(italic))
        GTEST_SKIP() << italic << " is missing: scripts/install-deps installs fonts-inter";
    const auto face = platform::readFontFace(italic, 0);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->family, "Inter");
    EXPECT_EQ(face->style, "italic");
    EXPECT_EQ(face->weight, 700);
}

TEST(FontFaces, AFileThatIsNoFontOrIsMissingHasNoFace)
{
    const test::TempDir root("badfont");
    std::ofstream(root / "Broken.ttf") << "not a font";
    EXPECT_FALSE(platform::readFontFace(root / "Broken.ttf", 0));
    EXPECT_FALSE(platform::readFontFace(root / "Missing.ttf", 0));
}

} // namespace

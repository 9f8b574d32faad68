/*
 * Lists font files from a temporary folder and reads faces from font files, checking the result of
 * both. The listing test works on names alone, since its files hold just one letter, while the
 * reading test uses two installed system fonts and so needs them at their fixed paths.
 */
#include "platform/FontFaces.h"

#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FontFaces, FileNamesGiveFallbackAndWeight)
{
    const auto root = test::makeTempDir("fonts");
    std::filesystem::create_directories(root / "ui/fonts/sub");
    for (const char* name : {"Inter-700.ttf", "notes.txt", "DejaVuSans.ttf", "Foo-Bold.otf", "Caps.TTF",
                             "Big-99999999999.ttf", "Odd-.otf", "sub/Deep-400.ttf"})
        std::ofstream(root / "ui/fonts" / name) << "x";

    const auto faces = platform::listFontFaces(root, "ui/fonts");
    // Five of the eight files count: notes.txt has the wrong extension, Caps.TTF an upper-case
    // one, and Deep-400.ttf lies in a subfolder.
    ASSERT_EQ(faces.size(), 5u);
    struct Expected {
        const char* path;
        bool fallback;
        int weight;
    };
    // Faces come sorted by path, so the loop can compare by index. A weight that is missing, not a
    // number or too big for an int gives 0.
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
    EXPECT_TRUE(platform::listFontFaces(root, "ui/missing").empty());
    std::filesystem::remove_all(root);
}

TEST(FontFaces, FreeTypeReadsFamilyStyleAndWeight)
{
    const auto bold = platform::readFontFace("/usr/share/fonts/opentype/inter/Inter-BoldItalic.otf", 0);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family, "Inter");
    EXPECT_EQ(bold->style, "italic");
    EXPECT_EQ(bold->weight, 700);

    // The 300 passed in comes back as the weight, whereas the 0 passed above let the font supply
    // its own 700.
    const auto named = platform::readFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 300);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->family, "DejaVu Sans");
    EXPECT_EQ(named->style, "normal");
    EXPECT_EQ(named->weight, 300);

    const auto root = test::makeTempDir("badfont");
    std::ofstream(root / "Broken.ttf") << "not a font";
    EXPECT_FALSE(platform::readFontFace(root / "Broken.ttf", 0));
    EXPECT_FALSE(platform::readFontFace(root / "Missing.ttf", 0));
    std::filesystem::remove_all(root);
}

} // namespace

/*
 * Checks the files that go out with the program rather than its code. Style sheets and documents
 * are read from the source tree, while the licence texts and fonts are read from the program's own
 * folder, where the build has to have put them. The folder scans take in whatever files are there,
 * so a newly added sheet, document or font is checked without a change here. Fonts are opened with
 * FreeType to compare their real tables with their names.
 */
#include "dom/Log.h"
#include "platform/AssetFileInterface.h"
#include "support/TestPaths.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps line endings as they are. A file that cannot be opened gives an empty string,
// which makes the check for the "MIT License" heading fail.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const std::filesystem::path resources = test::sourceDir() / "Resources";

// Through the program's own asset interface: every var() reference of every style sheet
// resolves, so no property falls back to the engine's default.
TEST(ShippedFiles, EveryStyleSheetReferenceNamesADesignToken)
{
    std::vector<std::string> warnings;
    // Messages of every type are collected, whatever their level, so a single one fails the final
    // check. The vector is declared first because the callback refers to it.
    dom::Log log([&](dom::Log::Type, const std::string& text) { warnings.push_back(text); });
    platform::AssetFileInterface assets(resources, log);
    // The tokens have to be loaded before any sheet is read, since reading is what replaces the
    // var() references with their values.
    ASSERT_TRUE(assets.loadTokens("ui/tokens-dark.txt"));
    EXPECT_EQ(assets.tokens().at("--accent"), "#f2a23a");

    int sheets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(resources / "ui")) {
        if (entry.path().extension() != ".rcss")
            continue;
        ++sheets;
        const std::optional<std::string> sheet = assets.readAll("ui/" + entry.path().filename().string());
        ASSERT_TRUE(sheet.has_value()) << entry.path();
        EXPECT_EQ(sheet->find("var("), std::string::npos) << entry.path();
    }
    // Guards against a scan that finds nothing and would otherwise pass without checking a sheet.
    EXPECT_GE(sheets, 4);
    EXPECT_THAT(warnings, testing::IsEmpty());
}

TEST(ShippedFiles, LicenceAndNoticesLieBesideTheProgram)
{
    EXPECT_THAT(readFile(test::programDir() / "LICENSE.txt"), testing::StartsWith("MIT License"));
    const std::string notices = readFile(test::programDir() / "THIRD-PARTY-NOTICES.txt");
    for (const char* component :
         {"PortAudio", "KISS FFT", "FluidSynth", "WebKitGTK", "GTK", "FreeType", "TinyXML-2", "nlohmann/json",
          "TimGM6mb", "Inter", "DejaVu", "GNU LESSER GENERAL PUBLIC LICENSE", "SIL OPEN FONT LICENSE"})
        EXPECT_NE(notices.find(component), std::string::npos) << component;
}

// One spelling throughout, the one of the "License agreement" button.
TEST(ShippedFiles, DocumentsSpellLicenseTheAmericanWay)
{
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(resources / "ui")) {
        if (entry.path().extension() != ".rml")
            continue;
        ++documents;
        std::string text = readFile(entry.path());
        // Lower-casing first lets one search catch "Licence" and "LICENCE" too. The parameter is
        // unsigned char because std::tolower is undefined for negative values, which bytes of
        // UTF-8 text can be as plain char.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(text.find("licence"), std::string::npos) << entry.path();
    }
    EXPECT_GE(documents, 4);
}

// Owns the FreeType library for one test. A failed ASSERT returns from the test early; the
// destructor then still runs, and FT_Done_FreeType also releases faces that are open at that
// point.
class FontLibrary {
public:
    FontLibrary() { FT_Init_FreeType(&library_); }
    ~FontLibrary() { FT_Done_FreeType(library_); }
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// The UI family in the three weights the style sheets use, and a fallback face (named so the
// shell treats it as one) that draws every sign the views print.
TEST(ShippedFiles, FontsGiveTheUiFamilyItsWeightsAndAFallbackWithMusicSigns)
{
    const std::filesystem::path folder = test::programDir() / "Resources" / "ui" / "fonts";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    FontLibrary library;
    std::map<std::string, std::set<int>> weightsByFamily;
    bool fallbackWithSigns = false;

    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        ASSERT_TRUE(extension == ".ttf" || extension == ".otf") << name;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library.get(), entry.path().c_str(), 0, &face), 0) << name;
        // The table belongs to the face, so it may be read only until FT_Done_Face below.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        ASSERT_NE(os2, nullptr) << name;
        // The weight in the file name is the weight the face really has.
        const std::string stem = entry.path().stem().string();
        // A stem such as "Inter-600" is compared by what follows its last hyphen, "600". Without a
        // hyphen, npos + 1 wraps to 0 and the whole stem is compared, so the name fails.
        EXPECT_EQ(stem.substr(stem.rfind('-') + 1), std::to_string(os2->usWeightClass)) << name;
        weightsByFamily[face->family_name].insert(os2->usWeightClass);
        if (name.rfind("DejaVu", 0) == 0) {
            // FT_Get_Char_Index returns 0 for a character the face lacks. The signs are sharp,
            // flat, degree, middle dot and en dash, and one face must have all five; signs spread
            // over several faces do not count.
            bool allSigns = true;
            for (FT_ULong sign : {0x266FUL, 0x266DUL, 0x00B0UL, 0x00B7UL, 0x2013UL})
                allSigns = allSigns && FT_Get_Char_Index(face, sign) != 0;
            fallbackWithSigns = fallbackWithSigns || allSigns;
        }
        FT_Done_Face(face);
    }

    // The sets must be equal, so an extra weight fails as well as a missing one. If the family is
    // absent, operator[] adds an empty set and the comparison fails.
    EXPECT_EQ(weightsByFamily["Inter"], (std::set<int>{400, 600, 700}));
    EXPECT_TRUE(fallbackWithSigns);
}

} // namespace

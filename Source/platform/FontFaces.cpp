/*
 * Finds font files in a folder and reads their family, style and weight with FreeType. Listing
 * looks at file names only and opens no font; reading a face takes a weight, where a positive one
 * wins over the font's own data. The 0 that a file name without a usable number yields therefore
 * leaves the choice to the font.
 */
#include "platform/FontFaces.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ft2build.h>
#include <system_error>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace platform {

namespace {

bool isFontFile(const std::filesystem::path& path)
{
    const auto extension = path.extension().string();
    return extension == ".ttf" || extension == ".otf";
}

int declaredWeight(FT_Face face)
{
    // The table pointer is null for a font without an OS/2 table; then, or when its weight is 0,
    // the bold flag decides.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->usWeightClass > 0)
        return os2->usWeightClass;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
}

} // namespace

int weightFromFileName(const std::string& stem)
{
    const auto dash = stem.rfind('-');
    if (dash == std::string::npos || dash + 1 == stem.size())
        return 0;
    const char* first = stem.data() + dash + 1;
    const char* last = stem.data() + stem.size();
    // Rejects endings such as "Bold" or "700b", so "Inter-700" gives 700 and "Inter-Bold" gives 0.
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::uint16_t weight = 0;
    const auto [end, error] = std::from_chars(first, last, weight);
    // A number above 65535, such as 70000, is reported as out of range and gives 0.
    return error == std::errc{} && end == last ? weight : 0;
}

std::vector<FontFaceFile> listFontFaces(const std::filesystem::path& root, const std::string& folder)
{
    std::vector<FontFaceFile> faces;
    std::error_code error;
    // If the folder cannot be opened, the error code form yields an end iterator and the loop does
    // not run.
    for (const auto& entry : std::filesystem::directory_iterator(root / folder, error)) {
        const auto& path = entry.path();
        if (!isFontFile(path))
            continue;
        const auto name = path.filename().string();
        faces.push_back(
            {folder + "/" + name, name.starts_with("DejaVu"), weightFromFileName(path.stem().string())});
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(faces.begin(), faces.end(),
              [](const FontFaceFile& a, const FontFaceFile& b) { return a.path < b.path; });
    return faces;
}

std::optional<FontFaceInfo> readFontFace(const std::filesystem::path& file, int weight)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return std::nullopt;
    std::optional<FontFaceInfo> info;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        if (face->family_name != nullptr) {
            const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            // The family name belongs to the face, so it is copied into a string before the face
            // is released.
            info = FontFaceInfo{face->family_name, italic ? "italic" : "normal",
                                weight > 0 ? weight : declaredWeight(face)};
        }
        FT_Done_Face(face);
    }
    // Runs whether or not the face could be opened, and after the face is released, because the
    // face depends on the library.
    FT_Done_FreeType(library);
    return info;
}

} // namespace platform

/*
 * Builds a table of 1-bit glyph bitmaps for single-byte text from a scalable font file. face::open
 * drives it: it checks the size, gets a file path from fontconfig through resolve, loads that file
 * with FreeType, then converts, renders and copies one character code at a time. FreeType is shut
 * down before open returns, so measuring and drawing later read only the stored table.
 */
#include "platform/font/font.h"
#include "platform/win/codepage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstdio>
#include <cstdlib>

// fontconfig leaks a few hundred bytes, unreachable, the first time it
// loads the system's default configuration; programs built with the leak
// checker that open fonts are told it is not theirs.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace plat::font {

namespace {

// The file fontconfig gives for a family and style, or empty.
std::string resolve(const std::string& family, bool bold, bool italic)
{
    if (!FcInit())
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed by the
    // configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is the nearest font, not an exact one, so an uninstalled family normally still
    // yields a file.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        // file points into match, so the path is copied before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// The 1-bit bitmap of a FreeType glyph slot, turned bottom-up.
void copyBitmap(const FT_GlyphSlot slot, glyph& g)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    // With bitmap_left 2, height 10 and bitmap_top 8, the origin is (-2, 2): the baseline lies two
    // rows above the bottom edge.
    g.originX = static_cast<float>(-slot->bitmap_left);
    g.originY = static_cast<float>(g.height - slot->bitmap_top);
    const int rowBytes = g.bytesPerRow();
    g.bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(g.height), 0);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || !bitmap.buffer)
        return;
    for (int row = 0; row < g.height; ++row) {
        // Rows are stepped by pitch, which may exceed rowBytes because of padding. In a bitmap of
        // 3 rows, source row 0 lands in target row 2.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* target = g.bits.data() + static_cast<std::size_t>(g.height - 1 - row) * rowBytes;
        for (int b = 0; b < rowBytes; ++b)
            target[b] = source[b];
    }
}

} // namespace

face::~face() = default;

std::uint32_t face::toUnicode(unsigned char code)
{
    if (code < 0x20 || code == 0x7F)
        return 0;
    const char32_t cp = plat::win::codePointFromCp1252(code);
    // The five bytes the code page leaves unassigned map to themselves there.
    if (code >= 0x80 && code <= 0x9F && cp == code)
        return 0;
    return cp;
}

int face::pixelHeightOf(int pointSize)
{
    // Widened so the product cannot overflow. 10 points give (960 + 36) / 72 = 13, and -10 give
    // -13.
    const long long product = static_cast<long long>(pointSize) * 96;
    const long long half = 36;
    return static_cast<int>(product >= 0 ? (product + half) / 72 : (product - half) / 72);
}

std::unique_ptr<face> face::open(const std::string& name, int pointSize, bool bold, bool italic)
{
    if (pointSize == 0)
        return nullptr;
    // Negated as long long, since the lowest int has no positive int counterpart.
    const long long points = pointSize < 0 ? -static_cast<long long>(pointSize) : pointSize;
    // 768 points give 1024 and pass; 769 give 1025 and are refused. This bound also makes the
    // later cast of points to int lossless.
    if ((points * 96 + 36) / 72 > MAX_PIXEL_HEIGHT) {
        std::fprintf(stderr, "font: %d points is taller than %d pixels; \"%s\" not loaded\n", pointSize,
            MAX_PIXEL_HEIGHT, name.c_str());
        return nullptr;
    }
    std::unique_ptr<face> result(new face());
    result->family = name == "Arial" ? "Liberation Sans" : "DejaVu Sans";
    result->file = resolve(result->family, bold, italic);
    if (result->file.empty()) {
        std::fprintf(stderr, "font: no file for \"%s\"; using sans-serif\n", name.c_str());
        result->family = "sans-serif";
        result->file = resolve(result->family, bold, italic);
    }
    result->pixelHeight = pixelHeightOf(static_cast<int>(points));

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    FT_Face ftFace = nullptr;
    // The order matters: an empty path never reaches FT_New_Face, and the size is set only on an
    // opened face. Width 0 means the same as the height.
    if (result->file.empty() || FT_New_Face(library, result->file.c_str(), 0, &ftFace) != 0
        || FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(result->pixelHeight)) != 0) {
        std::fprintf(stderr, "font: cannot load \"%s\" for \"%s\"\n", result->file.c_str(), name.c_str());
        if (ftFace)
            FT_Done_Face(ftFace);
        FT_Done_FreeType(library);
        return nullptr;
    }
    // Synthesis depends on the style of the file actually loaded, so a font that is already bold
    // is not thickened twice.
    const bool emboldened = bold && !(ftFace->style_flags & FT_STYLE_FLAG_BOLD);
    const bool slanted = italic && !(ftFace->style_flags & FT_STYLE_FLAG_ITALIC);

    // All 256 entries exist up front because getGlyph and textWidth index without a check; skipped
    // codes keep an empty glyph.
    result->glyphs.resize(256);
    for (int code = 0; code < 256; ++code) {
        const std::uint32_t unicode = toUnicode(static_cast<unsigned char>(code));
        if (!unicode)
            continue;
        // Index 0 means the font has no glyph for this character.
        const FT_UInt index = FT_Get_Char_Index(ftFace, unicode);
        if (!index || FT_Load_Glyph(ftFace, index, FT_LOAD_TARGET_MONO) != 0)
            continue;
        // Slant and weight alter the outline, so they come before rendering turns the slot into a
        // bitmap.
        if (slanted)
            FT_GlyphSlot_Oblique(ftFace->glyph);
        if (emboldened)
            FT_GlyphSlot_Embolden(ftFace->glyph);
        if (FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_MONO) != 0)
            continue;
        glyph& g = result->glyphs[static_cast<std::size_t>(code)];
        // The slot is reused by the next FT_Load_Glyph, so its pixels are copied now.
        copyBitmap(ftFace->glyph, g);
        // Advances are in 1/64 pixel: 416 (6.5 pixels) becomes (416 + 32) >> 6 = 7.
        g.advance = static_cast<int>((ftFace->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    return result;
}

int face::textWidth(std::string_view text) const
{
    int width = 0;
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (char c : text)
        width += glyphs[static_cast<unsigned char>(c)].advance;
    return width;
}

} // namespace plat::font

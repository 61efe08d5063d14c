// Bitmap fonts in place of GDI fonts: a face resolved through fontconfig and
// rendered by FreeType into 1-bit glyphs, one per byte of Windows-1252 text,
// as wglUseFontBitmaps would have made them. "Arial" maps to "Liberation
// Sans" (metric-compatible), every other face to "DejaVu Sans"; bold asks
// for weight 700 and italic for the italic slant, and a style the file lacks
// is synthesised. The pixel height is MulDiv(points, 96, 72).
//
// Main thread only (FreeType library per face, no shared state).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::font {

// One glyph as glBitmap draws it: rows bottom-up, each padded to whole
// bytes, most significant bit first; origin is the pen position on the
// baseline relative to the bitmap's lower-left corner; advance in whole
// pixels. A code without a glyph has an empty bitmap and advance 0.
struct glyph {
    int width = 0;
    int height = 0;
    float originX = 0;
    float originY = 0;
    int advance = 0;
    std::vector<std::uint8_t> bits;

    int bytesPerRow() const { return (width + 7) / 8; }
};

class face {
public:
    ~face();
    face(const face&) = delete;
    face& operator=(const face&) = delete;

    // Every glyph is rendered when the face opens, so a size taller than
    // any screen is refused rather than rendered (at 20000 points the
    // glyphs alone take gigabytes): 768 points, 1024 pixels, is the most.
    static constexpr int MAX_PIXEL_HEIGHT = 1024;

    // Null (with one log line) when no font file can be found or loaded, or
    // the size is 0 or more than MAX_PIXEL_HEIGHT pixels, either sign.
    static std::unique_ptr<face> open(const std::string& name, int pointSize, bool bold, bool italic);

    // The glyph of one Windows-1252 byte.
    const glyph& getGlyph(unsigned char code) const { return glyphs[code]; }
    // Sum of the advances of the bytes of text.
    int textWidth(std::string_view text) const;
    int getPixelHeight() const { return pixelHeight; }
    // The font file fontconfig chose.
    const std::string& getFile() const { return file; }
    const std::string& getFamily() const { return family; }

    // The Unicode code point of a Windows-1252 byte; 0 for the five unused
    // codes and the control characters.
    static std::uint32_t toUnicode(unsigned char code);
    // MulDiv(points, 96, 72): rounded to nearest, halves away from zero.
    static int pixelHeightOf(int pointSize);

private:
    face() = default;

    std::string file;
    std::string family;
    int pixelHeight = 0;
    std::vector<glyph> glyphs;
};

} // namespace plat::font

// What a renderer keeps of a text font: the description it was made from
// (face name, point size, style), the face whose glyphs it draws, and the
// renderer's copy of those glyphs (the first of 256 display lists, the
// cached flag and the renderer that made them). The GUI's font derives from
// it, so that a back end draws fonts without knowing the GUI.
#pragma once

#include <cstdint>
#include <string>

namespace plat::font {
class face;
}

namespace VYR::RENDERING {

class renderer;

class bitmapFont {
public:
    const std::string& getFontName() const { return fontName; }
    int getFontSize() const { return fontSize; }
    bool isBold() const { return bold; }
    bool isItalic() const { return italic; }

    // The face to draw glyphs from; null when the font measures with another
    // face (the renderer then opens a platform face of the description).
    const plat::font::face* getGlyphFace() const { return glyphFace; }

    // The renderer's copy, written by the renderer only.
    std::uint32_t listBase = 0;
    bool cached = false;
    renderer* listOwner = nullptr;

protected:
    bitmapFont() = default;
    // A copy would own the same lists.
    bitmapFont(const bitmapFont&) = delete;
    bitmapFont& operator=(const bitmapFont&) = delete;
    ~bitmapFont() = default;

    std::string fontName = "Comic Sans MS";
    int fontSize = 12;
    bool bold = false;
    bool italic = false;
    const plat::font::face* glyphFace = nullptr;
};

} // namespace VYR::RENDERING

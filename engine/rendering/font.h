// The text resource of the GUI: a face at a pixel height, measured in whole
// pixels, and the rule that shortens a caption which does not fit its box.
// Faces come from the installed face loader (the renderer's font stand-in in
// the application, a fixed-advance measurer in tests). The renderer keeps its
// glyph lists in the font's bitmapFont part: cache builds them through the
// renderer the font was made with, discard hands them to its discard list.
#pragma once

#include "engine/core/color.h"
#include "engine/core/resourceBase.h"
#include "engine/rendering/bitmapFont.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace plat::font {
class face;
}

namespace VYR::GUI {

// One loaded face. Text is single-byte Windows-1252.
class fontFace {
public:
    virtual ~fontFace() = default;
    // Sum of the whole-pixel advances of text; false when it cannot measure.
    virtual bool measure(const std::string& text, int& width) const = 0;
    // The advance of one character, what measure gives for it alone: a
    // text's width is the sum of its characters' advances.
    virtual bool advance(char c, int& width) const { return measure(std::string(1, c), width); }
};

// A face of the platform's font service, with its 1-bit glyphs for drawing.
class platformFace : public fontFace {
public:
    explicit platformFace(std::unique_ptr<plat::font::face> f);
    ~platformFace() override;
    bool measure(const std::string& text, int& width) const override;
    bool advance(char c, int& width) const override;
    const plat::font::face& get() const { return *face; }

private:
    std::unique_ptr<plat::font::face> face;
};

class font : public CORE::resourceBase, public RENDERING::bitmapFont {
public:
    enum TEXT_CUT_TYPE { CUT_START = 0, CUT_END = 1, CUT_START_WORD = 2, CUT_END_WORD = 3 };
    enum TEXT_ALIGNMENT_HORIZONTAL { ALIGN_LEFT = 0, ALIGN_HCENTER = 1, ALIGN_RIGHT = 2 };
    enum TEXT_ALIGNMENT_VERTICAL { ALIGN_TOP = 0, ALIGN_VCENTER = 1, ALIGN_BOTTOM = 2 };

    // Makes a face of a point size; null when none loads. The platform's
    // fonts (fontconfig and FreeType) until another loader is installed.
    using faceLoader = std::unique_ptr<fontFace> (*)(const std::string& name, int pointSize, bool bold, bool italic);
    static void setFaceLoader(faceLoader loader);
    static faceLoader getFaceLoader();
    static std::unique_ptr<fontFace> platformFaceLoader(const std::string& name, int pointSize, bool bold, bool italic);

    // Pixel height of a point size at 96 DPI, rounded: 12 -> 16, 8 -> 11.
    static int pointsToPixels(int points);

    explicit font(RENDERING::renderer* render);
    ~font() override;

    // Stores the four values, computes the pixel height and loads the face;
    // false, the face dropped, when none loads. Glyph lists of the former
    // description go to the discard list.
    bool createFont(const std::string& face, int size, bool bold, bool italic);

    // The renderer's createFont and cacheFont; false without a renderer.
    bool cache() override;
    // The renderer holds the glyph lists.
    bool isCached() const override { return cached; }
    // Hands the glyph lists to the renderer's discard list; true.
    bool discard() override;
    // Deletes the glyph lists at once, drops the face and empties the
    // description.
    bool clear() override;

    // Caches the font when needed and draws a non-empty text with its
    // lower-left corner at window pixel (x, y), through the renderer the
    // font was made with; painters drawing with another renderer use its
    // cacheFont and renderText.
    void fastRenderText(const std::string& text, int x, int y, int red, int green, int blue, int alpha);
    void fastRenderText(const std::string& text, int x, int y, const CORE::color& colour);

    int getPixelHeight() const { return pixelHeight; }
    const fontFace* getFace() const { return face.get(); }

    // width := measured width, height := the pixel height; false without a face.
    bool getTextWidthHeight(const std::string& text, int& width, int& height) const;
    bool getTextWidth(const std::string& text, int& width) const;
    bool getTextHeight(const std::string& text, int& height) const;
    // count := how many characters of text, taken from its start (or from
    // its end when fromEnd), fit maxWidth pixels together, width := their
    // width. Characters are measured one at a time and none past the first
    // that does not fit, so a text far longer than the box costs only what
    // the box holds. False without a face or when measuring fails.
    bool fittingCount(std::string_view text, int maxWidth, bool fromEnd, std::size_t& count, int& width) const;

    // Shortens text in place to fit maxWidth pixels, cutting characters at
    // the start or the end (on a word boundary for 2 and 3) and marking the
    // cut with append. False, text unchanged, when maxWidth < 1 or measuring
    // fails.
    bool computeWidth(std::string& text, int maxWidth, TEXT_CUT_TYPE cut, const std::string& append) const;

    // The text as shown in the box (x, y, w, h): shortened, its width and
    // its offset inside the box. Empty when nothing fits. The reference is
    // valid until the next call on this font.
    const std::string& computeText(const std::string& text, int& width, int x, int y, int& offsetX, int& offsetY, int w,
        int h, TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
        const std::string& append);
    const std::string& computeText(
        const std::string& text, int x, int y, int w, int h, TEXT_CUT_TYPE cut, const std::string& append);

    // Shortens, places and draws text in the box (x, y, w, h) in one call,
    // as computeText places it. Nothing when the box is lower than the
    // pixel height; a text that cannot be shortened is drawn whole.
    void renderText(const std::string& text, int x, int y, int w, int h, int red, int green, int blue, int alpha,
        TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
        const std::string& append);
    void renderText(const std::string& text, int x, int y, int w, int h, const CORE::color& colour,
        TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
        const std::string& append);

private:
    bool shorten(std::string& text, int maxWidth, TEXT_CUT_TYPE cut, const std::string& append) const;
    // Lower-left corner (bx, by) of a text tw x th placed in the box.
    static void place(int tw, int th, int x, int y, int w, int h, TEXT_ALIGNMENT_HORIZONTAL horizontal,
        TEXT_ALIGNMENT_VERTICAL vertical, int& bx, int& by);

    int pixelHeight = 0;
    std::unique_ptr<fontFace> face;
    std::string textBuffer;
    const std::string emptyText;
};

} // namespace VYR::GUI

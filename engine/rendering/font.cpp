/*
 * Measures, shortens, places and draws text with one loaded face. createFont gets the face from
 * the installed loader, and without a face measuring fails. To draw a caption in a box, renderText
 * cuts it with computeWidth, measures the result, finds its corner with place and passes it to
 * fastRenderText, which has the renderer build the glyph lists when they are not cached.
 * computeText takes the same path but stops before drawing and keeps its result in textBuffer,
 * which the next call overwrites.
 */
#include "engine/rendering/font.h"

#include "engine/rendering/renderer.h"
#include "platform/font/font.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace VYR::GUI {

namespace {
std::atomic<font::faceLoader> installedLoader{&font::platformFaceLoader};
}

platformFace::platformFace(std::unique_ptr<plat::font::face> f) : face(std::move(f)) { }

platformFace::~platformFace() = default;

bool platformFace::measure(const std::string& text, int& width) const
{
    width = face->textWidth(text);
    return true;
}

// The view covers the one character in place, so measuring it builds no string, unlike the base
// class version.
bool platformFace::advance(char c, int& width) const
{
    width = face->textWidth(std::string_view(&c, 1));
    return true;
}

std::unique_ptr<fontFace> font::platformFaceLoader(const std::string& name, int pointSize, bool bold, bool italic)
{
    std::unique_ptr<plat::font::face> f = plat::font::face::open(name, pointSize, bold, italic);
    if (!f)
        return nullptr;
    return std::make_unique<platformFace>(std::move(f));
}

void font::setFaceLoader(faceLoader loader) { installedLoader = loader; }
font::faceLoader font::getFaceLoader() { return installedLoader; }

int font::pointsToPixels(int points)
{
    // MulDiv(points, 96, 72): the exact quotient rounded half away from zero.
    const long long n = static_cast<long long>(points) * 96;
    // Integer division truncates, so half the divisor is added first, and negative values are
    // mirrored to round the same way. 10 points give 960, then 996 / 72 = 13; -10 points give -13.
    return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

font::font(RENDERING::renderer* render) : resourceBase(render) { }

font::~font()
{
    // The lists outlive the font on the discard list; the renderer that
    // made them outlives the window's fonts.
    discard();
}

bool font::createFont(const std::string& name, int size, bool isBold, bool isItalic)
{
    // Runs before the fields change, while the font still matches the lists it hands over.
    discard();
    fontName = name;
    fontSize = size;
    bold = isBold;
    italic = isItalic;
    pixelHeight = pointsToPixels(size);
    // glyphFace points into the object that face owns, so it is cleared before that object is
    // destroyed.
    glyphFace = nullptr;
    face.reset();
    // The loader is read once into a local, so the null test and the call use the same pointer
    // even if setFaceLoader runs in between. An empty name or a size below 1 leaves the font
    // without a face.
    if (const faceLoader loader = installedLoader.load(); loader && !name.empty() && size > 0)
        face = loader(name, size, bold, italic);
    // The cast gives null both for a face of another loader and for a failed load, so glyphFace is
    // set for platform faces alone.
    if (const auto* platform = dynamic_cast<const platformFace*>(face.get()))
        glyphFace = &platform->get();
    return face != nullptr;
}

bool font::cache() { return render && render->createFont(this) && render->cacheFont(this); }

// The bitmapFont fields are not reset here, because the renderer is their only writer. A font
// without lists has nothing to hand over and still succeeds.
bool font::discard()
{
    if (cached && listOwner)
        listOwner->addFontToDiscardList(this);
    return true;
}

bool font::clear()
{
    if (cached && listOwner)
        listOwner->discardFont(this);
    glyphFace = nullptr;
    face.reset();
    fontName.clear();
    fontSize = 0;
    pixelHeight = 0;
    return true;
}

// The glyph lists are built on the first draw. When that fails nothing is drawn, and the next call
// tries again.
void font::fastRenderText(const std::string& text, int x, int y, int red, int green, int blue, int alpha)
{
    if (text.empty() || !render || (!cached && !cache()))
        return;
    render->renderText(this, text, x, y, red, green, blue, alpha);
}

void font::fastRenderText(const std::string& text, int x, int y, const CORE::color& colour)
{
    fastRenderText(text, x, y, colour.r, colour.g, colour.b, colour.a);
}

bool font::getTextWidthHeight(const std::string& text, int& width, int& height) const
{
    if (!face || !face->measure(text, width))
        return false;
    height = pixelHeight;
    return true;
}

bool font::getTextWidth(const std::string& text, int& width) const
{
    int h = 0;
    return getTextWidthHeight(text, width, h);
}

bool font::getTextHeight(const std::string& text, int& height) const
{
    int w = 0;
    return getTextWidthHeight(text, w, height);
}

// With advances of 7 and maxWidth 20, the sums 7 and 14 fit and 21 does not, so count is 2 and
// width is 14. If a measurement fails midway, both hold what was gathered up to then.
bool font::fittingCount(std::string_view text, int maxWidth, bool fromEnd, std::size_t& count, int& width) const
{
    count = 0;
    width = 0;
    if (!face)
        return false;
    const std::size_t n = text.size();
    while (count < n) {
        int w = 0;
        if (!face->advance(text[fromEnd ? n - 1 - count : count], w))
            return false;
        // The sum is formed in 64 bits, so it cannot overflow before it is compared.
        if (static_cast<long long>(width) + w > maxWidth)
            break;
        width += w;
        ++count;
    }
    return true;
}

// With advances of 10, "ABCDEF", maxWidth 45 and an append string 20 wide, widths becomes 0, 10,
// 20, 30, 40. The limit is 45 - 20 = 25, the first width above it is 30 at index 3, so k is 2 and
// CUT_END gives "AB" plus the append string.
bool font::shorten(std::string& text, int maxWidth, TEXT_CUT_TYPE cut, const std::string& append) const
{
    if (text.empty())
        return true;
    if (maxWidth < 1 || !face)
        return false;
    // The result keeps the most characters k, at least two and fewer than
    // all, whose width with the append string fits. Widths only grow with
    // k, so the widths of the first characters up to the first that breaks
    // maxWidth, each measured once, decide both whether the text fits and
    // where it is cut.
    const bool atEnd = cut == CUT_END || cut == CUT_END_WORD;
    const std::size_t n = text.size();
    std::vector<int> widths{0}; // widths[k]: the k characters kept
    for (std::size_t k = 0; k < n; ++k) {
        int w = 0;
        if (!face->advance(text[atEnd ? k : n - 1 - k], w))
            return false;
        const long long next = static_cast<long long>(widths.back()) + w;
        if (next > maxWidth)
            break;
        widths.push_back(static_cast<int>(next));
    }
    // An entry for zero characters and one for each character means that the whole text fits, so
    // it stays without the append string.
    if (widths.size() == n + 1)
        return true;
    int appendWidth = 0;
    if (!getTextWidth(append, appendWidth))
        return false;
    // The first count of characters that no longer fits with append.
    const auto over = std::upper_bound(widths.begin(), widths.end(), static_cast<long long>(maxWidth) - appendWidth,
        [](long long limit, int w) { return w > limit; });
    const std::size_t kept = static_cast<std::size_t>(over - widths.begin());
    // Fewer than two characters would remain, so the text is emptied and the call still succeeds.
    // An append string wider than the box ends here too, since its limit is negative.
    if (kept < 3) {
        text.clear();
        return true;
    }
    const std::size_t k = kept - 1;
    text = atEnd ? text.substr(0, k) + append : append + text.substr(n - k);
    return true;
}

// shorten makes the cut by pixels on a copy, and for the two word types the cut then moves to a
// space. text is written only after shorten has succeeded.
bool font::computeWidth(std::string& text, int maxWidth, TEXT_CUT_TYPE cut, const std::string& append) const
{
    std::string copy = text;
    if (!shorten(copy, maxWidth, cut, append))
        return false;
    if (copy == text)
        return true;
    if (copy.empty()) {
        text.clear();
        return true;
    }
    if (cut == CUT_END_WORD) {
        std::string kept = copy.substr(0, copy.size() - append.size());
        // A space right after the kept part means that the cut already follows a whole word: "open
        // the door" cut to "open the" stays so. Cut to "open th", it goes back to the last space
        // and keeps "open " with that space. A single long word is cut inside.
        if (kept.size() < text.size() && text[kept.size()] == ' ') {
            text = kept + append;
        } else if (const std::size_t space = kept.rfind(' '); space != std::string::npos) {
            text = kept.substr(0, space + 1) + append;
        } else {
            text = kept + append;
        }
        return true;
    }
    if (cut == CUT_START_WORD) {
        std::string kept = copy.substr(append.size());
        // The mirror case drops a partial first word: "he door" becomes " door", the space kept
        // after the append string. Without a space the partial word stays.
        if (!kept.empty() && kept[0] == ' ') {
            text = append + kept;
        } else if (const std::size_t space = kept.find(' '); space != std::string::npos) {
            text = append + kept.substr(space);
        } else {
            text = append + kept;
        }
        return true;
    }
    text = copy;
    return true;
}

const std::string& font::computeText(const std::string& text, int& width, int x, int y, int& offsetX, int& offsetY,
    int w, int h, TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
    const std::string& append)
{
    // Each early return leaves width, offsetX and offsetY unwritten, so callers must check for an
    // empty result before using them.
    if (text.empty() || h < pixelHeight)
        return emptyText;
    textBuffer = text;
    if (!computeWidth(textBuffer, w, cut, append))
        return emptyText;
    int tw = 0, th = 0;
    if (!getTextWidthHeight(textBuffer, tw, th))
        return emptyText;
    width = tw;
    int bx = 0, by = 0;
    place(tw, th, x, y, w, h, horizontal, vertical, bx, by);
    // The offsets are relative to the box: with x 100, w 200 and a text 50 wide, centring gives bx
    // 175 and offsetX 75.
    offsetX = bx - x;
    offsetY = by - y;
    return textBuffer;
}

// Shortening depends on the box size alone, so the position is ignored and nothing is placed.
const std::string& font::computeText(
    const std::string& text, int, int, int w, int h, TEXT_CUT_TYPE cut, const std::string& append)
{
    if (h < pixelHeight)
        return emptyText;
    textBuffer = text;
    if (!computeWidth(textBuffer, w, cut, append))
        return emptyText;
    return textBuffer;
}

void font::place(int tw, int th, int x, int y, int w, int h, TEXT_ALIGNMENT_HORIZONTAL horizontal,
    TEXT_ALIGNMENT_VERTICAL vertical, int& bx, int& by)
{
    switch (horizontal) {
    case ALIGN_LEFT:
        bx = x;
        break;
    case ALIGN_HCENTER:
        // Box and text are halved separately, which affects rounding: w 16 and tw 7 give 8 - 3 =
        // 5, not 9 / 2 = 4.
        bx = w / 2 + x - tw / 2;
        break;
    case ALIGN_RIGHT:
        bx = x + w - tw;
        break;
    default:
        bx = 0;
        break;
    }
    // y grows upwards and by is the lower edge of the text, so ALIGN_TOP adds the spare height and
    // ALIGN_BOTTOM adds none.
    switch (vertical) {
    case ALIGN_TOP:
        by = y + h - th;
        break;
    case ALIGN_VCENTER:
        by = h / 2 + y - th / 2;
        break;
    case ALIGN_BOTTOM:
        by = y;
        break;
    default:
        by = 0;
        break;
    }
}

// Works on a local copy instead of textBuffer, so a reference returned earlier by computeText
// stays valid. A text cut down to nothing is dropped by fastRenderText.
void font::renderText(const std::string& text, int x, int y, int w, int h, int red, int green, int blue, int alpha,
    TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
    const std::string& append)
{
    if (h < pixelHeight)
        return;
    // A text that cannot be shortened keeps its whole length.
    std::string shown = text;
    computeWidth(shown, w, cut, append);
    int tw = 0, th = 0;
    if (!getTextWidthHeight(shown, tw, th))
        return;
    int bx = 0, by = 0;
    place(tw, th, x, y, w, h, horizontal, vertical, bx, by);
    fastRenderText(shown, bx, by, red, green, blue, alpha);
}

void font::renderText(const std::string& text, int x, int y, int w, int h, const CORE::color& colour,
    TEXT_ALIGNMENT_HORIZONTAL horizontal, TEXT_ALIGNMENT_VERTICAL vertical, TEXT_CUT_TYPE cut,
    const std::string& append)
{
    renderText(text, x, y, w, h, colour.r, colour.g, colour.b, colour.a, horizontal, vertical, cut, append);
}

} // namespace VYR::GUI

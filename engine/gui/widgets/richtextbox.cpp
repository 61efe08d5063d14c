/*
 * Turns lines of formatted runs into placed rows of text and draws them. The append and break-line
 * calls build a captionInstance, put it into lines and end in changed(), which trims the oldest
 * lines and marks the layout stale. render() lays the rows out when they are stale and draws from
 * renderRuns, whose entries hold their own copy of the text and a font id, so they stay usable
 * after their line has gone. Rows are filled from the top of the text rectangle downwards, with y
 * counted up from its bottom edge. getTextHeight() lays out at once, without waiting for a render.
 */
#include "engine/gui/widgets/richtextbox.h"

#include "engine/gui/guiController.h"

#include <algorithm>
#include <limits>

namespace VYR::GUI {

// --- richtextLine ---------------------------------------------------------------

int richtextLine::getHeight(const std::list<captionInstance>& runs)
{
    int h = 0;
    for (const captionInstance& r : runs)
        if (const font* f = r.getFont())
            h = std::max(h, f->getPixelHeight());
    return h;
}

// A run without a font, or one whose font cannot measure the caption, adds nothing. Captions are
// measured whole, so the result does not depend on the box's width.
int richtextLine::getMaxWidth(const std::list<captionInstance>& runs)
{
    int sum = 0;
    for (const captionInstance& r : runs) {
        int w = 0;
        if (const font* f = r.getFont(); f && f->getTextWidth(r.getCaption(), w))
            sum += w;
    }
    return sum;
}

int richtextLine::getWidth(const std::list<captionInstance>& runs)
{
    int sum = 0;
    for (const captionInstance& r : runs)
        sum += r.getTextWidth();
    return sum;
}

float richtextLine::getMinYOffset(const std::list<captionInstance>& runs)
{
    float least = std::numeric_limits<float>::max();
    for (const captionInstance& r : runs)
        least = std::min(least, static_cast<float>(r.getOffsetY()));
    return least;
}

// --- richtextbox ------------------------------------------------------------------

richtextbox::richtextbox(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_RICHTEXTBOX;
    margin = point4f(0, 0, 0, 0);
    captionText.setCutTextType(font::CUT_END_WORD);
    captionText.setHorizontalAlign(font::ALIGN_LEFT);
    captionText.setVerticalAlign(font::ALIGN_TOP);
    captionText.setAppendString("");
    captionText.connectToResourceStorage("ID_FONT1");
    widget::setCaption(std::string("richtextbox"), true);
    widget::setRect2D(0, 0, 100, 24);
    setjustColor(WCC_CUSTOM_WIDGET);
    maxLinesHandler
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&richtextbox::verifyLineNumber>(this));
    // A change of maxLines runs the same trim that follows an append, so lowering it from 256 to
    // 100 with 150 lines held drops the 50 oldest.
    maxLines.registerEventOnChangeValue(maxLinesHandler);
}

richtextbox::~richtextbox() = default;

bool richtextbox::config()
{
    setCaptionAutosize(std::string(getCaption()), true);
    invalidate();
    return true;
}

// Common end of the calls that alter the lines or their spacing. The trim comes after the
// insertion, so with maxLines at 0 even the line just added goes again.
void richtextbox::changed()
{
    layoutDirty = true;
    verifyLineNumber();
    refreshWindow();
}

void richtextbox::computeSizePositionChanged()
{
    widget::computeSizePositionChanged();
    layoutDirty = true;
    if (onRewrap && textW() != laidOutWidth) {
        // The handler lays the rows out again at the new width, so it runs
        // once a change; a copy, since it may set another handler.
        const std::function<void()> handler = onRewrap;
        handler();
        // Recorded here as well, because a handler that did not lay the rows out would otherwise
        // run again at the next move of the box, though the width had stayed the same.
        laidOutWidth = textW();
    }
}

void richtextbox::verifyLineNumber()
{
    // A negative limit counts as 0; cast unclamped it would become a huge unsigned number and
    // nothing would be trimmed.
    const std::size_t keep = static_cast<std::size_t>(std::max(0, maxLines.cV()));
    while (lines.size() > keep)
        lines.pop_front();
    // Set here too, since the maxLines handler comes in without passing through changed().
    layoutDirty = true;
}

bool richtextbox::appendLine(font::TEXT_ALIGNMENT_HORIZONTAL a)
{
    lines.emplace_back(a);
    changed();
    return true;
}

bool richtextbox::addRun(captionInstance&& run)
{
    run.setCutTextType(font::CUT_END_WORD);
    run.setAppendString("");
    // A closed line takes no more runs, so text after a break opens a fresh line. That line is
    // left aligned whatever the one before the break was; another alignment needs appendLine()
    // first.
    if (lines.empty() || lines.back().closed)
        lines.emplace_back(font::ALIGN_LEFT);
    lines.back().runs.push_back(std::move(run));
    changed();
    return true;
}

bool richtextbox::append(const std::string& text, const CORE::color& c, const std::string& fontId)
{
    fontStorage* storage = fonts();
    // The id has to be held already, because the font's description is read from the stored font
    // before the longer overload takes over.
    if (!storage || !storage->isValid(fontId))
        return false;
    const font* f = storage->getEntry(fontId)->getSharedResource().get();
    if (!f)
        return false;
    return append(text, c, fontId, f->getFontName(), f->getFontSize(), f->isBold(), f->isItalic());
}

bool richtextbox::append(const std::string& text, const CORE::color& c, const std::string& fontId,
    const std::string& fontName, int fontSize, bool bold, bool italic)
{
    if (text.empty())
        return false;
    captionInstance run(fonts());
    if (!run.setCaption(text, fontId, fontName, fontSize, bold, italic))
        return false;
    run.textColor = c;
    return addRun(std::move(run));
}

bool richtextbox::append(
    const std::string& text, const CORE::color& c, const std::string& fontName, int fontSize, bool bold, bool italic)
{
    if (text.empty())
        return false;
    captionInstance run(fonts());
    if (!run.setCaption(text, fontName, fontSize, bold, italic))
        return false;
    run.textColor = c;
    return addRun(std::move(run));
}

bool richtextbox::appendBreakLine(const std::string& fontId)
{
    fontStorage* storage = fonts();
    if (!storage || !storage->isValid(fontId))
        return false;
    const font* f = storage->getEntry(fontId)->getSharedResource().get();
    if (!f)
        return false;
    return appendBreakLine(fontId, f->getFontName(), f->getFontSize(), f->isBold(), f->isItalic());
}

bool richtextbox::appendBreakLine(
    const std::string& fontId, const std::string& fontName, int fontSize, bool bold, bool italic)
{
    captionInstance run(fonts());
    if (!run.setCaption(std::string(), fontId, fontName, fontSize, bold, italic))
        return false;
    run.setCutTextType(font::CUT_END_WORD);
    run.setAppendString("");
    // The break is a line of its own and does not close the one before it. Appending "a", a break
    // and "b" gives three lines: "a", a blank row and "b". The empty run is there for its font,
    // which gives the blank row its height.
    lines.emplace_back(font::ALIGN_LEFT);
    lines.back().runs.push_back(std::move(run));
    lines.back().closed = true;
    changed();
    return true;
}

bool richtextbox::appendBreakLine(const std::string& fontName, int fontSize, bool bold, bool italic)
{
    captionInstance run(fonts());
    if (!run.setCaption(std::string(), fontName, fontSize, bold, italic))
        return false;
    lines.emplace_back(font::ALIGN_LEFT);
    lines.back().runs.push_back(std::move(run));
    lines.back().closed = true;
    changed();
    return true;
}

void richtextbox::setInterline(float pixels)
{
    interline = pixels;
    changed();
}

void richtextbox::clearCaption()
{
    lines.clear();
    renderRuns.clear();
    setCaption(std::string(), true);
    changed();
}

void richtextbox::getVirtualSize(float& w, float& h) const
{
    w = h = 0;
    for (const richtextLine& l : lines) {
        h += static_cast<float>(l.getHeight()) + interline;
        w = std::max(w, static_cast<float>(l.getMaxWidth()));
    }
}

int richtextbox::getTextHeight()
{
    // Lays out even when nothing is stale, so renderRuns is rebuilt by this call.
    line2lineToRender();
    if (renderRuns.empty())
        return 0;
    int lowest = textH();
    for (const placedRun& p : renderRuns)
        lowest = std::min(lowest, p.y);
    // Rows are placed downwards, so the smallest y belongs to the last one. With a text height of
    // 100, rows 16 high and an interline of 4, two rows stand at y 84 and 64, and the result is
    // 100 - 64 + 4 = 40.
    return textH() - lowest + static_cast<int>(interline);
}

// --- layout -----------------------------------------------------------------------

namespace {

// The longest front part of t that fits width w, cut after a word when the
// text goes on; the characters-only cut when wordsOnly is false. Measures
// no further than the first character that does not fit.
std::string_view fittingPart(const font& f, std::string_view t, int w, bool wordsOnly)
{
    // The room left in a row can be zero or negative; an empty part then tells the caller to start
    // a new row.
    if (w < 1)
        return {};
    std::size_t n = 0;
    int width = 0;
    if (!f.fittingCount(t, w, false, n, width))
        return {};
    if (n == t.size())
        return t;
    // Longest prefix by characters, then back to the last word boundary.
    if (!wordsOnly || n == 0)
        return t.substr(0, n);
    // The space that ends a word goes with it although it no longer fits, so the next row does not
    // begin with it. For "the cat sat" with 7 characters fitting, the part is "the cat ".
    if (t[n] == ' ')
        return t.substr(0, n + 1);
    // The cut fell inside a word, so go back to the space before it. With 6 characters of "the cat
    // sat" fitting, "the ca" becomes "the ". Without a space the part is empty, and the caller
    // decides whether to wrap or to cut by characters. n is at least 1 here, so n - 1 cannot wrap
    // round.
    const std::size_t space = t.rfind(' ', n - 1);
    if (space == std::string_view::npos)
        return {};
    return t.substr(0, space + 1);
}

} // namespace

void richtextbox::computeSingleLine(
    int& y, font::TEXT_ALIGNMENT_HORIZONTAL a, std::vector<placedRun>& row, std::vector<int>& heights, int rowIndex)
{
    // An empty row takes no height: y stays where it is. The caller's row index still moves on, so
    // row numbers can have gaps.
    if (row.empty())
        return;
    const int W = textW();
    int r = 0, h = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        r += row[i].width;
        h = std::max(h, heights[i]);
    }
    // Left edge of the row. In a width of 200, a row 60 wide starts at 140 when right aligned and
    // at 70 when centred.
    const int b = a == font::ALIGN_RIGHT ? W - r : a == font::ALIGN_HCENTER ? (W - r) / 2 : 0;
    // The runs of a row share its bottom edge, one row height below the
    // running y.
    int s = 0;
    for (placedRun& p : row) {
        p.x = s + b;
        p.y = y - h;
        p.row = rowIndex;
        s += p.width;
        renderRuns.push_back(std::move(p));
    }
    y -= static_cast<int>(interline) + h;
    // The entries of row were moved from above; both vectors are emptied together, since they are
    // matched by index, and are filled again for the next row.
    row.clear();
    heights.clear();
}

void richtextbox::line2lineToRender()
{
    layoutDirty = false;
    laidOutWidth = textW();
    renderRuns.clear();
    const int W = textW();
    int y = textH();
    int rowIndex = 0;
    std::vector<placedRun> row;
    std::vector<int> heights;
    for (const richtextLine& line : lines) {
        // Room left in the current row. It carries over from run to run, so several short runs
        // share a row, and it starts afresh with the next line.
        int w = W;
        for (const captionInstance& run : line.runs) {
            const font* f = run.getFont();
            if (!f)
                continue;
            // The rest of the caption still to place, a view into it: a
            // long caption wraps without copying what remains row by row.
            std::string_view t = run.getCaption();
            auto place = [&](std::string_view text) {
                placedRun p;
                p.text = std::string(text);
                p.fontId = run.getResourceId();
                p.color = run.textColor.cV();
                f->getTextWidth(p.text, p.width);
                row.push_back(std::move(p));
                heights.push_back(f->getPixelHeight());
            };
            // An empty caption, as in a break line, is placed with its font's height so that the
            // row keeps its place.
            if (t.empty()) {
                place(t);
                continue;
            }
            for (;;) {
                std::string_view part = fittingPart(*f, t, w, true);
                if (part.size() == t.size()) {
                    place(t);
                    // A closing space kept by fittingPart can take this below zero, which sends
                    // the next run to a new row.
                    w -= row.back().width;
                    break;
                }
                if (part.empty()) {
                    if (!row.empty()) {
                        // The run continues on a new row rather than being
                        // dropped from the end of this one.
                        computeSingleLine(y, line.alignment, row, heights, rowIndex++);
                        // Try the same text again with the whole width. The row is empty now, so
                        // this branch is not taken twice running.
                        w = W;
                        continue;
                    }
                    // Not even a word fits an empty row: cut by characters.
                    part = fittingPart(*f, t, w, false);
                    // Not one character fits even an empty row. An empty run keeps the row's
                    // height and the rest of this run is left out; going on would loop without
                    // end.
                    if (part.empty()) {
                        place(std::string_view());
                        break;
                    }
                }
                // More text follows, so this part ends its row. With characters 10 wide and a
                // width of 100, "the cat sat" gives "the cat " here, and "sat" is placed on the
                // next pass.
                place(part);
                computeSingleLine(y, line.alignment, row, heights, rowIndex++);
                w = W;
                t = t.substr(part.size());
                if (t.empty())
                    break;
            }
        }
        // Places the last row of the line, which the loop above leaves pending.
        computeSingleLine(y, line.alignment, row, heights, rowIndex++);
    }
}

void richtextbox::render(RENDERING::renderingContext* rc)
{
    widget::render(rc);
    if (layoutDirty)
        line2lineToRender();
    fontStorage* storage = fonts();
    if (!storage)
        return;
    const int x0 = static_cast<int>(absolutePosition.x + margin.x + contentOffset.x);
    const int y0 = static_cast<int>(absolutePosition.y + margin.w + contentOffset.y);
    for (const placedRun& p : renderRuns) {
        // The font is looked up by id at each draw, so a run whose font the storage no longer
        // holds is passed over.
        if (p.text.empty() || !storage->isValid(p.fontId))
            continue;
        const auto& server = storage->getEntry(p.fontId);
        const font* f = server.get() ? server->getSharedResource().get() : nullptr;
        // y counts up from the bottom of the text rectangle, so a negative top edge means the run
        // lies wholly below it: y -20 with a height of 16 is skipped, y -10 is drawn.
        if (!f || !f->getFace() || p.y + f->getPixelHeight() < 0)
            continue;
        painter().drawText(*f, p.text, x0 + p.x, y0 + p.y, p.color);
    }
}

// --- factories --------------------------------------------------------------------

richtextbox* guiController::addRichtextbox(const std::string& id, GUI::window* win)
{
    return create<richtextbox>(id, win);
}
richtextbox* guiController::addRichtextbox(GUI::window* win) { return addRichtextbox(getUniqueId(), win); }
richtextbox* guiController::getRichtextbox(const std::string& id)
{
    return getWidgetAs<richtextbox>(id, WC_RICHTEXTBOX);
}
const richtextbox* guiController::getRichtextbox(const std::string& id) const
{
    return getWidgetAs<richtextbox>(id, WC_RICHTEXTBOX);
}

} // namespace VYR::GUI

// Formatted text for help and explanation panels: lines of text runs, each
// run with its own font and colour, each line with its own horizontal
// alignment. Runs wrap at the box's width on word boundaries; when more
// lines are added than the box keeps, the oldest go. The laid-out rows are
// rebuilt lazily at the next render after any change.
#pragma once

#include "engine/gui/widget.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace VYR::GUI {

// One line: its runs in order, its alignment, and whether a line break
// ended it (the next run then starts a new line).
class richtextLine {
public:
    explicit richtextLine(font::TEXT_ALIGNMENT_HORIZONTAL a = font::ALIGN_LEFT) : alignment(a) { }
    virtual ~richtextLine() = default;

    // The largest pixel height of the runs' fonts; 0 without runs.
    static int getHeight(const std::list<captionInstance>& runs);
    // The sum of the runs' full caption widths.
    static int getMaxWidth(const std::list<captionInstance>& runs);
    // The sum of the runs' text widths as their last layout left them.
    static int getWidth(const std::list<captionInstance>& runs);
    // The smallest vertical text offset among the runs, as of their last
    // layout; the largest float without runs.
    static float getMinYOffset(const std::list<captionInstance>& runs);
    int getHeight() const { return getHeight(runs); }
    int getMaxWidth() const { return getMaxWidth(runs); }
    int getWidth() const { return getWidth(runs); }
    float getMinYOffset() const { return getMinYOffset(runs); }

    font::TEXT_ALIGNMENT_HORIZONTAL alignment = font::ALIGN_LEFT;
    std::list<captionInstance> runs;
    bool closed = false;
};

class richtextbox : public widget {
public:
    // A run as laid out: its text, font and colour, and the lower-left
    // corner of its line box relative to the text rectangle's.
    struct placedRun {
        std::string text;
        std::string fontId;
        CORE::color color;
        int x = 0, y = 0, width = 0;
        int row = 0;
    };

    explicit richtextbox(SYSTEM::winBase* window);
    ~richtextbox() override;

    bool config() override;
    void render(RENDERING::renderingContext* rc) override;
    void computeSizePositionChanged() override;

    // A new empty, open line with that alignment; later runs go into it.
    bool appendLine(font::TEXT_ALIGNMENT_HORIZONTAL a);
    // A run in the window's font of that id; false for an empty text or a
    // font id the window does not hold.
    bool append(const std::string& text, const CORE::color& c, const std::string& fontId);
    // A run in the font of that id, made from the description when the
    // window does not hold it yet.
    bool append(const std::string& text, const CORE::color& c, const std::string& fontId, const std::string& fontName,
        int size, bool bold, bool italic);
    // A run in a new font of that description.
    bool append(
        const std::string& text, const CORE::color& c, const std::string& fontName, int size, bool bold, bool italic);
    // A closed line holding one empty run of that font: a blank row as
    // high as the font.
    bool appendBreakLine(const std::string& fontId);
    bool appendBreakLine(const std::string& fontId, const std::string& fontName, int size, bool bold, bool italic);
    bool appendBreakLine(const std::string& fontName, int size, bool bold, bool italic);
    void setInterline(float pixels);
    float getInterline() const { return interline; }
    // Removes every line; the caption becomes empty.
    virtual void clearCaption();
    // Height of all lines with their interline, width of the longest
    // unwrapped line; (0, 0) without lines.
    void getVirtualSize(float& w, float& h) const;

    const std::list<richtextLine>& getLines() const { return lines; }
    // The rows as last laid out (after a render, or layoutNow()).
    const std::vector<placedRun>& getRenderRuns() const { return renderRuns; }
    void layoutNow() { line2lineToRender(); }
    // The height the rows take laid out at the box's present width, each
    // with its interline (below the last row it leaves room for the
    // letters' descenders); 0 without rows.
    int getTextHeight();
    // Run when the box takes a width other than the one its rows were last
    // laid out at (its column narrowed for a scroll bar, say): the rows wrap
    // anew, and what was fitted to them (the height of the panel holding
    // the text) is to be fitted again. Empty: nothing runs.
    void setOnRewrap(std::function<void()> handler) { onRewrap = std::move(handler); }

    SYSTEM::field<int> maxLines{256};

protected:
    void verifyLineNumber();
    void line2lineToRender();

private:
    bool addRun(captionInstance&& run);
    void changed();
    // Lays out one row ending at the running y (from the top, downwards).
    void computeSingleLine(int& y, font::TEXT_ALIGNMENT_HORIZONTAL a, std::vector<placedRun>& row,
        std::vector<int>& heights, int rowIndex);
    int textW() const { return static_cast<int>(size.x) - static_cast<int>(margin.y + margin.x); }
    int textH() const { return static_cast<int>(size.y) - static_cast<int>(margin.z) - static_cast<int>(margin.w); }

    std::list<richtextLine> lines;
    std::vector<placedRun> renderRuns;
    float interline = 4;
    bool layoutDirty = true;
    // The text width the rows were last laid out at; -1 before the first.
    int laidOutWidth = -1;
    std::function<void()> onRewrap;
    SYSTEM::sharedPointer<SYSTEM::delegate> maxLinesHandler;
};

} // namespace VYR::GUI

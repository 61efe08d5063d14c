/*
 * Edits one line of text that may be wider than its box. While editMode is on, the text is split
 * into textBefore, textVisible and textAfter, whose sum is the whole text, and cursorPos counts
 * from the start of textVisible. The key handlers mostly just note what was asked; updateWidget
 * has cursorPos2Pixel carry it out, scroll and find the caret's pixel. Focus enter splits the
 * caption and focus leave joins the parts and writes it back, so the caption keeps the old text
 * until then. Most edits gather the parts and let moveCursorTo split them afresh.
 */
#include "engine/gui/widgets/textedit.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

namespace {

// Values of the Windows virtual key codes, as they arrive in the event's key.
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_ESCAPE = 27;
constexpr int VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_RIGHT = 39, VK_DELETE = 46;

template <auto Method> void listenOn(textedit* self, EVENT_TYPE t)
{
    auto d = inputEventDelegate::fromMethod<Method>(self);
    self->registerInputEventCallBack(t, d);
}

bool isNumberCharacter(unsigned char c)
{
    return c == '.' || c == ',' || c == '+' || c == '-' || (c >= '0' && c <= '9');
}

} // namespace

textedit::textedit(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_TEXTEDIT;
    colorClass = WCC_INPUT_AREA;
    setjustColor(WCC_INPUT_AREA);
    // Editing starts and ends in the focus handlers, so a click has to give the box the focus.
    flags.setFlag(FOCUS_ON_CLICK);
    flags.setFlag(HIGHLIGHTABLE);
    flags.clearFlag(SHADOW_ALLOWED);
    captionText.connectToResourceStorage("ID_FONT1");
    captionText.setHorizontalAlign(font::ALIGN_LEFT);
    captionText.setVerticalAlign(font::ALIGN_VCENTER);
    size = point3f(200, 22, 1);
    widget::setCaption(std::string("textedit"), true);
    pendingChars.reserve(256);
}

textedit::~textedit()
{
    if (controller && tabNext)
        controller->removeDeathWatcher(this);
}

bool textedit::config()
{
    setShadow(getShadow());
    setjustColor(WCC_INPUT_AREA);

    // The caret and the selection highlight are child panels named after the box's id. Both
    // redirect to the box, so that input over them is still the box's.
    caret = controller->addPanel(id + "_CARET", nullptr);
    if (!caret)
        return false;
    caret->getFlags().setFlag(PRIVATE);
    caret->setjustColor(WCC_CUSTOM_WIDGET);
    caret->connect(this, true);
    caret->setRedirect(this);
    caret->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    caret->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
    caret->setWidth(16);
    caret->visible = false;
    caret->getFlags().clearFlag(SHADOW_ALLOWED);
    caret->adjustUV(128, 0);

    // Only now, since it gives the caret the text colour and passes over a caret that does not
    // exist yet.
    onEnabledChange();
    adjustUV(96, 0);

    // The highlight behind the selected characters.
    selectionBox = controller->addPanel(id + "_SELECTION", nullptr);
    if (!selectionBox)
        return false;
    selectionBox->getFlags().setFlag(PRIVATE);
    selectionBox->setjustColor(WCC_CUSTOM_WIDGET);
    selectionBox->connect(this, true);
    selectionBox->setRedirect(this);
    selectionBox->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    selectionBox->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
    // A width to start with; computeSelectionPos sets the real one before the highlight is shown.
    selectionBox->setWidth(100);
    selectionBox->visible = false;
    selectionBox->getFlags().clearFlag(SHADOW_ALLOWED);
    selectionBox->setColorNormal(CORE::color(173, 214, 255, 155));

    listenOn<&textedit::onCharPress>(this, KEY_CHAR);
    listenOn<&textedit::onKeyUp>(this, KEY_UP);
    listenOn<&textedit::onKeyDown>(this, KEY_DOWN);
    listenOn<&textedit::onFocusOnClickEnter>(this, FOCUS_ENTER);
    listenOn<&textedit::onFocusOnClickLeave>(this, FOCUS_LEAVE);
    listenOn<&textedit::onLeftDoubleClick>(this, MOUSE_LEFT_DOUBLE_CLICK);
    listenOn<&textedit::onLeftClick>(this, MOUSE_LEFT_CLICK);
    listenOn<&textedit::onDragStart>(this, MOUSE_LEFT_DRAG_ENTER);
    return true;
}

void textedit::onEnabledChange()
{
    panel::onEnabledChange();
    if (caret)
        caret->setColorNormal(textColorNormal);
}

// Watching for deaths lets forget clear the pointer, so that Tab does not reach for a widget that
// has gone.
void textedit::setTabNext(widget* w)
{
    tabNext = w;
    if (w)
        controller->addDeathWatcher(this);
}

void textedit::forget(widget* dead)
{
    panel::forget(dead);
    if (tabNext == dead)
        tabNext = nullptr;
}

bool textedit::isSelectionShown() const { return selectionBox && selectionBox->visible.cV(); }

void textedit::hideSelection()
{
    if (selectionBox)
        selectionBox->visible = false;
}

void textedit::setSelectionColor(const CORE::color& c)
{
    if (selectionBox)
        selectionBox->setColorNormal(c);
}

// --- measuring ------------------------------------------------------------------

int textedit::textRectWidth() const { return static_cast<int>(size.x) - static_cast<int>(margin.y + margin.x); }

// The text starts at margin.x from the left and margin.w from the top, as render places it; y and
// z are the right and bottom margins.
int textedit::textRectHeight() const
{
    return static_cast<int>(size.y) - static_cast<int>(margin.z) - static_cast<int>(margin.w);
}

int textedit::textWidth(const std::string& s) const
{
    const font* f = captionText.getFont();
    int w = 0;
    if (!f || !f->getTextWidth(s, w))
        return 0;
    return w;
}

// Without a font, or in a box lower than a line, nothing fits, not even one character. Loops that
// drop characters until the rest fits must therefore also stop at an empty text.
bool textedit::fits(const std::string& s) const
{
    const font* f = captionText.getFont();
    if (!f || textRectHeight() < f->getPixelHeight())
        return false;
    int w = 0;
    return f->getTextWidth(s, w) && w <= textRectWidth();
}

// How many characters of s fit the box, counted from its front or, with fromEnd, back from its
// end; 0 where fits would refuse everything. It replaces trying fits once for each character.
std::size_t textedit::fittingCount(std::string_view s, bool fromEnd) const
{
    const font* f = captionText.getFont();
    if (!f || textRectHeight() < f->getPixelHeight())
        return 0;
    std::size_t count = 0;
    int width = 0;
    return f->fittingCount(s, textRectWidth(), fromEnd, count, width) ? count : 0;
}

// --- input ------------------------------------------------------------------------

void textedit::onKeyDown(const inputEvent* e)
{
    if (!editable.cV() || !editMode)
        return;
    // Editing needs the text measured and the view scrolled, so it waits for the next update; only
    // a flag or a step of cursorPos is left here. A step may take cursorPos to -1 or one past
    // textVisible, which cursorPos2Pixel takes as a request to scroll.
    switch (e->key) {
    case VK_BACK:
        pendingBackSpace = true;
        break;
    case VK_SHIFT:
        shiftDown = true;
        break;
    case VK_END:
        pendingEnd = true;
        break;
    case VK_HOME:
        pendingHome = true;
        break;
    case VK_LEFT:
        // With a selection shown an arrow only ends it: Left puts the caret at its start, Right
        // leaves it at the end, where selecting had put it.
        if (isSelectionShown()) {
            hideSelection();
            moveCursorTo(selectionStart);
        } else {
            --cursorPos;
        }
        break;
    case VK_RIGHT:
        if (isSelectionShown())
            hideSelection();
        else
            ++cursorPos;
        break;
    case VK_DELETE:
        pendingDelete = true;
        break;
    default:
        break;
    }
}

void textedit::onKeyUp(const inputEvent* e)
{
    if (!editable.cV() || !editMode)
        return;
    switch (e->key) {
    case VK_TAB:
        controller->getSchedule().forget(controller->getSchedule().getFocus());
        // Called directly so that the caption is written before the next widget gets its click.
        // Should a focus-leave event follow, it finds editMode off and does nothing.
        onFocusOnClickLeave(nullptr);
        if (tabNext && tabNext->isEnabled()) {
            controller->simulateInputEvent(MOUSE_LEFT_CLICK,
                SYSTEM::sharedPointer<inputEvent>(new inputEvent(MOUSE_LEFT_CLICK, tabNext, nullptr)));
            refreshWindow();
        }
        break;
    case VK_RETURN:
        controller->getSchedule().forget(controller->getSchedule().getFocus());
        onFocusOnClickLeave(nullptr);
        break;
    case VK_SHIFT:
        shiftDown = false;
        break;
    case VK_ESCAPE:
        controller->getSchedule().forget(controller->getSchedule().getFocus());
        // The caption still holds the text from before editing. Put in place of the three parts,
        // it is what the leave handler joins and writes back, which undoes the edits.
        textSaved = getCaption();
        textBefore = getCaption();
        textVisible.clear();
        textAfter.clear();
        onFocusOnClickLeave(nullptr);
        break;
    default:
        break;
    }
}

void textedit::onCharPress(const inputEvent* e)
{
    if (!editable.cV() || !editMode)
        return;
    const int code = e->character;
    // Every printable Windows-1252 character; control codes (Backspace,
    // Tab, Return, Escape among them) arrive as keys.
    if (code < 32 || code == 127 || code > 255)
        return;
    const unsigned char c = static_cast<unsigned char>(code);
    // Characters typed within one update all count: the length once they
    // are inserted, less the selection they replace, stays within maxLength.
    std::size_t length = textLength() + pendingChars.size();
    // With maxLength 10, a text of 10 and 3 characters selected, the length counts as 7 and typing
    // goes on. The min keeps the unsigned difference from wrapping below zero.
    if (isSelectionShown())
        length -= std::min<std::size_t>(length, static_cast<std::size_t>(selectionLength));
    if (length >= maxLength.cV())
        return;
    // Characters are tested one at a time; how they stand together is not looked at.
    if (acceptOnlyNumber.cV() && !isNumberCharacter(c))
        return;
    pendingChars.emplace_back(1, static_cast<char>(c));
}

void textedit::onFocusOnClickEnter(const inputEvent*)
{
    hideSelection();
    cursorPos = 0;
    textBefore.clear();
    textVisible.clear();
    // All the text starts on the right of an empty view. pendingEnd then has the first update run
    // endSpace, which fills the view and puts the caret after the last character.
    textAfter = getCaption();
    textSaved = getCaption();
    editMode = true;
    pendingChars.clear();
    pendingBackSpace = pendingDelete = pendingHome = false;
    pendingEnd = true;
    // A release of Shift while another widget has the focus does not arrive here, so the state is
    // cleared on entering and on leaving.
    shiftDown = false;
    // Forgets where the caret was last placed, which makes caretMoved true at the next update.
    caretPlace = {};
    adjustUV(112, 0);
    refreshWindow();
}

void textedit::onFocusOnClickLeave(const inputEvent*)
{
    // The parts are empty after the first leave; a second one would write an empty caption over
    // the text.
    if (!editMode)
        return;
    hideSelection();
    const std::string text = textBefore + textVisible + textAfter;
    widget::setCaption(text, false);
    textBefore.clear();
    textVisible.clear();
    textAfter.clear();
    cursorPos = 0;
    editMode = false;
    pendingChars.clear();
    pendingBackSpace = pendingDelete = pendingHome = pendingEnd = false;
    shiftDown = false;
    if (caret)
        caret->visible = false;
    adjustUV(96, 0);
    refreshWindow();
    // The caption was set without notification above, so listeners hear of it once, here, when the
    // box is out of edit mode and its parts are empty.
    onCaptionChange();
}

void textedit::onLeftDoubleClick(const inputEvent*) { selectAll(); }

void textedit::onLeftClick(const inputEvent* e)
{
    hideSelection();
    if (!editMode)
        return;
    // The click's distance from the left edge of the text; at or before that edge the caret goes
    // to the start of the whole text, not just of the view.
    const int x = static_cast<int>(e->x - getAbsolutePos().x - margin.x);
    if (x <= 0) {
        homeSpace();
        return;
    }
    for (std::size_t i = 0; i < textVisible.size(); ++i) {
        // The first gap at or right of the click wins: with characters 8 wide, a click at 12
        // passes the gaps at 0 and 8 and takes the one at 16, so cursorPos is 2.
        if (textWidth(textVisible.substr(0, i)) >= x) {
            cursorPos = static_cast<int>(i);
            return;
        }
    }
    endSpace();
}

// Sends the box a click as a user would, so that edit mode is entered through the focus handler
// with all its setting up.
void textedit::showInEditMode()
{
    controller->simulateInputEvent(
        MOUSE_LEFT_CLICK, SYSTEM::sharedPointer<inputEvent>(new inputEvent(MOUSE_LEFT_CLICK, this, nullptr)));
}

// --- scrolling --------------------------------------------------------------------

void textedit::passLeft_Visible()
{
    // One character comes in on the left and those that no longer fit leave on the right. With
    // room for four, "ab", "cdef" and an empty textAfter become "a", "bcde" and "f".
    if (!textBefore.empty()) {
        textVisible.insert(textVisible.begin(), textBefore.back());
        textBefore.pop_back();
    }
    while (!textVisible.empty() && !fits(textVisible)) {
        textAfter.insert(textAfter.begin(), textVisible.back());
        textVisible.pop_back();
    }
}

void textedit::passRight_Visible()
{
    // The mirror of passLeft_Visible: "a", "bcde" and "f" become "ab", "cdef" and an empty
    // textAfter.
    if (!textAfter.empty()) {
        textVisible.push_back(textAfter.front());
        textAfter.erase(0, 1);
    }
    while (!textVisible.empty() && !fits(textVisible)) {
        textBefore.push_back(textVisible.front());
        textVisible.erase(0, 1);
    }
}

void textedit::moveCursorAtBegin()
{
    // The longest front part of the text before the right edge that fits
    // stays in view, the rest goes to textAfter: measured once up to the
    // first character that does not fit, not again for each one let go.
    cursorPos = 0;
    std::string front = textBefore + textVisible;
    textBefore.clear();
    const std::size_t shown = fittingCount(front, false);
    // The tail is copied before resize cuts it off, and goes in front of what textAfter already
    // holds. With room for four, "ab", "cdef" and "g" end as an empty textBefore, "abcd" and
    // "efg".
    textAfter.insert(0, front, shown, std::string::npos);
    front.resize(shown);
    textVisible = std::move(front);
}

// n counts characters from the start of the whole text, not of the view; a negative n means the
// start and one too large means the end. Callers may first put the whole text into textBefore,
// since the view is rebuilt from the beginning.
void textedit::moveCursorTo(int n)
{
    moveCursorAtBegin();
    if (n <= 0)
        return;
    const std::size_t visible = textVisible.size();
    // The view now starts at the first character, so a place within it is the same number in both
    // counts.
    if (static_cast<std::size_t>(n) <= visible) {
        cursorPos = n;
        return;
    }
    if (textAfter.empty()) {
        cursorPos = static_cast<int>(visible);
        return;
    }
    // The caret walks to n a character at a time, each step past the right
    // edge taking one character of textAfter into view and letting go of
    // those on the left that no longer fit: the view ends at the caret's
    // last place and holds the most characters before it that fit. Found
    // at once, measuring from the caret back to the first that does not.
    const std::size_t end = visible + std::min(static_cast<std::size_t>(n) - visible, textAfter.size());
    // textBefore is empty here, so this is the whole text. With ten characters, room for four and
    // n = 7, end is 7 and shown 4: three characters go before the view, four into it, three after
    // it, and cursorPos 4 is place 7 of the text.
    std::string text = textVisible + textAfter;
    const std::size_t shown = fittingCount(std::string_view(text).substr(0, end), true);
    textBefore.assign(text, 0, end - shown);
    textVisible.assign(text, end - shown, shown);
    textAfter.assign(text, end, std::string::npos);
    cursorPos = static_cast<int>(shown);
}

void textedit::moveCursorAtEnd() { moveCursorTo(static_cast<int>(textLength())); }

// --- editing ----------------------------------------------------------------------

void textedit::insert()
{
    if (pendingChars.empty())
        return;
    if (isSelectionShown())
        deleteCharSelected();
    // An arrow key in the same update may have left cursorPos one step outside the view, where
    // inserting would throw.
    cursorPos = std::clamp(cursorPos, 0, static_cast<int>(textVisible.size()));
    textVisible.insert(static_cast<std::size_t>(cursorPos), pendingChars.front());
    pendingChars.erase(pendingChars.begin());
    ++cursorPos;
    if (!textAfter.empty()) {
        // Characters pushed past the right edge go into textAfter; the caret
        // stays in view because it is before them.
        while (static_cast<int>(textVisible.size()) > cursorPos && !fits(textVisible)) {
            textAfter.insert(textAfter.begin(), textVisible.back());
            textVisible.pop_back();
        }
    }
    // What is still too wide is let go on the left, and the caret's index drops with each
    // character. With room for four, no textAfter and the caret at 2 in "abcd", an X gives "a"
    // before and "bXcd" in view, with the caret at 2 again.
    while (!textVisible.empty() && !fits(textVisible)) {
        textBefore.push_back(textVisible.front());
        textVisible.erase(0, 1);
        --cursorPos;
    }
    // If nothing fits at all, the loop has emptied the view and may have taken the caret below
    // zero.
    cursorPos = std::max(cursorPos, 0);
}

void textedit::removeCharFromCursorPosAsBackSpace()
{
    const int a = getCursorAbsPos();
    if (a <= 0)
        return;
    // With all parts joined in textBefore, the absolute place can be used as the index to erase
    // at; moveCursorTo then splits the text again around the new caret.
    textBefore += textVisible + textAfter;
    textVisible.clear();
    textAfter.clear();
    textBefore.erase(static_cast<std::size_t>(a - 1), 1);
    moveCursorTo(a - 1);
}

void textedit::backSpace()
{
    deleteCharSelected();
    removeCharFromCursorPosAsBackSpace();
}

void textedit::cancSpace()
{
    if (isSelectionShown()) {
        deleteCharSelected();
        return;
    }
    // At the right edge of the view the character after the caret is the first one in textAfter.
    if (cursorPos >= static_cast<int>(textVisible.size())) {
        if (!textAfter.empty())
            textAfter.erase(0, 1);
        return;
    }
    textVisible.erase(static_cast<std::size_t>(std::max(cursorPos, 0)), 1);
    // The room gained is filled from the right while the caret stays: with room for four, "abcd"
    // and "ef" with the caret at 1 become "acde" and "f".
    while (!textAfter.empty() && fits(textVisible + textAfter.front())) {
        textVisible.push_back(textAfter.front());
        textAfter.erase(0, 1);
    }
}

void textedit::homeSpace()
{
    hideSelection();
    if (shiftDown) {
        // The caret's place is read before anything moves. It stays at the selection's end and
        // does not go to the start of the text, because deleting a selection counts back from its
        // end.
        const int a = getCursorAbsPos();
        computeSelectionPos(0, static_cast<unsigned>(a));
        moveCursorTo(a);
    } else {
        moveCursorAtBegin();
    }
}

void textedit::endSpace()
{
    hideSelection();
    // The arguments are taken before the caret moves, so the selection runs from its old place to
    // the end of the text.
    if (shiftDown)
        computeSelectionPos(static_cast<unsigned>(getCursorAbsPos()), static_cast<unsigned>(textLength()));
    moveCursorAtEnd();
}

// --- selection --------------------------------------------------------------------

void textedit::computeSelectionPos(unsigned a, unsigned b)
{
    hideSelection();
    if (!editable.cV() || !selectionBox)
        return;
    // Comes before the measuring, since it scrolls the view and so changes textBefore, from which
    // the highlight's place is counted.
    moveCursorTo(static_cast<int>(b));
    const std::string text = getEditText();
    if (text.size() < a || text.size() < b || b < a)
        return;
    // Place in the whole text less what is scrolled out on the left. With characters 8 wide, three
    // of them in textBefore and a selection from 5 to 7, the highlight starts at 40 - 24 = 16
    // after the margin and is 16 wide. A selection that starts before the view gives a place left
    // of the text.
    const float x = margin.x + static_cast<float>(textWidth(text.substr(0, a)) - textWidth(textBefore));
    selectionBox->setPositionX(x);
    selectionBox->setWidth(static_cast<float>(textWidth(text.substr(a, b - a))));
    selectionBox->visible = true;
    editMode = true;
    selectionStart = static_cast<int>(a);
    selectionLength = static_cast<int>(b - a);
}

void textedit::selectAll()
{
    computeSelectionPos(0, static_cast<unsigned>(textLength()));
    moveCursorAtEnd();
}

void textedit::deleteCharSelected()
{
    if (!isSelectionShown())
        return;
    // The caret is at the end of the selection; the characters before it
    // go as one Backspace a character would take them, in one cut.
    moveCursorTo(selectionStart + selectionLength);
    const int a = getCursorAbsPos();
    // From "abcdef" with start 2 and length 3, the caret goes to 5, three characters are cut from
    // place 2 and "abf" is left with the caret at 2. The cut never reaches further back than the
    // start of the text.
    const int cut = std::min(std::max(selectionLength, 0), a);
    if (cut > 0) {
        textBefore += textVisible + textAfter;
        textVisible.clear();
        textAfter.clear();
        textBefore.erase(static_cast<std::size_t>(a - cut), static_cast<std::size_t>(cut));
        moveCursorTo(a - cut);
    }
    hideSelection();
}

void textedit::trimSpaces(bool notify)
{
    const std::string& text = getCaption();
    const std::size_t first = text.find_first_not_of(' ');
    // An empty caption or one of spaces alone has no first character to keep and becomes empty.
    if (first == std::string::npos) {
        setCaption(std::string(), notify);
        return;
    }
    const std::size_t last = text.find_last_not_of(' ');
    // For "  ab c " first is 2 and last 5, so the four characters "ab c" are kept; spaces inside
    // stay. Only the space itself is trimmed, not tabs.
    setCaption(text.substr(first, last - first + 1), notify);
}

// --- update and drawing -----------------------------------------------------------

int textedit::cursorPos2Pixel()
{
    // Each pass clears one request before it acts on it, or inserts one character, until none is
    // left. End comes first: after focus enter it is what brings the text into view, before any
    // typed character goes in.
    for (;;) {
        if (pendingEnd) {
            pendingEnd = false;
            endSpace();
        } else if (pendingHome) {
            pendingHome = false;
            homeSpace();
        } else if (pendingDelete) {
            pendingDelete = false;
            cancSpace();
        } else if (pendingBackSpace) {
            pendingBackSpace = false;
            backSpace();
        } else if (!pendingChars.empty()) {
            insert();
        } else {
            break;
        }
    }
    const int c = cursorPos;
    if (c == 0)
        return 0;
    // Left was pressed at the view's left edge: one character is scrolled in and the caret stands
    // before it. At the start of the text nothing comes in and the caret just returns to 0.
    if (c < 0) {
        passLeft_Visible();
        cursorPos = 0;
        return 0;
    }
    // Right was pressed at the view's right edge. At the end of the text there is nothing to bring
    // in, and the caret falls back to the last place.
    if (c > static_cast<int>(textVisible.size())) {
        passRight_Visible();
        cursorPos = static_cast<int>(textVisible.size());
        return textWidth(textVisible);
    }
    return textWidth(textVisible.substr(0, static_cast<std::size_t>(c)));
}

void textedit::updateWidget(RENDERING::renderingContext*, SYSTEM::updateContext* uc)
{
    if (!editMode)
        return;
    bool changed = false;
    if (caretMoved()) {
        const int at = cursorPos2Pixel();
        if (caret) {
            // The skins draw the caret's bar in the middle of its cell: the
            // cell is centred on the gap between the characters, so that the
            // bar stands there, and at the end of a full box still shows.
            const float x = static_cast<float>(at) + margin.x - caret->getSizeMember().x / 2;
            if (!caretPlace.placed || caretPlace.x != x)
                caret->setPositionX(x);
            caretPlace.x = x;
        }
        // Noted after cursorPos2Pixel, which may have changed both cursorPos and textVisible;
        // noting them earlier would make the caret seem moved at every update.
        caretPlace.placed = true;
        caretPlace.cursor = cursorPos;
        caretPlace.text = textVisible;
        caretPlace.marginLeft = margin.x;
        caretPlace.face = captionText.getFont();
        changed = true;
    }
    const unsigned total = uc ? uc->totalTime.cV() : 0;
    if (caret) {
        // Hidden in the first half of each 1000, shown in the second. At 1700 the remainder is
        // 700, so the caret shows, and the next update is asked for after 300, when it turns
        // hidden at 2000. Without a context the time counts as 0.
        const bool shown = total % 1000 >= 500;
        if (caret->visible.cV() != shown) {
            caret->visible = shown;
            changed = true;
        }
    }
    // An idle box is drawn again only when its caret blinks, and then only
    // its own rectangle; nothing else would wake the window for the next
    // blink, so it asks for the update then, and none before.
    if (changed)
        refreshArea();
    if (controller)
        controller->updateAfter(500 - total % 500);
}

// cursorPos alone is not enough: after scrolling, the same index can stand behind other characters
// of another width. The text is compared last, only when all the cheaper tests find no change.
bool textedit::caretMoved() const
{
    return !caretPlace.placed || pendingEnd || pendingHome || pendingDelete || pendingBackSpace || !pendingChars.empty()
        || caretPlace.cursor != cursorPos || caretPlace.marginLeft != margin.x
        || caretPlace.face != captionText.getFont() || caretPlace.text != textVisible;
}

void textedit::render(RENDERING::renderingContext* rc)
{
    panel::render(rc);
    if (!editMode) {
        renderText();
        return;
    }
    const font* f = captionText.getFont();
    if (!f || textRectHeight() < f->getPixelHeight() || textVisible.empty())
        return;
    // A copy, so that cutting the text for drawing cannot shorten the text being edited.
    std::string shown = textVisible;
    f->computeWidth(shown, textRectWidth(), font::CUT_END, std::string());
    const int rectX = static_cast<int>(absolutePosition.x + margin.x + contentOffset.x);
    const int rectY = static_cast<int>(absolutePosition.y + margin.w + contentOffset.y);
    // Centres the line in the height between the margins: a height of 18 and a font of 14 give 9 -
    // 7, so 2 below the top margin.
    const int y = textRectHeight() / 2 + rectY - f->getPixelHeight() / 2;
    painter().drawText(*f, shown, rectX, y, captionText.textColor.cV());
}

// --- descriptors ------------------------------------------------------------------

bool textedit::openAttrib(const IO::XML::xmlElement& e)
{
    panel::openAttrib(e);
    int v = 0;
    // Any number but 0 turns it on; without the attribute the field keeps its present value.
    if (queryDescriptorInt(e, "ACCEPT_ONLY_NUMBER", v))
        acceptOnlyNumber = v != 0;
    return true;
}

bool textedit::saveAttrib(IO::XML::xmlElement* e)
{
    panel::saveAttrib(e);
    e->setAttribute("ACCEPT_ONLY_NUMBER", acceptOnlyNumber.cV() ? 1 : 0);
    return true;
}

// --- factories --------------------------------------------------------------------

textedit* guiController::addTextedit(const std::string& id, GUI::window* win) { return create<textedit>(id, win); }
textedit* guiController::addTextedit(GUI::window* win) { return addTextedit(getUniqueId(), win); }
textedit* guiController::getTextedit(const std::string& id) { return getWidgetAs<textedit>(id, WC_TEXTEDIT); }
const textedit* guiController::getTextedit(const std::string& id) const
{
    return getWidgetAs<textedit>(id, WC_TEXTEDIT);
}

} // namespace VYR::GUI

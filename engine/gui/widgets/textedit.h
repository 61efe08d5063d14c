// The single-line text input: a panel whose caption is its text. A focus
// click starts editing (blinking caret, horizontal scrolling that keeps the
// caret in view, typing, a selection); focus out, Tab and Return write the
// text back into the caption, Escape restores the old caption, and both
// raise the caption-change event (35). The key and character handlers only
// record what to do; the next update pass carries it out, in the order End,
// Home, Delete, Backspace, then the typed characters.
//
// While editing the text is textBefore + textVisible + textAfter: the part
// scrolled out at the left, the part shown and the part scrolled out at the
// right. Characters are Windows-1252 bytes.
#pragma once

#include "engine/gui/panel.h"

#include <string>
#include <string_view>
#include <vector>

namespace VYR::GUI {

class textedit : public panel {
public:
    explicit textedit(SYSTEM::winBase* window);
    ~textedit() override;

    bool config() override;
    void onEnabledChange() override;
    void updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;
    void render(RENDERING::renderingContext* rc) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;

    bool isInEditMode() const { return editMode; }
    // Starts editing from code: a simulated click gives the box the focus.
    void showInEditMode();
    void setSelectionColor(const CORE::color& c);
    void selectAll();
    void deleteCharSelected();
    // The caption without leading and trailing blanks.
    void trimSpaces(bool notify);
    // The widget a Tab that ends the editing clicks; forgotten when it goes.
    void setTabNext(widget* w);
    void forget(widget* dead) override;
    widget* getTabNext() const { return tabNext; }

    // The text being edited, whole, and where the caret is in it.
    std::string getEditText() const { return textBefore + textVisible + textAfter; }
    const std::string& getTextBefore() const { return textBefore; }
    const std::string& getTextVisible() const { return textVisible; }
    const std::string& getTextAfter() const { return textAfter; }
    int getCursorPos() const { return cursorPos; }
    int getCursorAbsPos() const { return static_cast<int>(textBefore.size()) + cursorPos; }
    int getSelectionStart() const { return selectionStart; }
    int getSelectionLength() const { return selectionLength; }
    bool isSelectionShown() const;
    widget* getCaret() const { return caret; }
    widget* getSelectionBox() const { return selectionBox; }
    // Characters typed and not yet inserted.
    std::size_t getPendingCount() const { return pendingChars.size(); }

    virtual void onKeyDown(const SYSTEM::INPUT::inputEvent* e);
    virtual void onKeyUp(const SYSTEM::INPUT::inputEvent* e);
    virtual void onCharPress(const SYSTEM::INPUT::inputEvent* e);
    virtual void onFocusOnClickEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onFocusOnClickLeave(const SYSTEM::INPUT::inputEvent* e);
    virtual void onLeftDoubleClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onLeftClick(const SYSTEM::INPUT::inputEvent* e);
    void onDragStart(const SYSTEM::INPUT::inputEvent*) { selectAll(); }

    SYSTEM::field<bool> acceptOnlyNumber{false};
    SYSTEM::field<unsigned int> maxLength{2147483647u};
    SYSTEM::field<bool> editable{true};

protected:
    void passLeft_Visible();
    void passRight_Visible();
    void removeCharFromCursorPosAsBackSpace();
    void backSpace();
    void cancSpace();
    void insert();
    void moveCursorAtBegin();
    void homeSpace();
    void moveCursorAtEnd();
    void endSpace();
    // Carries out what is pending and returns the caret's x in pixels from
    // the text rectangle's left edge.
    int cursorPos2Pixel();
    void moveCursorTo(int n);
    void computeSelectionPos(unsigned a, unsigned b);

private:
    // Whether s is shown whole in the text rectangle.
    bool fits(const std::string& s) const;
    // The most characters of s, from its start or from its end, that the
    // text rectangle shows whole; measures none past the first that does
    // not fit.
    std::size_t fittingCount(std::string_view s, bool fromEnd) const;
    int textWidth(const std::string& s) const;
    int textRectWidth() const;
    int textRectHeight() const;
    void hideSelection();
    // Whether the caret may stand elsewhere than where the last update put
    // it: work pending, or the caret, the text shown, the margin or the
    // font changed since.
    bool caretMoved() const;
    std::size_t textLength() const { return textBefore.size() + textVisible.size() + textAfter.size(); }

    widget* tabNext = nullptr;
    widget* caret = nullptr;
    bool editMode = false;
    bool pendingBackSpace = false, pendingDelete = false, pendingHome = false, pendingEnd = false;
    bool shiftDown = false;
    std::vector<std::string> pendingChars;
    int cursorPos = 0;
    std::string textBefore, textVisible, textAfter, textSaved;
    widget* selectionBox = nullptr;
    int selectionStart = 0;
    int selectionLength = 0;
    // Where the last update put the caret, and what that place was
    // measured from.
    struct placement {
        bool placed = false;
        int cursor = 0;
        float x = 0;
        float marginLeft = 0;
        const font* face = nullptr;
        std::string text;
    } caretPlace;
};

} // namespace VYR::GUI

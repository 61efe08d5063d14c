// One piece of text drawn with a shared font of the window's font storage:
// a widget's caption, a run of a rich-text box, a label. It keeps the text,
// the rectangle the text must fit into, the alignment inside it, how an
// over-long text is shortened and the colour, and lays the text out again
// only when something changed. Descriptors store it as the "FONT_ISTANCE"
// element (spelt so in every shipped file).
#pragma once

#include "engine/core/color.h"
#include "engine/core/colorField.h"
#include "engine/core/fontStorage.h"
#include "engine/core/resourceInstance.h"
#include "engine/rendering/font.h"
#include "engine/math/point4.h"

#include <string>

namespace VYR::IO::XML {
class xmlElement;
class xmlNode;
} // namespace VYR::IO::XML

namespace VYR::RENDERING {
class renderingContext;
}

namespace VYR::RENDERING::INSTANCING {

class fontInstance
    : public CORE::resourceInstance<CORE::fontStorage, CORE::sharedResourceClient<SYSTEM::sharedPointer<GUI::font>>,
          SYSTEM::sharedPointer<GUI::font>> {
public:
    using base = CORE::resourceInstance<CORE::fontStorage, CORE::sharedResourceClient<SYSTEM::sharedPointer<GUI::font>>,
        SYSTEM::sharedPointer<GUI::font>>;

    explicit fontInstance(CORE::fontStorage* storage);
    // Copies every member and binds to the same font.
    fontInstance(const fontInstance& other);
    fontInstance& operator=(const fontInstance& other);
    ~fontInstance() override = default;
    void clone(fontInstance* target) const;

    // Each marks the text for layout. (caption): true. (caption, id): the
    // binding's result. (caption, face, size, bold, italic): binds to the
    // storage's font of that description, registered under a generated id
    // when new; false, nothing changed, when none can be made. (caption,
    // id, face, size, bold, italic): registers the font under id when the
    // storage has no such id, and binds to the id the storage answered (an
    // equal font may already be stored under another); false, nothing
    // changed, when no font can be made.
    bool setCaption(const std::string& text);
    bool setCaption(const std::string& text, const std::string& fontId);
    bool setCaption(const std::string& text, const std::string& face, int size, bool bold, bool italic);
    bool setCaption(
        const std::string& text, const std::string& fontId, const std::string& face, int size, bool bold, bool italic);

    // Marks the text for layout; false without a storage or a font of that id.
    bool connectToResourceStorage(const std::string& fontId) override;
    using base::connectToResourceStorage;

    // The bound font, or null.
    GUI::font* getFont() const;

    const std::string& getCaption() const { return caption; }
    // The text as drawn (shortened, with the append string) and the part of
    // the caption it leaves out; both as of the last layout.
    const std::string& getRenderCaption() const { return renderCaption; }
    const std::string& getCutCaption() const { return cutCaption; }
    const std::string& getAppendString() const { return appendString; }
    // x, y, width, height in window pixels.
    const MATH::point4<int>& getTextRect() const { return textRect; }
    GUI::font::TEXT_ALIGNMENT_HORIZONTAL getHorizontalAlign() const { return horizontalAlign; }
    GUI::font::TEXT_ALIGNMENT_VERTICAL getVerticalAlign() const { return verticalAlign; }
    GUI::font::TEXT_CUT_TYPE getCutTextType() const { return cutTextType; }
    int getTextWidth() const { return textWidth; }
    int getOffsetX() const { return offsetX; }
    int getOffsetY() const { return offsetY; }

    void setHorizontalAlign(GUI::font::TEXT_ALIGNMENT_HORIZONTAL a);
    void setVerticalAlign(GUI::font::TEXT_ALIGNMENT_VERTICAL a);
    void setCutTextType(GUI::font::TEXT_CUT_TYPE t);
    void setAppendString(const std::string& s);
    void setTextRect(int x, int y, int width, int height);
    void setTextRect(const MATH::point4<int>& r);

    void markDirty() { dirty = true; }
    bool isDirty() const { return dirty; }

    // Lays the text out when needed and draws it through the font at the
    // rectangle moved by (ox, oy). The context is not used.
    void render(renderingContext* context);
    void render(renderingContext* context, int ox, int oy);

    // The "FONT_ISTANCE" form; both true.
    bool openFromXML(const IO::XML::xmlElement& element);
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& name) const;

    // The colour the caption is drawn in; observable, so a widget's text
    // colour can follow or be followed.
    SYSTEM::field<CORE::color> textColor{CORE::color(0, 0, 0, 255)};

protected:
    fontInstance();
    // Fits and aligns the caption in the rectangle.
    void computeFontText();

    std::string caption;
    std::string renderCaption;
    std::string cutCaption;
    int textWidth = 0;
    MATH::point4<int> textRect{0, 0, 200, 32};
    GUI::font::TEXT_ALIGNMENT_HORIZONTAL horizontalAlign = GUI::font::ALIGN_HCENTER;
    GUI::font::TEXT_ALIGNMENT_VERTICAL verticalAlign = GUI::font::ALIGN_VCENTER;
    GUI::font::TEXT_CUT_TYPE cutTextType = GUI::font::CUT_END;
    std::string appendString = "...";
    int offsetX = 0;
    int offsetY = 0;
    bool dirty = true;
};

} // namespace VYR::RENDERING::INSTANCING

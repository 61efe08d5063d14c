// A widget's caption as it is drawn: the text, the font it is bound to by id
// in the window's font storage, the two alignments, the cut rule, the text
// rectangle and the text colour. It lays the text out again only when marked
// dirty. Descriptors store it as the "FONT_ISTANCE" element.
#pragma once

#include "engine/core/color.h"
#include "engine/core/fontStorage.h"
#include "engine/gui/font.h"
#include "engine/system/sharedPointer.h"

#include <string>

namespace VYR::IO::XML {
class xmlElement;
class xmlNode;
}

namespace VYR::GUI {

class guiPainter;

// The window's fonts: the rendering context's font storage.
using fontStorage = CORE::fontStorage;

class captionInstance {
public:
    explicit captionInstance(fontStorage* fonts) : fonts(fonts) {}

    // Binds to the font of that id (which need not exist yet).
    void connectToResourceStorage(const std::string& fontId);
    const std::string& getResourceId() const { return fontId; }
    // The bound font, or null when the storage has none of that id.
    font* getFont() const;

    void setCaption(const std::string& text);
    const std::string& getCaption() const { return caption; }
    // Adds a font of a generated id (or of fontId when the storage lacks it),
    // binds it and sets the caption; false, nothing changed, when the font
    // cannot be made. A font of that face, size and style already stored
    // under another id is reused, and the caption binds to that id.
    bool setCaption(const std::string& text, const std::string& fontName, int size, bool bold, bool italic);
    bool setCaption(const std::string& text, const std::string& fontId, const std::string& fontName, int size, bool bold,
                    bool italic);

    void markDirty() { dirty = true; }
    bool isDirty() const { return dirty; }

    // Lays out (when dirty) and draws at the rectangle moved by (dx, dy).
    void render(guiPainter& painter, int dx, int dy);

    font::TEXT_ALIGNMENT_HORIZONTAL horizontal = font::ALIGN_LEFT;
    font::TEXT_ALIGNMENT_VERTICAL vertical = font::ALIGN_TOP;
    font::TEXT_CUT_TYPE cutType = font::CUT_END;
    std::string append = "...";
    // Lower-left corner, width and height of the text box.
    int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    CORE::color textColor{0, 0, 0, 255};

    // The text as last laid out, and where it goes inside the box.
    const std::string& getShownText() const { return shown; }

    bool openFromXML(const IO::XML::xmlElement& element);
    bool saveToXML(IO::XML::xmlNode* parent) const;

private:
    // The id of the font to use for fontId (another when an equal font is
    // stored already); empty when none can be made.
    std::string addFont(const std::string& id, const std::string& fontName, int size, bool bold, bool italic);
    void layout();

    fontStorage* fonts;
    std::string fontId;
    std::string caption;
    std::string shown;
    int offsetX = 0, offsetY = 0;
    bool dirty = true;
};

} // namespace VYR::GUI

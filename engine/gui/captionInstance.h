// A widget's caption: a font instance of the window's font storage, drawn
// through the GUI painter inside the widget's text box. It starts centred
// both ways, as every font instance, in an empty box until the widget lays
// its text out; widgets that want another placement set their own.
#pragma once

#include "engine/rendering/font.h"
#include "engine/rendering/fontInstance.h"

#include <string>

namespace VYR::GUI {

class guiPainter;

// The window's fonts: the rendering context's font storage.
using fontStorage = CORE::fontStorage;

class captionInstance : public RENDERING::INSTANCING::fontInstance {
public:
    explicit captionInstance(fontStorage* fonts);

    // The text as last laid out.
    const std::string& getShownText() const { return getRenderCaption(); }

    // Lays out (when dirty) and draws at the text box moved by (dx, dy).
    void render(guiPainter& painter, int dx, int dy);
    using fontInstance::render;

    // The "FONT_ISTANCE" element.
    bool saveToXML(IO::XML::xmlNode* parent) const { return fontInstance::saveToXML(parent, "FONT_ISTANCE"); }
    using fontInstance::saveToXML;
};

} // namespace VYR::GUI

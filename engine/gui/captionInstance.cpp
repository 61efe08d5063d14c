#include "engine/gui/captionInstance.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/guiPainter.h"

namespace VYR::GUI {

void captionInstance::connectToResourceStorage(const std::string& id)
{
    fontId = id;
    dirty = true;
}

font* captionInstance::getFont() const
{
    if (!fonts || fontId.empty() || !fonts->isValid(fontId))
        return nullptr;
    const auto& server = fonts->getEntry(fontId);
    return server.get() ? server->getSharedResource().get() : nullptr;
}

void captionInstance::setCaption(const std::string& text)
{
    caption = text;
    dirty = true;
}

std::string captionInstance::addFont(const std::string& id, const std::string& fontName, int size, bool bold,
                                     bool italic)
{
    if (!fonts || id.empty())
        return {};
    return fonts->addFont(id, fontName, size, bold, italic);
}

bool captionInstance::setCaption(const std::string& text, const std::string& fontName, int size, bool bold,
                                 bool italic)
{
    if (!fonts)
        return false;
    const std::string id = fonts->addFont(fontName, size, bold, italic);
    if (id.empty())
        return false;
    connectToResourceStorage(id);
    setCaption(text);
    return true;
}

bool captionInstance::setCaption(const std::string& text, const std::string& id, const std::string& fontName,
                                 int size, bool bold, bool italic)
{
    if (!fonts)
        return false;
    std::string bound = id;
    if (!fonts->isValid(id) && (bound = addFont(id, fontName, size, bold, italic)).empty())
        return false;
    connectToResourceStorage(bound);
    setCaption(text);
    return true;
}

void captionInstance::layout()
{
    dirty = false;
    shown.clear();
    offsetX = offsetY = 0;
    font* f = getFont();
    if (!f)
        return;
    int width = 0;
    shown = f->computeText(caption, width, rectX, rectY, offsetX, offsetY, rectW, rectH, horizontal, vertical, cutType,
                           append);
}

void captionInstance::render(guiPainter& painter, int dx, int dy)
{
    if (dirty)
        layout();
    if (shown.empty())
        return;
    if (const font* f = getFont())
        painter.drawText(*f, shown, rectX + offsetX + dx, rectY + offsetY + dy, textColor);
}

bool captionInstance::openFromXML(const IO::XML::xmlElement& element)
{
    if (element.isAttribute("RESOURCE_ID"))
        connectToResourceStorage(element.getAttributeValue("RESOURCE_ID"));
    const std::string fontName = element.getAttributeValue("FONT_NAME");
    // A missing or non-integer size registers no font; style flags default
    // to plain.
    int size = 0, isBold = 0, isItalic = 0;
    if (!fontId.empty() && fonts && !fonts->isValid(fontId) && !fontName.empty() &&
        element.queryIntValue("FONT_SIZE", size) && size != 0) {
        if (!element.queryIntValue("FONT_BOLD", isBold))
            isBold = 0;
        if (!element.queryIntValue("FONT_ITALIC", isItalic))
            isItalic = 0;
        if (const std::string bound = addFont(fontId, fontName, size, isBold != 0, isItalic != 0); !bound.empty())
            connectToResourceStorage(bound);
    }
    caption = element.getAttributeValue("CAPTION");
    int v = 0;
    if (element.queryIntValue("HORIZONTAL_ALIGNMENT", v))
        horizontal = static_cast<font::TEXT_ALIGNMENT_HORIZONTAL>(v);
    if (element.queryIntValue("VERTICAL_ALIGNMENT", v))
        vertical = static_cast<font::TEXT_ALIGNMENT_VERTICAL>(v);
    if (element.queryIntValue("CUT_TYPE", v))
        cutType = static_cast<font::TEXT_CUT_TYPE>(v);
    append = element.getAttributeValue("APPEND");
    for (const SYSTEM::linker* l : element.getSlaves()) {
        const IO::XML::xmlNode* node = IO::XML::xmlNode::asNode(l);
        if (!node || node->getType() != IO::XML::XML_ELEMENT)
            continue;
        const auto& child = static_cast<const IO::XML::xmlElement&>(*node);
        if (child.getValue() == "TEXT_RECT") {
            child.queryIntValue("X", rectX);
            child.queryIntValue("Y", rectY);
            child.queryIntValue("Z", rectW);
            child.queryIntValue("W", rectH);
        } else if (child.getValue() == "COLOR") {
            textColor.openFromXML(child, "Red", "Green", "Blue", "Alpha");
        }
    }
    dirty = true;
    return true;
}

bool captionInstance::saveToXML(IO::XML::xmlNode* parent) const
{
    if (!parent)
        return false;
    IO::XML::xmlElement e("FONT_ISTANCE");
    e.setAttribute("RESOURCE_ID", fontId);
    if (const font* f = getFont()) {
        e.setAttribute("FONT_NAME", f->getFontName());
        e.setAttribute("FONT_SIZE", f->getFontSize());
        e.setAttribute("FONT_BOLD", f->isBold() ? 1 : 0);
        e.setAttribute("FONT_ITALIC", f->isItalic() ? 1 : 0);
    }
    e.setAttribute("CAPTION", caption);
    e.setAttribute("HORIZONTAL_ALIGNMENT", static_cast<int>(horizontal));
    e.setAttribute("VERTICAL_ALIGNMENT", static_cast<int>(vertical));
    e.setAttribute("CUT_TYPE", static_cast<int>(cutType));
    e.setAttribute("APPEND", append);
    IO::XML::xmlElement* out = e.connect(parent, true);
    if (!out)
        return false;
    IO::XML::xmlElement rect("TEXT_RECT");
    rect.setAttribute("X", rectX);
    rect.setAttribute("Y", rectY);
    rect.setAttribute("Z", rectW);
    rect.setAttribute("W", rectH);
    rect.connect(out, true);
    textColor.saveToXML(out, "COLOR", "Red", "Green", "Blue", "Alpha");
    return true;
}

} // namespace VYR::GUI

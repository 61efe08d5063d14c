/*
 * Binds a caption to a shared font from a font storage and keeps its laid-out form between frames.
 * Changes to the caption, the binding or the layout settings raise dirty, and the next render then
 * calls computeFontText, which stores the shown text, the part cut off and the offset inside the
 * text rectangle. Later renders reuse these until dirty is raised again. The resource id names the
 * bound font, and both cloning and loading from XML bind through it.
 */
#include "engine/rendering/fontInstance.h"

#include "engine/core/xmlElement.h"

#include <cstdio>

namespace VYR::RENDERING::INSTANCING {

fontInstance::fontInstance() : base(nullptr) { }

fontInstance::fontInstance(CORE::fontStorage* storage) : base(storage) { }

fontInstance::fontInstance(const fontInstance& other) : base(other) { other.clone(this); }

fontInstance& fontInstance::operator=(const fontInstance& other)
{
    if (this != &other) {
        base::operator=(other);
        other.clone(this);
    }
    return *this;
}

// Copies the settings together with the finished layout, then binds the target to the same font
// id. A null target or the object itself is ignored.
void fontInstance::clone(fontInstance* target) const
{
    if (!target || target == this)
        return;
    target->textColor = textColor;
    target->caption = caption;
    target->renderCaption = renderCaption;
    target->cutCaption = cutCaption;
    target->textWidth = textWidth;
    target->textRect = textRect;
    target->horizontalAlign = horizontalAlign;
    target->verticalAlign = verticalAlign;
    target->cutTextType = cutTextType;
    target->appendString = appendString;
    target->offsetX = offsetX;
    target->offsetY = offsetY;
    const bool wasDirty = dirty;
    if (!resourceId.empty())
        target->connectToResourceStorage(std::string(resourceId));
    // Connecting has raised the target's flag. The source's own state replaces it, because the
    // layout was copied too and a clean one need not be computed again.
    target->dirty = wasDirty;
}

bool fontInstance::connectToResourceStorage(const std::string& fontId)
{
    // Raised before any check, so even a failed or repeated binding causes a new layout at the
    // next render.
    dirty = true;
    if (!storagePointer)
        return false;
    // Binding again to the font already bound keeps the connection.
    if (fontId == resourceId && !isNull())
        return true;
    // The link to the former font is dropped first, so the instance does not go on following it
    // beside the new one.
    client.disconnectFromAllMaster();
    return base::connectToResourceStorage(fontId);
}

GUI::font* fontInstance::getFont() const { return getSharedResource().get(); }

bool fontInstance::setCaption(const std::string& text)
{
    caption = text;
    dirty = true;
    return true;
}

// The caption is stored even when the binding fails. The overloads that take a face description
// leave it unchanged when no font can be registered.
bool fontInstance::setCaption(const std::string& text, const std::string& fontId)
{
    setCaption(text);
    return connectToResourceStorage(fontId);
}

bool fontInstance::setCaption(const std::string& text, const std::string& face, int size, bool bold, bool italic)
{
    if (!storagePointer)
        return false;
    const std::string id = storagePointer->addFont(face, size, bold, italic);
    if (id.empty())
        return false;
    setCaption(text);
    return connectToResourceStorage(id);
}

bool fontInstance::setCaption(
    const std::string& text, const std::string& fontId, const std::string& face, int size, bool bold, bool italic)
{
    if (!storagePointer || fontId.empty())
        return false;
    std::string bound = fontId;
    // The description matters only when the storage does not know fontId; a font already
    // registered under that id is used as it is, even if its face or size differs. An empty id
    // from addFont means failure, otherwise the returned id is the one bound.
    if (!storagePointer->isValid(fontId) && (bound = storagePointer->addFont(fontId, face, size, bold, italic)).empty())
        return false;
    setCaption(text);
    return connectToResourceStorage(bound);
}

void fontInstance::setHorizontalAlign(GUI::font::TEXT_ALIGNMENT_HORIZONTAL a)
{
    horizontalAlign = a;
    dirty = true;
}

void fontInstance::setVerticalAlign(GUI::font::TEXT_ALIGNMENT_VERTICAL a)
{
    verticalAlign = a;
    dirty = true;
}

void fontInstance::setCutTextType(GUI::font::TEXT_CUT_TYPE t)
{
    cutTextType = t;
    dirty = true;
}

void fontInstance::setAppendString(const std::string& s)
{
    appendString = s;
    dirty = true;
}

void fontInstance::setTextRect(int x, int y, int width, int height)
{
    setTextRect(MATH::point4<int>(x, y, width, height));
}

// z and w hold the width and the height. An unchanged rectangle does not raise dirty, so setting
// it again each frame costs no new layout.
void fontInstance::setTextRect(const MATH::point4<int>& r)
{
    if (r.x != textRect.x || r.y != textRect.y || r.z != textRect.z || r.w != textRect.w)
        dirty = true;
    textRect = r;
}

void fontInstance::computeFontText()
{
    // Cleared before the early returns, so an empty caption or a missing font is not tried again
    // on each render. Setting a caption or binding a font raises it again.
    dirty = false;
    renderCaption.clear();
    cutCaption.clear();
    if (caption.empty())
        return;
    GUI::font* f = getFont();
    if (!f)
        return;
    // The result is copied, because the returned reference belongs to the shared font and the next
    // computeText on that font overwrites it, for example for another instance.
    renderCaption = f->computeText(caption, textWidth, textRect.x, textRect.y, offsetX, offsetY, textRect.z, textRect.w,
        horizontalAlign, verticalAlign, cutTextType, appendString);
    if (renderCaption == caption)
        return;
    // Nothing fits the rectangle, so the whole caption counts as cut off.
    if (renderCaption.empty()) {
        cutCaption = caption;
        return;
    }
    // The length without the append string is the number of caption characters still shown. "open
    // the door" shown as "open the..." gives 11 - 3 = 8 and cuts off " door"; cut at the start to
    // "... door" it gives 5 and cuts off "open the".
    const std::size_t shown
        = renderCaption.size() >= appendString.size() ? renderCaption.size() - appendString.size() : 0;
    const std::size_t kept = std::min(shown, caption.size());
    if (cutTextType == GUI::font::CUT_START || cutTextType == GUI::font::CUT_START_WORD)
        cutCaption = caption.substr(0, caption.size() - kept);
    else
        cutCaption = caption.substr(kept);
}

void fontInstance::render(renderingContext* context) { render(context, 0, 0); }

// ox and oy move the finished text without a new layout, so a caller can shift it each frame. The
// context is not used: drawing goes through the renderer that the font was made with.
void fontInstance::render(renderingContext*, int ox, int oy)
{
    if (dirty)
        computeFontText();
    GUI::font* f = getFont();
    if (!f || renderCaption.empty())
        return;
    const CORE::color& c = textColor.cV();
    f->fastRenderText(renderCaption, offsetX + textRect.x + ox, offsetY + textRect.y + oy, c.r, c.g, c.b, c.a);
}

bool fontInstance::openFromXML(const IO::XML::xmlElement& element)
{
    const std::string fontName = element.getAttributeValue("FONT_NAME");
    // A missing or non-integer size registers no font; the style flags
    // default to plain.
    int size = 0, isBold = 0, isItalic = 0;
    if (!element.queryIntValue("FONT_SIZE", size))
        size = 0;
    if (!element.queryIntValue("FONT_BOLD", isBold))
        isBold = 0;
    if (!element.queryIntValue("FONT_ITALIC", isItalic))
        isItalic = 0;
    // Stored before any binding, so the caption is kept even when the font cannot be bound.
    caption = element.getAttributeValue("CAPTION");
    if (element.isAttribute("RESOURCE_ID")) {
        const std::string& id = element.getAttributeValue("RESOURCE_ID");
        // An empty id, or one that can be neither found nor registered, unbinds the instance
        // instead of leaving it on its former font. An element without RESOURCE_ID keeps the
        // present binding.
        if (id.empty() || !setCaption(caption, id, fontName, size, isBold != 0, isItalic != 0)) {
            if (!id.empty() && storagePointer && storagePointer->isValid(id))
                connectToResourceStorage(id);
            else
                disconnectToResourceStorage();
        }
    }
    // A number naming no alignment or cut type leaves the value as it was.
    int v = 0;
    if (element.queryIntValue("HORIZONTAL_ALIGNMENT", v) && v >= GUI::font::ALIGN_LEFT && v <= GUI::font::ALIGN_RIGHT)
        horizontalAlign = static_cast<GUI::font::TEXT_ALIGNMENT_HORIZONTAL>(v);
    if (element.queryIntValue("VERTICAL_ALIGNMENT", v) && v >= GUI::font::ALIGN_TOP && v <= GUI::font::ALIGN_BOTTOM)
        verticalAlign = static_cast<GUI::font::TEXT_ALIGNMENT_VERTICAL>(v);
    if (element.queryIntValue("CUT_TYPE", v) && v >= GUI::font::CUT_START && v <= GUI::font::CUT_END_WORD)
        cutTextType = static_cast<GUI::font::TEXT_CUT_TYPE>(v);
    appendString = element.getAttributeValue("APPEND");
    for (const SYSTEM::linker* l : element.getSlaves()) {
        const IO::XML::xmlNode* node = IO::XML::xmlNode::asNode(l);
        if (!node || node->getType() != IO::XML::XML_ELEMENT)
            continue;
        // The type check above makes this cast valid; other kinds of nodes have been skipped.
        const auto& child = static_cast<const IO::XML::xmlElement&>(*node);
        if (child.getValue() == "TEXT_RECT") {
            // Reals, truncated.
            double d = 0;
            // A coordinate that cannot be read keeps its former value, so a partial TEXT_RECT
            // changes just those it gives. 32.9 becomes 32 and -1.5 becomes -1.
            if (child.queryDoubleValue("X", d))
                textRect.x = static_cast<int>(d);
            if (child.queryDoubleValue("Y", d))
                textRect.y = static_cast<int>(d);
            if (child.queryDoubleValue("Z", d))
                textRect.z = static_cast<int>(d);
            if (child.queryDoubleValue("W", d))
                textRect.w = static_cast<int>(d);
        } else if (child.getValue() == "COLOR") {
            textColor.V().openFromXML(child, "Red", "Green", "Blue", "Alpha"); // slaves not told
        }
    }
    // The members were written directly, without their setters, so the flag is raised once here
    // for all of them.
    dirty = true;
    return true;
}

bool fontInstance::saveToXML(IO::XML::xmlNode* parent, const std::string& name) const
{
    if (!parent)
        return false;
    IO::XML::xmlElement e(name);
    e.setAttribute("RESOURCE_ID", resourceId);
    // The description goes beside the id, so that openFromXML can register the font in a storage
    // that does not know the id. Without a bound font these attributes are left out.
    if (const GUI::font* f = getFont()) {
        e.setAttribute("FONT_NAME", f->getFontName());
        e.setAttribute("FONT_SIZE", f->getFontSize());
        e.setAttribute("FONT_BOLD", f->isBold() ? 1 : 0);
        e.setAttribute("FONT_ITALIC", f->isItalic() ? 1 : 0);
    }
    e.setAttribute("CAPTION", caption);
    e.setAttribute("HORIZONTAL_ALIGNMENT", static_cast<int>(horizontalAlign));
    e.setAttribute("VERTICAL_ALIGNMENT", static_cast<int>(verticalAlign));
    e.setAttribute("CUT_TYPE", static_cast<int>(cutTextType));
    e.setAttribute("APPEND", appendString);
    // TEXT_RECT and COLOR are attached below the element that connect returns, not to the local e,
    // so a failed connect ends the save here.
    IO::XML::xmlElement* out = e.connect(parent, true);
    if (!out)
        return false;
    // Reals with six decimals ("32.000000"), as descriptors write points.
    const auto real = [](int v) {
        // The longest int, -2147483648, takes 18 characters with its decimals, so 32 bytes always
        // suffice.
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
        return std::string(text);
    };
    IO::XML::xmlElement rect("TEXT_RECT");
    rect.setAttribute("X", real(textRect.x));
    rect.setAttribute("Y", real(textRect.y));
    rect.setAttribute("Z", real(textRect.z));
    rect.setAttribute("W", real(textRect.w));
    rect.connect(out, true);
    textColor.cV().saveToXML(out, "COLOR", "Red", "Green", "Blue", "Alpha");
    return true;
}

} // namespace VYR::RENDERING::INSTANCING

/*
 * Draws a widget as one quad showing a bound texture, a skin cell or plain colour. Setters record
 * the state and mark what is stale; the adjust methods clear those flags and rewrite the quad's
 * positions, coordinates or colours. The first render caches a placeholder quad and marks the
 * three parts dirty, so changes made earlier still reach it.
 */
#include "engine/gui/widgets/picturebox.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/guiController.h"

namespace VYR::GUI {

picturebox::picturebox(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_PICTUREBOX;
    margin = point4f(0, 0, 0, 0);
    minSize = point3f(2, 2, 0);
}

picturebox::~picturebox() { painter().discardQuad(quad); }

bool picturebox::config()
{
    setColorNormal(CORE::color(colorNormal));
    setColorHighlighted(CORE::color(colorHighlighted));
    setColorDisabled(CORE::color(colorDisabled));
    setColorDown(CORE::color(colorDown));
    return true;
}

// Leaves picture.enabled alone: a box whose texture unit was switched off stays untextured until
// setPictureEnabled, showTexture or openAttrib turns it on.
bool picturebox::setPicture(const std::string& textureId)
{
    picture.id = textureId;
    refreshWindow();
    return painter().hasTexture(textureId);
}

void picturebox::clearPicture()
{
    picture.id.clear();
    refreshWindow();
}

// With useTexture off, render neither pushes nor pops a texture, so the quad samples whatever is
// already bound.
void picturebox::showSkinCell(float u, float v)
{
    useSkinCell = true;
    useTexture = false;
    adjustUV(u, v);
}

void picturebox::showTexture(const std::string& textureId)
{
    useSkinCell = false;
    useTexture = true;
    picture.enabled = true;
    setPicture(textureId);
    // The whole texture again.
    flags.setFlag(UV_DIRTY);
}

void picturebox::autosize()
{
    int w = 0, h = 0;
    if (!picture.id.empty() && painter().getTextureSize(picture.id, w, h))
        setSize(static_cast<float>(w), static_cast<float>(h));
}

void picturebox::render(RENDERING::renderingContext* rc)
{
    guiPainter& p = painter();
    if (needGeometry) {
        // One attempt: a back end that refuses the quad never draws it.
        needGeometry = false;
        quad.place(0, 0, 4, 4, 0);
        quad.map(0, 0, 1, 1);
        quad.paint(CORE::color(255, 255, 255, 255), false);
        // A refusal ends this call before widget::render and the delegate; later calls skip this
        // block and run both.
        if (!p.cacheQuad(quad))
            return;
        // The real positions, coordinates and colours come from the dirty steps.
        flags.setFlag(VERTEX_DIRTY | UV_DIRTY | COLOR_DIRTY);
    }
    widget::render(rc);
    if (quad.cached) {
        // Without a picture the texture state still goes on, switching the
        // unit off: the quad shows its colour, not the skin below.
        if (useTexture)
            p.pushTexture(picture.enabled ? picture.id : std::string(), picture.applyMode);
        p.drawQuad(quad, this);
        if (useTexture)
            p.popState(guiPainter::CHANNEL_TEXTURE0);
    }
    // Runs even when no quad is cached, and after the pop, so the picture's texture state is no
    // longer pushed.
    if (drawDelegate)
        drawDelegate->invoke();
}

void picturebox::_adjustVertex()
{
    flags.clearFlag(VERTEX_DIRTY);
    quad.place(absolutePosition.x + contentOffset.x, absolutePosition.y + contentOffset.y, size.x, size.y,
        painter().getRenderType() == 1 ? 0.5f : 0.0f);
    refreshWindow();
}

bool picturebox::_adjustUV()
{
    flags.clearFlag(UV_DIRTY);
    // Cells are addressed in units of a 256 x 256 skin: skinCell (144, 0) maps to u 0.5625 to
    // 0.625 and v 0 to 0.0625.
    if (useSkinCell)
        quad.map(skinCell.x / 256, skinCell.y / 256, (skinCell.x + 16) / 256, (skinCell.y + 16) / 256);
    else
        quad.map(0, 0, 1, 1);
    refreshWindow();
    return quad.cached;
}

bool picturebox::adjustColor(const CORE::color& c)
{
    // COLOR_DIRTY stays set here, so the colour is still pending once the quad exists.
    if (!quad.cached)
        return false;
    flags.clearFlag(COLOR_DIRTY);
    quad.paint(c, painter().getRenderType() != 0);
    refreshWindow();
    return true;
}

// A texture the storage does not hold does not fail the load, since setPicture's result is not
// used.
bool picturebox::openAttrib(const IO::XML::xmlElement& e)
{
    widget::openAttrib(e);
    const std::string& textureId = e.getAttributeValue("ICON_TEXTURE");
    if (textureId.empty()) {
        clearPicture();
        picture.enabled = false;
    } else {
        setPicture(textureId);
        picture.enabled = true;
    }
    return true;
}

bool picturebox::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    // The enabled state is not written; openAttrib derives it from whether the id is empty.
    e->setAttribute("ICON_TEXTURE", picture.id);
    return true;
}

// --- factories --------------------------------------------------------------------

picturebox* guiController::addPicturebox(const std::string& id, GUI::window* win)
{
    return create<picturebox>(id, win);
}
picturebox* guiController::addPicturebox(GUI::window* win) { return addPicturebox(getUniqueId(), win); }
picturebox* guiController::getPicturebox(const std::string& id) { return getWidgetAs<picturebox>(id, WC_PICTUREBOX); }
const picturebox* guiController::getPicturebox(const std::string& id) const
{
    return getWidgetAs<picturebox>(id, WC_PICTUREBOX);
}

} // namespace VYR::GUI

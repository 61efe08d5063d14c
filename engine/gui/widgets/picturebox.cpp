#include "engine/gui/widgets/picturebox.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/guiController.h"

namespace VYR::GUI {

picturebox::picturebox(SYSTEM::winBase* window)
    : widget(window)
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

bool picturebox::setPicture(const std::string& textureId)
{
    pictureId = textureId;
    refreshWindow();
    return painter().hasTexture(textureId);
}

void picturebox::clearPicture()
{
    pictureId.clear();
    refreshWindow();
}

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
    pictureEnabled = true;
    setPicture(textureId);
    // The whole texture again.
    flags.setFlag(UV_DIRTY);
}

void picturebox::autosize()
{
    int w = 0, h = 0;
    if (!pictureId.empty() && painter().getTextureSize(pictureId, w, h))
        setSize(static_cast<float>(w), static_cast<float>(h));
}

void picturebox::render(RENDERING::renderingContext* rc)
{
    guiPainter& p = painter();
    if (needGeometry) {
        // One attempt: a back end that refuses the quad never draws it.
        needGeometry = false;
        const float xy[8] = {0, 0, 4, 0, 0, 4, 4, 4};
        const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        for (int i = 0; i < 8; ++i) {
            quad.positions[i] = xy[i];
            quad.texCoords[i] = uv[i];
        }
        for (std::uint8_t& byte : quad.colors)
            byte = 255;
        quad.dirty = gridGeometry::ALL;
        if (!p.cacheQuad(quad))
            return;
        // The real positions, coordinates and colours come from the dirty steps.
        flags.setFlag(VERTEX_DIRTY | UV_DIRTY | COLOR_DIRTY);
    }
    widget::render(rc);
    if (quad.cached) {
        const bool textured = useTexture && pictureEnabled && !pictureId.empty();
        if (textured)
            p.pushTexture(pictureId, applyMode);
        p.drawQuad(quad, this);
        if (textured)
            p.popState(guiPainter::CHANNEL_TEXTURE0);
    }
    if (drawDelegate)
        drawDelegate->invoke();
}

void picturebox::_adjustVertex()
{
    flags.clearFlag(VERTEX_DIRTY);
    const float x0 = absolutePosition.x + contentOffset.x, y0 = absolutePosition.y + contentOffset.y;
    const float d = painter().getRenderType() == 1 ? 0.5f : 0.0f;
    const float w = size.x, h = size.y;
    const float xy[8] = {x0 - d, y0 - d, x0 + w - d, y0 - d, x0 - d, y0 + h - d, x0 + w - d, y0 + h - d};
    for (int i = 0; i < 8; ++i)
        quad.positions[i] = xy[i];
    quad.dirty |= gridGeometry::POSITION;
    refreshWindow();
}

bool picturebox::_adjustUV()
{
    flags.clearFlag(UV_DIRTY);
    float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    if (useSkinCell) {
        const float u0 = skinCell.x / 256, v0 = skinCell.y / 256;
        const float u1 = (skinCell.x + 16) / 256, v1 = (skinCell.y + 16) / 256;
        const float cell[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
        for (int i = 0; i < 8; ++i)
            uv[i] = cell[i];
    }
    for (int i = 0; i < 8; ++i)
        quad.texCoords[i] = uv[i];
    quad.dirty |= gridGeometry::TEXCOORD;
    refreshWindow();
    return quad.cached;
}

bool picturebox::adjustColor(const CORE::color& c)
{
    if (!quad.cached)
        return false;
    flags.clearFlag(COLOR_DIRTY);
    const bool bgr = painter().getRenderType() != 0;
    for (int i = 0; i < quadGeometry::VERTICES; ++i) {
        quad.colors[i * 4] = bgr ? c.b : c.r;
        quad.colors[i * 4 + 1] = c.g;
        quad.colors[i * 4 + 2] = bgr ? c.r : c.b;
        quad.colors[i * 4 + 3] = c.a;
    }
    quad.dirty |= gridGeometry::COLOR;
    refreshWindow();
    return true;
}

bool picturebox::openAttrib(const IO::XML::xmlElement& e)
{
    widget::openAttrib(e);
    const std::string& textureId = e.getAttributeValue("ICON_TEXTURE");
    if (textureId.empty()) {
        clearPicture();
        pictureEnabled = false;
    } else {
        setPicture(textureId);
        pictureEnabled = true;
    }
    return true;
}

bool picturebox::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    e->setAttribute("ICON_TEXTURE", pictureId);
    return true;
}

// --- factories --------------------------------------------------------------------

picturebox* guiController::addPicturebox(const std::string& id, GUI::window* win)
{
    return create<picturebox>(id, win);
}
picturebox* guiController::addPicturebox(GUI::window* win) { return addPicturebox(getUniqueId(), win); }
picturebox* guiController::getPicturebox(const std::string& id)
{
    return static_cast<picturebox*>(getWidgetOfClass(id, WC_PICTUREBOX));
}

} // namespace VYR::GUI

/*
 * Draws panels, labels and separators. A panel is a nine-slice grid: rendering fills it and hands
 * it to the painter while its configuration is dirty, and _adjustVertex later rewrites only the
 * positions. Separators reuse that grid with another skin cell and one axis locked at 16 pixels,
 * chosen by orientation. Labels draw no grid here and add their text after the base rendering.
 */
#include "engine/gui/panel.h"

#include "engine/gui/guiController.h"

namespace VYR::GUI {

panel::panel(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_PANEL;
    size = point3f(200, 100, 1);
    flags.setFlag(CONFIG_DIRTY);
    setjustColor(WCC_PANEL);
}

panel::~panel() = default;

bool panel::config()
{
    setShadow(getShadow());
    return true;
}

// Offsets step in 16s, the cell size adjustConfig uses, so 192 is cell 12 of the first row. An
// unknown style leaves u and v unwritten; test the result before using them.
bool panel::shadowCell(int shadowStyle, float& u, float& v)
{
    switch (shadowStyle) {
    case 0:
        u = 16, v = 0;
        return true;
    case 1:
        u = 0, v = 0;
        return true;
    case 2:
        u = 32, v = 0;
        return true;
    case 3:
        u = 192, v = 0;
        return true;
    default:
        return false;
    }
}

void panel::adjustShadow()
{
    if (flags.isNotFlagSet(SHADOW_ALLOWED))
        return;
    float u = 0, v = 0;
    if (shadowCell(shadow, u, v))
        adjustUV(u, v);
    refreshWindow();
}

void panel::adjustConfig(RENDERING::renderingContext*)
{
    if (flags.isNotFlagSet(CONFIG_DIRTY))
        return;
    // Cleared before the painter is asked, so a refused grid is not offered again until the flag
    // is set anew.
    flags.clearFlag(CONFIG_DIRTY);
    // Cuts at 4 and 12 leave 4-unit borders around an 8-unit middle. Column 1 gives position 4 /
    // 16 - 0.5 = -0.25 and texture coordinate 4 / 256.
    static const float steps[4] = {0, 4, 12, 16};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int i = (r * 4 + c) * 2;
            grid.positions[i] = steps[c] / 16 - 0.5f;
            grid.positions[i + 1] = steps[r] / 16 - 0.5f;
            grid.texCoords[i] = steps[c] / 256;
            grid.texCoords[i + 1] = steps[r] / 256;
        }
    for (std::uint8_t& byte : grid.colors)
        byte = 255;
    grid.dirty = gridGeometry::ALL;
    painter().cacheGrid(grid);
}

void panel::_adjustVertex()
{
    flags.clearFlag(VERTEX_DIRTY);
    const float x0 = absolutePosition.x + contentOffset.x, y0 = absolutePosition.y + contentOffset.y;
    const float w = size.x, h = size.y;
    // The border stays 4 pixels wide at any size and only the middle stretches: x0 = 10 and w =
    // 200 give 10, 14, 206, 210.
    const float cols[4] = {x0, x0 + 4, x0 + w - 4, x0 + w};
    const float rows[4] = {y0, y0 + 4, y0 + h - 4, y0 + h};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            grid.positions[(r * 4 + c) * 2] = cols[c];
            grid.positions[(r * 4 + c) * 2 + 1] = rows[r];
        }
    grid.dirty |= gridGeometry::POSITION;
}

void panel::render(RENDERING::renderingContext* rc)
{
    // Comes first because it overwrites the grid's positions; run later, it could wipe out pixel
    // positions already computed.
    adjustConfig(rc);
    widget::render(rc);
    // Geometry the back end refused is not drawn: it holds no real positions.
    if (grid.cached)
        painter().drawGrid(grid, this);
}

void panel::setSkinAsTextEdit()
{
    setjustColor(WCC_INPUT_AREA);
    adjustUV(96, 0);
    refresh();
}

// --- label --------------------------------------------------------------------

label::label(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_LABEL;
    margin = point4f(0, 0, 0, 0);
    captionText.connectToResourceStorage("ID_FONT1");
    widget::setCaption(std::string("label"), true);
    widget::setRect2D(0, 0, 100, 24);
    setjustColor(WCC_CUSTOM_WIDGET);
}

label::~label() = default;

bool label::config()
{
    // The temporary copy keeps the argument from aliasing the label's own caption while that is
    // being set.
    setCaptionAutosize(std::string(getCaption()), true);
    invalidate();
    return true;
}

void label::render(RENDERING::renderingContext* rc)
{
    widget::render(rc);
    renderText();
}

// --- separator ------------------------------------------------------------------

separator::separator(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_SEPARATOR;
    colorClass = WCC_SEPARATOR;
    setjustColor(WCC_SEPARATOR);
    flags.setFlag(FIXED_WIDTH);
    flags.setFlag(FIXED_HEIGHT);
    // Makes adjustShadow return early, so a shadow style cannot replace the skin cell picked by
    // setOrientation.
    flags.clearFlag(SHADOW_ALLOWED);
    size = point3f(100, 16, 1);
}

separator::~separator() = default;

bool separator::config()
{
    setShadow(getShadow());
    // Configuring makes the separator horizontal, so a vertical orientation has to be set after
    // this.
    setOrientation(WO_HORIZONTAL);
    return true;
}

// The flags change before the setters run, since setWidth and setHeight read them. Turning a 100
// by 16 separator vertical locks the width at 16 and keeps the height of 16, so the caller must
// then set the length.
void separator::setOrientation(WIDGET_ORIENTATION o)
{
    panel::setOrientation(o);
    if (o == WO_HORIZONTAL) {
        adjustUV(64, 32);
        flags.clearFlag(FIXED_WIDTH);
        flags.setFlag(FIXED_HEIGHT);
        minSize = point3f(16, 16, 0);
        maxSize = point3f(65536, 16, 0);
        setHeight(16);
    } else {
        adjustUV(80, 32);
        flags.setFlag(FIXED_WIDTH);
        flags.clearFlag(FIXED_HEIGHT);
        minSize = point3f(16, 16, 0);
        maxSize = point3f(16, 65536, 0);
        setWidth(16);
    }
    if (size.x < minSize.x)
        setWidth(minSize.x);
    else if (size.x > maxSize.x)
        setWidth(maxSize.x);
    if (size.y < minSize.y)
        setHeight(minSize.y);
    else if (size.y > maxSize.y)
        setHeight(maxSize.y);
}

void separator::setWidth(float w)
{
    size.x = flags.isFlagSet(FIXED_WIDTH) ? 16 : w;
    sizePositionChanged();
}

void separator::setHeight(float h)
{
    size.y = flags.isFlagSet(FIXED_HEIGHT) ? 16 : h;
    sizePositionChanged();
}

void separator::setSize(float w, float h)
{
    setWidth(flags.isFlagSet(FIXED_WIDTH) ? 16 : w);
    setHeight(flags.isFlagSet(FIXED_HEIGHT) ? 16 : h);
    sizePositionChanged();
}

void separator::setRect2D(float x, float y, float w, float h)
{
    // Stored before setSize, whose change notification then covers the new position too.
    position = point3f(x, y, 0);
    setSize(w, h);
}

} // namespace VYR::GUI

/*
 * Lays a caption out if it is dirty, then passes the resulting text to the painter at the box
 * corner plus both offsets; empty text or a missing font draws nothing.
 */
#include "engine/gui/captionInstance.h"

#include "engine/gui/guiPainter.h"

namespace VYR::GUI {

captionInstance::captionInstance(fontStorage* fonts) : fontInstance(fonts) { textRect = MATH::point4<int>(0, 0, 0, 0); }

void captionInstance::render(guiPainter& painter, int dx, int dy)
{
    if (dirty)
        computeFontText();
    if (renderCaption.empty())
        return;
    if (const font* f = getFont())
        painter.drawText(*f, renderCaption, textRect.x + offsetX + dx, textRect.y + offsetY + dy, textColor.cV());
}

} // namespace VYR::GUI

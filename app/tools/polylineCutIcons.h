// The icons of the polyline cut and object-position tools ("RES_POLYLINE_DEL",
// "RES_TRANSFORM_RESET", "RES_VIEWS_ONE", ...), packed as "polylineCutRes.zip".
#pragma once

#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/windows/winBase.h"

// Loads the pack into the texture storage of window's rendering context,
// which the main window's GUI shares; false without a context or the pack.
inline bool loadPolylineCutIcons(VYR::SYSTEM::winBase& window)
{
    VYR::RENDERING::renderingContext* context = window.getRenderingContext();
    return context && context->getTextureStorage()
        && context->getTextureStorage()->loadTextureResourceFromResourceFileZip(
            "polylineCutRes.zip", "zip", "polylineCutRes.arc");
}

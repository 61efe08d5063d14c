/*
 * Copies a rectangle of the back buffer into the caller's memory, which stays untouched on
 * failure.
 */
#include "engine/core/FCBackBufferCapture.h"

#include <cstring>
#include <vector>

#include "platform/gl/context.h"

bool FCBackBufferCapture::readPixels(const FCRect& rect, uint8_t* bottomUpRows)
{
    std::vector<std::uint8_t> pixels;
    if (!plat::gl::readBackBuffer(rect.left, rect.top, rect.width(), rect.height(), pixels))
        return false;
    // Checked before the copy, whose length comes from pixels and not from rect.
    if (pixels.size() != FCObjImage::strideFor(rect.width(), 24) * size_t(rect.height()))
        return false;
    std::memcpy(bottomUpRows, pixels.data(), pixels.size());
    return true;
}

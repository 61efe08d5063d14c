// The capture source of snapshots: the back buffer of the current OpenGL
// context, read as a 24-bit picture's memory. The window layer makes its
// context current and draws the frame (without swapping) before the capture.
// Main thread only.
#pragma once

#include "engine/core/FCObjImage.h"

class FCBackBufferCapture : public FCCaptureSource {
public:
    // The contexts are RGBA 8888: 24 colour bits.
    int colorBits() const override { return 24; }
    // rect.left and rect.top are the GL window coordinates of the
    // rectangle's lower-left corner (origin at the bottom left).
    bool readPixels(const FCRect& rect, uint8_t* bottomUpRows) override;
};

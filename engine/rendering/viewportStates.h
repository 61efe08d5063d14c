// The viewport (channel 75) and scissor rectangle (channel 76) as render
// states. Each keeps the rectangle its user asked for and the effective one
// sent to the renderer, worked out each time the state is pushed with
// application: the viewport can become a centred 16:9 band, and both can be
// cut to the rectangle in force so that a nested one never leaves its
// parent's. Pixels, origin at the lower left of the target.
#pragma once

#include "engine/math/point4.h"
#include "engine/rendering/renderstate.h"
#include "engine/system/field.h"

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::RENDERING::RENDERSTATE {

class renderStateStack;

class viewportstate : public renderstate {
public:
    // 0: the effective rectangle is the requested one; any other value: the
    // requested width and a height of width·9/16, centred vertically.
    enum VIEWPORT_TYPE : int { VIEWPORT_FREE = 0, VIEWPORT_16_9 = 1 };

    viewportstate();
    viewportstate(int x, int y, int width, int height, bool clipToCurrent, VIEWPORT_TYPE viewportType);
    viewportstate(const viewportstate& other);
    viewportstate& operator=(const viewportstate& other);
    // Requested and effective rectangles both take the values.
    void set(int x, int y, int width, int height, bool clipToCurrent, VIEWPORT_TYPE viewportType);
    void clone(viewportstate* target) const;
    void render(renderingContext* context) override;

    // 0 to 3 the requested x, y, width, height; 4 to 7 the effective ones.
    SYSTEM::field<int>& operator[](int index);
    const SYSTEM::field<int>& operator[](int index) const;
    // computedWidth / computedHeight.
    float getAspectRatio() const;

    SYSTEM::field<int> x;
    SYSTEM::field<int> y;
    SYSTEM::field<int> width;
    SYSTEM::field<int> height;
    SYSTEM::field<int> computedX;
    SYSTEM::field<int> computedY;
    SYSTEM::field<int> computedWidth;
    SYSTEM::field<int> computedHeight;
    SYSTEM::field<bool> clipToCurrent;
    VIEWPORT_TYPE viewportType = VIEWPORT_FREE;

private:
    friend class renderStateStack;
    // Works out the effective rectangle; false when it is not to be sent
    // (it starts beyond the right or top edge of the one in force).
    bool computeSize(renderer* render);
};

class scissorstate : public renderstate {
public:
    scissorstate();
    // Note the fifth argument: enabled here, clipToCurrent for a viewport.
    scissorstate(int x, int y, int width, int height, bool enabled, bool clipToCurrent);
    scissorstate(const scissorstate& other);
    scissorstate& operator=(const scissorstate& other);
    void set(int x, int y, int width, int height, bool enabled, bool clipToCurrent);
    void clone(scissorstate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<int>& operator[](int index);
    const SYSTEM::field<int>& operator[](int index) const;
    // The requested rectangle.
    void toPoint4i(MATH::point4<int>& out) const;

    SYSTEM::field<int> x;
    SYSTEM::field<int> y;
    SYSTEM::field<int> width;
    SYSTEM::field<int> height;
    SYSTEM::field<int> computedX;
    SYSTEM::field<int> computedY;
    SYSTEM::field<int> computedWidth;
    SYSTEM::field<int> computedHeight;
    SYSTEM::field<bool> clipToCurrent;
    SYSTEM::field<bool> enabled;

private:
    friend class renderStateStack;
    // Works out the effective rectangle; false for a negative width or
    // height (then clamped to 0) or one starting beyond the current one.
    bool computeSize(renderer* render);
};

} // namespace VYR::RENDERING::RENDERSTATE

// The render states that need no lighting or rectangle logic: alpha test,
// blending, face culling, colour writes, the depth buffer, the polygon fill
// mode, the point size, fog and one user clip plane. The classes only store
// values; the renderer applies them. Enumeration values outside their
// ranges are stored unchanged and the renderer skips them.
#pragma once

#include "engine/core/colorField.h"
#include "engine/rendering/renderstate.h"
#include "engine/system/field.h"

namespace VYR::RENDERING::RENDERSTATE {

// Alpha test, channel 0.
class alphastate : public renderstate {
public:
    enum ALPHA_FUNC : int {
        NEVER = 0,
        LESS = 1,
        EQUAL = 2,
        LEQUAL = 3,
        GREATER = 4,
        NOTEQUAL = 5,
        GEQUAL = 6,
        ALWAYS = 7
    };

    alphastate() = default;
    alphastate(bool enabled, ALPHA_FUNC alphaFunc, float alphaRef);
    void set(bool enabled, ALPHA_FUNC alphaFunc, float alphaRef);
    void clone(alphastate* target) const;
    void render(renderingContext* context) override;

    bool enabled = false;
    ALPHA_FUNC alphaFunc = ALWAYS;
    float alphaRef = 0.0f; // 0 to 1
};

// Blending, channel 1.
class blendstate : public renderstate {
public:
    enum SRC_BLEND : int {
        SRC_ZERO = 0,
        SRC_ONE,
        SRC_DST_COLOR,
        SRC_ONE_MINUS_DST_COLOR,
        SRC_SRC_ALPHA,
        SRC_ONE_MINUS_SRC_ALPHA,
        SRC_DST_ALPHA,
        SRC_ONE_MINUS_DST_ALPHA,
        SRC_SRC_ALPHA_SATURATE
    };
    enum DST_BLEND : int {
        DST_ZERO = 0,
        DST_ONE,
        DST_SRC_COLOR,
        DST_ONE_MINUS_SRC_COLOR,
        DST_SRC_ALPHA,
        DST_ONE_MINUS_SRC_ALPHA,
        DST_DST_ALPHA,
        DST_ONE_MINUS_DST_ALPHA
    };

    blendstate() = default;
    blendstate(bool enabled, SRC_BLEND srcBlend, DST_BLEND dstBlend);
    void set(bool enabled, SRC_BLEND srcBlend, DST_BLEND dstBlend);
    void clone(blendstate* target) const;
    void render(renderingContext* context) override;

    bool enabled = false;
    SRC_BLEND srcBlend = SRC_SRC_ALPHA;
    DST_BLEND dstBlend = DST_ONE_MINUS_SRC_ALPHA;
};

// Face culling, channel 2. The culled faces are always the back faces.
class cullstate : public renderstate {
public:
    enum FRONT_FACE_MODE : int { CCW = 0, CW = 1 };

    cullstate();
    cullstate(bool enabled, FRONT_FACE_MODE frontFace);
    void set(bool enabled, FRONT_FACE_MODE frontFace);
    void clone(cullstate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> enabled;
    FRONT_FACE_MODE frontFace = CCW;
};

// Colour writes (all four channels together), channel 73.
class colorbufferstate : public renderstate {
public:
    colorbufferstate();
    explicit colorbufferstate(bool colorWrite);
    void set(bool colorWrite);
    void clone(colorbufferstate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> colorWrite;
};

// Depth test, writes and range, channel 74. With clearOnApply every
// application first clears the depth buffer to 1.
class zbufferstate : public renderstate {
public:
    enum DEPTH_FUNC : int {
        NEVER = 0,
        LESS = 1,
        LEQUAL = 2,
        EQUAL = 3,
        GREATER = 4,
        NOTEQUAL = 5,
        GEQUAL = 6,
        ALWAYS = 7
    };

    zbufferstate();
    // Keeps the range 0 to 1.
    zbufferstate(bool enabled, DEPTH_FUNC depthFunc, bool depthWrite, bool clearOnApply);
    // Leaves depthNear and depthFar as they are.
    void set(bool enabled, DEPTH_FUNC depthFunc, bool depthWrite, bool clearOnApply);
    void clone(zbufferstate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> enabled;
    DEPTH_FUNC depthFunc = LEQUAL;
    SYSTEM::field<bool> depthWrite;
    SYSTEM::field<bool> clearOnApply;
    SYSTEM::field<float> depthNear;
    SYSTEM::field<float> depthFar;
};

// Polygon fill mode, channel 77. The renderer also narrows the depth range
// for lines and points, so outlines pass the depth test over their faces.
class wireframestate : public renderstate {
public:
    enum FILL_MODE : int { FILLED = 0, LINES = 1, POINTS = 2 };

    wireframestate() = default;
    explicit wireframestate(FILL_MODE fillMode);
    void set(FILL_MODE fillMode);
    void clone(wireframestate* target) const;
    void render(renderingContext* context) override;

    FILL_MODE fillMode = FILLED;
};

// Point diameter in pixels, channel 36.
class pointSizestate : public renderstate {
public:
    pointSizestate();
    explicit pointSizestate(float pointSize);
    void set(float pointSize);
    void clone(pointSizestate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<float> pointSize;
};

// Fog, channel 4.
class fogState : public renderstate {
public:
    enum FOG_TYPE : int { FASTEST = 0, NICEST = 1 };
    enum FOG_MODE : int { LINEAR = 0, EXP = 1, EXP2 = 2 };

    fogState();
    // Density comes before start and end; fields passed here give their
    // current values.
    fogState(bool enabled, FOG_TYPE fogType, FOG_MODE fogMode, const CORE::color& fogColor, float density, float start,
        float end);
    void set(bool enabled, FOG_TYPE fogType, FOG_MODE fogMode, const CORE::color& fogColor, float density, float start,
        float end);
    void clone(fogState* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> enabled;
    FOG_TYPE fogType = FASTEST;
    FOG_MODE fogMode = LINEAR;
    CORE::color fogColor;
    SYSTEM::field<float> fogStart;
    SYSTEM::field<float> fogEnd;
    SYSTEM::field<float> fogDensity;
};

// One user clip plane, channel 180 + plane: points where a·x + b·y + c·z + d
// is negative are clipped.
class clipPlanestate : public renderstate {
public:
    enum CLIP_PLANE : int { PLANE0 = 0, PLANE1, PLANE2, PLANE3, PLANE4, PLANE5 };

    clipPlanestate();
    clipPlanestate(bool enabled, CLIP_PLANE plane, float a, float b, float c, float d);
    void set(bool enabled, CLIP_PLANE plane, float a, float b, float c, float d);
    void clone(clipPlanestate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> enabled;
    CLIP_PLANE plane = PLANE0;
    SYSTEM::field<float> a;
    SYSTEM::field<float> b;
    SYSTEM::field<float> c;
    SYSTEM::field<float> d;
};

} // namespace VYR::RENDERING::RENDERSTATE

// The two instance nodes that are render states. A texture instance binds a
// texture to one texture unit with the unit's texture matrix, wrap modes and
// texture environment (channel 40 + unit). A render-target instance selects
// where its subtree is drawn (the window, or a render target on a texture),
// how that target is cleared first, and carries the viewport and scissor
// states that travel with it (channel 79).
//
// Both bind their resource by id in the window's storages. An unbound
// texture instance (no storage, an id the storage does not hold, or an entry
// since erased) switches texturing off on its unit; a render-target instance
// with a non-zero target and no render target neither begins nor clears
// anything.
#pragma once

#include "engine/core/colorField.h"
#include "engine/core/resourceInstance.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/renderstate.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/field.h"

#include <string>

namespace VYR::CORE {
class renderTargetStorage;
}

namespace VYR::RENDERING {
class renderTarget;
class renderTargetOnTexture;
} // namespace VYR::RENDERING

namespace VYR::RENDERING::INSTANCING {

using textureResourceInstance = CORE::resourceInstance<CORE::textureStorage,
    CORE::sharedResourceClient<SYSTEM::sharedPointer<TEXTURE::texture>>, SYSTEM::sharedPointer<TEXTURE::texture>>;

class textureInstance : public RENDERSTATE::renderstate, public textureResourceInstance {
public:
    using TEXTURE_ACTIVE = int; // the unit, 0 to 32
    enum APPLY_MODE : int { REPLACE = 0, DECAL = 1, MODULATE = 2, BLEND = 3, ADD = 4, COMBINE = 5 };
    enum WRAP_MODE : int { CLAMP = 0, REPEAT = 1, CLAMP_TO_BORDER = 2, CLAMP_TO_EDGE = 3 };
    enum COMBINE_FUNC : int {
        CF_REPLACE = 0,
        CF_MODULATE,
        CF_ADD,
        CF_ADD_SIGNED,
        CF_SUBTRACT,
        CF_INTERPOLATE,
        CF_DOT3_RGB,
        CF_DOT3_RGBA
    };
    enum COMBINE_SRC : int { SRC_TEXTURE = 0, SRC_PRIMARY_COLOR = 1, SRC_CONSTANT = 2, SRC_PREVIOUS = 3 };
    enum COMBINE_OP : int { OP_SRC_COLOR = 0, OP_ONE_MINUS_SRC_COLOR, OP_SRC_ALPHA, OP_ONE_MINUS_SRC_ALPHA };
    enum COMBINE_SCALE : int { SCALE_1 = 0, SCALE_2 = 1, SCALE_4 = 2 };

    // storage: the one whose ids it binds (borrowed, may be null).
    explicit textureInstance(CORE::textureStorage* storage);
    // The copy has the same settings and id and is not connected until it
    // connects itself (as every resource instance).
    textureInstance(const textureInstance& other);
    textureInstance& operator=(const textureInstance& other);
    ~textureInstance() override;

    // Stores every value and binds to the texture id (an id the storage does
    // not hold leaves the instance unbound; not reported).
    void set(bool enabled, int unit, const std::string& id, APPLY_MODE applyMode, WRAP_MODE wrapS, WRAP_MODE wrapT,
        const CORE::color& envColor, COMBINE_FUNC combineRgb, COMBINE_FUNC combineAlpha, COMBINE_SRC rgb0,
        COMBINE_SRC rgb1, COMBINE_SRC rgb2, COMBINE_SRC alpha0, COMBINE_SRC alpha1, COMBINE_SRC alpha2,
        COMBINE_OP opRgb0, COMBINE_OP opRgb1, COMBINE_OP opRgb2, COMBINE_OP opAlpha0, COMBINE_OP opAlpha1,
        COMBINE_OP opAlpha2, COMBINE_SCALE scaleRgb, COMBINE_SCALE scaleAlpha);
    // The settings into target; target keeps its binding and children.
    void clone(textureInstance* target) const;
    // Pushes on channel 40 + unit; a unit above 32 renders only the children.
    void render(renderingContext* context) override;

    // The bound texture, null when unbound.
    virtual TEXTURE::texture* getTexture() const;
    // Builds the bound texture's GPU copy when it has none.
    void cacheResource();

    transformState textureTransform;
    bool enabled = false;
    TEXTURE_ACTIVE unit = 0;
    WRAP_MODE wrapS = CLAMP;
    WRAP_MODE wrapT = CLAMP;
    APPLY_MODE applyMode = REPLACE;
    CORE::color envColor{0, 0, 0, 0};
    COMBINE_FUNC combineRgb = CF_REPLACE;
    COMBINE_FUNC combineAlpha = CF_REPLACE;
    COMBINE_SRC sourceRgb[3] = {SRC_TEXTURE, SRC_TEXTURE, SRC_TEXTURE};
    COMBINE_SRC sourceAlpha[3] = {SRC_TEXTURE, SRC_TEXTURE, SRC_TEXTURE};
    COMBINE_OP operandRgb[3] = {OP_SRC_COLOR, OP_SRC_COLOR, OP_SRC_COLOR};
    COMBINE_OP operandAlpha[3] = {OP_SRC_COLOR, OP_SRC_COLOR, OP_SRC_COLOR};
    COMBINE_SCALE scaleRgb = SCALE_1;
    COMBINE_SCALE scaleAlpha = SCALE_1;

private:
    friend class RENDERSTATE::renderStateStack;
    textureInstance();
};

using renderTargetResourceInstance = CORE::resourceInstance<CORE::renderTargetStorage,
    CORE::sharedResourceClient<SYSTEM::sharedPointer<renderTarget>>, SYSTEM::sharedPointer<renderTarget>>;

class renderTargetInstance : public RENDERSTATE::renderstate, public renderTargetResourceInstance {
public:
    // 0: the window's frame buffer; any other value: the bound render target.
    using RENDER_TARGET_TYPE = int;

    // Bound to no storage: it can only draw into the window.
    renderTargetInstance();
    explicit renderTargetInstance(CORE::renderTargetStorage* storage);
    // The copy has the same values and id and is not connected until it
    // connects itself (as every resource instance).
    renderTargetInstance(const renderTargetInstance& other);
    renderTargetInstance& operator=(const renderTargetInstance& other);
    ~renderTargetInstance() override;

    // The rectangle comes as x, width, y, height. Every value goes through
    // its field, so the linked viewport and scissor follow at once. Binds to
    // the render-target id (an id the storage does not hold leaves the
    // instance unbound; not reported).
    void set(RENDER_TARGET_TYPE type, const std::string& id, int x, int width, int y, int height,
        const CORE::color& clearColor, float clearDepth, int clearStencil, bool clearColorBuffer, bool clearDepthBuffer,
        bool clearStencilBuffer, bool depthWrite, bool colorWrite);
    RENDER_TARGET_TYPE getTarget() const { return target; }
    // Field values (notifying target's fields) and the target type; target
    // keeps its binding, viewport and scissor.
    void clone(renderTargetInstance* target) const;
    void render(renderingContext* context) override;

    // The bound render target, null when unbound.
    virtual renderTargetOnTexture* getRenderTarget() const;
    // For a non-zero target: builds the bound target's GPU copy when it has
    // none, and tells whether there is a target to draw into (always true for
    // the window).
    bool prepareTarget();

    SYSTEM::field<CORE::color> clearColor;
    SYSTEM::field<float> clearDepth;
    SYSTEM::field<int> clearStencil;
    SYSTEM::field<bool> depthWrite;
    SYSTEM::field<bool> colorWrite;
    SYSTEM::field<int> x;
    SYSTEM::field<int> y;
    SYSTEM::field<int> width;
    SYSTEM::field<int> height;
    SYSTEM::field<bool> clearColorBuffer;
    SYSTEM::field<bool> clearDepthBuffer;
    SYSTEM::field<bool> clearStencilBuffer;
    RENDER_TARGET_TYPE target = 0;
    RENDERSTATE::viewportstate viewport;
    RENDERSTATE::scissorstate scissor;

private:
    void setDefaults();
    void linkRectangle();
};

} // namespace VYR::RENDERING::INSTANCING

/*
 * Holds, copies and draws two kinds of render-state node, one for a texture unit and one for a
 * render target. Both take their settings through set, which ends by connecting to the stored
 * resource, and both draw by handing a channel number to renderOnChannel. The copy operations copy
 * the two bases first and then use clone for the settings. The render target's rectangle lives in
 * four fields that its viewport and scissor are linked to, so those links must exist before values
 * are written through the fields.
 */
#include "engine/rendering/textureInstance.h"

#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/renderTarget.h"

namespace VYR::RENDERING::INSTANCING {

// ---- textureInstance ----------------------------------------------------------------
textureInstance::textureInstance() = default;

textureInstance::textureInstance(CORE::textureStorage* s) : textureResourceInstance(s) { }

// The bases copy their own state, then clone writes this class's settings over the member
// defaults. Clone deals only with settings, so whatever the bases hold, such as the resource id,
// has to come from their copy constructors. A new setting must be added to clone, or copies
// silently keep its default.
textureInstance::textureInstance(const textureInstance& other) : renderstate(other), textureResourceInstance(other)
{
    other.clone(this);
}

textureInstance& textureInstance::operator=(const textureInstance& other)
{
    // Self-assignment skips everything, so neither base has to cope with being assigned from
    // itself.
    if (this != &other) {
        renderstate::operator=(other);
        textureResourceInstance::operator=(other);
        other.clone(this);
    }
    return *this;
}

textureInstance::~textureInstance() = default;

void textureInstance::set(bool e, int u, const std::string& id, APPLY_MODE mode, WRAP_MODE s, WRAP_MODE t,
    const CORE::color& colour, COMBINE_FUNC rgb, COMBINE_FUNC alpha, COMBINE_SRC rgb0, COMBINE_SRC rgb1,
    COMBINE_SRC rgb2, COMBINE_SRC alpha0, COMBINE_SRC alpha1, COMBINE_SRC alpha2, COMBINE_OP opRgb0, COMBINE_OP opRgb1,
    COMBINE_OP opRgb2, COMBINE_OP opAlpha0, COMBINE_OP opAlpha1, COMBINE_OP opAlpha2, COMBINE_SCALE sRgb,
    COMBINE_SCALE sAlpha)
{
    enabled = e;
    unit = u;
    applyMode = mode;
    wrapS = s;
    wrapT = t;
    envColor = colour;
    combineRgb = rgb;
    combineAlpha = alpha;
    sourceRgb[0] = rgb0;
    sourceRgb[1] = rgb1;
    sourceRgb[2] = rgb2;
    sourceAlpha[0] = alpha0;
    sourceAlpha[1] = alpha1;
    sourceAlpha[2] = alpha2;
    operandRgb[0] = opRgb0;
    operandRgb[1] = opRgb1;
    operandRgb[2] = opRgb2;
    operandAlpha[0] = opAlpha0;
    operandAlpha[1] = opAlpha1;
    operandAlpha[2] = opAlpha2;
    scaleRgb = sRgb;
    scaleAlpha = sAlpha;
    // Connecting comes last and its outcome is not checked, so the settings above are stored even
    // when the id finds no texture.
    connectToResourceStorage(id);
}

void textureInstance::clone(textureInstance* t) const
{
    t->textureTransform.world() = textureTransform.world().cV();
    // The matrix values are copied in either case; initWorldMatrix is called on the target only
    // when the source's own matrix was initialised.
    if (textureTransform.isInitWorld())
        t->textureTransform.initWorldMatrix(textureTransform.world().cV());
    t->enabled = enabled;
    t->unit = unit;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->applyMode = applyMode;
    t->envColor = envColor;
    t->combineRgb = combineRgb;
    t->combineAlpha = combineAlpha;
    for (int i = 0; i < 3; ++i) {
        t->sourceRgb[i] = sourceRgb[i];
        t->sourceAlpha[i] = sourceAlpha[i];
        t->operandRgb[i] = operandRgb[i];
        t->operandAlpha[i] = operandAlpha[i];
    }
    t->scaleRgb = scaleRgb;
    t->scaleAlpha = scaleAlpha;
}

void textureInstance::render(renderingContext* context)
{
    // Units 0 to 32 map to consecutive channels, so unit 3 gives RS_TEXTURE0 + 3. Both ends are
    // checked because unit is a plain int: -1 or 33 gives channel -1 instead of running into a
    // neighbouring state's channel.
    renderOnChannel(context, unit >= 0 && unit <= 32 ? RS_TEXTURE0 + unit : -1);
}

TEXTURE::texture* textureInstance::getTexture() const { return getSharedResource().get(); }

// Asks the virtual getTexture, so a subclass that supplies another texture gets that one cached.
// Does nothing when unbound or already cached, so it can be called repeatedly.
void textureInstance::cacheResource()
{
    TEXTURE::texture* texture = getTexture();
    if (texture && !texture->isCached())
        texture->cache();
}

// ---- renderTargetInstance -----------------------------------------------------------
renderTargetInstance::renderTargetInstance()
{
    // Defaults must come before linkRectangle, which copies the current rectangle into the
    // viewport and scissor.
    setDefaults();
    linkRectangle();
}

renderTargetInstance::renderTargetInstance(CORE::renderTargetStorage* s) : renderTargetResourceInstance(s)
{
    setDefaults();
    linkRectangle();
}

// The new object links its viewport and scissor to its own fields before clone runs, so the copied
// rectangle reaches them through those links and not through the source's fields. The two states
// are cloned last, because clone leaves them out.
renderTargetInstance::renderTargetInstance(const renderTargetInstance& other)
    : renderstate(other)
    , renderTargetResourceInstance(other)
{
    setDefaults();
    linkRectangle();
    other.clone(this);
    other.viewport.clone(&viewport);
    other.scissor.clone(&scissor);
}

renderTargetInstance& renderTargetInstance::operator=(const renderTargetInstance& other)
{
    if (this != &other) {
        renderstate::operator=(other);
        renderTargetResourceInstance::operator=(other);
        // No relinking is needed here: every constructor has already linked this object's
        // rectangle.
        other.clone(this);
        other.viewport.clone(&viewport);
        other.scissor.clone(&scissor);
    }
    return *this;
}

renderTargetInstance::~renderTargetInstance() = default;

// Leaves target alone, which starts at 0 from its member initialiser. The clear flags start off,
// so a clear has to be asked for through set or the fields.
void renderTargetInstance::setDefaults()
{
    clearColor = CORE::color(150, 150, 150, 0);
    clearDepth = 1.0f;
    clearStencil = 0;
    depthWrite = true;
    colorWrite = true;
    x = 0;
    y = 0;
    width = 320;
    height = 300;
    clearColorBuffer = false;
    clearDepthBuffer = false;
    clearStencilBuffer = false;
}

void renderTargetInstance::linkRectangle()
{
    // The requested rectangles of both states read through these fields.
    SYSTEM::field<int>* own[4] = {&x, &y, &width, &height};
    // Slots 0 to 3 are linked to x, y, width and height; slots 4 to 7 receive plain copies of the
    // same values. On a default-constructed instance, i = 2 links slot 2 to width and puts 320 in
    // slot 6.
    for (int i = 0; i < 4; ++i) {
        viewport[i].connect(own[i], true);
        scissor[i].connect(own[i], true);
        viewport[i + 4] = static_cast<int>(*own[i]);
        scissor[i + 4] = static_cast<int>(*own[i]);
    }
    scissor.enabled = true;
}

void renderTargetInstance::set(RENDER_TARGET_TYPE type, const std::string& id, int px, int w, int py, int h,
    const CORE::color& colour, float depth, int stencil, bool clearColourBuffer, bool clearDepthBuf,
    bool clearStencilBuf, bool writeDepth, bool writeColour)
{
    target = type;
    x = px;
    width = w;
    y = py;
    height = h;
    clearColor = colour;
    clearDepth = depth;
    clearStencil = stencil;
    clearColorBuffer = clearColourBuffer;
    clearDepthBuffer = clearDepthBuf;
    clearStencilBuffer = clearStencilBuf;
    depthWrite = writeDepth;
    colorWrite = writeColour;
    connectToResourceStorage(id);
}

void renderTargetInstance::clone(renderTargetInstance* t) const
{
    // Plain values are read out of the source fields first, so each assignment gives the target's
    // field a value rather than another field.
    t->clearColor = clearColor.cV();
    t->clearDepth = static_cast<float>(clearDepth);
    t->clearStencil = static_cast<int>(clearStencil);
    t->depthWrite = static_cast<bool>(depthWrite);
    t->colorWrite = static_cast<bool>(colorWrite);
    t->x = static_cast<int>(x);
    t->y = static_cast<int>(y);
    t->width = static_cast<int>(width);
    t->height = static_cast<int>(height);
    t->clearColorBuffer = static_cast<bool>(clearColorBuffer);
    t->clearDepthBuffer = static_cast<bool>(clearDepthBuffer);
    t->clearStencilBuffer = static_cast<bool>(clearStencilBuffer);
    t->target = target;
}

void renderTargetInstance::render(renderingContext* context) { renderOnChannel(context, RS_RENDER_TARGET); }

renderTargetOnTexture* renderTargetInstance::getRenderTarget() const
{
    // A bound render target of another kind fails the cast and gives null, just as an unbound
    // instance does.
    return dynamic_cast<renderTargetOnTexture*>(getSharedResource().get());
}

bool renderTargetInstance::prepareTarget()
{
    if (target == 0)
        return true;
    renderTargetOnTexture* bound = getRenderTarget();
    if (!bound)
        return false;
    if (!bound->isCached())
        bound->cache();
    // Asks again after cache(), so a build that did not succeed is reported as no target to draw
    // into.
    return bound->isCached();
}

} // namespace VYR::RENDERING::INSTANCING

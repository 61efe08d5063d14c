/*
 * Draws widget geometry and text through the renderer of a rendering context, and keeps the render
 * state this needs on that context's stack. pushSkin opens a pass: it saves the camera and world
 * matrices and pushes viewport, depth, lighting, culling and texture. popState on the texture
 * channel closes it, with clips, canvases and pictures nested in between. Geometry must be cached
 * before it is drawn, and drawBuffers then uploads just the components marked dirty. The stack
 * borrows the state objects, so each must stay alive at one address until it is popped.
 */
#include "engine/gui/rendererPainter.h"

#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/font.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace VYR::GUI {

namespace RS = RENDERING::RENDERSTATE;
using RENDERING::vertexDeclaration;
using matrix4f = MATH::matrix4<float>;

namespace {

// Grids, quads and the one vertex declaration share this layout, which is what lets drawBuffers
// serve both kinds of geometry.
constexpr int gridMask = vertexDeclaration::VC_POS2F | vertexDeclaration::VC_COL4B | vertexDeclaration::VC_TC02F;
// A built-in texture: when the storage has it, the built-ins are loaded.
constexpr const char* builtInProbe = "GUI_XP_SKIN";

} // namespace

// Everything the painter pushes by address lives here or is owned from here, so this object must
// not move or go away while any of it is on the stack.
struct rendererPainter::states {
    // The skin on unit 0, modulated by the vertex colours and repeated; it
    // binds by id again at every pass.
    explicit states(CORE::textureStorage* storage) : skin(storage) { }
    RENDERING::INSTANCING::textureInstance skin;
    RS::alphastate alpha{false, RS::alphastate::GEQUAL, 0.2f};
    // Ordinary transparency: a source alpha of 0.25 gives a quarter of the new colour and three
    // quarters of what was there.
    RS::blendstate blend{true, RS::blendstate::SRC_SRC_ALPHA, RS::blendstate::DST_ONE_MINUS_SRC_ALPHA};
    RS::zbufferstate noDepth{false, RS::zbufferstate::LEQUAL, false, false};
    RS::lightingstate unlit{false, false};
    RS::cullstate noCull{false, RS::cullstate::CCW};
    // Still needed after pushSkin has pushed it: popCanvas sets it again when drawing returns to
    // the window.
    RS::viewportstate viewport;
    // What each open pass pushed, so that its end pops exactly that.
    // A pushed picture texture has an entry false here, so that popping the
    // texture channel ends no pass.
    std::vector<bool> passPushed;
    // One entry for each pushTexture, freed by popState. Held by pointer so that the address the
    // stack knows survives growth of the vector.
    std::vector<std::unique_ptr<RENDERING::INSTANCING::textureInstance>> pictures;
    // There is room for one pass only: a second pushSkin before the first pass has ended would
    // overwrite the scene's matrices with the pixel projection.
    matrix4f savedProjection, savedView, savedWorld;
    // The clip rectangles in force, each already cut to the one below, and
    // their states (the stack borrows them).
    std::vector<clipRect> clips;
    // Held by pointer for the same reason as the pictures: the vector may reallocate while the
    // stack still refers to a state.
    std::vector<std::unique_ptr<RS::scissorstate>> scissors;
    // Runs parallel to clips and scissors; the three grow, shrink and swap together. False marks a
    // clip that never reached the stack, so popScissor leaves the stack alone for it.
    std::vector<bool> scissorPushed;
    // GUI pixels minus this are pixels of the target drawn into; the window's
    // offset for the frame buffer.
    bool inTarget = false;
    int originX = 0, originY = 0;
    // The render targets canvases draw into, by id.
    std::map<std::string, std::unique_ptr<RENDERING::INSTANCING::renderTargetInstance>> targets;
    vertexDeclaration declaration{gridMask};
    RENDERING::indexBuffer indices;
    // Set once the shared index buffer exists, at the first successful draw. The destructor reads
    // it to know whether there is a buffer to hand over.
    bool indicesCached = false;
    RENDERING::indexBuffer quadIndices;
    bool quadIndicesCached = false;
};

// What a canvas pushed, and what a transformed one put aside until its pop:
// the clip stack, the clip origin and the matrices of the target below.
struct rendererPainter::canvasFrame {
    // Tells popCanvas what to undo: SCREEN pushed a clip only, TARGET also switched the render
    // target, matrices and clip lists, NOTHING changed no state at all.
    enum KIND { SCREEN, TARGET, NOTHING } kind = SCREEN;
    std::vector<clipRect> clips;
    std::vector<std::unique_ptr<RS::scissorstate>> scissors;
    std::vector<bool> scissorPushed;
    bool inTarget = false;
    int originX = 0, originY = 0;
    matrix4f projection, view, world;
};

// What the handle of a quadGeometry points at. cacheQuad gives it away as a raw pointer and
// discardQuad deletes it, so a cached quad has to pass through discardQuad.
struct rendererPainter::quadBuffers {
    RENDERING::vertexBuffer vertices{gridMask};
};

// The same for the handle of a gridGeometry, between cacheGrid and discardGrid. The handle is cast
// back without a check, so it must never hold the other type.
struct rendererPainter::gridBuffers {
    RENDERING::vertexBuffer vertices{gridMask};
};

// A context with a texture storage lends it to the painter; without a context or a storage the
// painter makes one of its own.
rendererPainter::rendererPainter(RENDERING::renderingContext* context)
    : context(context)
    , ownTextures(context && context->getTextureStorage() ? nullptr : std::make_unique<CORE::textureStorage>(nullptr))
{
    // Made in the body and not in the initialiser list: getTextures reads ownTextures and
    // builtInsTried, which are declared after s and so are initialised later than it.
    s = std::make_unique<states>(&getTextures());
}

// Hands over the two shared index buffers only. Vertex buffers belong to the grids and quads and
// leave through discardGrid and discardQuad.
rendererPainter::~rendererPainter()
{
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r)
        return;
    // The names go on the renderer's discard lists: the context need not be
    // current (or exist any more) here. Fonts hand over their own lists.
    if (s->indicesCached)
        r->addIndexBufferToDiscardList(&s->indices);
    if (s->quadIndicesCached)
        r->addIndexBufferToDiscardList(&s->quadIndices);
}

CORE::textureStorage& rendererPainter::getTextures()
{
    // A null context is never dereferenced here, since the constructor made ownTextures in that
    // case.
    CORE::textureStorage& textures = ownTextures ? *ownTextures : *context->getTextureStorage();
    // Windows get the built-ins when they are created; a context made
    // otherwise gets them here.
    if (!builtInsTried) {
        // Set before the attempt, so a load that fails is not tried again at every call.
        builtInsTried = true;
        if (!textures.isValid(builtInProbe))
            textures.loadDefaultTexture();
    }
    return textures;
}

// ---- the pass ---------------------------------------------------------------------

void rendererPainter::pushSkin(const std::string& textureId, bool enabled)
{
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    if (!r || !stack) {
        s->passPushed.push_back(false);
        return;
    }
    getTextures();
    using TI = RENDERING::INSTANCING::textureInstance;
    // An empty id counts as disabled, whatever the caller asked for.
    s->skin.set(enabled && !textureId.empty(), 0, textureId, TI::MODULATE, TI::REPEAT, TI::REPEAT,
        CORE::color(0, 0, 0, 0), TI::CF_MODULATE, TI::CF_MODULATE, TI::SRC_TEXTURE, TI::SRC_PREVIOUS, TI::SRC_CONSTANT,
        TI::SRC_TEXTURE, TI::SRC_PREVIOUS, TI::SRC_CONSTANT, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_ALPHA,
        TI::OP_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::SCALE_1, TI::SCALE_1);

    // Window pixels, origin at the lower left of the drawing area.
    const int width = std::max(1, context->width.cV()), height = std::max(1, context->height.cV());
    // The matrices are not on the state stack, so they are read here, before the pixel projection
    // replaces them, and put back by popState.
    s->savedProjection = r->getCurrentCameraState().proj().cV();
    s->savedView = r->getCurrentCameraState().view().cV();
    s->savedWorld = r->getCurrentTransformState().world().cV();
    matrix4f pixels = matrix4f::IDENTITY();
    // Maps a pixel x to x * 2 / width - 1, and y likewise. With a width of 800, x = 0 gives -1,
    // 400 gives 0 and 800 gives 1; y grows upwards.
    pixels.m[0] = 2.0f / static_cast<float>(width);
    pixels.m[5] = 2.0f / static_cast<float>(height);
    pixels.m[12] = -1.0f;
    pixels.m[13] = -1.0f;
    r->setCameraState(pixels, matrix4f::IDENTITY());
    r->setTransformState(matrix4f::IDENTITY());
    // The viewport carries the drawing area's offset in the window, so widget coordinates start at
    // 0 in the pass itself.
    s->viewport.set(context->x.cV(), context->y.cV(), width, height, false, RS::viewportstate::VIEWPORT_FREE);

    // popState undoes these one by one, so a state added here needs its pop there. The texture is
    // the one whose pop ends the pass.
    stack->pushState(RS::renderstate::RS_VIEWPORT, &s->viewport, true);
    stack->pushState(RS::renderstate::RS_ZBUFFER, &s->noDepth, true);
    stack->pushState(RS::renderstate::RS_LIGHTING, &s->unlit, true);
    stack->pushState(RS::renderstate::RS_CULL, &s->noCull, true);
    stack->pushState(CHANNEL_TEXTURE0, &s->skin, true);
    s->passPushed.push_back(true);
}

void rendererPainter::pushAlpha()
{
    if (RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr)
        stack->pushState(CHANNEL_ALPHA, &s->alpha, true);
}

void rendererPainter::pushBlend()
{
    if (RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr)
        stack->pushState(CHANNEL_BLEND, &s->blend, true);
}

// Pops one entry of the channel. For the texture channel, passPushed tells a picture from the
// skin: after pushSkin and pushTexture it holds true, false, so the first pop drops the picture
// and the second ends the pass and restores the scene.
void rendererPainter::popState(int channel)
{
    RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    if (!stack)
        return;
    stack->popState(channel, true);
    if (channel != CHANNEL_TEXTURE0 || s->passPushed.empty())
        return;
    const bool pushed = s->passPushed.back();
    s->passPushed.pop_back();
    // The picture is freed only now, after the stack has let go of its address.
    if (!pushed) {
        if (!s->pictures.empty())
            s->pictures.pop_back();
        return;
    }
    stack->popState(RS::renderstate::RS_CULL, true);
    stack->popState(RS::renderstate::RS_LIGHTING, true);
    stack->popState(RS::renderstate::RS_ZBUFFER, true);
    stack->popState(RS::renderstate::RS_VIEWPORT, true);
    // An entry of true was recorded only when pushSkin had a renderer, so no null check is needed.
    RENDERING::renderer* r = context->getRenderer();
    r->setCameraState(s->savedProjection, s->savedView);
    r->setTransformState(s->savedWorld);
}

// ---- clipping --------------------------------------------------------------------

bool rendererPainter::pushScissor(const clipRect& rect)
{
    // Each call adds one clip, even an empty one or one the stack did not take, so popScissor must
    // follow whatever this returns.
    clipRect cut = rect;
    if (!s->clips.empty()) {
        const clipRect& o = s->clips.back();
        const float x0 = std::max(o.x, rect.x), y0 = std::max(o.y, rect.y);
        const float x1 = std::min(o.x + o.width, rect.x + rect.width);
        const float y1 = std::min(o.y + o.height, rect.y + rect.height);
        // Within {0, 0, 100, 100}, a rect {80, 50, 40, 20} is cut to {80, 50, 20, 20}. Rectangles
        // that do not meet would give a negative size, which is held at zero so that nested clips
        // stay empty too.
        cut = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    s->clips.push_back(cut);
    // Whole pixels: the edges round to the nearest pixel boundary.
    const int x0 = static_cast<int>(std::lround(cut.x)), y0 = static_cast<int>(std::lround(cut.y));
    // The far edge is rounded, not the width, so neighbours meet without gap or overlap: x 10.4
    // with width 5.3 covers pixels 10 to 16, and a clip that starts at 15.7 also begins at 16.
    const int x1 = static_cast<int>(std::lround(cut.x + cut.width)),
              y1 = static_cast<int>(std::lround(cut.y + cut.height));
    // Window clips are moved by the drawing area's offset, target clips by the canvas corner: x =
    // 230 becomes 280 in an area at 50, but 30 in a target whose canvas starts at 200.
    const int offsetX = s->inTarget ? -s->originX : context ? context->x.cV() : 0;
    const int offsetY = s->inTarget ? -s->originY : context ? context->y.cV() : 0;
    auto state = std::make_unique<RS::scissorstate>(
        offsetX + x0, offsetY + y0, std::max(0, x1 - x0), std::max(0, y1 - y0), true, false);
    RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    const bool pushed = stack && stack->pushState(CHANNEL_SCISSOR, state.get(), true);
    s->scissors.push_back(std::move(state));
    s->scissorPushed.push_back(pushed);
    // False means that nothing inside the clip can show, so the caller may skip drawing.
    return cut.width > 0 && cut.height > 0;
}

void rendererPainter::popScissor()
{
    // A pop without a matching push is ignored.
    if (s->clips.empty())
        return;
    // True here implies that the context and its stack existed at the push, so they are used
    // without a check.
    if (s->scissorPushed.back())
        context->getRenderStateStack()->popState(CHANNEL_SCISSOR, true);
    s->clips.pop_back();
    s->scissors.pop_back();
    s->scissorPushed.pop_back();
}

// ---- canvases --------------------------------------------------------------------

namespace {

// Window pixels: x from left to left + width, y from bottom to bottom + height.
matrix4f pixelProjection(int left, int bottom, int width, int height)
{
    // Like the projection of pushSkin, but for a rectangle that need not start at 0. With left 200
    // and width 100 the scale is 0.02 and the shift -5, so x = 200 gives -1 and x = 300 gives 1.
    matrix4f m = matrix4f::IDENTITY();
    m.m[0] = 2.0f / static_cast<float>(std::max(1, width));
    m.m[5] = 2.0f / static_cast<float>(std::max(1, height));
    m.m[12] = -1.0f - static_cast<float>(left) * m.m[0];
    m.m[13] = -1.0f - static_cast<float>(bottom) * m.m[5];
    return m;
}

} // namespace

bool rendererPainter::pushCanvas(const canvasSpace& space)
{
    // Every way out of this method stores a frame, so popCanvas must be called once for each call,
    // also after false.
    auto frame = std::make_unique<canvasFrame>();
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    const clipRect rect{static_cast<float>(space.x), static_cast<float>(space.y), static_cast<float>(space.width),
        static_cast<float>(space.height)};
    // Type 0 is the window's own frame buffer. The frame keeps its default kind, SCREEN, and a
    // clip is all that is needed.
    if (space.targetType == 0) {
        canvases.push_back(std::move(frame));
        return pushScissor(rect);
    }
    // Stays NOTHING until the target is known to be usable, so an early return leaves popCanvas
    // with nothing to undo.
    frame->kind = canvasFrame::NOTHING;
    CORE::renderTargetStorage* targets = context ? context->getRenderTargetStorage() : nullptr;
    if (!r || !stack || !targets || space.width <= 0 || space.height <= 0) {
        canvases.push_back(std::move(frame));
        return false;
    }
    // One instance per target id for the painter's life: as the target's
    // only client it keeps the framebuffer from being released between frames.
    auto& target = s->targets[space.targetId];
    if (!target)
        target = std::make_unique<RENDERING::INSTANCING::renderTargetInstance>(targets);
    if (!target->getRenderTarget())
        target->set(space.targetType, space.targetId, 0, space.width, 0, space.height, CORE::color(0, 0, 0, 0), 1.0f, 0,
            true, false, false, false, true);
    // Type and size are taken from the canvas at each push, before prepareTarget, because set is
    // skipped once the instance has a target.
    target->target = space.targetType;
    target->width = space.width;
    target->height = space.height;
    if (!target->getRenderTarget() || !target->prepareTarget()) {
        canvases.push_back(std::move(frame));
        return false;
    }
    frame->kind = canvasFrame::TARGET;
    // Binds the framebuffer, clears it and sets its own viewport and scissor.
    stack->pushState(RS::renderstate::RS_RENDER_TARGET, target.get(), true);
    // Kept in the frame and not in the shared states, since a target canvas may lie inside another
    // one.
    frame->projection = r->getCurrentCameraState().proj().cV();
    frame->view = r->getCurrentCameraState().view().cV();
    frame->world = r->getCurrentTransformState().world().cV();
    r->setCameraState(pixelProjection(space.x, space.y, space.width, space.height), matrix4f::IDENTITY());
    r->setTransformState(matrix4f::IDENTITY());
    // A clip stack of its own, in the target's pixels.
    frame->clips.swap(s->clips);
    frame->scissors.swap(s->scissors);
    frame->scissorPushed.swap(s->scissorPushed);
    // The outer canvas's clip origin, needed again once this one is popped.
    frame->inTarget = s->inTarget;
    frame->originX = s->originX;
    frame->originY = s->originY;
    // Must be set before the pushScissor below, which uses the origin to turn GUI pixels into
    // target pixels.
    s->inTarget = true;
    s->originX = space.x;
    s->originY = space.y;
    canvases.push_back(std::move(frame));
    // The clip list is empty now, so the canvas is not cut by clips outside it. A canvas at 200,
    // 100 of 64 by 32 gets the scissor 0, 0, 64, 32.
    return pushScissor(rect);
}

void rendererPainter::popCanvas()
{
    if (canvases.empty())
        return;
    // Taken out of the list but kept alive to the end of the method, which still restores from it.
    std::unique_ptr<canvasFrame> frame = std::move(canvases.back());
    canvases.pop_back();
    if (frame->kind == canvasFrame::SCREEN)
        popScissor();
    if (frame->kind != canvasFrame::TARGET)
        return;
    // Removes the clip that pushCanvas added last, while the target's own lists are still in place
    // and before the target is unbound.
    popScissor();
    RENDERING::renderer* r = context->getRenderer();
    RS::renderStateStack* stack = context->getRenderStateStack();
    // Rebinds the target below; the window's frame buffer comes back with
    // its whole rectangle and no scissor, so the pass's own come back after.
    stack->popState(RS::renderstate::RS_RENDER_TARGET, true);
    r->setCameraState(frame->projection, frame->view);
    r->setTransformState(frame->world);
    s->clips.swap(frame->clips);
    s->scissors.swap(frame->scissors);
    s->scissorPushed.swap(frame->scissorPushed);
    s->inTarget = frame->inTarget;
    s->originX = frame->originX;
    s->originY = frame->originY;
    // Set directly on the renderer and not pushed: the pass's viewport is still on the stack, only
    // the renderer had lost it.
    if (!s->inTarget)
        r->setViewportState(s->viewport);
    // Brings back the innermost clip of the canvas below, if the stack had taken it.
    if (!s->scissors.empty() && s->scissorPushed.back())
        r->setScissorState(*s->scissors.back());
}

// ---- grids -----------------------------------------------------------------------

bool rendererPainter::cacheGrid(gridGeometry& grid)
{
    // Creates the vertex buffer from the grid's three arrays, all or nothing: if one component
    // fails, the grid stays uncached and a later call can try again.
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r)
        return false;
    // Later changes to a cached grid do not come through here; they are marked in dirty and
    // uploaded by drawGrid.
    if (grid.cached && grid.handle)
        return true;
    auto buffers = std::make_unique<gridBuffers>();
    auto* vb = &buffers->vertices;
    if (!r->cacheVertexBufferElement(vb, vertexDeclaration::VC_POS2F, grid.positions, gridGeometry::VERTICES)
        || !r->cacheVertexBufferElement(vb, vertexDeclaration::VC_COL4B, grid.colors, gridGeometry::VERTICES)
        || !r->cacheVertexBufferElement(vb, vertexDeclaration::VC_TC02F, grid.texCoords, gridGeometry::VERTICES)) {
        r->addVertexBufferToDiscardList(vb);
        return false;
    }
    // The grid owns the buffers from here on, through a plain pointer.
    grid.handle = buffers.release();
    grid.cached = true;
    // The arrays have just been uploaded as they stand, so the first draw need not send them
    // again.
    grid.dirty = 0;
    return true;
}

void rendererPainter::drawGrid(gridGeometry& grid, const widget*)
{
    // Draws nothing until cacheGrid has succeeded for this grid.
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r || !grid.cached || !grid.handle)
        return;
    if (!s->indicesCached) {
        std::uint16_t copy[gridGeometry::INDICES];
        std::memcpy(copy, gridGeometry::indices, sizeof copy);
        // On failure the flag stays false, so the next draw tries again.
        s->indicesCached = r->cacheIndexBuffer(&s->indices, copy, gridGeometry::INDICES);
        if (!s->indicesCached)
            return;
    }
    drawBuffers(&static_cast<gridBuffers*>(grid.handle)->vertices, grid.positions, grid.colors, grid.texCoords,
        gridGeometry::VERTICES, grid.dirty, &s->indices, gridGeometry::INDICES);
}

void rendererPainter::drawBuffers(void* vertices, const float* positions, const std::uint8_t* colors,
    const float* texCoords, int vertexCount, unsigned& dirty, void* indices, int indexCount)
{
    RENDERING::renderer* r = context->getRenderer();
    auto* vb = static_cast<RENDERING::vertexBuffer*>(vertices);
    const std::size_t n = static_cast<std::size_t>(vertexCount);
    // The sizes follow from the layout: two floats for a position or texture coordinate, four
    // bytes for a colour. Four vertices take 32, 16 and 32 bytes. Quads must mark their changes
    // with the same gridGeometry bits.
    const struct {
        unsigned bit;
        vertexDeclaration::VERTEX_COMPONENTS component;
        const void* data;
        std::size_t bytes;
    } parts[] = {
        {gridGeometry::POSITION, vertexDeclaration::VC_POS2F, positions, n * 2 * sizeof(float)},
        {gridGeometry::COLOR, vertexDeclaration::VC_COL4B, colors, n * 4},
        {gridGeometry::TEXCOORD, vertexDeclaration::VC_TC02F, texCoords, n * 2 * sizeof(float)},
    };
    for (const auto& part : parts) {
        if (!(dirty & part.bit))
            continue;
        void* mapped = nullptr;
        if (!r->lockVertexBufferElement(vb, part.component, mapped) || !mapped)
            return; // drawn once the upload succeeds
        std::memcpy(mapped, part.data, part.bytes);
        r->unlockVertexBufferElement(vb, part.component);
        // Cleared one component at a time, so if a later one cannot be locked, the next draw
        // repeats only what is still missing.
        dirty &= ~part.bit;
    }
    r->renderIndexedGeometry(&s->declaration, vb, static_cast<RENDERING::indexBuffer*>(indices),
        RENDERING::renderer::DRAW_TRIANGLES, static_cast<unsigned>(indexCount));
}

void rendererPainter::discardGrid(gridGeometry& grid)
{
    auto* buffers = static_cast<gridBuffers*>(grid.handle);
    if (buffers) {
        if (RENDERING::renderer* r = context ? context->getRenderer() : nullptr)
            r->addVertexBufferToDiscardList(&buffers->vertices);
        delete buffers;
    }
    // Back to the uncached state: the next cacheGrid builds a new buffer, and a second discard
    // finds no handle and frees nothing.
    grid.handle = nullptr;
    grid.cached = false;
    grid.dirty = gridGeometry::ALL;
}

// ---- picture boxes ----------------------------------------------------------------

bool rendererPainter::cacheQuad(quadGeometry& quad)
{
    // Works as cacheGrid does, with the quad's own vertex count and buffer type.
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r)
        return false;
    if (quad.cached && quad.handle)
        return true;
    auto buffers = std::make_unique<quadBuffers>();
    auto* vb = &buffers->vertices;
    if (!r->cacheVertexBufferElement(vb, vertexDeclaration::VC_POS2F, quad.positions, quadGeometry::VERTICES)
        || !r->cacheVertexBufferElement(vb, vertexDeclaration::VC_COL4B, quad.colors, quadGeometry::VERTICES)
        || !r->cacheVertexBufferElement(vb, vertexDeclaration::VC_TC02F, quad.texCoords, quadGeometry::VERTICES)) {
        r->addVertexBufferToDiscardList(vb);
        return false;
    }
    quad.handle = buffers.release();
    quad.cached = true;
    quad.dirty = 0;
    return true;
}

void rendererPainter::drawQuad(quadGeometry& quad, const widget*)
{
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r || !quad.cached || !quad.handle)
        return;
    if (!s->quadIndicesCached) {
        // Quads have their own index table and buffer, made at the first quad drawn and shared by
        // all later ones.
        std::uint16_t copy[quadGeometry::INDICES];
        std::memcpy(copy, quadGeometry::indices, sizeof copy);
        s->quadIndicesCached = r->cacheIndexBuffer(&s->quadIndices, copy, quadGeometry::INDICES);
        if (!s->quadIndicesCached)
            return;
    }
    drawBuffers(&static_cast<quadBuffers*>(quad.handle)->vertices, quad.positions, quad.colors, quad.texCoords,
        quadGeometry::VERTICES, quad.dirty, &s->quadIndices, quadGeometry::INDICES);
}

void rendererPainter::discardQuad(quadGeometry& quad)
{
    // The cast relies on cacheQuad being the one that set the handle.
    auto* buffers = static_cast<quadBuffers*>(quad.handle);
    if (buffers) {
        if (RENDERING::renderer* r = context ? context->getRenderer() : nullptr)
            r->addVertexBufferToDiscardList(&buffers->vertices);
        delete buffers;
    }
    quad.handle = nullptr;
    quad.cached = false;
    quad.dirty = gridGeometry::ALL;
}

void rendererPainter::pushTexture(const std::string& textureId, int applyMode)
{
    // Popped through popState(CHANNEL_TEXTURE0) like the skin, ending no pass.
    s->passPushed.push_back(false);
    RS::renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    auto picture = std::make_unique<RENDERING::INSTANCING::textureInstance>(&getTextures());
    using TI = RENDERING::INSTANCING::textureInstance;
    // Apply mode 2 modulates the texture by the vertex colours.
    const auto mode
        = applyMode >= TI::REPLACE && applyMode <= TI::COMBINE ? static_cast<TI::APPLY_MODE>(applyMode) : TI::MODULATE;
    // Pictures are clamped at the edge where the skin repeats, so samples at one border do not
    // pick up colour from the opposite side.
    picture->set(!textureId.empty(), 0, textureId, mode, TI::CLAMP_TO_EDGE, TI::CLAMP_TO_EDGE, CORE::color(0, 0, 0, 0),
        TI::CF_MODULATE, TI::CF_MODULATE, TI::SRC_TEXTURE, TI::SRC_PREVIOUS, TI::SRC_CONSTANT, TI::SRC_TEXTURE,
        TI::SRC_PREVIOUS, TI::SRC_CONSTANT, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_ALPHA, TI::OP_SRC_ALPHA,
        TI::OP_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::SCALE_1, TI::SCALE_1);
    if (stack)
        stack->pushState(CHANNEL_TEXTURE0, picture.get(), true);
    // Moving the owner does not move the instance, so the address just pushed stays valid.
    s->pictures.push_back(std::move(picture));
}

bool rendererPainter::hasTexture(const std::string& textureId) const
{
    // The const_cast is needed because getTextures may load the built-in textures on its first
    // call.
    return !textureId.empty() && const_cast<rendererPainter*>(this)->getTextures().isValid(textureId);
}

TEXTURE::texture* rendererPainter::findTexture(const std::string& textureId) const
{
    if (!hasTexture(textureId))
        return nullptr;
    auto& server = const_cast<rendererPainter*>(this)->getTextures().getEntry(textureId);
    // The pointer is borrowed from the storage's entry; callers here use it at once and do not
    // keep it.
    return server.get() ? server->getSharedResource().get() : nullptr;
}

bool rendererPainter::getTextureSize(const std::string& textureId, int& width, int& height) const
{
    // On false, width and height are left as the caller set them.
    const TEXTURE::texture* t = findTexture(textureId);
    if (!t)
        return false;
    width = t->getWidth();
    height = t->getHeight();
    return true;
}

int rendererPainter::getTextureBits(const std::string& textureId) const
{
    const TEXTURE::texture* t = findTexture(textureId);
    // Zero stands for a texture that was not found.
    return t ? t->getColorBits() : 0;
}

bool rendererPainter::createTexture(const std::string& textureId, int width, int height, int bitsPerPixel)
{
    // Only sizes above zero and depths of 24 or 32 bits are accepted, which also makes the casts
    // to unsigned below lossless.
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    // Sampled nearest: a texture updated every frame keeps no mipmaps.
    return getTextures().loadEmptyTexture(static_cast<unsigned>(width), static_cast<unsigned>(height),
        static_cast<unsigned>(bitsPerPixel), textureId, TEXTURE::FILTER_NEAREST, 1.0f, CORE::SRS_KEEP_CACHED);
}

bool rendererPainter::updateTexture(const std::string& textureId, const void* pixels)
{
    TEXTURE::texture* t = findTexture(textureId);
    // No size is passed along, so pixels must match the size and depth of the existing texture.
    // False covers a missing texture, null pixels and a failed update.
    return t && pixels && t->updateTexture(pixels);
}

int rendererPainter::getRenderType() const
{
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    // Without a renderer the answer is 0.
    return r ? static_cast<int>(r->getRenderType()) : 0;
}

// ---- text ------------------------------------------------------------------------

void rendererPainter::drawText(const font& f, const std::string& text, int x, int y, const CORE::color& c)
{
    // Empty text returns before the font check, so it never causes a font to be cached.
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    if (!r || text.empty())
        return;
    // Lists are per GL context: a font last drawn by another window's
    // renderer gets lists of this one.
    if ((!r->isCachedFont(&f) || f.listOwner != r) && !r->cacheFont(const_cast<font*>(&f)))
        return;
    r->renderText(&f, text, x, y, c.r, c.g, c.b, c.a);
}

} // namespace VYR::GUI

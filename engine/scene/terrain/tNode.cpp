/*
 * Draws a terrain patch as a triangle strip and links patches into a tree. Tile changes only raise
 * a flag; the next render that is not skipped by distance uploads missing vertex components,
 * rewrites the texture coordinates in the locked buffer if the flag is set, and draws with the
 * owner's shared declaration and index buffer. Bounds flow upward from the leaves, whose boxes
 * must already be set, and a patch's box also decides how many coordinates are written.
 */
#include "engine/scene/terrain/tNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/spatial/distance.h"

namespace VYR::TERRAIN {

namespace {

using VC = RENDERING::vertexDeclaration;

} // namespace

tNode::tNode(int components, terrain* o)
    : owner(o)
    , vertexBuffer(components)
    , uvChanged(SYSTEM::delegate::fromMethod<&tNode::onUpdateUV>(this))
{
    // Subscribed before the first assignments, so a change they report already reaches onUpdateUV.
    tileIndex.registerEventOnChangeValue(uvChanged);
    tileRotation.registerEventOnChangeValue(uvChanged);
    tileIndex = 0u;
    tileRotation = 0.0f;
}

tNode::~tNode()
{
    // Copy first: disconnecting a child edits the slave list.
    const linkerList children = getSlaves();
    // A node owns its children, and the cast requires each of them to be a heap-allocated tNode.
    for (linker* child : children) {
        child->disconnect(this);
        delete static_cast<tNode*>(child);
    }
}

void tNode::onUpdateUV() { state.setFlag(STATE_UPDATE_UV); }

void tNode::computeBoundingVolume()
{
    if (isLeaf())
        return;
    box.setNull();
    for (linker* child : getSlaves()) {
        auto* c = static_cast<tNode*>(child);
        c->computeBoundingVolume();
        box.add(c->box);
    }
    boundingSphere.setNull();
    boundingSphere.add(box.maximum);
    boundingSphere.add(box.minimum);
}

void tNode::updateUV(float* out) const
{
    if (!owner || box.isNull())
        return;
    const int x0 = int(box.minimum.x), x1 = int(box.maximum.x);
    const int z0 = int(box.minimum.z), z1 = int(box.maximum.z);
    const float extent = float(z1 - z0);
    // With atlasSize 1024 and tileSize 256 there are 4 tiles per side, so tileIndex 6 falls in row
    // 1, column 2 and starts at u 0.5, v 0.25. The inset is then 8 / 1024 = 0.0078125 on every
    // edge.
    const unsigned tiles = owner->tileSize ? std::max(1u, owner->atlasSize / owner->tileSize) : 1u;
    const float T = float(tiles);
    const float inset = 8.0f / float(owner->atlasSize);
    const unsigned i = tileIndex;
    const unsigned r = i / tiles, c = i - r * tiles;
    const float u0 = float(c) / T, v0 = float(r) / T;
    const float firstU = u0 + inset, firstV = v0 + inset;
    // For that tile and an extent of 32 the step is (0.25 - 2 * 0.0078125) / 32, about 0.0073. The
    // z extent scales both axes, so the box has to be square in x and z.
    const float du = extent > 0 ? ((u0 + 1.0f / T - inset) - (u0 + inset)) / extent : 0.0f;
    const float dv = extent > 0 ? ((v0 + 1.0f / T - inset) - (v0 + inset)) / extent : 0.0f;

    float* p = out;
    float v = firstV;
    // Writes one pair per grid point with both box edges included, so an extent of 32 needs room
    // for 33 * 33 pairs in out.
    for (int z = z0; z <= z1; ++z, v += dv) {
        float u = firstU;
        for (int x = x0; x <= x1; ++x, u += du) {
            *p++ = u;
            *p++ = v;
        }
    }

    const float degrees = tileRotation;
    if (degrees == 0.0f)
        return;
    // About the centre of the written pairs: translate, rotate, translate
    // back, for row vectors (u, v, 1).
    float minU = FLT_MAX, maxU = -FLT_MAX, minV = FLT_MAX, maxV = -FLT_MAX;
    for (float* q = out; q < p; q += 2) {
        minU = std::min(minU, q[0]), maxU = std::max(maxU, q[0]);
        minV = std::min(minV, q[1]), maxV = std::max(maxV, q[1]);
    }
    const float cu = (minU + maxU) * 0.5f, cv = (minV + maxV) * 0.5f;
    MATH::matrix3<float> toCentre, rotation, back;
    toCentre.setTranslate(-cu, -cv);
    rotation.setRotateRad(degrees * MATH::mathBase<float>::PI() / 180.0f, 0.0f, 0.0f, 1.0f);
    back.setTranslate(cu, cv);
    const MATH::matrix3<float> m = toCentre * rotation * back;
    for (float* q = out; q < p; q += 2) {
        const point3f t = point3f(q[0], q[1], 1.0f) * m;
        q[0] = t.x;
        q[1] = t.y;
    }
}

bool tNode::upload(RENDERING::renderer* r)
{
    const unsigned n = unsigned(vertices.size());
    if (!r->isCachedVertexBufferElement(&vertexBuffer, VC::VC_POS3F)
        && !r->cacheVertexBufferElement(&vertexBuffer, VC::VC_POS3F, vertices.data(), n))
        return false;
    if (!r->isCachedVertexBufferElement(&vertexBuffer, VC::VC_TC02F)) {
        // After a discard the coordinates live only in the GPU copy that went:
        // upload a sized component and let updateUV fill it.
        if (uvs.size() != n) {
            uvs.assign(n, point2f(0.0f, 0.0f));
            state.setFlag(STATE_UPDATE_UV);
        }
        if (!r->cacheVertexBufferElement(&vertexBuffer, VC::VC_TC02F, uvs.data(), n))
            return false;
        // Swapping with an empty vector releases the memory, which clear would not. The size then
        // differs from n, so a later re-upload takes the branch above and requests new
        // coordinates.
        std::vector<point2f>().swap(uvs);
    }
    if (!r->isCachedVertexBufferElement(&vertexBuffer, VC::VC_COL4B)
        && !r->cacheVertexBufferElement(&vertexBuffer, VC::VC_COL4B, colors.data(), n))
        return false;
    return true;
}

void tNode::render(RENDERING::renderingContext* ctx)
{
    if (!owner || !ctx || vertices.empty())
        return;
    RENDERING::renderer* r = ctx->getRenderer();
    if (!r)
        return;

    const float limit = owner->viewDistance;
    if (limit != FLT_MAX && !boundingSphere.isNull()) {
        MATH::matrix4<float> world;
        ctx->getTransformStack()->getCurrentTransformState(world);
        MATH::sphere3<float> moved(boundingSphere.center * world, boundingSphere.radius * world.getNorm());
        const RENDERING::cameraState* camera = ctx->getCameraStack()->getCurrentCameraState();
        const point3f eye(camera->value0, camera->value1, camera->value2);
        // A negative distance counts as 0, and the test below includes equality, so a limit of 0
        // hides the node wherever the eye is.
        const float d = std::max(0.0f, MATH::distance<float>::sphere3Point3(moved, eye));
        if (limit <= d)
            return;
    }

    if (!upload(r))
        return;

    // Has to follow upload, which makes sure the component exists before it is locked. The flag is
    // cleared only after a successful unlock, so a failed lock or unlock is tried again on a later
    // render.
    if (state.isFlagSet(STATE_UPDATE_UV)) {
        void* data = nullptr;
        if (r->lockVertexBufferElement(&vertexBuffer, VC::VC_TC02F, data) && data) {
            updateUV(static_cast<float*>(data));
            if (r->unlockVertexBufferElement(&vertexBuffer, VC::VC_TC02F))
                state.clearFlag(STATE_UPDATE_UV);
        }
    }

    r->renderIndexedGeometry(&owner->declaration, &vertexBuffer, &owner->indexBuffer,
        RENDERING::renderer::DRAW_TRIANGLE_STRIP, unsigned(owner->indices.size()));
}

void tNode::discard(RENDERING::renderer* r)
{
    if (!r)
        return;
    if (!isLeaf()) {
        spatialNode::discard(r);
        return;
    }
    r->addVertexBufferToDiscardList(&vertexBuffer);
    // The coordinates live only in the buffer being given up, so the next upload must be followed
    // by a fresh updateUV.
    state.setFlag(STATE_UPDATE_UV);
}

} // namespace VYR::TERRAIN

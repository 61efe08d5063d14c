// One node of a terrain's quadtree. Inner nodes only bound their four
// children; a leaf holds the vertices of one square block of the height grid
// (row by row), their colours and texture coordinates, and its GPU vertex
// buffer, which it uploads on its first draw. All leaves share the terrain's
// strip index list and vertex layout.
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/sphere3.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/scenegraph/spatialNode.h"
#include "engine/system/delegate.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"
#include "engine/system/sharedPointer.h"

namespace VYR::TERRAIN {

class terrain;

class tNode : public MATH::SPATIAL::spatialNode {
public:
    using point2f = MATH::point2<float>;
    using point3f = MATH::point3<float>;

    // Bit 0 of state: the texture coordinates must be rewritten.
    static constexpr int STATE_UPDATE_UV = 1;

    // A node of owner's tree with the given vertex layout. Both tile fields
    // start at 0 with notification, so a new node has bit 0 of state set.
    tNode(int components, terrain* owner);
    // Detaches every child and deletes it: deleting the root deletes the tree.
    ~tNode() override;
    tNode(const tNode&) = delete;
    tNode& operator=(const tNode&) = delete;

    // --- passes ---------------------------------------------------------------
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override { }
    // A leaf: skipped beyond the owner's view distance; otherwise uploads
    // what the renderer has not cached, rewrites the texture coordinates when
    // bit 0 of state asks for it, and draws the owner's strip.
    void render(RENDERING::renderingContext* ctx) override;
    // Inner nodes pass it on; a leaf queues its vertex buffer and marks its
    // texture coordinates for rewriting at the next upload.
    void discard(RENDERING::renderer* r) override;

    // One (u, v) pair per vertex, row by row: the leaf mapped onto atlas tile
    // tileIndex less an 8-pixel border, turned by tileRotation degrees about
    // the centre of the written coordinates. out holds 2 * vertex count floats.
    void updateUV(float* out) const;
    // Inner nodes: the union of the children's boxes (computed first) and the
    // sphere through its corners. Nothing for a leaf.
    void computeBoundingVolume();

    terrain* getOwner() const { return owner; }
    const RENDERING::vertexBuffer& getVertexBuffer() const { return vertexBuffer; }

    // --- state -----------------------------------------------------------------
    SYSTEM::field<unsigned> tileIndex;
    SYSTEM::field<float> tileRotation;
    SYSTEM::flags<int> state;
    MATH::sphere3<float> boundingSphere;
    std::vector<point3f> vertices;
    // Only until the first successful upload; afterwards updateUV writes the
    // GPU copy directly.
    std::vector<point2f> uvs;
    std::vector<CORE::color> colors;
    int leafColumn = -1;
    int leafRow = -1;
    tNode* nextX = nullptr;
    tNode* previousX = nullptr;
    tNode* previousZ = nullptr;
    tNode* nextZ = nullptr;

private:
    friend class terrain;
    void onUpdateUV();
    // Uploads one missing component; false when the renderer refuses it.
    bool upload(RENDERING::renderer* r);

    terrain* owner = nullptr;
    RENDERING::vertexBuffer vertexBuffer;
    SYSTEM::sharedPointer<SYSTEM::delegate> uvChanged;
};

} // namespace VYR::TERRAIN

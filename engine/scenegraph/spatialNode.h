// A node of a spatial hierarchy drawn with view-frustum culling. Every node
// carries a box bounding its subtree; its children are its linker slaves
// (spatial nodes only). A static traversal classifies the boxes against the
// current view frustum from the root down: it skips whole subtrees outside,
// draws whole subtrees inside without further tests, and tests children only
// where a box straddles the frustum, handing them only the planes that cut the
// parent (plane masking). Only leaves are drawn, and the traversal counts them.
// The terrain quadtree derives its patch node from it.
#pragma once

#include <cstdint>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/system/linker.h"

namespace VYR::RENDERING {
class renderingContext;
class renderer;
} // namespace VYR::RENDERING
namespace VYR::SYSTEM {
class updateContext;
}
namespace VYR::CAM {
class frustumPlane;
}

namespace VYR::MATH::SPATIAL {

class spatialNode : public SYSTEM::linker {
public:
    // --- construction ---------------------------------------------------------
    // Empty (null) box, planeCache 0, frustumResult 1 (inside).
    spatialNode();
    // Links as the linker copies them (none); box, planeCache, frustumResult.
    spatialNode(const spatialNode& other);
    spatialNode& operator=(const spatialNode& other);
    ~spatialNode() override;

    // --- plain passes: each calls the same operation of every child ------------
    virtual void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx);
    virtual void render(RENDERING::renderingContext* ctx);
    virtual void discard(RENDERING::renderer* r);

    // --- culled drawing --------------------------------------------------------
    // Draws the leaves of node's subtree that the six planes do not reject,
    // the boxes taken through world, and adds their number to count.
    // planeMask: the planes to test (63 at a root). Leaves render with ctx.
    static void traversalWithFrustumTest(spatialNode* node, RENDERING::renderingContext* ctx, int& count,
        unsigned int planeMask, const matrix4<float>& world, const CAM::frustumPlane* planes);
    // Draws every leaf below node and adds their number to count.
    static void traversalWithoutFrustumTest(spatialNode* node, RENDERING::renderingContext* ctx, int& count);

    // --- state -------------------------------------------------------------------
    // Bounds of the node and its subtree in the hierarchy's model coordinates.
    axisAlignedBox3<float> box;
    // The frustum plane that last rejected the box; tested first next time.
    std::uint32_t planeCache = 0;
    // The last frustum result: 0 outside, 1 inside, 2 intersecting.
    int frustumResult = 1;

protected:
    // Only spatial nodes are accepted as children, so the traversals can walk
    // the slave list without a type test per node.
    bool addSlave(linker* slave) override;
    bool addSlaveBefore(linker* slave, linker* sibling) override;
    bool addSlaveAfter(linker* slave, linker* sibling) override;

private:
    static void cull(spatialNode* node, RENDERING::renderingContext* ctx, int& count, std::uint32_t planeMask,
        const matrix4<float>* world, const CAM::frustumPlane* planes);
};

} // namespace VYR::MATH::SPATIAL

/*
 * Passes update, render and discard down a tree of boxed nodes, and draws its leaves with
 * view-frustum culling. The culled walk enters through traversalWithFrustumTest, recurses in cull,
 * and switches to traversalWithoutFrustumTest once a box lies fully inside. Each tested node keeps
 * its planeCache and frustumResult for later, so a culled draw writes to the tree.
 */
#include "engine/scenegraph/spatialNode.h"

#include "engine/scenegraph/frustum.h"

namespace VYR::MATH::SPATIAL {

namespace {

template <class Visit> void forEachChild(spatialNode* node, Visit visit)
{
    // The static_cast relies on the addSlave overrides, which refuse other linkers. The loop holds
    // its iterator during the visit, so a visit must not unlink the child it is given.
    for (SYSTEM::linker* child : node->getSlaves())
        visit(static_cast<spatialNode*>(child));
}

} // namespace

spatialNode::spatialNode() = default;

spatialNode::spatialNode(const spatialNode& other)
    : linker(other)
    , box(other.box)
    , planeCache(other.planeCache)
    , frustumResult(other.frustumResult)
{
}

spatialNode& spatialNode::operator=(const spatialNode& other)
{
    linker::operator=(other);
    box = other.box;
    planeCache = other.planeCache;
    frustumResult = other.frustumResult;
    return *this;
}

spatialNode::~spatialNode() = default;

// The cast also yields null for a null slave, so both cases return false before the linker is
// touched.
bool spatialNode::addSlave(linker* slave) { return dynamic_cast<spatialNode*>(slave) && linker::addSlave(slave); }

bool spatialNode::addSlaveBefore(linker* slave, linker* sibling)
{
    return dynamic_cast<spatialNode*>(slave) && linker::addSlaveBefore(slave, sibling);
}

bool spatialNode::addSlaveAfter(linker* slave, linker* sibling)
{
    return dynamic_cast<spatialNode*>(slave) && linker::addSlaveAfter(slave, sibling);
}

void spatialNode::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    forEachChild(this, [&](spatialNode* c) { c->update(ctx, uctx); });
}

// On a leaf this does nothing; visible output comes from overrides in derived classes.
void spatialNode::render(RENDERING::renderingContext* ctx)
{
    forEachChild(this, [&](spatialNode* c) { c->render(ctx); });
}

void spatialNode::discard(RENDERING::renderer* r)
{
    forEachChild(this, [&](spatialNode* c) { c->discard(r); });
}

void spatialNode::traversalWithFrustumTest(spatialNode* node, RENDERING::renderingContext* ctx, int& count,
    unsigned int planeMask, const matrix4<float>& world, const CAM::frustumPlane* planes)
{
    if (!node || !planes)
        return;
    // The world matrix is the same for the whole walk: an identity (the usual
    // case) saves transforming every box.
    const bool identity = world == matrix4<float>::IDENTITY();
    // From here on a null world pointer stands for the identity.
    cull(node, ctx, count, planeMask, identity ? nullptr : &world, planes);
}

void spatialNode::cull(spatialNode* node, RENDERING::renderingContext* ctx, int& count, std::uint32_t planeMask,
    const matrix4<float>* world, const CAM::frustumPlane* planes)
{
    std::uint32_t outMask = 0;
    int result;
    if (world) {
        // Transforms a copy, because node->box must stay in model coordinates for the next walk.
        axisAlignedBox3<float> moved = node->box;
        moved.transform(*world);
        result = CAM::frustum::AABBvsFrustumPNM(moved, planes, node->planeCache, planeMask, outMask);
    } else {
        result = CAM::frustum::AABBvsFrustumPNM(node->box, planes, node->planeCache, planeMask, outMask);
    }
    // Descendants of an outside or inside node are not tested, so they keep the result of an
    // earlier walk.
    node->frustumResult = result;
    if (result == CAM::frustum::FRUSTUM_OUTSIDE)
        return;
    if (result == CAM::frustum::FRUSTUM_INSIDE) {
        traversalWithoutFrustumTest(node, ctx, count);
        return;
    }
    // A straddling leaf cannot be refined further, so it is drawn whole.
    if (node->isLeaf()) {
        ++count;
        node->render(ctx);
        return;
    }
    // outMask holds only the planes still undecided: if two of six cut this box, the children test
    // two.
    forEachChild(node, [&](spatialNode* c) { cull(c, ctx, count, outMask, world, planes); });
}

void spatialNode::traversalWithoutFrustumTest(spatialNode* node, RENDERING::renderingContext* ctx, int& count)
{
    if (!node)
        return;
    if (node->isLeaf()) {
        ++count;
        node->render(ctx);
        return;
    }
    forEachChild(node, [&](spatialNode* c) { traversalWithoutFrustumTest(c, ctx, count); });
}

} // namespace VYR::MATH::SPATIAL

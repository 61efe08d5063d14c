/*
 * Cuts a square height grid into a quadtree whose equal leaves share one strip index list, then
 * draws it, answers leaf and ray queries and writes height and colour data into GPU resources.
 * createTerrain must succeed first: it copies the heights, sets the root's box, lets subDiv split
 * that box down to leaves, and only then unions the boxes upwards and links neighbours. Leaf
 * boxes, the leaves table and the strip all rest on the same leaf side, so they are rebuilt
 * together. Rendering uploads what the renderer lacks, and discard queues those uploads for
 * release while the CPU arrays stay for the next draw.
 */
#include "engine/scene/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/sharedResource.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/scenegraph/frustum.h"
#include "engine/scene/terrain/terrainMapsInternal.h"
#include "engine/spatial/intersection.h"
#include "engine/system/console.h"
#include "engine/windows/winBase.h"

namespace VYR::TERRAIN {

namespace {

using VC = RENDERING::vertexDeclaration;
using INSTANCING = RENDERING::INSTANCING::textureInstance;

} // namespace

// Holds no tree yet: until createTerrain succeeds, getLeaf returns null, getRayIntersect returns
// false and render draws only the child nodes.
terrain::terrain(SYSTEM::winBase* w, CORE::textureStorage* textures)
    : splatTexture(textures)
    , texture(textures)
    , window(w)
    , textureStorage(textures)
{
    viewDistance = FLT_MAX;
}

terrain::~terrain() = default;

// Asked anew at each use instead of being stored; null while there is no window or the window has
// no rendering context, so callers test it first.
RENDERING::renderer* terrain::getRenderer() const
{
    return window && window->getRenderingContext() ? window->getRenderingContext()->getRenderer() : nullptr;
}

// Each band zigzags between row k and row k + 1. For level 1 and stride 3 the result is 0 3 1 4 2
// 5, the join 5, then 5 8 4 7 3 6: 13 indices, which is 3 * 5 - 2.
void terrain::computeStrip(unsigned level, unsigned level2, unsigned stride, std::vector<std::uint32_t>& out)
{
    const std::uint32_t l = (1u << level) + 1u;
    // Spreads the indices over a finer grid when level2 is larger: levels 1 and 3 give step 4.
    // Equal levels, as createTerrain passes, give 1.
    const std::uint32_t step = level2 > level ? 1u << (level2 - level) : 1u;
    out.clear();
    out.reserve(std::size_t(l) * (2 * l - 1) - 2);
    for (std::uint32_t k = 0; k + 1 < l; ++k) {
        // The next band starts at the vertex where this one ended, so the join yields only
        // zero-area triangles. It is a single index on purpose: it makes the next band start at an
        // odd position, which flips the strip's winding just as the reversed direction mirrors it,
        // and the triangles keep facing the same way.
        if (k > 0)
            out.push_back(out.back()); // degenerate join to the next band
        for (std::uint32_t i = 0; i < l; ++i) {
            const std::uint32_t t = k % 2 == 0 ? i : l - 1 - i;
            out.push_back(step * (k * stride + t));
            out.push_back(step * ((k + 1) * stride + t));
        }
    }
}

bool terrain::createTerrain(MAP::heightMap& map, MAP::colorMap& colors, int leaf, int)
{
    // All checks come before the first change to a member, so a refused input leaves the present
    // tree in place.
    const int level = map.getLevel();
    const unsigned s = map.getWidth();
    if (level < 0 || leaf < 0 || leaf > level || leaf >= maxLeafLevel)
        return false;
    // The colours are read at the height map's indices.
    if (!MAP::detail::sameGrid(map, colors) || map.getVertices().size() != std::size_t(s) * s)
        return false;
    // compute has run: the last vertex sits at the far grid corner.
    const point3f& corner = map.getVertices().back();
    if (corner.x != float(s - 1) || corner.z != float(s - 1))
        return false;

    // A tree built before: its GPU objects queued, then freed.
    if (root) {
        discard();
        root.reset();
    }

    leafLevel = unsigned(leaf);
    map.clone(heightMap);
    // Neighbouring leaves share their border vertices, hence the + 1. With level 3 and leaf 1, a
    // leaf has 3 vertices a side, m is 4 and there are 16 leaves.
    const unsigned leafSide = (1u << leafLevel) + 1u;
    const unsigned m = 1u << unsigned(level - leaf);
    leafNumber = m * m;

    // Rebuilt from the vertices, so its y range is the true height range; getRayIntersect relies
    // on that to stop early.
    boundingBox.setNull();
    for (const point3f& v : map.getVertices())
        boundingBox.add(v);

    leaves.assign(m, std::vector<tNode*>(m, nullptr));
    root = std::make_unique<tNode>(vertexComponents, this);
    // Must be set before subDiv, which derives every child's box, and from it the grid range of
    // each leaf, by halving this one.
    root->box = boundingBox;
    root->boundingSphere.setNull();
    root->boundingSphere.add(boundingBox.maximum);
    root->boundingSphere.add(boundingBox.minimum);
    declaration.setMaskComponent(vertexComponents);
    computeStrip(leafLevel, leafLevel, leafSide, indices);
    if (!subDiv(root.get(), map, colors, leafSide)) {
        // Each child is connected to its parent before it is split, so freeing the root also frees
        // a half-built tree. The leaves table holds plain pointers into it and has to be emptied
        // too.
        root.reset();
        leaves.clear();
        leafNumber = 0;
        return false;
    }
    // Runs after the split because only then do the leaves have boxes fitted to their heights;
    // until now the inner nodes below the root carry the whole terrain's y range.
    root->computeBoundingVolume();
    computeTopology(m);
    SYSTEM::consoleLine("leafLevel " + std::to_string(leafLevel) + "  leafNumber " + std::to_string(leafNumber));
    return true;
}

// Splits node's box into four until it is one leaf wide, then fills the leaf from the maps.
// Testing x alone is enough because the grid is square. Returns false when a leaf falls outside
// the leaves table, and the caller then drops the whole tree.
bool terrain::subDiv(tNode* node, const MAP::heightMap& map, const MAP::colorMap& colors, unsigned leafSide)
{
    const auto& b = node->box;
    const float f = float(leafSide - 1);
    if (b.maximum.x - b.minimum.x <= f) {
        // The far edge gives the position in the table: with 2 cells a leaf, a box over x = 2 .. 4
        // has column 4 / 2 - 1 = 1.
        const int column = int(b.maximum.x / f) - 1, row = int(b.maximum.z / f) - 1;
        if (column < 0 || row < 0 || std::size_t(column) >= leaves.size() || std::size_t(row) >= leaves.size())
            return false;
        leaves[std::size_t(column)][std::size_t(row)] = node;
        node->leafColumn = column;
        node->leafRow = row;

        const std::size_t n = std::size_t(leafSide) * leafSide;
        node->vertices.reserve(n);
        node->colors.reserve(n);
        node->uvs.assign(n, tNode::point2f(0.0f, 0.0f));
        // b refers to node->box, which is emptied below and refitted, so the grid range has to be
        // read out first.
        const unsigned x0 = unsigned(b.minimum.x), x1 = unsigned(b.maximum.x);
        const unsigned z0 = unsigned(b.minimum.z), z1 = unsigned(b.maximum.z);
        const unsigned s = map.getWidth();
        const point3f* v = map.getVertices().data();
        const CORE::color* c = colors.getArray();
        node->box.setNull();
        // Both ends are included, giving leafSide vertices a side. The row-by-row order is what
        // the shared strip, built with stride leafSide, expects.
        for (unsigned z = z0; z <= z1; ++z)
            for (unsigned x = x0; x <= x1; ++x) {
                const std::size_t i = x + std::size_t(s) * z;
                node->vertices.push_back(v[i]);
                node->box.add(v[i]);
                node->colors.push_back(c[i]);
            }
        node->boundingSphere.setNull();
        node->boundingSphere.add(node->box.maximum);
        node->boundingSphere.add(node->box.minimum);
        node->state.setFlag(tNode::STATE_UPDATE_UV);
        return true;
    }

    const point3f mid = b.minimum + (b.maximum - b.minimum) * 0.5f;
    const float y0 = b.minimum.y, y1 = b.maximum.y;
    // This order decides ties in getLeaf: a point on an edge between two quarters goes to the one
    // listed first.
    const MATH::axisAlignedBox3<float> quarters[4] = {
        {b.minimum.x, y0, b.minimum.z, mid.x, y1, mid.z},
        {mid.x, y0, b.minimum.z, b.maximum.x, y1, mid.z},
        {mid.x, y0, mid.z, b.maximum.x, y1, b.maximum.z},
        {b.minimum.x, y0, mid.z, mid.x, y1, b.maximum.z},
    };
    for (const auto& q : quarters) {
        auto* child = new tNode(vertexComponents, this);
        child->box = q;
        // From here the parent owns the child, so it is not leaked when the recursion below fails.
        child->connect(node, true);
        if (!subDiv(child, map, colors, leafSide))
            return false;
    }
    return true;
}

// Needs a filled leaves table. The first index is the column, so i moves along x and j along z;
// links across the terrain's border are null.
void terrain::computeTopology(unsigned m)
{
    for (unsigned i = 0; i < m; ++i)
        for (unsigned j = 0; j < m; ++j) {
            tNode* n = leaves[i][j];
            if (!n)
                continue;
            n->nextX = i + 1 < m ? leaves[i + 1][j] : nullptr;
            n->previousX = i >= 1 ? leaves[i - 1][j] : nullptr;
            n->previousZ = j >= 1 ? leaves[i][j - 1] : nullptr;
            n->nextZ = j + 1 < m ? leaves[i][j + 1] : nullptr;
        }
}

// Walks down from start and tries the children in order, so a given start limits the search to its
// subtree.
const tNode* terrain::getLeaf(float x, float z, const tNode* start) const
{
    const tNode* n = start ? start : root.get();
    if (!n)
        return nullptr;
    const auto& b = n->box;
    // Written as a negated test so that a NaN coordinate, which fails every comparison, also ends
    // in null.
    if (!(b.minimum.x <= x && x <= b.maximum.x && b.minimum.z <= z && z <= b.maximum.z))
        return nullptr;
    if (n->isLeaf())
        return n;
    for (const SYSTEM::linker* child : n->getSlaves())
        if (const tNode* found = getLeaf(x, z, static_cast<const tNode*>(child)))
            return found;
    return nullptr;
}

tNode* terrain::getLeaf(float x, float z, tNode* start)
{
    return const_cast<tNode*>(static_cast<const terrain*>(this)->getLeaf(x, z, static_cast<const tNode*>(start)));
}

// Marches along the ray and compares each sample with the interpolated height. The hit is a sample
// and not the exact crossing, so it can lie up to one unit past the surface.
bool terrain::getRayIntersect(const MATH::ray3<float>& ray, point3f& hit) const
{
    if (!root)
        return false;
    point3f d = ray.direction;
    // A direction of length zero cannot be walked. Otherwise d now has length 1, which makes both
    // the entry distance t and the steps below count in grid units.
    if (d.normalize().squaredLength() == 0.0f)
        return false;
    const auto& box = boundingBox;
    point3f p = ray.origin;
    if (!box.contains(p)) {
        float t = 0.0f;
        if (!MATH::intersection<float>::ray3AxisAlignedBox3(MATH::ray3<float>(p, d), box, t) || t <= 0.0f)
            return false;
        p = p + d * t;
        // The entry point lies on the box; keep rounding from putting it outside.
        p.x = std::clamp(p.x, box.minimum.x, box.maximum.x);
        p.y = std::clamp(p.y, box.minimum.y, box.maximum.y);
        p.z = std::clamp(p.z, box.minimum.z, box.maximum.z);
    }
    float h = 0.0f;
    if (d.x == 0.0f && heightMap.getLerpHeight(p.x, p.z, h) && h >= p.y) {
        hit = p;
        return true;
    }
    // Unit steps; more than the box's diagonal would have left it.
    const std::size_t maxSteps = std::size_t(std::ceil(box.diag())) + 2;
    for (std::size_t k = 0; k <= maxSteps; ++k) {
        if (p.x < box.minimum.x || p.x > box.maximum.x || p.z < box.minimum.z || p.z > box.maximum.z)
            return false;
        if (heightMap.getLerpHeight(p.x, p.z, h) && h >= p.y) {
            hit = p;
            return true;
        }
        // Above the highest or below the lowest point without a hit: no
        // later sample can hit either.
        if (p.y < box.minimum.y || (p.y > box.maximum.y && d.y >= 0.0f))
            return false;
        p += d;
    }
    return false;
}

void terrain::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) { SG::node::update(ctx, uctx); }

void terrain::render(RENDERING::renderingContext* ctx)
{
    renderedLeaves = 0;
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (r && root) {
        // Uploads happen here and not in createTerrain, so they are also repeated after discard
        // has released the buffers; indices is kept for that.
        if (!r->isCachedVertexDeclaration(&declaration))
            r->cacheVertexDeclaration(&declaration);
        if (!r->isCachedIndexBuffer(&indexBuffer))
            r->cacheIndexBuffer(&indexBuffer, indices.data(), unsigned(indices.size()));

        auto* states = ctx->getRenderStateStack();
        const int textureChannel = RENDERING::RENDERSTATE::renderstate::RS_TEXTURE0 + texture.unit;
        // The result is remembered because only a push that took effect may be popped; an
        // unmatched pop would remove a state someone else pushed.
        const bool texturePushed = states && states->pushState(textureChannel, &texture, true);
        if (texturePushed)
            texture.cacheResource();
        RENDERING::RENDERSTATE::lightingstate unlit(false, false);
        const bool lightingPushed
            = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, &unlit, true);

        // The node boxes are in grid units, so the traversal is given the current world transform
        // along with the camera's planes.
        MATH::matrix4<float> world;
        ctx->getTransformStack()->getCurrentTransformState(world);
        MATH::SPATIAL::spatialNode::traversalWithFrustumTest(
            root.get(), ctx, renderedLeaves, CAM::frustum::allPlanes, world, r->getFrustumPlane());

        // Popped in reverse order of pushing, and before the child nodes are drawn, so that they
        // do not inherit the terrain's texture or its unlit state.
        if (lightingPushed)
            states->popState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, true);
        if (texturePushed)
            states->popState(textureChannel, true);
    }
    SG::node::render(ctx);
}

void terrain::setTextureId(const std::string& id)
{
    // An unknown id keeps the present binding.
    if (!textureStorage || !textureStorage->isValid(id))
        return;
    // set takes the whole texture state, so the current environment colour and combiner values are
    // handed back to survive the change of id.
    texture.set(true, 0, id, INSTANCING::MODULATE, INSTANCING::REPEAT, INSTANCING::REPEAT, texture.envColor,
        texture.combineRgb, texture.combineAlpha, texture.sourceRgb[0], texture.sourceRgb[1], texture.sourceRgb[2],
        texture.sourceAlpha[0], texture.sourceAlpha[1], texture.sourceAlpha[2], texture.operandRgb[0],
        texture.operandRgb[1], texture.operandRgb[2], texture.operandAlpha[0], texture.operandAlpha[1],
        texture.operandAlpha[2], texture.scaleRgb, texture.scaleAlpha);
}

// The bands fill bytes 2, 1, 0 and 3 in rising height, with a blend between each pair that sums to
// 255. With h1 = 50 and h2 = 100, p = 75 gives out[1] = ceil(127.5) = 128 and out[2] = 127.
// Heights below h0 or above h7 leave all four bytes 0.
void terrain::splatWeights(float p, const unsigned char h[8], unsigned char out[4])
{
    // ceil(255 (p - lo) / (hi - lo)); lo < hi holds where it is used.
    auto f
        = [p](float lo, float hi) { return (unsigned char)std::min(255.0f, std::ceil(255.0f * (p - lo) / (hi - lo))); };
    const float H[8]
        = {float(h[0]), float(h[1]), float(h[2]), float(h[3]), float(h[4]), float(h[5]), float(h[6]), float(h[7])};
    out[0] = out[1] = out[2] = out[3] = 0;
    // The ranges are half open, so two equal bounds make an empty band that is passed over, and f
    // never divides by zero. Only the last range includes its upper end.
    if (H[0] <= p && p < H[1]) {
        out[2] = 255;
    } else if (H[1] <= p && p < H[2]) {
        out[1] = f(H[1], H[2]);
        out[2] = 255 - out[1];
    } else if (H[2] <= p && p < H[3]) {
        out[1] = 255;
    } else if (H[3] <= p && p < H[4]) {
        out[0] = f(H[3], H[4]);
        out[1] = 255 - out[0];
    } else if (H[4] <= p && p < H[5]) {
        out[0] = 255;
    } else if (H[5] <= p && p < H[6]) {
        out[3] = f(H[5], H[6]);
        out[0] = 255 - out[3];
    } else if (H[6] <= p && p <= H[7]) {
        out[3] = 255;
    }
}

bool terrain::setTextureSplatting(const std::string& id, TEXTURE::FILTER filter, unsigned char h0, unsigned char h1,
    unsigned char h2, unsigned char h3, unsigned char h4, unsigned char h5, unsigned char h6, unsigned char h7)
{
    const unsigned s = heightMap.getWidth();
    if (!textureStorage || s == 0)
        return false;
    using pointer = SYSTEM::sharedPointer<TEXTURE::texture>;
    TEXTURE::texture* target = nullptr;
    // Three cases follow: a stored texture that fits is reused, one of another size or depth is
    // rebuilt in place, and an unknown id gets a new texture.
    if (textureStorage->isValid(id)) {
        auto& server = textureStorage->getEntry(id);
        if (server.get())
            target = server->getSharedResource().get();
    }
    if (target && (target->getWidth() != int(s) || target->getHeight() != int(s) || target->getColorBits() != 32)) {
        // Another size or depth would be overwritten past its end: rebuild it.
        target->discard();
        if (!target->create(int(s), int(s), 32))
            return false;
        target->setFilter(filter);
    }
    if (!target) {
        pointer created(new TEXTURE::texture(getRenderer(), int(s), int(s), 32));
        created->setFilter(filter);
        target = created.get();
        SYSTEM::sharedPointer<CORE::textureServer> server(new CORE::textureServer(created));
        // An id that is taken but has no texture behind it ends here with false; its entry is not
        // replaced. After a successful add, the server in the storage is what keeps target alive
        // once created goes out of scope.
        if (textureStorage->isValid(id) || !textureStorage->addEntry(id, server))
            return false;
    }
    splatTexture.set(true, splatTexture.unit, id, splatTexture.applyMode, splatTexture.wrapS, splatTexture.wrapT,
        splatTexture.envColor, splatTexture.combineRgb, splatTexture.combineAlpha, splatTexture.sourceRgb[0],
        splatTexture.sourceRgb[1], splatTexture.sourceRgb[2], splatTexture.sourceAlpha[0], splatTexture.sourceAlpha[1],
        splatTexture.sourceAlpha[2], splatTexture.operandRgb[0], splatTexture.operandRgb[1], splatTexture.operandRgb[2],
        splatTexture.operandAlpha[0], splatTexture.operandAlpha[1], splatTexture.operandAlpha[2], splatTexture.scaleRgb,
        splatTexture.scaleAlpha);

    const unsigned char bands[8] = {h0, h1, h2, h3, h4, h5, h6, h7};
    std::vector<unsigned char> texels(std::size_t(s) * s * 4);
    const float* heights = heightMap.getArray();
    // Heights and texels use the same offset, j * s + k, with four bytes per texel.
    for (std::size_t j = 0; j < s; ++j)
        for (std::size_t k = 0; k < s; ++k)
            splatWeights(heights[j * s + k], bands, &texels[(j * s + k) * 4]);
    target->updateTexture(texels.data());
    return true;
}

// Accepts only a leaf whose vertex count is side squared, since the copy below fills exactly that
// many colours in its vertex buffer.
bool terrain::updateNodeColor(tNode* node, MAP::colorMap& colors, unsigned side)
{
    RENDERING::renderer* r = getRenderer();
    if (!node || !node->isLeaf() || !r || !MAP::detail::sameGrid(heightMap, colors)
        || std::size_t(side) * side != node->vertices.size())
        return false;
    std::vector<CORE::color> fresh;
    fresh.reserve(std::size_t(side) * side);
    const unsigned width = colors.getWidth();
    // The leaf's box starts at its first grid point: for a leaf starting at x = 2, z = 2 in a map
    // 9 wide, reading begins at index 2 + 9 * 2 = 20.
    const unsigned x0 = unsigned(node->box.minimum.x), z0 = unsigned(node->box.minimum.z);
    for (unsigned z = z0; z < z0 + side; ++z)
        for (unsigned x = x0; x < x0 + side; ++x)
            fresh.push_back(colors.getValue(x + width * z));
    // The colours are gathered before locking, so the lock spans just the copy, and a failed lock
    // leaves the leaf's own colours as they were.
    void* data = nullptr;
    if (!r->lockVertexBufferElement(&node->vertexBuffer, VC::VC_COL4B, data) || !data)
        return false;
    std::memcpy(data, fresh.data(), fresh.size() * sizeof(CORE::color));
    node->colors = std::move(fresh);
    return r->unlockVertexBufferElement(&node->vertexBuffer, VC::VC_COL4B);
}

// Does nothing and returns false without a renderer. The tree and index list stay, so a later
// render can upload them again.
bool terrain::discard()
{
    RENDERING::renderer* r = getRenderer();
    if (!r)
        return false;
    r->addIndexBufferToDiscardList(&indexBuffer);
    if (root)
        root->discard(r);
    return true;
}

} // namespace VYR::TERRAIN

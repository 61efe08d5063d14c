// A terrain drawn from a square height map and a colour map of the same
// grid, as a quadtree of square leaves (2^leafLevel cells a side) that share
// one triangle-strip index list. Drawn culled by the view frustum and an
// optional view distance, textured from an atlas tile per leaf; answers which
// leaf lies under a point and where a ray meets the ground.
//
// The terrain's model space is the grid's: grid point (x, z) is the vertex
// (x, height, z), one grid step one unit. A scene node; the scene controller
// creates it with addTerrainNode.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/texture.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/ray3.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/node.h"
#include "engine/scene/terrain/colorMap.h"
#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/tNode.h"

namespace VYR::SYSTEM {
class winBase;
}
namespace VYR::CORE {
class textureStorage;
}

namespace VYR::TERRAIN {

class terrain : public SG::node {
public:
    using point3f = MATH::point3<float>;

    // Position, colour and one set of 2D texture coordinates.
    static constexpr int defaultVertexComponents = 0x30800;
    // Leaves of this level or above are refused.
    static constexpr int maxLeafLevel = 8;

    // textures: the window's texture storage, where setTextureId and
    // setTextureSplatting find their ids (may be null: no texturing).
    explicit terrain(SYSTEM::winBase* window, CORE::textureStorage* textures = nullptr);
    // Deletes the tree; GPU objects are released only by discard.
    ~terrain() override;
    terrain(const terrain&) = delete;
    terrain& operator=(const terrain&) = delete;

    // --- construction ---------------------------------------------------------------
    // Builds the tree over a computed height map and a colour map of the same
    // grid and writes "leafLevel <l>  leafNumber <n>". False, terrain
    // unchanged, for a map without level or not computed, a colour map of
    // another grid, and leafLevel outside 0 .. min(level, 7). A tree built
    // before is discarded and freed. level2 has no effect.
    bool createTerrain(MAP::heightMap& map, MAP::colorMap& colors, int leafLevel, int level2 = 0);

    // --- queries ----------------------------------------------------------------------
    // The leaf whose box contains (x, z), searched from start (or the root);
    // on a shared edge the first child in order. Null outside.
    tNode* getLeaf(float x, float z, tNode* start = nullptr);
    const tNode* getLeaf(float x, float z, const tNode* start = nullptr) const;
    // The first sample, at unit steps along the ray from where it enters the
    // terrain's box, at or below the surface (its y is the ray's). False
    // when the ray misses the box, leaves it, or stays above the surface.
    bool getRayIntersect(const MATH::ray3<float>& ray, point3f& hit) const;
    const MAP::heightMap& getHeightMap() const { return heightMap; }
    const MATH::axisAlignedBox3<float>& getAxisAlignedBoundingBox() const { return boundingBox; }
    SYSTEM::winBase* getWindow() const { return window; }
    tNode* getRoot() const { return root.get(); }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }
    const RENDERING::vertexDeclaration& getDeclaration() const { return declaration; }
    const RENDERING::indexBuffer& getIndexBuffer() const { return indexBuffer; }

    // --- drawing and texturing ----------------------------------------------------------
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Binds texture, switches lighting off, draws the leaves the frustum
    // keeps (counted in renderedLeaves), then the node's children.
    void render(RENDERING::renderingContext* ctx) override;
    // Binds texture to id when the storage holds it: enabled, unit 0,
    // modulated by the vertex colours, repeating.
    void setTextureId(const std::string& id);
    // Fills the texture id (created, or recreated when its size or depth
    // differs, at side x side, 32 bits) with height-band weights and binds
    // splatTexture to it. Texel (column j, row k) weighs the height of grid
    // point (x = k, z = j) over the bands h0 <= h1 <= ... <= h7. False
    // without a storage or tree, or when the texture cannot be stored.
    bool setTextureSplatting(const std::string& id, TEXTURE::FILTER filter, unsigned char h0, unsigned char h1,
        unsigned char h2, unsigned char h3, unsigned char h4, unsigned char h5, unsigned char h6, unsigned char h7);
    // Reloads a leaf's vertex colours from colors (the terrain's grid);
    // false for inner nodes, another grid or a failed lock.
    bool updateNodeColor(tNode* node, MAP::colorMap& colors, unsigned side);
    // Queues the index buffer and every leaf's vertex buffer for release.
    bool discard();

    // The strip over a (2^level + 1)-square block of vertices laid out with
    // the given row stride: one band per pair of rows, alternating direction,
    // joined by one repeated index; l (2l - 1) - 2 entries for l = 2^level + 1.
    static void computeStrip(unsigned level, unsigned level2, unsigned stride, std::vector<std::uint32_t>& out);
    // The texel bytes of height p over the eight bands.
    static void splatWeights(float p, const unsigned char h[8], unsigned char out[4]);

    // --- state --------------------------------------------------------------------------
    int renderedLeaves = 0;
    // Leaves farther from the eye than this are not drawn; FLT_MAX: no limit.
    SYSTEM::field<float> viewDistance;
    unsigned atlasSize = 1024;
    unsigned tileSize = 256;
    unsigned leafNumber = 0;
    unsigned leafLevel = 0;
    // leaves[column][row].
    std::vector<std::vector<tNode*>> leaves;
    const int vertexComponents = defaultVertexComponents;
    RENDERING::INSTANCING::textureInstance splatTexture;
    RENDERING::INSTANCING::textureInstance texture;

private:
    friend class tNode;
    RENDERING::renderer* getRenderer() const;
    bool subDiv(tNode* node, const MAP::heightMap& map, const MAP::colorMap& colors, unsigned leafSide);
    void computeTopology(unsigned m);

    std::vector<std::uint32_t> indices;
    std::unique_ptr<tNode> root;
    RENDERING::indexBuffer indexBuffer;
    RENDERING::vertexDeclaration declaration;
    MATH::axisAlignedBox3<float> boundingBox;
    MAP::heightMap heightMap;
    SYSTEM::winBase* window = nullptr;
    CORE::textureStorage* textureStorage = nullptr;
};

} // namespace VYR::TERRAIN

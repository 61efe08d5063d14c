// The edit-mesh node without a display: display modes, the render pass and
// its chunks (through a renderer that keeps its buffers in memory),
// selection, picking, cleaning, files, hole filling, decimation and a
// worker changing a node while it is drawn.
#include "engine/editing/editMeshNode.h"

#include "engine/mesh/ioStl.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/rendering/renderStacks.h"
#include "engine/system/console.h"
#include "tests/engine/editing/nodeRenderer.h"
#include "tests/engine/mesh/geometryRenderer.h"

#include "bench/archMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <cstring>
#include <thread>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;
namespace fs = std::filesystem;

namespace {

// A renderer and a context; the view maps [-1, 1]^2 onto a 100 x 100
// viewport (identity matrices).
struct drawing {
    testing_support::nodeRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    drawing()
    {
        renderer.viewport.set(0, 0, 100, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    }
};

// A grid of n x n quads over [-1, 1]^2 at z = 0, facing +z, as triangles.
void grid(editMeshNode& node, unsigned n)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({-1 + 2.0f * i / n, -1 + 2.0f * j / n, 0});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    node.getEditMesh()->buildFromTriangles(points, tris);
    node.getEditMesh()->computeEdges();
}

// A closed cube of 12 triangles, outward.
void cube(editMeshNode& node)
{
    const std::vector<P> p{
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    node.getEditMesh()->buildFromTriangles(p,
        {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 3, 0, 4, 3, 4, 7});
}

// An L of five unit quads facing +z: three along x from the origin, then
// two up from the last. Vertices: y = 0 row 0-3 (x = 0..3), y = 1 row 4-7,
// then (2, 2) 8, (3, 2) 9, (2, 3) 10, (3, 3) 11.
void lStrip(editMeshNode& node)
{
    std::vector<P> points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0},
        {2, 2, 0}, {3, 2, 0}, {2, 3, 0}, {3, 3, 0}};
    node.getEditMesh()->buildFromPolygons(
        points, {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {6, 7, 9, 8}, {8, 9, 11, 10}});
}

std::vector<std::string> statesOnly(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c == "colorMaterial" || c == "material" || c == "alpha" || c == "cull" || c == "pointSize")
            out.push_back(c);
        else if (c.rfind("blend", 0) == 0)
            out.push_back("blend");
        else if (c.rfind("draw", 0) == 0 && (out.empty() || out.back() != c))
            out.push_back(c); // one entry per run of draws
    return out;
}

} // namespace

TEST(editMeshNode, displayModeTable)
{
    editMeshNode node;
    EXPECT_EQ(node.getDisplayMode(), editMeshNode::DISPLAY_OBJECT);
    EXPECT_EQ(node.getSurfaceDisplayMode(), editMeshNode::MESH_SHADING_SMOOTH);
    EXPECT_EQ(node.renderFlags.cV().getMask(), 1);
    EXPECT_FALSE(node.isPointDisplayEnabled());
    EXPECT_TRUE(node.isWireframeDisplayEnabled()); // face and vertex modes' switches are on
    struct row {
        editMeshNode::EDIT_MESH_DISPLAY_MODE mode;
        int flags;
    };
    for (const row& r : {row{editMeshNode::DISPLAY_FACE, 0x3}, row{editMeshNode::DISPLAY_VERTEX, 0x7},
             row{editMeshNode::DISPLAY_EDGE, 0x3}, row{editMeshNode::DISPLAY_OBJECT, 0x1}}) {
        node.setDisplayMode(r.mode);
        EXPECT_EQ(node.getDisplayMode(), r.mode);
        EXPECT_EQ(node.renderFlags.cV().getMask(), r.flags) << r.mode;
    }
    node.setDisplayMode(static_cast<editMeshNode::EDIT_MESH_DISPLAY_MODE>(9));
    EXPECT_EQ(node.getDisplayMode(), editMeshNode::DISPLAY_OBJECT);

    // Per-mode switches persist; vertex mode ignores the point switch and
    // edge mode the wireframe switch.
    node.setDisplayMode(editMeshNode::DISPLAY_FACE);
    node.enablePointDisplay(true);
    EXPECT_EQ(node.renderFlags.cV().getMask(), 0x7);
    node.setDisplayMode(editMeshNode::DISPLAY_OBJECT);
    EXPECT_TRUE(node.isPointDisplayEnabled());
    EXPECT_EQ(node.renderFlags.cV().getMask(), 0x1);
    node.setDisplayMode(editMeshNode::DISPLAY_VERTEX);
    node.enablePointDisplay(false);
    EXPECT_EQ(node.renderFlags.cV().getMask(), 0x7);
    node.setDisplayMode(editMeshNode::DISPLAY_EDGE);
    node.enableWireframeDisplay(false);
    EXPECT_EQ(node.renderFlags.cV().getMask(), 0x3);
}

TEST(editMeshNode, shadingCacheLockAndMaterial)
{
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    m.renderCacheValid.fill(true);
    node.enableSmoothSurfaceDisplay(); // no change: nothing re-armed
    EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_SURFACE]);
    node.enableFlatSurfaceDisplay();
    EXPECT_FALSE(m.renderCacheValid[editMesh::CACHE_SURFACE]);
    m.renderCacheValid.fill(true);
    m.keepRenderCaches.V() = true;
    EXPECT_TRUE(node.invalidateRenderData());
    EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_OVERLAY]);

    node.setDefaultMaterial();
    const auto& mat = node.getMaterial();
    EXPECT_EQ(mat.frontDiffuse.cV().r, 150);
    EXPECT_EQ(mat.frontDiffuse.cV().a, 155);
    EXPECT_EQ(mat.backAmbient.cV().a, 50);
    EXPECT_EQ(mat.frontEmissive.cV().a, 127);
    EXPECT_EQ(mat.frontShininess.cV(), 0.0f);
}

// Each mode keeps its own point and wireframe switches; turning a list on
// marks its cache stale, turning it off or leaving it on does not.
TEST(editMeshNode, perModeSwitchesAndCacheRearming)
{
    using N = editMeshNode;
    N node;
    editMesh& m = *node.getEditMesh();
    enum change { MODE, POINTS_OFF, POINTS_ON, WIRE_OFF, WIRE_ON };
    struct step {
        N::EDIT_MESH_DISPLAY_MODE mode;
        change what;
        int flags;
        bool pointsStale, edgesStale;
    };
    const step steps[] = {
        {N::DISPLAY_VERTEX, MODE, 0x7, true, true}, {N::DISPLAY_VERTEX, WIRE_OFF, 0x5, false, false},
        {N::DISPLAY_FACE, MODE, 0x3, false, true},   // the face-mode wireframe is still on
        {N::DISPLAY_VERTEX, MODE, 0x5, true, false}, // the vertex-mode one still off
        {N::DISPLAY_EDGE, POINTS_ON, 0x7, true, false}, {N::DISPLAY_FACE, POINTS_ON, 0x7, true, false},
        {N::DISPLAY_OBJECT, WIRE_ON, 0x3, false, true}, {N::DISPLAY_OBJECT, POINTS_ON, 0x7, true, false},
        {N::DISPLAY_EDGE, POINTS_OFF, 0x3, false, false}, {N::DISPLAY_FACE, MODE, 0x7, true, false},
        {N::DISPLAY_FACE, WIRE_OFF, 0x5, false, false}, {N::DISPLAY_OBJECT, MODE, 0x7, false, true},
        {N::DISPLAY_VERTEX, POINTS_OFF, 0x5, false, false}, // vertex mode always shows points
        {N::DISPLAY_EDGE, WIRE_OFF, 0x3, false, false},     // edge mode always shows edges
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const step& s = steps[i];
        if (s.what != MODE)
            node.setDisplayMode(s.mode);
        m.renderCacheValid.fill(true);
        if (s.what == MODE)
            node.setDisplayMode(s.mode);
        else if (s.what == POINTS_OFF || s.what == POINTS_ON)
            node.enablePointDisplay(s.what == POINTS_ON);
        else
            node.enableWireframeDisplay(s.what == WIRE_ON);
        EXPECT_EQ(node.getDisplayMode(), s.mode) << i;
        EXPECT_EQ(node.renderFlags.cV().getMask(), s.flags) << i;
        EXPECT_EQ(!m.renderCacheValid[editMesh::CACHE_POINTS], s.pointsStale) << i;
        EXPECT_EQ(!m.renderCacheValid[editMesh::CACHE_EDGES], s.edgesStale) << i;
        EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_SURFACE]) << i;
        EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_SURFACE_SELECTION]) << i;
    }
    // Only the object-mode switches are on now: both answers stay true in
    // every mode.
    node.setDisplayMode(N::DISPLAY_FACE);
    EXPECT_TRUE(node.isPointDisplayEnabled());
    EXPECT_TRUE(node.isWireframeDisplayEnabled());
}

// The per-frame derivation: a shading change re-arms the surface of the new
// shading only, the overlay flag its own cache (not under the cache lock),
// and transparent mode keeps the surface off.
TEST(editMeshNode, renderFlagsRearmOnlyWhatChanged)
{
    struct flagsNode : editMeshNode {
        using editMeshNode::checkRenderFlags;
    };
    flagsNode node;
    grid(node, 2);
    node.computeVertexFaceNormalizedNormals(true);
    editMesh& m = *node.getEditMesh();
    auto stale = [&m](unsigned c) { return !m.renderCacheValid[c]; };
    const unsigned SMOOTH = editMesh::CACHE_SURFACE_SELECTION, FLAT = editMesh::CACHE_SURFACE;

    node.checkRenderFlags();
    m.renderCacheValid.fill(true);
    node.enableFlatSurfaceDisplay();
    for (unsigned c : {unsigned(editMesh::CACHE_POINTS), unsigned(editMesh::CACHE_EDGES), SMOOTH, FLAT})
        EXPECT_TRUE(stale(c)) << c;
    EXPECT_FALSE(stale(editMesh::CACHE_OVERLAY));
    m.renderCacheValid.fill(true);
    node.checkRenderFlags();
    EXPECT_TRUE(stale(FLAT));
    EXPECT_FALSE(stale(SMOOTH));
    EXPECT_FALSE(m.smoothShading);
    m.renderCacheValid.fill(true);
    node.enableFlatSurfaceDisplay(); // no change
    node.checkRenderFlags();
    EXPECT_EQ(std::count(m.renderCacheValid.begin(), m.renderCacheValid.end(), false), 0);
    node.enableSmoothSurfaceDisplay();
    m.renderCacheValid.fill(true);
    node.checkRenderFlags();
    EXPECT_TRUE(stale(SMOOTH));
    EXPECT_FALSE(stale(FLAT));
    EXPECT_TRUE(m.smoothShading);

    // The overlay flag against the overlay switch (off since the first frame).
    m.renderCacheValid.fill(true);
    node.renderFlags.V().setMask(0x1);
    node.checkRenderFlags();
    EXPECT_FALSE(stale(editMesh::CACHE_OVERLAY));
    node.renderFlags.V().setMask(0x21);
    node.checkRenderFlags();
    EXPECT_TRUE(m.selectionOverlayDrawn);
    EXPECT_TRUE(stale(editMesh::CACHE_OVERLAY));
    m.renderCacheValid.fill(true);
    node.renderFlags.V().setMask(0x1);
    node.checkRenderFlags();
    EXPECT_FALSE(m.selectionOverlayDrawn);
    EXPECT_TRUE(stale(editMesh::CACHE_OVERLAY));
    m.renderCacheValid.fill(true);
    m.keepRenderCaches.V() = true;
    node.renderFlags.V().setMask(0x21);
    node.checkRenderFlags();
    EXPECT_TRUE(m.selectionOverlayDrawn);
    EXPECT_FALSE(stale(editMesh::CACHE_OVERLAY));
    node.renderFlags.V().setMask(0x7);
    node.checkRenderFlags();
    EXPECT_TRUE(m.edgesDrawn && m.pointsDrawn);
    EXPECT_EQ(std::count(m.renderCacheValid.begin(), m.renderCacheValid.end(), false), 0);
    m.keepRenderCaches.V() = false;

    node.activateTransparentMode(true);
    EXPECT_FALSE(m.surfaceDrawn);
    node.checkRenderFlags();
    EXPECT_FALSE(m.surfaceDrawn);
    node.activateTransparentMode(false);
    EXPECT_TRUE(m.surfaceDrawn);
    node.renderFlags.V().setMask(0x2);
    node.checkRenderFlags();
    EXPECT_FALSE(m.surfaceDrawn);
}

// What the user sees of the node's colours: edges in the colour of the
// mode, points in the point colour, selected faces in the face selection
// colour, each taken up by the next frame.
TEST(editMeshNode, drawnColoursFollowTheModeAndTheFields)
{
    drawing d;
    editMeshNode node(&d.renderer);
    grid(node, 2);
    node.getEditMesh()->selectFace(3);
    using R = VYR::RENDERING::renderer;
    auto firstColour = [&d](R::DRAW_MODE mode, unsigned count = 0) {
        for (auto it = d.renderer.draws.rbegin(); it != d.renderer.draws.rend(); ++it)
            if (it->mode == mode && (count == 0 || it->count == count)) {
                const auto& c = d.renderer.components[{it->buffer, 0x10000}];
                return c.size() < 4 ? std::vector<int>{} : std::vector<int>{c[0], c[1], c[2], c[3]};
            }
        return std::vector<int>{};
    };
    node.setDisplayMode(editMeshNode::DISPLAY_FACE);
    node.render(&d.context);
    EXPECT_EQ(firstColour(R::DRAW_LINES), (std::vector<int>{200, 127, 200, 255}));

    node.edgeColor.setValue(VYR::CORE::color(10, 20, 30, 255));
    node.setDisplayMode(editMeshNode::DISPLAY_OBJECT);
    node.enableWireframeDisplay(true);
    node.render(&d.context);
    EXPECT_EQ(firstColour(R::DRAW_LINES), (std::vector<int>{10, 20, 30, 255}));
    node.setDisplayMode(editMeshNode::DISPLAY_EDGE);
    node.render(&d.context);
    EXPECT_EQ(firstColour(R::DRAW_LINES), (std::vector<int>{10, 20, 30, 255}));
    node.setDisplayMode(editMeshNode::DISPLAY_VERTEX);
    node.render(&d.context);
    EXPECT_EQ(firstColour(R::DRAW_LINES), (std::vector<int>{200, 127, 200, 255}));

    // Point colour and face selection colour, through their fields.
    node.pointColor.setValue(VYR::CORE::color(1, 2, 3, 255));
    node.faceSelectionColor.setValue(VYR::CORE::color(40, 50, 60, 70));
    node.renderFlags.V().setMask(0x1 | 0x4 | 0x20);
    node.invalidateRenderData(); // the point colour goes into the next build of the points
    node.render(&d.context);
    EXPECT_EQ(firstColour(R::DRAW_POINTS).at(0), 1);
    EXPECT_EQ(firstColour(R::DRAW_TRIANGLES, 3), (std::vector<int>{40, 50, 60, 70}));

    // A copy takes the face selection colour, the switches, the mode and the
    // object state, and changes to it leave the source alone.
    node.setMeshName("upper");
    node.select();
    node.activateXRayMode(true);
    node.getSelectedFaces() = {3, 1};
    editMeshNode assigned;
    assigned = node;
    for (editMeshNode* n : {&assigned, &node}) {
        EXPECT_EQ(n->getDisplayMode(), editMeshNode::DISPLAY_VERTEX);
        EXPECT_EQ(n->getMeshName(), "upper");
        EXPECT_TRUE(n->isSelected() && n->isXRayModeActive());
        EXPECT_EQ(n->getSelectedFaces(), (std::vector<unsigned>{3, 1}));
    }
    assigned.setDisplayMode(editMeshNode::DISPLAY_OBJECT);
    EXPECT_EQ(assigned.renderFlags.cV().getMask() & 0x6, 0x2); // the object-mode wireframe came along
    assigned.enableWireframeDisplay(false);
    node.setDisplayMode(editMeshNode::DISPLAY_OBJECT);
    EXPECT_EQ(node.renderFlags.cV().getMask() & 0x6, 0x2);
    drawing d2;
    assigned.renderFlags.V().setMask(0x21);
    assigned.render(&d2.context);
    bool overlaySeen = false;
    for (const auto& draw : d2.renderer.draws)
        if (draw.count == 3) {
            const auto& c = d2.renderer.components[{draw.buffer, 0x10000}];
            ASSERT_GE(c.size(), 4u);
            EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 4), (std::vector<int>{40, 50, 60, 70}));
            overlaySeen = true;
        }
    EXPECT_TRUE(overlaySeen);
}

// discard hands nothing over under the GPU lock and keeps the cache marks
// under the cache lock.
TEST(editMeshNode, discardHonoursTheGpuAndCacheLocks)
{
    drawing d;
    editMeshNode node(&d.renderer);
    grid(node, 2);
    editMesh& m = *node.getEditMesh();
    node.render(&d.context);
    m.renderLocked.V() = true;
    EXPECT_TRUE(node.discard());
    EXPECT_EQ(d.renderer.discardedBuffers, 0u);
    m.renderLocked.V() = false;
    m.keepRenderCaches.V() = true;
    m.renderCacheValid.fill(true);
    EXPECT_TRUE(node.discard());
    EXPECT_GT(d.renderer.discardedBuffers, 0u);
    EXPECT_EQ(std::count(m.renderCacheValid.begin(), m.renderCacheValid.end(), false), 0);
    m.keepRenderCaches.V() = false;
    EXPECT_TRUE(node.discard());
    EXPECT_EQ(std::count(m.renderCacheValid.begin(), m.renderCacheValid.end(), false), 5);
}

TEST(editMeshNode, typeMaterialAndVertexTreeBoxes)
{
    struct boxDrawingNode : editMeshNode {
        using editMeshNode::drawVABBtree;
    };
    // Keeps the segments of every line draw, as the positions its indices name.
    struct lineRenderer : testing_support::nodeRenderer {
        std::vector<std::array<float, 6>> segments;
        bool renderIndexedGeometry(const VYR::RENDERING::vertexDeclaration* declaration,
            const VYR::RENDERING::vertexBuffer* v, const VYR::RENDERING::indexBuffer* i, DRAW_MODE mode,
            unsigned count) override
        {
            const std::vector<float> p = floats(v, 0x800);
            const std::vector<std::uint16_t>& order = indexLists[i];
            for (unsigned k = 0; mode == DRAW_LINES && k + 1 < count; k += 2) {
                const std::uint16_t a = order[k], b = order[k + 1];
                segments.push_back({p[3 * a], p[3 * a + 1], p[3 * a + 2], p[3 * b], p[3 * b + 1], p[3 * b + 2]});
            }
            return nodeRenderer::renderIndexedGeometry(declaration, v, i, mode, count);
        }
    };
    lineRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    boxDrawingNode node;
    EXPECT_EQ(node.getType(), 1u);
    lStrip(node);
    node.computeVABBTree(2);
    const auto& nodes = node.getEditMesh()->vertexTree->tree.nodes;
    ASSERT_GT(nodes.size(), 1u);
    node.drawVABBtree(&context);
    // Every box of the tree, twelve lines each: along each axis one from the
    // low to the high side at each of the four corners of the other two.
    auto ordered = [](std::array<float, 6> s) {
        if (std::lexicographical_compare(s.begin() + 3, s.end(), s.begin(), s.begin() + 3))
            std::rotate(s.begin(), s.begin() + 3, s.end());
        return s;
    };
    std::vector<std::array<float, 6>> expected, drawn;
    for (const auto& box : nodes)
        for (int axis = 0; axis < 3; ++axis)
            for (int corner = 0; corner < 4; ++corner) {
                std::array<float, 6> s{};
                const int u = (axis + 1) % 3, w = (axis + 2) % 3;
                s[u] = s[3 + u] = corner & 1 ? box.max[u] : box.min[u];
                s[w] = s[3 + w] = corner & 2 ? box.max[w] : box.min[w];
                s[axis] = box.min[axis];
                s[3 + axis] = box.max[axis];
                expected.push_back(ordered(s));
            }
    for (const auto& s : renderer.segments)
        drawn.push_back(ordered(s));
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn.size(), 12u * nodes.size());
    EXPECT_EQ(drawn, expected);
    EXPECT_NE(std::find(renderer.calls.begin(), renderer.calls.end(), "lighting"), renderer.calls.end());

    // A material set on the node is the one it hands out and draws with.
    VYR::RENDERING::RENDERSTATE::materialstate m;
    const VYR::CORE::color a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12), e(13, 14, 15, 16);
    m.set(e, a, b, c, 7, a, b, c, e, 3);
    node.setMaterial(m);
    EXPECT_EQ(node.getMaterial().frontAmbient.cV().g, 2);
    EXPECT_EQ(node.getMaterial().frontDiffuse.cV().b, 7);
    EXPECT_EQ(node.getMaterial().backSpecular.cV().r, 13);
    EXPECT_EQ(node.getMaterial().frontShininess.cV(), 7.0f);
    EXPECT_EQ(node.getMaterial().backShininess.cV(), 3.0f);
}

// Counts include deleted elements; the flag queries tell deleted from
// selected; normals follow from a skewed tetrahedron computed here.
TEST(editMeshNode, elementFlagsNormalsAndClear)
{
    editMeshNode node;
    // A tetrahedron with its apex pulled off centre, outward faces.
    const P v[4] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {1, 1, 5}};
    for (const P& p : v)
        node.addVertex(p);
    const unsigned tris[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    for (const auto& t : tris)
        node.addTriFace(t[0], t[1], t[2]);
    auto cross = [&v](unsigned a, unsigned b, unsigned c) { return (v[b] - v[a]).cross(v[c] - v[a]); };

    node.computeVertexFaceNormals(true);
    // Vertex 3 lies on faces 1, 2 and 3: the plain sum of their area normals.
    const P sum = cross(0, 1, 3) + cross(1, 2, 3) + cross(2, 0, 3);
    EXPECT_NEAR(node.vNor(3).x, sum.x, 1e-4f);
    EXPECT_NEAR(node.vNor(3).y, sum.y, 1e-4f);
    EXPECT_NEAR(node.vNor(3).z, sum.z, 1e-4f);
    EXPECT_NEAR(node.fNor(2).y, cross(1, 2, 3).y, 1e-4f);
    node.computeVertexFaceNormalizedNormals(true);
    const P unit = sum * (1.0f / sum.length());
    EXPECT_NEAR(node.vNor(3).x, unit.x, 1e-5f);
    EXPECT_NEAR(node.vNor(3).z, unit.z, 1e-5f);
    EXPECT_NEAR(node.fNor(1).length(), 1.0f, 1e-5f);

    // A quad leaves the normals standing, a triangle does not.
    node.addVertex(P{9, 9, 9});
    EXPECT_FALSE(node.hasFN() || node.hasVN());
    node.computeVertexFaceNormalizedNormals(false);
    node.addQuadFace(0, 1, 3, 2);
    EXPECT_TRUE(node.hasFN() && node.hasVN());
    node.addTriFace(0, 1, 4);
    EXPECT_FALSE(node.hasFN() || node.hasVN());
    node.computeVertexFaceNormalizedNormals(false);

    // Reversing the corner order flips the normals of live faces and of
    // live vertices only on request.
    editMesh& m = *node.getEditMesh();
    m.deleteFace(5);
    m.selectFace(4);
    const P f0 = node.fNor(0), f5 = node.fNor(5), n3 = node.vNor(3);
    node.reverseFaceOrder(false);
    EXPECT_EQ(node.fV0(0), 1u);
    EXPECT_EQ(node.fV2(0), 0u);
    EXPECT_EQ(node.fV(4, 3), 0u);
    EXPECT_EQ(node.fNor(0), f0);
    node.reverseFaceOrder(true);
    EXPECT_EQ(node.fV0(0), 0u);
    EXPECT_EQ(node.fNor(0), -f0);
    EXPECT_EQ(node.fNor(5), f5); // deleted: left as it is
    EXPECT_EQ(node.vNor(3), -n3);
    EXPECT_EQ(node.vPos(2, 2), v[3]);

    // Deleted and selected elements still count and stay apart.
    EXPECT_EQ(node.vn(), 5u);
    EXPECT_EQ(node.fn(), 6u);
    EXPECT_EQ(node.f2vNum(4), 4u);
    EXPECT_TRUE(node.isFaceDeleted(5) && !node.isFaceSelected(5));
    EXPECT_TRUE(node.isFaceSelected(4) && !node.isFaceDeleted(4));
    EXPECT_TRUE(node.isVertexSelected(2) && !node.isVertexDeleted(2));
    EXPECT_FALSE(node.isVertexSelected(4));
    EXPECT_TRUE(node.hasFaceFlags() && node.hasVertFlags());
    // Edge flags count only while there is one for every edge.
    m.computeEdges();
    EXPECT_TRUE(node.hasEdgeFlags());
    m.addEdge(0, 4);
    EXPECT_FALSE(node.hasEdgeFlags());
    node.computeEdgeFlags();
    EXPECT_TRUE(node.hasEdgeFlags());

    // clear empties the mesh and everything derived from it.
    node.setVertexColor(VYR::CORE::color(1, 2, 3, 4));
    node.computedBoundingBoxRef(true);
    node.computeFABBTree(2);
    VYR::MATH::matrix4<float> moved;
    moved.m[12] = 3;
    node.meshMatrix.V() = moved;
    EXPECT_TRUE(node.hasVC() && node.hasBBRef() && node.hasFaceSpatial());
    EXPECT_TRUE(node.clear());
    EXPECT_EQ(node.vn(), 0u);
    EXPECT_EQ(node.fn(), 0u);
    EXPECT_FALSE(node.hasBBRef() || node.hasBBVert() || node.hasFaceSpatial() || node.hasVertexSpatial());
    EXPECT_FALSE(node.hasVC() || node.hasFN() || node.hasVN());
    EXPECT_FALSE(node.hasFaceFlags() || node.hasVertFlags() || node.hasEdgeFlags());
    EXPECT_EQ(node.meshMatrix.cV().m[12], 0.0f);
    EXPECT_EQ(node.addVertex(P{1, 1, 1}), 0u);
    node.setVertexColor(VYR::CORE::color(1, 2, 3, 4));
    EXPECT_TRUE(node.hasVC());
    EXPECT_EQ(node.vCol(0).b, 3);
}

TEST(editMeshNode, renderPassPushesAndPopsAroundTheMesh)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    EXPECT_FALSE(node.discard()); // never drawn
    node.render(&d.context);
    const std::vector<std::string> expected{"colorMaterial", "material", "alpha", "blend", "cull", "pointSize",
        "draw 3", "material", "colorMaterial", "alpha", "blend", "cull", "pointSize"};
    EXPECT_EQ(statesOnly(d.renderer.calls), expected);
    unsigned indices = 0;
    for (const auto& draw : d.renderer.draws)
        indices += draw.count;
    EXPECT_EQ(indices, 24u); // 8 triangles
    EXPECT_TRUE(node.discard());
    EXPECT_EQ(d.renderer.discardedBuffers, node.getEditMesh()->chunkLists[editMesh::CHUNK_SURFACE].size());
    EXPECT_TRUE(node.getEditMesh()->releaseRequested);
}

// A chunk of few vertices may hold millions of indices: a case of one
// triangle given 7.5 million times, under the bound, was drawn as one draw
// of 22.5 million indices, and the graphics driver ended the program. Each
// draw of a chunk asks for at most 3 x 65536 indices, whole triangles, and
// together they draw every index of the chunk once, in order.
TEST(editMeshNode, aChunkOfManyIndicesIsDrawnInPiecesOfBoundedSize)
{
    drawing d;
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(0, 1, 0);
    m.addVertex(1, 1, 0);
    // 70 000 times the same triangle and one more: 210 003 indices, 4 vertices.
    for (int k = 0; k < 70000; ++k)
        m.addTriangle(0, 1, 2, false);
    m.addTriangle(1, 3, 2, false);
    node.render(&d.context);
    ASSERT_EQ(m.chunkLists[editMesh::CHUNK_SURFACE].size(), 1u);
    ASSERT_EQ(d.renderer.draws.size(), 2u);
    unsigned next = 0;
    for (const auto& draw : d.renderer.draws) {
        EXPECT_EQ(draw.mode, VYR::RENDERING::renderer::DRAW_TRIANGLES);
        EXPECT_LE(draw.count, 196608u);
        EXPECT_EQ(draw.count % 3, 0u);
        EXPECT_EQ(draw.first, next);
        EXPECT_EQ(draw.indices, d.renderer.draws[0].indices);
        next += draw.count;
    }
    EXPECT_EQ(next, 210003u);
    // The last triangle is the one drawn last.
    const std::vector<std::uint16_t>& indices = d.renderer.indexLists[d.renderer.draws[0].indices];
    ASSERT_EQ(indices.size(), 210003u);
    const std::uint16_t first[3] = {indices[0], indices[1], indices[2]};
    const std::uint16_t last[3] = {indices[210000], indices[210001], indices[210002]};
    EXPECT_EQ(std::set<std::uint16_t>(first, first + 3), (std::set<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(std::set<std::uint16_t>(last, last + 3), (std::set<std::uint16_t>{1, 2, 3}));
}

TEST(editMeshNode, disabledHiddenOrFlaglessNodesDrawNothingAndTakeNoMutex)
{
    for (int kind = 0; kind < 3; ++kind) {
        drawing d;
        editMeshNode node(&d.renderer);
        grid(node, 1);
        if (kind == 0)
            node.disabled.V() = true;
        if (kind == 1)
            node.setVisible(false);
        if (kind == 2)
            node.renderFlags.V().setMask(0);
        node.render(&d.context);
        EXPECT_TRUE(statesOnly(d.renderer.calls).empty()) << kind;
        EXPECT_FALSE(node.discard()) << kind;
    }
}

TEST(editMeshNode, worldIsObjectTimesCurrent)
{
    drawing d;
    VYR::MATH::matrix4<float> current, object;
    current.m[12] = 5; // the renderer's current world: x + 5
    object.m[0] = 2;   // the object: x * 2
    d.renderer.transform.world().V() = current;
    editMeshNode node;
    node.setTransformMatrix(object);
    node.updateRenderMatrix(&d.context);
    const auto& w = node.getTransformState().world().cV();
    EXPECT_FLOAT_EQ(w.m[0], 2.0f);
    EXPECT_FLOAT_EQ(w.m[12], 5.0f); // (2x) + 5, not 2(x + 5)
    EXPECT_TRUE(node.getTransformState().isInitWorld());
}

TEST(editMeshNode, transparentPathDrawsLiveFacesFarthestFirst)
{
    struct orderingNode : editMeshNode {
        using editMeshNode::meshDepthOrdering;
    };
    drawing d;
    orderingNode node;
    // Three separate triangles at z = 0 (deleted), -3 and 4, seen from the
    // pick ray's origin at (-1, -1, -1).
    editMesh& m = *node.getEditMesh();
    for (float z : {0.0f, -3.0f, 4.0f}) {
        const std::uint32_t b = m.vertexCount();
        m.addVertex(0, 0, z);
        m.addVertex(0.1f, 0, z);
        m.addVertex(0, 0.1f, z);
        m.addTriangle(b, b + 1, b + 2, false);
    }
    m.deleteFace(0);
    node.renderFlags.V().setMask(0x11);
    node.render(&d.context);
    ASSERT_EQ(d.renderer.draws.size(), 1u);
    EXPECT_EQ(d.renderer.draws[0].count, 6u);
    // The copy's first triangle is the farthest.
    const auto positions = d.renderer.floats(d.renderer.draws[0].buffer, 0x800);
    ASSERT_GE(positions.size(), 9u);
    EXPECT_FLOAT_EQ(positions[2], 4.0f);
    EXPECT_GE(d.renderer.discardedBuffers, 1u);

    // The depth-ordered copy takes its source's cull state: culling on,
    // clockwise front faces (a node's defaults are off and
    // counter-clockwise).
    using VYR::RENDERING::RENDERSTATE::cullstate;
    node.activateCulling(true);
    node.cullState.frontFace = cullstate::CW;
    editMeshNode ordered;
    node.meshDepthOrdering(&d.context, ordered);
    EXPECT_EQ(ordered.fn(), 2u);
    EXPECT_TRUE(ordered.isCullingActive());
    EXPECT_EQ(ordered.cullState.frontFace, cullstate::CW);

    // Transparent mode alone draws no surface, frame after frame; the
    // depth-ordered copy still draws it.
    drawing d2;
    editMeshNode hidden;
    grid(hidden, 1);
    hidden.activateTransparentMode(true);
    hidden.render(&d2.context);
    hidden.render(&d2.context);
    EXPECT_TRUE(d2.renderer.draws.empty());
    hidden.renderFlags.V().setMask(0x11);
    hidden.render(&d2.context);
    unsigned indices = 0;
    for (const auto& draw : d2.renderer.draws)
        indices += draw.count;
    EXPECT_EQ(indices, 6u);

    // The copy draws with its source's normals, not with ones made again
    // from its faces (which face +z here).
    for (const auto shading : {editMeshNode::MESH_SHADING_FLAT, editMeshNode::MESH_SHADING_SMOOTH}) {
        SCOPED_TRACE(shading);
        drawing d3;
        editMeshNode lit;
        grid(lit, 1);
        lit.setSurfaceDisplayMode(shading);
        lit.computeVertexFaceNormalizedNormals(true);
        editMesh& g = *lit.getEditMesh();
        for (auto& f : g.face)
            f.normal = P(1, 0, 0);
        for (auto& v : g.vert)
            v.normal = P(1, 0, 0);
        lit.renderFlags.V().setMask(0x11);
        lit.render(&d3.context);
        ASSERT_EQ(d3.renderer.draws.size(), 1u);
        const auto normals = d3.renderer.floats(d3.renderer.draws[0].buffer, 0x2000);
        ASSERT_GE(normals.size(), 12u);
        for (std::size_t k = 0; k + 2 < normals.size(); k += 3)
            EXPECT_EQ(P(normals[k], normals[k + 1], normals[k + 2]), P(1, 0, 0)) << k / 3;
    }
}

TEST(editMeshNode, overlayPointsAndEdgesPasses)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    node.getEditMesh()->selectFace(0);
    node.renderFlags.V().setMask(0x1 | 0x2 | 0x4 | 0x20);
    node.render(&d.context);
    // Surface, overlay, points, edges, in this order.
    std::vector<VYR::RENDERING::renderer::DRAW_MODE> modes;
    std::map<int, unsigned> counts;
    const testing_support::nodeRenderer::drawCall* overlay = nullptr;
    const testing_support::nodeRenderer::drawCall* points = nullptr;
    for (const auto& draw : d.renderer.draws) {
        if (modes.empty() || modes.back() != draw.mode)
            modes.push_back(draw.mode);
        counts[draw.mode] += draw.count;
        if (draw.mode == VYR::RENDERING::renderer::DRAW_TRIANGLES && draw.count == 3 && !overlay)
            overlay = &draw;
        if (draw.mode == VYR::RENDERING::renderer::DRAW_POINTS)
            points = &draw;
    }
    using R = VYR::RENDERING::renderer;
    EXPECT_EQ(modes, (std::vector<R::DRAW_MODE>{R::DRAW_TRIANGLES, R::DRAW_POINTS, R::DRAW_LINES}));
    EXPECT_EQ(counts[R::DRAW_TRIANGLES], 24u + 3u);
    EXPECT_EQ(counts[R::DRAW_POINTS], 9u);
    EXPECT_EQ(counts[R::DRAW_LINES], 2u * node.getEditMesh()->edgeCount());
    // The overlay colour (228, 172, 121, 70) and the point colour.
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(points, nullptr);
    const auto& overlayColors = d.renderer.components[{overlay->buffer, 0x10000}];
    ASSERT_GE(overlayColors.size(), 4u);
    EXPECT_EQ(overlayColors[0], 228);
    EXPECT_EQ(overlayColors[3], 70);
    const auto& pointColors = d.renderer.components[{points->buffer, 0x10000}];
    ASSERT_EQ(pointColors.size(), 36u);
    EXPECT_EQ(pointColors[32], 255); // vertex 8: not selected
    EXPECT_EQ(pointColors[33], 255);
    EXPECT_EQ(pointColors[34], 0);
    EXPECT_EQ(pointColors[2], 127); // vertex 0, selected
    // Overlay state pushes, popped in reverse.
    std::vector<std::string> after;
    for (const auto& c : d.renderer.calls)
        after.push_back(c.rfind("blend", 0) == 0 ? "blend" : c);
    const std::vector<std::string> pops{"lighting", "blend", "alpha", "material", "colorMaterial"};
    EXPECT_NE(std::search(after.begin(), after.end(), pops.begin(), pops.end()), after.end());

    // A flat surface takes each face's own colour in face-colour mode only.
    drawing f;
    editMeshNode flat;
    grid(flat, 1);
    flat.setVertexColor(VYR::CORE::color(10, 20, 30, 255));
    editMesh& fm = *flat.getEditMesh();
    fm.faceColors.assign(2, VYR::CORE::color(200, 0, 0, 255));
    flat.enableFlatSurfaceDisplay();
    for (std::uint32_t mode : {0u, 1u}) {
        fm.colorMode = mode;
        flat.invalidateRenderData();
        flat.render(&f.context);
        ASSERT_FALSE(f.renderer.draws.empty());
        const auto& colours = f.renderer.components[{f.renderer.draws.back().buffer, 0x10000}];
        ASSERT_GE(colours.size(), 4u);
        EXPECT_EQ(colours[0], mode == 1 ? 200 : 10) << mode;
    }
}

// A face selected and then deselected: the next frame draws the surface
// alone and the overlay's chunks are gone.
TEST(editMeshNode, aDeselectedFaceGivesItsOverlayUp)
{
    using R = VYR::RENDERING::renderer;
    drawing d;
    editMeshNode node;
    grid(node, 2);
    editMesh& m = *node.getEditMesh();
    node.renderFlags.V().setMask(0x1 | editMeshNode::RENDER_SELECTION_OVERLAY);
    auto trianglesDrawn = [&] {
        unsigned n = 0;
        for (const auto& draw : d.renderer.draws)
            n += draw.mode == R::DRAW_TRIANGLES ? draw.count : 0;
        d.renderer.draws.clear();
        return n;
    };
    m.selectFace(0);
    node.render(&d.context);
    EXPECT_EQ(trianglesDrawn(), 24u + 3u);
    EXPECT_FALSE(m.chunkLists[editMesh::CHUNK_OVERLAY].empty());
    m.deselectFace(0);
    node.render(&d.context);
    EXPECT_EQ(trianglesDrawn(), 24u);
    EXPECT_TRUE(m.chunkLists[editMesh::CHUNK_OVERLAY].empty());
}

// New vertex colours of the faces marked changed reach the drawn surface
// buffer in place, without a rebuild.
TEST(editMeshNode, aRecolourOfMarkedFacesReachesTheDrawnBuffer)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    node.renderFlags.V().setMask(0x1);
    node.render(&d.context);
    const unsigned built = d.renderer.cachedIndexLists;
    editMesh& m = *node.getEditMesh();
    const VYR::CORE::color red(200, 10, 20, 255);
    // Face 0 is the triangle (0, 1, 4) of the grid.
    const std::set<std::uint32_t> recoloured{0, 1, 4};
    for (std::uint32_t v : recoloured)
        m.vert[v].color = red;
    std::vector<unsigned char> changed(m.polygonCount(), 0);
    changed[0] = 1;
    m.markChangedFacesDirty(changed);
    node.render(&d.context);
    EXPECT_EQ(d.renderer.cachedIndexLists, built); // no builder ran
    unsigned seen = 0;
    for (const auto& chunk : m.chunkLists[editMesh::CHUNK_SURFACE]) {
        const auto& colours = d.renderer.components[{&chunk->vertices, 0x10000}];
        ASSERT_EQ(colours.size(), 4 * chunk->chunkElementMap.size());
        for (std::size_t k = 0; k < chunk->chunkElementMap.size(); ++k)
            if (recoloured.count(m.fv[chunk->chunkElementMap[k]].vertex)) {
                ++seen;
                const std::array<int, 4> rgba{
                    colours[4 * k], colours[4 * k + 1], colours[4 * k + 2], colours[4 * k + 3]};
                EXPECT_EQ(rgba, (std::array<int, 4>{200, 10, 20, 255})) << k;
            }
    }
    EXPECT_GE(seen, 3u);
}

// A moved vertex turns every face around it: the corners of all those faces
// take new normals (flat: each corner its face's; smooth: every vertex of
// those faces), although the caller lists only some of the faces. Marking
// only the corners at the listed faces' own vertices left 8 of 96 flat and
// 4 of 25 smooth vertices drawn with their old normals. In smooth shading a
// vertex whose faces lie in several chunks is drawn in each, and every copy
// takes the new normal; in flat shading with face colours a refreshed colour
// is the face's, as a build gives it. What the refresh draws is held against
// a fresh build of the same mesh, chunk by chunk.
TEST(editMeshNode, aPartialRefreshDrawsWhatAFreshBuildDraws)
{
    struct row {
        const char* what;
        bool flat;
        std::uint32_t limit; // chunkVertexLimit, 0 the default
        bool meshForm;       // markFaceListDirty, else the node's updateFaces
        bool faceColours;
        bool edgeSelected; // the edge (6, 12) selected before the refresh
    };
    const row rows[] = {
        {"smooth, one chunk, updateFaces", false, 0, false, false, false},
        {"flat, one chunk, updateFaces", true, 0, false, false, false},
        {"smooth, chunks of 10 vertices, markFaceListDirty", false, 10, true, false, false},
        {"flat, chunks of 12 corners, markFaceListDirty", true, 12, true, false, false},
        {"flat with face colours, markFaceListDirty", true, 0, true, true, false},
        {"an edge at the moved vertex selected meanwhile, updateFaces", false, 0, false, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        drawing d;
        editMeshNode node;
        editMesh& m = *node.getEditMesh();
        if (r.limit != 0)
            m.chunkVertexLimit = r.limit;
        grid(node, 4); // 25 vertices, 32 triangles
        if (r.faceColours) {
            m.colorMode = 1;
            for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
                m.faceColors.push_back(VYR::CORE::color(static_cast<unsigned char>(7 * f), 100, 200, 255));
        }
        node.renderFlags.V().setMask(0x7); // surface, edges, points
        if (r.flat)
            node.enableFlatSurfaceDisplay();
        node.render(&d.context);
        const unsigned built = d.renderer.cachedIndexLists;

        // The centre vertex rises; face 10, (6, 7, 12), is one of its six.
        const std::uint32_t centre = 12;
        m.vert[centre].position.z = 0.75f;
        m.computeFaceNormals();
        m.computeVertexNormals();
        ASSERT_EQ(m.getPolygon(10).cornerCount, 3u);
        if (r.edgeSelected) {
            std::uint32_t e = 0;
            while (e < m.edgeCount() && !(m.edge[e].v0 == 6 && m.edge[e].v1 == centre))
                ++e;
            ASSERT_LT(e, m.edgeCount());
            m.eflag[e] |= editMesh::EDGE_SELECTED; // the flag alone: the refresh redraws its colour
        }
        if (r.meshForm)
            m.markFaceListDirty({10});
        else
            node.updateFaces({10});
        node.render(&d.context);
        EXPECT_EQ(d.renderer.cachedIndexLists, built); // rewritten in place

        // A copy of the node builds its chunks afresh from the same mesh and
        // display settings (and keeps the normals as they are).
        editMeshNode fresh(node);
        ASSERT_TRUE(fresh.getEditMesh()->chunkLists[editMesh::CHUNK_SURFACE].empty());
        fresh.render(&d.context);
        EXPECT_EQ(testing_support::differingChunkVertices(d.renderer.components, m, *fresh.getEditMesh()), 0);
    }
}

TEST(editMeshNode, chunksHoldAtMostTheLimitWith16BitIndices)
{
    drawing d;
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    m.chunkVertexLimit = 10;
    grid(node, 4); // 25 vertices, 32 triangles
    node.renderFlags.V().setMask(0x5);
    node.render(&d.context);
    unsigned pointTotal = 0, surfaceChunks = 0;
    for (const auto& c : m.chunkLists[editMesh::CHUNK_SURFACE]) {
        ++surfaceChunks;
        EXPECT_LE(c->chunkElementCount, 10u);
        EXPECT_EQ(c->declaration.getMaskComponent(), 0x12800);
    }
    for (const auto& c : m.chunkLists[editMesh::CHUNK_POINTS]) {
        EXPECT_LE(c->chunkElementCount, 10u);
        EXPECT_EQ(c->declaration.getMaskComponent(), 0x10800);
        pointTotal += c->chunkElementCount;
    }
    EXPECT_GT(surfaceChunks, 2u);
    EXPECT_EQ(pointTotal, 25u);
    EXPECT_EQ(m.chunkLists[editMesh::CHUNK_POINTS].size(), 3u);
}

// Three vertices under 30000 copies of one triangle: every pass builds the
// chunks its faces, edges and points need, not one per face, and draws every
// triangle.
TEST(editMeshNode, fewVerticesUnderManyFacesDrawInFewChunks)
{
    drawing d;
    editMeshNode node;
    const std::uint32_t copies = 30000;
    std::vector<std::uint32_t> tris;
    for (std::uint32_t t = 0; t < copies; ++t)
        tris.insert(tris.end(), {0, 1, 2});
    editMesh& m = *node.getEditMesh();
    m.buildFromTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, tris);
    m.computeEdges();
    node.renderFlags.V().setMask(0x7); // surface, edges, points
    auto drawnIndices = [&](const editMesh::renderChunk& c) {
        unsigned n = 0;
        for (const auto& draw : d.renderer.draws)
            if (draw.buffer == &c.vertices)
                n += draw.count;
        return n;
    };
    struct pass {
        const char* what;
        std::size_t surfaceChunks;
        std::uint32_t chunkVertices;
    };
    for (const pass& p : {pass{"smooth: one chunk of three vertices", 1, 3},
             pass{"flat: a chunk vertex for each of 90000 corners", 5, 3 * copies}}) {
        SCOPED_TRACE(p.what);
        if (p.surfaceChunks > 1)
            node.enableFlatSurfaceDisplay();
        d.renderer.draws.clear();
        node.render(&d.context);
        const auto& surface = m.chunkLists[editMesh::CHUNK_SURFACE];
        ASSERT_EQ(surface.size(), p.surfaceChunks);
        unsigned indices = 0;
        std::uint32_t chunkVertices = 0;
        for (const auto& c : surface) {
            EXPECT_LE(c->chunkElementCount, m.chunkVertexLimit);
            chunkVertices += c->chunkElementCount;
            indices += drawnIndices(*c);
        }
        EXPECT_EQ(chunkVertices, p.chunkVertices);
        EXPECT_EQ(indices, 3 * copies);
        ASSERT_EQ(m.chunkLists[editMesh::CHUNK_POINTS].size(), 1u);
        EXPECT_EQ(m.chunkLists[editMesh::CHUNK_POINTS][0]->chunkElementCount, 3u);
        ASSERT_EQ(m.chunkLists[editMesh::CHUNK_EDGES].size(), 1u);
        EXPECT_EQ(drawnIndices(*m.chunkLists[editMesh::CHUNK_EDGES][0]), 2 * m.edgeCount());
    }
}

TEST(editMeshNode, movedVertexShowsNextFrameWithoutARebuild)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    node.renderFlags.V().setMask(0x3); // surface and edges
    node.render(&d.context);
    const unsigned built = d.renderer.cachedIndexLists;
    editMesh& m = *node.getEditMesh();
    m.vert[4].position.z = 0.5f; // the centre vertex
    // Smooth shading takes the vertex's normal, which differs from every face's.
    const P tilted(0.6f, 0, 0.8f);
    m.vert[4].normal = tilted;
    node.updateFaces({0});
    node.render(&d.context);
    EXPECT_EQ(d.renderer.cachedIndexLists, built); // no builder ran
    const auto& chunk = *m.chunkLists[editMesh::CHUNK_SURFACE][0];
    const auto pos = d.renderer.floats(&chunk.vertices, 0x800);
    const auto smoothNormals = d.renderer.floats(&chunk.vertices, 0x2000);
    bool seen = false;
    for (std::size_t k = 0; k < chunk.chunkElementMap.size(); ++k)
        if (m.fv[chunk.chunkElementMap[k]].vertex == 4) {
            seen = pos[3 * k + 2] == 0.5f;
            EXPECT_EQ(P(smoothNormals[3 * k], smoothNormals[3 * k + 1], smoothNormals[3 * k + 2]), tilted) << k;
        }
    EXPECT_TRUE(seen);
    for (unsigned char s : chunk.chunkVertexStates)
        EXPECT_EQ(s & 1, 0);
    // The six edges drawn from the centre vertex moved with it.
    unsigned movedEnds = 0;
    for (const auto& edges : m.chunkLists[editMesh::CHUNK_EDGES]) {
        const auto ends = d.renderer.floats(&edges->vertices, 0x800);
        for (std::size_t k = 0; k < edges->chunkElementMap.size(); ++k) {
            const auto& e = m.edge[edges->chunkElementMap[k]];
            const P expected = m.vert[k % 2 == 0 ? e.v0 : e.v1].position;
            EXPECT_EQ(ends[3 * k + 2], expected.z) << k;
            movedEnds += ends[3 * k + 2] == 0.5f;
        }
    }
    EXPECT_EQ(movedEnds, 6u);

    // Flat shading draws one vertex per corner: every corner at the moved
    // vertex, of every face around it, takes the new position.
    node.enableFlatSurfaceDisplay();
    node.render(&d.context);
    m.vert[4].position.z = -0.5f;
    // Flat shading takes each corner's face normal: one of its own per face.
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        m.face[f].normal = P(0, static_cast<float>(f) * 0.1f, 1);
    node.updateFaces({0});
    node.render(&d.context);
    unsigned corners = 0;
    for (const auto& surface : m.chunkLists[editMesh::CHUNK_SURFACE]) {
        const auto flat = d.renderer.floats(&surface->vertices, 0x800);
        const auto flatNormals = d.renderer.floats(&surface->vertices, 0x2000);
        for (std::size_t k = 0; k < surface->chunkElementMap.size(); ++k)
            if (m.fv[surface->chunkElementMap[k]].vertex == 4) {
                EXPECT_EQ(flat[3 * k + 2], -0.5f) << k;
                EXPECT_EQ(P(flatNormals[3 * k], flatNormals[3 * k + 1], flatNormals[3 * k + 2]),
                    m.face[m.fv[surface->chunkElementMap[k]].polygon].normal)
                    << k;
                ++corners;
            }
    }
    EXPECT_EQ(corners, 6u);
}

TEST(editMeshNode, flatSurfaceCacheTakesEachCornersFaceNormal)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    editMesh& m = *node.getEditMesh();
    // Normals no face and vertex share, so a swapped source shows.
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        m.face[f].normal = P(0, static_cast<float>(f + 1) * 0.1f, 1);
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
        m.vert[v].normal = P(static_cast<float>(v + 1) * 0.1f, 0, 1);
    node.enableFlatSurfaceDisplay();
    node.render(&d.context);
    std::size_t corners = 0;
    for (const auto& chunk : m.chunkLists[editMesh::CHUNK_SURFACE]) {
        const auto normals = d.renderer.floats(&chunk->vertices, 0x2000);
        for (std::size_t k = 0; k < chunk->chunkElementMap.size(); ++k, ++corners)
            EXPECT_EQ(P(normals[3 * k], normals[3 * k + 1], normals[3 * k + 2]),
                m.face[m.fv[chunk->chunkElementMap[k]].polygon].normal)
                << k;
    }
    EXPECT_EQ(corners, 3u * m.polygonCount());
}

TEST(editMeshNode, refusedUploadDrawsNothingAndRetries)
{
    drawing d;
    editMeshNode node;
    grid(node, 1);
    d.renderer.refuse = true;
    node.render(&d.context);
    EXPECT_TRUE(d.renderer.draws.empty());
    d.renderer.refuse = false;
    node.render(&d.context);
    EXPECT_FALSE(d.renderer.draws.empty());
}

TEST(editMeshNode, rectangleSelectionBordersSignsAndBackFaces)
{
    drawing d;
    editMeshNode node;
    grid(node, 2); // vertices on pixels 0, 50, 100
    node.updateRenderMatrix(&d.context);
    struct row {
        float x, y, w, h;
        bool frontOnly;
        unsigned faces;
    };
    // Vertex (50, 50) alone: its 6 faces; the same from the other corner;
    // a border touch; and nothing.
    const row rows[] = {{45, 45, 10, 10, false, 6}, {55, 55, -10, -10, false, 6}, {50, 50, 0, 0, false, 6},
        {60, 60, 10, 10, false, 0}, {45, 45, 10, 10, true, 6}};
    for (const row& r : rows) {
        node.deselectAllFaces();
        EXPECT_EQ(node.selectFacesWithRect(r.x, r.y, r.x + r.w, r.y + r.h, r.frontOnly), r.faces) << r.x << r.w;
    }
    // Seen from the front, the edges of the vertex (50, 50) are reached
    // through its front faces.
    {
        std::vector<unsigned> edges;
        node.selectEdgeWithRect2D(
            45, 45, 10, 10, node.getViewportState(), node.getCameraState(), node.getTransformState(), edges, true);
        EXPECT_EQ(edges.size(), 6u);
        node.deselectEdgeWithRect2D(
            45, 45, 10, 10, node.getViewportState(), node.getCameraState(), node.getTransformState(), edges, false);
    }
    // Slivers counter-clockwise like the grid's faces, one whose first side
    // falls and one whose first side rises, are front faces too.
    editMeshNode slivers;
    for (const P& p : {P{0, 0, 0}, P{0.5f, -0.5f, 0}, P{0.05f, 0, 0}, P{0.5f, 0.5f, 0}, P{0, 0.05f, 0}})
        slivers.getEditMesh()->addVertex(p.x, p.y, p.z);
    slivers.getEditMesh()->addTriangle(0, 1, 2, false);
    slivers.getEditMesh()->addTriangle(0, 3, 4, false);
    slivers.updateRenderMatrix(&d.context);
    for (unsigned f : {0u, 1u})
        EXPECT_FALSE(
            slivers.isABackFace(f, slivers.getViewportState(), slivers.getCameraState(), slivers.getTransformState()))
            << f;
    // Seen from behind (x mirrored), every face runs clockwise.
    VYR::MATH::matrix4<float> mirror;
    mirror.m[0] = -1;
    d.renderer.transform.world().V() = mirror;
    node.updateRenderMatrix(&d.context);
    node.deselectAllFaces();
    EXPECT_EQ(node.selectFacesWithRect(45, 45, 55, 55, true), 0u);
    EXPECT_TRUE(node.isABackFace(0, node.getViewportState(), node.getCameraState(), node.getTransformState()));
    // Edges and vertices are reached only through a front face when the
    // test is on; deselecting counts the faces it cleared.
    const auto& vp = node.getViewportState();
    const auto& cam = node.getCameraState();
    const auto& tr = node.getTransformState();
    std::vector<unsigned> touched;
    for (bool frontOnly : {true, false}) {
        touched.clear();
        node.selectEdgeWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, frontOnly);
        EXPECT_EQ(touched.size(), frontOnly ? 0u : 6u);
        EXPECT_EQ(node.getEditMesh()->selectedEdgeCount, frontOnly ? 0u : 6u);
        node.deselectEdgeWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, false);
        touched.clear();
        node.selectVertWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, frontOnly);
        EXPECT_EQ(node.isVertexSelected(4), !frontOnly) << frontOnly;
        node.deselectAllVertices();
    }
    node.selectAllFaces();
    node.renderFlags.V().setMask(editMeshNode::RENDER_FACES | editMeshNode::RENDER_SELECTION_OVERLAY);
    node.render(&d.context);
    EXPECT_EQ(node.deselectFaceWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, true, false), 0u);
    EXPECT_EQ(node.deselectFaceWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, false, false), 6u);
    EXPECT_EQ(node.getEditMesh()->selectedFaceCount, 2u);
    // The overlay drawn next covers the two faces left selected.
    d.renderer.draws.clear();
    node.render(&d.context);
    unsigned overlaid = 0;
    for (const auto& draw : d.renderer.draws)
        for (const auto& c : node.getEditMesh()->chunkLists[editMesh::CHUNK_OVERLAY])
            if (c && draw.buffer == &c->vertices)
                overlaid += draw.count;
    EXPECT_EQ(overlaid, 2u * 3u);
    node.deselectAllFaces();
    // Nothing left selected, nothing left in the selection's sums (one
    // corner face: they are not zero before).
    const VYR::MATH::point3<float> zero(0, 0, 0);
    node.getEditMesh()->selectFace(0);
    ASSERT_FALSE(node.getEditMesh()->selectionPositionSum == zero);
    node.deselectAllFaces();
    EXPECT_EQ(node.getEditMesh()->selectedVertexCount, 0u);
    EXPECT_EQ(node.getEditMesh()->selectionPositionSum, zero);
    EXPECT_EQ(node.getEditMesh()->selectionNormalSum, zero);
    // A triangle seen edge-on (its corners on one screen line) is a front
    // face.
    editMeshNode edgeOn;
    edgeOn.getEditMesh()->buildFromTriangles({{0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}}, {0, 1, 2});
    edgeOn.updateRenderMatrix(&d.context);
    EXPECT_FALSE(edgeOn.isABackFace(0, edgeOn.getViewportState(), edgeOn.getCameraState(), edgeOn.getTransformState()));

    // A repeat selects nothing new but collects again.
    d.renderer.transform.world().V() = VYR::MATH::matrix4<float>();
    node.updateRenderMatrix(&d.context);
    std::vector<unsigned> faces;
    node.selectFaceWithRect2D(
        45, 45, 10, 10, node.getViewportState(), node.getCameraState(), node.getTransformState(), faces, false, true);
    EXPECT_EQ(node.selectFaceWithRect2D(45, 45, 10, 10, node.getViewportState(), node.getCameraState(),
                  node.getTransformState(), faces, false, true),
        0u);
    // Each of the 6 faces once per edge of the vertex that reaches it, on
    // both passes.
    EXPECT_EQ(faces.size(), 24u);
}

// Two triangles folded along their shared edge: face 0 faces the viewer,
// face 1 is turned away behind it; vertex 4 hangs on a wire edge from
// vertex 0. On screen: vertex 0 at (50, 50), 1 at (75, 50), 2 at (50, 75),
// 3 at (70, 65), 4 at (25, 25).
TEST(editMeshNode, screenSelectionOfAFoldAndAWireEdge)
{
    drawing d;
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    m.buildFromPolygons(
        {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0.4f, 0.3f, -0.5f}, {-0.5f, -0.5f, 0}}, {{0, 1, 2}, {0, 2, 3}});
    m.addEdge(0, 4);
    m.computeVertexEdgeAdjacency();
    node.updateRenderMatrix(&d.context);
    const auto& vp = node.getViewportState();
    const auto& cam = node.getCameraState();
    const auto& tr = node.getTransformState();
    ASSERT_FALSE(node.isABackFace(0, vp, cam, tr));
    ASSERT_TRUE(node.isABackFace(1, vp, cam, tr));

    // Edges of vertex 0: one front face among its faces is enough.
    std::vector<unsigned> touched;
    node.selectEdgeWithRect2D(55, 55, -10, -10, vp, cam, tr, touched, true);
    EXPECT_EQ(touched.size(), 4u);
    EXPECT_EQ(m.selectedEdgeCount, 4u);
    touched.clear();
    node.deselectEdgeWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, true);
    EXPECT_EQ(m.selectedEdgeCount, 0u);

    // Vertex 0 once per qualifying face reached through an edge: face 0
    // through edges 0-1 and 0-2, face 1 through 0-2 and 0-3.
    for (bool frontOnly : {true, false}) {
        touched.clear();
        node.selectVertWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, frontOnly);
        EXPECT_EQ(touched, std::vector<unsigned>(frontOnly ? 2 : 4, 0u)) << frontOnly;
        EXPECT_EQ(m.selectedVertexCount, 1u);
        node.deselectVertWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, frontOnly);
        EXPECT_FALSE(node.isVertexSelected(0));
        EXPECT_EQ(m.selectedVertexCount, 0u);
    }
    // A vertex on a wire edge alone is never selected, but it selects the
    // object.
    touched.clear();
    node.selectVertWithRect2D(20, 20, 10, 10, vp, cam, tr, touched, false);
    EXPECT_TRUE(touched.empty());
    EXPECT_FALSE(node.isVertexSelected(4));
    node.selectObjectWithRect2D(80, 0, 19, 19, vp, cam, tr);
    EXPECT_FALSE(node.isSelected());
    node.selectObjectWithRect2D(30, 30, -10, -10, vp, cam, tr);
    EXPECT_TRUE(node.isSelected());

    // Deselecting with nothing selected answers 0 but records every reach.
    touched.clear();
    EXPECT_EQ(node.deselectFaceWithRect2D(45, 45, 10, 10, vp, cam, tr, touched, false, true), 0u);
    std::sort(touched.begin(), touched.end());
    EXPECT_EQ(touched, (std::vector<unsigned>{0, 0, 1, 1}));

    // A circle reaches the vertex on its rim; with the back-face test the
    // folded face stays out.
    node.selectFaceWithCircle(80, 50, 5, vp, cam, tr, false);
    EXPECT_TRUE(node.isFaceSelected(0));
    EXPECT_FALSE(node.isFaceSelected(1));
    node.selectFaceWithCircle(70, 65, 1, vp, cam, tr, true);
    EXPECT_FALSE(node.isFaceSelected(1));
    node.selectFaceWithCircle(70, 65, 1, vp, cam, tr, false);
    EXPECT_TRUE(node.isFaceSelected(1));
    node.deselectFaceWithCircle(75, 50, 1, vp, cam, tr, false);
    EXPECT_FALSE(node.isFaceSelected(0));
    EXPECT_EQ(m.selectedFaceCount, 1u);
    EXPECT_TRUE(node.isVertexSelected(0)); // still on the selected face 1
    EXPECT_FALSE(node.isVertexSelected(1));

    // A sphere around the folded corner finds face 1 alone.
    node.deselectAllFaces();
    EXPECT_EQ(node.selectFacesWithSphere(VYR::MATH::sphere3<float>({0.4f, 0.3f, -0.5f}, 0.1f), true), 1u);
    EXPECT_EQ(m.selectedFaceCount, 1u);
    EXPECT_TRUE(node.isFaceSelected(1));
    EXPECT_EQ(node.selectFacesWithSphere(VYR::MATH::sphere3<float>({5, 5, 5}, 0.1f), true), 0u);
}

TEST(editMeshNode, circleSkipsDeletedFacesAndObjectRectangleLogs)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    node.updateRenderMatrix(&d.context);
    node.getEditMesh()->deleteFace(0);
    node.selectFaceWithCircle(
        50, 50, 1, node.getViewportState(), node.getCameraState(), node.getTransformState(), false);
    EXPECT_EQ(node.getEditMesh()->selectedFaceCount, 5u);
    EXPECT_FALSE(node.isFaceSelected(0));

    std::vector<std::string> lines;
    auto previous
        = VYR::SYSTEM::setConsoleSink([&](std::string_view l) { lines.emplace_back(l.substr(0, l.find('\n'))); });
    node.deselectObjectWithRect2D(
        0, 0, 10, 10, node.getViewportState(), node.getCameraState(), node.getTransformState());
    EXPECT_TRUE(lines.empty()); // not selected: nothing at all
    node.select();
    node.deselectObjectWithRect2D(
        -10, -10, 20, 20, node.getViewportState(), node.getCameraState(), node.getTransformState());
    VYR::SYSTEM::setConsoleSink(previous);
    EXPECT_FALSE(node.isSelected());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "intersected 1 cells");
}

TEST(editMeshNode, pickingModesAgreeAndRaysAreNotLines)
{
    drawing d;
    editMeshNode node;
    grid(node, 8);
    node.updateRenderMatrix(&d.context);
    for (std::uint32_t mode : {0u, 1u}) {
        node.pickMode = mode;
        node.clearSpatialIndexing();
        P hit;
        unsigned face = 99;
        ASSERT_TRUE(node.getRayIntersect(VYR::MATH::ray3<float>({0.3f, 0.3f, 2}, {0, 0, -1}), hit, face)) << mode;
        EXPECT_FLOAT_EQ(hit.x, 0.3f);
        EXPECT_TRUE(node.getEditMesh()->isFaceLive(face));
        // The surface lies behind this origin.
        EXPECT_FALSE(node.getRayIntersect(VYR::MATH::ray3<float>({0.3f, 0.3f, -2}, {0, 0, -1}), hit, face));
    }
    // A click through the captured view: pixel (65, 65) is (0.3, 0.3).
    P hit;
    unsigned face = 0;
    ASSERT_TRUE(node.getRayIntersect(65, 65, hit, face));
    EXPECT_NEAR(hit.x, 0.3f, 1e-5f);
    EXPECT_NEAR(hit.y, 0.3f, 1e-5f);
}

TEST(editMeshNode, picksAnswerAsTheScanOfEveryFace)
{
    // A closed arch with every face listed twice (the copies after all the
    // originals), and rays from all around it, from inside it and grazing
    // it: the pick through the face tree gives what the mesh's scan of every
    // face gives, bit for bit, so the nearest hit ahead of the origin is
    // never lost to the tree and of two faces at the same distance the lower
    // one is reported.
    const auto arch = VYR::BENCH::makeClosedArchMesh(3000, 3);
    std::vector<std::uint32_t> twice = arch.triangles;
    twice.insert(twice.end(), arch.triangles.begin(), arch.triangles.end());
    editMeshNode node;
    ASSERT_TRUE(node.getEditMesh()->buildFromTriangles(arch.positions, twice));
    const editMesh& m = *node.getEditMesh();
    VYR::MATH::axisAlignedBox3<float> box;
    for (const P& p : arch.positions)
        box.add(p);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1);
    std::normal_distribution<float> normal(0, 1);
    auto inBox = [&](float grow) {
        const P lo = box.minimum - P(grow, grow, grow), hi = box.maximum + P(grow, grow, grow);
        return P(lo.x + (hi.x - lo.x) * unit(rng), lo.y + (hi.y - lo.y) * unit(rng), lo.z + (hi.z - lo.z) * unit(rng));
    };
    unsigned hits = 0, onCopies = 0;
    for (unsigned i = 0; i < 600; ++i) {
        P origin = inBox(i % 3 == 0 ? 0.0f : 30.0f), direction;
        if (i % 5 == 4) {
            // Along a face's plane, through its centre.
            const std::uint32_t f = std::uint32_t(unit(rng) * float(arch.faceCount() - 1));
            const P a = arch.positions[arch.triangles[3 * f]], b = arch.positions[arch.triangles[3 * f + 1]],
                    c = arch.positions[arch.triangles[3 * f + 2]];
            const P n = (b - a).cross(c - a);
            direction = n.cross(P(normal(rng), normal(rng), normal(rng)));
            direction.normalize();
            origin = (a + b + c) * (1.0f / 3.0f) - direction * 40.0f;
        } else {
            direction = P(normal(rng), normal(rng), normal(rng));
        }
        direction.normalize();
        const VYR::MATH::ray3<float> ray(origin, direction);
        P picked(1, 2, 3), scanned(4, 5, 6);
        unsigned face = ~0u;
        std::uint32_t scannedFace = ~0u;
        const bool pick = node.getRayIntersect(ray, picked, face);
        ASSERT_EQ(pick, m.intersectRay(ray, scanned, scannedFace)) << i;
        if (!pick)
            continue;
        ++hits;
        EXPECT_EQ(face, scannedFace) << i;
        EXPECT_EQ(std::memcmp(&picked, &scanned, sizeof picked), 0) << i;
        onCopies += face >= arch.faceCount();
    }
    EXPECT_GT(hits, 150u);
    EXPECT_EQ(onCopies, 0u);
}

TEST(editMeshNode, picksOnTheLowerScanNeverPassThroughItsSurface)
{
    // Rays from 300 mm away that the float ray-triangle test let slip
    // between two slivers of the lower scan, on to a face behind (up to 6 mm
    // farther) or out through the far side: each pick now stops on the
    // first surface, as the face tree's watertight nearest hit has it.
    editMeshNode node;
    const fs::path scan = fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/lower.stl";
    ASSERT_TRUE(node.readStlFromFile(scan.string(), true, nullptr));
    const struct {
        P origin, direction;
    } rays[] = {
        {{0x1.91edfep+7f, -0x1.c21846p+5f, 0x1.c3b4c6p+7f}, {-0x1.5fad5cp-1f, 0x1.7d62cep-3f, -0x1.67b064p-1f}},
        {{-0x1.e52ba2p+7f, -0x1.b9b188p+6f, -0x1.54c886p+7f}, {0x1.76e1a2p-1f, 0x1.7b6734p-2f, 0x1.249c74p-1f}},
        {{0x1.c671c6p+6f, -0x1.6a03ap+7f, -0x1.c5ddb8p+7f}, {-0x1.438b3cp-2f, 0x1.35a4ep-1f, 0x1.764abap-1f}},
        {{0x1.c2792ep+7f, 0x1.06e562p+7f, 0x1.2ff94p+7f}, {-0x1.8dc984p-1f, -0x1.bc532cp-2f, -0x1.d321f6p-2f}},
        {{0x1.775fccp+7f, -0x1.3e0196p+5f, -0x1.a4a506p+7f}, {-0x1.52693ep-1f, 0x1.f2ebe8p-4f, 0x1.7b1ee4p-1f}},
        {{0x1.1b2f56p+7f, 0x1.e18a5ap+7f, 0x1.0f4e9p+6f}, {-0x1.0e5f5ep-1f, -0x1.9dd622p-1f, -0x1.0ab2f8p-2f}},
        {{-0x1.24f47p+8f, 0x1.003868p+7f, 0x1.8d2724p+3f}, {0x1.ceb07cp-1f, -0x1.b615c8p-2f, -0x1.2353cep-6f}},
    };
    for (const auto& r : rays) {
        const VYR::MATH::ray3<float> ray(r.origin, r.direction);
        P picked, scanned, expected;
        unsigned face = 0, expectedFace = 0;
        std::uint32_t scannedFace = 0;
        ASSERT_TRUE(node.getRayIntersect(ray, picked, face)); // builds the face tree
        ASSERT_TRUE(node.getEditMesh()->faceTree->getNearestElementIntersectedFromRay(ray, expected, expectedFace));
        const float first = (expected - ray.origin).length();
        EXPECT_NEAR((picked - ray.origin).length(), first, 0.01f);
        ASSERT_TRUE(node.getEditMesh()->intersectRay(ray, scanned, scannedFace));
        EXPECT_NEAR((scanned - ray.origin).length(), first, 0.01f);
    }
}

TEST(editMeshNode, faceFaceTopologyOfClosedAndOpenMeshes)
{
    editMeshNode node;
    cube(node);
    node.computeFaceFaceTopology();
    for (unsigned f = 0; f < node.fn(); ++f)
        EXPECT_EQ(node.f2fNum(f), 3u);
    editMeshNode open;
    grid(open, 1);
    open.computeFaceFaceTopology();
    EXPECT_EQ(open.f2fNum(0), 1u);
    EXPECT_EQ(open.f2f(0, 0), 1u);

    // Faces around one edge pair up in order; an odd last one meets all
    // before it.
    for (unsigned fins : {3u, 4u}) {
        editMeshNode fan;
        editMesh& m = *fan.getEditMesh();
        m.addVertex(0, 0, 0);
        m.addVertex(1, 0, 0);
        for (unsigned k = 0; k < fins; ++k) {
            m.addVertex(0.5f, std::cos(float(k)), std::sin(float(k)));
            m.addTriangle(0, 1, 2 + k, false);
        }
        fan.computeFaceFaceTopology();
        for (unsigned f = 0; f < fins; ++f)
            EXPECT_EQ(fan.f2fNum(f), fins == 3 ? 2u : 1u) << fins << " " << f;
        if (fins == 4) {
            EXPECT_EQ(fan.f2f(2, 0), 3u);
        }
    }
}

TEST(editMeshNode, cleaningTable)
{
    // Three equal triangles, a reversed copy, a degenerate quad and a
    // degenerate triangle: duplicates and degenerate faces.
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    for (int i = 0; i < 9; ++i)
        m.addVertex(float(i), float(i * i % 5), 0);
    for (int i = 0; i < 3; ++i)
        m.addTriangle(1, 2, 3, false);
    m.addTriangle(3, 2, 1, false);
    m.addQuad(4, 5, 5, 6, false);
    m.addTriangle(7, 8, 7, false);
    EXPECT_EQ(node.removeDuplicateFaces(), 3u);
    EXPECT_EQ(node.fn(), 6u);
    EXPECT_EQ(node.removeDegenerateFace(), 2u);
    EXPECT_EQ(node.fn(), 1u); // compaction dropped the duplicates too
    // A face is degenerate by its own corners, whatever the next face
    // starts with.
    editMeshNode pair;
    for (int i = 0; i < 4; ++i)
        pair.getEditMesh()->addVertex(float(i % 2), float(i / 2), 0);
    pair.getEditMesh()->addTriangle(0, 1, 2, false);
    pair.getEditMesh()->addTriangle(1, 3, 2, false);
    EXPECT_EQ(pair.removeDegenerateFace(), 0u);
    EXPECT_EQ(pair.fn(), 2u);

    std::vector<bool> marks(0);
    EXPECT_EQ(node.removeFace(marks, 0), 0u);

    // Areas 0.5, 1 and 10 against bounds (0.5, 10), with two faces
    // deleted before: the compaction drops all four, and so does the count.
    editMeshNode areas;
    editMesh& a = *areas.getEditMesh();
    for (float s : {1.0f, 1.41421356f, 4.47213595f}) {
        const std::uint32_t b = a.vertexCount();
        a.addVertex(0, 0, 0);
        a.addVertex(s, 0, 0);
        a.addVertex(0, s, 0);
        a.addTriangle(b, b + 1, b + 2, false);
    }
    a.addTriangle(0, 1, 2, false);
    a.addTriangle(0, 1, 2, false);
    a.deleteFace(3);
    a.deleteFace(4);
    EXPECT_EQ(areas.removeFaceOutOfRangeArea(0.5f, 10.0f), 4u);
    EXPECT_EQ(areas.fn(), 1u);
    // Compaction leaves no deleted face behind, so a later removal counts
    // only what it marks itself.
    EXPECT_EQ(a.deletedFaceCount, 0u);
    a.addTriangle(0, 0, 1, false);
    EXPECT_EQ(areas.removeZeroAreaFace(), 1u);
    EXPECT_EQ(areas.fn(), 1u);
    EXPECT_EQ(a.deletedFaceCount, 0u);

    // Pieces of 8 and 2 faces.
    editMeshNode pieces;
    grid(pieces, 2);
    editMesh& p = *pieces.getEditMesh();
    const std::uint32_t b = p.vertexCount();
    for (P q : {P{5, 5, 0}, P{6, 5, 0}, P{6, 6, 0}, P{5, 6, 0}})
        p.addVertex(q);
    p.addTriangle(b, b + 1, b + 2, false);
    p.addTriangle(b, b + 2, b + 3, false);
    std::vector<unsigned> sizes;
    EXPECT_EQ(pieces.countIsolatePieces(sizes), 2u);
    EXPECT_EQ(sizes, (std::vector<unsigned>{8, 2}));
    EXPECT_EQ(pieces.removeIsolatePieces(2), 1u);
    EXPECT_EQ(pieces.fn(), 8u);

    // A strip of 10 triangles, a square of 2 and a lone triangle deleted
    // before: the deleted face is walked like a live one and, without
    // neighbours, is a piece of its own.
    editMeshNode strip;
    editMesh& t = *strip.getEditMesh();
    for (int i = 0; i <= 5; ++i) {
        t.addVertex(float(i), 0, 0);
        t.addVertex(float(i), 1, 0);
    }
    for (std::uint32_t i = 0; i < 5; ++i) {
        t.addTriangle(2 * i, 2 * i + 2, 2 * i + 3, false);
        t.addTriangle(2 * i, 2 * i + 3, 2 * i + 1, false);
    }
    for (P q : {P{9, 9, 0}, P{10, 9, 0}, P{10, 10, 0}, P{9, 10, 0}, P{20, 0, 0}, P{21, 0, 0}, P{20, 1, 0}})
        t.addVertex(q);
    t.addTriangle(12, 13, 14, false);
    t.addTriangle(12, 14, 15, false);
    t.addTriangle(16, 17, 18, false);
    t.deleteFace(12);
    sizes.clear();
    EXPECT_EQ(strip.countIsolatePieces(sizes), 3u);
    EXPECT_EQ(sizes, (std::vector<unsigned>{10, 2, 1}));
    // Keeping the largest piece looks at live faces only: a deleted face
    // ahead of a lone live one neither stays in its place nor counts.
    editMeshNode two;
    editMesh& w = *two.getEditMesh();
    for (P q : {P{0, 0, 0}, P{1, 0, 0}, P{0, 1, 0}, P{5, 0, 0}, P{6, 0, 0}, P{5, 1, 0}})
        w.addVertex(q);
    w.addTriangle(0, 1, 2, false);
    w.addTriangle(3, 4, 5, false);
    w.deleteFace(0);
    std::vector<bool> outside;
    unsigned outsideCount = 9;
    EXPECT_EQ(two.getFacesOutsideLargestPiece(outside, outsideCount), 1u);
    EXPECT_EQ(outsideCount, 0u);
    EXPECT_EQ(outside, (std::vector<bool>{false, false}));

    // A lone triangle ahead of an L of five quads: the sizes come largest
    // first, and only the triangle is a piece of at most one face.
    auto buildLone = [](editMeshNode& node) {
        node.getEditMesh()->buildFromPolygons(
            {{9, 9, 0}, {10, 9, 0}, {9, 10, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0},
                {2, 1, 0}, {3, 1, 0}, {2, 2, 0}, {3, 2, 0}, {2, 3, 0}, {3, 3, 0}},
            {{0, 1, 2}, {3, 4, 8, 7}, {4, 5, 9, 8}, {5, 6, 10, 9}, {9, 10, 12, 11}, {11, 12, 14, 13}});
    };
    editMeshNode lone;
    buildLone(lone);
    sizes.clear();
    EXPECT_EQ(lone.countIsolatePieces(sizes), 2u);
    EXPECT_EQ(sizes, (std::vector<unsigned>{5, 1}));
    std::vector<bool> loose;
    unsigned marked = 7;
    EXPECT_EQ(lone.getIsolatePieces(1, loose, marked), 1u);
    EXPECT_EQ(marked, 1u);
    EXPECT_EQ(loose, (std::vector<bool>{true, false, false, false, false, false}));
    // Three marks and n = 0: the count is the number marked, also when one
    // of them was deleted before.
    for (const bool oneDeleted : {false, true}) {
        SCOPED_TRACE(oneDeleted);
        editMeshNode marked3;
        buildLone(marked3);
        if (oneDeleted)
            marked3.getEditMesh()->deleteFace(3);
        EXPECT_EQ(marked3.removeFace({false, true, false, true, true, false}, 0), 3u);
        EXPECT_EQ(marked3.fn(), 3u);
        EXPECT_EQ(marked3.f2vNum(0), 3u);
        EXPECT_EQ(marked3.fV0(1), 4u);
    }
}

// The load clean-up runs removals one after another, and removeDuplicateFaces
// only flags its faces, which the next compaction drops along. The zero-area
// and out-of-range removals add those faces to their count, the piece
// removal counts each as a piece of one face and removeFace with n = 0
// counts every marked face; the others count only what they remove
// themselves. Every removal takes the same live faces either way.
TEST(editMeshNode, removalCountsAfterAFlaggingRemoval)
{
    auto liveFaces = [](const editMeshNode& n) {
        unsigned live = 0;
        for (unsigned f = 0; f < n.fn(); ++f)
            live += n.isFaceDeleted(f) ? 0 : 1;
        return live;
    };
    // Appends a triangle on three new vertices and returns its face.
    auto triangle = [](editMesh& m, P a, P b, P c) {
        const std::uint32_t v = m.vertexCount();
        for (P p : {a, b, c})
            m.addVertex(p);
        m.addTriangle(v, v + 1, v + 2, false);
        return m.polygonCount() - 1;
    };
    struct row {
        const char* name;
        std::function<void(editMesh&)> defect;
        std::function<unsigned(editMeshNode&)> removal;
        unsigned liveRemoved;
        unsigned count;
        // With three faces flagged deleted before the call.
        unsigned countAfterFlagging;
    };
    const std::vector<row> rows{
        {"removeZeroAreaFace",
            [&](editMesh& m) {
                triangle(m, {5, 0, 0}, {6, 0, 0}, {7, 0, 0});
            },
            [](editMeshNode& n) { return n.removeZeroAreaFace(); }, 1, 1, 4},
        {"removeFaceOutOfRangeArea",
            [&](editMesh& m) {
                triangle(m, {5, 0, 0}, {15, 0, 0}, {5, 10, 0});
            },
            [](editMeshNode& n) { return n.removeFaceOutOfRangeArea(0.0f, 10.0f); }, 1, 1, 4},
        {"removeDegenerateFace",
            [&](editMesh& m) {
                const std::uint32_t v = m.vertexCount();
                m.addVertex(5, 0, 0);
                m.addVertex(6, 0, 0);
                m.addTriangle(v, v + 1, v, false);
            },
            [](editMeshNode& n) { return n.removeDegenerateFace(); }, 1, 1, 1},
        {"removeIsolatePieces",
            [&](editMesh& m) {
                const std::uint32_t v = m.vertexCount();
                for (P p : {P{5, 5, 0}, P{6, 5, 0}, P{6, 6, 0}, P{5, 6, 0}})
                    m.addVertex(p);
                m.addTriangle(v, v + 1, v + 2, false);
                m.addTriangle(v, v + 2, v + 3, false);
            },
            [](editMeshNode& n) { return n.removeIsolatePieces(2); }, 2, 1, 4},
        {"eraseSelectedFaces", [](editMesh& m) { m.selectFace(5); },
            [](editMeshNode& n) { return n.eraseSelectedFaces(); }, 1, 1, 1},
        // The mask also holds every flagged face.
        {"removeFace", [](editMesh&) {},
            [](editMeshNode& n) {
                std::vector<bool> marks(n.fn(), false);
                for (unsigned f = 0; f < n.fn(); ++f)
                    marks[f] = f == 5 || n.isFaceDeleted(f);
                return n.removeFace(marks, 0);
            },
            1, 1, 4},
        // Two fins on a border edge of the grid.
        {"removeNotManifoldFlagFaces",
            [&](editMesh& m) {
                for (float z : {1.0f, -1.0f}) {
                    const std::uint32_t v = m.vertexCount();
                    m.addVertex(-0.5f, -1.5f, z);
                    m.addTriangle(0, 1, v, false);
                }
            },
            [](editMeshNode& n) { return n.removeNotManifoldFlagFaces(); }, 2, 2, 2},
    };
    for (const row& r : rows)
        for (const bool flaggedBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.name << (flaggedBefore ? " after duplicates" : ""));
            editMeshNode node;
            grid(node, 4);
            editMesh& m = *node.getEditMesh();
            r.defect(m);
            if (flaggedBefore) {
                // Three copies of face 10: flagged, not compacted.
                const editMesh::polygonRecord p = m.face[10];
                for (int i = 0; i < 3; ++i)
                    m.addTriangle(m.fv[p.firstCorner].vertex, m.fv[p.firstCorner + 1].vertex,
                        m.fv[p.firstCorner + 2].vertex, false);
                ASSERT_EQ(node.removeDuplicateFaces(), 3u);
            }
            const unsigned live = liveFaces(node);
            EXPECT_EQ(r.removal(node), flaggedBefore ? r.countAfterFlagging : r.count);
            EXPECT_EQ(live - liveFaces(node), r.liveRemoved);
        }

    // A vertex flagged deleted with the bits of a live one: neither counted
    // as a duplicate nor taking the live one's faces.
    editMeshNode node;
    grid(node, 4);
    editMesh& m = *node.getEditMesh();
    for (float z : {1.0f, -1.0f}) {
        const std::uint32_t v = m.vertexCount();
        m.addVertex(-0.5f, -1.5f, z);
        m.addTriangle(0, 1, v, false);
    }
    const std::uint32_t twin = triangle(m, m.vert[0].position, {-3, -3, 0}, {-3, -2, 0});
    const P at = m.vert[0].position;
    ASSERT_GT(node.removeNotManifoldVertices(), 0u);
    ASSERT_TRUE(node.isVertexDeleted(0));
    EXPECT_EQ(node.removeDuplicateVertices(), 0u);
    ASSERT_FALSE(node.isFaceDeleted(twin));
    const std::uint32_t corner = m.fv[m.face[twin].firstCorner].vertex;
    EXPECT_FALSE(node.isVertexDeleted(corner));
    EXPECT_EQ(m.vert[corner].position, at);
}

TEST(editMeshNode, duplicateRemovalKeepsTheCopyThatAgreesWithItsNeighbours)
{
    // A 3 x 3 grid facing +z; the first triangle of every cell gets a
    // reversed copy, placed before the original in every other cell.
    // Whichever comes first, the copies that remain all face +z like their
    // neighbours.
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    for (unsigned j = 0; j <= 3; ++j)
        for (unsigned i = 0; i <= 3; ++i)
            m.addVertex(float(i), float(j), 0);
    for (std::uint32_t j = 0; j < 3; ++j)
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t a = j * 4 + i, b = a + 1, c = a + 5, d = a + 4;
            const bool reversedFirst = (i + j) % 2 == 0;
            if (reversedFirst)
                m.addTriangle(c, b, a, false);
            m.addTriangle(a, b, c, false);
            if (!reversedFirst)
                m.addTriangle(c, b, a, false);
            m.addTriangle(a, c, d, false);
        }
    EXPECT_EQ(node.removeDuplicateFaces(), 9u);
    node.computeVertexFaceNormalizedNormals(true);
    unsigned kept = 0;
    for (unsigned f = 0; f < node.fn(); ++f)
        if (!node.isFaceDeleted(f)) {
            ++kept;
            EXPECT_NEAR(node.fNor(f).z, 1.0f, 1e-6f) << "face " << f;
        }
    EXPECT_EQ(kept, 18u);
}

TEST(editMeshNode, stlReadMergeAndFileOutputs)
{
    const fs::path dir = fs::temp_directory_path() / "editMeshNode";
    fs::create_directories(dir);
    editMeshNode source;
    cube(source);
    ASSERT_TRUE(source.writeStlToFile((dir / "cube.stl").string(), true, nullptr));
    editMeshNode plain, merged;
    ASSERT_TRUE(plain.readStlFromFile((dir / "cube.stl").string(), false, nullptr));
    EXPECT_EQ(plain.vn(), 36u);
    EXPECT_EQ(plain.fn(), 12u);
    ASSERT_TRUE(merged.readStlFromFile((dir / "cube.stl").string(), true, nullptr));
    EXPECT_EQ(merged.vn(), 8u);
    EXPECT_FALSE(merged.readStlFromFile((dir / "missing.stl").string(), true, nullptr));
    EXPECT_EQ(merged.vn(), 0u);

    // The merged read welds as it reads: the very mesh that reading every
    // corner and then removing duplicates gives, with 0.0 and -0.0 apart,
    // NaN corners of one pattern met and a facet with equal corners kept.
    {
        const float nan = std::nanf("");
        std::vector<P> corners = {
            {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.f, 0, 0}, {0, 1, 0}, {1, 0, 0}, {nan, 0, 0}, {nan, 0, 0}, {1, 0, 0}};
        for (int i = 0; i < 300; ++i)
            corners.insert(corners.end(),
                {P(float(i % 17), float(i / 17), 0), P(float(i % 17) + 1, float(i / 17), 0),
                    P(float(i % 17), float(i / 17) + 1, 0)});
        std::vector<std::uint32_t> indices(corners.size());
        for (std::uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        const std::vector<P> normals(corners.size() / 3, P(0, 0, 1));
        const std::string path = (dir / "welds.stl").string();
        ASSERT_TRUE(VYR::IO::STL::ioStl::writeStlToFile(path, corners, indices, normals, true, nullptr));
        editMeshNode every, welded;
        ASSERT_TRUE(every.readStlFromFile(path, false, nullptr));
        every.removeDuplicateVertices();
        ASSERT_TRUE(welded.readStlFromFile(path, true, nullptr));
        ASSERT_EQ(welded.vn(), every.vn());
        ASSERT_EQ(welded.fn(), every.fn());
        EXPECT_EQ(welded.fn(), corners.size() / 3);
        for (unsigned v = 0; v < welded.vn(); ++v)
            EXPECT_EQ(std::memcmp(&welded.vPos(v), &every.vPos(v), sizeof(P)), 0) << "vertex " << v;
        for (unsigned f = 0; f < welded.fn(); ++f)
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_EQ(welded.fV(f, c), every.fV(f, c)) << "face " << f;
        EXPECT_EQ(welded.fV(1, 0), 3u);              // -0.0
        EXPECT_EQ(welded.fV(2, 0), welded.fV(2, 1)); // NaN
    }

    // PLY keeps every vertex and writes the live faces, triangulated.
    source.getEditMesh()->deleteFace(0);
    ASSERT_TRUE(source.writePlyToFile((dir / "cube.ply").string(), false, false, nullptr));
    editMeshNode ply;
    ASSERT_TRUE(ply.readPlyFromFile((dir / "cube.ply").string(), nullptr));
    EXPECT_EQ(ply.vn(), 8u);
    EXPECT_EQ(ply.fn(), 11u);

    // em2 round trip of positions and polygons; raw round trip.
    ASSERT_TRUE(ply.writeEm2ToFile((dir / "cube.em2").string(), true, false, nullptr));
    editMeshNode em2;
    ASSERT_TRUE(em2.readEm2FromFile((dir / "cube.em2").string(), nullptr));
    EXPECT_EQ(em2.fn(), 11u);
    ASSERT_TRUE(em2.save((dir / "cube.m").string()));
    editMeshNode raw;
    ASSERT_TRUE(raw.load((dir / "cube.m").string()));
    EXPECT_EQ(raw.fn(), 11u);

    std::vector<std::string> lines;
    auto previous
        = VYR::SYSTEM::setConsoleSink([&](std::string_view l) { lines.emplace_back(l.substr(0, l.find('\n'))); });
    raw.printStats();
    VYR::SYSTEM::setConsoleSink(previous);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "--------------------------------------------------//");
    EXPECT_EQ(lines[1].rfind("face number 11, capacity ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("uv number   0", 0), 0u);
}

namespace {

bool watertight(const editMesh& m)
{
    for (std::uint32_t e = 0; e < m.edgeCount(); ++e)
        if (m.isEdgeLive(e) && m.edge[e].faceCount() != 2)
            return false;
    return true;
}

} // namespace

TEST(editMeshNode, holeFillingTable)
{
    struct row {
        std::vector<unsigned> removed; // cube triangles taken out
        unsigned maxCorners;
        unsigned filled;
        bool closed;
    };
    const row rows[] = {
        {{2, 3}, 3, 0, false}, // the square top is above 3 corners
        {{2, 3}, 64, 1, true},
        {{2, 4}, 64, 2, true},      // two triangles touching at vertex 5
        {{2, 3, 0, 1}, 4, 2, true}, // top and bottom
        {{}, 64, 0, true},
    };
    for (const row& r : rows) {
        editMeshNode node;
        cube(node);
        for (unsigned f : r.removed)
            node.getEditMesh()->deleteFace(f);
        EXPECT_EQ(node.holeFilling(r.maxCorners), r.filled) << r.removed.size() << " " << r.maxCorners;
        const editMesh& m = *node.getEditMesh();
        if (r.filled) {
            EXPECT_EQ(watertight(m), r.closed);
            EXPECT_EQ(node.holeFilling(r.maxCorners), 0u); // nothing left
        }
    }
    // The new top winds like its neighbours: its normal points up.
    editMeshNode node;
    cube(node);
    node.getEditMesh()->deleteFace(2);
    node.getEditMesh()->deleteFace(3);
    ASSERT_EQ(node.holeFilling(64), 1u);
    node.computeVertexFaceNormalizedNormals(true);
    const editMesh& m = *node.getEditMesh();
    EXPECT_GT(m.face[m.polygonCount() - 1].normal.z, 0.9f);
}

TEST(editMeshNode, decimateUsesTheInstalledDecimator)
{
    editMeshNode node;
    grid(node, 2);
    EXPECT_FALSE(node.decimate(2, nullptr)); // none installed
    VYR::MESH::EDITING::setDecimator([](const auto&, unsigned, auto&, VYR::SYSTEM::callBack*) { return false; });
    EXPECT_FALSE(node.decimate(2, nullptr));
    EXPECT_EQ(node.fn(), 8u);
    VYR::MESH::EDITING::setDecimator([](const VYR::MESH::EDITING::triangleSoup& in, unsigned,
                                         VYR::MESH::EDITING::triangleSoup& out, VYR::SYSTEM::callBack*) {
        out.points = {in.points[0], in.points[2], in.points[8]};
        out.triangles = {0, 1, 2};
        return true;
    });
    EXPECT_TRUE(node.decimate(1, nullptr));
    VYR::MESH::EDITING::setDecimator(nullptr);
    EXPECT_EQ(node.fn(), 1u);
    EXPECT_EQ(node.vn(), 3u);
    EXPECT_EQ(node.getEditMesh()->edgeCount(), 3u);

    // Deleted vertices and faces stay out of the soup the decimator gets,
    // and so does a face over a deleted vertex: vertex 8 of the grid and
    // face 0 leave 8 points and 5 triangles.
    editMeshNode holes;
    grid(holes, 2);
    editMesh& h = *holes.getEditMesh();
    h.fitFlagArrays();
    h.vflag[8] |= editMesh::VERTEX_DELETED;
    h.fflag[0] |= editMesh::FACE_DELETED;
    static VYR::MESH::EDITING::triangleSoup seen;
    VYR::MESH::EDITING::setDecimator([](const VYR::MESH::EDITING::triangleSoup& in, unsigned,
                                         VYR::MESH::EDITING::triangleSoup&, VYR::SYSTEM::callBack*) {
        seen = in;
        return false;
    });
    EXPECT_FALSE(holes.decimate(1, nullptr));
    VYR::MESH::EDITING::setDecimator(nullptr);
    EXPECT_EQ(seen.points.size(), 8u);
    ASSERT_EQ(seen.triangles.size(), 5u * 3u);
    for (std::uint32_t i : seen.triangles)
        EXPECT_LT(i, 8u);

    // Polygons reach the decimator as fans from their first corner: a convex
    // pentagon, and a dart whose first corner is its notch, where only the
    // fan stays inside the face.
    editMeshNode polygons;
    ASSERT_TRUE(polygons.getEditMesh()->buildFromPolygons(
        {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {0, 3, 0}, {-2, 0, 0}},
        {{0, 1, 2, 3, 4}, {5, 6, 7, 8}}));
    VYR::MESH::EDITING::setDecimator([](const VYR::MESH::EDITING::triangleSoup& in, unsigned,
                                         VYR::MESH::EDITING::triangleSoup&, VYR::SYSTEM::callBack*) {
        seen = in;
        return false;
    });
    EXPECT_FALSE(polygons.decimate(1, nullptr));
    VYR::MESH::EDITING::setDecimator(nullptr);
    EXPECT_EQ(seen.points.size(), 9u);
    EXPECT_EQ(seen.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8}));
}

// Both ends of an edge of three faces go, and with them every face on
// either end: here the two faces that touch the edge at one end only.
TEST(editMeshNode, removeNotManifoldVerticesTakesBothEndsOfTheEdge)
{
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    for (std::uint32_t v = 0; v < 9; ++v)
        m.addVertex(float(v), float(v * v % 7), float(v % 3));
    for (const std::array<std::uint32_t, 3>& t :
        std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 5, 6}, {0, 7, 8}})
        m.addTriangle(t[0], t[1], t[2], false);
    EXPECT_EQ(node.removeNotManifoldVertices(), 5u);
    for (unsigned f = 0; f < 5; ++f)
        EXPECT_TRUE(node.isFaceDeleted(f)) << "face " << f;
    for (unsigned v = 0; v < 9; ++v)
        EXPECT_EQ(node.isVertexDeleted(v), v < 2) << "vertex " << v;
}

// A PLY file holds a quad as its two triangles about the shorter diagonal
// and a larger polygon as a fan from its first corner, as read back.
TEST(editMeshNode, plyWriteSplitsQuadsAlongTheShorterDiagonal)
{
    const fs::path dir = fs::temp_directory_path() / "editMeshNode";
    fs::create_directories(dir);
    editMeshNode node;
    // The quad's diagonal 1-3 is sqrt(17) long, 0-2 sqrt(26).
    ASSERT_TRUE(node.getEditMesh()->buildFromPolygons(
        {{0, 0, 0}, {4, 0, 0}, {5, 1, 0}, {0, 1, 0}, {0, 5, 0}, {2, 5, 0}, {3, 6, 0}, {1, 8, 0}, {-1, 6, 0}},
        {{0, 1, 2, 3}, {4, 5, 6, 7, 8}}));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string path = (dir / "quad.ply").string();
        ASSERT_TRUE(node.writePlyToFile(path, false, binary, nullptr));
        editMeshNode read;
        ASSERT_TRUE(read.readPlyFromFile(path, nullptr));
        ASSERT_EQ(read.fn(), 5u);
        std::vector<std::uint32_t> triangles;
        for (unsigned f = 0; f < read.fn(); ++f)
            for (unsigned c = 0; c < 3; ++c)
                triangles.push_back(read.fV(f, c));
        EXPECT_EQ(triangles, (std::vector<std::uint32_t>{1, 2, 3, 1, 3, 0, 4, 5, 6, 4, 6, 7, 4, 7, 8}));
    }
}

TEST(editMeshNode, buildingTransformsAndQuads)
{
    editMeshNode a, b;
    a.getEditMesh()->buildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    b.getEditMesh()->buildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    VYR::MATH::matrix4<float> shift;
    shift.m[12] = 10;
    VYR::MATH::matrix4<float> farther;
    farther.m[12] = 20;
    editMeshNode joined;
    // The node after a null entry keeps the matrix of its own index.
    joined.buildFrom({&a, nullptr, &b}, {VYR::MATH::matrix4<float>(), shift, farther});
    ASSERT_EQ(joined.fn(), 2u);
    EXPECT_EQ(joined.fV0(1), 3u);
    EXPECT_FLOAT_EQ(joined.vPos(3).x, 20.0f);
    EXPECT_FALSE(joined.isFaceDeleted(1));
    EXPECT_FALSE(joined.clone(nullptr));
    // Each node's flag bytes go with its own faces.
    b.getEditMesh()->fitFlagArrays();
    b.getEditMesh()->fflag[0] = editMesh::FACE_DELETED;
    editMeshNode flagged;
    flagged.buildFrom({&a, &b});
    EXPECT_FALSE(flagged.isFaceDeleted(0));
    EXPECT_TRUE(flagged.isFaceDeleted(1));

    // The centroid and the move leave deleted vertices out.
    editMeshNode centred;
    for (P p : {P{1, 1, 1}, P{3, 1, 1}, P{2, 4, 1}, P{100, 100, 100}})
        centred.addVertex(p);
    centred.getEditMesh()->fitFlagArrays();
    centred.getEditMesh()->vflag[3] = editMesh::VERTEX_DELETED;
    centred.setCenter(P{0, 0, 0});
    EXPECT_FLOAT_EQ(centred.vPos(0).x, -1.0f);
    EXPECT_FLOAT_EQ(centred.vPos(2).y, 2.0f);
    EXPECT_FLOAT_EQ(centred.vPos(3).x, 100.0f);

    joined.transform(shift);
    EXPECT_FLOAT_EQ(joined.vPos(0).x, 10.0f);
    EXPECT_FALSE(joined.hasFaceSpatial());
    EXPECT_NEAR(joined.fNor(0).z, 1.0f, 1e-6f);

    // Rows are the images of x, y and z (a point moves as p x M): a quarter
    // turn about x (y to z, z to -y) with a shift, and the mirror x to -x.
    const VYR::MATH::matrix4<float> turn(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 0, 0, 1);
    const VYR::MATH::matrix4<float> mirror(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The matrix form of buildFrom moves by the rows too: (0, 1, 0) goes to
    // (5, 0, 1), not to (5, 0, -1) as the transposed turn would take it.
    editMeshNode turned;
    turned.buildFrom({&a, &b}, {VYR::MATH::matrix4<float>(), turn});
    ASSERT_EQ(turned.vn(), 6u);
    const P movedCorners[3] = {{5, 0, 0}, {6, 0, 0}, {5, 0, 1}};
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_LT((turned.vPos(3 + k) - movedCorners[k]).length(), 1e-6f) << k;

    // transform recomputes the normals from the moved positions, even when
    // they were computed before the move. Two faces folded along the y axis,
    // (0 0 0) (1 0 0) (0 1 0) and (0 0 0) (0 1 0) (0 0 1); a face's normal is
    // the unit cross product of its edges from the first corner, a vertex's
    // the normalised sum of its faces' (equal areas). By hand from the moved
    // corners, the shift left out:
    // - turned: (0 0 0) (1 0 0) (0 0 1), normal (0 -1 0), and (0 0 0) (0 0 1)
    //   (0 -1 0), normal (1 0 0);
    // - mirrored: (0 0 0) (-1 0 0) (0 1 0), normal (0 0 -1) (the mirror turns
    //   its winding), and the second face, in the plane x = 0, unmoved.
    const float h = std::sqrt(0.5f);
    const struct {
        const char* what;
        VYR::MATH::matrix4<float> m;
        P faceNormals[2], vertexNormals[4];
    } moves[] = {
        {"quarter turn", turn, {{0, -1, 0}, {1, 0, 0}}, {{h, -h, 0}, {0, -1, 0}, {h, -h, 0}, {1, 0, 0}}},
        {"mirror", mirror, {{0, 0, -1}, {1, 0, 0}}, {{h, 0, -h}, {0, 0, -1}, {h, 0, -h}, {1, 0, 0}}},
    };
    for (const auto& move : moves) {
        editMeshNode folded;
        folded.getEditMesh()->buildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
        folded.computeVertexFaceNormalizedNormals(true);
        ASSERT_NEAR(folded.fNor(0).z, 1.0f, 1e-6f);
        folded.transform(move.m);
        for (unsigned f = 0; f < 2; ++f)
            EXPECT_LT((folded.fNor(f) - move.faceNormals[f]).length(), 1e-6f) << move.what << " face " << f;
        for (unsigned v = 0; v < 4; ++v)
            EXPECT_LT((folded.vNor(v) - move.vertexNormals[v]).length(), 1e-6f) << move.what << " vertex " << v;
    }

    editMeshNode quad;
    quad.makeQuad(VYR::MATH::plane3<float>({0, 0, 1}, 2.0f), 1.0f);
    ASSERT_EQ(quad.vn(), 4u);
    EXPECT_FLOAT_EQ(quad.vPos(0).x, -1.0f);
    EXPECT_FLOAT_EQ(quad.vPos(0).y, -1.0f);
    EXPECT_FLOAT_EQ(quad.vPos(2).z, 2.0f);
    // A normal along -z still gets a square.
    quad.makeQuad(VYR::MATH::plane3<float>({0, 0, -1}, 2.0f), 1.0f);
    const P side = quad.vPos(1) - quad.vPos(0);
    EXPECT_NEAR(side.dot(side), 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(quad.vPos(0).z, -2.0f);
    // Any other normal n: the first side runs along n x z, the second along
    // n x (n x z); n = (0, 0.6, 0.8) gives u = (1, 0, 0), v = (0, 0.8, -0.6).
    // A normal twice as long is made unit first: the same square.
    for (const P n : {P{0, 0.6f, 0.8f}, P{0, 1.2f, 1.6f}}) {
        quad.makeQuad(VYR::MATH::plane3<float>(n, 1.0f), 1.0f);
        const P expected[4] = {{-1, -0.2f, 1.4f}, {1, -0.2f, 1.4f}, {1, 1.4f, 0.2f}, {-1, 1.4f, 0.2f}};
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_LT((quad.vPos(k) - expected[k]).length(), 1e-5f) << n.y << " corner " << k;
    }
}

TEST(editMeshNode, cloneAndTrianglesFromAnotherMesh)
{
    editMeshNode source;
    lStrip(source);
    VYR::MATH::matrix4<float> placed;
    placed.m[13] = 4;
    source.setTransformMatrix(placed);
    source.getEditMesh()->deleteFace(1);
    source.getEditMesh()->selectFace(3);
    editMeshNode copy;
    grid(copy, 2);
    ASSERT_TRUE(copy.clone(&source));
    EXPECT_EQ(copy.getTransformMatrix().m[13], 4.0f);
    ASSERT_EQ(copy.fn(), 5u);
    ASSERT_EQ(copy.vn(), 12u);
    EXPECT_TRUE(copy.isFaceDeleted(1));
    EXPECT_TRUE(copy.isFaceSelected(3));
    EXPECT_EQ(copy.fV(4, 3), 10u);
    EXPECT_EQ(copy.vPos(9), (P{3, 2, 0}));
    EXPECT_EQ(copy.getEditMesh()->edgeCount(), source.getEditMesh()->edgeCount());

    // Each face of the source as the triangle of its first three corners.
    editMeshNode triangles;
    editMeshNode::meshInterfaceToeditMeshNode(&source, triangles);
    ASSERT_EQ(triangles.fn(), 5u);
    EXPECT_EQ(triangles.vn(), 12u);
    for (unsigned f = 0; f < 5; ++f) {
        EXPECT_EQ(triangles.f2vNum(f), 3u);
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(triangles.fV(f, c), source.fV(f, c)) << f << " " << c;
    }
    EXPECT_FALSE(triangles.isFaceDeleted(1));
}

TEST(editMeshNode, normalsAndBoxesFollowTheirSwitches)
{
    editMeshNode node;
    node.setVertexColor(VYR::CORE::color(1, 2, 3, 4));
    EXPECT_FALSE(node.hasVC()); // no vertex to colour
    EXPECT_EQ(node.addVertex(P{0, 0, 0}), 0u);
    EXPECT_EQ(node.addVertex(P{2, 0, 0}), 1u);
    node.addVertex(P{0, 2, 0});
    node.addVertex(P{9, 9, 9}); // used by no face
    node.addTriFace(0, 1, 2);
    EXPECT_FALSE(node.hasFN());
    EXPECT_FALSE(node.hasVN());

    // Area-weighted sums: the face normal's length is twice the area.
    node.computeVertexFaceNormals(false);
    EXPECT_TRUE(node.hasFN() && node.hasVN());
    EXPECT_FLOAT_EQ(node.fNor(0).z, 4.0f);
    node.fNor(0) = P{0, 0, 0};
    node.computeVertexFaceNormals(false); // both present: kept as they are
    EXPECT_FLOAT_EQ(node.fNor(0).z, 0.0f);
    node.computeVertexFaceNormals(true);
    EXPECT_FLOAT_EQ(node.fNor(0).z, 4.0f);
    node.computeVertexFaceNormalizedNormals(true);
    EXPECT_FLOAT_EQ(node.fNor(0).z, 1.0f);
    EXPECT_FLOAT_EQ(node.vNor(1).z, 1.0f);

    // The reference box covers the corners of live faces, the vertex box
    // every vertex that is not deleted; a stored box stands until forced.
    auto extent = [](const editMeshNode::box& b) { return b.dim(); };
    node.clearAxisAlignedBoundingBoxRef();
    EXPECT_FALSE(node.hasBBRef());
    EXPECT_FLOAT_EQ(extent(node.computedBoundingBoxRef(true)).x, 2.0f);
    EXPECT_TRUE(node.hasBBRef());
    EXPECT_FLOAT_EQ(extent(node.computedBoundingBoxVert(true)).x, 9.0f);
    node.vPos(1).x = 4;
    EXPECT_FLOAT_EQ(extent(node.computedBoundingBoxRef(false)).x, 2.0f);
    EXPECT_FLOAT_EQ(extent(node.computedBoundingBoxRef(true)).x, 4.0f);
    node.addTriFace(3, 1, 2);
    node.getEditMesh()->deleteFace(1);
    EXPECT_FLOAT_EQ(extent(node.computedBoundingBoxRef(true)).y, 2.0f);

    // A degenerate first triangle keeps a zero normal.
    node.vPos(2) = P{1, 0, 0};
    node.computeVertexFaceNormalizedNormals(true);
    EXPECT_EQ(node.fNor(0).length(), 0.0f);
}

TEST(editMeshNode, facesNamingMissingVerticesAreRefused)
{
    // A face naming a vertex past the points is not added, so smoothing
    // and the normals only ever see vertices that exist.
    editMeshNode node;
    for (P p : {P{0, 0, 0}, P{1, 0, 0}, P{0, 1, 0}, P{1, 1, 0}})
        node.addVertex(p);
    node.addTriFace(0, 1, 2);
    node.addTriFace(1, 3, 4);
    node.addTriFace(1000000, 0, 1);
    node.addQuadFace(0, 1, 3, 4);
    node.addQuadFace(0, 1, 3, 2);
    ASSERT_EQ(node.fn(), 2u);
    EXPECT_EQ(node.fV2(0), 2u);
    EXPECT_EQ(node.fV0(1), 0u);
    node.computeVertexFaceNormalizedNormals(true);
    EXPECT_NEAR(node.vNor(0).z, 1.0f, 1e-6f);
    node.laplacianSmoothing(1);
    for (unsigned v = 0; v < node.vn(); ++v)
        EXPECT_FLOAT_EQ(node.vPos(v).z, 0.0f) << v;
}

TEST(editMeshNode, smoothingMovesCornersAndRefreshesNormals)
{
    editMeshNode tri;
    tri.getEditMesh()->buildFromTriangles({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {9, 9, 9}}, {0, 1, 2});
    tri.laplacianSmoothing(1);
    EXPECT_FLOAT_EQ(tri.vPos(0).x, 1.0f); // (own + two others) / 3
    EXPECT_FLOAT_EQ(tri.vPos(3).x, 9.0f); // no face: stays

    // Stale normals do not survive a smoothing, and the boxes come back.
    editMeshNode flat;
    grid(flat, 2);
    flat.computeVertexFaceNormalizedNormals(true);
    for (unsigned v = 0; v < flat.vn(); ++v)
        flat.vNor(v) = {0, 0, -7};
    flat.computeFABBTree(40);
    flat.laplacianSmoothing(1);
    EXPECT_FLOAT_EQ(flat.vPos(4).x, 0.0f); // the interior vertex stays
    EXPECT_NEAR(flat.vNor(4).z, 1.0f, 1e-6f);
    EXPECT_TRUE(flat.hasBBVert());
    EXPECT_FALSE(flat.hasFaceSpatial());
}

// Both smoothings against a direct evaluation of their rules on a skewed
// 3 x 2 grid of quads (vertex (1, 1) and (2, 1) inside, the rest on the
// border): sides count once per face, and in the two-pass form a side
// between two border vertices counts twice.
TEST(editMeshNode, smoothingsMatchTheirRulesOnASkewedGrid)
{
    std::vector<P> points;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 3; ++i)
            points.push_back({i + 0.3f * j * j, j + 0.2f * i * i, 0.1f * i * j});
    std::vector<std::vector<std::uint32_t>> quads;
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t i = 0; i < 3; ++i)
            quads.push_back({j * 4 + i, j * 4 + i + 1, j * 4 + i + 5, j * 4 + i + 4});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const auto& q : quads)
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t a = q[k], b = q[(k + 1) % 4];
            sides.emplace_back(a, b);
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<bool> border(points.size(), false);
    for (const auto& [edge, n] : uses)
        if (n == 1)
            border[edge.first] = border[edge.second] = true;
    ASSERT_FALSE(border[5] || border[6]);

    // Plain: own position plus one neighbour per side, averaged.
    std::vector<P> plain = points;
    for (int it = 0; it < 2; ++it) {
        std::vector<P> sum = plain;
        std::vector<float> count(points.size(), 1);
        for (const auto& [a, b] : sides) {
            sum[a] += plain[b];
            sum[b] += plain[a];
            ++count[a];
            ++count[b];
        }
        for (std::size_t v = 0; v < points.size(); ++v)
            plain[v] = sum[v] * (1.0f / count[v]);
    }
    // Two passes, border sides doubled.
    std::vector<P> q(points.size(), P{0, 0, 0}), d(points.size(), P{0, 0, 0}), hc(points.size());
    std::vector<float> count(points.size(), 0);
    for (const auto& [a, b] : sides)
        for (int t = 0; t < (border[a] && border[b] ? 2 : 1); ++t) {
            q[a] += points[b];
            q[b] += points[a];
            ++count[a];
            ++count[b];
        }
    for (std::size_t v = 0; v < points.size(); ++v)
        q[v] = q[v] * (1.0f / count[v]);
    for (const auto& [a, b] : sides)
        for (int t = 0; t < (border[a] && border[b] ? 2 : 1); ++t) {
            d[a] += q[b] - points[b];
            d[b] += q[a] - points[a];
        }
    for (std::size_t v = 0; v < points.size(); ++v)
        hc[v] = (points[v] + q[v]) * 0.5f + d[v] * (0.5f / count[v]);

    editMeshNode a, b;
    a.getEditMesh()->buildFromPolygons(points, quads);
    b.getEditMesh()->buildFromPolygons(points, quads);
    a.laplacianSmoothing(2);
    b.hCLaplacianSmoothing(1);
    for (unsigned v = 0; v < points.size(); ++v) {
        EXPECT_LT((a.vPos(v) - plain[v]).length(), 1e-5f) << v;
        EXPECT_LT((b.vPos(v) - hc[v]).length(), 1e-5f) << v;
    }
    // Zero iterations move nothing but still drop the boxes and trees.
    a.computedBoundingBoxRef(true);
    a.computeFABBTree(2);
    const P before = a.vPos(7);
    a.hCLaplacianSmoothing(0);
    EXPECT_EQ(a.vPos(7), before);
    EXPECT_FALSE(a.hasFaceSpatial());
}

// Deleted faces take no part in either smoothing. Live (0, 1, 2) with
// 0 (0, 0, 0), 1 (3, 0, 0), 2 (0, 3, 0); the deleted (1, 3, 2) alone uses 3.
// Plain, by hand: each corner to (own + the other two) / 3 = (1, 1, 0).
// Two-pass: all three are boundary vertices, so every side counts twice;
// q0 = (p1 + p2) / 2 = (1.5, 1.5), q1 = (0, 1.5), q2 = (1.5, 0);
// d0 = ((q1 - p1) + (q2 - p2)) / 2 = (-0.75, -0.75), d1 = (1.5, -0.75),
// d2 = (-0.75, 1.5); p' = (p + q) / 2 + d / 2 gives (0.375, 0.375),
// (2.25, 0.375), (0.375, 2.25). Vertex 3 stays where it is in both.
TEST(editMeshNode, smoothingsSkipDeletedFaces)
{
    const std::vector<P> points = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 0}};
    struct row {
        bool twoPass;
        std::vector<P> expected;
    };
    const std::vector<row> rows = {
        {false, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {3, 3, 0}}},
        {true, {{0.375f, 0.375f, 0}, {2.25f, 0.375f, 0}, {0.375f, 2.25f, 0}, {3, 3, 0}}},
    };
    for (const row& r : rows) {
        editMeshNode node;
        ASSERT_TRUE(node.getEditMesh()->buildFromPolygons(points, {{0, 1, 2}, {1, 3, 2}}));
        node.deleteFace(1);
        ASSERT_TRUE(node.isFaceDeleted(1));
        if (r.twoPass)
            node.hCLaplacianSmoothing(1);
        else
            node.laplacianSmoothing(1);
        for (unsigned v = 0; v < points.size(); ++v)
            EXPECT_LT((node.vPos(v) - r.expected[v]).length(), 1e-6f) << (r.twoPass ? "two-pass " : "plain ") << v;
    }
}

TEST(editMeshNode, workerReloadsAndEditsWhileTheNodeIsDrawn)
{
    const fs::path dir = fs::temp_directory_path() / "editMeshNode";
    fs::create_directories(dir);
    {
        editMeshNode source;
        grid(source, 12);
        ASSERT_TRUE(source.writeEm2ToFile((dir / "grid.em2").string(), nullptr));
    }
    drawing d;
    editMeshNode node(&d.renderer);
    grid(node, 4);
    node.renderFlags.V().setMask(0x27);
    std::atomic<bool> stop{false};
    // A decimator that keeps every other triangle.
    VYR::MESH::EDITING::setDecimator([](const VYR::MESH::EDITING::triangleSoup& in, unsigned,
                                         VYR::MESH::EDITING::triangleSoup& out, VYR::SYSTEM::callBack*) {
        out.points = in.points;
        for (std::size_t t = 0; t + 2 < in.triangles.size(); t += 6)
            out.triangles.insert(out.triangles.end(), in.triangles.begin() + t, in.triangles.begin() + t + 3);
        return true;
    });
    std::thread worker([&] {
        for (int i = 0; i < 40; ++i) {
            node.readEm2FromFile((dir / "grid.em2").string(), nullptr);
            node.decimate(100, nullptr);
            node.readEm2FromFile((dir / "grid.em2").string(), nullptr);
            node.removeDuplicateFaces();
            node.holeFilling(8);
            node.setVertexColor(VYR::CORE::color(10, 20, 30, 255));
            {
                editMeshNode::editLock lock(node);
                for (unsigned v = 0; v < node.vn(); ++v)
                    node.vCol(v).r = static_cast<unsigned char>(v);
            }
            node.removeDegenerateFace();
        }
        stop = true;
    });
    unsigned frames = 0;
    while (!stop) {
        node.render(&d.context);
        ++frames;
    }
    worker.join();
    VYR::MESH::EDITING::setDecimator(nullptr);
    node.render(&d.context);
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(node.fn(), 12u * 12u * 2u);
}

TEST(editMeshNode, edgeChunkSelectionFlagsItsTwoVertices)
{
    drawing d;
    editMeshNode node;
    grid(node, 2);
    editMesh& m = *node.getEditMesh();
    m.chunkVertexLimit = 7; // six edge ends a chunk: edge 5 lies in chunk 1
    node.renderFlags.V().setMask(0x3);
    node.render(&d.context);
    const std::uint32_t e = 5;
    m.selectEdge(e);
    m.refreshEdgeChunkSelection(e);
    unsigned selectedStates = 0;
    for (const auto& c : m.chunkLists[editMesh::CHUNK_EDGES])
        for (unsigned char s : c->chunkVertexStates)
            selectedStates += (s & 2) != 0;
    EXPECT_EQ(selectedStates, 2u);
    node.render(&d.context); // recoloured in place: selected edge colour (255, 127, 255)
    const std::uint32_t perChunk = m.layoutCounters[editMesh::CHUNK_EDGES].limit;
    const auto& chunk = *m.chunkLists[editMesh::CHUNK_EDGES][2 * e / perChunk];
    const auto& colors = d.renderer.components[{&chunk.vertices, 0x10000}];
    const std::size_t k = 2 * e % perChunk;
    EXPECT_EQ(colors[4 * k + 1], 127);
    m.deselectEdge(e);
    m.refreshEdgeChunkSelection(e);
    for (unsigned char s : chunk.chunkVertexStates)
        EXPECT_EQ(s & 2, 0);
    m.deleteEdge(e);
    m.refreshEdgeChunkSelection(e); // a deleted edge changes nothing
    EXPECT_EQ(chunk.chunkVertexStates[k] & 2, 0);
}

// A point chunk marked for new colours rewrites its flagged vertices only:
// a selected one in the selected point colour (255, 255, 127), another in
// the node's point colour; unflagged vertices keep what they hold.
TEST(editMeshNode, pointChunkColourRefreshRewritesFlaggedVerticesOnly)
{
    drawing d;
    editMeshNode node;
    grid(node, 2); // nine vertices, one point chunk
    editMesh& m = *node.getEditMesh();
    node.renderFlags.V().setMask(0x5); // surface and points
    node.pointColor = VYR::CORE::color(10, 20, 30, 255);
    node.render(&d.context);
    ASSERT_EQ(m.chunkLists[editMesh::CHUNK_POINTS].size(), 1u);
    editMesh::renderChunk& chunk = *m.chunkLists[editMesh::CHUNK_POINTS][0];
    auto& colours = d.renderer.components[{&chunk.vertices, 0x10000}];
    ASSERT_EQ(colours.size(), 4u * 9u);
    std::fill(colours.begin(), colours.end(), static_cast<unsigned char>(9));
    const std::uint32_t selected = 2, unselected = 6;
    m.vflag[selected] |= editMesh::VERTEX_SELECTED;
    chunk.chunkVertexStates[selected] = 1 | 2; // refresh, selected
    chunk.chunkVertexStates[unselected] = 1;   // refresh
    chunk.chunkUpdateFlags[3] = true;          // colours
    m.pointColorsChanged = true;
    const unsigned built = d.renderer.cachedIndexLists;
    node.render(&d.context);
    EXPECT_EQ(d.renderer.cachedIndexLists, built); // written in place
    const std::vector<unsigned char> expected{9, 9, 9, 9, 9, 9, 9, 9, 255, 255, 127, 255, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
        9, 9, 10, 20, 30, 255, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::vector<unsigned char>(colours.begin(), colours.end()), expected);
    EXPECT_FALSE(chunk.needsRefresh());
    EXPECT_FALSE(m.pointColorsChanged);
    for (unsigned char s : chunk.chunkVertexStates)
        EXPECT_EQ(s & 1, 0);
}

// The sphere query tests each face by its first fan triangle only, skips
// deleted faces and empties its list first.
TEST(editMeshNode, sphereQueryTakesTheFirstTriangleOfEachLiveFace)
{
    editMeshNode empty;
    std::vector<unsigned> faces{7};
    EXPECT_FALSE(empty.getSphereIntersect(VYR::MATH::sphere3<float>({0, 0, 0}, 10), faces));
    EXPECT_EQ(faces, std::vector<unsigned>{7});

    editMeshNode node;
    lStrip(node);
    // Inside the last quad, but beside its first triangle (2, 2), (3, 2), (3, 3).
    EXPECT_FALSE(node.getSphereIntersect(VYR::MATH::sphere3<float>({2.1f, 2.9f, 0}, 0.2f), faces));
    EXPECT_TRUE(faces.empty());
    faces = {7};
    EXPECT_TRUE(node.getSphereIntersect(VYR::MATH::sphere3<float>({2.9f, 2.1f, 0}, 0.1f), faces));
    EXPECT_EQ(faces, std::vector<unsigned>{4});
    EXPECT_TRUE(node.getSphereIntersect(VYR::MATH::sphere3<float>({2.9f, 2.1f, 0}, 0.2f), faces));
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(faces, (std::vector<unsigned>{3, 4}));
    node.getEditMesh()->deleteFace(4);
    EXPECT_TRUE(node.getSphereIntersect(VYR::MATH::sphere3<float>({2.9f, 2.1f, 0}, 0.2f), faces));
    EXPECT_EQ(faces, std::vector<unsigned>{3});
}

// Handing the GPU data over happens once per release mark, never under
// the GPU lock; an empty face list marks nothing; edge colours are
// rewritten only when the wire colour was marked changed.
TEST(editMeshNode, releaseAndRefreshTouchOnlyWhatIsMarked)
{
    drawing d;
    editMeshNode node(&d.renderer);
    grid(node, 2);
    editMesh& m = *node.getEditMesh();
    node.renderFlags.V().setMask(0x3);
    node.render(&d.context);
    unsigned chunks = 0;
    for (const auto& list : m.chunkLists)
        chunks += static_cast<unsigned>(list.size());
    ASSERT_GT(chunks, 1u);

    m.releaseGpuBuffers(&d.renderer); // no release asked for
    EXPECT_EQ(d.renderer.discardedBuffers, 0u);
    m.discardRequested = true;
    m.renderLocked.V() = true;
    m.releaseGpuBuffers(&d.renderer);
    EXPECT_EQ(d.renderer.discardedBuffers, 0u);
    m.renderLocked.V() = false;
    m.releaseGpuBuffers(&d.renderer);
    m.releaseGpuBuffers(&d.renderer);
    EXPECT_EQ(d.renderer.discardedBuffers, chunks);
    EXPECT_FALSE(m.discardRequested);

    node.render(&d.context);
    auto refreshing = [&m]() {
        unsigned n = 0;
        for (const auto& list : m.chunkLists)
            for (const auto& c : list)
                n += c && c->needsRefresh();
        return n;
    };
    ASSERT_EQ(refreshing(), 0u);
    node.updateFaces({});
    EXPECT_EQ(refreshing(), 0u);
    node.updateFaces({7});
    EXPECT_GT(refreshing(), 0u);
    node.render(&d.context);

    // Colours written behind the mesh's back stay while no change is marked.
    auto& edgeChunk = *m.chunkLists[editMesh::CHUNK_EDGES][0];
    auto& colours = d.renderer.components[{&edgeChunk.vertices, 0x10000}];
    ASSERT_GE(colours.size(), 4u);
    colours[0] = 1;
    m.edgeColorsChanged = false;
    m.refreshEdgeColors(&d.context);
    EXPECT_EQ(colours[0], 1);
    m.edgeColorsChanged = true;
    m.refreshEdgeColors(&d.context);
    EXPECT_NE(colours[0], 1);
    EXPECT_FALSE(m.edgeColorsChanged);
}

TEST(editMeshNode, queriesLeaveThePickTreeBehind)
{
    // Sphere and plane queries build the face tree the picks use, so a pick
    // after them still looks at small leaves only.
    auto largestLeaf = [](editMeshNode& node) {
        unsigned largest = 0;
        for (const auto& n : node.getEditMesh()->faceTree->tree.nodes)
            largest = std::max(largest, n.elementCount());
        return largest;
    };
    editMeshNode node;
    grid(node, 48); // 4608 faces
    std::vector<unsigned> faces;
    ASSERT_TRUE(node.getSphereIntersect(VYR::MATH::sphere3<float>({0, 0, 0}, 0.2f), faces));
    EXPECT_LE(largestLeaf(node), editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
    // Into a mesh: the installed face extractor gets the same faces; without
    // one the query fails and the target keeps its contents.
    editMeshNode copy;
    copy.getEditMesh()->addVertex(7, 7, 7);
    EXPECT_FALSE(node.getSphereIntersect(VYR::MATH::sphere3<float>({0, 0, 0}, 0.2f), &copy));
    EXPECT_EQ(copy.vn(), 1u);
    std::vector<unsigned> handed;
    VYR::MESH::EDITING::setFaceExtractor(
        [&](VYR::MESH::meshInterface* source, const std::vector<unsigned>& list, VYR::MESH::meshInterface* target) {
            EXPECT_EQ(source, &node);
            EXPECT_EQ(target, &copy);
            handed = list;
        });
    EXPECT_TRUE(node.getSphereIntersect(VYR::MATH::sphere3<float>({0, 0, 0}, 0.2f), &copy));
    EXPECT_FALSE(node.getSphereIntersect(VYR::MATH::sphere3<float>({50, 50, 50}, 0.2f), &copy));
    VYR::MESH::EDITING::setFaceExtractor(nullptr);
    EXPECT_EQ(handed, faces);
    node.clearSpatialIndexing();
    std::vector<std::pair<P, P>> segments;
    ASSERT_TRUE(node.getPlaneIntersect(VYR::MATH::plane3<float>({1, 0, 0}, 0.1f), segments));
    EXPECT_LE(largestLeaf(node), editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
    P hit;
    unsigned face = 0;
    EXPECT_TRUE(node.getRayIntersect(VYR::MATH::ray3<float>({0.3f, 0.3f, 5}, {0, 0, -1}), hit, face));
    EXPECT_LE(largestLeaf(node), editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
}

TEST(editMeshNode, planeCutCoversEveryCrossedFaceOnceAndAppends)
{
    auto cut = [](editMeshNode& node, const VYR::MATH::plane3<float>& plane, std::vector<std::pair<P, P>>& segments) {
        const bool found = node.getPlaneIntersect(plane, segments);
        float length = 0;
        for (const auto& [a, b] : segments) {
            EXPECT_NEAR(plane.normal.dot(a), plane.d, 1e-5f);
            EXPECT_NEAR(plane.normal.dot(b), plane.d, 1e-5f);
            length += (b - a).length();
        }
        return found ? length : -1.0f;
    };
    // The chords of the crossed triangles tile the line x = 0.1 across the
    // grid, each piece once; a second call appends the same pieces.
    editMeshNode grid8;
    grid(grid8, 8);
    grid8.getEditMesh()->deleteFace(0);
    std::vector<std::pair<P, P>> segments;
    EXPECT_NEAR(cut(grid8, {{1, 0, 0}, 0.1f}, segments), 2.0f, 1e-5f);
    const std::size_t pieces = segments.size();
    EXPECT_NEAR(cut(grid8, {{1, 0, 0}, 0.1f}, segments), 4.0f, 1e-5f);
    EXPECT_EQ(segments.size(), 2 * pieces);
    // The line x = -0.9375 crosses the deleted corner triangle (-1, -1),
    // (-0.75, -1), (-0.75, -0.75) over y = -1 to -0.9375.
    segments.clear();
    EXPECT_NEAR(cut(grid8, {{1, 0, 0}, -0.9375f}, segments), 1.9375f, 1e-5f);
    segments.clear();
    EXPECT_LT(cut(grid8, {{1, 0, 0}, 3.0f}, segments), 0.0f);

    // A quad cut across its diagonal gives the whole chord, from both of its
    // fan triangles.
    editMeshNode quad;
    quad.makeQuad(P{0, 0, 0}, P{1, 0, 0}, P{1, 1, 0}, P{0, 1, 0});
    segments.clear();
    EXPECT_NEAR(cut(quad, {{0, 1, 0}, 0.5f}, segments), 1.0f, 1e-5f);
    EXPECT_EQ(segments.size(), 2u);
    // A plane that holds the faces, or touches them at one corner only,
    // cuts nothing.
    segments.clear();
    EXPECT_LT(cut(grid8, {{0, 0, 1}, 0.0f}, segments), 0.0f);
    EXPECT_LT(cut(quad, {{0.6f, 0.8f, 0}, 0.0f}, segments), 0.0f);
    EXPECT_TRUE(segments.empty());
}

TEST(editMeshNode, movedVerticesRefitTheVertexTree)
{
    // Listed vertices that only moved keep the tree's leaves and order; the
    // boxes follow them. Without a list the tree is built again.
    editMeshNode node;
    grid(node, 20);
    node.computeVABBTree(editMeshNode::TREE_LEAF_SIZE);
    const auto order = node.getEditMesh()->vertexTree->tree.indices;
    node.vPos(0) = P{-5, -6, 7};
    node.vPos(1) = P{-1, -1, 0.5f};
    node.verticesMoved({0, 1});
    node.updateVABBTree();
    ASSERT_TRUE(node.hasVertexSpatial());
    EXPECT_EQ(node.getEditMesh()->vertexTree->tree.indices, order);
    const P size = node.getMeshBBoxSize(), centre = node.getMeshBBoxCenter();
    EXPECT_FLOAT_EQ(size.x, 6.0f);
    EXPECT_FLOAT_EQ(size.y, 7.0f);
    EXPECT_FLOAT_EQ(size.z, 7.0f);
    EXPECT_FLOAT_EQ(centre.z, 3.5f);
    float distance = 0;
    P closest;
    unsigned v = 0;
    ASSERT_TRUE(node.getVertexSpatial()->getClosestPoint(P{-5, -6, 6.9f}, FLT_MAX, distance, closest, v));
    EXPECT_EQ(v, 0u);

    node.vPos(0) = P{-1, -1, 0};
    node.updateVABBTree(); // nothing listed: built again
    EXPECT_FLOAT_EQ(node.getMeshBBoxSize().z, 0.5f);

    // Built again, its leaves hold at most 40 vertices: 41 make two.
    editMeshNode row;
    for (int i = 0; i < 41; ++i)
        row.getEditMesh()->addVertex(float(i), 0, 0);
    row.updateVABBTree();
    unsigned largest = 0;
    for (const auto& n : row.getEditMesh()->vertexTree->tree.nodes)
        largest = std::max(largest, n.elementCount());
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, 40u);
}

TEST(editMeshNode, meshQueriesOfFacesAndEdges)
{
    editMeshNode node;
    editMesh& m = *node.getEditMesh();
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(0, 1, 0);
    m.addTriangle(0, 0, 0, false);
    m.addTriangle(0, 1, 2, false);
    std::vector<std::uint32_t> kept;
    m.filterFaces({0, 1, 7}, kept);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{1}));
    // A list used before is emptied first.
    kept = {42, 43};
    m.filterFaces({1, 0, 1}, kept);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{1, 1}));
    m.computeEdges();
    EXPECT_EQ(m.getOtherEdgeVertex(m.findEdge(1, 2), 1), 2u);
    EXPECT_EQ(m.getOtherEdgeVertex(m.findEdge(1, 2), 0), m.invalidIndex);
    m.scaleAbout({1, 1, 1}, {2, 2, 2});
    EXPECT_FLOAT_EQ(m.vert[0].position.x, -1.0f);
}

TEST(editMeshNode, treeBoxesAndEm2ColourOptions)
{
    struct boxDrawingNode : editMeshNode {
        using editMeshNode::drawFABBtree;
    };
    drawing d;
    boxDrawingNode node;
    node.drawFABBtree(&d.context); // no tree: nothing
    EXPECT_TRUE(d.renderer.draws.empty());
    grid(node, 4);
    node.computeFABBTree(8);
    node.drawFABBtree(&d.context);
    ASSERT_EQ(d.renderer.draws.size(), 1u);
    EXPECT_EQ(d.renderer.draws[0].mode, VYR::RENDERING::renderer::DRAW_LINES);
    EXPECT_EQ(d.renderer.draws[0].count % 24, 0u);

    // The node's colour form of em2: positions and polygons, colours on
    // request.
    const auto options = VYR::MESH::em2SaveOptions::colorSet(true, false).switches;
    const std::array<unsigned char, 19> expected{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(options, expected);
}

TEST(editMeshNode, copiesDrawWithTheirOwnMutex)
{
    drawing d;
    auto source = std::make_unique<editMeshNode>(&d.renderer);
    grid(*source, 2);
    source->render(&d.context);
    {
        editMeshNode copy(*source);
        EXPECT_FALSE(copy.discard()); // a copy starts undrawn
        copy.render(&d.context);
        EXPECT_TRUE(copy.discard());
        EXPECT_EQ(copy.fn(), source->fn());
    }
    EXPECT_TRUE(source->discard());
    editMeshNode assigned;
    assigned = *source;
    source.reset();
    assigned.render(&d.context);
    EXPECT_TRUE(assigned.discard());

    const P centre = assigned.getMeshBBoxCenter(), size = assigned.getMeshBBoxSize();
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(size.x, 2.0f);
}

TEST(editMeshNode, holeFillingStopsAtSixtyFourCorners)
{
    // An annulus of n quads: its inner and outer borders are loops of n.
    for (unsigned n : {64u, 65u}) {
        editMeshNode node;
        editMesh& m = *node.getEditMesh();
        for (unsigned i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            m.addVertex(std::cos(a), std::sin(a), 0);
            m.addVertex(2 * std::cos(a), 2 * std::sin(a), 0);
        }
        for (unsigned i = 0; i < n; ++i) {
            const unsigned j = (i + 1) % n;
            m.addQuad(2 * i, 2 * i + 1, 2 * j + 1, 2 * j, false);
        }
        EXPECT_EQ(node.holeFilling(100), n == 64 ? 2u : 0u) << n;
        if (n == 64) {
            m.computeEdges();
            EXPECT_TRUE(watertight(m));
        }
    }
}

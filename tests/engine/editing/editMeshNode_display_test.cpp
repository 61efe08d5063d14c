// Edit-mesh nodes drawn by the OpenGL renderer under Xvfb and checked by
// pixels: the surface alone by default, edges in face mode, yellow points in
// vertex mode, the tinted overlay of a rectangle selection, picking through
// the view of the last draw, and a scanned arch.
#include "bench/archMesh.h"
#include "engine/editing/editMeshNode.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/editing/nodeDisplayFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using namespace gui_display;
using P = VYR::MATH::point3<float>;
namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 3> surface{100, 100, 100};
constexpr std::array<int, 3> yellow{255, 255, 0};
constexpr std::array<int, 3> faceWire{200, 127, 200};

// A 4 x 4 grid of quad pairs over [-0.5, 0.5]^2 at z = 0.6: with identity
// matrices it covers pixels 80..240 x 60..180, a vertex every 40 x 30, at
// depth 0.8, where the narrowed depth ranges of lines and points lie in
// front of the surface.
void grid(editMeshNode& node)
{
    constexpr unsigned n = 4;
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({-0.5f + float(i) / n, -0.5f + float(j) / n, 0.6f});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    node.getEditMesh()->buildFromTriangles(points, tris);
    node.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
}

class EditMeshNodeDisplay : public node_display::nodeDisplayFixture {
protected:
    EditMeshNodeDisplay() : nodeDisplayFixture("EDIT_MESH_NODE_DISPLAY_TEST") { }
    // Unlit, so the surface shows its vertex colour as it is.
    void drawScene(VYR::RENDERING::renderingContext* rc) override
    {
        VYR::RENDERING::RENDERSTATE::lightingstate unlit(false, false);
        const bool pushed
            = rc->getRenderStateStack()->pushState(VYR::RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, &unlit, true);
        node.render(rc);
        if (pushed)
            rc->getRenderStateStack()->popState(VYR::RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, true);
    }
    // Scales and turns the node into the view, looking along its thinnest
    // extent (the occlusal view): the longest axis goes to x, the thinnest
    // to z, at depths 0.55 to 0.95.
    void fitIntoView()
    {
        const auto& box = node.computedBoundingBoxVert(true);
        const P centre = (box.minimum + box.maximum) * 0.5f;
        const P size = box.maximum - box.minimum;
        const float s = 0.8f / std::max({size.x, size.y, size.z});
        const float extent[3] = {size.x, size.y, size.z};
        const float middle[3] = {centre.x, centre.y, centre.z};
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int l, int r) { return extent[l] > extent[r]; });
        VYR::MATH::matrix4<float> fit(true);
        for (int target = 0; target < 3; ++target) {
            fit.m[order[target] * 4 + target] = s;
            fit.m[12 + target] = -middle[order[target]] * s;
        }
        fit.m[14] += 0.5f;
        fit.m[15] = 1;
        node.setTransformMatrix(fit);
    }
    static int countOf(const pt::Capture& c, const std::array<int, 3>& rgb)
    {
        int n = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                n += c.rgb(x, y) == rgb;
        return n;
    }
};

} // namespace

TEST_F(EditMeshNodeDisplay, displayModesShowSurfaceEdgesAndPoints)
{
    grid(node);
    pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "object_mode");
    EXPECT_EQ(c.rgb(130, 95), surface);
    EXPECT_EQ(c.rgb(20, 20), cleared);
    EXPECT_EQ(countOf(c, yellow), 0);
    EXPECT_EQ(countOf(c, faceWire), 0);

    node.setDisplayMode(editMeshNode::DISPLAY_FACE);
    c = frame();
    pt::writeArtifact(c, "engine_editing", "face_mode");
    // A vertical edge wins the depth test over the surface it lies on.
    EXPECT_EQ(c.rgb(120, 105), faceWire);
    EXPECT_EQ(c.rgb(130, 95), surface);
    EXPECT_EQ(countOf(c, yellow), 0);

    // Vertex mode draws the points; with its wireframe they lie under the
    // edges, so it is switched off here.
    node.setDisplayMode(editMeshNode::DISPLAY_VERTEX);
    EXPECT_EQ(node.renderFlags.cV().getMask(), 0x7);
    node.enableWireframeDisplay(false);
    c = frame();
    pt::writeArtifact(c, "engine_editing", "vertex_mode");
    EXPECT_EQ(c.rgb(160, 120), yellow);
    EXPECT_EQ(c.rgb(120, 90), yellow);
    EXPECT_EQ(countOf(c, faceWire), 0);
    EXPECT_GE(countOf(c, yellow), 16);
}

TEST_F(EditMeshNodeDisplay, rectangleSelectionTintsTheFacesAndAClickPicks)
{
    grid(node);
    node.renderFlags.V().setFlag(editMeshNode::RENDER_SELECTION_OVERLAY);
    frame(); // the view the selection projects with
    // Around the centre vertex: its six faces.
    EXPECT_EQ(node.selectFacesWithRect(155, 115, 165, 125, false), 6u);
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "selection");
    // (228, 172, 121) at alpha 70 over the grey surface.
    auto tinted
        = [](int over, int base) { return static_cast<int>(std::lround(over * 70 / 255.0 + base * 185 / 255.0)); };
    const std::array<int, 3> expected{tinted(228, 100), tinted(172, 100), tinted(121, 100)};
    EXPECT_TRUE(near(c.rgb(150, 117), expected)) << c.rgb(150, 117)[0] << " " << c.rgb(150, 117)[1];
    EXPECT_EQ(c.rgb(100, 70), surface);

    P hit;
    unsigned face = 99;
    // Pixel (130, 70) is (-0.1875, -0.4167): cell (1, 0), its upper-left
    // triangle.
    ASSERT_TRUE(node.getRayIntersect(130, 70, hit, face));
    EXPECT_EQ(face, 3u);
    EXPECT_NEAR(hit.x, -0.1875f, 0.01f);
    EXPECT_NEAR(hit.z, 0.6f, 1e-4f);
    EXPECT_FALSE(node.getRayIntersect(20, 20, hit, face));
}

TEST_F(EditMeshNodeDisplay, aScannedArchLoadsAndDraws)
{
    const fs::path scan = fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/upper.stl";
    ASSERT_TRUE(node.readStlFromFile(scan.string(), true, nullptr));
    ASSERT_GT(node.fn(), 1000u);
    node.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
    fitIntoView();
    pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "arch");
    const int covered = c.width * c.height - countOf(c, cleared);
    EXPECT_GT(covered, c.width * c.height / 40);
    EXPECT_EQ(countOf(c, yellow), 0);

    node.setDisplayMode(editMeshNode::DISPLAY_VERTEX);
    node.enableWireframeDisplay(false);
    c = frame();
    pt::writeArtifact(c, "engine_editing", "arch_vertices");
    EXPECT_GT(countOf(c, yellow), 1000);
}

TEST_F(EditMeshNodeDisplay, aGeneratedMillionTriangleArchDraws)
{
    const VYR::BENCH::archMesh arch = VYR::BENCH::makeArchMesh(1000000, 3);
    ASSERT_TRUE(node.getEditMesh()->buildFromTriangles(arch.positions, arch.triangles));
    node.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
    fitIntoView();
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "generated_arch");
    EXPECT_GT(c.width * c.height - countOf(c, cleared), c.width * c.height / 40);
    // More than one surface chunk of at most 20000 vertices.
    const auto& chunks = node.getEditMesh()->chunkLists[editMesh::CHUNK_SURFACE];
    EXPECT_GT(chunks.size(), 25u);
    for (const auto& chunk : chunks)
        EXPECT_LE(chunk->chunkElementCount, 20000u);
}

// A chunk of four vertices and 210 003 indices, drawn in pieces: the square's
// lower-left half given 70 000 times, then its upper-right half once, last
// in the chunk. Both halves show, so the last piece draws from where the
// one before it ended.
TEST_F(EditMeshNodeDisplay, aChunkDrawnInPiecesShowsAllOfIt)
{
    editMesh& m = *node.getEditMesh();
    m.addVertex(-0.5f, -0.5f, 0.6f);
    m.addVertex(0.5f, -0.5f, 0.6f);
    m.addVertex(-0.5f, 0.5f, 0.6f);
    m.addVertex(0.5f, 0.5f, 0.6f);
    for (int k = 0; k < 70000; ++k)
        m.addTriangle(0, 1, 2, false);
    m.addTriangle(1, 3, 2, false);
    node.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "chunk_in_pieces");
    ASSERT_EQ(m.chunkLists[editMesh::CHUNK_SURFACE].size(), 1u);
    // The square covers pixels 80..240 x 60..180 (y up), a half on either
    // side of its diagonal from (240, 60) to (80, 180).
    EXPECT_EQ(c.rgb(96, 72), surface);
    EXPECT_EQ(c.rgb(224, 168), surface);
    EXPECT_EQ(c.rgb(40, 30), cleared);
}

// Three deleted vertices in front of the grid: each drawn point is then its
// own live vertex, in its own colour, and a vertex moved afterwards is
// refreshed in place at its own chunk slot, found through the chunk map. The
// moves take a vertex at the start and one at the end of a grid row, whose
// faces do not hold the live vertex before, or after, it.
TEST_F(EditMeshNodeDisplay, pointsAfterDeletedVerticesAreTheirOwnVertexInPlaceAndColour)
{
    editMesh& m = *node.getEditMesh();
    // Where a point would show at pixels (40, 30), (280, 30) and (40, 210).
    const P strays[3] = {{-0.75f, -0.75f, 0.6f}, {0.75f, -0.75f, 0.6f}, {-0.75f, 0.75f, 0.6f}};
    for (const P& p : strays)
        m.addVertex(p);
    grid(node); // vertex 3 + 5j + i at pixel (80 + 40i, 60 + 30j)
    for (std::uint32_t v = 0; v < 3; ++v)
        m.markVertexDeleted(v);
    node.setDisplayMode(editMeshNode::DISPLAY_VERTEX);
    node.enableWireframeDisplay(false);
    const std::uint32_t selected = 3 + 5 * 1 + 1;
    node.selectVert(selected);
    node.invalidateRenderData();
    constexpr std::array<int, 3> selectedYellow{255, 255, 127};
    std::vector<std::uint32_t> moved;
    auto expectPoints = [&](const pt::Capture& c) {
        for (int j = 0; j <= 4; ++j)
            for (int i = 0; i <= 4; ++i) {
                const std::uint32_t v = 3 + 5 * std::uint32_t(j) + std::uint32_t(i);
                if (std::find(moved.begin(), moved.end(), v) == moved.end()) {
                    EXPECT_EQ(c.rgb(80 + 40 * i, 60 + 30 * j), v == selected ? selectedYellow : yellow)
                        << "vertex " << v;
                }
            }
        EXPECT_EQ(c.rgb(40, 30), cleared);
        EXPECT_EQ(c.rgb(280, 30), cleared);
        EXPECT_EQ(c.rgb(40, 210), cleared);
    };
    pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "points_after_deleted");
    expectPoints(c);

    // Each move goes an eighth into the grid; the vertex's faces are
    // refreshed in place, not rebuilt.
    struct move {
        int i, j;
        float dx, dy;
    };
    for (const move& step : {move{0, 2, 0.125f, 0.125f}, move{4, 2, -0.125f, -0.125f}}) {
        const std::uint32_t v = 3 + 5 * std::uint32_t(step.j) + std::uint32_t(step.i);
        SCOPED_TRACE(v);
        moved.push_back(v);
        m.vert[v].position = m.vert[v].position + P(step.dx, step.dy, 0);
        std::vector<unsigned> faces;
        for (std::uint32_t f = 0; f < m.face.size(); ++f)
            for (std::uint32_t k = 0; k < m.face[f].cornerCount; ++k)
                if (m.fv[m.face[f].firstCorner + k].vertex == v)
                    faces.push_back(f);
        ASSERT_EQ(faces.size(), 3u);
        node.updateFaces(faces);
        c = frame();
        pt::writeArtifact(c, "engine_editing", "points_after_deleted_moved");
        const int x = 80 + 40 * step.i, y = 60 + 30 * step.j;
        EXPECT_EQ(c.rgb(x + int(step.dx * 160), y + int(step.dy * 120)), yellow);
        EXPECT_NE(c.rgb(x, y), yellow);
        expectPoints(c);
    }
}

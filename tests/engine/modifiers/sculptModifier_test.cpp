// The sculpt modifier on a flat grid, driven through its ray handlers:
// the brush profile, the band, frozen vertices, smoothing, undo stroke by
// stroke and the trees that follow the strokes.
#include "engine/modifiers/sculptModifier.h"

#include "engine/editing/editMeshNode.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "tests/engine/editing/nodeRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::sculptDescriptor;
using VYR::MESH::EDITING::MODIFIER::sculptModifier;
using P = VYR::MATH::point3<float>;
using R = VYR::MATH::ray3<float>;

namespace {

// n x n cells over [-1, 1]^2 at z = 0 (shifted by dx along x), facing +z;
// vertex (i, j) is j(n+1)+i. A slope folds it into a valley along y,
// z = slope |x - dx|.
void grid(editMeshNode& node, unsigned n, float dx = 0, float slope = 0)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({dx - 1 + 2.0f * i / n, -1 + 2.0f * j / n, slope * std::fabs(-1 + 2.0f * i / n)});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    auto& m = *node.getEditMesh();
    m.buildFromTriangles(points, tris);
    m.computeEdges();
    m.computeNormals();
}

constexpr unsigned N = 40;
unsigned vertexAt(unsigned i, unsigned j) { return j * (N + 1) + i; }

struct brush : ::testing::Test {
    editMeshNode surface;
    sculptDescriptor descriptor;
    sculptModifier m;

    void SetUp() override
    {
        grid(surface, N);
        descriptor.sculptNodes = {&surface};
        descriptor.referenceNodes = {nullptr};
        descriptor.mirrorNodes = {nullptr};
        m.setSculptDescriptor(&descriptor);
        m.brushRadius = 0.5f;
        m.strength = 0.01f;
    }
    // A stroke of steps at the given points (looking down -z).
    void stroke(std::initializer_list<std::pair<float, float>> at, unsigned stepsEach = 1)
    {
        R r(P{0, 0, 10}, P{0, 0, -1});
        m.onMouseDragEnter(0, 0, r);
        for (auto [x, y] : at)
            for (unsigned k = 0; k < stepsEach; ++k) {
                r.origin = {x, y, 10};
                m.onMouseDrag(0, 0, r);
            }
        m.onMouseDragLeave(0, 0, r);
    }
    float z(unsigned v) const { return surface.vPos(v).z; }
};

} // namespace

TEST(sculptBrush, smoothStepProfile)
{
    EXPECT_EQ(sculptModifier::smoothStepOpt(1, 1, -0.1f), 0);
    EXPECT_EQ(sculptModifier::smoothStepOpt(1, 1, 1.5f), 1);
    EXPECT_FLOAT_EQ(sculptModifier::smoothStepOpt(2, 0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(sculptModifier::smoothStep(2, 0.5f, 0), 1);
    EXPECT_FLOAT_EQ(sculptModifier::smoothStep(2, 0.5f, 2), 0);
}

TEST_F(brush, centreMovesByTheStrengthHalfRadiusByHalfAndTheRimNotAtAll)
{
    stroke({{0, 0}});
    EXPECT_NEAR(z(vertexAt(20, 20)), 0.01f, 1e-6f);
    EXPECT_NEAR(z(vertexAt(25, 20)), 0.005f, 1e-6f); // distance R/2
    EXPECT_EQ(z(vertexAt(30, 20)), 0.0f);            // d² = R²
    EXPECT_EQ(z(vertexAt(35, 20)), 0.0f);
    EXPECT_GT(m.getBrushDirection().z, 0.99f);
    // The normals around the bump follow it.
    EXPECT_GT(surface.vNor(vertexAt(25, 20)).x, 0.0f); // the slope falls away from the centre

    m.invert = 1;
    stroke({{0, 0}});
    EXPECT_NEAR(z(vertexAt(20, 20)), 0.0f, 1e-6f);

    // Without the falloff every vertex strictly inside moves by the
    // strength, the one on the sphere (d² = R²) still not.
    m.invert = 0;
    m.falloff = false;
    stroke({{0, 0}});
    EXPECT_NEAR(z(vertexAt(29, 20)), 0.01f, 1e-5f);
    EXPECT_EQ(z(vertexAt(30, 20)), 0.0f);
    // Every vertex normal follows the step, those of the unmoved vertices
    // around it too: the sum of the unit normals of its triangles.
    std::vector<P> sum(surface.vn(), P{0, 0, 0});
    for (unsigned f = 0; f < surface.fn(); ++f) {
        const P a = surface.vPos(surface.fV(f, 0)), b = surface.vPos(surface.fV(f, 1)),
                c = surface.vPos(surface.fV(f, 2));
        const P n = (b - a).unitCross(c - a);
        for (unsigned k = 0; k < 3; ++k)
            sum[surface.fV(f, k)] = sum[surface.fV(f, k)] + n;
    }
    for (unsigned v = 0; v < surface.vn(); ++v) {
        const P expected = P(sum[v]).normalize();
        for (int a = 0; a < 3; ++a)
            ASSERT_NEAR(surface.vNor(v)[a], expected[a], 0.01f) << v;
    }

    // Selecting faces redraws the selection overlay.
    auto& mesh = *surface.getEditMesh();
    mesh.renderCacheValid[VYR::MESH::editMesh::CACHE_OVERLAY] = true;
    m.operatorType = 3;
    stroke({{0, 0}});
    EXPECT_FALSE(mesh.renderCacheValid[VYR::MESH::editMesh::CACHE_OVERLAY]);
}

TEST_F(brush, bandStopsTheDisplacementAndFrozenVerticesStay)
{
    editMeshNode reference;
    grid(reference, N);
    descriptor.referenceNodes = {&reference};
    std::vector<bool> frozen(surface.vn(), false);
    frozen[vertexAt(21, 20)] = true;
    descriptor.vertexMasks = {&frozen};
    m.limitToBand = true;
    m.strength = 0.02f;
    stroke({{0, 0}}, 10);
    EXPECT_NEAR(z(vertexAt(20, 20)), 0.05f, 1e-6f);
    EXPECT_EQ(z(vertexAt(21, 20)), 0.0f);

    // A band without a reference surface is not tested.
    descriptor.referenceNodes = {nullptr};
    stroke({{0, 0}}, 10);
    EXPECT_NEAR(z(vertexAt(20, 20)), 0.25f, 1e-5f);

    // The band lies along the normal of the reference: 0.03 under the
    // surface, a step of 0.01 ends 0.04 above it, inside.
    editMeshNode below;
    grid(below, N);
    below.getEditMesh()->translate(P{0, 0, -0.03f});
    descriptor.referenceNodes = {&below};
    m.strength = 0.01f;
    stroke({{0.8f, -0.8f}});
    EXPECT_NEAR(z(vertexAt(36, 4)), 0.01f, 1e-6f);

    // Sliding along the reference keeps a vertex on the band's floor, where
    // it is allowed: it moves the whole step.
    const std::vector<P> sideways(surface.vn(), P{1, 0, 0});
    descriptor.directionFields = {&sideways};
    descriptor.referenceNodes = {&reference};
    m.directionMode = 3;
    m.falloff = false;
    const P start = surface.vPos(vertexAt(36, 36));
    stroke({{0.8f, 0.8f}});
    EXPECT_EQ(surface.vPos(vertexAt(36, 36)), (P{start.x + 0.01f, start.y, 0}));

    // Pushed inwards, a vertex stops on the band's floor: with the floor
    // 0.02 under the reference, three steps of 0.01 end at -0.02, not -0.03.
    m.directionMode = 0;
    m.invert = 1;
    m.bandMin = -0.02f;
    stroke({{-0.8f, -0.8f}}, 3);
    EXPECT_NEAR(z(vertexAt(4, 4)), -0.02f, 1e-6f);
}

TEST_F(brush, smoothingFlattensAboveTheReferenceAndLeavesLooseVerticesAlone)
{
    stroke({{0, 0}}, 5);
    const float peak = z(vertexAt(20, 20));
    const unsigned loose = surface.addVertex(P{0.01f, 0.01f, 0.3f});
    surface.getEditMesh()->fitFlagArrays();
    surface.getEditMesh()->computeVertexEdgeAdjacency();
    editMeshNode reference;
    grid(reference, N);
    reference.addVertex(P{0.01f, 0.01f, 0});
    descriptor.referenceNodes = {&reference};
    m.operatorType = 1;
    stroke({{0, 0}}, 3);
    EXPECT_LT(z(vertexAt(20, 20)), peak);
    for (unsigned v = 0; v < reference.vn() - 1; ++v)
        ASSERT_GE(z(v), -1e-6f) << v;
    EXPECT_EQ(surface.vPos(loose), (P{0.01f, 0.01f, 0.3f}));

    // Under a reference lifted by 0.01 the flat part of the surface would
    // smooth to 0, below it: it is put onto the reference instead.
    editMeshNode lifted;
    grid(lifted, N);
    lifted.getEditMesh()->translate(P{0, 0, 0.01f});
    descriptor.referenceNodes = {&lifted};
    stroke({{0.6f, -0.6f}});
    EXPECT_FLOAT_EQ(z(vertexAt(32, 8)), 0.01f);

    // A flat part lying on a reference whose vertices sit elsewhere in the
    // same plane smooths to itself: only a vertex below it is put onto it.
    editMeshNode aside;
    grid(aside, N);
    aside.getEditMesh()->translate(P{0.01f, 0, 0});
    descriptor.referenceNodes = {&aside};
    stroke({{-0.6f, 0.6f}});
    EXPECT_NEAR(surface.vPos(vertexAt(8, 32)).x, -0.6f, 1e-5f);
    EXPECT_EQ(z(vertexAt(8, 32)), 0.0f);
}

TEST_F(brush, strokesUndoOneAtATimeAndMissesRecordNothing)
{
    const std::vector<float> flat(surface.vn(), 0.0f);
    auto heights = [&] {
        std::vector<float> h;
        for (unsigned v = 0; v < surface.vn(); ++v)
            h.push_back(z(v));
        return h;
    };
    stroke({{0, 0}}, 3);
    EXPECT_EQ(descriptor.undoStack.undoStack.size(), 2u);
    const auto afterFirst = heights();
    stroke({{0.2f, 0}, {0.3f, 0}}, 3);
    EXPECT_EQ(descriptor.undoStack.undoStack.size(), 3u);
    const auto afterSecond = heights();
    std::vector<P> normalsAfterSecond;
    for (unsigned v = 0; v < surface.vn(); ++v)
        normalsAfterSecond.push_back(surface.vNor(v));
    // A second release without a new stroke records nothing.
    R away(P{0.2f, 0, 10}, P{0, 0, -1});
    m.onMouseDragLeave(0, 0, away);
    EXPECT_EQ(descriptor.undoStack.undoStack.size(), 3u);

    // A stroke that never hits: nothing recorded.
    stroke({{5, 5}});
    EXPECT_EQ(descriptor.undoStack.undoStack.size(), 3u);

    ASSERT_TRUE(descriptor.undoStack.undo());
    EXPECT_EQ(heights(), afterFirst);
    ASSERT_TRUE(descriptor.undoStack.undo());
    EXPECT_EQ(heights(), flat);
    // The faces turn back up with their vertices, and so does every vertex
    // normal: those of the moved vertices and those of their unmoved
    // neighbours just outside the brush, which the strokes turned too.
    for (unsigned f = 0; f < surface.fn(); ++f)
        ASSERT_NEAR(surface.fNor(f).z, 1.0f, 1e-3f) << f;
    for (unsigned v = 0; v < surface.vn(); ++v)
        ASSERT_LT((surface.vNor(v) - P{0, 0, 1}).length(), 1e-5f) << v;
    EXPECT_FALSE(descriptor.undoStack.undo());
    ASSERT_TRUE(descriptor.undoStack.redo());
    ASSERT_TRUE(descriptor.undoStack.redo());
    EXPECT_EQ(heights(), afterSecond);
    for (unsigned v = 0; v < surface.vn(); ++v)
        ASSERT_LT((surface.vNor(v) - normalsAfterSecond[v]).length(), 1e-6f) << v;
}

// A copy, made or assigned, holds the rows and a history of its own: both
// undo and redo through their own records, and each deletes its own.
TEST_F(brush, aCopiedDescriptorUndoesAndRedoesOnItsOwn)
{
    editMeshNode reference;
    grid(reference, N);
    const std::vector<bool> frozen(surface.vn(), false);
    descriptor.referenceNodes = {&reference};
    descriptor.vertexMasks = {&frozen};
    auto heights = [&] {
        std::vector<float> h;
        for (unsigned v = 0; v < surface.vn(); ++v)
            h.push_back(z(v));
        return h;
    };
    const auto flat = heights();
    stroke({{0, 0}});
    const auto afterFirst = heights();
    stroke({{0.3f, 0}});
    const auto afterSecond = heights();
    ASSERT_TRUE(descriptor.undoStack.undo()); // back to the first stroke, the second undone

    sculptDescriptor assigned;
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "copy construction" : "assignment");
        sculptDescriptor constructed(descriptor);
        if (way == 1) {
            assigned = descriptor;
            assigned = assigned; // a self-assignment keeps it whole
        }
        sculptDescriptor& copy = way == 0 ? constructed : assigned;
        EXPECT_EQ(copy.sculptNodes, descriptor.sculptNodes);
        EXPECT_EQ(copy.referenceNodes, descriptor.referenceNodes);
        EXPECT_EQ(copy.mirrorNodes, descriptor.mirrorNodes);
        EXPECT_EQ(copy.vertexMasks, descriptor.vertexMasks);
        EXPECT_EQ(copy.undoStack.maxSize.cV(), 67108864u);
        EXPECT_EQ(copy.undoStack.undoSize.cV(), 2u);
        EXPECT_EQ(copy.undoStack.redoSize.cV(), 1u);

        ASSERT_TRUE(copy.undoStack.redo());
        EXPECT_EQ(heights(), afterSecond);
        ASSERT_TRUE(copy.undoStack.undo());
        ASSERT_TRUE(copy.undoStack.undo());
        EXPECT_EQ(heights(), flat);
        EXPECT_FALSE(copy.undoStack.undo());
        ASSERT_TRUE(copy.undoStack.redo());
        EXPECT_EQ(heights(), afterFirst);
        // The original's history is as it was, from the shape it was left in.
        EXPECT_EQ(descriptor.undoStack.undoStack.size(), 2u);
        EXPECT_EQ(descriptor.undoStack.redoStack.size(), 1u);
        ASSERT_TRUE(descriptor.undoStack.redo());
        EXPECT_EQ(heights(), afterSecond);
        ASSERT_TRUE(descriptor.undoStack.undo());
        EXPECT_EQ(heights(), afterFirst);
    }

    // A limit lowered since the strokes, with both undone: the copy keeps
    // what fits it, the newest records, here the next stroke to redo alone.
    ASSERT_TRUE(descriptor.undoStack.undo());
    EXPECT_EQ(heights(), flat);
    descriptor.undoStack.maxSize = descriptor.undoStack.redoStack.back()->getNumBytes();
    sculptDescriptor small(descriptor);
    EXPECT_EQ(small.undoStack.undoSize.cV(), 0u);
    EXPECT_EQ(small.undoStack.redoSize.cV(), 1u);
    ASSERT_TRUE(small.undoStack.redo());
    EXPECT_EQ(heights(), afterFirst);
    EXPECT_FALSE(small.undoStack.redo());
}

TEST_F(brush, aStrokeAcrossTwoMeshesUndoesAndRedoesBoth)
{
    // A finer second grid beside the first, its vertices outnumbering the
    // first's; the stroke ends where its indices pass the first's count.
    editMeshNode beside;
    grid(beside, 50, 3);
    ASSERT_GT(beside.vn(), surface.vn());
    descriptor.sculptNodes = {&surface, &beside};
    descriptor.referenceNodes = {nullptr, nullptr};
    descriptor.mirrorNodes = {nullptr, nullptr};
    auto heights = [](const editMeshNode& n) {
        std::vector<float> h;
        for (unsigned v = 0; v < n.vn(); ++v)
            h.push_back(n.vPos(v).z);
        return h;
    };
    const std::vector<float> flatHere(surface.vn(), 0.0f), flatBeside(beside.vn(), 0.0f);

    stroke({{0, 0}, {3, 0.6f}}, 2);
    // Each mesh rose under its own steps: 2 x 0.01 at the centres.
    EXPECT_NEAR(z(vertexAt(20, 20)), 0.02f, 1e-5f);
    const unsigned far = 40 * 51 + 25; // (3, 0.6) on the 50-cell grid
    ASSERT_GE(far, surface.vn());
    EXPECT_NEAR(beside.vPos(far).z, 0.02f, 1e-5f);
    EXPECT_EQ(descriptor.undoStack.undoStack.size(), 2u);
    const auto strokeHere = heights(surface), strokeBeside = heights(beside);

    ASSERT_TRUE(descriptor.undoStack.undo());
    EXPECT_EQ(heights(surface), flatHere);
    EXPECT_EQ(heights(beside), flatBeside);
    for (unsigned f = 0; f < beside.fn(); ++f)
        ASSERT_NEAR(beside.fNor(f).z, 1.0f, 1e-3f) << f;
    ASSERT_TRUE(descriptor.undoStack.redo());
    EXPECT_EQ(heights(surface), strokeHere);
    EXPECT_EQ(heights(beside), strokeBeside);
}

TEST_F(brush, theBrushTakesTheNearestOfTwoOverlappingMeshes)
{
    // A second grid 0.5 above the first, nearer the eye, listed after it.
    editMeshNode above;
    grid(above, N);
    above.getEditMesh()->translate(P{0, 0, 0.5f});
    descriptor.sculptNodes = {&surface, &above};
    descriptor.referenceNodes = {nullptr, nullptr};
    descriptor.mirrorNodes = {nullptr, nullptr};
    P hit;
    EXPECT_EQ(m.findMesh(R(P{0, 0, 10}, P{0, 0, -1}), hit), 1);
    EXPECT_NEAR(hit.z, 0.5f, 1e-6f);
    stroke({{0, 0}});
    EXPECT_NEAR(above.vPos(vertexAt(20, 20)).z, 0.51f, 1e-6f);
    EXPECT_EQ(z(vertexAt(20, 20)), 0.0f);
    // Seen from below, the first grid is the nearer: it rises (along its
    // normal, +z) at (0.4, 0), and the second stays as it was.
    std::vector<P> aboveBefore;
    for (unsigned v = 0; v < above.vn(); ++v)
        aboveBefore.push_back(above.vPos(v));
    R below(P{0.4f, 0, -10}, P{0, 0, 1});
    m.onMouseDragEnter(0, 0, below);
    m.onMouseDrag(0, 0, below);
    m.onMouseDragLeave(0, 0, below);
    EXPECT_NEAR(z(vertexAt(28, 20)), 0.01f, 1e-6f);
    for (unsigned v = 0; v < above.vn(); ++v)
        ASSERT_EQ(above.vPos(v), aboveBefore[v]) << v;
}

// The valley z = |x| alone under a brush, with no reference or mirror mesh.
struct valleyBrush {
    editMeshNode valley;
    sculptDescriptor d;
    sculptModifier m;
    valleyBrush()
    {
        grid(valley, N, 0, 1);
        d.sculptNodes = {&valley};
        d.referenceNodes = {nullptr};
        d.mirrorNodes = {nullptr};
        m.setSculptDescriptor(&d);
    }
};

// In a valley z = |x| the vertices on the left slope have the slope's normal
// (1, 0, 1) / sqrt 2, those on the right (-1, 0, 1) / sqrt 2. Brushed at the
// bottom without falloff, each moves by the strength along its own normal
// when each vertex takes its own, and straight up along the brush area's
// normal, which the valley's symmetry makes (0, 0, 1).
TEST(sculptBrush, eachVertexMovesAlongItsOwnNormalOrAlongTheAreaNormal)
{
    const float h = 0.01f / std::sqrt(2.0f);
    const struct {
        unsigned long mode;
        P left, right;
    } cases[] = {{0, {h, 0, h}, {-h, 0, h}}, {1, {0, 0, 0.01f}, {0, 0, 0.01f}}};
    for (const auto& c : cases) {
        valleyBrush v;
        editMeshNode& valley = v.valley;
        sculptModifier& m = v.m;
        m.brushRadius = 0.5f;
        m.strength = 0.01f;
        m.falloff = false;
        m.directionMode = c.mode;
        const unsigned left = vertexAt(15, 20), right = vertexAt(25, 20); // (-+0.25, 0, 0.25)
        const P leftBefore = valley.vPos(left), rightBefore = valley.vPos(right);
        R r(P{0, 0, 10}, P{0, 0, -1});
        m.onMouseDragEnter(0, 0, r);
        m.onMouseDrag(0, 0, r);
        m.onMouseDragLeave(0, 0, r);
        const P leftMoved = valley.vPos(left) - leftBefore, rightMoved = valley.vPos(right) - rightBefore;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(leftMoved[a], c.left[a], 1e-5f) << "mode " << c.mode << " axis " << a;
            EXPECT_NEAR(rightMoved[a], c.right[a], 1e-5f) << "mode " << c.mode << " axis " << a;
        }
        // With the area normal the arrow shows it: straight up.
        if (c.mode == 1) {
            EXPECT_EQ(m.getDirectionArrow().direction.cV(), m.getBrushDirection());
        }
    }

    // Without the area normal there is no brush direction, and the arrow
    // shows the normal of the face hit: just beside the bottom line, on the
    // left slope, the slope's (1, 0, 1) / sqrt 2, where the nearest corner,
    // the bottom vertex, has (0, 0, 1). So too with the area-normal mode
    // while smoothing.
    const float s = 1 / std::sqrt(2.0f);
    for (const auto& [mode, operatorType] : {std::pair{0ul, 0}, std::pair{1ul, 1}}) {
        valleyBrush v;
        sculptModifier& m = v.m;
        m.directionMode = mode;
        m.operatorType = operatorType;
        R r(P{-0.01f, 0.01f, 10}, P{0, 0, -1});
        m.onMouseDragEnter(0, 0, r);
        m.onMouseDrag(0, 0, r);
        EXPECT_EQ(m.getBrushDirection(), (P{0, 0, 0})) << mode;
        const P shown = m.getDirectionArrow().direction.cV();
        EXPECT_NEAR(shown.x, s, 1e-5f) << mode;
        EXPECT_NEAR(shown.y, 0.0f, 1e-5f) << mode;
        EXPECT_NEAR(shown.z, s, 1e-5f) << mode;
        m.onMouseDragLeave(0, 0, r);
    }
}

TEST_F(brush, theTreesFollowEveryStep)
{
    m.strength = 0.05f;
    // Every leaf box of the face tree holds the corners of its faces.
    const auto faceBoxesHold = [&] {
        const auto* faces = surface.getEditMesh()->faceTree;
        if (!faces)
            return false;
        for (const auto& n : faces->tree.nodes) {
            if (!n.isLeaf())
                continue;
            for (std::int32_t k = n.first; k <= n.last; ++k)
                for (unsigned c = 0; c < 3; ++c)
                    for (int a = 0; a < 3; ++a) {
                        const float p = surface.vPos(surface.fV(faces->tree.indices[k], c))[a];
                        if (p < n.min[a] || p > n.max[a])
                            return false;
                    }
        }
        return true;
    };
    R r(P{0, 0, 10}, P{0, 0, -1});
    m.onMouseDragEnter(0, 0, r);
    for (int k = 0; k < 30; ++k) {
        r.origin = {-0.6f + 0.04f * k, 0.1f * std::sin(float(k)), 10};
        m.onMouseDrag(0, 0, r);
        ASSERT_TRUE(faceBoxesHold()) << k;
    }
    // Every vertex lies inside its leaf's box and every ancestor's.
    const auto& t = surface.getEditMesh()->vertexTree->tree;
    for (const auto& n : t.nodes) {
        if (!n.isLeaf())
            continue;
        for (std::int32_t k = n.first; k <= n.last; ++k)
            for (int a = 0; a < 3; ++a) {
                ASSERT_GE(surface.vPos(t.indices[k])[a], n.min[a]);
                ASSERT_LE(surface.vPos(t.indices[k])[a], n.max[a]);
            }
    }
    // Picking (face tree) still hits the raised surface.
    P hit;
    unsigned face = 0;
    ASSERT_TRUE(surface.getRayIntersect(R(P{0, 0, 10}, P{0, 0, -1}), hit, face));
    EXPECT_GT(hit.z, 0.01f);

    // The face tree rebuilt in its own object (as when a new tree takes the
    // old one's memory) with one face a leaf: the next step finds every
    // changed face's new leaf, the first one included.
    surface.getEditMesh()->faceTree->constructUsingBBox(1);
    m.onMouseDrag(0, 0, r = R(P{0.3f, 0.2f, 10}, P{0, 0, -1}));
    EXPECT_TRUE(faceBoxesHold());

    // A face added beside the grid after the trees were built, the face
    // tree rebuilt: sculpting it refits its leaf as well.
    auto& mesh = *surface.getEditMesh();
    const unsigned a = surface.addVertex(P{3, -0.1f, 0}), b = surface.addVertex(P{3.2f, -0.1f, 0}),
                   c = surface.addVertex(P{3.1f, 0.1f, 0});
    mesh.addTriangle(a, b, c, false);
    mesh.computeEdges();
    mesh.computeNormals();
    mesh.fitFlagArrays();
    mesh.computeVertexEdgeAdjacency();
    surface.computeVABBTree(40);
    surface.computeFABBTree(editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
    m.onMouseDrag(0, 0, r = R(P{3.1f, -0.03f, 10}, P{0, 0, -1}));
    EXPECT_GT(surface.vPos(c).z, 0.0f);
    EXPECT_TRUE(faceBoxesHold());
}

namespace {

// Records where each draw is placed and the diffuse colour of each material.
struct placingRenderer : testing_support::nodeRenderer {
    std::vector<P> drawnAt;
    std::vector<VYR::CORE::color> diffuse;
    void clearDraws()
    {
        draws.clear();
        drawnAt.clear();
        diffuse.clear();
    }
    void setMaterialState(VYR::RENDERING::RENDERSTATE::materialstate& s) override
    {
        nodeRenderer::setMaterialState(s);
        diffuse.push_back(s.frontDiffuse.cV());
    }
    bool renderIndexedGeometry(const VYR::RENDERING::vertexDeclaration* d, const VYR::RENDERING::vertexBuffer* v,
        const VYR::RENDERING::indexBuffer* i, DRAW_MODE mode, unsigned count) override
    {
        drawnAt.push_back(transform.world().cV().getTranslateVector());
        return nodeRenderer::renderIndexedGeometry(d, v, i, mode, count);
    }
    bool renderIndexedGeometryRange(const VYR::RENDERING::vertexDeclaration* d, const VYR::RENDERING::vertexBuffer* v,
        const VYR::RENDERING::indexBuffer* i, DRAW_MODE mode, unsigned first, unsigned count) override
    {
        drawnAt.push_back(transform.world().cV().getTranslateVector());
        return nodeRenderer::renderIndexedGeometryRange(d, v, i, mode, first, count);
    }
};

} // namespace

TEST_F(brush, theBrushIsDrawnSeeThroughAtTheSurfacePointUnderTheMouse)
{
    placingRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    m.inputEnabled = true;
    R r(P{0.2f, 0.1f, 10}, P{0, 0, -1});
    m.onMouseMove(0, 0, r);
    m.render(&context);
    // The sphere's triangles, blended over the surface, about the point hit.
    unsigned triangles = 0;
    for (const auto& draw : renderer.draws)
        triangles += draw.mode == VYR::RENDERING::renderer::DRAW_TRIANGLES ? draw.count / 3 : 0;
    EXPECT_GE(triangles, 32u * 29u);
    EXPECT_NE(std::find(renderer.calls.begin(), renderer.calls.end(), "blend on"), renderer.calls.end());
    const auto drawnOnlyAt = [&](const P& at) {
        for (const P& p : renderer.drawnAt)
            if ((p - at).length() > 1e-5f)
                return false;
        return !renderer.drawnAt.empty();
    };
    EXPECT_TRUE(drawnOnlyAt({0.2f, 0.1f, 0}));

    {
        // A drag shows the brush where it begins as soon as it begins: the
        // window reports the first move with the button down as the drag's
        // start alone, and draws a frame before the first step. (This brush
        // lets its arrow's buffers go while the renderer is still there.)
        sculptModifier s;
        s.setSculptDescriptor(&descriptor);
        s.inputEnabled = true;
        s.onMouseMove(0, 0, r);
        R start(P{-0.4f, 0.3f, 10}, P{0, 0, -1});
        renderer.clearDraws();
        s.onMouseDragEnter(0, 0, start);
        s.render(&context);
        EXPECT_TRUE(drawnOnlyAt({-0.4f, 0.3f, 0}));
        // While the stroke runs its arrow is drawn, red unless told otherwise.
        const VYR::CORE::color red(255, 0, 0, 255);
        EXPECT_EQ(std::find(renderer.diffuse.begin(), renderer.diffuse.end(), red), renderer.diffuse.end());
        s.onMouseDrag(0, 0, start);
        renderer.clearDraws();
        s.render(&context);
        EXPECT_NE(std::find(renderer.diffuse.begin(), renderer.diffuse.end(), red), renderer.diffuse.end());
        s.onMouseDragLeave(0, 0, start);
    }

    // Off the surface nothing is drawn.
    renderer.clearDraws();
    r.origin = P{5, 5, 10};
    m.onMouseMove(0, 0, r);
    m.render(&context);
    EXPECT_TRUE(renderer.draws.empty());

    // The direction arrow takes a later colour, head and body.
    const VYR::CORE::color blue(0, 0, 255, 255); // not the arrow's own green
    m.directionColor = blue;
    EXPECT_EQ(m.getDirectionArrow().headColor.cV(), blue);
    EXPECT_EQ(m.getDirectionArrow().bodyColor.cV(), blue);
    // The arrow shows unless turned off; the brush is pale blue.
    EXPECT_TRUE(m.getDirectionArrow().visible.cV());
    m.showDirection = false;
    EXPECT_FALSE(m.getDirectionArrow().visible.cV());
    EXPECT_EQ(m.brushColor.cV(), VYR::CORE::color(160, 160, 255, 255));
}

TEST_F(brush, smoothingTakesAVertexToTheMeanOfItsEdgesEnds)
{
    // A brush that reaches one vertex only raises a spike; one smoothing
    // step over it takes it to the mean of its edges' ends: half its height
    // over the flat neighbours, and no sideways move (they lie symmetric).
    m.brushRadius = 0.03f;
    m.strength = 0.1f;
    stroke({{0, 0}});
    ASSERT_NEAR(z(vertexAt(20, 20)), 0.1f, 1e-6f);
    m.operatorType = 1;
    stroke({{0, 0}});
    const P spike = surface.vPos(vertexAt(20, 20));
    EXPECT_NEAR(spike.z, 0.05f, 1e-6f);
    EXPECT_NEAR(spike.x, 0.0f, 1e-6f);
    EXPECT_NEAR(spike.y, 0.0f, 1e-6f);
    EXPECT_EQ(z(vertexAt(21, 20)), 0.0f);
}

TEST_F(brush, aMirrorShowsEachStepAtItsNextDraw)
{
    // The renderer outlives the node, which hands it its buffers back.
    testing_support::nodeRenderer renderer;
    renderer.viewport.set(0, 0, 100, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    editMeshNode mirror;
    grid(mirror, N);
    descriptor.mirrorNodes = {&mirror};
    mirror.renderFlags.V().setMask(VYR::MESH::meshInterface::RENDER_FACES);
    // Drawn flat, the mirror shows its faces' own normals.
    mirror.enableFlatSurfaceDisplay();
    mirror.render(&context);
    stroke({{0, 0}});
    mirror.render(&context);
    // The largest value of one component drawn (positions 0x800, normals
    // 0x2000).
    const auto largest = [&](unsigned component, std::size_t axis) {
        float highest = 0;
        for (const auto& chunk : mirror.getEditMesh()->chunkLists[VYR::MESH::editMesh::CHUNK_SURFACE]) {
            const auto values = renderer.floats(&chunk->vertices, component);
            for (std::size_t k = axis; k < values.size(); k += 3)
                highest = std::max(highest, values[k]);
        }
        return highest;
    };
    const auto top = [&] { return largest(0x800, 2); };
    // The highest point drawn is the top of the bump, and its flanks lean
    // as far as the sculpted faces do.
    EXPECT_NEAR(top(), 0.01f, 1e-6f);
    float lean = 0;
    for (unsigned f = 0; f < surface.fn(); ++f)
        lean = std::max(lean, surface.fNor(f).x);
    EXPECT_GT(lean, 0.01f);
    EXPECT_NEAR(largest(0x2000, 0), lean, 1e-6f);
    // Undo flattens the mirror as well, faces included, and its next draw
    // shows it.
    ASSERT_TRUE(descriptor.undoStack.undo());
    EXPECT_EQ(mirror.vPos(vertexAt(20, 20)).z, 0.0f);
    mirror.render(&context);
    EXPECT_EQ(top(), 0.0f);
    EXPECT_EQ(largest(0x2000, 0), 0.0f);
}

TEST_F(brush, selectingPaintsVerticesAndFacesInsideTheBrushOnTheMeshAndItsMirror)
{
    editMeshNode mirror;
    grid(mirror, N);
    descriptor.mirrorNodes = {&mirror};
    using VYR::MESH::editMesh;
    const P centre{0.3f, -0.2f, 0};
    const auto inside = [&](unsigned v) {
        const P d = surface.vPos(v) - centre;
        return d.dot(d) < 0.25f;
    };
    const auto vertexSelected
        = [](editMeshNode& n, unsigned v) { return (n.getEditMesh()->vflag[v] & editMesh::VERTEX_SELECTED) != 0; };
    const auto faceSelected
        = [](editMeshNode& n, unsigned f) { return (n.getEditMesh()->fflag[f] & editMesh::FACE_SELECTED) != 0; };

    m.operatorType = 2;
    stroke({{centre.x, centre.y}});
    unsigned count = 0;
    for (unsigned v = 0; v < surface.vn(); ++v) {
        count += inside(v);
        ASSERT_EQ(vertexSelected(surface, v), inside(v)) << v;
        ASSERT_EQ(vertexSelected(mirror, v), inside(v)) << v;
    }
    EXPECT_GT(count, 300u);
    EXPECT_EQ(surface.getEditMesh()->selectedVertexCount, count);
    EXPECT_EQ(z(vertexAt(26, 16)), 0.0f); // selecting moves nothing

    m.invert = 1;
    stroke({{centre.x, centre.y}});
    EXPECT_EQ(surface.getEditMesh()->selectedVertexCount, 0u);
    EXPECT_EQ(mirror.getEditMesh()->selectedVertexCount, 0u);

    // Faces: every face with a corner inside the brush.
    m.invert = 0;
    m.operatorType = 3;
    stroke({{centre.x, centre.y}});
    for (unsigned f = 0; f < surface.fn(); ++f) {
        const bool touched = inside(surface.fV(f, 0)) || inside(surface.fV(f, 1)) || inside(surface.fV(f, 2));
        ASSERT_EQ(faceSelected(surface, f), touched) << f;
        ASSERT_EQ(faceSelected(mirror, f), touched) << f;
    }
    m.invert = 1;
    stroke({{centre.x, centre.y}});
    EXPECT_EQ(surface.getEditMesh()->selectedFaceCount, 0u);
    EXPECT_EQ(mirror.getEditMesh()->selectedFaceCount, 0u);
}

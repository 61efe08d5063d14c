// The lattice maths, the picking order and the moves of the free-form
// deformation node, without a window: the layout runs as the rebuild step of
// a draw would, and the view states are set by hand.
#include "app/tools/ffdNode.h"

#include "engine/editing/editMeshNode.h"
#include "engine/math/matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using point3f = ffdNode::point3f;
using VYR::MESH::EDITING::editMeshNode;

// A sphere of diameter 1 stretched to a 4 x 2 x 3 ellipsoid centred on
// (1, -2, 0.5): a box that is not a cube and not at the origin.
std::unique_ptr<editMeshNode> ellipsoid()
{
    auto node = std::make_unique<editMeshNode>();
    node->makeSphere(24, 24);
    node->transform(
        VYR::MATH::matrix4<float>::getScale(4, 2, 3) * VYR::MATH::matrix4<float>::getTranslate(1, -2, 0.5f));
    return node;
}

std::vector<point3f> positions(const editMeshNode& n)
{
    std::vector<point3f> out;
    for (unsigned v = 0; v < n.vn(); ++v)
        out.push_back(n.vPos(v));
    return out;
}

void expectNear(const point3f& a, const point3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ffdNode, bernsteinWeightsAndFactorials)
{
    EXPECT_FLOAT_EQ(ffdNode::factorial(0), 1.0f);
    EXPECT_FLOAT_EQ(ffdNode::factorial(5), 120.0f);
    // 0^0 = 1 at both ends; the weights of one degree sum to 1.
    EXPECT_FLOAT_EQ(ffdNode::bernstein(0, 3, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ffdNode::bernstein(3, 3, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ffdNode::bernstein(1, 3, 0.5f), 0.375f);
    float sum = 0;
    for (int i = 0; i <= 5; ++i)
        sum += ffdNode::bernstein(i, 5, 0.3f);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(ffdNode, restLatticeReproducesEveryPointAndHandlesSitAtTheLayout)
{
    for (const auto& degrees : {std::array<int, 3>{1, 1, 1}, {3, 2, 4}, {5, 5, 5}}) {
        auto mesh = ellipsoid();
        ffdNode ffd(degrees[0], degrees[1], degrees[2]);
        ffd.meshes = {mesh.get()};
        ffd.layOut();
        EXPECT_FALSE(ffd.rebuild);
        // The box of the vertices.
        point3f lo = mesh->vPos(0), hi = lo;
        for (unsigned v = 0; v < mesh->vn(); ++v)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], mesh->vPos(v)[a]);
                hi[a] = std::max(hi[a], mesh->vPos(v)[a]);
            }
        expectNear(ffd.origin, lo, 0);
        expectNear(ffd.extent, hi - lo, 0);
        EXPECT_NEAR(ffd.extent.x, 4.0f, 0.05f);
        // Handle (i, j, k) at X0 + (i/l dx, j/m dy, k/n dz).
        const int l = degrees[0], m = degrees[1], n = degrees[2];
        expectNear(ffd.handle(l, 0, n).position, point3f(hi.x, lo.y, hi.z), 1e-5f);
        expectNear(ffd.handle(0, m, 0).position, point3f(lo.x, hi.y, lo.z), 1e-5f);
        expectNear(ffd.handle(1, 0, 0).position, point3f(lo.x + (hi.x - lo.x) / float(l), lo.y, lo.z), 1e-5f);
        ASSERT_NE(ffd.handle(l, m, n).sphere, nullptr);
        const std::vector<point3f> before = positions(*mesh);
        ffd.deform();
        const std::vector<point3f> after = positions(*mesh);
        for (std::size_t v = 0; v < before.size(); ++v)
            expectNear(after[v], before[v], 2e-5f);
    }
}

TEST(ffdNode, movingAControlPointAwayAndBackRestoresEveryVertexExactly)
{
    auto mesh = ellipsoid();
    ffdNode ffd(3, 3, 3);
    ffd.meshes = {mesh.get()};
    ffd.layOut();
    ffd.deform();
    const std::vector<point3f> rest = positions(*mesh);
    const point3f home = ffd.handle(3, 1, 2).position;
    ffd.setControlPoint(3, 1, 2, home + point3f(1.5f, -0.5f, 2));
    const std::vector<point3f> bent = positions(*mesh);
    float largest = 0;
    for (std::size_t v = 0; v < rest.size(); ++v)
        largest = std::max(largest, (bent[v] - rest[v]).length());
    EXPECT_GT(largest, 0.1f);
    ffd.setControlPoint(3, 1, 2, point3f(7, 7, 7));
    ffd.setControlPoint(3, 1, 2, home);
    const std::vector<point3f> back = positions(*mesh);
    for (std::size_t v = 0; v < rest.size(); ++v) {
        EXPECT_EQ(back[v].x, rest[v].x);
        EXPECT_EQ(back[v].y, rest[v].y);
        EXPECT_EQ(back[v].z, rest[v].z);
    }
}

TEST(ffdNode, rebuildMakesTheDeformedShapeTheNewRestShape)
{
    auto mesh = ellipsoid();
    ffdNode ffd(2, 2, 2);
    ffd.meshes = {mesh.get()};
    ffd.layOut();
    ffd.setControlPoint(2, 2, 2, ffd.handle(2, 2, 2).position + point3f(2, 2, 2));
    const std::vector<point3f> bent = positions(*mesh);
    ffd.rebuild = true;
    ffd.layOut();
    ASSERT_EQ(ffd.restPositions().size(), 1u);
    for (std::size_t v = 0; v < bent.size(); ++v)
        EXPECT_EQ(ffd.restPositions()[0][v].x, bent[v].x);
    // A fresh lattice around the bent box: corner (2, 2, 2) at its maximum.
    expectNear(ffd.handle(2, 2, 2).position, ffd.origin + ffd.extent, 1e-5f);
    EXPECT_GT(ffd.extent.x, 4.0f);
    ffd.deform();
    const std::vector<point3f> again = positions(*mesh);
    for (std::size_t v = 0; v < bent.size(); ++v)
        expectNear(again[v], bent[v], 5e-5f);
}

TEST(ffdNode, degreesAreClampedAndAFlatAxisGivesCoordinateZero)
{
    ffdNode ffd(0, 9, -3);
    EXPECT_EQ(ffd.degree(0), 1);
    EXPECT_EQ(ffd.degree(1), 5);
    EXPECT_EQ(ffd.degree(2), 1);
    // A flat square in z = 0.
    editMeshNode flat;
    flat.makeQuad(point3f(0, 0, 0), point3f(2, 0, 0), point3f(2, 1, 0), point3f(0, 1, 0));
    ffd.setDegrees(2, 2, 2);
    ffd.meshes = {&flat};
    ffd.layOut();
    EXPECT_EQ(ffd.extent.z, 0.0f);
    const point3f c = ffd.latticeCoordinates(point3f(1, 0.5f, 0));
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_EQ(c.z, 0.0f);
    ffd.deform();
    for (unsigned v = 0; v < flat.vn(); ++v) {
        EXPECT_TRUE(std::isfinite(flat.vPos(v).x));
        EXPECT_TRUE(std::isfinite(flat.vPos(v).z));
    }
}

TEST(ffdNode, handleIndexAndPickOrder)
{
    EXPECT_EQ(ffdNode::handleIndex(0, 0, 0), 0);
    EXPECT_EQ(ffdNode::handleIndex(1, 2, 3), 36 + 12 + 3);
    EXPECT_EQ(ffdNode::handleIndex(5, 5, 5), 215);
    auto mesh = ellipsoid();
    ffdNode ffd(3, 2, 4);
    ffd.meshes = {mesh.get()};
    ffd.layOut();
    struct pickCase {
        point3f from, direction;
        int i, j, k;
    };
    const point3f h = ffd.handle(1, 2, 3).position;
    const pickCase cases[] = {
        // Along z through the column (1, 2): every k is hit; the first in
        // the row's order wins, whatever the ray meets first.
        {point3f(h.x, h.y, 50), point3f(0, 0, -1), 1, 2, 0},
        {point3f(h.x, h.y, -50), point3f(0, 0, 1), 1, 2, 0},
        // Along x through (., 2, 3): a later row replaces an earlier one.
        {point3f(-50, h.y, h.z), point3f(1, 0, 0), 3, 2, 3},
        // Along y through (1, ., 3).
        {point3f(h.x, 50, h.z), point3f(0, -1, 0), 1, 2, 3},
        // Away from every sphere.
        {point3f(50, 50, 50), point3f(0, 0, 1), -1, -1, -1},
    };
    for (const pickCase& c : cases) {
        const VYR::MATH::ray3<float> r(c.from, c.direction);
        EXPECT_EQ(ffd.pickControlPoint(r), c.i >= 0);
        EXPECT_EQ(ffd.picked, c.i >= 0);
        EXPECT_EQ(ffd.pickedI, c.i);
        EXPECT_EQ(ffd.pickedJ, c.j);
        EXPECT_EQ(ffd.pickedK, c.k);
    }
}

TEST(ffdNode, rightDragMovesThePickedControlPointAtItsDepth)
{
    auto mesh = ellipsoid();
    ffdNode ffd(1, 1, 1);
    ffd.meshes = {mesh.get()};
    ffd.layOut();
    // A 200 x 200 viewport looking down -z with an orthographic camera over
    // [-10, 10]^2, depth 0 .. 100.
    ffd.viewport.computedWidth = 200;
    ffd.viewport.computedHeight = 200;
    ffd.camera.initViewMatrix(VYR::MATH::matrix4<float>());
    ffd.camera.initProjectionMatrix(VYR::MATH::matrix4<float>::getOrthoLH(-10, 10, -10, 10, -50, 50));
    const point3f corner = ffd.handle(1, 1, 1).position;
    const point3f window = ffd.nodeToWindow(corner);
    expectNear(ffd.windowToNode(window.x, window.y, window.z), corner, 1e-4f);
    // Dragging without a hit does nothing.
    VYR::MATH::ray3<float> miss(point3f(9, 9, -40), point3f(0, 0, 1));
    ffd.onRightMouseButtonDragEnter(10, 10, miss);
    EXPECT_FALSE(ffd.dragging);
    ffd.onRightMouseButtonDrag(20, 20);
    expectNear(ffd.handle(1, 1, 1).position, corner, 0);
    // A ray from the front through the column (1, 1) meets both spheres;
    // the row's first, (1, 1, 0), is the one picked. It follows the mouse
    // 20 pixels right (2 units) and 10 up (1 unit) at its own depth.
    const point3f picked = ffd.handle(1, 1, 0).position;
    VYR::MATH::ray3<float> hit(point3f(corner.x, corner.y, -40), point3f(0, 0, 1));
    const int x = int(window.x) + 20, y = int(window.y) + 10;
    ffd.onRightMouseButtonDragEnter(int(window.x), int(window.y), hit);
    EXPECT_TRUE(ffd.dragging);
    EXPECT_EQ(ffd.pickedI, 1);
    EXPECT_EQ(ffd.pickedJ, 1);
    EXPECT_EQ(ffd.pickedK, 0);
    ffd.onRightMouseButtonDrag(x, y);
    const point3f expected(float(x) / 10.0f - 10.0f, float(y) / 10.0f - 10.0f, picked.z);
    expectNear(ffd.handle(1, 1, 0).position, expected, 1e-3f);
    expectNear(ffd.handle(1, 1, 0).sphere->getEditMesh()->getCenter(), expected, 1e-3f);
    expectNear(ffd.handle(1, 1, 1).position, corner, 0);
    ffd.onRightMouseButtonDragLeave(0, 0);
    EXPECT_FALSE(ffd.dragging);
    ffd.onRightMouseButtonDrag(0, 0);
    expectNear(ffd.handle(1, 1, 0).position, expected, 1e-3f);
    // Trilinear lattice: vertices near the moved corner follow it, the one
    // farthest from it stays.
    unsigned nearest = 0, farthest = 0;
    for (unsigned v = 0; v < mesh->vn(); ++v) {
        const point3f& r = ffd.restPositions()[0][v];
        if ((r - picked).length() < (ffd.restPositions()[0][nearest] - picked).length())
            nearest = v;
        if ((r - picked).length() > (ffd.restPositions()[0][farthest] - picked).length())
            farthest = v;
    }
    const float near = (mesh->vPos(nearest) - ffd.restPositions()[0][nearest]).length();
    const float far = (mesh->vPos(farthest) - ffd.restPositions()[0][farthest]).length();
    EXPECT_GT(near, 0.1f);
    EXPECT_LT(far, near / 4);
}

} // namespace

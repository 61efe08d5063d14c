#include "engine/postprocessing/editing.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

using namespace VYR::MESH::POSTPROCESSING;
using namespace posttest;

namespace {

// A flat grid of squares of side step over [x0, x0 + w] x [y0, y0 + h] at z.
triMesh patch(float x0, float y0, float w, float h, float step, float z = 0)
{
    triMesh m;
    const unsigned nx = unsigned(std::lround(w / step)), ny = unsigned(std::lround(h / step));
    for (unsigned y = 0; y <= ny; ++y)
        for (unsigned x = 0; x <= nx; ++x)
            m.addVertex(x0 + float(x) * step, y0 + float(y) * step, z);
    for (unsigned y = 0; y < ny; ++y)
        for (unsigned x = 0; x < nx; ++x) {
            const unsigned a = y * (nx + 1) + x;
            m.addQuadFace(a, a + 1, a + nx + 2, a + nx + 1);
        }
    return m;
}

triMesh merged(const std::vector<triMesh*>& parts)
{
    triMesh m;
    m.buildFrom(parts, nullptr);
    return m;
}

unsigned totalFaces(const std::vector<std::vector<triMesh>>& out)
{
    unsigned n = 0;
    for (const auto& g : out)
        for (const triMesh& m : g)
            n += m.fn();
    return n;
}

} // namespace

TEST(cluster, denseRegionsApartAreGroupsAndSparseFacesAreLeftOut)
{
    // Two dense patches 4 apart, a sparse band of large faces between them.
    triMesh left = patch(0, 0, 3, 3, 0.2f), right = patch(7, 0, 3, 3, 0.2f), band = patch(3, 1, 4, 1, 1.0f);
    triMesh all = merged({&left, &right, &band});
    std::vector<std::vector<triMesh>> out;
    editing::cluster({&all}, 1.0f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 1u);
    EXPECT_EQ(out[1].size(), 1u);
    EXPECT_LT(totalFaces(out), all.fn());
    EXPECT_GE(totalFaces(out), left.fn() + right.fn() - 40);
    // Each group stays on its side.
    for (const auto& g : out) {
        const float x = g[0].vPos(0).x;
        for (const point& p : g[0].getVertexPositionVector())
            EXPECT_EQ(p.x < 5.0f, x < 5.0f);
    }

    // A cell size that is not positive behaves like 1.
    std::vector<std::vector<triMesh>> negative;
    editing::cluster({&all}, -2.0f, negative);
    ASSERT_EQ(negative.size(), out.size());
    for (std::size_t g = 0; g < out.size(); ++g)
        EXPECT_EQ(faces(negative[g][0]), faces(out[g][0]));
}

TEST(cluster, threeMeshesInOneGroupKeepTheirOrderAndTheirOwnFaces)
{
    triMesh a = patch(0, 0, 2, 3, 0.2f), b = patch(2, 0, 2, 3, 0.2f), c = patch(4, 0, 2, 3, 0.2f);
    std::vector<std::vector<triMesh>> out;
    editing::cluster({&a, &b, &c}, 1.0f, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 3u);
    EXPECT_EQ(totalFaces(out), a.fn() + b.fn() + c.fn());
    for (unsigned i = 0; i < 3; ++i)
        for (const point& p : out[0][i].getVertexPositionVector()) {
            EXPECT_GE(p.x, 2.0f * float(i) - 1e-5f);
            EXPECT_LE(p.x, 2.0f * float(i) + 2.0f + 1e-5f);
        }
}

TEST(cluster, aClusterTouchingNoOtherIsAGroupOfItsOwnBesideTouchingOnes)
{
    // A large dense patch (its boundary cells start clusters that touch)
    // and, apart, a tight clump that fills one cell only.
    triMesh big = patch(0, 0, 6, 6, 0.2f);
    triMesh clump = patch(9.2f, 9.2f, 0.5f, 0.5f, 0.1f);
    triMesh all = merged({&big, &clump});
    std::vector<std::vector<triMesh>> out;
    editing::cluster({&all}, 1.0f, out);
    ASSERT_GE(out.size(), 2u);
    const triMesh& last = out.back().front();
    EXPECT_EQ(last.fn(), clump.fn());
    EXPECT_NEAR(last.vPos(0).x, 9.2f, 0.5f);
    EXPECT_EQ(totalFaces(out), all.fn());
}

TEST(cluster, tenLinksMakeACellDenseAndNothingClustersNothing)
{
    auto run = [](unsigned tiny) {
        triMesh m;
        for (unsigned i = 0; i < tiny; ++i) {
            const float o = 0.4f + 0.01f * float(i);
            const unsigned v = m.addVertex(o, 0.4f, 0.4f);
            m.addVertex(o + 0.005f, 0.4f, 0.4f);
            m.addVertex(o, 0.405f, 0.4f);
            m.addTriFace(v, v + 1, v + 2);
        }
        const unsigned far = m.addVertex(5.5f, 5.5f, 5.5f);
        m.addVertex(5.6f, 5.5f, 5.5f);
        m.addVertex(5.5f, 5.6f, 5.5f);
        m.addTriFace(far, far + 1, far + 2);
        std::vector<std::vector<triMesh>> out;
        editing::cluster({&m}, 1.0f, out);
        return out;
    };
    EXPECT_TRUE(run(9).empty());
    const auto dense = run(10);
    ASSERT_EQ(dense.size(), 1u);
    EXPECT_EQ(dense[0][0].fn(), 10u);

    std::vector<std::vector<triMesh>> out;
    editing::cluster({}, 1.0f, out);
    EXPECT_TRUE(out.empty());
    triMesh empty;
    editing::cluster({&empty}, 1.0f, out);
    EXPECT_TRUE(out.empty());
}

TEST(cluster, cellsWaitingInTheHeapCarryTheClusterThatReachedThem)
{
    // Clumps of ten tiny triangles make cells of side about 1 dense on a flat
    // nx by ny grid, whose box two lone triangles at opposite corners span.
    // The flood takes cells without a cluster before cells with one, so a
    // dense cell reached through a sparse one can meet a sparse cell still
    // waiting with the other cluster's id: the two clusters touch and are
    // one group although no face-adjacent cells of theirs meet.
    struct grid {
        int nx, ny;
        std::vector<std::pair<int, int>> dense;
        unsigned groups;
    };
    const grid cases[] = {
        {2, 2, {{0, 0}, {1, 1}}, 1}, // the sparse (1, 0) or (0, 1) waits with cluster 0
        {2, 3, {{1, 0}, {1, 2}}, 1}, // (1, 1) waits with cluster 0 while (0, 1) and (0, 2) go first
        {3, 2, {{0, 1}, {2, 1}}, 2}, // the sparse cells carry no cluster between them
    };
    for (const grid& g : cases) {
        triMesh m;
        auto tiny = [&](float x, float y) {
            const unsigned v = m.addVertex(x, y, 0);
            m.addVertex(x + 0.005f, y, 0);
            m.addVertex(x, y + 0.005f, 0);
            m.addTriFace(v, v + 1, v + 2);
        };
        tiny(0.05f, 0.05f);
        tiny(float(g.nx) - 0.06f, float(g.ny) - 0.06f);
        for (const auto& [x, y] : g.dense)
            for (int i = 0; i < 10; ++i)
                tiny(float(x) + 0.45f + 0.01f * float(i), float(y) + 0.5f);
        std::vector<std::vector<triMesh>> out;
        editing::cluster({&m}, 1.0f, out);
        ASSERT_EQ(out.size(), g.groups) << g.nx << " x " << g.ny;
        for (const auto& group : out)
            ASSERT_EQ(group.size(), 1u);
        // Every face of a dense cell is out, a lone corner triangle too.
        unsigned corners = 0;
        for (const auto& d : g.dense)
            corners += d == std::pair(0, 0) || d == std::pair(g.nx - 1, g.ny - 1);
        EXPECT_EQ(totalFaces(out), 10u * unsigned(g.dense.size()) + corners) << g.nx << " x " << g.ny;
        // The first group starts with the cell where the flood found its first cluster.
        EXPECT_NEAR(out[0][0].vPos(out[0][0].fV(0, 0)).x, float(g.dense.front().first) + 0.5f, 0.5f);
    }
}

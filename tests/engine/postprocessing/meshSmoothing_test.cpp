#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/meshSmoothing.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

using namespace VYR::MESH::POSTPROCESSING;
using namespace posttest;

namespace {

// A mesh whose vertices can be marked deleted or selected.
class markedMesh : public triMesh {
public:
    std::set<unsigned> deletedVertices, selectedVertices;
    bool isVertexDeleted(unsigned v) const override { return deletedVertices.count(v) != 0; }
    bool isVertexSelected(unsigned v) const override { return selectedVertices.count(v) != 0; }
};

void expectNear(const point& a, const point& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

} // namespace

TEST(meshSmoothing, laplacianAndTaubinStepsOnSmallMeshes)
{
    const point a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), d(4, 4, 1);
    struct row {
        const char* what;
        triMesh mesh;
        std::function<void(markedMesh&)> run;
        unsigned vertex;
        point expected;
    };
    const triMesh triangle = makeMesh({a, b, c}, {{0, 1, 2}});
    // Consistent winding: 1-2 is interior, so vertex 1 averages its border
    // neighbours 0 and 3 with itself; opposite winding makes 1-2 a border
    // edge, and vertex 2 joins the average.
    const triMesh consistent = makeMesh({a, b, c, d}, {{0, 1, 2}, {2, 1, 3}});
    const triMesh opposite = makeMesh({a, b, c, d}, {{0, 1, 2}, {1, 2, 3}});
    const triMesh tet = tetrahedron();
    auto laplace = [](markedMesh& m) { meshSmoothing::vertexLaplacianSmoothing(&m, 1, false, nullptr); };
    const std::vector<row> rows = {
        {"single triangle: (2 self + both) / 4", triangle, laplace, 0, (a * 2 + b + c) / 4.0f},
        {"consistent winding", consistent, laplace, 1, (b * 2 + a + d) / 4.0f},
        {"opposite winding is a border", opposite, laplace, 1, (b * 2 + a + c + d) / 5.0f},
        {"Taubin 0.5, 0 is one half-step", tet,
            [](markedMesh& m) { meshSmoothing::vertexTaubinSmoothing(&m, 1, 0.5f, 0.0f, false, nullptr); }, 0,
            point(0, 0, 0) * 0.5f + (point(1, 0, 0) + point(0, 1, 0) + point(0, 0, 1)) / 3.0f * 0.5f},
        // Both steps pull every vertex of the tetrahedron towards the
        // centroid by 1 - 4 f / 3, the mu step from the moved positions.
        {"Taubin 0.5 then -0.53", tet,
            [](markedMesh& m) { meshSmoothing::vertexTaubinSmoothing(&m, 1, 0.5f, -0.53f, false, nullptr); }, 1,
            point(0.25f, 0.25f, 0.25f) + point(0.75f, -0.25f, -0.25f) * ((1.0f / 3.0f) * (1.0f + 0.53f * 4.0f / 3.0f))},
        // The triangle mesh's own step: a vertex counts itself once, an
        // interior edge twice (once from each face), a border edge once.
        {"triMesh Laplacian", consistent, [](markedMesh& m) { m.laplacianSmoothing(1); }, 1,
            (a + b + c * 2.0f + d) / 5.0f},
        {"Taubin with 0 iterations", tet,
            [](markedMesh& m) { meshSmoothing::vertexTaubinSmoothing(&m, 0, 0.5f, 0.0f, false, nullptr); }, 1,
            point(1, 0, 0)},
        {"unselected with selectedOnly stays", triangle,
            [](markedMesh& m) {
                m.selectedVertices = {1};
                meshSmoothing::vertexLaplacianSmoothing(&m, 1, true, nullptr);
            },
            0, a},
        {"selected with selectedOnly moves", triangle,
            [](markedMesh& m) {
                m.selectedVertices = {0};
                meshSmoothing::vertexLaplacianSmoothing(&m, 1, true, nullptr);
            },
            0, (a * 2 + b + c) / 4.0f},
        {"deleted vertex stays", triangle,
            [](markedMesh& m) {
                m.deletedVertices = {0};
                meshSmoothing::vertexTaubinSmoothing(&m, 3, 0.5f, -0.53f, false, nullptr);
            },
            0, a},
    };
    for (const row& r : rows) {
        markedMesh m;
        static_cast<triMesh&>(m) = r.mesh;
        m.addVertex(9, 9, 9); // on no edge: never moves
        m.computeVertexFaceNormals(true);
        m.computedBoundingBoxVert(true);
        r.run(m);
        expectNear(m.vPos(r.vertex), r.expected, r.what);
        expectNear(m.vPos(m.vn() - 1), point(9, 9, 9), r.what);
    }
}

TEST(meshSmoothing, derivedDataIsDroppedOnlyWhenSomethingRan)
{
    triMesh m = tetrahedron();
    m.computeVertexFaceNormals(true);
    m.computedBoundingBoxVert(true);
    meshSmoothing::vertexTaubinSmoothing(&m, 0, 0.5f, 0.0f, false, nullptr);
    meshSmoothing::vertexTaubinSmoothing(nullptr, 3, 0.5f, 0.0f, false, nullptr);
    EXPECT_TRUE(m.hasVN() && m.hasFN() && m.hasBBVert());
    meshSmoothing::vertexTaubinSmoothing(&m, 1, 0.5f, -0.53f, false, nullptr);
    EXPECT_FALSE(m.hasVN() || m.hasFN() || m.hasBBVert());

    // The element interface forwards to it once the library is installed.
    installMeshOperations();
    triMesh viaSlot = tetrahedron();
    static_cast<VYR::MESH::meshInterface&>(viaSlot).taubinSmoothing(1, 0.5f, 0.0f);
    triMesh direct = tetrahedron();
    meshSmoothing::vertexTaubinSmoothing(&direct, 1, 0.5f, 0.0f, false, nullptr);
    EXPECT_EQ(viaSlot.getVertexPositionVector(), direct.getVertexPositionVector());
}

TEST(triMeshSmoothing, laplacianKeepsAFlatGridFlatAndPullsItsBorderIn)
{
    triMesh m = grid(4);
    m.addVertex(7, 7, 7);
    m.computeVertexFaceNormals(true);
    m.laplacianSmoothing(2);
    for (unsigned v = 0; v + 1 < m.vn(); ++v)
        EXPECT_EQ(m.vPos(v).z, 0.0f);
    // The corner (0, 0) moves in along the diagonal.
    EXPECT_GT(m.vPos(0).x, 0.0f);
    EXPECT_NEAR(m.vPos(0).x, m.vPos(0).y, 1e-5f);
    EXPECT_EQ(m.vPos(m.vn() - 1), point(7, 7, 7));
    EXPECT_FALSE(m.hasVN() || m.hasFN());

    // Zero iterations still drop the derived data.
    m.computeVertexFaceNormals(true);
    m.laplacianSmoothing(0);
    EXPECT_FALSE(m.hasVN());
}

TEST(triMeshSmoothing, hcLaplacianKeepsAPlanePlanarAndSmoothsNoise)
{
    triMesh m = grid(6);
    // A tilted plane z = 0.3 x - 0.2 y, its interior shuffled within it.
    for (unsigned v = 0; v < m.vn(); ++v) {
        point& p = m.vPos(v);
        if (p.x > 0 && p.y > 0 && p.x < 6 && p.y < 6) {
            p.x += 0.2f * std::sin(float(v));
            p.y += 0.2f * std::cos(float(v));
        }
        p.z = 0.3f * p.x - 0.2f * p.y;
    }
    m.addVertex(1, 1, 1);
    m.hCLaplacianSmoothing(3);
    for (unsigned v = 0; v + 1 < m.vn(); ++v) {
        const point& p = m.vPos(v);
        EXPECT_NEAR(p.z, 0.3f * p.x - 0.2f * p.y, 1e-4f) << v;
    }
    EXPECT_EQ(m.vPos(m.vn() - 1), point(1, 1, 1));

    // One step on a fan around an interior centre, worked out by hand in
    // fractions: rim edges (both ends on the border) count twice, spokes
    // once; each vertex goes to q - (q - p) / 2 + dif / 2.
    triMesh fan = makeMesh(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -2, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    fan.hCLaplacianSmoothing(1);
    const point expected[]
        = {{0, -1.0f / 12, 0}, {0.5f, -1.0f / 24, 0}, {0, 25.0f / 72, 0}, {-0.5f, -1.0f / 24, 0}, {0, -83.0f / 72, 0}};
    for (unsigned v = 0; v < 5; ++v)
        expectNear(fan.vPos(v), expected[v], "fan vertex " + std::to_string(v));
}

TEST(smoothingRecords, defaultsAndResizing)
{
    const mlsProjection mls;
    EXPECT_EQ(mls.radiusFactor, 2.0f);
    EXPECT_EQ(mls.iterations, 15);
    EXPECT_EQ(mls.tolerance, 0.0001f);
    EXPECT_EQ(mls.weight, 1.0f);
    EXPECT_TRUE(mls.spherical);
    EXPECT_EQ(mls.lowerBound, -2.0f);
    EXPECT_EQ(mls.upperBound, 2.0f);
    EXPECT_EQ(mls.limit, 800.0f);

    VYR::MESH::ALGO::SMOOTHING::laplacianDescriptor l;
    l.resize(3);
    EXPECT_EQ(l.points, std::vector<point>(3, point(0, 0, 0)));
    EXPECT_EQ(l.counts, std::vector<unsigned>(3, 1u));
    l.clear();
    EXPECT_EQ(l.points.capacity(), 0u);

    VYR::MESH::ALGO::SURFACE::curvatureDescriptor c({point(1, 2, 3)}, {point(4, 5, 6)}, {7.0f}, {8.0f});
    c.resize(2);
    EXPECT_EQ(c.values1, (std::vector<float>{7.0f, 0.0f}));
    EXPECT_EQ(c.directions2[0], point(4, 5, 6));
    const auto copy = c;
    EXPECT_EQ(copy.values2, (std::vector<float>{8.0f, 0.0f}));
}

#include "engine/postprocessing/holeFilling.h"

#include "engine/postprocessing/meshCleanUp.h"
#include "engine/postprocessing/meshRepair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "tests/engine/postprocessing/postTestSupport.h"
#include "tests/engine/system/consoleCapture.h"

using namespace posttest;
using namespace VYR::MESH::POSTPROCESSING;

namespace {

// A closed sphere with its north cap (the fan of `slices` faces around the
// pole) removed: one hole of `slices` boundary vertices.
triMesh cappedSphere(unsigned slices, unsigned stacks = 8)
{
    triMesh m = sphere(slices, stacks);
    std::vector<bool> mask(m.fn(), false);
    for (unsigned f = 0; f < slices; ++f)
        mask[f] = true;
    m.removeFace(mask, 0);
    m.removeUnReferenceVertex();
    return m;
}

processingMesh load(const VYR::MESH::meshInterface& m)
{
    processingMesh pm;
    pm.loadFromMeshInterface(&m);
    return pm;
}

std::vector<unsigned> holeSizes(triMesh& m)
{
    std::vector<unsigned> sizes{999};
    getHoleSizes(&m, sizes);
    return sizes;
}

} // namespace

TEST(processingMesh, loadsLiveFacesAndEveryVertex)
{
    flaggedMesh m;
    for (unsigned i = 0; i < 12; ++i)
        m.addVertex(float(i), float(i % 3), 0);
    for (unsigned f = 0; f < 10; ++f)
        m.addTriFace(f, f + 1, f + 2);
    m.deleted = {0, 4, 9};
    const processingMesh pm = load(m);
    EXPECT_EQ(pm.vertices.size(), 12u);
    ASSERT_EQ(pm.faces.size(), 7u);
    EXPECT_EQ(pm.faces[0][0], 1);
    EXPECT_EQ(pm.faces[3][0], 5);
    EXPECT_TRUE(pm.normals.empty());

    triMesh out = tetrahedron();
    out.computeVertexFaceNormals(true);
    ASSERT_TRUE(pm.writeToMeshInterface(&out));
    EXPECT_EQ(out.vn(), 12u);
    EXPECT_EQ(out.fn(), 7u);
    EXPECT_FALSE(out.hasVN());
    EXPECT_FALSE(pm.writeToMeshInterface(nullptr));
    processingMesh empty;
    EXPECT_FALSE(empty.loadFromMeshInterface(nullptr));
}

// The sample count is min(faces / 2, 333); the value is the median of the
// sampled squared edge lengths, square-rooted.
TEST(processingMesh, medianSamplesWithTheProcessGenerator)
{
    auto lcg = [](std::uint32_t s) { return s * 1664525u + 1013904223u; };
    struct row {
        unsigned faces;
        unsigned samples;
    };
    for (const row& r : std::vector<row>{{700, 333}, {9, 4}}) {
        triMesh m;
        for (unsigned f = 0; f < r.faces; ++f) {
            const float s = float(f + 1);
            const unsigned a = m.addVertex(0, 0, float(f));
            m.addVertex(s, 0, float(f));
            m.addVertex(0, 2 * s, float(f));
            m.addTriFace(a, a + 1, a + 2);
        }
        processingMesh pm = load(m);
        seedHoleFillingStates(0, 0);
        const float median = pm.medianEdgeLength();
        std::uint32_t s = 0;
        std::vector<float> values;
        for (unsigned i = 0; i < r.samples; ++i) {
            s = lcg(s);
            const float e = float(s % r.faces + 1);
            values.insert(values.end(), {e * e, 5 * e * e, 4 * e * e});
        }
        std::sort(values.begin(), values.end());
        EXPECT_FLOAT_EQ(median, std::sqrt(values[values.size() / 2])) << r.faces;
        EXPECT_EQ(nextSamplingState(), lcg(s)) << r.faces; // exactly r.samples steps
    }
    triMesh one = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(load(one).medianEdgeLength(), 0.0f);
}

TEST(holeDetection, consoleLinesAndClosedMeshes)
{
    VYR::TEST::consoleCapture capture;
    triMesh closed = tetrahedron();
    EXPECT_TRUE(holeSizes(closed).empty());
    EXPECT_EQ(capture.text, "Finding boundary edges... Done.\nFinding holes... Done.\n");
    EXPECT_TRUE(capture.errors.empty());
    std::vector<unsigned> sizes{1};
    getHoleSizes(nullptr, sizes);
    EXPECT_TRUE(sizes.empty());
}

TEST(holeDetection, chainsFollowTheBoundary)
{
    VYR::TEST::consoleCapture capture;
    auto holesOf = [](const triMesh& m) {
        processingMesh pm = load(m);
        auto edges = findBoundaryEdges(pm);
        return *findHoles(*edges);
    };
    EXPECT_EQ(holesOf(makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})), (holeList{{0, 1, 2}}));
    EXPECT_EQ(holesOf(makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}})),
        (holeList{{0, 1, 2, 3}}));
    // A figure eight through vertex 5: the chain comes back to 5, hands the
    // small loop back and both loops come out as holes.
    const triMesh eight = makeMesh(std::vector<point>(7, point(0, 0, 0)), {{1, 5, 6}, {3, 5, 2}});
    EXPECT_EQ(holesOf(eight), (holeList{{1, 5, 6}, {2, 3, 5}}));
    // Five faces of a 3 x 3 grid (vertex k at (k % 3, k / 3)) that touch at
    // 4, 5 and 7. Boundary: (1,4) (2,5) (3,1) (4,2) (4,7) (5,4) (5,8) (6,3)
    // (7,5) (7,6) (8,7). From (1,4) the chain runs 4 2 5 and back to 4: it
    // hands 4 2 5 back and goes on [1, 4, 7]. The next edge (7,5) comes to
    // 5, which was cut off and is no longer in the chain: it is appended.
    // From 5 by 8 the chain comes back to 7, hands 7 5 8 back, goes on to 6
    // and 3, and closes at 1. The loops handed back make the other holes.
    std::vector<point> lattice;
    for (int k = 0; k < 9; ++k)
        lattice.push_back(point(float(k % 3), float(k / 3), 0));
    const triMesh touching = makeMesh(lattice, {{1, 4, 3}, {2, 5, 4}, {3, 4, 6}, {4, 7, 6}, {5, 8, 7}});
    EXPECT_EQ(holesOf(touching), (holeList{{1, 4, 7, 6, 3}, {2, 5, 4}, {5, 8, 7}}));
    EXPECT_TRUE(capture.errors.empty());

    // Opposite orientations: the chain through the shared edge breaks.
    const triMesh flipped = makeMesh(std::vector<point>(4, point(0, 0, 0)), {{0, 1, 2}, {1, 2, 3}});
    EXPECT_EQ(holesOf(flipped), (holeList{{0, 1, 2}, {2, 3, 1}}));
    EXPECT_EQ(capture.errors, "\nCouldn't find an edge out of vert 1\n");
}

// The boundary is what adding each face edge in face order leaves, an edge
// cancelling its reverse: checked on random soups with repeated, reversed
// and degenerate faces.
TEST(holeDetection, boundaryEdgesMatchTheirDefinition)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> vertex(0, 6);
    for (int round = 0; round < 300; ++round) {
        processingMesh pm;
        pm.vertices.assign(7, point(0, 0, 0));
        const int nf = 1 + round % 12;
        for (int f = 0; f < nf; ++f)
            pm.faces.push_back({vertex(rng), vertex(rng), vertex(rng)});
        boundaryEdgeSet expected;
        for (const auto& f : pm.faces)
            for (int j = 0; j < 3; ++j) {
                const std::pair<int, int> e{f[j], f[(j + 1) % 3]};
                if (!expected.erase({e.second, e.first}))
                    expected.insert(e);
            }
        VYR::TEST::consoleCapture capture;
        EXPECT_EQ(*findBoundaryEdges(pm), expected) << round;
    }
}

// Every vertex of a boundary edge lists the vertices it shares a face with;
// an interior vertex is no key.
TEST(holeDetection, boundaryNeighboursOfARing)
{
    VYR::TEST::consoleCapture capture;
    const triMesh ring = makeMesh(
        {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {-3, 0, 0}, {0, -4, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    processingMesh pm = load(ring);
    auto edges = findBoundaryEdges(pm);
    boundaryNeighbourMap map;
    collectBoundaryNeighbours(pm, *edges, map);
    const boundaryNeighbourMap expected = {{1, {0, 2, 4}}, {2, {0, 1, 3}}, {3, {0, 2, 4}}, {4, {0, 1, 3}}};
    EXPECT_EQ(map, expected);
}

// Without normals of its own the mesh gets, per vertex, the sum of its
// faces' cross products each divided by the squared lengths of the corner's
// two edges, made unit: checked against that sum in double precision.
TEST(processingMesh, faceWeightedNormalsDivideByTheCornersEdges)
{
    const std::vector<point> p = {{0, 0, 0}, {3, 0, 0.5f}, {0.5f, 1, 0.2f}, {-1, 2, 1}, {-2, -1, 0.3f}};
    // Vertices 0 and 2 are the first corner of one face and another corner
    // of the next, so each corner's weight counts.
    const std::vector<std::vector<unsigned>> f = {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}};
    processingMesh pm = load(makeMesh(p, f));
    pm.needNormals();
    ASSERT_EQ(pm.normals.size(), p.size());
    struct d3 {
        double x, y, z;
    };
    auto sub = [](const point& u, const point& v) {
        return d3{double(u.x) - v.x, double(u.y) - v.y, double(u.z) - v.z};
    };
    auto len2 = [](const d3& u) { return u.x * u.x + u.y * u.y + u.z * u.z; };
    std::vector<d3> sum(p.size(), d3{0, 0, 0});
    for (const auto& t : f) {
        const d3 a = sub(p[t[0]], p[t[1]]), b = sub(p[t[1]], p[t[2]]), c = sub(p[t[2]], p[t[0]]);
        const d3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const double w[3] = {1 / (len2(a) * len2(c)), 1 / (len2(a) * len2(b)), 1 / (len2(c) * len2(b))};
        for (int k = 0; k < 3; ++k) {
            sum[t[k]].x += n.x * w[k];
            sum[t[k]].y += n.y * w[k];
            sum[t[k]].z += n.z * w[k];
        }
    }
    for (std::size_t v = 0; v < p.size(); ++v) {
        const double l = std::sqrt(len2(sum[v]));
        EXPECT_NEAR(pm.normals[v].x, sum[v].x / l, 1e-5) << v;
        EXPECT_NEAR(pm.normals[v].y, sum[v].y / l, 1e-5) << v;
        EXPECT_NEAR(pm.normals[v].z, sum[v].z / l, 1e-5) << v;
    }
}

// A point set's normal at a vertex is the direction in which its twelve
// nearest other vertices spread least. The neighbours are found here by
// brute force; the normal must be the eigenvector of the smallest
// eigenvalue of their scatter matrix, pointing to +z.
TEST(processingMesh, pointSetNormalsFollowTheTwelveNearestNeighbours)
{
    // An irregular patch of a tilted, curved sheet.
    triMesh cloud;
    for (unsigned i = 0; i < 64; ++i) {
        const float x = float(i % 8) + 0.37f * std::fmod(float(i) * 0.618034f, 1.0f);
        const float y = float(i / 8) + 0.41f * std::fmod(float(i) * 0.414214f, 1.0f);
        cloud.addVertex(x, y, 0.3f * x - 0.2f * y + 0.08f * x * y - 0.05f * x * x);
    }
    processingMesh pm = load(cloud);
    pm.needNormals();
    const std::vector<point>& v = pm.vertices;
    ASSERT_EQ(pm.normals.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::vector<std::pair<double, std::size_t>> others;
        for (std::size_t j = 0; j < v.size(); ++j)
            if (j != i)
                others.emplace_back((v[j] - v[i]).squaredLength(), j);
        std::sort(others.begin(), others.end());
        double c[3][3] = {};
        for (std::size_t k = 0; k < 12; ++k) {
            const point d = v[others[k].second] - v[i];
            const double e[3] = {d.x, d.y, d.z};
            for (int r = 0; r < 3; ++r)
                for (int q = 0; q < 3; ++q)
                    c[r][q] += e[r] * e[q];
        }
        const point& n = pm.normals[i];
        const double nv[3] = {n.x, n.y, n.z};
        double cn[3] = {}, lambda = 0;
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q)
                cn[r] += c[r][q] * nv[q];
            lambda += nv[r] * cn[r];
        }
        const double trace = c[0][0] + c[1][1] + c[2][2];
        double residual = 0;
        for (int r = 0; r < 3; ++r)
            residual += (cn[r] - lambda * nv[r]) * (cn[r] - lambda * nv[r]);
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f) << i;
        EXPECT_GE(n.z, 0.0f) << i;
        EXPECT_LT(std::sqrt(residual), 1e-4 * trace) << i;
        EXPECT_LT(lambda, 0.1 * (trace - lambda)) << i;
    }
}

TEST(holeDetection, sizesComeAscending)
{
    VYR::TEST::consoleCapture capture;
    triMesh m = cappedSphere(40);
    triMesh b = cappedSphere(12);
    triMesh c = cappedSphere(5);
    b.transform(VYR::MATH::matrix4<float>::getTranslate(5, 0, 0));
    c.transform(VYR::MATH::matrix4<float>::getTranslate(10, 0, 0));
    m.add(std::vector<triMesh*>{&b, &c}, {VYR::MATH::matrix4<float>(), VYR::MATH::matrix4<float>()});
    EXPECT_EQ(holeSizes(m), (std::vector<unsigned>{5, 12, 40}));
}

TEST(holeTriangulation, scoreSentinels)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    processingMesh pm = load(m);
    const std::vector<patchVertex> none;
    // The face made is (c, b, a), normal -z here.
    pm.normals.assign(3, point(0, 0, 1));
    EXPECT_EQ(holeTriangleScore(0, 1, 1, pm, 1, none, true), -1000.0f);
    EXPECT_EQ(holeTriangleScore(0, 1, 2, pm, 1, none, true), -1000.0f);
    for (int turned = 0; turned < 3; ++turned) { // one corner's normal against the face
        pm.normals.assign(3, point(0, 0, -1));
        pm.normals[std::size_t(turned)] = point(0, 0, 1);
        EXPECT_EQ(holeTriangleScore(0, 1, 2, pm, 1, none, true), -1000.0f) << turned;
    }
    const float x = std::sqrt(1.0f - 0.998f * 0.998f);
    pm.normals.assign(3, point(x, 0, 0.998f)); // dot -0.998: just inside the limit
    EXPECT_NE(holeTriangleScore(0, 1, 2, pm, 1, none, true), -1000.0f);
    pm.normals.assign(3, point(0, 0, -1));
    const float ear = holeTriangleScore(0, 1, 2, pm, 1, none, true);
    const float quality = holeTriangleScore(0, 1, 2, pm, 1, none, false);
    // S = 1.5, T = sqrt 2 + 1; ear X = 2 - cos 45 deg (the angle at b);
    // quality X = 1 + 2 (1 - cos 45)^2.
    const float t = std::sqrt(2.0f) + 1.0f;
    EXPECT_NEAR(ear, 1.5f * std::sqrt(t) - (2.0f - std::sqrt(0.5f)) * t, 1e-5f);
    const float c45 = 1.0f - std::sqrt(0.5f);
    EXPECT_NEAR(quality, 1.5f * std::sqrt(t) - (1.0f + 2 * c45 * c45) * t, 1e-5f);
}

// A dart p, q, r, s (reflex at p): the diagonal p-r is inside, q-s outside.
TEST(holeTriangulation, flipThresholds)
{
    const triMesh m = makeMesh({{1, 0.5f, 0}, {0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, {});
    processingMesh pm = load(m);
    const std::vector<patchVertex> none;
    EXPECT_FALSE(shouldSwapPatchEdge(none, pm, 1, 0, 1, 2, 1)); // b = d
    EXPECT_TRUE(shouldSwapPatchEdge(none, pm, 1, 0, 1, 0, 3));  // a = c
    EXPECT_FALSE(shouldSwapPatchEdge(none, pm, 1, 0, 1, 2, 3)); // flipping would fold: h > 1.5 g
    EXPECT_TRUE(shouldSwapPatchEdge(none, pm, 1, 1, 2, 3, 0));  // flipping unfolds: h < 0.5 g
}

// Each relaxation trial takes the face trunc(float(s / 2^32) * k) of the
// generator state s (s = s * 1664525 + 1013904223, 32 bits), k - 1 when that
// reaches k: the high bits of s choose, not its remainder by k. Five patch
// faces; only faces 1 and 3 share an edge, the dart's folded diagonal 1-3,
// which a trial on either of them flips to 0-2. From seeds picked here by
// the picks they give, the flip happens exactly when a trial lands on 1 or 3.
TEST(holeTriangulation, relaxationPicksFacesByTheGeneratorsHighBits)
{
    const triMesh m = makeMesh({{1, 0.5f, 0}, {0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0},
                                   {7, 0, 0}, {8, 0, 0}, {7, 1, 0}, {9, 0, 0}, {10, 0, 0}, {9, 1, 0}},
        {});
    const processingMesh pm = load(m);
    const std::vector<patchVertex> none;
    const std::vector<patchFace> patch = {{{4, 5, 6}, {-1, -1, -1}}, {{1, 3, 0}, {3, -1, -1}},
        {{7, 8, 9}, {-1, -1, -1}}, {{1, 2, 3}, {-1, -1, 1}}, {{10, 11, 12}, {-1, -1, -1}}};
    const std::uint32_t k = 5;
    auto picksThePair = [&](std::uint32_t seed, bool byRemainder) {
        std::uint32_t s = seed;
        for (std::uint32_t trial = 0; trial < 2 * k; ++trial) {
            s = s * 1664525u + 1013904223u;
            std::uint32_t f = byRemainder ? s % k : std::uint32_t(float(double(s) / 4294967296.0) * float(k));
            f = std::min(f, k - 1);
            if (f == 1 || f == 3)
                return true;
        }
        return false;
    };
    auto flipped = [&](std::uint32_t seed) {
        seedHoleFillingStates(0, seed);
        std::vector<patchFace> faces = patch;
        relaxPatchEdges(pm, 1, none, {}, faces);
        for (const patchFace& f : faces)
            for (int j = 0; j < 3; ++j)
                if ((f.v[j] == 1 && f.v[(j + 1) % 3] == 3) || (f.v[j] == 3 && f.v[(j + 1) % 3] == 1))
                    return false;
        return true;
    };
    int missesOnlyByHighBits = 0, hitsOnlyByHighBits = 0;
    for (std::uint32_t seed = 1; seed < 100000 && (missesOnlyByHighBits < 3 || hitsOnlyByHighBits < 3); ++seed) {
        const bool high = picksThePair(seed, false), remainder = picksThePair(seed, true);
        if (high == remainder)
            continue;
        (high ? hitsOnlyByHighBits : missesOnlyByHighBits) += 1;
        EXPECT_EQ(flipped(seed), high) << "seed " << seed;
    }
    EXPECT_GE(missesOnlyByHighBits, 3);
    EXPECT_GE(hitsOnlyByHighBits, 3);
    seedHoleFillingStates(0, 0);
}

TEST(holeTriangulation, roundsGrowWithThePatch)
{
    const unsigned expected[16] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    for (unsigned n = 1; n <= 16; ++n)
        EXPECT_EQ(refinementRounds(n), expected[n - 1]) << n;
}

// One refinement pass splits only the faces it starts with. A kite of two
// patch faces f = (a, c, d) and m = (a, w, c) on the long diagonal a-c: the
// pass splits a-c at k = (2, 0, 0); the new face (k, c, d) then has its
// longest edge k-c (2) inside the patch, and a pass that went on into the
// faces it added would split that too. m, visited after the split, has its
// longest edge a-w on the rim. Faces and slots worked out by hand.
TEST(holeFilling, refinementLeavesTheFacesOfItsOwnPassAlone)
{
    const triMesh kite = makeMesh({{0, 0, 0}, {4, 0, 0}, {3.6f, 0.6f, 0}, {3.6f, -0.6f, 0}}, {});
    const processingMesh pm = load(kite);
    std::vector<patchVertex> patch;
    std::vector<patchFace> faces = {{{0, 1, 2}, {1, -1, -1}}, {{0, 3, 1}, {-1, -1, 0}}};
    refinePatch(faces, pm, 1.0f, patch);
    ASSERT_EQ(patch.size(), 1u);
    EXPECT_EQ(patch[0].position.x, 2.0f);
    EXPECT_EQ(patch[0].position.y, 0.0f);
    EXPECT_EQ(patch[0].normal.z, 1.0f);
    struct expectedFace {
        std::array<int, 3> v, n;
    };
    const expectedFace expected[] = {
        {{0, 4, 2}, {1, 2, -1}}, // f: a, k, d
        {{0, 3, 4}, {-1, 3, 0}}, // m: a, w, k
        {{4, 1, 2}, {3, -1, 0}}, // k, c, d
        {{4, 3, 1}, {1, -1, 2}}, // k, w, c
    };
    ASSERT_EQ(faces.size(), std::size(expected));
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(faces[f].v[j], expected[f].v[j]) << f << " " << j;
            EXPECT_EQ(faces[f].n[j], expected[f].n[j]) << f << " " << j;
        }
}

TEST(holeTriangulation, earsCloseHolesWithMinusTwoFaces)
{
    const triMesh square = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {});
    processingMesh pm = load(square);
    pm.normals.assign(4, point(0, 0, -1));
    const std::vector<patchVertex> none;
    std::vector<patchFace> faces;
    triangulateHole(pm, 1, none, {}, {0, 1, 2}, faces);
    ASSERT_EQ(faces.size(), 1u);
    // (2, 1, 0) up to rotation: the ear with the sharpest tip goes first.
    std::vector<int> face(faces[0].v, faces[0].v + 3);
    std::rotate(face.begin(), std::find(face.begin(), face.end(), 2), face.end());
    EXPECT_EQ(face, (std::vector<int>{2, 1, 0}));
    faces.clear();
    triangulateHole(pm, 1, none, {}, {0, 1, 2, 3}, faces);
    ASSERT_EQ(faces.size(), 2u);
    linkPatchFaces(faces);
    int links = 0;
    for (const auto& f : faces)
        for (int n : f.n)
            links += n >= 0 ? 1 : 0;
    EXPECT_EQ(links, 2); // one shared diagonal
}

// Edges the mesh already has (0-2 and 0-3 here) are not made again while
// another ear is left: not by a first-round ear, nor by the ears that a cut
// opens on either side of it. Pentagons of several shapes and starts.
TEST(holeTriangulation, earsAvoidEdgesTheMeshHas)
{
    const boundaryNeighbourMap existing = {{0, {2, 3}}, {2, {0}}, {3, {0}}};
    const std::vector<patchVertex> none;
    for (int shape = 0; shape < 6; ++shape)
        for (int start = 0; start < 5; ++start) {
            triMesh pentagon;
            for (int k = 0; k < 5; ++k) {
                const float a = 1.2566371f * float(k) + 0.11f * float(shape) * float((k * 3 + shape) % 5 - 2);
                const float r = 1.0f + 0.07f * float((k + shape) % 3);
                pentagon.addVertex(r * std::cos(a), r * std::sin(a), 0);
            }
            processingMesh pm = load(pentagon);
            pm.normals.assign(5, point(0, 0, -1));
            std::vector<int> hole;
            for (int k = 0; k < 5; ++k)
                hole.push_back((start + k) % 5);
            std::vector<patchFace> faces;
            triangulateHole(pm, 1, none, existing, hole, faces);
            ASSERT_EQ(faces.size(), 3u);
            for (const patchFace& f : faces)
                for (int j = 0; j < 3; ++j) {
                    const int a = std::min(f.v[j], f.v[(j + 1) % 3]), b = std::max(f.v[j], f.v[(j + 1) % 3]);
                    EXPECT_FALSE(a == 0 && (b == 2 || b == 3)) << "shape " << shape << " start " << start;
                }
        }
}

// The faces around each vertex, in face order; a face that uses a vertex at
// two corners is listed twice there.
TEST(processingMesh, adjacentFacesListEveryCorner)
{
    processingMesh pm;
    pm.vertices.assign(6, point(0, 0, 0));
    pm.faces = {{0, 1, 2}, {4, 4, 5}, {2, 1, 4}};
    pm.needAdjacentFaces();
    const std::vector<std::vector<int>> expected = {{0}, {0, 2}, {0, 2}, {}, {1, 1, 2}, {1}};
    EXPECT_EQ(pm.adjacentFaces, expected);
    pm.faces.push_back({3, 3, 3});
    pm.needAdjacentFaces(); // built once: not rebuilt while it has lists
    EXPECT_TRUE(pm.adjacentFaces[3].empty());
}

TEST(holeFilling, triangulateOnlyAddsNMinusTwoFacesAndNoVertex)
{
    VYR::TEST::consoleCapture capture;
    triMesh m = cappedSphere(16);
    const triMesh before = m;
    fillHoles(&m, 0, &m, true);
    EXPECT_EQ(m.vn(), before.vn());
    EXPECT_EQ(m.fn(), before.fn() + 14);
    for (unsigned f = 0; f < before.fn(); ++f)
        EXPECT_EQ(faces(m)[f], faces(before)[f]);
    EXPECT_EQ(borderEdges(m), 0u);
}

TEST(holeFilling, fullFillClosesWithOrientedFacesAndIsRepeatable)
{
    VYR::TEST::consoleCapture capture;
    triMesh a = cappedSphere(16), b = cappedSphere(16);
    const unsigned oldVertices = a.vn(), oldFaces = a.fn();
    seedHoleFillingStates(7, 11);
    fillHoles(&a, 0, &a, false);
    seedHoleFillingStates(7, 11);
    fillHoles(&b, 0, &b, false);
    EXPECT_EQ(borderEdges(a), 0u); // closed, and oriented like its rim
    EXPECT_GT(a.vn(), oldVertices);
    EXPECT_GT(a.fn(), oldFaces + 14);
    EXPECT_TRUE(allFinite(a));
    EXPECT_EQ(faces(a), faces(b));
    for (unsigned v = 0; v < a.vn(); ++v)
        EXPECT_EQ(a.vPos(v).z, b.vPos(v).z);
    // The patch stays near the removed cap (the pole was at z = 1) and,
    // faired, bulges with the unit sphere: a flat fill at the rim's height
    // (cos 22.5 deg) or a patch bent the wrong way lies well inside it.
    float mean = 0;
    for (unsigned v = oldVertices; v < a.vn(); ++v) {
        EXPECT_GT(a.vPos(v).z, 0.8f);
        EXPECT_NEAR(a.vPos(v).length(), 1.0f, 0.045f) << v;
        mean += a.vPos(v).length() / float(a.vn() - oldVertices);
    }
    EXPECT_NEAR(mean, 1.0f, 0.02f);
}

TEST(holeFilling, limitsLeaveLargerHolesOpen)
{
    VYR::TEST::consoleCapture capture;
    for (unsigned size : {40u, 41u}) {
        triMesh m = cappedSphere(size);
        fillHoles(&m, 40, &m, true);
        EXPECT_EQ(holeSizes(m).size(), size == 40 ? 0u : 1u) << size;
    }
    triMesh six = cappedSphere(6, 4);
    const unsigned before = six.fn();
    fillHoles(&six, 0, &six, false);
    EXPECT_GE(six.fn(), before + 4); // 4 faces, then refinement
    EXPECT_EQ(borderEdges(six), 0u);
}

// Breakdowns: a two-vertex chain is left alone, coinciding vertices give no
// NaN, a point set gets its normals from its neighbours.
TEST(holeFilling, degenerateInputsStaySound)
{
    VYR::TEST::consoleCapture capture;
    triMesh twoChain = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}});
    fillHoles(&twoChain, 0, &twoChain, false);
    for (const auto& f : faces(twoChain))
        EXPECT_FALSE(f[0] == f[2] && f[0] != f[1]) << "(h0, h1, h0) added";

    triMesh flat = makeMesh(std::vector<point>(4, point(1, 1, 1)), {{0, 1, 2}, {0, 2, 3}});
    fillHoles(&flat, 0, &flat, false);
    EXPECT_EQ(flat.fn(), 4u);
    EXPECT_TRUE(allFinite(flat));

    triMesh cloud;
    for (unsigned i = 0; i < 30; ++i)
        cloud.addVertex(float(i % 6), float(i / 6), 0.0f);
    cloud.addVertex(100, 100, 100);
    processingMesh pm = load(cloud);
    capture.text.clear();
    pm.needNormals();
    EXPECT_NEAR(pm.normals[7].z, 1.0f, 1e-5f);
    // The far point has no neighbour within the cloud's radius.
    EXPECT_EQ(capture.text, "Warning: not enough points for vertex 30\n");
    EXPECT_EQ(pm.normals[30].z, 1.0f);

    triMesh out = tetrahedron();
    fillHoles(nullptr, 0, &out, true);
    EXPECT_EQ(out.vn(), 0u);
}

// The clean-up sequence and the loader's hole rule through meshInterface.
TEST(holeFilling, loadTimeRuleClosesSmallAndFillsMediumHoles)
{
    VYR::TEST::consoleCapture capture;
    triMesh small = cappedSphere(30, 12);
    triMesh medium = cappedSphere(60, 12);
    triMesh large = cappedSphere(90, 12);
    medium.transform(VYR::MATH::matrix4<float>::getTranslate(5, 0, 0));
    large.transform(VYR::MATH::matrix4<float>::getTranslate(10, 0, 0));
    small.add(std::vector<triMesh*>{&medium, &large}, {VYR::MATH::matrix4<float>(), VYR::MATH::matrix4<float>()});
    runCleanUpSequence(&small);
    EXPECT_EQ(runLoadTimeHoleRule(&small), 2u);
    EXPECT_EQ(holeSizes(small), (std::vector<unsigned>{90}));
    EXPECT_TRUE(allFinite(small));
}

#ifdef PLENVUE_SOURCE_DIR
// The real arches: welded, cleaned, holes punched into the crowns and the
// load-time rule run; every hole up to 80 closes, the result is manifold
// and the same on every run with the generators seeded.
TEST(holeFilling, sampleArchesComeOutWeldedManifoldAndClosed)
{
    VYR::TEST::consoleCapture capture;
    for (const char* name : {"upper.stl", "lower.stl"}) {
        const auto path = meshtest::sampleScan(name);
        std::vector<triMesh> runs(2);
        for (triMesh& m : runs) {
            ASSERT_TRUE(m.readFromFile(path.string(), nullptr)) << name;
            const unsigned soup = m.vn();
            unsigned passes = 0;
            const std::vector<unsigned> before = cleanPunchAndFill(m, &passes);
            EXPECT_LT(m.vn(), soup / 3) << name; // welded
            EXPECT_GT(passes, 0u) << name;
            std::vector<unsigned> sizes;
            getHoleSizes(&m, sizes);
            EXPECT_TRUE(sizes.empty() || sizes.front() > 80) << name;
            // Holes above the limit stay as they were.
            std::vector<unsigned> large;
            std::copy_if(before.begin(), before.end(), std::back_inserter(large), [](unsigned s) { return s > 80; });
            EXPECT_EQ(sizes, large) << name;
            EXPECT_TRUE(allFinite(m)) << name;
            triMesh copy = m;
            EXPECT_EQ(repairMesh(&copy, &copy), 0) << name;
            EXPECT_EQ(copy.removeNotManifoldVertices(), 0u) << name;
        }
        EXPECT_EQ(faces(runs[0]), faces(runs[1])) << name;
    }
}
#endif

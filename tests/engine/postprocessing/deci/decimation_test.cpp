#include "engine/postprocessing/deci/mxQSlim.h"
#include "engine/postprocessing/editing.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include <malloc.h>

using namespace VYR::MESH::POSTPROCESSING;
using namespace VYR::MESH::POSTPROCESSING::DECI;
using namespace posttest;

namespace {

void fill(MxStdModel& model, const triMesh& m)
{
    for (unsigned v = 0; v < m.vn(); ++v)
        model.addVertex(m.vPos(v).x, m.vPos(v).y, m.vPos(v).z);
    for (unsigned f = 0; f < m.fn(); ++f)
        model.addFace(m.fV0(f), m.fV1(f), m.fV2(f));
}

// A grid with interior relief, so that contractions have a cost.
triMesh bumpyGrid(unsigned n)
{
    triMesh m = grid(n);
    for (unsigned v = 0; v < m.vn(); ++v) {
        point& p = m.vPos(v);
        if (p.x > 0 && p.y > 0 && p.x < float(n) && p.y < float(n))
            p.z = 0.3f * std::sin(0.7f * p.x) * std::cos(0.5f * p.y);
    }
    return m;
}

// Undirected edges by face count.
std::map<std::pair<unsigned, unsigned>, int> edgeUse(const triMesh& m)
{
    std::map<std::pair<unsigned, unsigned>, int> use;
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned k = 0; k < 3; ++k) {
            unsigned a = m.fV(f, k), b = m.fV(f, (k + 1) % 3);
            if (a > b)
                std::swap(a, b);
            ++use[{a, b}];
        }
    return use;
}

} // namespace

TEST(errorQuadric, holdsElevenDoublesAndEvaluatesTheSquaredPlaneDistance)
{
    static_assert(sizeof(errorQuadric) == 11 * sizeof(double));
    const errorQuadric q(Vec3{0, 0, 1}, -2.0, 3.0);
    const double* raw = &q.xx;
    const double expected[11] = {0, 0, 0, 0, 0, 0, 0, 1, -2, 4, 3};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(raw[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(q.evaluate(5, 7, 5), 9.0);

    errorQuadric s = q;
    s *= 2.0;
    EXPECT_EQ(s.area, 3.0);
    EXPECT_EQ(s.dd, 8.0);
    s += q;
    EXPECT_EQ(s.area, 6.0);
}

TEST(errorQuadric, optimisationsFailBelowTheThresholds)
{
    const errorQuadric plane(Vec3{0, 0, 1}, -2.0);
    Vec3 out;
    EXPECT_FALSE(plane.optimize(out));
    // Across the plane the segment has a best point: where it crosses z = 2;
    // one that stays on one side is best at its end nearer the plane.
    const struct {
        double z1, z2, best;
    } segments[] = {{4, 0, 2}, {5, 1, 2}, {1.5, -3, 1.5}, {9, 5, 5}, {-4, -1, -1}};
    for (const auto& g : segments) {
        ASSERT_TRUE(plane.bestPointOnSegment(out, Vec3{0, 0, g.z1}, Vec3{0, 0, g.z2})) << g.z1;
        EXPECT_DOUBLE_EQ(out[2], g.best) << g.z1 << " " << g.z2;
    }
    // Along the plane the quadric is flat.
    EXPECT_FALSE(plane.optimize(out, Vec3{1, 0, 2}, Vec3{0, 0, 2}));

    errorQuadric corner = plane;
    corner += errorQuadric(Vec3{1, 0, 0}, -1.0);
    corner += errorQuadric(Vec3{0, 1, 0}, 3.0);
    ASSERT_TRUE(corner.bestPoint(out));
    EXPECT_NEAR(out[0], 1.0, 1e-12);
    EXPECT_NEAR(out[1], -3.0, 1e-12);
    EXPECT_NEAR(out[2], 2.0, 1e-12);

    // A tiny but regular tensor is still singular by the 1e-12 rule.
    errorQuadric tiny;
    tiny.xx = tiny.yy = tiny.zz = 1e-5;
    EXPECT_FALSE(tiny.optimize(out));
}

TEST(mxMath, normalsQuantiseAndTrianglesMeasure)
{
    EXPECT_EQ(MxNormal::quantize(1.0), 32767);
    EXPECT_EQ(MxNormal::quantize(2.5), 32767);
    EXPECT_EQ(MxNormal::quantize(0.5), 16384);
    EXPECT_EQ(MxNormal::quantize(-1.0), -32767);

    EXPECT_DOUBLE_EQ(COMPACTNESS_FACTOR, 6.928203230275509);
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0.5, std::sqrt(3.0) / 2, 0};
    EXPECT_NEAR(triangleCompactness(a, b, c), 1.0, 1e-12);
    EXPECT_NEAR(triangleCompactness(a, b, Vec3{0, 1, 0}), 6.928203230275509 * 0.5 / 4.0, 1e-12);

    Vec3 unit{0, 3, 4};
    unitize(unit);
    EXPECT_DOUBLE_EQ(unit[2], 0.8);
    Vec3 zero;
    unitize(zero);
    EXPECT_EQ(zero[0], 0.0);

    Mat3 inv;
    EXPECT_EQ(invert(inv, Mat3::unity()), 0.0);
    EXPECT_DOUBLE_EQ(invert(inv, Mat3{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}), 64.0);
    EXPECT_DOUBLE_EQ(inv[2][2], 0.125);
    const Mat4 m{{2, 1, 0, 0}, {0, 3, 0, 1}, {1, 0, 1, 0}, {0, 0, 2, 1}};
    const Mat4 adj = adjoint(m);
    const double det = adj[0] * m[0];
    EXPECT_NE(det, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(adj[i] * m[j], i == j ? det : 0.0, 1e-12) << i << j;
}

TEST(mxStdModel, contractionsKillTheFacesOfTheEdgeAndCompactionRenumbers)
{
    // Two triangles sharing edge 1-2, and a vertex no face uses; colours
    // bound per vertex once the model is filled.
    MxStdModel model;
    fill(model, makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}}, {{0, 1, 2}, {1, 3, 2}}));
    // Nothing is bound until asked: no block holds an entry.
    EXPECT_EQ(model.normalBinding(), MX_UNBOUND);
    EXPECT_TRUE(model.normals.empty());
    EXPECT_TRUE(model.colors.empty());
    EXPECT_TRUE(model.texcoords.empty());
    model.colorBinding(MX_PERVERTEX);
    ASSERT_EQ(model.colors.size(), 5u);
    model.colors[4].rgba[0] = 9;
    MxVertexList star;
    model.vertexStar(4, star);
    EXPECT_TRUE(star.empty());
    model.vertexStar(1, star);
    EXPECT_EQ(star, (MxVertexList{0, 2, 3}));

    MxPairContraction border;
    model.computeContraction(0, 1, nullptr, border);
    EXPECT_EQ(border.deadFaces, MxFaceList{0});

    MxPairContraction interior;
    const float target[3] = {0.5f, 0.5f, 0};
    model.computeContraction(1, 2, target, interior);
    EXPECT_EQ(interior.deadFaces.size(), 2u);
    EXPECT_DOUBLE_EQ(interior.dv1[0], -0.5);

    model.applyContraction(border);
    EXPECT_FALSE(model.faceIsValid(0));
    EXPECT_TRUE(model.faceIsValid(1));
    EXPECT_FALSE(model.vertexIsValid(1));
    EXPECT_EQ(model.face(1)[0], 0u);
    EXPECT_EQ(model.neighbors(0), MxFaceList{1});

    model.compactVertices();
    EXPECT_EQ(model.vertCount(), 4u);
    EXPECT_EQ(model.face(1)[1], 2u); // vertex 3 moved down to 2
    EXPECT_EQ(model.face(1)[2], 1u);
    EXPECT_EQ(model.vertex(3).x, 9.0f);
    ASSERT_EQ(model.colors.size(), 4u); // a colour follows its vertex
    EXPECT_EQ(model.colors[3].rgba[0], 9);

    // Nothing invalid: compaction changes nothing.
    model.compactVertices();
    EXPECT_EQ(model.vertCount(), 4u);

    // A triangle contracted to one point: on grid(2) face 3 (1, 5, 4) goes
    // to vertex 4, which takes the target; faces 0, 2 and 6 share an edge
    // with it and die too, faces 1, 4, 5 and 7 live on. The faces touching
    // its corners come back as changed.
    MxStdModel g;
    fill(g, grid(2));
    const float centre[3] = {1.25f, 0.75f, 0.5f};
    MxFaceList changed;
    g.contractTriangle(4, 1, 5, centre, changed);
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (MxFaceList{0, 1, 2, 3, 4, 6, 7}));
    for (MxFaceID f = 0; f < 8; ++f)
        EXPECT_EQ(g.faceIsValid(f), f == 1 || f == 4 || f == 5 || f == 7) << f;
    EXPECT_FALSE(g.vertexIsValid(1));
    EXPECT_FALSE(g.vertexIsValid(5));
    EXPECT_EQ(g.vertex(4).x, 1.25f);
    EXPECT_EQ(g.vertex(4).z, 0.5f);
    EXPECT_EQ(g.face(7)[0], 4u);
}

TEST(mxHeap, equalKeysNeverTradePlacesAndRemovalKeepsOrder)
{
    std::vector<MxHeapable> entries(7);
    const float keys[7] = {1, 5, 5, 3, 5, 2, 9};
    MxHeap heap;
    for (int i = 0; i < 7; ++i) {
        entries[i].key = keys[i];
        heap.insert(&entries[i]);
    }
    // 5, 5, 5 were inserted in that order below the 9.
    EXPECT_EQ(heap.extract(), &entries[6]);
    EXPECT_EQ(entries[6].position, MxHeapable::NOT_IN_HEAP);
    heap.remove(&entries[3]);
    heap.remove(&entries[3]);
    std::vector<float> order;
    while (MxHeapable* e = heap.extract())
        order.push_back(e->key);
    EXPECT_EQ(order, (std::vector<float>{5, 5, 5, 2, 1}));
    EXPECT_EQ(heap.extract(), nullptr);
}

TEST(decimate, settingsDefaultAndDecimateUsesUniformWeighting)
{
    MxStdModel model;
    fill(model, bumpyGrid(8));
    MxEdgeQSlim slim(&model);
    EXPECT_EQ(slim.placementPolicy, 3);
    EXPECT_EQ(slim.weightingPolicy, 1);
    EXPECT_FALSE(slim.willJoinOnly);
    EXPECT_EQ(slim.boundaryWeight, 1000.0);
    EXPECT_EQ(slim.compactnessRatio, 0.0);
    EXPECT_EQ(slim.meshingPenalty, 1.0);
    EXPECT_EQ(slim.localValidityThreshold, 0.0);
    EXPECT_EQ(slim.vertexDegreeLimit, 24u);
    EXPECT_EQ(slim.validFaces, 128u);
    EXPECT_EQ(slim.validVerts, 81u);

    // Face planes of unit normal, counted once a face (uniform) or times
    // its area: the centre of a flat 2 x 2 grid of side 3 has six faces of
    // area 4.5.
    for (const auto& [weighting, zz] : {std::pair{0, 6.0}, std::pair{1, 27.0}}) {
        triMesh flat = grid(2);
        flat.transform(VYR::MATH::matrix4<float>::getScale(3, 3, 3));
        MxStdModel plane;
        fill(plane, flat);
        MxEdgeQSlim q(&plane);
        q.weightingPolicy = weighting;
        q.boundaryWeight = 0;
        q.prepare();
        EXPECT_DOUBLE_EQ(q.vertexQuadric(4).zz, zz) << weighting;
        EXPECT_DOUBLE_EQ(q.vertexQuadric(4).xx, 0.0) << weighting;
    }

    // decimate is the same run with weighting 0, on the vertices in the
    // input's order. Also for a model over 65k faces whose numbering is in
    // order: this flat grid of 575 x 57 quads (65 550 faces, 33 408
    // vertices, numbered row by row) has in each quad a triangle from its
    // second corner, (b, c, a), whose corners lie 576 and 577 apart in the
    // vertex array, and one from its first, (a, c, d), 577 and 1 apart: 433
    // apart on average, under the 522 (1/64 of the vertex count) of a
    // scattered model, though the triangles of the first kind alone are
    // above it.
    triMesh large;
    const unsigned n = 575, rows = 57;
    for (unsigned y = 0; y <= rows; ++y)
        for (unsigned x = 0; x <= n; ++x)
            large.addVertex(float(x), float(y), 0);
    for (unsigned y = 0; y < rows; ++y)
        for (unsigned x = 0; x < n; ++x) {
            const unsigned a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
            large.addTriFace(b, c, a);
            large.addTriFace(a, c, d);
        }
    ASSERT_EQ(large.fn(), 65550u);
    struct row {
        const char* what;
        triMesh in;
        unsigned target;
    };
    for (const row& r : {row{"bumpy grid", bumpyGrid(8), 40}, row{"large grid in order", large, 60000}}) {
        MxStdModel reference;
        fill(reference, r.in);
        MxEdgeQSlim run(&reference);
        run.weightingPolicy = 0;
        run.keepManifold = true;
        run.prepare();
        ASSERT_TRUE(run.reduceTo(r.target, nullptr)) << r.what;
        std::vector<std::vector<unsigned>> expected;
        for (MxFaceID f = 0; f < reference.faceCount(); ++f)
            if (reference.faceIsValid(f))
                expected.push_back({reference.face(f)[0], reference.face(f)[1], reference.face(f)[2]});

        triMesh out;
        ASSERT_TRUE(editing::decimate(r.in, r.target, out, nullptr)) << r.what;
        ASSERT_EQ(out.fn(), expected.size()) << r.what;
        EXPECT_LE(out.fn(), r.target) << r.what;
        // Same faces up to the compaction's renumbering: compare positions.
        unsigned differ = 0;
        for (unsigned f = 0; f < out.fn(); ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const auto& p = reference.vertex(expected[f][k]);
                differ += out.vPos(f, k).x != p.x || out.vPos(f, k).y != p.y;
            }
        EXPECT_EQ(differ, 0u) << r.what;
    }
}

TEST(decimate, targetAtOrAboveTheFaceCountCopiesWithoutUnusedVertices)
{
    triMesh in = makeMesh({{0, 0, 0}, {7, 7, 7}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 2, 3}, {2, 4, 3}});
    in.addVertexColor(1, 2, 3, 4);
    for (unsigned target : {2u, 50u}) {
        triMesh out;
        progressRecorder progress;
        ASSERT_TRUE(editing::decimate(in, target, out, &progress));
        EXPECT_EQ(out.vn(), 4u);
        EXPECT_EQ(faces(out), (std::vector<std::vector<unsigned>>{{0, 1, 2}, {1, 3, 2}}));
        EXPECT_EQ(out.vPos(1).x, 1.0f);
        EXPECT_FALSE(out.hasVC());
        EXPECT_EQ(progress.values, (std::vector<float>{1, 100}));
    }
}

TEST(decimate, anOpenPatchKeepsItsBorderOutline)
{
    const unsigned n = 24;
    triMesh in = bumpyGrid(n);
    triMesh out;
    progressRecorder progress;
    ASSERT_TRUE(editing::decimate(in, 200, out, &progress));
    EXPECT_LE(out.fn(), 200u);
    EXPECT_GT(out.fn(), 150u);

    // Every border vertex of the result lies on the square's outline, and
    // the four corners survive.
    std::vector<bool> border(out.vn(), false);
    for (const auto& [e, use] : edgeUse(out)) {
        EXPECT_LE(use, 2) << "non-manifold edge";
        if (use == 1)
            border[e.first] = border[e.second] = true;
    }
    unsigned corners = 0;
    for (unsigned v = 0; v < out.vn(); ++v) {
        if (!border[v])
            continue;
        const point& p = out.vPos(v);
        const bool onOutline = std::fabs(p.x) < 1e-3f || std::fabs(p.y) < 1e-3f || std::fabs(p.x - float(n)) < 1e-3f
            || std::fabs(p.y - float(n)) < 1e-3f;
        EXPECT_TRUE(onOutline) << p.x << " " << p.y;
        EXPECT_NEAR(p.z, 0.0f, 0.02f);
        const bool corner = (std::fabs(p.x) < 1e-3f || std::fabs(p.x - float(n)) < 1e-3f)
            && (std::fabs(p.y) < 1e-3f || std::fabs(p.y - float(n)) < 1e-3f);
        corners += corner;
    }
    EXPECT_EQ(corners, 4u);
    EXPECT_GT(borderEdges(out), 0u);

    ASSERT_GE(progress.values.size(), 3u);
    EXPECT_EQ(progress.values.front(), 1.0f);
    EXPECT_EQ(progress.values.back(), 100.0f);
    for (std::size_t i = 1; i < progress.values.size(); ++i)
        EXPECT_LE(progress.values[i - 1], progress.values[i]);
    // The share of the faces to remove, so it nears 100 before the end.
    EXPECT_GE(progress.values[progress.values.size() - 2], 95.0f);
}

TEST(decimate, aClosedSurfaceStaysClosedAndOriented)
{
    triMesh out;
    ASSERT_TRUE(editing::decimate(sphere(40, 30), 300, out, nullptr));
    EXPECT_LE(out.fn(), 300u);
    EXPECT_EQ(borderEdges(out), 0u);
    const auto use = edgeUse(out);
    for (const auto& [e, n] : use)
        EXPECT_EQ(n, 2);
    // Still one sphere: a vertex pinched into two fans would add one.
    EXPECT_EQ(int(out.vn()) - int(use.size()) + int(out.fn()), 2);
    for (unsigned v = 0; v < out.vn(); ++v)
        EXPECT_NEAR(out.vPos(v).length(), 1.0f, 0.05f);
}

namespace {
unsigned contractionsSeen = 0, targetsOffTheSecondEnd = 0;
void watchTargets(const MxPairContraction& record, float)
{
    ++contractionsSeen;
    if (record.dv2[0] != 0 || record.dv2[1] != 0 || record.dv2[2] != 0)
        ++targetsOffTheSecondEnd;
}
} // namespace

// Placing by end points, two ends of equal cost go to the second one: on a
// flat grid without border constraints every pair costs 0 at both ends, so
// every contraction moves its first vertex onto its second.
TEST(decimate, endPointPlacementTakesTheSecondEndOnATie)
{
    MxStdModel model;
    fill(model, grid(4));
    MxEdgeQSlim slim(&model);
    slim.placementPolicy = 0;
    slim.boundaryWeight = 0;
    slim.weightingPolicy = 0;
    slim.observer = watchTargets;
    contractionsSeen = targetsOffTheSecondEnd = 0;
    slim.prepare();
    slim.reduceTo(16, nullptr);
    EXPECT_GT(contractionsSeen, 0u);
    EXPECT_EQ(targetsOffTheSecondEnd, 0u);
}

TEST(decimate, failureLeavesTheOutputUntouched)
{
    // A tetrahedron cannot lose all its faces without pinching it.
    triMesh out = grid(1);
    progressRecorder progress;
    EXPECT_FALSE(editing::decimate(tetrahedron(), 0, out, &progress));
    EXPECT_EQ(faces(out), faces(grid(1)));
    EXPECT_EQ(progress.values.back(), 100.0f);
}

// The link condition lets the last contraction of a tetrahedron through,
// which leaves two faces back to back: a small target turned every closed
// piece into such a shell and reported success. A closed piece stops at a
// tetrahedron; a target below that is not reached.
TEST(decimate, aClosedPieceStopsAtATetrahedron)
{
    triMesh a = sphere(12, 8), b = sphere(10, 6);
    for (point& p : b.getVertexPositionVector())
        p.x += 5;
    triMesh both;
    both.buildFrom(std::vector<triMesh*>{&a, &b}, nullptr);

    triMesh out;
    ASSERT_TRUE(editing::decimate(both, 8, out, nullptr));
    EXPECT_EQ(out.fn(), 8u);
    EXPECT_EQ(out.vn(), 8u);
    EXPECT_EQ(borderEdges(out), 0u);
    for (const auto& [e, n] : edgeUse(out))
        EXPECT_EQ(n, 2);
    // Two pieces, each a tetrahedron: no two faces on the same corners.
    std::set<std::vector<unsigned>> corners;
    for (auto f : faces(out)) {
        std::sort(f.begin(), f.end());
        EXPECT_TRUE(corners.insert(f).second);
    }

    for (unsigned target : {7u, 4u, 2u}) {
        triMesh kept = grid(1);
        EXPECT_FALSE(editing::decimate(both, target, kept, nullptr)) << target;
        EXPECT_EQ(faces(kept), faces(grid(1))) << target;
    }
    triMesh single = grid(1);
    EXPECT_FALSE(editing::decimate(tetrahedron(), 2, single, nullptr));
    EXPECT_EQ(faces(single), faces(grid(1)));
}

TEST(mxListArena, listsKeepTheirIdsThroughMovesErasesAndReusedBlocks)
{
    // Three lists grown in turns, so that each outgrows its block while the
    // others sit behind it; the blocks they leave are taken again by later
    // lists of the same size.
    MxListArena arena;
    arena.resize(3);
    std::vector<std::vector<unsigned>> expected(3);
    for (unsigned round = 0; round < 40; ++round)
        for (unsigned l = 0; l < 3; ++l) {
            arena.push(l, 100 * l + round);
            expected[l].push_back(100 * l + round);
        }
    for (unsigned l = 0; l < 3; ++l)
        EXPECT_EQ(arena.list(l), expected[l]) << l;

    // Erase moves the last id into the hole; a missing id changes nothing.
    EXPECT_TRUE(arena.erase(1, 105));
    EXPECT_FALSE(arena.erase(1, 105));
    expected[1][5] = expected[1].back();
    expected[1].pop_back();
    EXPECT_EQ(arena.list(1), expected[1]);

    // A released block serves new lists without touching the others.
    arena.release(0);
    EXPECT_TRUE(arena.list(0).empty());
    arena.resize(6);
    for (unsigned l = 3; l < 6; ++l)
        for (unsigned k = 0; k < 20; ++k)
            arena.push(l, 1000 * l + k);
    EXPECT_EQ(arena.list(1), expected[1]);
    EXPECT_EQ(arena.list(2), expected[2]);
    for (unsigned l = 3; l < 6; ++l) {
        ASSERT_EQ(arena.size(l), 20u);
        for (unsigned k = 0; k < 20; ++k)
            EXPECT_EQ(arena.at(l, k), 1000 * l + k);
    }

    arena.swapLists(2, 5);
    EXPECT_EQ(arena.list(5), expected[2]);
    EXPECT_EQ(arena.size(2), 20u);
}

TEST(mxEdgeHeap, extractsInKeyOrderAfterUpdatesAndRemovals)
{
    // Against a plain sorted reference: random keys, then keys moved both
    // ways, some ids removed and some re-inserted.
    const unsigned n = 1000;
    std::vector<float> key(n);
    std::vector<bool> in(n, true);
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    MxEdgeHeap heap;
    heap.reset(n);
    for (unsigned i = 0; i < n; ++i) {
        key[i] = next();
        heap.append(i, key[i]);
    }
    heap.build();
    for (unsigned i = 0; i < n; i += 3) {
        key[i] = next() * 2 - 0.5f;
        heap.update(i, key[i]);
    }
    for (unsigned i = 1; i < n; i += 7) {
        heap.remove(i);
        heap.remove(i); // twice: no effect
        in[i] = false;
    }
    for (unsigned i = 1; i < n; i += 14) {
        heap.update(i, key[i]);
        in[i] = true;
    }
    std::vector<float> reference;
    for (unsigned i = 0; i < n; ++i)
        if (in[i])
            reference.push_back(key[i]);
    std::sort(reference.rbegin(), reference.rend());
    ASSERT_EQ(heap.size(), reference.size());
    std::vector<float> order;
    for (unsigned id = heap.extract(); id != MxEdgeHeap::NONE; id = heap.extract()) {
        EXPECT_FALSE(heap.contains(id));
        order.push_back(key[id]);
    }
    EXPECT_EQ(order, reference);
}

TEST(decimate, aLargeModelWithScatteredNumberingStaysAClosedSphere)
{
    // Over 65k faces with the vertices numbered at random (as subdivision
    // scatters them): decimate renumbers such a model for speed; the result
    // is still the closed sphere, with as many faces as from the model
    // numbered in order.
    const triMesh ordered = sphere(256, 130);
    ASSERT_GE(ordered.fn(), 65536u);
    std::vector<unsigned> perm(ordered.vn());
    for (unsigned i = 0; i < perm.size(); ++i)
        perm[i] = i;
    std::uint32_t seed = 7;
    for (unsigned i = unsigned(perm.size()); i-- > 1;) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(perm[i], perm[seed % (i + 1)]);
    }
    triMesh scattered;
    std::vector<unsigned> where(perm.size());
    for (unsigned i = 0; i < perm.size(); ++i) {
        where[perm[i]] = i;
        const point& p = ordered.vPos(perm[i]);
        scattered.addVertex(p.x, p.y, p.z);
    }
    for (unsigned f = 0; f < ordered.fn(); ++f)
        scattered.addTriFace(where[ordered.fV0(f)], where[ordered.fV1(f)], where[ordered.fV2(f)]);

    triMesh a, b;
    ASSERT_TRUE(editing::decimate(ordered, 1000, a, nullptr));
    // The simplifier's arrays of a megabyte and more (quadrics, pairs, face
    // lists) are given back once it is done: in use after it as before.
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = inUse();
    ASSERT_TRUE(editing::decimate(scattered, 1000, b, nullptr));
    EXPECT_LT(inUse(), before + (std::size_t(1) << 20));
    EXPECT_EQ(a.fn(), b.fn());
    const auto use = edgeUse(b);
    for (const auto& [e, n] : use)
        EXPECT_EQ(n, 2);
    EXPECT_EQ(int(b.vn()) - int(use.size()) + int(b.fn()), 2);
    for (unsigned v = 0; v < b.vn(); ++v)
        EXPECT_NEAR(b.vPos(v).length(), 1.0f, 0.05f);

    // With a target at the face count nothing is contracted, and the copy
    // keeps the scattered numbering as it came.
    triMesh c;
    ASSERT_TRUE(editing::decimate(scattered, scattered.fn(), c, nullptr));
    ASSERT_EQ(c.vn(), scattered.vn());
    ASSERT_EQ(c.fn(), scattered.fn());
    unsigned moved = 0;
    for (unsigned v = 0; v < c.vn(); ++v)
        moved += c.vPos(v).x != scattered.vPos(v).x || c.vPos(v).y != scattered.vPos(v).y
            || c.vPos(v).z != scattered.vPos(v).z;
    for (unsigned f = 0; f < c.fn(); ++f)
        moved += c.fV0(f) != scattered.fV0(f) || c.fV1(f) != scattered.fV1(f) || c.fV2(f) != scattered.fV2(f);
    EXPECT_EQ(moved, 0u);
}

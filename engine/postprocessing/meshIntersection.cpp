// Intersecting face pairs of two meshes and the difference of two meshes,
// both over a uniform face grid.
#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/faceGrid.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cmath>

namespace VYR::MESH::POSTPROCESSING {

namespace {

// At most this many outlying faces are kept apart from the grid; they are
// tested against each other as in one more cell.
constexpr std::size_t OUTLYING_FACES = 32;

// Up to this many pairs of faces outside the grid's box are all compared;
// more are first sorted along x so that only close ones are.
constexpr std::uint64_t OUTSIDE_PAIRS = 1 << 12;

// The box of a face of one of the two meshes.
struct faceBounds {
    float lo[3], hi[3];
};

// The pairs (i, j) of a face of `first` and one of `second` whose boxes
// meet, in the order of i, then j: a sweep along x.
std::vector<std::pair<std::uint32_t, std::uint32_t>> meetingBoxes(
    const std::vector<faceBounds>& first, const std::vector<faceBounds>& second)
{
    auto byLow = [](const std::vector<faceBounds>& boxes) {
        std::vector<std::uint32_t> order(boxes.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
        return order;
    };
    const std::vector<std::uint32_t> a = byLow(first), b = byLow(second);
    auto meet = [](const faceBounds& u, const faceBounds& v) {
        for (int k = 0; k < 3; ++k)
            if (u.hi[k] < v.lo[k] || v.hi[k] < u.lo[k])
                return false;
        return true;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    // Each box meets the boxes of the other list that start within its
    // x range, from the one that starts no earlier than itself.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (first[a[i]].lo[0] <= second[b[j]].lo[0]) {
            const faceBounds& u = first[a[i]];
            for (std::size_t t = j; t < b.size() && second[b[t]].lo[0] <= u.hi[0]; ++t)
                if (meet(u, second[b[t]]))
                    out.emplace_back(a[i], b[t]);
            ++i;
        } else {
            const faceBounds& v = second[b[j]];
            for (std::size_t t = i; t < a.size() && first[a[t]].lo[0] <= v.hi[0]; ++t)
                if (meet(first[a[t]], v))
                    out.emplace_back(a[t], b[j]);
            ++j;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<gridFace> liveElements(const meshInterface& m, int mesh)
{
    std::vector<gridFace> out;
    const bool flags = m.hasFaceFlags();
    out.reserve(m.fn());
    for (unsigned f = 0, nf = m.fn(); f < nf; ++f)
        if (!flags || !m.isFaceDeleted(f)) {
            gridFace g;
            g.face = f;
            g.mesh = mesh;
            out.push_back(g);
        }
    return out;
}

} // namespace

bool editing::computeTriangleIntersect(meshInterface* first, meshInterface* second, unsigned& count,
    std::vector<unsigned>& firstFaces, std::vector<unsigned>& secondFaces, float cellSize, SYSTEM::callBack*)
{
    count = 0;
    if (!first || !second || !(cellSize > 0.0f))
        return false;
    std::vector<gridFace> elements[2] = {liveElements(*first, 0), liveElements(*second, 1)};
    const faceCorners corners[2] = {faceCorners(*first), faceCorners(*second)};
    faceGrid::box bounds;
    bounds.setNull();
    bounds.add(finiteFaceBox(first->computedBoundingBoxRef(false), *first));
    bounds.add(finiteFaceBox(second->computedBoundingBoxRef(false), *second));
    faceGrid grid;
    grid.build(
        bounds, {{first, &elements[0], &corners[0]}, {second, &elements[1], &corners[1]}}, cellSize, OUTLYING_FACES);

    firstFaces.reserve(firstFaces.size() + first->fn());
    secondFaces.reserve(secondFaces.size() + second->fn());
    // One cell's faces of each mesh; those of the second with their corners,
    // read once per cell.
    std::vector<unsigned> cellFaces[2];
    struct cornered {
        unsigned face;
        const float* p[3];
    };
    std::vector<cornered> seconds;
    cellFaces[0].reserve(1024);
    cellFaces[1].reserve(1024);
    seconds.reserve(1024);
    auto found = [&](unsigned a, unsigned b) {
        firstFaces.push_back(a);
        secondFaces.push_back(b);
        ++count;
    };
    auto testPairs = [&] {
        if (!cellFaces[0].empty() && !cellFaces[1].empty()) {
            seconds.clear();
            for (unsigned b : cellFaces[1])
                seconds.push_back({b, {&corners[1](b, 0).x, &corners[1](b, 1).x, &corners[1](b, 2).x}});
            for (unsigned a : cellFaces[0]) {
                const float *a0 = &corners[0](a, 0).x, *a1 = &corners[0](a, 1).x, *a2 = &corners[0](a, 2).x;
                for (const cornered& b : seconds)
                    if (MATH::intersection<float>::triangleTriangle(a0, a1, a2, b.p[0], b.p[1], b.p[2]))
                        found(a, b.face);
            }
        }
        cellFaces[0].clear();
        cellFaces[1].clear();
    };
    for (int x = 0; x < grid.count[0]; ++x)
        for (int y = 0; y < grid.count[1]; ++y)
            for (int z = 0; z < grid.count[2]; ++z) {
                const std::uint32_t c = grid.cellIndex(x, y, z);
                for (const faceGrid::link* l = grid.cellBegin(c); l != grid.cellEnd(c); ++l)
                    cellFaces[l->element->mesh].push_back(l->element->face);
                testPairs();
            }
    // Faces reaching outside the grid's box (far ones) meet each other
    // there as in one more cell; when they are many, only those whose boxes
    // meet are tested.
    for (const gridFace* g : grid.outside)
        cellFaces[g->mesh].push_back(g->face);
    if (std::uint64_t(cellFaces[0].size()) * cellFaces[1].size() <= OUTSIDE_PAIRS) {
        testPairs();
        return count > 0;
    }
    std::vector<faceBounds> boxes[2];
    for (int m = 0; m < 2; ++m)
        for (unsigned f : cellFaces[m]) {
            faceBounds& b = boxes[m].emplace_back();
            corners[m].boxOf(f, b.lo, b.hi);
        }
    for (const auto& [i, j] : meetingBoxes(boxes[0], boxes[1])) {
        const unsigned a = cellFaces[0][i], b = cellFaces[1][j];
        if (MATH::intersection<float>::triangleTriangle(&corners[0](a, 0).x, &corners[0](a, 1).x, &corners[0](a, 2).x,
                &corners[1](b, 0).x, &corners[1](b, 1).x, &corners[1](b, 2).x))
            found(a, b);
    }
    return count > 0;
}

bool editing::computeTriangleIntersect(
    meshInterface* first, meshInterface* second, unsigned& count, float cellSize, SYSTEM::callBack* progress)
{
    std::vector<unsigned> a, b;
    return computeTriangleIntersect(first, second, count, a, b, cellSize, progress);
}

namespace {

void differenceOn(
    const triMesh& first, const triMesh& second, float distance, float cellSize, bool sized, triMesh& output)
{
    std::vector<gridFace> elements[2];
    const triMesh* meshes[2] = {&first, &second};
    faceGrid::box faceBounds;
    faceBounds.setNull();
    const faceCorners corners[2] = {faceCorners(first), faceCorners(second)};
    for (int m = 0; m < 2; ++m) {
        const faceCorners& c = corners[m];
        const unsigned nf = meshes[m]->fn();
        elements[m].resize(nf);
        for (unsigned f = 0; f < nf; ++f) {
            gridFace& g = elements[m][f];
            g.face = f;
            g.mesh = m;
            g.centroid = (c(f, 0) + c(f, 1) + c(f, 2)) * 0.33333334f;
            // A face with a non-finite corner stays out of the grid and out
            // of the result.
            g.removed = hasFiniteCorners(c, f) ? 0 : 1;
            if (!g.removed)
                for (unsigned k = 0; k < 3; ++k)
                    faceBounds.add(c(f, k));
        }
    }
    faceGrid grid;
    const std::vector<faceGrid::meshFaces> faces{
        {&first, &elements[0], &corners[0]}, {&second, &elements[1], &corners[1]}};
    if (sized && cellSize > 0.0f) {
        faceGrid::box bounds;
        bounds.setNull();
        for (const triMesh* m : meshes)
            bounds.add(finiteFaceBox(m->hasBBRef() ? m->getBoxRef() : faceCornerBox(*m), *m));
        grid.build(bounds, faces, cellSize, OUTLYING_FACES);
    } else
        grid.buildAutomatic(faceBounds, faces, OUTLYING_FACES);

    const float limit = distance * distance;
    std::vector<const gridFace*> others;
    // One cell's elements in link order: the faces of the first mesh near a
    // face of the second are flagged.
    auto compare = [&](auto begin, auto end, auto element) {
        others.clear();
        for (auto l = begin; l != end; ++l)
            if (element(l)->mesh == 1)
                others.push_back(element(l));
        if (others.empty())
            return;
        for (auto l = begin; l != end; ++l) {
            gridFace* g = element(l);
            if (g->mesh != 0 || g->removed)
                continue;
            for (const gridFace* o : others) {
                const MATH::point3<float> d = g->centroid - o->centroid;
                if (distance > 0.0f && d.dot(d) < limit) {
                    g->removed = 1;
                    break;
                }
            }
        }
    };
    for (int x = 0; x < grid.count[0]; ++x)
        for (int y = 0; y < grid.count[1]; ++y)
            for (int z = 0; z < grid.count[2]; ++z) {
                const std::uint32_t c = grid.cellIndex(x, y, z);
                compare(grid.cellBegin(c), grid.cellEnd(c), [](const faceGrid::link* l) { return l->element; });
            }
    // Faces reaching outside the grid's box meet there as in one more cell:
    // when they are many, each face of the first mesh looks only at the
    // faces of the second whose centroids lie within the distance along x.
    std::uint64_t outside[2] = {0, 0};
    for (const gridFace* g : grid.outside)
        ++outside[g->mesh];
    if (outside[0] * outside[1] <= OUTSIDE_PAIRS)
        compare(grid.outside.begin(), grid.outside.end(), [](auto l) { return *l; });
    else if (distance > 0.0f) {
        others.clear();
        for (const gridFace* g : grid.outside)
            if (g->mesh == 1)
                others.push_back(g);
        std::sort(others.begin(), others.end(),
            [](const gridFace* a, const gridFace* b) { return a->centroid.x < b->centroid.x; });
        // Wider than the distance: the window never misses a face that the
        // comparison in float would take.
        const double window = 2.0 * double(distance);
        for (gridFace* g : grid.outside) {
            if (g->mesh != 0 || g->removed)
                continue;
            const double x = g->centroid.x;
            auto o = std::lower_bound(others.begin(), others.end(), x - window,
                [](const gridFace* a, double v) { return double(a->centroid.x) < v; });
            for (; o != others.end() && double((*o)->centroid.x) <= x + window; ++o) {
                const MATH::point3<float> d = g->centroid - (*o)->centroid;
                if (d.dot(d) < limit) {
                    g->removed = 1;
                    break;
                }
            }
        }
    }
    std::vector<unsigned> kept;
    for (const gridFace& g : elements[0])
        if (!g.removed)
            kept.push_back(g.face);
    // Nothing kept: an empty result rather than the output's old contents.
    if (kept.empty())
        output.clear();
    else
        triMesh::subset(first, kept, output, false);
}

} // namespace

void editing::difference(const triMesh& first, const triMesh& second, float distance, float cellSize, triMesh& output)
{
    differenceOn(first, second, distance, cellSize, true, output);
}

void editing::difference(const triMesh& first, const triMesh& second, float distance, triMesh& output)
{
    differenceOn(first, second, distance, 0.0f, false, output);
}

} // namespace VYR::MESH::POSTPROCESSING

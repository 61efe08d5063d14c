// Per-vertex distances from a reference mesh to a target surface: the
// nearest point of the target's faces within the limit, found in an AABB
// tree over them; and the copy of listed faces into another mesh.
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/denseSolvers.h"
#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/KDtree.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/processingMesh.h"
#include "engine/postprocessing/progressReport.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace VYR::MESH::POSTPROCESSING {

using point = MATH::point3<float>;

namespace {

point closestOnSegment(const point& q, const point& a, const point& b)
{
    const point d = b - a;
    const float l2 = d.dot(d);
    float s = l2 > 0.0f ? (q - a).dot(d) / l2 : 0.0f;
    if (!(s > 0.0f))
        s = 0.0f;
    else if (s > 1.0f)
        s = 1.0f;
    return a + d * s;
}

float squared(const point& a, const point& b)
{
    const point d = a - b;
    return d.dot(d);
}

} // namespace

// The closest point of triangle p0 p1 p2 to q: the projection when it falls
// inside, else the nearest point of the edges (a later edge wins a tie).
point closestPointOnTriangle(const point& q, const point& p0, const point& p1, const point& p2)
{
    const point e1 = p1 - p0, e2 = p2 - p0;
    const point n = e1.cross(e2);
    float a[9] = {e1.x, e2.x, n.x, e1.y, e2.y, n.y, e1.z, e2.z, n.z};
    int pivots[3];
    if (MATH::luDecompose3(a, pivots)) {
        float b[3] = {q.x - p0.x, q.y - p0.y, q.z - p0.z};
        MATH::luBackSubstitute3(a, pivots, b);
        const float u = b[0], v = b[1];
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
            return p0 + e1 * u + e2 * v;
    }
    const point c[3] = {closestOnSegment(q, p0, p1), closestOnSegment(q, p1, p2), closestOnSegment(q, p2, p0)};
    int best = 0;
    float bestD = squared(q, c[0]);
    for (int k = 1; k < 3; ++k) {
        const float d = squared(q, c[k]);
        if (d <= bestD) {
            bestD = d;
            best = k;
        }
    }
    return c[best];
}

namespace {

// One distance call's working data: the two copies, a face tree over the
// target's triangles and a point tree over the target vertices that no face
// uses (a point cloud target is measured by its points).
struct distanceRun {
    processingMesh reference, target;
    std::vector<std::uint32_t> triangles;
    MATH::SPATIAL::triangleArrays arrays;
    std::unique_ptr<MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float>> faceTree;
    std::vector<point> loose;
    std::unique_ptr<KDtree> looseTree;
    float radius = 0;

    void setUp(const meshInterface* ref, const meshInterface* tgt, float maxDistance)
    {
        reference.loadFromMeshInterface(ref);
        target.loadFromMeshInterface(tgt);
        const std::size_t nv = target.vertices.size();
        std::vector<bool> used(nv, false);
        triangles.reserve(target.faces.size() * 3);
        for (const auto& f : target.faces)
            for (int v : f) {
                triangles.push_back(std::uint32_t(v));
                used[std::size_t(v)] = true;
            }
        arrays.positions = target.vertices.data();
        arrays.vertexCount = unsigned(nv);
        arrays.triangles = triangles.data();
        arrays.faceCount = unsigned(target.faces.size());
        faceTree = std::make_unique<MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float>>(&arrays);
        faceTree->constructUsingBBox(4);
        for (std::size_t v = 0; v < nv; ++v)
            if (!used[v])
                loose.push_back(target.vertices[v]);
        if (!loose.empty())
            looseTree = std::make_unique<KDtree>(unsigned(loose.size()), loose.data());
        // A limit of 0 searches within half the diagonal of the box of all
        // target vertices (the finite ones, as every box takes); a negative
        // one within its magnitude.
        radius = std::fabs(maxDistance);
        if (maxDistance == 0) {
            MATH::axisAlignedBox3<float> box;
            for (const point& p : target.vertices)
                box.add(p);
            if (!box.isNull())
                radius = std::sqrt(squared(box.maximum, box.minimum)) * 0.5f;
        }
    }

    // A loose target vertex strictly nearer to p than limit (> 0): lowers
    // limit to its distance and gives its position.
    bool nearerLoose(const point& p, float& limit, point& result) const
    {
        if (!looseTree || !(limit > 0.0f))
            return false;
        const float* found = looseTree->closestPoint(&p.x, limit * limit);
        if (!found)
            return false;
        result = *reinterpret_cast<const point*>(found);
        limit = std::sqrt(squared(p, result));
        return true;
    }

    // The closest surface point to p strictly within the radius; false
    // without one. face is the face it lies on, or ~0u for a loose vertex.
    bool closest(const point& p, point& result, unsigned& face) const
    {
        float d = 0;
        bool found = faceTree->getClosestPoint(p, radius, d, result, face);
        float limit = found ? d : radius;
        if (nearerLoose(p, limit, result)) {
            face = ~0u;
            found = true;
        }
        return found;
    }

    // The distances of reference vertices [first, first + count) into
    // distances (entries without a surface point within the radius are left
    // as they are).
    void distancesOf(std::size_t first, std::size_t count, float* distances) const
    {
        std::vector<float> d(count);
        std::vector<unsigned> found(count);
        const point* p = reference.vertices.data() + first;
        faceTree->getClosestDistances(p, unsigned(count), radius, d.data(), found.data());
        for (std::size_t i = 0; i < count; ++i) {
            float limit = found[i] != ~0u ? d[i] : radius;
            point c;
            if (nearerLoose(p[i], limit, c) || found[i] != ~0u)
                distances[i] = limit;
        }
    }
};

void progressAt(SYSTEM::callBack* progress, std::size_t i, std::size_t n)
{
    if (progress)
        reportProgress(progress, int((std::uint64_t(i) * 100) / n));
}

bool signedDistance(const meshInterface* reference, meshInterface* target, float maxDistance,
    std::vector<float>& distances, std::vector<point>* points, std::vector<unsigned>* faces, SYSTEM::callBack* progress)
{
    if (!reference || !target)
        return false;
    if (progress)
        progress->setValue(1);
    if (!target->hasVN())
        target->computeVertexFaceNormalizedNormals(false);
    distanceRun run;
    run.setUp(reference, target, maxDistance);
    // The target's live faces, to reach its own normals through its indices.
    std::vector<unsigned> liveFace;
    liveFace.reserve(run.target.faces.size());
    const bool flags = target->hasFaceFlags();
    for (unsigned f = 0, nf = target->fn(); f < nf; ++f)
        if (!flags || !target->isFaceDeleted(f))
            liveFace.push_back(f);
    const std::size_t n = run.reference.vertices.size();
    distances.clear();
    distances.resize(n, maxDistance);
    if (points) {
        points->clear();
        points->resize(n);
        faces->clear();
        faces->resize(n, 0u);
    }
    for (std::size_t i = 0; i < n; ++i) {
        progressAt(progress, i, n);
        const point& p = run.reference.vertices[i];
        point c;
        unsigned face = 0;
        if (!run.closest(p, c, face))
            continue;
        float sign = 1.0f;
        if (face != ~0u) {
            const unsigned tf = liveFace[face];
            float w[3];
            point::getBarycentrics(target->vPos(tf, 0), target->vPos(tf, 1), target->vPos(tf, 2), c, w[0], w[1], w[2]);
            const point normal = target->vNor(tf, 0) * w[0] + target->vNor(tf, 1) * w[1] + target->vNor(tf, 2) * w[2];
            point toVertex = p - c;
            const float l = std::sqrt(toVertex.dot(toVertex));
            if (l > 0.0f)
                toVertex = toVertex / l;
            if (toVertex.dot(normal) < 0.0f)
                sign = -1.0f;
        } else
            face = 0;
        distances[i] = sign * std::sqrt(squared(p, c));
        if (points) {
            (*points)[i] = c;
            (*faces)[i] = face;
        }
    }
    if (progress)
        progress->setValue(100);
    return true;
}

} // namespace

bool editing::computeDistance(const meshInterface* reference, const meshInterface* target, float maxDistance,
    std::vector<float>& distances, SYSTEM::callBack* progress)
{
    if (!reference || !target)
        return false;
    if (progress)
        progress->setValue(1);
    distanceRun run;
    run.setUp(reference, target, maxDistance);
    const std::size_t n = run.reference.vertices.size();
    distances.clear();
    distances.resize(n, maxDistance);
    // In runs of 5000 vertices, reporting progress before each.
    for (std::size_t i = 0; i < n; i += 5000) {
        progressAt(progress, i, n);
        run.distancesOf(i, std::min<std::size_t>(5000, n - i), distances.data() + i);
    }
    if (progress)
        progress->setValue(100);
    return true;
}

bool editing::computeSignedDistance(const meshInterface* reference, meshInterface* target, float maxDistance,
    std::vector<float>& distances, SYSTEM::callBack* progress)
{
    return signedDistance(reference, target, maxDistance, distances, nullptr, nullptr, progress);
}

bool editing::computeSignedDistance(const meshInterface* reference, meshInterface* target, float maxDistance,
    std::vector<float>& distances, std::vector<point>& points, std::vector<unsigned>& faces, SYSTEM::callBack* progress)
{
    return signedDistance(reference, target, maxDistance, distances, &points, &faces, progress);
}

void editing::extractFacesToMeshInterface(
    meshInterface* source, const std::vector<unsigned>& faceList, meshInterface* destination)
{
    if (!source || !destination || faceList.empty())
        return;
    const unsigned nv = source->vn();
    std::vector<unsigned> index(nv, ~0u);
    std::vector<bool> used(nv, false);
    unsigned distinct = 0;
    for (unsigned f : faceList)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = source->fV(f, k);
            if (!used[v]) {
                used[v] = true;
                ++distinct;
            }
        }
    destination->clear();
    destination->vertexReserve(distinct);
    destination->facesReserve(unsigned(faceList.size()));
    for (unsigned f : faceList)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = source->fV(f, k);
            if (index[v] == ~0u)
                index[v] = destination->addVertex(source->vPos(v));
        }
    for (unsigned f : faceList)
        destination->addTriFace(index[source->fV0(f)], index[source->fV1(f)], index[source->fV2(f)]);
    destination->clearAxisAlignedBoundingBoxRef();
    destination->clearAxisAlignedBoundingBoxVert();
    destination->clearFaceFaceTopology();
    destination->clearSpatialIndexing();
}

} // namespace VYR::MESH::POSTPROCESSING

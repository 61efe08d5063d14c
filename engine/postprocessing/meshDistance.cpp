// Per-vertex distances from a reference mesh to a target surface, measured
// through the target vertex nearest to each reference vertex and the faces
// around it, and the copy of listed faces into another mesh.
#include "engine/math/denseSolvers.h"
#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/KDtree.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/processingMesh.h"
#include "engine/postprocessing/progressReport.h"

#include <cfloat>
#include <cmath>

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

// One distance call's working data: the two copies, the target's vertex
// faces (increasing face order) and the tree over the target vertices.
struct distanceRun {
    processingMesh reference, target;
    std::vector<unsigned> faceStart, faceList;
    KDtree* tree = nullptr;
    float radiusSquared = 0;

    ~distanceRun() { delete tree; }

    void setUp(const meshInterface* ref, const meshInterface* tgt, float maxDistance)
    {
        reference.loadFromMeshInterface(ref);
        target.loadFromMeshInterface(tgt);
        const std::size_t nv = target.vertices.size();
        faceStart.assign(nv + 1, 0);
        for (const auto& f : target.faces)
            for (int v : f)
                ++faceStart[std::size_t(v) + 1];
        for (std::size_t v = 0; v < nv; ++v)
            faceStart[v + 1] += faceStart[v];
        faceList.resize(faceStart[nv]);
        std::vector<unsigned> fill(faceStart.begin(), faceStart.end() - 1);
        for (std::size_t f = 0; f < target.faces.size(); ++f)
            for (int v : target.faces[f])
                faceList[fill[std::size_t(v)]++] = unsigned(f);
        tree = new KDtree(unsigned(nv), target.vertices.data());
        radiusSquared = maxDistance * maxDistance;
    }

    // The closest surface point to p through the nearest target vertex;
    // false without one. face is the face it lies on, or ~0u for a vertex no
    // face uses.
    bool closest(const point& p, point& result, unsigned& face) const
    {
        const float* found = tree->closestPoint(&p.x, radiusSquared);
        if (!found)
            return false;
        const std::size_t v = std::size_t(reinterpret_cast<const point*>(found) - target.vertices.data());
        if (faceStart[v] == faceStart[v + 1]) {
            result = target.vertices[v];
            face = ~0u;
            return true;
        }
        float best = FLT_MAX;
        for (unsigned i = faceStart[v]; i < faceStart[v + 1]; ++i) {
            const auto& f = target.faces[faceList[i]];
            const point c = closestPointOnTriangle(p, target.vertices[std::size_t(f[0])],
                target.vertices[std::size_t(f[1])], target.vertices[std::size_t(f[2])]);
            const float d = squared(p, c);
            if (d < best) {
                best = d;
                result = c;
                face = faceList[i];
            }
        }
        return best != FLT_MAX;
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
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 5000 == 0)
            progressAt(progress, i, n);
        const point& p = run.reference.vertices[i];
        point c;
        unsigned face = 0;
        if (run.closest(p, c, face))
            distances[i] = std::sqrt(squared(p, c));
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

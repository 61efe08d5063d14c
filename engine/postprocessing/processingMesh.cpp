/*
 * Copies a mesh into plain arrays of positions, triangles and normals, derives edge lengths, face
 * lists and normals from them, and writes positions and faces back. Loading comes first, as the
 * rest reads those arrays. Face lists and normals are made on request and then kept, so code that
 * changes the mesh must empty them to get new ones. The random states belong to the process, not
 * to a mesh.
 */
#include "engine/postprocessing/processingMesh.h"

#include "engine/math/matrix3.h"
#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/KDtree.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/console.h"
#include "platform/crt/format.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <typeinfo>

namespace VYR::MESH::POSTPROCESSING {

namespace {

std::atomic<std::uint32_t> samplingState{0};
std::atomic<std::uint32_t> relaxationState{0};

// The new state is stored only if no other thread changed it meanwhile; otherwise old is reloaded
// and next computed again, so no two calls consume the same step. The arithmetic wraps at 32 bits:
// state 1 gives 1664525 + 1013904223 = 1015568748. Relaxed order is enough because no other data
// travels with the state.
std::uint32_t step(std::atomic<std::uint32_t>& s)
{
    std::uint32_t old = s.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = old * 1664525u + 1013904223u;
    } while (!s.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

// The negated comparison also catches NaN, and the second test an infinite length; dividing by
// either would not give a unit vector.
MATH::point3<float> unitOrX(MATH::point3<float> v)
{
    const float len = v.length();
    if (!(len > 0.0f) || !std::isfinite(len))
        return {1.0f, 0.0f, 0.0f};
    return v * (1.0f / len);
}

} // namespace

std::uint32_t nextSamplingState() { return step(samplingState); }
std::uint32_t nextRelaxationState() { return step(relaxationState); }

void seedHoleFillingStates(std::uint32_t sampling, std::uint32_t relaxation)
{
    samplingState = sampling;
    relaxationState = relaxation;
}

unsigned liveFaceCount(const meshInterface& source)
{
    const unsigned nf = source.fn();
    if (!source.hasFaceFlags())
        return nf;
    unsigned kept = 0;
    for (unsigned f = 0; f < nf; ++f)
        kept += source.isFaceDeleted(f) ? 0 : 1;
    return kept;
}

bool processingMesh::loadFromMeshInterface(const meshInterface* source)
{
    if (!source)
        return false;
    // A plain triangle mesh hands over its arrays directly; it reports no
    // face deleted.
    if (typeid(*source) == typeid(triMesh)) {
        // The type test is exact, so a class derived from triMesh takes the general path below.
        const triMesh& t = static_cast<const triMesh&>(*source);
        vertices = t.getVertexPositionVector();
        if (t.hasVN())
            normals = t.getVertexNormalVector();
        const std::vector<unsigned>& idx = t.getFaceIndexVector();
        faces.resize(t.fn());
        for (std::size_t f = 0; f < faces.size(); ++f)
            faces[f] = {int(idx[3 * f]), int(idx[3 * f + 1]), int(idx[3 * f + 2])};
        return true;
    }
    const unsigned nv = source->vn();
    vertices.resize(nv);
    const bool withNormals = source->hasVN();
    if (withNormals)
        normals.resize(nv);
    const unsigned nf = source->fn();
    const bool flags = source->hasFaceFlags();
    // The count must use the same deletion test as the loop below, or faces[k++] would run past
    // the end or leave triangles of zeros behind.
    faces.resize(liveFaceCount(*source));
    // Deleted vertices keep their places, so face indices need no renumbering.
    for (unsigned i = 0; i < nv; ++i) {
        vertices[i] = source->vPos(i);
        if (withNormals)
            normals[i] = source->vNor(i);
    }
    std::size_t k = 0;
    for (unsigned f = 0; f < nf; ++f) {
        if (flags && source->isFaceDeleted(f))
            continue;
        // Only three corners are read, so the source is expected to hold triangles.
        faces[k++] = {int(source->fV(f, 0)), int(source->fV(f, 1)), int(source->fV(f, 2))};
    }
    return true;
}

bool processingMesh::writeToMeshInterface(meshInterface* target) const
{
    if (!target)
        return false;
    target->clear();
    if (typeid(*target) == typeid(triMesh)) {
        triMesh& t = static_cast<triMesh&>(*target);
        t.getVertexPositionVector().assign(vertices.begin(), vertices.end());
        std::vector<unsigned>& idx = t.getFaceIndexVector();
        idx.resize(faces.size() * 3);
        for (std::size_t f = 0; f < faces.size(); ++f)
            for (int k = 0; k < 3; ++k)
                idx[3 * f + k] = unsigned(faces[f][k]);
        return true;
    }
    target->vertexReserve(unsigned(vertices.size()));
    for (const point& p : vertices)
        target->addVertex(p.x, p.y, p.z);
    target->facesReserve(unsigned(faces.size()));
    for (const face& f : faces)
        target->addTriFace(unsigned(f[0]), unsigned(f[1]), unsigned(f[2]));
    return true;
}

void processingMesh::needAdjacentFaces()
{
    if (!adjacentFaces.empty())
        return;
    // Counting first lets each list reserve its exact size before it is filled.
    std::vector<unsigned> count(vertices.size(), 0);
    for (const face& f : faces)
        for (int v : f)
            ++count[v];
    adjacentFaces.resize(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        adjacentFaces[v].reserve(count[v]);
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int v : faces[i])
            adjacentFaces[v].push_back(int(i));
}

float processingMesh::medianEdgeLength() const
{
    const std::size_t nf = faces.size();
    if (nf == 0)
        return 0.0f;
    // Faces may be drawn more than once. Ten faces give 5 samples and 15 values, and rank 7 is the
    // eighth smallest. Squares sort like the lengths themselves, so a single root at the end is
    // enough.
    const std::size_t samples = std::min<std::size_t>(nf / 2, 333);
    if (samples == 0)
        return 0.0f;
    std::vector<float> values;
    values.reserve(samples * 3);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint32_t s = nextSamplingState();
        const face& f = faces[s % std::uint32_t(nf)];
        const point& p0 = vertices[f[0]];
        const point& p1 = vertices[f[1]];
        const point& p2 = vertices[f[2]];
        values.push_back((p1 - p0).squaredLength());
        values.push_back((p2 - p1).squaredLength());
        values.push_back((p0 - p2).squaredLength());
    }
    const std::size_t rank = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(rank), values.end());
    return std::sqrt(values[rank]);
}

float processingMesh::meanEdgeLength() const
{
    if (faces.empty())
        return 0.0f;
    // An edge shared by two faces enters twice. A mean that is infinite or NaN is returned as 0.
    double sum = 0;
    for (const face& f : faces)
        for (int j = 0; j < 3; ++j)
            sum += (vertices[f[(j + 1) % 3]] - vertices[f[j]]).length();
    const double mean = sum / double(faces.size() * 3);
    return std::isfinite(mean) ? float(mean) : 0.0f;
}

namespace {

// Needs at least one vertex, as it takes the address of the first, and normals already sized to
// match. Points are named by their float offset from base, so vertex i is 3 * i.
void pointSetNormals(processingMesh& mesh)
{
    const std::size_t nv = mesh.vertices.size();
    const float* base = &mesh.vertices[0].x;
    const KDtree tree(unsigned(nv), mesh.vertices.data());
    // Neighbours are looked for within the radius of the whole set.
    const float limit = tree.rootRadius() * tree.rootRadius();
    for (std::size_t i = 0; i < nv; ++i) {
        // The point itself counts as taken from the start and each find joins it, so that the
        // filter can turn them away in the next query.
        std::set<int> taken{int(3 * i)};
        const NotInSet filter(base, &taken);
        for (int n = 0; n < 12; ++n) {
            const float* found = tree.closestPoint(mesh.vertices[i], limit, &filter);
            if (!found)
                break;
            taken.insert(int(found - base));
        }
        if (taken.size() > 3) {
            // Six sums fill the symmetric matrix: xx, xy, xz, yy, yz, zz. Differences are taken
            // from the point itself, not from the neighbours' mean.
            double m[6] = {0, 0, 0, 0, 0, 0};
            const MATH::point3<float>& pi = mesh.vertices[i];
            for (int off : taken) {
                if (off == int(3 * i))
                    continue;
                const MATH::point3<float> d = MATH::point3<float>(base + off) - pi;
                m[0] += d.x * d.x;
                m[1] += d.x * d.y;
                m[2] += d.x * d.z;
                m[3] += d.y * d.y;
                m[4] += d.y * d.z;
                m[5] += d.z * d.z;
            }
            const MATH::matrix3<float> cov{static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]),
                static_cast<float>(m[1]), static_cast<float>(m[3]), static_cast<float>(m[4]), static_cast<float>(m[2]),
                static_cast<float>(m[4]), static_cast<float>(m[5])};
            MATH::matrix3<float> r, d;
            cov.eigenDecomposition(r, d);
            // An eigenvector has no sign of its own, so one pointing down in z is flipped: (0, 0,
            // -1) becomes (0, 0, 1).
            MATH::point3<float> n(r.m[0], r.m[3], r.m[6]);
            if (n.z < 0)
                n = -n;
            mesh.normals[i] = n;
        } else {
            SYSTEM::consoleText(plat::crt::format("Warning: not enough points for vertex %d\n", int(i)));
            mesh.normals[i] = {0, 0, 1};
        }
    }
}

} // namespace

void processingMesh::needNormals()
{
    const std::size_t nv = vertices.size();
    if (normals.size() == nv)
        return;
    normals.assign(nv, point(0, 0, 0));
    if (!faces.empty()) {
        for (const face& f : faces) {
            const point& p0 = vertices[f[0]];
            const point& p1 = vertices[f[1]];
            const point& p2 = vertices[f[2]];
            const point a = p0 - p1, b = p1 - p2, c = p2 - p0;
            // The length of n is twice the triangle's area. Divided by the squared lengths of the
            // two edges at a corner, it leaves the sine of the angle over the product of the
            // lengths, so short edges weigh more. Edges 1 and 2 at a right angle give 2 / (1 * 4)
            // = 0.5.
            const point n = a.cross(b);
            const float la = a.squaredLength(), lb = b.squaredLength(), lc = c.squaredLength();
            // A corner with an edge of length zero adds nothing.
            if (la > 0 && lc > 0)
                normals[f[0]] += n * (1.0f / (la * lc));
            if (la > 0 && lb > 0)
                normals[f[1]] += n * (1.0f / (la * lb));
            if (lc > 0 && lb > 0)
                normals[f[2]] += n * (1.0f / (lc * lb));
        }
    } else {
        pointSetNormals(*this);
    }
    // A vertex on no face, or one whose sum cancelled out, is still zero here and becomes (1, 0,
    // 0).
    for (point& n : normals)
        n = unitOrX(n);
}

} // namespace VYR::MESH::POSTPROCESSING

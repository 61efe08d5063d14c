// Element adaptors: how an AABB tree and its element tests see the faces or
// the vertices of a mesh. Each adaptor holds one pointer to its mesh (or to
// plain arrays) and copies nothing; the mesh must outlive every tree built
// over it.
//
// Three families, one shape:
// - triMeshFaceWrapOf / triMeshVertWrapOf: a mesh with the element interface
//   (fn, vn, vPos(face, corner), vPos(vertex)); triMeshFaceWrap and
//   triMeshVertWrap are those over VYR::MESH::meshInterface.
// - editMeshFaceWrapOf / editMeshVertWrapOf: the record arrays of an edit
//   mesh (face[p].firstCorner, face[p].cornerCount, fv[c].vertex,
//   vert[v].position); editMeshFaceWrap and editMeshVertWrap are those over
//   VYR::MESH::editMesh. Polygons are tested as their fans.
// - triangleArrayFaceWrap / triangleArrayVertWrap: a position array and an
//   array of index triples, for callers that hold plain arrays.
// Deleted or hidden elements are indexed like all others.
//
// A face adaptor offers count, key (the partition key), cornerCount and
// corner; a vertex adaptor count, key and position.
#pragma once

#include <cfloat>
#include <cstdint>

#include "engine/math/point3.h"

namespace VYR::MESH {
class meshInterface;
class editMesh;
} // namespace VYR::MESH

namespace VYR::MATH::SPATIAL {

// ---------------------------------------------------------------- triangles

// The face centroid of a triangle mesh: corners summed in order, in float,
// times 0.33333334.
inline point3<float> faceCentroid(const point3<float>& v0, const point3<float>& v1, const point3<float>& v2)
{
    return (v0 + v1 + v2) * 0.33333334f;
}

template <class Mesh> struct triMeshFaceWrapOf {
    static constexpr bool isFace = true;
    Mesh* mesh = nullptr;

    unsigned count() const { return mesh->fn(); }
    point3<float> key(unsigned i) const { return faceCentroid(mesh->vPos(i, 0), mesh->vPos(i, 1), mesh->vPos(i, 2)); }
    unsigned cornerCount(unsigned) const { return 3; }
    const point3<float>& corner(unsigned i, unsigned k) const { return mesh->vPos(i, k); }
    template <class F> void forEachBoundPoint(unsigned i, F f) const
    {
        for (unsigned k = 0; k < 3; ++k)
            f(mesh->vPos(i, k));
    }
};

template <class Mesh> struct triMeshVertWrapOf {
    static constexpr bool isFace = false;
    Mesh* mesh = nullptr;

    unsigned count() const { return mesh->vn(); }
    const point3<float>& position(unsigned i) const { return mesh->vPos(i); }
    point3<float> key(unsigned i) const { return mesh->vPos(i); }
    template <class F> void forEachBoundPoint(unsigned i, F f) const { f(mesh->vPos(i)); }
};

using triMeshFaceWrap = triMeshFaceWrapOf<MESH::meshInterface>;
using triMeshVertWrap = triMeshVertWrapOf<MESH::meshInterface>;

// ---------------------------------------------------------------- polygons

template <class EditMesh> struct editMeshFaceWrapOf {
    static constexpr bool isFace = true;
    EditMesh* mesh = nullptr;

    unsigned count() const { return unsigned(mesh->face.size()); }
    unsigned cornerCount(unsigned i) const { return mesh->face[i].cornerCount; }
    const point3<float>& corner(unsigned i, unsigned k) const
    {
        return mesh->vert[mesh->fv[mesh->face[i].firstCorner + k].vertex].position;
    }
    // The mean of the corner positions (float sums in corner order times the
    // float reciprocal of the count); FLT_MAX on every axis without corners.
    point3<float> key(unsigned i) const
    {
        const unsigned n = cornerCount(i);
        if (n == 0)
            return {FLT_MAX, FLT_MAX, FLT_MAX};
        point3<float> sum = corner(i, 0);
        for (unsigned k = 1; k < n; ++k)
            sum += corner(i, k);
        return sum * (1.0f / float(n));
    }
    template <class F> void forEachBoundPoint(unsigned i, F f) const
    {
        const unsigned n = cornerCount(i);
        for (unsigned k = 0; k < n; ++k)
            f(corner(i, k));
    }
};

template <class EditMesh> struct editMeshVertWrapOf {
    static constexpr bool isFace = false;
    EditMesh* mesh = nullptr;

    unsigned count() const { return unsigned(mesh->vert.size()); }
    const point3<float>& position(unsigned i) const { return mesh->vert[i].position; }
    point3<float> key(unsigned i) const { return mesh->vert[i].position; }
    template <class F> void forEachBoundPoint(unsigned i, F f) const { f(mesh->vert[i].position); }
};

using editMeshFaceWrap = editMeshFaceWrapOf<MESH::editMesh>;
using editMeshVertWrap = editMeshVertWrapOf<MESH::editMesh>;

// ---------------------------------------------------------------- plain arrays

// positions[vertexCount]; triangles[3 * faceCount] vertex indices, each
// below vertexCount.
struct triangleArrays {
    const point3<float>* positions = nullptr;
    unsigned vertexCount = 0;
    const std::uint32_t* triangles = nullptr;
    unsigned faceCount = 0;
};

struct triangleArrayFaceWrap {
    static constexpr bool isFace = true;
    const triangleArrays* mesh = nullptr;

    unsigned count() const { return mesh->faceCount; }
    unsigned cornerCount(unsigned) const { return 3; }
    const point3<float>& corner(unsigned i, unsigned k) const { return mesh->positions[mesh->triangles[3 * i + k]]; }
    // The vertex indices of face i's three corners, and the position of a
    // vertex: a tree over these faces keeps the triples in its own order.
    const std::uint32_t* cornerIndices(unsigned i) const { return mesh->triangles + 3 * std::size_t(i); }
    const point3<float>& position(std::uint32_t v) const { return mesh->positions[v]; }
    point3<float> key(unsigned i) const { return faceCentroid(corner(i, 0), corner(i, 1), corner(i, 2)); }
    template <class F> void forEachBoundPoint(unsigned i, F f) const
    {
        for (unsigned k = 0; k < 3; ++k)
            f(corner(i, k));
    }
};

struct triangleArrayVertWrap {
    static constexpr bool isFace = false;
    const triangleArrays* mesh = nullptr;

    unsigned count() const { return mesh->vertexCount; }
    const point3<float>& position(unsigned i) const { return mesh->positions[i]; }
    point3<float> key(unsigned i) const { return mesh->positions[i]; }
    template <class F> void forEachBoundPoint(unsigned i, F f) const { f(mesh->positions[i]); }
};

// ---------------------------------------------------------------- face helpers

// Calls f(a, b, c) for the fan triangles (corner 0, k+1, k+2) of a face until
// f returns true; whether one did. Below three corners there is none.
template <class FaceWrap, class F> bool anyFanTriangle(const FaceWrap& w, unsigned face, F f)
{
    const unsigned n = w.cornerCount(face);
    if (n < 3)
        return false;
    const point3<float>& c0 = w.corner(face, 0);
    for (unsigned k = 0; k + 2 < n; ++k)
        if (f(c0, w.corner(face, k + 1), w.corner(face, k + 2)))
            return true;
    return false;
}

// Whether a corner of a face with at least three corners passes f.
template <class FaceWrap, class F> bool anyFaceCorner(const FaceWrap& w, unsigned face, F f)
{
    const unsigned n = w.cornerCount(face);
    if (n < 3)
        return false;
    for (unsigned k = 0; k < n; ++k)
        if (f(w.corner(face, k)))
            return true;
    return false;
}

// Asks the memory system for the corners of the faces (or the positions of
// the vertices) of a run of elements, so that their loads overlap instead
// of waiting for one another.
template <class Wrap> inline void prefetchElements(const Wrap& w, const std::uint32_t* elements, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if constexpr (Wrap::isFace) {
            const unsigned n = w.cornerCount(elements[i]) < 3 ? w.cornerCount(elements[i]) : 3;
            for (unsigned k = 0; k < n; ++k)
                __builtin_prefetch(&w.corner(elements[i], k));
        } else {
            __builtin_prefetch(&w.position(elements[i]));
        }
    }
}

} // namespace VYR::MATH::SPATIAL

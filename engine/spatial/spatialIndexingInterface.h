// The query interface that meshes hand out for their faces and vertices:
// the nearest element to a point; the elements and leaves hit by a ray or a
// thick ray, inside a sphere, a box, a screen rectangle, box or circle, or
// cut by a plane; their counts; and access to the leaves. An element is a
// face or vertex index of the mesh; a leaf is a run of elements in the
// index, named by an identifier.
//
// Implemented for float only (aabbtreeElemWrap). Queries mark the nodes they
// visit, so an index is queried by one thread at a time.
#pragma once

#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/plane3.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/math/ray3.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH::SPATIAL {

template <class T> class spatialIndexingInterface {
public:
    spatialIndexingInterface() = default;
    spatialIndexingInterface(const spatialIndexingInterface&) = default;
    virtual ~spatialIndexingInterface() = default;

    // ---- Nearest element.
    // The element nearest to p among those strictly closer than maxDistance
    // (so 0 finds nothing); the outputs are written only when one is found.
    virtual bool getClosestPoint(
        const point3<T>& p, const T& maxDistance, T& distance, point3<T>& closest, unsigned& element)
        = 0;
    // Not provided: returns 0 and leaves the arrays alone.
    virtual unsigned getNClosestPoints(const point3<T>& p, const T& a, const T& b, std::vector<T>& distances,
        std::vector<point3<T>>& points, std::vector<unsigned>& elements)
        = 0;
    // ---- Rays: the whole line through the origin, both windings of a face.
    // Leaf lists empty the array first; distance is not written.
    virtual unsigned getLeavesIntersectedFromRay(const ray3<T>& ray, T& distance, std::vector<unsigned>& leaves) = 0;
    // Empties elements (not points), then appends each hit face or vertex
    // with its hit point; points and elements grow pairwise.
    virtual unsigned getElementsIntersectedFromRay(
        const ray3<T>& ray, std::vector<point3<T>>& points, std::vector<unsigned>& elements)
        = 0;
    // Thick rays: faces within thickness of the ray's line inside the root
    // box; each face is reported with one common point, a vertex with its
    // position.
    virtual unsigned getLeavesIntersectedFromRayWithTickness(
        const ray3<T>& ray, const T& thickness, T& distance, std::vector<unsigned>& leaves)
        = 0;
    virtual unsigned getElementsIntersectedFromRayWithTickness(
        const ray3<T>& ray, const T& thickness, std::vector<point3<T>>& points, std::vector<unsigned>& elements)
        = 0;
    // ---- Screen space, in window pixels of the viewport (x, y unused,
    // origin bottom left). A box is given by two corners, a rectangle by a
    // corner and signed sizes. Elements are selected by their corners in
    // front of the eye.
    virtual unsigned getLeavesInBox2D(const T& x0, const T& y0, const T& x1, const T& y1, const matrix4<T>& projection,
        const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport, std::vector<unsigned>& leaves)
        = 0;
    virtual unsigned getLeavesInRect(const T& x, const T& y, const T& width, const T& height,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport,
        std::vector<unsigned>& leaves)
        = 0;
    virtual unsigned getElementsInBox2D(const T& x0, const T& y0, const T& x1, const T& y1,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport,
        std::vector<unsigned>& elements)
        = 0;
    virtual unsigned getElementsInRect(const T& x, const T& y, const T& width, const T& height,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport,
        std::vector<unsigned>& elements)
        = 0;
    virtual unsigned getLeavesInCircle(const T& x, const T& y, const T& radius, const matrix4<T>& projection,
        const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport, std::vector<unsigned>& leaves)
        = 0;
    virtual unsigned getElementsInCircle(const T& x, const T& y, const T& radius, const matrix4<T>& projection,
        const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport, std::vector<unsigned>& elements)
        = 0;
    // ---- Sphere, plane and box. Element tests: a corner in the sphere or
    // box (bounds included), a face the plane cuts or touches, a vertex on
    // the plane as the face test counts a corner on it (within EPSILON).
    virtual unsigned getLeavesInSphere(
        const T& x, const T& y, const T& z, const T& radius, std::vector<unsigned>& leaves)
        = 0;
    virtual unsigned getLeavesInSphere(const sphere3<T>& sphere, std::vector<unsigned>& leaves) = 0;
    virtual unsigned getElementsInSphere(
        const T& x, const T& y, const T& z, const T& radius, std::vector<unsigned>& elements)
        = 0;
    virtual unsigned getElementsInSphere(const sphere3<T>& sphere, std::vector<unsigned>& elements) = 0;
    virtual unsigned getLeavesIntersectedFromPlane(const plane3<T>& plane, std::vector<unsigned>& leaves) = 0;
    virtual unsigned getElementsIntersectedFromPlane(const plane3<T>& plane, std::vector<unsigned>& elements) = 0;
    virtual unsigned getLeavesInBox(const axisAlignedBox3<T>& box, std::vector<unsigned>& leaves) = 0;
    virtual unsigned getElementsInBox(const axisAlignedBox3<T>& box, std::vector<unsigned>& elements) = 0;
    // ---- Counting forms: what the list forms would return.
    virtual unsigned getNumLeavesIntersectedFromRay(const ray3<T>& ray) = 0;
    virtual unsigned getNumLeavesIntersectedFromRayWithTickness(const ray3<T>& ray, const T& thickness) = 0;
    virtual unsigned getNumLeavesInBox2D(const T& x0, const T& y0, const T& x1, const T& y1,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumLeavesInRect(const T& x, const T& y, const T& width, const T& height,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumLeavesInCircle(const T& x, const T& y, const T& radius, const matrix4<T>& projection,
        const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumLeavesInSphere(const T& x, const T& y, const T& z, const T& radius) = 0;
    virtual unsigned getNumLeavesInSphere(const sphere3<T>& sphere) = 0;
    virtual unsigned getNumLeavesInBox(const axisAlignedBox3<T>& box) = 0;
    virtual unsigned getNumElementsIntersectedFromRay(const ray3<T>& ray) = 0;
    virtual unsigned getNumElementsIntersectedFromRayWithTickness(const ray3<T>& ray, const T& thickness) = 0;
    virtual unsigned getNumElementsInBox2D(const T& x0, const T& y0, const T& x1, const T& y1,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumElementsInRect(const T& x, const T& y, const T& width, const T& height,
        const matrix4<T>& projection, const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumElementsInCircle(const T& x, const T& y, const T& radius, const matrix4<T>& projection,
        const matrix4<T>& view, const matrix4<T>& world, const point4<T>& viewport)
        = 0;
    virtual unsigned getNumElementsInSphere(const T& x, const T& y, const T& z, const T& radius) = 0;
    virtual unsigned getNumElementsInSphere(const sphere3<T>& sphere) = 0;
    virtual unsigned getNumElementsInBox(const axisAlignedBox3<T>& box) = 0;
    // ---- Leaves. Identifiers stay valid until the index is rebuilt.
    // getLeaves appends every leaf in pre-order.
    virtual unsigned getLeaves(std::vector<unsigned>& leaves) = 0;
    // Both always 0.
    virtual unsigned getNumElements() = 0;
    virtual unsigned getNumLeaves() = 0;
    // The element count of a leaf (0 for any other node), its i-th element
    // (i below the count), its elements appended, its box (returns 1).
    virtual unsigned getNumLeafElements(const unsigned& leaf) = 0;
    virtual unsigned getLeafElement(const unsigned& leaf, const unsigned& i) = 0;
    virtual unsigned getLeafElements(const unsigned& leaf, std::vector<unsigned>& elements) = 0;
    virtual unsigned getLeafBBox(const unsigned& leaf, axisAlignedBox3<T>& box) = 0;
};

extern template class spatialIndexingInterface<float>;
extern template class spatialIndexingInterface<double>;

} // namespace VYR::MATH::SPATIAL

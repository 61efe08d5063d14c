// The spatial index over the faces or the vertices of one mesh: an AABB tree
// (bbtree) behind spatialIndexingInterface<float>. Every query filters the
// tree's leaves with a conservative box test and then runs the exact element
// test on the elements of the leaves that pass, so a list query returns what
// the element test over all elements would return, in tree order: leaves
// depth first, left before right, then each leaf's run.
//
// The nearest-element query is a branch-and-bound search (boxes in order of
// their distance to the point, pruned by the best distance so far), so it
// finds the nearest element wherever the point lies. Two more queries serve
// the measuring tools: the nearest hit along a line, and the distances of
// many points up to a limit (the distance between two meshes).
//
// Only the leaf queries write to the tree (the visit marks of the nodes they
// enter); the element queries, the nearest searches and the counts read it
// only, so threads may share one index for them.
//
// The four wraps the meshes use are at the end of this file. A wrap refers to
// its mesh, which must outlive it; it is not copied. After the mesh's
// elements change, the owner rebuilds (construct / constructUsingBBox);
// until then the boxes (and, over index triples, the corners of each face)
// are those of the last build while the element tests read the current
// positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/spatial/bbtree.h"
#include "engine/spatial/elementTests.h"
#include "engine/spatial/elementWraps.h"
#include "engine/spatial/spatialIndexingInterface.h"

namespace VYR::MATH::SPATIAL {

template <class T, class VertWrap, class FaceWrap, class ElemWrap, template <class, class> class Ray,
    template <class, class> class Capsule, template <class, class> class Box, template <class, class> class Sphere,
    template <class, class> class Plane, template <class, class> class Rect, template <class, class> class Circle,
    template <class, class> class MinDistance>
class aabbtreeElemWrap : public spatialIndexingInterface<float> {
    static_assert(std::is_same_v<T, float>, "the spatial indexes work in float");
    static_assert(std::is_same_v<ElemWrap, VertWrap> || std::is_same_v<ElemWrap, FaceWrap>);

public:
    using M4 = matrix4<float>;
    using P4 = point4<float>;

    bbtree<ElemWrap> tree;
    VertWrap vert;
    FaceWrap face;

    // An empty index (every query answers as over no elements) until built.
    aabbtreeElemWrap(const VertWrap& v, const FaceWrap& f) : vert(v), face(f) { }
    aabbtreeElemWrap(const aabbtreeElemWrap&) = delete;
    aabbtreeElemWrap& operator=(const aabbtreeElemWrap&) = delete;
    ~aabbtreeElemWrap() override = default;

    // (Re)builds the tree over the mesh's current elements; leaf size 0 acts
    // as 1.
    void buildTree(unsigned leafSize)
    {
        const ElemWrap* e = elements();
        const unsigned n = e->count();
        tree.build(e, n, n, leafSize);
    }

    // ---- Nearest element.

    bool getClosestPoint(const point3<float>& p, const float& maxDistance, float& distance, point3<float>& closest,
        unsigned& element) override
    {
        float best = maxDistance;
        return nearestElement(p, best, distance, closest, element);
    }

    // For each of count points, the distance to the nearest element strictly
    // within maxDistance and that element; INFINITY and ~0u where there is
    // none. Returns the number of points that found one. Boxes farther than
    // the limit are never entered, so a small limit makes it fast; the points
    // are taken in an order that keeps neighbours together, each starting
    // from the element its predecessor found.
    unsigned getClosestDistances(
        const point3<float>* points, unsigned count, const float& maxDistance, float* distances, unsigned* found) const
    {
        std::vector<std::uint32_t> order = spatialOrder(points, count);
        const ElemWrap& w = *elements();
        unsigned hits = 0, previous = ~0u;
        for (std::uint32_t i : order) {
            const point3<float>& p = points[i];
            float best = maxDistance, d = INFINITY;
            unsigned e = ~0u;
            point3<float> closest;
            if (previous != ~0u) {
                // The previous answer bounds this one: usually nearly as near.
                const float d2 = MinDistance<FaceWrap, VertWrap>{p}.squared(w, previous, closest);
                const float dp = std::sqrt(d2);
                if (dp < best) {
                    best = d = dp;
                    e = previous;
                }
            }
            nearestElement(p, best, d, closest, e);
            distances[i] = e == ~0u ? INFINITY : d;
            found[i] = e;
            if (e != ~0u) {
                ++hits;
                previous = e;
            }
        }
        return hits;
    }

    // The element hit nearest to the ray's origin along the whole line (a hit
    // behind the origin counts by its distance), with the hit point, as the
    // nearest entry of getElementsIntersectedFromRay; false when the line
    // hits nothing. Of hits at the same distance, the one listed first.
    bool getNearestElementIntersectedFromRay(const ray3<float>& ray, point3<float>& hit, unsigned& element) const
    {
        const Ray<FaceWrap, VertWrap> test{ray};
        const ElemWrap& w = *elements();
        float bestT = INFINITY;
        unsigned bestLeaf = ~0u;
        tree.nearestOnLine(
            ray.origin, ray.direction, bestT, [&](unsigned leaf, std::int32_t first, std::int32_t count) {
                constexpr bool triples = bbtree<ElemWrap>::hasCornerTriples;
                if constexpr (!triples)
                    prefetchElements(w, &tree.indices[first], unsigned(count));
                auto consider = [&](unsigned e, float t, auto&& point) {
                    t = std::fabs(t);
                    if (t < bestT || (t == bestT && leaf < bestLeaf)) {
                        bestT = t;
                        bestLeaf = leaf;
                        hit = point();
                        element = e;
                    }
                };
                std::int32_t i = first;
                const std::int32_t end = first + count;
                if constexpr (std::is_same_v<Ray<FaceWrap, VertWrap>,
                                  faceRayIntersectionFunctor<FaceWrap,
                                      VertWrap>> && std::is_same_v<ElemWrap, FaceWrap>) {
                    // Triangles four at a time, taken in run order as one by one.
                    for (; end - i >= 1; i += 4) {
                        const int n = end - i < 4 ? int(end - i) : 4;
                        const point3<float>*a[4], *b[4], *c[4];
                        bool triangles = true;
                        for (int k = 0; k < n && triangles; ++k) {
                            if constexpr (triples) {
                                // Every face is a triangle; its corners come from the
                                // tree's copy of the triples, in leaf order.
                                const std::uint32_t* v = &tree.corners[3 * std::size_t(i + k)];
                                a[k] = &w.position(v[0]);
                                b[k] = &w.position(v[1]);
                                c[k] = &w.position(v[2]);
                            } else {
                                const unsigned e = tree.indices[i + k];
                                triangles = w.cornerCount(e) == 3;
                                if (triangles) {
                                    a[k] = &w.corner(e, 0);
                                    b[k] = &w.corner(e, 1);
                                    c[k] = &w.corner(e, 2);
                                }
                            }
                        }
                        if (!triangles)
                            break;
                        float t[4], u[4], v[4];
                        const int hits = test.prepared.intersect4(a, b, c, n, t, u, v);
                        for (int k = 0; k < n; ++k)
                            if (hits >> k & 1)
                                consider(tree.indices[i + k], t[k],
                                    [&] { return *a[k] + (*b[k] - *a[k]) * u[k] + (*c[k] - *a[k]) * v[k]; });
                    }
                }
                for (; i < end; ++i) {
                    point3<float> h;
                    float t;
                    const unsigned e = tree.indices[i];
                    if (test(w, e, h, t))
                        consider(e, t, [&] { return h; });
                }
            });
        return bestLeaf != ~0u;
    }
    unsigned getNClosestPoints(const point3<float>&, const float&, const float&, std::vector<float>&,
        std::vector<point3<float>>&, std::vector<unsigned>&) override
    {
        return 0;
    }

    // ---- Rays.

    unsigned getLeavesIntersectedFromRay(const ray3<float>& ray, float&, std::vector<unsigned>& leaves) override
    {
        leaves.clear();
        tree.collectLeavesOnRay(ray.origin, ray.direction, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsIntersectedFromRay(
        const ray3<float>& ray, std::vector<point3<float>>& points, std::vector<unsigned>& elements) override
    {
        elements.clear();
        return rayElements(ray, &points, &elements);
    }
    unsigned getLeavesIntersectedFromRayWithTickness(
        const ray3<float>& ray, const float& thickness, float&, std::vector<unsigned>& leaves) override
    {
        leaves.clear();
        tree.collectLeavesOnThickRay(ray.origin, ray.direction, thickness, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsIntersectedFromRayWithTickness(const ray3<float>& ray, const float& thickness,
        std::vector<point3<float>>& points, std::vector<unsigned>& elements) override
    {
        elements.clear();
        return thickRayElements(ray, thickness, &points, &elements);
    }

    // ---- Screen space.

    unsigned getLeavesInBox2D(const float& x0, const float& y0, const float& x1, const float& y1, const M4& projection,
        const M4& view, const M4& world, const P4& viewport, std::vector<unsigned>& leaves) override
    {
        return getLeavesInRect(x0, y0, x1 - x0, y1 - y0, projection, view, world, viewport, leaves);
    }
    unsigned getLeavesInRect(const float& x, const float& y, const float& width, const float& height,
        const M4& projection, const M4& view, const M4& world, const P4& viewport,
        std::vector<unsigned>& leaves) override
    {
        const screenProjection proj(projection, view, world, viewport);
        leaves.clear();
        tree.collectLeavesInScreenRect(screenRect(x, y, width, height), proj, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsInBox2D(const float& x0, const float& y0, const float& x1, const float& y1,
        const M4& projection, const M4& view, const M4& world, const P4& viewport,
        std::vector<unsigned>& elements) override
    {
        return getElementsInRect(x0, y0, x1 - x0, y1 - y0, projection, view, world, viewport, elements);
    }
    unsigned getElementsInRect(const float& x, const float& y, const float& width, const float& height,
        const M4& projection, const M4& view, const M4& world, const P4& viewport,
        std::vector<unsigned>& elements) override
    {
        const screenProjection proj(projection, view, world, viewport);
        elements.clear();
        return rectElements(proj, screenRect(x, y, width, height), &elements);
    }
    unsigned getLeavesInCircle(const float& x, const float& y, const float& radius, const M4& projection,
        const M4& view, const M4& world, const P4& viewport, std::vector<unsigned>& leaves) override
    {
        const screenProjection proj(projection, view, world, viewport);
        leaves.clear();
        tree.collectLeavesInScreenCircle(screenCircle{x, y, radius}, proj, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsInCircle(const float& x, const float& y, const float& radius, const M4& projection,
        const M4& view, const M4& world, const P4& viewport, std::vector<unsigned>& elements) override
    {
        const screenProjection proj(projection, view, world, viewport);
        elements.clear();
        return circleElements(proj, screenCircle{x, y, radius}, &elements);
    }

    // ---- Sphere, plane and box.

    unsigned getLeavesInSphere(
        const float& x, const float& y, const float& z, const float& radius, std::vector<unsigned>& leaves) override
    {
        leaves.clear();
        tree.collectLeavesInSphere(point3<float>(x, y, z), radius, leaves);
        return unsigned(leaves.size());
    }
    unsigned getLeavesInSphere(const sphere3<float>& sphere, std::vector<unsigned>& leaves) override
    {
        return getLeavesInSphere(sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius, leaves);
    }
    unsigned getElementsInSphere(
        const float& x, const float& y, const float& z, const float& radius, std::vector<unsigned>& elements) override
    {
        elements.clear();
        return sphereElements(sphere3<float>(x, y, z, radius), &elements);
    }
    unsigned getElementsInSphere(const sphere3<float>& sphere, std::vector<unsigned>& elements) override
    {
        return getElementsInSphere(sphere.center.x, sphere.center.y, sphere.center.z, sphere.radius, elements);
    }
    unsigned getLeavesIntersectedFromPlane(const plane3<float>& plane, std::vector<unsigned>& leaves) override
    {
        leaves.clear();
        tree.collectLeavesOnPlane(plane.normal, plane.d, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsIntersectedFromPlane(const plane3<float>& plane, std::vector<unsigned>& elements) override
    {
        elements.clear();
        const Plane<FaceWrap, VertWrap> test{plane};
        return filtered(typename bbtree<ElemWrap>::planeTest{plane.normal, plane.d}, test, &elements);
    }
    unsigned getLeavesInBox(const axisAlignedBox3<float>& box, std::vector<unsigned>& leaves) override
    {
        leaves.clear();
        tree.collectLeavesInBox(box, leaves);
        return unsigned(leaves.size());
    }
    unsigned getElementsInBox(const axisAlignedBox3<float>& box, std::vector<unsigned>& elements) override
    {
        elements.clear();
        return boxElements(box, &elements);
    }

    // ---- Counting forms.

    unsigned getNumLeavesIntersectedFromRay(const ray3<float>& ray) override
    {
        return tree.countLeavesOnRay(ray.origin, ray.direction);
    }
    unsigned getNumLeavesIntersectedFromRayWithTickness(const ray3<float>& ray, const float& thickness) override
    {
        return tree.countLeavesOnThickRay(ray.origin, ray.direction, thickness);
    }
    unsigned getNumLeavesInBox2D(const float& x0, const float& y0, const float& x1, const float& y1,
        const M4& projection, const M4& view, const M4& world, const P4& viewport) override
    {
        return getNumLeavesInRect(x0, y0, x1 - x0, y1 - y0, projection, view, world, viewport);
    }
    unsigned getNumLeavesInRect(const float& x, const float& y, const float& width, const float& height,
        const M4& projection, const M4& view, const M4& world, const P4& viewport) override
    {
        return tree.countLeavesInScreenRect(
            screenRect(x, y, width, height), screenProjection(projection, view, world, viewport));
    }
    unsigned getNumLeavesInCircle(const float& x, const float& y, const float& radius, const M4& projection,
        const M4& view, const M4& world, const P4& viewport) override
    {
        return tree.countLeavesInScreenCircle(
            screenCircle{x, y, radius}, screenProjection(projection, view, world, viewport));
    }
    unsigned getNumLeavesInSphere(const float& x, const float& y, const float& z, const float& radius) override
    {
        return tree.countLeavesInSphere(point3<float>(x, y, z), radius);
    }
    unsigned getNumLeavesInSphere(const sphere3<float>& sphere) override
    {
        return tree.countLeavesInSphere(sphere.center, sphere.radius);
    }
    unsigned getNumLeavesInBox(const axisAlignedBox3<float>& box) override { return tree.countLeavesInBox(box); }
    unsigned getNumElementsIntersectedFromRay(const ray3<float>& ray) override
    {
        return rayElements(ray, nullptr, nullptr);
    }
    unsigned getNumElementsIntersectedFromRayWithTickness(const ray3<float>& ray, const float& thickness) override
    {
        return thickRayElements(ray, thickness, nullptr, nullptr);
    }
    unsigned getNumElementsInBox2D(const float& x0, const float& y0, const float& x1, const float& y1,
        const M4& projection, const M4& view, const M4& world, const P4& viewport) override
    {
        return getNumElementsInRect(x0, y0, x1 - x0, y1 - y0, projection, view, world, viewport);
    }
    unsigned getNumElementsInRect(const float& x, const float& y, const float& width, const float& height,
        const M4& projection, const M4& view, const M4& world, const P4& viewport) override
    {
        return rectElements(
            screenProjection(projection, view, world, viewport), screenRect(x, y, width, height), nullptr);
    }
    unsigned getNumElementsInCircle(const float& x, const float& y, const float& radius, const M4& projection,
        const M4& view, const M4& world, const P4& viewport) override
    {
        return circleElements(screenProjection(projection, view, world, viewport), screenCircle{x, y, radius}, nullptr);
    }
    unsigned getNumElementsInSphere(const float& x, const float& y, const float& z, const float& radius) override
    {
        return sphereElements(sphere3<float>(x, y, z, radius), nullptr);
    }
    unsigned getNumElementsInSphere(const sphere3<float>& sphere) override
    {
        return sphereElements(sphere3<float>(sphere.center, sphere.radius), nullptr);
    }
    unsigned getNumElementsInBox(const axisAlignedBox3<float>& box) override { return boxElements(box, nullptr); }

    // ---- Leaves.

    unsigned getLeaves(std::vector<unsigned>& leaves) override { return tree.getLeaves(leaves); }
    unsigned getNumElements() override { return 0; }
    unsigned getNumLeaves() override { return 0; }
    unsigned getNumLeafElements(const unsigned& leaf) override { return tree.node(leaf).elementCount(); }
    unsigned getLeafElement(const unsigned& leaf, const unsigned& i) override
    {
        return tree.indices[unsigned(tree.node(leaf).first) + i];
    }
    unsigned getLeafElements(const unsigned& leaf, std::vector<unsigned>& elements) override
    {
        const bbnode& n = tree.node(leaf);
        const unsigned count = n.elementCount();
        for (unsigned i = 0; i < count; ++i)
            elements.push_back(tree.indices[unsigned(n.first) + i]);
        return count;
    }
    unsigned getLeafBBox(const unsigned& leaf, axisAlignedBox3<float>& box) override
    {
        const bbnode& n = tree.node(leaf);
        box.minimum(n.min[0], n.min[1], n.min[2]);
        box.maximum(n.max[0], n.max[1], n.max[2]);
        return 1;
    }

protected:
    const ElemWrap* elements() const
    {
        if constexpr (std::is_same_v<ElemWrap, FaceWrap>)
            return &face;
        else
            return &vert;
    }

private:
    using tree_t = bbtree<ElemWrap>;

    // Lowers best to the distance of the nearest element strictly below it
    // and reports that element; whether one was found.
    bool nearestElement(
        const point3<float>& p, float& best, float& distance, point3<float>& closest, unsigned& element) const
    {
        bool found = false;
        const MinDistance<FaceWrap, VertWrap> test{p};
        const ElemWrap& w = *elements();
        // Squared distances beyond this cannot give a root below best.
        float bestSquared = best * best * 1.0000003f;
        tree.nearest(p, best, [&](unsigned e) {
            point3<float> c;
            const float d2 = test.squared(w, e, c);
            if (!(d2 <= bestSquared))
                return;
            const float d = std::sqrt(d2);
            if (d < best) {
                best = d;
                bestSquared = d2 * 1.0000003f;
                distance = d;
                closest = c;
                element = e;
                found = true;
            }
        });
        return found;
    }

    // The points' indices ordered along a Morton curve over their bounds.
    static std::vector<std::uint32_t> spatialOrder(const point3<float>* points, unsigned count)
    {
        std::vector<std::uint32_t> order(count);
        for (unsigned i = 0; i < count; ++i)
            order[i] = i;
        if (count < 64)
            return order;
        DETAIL::boundsAccumulator b;
        for (unsigned i = 0; i < count; ++i)
            b.add(points[i]);
        float scale[3];
        for (int k = 0; k < 3; ++k) {
            const float e = b.axisEmpty(k) ? 0.0f : b.hi[k] - b.lo[k];
            scale[k] = e > 0.0f ? 1023.0f / e : 0.0f;
        }
        auto spread = [](std::uint64_t v) {
            v &= 0x3ff;
            v = (v | (v << 16)) & 0x030000FF;
            v = (v | (v << 8)) & 0x0300F00F;
            v = (v | (v << 4)) & 0x030C30C3;
            v = (v | (v << 2)) & 0x09249249;
            return v;
        };
        std::vector<std::uint64_t> keyed(count);
        for (unsigned i = 0; i < count; ++i) {
            std::uint64_t code = 0;
            for (int k = 0; k < 3; ++k) {
                const float x = (points[i][k] - b.lo[k]) * scale[k];
                const std::uint64_t q = x > 0.0f ? (x < 1023.0f ? std::uint64_t(x) : 1023u) : 0u;
                code |= spread(q) << k;
            }
            keyed[i] = (code << 32) | i;
        }
        std::sort(keyed.begin(), keyed.end());
        for (unsigned i = 0; i < count; ++i)
            order[i] = std::uint32_t(keyed[i]);
        return order;
    }

    // Appends (when out is given) and counts the elements of the leaves that
    // pass nodeTest whose element test passes.
    template <class NodeTest, class ElementTest>
    unsigned filtered(const NodeTest& nodeTest, const ElementTest& test, std::vector<unsigned>* out) const
    {
        unsigned added = 0;
        const ElemWrap& w = *elements();
        tree.traverse(nodeTest, [&](unsigned id) {
            const packedNode& n = tree.packed[id];
            for (std::int32_t i = n.second, end = n.second + n.count; i < end; ++i) {
                const unsigned e = tree.indices[i];
                if (!test(w, e))
                    continue;
                if (out)
                    out->push_back(e);
                ++added;
            }
        });
        return added;
    }

    unsigned rayElements(const ray3<float>& ray, std::vector<point3<float>>* points, std::vector<unsigned>* out)
    {
        const Ray<FaceWrap, VertWrap> test{ray};
        point3<float> hit;
        return filtered(
            typename tree_t::rayTest(ray.origin, ray.direction, 0.0f),
            [&](const ElemWrap& w, unsigned e) {
                if (!test(w, e, hit))
                    return false;
                if (points)
                    points->push_back(hit);
                return true;
            },
            out);
    }

    unsigned thickRayElements(
        const ray3<float>& ray, float thickness, std::vector<point3<float>>* points, std::vector<unsigned>* out)
    {
        if (!tree.hasRoot())
            return 0;
        // Faces are measured against the stretch of the line that crosses the
        // root box grown by twice the thickness, starting where it enters and
        // as long as that grown box's diagonal (the root box's own diagonal
        // stopped up to 4·√3·thickness short of the far side).
        const axisAlignedBox3<float> root = tree.getRootBBox();
        float entry;
        if (!intersection<float>::ray3AxisAlignedBox3(ray, root, 2.0f * thickness, entry))
            return 0;
        const point3<float> P(ray.origin.x + entry * ray.direction.x, ray.origin.y + entry * ray.direction.y,
            ray.origin.z + entry * ray.direction.z);
        const point3<float> margin(2.0f * thickness, 2.0f * thickness, 2.0f * thickness);
        const segment3<float> S(
            P, ray.direction, axisAlignedBox3<float>(root.minimum - margin, root.maximum + margin).diag());
        const Capsule<FaceWrap, VertWrap> test{S, thickness};
        return filtered(
            typename tree_t::rayTest(ray.origin, ray.direction, thickness),
            [&](const ElemWrap& w, unsigned e) {
                if (!test(w, e))
                    return false;
                if (points) {
                    if constexpr (ElemWrap::isFace)
                        points->push_back(P);
                    else
                        points->push_back(w.position(e));
                }
                return true;
            },
            out);
    }

    unsigned rectElements(const screenProjection& proj, const screenRect& rect, std::vector<unsigned>* out)
    {
        const Rect<FaceWrap, VertWrap> test{proj, rect};
        return filtered(typename tree_t::screenTest(proj, rect.x0, rect.x1, rect.y0, rect.y1), test, out);
    }
    unsigned circleElements(const screenProjection& proj, const screenCircle& circle, std::vector<unsigned>* out)
    {
        const Circle<FaceWrap, VertWrap> test{proj, circle};
        return filtered(typename tree_t::screenTest(proj, circle.cx - circle.r, circle.cx + circle.r,
                            circle.cy - circle.r, circle.cy + circle.r),
            test, out);
    }
    unsigned sphereElements(const sphere3<float>& sphere, std::vector<unsigned>* out)
    {
        const Sphere<FaceWrap, VertWrap> test{sphere};
        return filtered(typename tree_t::sphereTest{sphere.center, sphere.radius * sphere.radius}, test, out);
    }
    unsigned boxElements(const axisAlignedBox3<float>& box, std::vector<unsigned>* out)
    {
        const Box<FaceWrap, VertWrap> test{box};
        return filtered(typename tree_t::boxTest{box.minimum, box.maximum}, test, out);
    }
};

// ---------------------------------------------------------------- the wraps

// A face index over any face adaptor FaceWrap paired with VertWrap.
template <class VertWrap, class FaceWrap>
using faceIndexBase = aabbtreeElemWrap<float, VertWrap, FaceWrap, FaceWrap, faceRayIntersectionFunctor,
    faceCapsuleIntersectionFunctor, faceBoxIntersectionFunctor, faceSphereIntersectionFunctor,
    facePlaneIntersectionFunctor, faceRectIntersectionFunctor, faceCircleIntersectionFunctor, faceMinDistanceFunctor>;
template <class VertWrap, class FaceWrap>
using vertexIndexBase = aabbtreeElemWrap<float, VertWrap, FaceWrap, VertWrap, vertRayIntersectionFunctor,
    vertCapsuleIntersectionFunctor, vertBoxIntersectionFunctor, vertSphereIntersectionFunctor,
    vertPlaneIntersectionFunctor, vertRectIntersectionFunctor, vertCircleIntersectionFunctor, vertMinDistanceFunctor>;

// Face and vertex indexes over a mesh with the element interface (Mesh is
// meshInterface in the engine, a stand-in in tests).
template <class T, class Mesh>
class aabbtreeTriMeshFaceWrapOf : public faceIndexBase<triMeshVertWrapOf<Mesh>, triMeshFaceWrapOf<Mesh>> {
public:
    using base = faceIndexBase<triMeshVertWrapOf<Mesh>, triMeshFaceWrapOf<Mesh>>;
    using base::base;
    explicit aabbtreeTriMeshFaceWrapOf(Mesh* mesh) : base({mesh}, {mesh}) { }
    void constructUsingBBox(unsigned leafSize) { this->buildTree(leafSize); }
};
template <class T, class Mesh>
class aabbtreeTriMeshVertWrapOf : public vertexIndexBase<triMeshVertWrapOf<Mesh>, triMeshFaceWrapOf<Mesh>> {
public:
    using base = vertexIndexBase<triMeshVertWrapOf<Mesh>, triMeshFaceWrapOf<Mesh>>;
    using base::base;
    explicit aabbtreeTriMeshVertWrapOf(Mesh* mesh) : base({mesh}, {mesh}) { }
    void construct(unsigned leafSize) { this->buildTree(leafSize); }
};

// Face (polygon) and vertex indexes over the record arrays of an edit mesh.
template <class T, class EditMesh>
class aabbtreeEditMeshFaceWrapOf : public faceIndexBase<editMeshVertWrapOf<EditMesh>, editMeshFaceWrapOf<EditMesh>> {
public:
    using base = faceIndexBase<editMeshVertWrapOf<EditMesh>, editMeshFaceWrapOf<EditMesh>>;
    using base::base;
    explicit aabbtreeEditMeshFaceWrapOf(EditMesh* mesh) : base({mesh}, {mesh}) { }
    void constructUsingBBox(unsigned leafSize) { this->buildTree(leafSize); }
};
template <class T, class EditMesh>
class aabbtreeEditMeshVertWrapOf : public vertexIndexBase<editMeshVertWrapOf<EditMesh>, editMeshFaceWrapOf<EditMesh>> {
public:
    using base = vertexIndexBase<editMeshVertWrapOf<EditMesh>, editMeshFaceWrapOf<EditMesh>>;
    using base::base;
    explicit aabbtreeEditMeshVertWrapOf(EditMesh* mesh) : base({mesh}, {mesh}) { }
    void construct(unsigned leafSize) { this->buildTree(leafSize); }
};

// The four indexes of the engine's meshes.
template <class T> class aabbtreeTriMeshFaceWrap : public aabbtreeTriMeshFaceWrapOf<T, MESH::meshInterface> {
public:
    using aabbtreeTriMeshFaceWrapOf<T, MESH::meshInterface>::aabbtreeTriMeshFaceWrapOf;
};
template <class T> class aabbtreeTriMeshVertWrap : public aabbtreeTriMeshVertWrapOf<T, MESH::meshInterface> {
public:
    using aabbtreeTriMeshVertWrapOf<T, MESH::meshInterface>::aabbtreeTriMeshVertWrapOf;
};
template <class T> class aabbtreeEditMeshFaceWrap : public aabbtreeEditMeshFaceWrapOf<T, MESH::editMesh> {
public:
    using aabbtreeEditMeshFaceWrapOf<T, MESH::editMesh>::aabbtreeEditMeshFaceWrapOf;
};
template <class T> class aabbtreeEditMeshVertWrap : public aabbtreeEditMeshVertWrapOf<T, MESH::editMesh> {
public:
    using aabbtreeEditMeshVertWrapOf<T, MESH::editMesh>::aabbtreeEditMeshVertWrapOf;
};

// Indexes over plain arrays (positions and index triples), for callers that
// hold no mesh object.
template <class T>
class aabbtreeTriangleArrayFaceWrap : public faceIndexBase<triangleArrayVertWrap, triangleArrayFaceWrap> {
public:
    using base = faceIndexBase<triangleArrayVertWrap, triangleArrayFaceWrap>;
    explicit aabbtreeTriangleArrayFaceWrap(const triangleArrays* arrays) : base({arrays}, {arrays}) { }
    void constructUsingBBox(unsigned leafSize) { this->buildTree(leafSize); }
};
template <class T>
class aabbtreeTriangleArrayVertWrap : public vertexIndexBase<triangleArrayVertWrap, triangleArrayFaceWrap> {
public:
    using base = vertexIndexBase<triangleArrayVertWrap, triangleArrayFaceWrap>;
    explicit aabbtreeTriangleArrayVertWrap(const triangleArrays* arrays) : base({arrays}, {arrays}) { }
    void construct(unsigned leafSize) { this->buildTree(leafSize); }
};

} // namespace VYR::MATH::SPATIAL

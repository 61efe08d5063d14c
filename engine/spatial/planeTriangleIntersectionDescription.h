// How a triangle meets a plane: the answer record of
// intersection<T>::planeTriangle. Plane sections keep the records of type 2
// and append their two points, in record order, as one section segment.
#pragma once

#include <cstdint>

#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class planeTriangleIntersectionDescription {
public:
    // 0: the triangle lies strictly on one side (no points).
    // 1: the triangle lies in the plane (points v0, v1, v2).
    // 2: the plane cuts the triangle along a segment or holds an edge (two points).
    // 3: one vertex lies in the plane, the others on one side (that vertex).
    std::int32_t type = 0;
    // Only the first numPoints are written by the last call; the others keep
    // what they held.
    point3<T> points[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    std::int32_t numPoints = 0;

    planeTriangleIntersectionDescription() = default;
    planeTriangleIntersectionDescription(const planeTriangleIntersectionDescription&) = default;
    planeTriangleIntersectionDescription& operator=(const planeTriangleIntersectionDescription&) = default;
};

} // namespace VYR::MATH

// Thinning of a dense 3D polyline (a traced or sketched path) to the points
// that matter for its shape within a distance tolerance: a radial pass drops
// points closer than the tolerance to the previous kept one, then a
// Douglas-Peucker pass drops points closer than it to the simplified line.
// Single precision throughout.
#pragma once

#include "engine/math/point3.h"

#include <vector>

namespace VYR::MESH::EDITING {

// Writes every kept point and its input index, in input order, to the
// caller's arrays (room for count entries each); returns how many were kept.
// The first and the last input points are always kept; an empty input keeps
// nothing.
unsigned thinPolyline(float tolerance, const MATH::point3<float>* points, unsigned count,
    MATH::point3<float>* outPoints, unsigned* outIndices);
// Sets keep[i] for every point strictly between first and last that the
// Douglas-Peucker rule keeps: a point is kept when its squared distance to
// the segment of its span is strictly above tolerance².
void simplifyPolylineDouglasPeucker(float tolerance, const MATH::point3<float>* points, unsigned first, unsigned last,
    std::vector<unsigned char>& keep);

} // namespace VYR::MESH::EDITING

// Helpers on sets of points that the spatial index, the kd-tree, hole
// filling and the orthodontic base construction share: the even-odd
// point-in-polygon test, the centroid of a mesh face, triangle area vectors,
// distances and small vector utilities. The barycentric weights are members
// of point2 and point3.
#pragma once

#include <vector>

#include "engine/math/point3.h"

namespace VYR::MATH {

// Even-odd test of (x, y) against the closed polygon of n vertices (only x
// and y of each vertex are used): 1 inside or on a vertex or non-horizontal
// edge, 0 outside. n < 1 gives 0.
int pointInPolygon2D(const point3<float>* polygon, int n, float x, float y);
int pointInPolygon2D(const std::vector<point3<float>>& polygon, float x, float y);

// Centroid of corners 0, 1 and 2 of a face, read through the mesh's
// vPos(face, corner); the sums are taken in float in that order. Any mesh
// with that operation fits (the mesh element interface, its face wrappers).
template <class Mesh> point3<float> faceCentroid(Mesh& mesh, unsigned int face)
{
    point3<float> s = mesh.vPos(face, 0);
    s = s + mesh.vPos(face, 1);
    s = s + mesh.vPos(face, 2);
    return s * 0.3333333432674408f;
}
template <class Mesh> point3<float> faceCentroid(Mesh* mesh, unsigned int face) { return faceCentroid(*mesh, face); }

// 0.5 ((c - a) x (b - a)).
point3<float> triangleAreaVector(const point3<float>& a, const point3<float>& b, const point3<float>& c);
// |b - a|^2, in float.
float pointSquaredDistance(const point3<float>& a, const point3<float>& b);
float pointDistance(const point3<float>& a, const point3<float>& b);
// sqrt((x^2 + y^2) + z^2).
float vectorLength3(const point3<float>& v);
point3<float> subtractPoint3(const point3<float>& a, const point3<float>& b);
// Normalises v in place and copies it to out; a length that is not positive gives (1, 0, 0).
void normalizeOrXAxis(point3<float>& v, point3<float>& out);
// (x, y) turned by angle degrees (x towards y), its length kept; in double.
void rotateVector2ByDegrees(double x, double y, double angle, double& outX, double& outY);

} // namespace VYR::MATH

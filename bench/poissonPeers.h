// The peers the reconstruction benchmark times against ours, each in its
// own source so their headers never meet. Each turns oriented points into a
// surface and returns its triangles as positions (three per triangle).
#pragma once

#include "engine/math/point3.h"

#include <vector>

namespace VYR::BENCH {

struct orientedPoints {
    std::vector<MATH::point3<float>> positions, normals;
};

#ifdef PLENVUE_HAVE_OPEN3D
// Open3D's screened Poisson (Kazhdan's method) on one thread; scale is the
// side of the reconstruction cube over the largest side of the points' box.
std::vector<MATH::point3<float>> open3dPoisson(const orientedPoints& in, int depth, float scale);
#endif
// CGAL's poisson_surface_reconstruction_delaunay at the points' average spacing.
std::vector<MATH::point3<float>> cgalPoisson(const orientedPoints& in);

} // namespace VYR::BENCH

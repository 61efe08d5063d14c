// CGAL's Poisson reconstruction for the reconstruction benchmark.
#include "bench/poissonPeers.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polyhedron_3.h>
#include <CGAL/compute_average_spacing.h>
#include <CGAL/poisson_surface_reconstruction.h>

#include <algorithm>

namespace VYR::BENCH {

// Copies the oriented points into CGAL pairs, drops repeated positions, and has CGAL mesh the
// Poisson surface at the average spacing of the points left. The polyhedron is then flattened to
// loose corners, so a vertex shared by several facets is repeated for each. An empty vector means
// no surface.
std::vector<MATH::point3<float>> cgalPoisson(const orientedPoints& in)
{
    using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using point = kernel::Point_3;
    using vector = kernel::Vector_3;
    using pointWithNormal = std::pair<point, vector>;
    std::vector<pointWithNormal> points;
    points.reserve(in.positions.size());
    // Pairs are made by index, so in.normals needs at least as many entries as in.positions.
    for (std::size_t i = 0; i < in.positions.size(); ++i)
        points.push_back({point(in.positions[i].x, in.positions[i].y, in.positions[i].z),
            vector(in.normals[i].x, in.normals[i].y, in.normals[i].z)});
    // The mesher refuses a point given twice: keep the first of each.
    std::sort(points.begin(), points.end(),
        [](const pointWithNormal& a, const pointWithNormal& b) { return a.first < b.first; });
    // std::unique drops only neighbouring equals, so it relies on the sort: positions A, B, A
    // become A, A, B and then A, B.
    points.erase(std::unique(points.begin(), points.end(),
                     [](const pointWithNormal& a, const pointWithNormal& b) { return a.first == b.first; }),
        points.end());
    const double spacing = CGAL::compute_average_spacing<CGAL::Sequential_tag>(
        points, 6, CGAL::parameters::point_map(CGAL::First_of_pair_property_map<pointWithNormal>()));
    CGAL::Polyhedron_3<kernel> output;
    std::vector<MATH::point3<float>> out;
    // CGAL's surface mesher asserts on some inputs (a point inserted twice);
    // that counts as no result.
    try {
        if (!CGAL::poisson_surface_reconstruction_delaunay(points.begin(), points.end(),
                CGAL::First_of_pair_property_map<pointWithNormal>(),
                CGAL::Second_of_pair_property_map<pointWithNormal>(), output, spacing))
            return out;
    } catch (const std::exception&) {
        // Still empty here, since facets are copied only after the mesher succeeds.
        return out;
    }
    for (auto f = output.facets_begin(); f != output.facets_end(); ++f) {
        auto h = f->facet_begin();
        // The circulator's start is also its end, so the test must follow the body or no corner
        // would be visited.
        do {
            const point& p = h->vertex()->point();
            out.emplace_back(float(p.x()), float(p.y()), float(p.z()));
        } while (++h != f->facet_begin());
    }
    return out;
}

} // namespace VYR::BENCH

// The exact geodesics against CGAL's Surface_mesh_shortest_path (Xin and
// Wang's exact algorithm, exact predicates) on a crown patch of the sample
// scan: distances and path lengths from one source to 100 targets.
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_shortest_path.h>

#include <random>

#include "tests/engine/postprocessing/geodesic/crownPatch.h"
#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using surfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using shortestPath = CGAL::Surface_mesh_shortest_path<CGAL::Surface_mesh_shortest_path_traits<K, surfaceMesh>>;

} // namespace

TEST(geodesicCgal, crownPatchDistancesAndPathsMatchCgal)
{
    const auto path = geodesicTest::sampleScan(PLENVUE_SOURCE_DIR, "upper.stl");
    if (path.empty())
        GTEST_SKIP() << "sample scan upper.stl not found";
    geodesicTest::indexedMesh scan;
    ASSERT_TRUE(geodesicTest::readWelded(path, scan));
    const geodesicTest::indexedMesh patch = geodesicTest::crownPatch(scan, 5000);

    // CGAL's halfedge mesh refuses faces that would make an edge or vertex
    // non-manifold; both sides get the faces it accepts.
    surfaceMesh sm;
    // add_vertex hands out indices in insertion order and the loop inserts in patch order, so
    // handles[v] is patch vertex v. One unsigned index therefore names the same point in both
    // meshes.
    std::vector<surfaceMesh::Vertex_index> handles;
    for (unsigned v = 0; v < patch.vertexCount(); ++v)
        handles.push_back(sm.add_vertex(
            K::Point_3(patch.coordinates[3 * v], patch.coordinates[3 * v + 1], patch.coordinates[3 * v + 2])));
    // Accepted faces keep their patch indices and refused ones drop out, so both meshes hold the
    // same surface. Vertices left without a face stay in both, which keeps the numbering aligned.
    std::vector<unsigned> triangles;
    for (unsigned f = 0; f < patch.faceCount(); ++f) {
        const unsigned* t = &patch.triangles[3 * f];
        if (sm.add_face(handles[t[0]], handles[t[1]], handles[t[2]]) != surfaceMesh::null_face())
            triangles.insert(triangles.end(), t, t + 3);
    }
    ASSERT_GT(triangles.size() / 3, 4000u);

    geodesic::Mesh mesh;
    mesh.initialize(patch.coordinates, triangles);
    ASSERT_TRUE(mesh.isValid());
    geodesic::GeodesicAlgorithmExact exact(&mesh);

    // The source: a vertex with faces, near the patch's middle.
    unsigned source = triangles[3 * (triangles.size() / 6)];
    // The source index is the first corner of the middle face in the list: with 4001 faces there
    // are 12003 indices, 12003 / 6 is 2000, and entry 6000 starts face 2000.
    std::vector<geodesic::MeshPoint> sources{geodesic::MeshPoint(&mesh.vertices[source])};
    exact.propagate(sources);

    shortestPath reference(sm);
    reference.add_source_point(handles[source]);
    reference.build_sequence_tree();

    // The fixed seed repeats the same targets on each run with one standard library; another
    // library may map the generator's numbers differently. The upper bound is inclusive, hence the
    // - 1.
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned> pick(0, unsigned(triangles.size() - 1));
    unsigned checked = 0;
    while (checked < 100) {
        // Drawing from the triangle list gives only vertices that have a face. A vertex can come
        // up again, so the 100 checks need not be 100 different targets.
        const unsigned target = triangles[pick(rng)];
        const auto expected = reference.shortest_distance_to_source_points(handles[target]);
        if (expected.first < 0)
            continue; // not reached by CGAL: another piece of the patch
        geodesic::MeshPoint destination(&mesh.vertices[target]);
        double distance = 0;
        exact.bestSource(destination, distance);
        // The tolerance is relative above 1 and absolute below: 2e-5 at distance 20, 1e-6 at 0.5.
        EXPECT_NEAR(distance, expected.first, 1e-6 * std::max(1.0, expected.first)) << "target " << target;

        std::vector<geodesic::MeshPoint> ours;
        exact.traceBack(destination, ours);
        std::vector<K::Point_3> theirs;
        reference.shortest_path_points_to_source_points(handles[target], std::back_inserter(theirs));
        double theirLength = 0;
        // If the target is the source, the loop adds nothing or zero, so the length stays 0.
        for (std::size_t i = 1; i < theirs.size(); ++i)
            theirLength += std::sqrt(CGAL::to_double(CGAL::squared_distance(theirs[i], theirs[i - 1])));
        ASSERT_FALSE(ours.empty()) << "target " << target;
        EXPECT_NEAR(geodesicTest::pathLength(ours), theirLength, 1e-6 * std::max(1.0, theirLength))
            << "target " << target;
        // The two end points are left out. Between them a shortest path can bend only on an edge
        // or at a vertex, so a point of type FACE there is an error.
        for (std::size_t i = 1; i + 1 < ours.size(); ++i) {
            const geodesic::ElementType type = ours[i].type();
            EXPECT_TRUE(type == geodesic::ElementType::EDGE || type == geodesic::ElementType::VERTEX);
        }
        ++checked;
    }
}

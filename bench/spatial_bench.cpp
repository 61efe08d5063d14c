// The spatial indexes on generated dental arches of 100k and 1M triangles
// (with duplicate and degenerate faces), against CGAL's AABB_tree, Embree's
// rtcIntersect1 for rays and nanoflann's KDTreeSingleIndexAdaptor for the
// point kd-tree. Leaf sizes: the owners' (faces / 16 for the triangle mesh's
// face index, 40 for the edit mesh's vertex index) and a small one (8).
//
// Counters: "bytes/elem" is what the index itself holds per element (the
// mesh not included; for the peers, the growth of the heap during the build
// as glibc reports it, 0 where the allocator is replaced, as under ASan).
// Query benchmarks run one query per iteration over a fixed set of 256
// queries; the kd benchmarks run one query per vertex of the other arch.
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <malloc.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "bench/archMesh.h"
#include "engine/editing/editMeshNode.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/spatial/kdTree.h"

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;

struct arches {
  VYR::BENCH::archMesh lower, upper;
  triangleArrays arrays;
  std::vector<ray3<float>> rays;
  std::vector<P> nearPoints;
};

// The two arches of one size, built once.
arches& meshes(unsigned faces) {
  static std::map<unsigned, std::unique_ptr<arches>> cache;
  auto& slot = cache[faces];
  if (!slot) {
    slot = std::make_unique<arches>();
    arches& a = *slot;
    a.lower = VYR::BENCH::makeArchMesh(faces, 1);
    a.upper = VYR::BENCH::makeArchMesh(faces, 2, true);
    a.arrays = {a.lower.positions.data(), unsigned(a.lower.positions.size()), a.lower.triangles.data(),
                a.lower.faceCount()};
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned> face(0, a.arrays.faceCount - 1);
    std::normal_distribution<float> n(0, 1);
    triangleArrayFaceWrap w{&a.arrays};
    for (int i = 0; i < 256; ++i) {
      // Picking rays from above the arch towards a face, and points near the
      // surface (as snapping and distance maps ask).
      const P target = w.key(face(rng));
      P d(0.2f * n(rng), 0.2f * n(rng), -1);
      d.normalize();
      a.rays.emplace_back(target - d * 50.0f, d);
      a.nearPoints.push_back(target + P(n(rng), n(rng), n(rng)) * 0.5f);
    }
  }
  return *slot;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

template <class Index>
double indexBytesPerElement(const Index& index, unsigned n) {
  const auto& t = index.tree;
  return double(t.nodes.capacity() * sizeof(bbnode) + t.indices.capacity() * sizeof(std::uint32_t)) / double(n);
}

unsigned ownerLeafSize(unsigned faces) { return faces / 16; }

// ---------------------------------------------------------------- builds

void BM_faceTreeBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const unsigned leaf = state.range(1) ? unsigned(state.range(1)) : ownerLeafSize(a.arrays.faceCount);
  aabbtreeTriangleArrayFaceWrap<float> index(&a.arrays);
  for (auto _ : state) {
    index.constructUsingBBox(leaf);
    benchmark::DoNotOptimize(index.tree.nodes.data());
  }
  state.counters["bytes/elem"] = indexBytesPerElement(index, a.arrays.faceCount);
  state.counters["leaves"] = double(index.tree.getLeaves(*std::make_unique<std::vector<unsigned>>()));
}

void BM_vertexTreeBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  aabbtreeTriangleArrayVertWrap<float> index(&a.arrays);
  for (auto _ : state) {
    index.construct(unsigned(state.range(1)));
    benchmark::DoNotOptimize(index.tree.nodes.data());
  }
  state.counters["bytes/elem"] = indexBytesPerElement(index, a.arrays.vertexCount);
}

using K = CGAL::Simple_cartesian<double>;
using cgalTriangles = std::vector<K::Triangle_3>;
using cgalPrimitive = CGAL::AABB_triangle_primitive<K, cgalTriangles::const_iterator>;
using cgalTree = CGAL::AABB_tree<CGAL::AABB_traits<K, cgalPrimitive>>;

// CGAL's ray test refuses degenerate triangles (a precondition), so they are
// left out of its tree; ours indexes them like any other face.
cgalTriangles cgalTrianglesOf(const arches& a) {
  cgalTriangles t;
  t.reserve(a.arrays.faceCount);
  for (unsigned f = 0; f < a.arrays.faceCount; ++f) {
    const P* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &a.arrays.positions[a.arrays.triangles[3 * f + k]];
    const K::Triangle_3 triangle(K::Point_3(v[0]->x, v[0]->y, v[0]->z), K::Point_3(v[1]->x, v[1]->y, v[1]->z),
                                 K::Point_3(v[2]->x, v[2]->y, v[2]->z));
    if (!triangle.is_degenerate()) t.push_back(triangle);
  }
  return t;
}

void BM_cgalTreeBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const cgalTriangles triangles = cgalTrianglesOf(a);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    cgalTree tree(triangles.begin(), triangles.end());
    tree.build();
    tree.accelerate_distance_queries();
    bytes = heapInUse() - before;
    benchmark::DoNotOptimize(tree.size());
  }
  state.counters["bytes/elem"] = double(bytes) / double(a.arrays.faceCount);
}

struct embreeScene {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  std::size_t bytes = 0;
  explicit embreeScene(const arches& a) {
    device = rtcNewDevice(nullptr);
    const std::size_t before = heapInUse();
    scene = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, a.arrays.positions, 0, sizeof(P),
                               a.arrays.vertexCount);
    rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, a.arrays.triangles, 0,
                               3 * sizeof(std::uint32_t), a.arrays.faceCount);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
    bytes = heapInUse() - before;
  }
  ~embreeScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
};

void BM_embreeBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    embreeScene s(a);
    bytes = s.bytes;
    benchmark::DoNotOptimize(s.scene);
  }
  state.counters["bytes/elem"] = double(bytes) / double(a.arrays.faceCount);
}

// ---------------------------------------------------------------- rays

void BM_rayPick(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const unsigned leaf = state.range(1) ? unsigned(state.range(1)) : ownerLeafSize(a.arrays.faceCount);
  aabbtreeTriangleArrayFaceWrap<float> index(&a.arrays);
  index.constructUsingBBox(leaf);
  std::vector<P> points;
  std::vector<unsigned> faces;
  std::size_t i = 0;
  for (auto _ : state) {
    // The picker's way: every face either winding hits, the hit nearest the
    // origin wins.
    const ray3<float>& ray = a.rays[i++ & 255];
    points.clear();
    index.getElementsIntersectedFromRay(ray, points, faces);
    float best = FLT_MAX;
    unsigned picked = ~0u;
    for (std::size_t k = 0; k < faces.size(); ++k) {
      const float d = (points[k] - ray.origin).squaredLength();
      if (d < best) best = d, picked = faces[k];
    }
    benchmark::DoNotOptimize(picked);
  }
  double leaves = 0;
  for (const ray3<float>& ray : a.rays) leaves += index.getNumLeavesIntersectedFromRay(ray);
  state.counters["leaves/query"] = leaves / double(a.rays.size());
}

void BM_cgalRayPick(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const cgalTriangles triangles = cgalTrianglesOf(a);
  cgalTree tree(triangles.begin(), triangles.end());
  tree.build();
  std::size_t i = 0;
  for (auto _ : state) {
    const ray3<float>& r = a.rays[i++ & 255];
    const K::Ray_3 ray(K::Point_3(r.origin.x, r.origin.y, r.origin.z),
                       K::Vector_3(r.direction.x, r.direction.y, r.direction.z));
    auto hit = tree.first_intersection(ray);
    benchmark::DoNotOptimize(hit);
  }
}

void BM_embreeRayPick(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  embreeScene s(a);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  std::size_t i = 0;
  for (auto _ : state) {
    const ray3<float>& r = a.rays[i++ & 255];
    RTCRayHit rh{};
    rh.ray.org_x = r.origin.x;
    rh.ray.org_y = r.origin.y;
    rh.ray.org_z = r.origin.z;
    rh.ray.dir_x = r.direction.x;
    rh.ray.dir_y = r.direction.y;
    rh.ray.dir_z = r.direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = INFINITY;
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(s.scene, &context, &rh);
    benchmark::DoNotOptimize(rh.hit.primID);
  }
}

// ---------------------------------------------------------------- closest point and volumes

void BM_closestPoint(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const unsigned leaf = state.range(1) ? unsigned(state.range(1)) : std::max(1u, ownerLeafSize(a.arrays.faceCount));
  aabbtreeTriangleArrayFaceWrap<float> index(&a.arrays);
  index.constructUsingBBox(leaf);
  std::size_t i = 0;
  for (auto _ : state) {
    float d;
    P c;
    unsigned face;
    benchmark::DoNotOptimize(index.getClosestPoint(a.nearPoints[i++ & 255], FLT_MAX, d, c, face));
  }
}

void BM_cgalClosestPoint(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const cgalTriangles triangles = cgalTrianglesOf(a);
  cgalTree tree(triangles.begin(), triangles.end());
  tree.build();
  tree.accelerate_distance_queries();
  std::size_t i = 0;
  for (auto _ : state) {
    const P& p = a.nearPoints[i++ & 255];
    auto hit = tree.closest_point_and_primitive(K::Point_3(p.x, p.y, p.z));
    benchmark::DoNotOptimize(hit);
  }
}

// 0 sphere (2 mm), 1 box (4 mm), 2 plane through the point.
void BM_volumeQuery(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  aabbtreeTriangleArrayFaceWrap<float> index(&a.arrays);
  index.constructUsingBBox(unsigned(state.range(1)) ? unsigned(state.range(1)) : ownerLeafSize(a.arrays.faceCount));
  std::vector<unsigned> out;
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const P& p = a.nearPoints[i & 255];
    switch (state.range(2)) {
      case 0:
        found += index.getElementsInSphere(sphere3<float>(p, 2.0f), out);
        break;
      case 1:
        found += index.getElementsInBox(axisAlignedBox3<float>(p - P(2, 2, 2), p + P(2, 2, 2)), out);
        break;
      default: {
        const float angle = float(i) * 0.1f;
        found += index.getElementsIntersectedFromPlane(plane3<float>(P(std::cos(angle), std::sin(angle), 0), p), out);
      }
    }
    ++i;
  }
  state.counters["found/query"] = double(found) / double(state.iterations());
}

// ---------------------------------------------------------------- screen selection

struct screenSetup {
  matrix4<float> projection, view, world;
  point4<float> viewport{0, 0, 1280, 1024};
  explicit screenSetup(const arches& a) {
    const axisAlignedBox3<float> box = [&] {
      axisAlignedBox3<float> b;
      for (unsigned v = 0; v < a.arrays.vertexCount; ++v) b.add(a.arrays.positions[v]);
      return b;
    }();
    const P c = box.getCenter();
    view = matrix4<float>::getLookAtLH(c + P(0, -50, 70), c, P(0, 0, 1));
    projection.setPerspectiveLHRad(0.8f, 1.25f, 1.0f, 500.0f);
  }
};

void BM_screenRect(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  aabbtreeTriangleArrayFaceWrap<float> index(&a.arrays);
  index.constructUsingBBox(unsigned(state.range(1)) ? unsigned(state.range(1)) : ownerLeafSize(a.arrays.faceCount));
  const screenSetup s(a);
  std::vector<unsigned> out;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        index.getElementsInRect(500, 400, 200, 150, s.projection, s.view, s.world, s.viewport, out));
  state.counters["found/query"] = double(out.size());
}

// Every face's corners projected, as a selection without an index would.
void BM_screenRectBruteForce(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const screenSetup s(a);
  triangleArrayFaceWrap w{&a.arrays};
  std::vector<unsigned> out;
  for (auto _ : state) {
    const screenProjection proj(s.projection, s.view, s.world, s.viewport);
    const faceRectIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap> test{
        proj, screenRect(500, 400, 200, 150)};
    out.clear();
    for (unsigned f = 0; f < a.arrays.faceCount; ++f)
      if (test(w, f)) out.push_back(f);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found/query"] = double(out.size());
}

// ---------------------------------------------------------------- the edit-mesh node's forms

using VYR::MESH::EDITING::editMeshNode;

// The lower arch in an edit-mesh node, its view as screenSetup's.
struct nodeSetup {
  editMeshNode node;
  VYR::RENDERING::RENDERSTATE::viewportstate viewport;
  VYR::RENDERING::cameraState camera;
  VYR::RENDERING::transformState transform;
  explicit nodeSetup(const arches& a) {
    node.getEditMesh()->buildFromTriangles(a.lower.positions, a.lower.triangles);
    const screenSetup s(a);
    viewport.set(0, 0, 1280, 1024, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    camera.initProjectionMatrix(s.projection);
    camera.initViewMatrix(s.view);
    transform.initWorldMatrix(s.world);
  }
};

// Picks through the node (face-tree candidates, nearest fan hit in front of
// the origin), pick mode in range(1); the trees are built before timing.
void BM_nodeRayPick(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  nodeSetup n(a);
  n.node.pickMode = unsigned(state.range(1));
  P hit;
  unsigned face = 0;
  n.node.getRayIntersect(a.rays[0], hit, face);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n.node.getRayIntersect(a.rays[i++ & 255], hit, face));
    benchmark::DoNotOptimize(face);
  }
}

// Rectangle selection of faces through the node: the rectangle of
// BM_screenRect and the whole viewport (range(1) = 1).
void BM_nodeRectSelect(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  nodeSetup n(a);
  const bool whole = state.range(1) != 0;
  std::vector<unsigned> faces;
  unsigned selected = 0;
  // Trees, edges and adjacency are built by a first selection.
  n.node.selectFaceWithRect2D(0, 0, 1, 1, n.viewport, n.camera, n.transform, faces, false, false);
  for (auto _ : state) {
    state.PauseTiming();
    n.node.deselectAllFaces();
    state.ResumeTiming();
    selected = whole ? n.node.selectFaceWithRect2D(0, 0, 1280, 1024, n.viewport, n.camera, n.transform, faces, false,
                                                   false)
                     : n.node.selectFaceWithRect2D(500, 400, 200, 150, n.viewport, n.camera, n.transform, faces,
                                                   false, false);
  }
  state.counters["selected"] = double(selected);
}

// The whole-viewport selection without an index: every vertex projected by
// an Eigen matrix product, then the faces with a corner inside.
void BM_eigenRectSelect(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const screenSetup s(a);
  const matrix4<float> m = (s.world * s.view * s.projection).getTranspose();
  Eigen::Matrix4f M;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M(r, c) = m.m[r * 4 + c];
  const std::size_t nv = a.lower.positions.size();
  Eigen::Matrix<float, 4, Eigen::Dynamic> points(4, nv);
  for (std::size_t v = 0; v < nv; ++v)
    points.col(Eigen::Index(v)) << a.lower.positions[v].x, a.lower.positions[v].y, a.lower.positions[v].z, 1.0f;
  std::vector<unsigned char> inside(nv);
  std::vector<unsigned> out;
  for (auto _ : state) {
    const Eigen::Matrix<float, 4, Eigen::Dynamic> q = M * points;
    for (std::size_t v = 0; v < nv; ++v) {
      const float w = q(3, Eigen::Index(v));
      const float x = (q(0, Eigen::Index(v)) / w + 1) * 640, y = (q(1, Eigen::Index(v)) / w + 1) * 512;
      inside[v] = w > 0 && x >= 0 && x <= 1280 && y >= 0 && y <= 1024;
    }
    out.clear();
    for (unsigned f = 0; f < a.lower.faceCount(); ++f)
      if (inside[a.lower.triangles[3 * f]] || inside[a.lower.triangles[3 * f + 1]] ||
          inside[a.lower.triangles[3 * f + 2]])
        out.push_back(f);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["selected"] = double(out.size());
}

// ---------------------------------------------------------------- kd-tree

std::vector<const float*> positionRefs(const VYR::BENCH::archMesh& m) {
  std::vector<const float*> refs(m.positions.size());
  for (std::size_t i = 0; i < refs.size(); ++i) refs[i] = &m.positions[i].x;
  return refs;
}

void BM_kdBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  std::vector<const float*> refs = positionRefs(a.lower);
  kdTree tree;
  for (auto _ : state) {
    tree.build(refs.data(), unsigned(refs.size()));
    benchmark::DoNotOptimize(tree.nodes.data());
  }
  state.counters["bytes/elem"] = double(tree.memoryBytes()) / double(refs.size());
}

// Occlusion-style distances: for vertices of the upper arch, the nearest
// lower vertex within 3 mm (batches of 4096 vertices an iteration).
constexpr float kdLimit = 3.0f;
constexpr unsigned kdBatch = 4096;

void BM_kdQuery(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  std::vector<const float*> refs = positionRefs(a.lower);
  kdTree tree;
  tree.build(refs.data(), unsigned(refs.size()));
  std::size_t v = 0, found = 0;
  for (auto _ : state) {
    for (unsigned k = 0; k < kdBatch; ++k) {
      kdTreeQuery q;
      q.start(&a.upper.positions[v++ % a.upper.positions.size()].x, kdLimit);
      tree.ballQuery(q);
      found += q.closest != nullptr;
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kdBatch);
  state.counters["found"] = double(found) / double(state.iterations() * kdBatch);
}

struct cloudAdaptor {
  const std::vector<P>& points;
  std::size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    return false;
  }
};
using flannTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloudAdaptor>, cloudAdaptor, 3, unsigned>;

void BM_nanoflannBuild(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const cloudAdaptor cloud{a.lower.positions};
  std::size_t bytes = 0;
  for (auto _ : state) {
    flannTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    bytes = tree.usedMemory(tree);
    benchmark::DoNotOptimize(&tree);
  }
  state.counters["bytes/elem"] = double(bytes) / double(a.lower.positions.size());
}

void BM_nanoflannQuery(benchmark::State& state) {
  arches& a = meshes(unsigned(state.range(0)));
  const cloudAdaptor cloud{a.lower.positions};
  flannTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  std::size_t v = 0, found = 0;
  for (auto _ : state) {
    for (unsigned k = 0; k < kdBatch; ++k) {
      const P& p = a.upper.positions[v++ % a.upper.positions.size()];
      unsigned index = 0;
      float d2 = 0;
      nanoflann::KNNResultSet<float, unsigned> result(1);
      result.init(&index, &d2);
      tree.findNeighbors(result, &p.x, nanoflann::SearchParams());
      found += d2 < kdLimit * kdLimit;
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kdBatch);
  state.counters["found"] = double(found) / double(state.iterations() * kdBatch);
}

// Sizes: 100k and 1M triangles; leaf size 0 stands for the owner's.
void sizesAndLeaves(benchmark::internal::Benchmark* b) {
  for (long faces : {100000L, 1000000L})
    for (long leaf : {0L, 8L}) b->Args({faces, leaf});
}
void sizes(benchmark::internal::Benchmark* b) {
  for (long faces : {100000L, 1000000L}) b->Args({faces});
}
void vertexLeaves(benchmark::internal::Benchmark* b) {
  for (long faces : {100000L, 1000000L})
    for (long leaf : {40L, 8L}) b->Args({faces, leaf});
}
void volumes(benchmark::internal::Benchmark* b) {
  for (long faces : {100000L, 1000000L})
    for (long leaf : {0L, 8L})
      for (long kind : {0L, 1L, 2L}) b->Args({faces, leaf, kind});
}

}  // namespace

BENCHMARK(BM_faceTreeBuild)->Apply(sizesAndLeaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vertexTreeBuild)->Apply(vertexLeaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalTreeBuild)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embreeBuild)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rayPick)->Apply(sizesAndLeaves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cgalRayPick)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_embreeRayPick)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_closestPoint)->Apply(sizesAndLeaves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cgalClosestPoint)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_volumeQuery)->Apply(volumes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_screenRect)->Apply(sizesAndLeaves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_screenRectBruteForce)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nodeRayPick)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nodeRectSelect)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigenRectSelect)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_kdBuild)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nanoflannBuild)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kdQuery)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nanoflannQuery)->Apply(sizes)->Unit(benchmark::kMillisecond);

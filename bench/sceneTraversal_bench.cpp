// Frustum-culled traversal of a spatial quadtree of 4096 leaves (64 x 64
// patches over a 1024-unit terrain, depth 6) with the camera standing inside
// it, against the naive alternative: testing all six planes of every leaf.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/scenegraph/frustum.h"
#include "engine/scenegraph/spatialNode.h"

using VYR::CAM::frustum;
using VYR::CAM::frustumPlane;
using VYR::MATH::SPATIAL::spatialNode;
using p3 = VYR::MATH::point3<float>;
using m4 = VYR::MATH::matrix4<float>;

namespace {

// Rendering only hands the node's address to DoNotOptimize, so a leaf costs a virtual call and no
// drawing.
struct leafNode : spatialNode {
    void render(VYR::RENDERING::renderingContext*) override { benchmark::DoNotOptimize(this); }
};

// `nodes` owns the whole tree; `leaves` and `root` are plain pointers into it, valid as long as
// the terrain lives.
struct terrain {
    std::vector<std::unique_ptr<spatialNode>> nodes;
    std::vector<spatialNode*> leaves;
    spatialNode* root = nullptr;

    // Six halvings take 1024 down to 16-unit leaves, 4^6 = 4096 of them.
    terrain() { root = build(nullptr, 0, 0, 1024, 6); }

    spatialNode* build(spatialNode* parent, float x, float z, float size, int depth)
    {
        nodes.push_back(depth == 0 ? std::unique_ptr<spatialNode>(new leafNode) : std::make_unique<spatialNode>());
        // The raw pointer is taken because the recursive calls below push into `nodes`, which may
        // reallocate and move the unique_ptrs; the node itself stays put.
        spatialNode* n = nodes.back().get();
        // Height is 0 to 40 at each level, so the four child boxes tile their parent's box
        // exactly.
        n->box = {p3(x, 0, z), p3(x + size, 40, z + size)};
        if (parent)
            n->connect(parent, true);
        if (depth == 0) {
            leaves.push_back(n);
            return n;
        }
        const float h = size / 2;
        // The low bit of q picks the x half and the high bit the z half: q = 2 gives (x, z + h).
        for (int q = 0; q < 4; ++q)
            build(n, x + h * (q % 2), z + h * (q / 2), h, depth - 1);
        return n;
    }
};

std::array<frustumPlane, 6> cameraInside()
{
    std::array<frustumPlane, 6> planes;
    // The eye is at the terrain's centre, at half the boxes' height; the 600-unit far plane falls
    // short of the corners, about 724 away.
    const m4 view = m4::getLookAtLH(p3(512, 20, 512), p3(900, 0, 700), p3(0, 1, 0));
    frustum::planesFromMatrix(view * m4::getPerspectiveLHDeg(60, 16.0f / 9.0f, 1, 600), planes.data());
    return planes;
}

void traversalWithFrustumTest(benchmark::State& state)
{
    terrain t;
    const auto planes = cameraInside();
    const m4 world;
    int drawn = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports one traversal's leaves and not a running sum.
        drawn = 0;
        spatialNode::traversalWithFrustumTest(t.root, nullptr, drawn, frustum::allPlanes, world, planes.data());
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["leavesDrawn"] = drawn;
}
BENCHMARK(traversalWithFrustumTest);

void naiveSixPlaneTestOfEveryLeaf(benchmark::State& state)
{
    terrain t;
    const auto planes = cameraInside();
    int drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (spatialNode* leaf : t.leaves) {
            // Leaves that merely straddle a plane count as drawn too.
            if (frustum::AABBvsFrustumPN(leaf->box, planes.data()) != frustum::FRUSTUM_OUTSIDE) {
                ++drawn;
                leaf->render(nullptr);
            }
        }
        benchmark::DoNotOptimize(drawn);
    }
    // Same counter name as the traversal's, so the two rows' culling results can be compared
    // directly.
    state.counters["leavesDrawn"] = drawn;
}
BENCHMARK(naiveSixPlaneTestOfEveryLeaf);

} // namespace

// Rotations, decompositions and boxes against common peers: the rigid match
// of 10^5 point pairs (Eigen's umeyama), 10^6 3x3 singular value
// decompositions (Eigen's JacobiSVD), 10^6 quaternion conversions and
// slerps (GLM), and a box grown by the faces of a 10^6-triangle mesh
// (a plain min/max loop over the vertex array).
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>
#include <eigen3/Eigen/Geometry>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/meshBoxes.h"
#include "engine/math/quaternion.h"

using namespace VYR::MATH;

namespace {

// Each count sizes the input and is also the number of items reported per iteration. matrixCount
// sets the number of slerps too, and its reciprocal is their step.
constexpr int pairCount = 100000;
constexpr int matrixCount = 1000000;
constexpr int triangleCount = 1000000;

// The same correspondences in two layouts, so that neither solver pays for a conversion: moving[i]
// equals column i of src, and fixed[i] equals column i of dst.
struct pointPairs {
    std::vector<point3<float>> fixed, moving;
    Eigen::Matrix3Xf src, dst;
};

const pointPairs& pairs()
{
    // Built on the first call and then shared. Both callers fetch it before their timed loop, so
    // neither the random draws nor the copying into Eigen's columns is measured.
    static const pointPairs p = [] {
        pointPairs r;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-50, 50);
        const quaternion<float> q = quaternion<float>(0.9f, 0.1f, -0.3f, 0.2f).normalize();
        r.src.resize(3, pairCount);
        r.dst.resize(3, pairCount);
        for (int i = 0; i < pairCount; ++i) {
            const point3<float> m(u(rng), u(rng), u(rng));
            // One rotation and one shift (3, -2, 7) for every pair, with no noise added, so an
            // exact rigid match exists up to float rounding.
            const point3<float> f = q.rotate(m) + point3<float>(3, -2, 7);
            r.moving.push_back(m);
            r.fixed.push_back(f);
            r.src.col(i) << m.x, m.y, m.z;
            r.dst.col(i) << f.x, f.y, f.z;
        }
        return r;
    }();
    return p;
}

void rigidMatch(benchmark::State& state)
{
    // A private copy, taken before timing starts: the cached pairs that the Eigen row reads stay
    // as built, whatever the call below does with its vectors.
    pointPairs p = pairs();
    matrix4<float> m;
    for (auto _ : state) {
        // The target points come first here, while umeyama below takes the points to be moved
        // first. Swapping either pair of arguments would ask for the inverse motion.
        matrix4<float>::computeRigidMatchMatrix(m, p.fixed, p.moving);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * pairCount);
}
BENCHMARK(rigidMatch)->Unit(benchmark::kMillisecond);

void rigidMatchEigenUmeyama(benchmark::State& state)
{
    const pointPairs& p = pairs();
    for (auto _ : state) {
        // The false turns off umeyama's scale estimate, leaving rotation and translation only.
        // With scaling on, it would solve a different problem from the rigid match.
        Eigen::Matrix4f m = Eigen::umeyama(p.src, p.dst, false);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * pairCount);
}
BENCHMARK(rigidMatchEigenUmeyama)->Unit(benchmark::kMillisecond);

// General matrices with independent entries between -1 and 1, neither symmetric nor orthogonal by
// construction. Both decomposition rows read this one cached set, so they work on identical input.
const std::vector<matrix3<float>>& randomMatrices()
{
    static const std::vector<matrix3<float>> all = [] {
        std::vector<matrix3<float>> r(matrixCount);
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> u(-1, 1);
        for (matrix3<float>& m : r)
            for (float& v : m.m)
                v = u(rng);
        return r;
    }();
    return all;
}

void svd3(benchmark::State& state)
{
    const auto& all = randomMatrices();
    matrix3<float> l, d, rt;
    for (auto _ : state) {
        float sum = 0;
        for (const matrix3<float>& m : all) {
            m.singularValueDecomposition(l, d, rt);
            // One value of every decomposition goes into the sum, and the sum goes to
            // DoNotOptimize, which keeps the compiler from dropping the work. The sum itself is
            // not compared with the peer's.
            sum += d.m[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(svd3)->Unit(benchmark::kMillisecond);

void svd3EigenJacobi(benchmark::State& state)
{
    const auto& all = randomMatrices();
    for (auto _ : state) {
        float sum = 0;
        for (const matrix3<float>& m : all) {
            // The map reads the nine floats in place. The storage order could not alter the values
            // summed here, because a matrix and its transpose have the same singular values.
            const Eigen::Map<const Eigen::Matrix<float, 3, 3, Eigen::RowMajor>> e(m.m);
            // Both full factors are requested because singularValueDecomposition also fills two
            // factors besides d; asking for singular values alone would give Eigen less work.
            Eigen::JacobiSVD<Eigen::Matrix3f> svd(e, Eigen::ComputeFullU | Eigen::ComputeFullV);
            sum += svd.singularValues()[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(svd3EigenJacobi)->Unit(benchmark::kMillisecond);

// Four independent normal draws, normalized, give a uniformly distributed rotation, so the
// conversions meet all orientations instead of a cluster near the identity.
const std::vector<matrix3<float>>& randomRotations()
{
    static const std::vector<matrix3<float>> all = [] {
        std::vector<matrix3<float>> r(matrixCount);
        std::mt19937 rng(3);
        std::normal_distribution<float> n;
        for (matrix3<float>& m : r)
            quaternion<float>(n(rng), n(rng), n(rng), n(rng)).normalize().toRotationMatrix(m);
        return r;
    }();
    return all;
}

void quaternionFromRotationMatrix(benchmark::State& state)
{
    const auto& all = randomRotations();
    for (auto _ : state) {
        float sum = 0;
        quaternion<float> q;
        for (const matrix3<float>& m : all)
            sum += q.fromRotationMatrix(m).w;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(quaternionFromRotationMatrix)->Unit(benchmark::kMillisecond);

void quaternionFromRotationMatrixGlm(benchmark::State& state)
{
    // Converted ahead of the timed loop, so only quat_cast is measured. Unlike the cached
    // rotations, this vector is rebuilt each time the benchmark library calls the function.
    std::vector<glm::mat3> all;
    all.reserve(matrixCount);
    // GLM stores columns: element (r, c) of our column form is column c, row r.
    for (const matrix3<float>& m : randomRotations())
        all.emplace_back(m(0, 0), m(1, 0), m(2, 0), m(0, 1), m(1, 1), m(2, 1), m(0, 2), m(1, 2), m(2, 2));
    for (auto _ : state) {
        float sum = 0;
        for (const glm::mat3& m : all)
            sum += glm::quat_cast(m).w;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(quaternionFromRotationMatrixGlm)->Unit(benchmark::kMillisecond);

void quaternionSlerp(benchmark::State& state)
{
    // The two normalized quaternions have a dot product of about 0.13 / 0.945 = 0.14. Being
    // positive, it needs no sign flip for the shorter arc, and it is far from 1, where slerps
    // commonly fall back to linear blending. The GLM row uses the same numbers.
    const quaternion<float> p = quaternion<float>(0.9f, 0.1f, -0.3f, 0.2f).normalize();
    const quaternion<float> q = quaternion<float>(0.2f, 0.8f, 0.1f, -0.5f).normalize();
    for (auto _ : state) {
        quaternion<float> r;
        float sum = 0;
        // The fraction runs from 0 to about 0.999999 and never reaches 1. It changes on every
        // call, so no result can be reused from the previous one.
        for (int i = 0; i < matrixCount; ++i)
            sum += r.slerp(float(i) * (1.0f / matrixCount), p, q).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(quaternionSlerp)->Unit(benchmark::kMillisecond);

void quaternionSlerpGlm(benchmark::State& state)
{
    const glm::quat p = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    const glm::quat q = glm::normalize(glm::quat(0.2f, 0.8f, 0.1f, -0.5f));
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < matrixCount; ++i)
            sum += glm::slerp(p, q, float(i) * (1.0f / matrixCount)).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * matrixCount);
}
BENCHMARK(quaternionSlerpGlm)->Unit(benchmark::kMillisecond);

// A triangle mesh on raw arrays: positions and three indices per face.
struct rawMesh {
    std::vector<point3<float>> positions;
    std::vector<std::uint32_t> indices;
    // Corner must be 0, 1 or 2, and nothing is range-checked. In the grid below, face 1, corner 2
    // reads indices[5] = 708, the vertex at x = 0, y = 1.
    const point3<float>& vPos(unsigned int face, unsigned int corner) const
    {
        return positions[indices[3 * face + corner]];
    }
};

const rawMesh& gridMesh()
{
    static const rawMesh mesh = [] {
        // A wavy grid of about 10^6 triangles.
        constexpr int side = 708;
        // 708 x 708 = 501264 vertices span 707 x 707 cells of two triangles each, 999698 in all.
        // Heights repeat through 17 steps from 0 to 1.6.
        rawMesh m;
        m.positions.reserve(side * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                m.positions.emplace_back(float(x), float(y), float((x * 7 + y * 13) % 17) * 0.1f);
        // The last row and column start no cell, since b, c and d would fall outside the grid.
        for (int y = 0; y + 1 < side; ++y) {
            for (int x = 0; x + 1 < side; ++x) {
                // The corners of one cell, split along the diagonal a-d into a, b, d and a, d, c,
                // which wind the same way. The first cell has a = 0, b = 1, c = 708, d = 709.
                const std::uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
            }
        }
        return m;
    }();
    return mesh;
}

void boxByFaces(benchmark::State& state)
{
    const rawMesh& mesh = gridMesh();
    const unsigned int faces = unsigned(mesh.indices.size() / 3);
    for (auto _ : state) {
        // A fresh box for each pass: one kept from the pass before would already hold every face
        // and have nothing left to grow.
        axisAlignedBox3<float> box;
        for (unsigned int f = 0; f < faces; ++f)
            addFaceToBox(box, mesh, f);
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * faces);
}
BENCHMARK(boxByFaces)->Unit(benchmark::kMillisecond);

void boxByVertexArrayMinMax(benchmark::State& state)
{
    const rawMesh& mesh = gridMesh();
    for (auto _ : state) {
        // Starting from the first position needs a mesh with at least one vertex, which the grid
        // provides. Every grid vertex belongs to some face, so this loop covers the same points as
        // the face walk.
        point3<float> lo = mesh.positions[0], hi = lo;
        for (const point3<float>& p : mesh.positions) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
            hi.z = std::max(hi.z, p.z);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    // Counted in triangles although the loop visits vertices, so the rate compares directly with
    // boxByFaces. That one looks up three corners per face, about six times as many points.
    state.SetItemsProcessed(state.iterations() * (mesh.indices.size() / 3));
}
BENCHMARK(boxByVertexArrayMinMax)->Unit(benchmark::kMillisecond);

} // namespace

// Math primitives against Eigen, GLM and Boost.Geometry: point transforms,
// 4x4 inverses, point-in-polygon queries, plane fitting and the symmetric
// 3x3 eigen-solver. Inputs are built once outside the timed loops; nothing
// allocates per call.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <array>
#include <random>
#include <vector>

#include "engine/math/denseSolvers.h"
#include "engine/math/matrix4.h"
#include "engine/math/plane3.h"
#include "engine/math/point2.h"
#include "engine/math/pointHelpers.h"

using namespace VYR::MATH;

namespace {

constexpr int pointCount = 1000000;

const std::vector<point3<float>>& points()
{
    // Built on the first call and then shared by all the point benchmarks. The fixed seed gives
    // each library the same points, and callers fetch the reference before their timed loop so
    // that the construction is not measured.
    static const std::vector<point3<float>> p = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-100.0f, 100.0f);
        std::vector<point3<float>> v(pointCount);
        for (auto& q : v)
            q = point3<float>(d(rng), d(rng), d(rng));
        return v;
    }();
    return p;
}

const std::vector<matrix4<float>>& transforms()
{
    static const std::vector<matrix4<float>> t = [] {
        // The size must stay 1024, a power of two, because the inverse benchmarks pick a matrix
        // with i & 1023.
        std::vector<matrix4<float>> v(1024);
        for (unsigned i = 0; i < v.size(); ++i)
            v[i] = matrix4<float>::getRandomTransform(i + 1);
        return v;
    }();
    return t;
}

// One matrix for all six point benchmarks. The Eigen and GLM versions read its 16 floats through
// transform.m, so the three libraries compute with the same values.
const matrix4<float> transform = matrix4<float>::getRandomTransform(7);

void BM_pointTimesMatrix_vyr(benchmark::State& state)
{
    const auto& p = points();
    for (auto _ : state) {
        // Adding up the results makes each product count; without a use of the sum the compiler
        // could drop the loop.
        point3<float> sum(0, 0, 0);
        for (const auto& q : p)
            sum += q * transform;
        benchmark::DoNotOptimize(sum);
    }
    // One item is one transformed point, so the reported rate is points per second.
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_pointTimesMatrix_vyr);

void BM_pointTimesMatrix_eigen(benchmark::State& state)
{
    const auto& p = points();
    // A view of the 16 floats in row-major order, without a copy. The point goes on the left as a
    // row vector, to match q * transform.
    const Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> m(transform.m);
    for (auto _ : state) {
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (const auto& q : p) {
            const Eigen::RowVector4f r = Eigen::RowVector4f(q.x, q.y, q.z, 1.0f) * m;
            // The homogeneous divide by w. The row result is transposed because sum is a column
            // vector.
            sum += (r.head<3>() / r.w()).transpose();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_pointTimesMatrix_eigen);

void BM_pointTimesMatrix_glm(benchmark::State& state)
{
    const auto& p = points();
    const glm::mat4 m = glm::make_mat4(transform.m); // same 16 values: column-major for column vectors
    for (auto _ : state) {
        glm::vec3 sum(0.0f);
        for (const auto& q : p) {
            // m holds the transpose of the row-major matrix, so matrix times column here equals
            // row times matrix in the other two versions.
            const glm::vec4 r = m * glm::vec4(q.x, q.y, q.z, 1.0f);
            sum += glm::vec3(r) / r.w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_pointTimesMatrix_glm);

void BM_matrixTimesPoint_vyr(benchmark::State& state)
{
    const auto& p = points();
    for (auto _ : state) {
        point3<float> sum(0, 0, 0);
        for (const auto& q : p)
            sum += transform * q;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_matrixTimesPoint_vyr);

void BM_matrixTimesPoint_eigen(benchmark::State& state)
{
    const auto& p = points();
    const Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> m(transform.m);
    for (auto _ : state) {
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (const auto& q : p) {
            // The point is now a column on the right, so w is m[12] x + m[13] y + m[14] z + m[15]
            // and can differ from point to point.
            const Eigen::Vector4f r = m * Eigen::Vector4f(q.x, q.y, q.z, 1.0f);
            sum += r.head<3>() / r.w();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_matrixTimesPoint_eigen);

void BM_matrixTimesPoint_glm(benchmark::State& state)
{
    const auto& p = points();
    // make_mat4 reads the 16 values column by column. Transposing restores the row-major matrix,
    // which this order of multiplication needs; without it this would repeat the row-vector case.
    const glm::mat4 m = glm::transpose(glm::make_mat4(transform.m));
    for (auto _ : state) {
        glm::vec3 sum(0.0f);
        for (const auto& q : p) {
            const glm::vec4 r = m * glm::vec4(q.x, q.y, q.z, 1.0f);
            sum += glm::vec3(r) / r.w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_matrixTimesPoint_glm);

constexpr int inverseCount = 1000000;

void BM_inverse_vyr(benchmark::State& state)
{
    const auto& t = transforms();
    for (auto _ : state) {
        float sum = 0;
        // The mask walks through the 1024 matrices in turn: 976 full rounds and 576 more make the
        // million. Element 12 is row 3, column 0, the same entry that the Eigen and GLM versions
        // add.
        for (int i = 0; i < inverseCount; ++i)
            sum += t[i & 1023].getInverse().m[12];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * inverseCount);
}
BENCHMARK(BM_inverse_vyr);

void BM_inverse_eigen(benchmark::State& state)
{
    const auto& t = transforms();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < inverseCount; ++i) {
            const Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> m(t[i & 1023].m);
            // The Matrix4f type forces the inverse to be evaluated here. With auto, inv would be
            // an unevaluated Eigen expression.
            const Eigen::Matrix4f inv = m.inverse();
            sum += inv(3, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * inverseCount);
}
BENCHMARK(BM_inverse_eigen);

void BM_inverse_glm(benchmark::State& state)
{
    const auto& t = transforms();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < inverseCount; ++i)
            sum += glm::inverse(glm::make_mat4(t[i & 1023].m))[3][0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * inverseCount);
}
BENCHMARK(BM_inverse_glm);

// A star-shaped polygon of 1000 vertices and 100000 query points around it.
struct polygonCase {
    std::vector<point3<float>> polygon;
    std::vector<point2<float>> queries;
    polygonCase()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> radius(5.0f, 10.0f), coordinate(-11.0f, 11.0f);
        // The angle only grows, by 0.36 degrees per vertex, so the outline runs counter-clockwise
        // around the origin and does not cross itself, however much the radius jumps between 5 and
        // 10. Vertex 250 lies at 90 degrees.
        for (int i = 0; i < 1000; ++i) {
            const float a = float(i) * 2.0f * float(M_PI) / 1000.0f;
            const float r = radius(rng);
            polygon.emplace_back(r * std::cos(a), r * std::sin(a), 0.0f);
        }
        // The square reaches to 11, beyond the largest radius of 10, so the queries can fall
        // inside, outside and between the spikes.
        for (int i = 0; i < 100000; ++i)
            queries.emplace_back(coordinate(rng), coordinate(rng));
    }
};
const polygonCase& polygonData()
{
    static const polygonCase c;
    return c;
}

void BM_pointInPolygon_vyr(benchmark::State& state)
{
    const auto& c = polygonData();
    for (auto _ : state) {
        int inside = 0;
        for (const auto& q : c.queries)
            inside += pointInPolygon2D(c.polygon.data(), int(c.polygon.size()), q.x, q.y);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.queries.size()));
}
BENCHMARK(BM_pointInPolygon_vyr);

void BM_pointInPolygon_boost(benchmark::State& state)
{
    namespace bg = boost::geometry;
    using bpoint = bg::model::d2::point_xy<float>;
    const auto& c = polygonData();
    bg::model::polygon<bpoint, false, true> poly; // counter-clockwise, closed
    for (const auto& p : c.polygon)
        bg::append(poly.outer(), bpoint(p.x, p.y));
    // The polygon type is declared closed, so the first vertex is repeated at the end: 1001 points
    // for 1000 corners.
    bg::append(poly.outer(), bpoint(c.polygon[0].x, c.polygon[0].y));
    for (auto _ : state) {
        // covered_by also counts points on the boundary as inside, unlike Boost's within.
        int inside = 0;
        for (const auto& q : c.queries)
            inside += bg::covered_by(bpoint(q.x, q.y), poly) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.queries.size()));
}
BENCHMARK(BM_pointInPolygon_boost);

// 500000 points near a tilted plane.
const std::vector<point3<float>>& planePoints()
{
    static const std::vector<point3<float>> p = [] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-50.0f, 50.0f), noise(-0.01f, 0.01f);
        std::vector<point3<float>> v(500000);
        for (auto& q : v) {
            const float x = d(rng), y = d(rng);
            // The plane is z = 0.3x - 0.2y + 4 with noise of up to 0.01 along z: x = 10, y = 5
            // gives 6 plus or minus 0.01.
            q = point3<float>(x, y, 0.3f * x - 0.2f * y + 4.0f + noise(rng));
        }
        return v;
    }();
    return p;
}

void BM_fitPlane_vyr(benchmark::State& state)
{
    const auto& p = planePoints();
    for (auto _ : state) {
        plane3<float> out;
        benchmark::DoNotOptimize(plane3<float>::fittingPlaneFromPoints(p, out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p.size()));
}
BENCHMARK(BM_fitPlane_vyr);

void BM_fitPlane_eigen(benchmark::State& state)
{
    const auto& p = planePoints();
    // Views the points as an N x 3 matrix without copying. This needs point3<float> to be exactly
    // three consecutive floats, x first; an added member or padding would shift the rows.
    const Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor>> m(
        &p[0].x, Eigen::Index(p.size()), 3);
    for (auto _ : state) {
        const Eigen::RowVector3f c = m.colwise().mean();
        // The sum of outer products of the centred points, a 3 x 3 matrix. It is not divided by
        // the point count, since a scale factor leaves the eigenvectors unchanged.
        const Eigen::Matrix3f cov = (m.rowwise() - c).transpose() * (m.rowwise() - c);
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(cov);
        // Eigen sorts the eigenvalues in increasing order, so column 0 is the direction of least
        // spread, the plane's normal.
        const Eigen::Vector3f normal = solver.eigenvectors().col(0);
        // Normal times centroid is the plane's offset, so both parts of the fit are used.
        benchmark::DoNotOptimize(normal.dot(c.transpose()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p.size()));
}
BENCHMARK(BM_fitPlane_eigen);

constexpr int eigenCount = 1000000;

const std::vector<std::array<float, 9>>& symmetricMatrices()
{
    static const std::vector<std::array<float, 9>> s = [] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-5.0f, 5.0f);
        std::vector<std::array<float, 9>> v(4096);
        for (auto& a : v) {
            // Only the upper triangle is drawn, six values, and each is mirrored: r = 0, c = 2
            // fills a[2] and a[6].
            for (int r = 0; r < 3; ++r)
                for (int c = r; c < 3; ++c)
                    a[3 * r + c] = a[3 * c + r] = d(rng);
        }
        return v;
    }();
    return s;
}

void BM_eigenSymmetric3x3_vyr(benchmark::State& state)
{
    const auto& s = symmetricMatrices();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < eigenCount; ++i) {
            // A working copy, because the solver is given a writable pointer and the shared inputs
            // must stay as they are. The copy is part of the measured time.
            std::array<float, 9> a = s[i & 4095];
            float values[3];
            eigenSymmetric3x3(a.data(), values);
            sum += values[0] + a[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * eigenCount);
}
BENCHMARK(BM_eigenSymmetric3x3_vyr);

void BM_eigenSymmetric3x3_eigen(benchmark::State& state)
{
    const auto& s = symmetricMatrices();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < eigenCount; ++i) {
            // Eigen's default map is column-major, which makes no difference for a symmetric
            // matrix. compute() is the iterative solver, not the closed-form computeDirect().
            solver.compute(Eigen::Map<const Eigen::Matrix3f>(s[i & 4095].data()));
            // The sum only keeps the results in use. An eigenvector's sign is arbitrary, so the
            // two solvers' sums need not match.
            sum += solver.eigenvalues()(0) + solver.eigenvectors()(0, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * eigenCount);
}
BENCHMARK(BM_eigenSymmetric3x3_eigen);

} // namespace

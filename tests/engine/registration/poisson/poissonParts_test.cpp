#include <gtest/gtest.h>

#include "engine/registration/poisson/coredMeshData.h"
#include "engine/registration/poisson/functionData.h"
#include "engine/registration/poisson/marchingCubes.h"
#include "engine/registration/poisson/octNode.h"
#include "engine/registration/poisson/octree.h"
#include "engine/registration/poisson/outOfCore.h"
#include "engine/registration/poisson/polynomial.h"
#include "engine/registration/poisson/sparseMatrix.h"
#include "engine/postprocessing/triMesh.h"
#include "platform/fs/files.h"
#include "tests/engine/system/consoleCapture.h"

#include <cfloat>
#include <cmath>
#include <fcntl.h>
#include <set>
#include <unistd.h>

using VYR::MATH::point3;

// --- polynomials --------------------------------------------------------------

TEST(poissonPolynomial, evaluateIsStrictAtAPieceStartAndEqualStartsMerge)
{
    PiecewisePolynomial<1> f;
    PolynomialPiece<1> pieces[3] = {{{{1, 0}}, 0.0}, {{{0, 2}}, 0.0}, {{{-1, 0}}, 1.0}};
    f.setFromPieces(pieces, 3);
    ASSERT_EQ(f.count(), 2u);
    EXPECT_EQ(f.evaluate(0.0), 0.0); // the piece at 0 is not on yet
    EXPECT_EQ(f.evaluate(0.5), 2.0); // 1 + 2t
    EXPECT_EQ(f.evaluate(1.0), 3.0); // the piece at 1 is not on yet
    EXPECT_EQ(f.evaluate(2.0), 4.0); // 1 + 4 - 1
    PiecewisePolynomial<1> empty;
    empty.setFromPieces(pieces, 0);
    EXPECT_EQ(empty.count(), 0u);
}

TEST(poissonPolynomial, integralSwapsBoundsAndKeepsInfiniteBoundsFinite)
{
    const PiecewisePolynomial<0> box = boxFunction(0.5);
    EXPECT_DOUBLE_EQ(box.integral(-1, 1), 1.0);
    EXPECT_DOUBLE_EQ(box.integral(1, -1), -1.0);
    EXPECT_EQ(box.integral(0.2, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(box.integral(-DBL_MAX, DBL_MAX), 1.0);
    const PiecewisePolynomial<1> hat = bSplineBase<1>();
    EXPECT_DOUBLE_EQ(hat.integral(-DBL_MAX, DBL_MAX), 1.0);
}

TEST(poissonPolynomial, quadraticRootConventions)
{
    std::pair<double, double> r[2];
    EXPECT_EQ(solveQuadratic(0, 0, 1, r, 1e-9), 0);  // nothing left to solve
    ASSERT_EQ(solveQuadratic(0, 2, -4, r, 1e-9), 1); // linear
    EXPECT_DOUBLE_EQ(r[0].first, 2.0);
    ASSERT_EQ(solveQuadratic(1, -3, 2, r, 1e-9), 2); // (t-1)(t-2): smaller root first
    EXPECT_DOUBLE_EQ(r[0].first, 1.0);
    EXPECT_DOUBLE_EQ(r[1].first, 2.0);
    ASSERT_EQ(solveQuadratic(1, 0, 1, r, 1e-9), 2); // complex pair
    EXPECT_NE(r[0].second, 0.0);
    Polynomial<2> p;
    p.coefficients = {1, 0, 1};
    std::vector<double> roots{7};
    p.solveEqual(0, roots, 1e-6);
    EXPECT_TRUE(roots.empty());
    p.solveEqual(2, roots, 1e-6); // t^2 + 1 = 2
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_DOUBLE_EQ(roots[0], -1.0);
    std::pair<double, double> c[3];
    ASSERT_EQ(solveCubic(1, -6, 11, -6, c, 1e-9), 3); // roots 1, 2, 3
    std::vector<double> real{c[0].first, c[1].first, c[2].first};
    std::sort(real.begin(), real.end());
    EXPECT_NEAR(real[0], 1, 1e-9);
    EXPECT_NEAR(real[1], 2, 1e-9);
    EXPECT_NEAR(real[2], 3, 1e-9);
}

// The shift of a piecewise polynomial used to lose every constant coefficient
// once inlined into the inner products (g++ 12 at -O2 without sanitizers):
// the tables came out wrong and every reconstruction broke. The shifted hat
// and the inner-product table against a direct integration show it.
TEST(poissonPolynomial, shiftKeepsTheConstantCoefficients)
{
    PiecewisePolynomial<1> hat;
    PolynomialPiece<1> pieces[3] = {{{{1, 1}}, -1.0}, {{{0, -2}}, 0.0}, {{{-1, 1}}, 1.0}};
    hat.setFromPieces(pieces, 3);
    for (double d : {0.0, 0.5, -3.0}) {
        const PiecewisePolynomial<1> moved = hat.shift(d);
        ASSERT_EQ(moved.count(), 3u);
        for (double t = -4; t <= 4; t += 0.125)
            EXPECT_DOUBLE_EQ(moved(t), hat(t - d)) << d << " " << t;
    }
    Polynomial<3> cubic;
    cubic.coefficients = {2, -1, 0.5, 3};
    const Polynomial<3> shifted = cubic.shift(1.5);
    for (double t : {-2.0, 0.0, 0.75, 4.0})
        EXPECT_NEAR(shifted(t), cubic(t - 1.5), 1e-12) << t;
}

// Scalar products and quotients, copied and in place: every coefficient is
// the product or quotient rounded once (the expected values are exact
// fractions rounded to the nearest double), the starts stay, and a copy
// leaves its source alone. A quotient taken as a product with the
// reciprocal rounds twice and misses some of them (7 / 3, 0.7 / 10).
namespace {

struct scalarRow {
    const char* what;
    int degree;
    bool inPlace, divide;
    double s;
    std::vector<double> starts;
    std::vector<std::vector<double>> coefficients, expected; // per piece, c0 first
};

template <int N> void checkScalarRow(const scalarRow& r)
{
    PiecewisePolynomial<N> f;
    f.resize(r.starts.size());
    for (std::size_t i = 0; i < r.starts.size(); ++i) {
        f.pieces[i].start = r.starts[i];
        for (int k = 0; k <= N; ++k)
            f.pieces[i].p.coefficients[k] = r.coefficients[i][k];
    }
    const PiecewisePolynomial<N> source = f;
    PiecewisePolynomial<N> g;
    if (r.inPlace) {
        if constexpr (N >= 2) {
            g = f;
            if (r.divide)
                g /= r.s;
            else
                g *= r.s;
        }
    } else {
        g = r.divide ? f.dividedBy(r.s) : f.times(r.s);
        for (std::size_t i = 0; i < f.count(); ++i)
            EXPECT_EQ(f.pieces[i].p.coefficients, source.pieces[i].p.coefficients) << "source changed";
    }
    ASSERT_EQ(g.count(), r.starts.size());
    for (std::size_t i = 0; i < g.count(); ++i) {
        EXPECT_EQ(g.pieces[i].start, r.starts[i]) << i;
        for (int k = 0; k <= N; ++k)
            EXPECT_EQ(g.pieces[i].p.coefficients[k], r.expected[i][k]) << "piece " << i << " coefficient " << k;
    }
}

} // namespace

TEST(poissonPolynomial, scalarProductsAndQuotientsRoundOnce)
{
    const scalarRow rows[] = {
        {"quotient in place, degree 2", 2, true, true, 3.0, {-1.5, 0.5}, {{1, 7, -2}, {0.1, 3, 5}},
            {{0.3333333333333333, 2.3333333333333335, -0.6666666666666666},
                {0.03333333333333333, 1.0, 1.6666666666666667}}},
        {"product in place, degree 3, from minus infinity", 3, true, false, 0.1, {-DBL_MAX, 2},
            {{3, -7, 11, 0.3}, {1, 2, 3, 4}},
            {{0.30000000000000004, -0.7000000000000001, 1.1, 0.03}, {0.1, 0.2, 0.30000000000000004, 0.4}}},
        {"quotient in place, degree 4", 4, true, true, -7.0, {0}, {{1, 2, 3, 4, 5}},
            {{-0.14285714285714285, -0.2857142857142857, -0.42857142857142855, -0.5714285714285714,
                -0.7142857142857143}}},
        {"product in place, degree 5", 5, true, false, -1 / 3.0, {-2, 0.25, 9},
            {{1, 1, 1, 1, 1, 1}, {0.7, -0.2, 5, 13, 1e-3, 2}, {6, 0, -6, 0, 6, 0}},
            {{-0.3333333333333333, -0.3333333333333333, -0.3333333333333333, -0.3333333333333333, -0.3333333333333333,
                 -0.3333333333333333},
                {-0.2333333333333333, 0.06666666666666667, -1.6666666666666665, -4.333333333333333,
                    -0.0003333333333333333, -0.6666666666666666},
                {-2, 0, 2, 0, -2, 0}}},
        {"quotient in place, degree 5", 5, true, true, 10.0, {1}, {{1, 2, 3, 0.7, 11, 13}},
            {{0.1, 0.2, 0.3, 0.06999999999999999, 1.1, 1.3}}},
        {"copied product, degree 1", 1, false, false, 0.3, {-1, 1}, {{1, 1}, {-1, 0.1}}, {{0.3, 0.3}, {-0.3, 0.03}}},
        {"copied quotient, degree 3", 3, false, true, 3.0, {0, 1}, {{1, 2, 5, 7}, {0.1, 0.2, 0.4, -10}},
            {{0.3333333333333333, 0.6666666666666666, 1.6666666666666667, 2.3333333333333335},
                {0.03333333333333333, 0.06666666666666667, 0.13333333333333333, -3.3333333333333335}}},
    };
    for (const scalarRow& r : rows) {
        SCOPED_TRACE(r.what);
        switch (r.degree) {
        case 1:
            checkScalarRow<1>(r);
            break;
        case 2:
            checkScalarRow<2>(r);
            break;
        case 3:
            checkScalarRow<3>(r);
            break;
        case 4:
            checkScalarRow<4>(r);
            break;
        case 5:
            checkScalarRow<5>(r);
            break;
        default:
            FAIL() << "no such degree";
        }
    }
}

TEST(poissonFunctionData, innerProductTableMatchesDirectIntegration)
{
    FunctionData<1, float> f;
    f.setUp(2, bSplineBase<1>(), 0, 1);
    f.computeInnerProductTables(FunctionData<1, float>::INNER_PLAIN);
    // The hats of cells at depth <= 2 are linear between multiples of 1/8,
    // so Simpson's rule on panels of 1/16 is exact.
    auto hat = [](int index, double x) {
        double c, w;
        FunctionData<1, float>::centerAndWidth(index, c, w);
        return std::max(0.0, 1 - std::fabs(x - c) / w);
    };
    for (int a = 0; a < f.functionCount; ++a)
        for (int b = 0; b <= a; ++b) {
            double expected = 0;
            const double h = 1.0 / 16;
            for (double x = -1; x < 2; x += h) {
                auto g = [&](double t) { return hat(a, t) * hat(b, t); };
                expected += h / 6 * (g(x) + 4 * g(x + h / 2) + g(x + h));
            }
            EXPECT_NEAR(f.innerTable[std::size_t(packedIndex(a, b))], expected, 1e-6) << a << " " << b;
        }
}

// The derivative tables hold ratios to the plain product: -(int F_a' F_b) and
// (int F_a' F_b'), a >= b. Between multiples of 1/8 the slopes are constant:
// on panels of 1/16 Simpson's rule is exact for the plain product and the
// midpoint rule for the products with slopes.
TEST(poissonFunctionData, derivativeTablesHoldRatiosToThePlainProduct)
{
    FunctionData<1, float> f;
    f.setUp(2, bSplineBase<1>(), 0, 1);
    f.computeInnerProductTables(7);
    auto hat = [](int index, double x, bool slope) {
        double c, w;
        FunctionData<1, float>::centerAndWidth(index, c, w);
        if (std::fabs(x - c) >= w)
            return 0.0;
        return slope ? (x < c ? 1 / w : -1 / w) : 1 - std::fabs(x - c) / w;
    };
    for (int a = 0; a < f.functionCount; ++a)
        for (int b = 0; b <= a; ++b) {
            double plain = 0, d = 0, d2 = 0;
            const double h = 1.0 / 16;
            for (double x = -1 + h / 2; x < 2; x += h) {
                auto g = [&](double t) { return hat(a, t, false) * hat(b, t, false); };
                plain += h / 6 * (g(x - h / 2) + 4 * g(x) + g(x + h / 2));
                d += h * hat(a, x, true) * hat(b, x, false);
                d2 += h * hat(a, x, true) * hat(b, x, true);
            }
            const std::size_t k = std::size_t(packedIndex(a, b));
            if (plain == 0) {
                EXPECT_EQ(f.innerDTable[k], 0.0f) << a << " " << b;
                EXPECT_EQ(f.innerD2Table[k], 0.0f) << a << " " << b;
                continue;
            }
            EXPECT_NEAR(f.innerDTable[k], -d / plain, 1e-4 * (1 + std::fabs(d / plain))) << a << " " << b;
            EXPECT_NEAR(f.innerD2Table[k], d2 / plain, 1e-4 * (1 + std::fabs(d2 / plain))) << a << " " << b;
        }
}

// --- B-spline data ------------------------------------------------------------

TEST(poissonFunctionData, baseFunctionsMatchTheirClosedForms)
{
    auto check = [](auto base, double (*expected)(double), double support) {
        const double v0 = base(0.0 + 1e-12);
        for (double t = -support - 0.25; t <= support + 0.25; t += 0.125) {
            const double e = expected(std::fabs(t));
            EXPECT_NEAR(base(t + 1e-12) / v0, e, 1e-9) << t;
        }
    };
    check(
        bSplineBase<1>(), [](double t) { return t < 1 ? 1 - t : 0.0; }, 1);
    check(
        bSplineBase<2>(),
        [](double t) { return t < 0.5 ? 1 - 4.0 / 3 * t * t
                           : t < 1.5  ? 2.0 / 3 * (1.5 - t) * (1.5 - t)
                                      : 0.0; }, 1.5);
    check(
        bSplineBase<3>(),
        [](double t) {
            return t < 1 ? 1 - 1.5 * t * t + 0.75 * t * t * t : t < 2 ? (2 - t) * (2 - t) * (2 - t) / 4 : 0.0;
        },
        2);
    EXPECT_NEAR(bSplineBase<2>()(1e-12), 0.75, 1e-9);
    EXPECT_NEAR(bSplineBase<3>()(1e-12), 2.0 / 3, 1e-9);
}

TEST(poissonFunctionData, tablesOfTheSmallestTree)
{
    EXPECT_EQ(packedIndex(3, 5), 18);
    EXPECT_EQ(packedIndex(5, 3), 18);
    FunctionData<1, float> f;
    f.setUp(0, bSplineBase<1>(), 0, 1);
    EXPECT_EQ(f.functionCount, 1);
    EXPECT_EQ(f.sampleCount, 3);
    // The one hat 1 - |t - 0.5| sampled at 0, 0.5 and 1; each table takes
    // its own smoothing radius. Averaged over t +- 0.25 by hand: the hat
    // gives 0.5, 0.875, 0.5 and its slope +1 | -1 gives 1, 0, -1.
    struct row {
        double valueSmooth, normalSmooth;
        std::vector<float> values, slopes;
    };
    for (const row& r :
        {row{0, 0, {0.5f, 1.0f, 0.5f}, {1.0f, 1.0f, -1.0f}}, row{0, 0.25, {0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, -1.0f}},
            row{0.25, 0, {0.5f, 0.875f, 0.5f}, {1.0f, 1.0f, -1.0f}}}) {
        f.computeValueTables(3, r.valueSmooth, r.normalSmooth);
        ASSERT_EQ(f.valueTable.size(), 3u);
        ASSERT_EQ(f.dValueTable.size(), 3u);
        for (std::size_t s = 0; s < 3; ++s) {
            EXPECT_NEAR(f.valueTable[s], r.values[s], 1e-6) << r.valueSmooth << " " << r.normalSmooth << " " << s;
            EXPECT_NEAR(f.dValueTable[s], r.slopes[s], 1e-6) << r.valueSmooth << " " << r.normalSmooth << " " << s;
        }
    }

    // Two cells of one depth two widths apart touch at a point only.
    FunctionData<1, float> g;
    g.setUp(2, bSplineBase<1>(), 0, 1);
    g.computeInnerProductTables(7);
    // Each pair once: 7 functions, 7 * 8 / 2 entries a table.
    EXPECT_EQ(g.innerTable.size(), 28u);
    EXPECT_EQ(g.innerDTable.size(), 28u);
    EXPECT_EQ(g.innerD2Table.size(), 28u);
    const int a = 3, b = 5; // depth 2, positions 0 and 2
    EXPECT_EQ(g.innerTable[std::size_t(packedIndex(a, b))], 0.0f);
    EXPECT_EQ(g.innerD2Table[std::size_t(packedIndex(a, b))], 0.0f);
    EXPECT_GT(g.innerTable[std::size_t(packedIndex(a, 4))], 0.0f);
    // Same cell: the derivative ratio vanishes.
    EXPECT_NEAR(g.innerDTable[std::size_t(packedIndex(a, a))], 0.0f, 1e-6);
}

// Under normalization 1 every index function has integral 1, under 2 its
// square has: the hats of Degree 1 over cells of width w become hat / w and
// hat / sqrt(w · 2 / 3).
TEST(poissonFunctionData, normalisedIndexFunctionsHaveUnitIntegralOrUnitSquare)
{
    for (const int normalization : {1, 2}) {
        FunctionData<1, float> f;
        f.setUp(2, bSplineBase<1>(), normalization, 1);
        for (int i = 0; i < f.functionCount; ++i) {
            const auto& F = f.indexFunctions[std::size_t(i)];
            const double v = normalization == 1 ? F.integral(-2, 3) : (F * F).integral(-2, 3);
            EXPECT_NEAR(v, 1.0, 1e-9) << "normalization " << normalization << " index " << i;
        }
    }
}

// --- sparse rows and conjugate gradients --------------------------------------

TEST(poissonSolver, oneByOneSystemAndZeroIterations)
{
    SparseRowMatrix m;
    m.setRowCount(1);
    m.rows[0] = {{0, 2.0f}}; // diagonal 4, stored halved
    DenseVector<double> b(1), x;
    b[0] = 8;
    EXPECT_EQ(solveConjugateGradient(m, b, 10, x, 1e-6, true), 0);
    EXPECT_DOUBLE_EQ(x[0], 2.0);
    DenseVector<double> y(1);
    y[0] = 5;
    EXPECT_EQ(solveConjugateGradient(m, b, 0, y, 1e-6, false), 0);
    EXPECT_EQ(y[0], 5.0);
    m.setRowSize(3, 4); // outside: nothing
    EXPECT_EQ(m.rowCount(), 1);
}

TEST(poissonSolver, lowerRowsGiveTheFullSymmetricProduct)
{
    // A = [[4,1,0],[1,3,2],[0,2,5]] stored as lower rows, diagonal halved.
    SparseRowMatrix m;
    m.setRowCount(3);
    m.rows[0] = {{0, 2.0f}};
    m.rows[1] = {{0, 1.0f}, {1, 1.5f}};
    m.rows[2] = {{1, 2.0f}, {2, 2.5f}};
    DenseVector<double> x(3);
    x[0] = 1, x[1] = 2, x[2] = 3;
    const DenseVector<double> y = m.multiply(x);
    EXPECT_EQ(y.data, (std::vector<double>{6, 13, 19}));
    DenseVector<double> z(3), b(3), s;
    m.multiplyInto(x, z);
    EXPECT_EQ(z.data, y.data);
    b.data = y.data;
    solveConjugateGradient(m, b, 10, s, 1e-12, true);
    EXPECT_NEAR(s[0], 1, 1e-6);
    EXPECT_NEAR(s[2], 3, 1e-6);
}

// The stop test weighs the residual against the right-hand side: with b of
// 10^4 a residual of 0.5 is small enough, where it would not be by itself.
TEST(poissonSolver, theResidualIsSmallBesideTheRightHandSide)
{
    SparseRowMatrix m; // diag(1, 2), stored halved
    m.setRowCount(2);
    m.rows[0] = {{0, 0.5f}};
    m.rows[1] = {{1, 1.0f}};
    DenseVector<double> b(2), x(2);
    b[0] = b[1] = 1e4;
    // One off the solution (10^4, 5000): the first step leaves r.r = 20/81
    // beside b.b = 2 10^8, and the solve ends there.
    x[0] = 1e4 - 1, x[1] = 5000 - 1;
    EXPECT_EQ(solveConjugateGradient(m, b, 10, x, 1e-6, false), 0);
    EXPECT_NEAR(x[0], 1e4 - 1 + 5.0 / 9, 1e-9);
    EXPECT_NEAR(x[1], 5000 - 1 + 10.0 / 9, 1e-9);
}

// --- out-of-core store --------------------------------------------------------

namespace {

std::vector<MatrixEntry> rowOf(int i, int n)
{
    std::vector<MatrixEntry> r;
    for (int k = 0; k <= i && k < 3; ++k)
        r.push_back({i - k, float(1 + i + k) / (k == 0 ? 2 : 1)});
    (void)n;
    return r;
}

} // namespace

TEST(poissonOutOfCore, blocksRowsAndPaging)
{
    plat::fs::TempDir folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string dir = folder.path() + "/";
    // 4 entries a row: 32 bytes; a block of 128 bytes holds 4 rows.
    {
        outOfCoreMemAllocator store(128, 8, dir, "t_");
        PagedSparseRowMatrix rows(&store, 4);
        rows.beginRows(4); // exactly one block of rows: two reserved
        EXPECT_EQ(store.blocks.size(), 2u);
        EXPECT_EQ(store.blocks[0].fileName.substr(store.blocks[0].fileName.rfind('/') + 1).rfind("t_", 0), 0u);
        for (int i = 0; i < 4; ++i)
            rows.appendRow(rowOf(i, 4).data(), int(rowOf(i, 4).size()));
        rows.finishRows();
        store.removeBlockFiles();
    }
    {
        outOfCoreMemAllocator store(128, 8, dir, "t_");
        PagedSparseRowMatrix rows(&store, 4);
        rows.beginRows(0);
        rows.finishRows();
        EXPECT_TRUE(store.blocks.empty());
    }
    // Products through one resident slot equal the in-memory ones.
    SparseRowMatrix memory;
    memory.setRowCount(11);
    outOfCoreMemAllocator one(128, 1, dir, "p_");
    PagedSparseRowMatrix paged(&one, 4);
    paged.beginRows(11);
    for (int i = 0; i < 11; ++i) {
        memory.rows[std::size_t(i)] = rowOf(i, 11);
        paged.appendRow(rowOf(i, 11).data(), int(rowOf(i, 11).size()));
    }
    paged.finishRows();
    DenseVector<double> x(11);
    for (int i = 0; i < 11; ++i)
        x[std::size_t(i)] = 0.5 * i - 1;
    EXPECT_EQ(paged.multiply(x).data, memory.multiply(x).data);
    const long long reads = one.blockReads;
    unsigned char* block;
    one.getBlock(2, block); // the last block read is resident: no read
    EXPECT_EQ(one.blockReads, reads);

    // A longer row is refused; a column outside the matrix is refused.
    std::vector<MatrixEntry> tooLong(5);
    EXPECT_THROW(paged.appendRow(tooLong.data(), 5), poissonFailure);
    MatrixEntry bad{99, 1.0f};
    ASSERT_EQ(pwrite(one.blocks[0].descriptor, &bad, sizeof bad, 0), ssize_t(sizeof bad));
    one.getBlock(1, block); // evict block 0
    EXPECT_THROW(paged.multiply(x), poissonFailure);
    one.removeBlockFiles();
}

TEST(poissonOutOfCore, plantedNamesAreNeverFollowedOrReused)
{
    plat::fs::TempDir folder;
    const std::string dir = folder.path() + "/";
    // The next counter value is unknown; plant every name of this prefix up
    // to a bound, files and links.
    outOfCoreMemAllocator probe(64, 1, dir, "x_");
    std::string first;
    close(probe.makeBlockFileName(first));
    const unsigned long long next = std::stoull(first.substr(dir.size() + 2)) + 1;
    const std::string planted = dir + "x_" + std::to_string(next) + ".ocd";
    ASSERT_EQ(symlink("/etc/passwd", planted.c_str()), 0);
    std::string name;
    const int fd = probe.makeBlockFileName(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(name, dir + "x_" + std::to_string(next) + "1.ocd");
}

// Two stores in one folder with one prefix never share a file; removing a
// store's files deletes each of them, going past one already gone, and
// leaves the other store's alone.
TEST(poissonOutOfCore, storesShareNoFileAndRemoveOnlyTheirOwn)
{
    plat::fs::TempDir folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string dir = folder.path() + "/";
    outOfCoreMemAllocator first(64, 1, dir, "r_"), second(64, 1, dir, "r_");
    ASSERT_EQ(first.reserveBlocks(3), 3);
    ASSERT_EQ(second.reserveBlocks(1), 1);
    for (const auto& b : first.blocks) {
        EXPECT_NE(b.fileName, second.blocks[0].fileName);
        EXPECT_EQ(access(b.fileName.c_str(), F_OK), 0) << b.fileName;
    }
    ASSERT_EQ(unlink(first.blocks[1].fileName.c_str()), 0);
    first.removeBlockFiles();
    for (const auto& b : first.blocks)
        EXPECT_NE(access(b.fileName.c_str(), F_OK), 0) << b.fileName;
    EXPECT_EQ(access(second.blocks[0].fileName.c_str(), F_OK), 0);
    second.removeBlockFiles();
    EXPECT_NE(access(second.blocks[0].fileName.c_str(), F_OK), 0);
}

// --- octree -------------------------------------------------------------------

TEST(poissonOctree, childrenOffsetsAndSortOrder)
{
    OctNode root;
    root.initChildren();
    OctNode& c = root.children[5]; // position (1, 0, 1) at depth 1
    EXPECT_EQ(c.off[0], 2);
    EXPECT_EQ(c.off[1], 1);
    EXPECT_EQ(c.off[2], 2);
    c.initChildren();
    const OctNode& g = c.children[5];
    EXPECT_EQ(g.depth(), 2);
    EXPECT_EQ(g.position(0), 3);
    EXPECT_EQ(g.position(1), 0);
    EXPECT_EQ(g.off[0], 6);
    EXPECT_EQ(g.off[1], 3);
    EXPECT_EQ(g.off[2], 6);

    DepthSortedNodes sorted;
    sorted.set(root, 1);
    EXPECT_EQ(sorted.levelCount, 3);
    EXPECT_EQ(sorted.depthStart, (std::vector<int>{0, 1, 9, 17}));
    const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sorted.nodes[std::size_t(1 + i)], &root.children[order[i]]);
    EXPECT_EQ(root.children[4].data.index, 2);
    EXPECT_LT(compareNodesForSorting(&root.children[0], &root.children[4]), 0);
    EXPECT_LT(compareNodesForSorting(&root.children[7], &c.children[0]), 0);

    OctNode lone;
    DepthSortedNodes single;
    single.set(lone, 0);
    EXPECT_EQ(single.levelCount, 1);
    EXPECT_EQ(single.depthStart, (std::vector<int>{0, 1}));
    EXPECT_EQ(OctNode::preorderNext(&lone, &lone), nullptr);
    EXPECT_EQ(OctNode::preorderNextLeaf(&lone, nullptr), &lone);
}

TEST(poissonOctree, neighbourBlocksCreateOnlyWhenAsked)
{
    OctNode root;
    NeighbourCache cache;
    cache.setDepth(3);
    OctNodeNeighbours& top = cache.getNeighbours(&root);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(top.n[i], i == 13 ? &root : nullptr);

    root.initChildren();
    root.children[0].initChildren();
    OctNode* n = &root.children[0].children[1]; // x bit 1: parent's +x neighbour is child 1, a leaf
    NeighbourCache find;
    find.setDepth(3);
    OctNodeNeighbours& f = find.findNeighbours(n);
    EXPECT_EQ(f.at(1, 1, 1), n);
    EXPECT_EQ(f.at(2, 1, 1), nullptr);
    EXPECT_EQ(f.at(0, 1, 1), &root.children[0].children[0]);
    EXPECT_EQ(f.at(1, 0, 1), nullptr); // outside the cube
    EXPECT_EQ(root.children[1].children, nullptr);

    OctNodeNeighbours& g = cache.getNeighbours(n);
    ASSERT_NE(root.children[1].children, nullptr);
    EXPECT_EQ(g.at(2, 1, 1), &root.children[1].children[0]);
    EXPECT_EQ(g.at(2, 2, 2), &root.children[1].children[6]);

    EXPECT_EQ(root.faceNeighbour(0, 0), nullptr);
    EXPECT_EQ(root.children[0].faceNeighbour(0, 0), nullptr);
    EXPECT_EQ(n->faceNeighbour(0, 1), &root.children[1].children[0]);
    EXPECT_EQ(n->faceNeighbour(1, 1), &root.children[0].children[3]);
}

TEST(poissonOctree, overlapMasksAndBlockBoundaries)
{
    // Children at -H (side 0) and +H (side 1); a side qualifies only while
    // its centre lies strictly within R of node1's.
    const struct {
        int R, H, dx, dy, dz, mask;
    } masks[] = {
        {4, 2, 100, 0, 0, 0}, {10, 2, 1, -1, 0, 0xff}, {3, 2, 4, 0, 0, 0x55}, // only the low-x children
        {3, 2, 5, 0, 0, 0},                                                   // low-x centre exactly R away: R + H
        {3, 2, -5, 0, 0, 0},                                                  // high-x centre exactly R away: -(R + H)
        {3, 2, 1, 0, 0, 0x55},                                                // high-x centre exactly R away: R - H
        {3, 2, -1, 0, 0, 0xaa},                                               // low-x centre exactly R away: -(R - H)
        {3, 2, 0, 1, 0, 0x33},                                                // the same bounds on y
        {3, 2, 0, 0, -1, 0xf0},                                               // and on z
    };
    for (const auto& m : masks)
        EXPECT_EQ(childOverlapMask(m.R, m.H, m.dx, m.dy, m.dz), m.mask)
            << m.R << " " << m.dx << "," << m.dy << "," << m.dz;
    // Centres exactly r1 + r2 apart do not overlap.
    OctNode root;
    root.initChildren();
    int visited = 0;
    auto count = [&](OctNode*) { ++visited; };
    processAdjacentNodes<adjacency::plain>(1, &root.children[0], 1, &root.children[1], 1, count, true);
    EXPECT_EQ(visited, 0);
    processAdjacentNodes<adjacency::plain>(1, &root.children[0], 3, &root.children[1], 1, count, true);
    EXPECT_EQ(visited, 1);
    // The refining search likewise leaves a node that does not overlap
    // without children, on the low side as on the high side.
    OctNode row;
    row.initChildren();
    processAdjacentNodesRefine(2, &row.children[1], 1, &row.children[0], 1, 2, true);
    processAdjacentNodesRefine(2, &row.children[0], 1, &row.children[1], 1, 2, true);
    EXPECT_EQ(row.children[0].children, nullptr);
    EXPECT_EQ(row.children[1].children, nullptr);
    processAdjacentNodesRefine(2, &row.children[1], 3, &row.children[0], 1, 2, true);
    EXPECT_NE(row.children[0].children, nullptr);

    root.children[7].initChildren();
    const OctNode* deep = &root.children[7].children[7];
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(isBoundaryFace(2, deep, f));
    EXPECT_TRUE(isBoundaryFace(0, deep, 1));  // x = 1: the cube's face
    EXPECT_FALSE(isBoundaryFace(0, deep, 0)); // x = 3/4 inside the cube
    EXPECT_FALSE(isBoundaryFace(-1, deep, 1));
    EXPECT_FALSE(isBoundaryFace(1, deep, 0));       // x = 3/4 splits its depth-1 block
    EXPECT_TRUE(isBoundaryEdge(1, deep, 0, 1, 1));  // x-edge at y = z = 1
    EXPECT_FALSE(isBoundaryEdge(1, deep, 0, 0, 0)); // x-edge at y = z = 3/4
}

// --- marching cubes -----------------------------------------------------------

TEST(poissonMarchingCubes, tellingRowsCountsAndMasks)
{
    EXPECT_EQ(std::vector<int>(mcCornerOrder, mcCornerOrder + 8), (std::vector<int>{0, 1, 3, 2, 4, 5, 7, 6}));
    const std::vector<std::vector<int>> telling = {
        {},
        {0, 4, 8},
        {5, 0, 9},
        {8, 9, 5, 8, 5, 4},
        {1, 5, 11},
        {0, 4, 8, 1, 5, 11},
        {9, 11, 1, 9, 1, 0},
        {8, 9, 11, 8, 11, 1, 8, 1, 4},
    };
    for (int i = 0; i < 8; ++i) {
        std::vector<int> row;
        for (int8_t e : marchingCubes::triangles()[std::size_t(i)])
            if (e >= 0)
                row.push_back(e);
        EXPECT_EQ(row, telling[std::size_t(i)]) << i;
    }
    const int counts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 2};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(marchingCubes::triangleCount(i), counts[i]) << i;
    const uint16_t masks[8] = {0x000, 0x111, 0x221, 0x330, 0x822, 0x933, 0xA03, 0xB12};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(marchingCubes::edgeMask()[std::size_t(i)], masks[i]) << i;
    for (int i = 0; i < 256; ++i) {
        // Bit e set exactly when the edge's corners lie on different sides.
        uint16_t expected = 0;
        for (int e = 0; e < 12; ++e) {
            int c0, c1;
            marchingCubes::edgeCorners(e, c0, c1);
            if (((i >> mcCornerOrder[c0]) & 1) != ((i >> mcCornerOrder[c1]) & 1))
                expected |= uint16_t(1 << e);
        }
        EXPECT_EQ(marchingCubes::edgeMask()[std::size_t(i)], expected) << i;
        uint16_t used = 0;
        for (int8_t e : marchingCubes::triangles()[std::size_t(i)])
            if (e >= 0)
                used |= uint16_t(1 << e);
        EXPECT_EQ(used, expected) << i;
    }
}

TEST(poissonMarchingCubes, neighbouringCubesAgreeOnEveryFace)
{
    // For every case and face, the directed segments of the cube on that
    // face, and those of a cube across the face with the same four corners,
    // must be reverses of each other.
    auto segments = [](int index, int face) {
        std::vector<std::pair<int, int>> s;
        const auto& row = marchingCubes::triangles()[std::size_t(index)];
        for (int t = 0; t < 16 && row[std::size_t(t)] >= 0; t += 3)
            for (int k = 0; k < 3; ++k) {
                const int a = row[std::size_t(t + k)], b = row[std::size_t(t + (k + 1) % 3)];
                if (marchingCubes::commonFace(a, b) == face)
                    s.push_back({a, b});
            }
        std::sort(s.begin(), s.end());
        return s;
    };
    for (int index = 0; index < 256; ++index)
        for (int face = 0; face < 6; ++face) {
            const int axis = face >> 1;
            // The neighbour: each corner on its opposite face copies ours.
            int other = 0;
            for (int c = 0; c < 8; ++c) {
                const int mirrored = c ^ (1 << axis);
                if ((index >> mcCornerOrder[mirrored]) & 1)
                    other |= 1 << mcCornerOrder[c];
            }
            std::vector<std::pair<int, int>> mine = segments(index, face), theirs;
            for (auto [a, b] : segments(other, face ^ 1))
                theirs.push_back({marchingCubes::faceReflectEdge(b, face), marchingCubes::faceReflectEdge(a, face)});
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(mine, theirs) << "case " << index << " face " << face;
        }
}

// --- polygon triangulation and mesh data ----------------------------------------

TEST(poissonMeshData, triangulationFlipsTheLargerDiagonal)
{
    CoredVectorMeshData mesh;
    // A folded quadrilateral: corners 1 and 3 raised, so diagonal (0, 2)
    // makes a larger surface than (1, 3).
    mesh.coreVertices = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {1, 0.2f, 1}};
    std::vector<PolygonVertex> quad = {{0, true}, {1, true}, {2, true}, {3, true}};
    EXPECT_EQ(triangulatePolygon(0, mesh, quad, {}), 2);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    for (const auto& t : mesh.triangles)
        EXPECT_TRUE(std::count(t.begin(), t.end(), 1) && std::count(t.begin(), t.end(), 3)) << t[0] << t[1] << t[2];

    CoredVectorMeshData flat;
    flat.coreVertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    triangulatePolygon(0, flat, quad, {});
    EXPECT_EQ(flat.triangles, (std::vector<std::array<int, 3>>{{0, 1, 2}, {0, 2, 3}})); // equal sums keep the fan

    CoredVectorMeshData three;
    const std::vector<point3<float>> extra = {{0, 0, 0}, {1, 0, 0}};
    std::vector<PolygonVertex> tri = {{7, false}, {8, false}, {0, true}};
    three.coreVertices = {{0, 1, 0}};
    EXPECT_EQ(triangulatePolygon(7, three, tri, extra), 1);
    EXPECT_EQ(three.triangles, (std::vector<std::array<int, 3>>{{~7, ~8, 0}}));
    std::vector<PolygonVertex> two = {{0, true}, {0, true}};
    EXPECT_EQ(triangulatePolygon(0, three, two, extra), 0);
    EXPECT_EQ(three.triangles.size(), 1u);
}

// Segments chain into loops, extended at either end, whatever order they
// come in and whichever way they point.
TEST(poissonMeshData, segmentsChainIntoLoopsAtBothEnds)
{
    using chain = std::vector<std::pair<long long, long long>>;
    const struct {
        chain segments;
        std::vector<chain> loops;
    } rows[] = {
        // (2, 3) first; (1, 2) and then (0, 1) go in front of it.
        {{{2, 3}, {1, 2}, {0, 1}, {3, 0}}, {{{0, 1}, {1, 2}, {2, 3}, {3, 0}}}},
        {{{2, 3}, {0, 1}, {1, 2}}, {{{0, 1}, {1, 2}, {2, 3}}}},
        // Reversed segments are turned round to follow the chain.
        {{{5, 6}, {7, 6}, {8, 7}}, {{{5, 6}, {6, 7}, {7, 8}}}},
        {{{5, 6}, {5, 4}, {4, 3}}, {{{3, 4}, {4, 5}, {5, 6}}}},
        // Two triangles sharing no point make two loops.
        {{{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}}, {{{0, 1}, {1, 2}, {2, 0}}, {{3, 4}, {4, 5}, {5, 3}}}},
    };
    for (const auto& r : rows) {
        auto loops = chainSegments(r.segments);
        EXPECT_EQ(loops.size(), r.loops.size()) << ::testing::PrintToString(r.segments);
        // A loop may start anywhere: compare each as its set of segments.
        std::vector<chain> got, expected;
        for (auto l : loops) {
            std::sort(l.begin(), l.end());
            got.push_back(l);
        }
        for (auto l : r.loops) {
            std::sort(l.begin(), l.end());
            expected.push_back(l);
        }
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << ::testing::PrintToString(r.segments);
        // Each loop is a chain: every segment starts where the last ended.
        for (const chain& l : loops)
            for (std::size_t k = 1; k < l.size(); ++k)
                EXPECT_EQ(l[k].first, l[k - 1].second) << ::testing::PrintToString(l);
    }
}

TEST(poissonMeshData, aVertexVisitedTwiceDropsOnlyItsFanTriangle)
{
    PolygonTriangulation t;
    t.points.resize(5);
    VYR::TEST::consoleCapture console;
    EXPECT_EQ(t.insertFace(0, 1, 2), 0); // index 0 is the first triangle
    EXPECT_EQ(t.insertFace(0, 2, 3), 1);
    EXPECT_EQ(t.insertFace(0, 1, 4), 0); // 0 -> 1 used again
    EXPECT_NE(console.text.find("Edge Triangle in use 1"), std::string::npos);
    int v[3];
    EXPECT_FALSE(t.faceVertices(2, v));
}

// A new store reads back what was appended, in order, then nothing; a
// restart reads it all again.
TEST(poissonMeshData, aNewStoreReadsFromTheFirstVertexAndTriangle)
{
    CoredVectorMeshData mesh;
    mesh.appendOutOfCoreVertex({1, 2, 3});
    mesh.appendOutOfCoreVertex({4, 5, 6});
    const int t0[3] = {0, 1, 2}, t1[3] = {3, 4, 5};
    mesh.appendTriangle(t0, 0b101);
    mesh.appendTriangle(t1, 0b111);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "new" : "restarted");
        point3<float> p;
        ASSERT_EQ(mesh.readOutOfCoreVertex(p), 1);
        EXPECT_EQ(p, point3<float>(1, 2, 3));
        ASSERT_EQ(mesh.readOutOfCoreVertex(p), 1);
        EXPECT_EQ(p, point3<float>(4, 5, 6));
        EXPECT_EQ(mesh.readOutOfCoreVertex(p), 0);
        int index[3], flags = 0;
        ASSERT_EQ(mesh.readTriangle(index, flags), 1);
        EXPECT_EQ(index[0], 0);
        EXPECT_EQ(index[1], 1);
        EXPECT_EQ(index[2], 2);
        EXPECT_EQ(flags, 0b101);
        ASSERT_EQ(mesh.readTriangle(index, flags), 1);
        EXPECT_EQ(index[0], 3);
        EXPECT_EQ(mesh.readTriangle(index, flags), 0);
        mesh.restartReading();
    }
}

TEST(poissonMeshData, copyNumbersCoreVerticesFirstAndMapsTheCube)
{
    CoredVectorMeshData mesh;
    mesh.coreVertices = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(mesh.appendOutOfCoreVertex({0, 1, 0}), 0);
    const int t[3] = {0, 1, 0};
    mesh.appendTriangle(t, 0b011); // corner 2: out-of-core vertex 0
    VYR::MESH::POSTPROCESSING::triMesh out;
    out.addVertex(9, 9, 9);
    ASSERT_TRUE(copyToTriMesh(2.0f, mesh, out, point3<float>(10, 20, 30)));
    ASSERT_EQ(out.vn(), 3u);
    EXPECT_EQ(out.vPos(2), point3<float>(10, 22, 30));
    EXPECT_EQ(out.getFaceIndexVector(), (std::vector<unsigned>{0, 1, 2}));
    int index[3] = {5, 5, 5}, flags = 7;
    EXPECT_EQ(mesh.readTriangle(index, flags), 0);
    EXPECT_EQ(flags, 0);
}

// --- splatting, system and iso value ---------------------------------------------

TEST(poissonOctree, cubeOfTheInputBox)
{
    // A 10 x 4 x 2 box about the origin, its longest side along each axis in
    // turn: the cube takes 1.25 times the longest side, whichever it is.
    // With a factor of 1 the box's two corners lie on the cube's faces, and
    // are still samples.
    const point3<float> halves[] = {{5, 2, 1}, {1, 5, 2}, {2, 1, 5}};
    for (const float factor : {1.25f, 1.0f})
        for (const point3<float>& h : halves) {
            VYR::MESH::POSTPROCESSING::triMesh box;
            box.addVertex(-h.x, -h.y, -h.z);
            box.addVertex(h.x, h.y, h.z);
            box.getVertexNormalVector() = {{1, 0, 0}, {-1, 0, 0}};
            Octree<2> tree;
            tree.initFunctionData(bSplineBase<2>(), 4, 0, 1.0f / 16);
            point3<float> corner;
            float scale = 0;
            tree.buildFromMeshes({&box}, false, 4, 2, 1, factor, corner, scale, true, false);
            SCOPED_TRACE(testing::Message() << factor << ": " << h.x << h.y << h.z);
            EXPECT_FLOAT_EQ(scale, 10 * factor);
            EXPECT_EQ(corner, point3<float>(-5 * factor, -5 * factor, -5 * factor));
            EXPECT_EQ(tree.width, 3);
            EXPECT_FLOAT_EQ(tree.radius, 1.5f);
            EXPECT_EQ(tree.splattedSamples(), 2);
        }
}

namespace {

// A tree complete to depth d with every coefficient 0.
template <int Degree> void completeTree(Octree<Degree>& tree, int d)
{
    tree.initFunctionData(bSplineBase<Degree>(), d, 0, 1.0f / float(1 << d));
    tree.refineAroundNormals(-1234);
}

OctNode* nodeAt(OctNode& root, int d, int x, int y, int z)
{
    OctNode* n = &root;
    for (int level = d - 1; level >= 0; --level)
        n = &n->children[((x >> level) & 1) | ((y >> level) & 1) << 1 | ((z >> level) & 1) << 2];
    return n;
}

// The quadratic B-spline, t in cell widths from its centre: 3/4 - t^2
// (|t| <= 1/2), (3/2 - |t|)^2 / 2 (|t| <= 3/2), 0 beyond.
double quadraticBSpline(double t)
{
    t = std::fabs(t);
    return t <= 0.5 ? 0.75 - t * t : t <= 1.5 ? 0.5 * (1.5 - t) * (1.5 - t) : 0.0;
}

} // namespace

TEST(poissonSolver, rowsCoverTheReachOfTheDegree)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.functionData.computeInnerProductTables(7);
    DepthSortedNodes sorted;
    sorted.set(tree.root, 1);
    SparseRowMatrix rows;
    tree.buildDepthRows(3, sorted, rows);
    OctNode* m = nodeAt(tree.root, 3, 4, 4, 4);
    const int r = m->data.index - sorted.depthStart[3];
    EXPECT_LE(rows.rowSize(r), 63);
    EXPECT_EQ(rows.rowSize(r), 63);
    for (const MatrixEntry& e : rows.rows[std::size_t(r)]) {
        const OctNode* n = sorted.nodes[std::size_t(sorted.depthStart[3] + e.N)];
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::abs(n->position(a) - 4), 2);
        if (n == m) {
            EXPECT_FLOAT_EQ(e.Value, tree.laplacian(m, m) / 2);
        }
    }
    // The rows times a vector equal the full symmetric Laplacian product.
    const int count = rows.rowCount();
    DenseVector<double> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[std::size_t(i)] = std::sin(0.37 * i);
    const DenseVector<double> y = rows.multiply(x);
    for (int i = 0; i < count; i += 37) {
        double full = 0;
        for (int j = 0; j < count; ++j) {
            const float l = tree.laplacian(sorted.nodes[std::size_t(sorted.depthStart[3] + i)],
                sorted.nodes[std::size_t(sorted.depthStart[3] + j)]);
            if (std::fabs(l) > 1e-6)
                full += l * x[std::size_t(j)];
        }
        EXPECT_NEAR(y[std::size_t(i)], full, 1e-4) << i;
    }
    EXPECT_EQ(Octree<1>::rowCapacity(), 14);
    EXPECT_EQ(Octree<2>::rowCapacity(), 63);
    EXPECT_EQ(Octree<3>::rowCapacity(), 172);
}

// A divide at or above the depth is the whole solve; below it the depth is
// solved block by block over the cells of depth - divide, each block widened
// by the reach of the functions, and comes close to the whole solve.
TEST(poissonSolver, dividedSolveComesCloseToTheWholeDepthSolve)
{
    const int depth = 4;
    auto solve = [&](int divide) {
        Octree<2> tree;
        completeTree(tree, depth);
        tree.functionData.computeInnerProductTables(7);
        DepthSortedNodes sorted;
        sorted.set(tree.root, 1);
        for (int i = sorted.depthStart[depth]; i < sorted.depthStart[depth + 1]; ++i) {
            const OctNode* n = sorted.nodes[std::size_t(i)];
            sorted.nodes[std::size_t(i)]->data.value
                = float(std::cos(0.7 * n->position(0)) * std::sin(0.4 * n->position(1) + 0.2 * n->position(2)));
        }
        if (divide == 0)
            tree.solveDepth(depth, sorted);
        else
            tree.solveDepthDivided(depth, divide, sorted);
        std::vector<double> values;
        for (int i = sorted.depthStart[depth]; i < sorted.depthStart[depth + 1]; ++i)
            values.push_back(sorted.nodes[std::size_t(i)]->data.value);
        return values;
    };
    const std::vector<double> whole = solve(0);
    EXPECT_EQ(solve(depth), whole);
    double norm = 0;
    for (double v : whole)
        norm += v * v;
    ASSERT_GT(norm, 0);
    for (int divide : {1, 2}) {
        const std::vector<double> divided = solve(divide);
        ASSERT_EQ(divided.size(), whole.size());
        double diff = 0;
        for (std::size_t i = 0; i < whole.size(); ++i)
            diff += (divided[i] - whole[i]) * (divided[i] - whole[i]);
        // Each block is solved with the unknowns outside it held, so the
        // result is near the whole solve, not equal to it (0.13 and 0.16 in
        // relative norm here; no solve at all would be 1).
        EXPECT_LT(std::sqrt(diff / norm), 0.25) << divide;
    }
}

// A point splats its normal over its node and the 26 around it with the
// quadratic B-spline of its offset from the node's centre, in cell widths:
// 0.75 - t^2 in the middle, (0.5 -+ t)^2 / 2 on either side.
TEST(poissonOctree, splattingWeighsTheNeighboursByTheQuadraticBSpline)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.neighbourCache.setDepth(3);
    tree.normals = std::make_unique<std::vector<point3<float>>>();
    OctNode* m = nodeAt(tree.root, 3, 3, 3, 3);
    point3<float> centre;
    float w = 0;
    m->cellCenterAndWidth(centre, w);
    // A quarter width towards +x, on the centre in y and z.
    tree.splatNormalAtNode(m, centre + point3<float>(0.25f * w, 0, 0), point3<float>(1, 0, 0));
    const double x[3] = {0.5 * 0.25 * 0.25, 0.75 - 0.25 * 0.25, 0.5 * 0.75 * 0.75}, yz[3] = {0.125, 0.75, 0.125};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                const OctNode* n = nodeAt(tree.root, 3, 2 + i, 2 + j, 2 + k);
                ASSERT_GE(n->data.index, 0);
                const point3<float>& got = (*tree.normals)[std::size_t(n->data.index)];
                EXPECT_NEAR(got.x, x[i] * yz[j] * yz[k], 1e-6) << i << j << k;
                EXPECT_EQ(got.y, 0.0f);
            }
}

TEST(poissonIsoValue, valuesAtNeighbourCentres)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(1, 0);
    tree.evaluationCache.setDepth(3);
    OctNode* m = nodeAt(tree.root, 3, 3, 3, 3);
    m->data.value = 1;
    m->data.weight = 2;
    EXPECT_NEAR(tree.valueAtCenter(m), 1.0f, 1e-6);
    EXPECT_NEAR(tree.valueAtCenter(nodeAt(tree.root, 3, 4, 3, 3)), 1.0f / 6, 1e-6);
    float iso = 0;
    ASSERT_TRUE(tree.computeIsoValue(iso));
    EXPECT_NEAR(iso, 1.0f, 1e-6);
    m->data.weight = 0;
    EXPECT_FALSE(tree.computeIsoValue(iso));

    Octree<1> hat;
    completeTree(hat, 3);
    hat.functionData.computeValueTables(1, 0);
    hat.evaluationCache.setDepth(3);
    nodeAt(hat.root, 3, 3, 3, 3)->data.value = 1;
    EXPECT_NEAR(hat.valueAtCenter(nodeAt(hat.root, 3, 3, 3, 3)), 1.0f, 1e-6);
    EXPECT_EQ(hat.valueAtCenter(nodeAt(hat.root, 3, 4, 3, 3)), 0.0f);
    int s[3] = {7, 7, 7}; // the centre of (3, 3, 3) at depth 3
    EXPECT_NEAR(hat.valueAtPoint(s), 1.0f, 1e-6);
}

namespace {

// Calls f(d, x, y, z) for every node of a complete tree of depth 3.
template <class F> void forEveryNodeToDepth3(F f)
{
    for (int d = 0; d <= 3; ++d)
        for (int x = 0; x < 1 << d; ++x)
            for (int y = 0; y < 1 << d; ++y)
                for (int z = 0; z < 1 << d; ++z)
                    f(d, x, y, z);
}

} // namespace

// A corner's value and gradient, gathered from the blocks of neighbours
// along the node's chain of ancestors, equal the sum over every node of the
// tree of its coefficient times its function: per axis the quadratic
// B-spline B(t) = 3/4 - t^2 (|t| <= 1/2), (3/2 - |t|)^2 / 2 (|t| <= 3/2),
// divided by B(0), with t in cell widths from the node's centre.
TEST(poissonIsoValue, cornerValueAndGradientAgreeWithTheSumOverEveryNode)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(3, 0);
    tree.evaluationCache.setDepth(3);
    auto coefficient = [](int d, int x, int y, int z) { return std::sin(0.37 * (1 + d + 3 * x + 5 * y + 7 * z)); };
    forEveryNodeToDepth3([&](int d, int x, int y, int z) {
        nodeAt(tree.root, d, x, y, z)->data.value = float(coefficient(d, x, y, z));
    });
    auto b = [](double t) { return quadraticBSpline(t) / 0.75; };
    auto db = [](double t) {
        const double a = std::fabs(t);
        return (a <= 0.5 ? -2 * t : a <= 1.5 ? -(1.5 - a) * (t < 0 ? -1 : 1) : 0.0) / 0.75;
    };
    OctNode* leaf = nodeAt(tree.root, 3, 3, 2, 4);
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {(3 + (c & 1)) / 8.0, (2 + (c >> 1 & 1)) / 8.0, (4 + (c >> 2 & 1)) / 8.0};
        double expectedValue = 0, expected[3] = {0, 0, 0};
        forEveryNodeToDepth3([&](int d, int x, int y, int z) {
            const double w = 1.0 / (1 << d);
            const double t[3] = {p[0] / w - x - 0.5, p[1] / w - y - 0.5, p[2] / w - z - 0.5};
            const double k = coefficient(d, x, y, z);
            expectedValue += k * b(t[0]) * b(t[1]) * b(t[2]);
            expected[0] += k * db(t[0]) / w * b(t[1]) * b(t[2]);
            expected[1] += k * b(t[0]) * db(t[1]) / w * b(t[2]);
            expected[2] += k * b(t[0]) * b(t[1]) * db(t[2]) / w;
        });
        float value = 0, gradient[3], pointValue = 0, pointGradient[3];
        tree.cornerValueAndGradient(leaf, c, value, gradient);
        const int s[3] = {2 * (3 + (c & 1)), 2 * (2 + (c >> 1 & 1)), 2 * (4 + (c >> 2 & 1))};
        tree.valueAndGradientAtPoint(s, pointValue, pointGradient);
        EXPECT_NEAR(value, expectedValue, 1e-5) << c;
        EXPECT_NEAR(pointValue, expectedValue, 1e-5) << c;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(gradient[a], expected[a], 1e-3 * (1 + std::fabs(expected[a]))) << c << " " << a;
            EXPECT_NEAR(pointGradient[a], expected[a], 1e-3 * (1 + std::fabs(expected[a]))) << c << " " << a;
        }
    }
}

// Marking the cubes for an extraction in blocks of depth 3: a leaf next to
// a finer one with a crossing on their shared face is split, and each of
// its children's corners, the leaf's own and the new ones at its centre,
// face centres and edge middles, is marked below the iso value exactly
// where the function is, as summed at the corner's own point.
TEST(poissonIsoValue, aLeafSplitBesideAFinerOneMarksEveryNewCornerByItsValue)
{
    Octree<2> tree;
    tree.initFunctionData(bSplineBase<2>(), 4, 0, 1.0f / 16);
    for (OctNode* n = &tree.root; n; n = OctNode::preorderNext(&tree.root, n))
        if (n->depth() < 3)
            n->initChildren();
    tree.functionData.computeValueTables(3, 0);
    tree.evaluationCache.setDepth(4);
    int i = 0;
    for (OctNode* n = &tree.root; n; n = OctNode::preorderNext(&tree.root, n))
        n->data.value = float(std::sin(0.37 * ++i));
    // The leaf (3, 2, 4) of depth 3 covers [6, 8] x [4, 6] x [8, 10] on the
    // lattice of depth 4, whose points the evaluation counts in halves; its
    // low x neighbour (2, 2, 4) is split.
    OctNode* leaf = nodeAt(tree.root, 3, 3, 2, 4);
    OctNode* finer = nodeAt(tree.root, 3, 2, 2, 4);
    finer->initChildren();
    auto valueAt = [&](int x, int y, int z) {
        const int s[3] = {2 * x, 2 * y, 2 * z};
        return tree.valueAtPoint(s);
    };
    // Iso values halfway between the shared face's centre and each of its
    // edge middles, where the finer leaves have a crossing, and the leaf's
    // centre.
    const float centre = valueAt(6, 5, 9);
    const float middles[5]
        = {valueAt(6, 4, 9), valueAt(6, 6, 9), valueAt(6, 5, 8), valueAt(6, 5, 10), valueAt(7, 5, 9)};
    for (const float middle : middles) {
        ASSERT_NE(middle, centre);
        const float iso = 0.5f * (centre + middle);
        SCOPED_TRACE(iso);
        for (OctNode* n = &tree.root; n; n = OctNode::preorderNext(&tree.root, n))
            if (n->depth() == 3 && n != finer)
                n->deleteChildren();
        tree.computeCubeIndices(iso, 3);
        ASSERT_NE(leaf->children, nullptr);
        for (int child = 0; child < 8; ++child)
            for (int c = 0; c < 8; ++c) {
                const int x = 6 + (child & 1) + (c & 1), y = 4 + (child >> 1 & 1) + (c >> 1 & 1),
                          z = 8 + (child >> 2 & 1) + (c >> 2 & 1);
                EXPECT_EQ((leaf->children[child].data.index >> mcCornerOrder[c]) & 1, valueAt(x, y, z) < iso ? 1 : 0)
                    << "child " << child << " corner " << c;
            }
    }
}

// One coefficient of the quadratic B-spline: the function is the product
// of B(t) = 3/4 - t^2 (|t| <= 1/2), (3/2 - |t|)^2 / 2 (|t| <= 3/2) along the
// axes, t in cell widths from the node's centre. At 0.15 of its peak (the
// node's corners reach (1/2 / 3/4)^3 = 0.296 of it, its neighbours' outer
// corners 0) the whole-tree extraction puts a vertex on every cell edge
// whose ends lie on either side of that level, and nowhere else.
TEST(poissonIsoValue, extractedVerticesLieOnTheEdgesThatCrossTheLevel)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(1, 0);
    tree.evaluationCache.setDepth(3);
    OctNode* node = nodeAt(tree.root, 3, 3, 3, 3);
    node->data.value = 1;
    // In cell widths: the node covers [3, 4]^3.
    auto f = [](double x, double y, double z) {
        return quadraticBSpline(x - 3.5) * quadraticBSpline(y - 3.5) * quadraticBSpline(z - 3.5) / (0.75 * 0.75 * 0.75);
    };
    const double level = 0.15;
    CoredVectorMeshData mesh;
    tree.extractIsoSurface(float(level) * tree.valueAtCenter(node), mesh, true);
    // The edges from the node's 8 corners outwards along each axis: 24.
    ASSERT_EQ(mesh.coreVertices.size(), 24u);
    for (const point3<float>& v : mesh.coreVertices) {
        const double p[3] = {v.x * 8.0, v.y * 8.0, v.z * 8.0};
        int along = -1;
        for (int a = 0; a < 3; ++a)
            if (std::fabs(p[a] - std::round(p[a])) > 1e-5)
                along = a;
        ASSERT_GE(along, 0) << p[0] << " " << p[1] << " " << p[2];
        double lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
        lo[along] = std::floor(p[along]);
        hi[along] = std::ceil(p[along]);
        EXPECT_LT((f(lo[0], lo[1], lo[2]) - level) * (f(hi[0], hi[1], hi[2]) - level), 0)
            << p[0] << " " << p[1] << " " << p[2];
    }
}

namespace {

// One coefficient 1 on the depth-3 node (3, 3, 3) of a Degree 1 tree: the
// function is the product of hats 1 - |t| along the axes, t in cell widths
// from the node's centre; p in cell widths from the cube's low corner.
double hatOfNode333(const double p[3])
{
    double v = 1;
    for (int a = 0; a < 3; ++a)
        v *= std::max(0.0, 1 - std::fabs(p[a] - 3.5));
    return v;
}

} // namespace

// The corners of the node's own cell lie half a width from its centre on
// every axis, at exactly 1/8: at that level they count as outside, and a
// cube is marked only at the corners strictly below it.
TEST(poissonIsoValue, aCornerExactlyAtTheLevelCountsAsOutside)
{
    Octree<1> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(1, 0);
    tree.evaluationCache.setDepth(3);
    OctNode* node = nodeAt(tree.root, 3, 3, 3, 3);
    node->data.value = 1;
    const float level = 0.125f;
    ASSERT_EQ(tree.cornerValue(node, 7), level);
    tree.computeCubeIndices(level, 0);
    EXPECT_EQ(node->data.index, 0);
    for (int x = 2; x <= 4; ++x)
        for (int y = 2; y <= 4; ++y)
            for (int z = 2; z <= 4; ++z) {
                int expected = 0;
                for (int c = 0; c < 8; ++c) {
                    const double p[3] = {double(x + (c & 1)), double(y + (c >> 1 & 1)), double(z + (c >> 2 & 1))};
                    if (hatOfNode333(p) < level)
                        expected |= 1 << mcCornerOrder[c];
                }
                EXPECT_EQ(nodeAt(tree.root, 3, x, y, z)->data.index, expected) << x << y << z;
            }
}

// Without the non-linear fit a vertex divides its edge in the ratio of the
// level's distances from the two corner values.
TEST(poissonIsoValue, withoutTheFitVerticesInterpolateTheCornerValues)
{
    Octree<1> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(1, 0);
    tree.evaluationCache.setDepth(3);
    nodeAt(tree.root, 3, 3, 3, 3)->data.value = 1;
    const double level = 0.05;
    CoredVectorMeshData mesh;
    tree.extractIsoSurface(float(level), mesh, false);
    ASSERT_FALSE(mesh.coreVertices.empty());
    for (const point3<float>& v : mesh.coreVertices) {
        const double p[3] = {v.x * 8.0, v.y * 8.0, v.z * 8.0};
        int along = -1;
        for (int a = 0; a < 3; ++a)
            if (std::fabs(p[a] - std::round(p[a])) > 1e-5)
                along = a;
        ASSERT_GE(along, 0) << p[0] << " " << p[1] << " " << p[2];
        double lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
        for (int a = 0; a < 3; ++a)
            lo[a] = hi[a] = std::round(p[a]);
        lo[along] = std::floor(p[along]);
        hi[along] = std::ceil(p[along]);
        const double f0 = hatOfNode333(lo), f1 = hatOfNode333(hi);
        EXPECT_NEAR(p[along], lo[along] + (f0 - level) / (f0 - f1), 1e-5) << p[0] << " " << p[1] << " " << p[2];
    }
}

// The splatting depth from the density a about the point (its neighbours'
// densities weighed by the quadratic B-spline, which sum to 1 inside the
// cube): with a at or above samplesPerNode + 1 it lies log4(a / target)
// below the density node; below the target the search climbs to a parent
// and interpolates between the two densities' logarithms.
TEST(poissonOctree, splatDepthFollowsTheDensityAboutThePoint)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.neighbourCache.setDepth(3);
    OctNode* node = nodeAt(tree.root, 2, 1, 1, 1);
    point3<float> p;
    float w = 0;
    node->cellCenterAndWidth(p, w);
    auto setDensities = [&](float atDepth1, float atDepth2) {
        for (OctNode* n = &tree.root; n; n = OctNode::preorderNext(&tree.root, n))
            n->data.weight = n->depth() == 1 ? atDepth1 : n->depth() == 2 ? atDepth2 : 0;
    };
    const struct {
        float density1, density2, samplesPerNode;
        double depth;
    } rows[] = {
        {0, 32, 1, 2 + 2},            // 16 times the target: two levels deeper
        {0, 2, 1, 2},                 // the target itself: the node's own depth
        {0, 6 * 4 * 4 * 4, 5, 2 + 3}, // target 6
        {0, 96, 2, 2 + std::log(32.0) / std::log(4.0)},
    };
    for (const auto& r : rows) {
        setDensities(r.density1, r.density2);
        float depth = 0, alpha = 0;
        tree.chooseSplatDepth(node, p, r.samplesPerNode, depth, alpha);
        EXPECT_NEAR(depth, r.depth, 1e-5) << r.density2;
        EXPECT_NEAR(alpha, std::pow(4.0, -r.depth), 1e-6 * std::pow(4.0, -r.depth)) << r.density2;
    }
    // Density 1 at depth 2, below the target 2: the parent (0, 0, 0) of
    // depth 1 sees only its neighbours inside the cube. On each axis the
    // point lies a quarter width above that parent's centre: the lower
    // neighbour, outside the cube, would weigh (1.5 - 1.25)^2 / 2.
    setDensities(8, 1);
    const double inside = 1 - 0.5 * 0.25 * 0.25;
    const double parent = 8 * inside * inside * inside;
    float depth = 0, alpha = 0;
    tree.chooseSplatDepth(node, p, 1, depth, alpha);
    EXPECT_NEAR(depth, 1 + std::log(parent / 2) / std::log(parent / 1), 1e-5);
}

// A point whose density puts its splatting depth at 2.3 splats into the
// depth-3 node holding it with 0.3 of its weight and into that node's parent
// with 0.7, each scaled by 4^-2.3 and by 1 / width^3 of its depth.
TEST(poissonOctree, aFractionalSplatDepthSharesTheNormalBetweenTwoDepths)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.neighbourCache.setDepth(3);
    tree.normals = std::make_unique<std::vector<point3<float>>>();
    const float density = float(2 * std::pow(4.0, 0.3));
    for (OctNode* n = &tree.root; n; n = OctNode::preorderNext(&tree.root, n))
        n->data.weight = n->depth() == 2 ? density : 0;
    OctNode* fine = nodeAt(tree.root, 3, 3, 3, 3);
    OctNode* coarse = nodeAt(tree.root, 2, 1, 1, 1);
    point3<float> p;
    float w = 0;
    fine->cellCenterAndWidth(p, w);
    tree.NonLinearSplatOrientedPoint(p, point3<float>(1, 0, 0), 2, 1, 1, 3);
    const double t = 2 + std::log(double(density) / 2) / std::log(4.0), alpha = std::pow(4.0, -t);
    const double dx = t - 2;
    ASSERT_NEAR(dx, 0.3, 1e-6);
    // At the fine node's centre its own weight is 0.75 per axis; the
    // coarse node's centre lies a quarter of its width below the point.
    const double fineWeight = 0.75 * 0.75 * 0.75, coarseWeight = std::pow(0.75 - 0.25 * 0.25, 3);
    ASSERT_GE(fine->data.index, 0);
    ASSERT_GE(coarse->data.index, 0);
    const double expectedFine = fineWeight * alpha * 512 * dx, expectedCoarse = coarseWeight * alpha * 64 * (1 - dx);
    EXPECT_NEAR((*tree.normals)[std::size_t(fine->data.index)].x, expectedFine, 1e-5 * expectedFine);
    EXPECT_NEAR((*tree.normals)[std::size_t(coarse->data.index)].x, expectedCoarse, 1e-5 * expectedCoarse);
}

// With samplesPerNode 0 every normal is splatted at the maximum depth,
// weighed by the inverse of the sample density about it at the density
// depth, a local measure: samples at the cube's far end, beyond the reach of
// its density node, leave what the point splats as it was.
TEST(poissonOctree, withoutAdaptiveDepthsANormalIsWeighedByTheDensityAboutIt)
{
    // The box [0, 8]^3 makes the cube [-1, 9]^3: the point (0, 0, 0) lies at
    // 0.1, in cell 0 of depth 3 and cell 1 of depth 4; (8, 8, 8) and
    // (7.5, 8, 8) lie at 0.9 and 0.85, in cells 7 and 6 of depth 3.
    const auto splatted = [](bool third) {
        VYR::MESH::POSTPROCESSING::triMesh m;
        m.addVertex(0, 0, 0);
        m.addVertex(8, 8, 8);
        if (third)
            m.addVertex(7.5f, 8, 8);
        m.getVertexNormalVector().assign(m.vn(), point3<float>(1, 0, 0));
        Octree<2> tree;
        tree.initFunctionData(bSplineBase<2>(), 4, 0, 1.0f / 16);
        point3<float> corner;
        float scale = 0;
        tree.buildFromMeshes({&m}, false, 4, 3, 0, 1.25f, corner, scale, true, false);
        const OctNode* n = nodeAt(tree.root, 4, 1, 1, 1);
        EXPECT_GE(n->data.index, 0);
        return n->data.index >= 0 ? (*tree.normals)[std::size_t(n->data.index)] : point3<float>();
    };
    const point3<float> two = splatted(false), three = splatted(true);
    EXPECT_GT(two.x, 0.0f);
    EXPECT_EQ(two, three);
}

// At the centre of a node with children the function also gathers the
// descendants that touch that centre, one chain per child down to the
// leaves: the sum equals the one over every node of the tree.
TEST(poissonIsoValue, valueAtTheCentreOfAParentGathersItsDescendants)
{
    Octree<2> tree;
    completeTree(tree, 3);
    tree.functionData.computeValueTables(1, 0);
    tree.evaluationCache.setDepth(3);
    auto coefficient = [](int d, int x, int y, int z) { return std::cos(0.41 * (2 + d + 5 * x + 3 * y + 11 * z)); };
    forEveryNodeToDepth3([&](int d, int x, int y, int z) {
        nodeAt(tree.root, d, x, y, z)->data.value = float(coefficient(d, x, y, z));
    });
    const struct {
        int d, x, y, z;
    } centres[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {2, 1, 2, 3}};
    for (const auto& c : centres) {
        const double w = 1.0 / (1 << c.d), p[3] = {(c.x + 0.5) * w, (c.y + 0.5) * w, (c.z + 0.5) * w};
        double expected = 0;
        forEveryNodeToDepth3([&](int d, int x, int y, int z) {
            const double cw = 1 << d;
            expected += coefficient(d, x, y, z) * quadraticBSpline(p[0] * cw - x - 0.5)
                * quadraticBSpline(p[1] * cw - y - 0.5) * quadraticBSpline(p[2] * cw - z - 0.5) / (0.75 * 0.75 * 0.75);
        });
        EXPECT_NEAR(tree.valueAtCenter(nodeAt(tree.root, c.d, c.x, c.y, c.z)), expected, 1e-5) << c.d;
    }
}

namespace {

// Creates the nodes down to depth d at integer position (x, y, z), with all
// their siblings, and returns the node.
OctNode* pathTo(OctNode& root, int d, int x, int y, int z)
{
    OctNode* n = &root;
    for (int level = d - 1; level >= 0; --level) {
        if (!n->children)
            n->initChildren();
        n = &n->children[((x >> level) & 1) | ((y >> level) & 1) << 1 | ((z >> level) & 1) << 2];
    }
    return n;
}

int nodesOfDepth(OctNode& root, int d)
{
    int count = 0;
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n))
        count += n->depth() == d;
    return count;
}

} // namespace

// Pruning keeps every branch down to a normal, however deep, and removes the
// branches whose only normal is too short to count.
TEST(poissonOctree, pruningKeepsTheBranchesDownToANormal)
{
    Octree<2> tree;
    tree.initFunctionData(bSplineBase<2>(), 4, 0, 1.0f / 16);
    tree.normals = std::make_unique<std::vector<point3<float>>>();
    OctNode* deep = pathTo(tree.root, 4, 3, 12, 6);
    OctNode* faint = pathTo(tree.root, 2, 3, 1, 0);
    deep->data.index = 0;
    faint->data.index = 1;
    *tree.normals = {{0, 0.5f, 0}, {0, 0, 1e-7f}};
    pathTo(tree.root, 3, 7, 0, 7); // no normal at all
    tree.pruneEmptyBranches();
    // Only the chain of siblings down to the deep normal stays.
    for (int d = 1; d <= 4; ++d)
        EXPECT_EQ(nodesOfDepth(tree.root, d), 8) << d;
    EXPECT_EQ(nodeAt(tree.root, 4, 3, 12, 6), deep);
}

// Refinement around a normal of depth 4 with refine 2 gives children to
// every node shallower than depth 2 whose cube overlaps the normal's cube
// widened to 2 width = 6 of its cells: every depth-2 cell within reach then
// exists, and nothing deeper is made.
TEST(poissonOctree, refiningAroundANormalStopsAtItsDepthLessRefine)
{
    Octree<2> tree;
    tree.initFunctionData(bSplineBase<2>(), 4, 0, 1.0f / 16);
    tree.normals = std::make_unique<std::vector<point3<float>>>();
    const int p[3] = {5, 9, 2};
    OctNode* source = pathTo(tree.root, 4, p[0], p[1], p[2]);
    source->data.index = 0;
    *tree.normals = {{1, 0, 0}};
    tree.refineAroundNormals(2);
    EXPECT_EQ(nodesOfDepth(tree.root, 3), 8);
    EXPECT_EQ(nodesOfDepth(tree.root, 4), 8);
    int reached = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z) {
                const int q[3] = {x, y, z};
                bool overlaps = true;
                for (int a = 0; a < 3; ++a)
                    overlaps = overlaps && std::fabs((q[a] + 0.5) / 4 - (p[a] + 0.5) / 16) < 3.0 / 16 + 0.5 / 4;
                if (!overlaps)
                    continue;
                ++reached;
                const OctNode* n = &tree.root;
                for (int level = 1; level >= 0 && n; --level)
                    n = n->children
                        ? &n->children[((x >> level) & 1) | ((y >> level) & 1) << 1 | ((z >> level) & 1) << 2]
                        : nullptr;
                EXPECT_NE(n, nullptr) << x << y << z;
            }
    EXPECT_GT(reached, 8);
}

// The search at a fixed depth visits, below node2, exactly the nodes of that
// depth whose centres lie strictly closer to node1's than the sum of the two
// scaled half sizes on every axis (integer units of 1/16 for D = 3).
TEST(poissonOctree, fixedDepthSearchVisitsTheOverlappingNodesOfItsDepth)
{
    OctNode root;
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n))
        if (n->depth() < 3)
            n->initChildren();
    const int D = 3;
    auto centre = [&](const OctNode* n, int a) { return (2 * n->position(a) + 1) << (D - n->depth()); };
    auto half = [&](const OctNode* n, int w) { return w * (1 << (D + 1 - n->depth())) / 2; };
    auto inside = [](const OctNode* n, const OctNode* top) {
        for (; n; n = n->parent)
            if (n == top)
                return true;
        return false;
    };
    const struct {
        OctNode *node1, *node2;
        int w1, w2, d;
        int expected; // -1: count by brute force
    } rows[] = {
        {nodeAt(root, 3, 2, 5, 1), &root, 1, 3, 3, -1},
        {nodeAt(root, 2, 1, 2, 3), nodeAt(root, 1, 0, 1, 1), 1, 3, 2, -1},
        {nodeAt(root, 3, 7, 0, 4), nodeAt(root, 1, 1, 0, 1), 3, 1, 3, -1},
        // Side by side: centres exactly the sum of the half sizes apart.
        {nodeAt(root, 1, 0, 0, 0), nodeAt(root, 1, 1, 0, 0), 1, 1, 1, 0},
        {nodeAt(root, 1, 0, 0, 0), nodeAt(root, 1, 1, 0, 0), 3, 1, 1, 1},
        // A depth above node2's: nothing.
        {nodeAt(root, 2, 1, 1, 1), nodeAt(root, 2, 1, 1, 1), 1, 1, 1, 0},
    };
    for (const auto& r : rows) {
        std::set<const OctNode*> visited;
        auto collect = [&](OctNode* n) { visited.insert(n); };
        processAdjacentNodesAtDepth(D, r.node1, r.w1, r.node2, r.w2, r.d, collect, true);
        std::set<const OctNode*> expected;
        for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n)) {
            if (n->depth() != r.d || !inside(n, r.node2))
                continue;
            bool near = true;
            for (int a = 0; a < 3; ++a)
                near = near && std::abs(centre(n, a) - centre(r.node1, a)) < half(r.node1, r.w1) + half(n, r.w2);
            if (near)
                expected.insert(n);
        }
        if (r.expected >= 0) {
            EXPECT_EQ(int(expected.size()), r.expected);
        }
        EXPECT_EQ(visited, expected) << r.d << " " << r.w1 << " " << r.w2;
    }
}

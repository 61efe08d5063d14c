// The B-spline functions of the Poisson reconstruction: the base function of
// the Degree, its copy for every 1-D node index up to the maximum depth, and
// tables of their inner products and sampled values, so that splatting, the
// Laplacian system and the extraction read tables instead of integrating.
//
// 1-D index i names the cell of depth d = floor(log2(i + 1)) at position
// o = i + 1 - 2^d; width 1/2^d, centre (o + 0.5)/2^d. These are the octree
// nodes' stored offsets.
#pragma once

#include "engine/registration/poisson/polynomial.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

// Index of the pair (a, b) in a packed symmetric table.
inline long long packedIndex(int a, int b)
{
    // The larger index picks the row of a lower triangle, so both orders reach one entry: (3, 1)
    // and (1, 3) give 3 * 4 / 2 + 1 = 7. The 64-bit type keeps hi * (hi + 1) from overflowing int.
    const long long hi = a > b ? a : b, lo = a > b ? b : a;
    return hi * (hi + 1) / 2 + lo;
}

// The centred uniform B-spline of the Degree on [-(Degree+1)/2, (Degree+1)/2],
// before normalisation.
template <int Degree> PiecewisePolynomial<Degree> bSplineBase()
{
    // Each recursion step averages the spline one degree lower over a box of half-width 0.5, which
    // adds one degree and widens the support by 0.5 on each side.
    if constexpr (Degree == 0) {
        return boxFunction(0.5);
    } else {
        return bSplineBase<Degree - 1>().boxAverage(0.5);
    }
}

// setUp comes first: the compute calls read the functions and counts it leaves, and it does not
// touch tables filled earlier. The inner products pass through float, so a wider Real gains no
// precision in those tables.
template <int Degree, class Real> class FunctionData {
public:
    // Bits to be combined with |. INNER_D2 stands for the product of two first derivatives, not
    // for a second derivative.
    enum INNER_FLAG : int { INNER_PLAIN = 1, INNER_D = 2, INNER_D2 = 4 };
    enum VALUE_FLAG : int { VALUE = 1, VALUE_D = 2 };

    FunctionData() = default;
    FunctionData(const FunctionData&) = delete;
    FunctionData& operator=(const FunctionData&) = delete;
    virtual ~FunctionData() { functionCount = 0; }

    void setUp(int maxDepth, const PiecewisePolynomial<Degree>& function, int normalization, int storeRatios);

    virtual void computeInnerProductTables(int flags);
    virtual void releaseInnerProductTables(int flags);
    virtual void computeValueTables(int flags, double valueSmooth, double normalSmooth);
    virtual void computeValueTables(int flags, double smooth) { computeValueTables(flags, smooth, smooth); }
    virtual void releaseValueTables();

    float innerProduct(double c1, double w1, double c2, double w2) const;
    float innerProductD(double c1, double w1, double c2, double w2) const;
    float innerProductD2(double c1, double w1, double c2, double w2) const;

    static void centerAndWidth(int index, double& centre, double& width);

    int storeRatios = 1;
    int normalization = 0;
    int maxDepth = 0;
    int functionCount = 0;
    int sampleCount = 0;
    std::vector<Real> innerTable, innerDTable, innerD2Table;
    std::vector<Real> valueTable, dValueTable;
    PiecewisePolynomial<Degree> base;
    PiecewisePolynomial<(Degree > 0 ? Degree - 1 : 0)> baseDerivative;
    std::vector<PiecewisePolynomial<Degree + 1>> indexFunctions;

private:
    static void allocate(std::vector<Real>& table, long long count);
};

template <int Degree, class Real>
void FunctionData<Degree, Real>::centerAndWidth(int index, double& centre, double& width)
{
    int depth = 0;
    // Stops at the first depth whose last index, 2^(depth + 1) - 2, reaches index. Index 4 passes
    // the bounds 1 and 3 and stops at 7 with depth 2, so o = 1, width = 0.25 and centre = 0.375.
    while ((2 << depth) - 1 <= index)
        ++depth;
    const int o = index + 1 - (1 << depth);
    width = 1.0 / (1 << depth);
    centre = width * (o + 0.5);
}

template <int Degree, class Real> void FunctionData<Degree, Real>::allocate(std::vector<Real>& table, long long count)
{
    // Table sizes beyond 2^30 entries cannot be meant: refuse them here
    // rather than asking the allocator.
    if (count < 0 || count >= (1LL << 30))
        throw std::bad_alloc();
    table.assign(std::size_t(count), Real(0));
}

template <int Degree, class Real>
void FunctionData<Degree, Real>::setUp(int depth, const PiecewisePolynomial<Degree>& function, int norm, int ratios)
{
    storeRatios = ratios;
    normalization = norm;
    maxDepth = depth;
    // For depth 2 the levels hold 1 + 2 + 4 = 7 cells, and the 9 samples lie 1/8 apart, on both
    // the borders and the centres of the finest cells.
    functionCount = (1 << (depth + 1)) - 1;
    sampleCount = (1 << (depth + 1)) + 1;
    indexFunctions.assign(std::size_t(functionCount), {});

    const double first = function.pieces.front().start;
    const double last = function.pieces.back().start;
    if (normalization == 1)
        base = function.dividedBy(function.integral(first, last));
    else if (normalization == 2)
        base = function.dividedBy(std::sqrt((function * function).integral(first, last)));
    else
        base = function.dividedBy(function(0));
    baseDerivative = base.derivative();

    for (int i = 0; i < functionCount; ++i) {
        double c, w;
        centerAndWidth(i, c, w);
        // raise leaves room for the extra degree that box averaging adds in computeValueTables.
        // Dividing by w or sqrt(w) below undoes what stretching does to the integral or the square
        // integral, so each copy keeps the base's norm.
        PiecewisePolynomial<Degree + 1> f = base.scale(w).shift(c).raise();
        if (normalization == 1)
            f = f.dividedBy(w);
        else if (normalization == 2)
            f = f.dividedBy(std::sqrt(w));
        indexFunctions[std::size_t(i)] = f;
    }
}

template <int Degree, class Real>
float FunctionData<Degree, Real>::innerProduct(double c1, double w1, double c2, double w2) const
{
    const double r = std::fabs(base.pieces.front().start);
    // Substituting x = c1 + w1 t turns the first function into the base itself and leaves a factor
    // w1 outside. With c1 = 0.5, w1 = 1, c2 = 0.25 and w2 = 0.5, the second is the base scaled by
    // 0.5 and shifted by -0.25. The limits of 2r cover the whole support of the first, outside
    // which the product is 0.
    const PiecewisePolynomial<Degree> g = base.scale(w2 / w1).shift((c2 - c1) / w1);
    double v = w1 * (base * g).integral(-2 * r, 2 * r);
    if (normalization == 1)
        v /= w1 * w2;
    else if (normalization == 2)
        v /= std::sqrt(w1 * w2);
    return float(v);
}

template <int Degree, class Real>
float FunctionData<Degree, Real>::innerProductD(double c1, double w1, double c2, double w2) const
{
    const double r = std::fabs(base.pieces.front().start);
    const PiecewisePolynomial<Degree> g = base.scale(w2 / w1).shift((c2 - c1) / w1);
    // The derivative falls on the first function, and its factor 1 / w1 cancels the w1 of the
    // substitution. Swapping the two functions flips the sign when the spline is continuous.
    double v = (baseDerivative * g).integral(-2 * r, 2 * r);
    if (normalization == 1)
        v /= w1 * w2;
    else if (normalization == 2)
        v /= std::sqrt(w1 * w2);
    return float(v);
}

template <int Degree, class Real>
float FunctionData<Degree, Real>::innerProductD2(double c1, double w1, double c2, double w2) const
{
    const double r = std::fabs(base.pieces.front().start);
    const auto g = baseDerivative.scale(w2 / w1).shift((c2 - c1) / w1);
    // Two first derivatives bring 1 / (w1 w2) and the substitution brings w1, which leaves 1 / w2.
    double v = (baseDerivative * g).integral(-2 * r, 2 * r) / w2;
    if (normalization == 1)
        v /= w1 * w2;
    else if (normalization == 2)
        v /= std::sqrt(w1 * w2);
    return float(v);
}

template <int Degree, class Real> void FunctionData<Degree, Real>::releaseInnerProductTables(int flags)
{
    if (flags & INNER_PLAIN)
        std::vector<Real>().swap(innerTable);
    if (flags & INNER_D)
        std::vector<Real>().swap(innerDTable);
    if (flags & INNER_D2)
        std::vector<Real>().swap(innerD2Table);
}

template <int Degree, class Real> void FunctionData<Degree, Real>::computeInnerProductTables(int flags)
{
    // Only the tables named in flags are dropped and rebuilt; the others keep their contents.
    releaseInnerProductTables(flags);
    const long long size = (long long)functionCount * (functionCount + 1) / 2;
    if (flags & INNER_PLAIN)
        allocate(innerTable, size);
    if (flags & INNER_D)
        allocate(innerDTable, size);
    if (flags & INNER_D2)
        allocate(innerD2Table, size);

    const double t1 = base.pieces.front().start, t2 = base.pieces.back().start;
    // Pairs whose supports do not overlap are never integrated and read 0.
    for (int a = 0; a < functionCount; ++a) {
        double ca, wa;
        centerAndWidth(a, ca, wa);
        for (int b = 0; b <= a; ++b) {
            double cb, wb;
            centerAndWidth(b, cb, wb);
            const double startA = ca + wa * t1, endA = ca + wa * t2;
            const double startB = cb + wb * t1, endB = cb + wb * t2;
            // Supports that merely touch count as apart, since their product has no area.
            if (std::max(startA, startB) >= std::min(endA, endB))
                continue;
            const float dot = innerProduct(ca, wa, cb, wb);
            // The entry stays 0, which also keeps the ratios below from dividing by a vanishing
            // product.
            if (std::fabs(dot) < 1e-15)
                continue;
            const std::size_t k = std::size_t(a) * (a + 1) / 2 + b;
            if (flags & INNER_PLAIN)
                innerTable[k] = dot;
            if (storeRatios) {
                // Negating moves the derivative from a to b by integration by parts, so this ratio
                // is for the derivative of b, the lower index; the branch without ratios stores
                // the product with the derivative of a.
                if (flags & INNER_D)
                    innerDTable[k] = -innerProductD(ca, wa, cb, wb) / dot;
                if (flags & INNER_D2)
                    innerD2Table[k] = innerProductD2(ca, wa, cb, wb) / dot;
            } else {
                if (flags & INNER_D)
                    innerDTable[k] = innerProductD(ca, wa, cb, wb);
                if (flags & INNER_D2)
                    innerD2Table[k] = innerProductD2(ca, wa, cb, wb);
            }
        }
    }
}

template <int Degree, class Real> void FunctionData<Degree, Real>::releaseValueTables()
{
    std::vector<Real>().swap(valueTable);
    std::vector<Real>().swap(dValueTable);
}

template <int Degree, class Real>
void FunctionData<Degree, Real>::computeValueTables(int flags, double valueSmooth, double normalSmooth)
{
    // Both tables go, even when flags names one, so a caller who wants both must ask for them in a
    // single call.
    releaseValueTables();
    const long long size = (long long)sampleCount * functionCount;
    if (flags & VALUE)
        allocate(valueTable, size);
    if (flags & VALUE_D)
        allocate(dValueTable, size);
    for (int i = 0; i < functionCount; ++i) {
        const auto& fi = indexFunctions[std::size_t(i)];
        // Averaging raises the degree by one and lower takes the spare one off again, back to the
        // type of f. A smoothing radius of 0 or less skips both.
        PiecewisePolynomial<Degree + 1> f = valueSmooth > 0 ? fi.boxAverage(valueSmooth).lower() : fi;
        PiecewisePolynomial<Degree> g
            = normalSmooth > 0 ? fi.derivative().boxAverage(normalSmooth).lower() : fi.derivative();
        for (int s = 0; s < sampleCount; ++s) {
            const double x = double(s) / (sampleCount - 1);
            // All functions at one sample lie side by side: with 7 functions, function 2 at sample
            // 3 is entry 3 * 7 + 2 = 23.
            const std::size_t k = std::size_t(s) * functionCount + i;
            if (flags & VALUE)
                valueTable[k] = Real(f(x));
            if (flags & VALUE_D)
                dValueTable[k] = Real(g(x));
        }
    }
}

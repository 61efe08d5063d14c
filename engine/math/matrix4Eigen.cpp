// The numerical members of matrix4: the cyclic Jacobi eigen-solver for
// symmetric 4x4 matrices, the rigid match of two point lists and the
// interpolation of rotation blocks.
//
// The Jacobi sweeps follow Press et al., Numerical Recipes, "jacobi"
// (threshold 0.2·sm/n² in the first sweeps, negligible elements dropped from
// the fifth sweep on). The rigid match is Horn's closed-form absolute
// orientation with unit quaternions (J. Opt. Soc. Am. A 4(4), 1987): the
// rotation is the eigenvector of the largest eigenvalue of the symmetric
// 4x4 matrix built from the cross-covariance.
#include <climits>
#include <type_traits>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"

namespace VYR::MATH {

namespace {

// The int instance runs the float steps in 32-bit integers. Its rotations
// do not shrink the off-diagonal elements (the constants 0.2 and 0.5 are 0
// there), so values can leave the int range; they wrap as the machine's
// integers do instead of overflowing into undefined behaviour.
class wrapInt {
public:
    int v;
    wrapInt(int value = 0) : v(value) { }
    friend wrapInt operator+(wrapInt a, wrapInt b) { return int(unsigned(a.v) + unsigned(b.v)); }
    friend wrapInt operator-(wrapInt a, wrapInt b) { return int(unsigned(a.v) - unsigned(b.v)); }
    friend wrapInt operator*(wrapInt a, wrapInt b) { return int(unsigned(a.v) * unsigned(b.v)); }
    // A zero divisor (reachable only through wrapped values) gives 0.
    friend wrapInt operator/(wrapInt a, wrapInt b)
    {
        if (b.v == 0)
            return 0;
        if (b.v == -1)
            return int(0u - unsigned(a.v));
        return a.v / b.v;
    }
    wrapInt operator-() const { return int(0u - unsigned(v)); }
    wrapInt& operator+=(wrapInt b) { return *this = *this + b; }
    wrapInt& operator-=(wrapInt b) { return *this = *this - b; }
    friend bool operator==(wrapInt a, wrapInt b) { return a.v == b.v; }
    friend bool operator<(wrapInt a, wrapInt b) { return a.v < b.v; }
    friend bool operator>(wrapInt a, wrapInt b) { return a.v > b.v; }
};

template <class T> using arithmetic = std::conditional_t<std::is_same_v<T, int>, wrapInt, T>;

template <class A> A absOf(A x) { return x < A(0) ? -x : x; }

// Square root in floating point, truncated for int.
template <class A> A rootOf(A x)
{
    if constexpr (std::is_same_v<A, wrapInt>)
        return mathBase<int>::sqrt(x.v);
    else
        return mathBase<A>::sqrt(x);
}

template <class T> T toStored(arithmetic<T> x)
{
    if constexpr (std::is_same_v<T, int>)
        return x.v;
    else
        return x;
}

template <class A> void rotatePair(A a[4][4], A s, A tau, int i, int j, int k, int l)
{
    const A g = a[i][j];
    const A h = a[k][l];
    a[i][j] = g - s * (h + g * tau);
    a[k][l] = h + s * (g - h * tau);
}

// Diagonalises the symmetric a (upper triangle read, destroyed); eigenvalue
// k ends in d[k], its eigenvector in column k of v.
template <class A> void runJacobi(A a[4][4], A d[4], A v[4][4], int& nrot)
{
    A b[4], z[4];
    for (int p = 0; p < 4; ++p) {
        for (int q = 0; q < 4; ++q)
            v[p][q] = A(p == q ? 1 : 0);
        b[p] = d[p] = a[p][p];
        z[p] = A(0);
    }
    nrot = 0;
    // 0.2 as the single-precision constant, in every instance.
    const A fifth = A(0.2f);
    const A half = A(0.5);
    for (int sweep = 0; sweep < 50; ++sweep) {
        A sm = A(0);
        for (int p = 0; p < 3; ++p)
            for (int q = p + 1; q < 4; ++q)
                sm += absOf(a[p][q]);
        if (sm == A(0))
            return;
        const A threshold = sweep < 4 ? fifth * sm / A(16) : A(0);
        for (int p = 0; p < 3; ++p) {
            for (int q = p + 1; q < 4; ++q) {
                const A g = A(100) * absOf(a[p][q]);
                if (sweep > 4 && absOf(d[p]) + g == absOf(d[p]) && absOf(d[q]) + g == absOf(d[q])) {
                    a[p][q] = A(0);
                } else if (absOf(a[p][q]) > threshold) {
                    A h = d[q] - d[p];
                    A t;
                    if (absOf(h) + g == absOf(h) && !(h == A(0))) {
                        t = a[p][q] / h;
                    } else {
                        const A theta = half * h / a[p][q];
                        t = A(1) / (absOf(theta) + rootOf(theta * theta + A(1)));
                        if (theta < A(0))
                            t = -t;
                    }
                    const A c = A(1) / rootOf(t * t + A(1));
                    const A s = t * c;
                    const A tau = s / (A(1) + c);
                    h = t * a[p][q];
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a[p][q] = A(0);
                    for (int r = 0; r < p; ++r)
                        rotatePair(a, s, tau, r, p, r, q);
                    for (int r = p + 1; r < q; ++r)
                        rotatePair(a, s, tau, p, r, r, q);
                    for (int r = q + 1; r < 4; ++r)
                        rotatePair(a, s, tau, p, r, q, r);
                    for (int r = 0; r < 4; ++r)
                        rotatePair(v, s, tau, r, p, r, q);
                    ++nrot;
                }
            }
        }
        for (int p = 0; p < 4; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = A(0);
        }
    }
}

} // namespace

template <class T> void matrix4<T>::jacobiRotate(matrix4& a, T s, T tau, int i, int j, int k, int l)
{
    using A = arithmetic<T>;
    const A g = a(i, j);
    const A h = a(k, l);
    a(i, j) = toStored<T>(g - A(s) * (h + g * A(tau)));
    a(k, l) = toStored<T>(h + A(s) * (g - h * A(tau)));
}

template <class T> void matrix4<T>::jacobi(matrix4& a, point4<T>& eigenvalues, matrix4& eigenvectors, int& rotations)
{
    using A = arithmetic<T>;
    A work[4][4], d[4], v[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            work[r][c] = a(r, c);
    runJacobi(work, d, v, rotations);
    // Only the elements above the diagonal change.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 4; ++c)
            a(r, c) = toStored<T>(work[r][c]);
    // Through the named members: indexing past x is not a valid pointer walk,
    // and the optimiser's vectorised store flags it.
    eigenvalues(toStored<T>(d[0]), toStored<T>(d[1]), toStored<T>(d[2]), toStored<T>(d[3]));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            eigenvectors(r, c) = toStored<T>(v[r][c]);
}

template <class T>
bool matrix4<T>::computeRigidMatchMatrix(matrix4& result, std::vector<point3<T>>& fixed, std::vector<point3<T>>& moving,
    quaternion<T>& rotation, point3<T>& translation) requires realNumber<T>
{
    // The moving list sets the number of pairs; without a pair there is no
    // transform, and a shorter fixed list would be read past its end.
    if (moving.empty() || fixed.size() < moving.size())
        return false;

    matrix3<T> sigma;
    point3<T> movingCentroid, fixedCentroid;
    sigma.setCrossCovariance(moving, fixed, movingCentroid, fixedCentroid);

    const T trace = sigma.getTrace();
    const point3<T> delta(sigma(1, 2) - sigma(2, 1), sigma(2, 0) - sigma(0, 2), sigma(0, 1) - sigma(1, 0));
    matrix4 n(true);
    n(0, 0) = trace;
    for (int k = 1; k < 4; ++k)
        n(0, k) = n(k, 0) = delta[k - 1];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            n(r + 1, c + 1) = sigma(r, c) + sigma(c, r) - (r == c ? trace : T(0));

    point4<T> eigenvalues;
    matrix4 eigenvectors;
    int count = 0;
    jacobi(n, eigenvalues, eigenvectors, count);
    // The best rotation is the unit eigenvector of the largest eigenvalue; a
    // tie keeps the lower index.
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (eigenvalues[k] > eigenvalues[best])
            best = k;
    const quaternion<T> q(eigenvectors(0, best), eigenvectors(1, best), eigenvectors(2, best), eigenvectors(3, best));

    matrix4 r;
    q.ToMatrix(r);
    const point3<T> t = fixedCentroid - movingCentroid * r;
    result = r * matrix4().setTranslate(t);
    rotation = q;
    translation = t;
    return true;
}

template <class T>
bool matrix4<T>::computeRigidMatchMatrix(
    matrix4& result, std::vector<point3<T>>& fixed, std::vector<point3<T>>& moving) requires realNumber<T>
{
    quaternion<T> rotation;
    point3<T> translation;
    return computeRigidMatchMatrix(result, fixed, moving, rotation, translation);
}

template <class T>
matrix3<T> matrix4<T>::interpolateRotationMatricex(const matrix4& a, const matrix4& b, float t) requires realNumber<T>
{
    quaternion<T> qa, qb;
    qa.fromRotationMatrix(a.toMatrix3()).normalize();
    qb.fromRotationMatrix(b.toMatrix3()).normalize();
    // q and -q are the same rotation: take the sign that gives the shorter arc.
    if (qa.dot(qb) < T(0))
        qb = -qb;
    quaternion<T> q;
    q.slerp(T(t), qa, qb).normalize();
    matrix3<T> result;
    q.toRotationMatrix(result);
    return result;
}

template void matrix4<int>::jacobiRotate(matrix4<int>&, int, int, int, int, int, int);
template void matrix4<int>::jacobi(matrix4<int>&, point4<int>&, matrix4<int>&, int&);
template void matrix4<float>::jacobiRotate(matrix4<float>&, float, float, int, int, int, int);
template void matrix4<float>::jacobi(matrix4<float>&, point4<float>&, matrix4<float>&, int&);
template bool matrix4<float>::computeRigidMatchMatrix(
    matrix4<float>&, std::vector<point3<float>>&, std::vector<point3<float>>&, quaternion<float>&, point3<float>&);
template bool matrix4<float>::computeRigidMatchMatrix(
    matrix4<float>&, std::vector<point3<float>>&, std::vector<point3<float>>&);
template matrix3<float> matrix4<float>::interpolateRotationMatricex(
    const matrix4<float>&, const matrix4<float>&, float);
template void matrix4<double>::jacobiRotate(matrix4<double>&, double, double, int, int, int, int);
template void matrix4<double>::jacobi(matrix4<double>&, point4<double>&, matrix4<double>&, int&);
template bool matrix4<double>::computeRigidMatchMatrix(
    matrix4<double>&, std::vector<point3<double>>&, std::vector<point3<double>>&, quaternion<double>&, point3<double>&);
template bool matrix4<double>::computeRigidMatchMatrix(
    matrix4<double>&, std::vector<point3<double>>&, std::vector<point3<double>>&);
template matrix3<double> matrix4<double>::interpolateRotationMatricex(
    const matrix4<double>&, const matrix4<double>&, float);

} // namespace VYR::MATH

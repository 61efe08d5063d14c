// The 3x3 decompositions of matrix3: the symmetric eigen-decomposition
// (Householder tridiagonalisation, then implicit QL with Wilkinson's shift),
// the singular value decomposition (Householder bidiagonalisation, then
// Golub-Kahan steps with closed forms for a split 2x2 block) and the QDU
// factorisation by Gram-Schmidt. All run in fixed storage with fixed
// iteration limits. References: Golub and Van Loan, Matrix Computations,
// sections 8.3 and 8.6; Eberly, "Eigensystems for 3x3 Symmetric Matrices".
#include "engine/math/matrix3.h"

#include <algorithm>
#include <limits>

namespace VYR::MATH {

namespace {

// Rotates columns c0 and c1 of m by (cos, sin): both new values from the old.
template <class T> void rotateColumns(matrix3<T>& m, int c0, int c1, T cos, T sin)
{
    for (int r = 0; r < 3; ++r) {
        const T a = m(r, c0);
        const T b = m(r, c1);
        m(r, c1) = sin * a + cos * b;
        m(r, c0) = cos * a - sin * b;
    }
}

// Rotates rows r0 and r1 of m by (cos, sin): both new values from the old.
template <class T> void rotateRows(matrix3<T>& m, int r0, int r1, T cos, T sin)
{
    for (int c = 0; c < 3; ++c) {
        const T a = m(r0, c);
        const T b = m(r1, c);
        m(r0, c) = cos * a - sin * b;
        m(r1, c) = sin * a + cos * b;
    }
}

// The closed-form eigen-solution of the 2x2 block (d0, s, d1): its
// eigenvalues e0 <= e1 and the rotation of columns c0, c1 of m that goes
// with them.
template <class T> void solveBlock(matrix3<T>& m, int c0, int c1, T& d0, T s, T& d1)
{
    const T sum = d0 + d1;
    const T diff = d0 - d1;
    const T discr = mathBase<T>::sqrt(diff * diff + T(4) * s * s);
    const T e0 = T(0.5) * (sum - discr);
    const T e1 = T(0.5) * (sum + discr);
    T cos, sin;
    if (diff >= T(0)) {
        cos = s;
        sin = d0 - e0;
    } else {
        cos = d1 - e0;
        sin = s;
    }
    const T len = mathBase<T>::sqrt(cos * cos + sin * sin);
    if (len > T(0)) {
        cos /= len;
        sin /= len;
        rotateColumns(m, c0, c1, cos, sin);
    }
    // len == 0: an already diagonal block with equal entries; any basis serves.
    d0 = e0;
    d1 = e1;
}

// Diagonalises the 2x2 upper bidiagonal block (p, q; 0, r) at rows and
// columns k, k + 1 in closed form: columns k, k + 1 of l and rows k, k + 1
// of rt take the two rotations, d0 and d1 the diagonal. tan0 solves
// q·r·t² + (r² - p² - q²)·t - q·r = 0, which zeroes both off-diagonal
// elements; the same quadratic serves the upper and the lower block.
template <class T> void diagonaliseSplitBlock(T p, T q, T r, int k, matrix3<T>& l, matrix3<T>& rt, T& d0, T& d1)
{
    const T tmp = (p * p + q * q - r * r) / (q * r);
    const T tan0 = T(0.5) * (tmp + mathBase<T>::sqrt(tmp * tmp + T(4)));
    const T cos0 = T(1) / mathBase<T>::sqrt(T(1) + tan0 * tan0);
    const T sin0 = tan0 * cos0;
    rotateColumns(l, k, k + 1, cos0, sin0);
    const T tan1 = (q - r * tan0) / p;
    const T cos1 = T(1) / mathBase<T>::sqrt(T(1) + tan1 * tan1);
    const T sin1 = -tan1 * cos1;
    rotateRows(rt, k, k + 1, cos1, sin1);
    d0 = cos0 * cos1 * p - sin1 * (cos0 * q - sin0 * r);
    d1 = sin0 * sin1 * p + cos1 * (sin0 * q + cos0 * r);
}

// Rotates rows k and j of the bidiagonal a so that a(k, j) becomes zero
// against a(j, j); l takes the same rotation on columns k and j.
template <class T> void zeroAgainstRow(matrix3<T>& a, matrix3<T>& l, int k, int j)
{
    const T x = a(k, j);
    const T y = a(j, j);
    if (x == T(0))
        return;
    const T len = mathBase<T>::sqrt(x * x + y * y);
    const T cos = y / len;
    const T sin = x / len;
    rotateRows(a, k, j, cos, sin);
    rotateColumns(l, k, j, cos, sin);
    a(k, j) = T(0);
}

// Rotates columns j and k of the bidiagonal a so that a(j, k) becomes zero
// against a(j, j); rt takes the same rotation on rows j and k.
template <class T> void zeroAgainstColumn(matrix3<T>& a, matrix3<T>& rt, int j, int k)
{
    const T x = a(j, k);
    const T y = a(j, j);
    if (x == T(0))
        return;
    const T len = mathBase<T>::sqrt(x * x + y * y);
    const T cos = y / len;
    const T sin = -x / len;
    rotateColumns(a, j, k, cos, sin);
    rotateRows(rt, j, k, cos, sin);
    a(j, k) = T(0);
}

// A diagonal element of the upper bidiagonal a at most `tiny` is a zero
// singular value: it is set to zero and its row and column are rotated
// empty, row k against the rows below it, column k against the columns
// left of it. The off-diagonal elements beside it become exactly zero, so
// the matrix splits there. Without this the closed forms of a split block
// divide by the near-zero diagonal element (a rank-deficient input), and
// the Golub-Kahan steps move such a zero around instead of removing it.
template <class T> void deflateZeroDiagonal(matrix3<T>& a, matrix3<T>& l, matrix3<T>& rt, T tiny)
{
    for (int k = 0; k < 3; ++k) {
        const bool besideNonZero = (k < 2 && a(k, k + 1) != T(0)) || (k > 0 && a(k - 1, k) != T(0));
        if (!(mathBase<T>::fAbs(a(k, k)) <= tiny) || !besideNonZero)
            continue;
        // Only the bidiagonal holds values; the rest is left over from the
        // earlier steps and is cleared so that the rotations stay exact.
        a(1, 0) = a(2, 0) = a(2, 1) = a(0, 2) = T(0);
        a(k, k) = T(0);
        for (int j = k + 1; j < 3; ++j)
            zeroAgainstRow(a, l, k, j);
        for (int j = k - 1; j >= 0; --j)
            zeroAgainstColumn(a, rt, j, k);
        a(1, 0) = a(2, 0) = a(2, 1) = a(0, 2) = T(0);
    }
}

// (cos, sin) of the Givens rotation that zeroes z against y.
template <class T> void givens(T y, T z, T& cos, T& sin)
{
    const T r = mathBase<T>::sqrt(y * y + z * z);
    cos = -y / r;
    sin = z / r;
}

} // namespace

template <class T> bool matrix3<T>::tridiagonalize(T diag[3], T subd[2]) requires realNumber<T>
{
    const T a = m[0], d = m[4], e = m[5], f = m[8];
    T b = m[1], c = m[2];
    diag[0] = a;
    // c is negligible against the matrix's own size, not against 1: a
    // covariance of points a fraction of a unit apart has entries far below
    // the tolerance, and dropping its c gave it other eigenvectors.
    T size = 0;
    for (const T v : m)
        size = std::max(size, mathBase<T>::fAbs(v));
    if (mathBase<T>::fAbs(c) >= mathBase<T>::ZERO_TOLERANCE() * size && c != T(0)) {
        const T len = mathBase<T>::sqrt(b * b + c * c);
        const T inv = T(1) / len;
        subd[0] = len;
        b *= inv;
        c *= inv;
        const T q = T(2) * b * e + c * (f - d);
        diag[1] = d + c * q;
        diag[2] = f - c * q;
        subd[1] = e - b * q;
        *this = matrix3(1, 0, 0, 0, b, c, 0, c, -b);
        return true;
    }
    diag[1] = d;
    diag[2] = f;
    subd[0] = b;
    subd[1] = e;
    setIdentity();
    return false;
}

template <class T> bool matrix3<T>::qLAlgorithm(T diag[3], T subd[2]) requires realNumber<T>
{
    T& d0 = diag[0];
    T& d1 = diag[1];
    T& d2 = diag[2];
    T& s0 = subd[0];
    T& s1 = subd[1];
    for (int iteration = 0; iteration < 32; ++iteration) {
        const T sum01 = mathBase<T>::fAbs(d0) + mathBase<T>::fAbs(d1);
        if (mathBase<T>::fAbs(s0) + sum01 == sum01) {
            solveBlock(*this, 1, 2, d1, s1, d2);
            s0 = s1 = 0;
            return true;
        }
        const T sum12 = mathBase<T>::fAbs(d1) + mathBase<T>::fAbs(d2);
        if (mathBase<T>::fAbs(s1) + sum12 == sum12) {
            solveBlock(*this, 0, 1, d0, s0, d1);
            s0 = s1 = 0;
            return true;
        }

        // One QL step with Wilkinson's shift.
        T ratio = (d1 - d0) / (T(2) * s0);
        T root = mathBase<T>::sqrt(ratio * ratio + T(1));
        T b = s1;
        T a = (d2 - d0) + (ratio >= T(0) ? s0 / (ratio + root) : s0 / (ratio - root));
        T sin, cos;
        if (mathBase<T>::fAbs(b) >= mathBase<T>::fAbs(a)) {
            ratio = a / b;
            sin = T(1) / mathBase<T>::sqrt(ratio * ratio + T(1));
            cos = ratio * sin;
        } else {
            ratio = b / a;
            cos = T(1) / mathBase<T>::sqrt(ratio * ratio + T(1));
            sin = ratio * cos;
        }
        rotateColumns(*this, 1, 2, cos, sin);

        T tmp0 = (d1 - d2) * sin + T(2) * s1 * cos;
        const T tmp1 = cos * s0;
        b = sin * s0;
        a = cos * tmp0 - s1;
        tmp0 *= sin;
        if (mathBase<T>::fAbs(a) <= mathBase<T>::fAbs(b)) {
            ratio = a / b;
            root = mathBase<T>::sqrt(ratio * ratio + T(1));
            s1 = b * root;
            sin = T(1) / root;
            cos = ratio * sin;
        } else {
            ratio = b / a;
            root = mathBase<T>::sqrt(ratio * ratio + T(1));
            s1 = a * root;
            cos = T(1) / root;
            sin = ratio * cos;
        }
        rotateColumns(*this, 0, 1, cos, sin);

        d2 += tmp0;
        d1 -= tmp0;
        tmp0 = (d0 - d1) * sin + T(2) * tmp1 * cos;
        s0 = cos * tmp0 - tmp1;
        tmp0 *= sin;
        d1 += tmp0;
        d0 -= tmp0;
    }
    return false;
}

template <class T> void matrix3<T>::eigenDecomposition(matrix3& r, matrix3& d) const requires realNumber<T>
{
    matrix3 rot = *this;
    T diag[3], subd[2];
    bool reflection = rot.tridiagonalize(diag, subd);
    // Without convergence the values reached are the best estimate there is.
    rot.qLAlgorithm(diag, subd);

    auto swapColumns = [&](int i, int j) {
        std::swap(diag[i], diag[j]);
        for (int row = 0; row < 3; ++row)
            std::swap(rot(row, i), rot(row, j));
        reflection = !reflection;
    };
    if (diag[0] > diag[1])
        swapColumns(0, 1);
    if (diag[1] > diag[2])
        swapColumns(1, 2);
    if (diag[0] > diag[1])
        swapColumns(0, 1);

    d = matrix3(diag[0], T(0), T(0), T(0), diag[1], T(0), T(0), T(0), diag[2]);
    if (reflection) {
        rot.m[2] = -rot.m[2];
        rot.m[5] = -rot.m[5];
        rot.m[8] = -rot.m[8];
    }
    r = rot;
}

template <class T> void matrix3<T>::bidiagonalize(matrix3& a, matrix3& l, matrix3& r) requires realNumber<T>
{
    auto sign = [](T x) { return x > T(0) ? T(1) : T(-1); };

    // First column to (., 0, 0).
    bool identityFirst;
    T len = mathBase<T>::sqrt(a(0, 0) * a(0, 0) + a(1, 0) * a(1, 0) + a(2, 0) * a(2, 0));
    if (len > T(0)) {
        const T t1 = a(0, 0) + sign(a(0, 0)) * len;
        const T inv = T(1) / t1;
        const T v1 = a(1, 0) * inv;
        const T v2 = a(2, 0) * inv;
        const T t2 = T(-2) / (T(1) + v1 * v1 + v2 * v2);
        T w[3];
        for (int c = 0; c < 3; ++c)
            w[c] = t2 * (a(0, c) + v1 * a(1, c) + v2 * a(2, c));
        for (int c = 0; c < 3; ++c)
            a(0, c) += w[c];
        a(1, 1) += v1 * w[1];
        a(1, 2) += v1 * w[2];
        a(2, 1) += v2 * w[1];
        a(2, 2) += v2 * w[2];
        l = matrix3(T(1) + t2, t2 * v1, t2 * v2, t2 * v1, T(1) + t2 * v1 * v1, t2 * v1 * v2, t2 * v2, t2 * v1 * v2,
            T(1) + t2 * v2 * v2);
        identityFirst = false;
    } else {
        l.setIdentity();
        identityFirst = true;
    }

    // First row to (., ., 0).
    len = mathBase<T>::sqrt(a(0, 1) * a(0, 1) + a(0, 2) * a(0, 2));
    if (len > T(0)) {
        const T t1 = a(0, 1) + sign(a(0, 1)) * len;
        const T v2 = a(0, 2) / t1;
        const T t2 = T(-2) / (T(1) + v2 * v2);
        const T w0 = t2 * (a(0, 1) + a(0, 2) * v2);
        const T w1 = t2 * (a(1, 1) + a(1, 2) * v2);
        const T w2 = t2 * (a(2, 1) + a(2, 2) * v2);
        a(0, 1) += w0;
        a(1, 1) += w1;
        a(1, 2) += w1 * v2;
        a(2, 1) += w2;
        a(2, 2) += w2 * v2;
        r = matrix3(1, 0, 0, 0, T(1) + t2, t2 * v2, 0, t2 * v2, T(1) + t2 * v2 * v2);
    } else {
        r.setIdentity();
    }

    // Second column to (., ., 0).
    len = mathBase<T>::sqrt(a(1, 1) * a(1, 1) + a(2, 1) * a(2, 1));
    if (len > T(0)) {
        const T t1 = a(1, 1) + sign(a(1, 1)) * len;
        const T v2 = a(2, 1) / t1;
        const T t2 = T(-2) / (T(1) + v2 * v2);
        const T w1 = t2 * (a(1, 1) + a(2, 1) * v2);
        const T w2 = t2 * (a(1, 2) + a(2, 2) * v2);
        a(1, 1) += w1;
        a(1, 2) += w2;
        a(2, 2) += v2 * w2;
        const T ea = T(1) + t2;
        const T eb = t2 * v2;
        const T ec = T(1) + eb * v2;
        if (identityFirst) {
            l = matrix3(1, 0, 0, 0, ea, eb, 0, eb, ec);
        } else {
            for (int row = 0; row < 3; ++row) {
                const T p = l(row, 1);
                const T q = l(row, 2);
                l(row, 1) = ea * p + eb * q;
                l(row, 2) = eb * p + ec * q;
            }
        }
    }
}

template <class T> void matrix3<T>::golubKahanStep(matrix3& a, matrix3& l, matrix3& r) requires realNumber<T>
{
    // Shift: the eigenvalue of the trailing 2x2 block of AᵀA nearer t22.
    const T t11 = a(0, 1) * a(0, 1) + a(1, 1) * a(1, 1);
    const T t22 = a(1, 2) * a(1, 2) + a(2, 2) * a(2, 2);
    const T t12 = a(1, 1) * a(1, 2);
    const T trace = t11 + t22;
    const T diff = t11 - t22;
    const T discr = mathBase<T>::sqrt(diff * diff + T(4) * t12 * t12);
    const T root1 = T(0.5) * (trace + discr);
    const T root2 = T(0.5) * (trace - discr);
    const T mu = mathBase<T>::fAbs(root1 - t22) <= mathBase<T>::fAbs(root2 - t22) ? root1 : root2;

    T cos, sin, p, q;
    // The first rotation is the one that would start a QR step on AᵀA with
    // shift mu: its first column is (a00² - mu, a00·a01).
    givens(a(0, 0) * a(0, 0) - mu, a(0, 0) * a(0, 1), cos, sin);
    p = a(0, 0);
    q = a(0, 1);
    a(0, 0) = cos * p - sin * q;
    a(0, 1) = sin * p + cos * q;
    a(1, 0) = -sin * a(1, 1);
    a(1, 1) = cos * a(1, 1);
    rotateRows(r, 0, 1, cos, sin);

    givens(a(0, 0), a(1, 0), cos, sin);
    p = a(0, 0);
    q = a(1, 0);
    a(0, 0) = cos * p - sin * q;
    p = a(0, 1);
    q = a(1, 1);
    a(0, 1) = cos * p - sin * q;
    a(1, 1) = sin * p + cos * q;
    a(0, 2) = -sin * a(1, 2);
    a(1, 2) = cos * a(1, 2);
    rotateColumns(l, 0, 1, cos, sin);

    givens(a(0, 1), a(0, 2), cos, sin);
    p = a(0, 1);
    q = a(0, 2);
    a(0, 1) = cos * p - sin * q;
    p = a(1, 1);
    q = a(1, 2);
    a(1, 1) = cos * p - sin * q;
    a(1, 2) = sin * p + cos * q;
    a(2, 1) = -sin * a(2, 2);
    a(2, 2) = cos * a(2, 2);
    rotateRows(r, 1, 2, cos, sin);

    givens(a(1, 1), a(2, 1), cos, sin);
    p = a(1, 1);
    q = a(2, 1);
    a(1, 1) = cos * p - sin * q;
    p = a(1, 2);
    q = a(2, 2);
    a(1, 2) = cos * p - sin * q;
    a(2, 2) = sin * p + cos * q;
    rotateColumns(l, 1, 2, cos, sin);
}

template <class T>
void matrix3<T>::singularValueDecomposition(matrix3& l, matrix3& d, matrix3& rt) const requires realNumber<T>
{
    matrix3 a = *this;
    bidiagonalize(a, l, rt);
    d.setZero();
    const T eps = T(1e-4f);
    // A diagonal element this small against the largest element is taken
    // for zero: the closed forms lose about unit roundoff times size over
    // the element, so the square root of the roundoff balances that loss
    // against the one of dropping the element.
    T size = T(0);
    for (int k = 0; k < 3; ++k)
        size = std::max(size, mathBase<T>::fAbs(a(k, k)));
    size = std::max({size, mathBase<T>::fAbs(a(0, 1)), mathBase<T>::fAbs(a(1, 2))});
    const T tiny = mathBase<T>::sqrt(std::numeric_limits<T>::epsilon()) * size;
    bool split = false;
    for (int iteration = 0; iteration < 32 && !split; ++iteration) {
        deflateZeroDiagonal(a, l, rt, tiny);
        const bool test1
            = mathBase<T>::fAbs(a(0, 1)) <= eps * (mathBase<T>::fAbs(a(0, 0)) + mathBase<T>::fAbs(a(1, 1)));
        const bool test2
            = mathBase<T>::fAbs(a(1, 2)) <= eps * (mathBase<T>::fAbs(a(1, 1)) + mathBase<T>::fAbs(a(2, 2)));
        if (test1 && test2) {
            d.setDiagonal(a(0, 0), a(1, 1), a(2, 2));
            split = true;
        } else if (test1) {
            T d1, d2;
            diagonaliseSplitBlock(a(1, 1), a(1, 2), a(2, 2), 1, l, rt, d1, d2);
            d.setDiagonal(a(0, 0), d1, d2);
            split = true;
        } else if (test2) {
            T d0, d1;
            diagonaliseSplitBlock(a(0, 0), a(0, 1), a(1, 1), 0, l, rt, d0, d1);
            d.setDiagonal(d0, d1, a(2, 2));
            split = true;
        } else {
            golubKahanStep(a, l, rt);
        }
    }
    // Without a split in 32 steps the diagonal reached is the best estimate
    // there is (it still reconstructs with the off-diagonal residue dropped).
    if (!split)
        d.setDiagonal(a(0, 0), a(1, 1), a(2, 2));
    for (int row = 0; row < 3; ++row) {
        if (d(row, row) < T(0)) {
            d(row, row) = -d(row, row);
            for (int c = 0; c < 3; ++c)
                rt(row, c) = -rt(row, c);
        }
    }
}

template <class T>
matrix3<T>& matrix3<T>::singularValueComposition(
    const matrix3& l, const matrix3& d, const matrix3& rt) requires realNumber<T>
{
    *this = l * (d * rt);
    return *this;
}

template <class T> void matrix3<T>::qDUDecomposition(matrix3& q, matrix3& d, matrix3& u) const requires realNumber<T>
{
    const point3<T> c0 = getColumn(0), c1 = getColumn(1), c2 = getColumn(2);
    auto unit = [](point3<T> v) {
        const T inv = T(1) / mathBase<T>::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return v * inv;
    };
    point3<T> q0 = unit(c0);
    point3<T> q1 = unit(c1 - q0 * q0.dot(c1));
    point3<T> q2 = c2 - q0 * q0.dot(c2);
    q2 = unit(q2 - q1 * q1.dot(c2));
    q = matrix3(q0, q1, q2, true);
    if (q.determinant() < T(0)) {
        for (T& v : q.m)
            v = -v;
        q0 = -q0;
        q1 = -q1;
        q2 = -q2;
    }
    const T r00 = q0.dot(c0), r01 = q0.dot(c1), r02 = q0.dot(c2);
    const T r11 = q1.dot(c1), r12 = q1.dot(c2), r22 = q2.dot(c2);
    d = matrix3(r00, T(0), T(0), T(0), r11, T(0), T(0), T(0), r22);
    const T inv00 = T(1) / r00;
    const T inv11 = T(1) / r11;
    u = matrix3(T(1), r01 * inv00, r02 * inv00, T(0), T(1), r12 * inv11, T(0), T(0), T(1));
}

#define VYR_DECOMPOSITIONS(T)                                                                                          \
    template bool matrix3<T>::tridiagonalize(T[3], T[2]);                                                              \
    template bool matrix3<T>::qLAlgorithm(T[3], T[2]);                                                                 \
    template void matrix3<T>::eigenDecomposition(matrix3<T>&, matrix3<T>&) const;                                      \
    template void matrix3<T>::bidiagonalize(matrix3<T>&, matrix3<T>&, matrix3<T>&);                                    \
    template void matrix3<T>::golubKahanStep(matrix3<T>&, matrix3<T>&, matrix3<T>&);                                   \
    template void matrix3<T>::singularValueDecomposition(matrix3<T>&, matrix3<T>&, matrix3<T>&) const;                 \
    template matrix3<T>& matrix3<T>::singularValueComposition(                                                         \
        const matrix3<T>&, const matrix3<T>&, const matrix3<T>&);                                                      \
    template void matrix3<T>::qDUDecomposition(matrix3<T>&, matrix3<T>&, matrix3<T>&) const;

VYR_DECOMPOSITIONS(float)
VYR_DECOMPOSITIONS(double)
#undef VYR_DECOMPOSITIONS

} // namespace VYR::MATH

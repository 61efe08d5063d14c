// The symmetric eigen-solver follows the Householder tridiagonalisation and
// implicit QL routines tred2 and tql2 of EISPACK, as adapted in JAMA
// (Hicks, Martin, Reinsch, Wilkinson: Handbook for Automatic Computation,
// vol. II, Linear Algebra, 1971), specialised to 3x3 in float. The LU
// factorisation is Crout's method with implicit pivoting (Press et al.,
// Numerical Recipes, ludcmp).
#include "engine/math/denseSolvers.h"

#include <algorithm>
#include <cmath>

namespace VYR::MATH {

namespace {

constexpr int maxQlIterations = 30;

float hypotF(float a, float b) { return static_cast<float>(std::hypot(double(a), double(b))); }

// Reduces V (symmetric) to tridiagonal form: diagonal d, subdiagonal e,
// V the accumulated orthogonal transform.
void tridiagonalize(float V[3][3], float d[3], float e[3])
{
    for (int j = 0; j < 3; ++j)
        d[j] = V[2][j];
    for (int i = 2; i > 0; --i) {
        float scale = 0, h = 0;
        for (int k = 0; k < i; ++k)
            scale += std::fabs(d[k]);
        if (scale == 0.0f) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = V[i - 1][j];
                V[i][j] = 0;
                V[j][i] = 0;
            }
        } else {
            for (int k = 0; k < i; ++k) {
                d[k] = d[k] * (1.0f / scale);
                h += d[k] * d[k];
            }
            float f = d[i - 1];
            float g = mathBase<float>::sqrt(h);
            if (f > 0)
                g = -g;
            e[i] = scale * g;
            h = h - f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j)
                e[j] = 0;
            for (int j = 0; j < i; ++j) {
                f = d[j];
                V[j][i] = f;
                g = e[j] + V[j][j] * f;
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += V[k][j] * d[k];
                    e[k] += V[k][j] * f;
                }
                e[j] = g;
            }
            f = 0;
            for (int j = 0; j < i; ++j) {
                e[j] = e[j] * (1.0f / h);
                f += e[j] * d[j];
            }
            const float hh = f / (h + h);
            for (int j = 0; j < i; ++j)
                e[j] -= hh * d[j];
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k)
                    V[k][j] -= (f * e[k] + g * d[k]);
                d[j] = V[i - 1][j];
                V[i][j] = 0;
            }
        }
        d[i] = h;
    }
    // Accumulate the transformations.
    for (int i = 0; i < 2; ++i) {
        V[2][i] = V[i][i];
        V[i][i] = 1;
        const float h = d[i + 1];
        if (h != 0.0f) {
            for (int k = 0; k <= i; ++k)
                d[k] = V[k][i + 1] * (1.0f / h);
            for (int j = 0; j <= i; ++j) {
                float g = 0;
                for (int k = 0; k <= i; ++k)
                    g += V[k][i + 1] * V[k][j];
                for (int k = 0; k <= i; ++k)
                    V[k][j] -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k)
            V[k][i + 1] = 0;
    }
    for (int j = 0; j < 3; ++j) {
        d[j] = V[2][j];
        V[2][j] = 0;
    }
    V[2][2] = 1;
    e[0] = 0;
}

// Implicit QL on the tridiagonal (d, e), accumulating into V.
void qlImplicit(float V[3][3], float d[3], float e[3])
{
    e[0] = e[1];
    e[1] = e[2];
    e[2] = 0;
    float f = 0, tst1 = 0;
    const float eps = static_cast<float>(2.220446049250313e-16);
    for (int l = 0; l < 3; ++l) {
        tst1 = std::max(tst1, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        while (m < 3 && !(std::fabs(e[m]) <= eps * tst1))
            ++m;
        // e[2] is 0, so only non-finite values run past the end.
        if (m > 2)
            m = 2;
        if (m > l) {
            int iteration = 0;
            do {
                float g = d[l];
                float p = (d[l + 1] - g) / (e[l] + e[l]);
                float r = hypotF(p, 1.0f);
                if (p < 0)
                    r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const float dl1 = d[l + 1];
                float h = g - d[l];
                for (int i = l + 2; i < 3; ++i)
                    d[i] -= h;
                f += h;

                p = d[m];
                float c = 1, c2 = 1, c3 = 1, s = 0, s2 = 0;
                const float el1 = e[l + 1];
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = hypotF(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (int k = 0; k < 3; ++k) {
                        h = V[k][i + 1];
                        V[k][i + 1] = s * V[k][i] + c * h;
                        V[k][i] = c * V[k][i] - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (std::fabs(e[l]) > eps * tst1 && ++iteration < maxQlIterations);
        }
        d[l] = d[l] + f;
        e[l] = 0;
    }
}

} // namespace

void eigenSymmetric3x3(float a[9], float values[3])
{
    float V[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            V[r][c] = a[3 * r + c];
    float e[3];
    tridiagonalize(V, values, e);
    qlImplicit(V, values, e);
    // Increasing order; the first of equal minima stays in place.
    for (int i = 0; i < 2; ++i) {
        int k = i;
        for (int j = i + 1; j < 3; ++j)
            if (values[j] < values[k])
                k = j;
        if (k != i) {
            std::swap(values[i], values[k]);
            for (int r = 0; r < 3; ++r)
                std::swap(V[r][i], V[r][k]);
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[3 * r + c] = V[r][c];
}

bool luDecompose3(float a[9], int pivots[3])
{
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        float big = 0;
        for (int j = 0; j < 3; ++j)
            big = std::max(big, std::fabs(a[3 * i + j]));
        if (big == 0.0f)
            return false;
        scale[i] = 1.0f / big;
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < j; ++i) {
            float sum = a[3 * i + j];
            for (int k = 0; k < i; ++k)
                sum -= a[3 * i + k] * a[3 * k + j];
            a[3 * i + j] = sum;
        }
        float big = 0;
        int imax = j;
        for (int i = j; i < 3; ++i) {
            float sum = a[3 * i + j];
            for (int k = 0; k < j; ++k)
                sum -= a[3 * i + k] * a[3 * k + j];
            a[3 * i + j] = sum;
            const float merit = scale[i] * std::fabs(sum);
            if (merit > big) {
                big = merit;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < 3; ++k)
                std::swap(a[3 * imax + k], a[3 * j + k]);
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        if (a[3 * j + j] == 0.0f)
            return false;
        if (j < 2) {
            const float inv = 1.0f / a[3 * j + j];
            for (int i = j + 1; i < 3; ++i)
                a[3 * i + j] *= inv;
        }
    }
    return true;
}

void luBackSubstitute3(const float a[9], const int pivots[3], float b[3])
{
    int first = -1;
    for (int i = 0; i < 3; ++i) {
        const int ip = pivots[i];
        float sum = b[ip];
        b[ip] = b[i];
        if (first >= 0)
            for (int j = first; j < i; ++j)
                sum -= a[3 * i + j] * b[j];
        else if (sum != 0.0f)
            first = i;
        b[i] = sum;
    }
    for (int i = 2; i >= 0; --i) {
        float sum = b[i];
        for (int j = i + 1; j < 3; ++j)
            sum -= a[3 * i + j] * b[j];
        b[i] = sum / a[3 * i + i];
    }
}

bool lineLineClosestParameters(const float* p0, const float* p1, const float* q0, const float* q1, float& s, float& t)
{
    // In double: the differences and products of float coordinates keep
    // their digits there, so det = |u|^2 |v|^2 sin^2(angle) stays far above
    // its rounding noise at the parallel test. In float the cancellation in
    // uu vv - uv^2 leaves noise of the test's own size, which passed nearly
    // parallel lines and spoilt the parameters of those it kept.
    auto difference = [](const float* a, const float* b) {
        return point3<double>(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
    };
    const point3<double> u = difference(q1, q0), v = difference(p1, p0);
    const double uu = u.dot(u), vv = v.dot(v), uv = u.dot(v);
    const double det = uu * vv - uv * uv;
    // Relative to the lengths, so short segments at a clear angle still have
    // a solution: sin^2(angle) above the float epsilon.
    if (!(det > double(mathBase<float>::EPSILON()) * uu * vv))
        return false;
    const point3<double> w = difference(p0, q0);
    const double uw = u.dot(w), vw = v.dot(w);
    s = static_cast<float>((vv * uw - uv * vw) / det);
    t = static_cast<float>((uv * uw - uu * vw) / det);
    return true;
}

void transformPointProjective(const matrix4<float>& m, const point3<float>& p, point3<float>& out) { out = p * m; }

} // namespace VYR::MATH

/*
 * Fits a rigid motion to paired points and holds the small solvers and pose conversions around it.
 * The fit condenses the pairs into a symmetric 4x4 matrix, takes its largest eigenvalue from the
 * characteristic quartic and solves the shifted matrix for the eigenvector, which is the rotation
 * quaternion. A Jacobi solver takes over when roots are lost, a pivot is 0 or the vector has no
 * usable length. The 3x3 rotations act on column vectors and the 4x4 matrices on row vectors, so
 * one form is the transpose of the other.
 */
#include "engine/registration/hornMath.h"

#include "engine/system/console.h"

#include <cmath>
#include <limits>
#include <string>

// The coefficients are signed sums of principal minors, from minus the trace up to the
// determinant. N = diag(3, 1, -1, -3) gives 0, -10, 0, 9, the polynomial x^4 - 10x^2 + 9.
void hornQuarticCoefficients(const double N[4][4], double c[4])
{
    auto a = [&](int i, int j) { return i <= j ? N[i][j] : N[j][i]; };
    c[0] = -(a(0, 0) + a(1, 1) + a(2, 2) + a(3, 3));
    double m2 = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            m2 += a(i, i) * a(j, j) - a(i, j) * a(i, j);
    c[1] = m2;
    auto det3 = [&](int i, int j, int k) {
        return a(i, i) * (a(j, j) * a(k, k) - a(j, k) * a(j, k)) - a(i, j) * (a(i, j) * a(k, k) - a(j, k) * a(i, k))
            + a(i, k) * (a(i, j) * a(j, k) - a(j, j) * a(i, k));
    };
    c[2] = -(det3(1, 2, 3) + det3(0, 2, 3) + det3(0, 1, 3) + det3(0, 1, 2));
    // det by expansion along row 0
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = a(i, j);
    auto minor3 = [&](int col) {
        int cs[3], k = 0;
        for (int j = 0; j < 4; ++j)
            if (j != col)
                cs[k++] = j;
        return m[1][cs[0]] * (m[2][cs[1]] * m[3][cs[2]] - m[2][cs[2]] * m[3][cs[1]])
            - m[1][cs[1]] * (m[2][cs[0]] * m[3][cs[2]] - m[2][cs[2]] * m[3][cs[0]])
            + m[1][cs[2]] * (m[2][cs[0]] * m[3][cs[1]] - m[2][cs[1]] * m[3][cs[0]]);
    };
    c[3] = m[0][0] * minor3(0) - m[0][1] * minor3(1) + m[0][2] * minor3(2) - m[0][3] * minor3(3);
}

// The root of larger magnitude comes first, because there -p and the square root add up instead of
// cancelling; the other follows from the product q. For p = -5, q = 6: disc = 1, x1 = 3, then 6 /
// 3 = 2. A double root is stored twice.
int solveQuadratic(double p, double q, double roots[2])
{
    const double disc = p * p - 4.0 * q;
    if (disc < 0.0) {
        roots[0] = roots[1] = 0.0;
        return 0;
    }
    const double s = std::sqrt(disc);
    const double x1 = p > 0.0 ? (-p - s) / 2.0 : (s - p) / 2.0;
    roots[0] = x1;
    roots[1] = x1 != 0.0 ? q / x1 : -p;
    return 2;
}

// Substituting y = z - h leaves z^3 + 3 f z + g = 0, solved by cube roots or, when disc is
// negative and three real roots exist, by a cosine. For e2 = e1 = 0 and e0 = -8: g = -8, disc =
// 64, and w = 2 is the result.
double resolventCubicRoot(double e2, double e1, double e0)
{
    const double D = std::sqrt(std::numeric_limits<double>::max());
    if (std::fabs(e2) > D)
        return -e2;
    if (std::fabs(e1) > D)
        return e1 > 0.0 ? -e0 / e1 : -std::sqrt(-e1);
    if (std::fabs(e0) > D)
        return -std::cbrt(e0);
    const double h = e2 / 3.0;
    if (h * h > D)
        return -e2;
    const double g = e0 + h * (2.0 * h * h - e1);
    if (std::fabs(g) > D)
        return -e2;
    const double f = e1 / 3.0 - h * h;
    const double disc = g * g + 4.0 * f * f * f;
    if (disc >= 0.0) {
        const double sd = std::sqrt(disc);
        const double w = g <= 0.0 ? std::cbrt((sd - g) / 2.0) : std::cbrt((-g - sd) / 2.0);
        if (w == 0.0)
            return w - h;
        return w - f / w - h;
    }
    if (f >= 0.0)
        return std::cbrt(g) - h;
    const double rho = std::sqrt(-f);
    const double kappa = std::cos(std::acos(-g / (2.0 * rho * (-f))) / 3.0);
    // The largest root is taken for negative h and the smallest otherwise, so that subtracting h
    // adds magnitudes. For y^3 - 7y + 6, with roots 1, 2 and -3, h is 0 and the result is -3.
    if (h < 0.0)
        return 2.0 * rho * kappa - h;
    return rho * (-kappa - std::sqrt(3.0 * std::max(0.0, 1.0 - kappa * kappa))) - h;
}

// Splits the quartic into (x^2 + p1 x + q1)(x^2 + p2 x + q2) by way of a root y of the resolvent
// cubic. For x^4 - 10x^2 + 9, y = 10 gives t = 0, u = 4, q2 = -9 and q1 = -1, so the roots are 1,
// -1, 3, -3. They come unsorted, and entries past the returned count are not written.
int solveQuartic(double a, double b, double c, double d, double roots[4])
{
    const double y = resolventCubicRoot(b, a * c - 4.0 * d, (a * a - 4.0 * b) * d + c * c);
    // m and o are the squares of t and u, and r is the product t * u, which fixes their signs.
    const double m = a * a / 4.0 - b - y;
    const double o = y * y / 4.0 - d;
    // Rounding can push a square that should be 0 below it, so even a quartic with four real roots
    // may report none.
    if (m < 0.0 || o < 0.0)
        return 0;
    const double r = -(y * a / 4.0 + c / 2.0);
    double t, u;
    auto firstCase = [&] {
        t = std::sqrt(m);
        u = std::sqrt(o);
        if (r < 0.0)
            u = -u;
    };
    // Here the two terms of r have opposite signs and may cancel, so r lends only its sign. The
    // next two branches take the root of a sum free of cancellation and divide r by it.
    if (a != 0.0 && y != 0.0 && c != 0.0 && a * y * c < 0.0)
        firstCase();
    else if (b < 0.0 && y < 0.0 && m > 0.0) {
        t = std::sqrt(m);
        u = r / t;
    } else if (d < 0.0 && o > 0.0) {
        u = std::sqrt(o);
        t = r / u;
    } else
        firstCase();
    double p1 = a / 2.0 + t;
    double p2 = a / 2.0 - t;
    if (t != 0.0 && ((b > 0.0 && y > 0.0) || (b < 0.0 && y < 0.0))) {
        if (a > 0.0)
            p2 = (b + y) / p1;
        else
            p1 = (b + y) / p2;
    }
    double q1, q2;
    // q1 * q2 equals d: the one whose terms share a sign is computed directly and the other by
    // division, which would be by 0 if y and u were both 0.
    if (y == 0.0 && u == 0.0)
        q1 = q2 = 0.0;
    else if ((u > 0.0 && y < 0.0) || (u < 0.0 && y > 0.0)) {
        q1 = u - y / 2.0;
        q2 = d / q1;
    } else {
        q2 = -y / 2.0 - u;
        q1 = d / q2;
    }
    double r1[2], r2[2];
    const int n1 = solveQuadratic(p1, q1, r1);
    const int n2 = solveQuadratic(p2, q2, r2);
    for (int k = 0; k < n1; ++k)
        roots[k] = r1[k];
    for (int k = 0; k < n2; ++k)
        roots[n1 + k] = r2[k];
    return n1 + n2;
}

// L, without its unit diagonal, and U overwrite the matrix. A first column of 1, 2, 4, 3 brings
// row 2 to the top and leaves multipliers 0.5, 0.25 and 0.75. After a return of 1 the factors are
// incomplete.
int luDecompose(luWork& w)
{
    for (int i = 0; i < 4; ++i) {
        int p = i;
        for (int j = i + 1; j < 4; ++j)
            if (std::fabs(w.a[j][i]) > std::fabs(w.a[p][i]))
                p = j;
        w.pivot[i] = p;
        if (w.a[p][i] == 0.0)
            return 1;
        // Whole rows move, earlier multipliers included, so luBackSubstitute can apply every
        // exchange to b before eliminating.
        if (p != i)
            for (int k = 0; k < 4; ++k)
                std::swap(w.a[i][k], w.a[p][k]);
        for (int j = i + 1; j < 4; ++j) {
            w.a[j][i] /= w.a[i][i];
            for (int k = i + 1; k < 4; ++k)
                w.a[j][k] -= w.a[j][i] * w.a[i][k];
        }
    }
    return 0;
}

// Overwrites b with the solution. It divides by the diagonal of U, so luDecompose must have
// returned 0.
void luBackSubstitute(const luWork& w, double b[4])
{
    for (int i = 0; i < 4; ++i)
        if (w.pivot[i] != i)
            std::swap(b[i], b[w.pivot[i]]);
    for (int i = 1; i < 4; ++i)
        for (int k = 0; k < i; ++k)
            b[i] -= w.a[i][k] * b[k];
    for (int i = 3; i >= 0; --i) {
        for (int k = i + 1; k < 4; ++k)
            b[i] -= w.a[i][k] * b[k];
        b[i] /= w.a[i][i];
    }
}

namespace {

// The largest eigenpair by Jacobi rotations, for when the quartic loses roots.
quat4 largestEigenvectorJacobi(const double N[4][4])
{
    VYR::MATH::matrix4<double> a(true);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a(i, j) = i <= j ? N[i][j] : N[j][i];
    VYR::MATH::point4<double> values;
    VYR::MATH::matrix4<double> vectors;
    int rotations = 0;
    VYR::MATH::matrix4<double>::jacobi(a, values, vectors, rotations);
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (values[k] > values[best])
            best = k;
    quat4 q{vectors(0, best), vectors(1, best), vectors(2, best), vectors(3, best)};
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(len > 0.0))
        return {1.0, 0.0, 0.0, 0.0};
    for (double& v : q)
        v /= len;
    return q;
}

} // namespace

// At the computed eigenvalue the shifted matrix is nearly singular, so solving with it stretches a
// vector strongly along the wanted eigenvector. The sign is arbitrary; q and -q are the same
// rotation.
quat4 hornBestQuaternion(const double N[4][4])
{
    double c[4];
    hornQuarticCoefficients(N, c);
    // c goes in by value as coefficients and comes back as roots. A symmetric matrix has four real
    // eigenvalues, so fewer roots means some were lost, perhaps the largest.
    if (solveQuartic(c[0], c[1], c[2], c[3], c) < 4)
        return largestEigenvectorJacobi(N);
    double lambda = c[0];
    for (int k = 1; k < 4; ++k)
        lambda = std::max(lambda, c[k]);
    luWork w;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            w.a[i][j] = (i <= j ? N[i][j] : N[j][i]) - (i == j ? lambda : 0.0);
    // An exact zero pivot leaves the inverse iteration without a direction;
    // the eigen-solver still knows the answer.
    if (luDecompose(w))
        return largestEigenvectorJacobi(N);
    double best[4] = {0, 0, 0, 0};
    double bestLen = -1.0;
    // A start vector perpendicular to the eigenvector would miss it: for (0, 0, 0, 1) only k = 3
    // finds it. The longest solution is the one it dominates most.
    for (int k = 0; k < 4; ++k) {
        double v[4] = {0, 0, 0, 0};
        v[k] = 1.0;
        luBackSubstitute(w, v);
        const double len = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
        if (len > bestLen) {
            bestLen = len;
            std::copy(v, v + 4, best);
        }
    }
    const double len = std::sqrt(bestLen);
    if (!(len > 0.0) || !std::isfinite(len))
        return largestEigenvectorJacobi(N);
    return {best[0] / len, best[1] / len, best[2] / len, best[3] / len};
}

rotation3 hornQuaternionToMatrix(double w, double x, double y, double z)
{
    return {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
        w * w - x * x + y * y - z * z, 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
        w * w - x * x - y * y + z * z};
}

void horn_align(const regPoint* targets, const regPoint* sources, int n, quatPose& pose)
{
    if (n < 3) {
        VYR::SYSTEM::consoleErrorText(
            "horn_align() was given " + std::to_string(n) + " pairs," + " while at least 3 are required\n");
        return;
    }
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(sources[i][a]) || !std::isfinite(targets[i][a])) {
                VYR::SYSTEM::consoleErrorText(
                    "horn_align() was given a point that is not finite at pair " + std::to_string(i) + "\n");
                return;
            }
    // Centroids in double, and the cross-covariance summed about them: the
    // raw second moments less the product of the centroids cancel almost all
    // their digits once the points lie far from the origin.
    double cS[3] = {0, 0, 0}, cT[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            cS[a] += sources[i][a];
            cT[a] += targets[i][a];
        }
    for (int a = 0; a < 3; ++a) {
        cS[a] /= n;
        cT[a] /= n;
    }
    double S[3][3] = {};
    for (int i = 0; i < n; ++i) {
        const double s[3] = {sources[i][0] - cS[0], sources[i][1] - cS[1], sources[i][2] - cS[2]};
        const double t[3] = {targets[i][0] - cT[0], targets[i][1] - cT[1], targets[i][2] - cT[2]};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                S[a][b] += s[a] * t[b];
    }
    for (auto& row : S)
        for (double& v : row)
            v /= n;
    const double Sxx = S[0][0], Sxy = S[0][1], Sxz = S[0][2], Syx = S[1][0], Syy = S[1][1], Syz = S[1][2],
                 Szx = S[2][0], Szy = S[2][1], Szz = S[2][2];
    // The trace of N is 0, so the quartic's cubic term vanishes up to rounding. For S = diag(1, 2,
    // 3), N = diag(6, -4, -2, 0) and its top eigenvector (1, 0, 0, 0) means no rotation.
    const double N[4][4]
        = {{Sxx + Syy + Szz, Syz - Szy, Szx - Sxz, Sxy - Syx}, {Syz - Szy, Sxx - Syy - Szz, Sxy + Syx, Szx + Sxz},
            {Szx - Sxz, Sxy + Syx, -Sxx + Syy - Szz, Syz + Szy}, {Sxy - Syx, Szx + Sxz, Syz + Szy, -Sxx - Syy + Szz}};
    const quat4 q = hornBestQuaternion(N);
    const rotation3 R = hornQuaternionToMatrix(q[0], q[1], q[2], q[3]);
    for (int k = 0; k < 4; ++k)
        pose.q[k] = q[k];
    for (int r = 0; r < 3; ++r)
        pose.t[r] = double(cT[r]) - (R[3 * r] * cS[0] + R[3 * r + 1] * cS[1] + R[3 * r + 2] * cS[2]);
}

bool choleskySolve6(const double A[36], const double b[6], double x[6])
{
    double L[6][6] = {};
    for (int i = 0; i < 6; ++i) {
        double a = A[6 * i + i];
        for (int k = 0; k < i; ++k)
            a -= L[i][k] * L[i][k];
        // The limit is absolute: a direction the data leaves free gives a pivot near 0 and stops
        // here, before x is written.
        if (a < 0.0 || a < 1e-7)
            return false;
        L[i][i] = std::sqrt(a);
        for (int j = i + 1; j < 6; ++j) {
            double s = A[6 * i + j];
            for (int k = 0; k < i; ++k)
                s -= L[i][k] * L[j][k];
            L[j][i] = s / L[i][i];
        }
    }
    double y[6];
    for (int k = 0; k < 6; ++k) {
        double s = b[k];
        for (int l = 0; l < k; ++l)
            s -= L[k][l] * y[l];
        y[k] = s / L[k][k];
    }
    for (int k = 5; k >= 0; --k) {
        double s = y[k];
        for (int m = k + 1; m < 6; ++m)
            s -= L[m][k] * x[m];
        x[k] = s / L[k][k];
    }
    return true;
}

// The cosines come out non-negative, so the angles must stay within 90 degrees of 0; 120 degrees
// would act as 60.
rotation3 eulerXYZToMatrix(double alpha, double beta, double gamma)
{
    const double sa = std::sin(alpha), ca = std::sqrt(1.0 - sa * sa);
    const double sb = std::sin(beta), cb = std::sqrt(1.0 - sb * sb);
    const double sg = std::sin(gamma), cg = std::sqrt(1.0 - sg * sg);
    return {cg * cb, -cb * sg, sb, cg * sb * sa + sg * ca, cg * ca - sg * sb * sa, -cb * sa, sg * sa - cg * sb * ca,
        sg * sb * ca + cg * sa, cb * ca};
}

namespace {

// The branch is chosen so that s, twice the component found first, stays at least 1 for a rotation
// and can divide the rest. A half turn about z has diagonal -1, -1, 1, so i = 2, s = 2, v[2] = 1
// and w = 0.
template <class T> void shoemake(const T* m, double q[4])
{
    auto M = [&](int r, int c) { return double(m[4 * r + c]); };
    const double m33 = M(3, 3);
    const double trace = M(0, 0) + M(1, 1) + M(2, 2);
    double w, v[3];
    if (trace >= 0.0) {
        const double s = std::sqrt(trace + m33);
        w = s / 2.0;
        v[0] = (M(1, 2) - M(2, 1)) * 0.5 / s;
        v[1] = (M(2, 0) - M(0, 2)) * 0.5 / s;
        v[2] = (M(0, 1) - M(1, 0)) * 0.5 / s;
    } else {
        int i = M(0, 0) < M(1, 1) ? 1 : 0;
        if (M(2, 2) > M(i, i))
            i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const double s = std::sqrt(M(i, i) - (M(k, k) + M(j, j)) + m33);
        v[i] = s / 2.0;
        v[j] = (M(j, i) + M(i, j)) * 0.5 / s;
        v[k] = (M(k, i) + M(i, k)) * 0.5 / s;
        w = (M(j, k) - M(k, j)) * 0.5 / s;
    }
    q[0] = w;
    q[1] = v[0];
    q[2] = v[1];
    q[3] = v[2];
    if (m33 != 1.0) {
        const double f = 1.0 / std::sqrt(m33);
        for (int k = 0; k < 4; ++k)
            q[k] *= f;
    }
}

// T sets the precision of the arithmetic only. Quaternions of any length work, and a zero one
// gives no rotation.
template <class T> regMatrix rotationMatrix(T w, T x, T y, T z, T tx, T ty, T tz)
{
    const T n = w * w + x * x + y * y + z * z;
    const T s = n == T(0) ? T(0) : T(2) / n;
    regMatrix r;
    r.m[0] = float(1 - s * (y * y + z * z));
    r.m[1] = float(s * (x * y + w * z));
    r.m[2] = float(s * (x * z - w * y));
    r.m[4] = float(s * (x * y - w * z));
    r.m[5] = float(1 - s * (x * x + z * z));
    r.m[6] = float(s * (y * z + w * x));
    r.m[8] = float(s * (x * z + w * y));
    r.m[9] = float(s * (y * z - w * x));
    r.m[10] = float(1 - s * (x * x + y * y));
    r.m[12] = float(tx);
    r.m[13] = float(ty);
    r.m[14] = float(tz);
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

} // namespace

regMatrix quatPoseToMatrix(const quatPose& p)
{
    return rotationMatrix<double>(p.q[0], p.q[1], p.q[2], p.q[3], p.t[0], p.t[1], p.t[2]);
}

regMatrix quatToMatrix(float w, float x, float y, float z, const regPoint& t)
{
    return rotationMatrix<float>(w, x, y, z, t.x, t.y, t.z);
}

quatPose matrixToQuatPose(const double m[16])
{
    quatPose p;
    shoemake(m, p.q);
    p.t[0] = m[12];
    p.t[1] = m[13];
    p.t[2] = m[14];
    return p;
}

std::array<float, 4> matrixToQuat(const regMatrix& m)
{
    double q[4];
    shoemake(m.m, q);
    return {float(q[0]), float(q[1]), float(q[2]), float(q[3])};
}

void applyQuatPose(const quatPose& pose, regMatrix& M) { M = M * quatPoseToMatrix(pose); }

void postRotate(regMatrix& M, const quat4& q) { M = M * rotationMatrix<double>(q[0], q[1], q[2], q[3], 0.0, 0.0, 0.0); }

void postTranslate(regMatrix& M, const regPoint& t) { M = M * regMatrix::getTranslate(t); }

void postMultiply(regMatrix& M, const regMatrix& N) { M = M * N; }

regMatrix multiplyMatrices(const regMatrix& A, const regMatrix& B) { return A * B; }

// Transposing undoes a pure rotation only, so M must hold no scale or shear. With rows (0, 1, 0),
// (-1, 0, 0), (0, 0, 1), translation (5, 0, 0) becomes (0, 5, 0).
void invertRigid(regMatrix& M)
{
    // Without the copy the transpose would read entries it had already overwritten.
    const regMatrix r = M;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M.m[4 * i + j] = r.m[4 * j + i];
    for (int j = 0; j < 3; ++j)
        M.m[12 + j] = -(r.m[12] * r.m[4 * j] + r.m[13] * r.m[4 * j + 1] + r.m[14] * r.m[4 * j + 2]);
}

regMatrix rigidInverse(const regMatrix& M)
{
    regMatrix r = M;
    invertRigid(r);
    return r;
}

void transformPoints(const regMatrix& M, std::vector<regPoint>& points)
{
    for (regPoint& p : points)
        p = transformPoint(M, p);
}

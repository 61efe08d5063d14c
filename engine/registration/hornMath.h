// Small numerical routines of the registration core: the closed-form absolute
// orientation of two point sets by unit quaternions, the 6x6 solve of the
// point-to-plane step, and conversions between 4x4 matrices, quaternions and
// poses. Matrices are row-vector matrix4<float> (translation in 12, 13, 14);
// 3x3 double rotations are row-major for column vectors.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

#include <array>
#include <vector>

// A quaternion (w, x, y, z) followed by a translation: p -> R(q) p + t.
struct quatPose {
    double q[4] = {1.0, 0.0, 0.0, 0.0};
    double t[3] = {0.0, 0.0, 0.0};
};

using regPoint = VYR::MATH::point3<float>;
using regMatrix = VYR::MATH::matrix4<float>;
using rotation3 = std::array<double, 9>;
using quat4 = std::array<double, 4>;

// Never created; kept for callers that name the type.
class SVD {
public:
    virtual ~SVD() = default;
};

// The rigid motion that best carries sources onto targets (targets[i] ~
// R sources[i] + t). Fewer than three pairs, or a coordinate that is not
// finite: a line on standard error, pose untouched.
void horn_align(const regPoint* targets, const regPoint* sources, int n, quatPose& pose);

// Coefficients c3, c2, c1, c0 of det(lambda I - N), upper triangle of N read.
void hornQuarticCoefficients(const double N[4][4], double c[4]);
// Unit eigenvector (w, x, y, z) of the largest eigenvalue of the symmetric N.
quat4 hornBestQuaternion(const double N[4][4]);
rotation3 hornQuaternionToMatrix(double w, double x, double y, double z);

// Real roots of x^4 + a x^3 + b x^2 + c x + d (0, 2 or 4 of them).
int solveQuartic(double a, double b, double c, double d, double roots[4]);
// One real root of y^3 + e2 y^2 + e1 y + e0.
double resolventCubicRoot(double e2, double e1, double e0);
// Real roots of x^2 + p x + q: 0 (both entries 0) or 2.
int solveQuadratic(double p, double q, double roots[2]);

// LU factors of a 4x4 matrix with partial pivoting, kept by the caller.
struct luWork {
    double a[4][4] = {};
    int pivot[4] = {0, 1, 2, 3};
};
// 1 when a pivot is exactly 0, else 0.
int luDecompose(luWork& w);
void luBackSubstitute(const luWork& w, double b[4]);

// A x = b for a symmetric 6x6 A (upper triangle of a row-major array); false
// when A is not positive definite enough.
bool choleskySolve6(const double A[36], const double b[6], double x[6]);
// Rx(alpha) Ry(beta) Rz(gamma); each cosine is sqrt(1 - sin^2).
rotation3 eulerXYZToMatrix(double alpha, double beta, double gamma);

regMatrix quatPoseToMatrix(const quatPose& pose);
regMatrix quatToMatrix(float w, float x, float y, float z, const regPoint& translation);
quatPose matrixToQuatPose(const double m[16]);
std::array<float, 4> matrixToQuat(const regMatrix& m);

// M = M R T (first M, then the pose).
void applyQuatPose(const quatPose& pose, regMatrix& M);
void postRotate(regMatrix& M, const quat4& q);
void postTranslate(regMatrix& M, const regPoint& t);
void postMultiply(regMatrix& M, const regMatrix& N);
regMatrix multiplyMatrices(const regMatrix& A, const regMatrix& B);
// Inverse of a rotation plus translation.
void invertRigid(regMatrix& M);
regMatrix rigidInverse(const regMatrix& M);
// p M divided by its homogeneous coordinate: the values of p * M, whose
// division is left out where w is 1 (the rigid matrices of registration).
inline regPoint transformPoint(const regMatrix& M, const regPoint& p)
{
    const float* m = M.m;
    regPoint r(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
        p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w != 0.0f && w != 1.0f)
        r /= w;
    return r;
}
void transformPoints(const regMatrix& M, std::vector<regPoint>& points);
// Direction times the 3x3 part only.
inline regPoint rotateVector(const regMatrix& M, const regPoint& v)
{
    const float* m = M.m;
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
        v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

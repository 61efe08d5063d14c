/*
 * Minimises a quadric along a segment and transforms its coefficients by a matrix.
 */
#include "engine/postprocessing/deci/errorQuadric.h"

namespace VYR::MESH::POSTPROCESSING::DECI {

bool errorQuadric::optimize(Vec3& out, const Vec3& v1, const Vec3& v2) const
{
    const Vec3 d = v1 - v2;
    const Mat3 a = tensor();
    const Vec3 av2 = a * v2;
    const Vec3 ad = a * d;
    const double denom = 2 * (d * ad);
    if (std::fabs(denom) < 1e-12)
        return false;
    // Zero of the derivative of Q(v2 + s d): for Q = x², v1 = (1, 0, 0) and v2 = (-1, 0, 0), s = 4
    // / 8 = 0.5, the origin.
    double s = (-2 * (vector() * d) - (d * av2) - (v2 * ad)) / denom;
    if (s < 0)
        s = 0;
    else if (s > 1)
        s = 1;
    out = v2 + d * s;
    return true;
}

void errorQuadric::transformBy(const Mat4& p)
{
    const Mat4 a = adjoint(p);
    const Mat4 q = a * homogeneous() * a;
    // The upper triangle is read back; area keeps its value.
    xx = q[0][0];
    xy = q[0][1];
    xz = q[0][2];
    xd = q[0][3];
    yy = q[1][1];
    yz = q[1][2];
    yd = q[1][3];
    zz = q[2][2];
    zd = q[2][3];
    dd = q[3][3];
}

} // namespace VYR::MESH::POSTPROCESSING::DECI

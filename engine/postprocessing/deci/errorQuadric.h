// The Garland-Heckbert error quadric: Q(v) = vᵀAv + 2 b·v + c with the
// symmetric A = (xx xy xz; xy yy yz; xz yz zz), b = (xd, yd, zd), c = dd,
// and the area the quadric was accumulated over. Eleven doubles in this
// order: xx, xy, xz, xd, yy, yz, yd, zz, zd, dd, area.
#pragma once

#include "engine/postprocessing/deci/mxMath.h"

namespace VYR::MESH::POSTPROCESSING::DECI {

class errorQuadric {
public:
    double xx = 0, xy = 0, xz = 0, xd = 0, yy = 0, yz = 0, yd = 0, zz = 0, zd = 0, dd = 0, area = 0;

    errorQuadric() = default;
    // The plane n·p + d = 0 (n unit), with the area weight.
    errorQuadric(const Vec3& n, double d, double a = 1.0) { setPlane(n, d, a); }
    errorQuadric(double a, double b, double c, double d, double a_ = 1.0) { setPlane(Vec3{a, b, c}, d, a_); }

    void setPlane(const Vec3& n, double d, double a = 1.0)
    {
        xx = n[0] * n[0];
        xy = n[0] * n[1];
        xz = n[0] * n[2];
        xd = n[0] * d;
        yy = n[1] * n[1];
        yz = n[1] * n[2];
        yd = n[1] * d;
        zz = n[2] * n[2];
        zd = n[2] * d;
        dd = d * d;
        area = a;
    }

    void clear() { *this = errorQuadric(); }
    errorQuadric& operator+=(const errorQuadric& q)
    {
        xx += q.xx;
        xy += q.xy;
        xz += q.xz;
        xd += q.xd;
        yy += q.yy;
        yz += q.yz;
        yd += q.yd;
        zz += q.zz;
        zd += q.zd;
        dd += q.dd;
        area += q.area;
        return *this;
    }
    errorQuadric operator+(const errorQuadric& q) const
    {
        errorQuadric r = *this;
        r += q;
        return r;
    }
    // The ten coefficients; the area stays.
    errorQuadric& operator*=(double s)
    {
        xx *= s;
        xy *= s;
        xz *= s;
        xd *= s;
        yy *= s;
        yz *= s;
        yd *= s;
        zz *= s;
        zd *= s;
        dd *= s;
        return *this;
    }

    double evaluate(double x, double y, double z) const
    {
        return x * x * xx + 2 * x * y * xy + 2 * x * z * xz + 2 * x * xd + y * y * yy + 2 * y * z * yz + 2 * y * yd
            + z * z * zz + 2 * z * zd + dd;
    }
    double operator()(const Vec3& v) const { return evaluate(v[0], v[1], v[2]); }

    Mat3 tensor() const { return {{xx, xy, xz}, {xy, yy, yz}, {xz, yz, zz}}; }
    Vec3 vector() const { return {xd, yd, zd}; }
    double offset() const { return dd; }
    Mat4 homogeneous() const { return {{xx, xy, xz, xd}, {xy, yy, yz, yd}, {xz, yz, zz, zd}, {xd, yd, zd, dd}}; }

    // out = −A⁻¹ b; false when |det A| < 1e-12. (Inline: the simplifier
    // solves it for every candidate pair it evaluates.)
    bool optimize(Vec3& out) const
    {
        // Cofactors of the symmetric A; det along the first row.
        const double c00 = yy * zz - yz * yz, c01 = xz * yz - xy * zz, c02 = xy * yz - xz * yy;
        const double det = xx * c00 + xy * c01 + xz * c02;
        if (!(std::fabs(det) >= 1e-12))
            return false;
        const double c11 = xx * zz - xz * xz, c12 = xz * xy - xx * yz, c22 = xx * yy - xy * xy;
        const double s = -1.0 / det;
        out = Vec3{(c00 * xd + c01 * yd + c02 * zd) * s, (c01 * xd + c11 * yd + c12 * zd) * s,
            (c02 * xd + c12 * yd + c22 * zd) * s};
        return true;
    }
    // The best point on the segment from v2 to v1 (v2 + s (v1 − v2), s in
    // [0, 1]); false when the quadric is flat along it (below 1e-12).
    bool optimize(Vec3& out, const Vec3& v1, const Vec3& v2) const;
    // The same two optimisations under the names of the quadric's interface.
    bool bestPoint(Vec3& out) const { return optimize(out); }
    bool bestPointOnSegment(Vec3& out, const Vec3& v1, const Vec3& v2) const { return optimize(out, v1, v2); }
    // Replaces the coefficients by those of P'·Q·P' with P' the adjoint of P.
    void transformBy(const Mat4& p);
};

} // namespace VYR::MESH::POSTPROCESSING::DECI

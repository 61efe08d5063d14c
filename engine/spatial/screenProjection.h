// Window coordinates of model points for the screen-space queries of the
// spatial indexes, and the two window regions they select with.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

namespace VYR::MATH::SPATIAL {

// Window coordinates of model points for one query: M is the transpose of
// world·view·projection, so q = M·(p, 1) is the row-vector product
// (p, 1)·world·view·projection. x runs from 0 to the viewport's width, y from
// 0 (bottom) to its height; the viewport's x and y are not used.
struct screenProjection {
    matrix4<float> M;
    float width = 0;
    float height = 0;

    screenProjection(const matrix4<float>& projection, const matrix4<float>& view, const matrix4<float>& world,
        const point4<float>& viewport)
        : M((world * view * projection).getTranspose())
        , width(viewport.z)
        , height(viewport.w)
    {
    }

    // Projects p and returns its homogeneous w. A w of exactly 0 divides by 1;
    // points with w <= 0 lie at or behind the eye and their window coordinates
    // mean nothing.
    float project(const point3<float>& p, float& sx, float& sy, float& depth) const
    {
        const float* m = M.m;
        const float qx = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        const float qy = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        const float qz = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
        const float qw = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        const float s = qw != 0.0f ? 1.0f / qw : 1.0f;
        sx = (qx * s + 1.0f) * width * 0.5f;
        sy = (qy * s + 1.0f) * height * 0.5f;
        depth = (qz * s + 1.0f) * 0.5f;
        return qw;
    }
};

// A closed window rectangle; negative sizes allowed.
struct screenRect {
    float x0, x1, y0, y1;
    screenRect(float x, float y, float width, float height)
        : x0(width < 0 ? x + width : x)
        , x1(width < 0 ? x : x + width)
        , y0(height < 0 ? y + height : y)
        , y1(height < 0 ? y : y + height)
    {
    }
    bool contains(float sx, float sy) const { return sx >= x0 && sx <= x1 && sy >= y0 && sy <= y1; }
};

struct screenCircle {
    float cx, cy, r;
    bool contains(float sx, float sy) const
    {
        const float dx = sx - cx, dy = sy - cy;
        return dx * dx + dy * dy <= r * r;
    }
};

// Whether p projects in front of the eye into the region.
template <class Region>
inline bool projectsInto(const screenProjection& proj, const Region& region, const point3<float>& p)
{
    float sx, sy, depth;
    return proj.project(p, sx, sy, depth) > 0.0f && region.contains(sx, sy);
}

} // namespace VYR::MATH::SPATIAL

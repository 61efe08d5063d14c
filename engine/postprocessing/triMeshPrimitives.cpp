// The primitive shapes of the triangle mesh.
#include "engine/math/matrix3.h"
#include "engine/math/plane3.h"
#include "engine/math/quaternion.h"
#include "engine/postprocessing/triMesh.h"

#include <cmath>

namespace VYR::MESH::POSTPROCESSING {

namespace {

constexpr float PI = 3.14159265358979f;

// Centres the vertices on their box and turns +y onto the direction.
void centreAndTurn(std::vector<MATH::point3<float>>& v, float x, float y, float z)
{
    using point = MATH::point3<float>;
    // The box below starts from v[0], which needs at least one vertex.
    if (v.empty())
        return;
    point lo = v[0], hi = v[0];
    for (const point& p : v) {
        lo = point(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = point(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const point centre = (lo + hi) * 0.5f;
    point d(x, y, z);
    const float length = std::sqrt(d.dot(d));
    MATH::matrix3<float> r;
    // A zero or non-finite direction skips the alignment, since dividing by its length would
    // spread invalid values into all vertices.
    if (length > 0.0f && std::isfinite(length)) {
        d = d / length;
        MATH::quaternion<float> q;
        q.align(point(0, 1, 0), d);
        q.toRotationMatrix(r);
    }
    // p·M with M the inverse (transpose) of the column form R is R·p.
    for (point& p : v) {
        const point c = p - centre;
        p = point(r(0, 0) * c.x + r(0, 1) * c.y + r(0, 2) * c.z, r(1, 0) * c.x + r(1, 1) * c.y + r(1, 2) * c.z,
            r(2, 0) * c.x + r(2, 1) * c.y + r(2, 2) * c.z);
    }
}

} // namespace

// The corners are taken in order around the quad, and that order sets the winding. Clearing first
// makes the indices 0 to 3 refer to these four vertices.
void triMesh::makeQuad(const point& a, const point& b, const point& c, const point& d)
{
    clear();
    addVertex(a);
    addVertex(b);
    addVertex(c);
    addVertex(d);
    addQuadFace(0, 1, 2, 3);
    computeVertexFaceNormalizedNormals(false);
}

// Spans the plane with u and v = n x u, so u x v points along n and the quad winds
// counterclockwise about the normal. For n = (0,1,0) this gives u = (1,0,0) and v = (0,0,-1). The
// side length is twice halfSize.
void triMesh::makeQuad(const MATH::plane3<float>& plane, float halfSize)
{
    point n = plane.normal;
    const float length = std::sqrt(n.dot(n));
    if (length > 0.0f)
        n = n / length;
    // Where n is along z the cross product with z vanishes: take x as u.
    const point z(0, 0, 1);
    point u = n.cross(z), v;
    if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) {
        u = point(1, 0, 0);
        v = n.cross(u);
    } else {
        u = u / std::sqrt(u.dot(u));
        v = n.cross(u);
        const float lv = std::sqrt(v.dot(v));
        // v should already have unit length, being the cross product of perpendicular unit
        // vectors; this removes rounding error. With a zero normal v is zero and must not be
        // divided.
        if (lv > 0.0f)
            v = v / lv;
    }
    const point c = n * plane.d;
    const point U = u * halfSize, V = v * halfSize;
    makeQuad(c - U - V, c + U - V, c + U + V, c - U + V);
}

void triMesh::makeCube()
{
    clear();
    const float h = 0.5f;
    // Corners 0 to 3 form the bottom and corner i + 4 lies above corner i. The quads below rely on
    // this numbering to wind counterclockwise as seen from outside.
    const point corners[8]
        = {{-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}};
    vertexReserve(8);
    for (const point& p : corners)
        addVertex(p);
    facesReserve(12);
    addQuadFace(3, 2, 1, 0);
    addQuadFace(0, 1, 5, 4);
    addQuadFace(1, 2, 6, 5);
    addQuadFace(2, 3, 7, 6);
    addQuadFace(3, 0, 4, 7);
    addQuadFace(4, 5, 6, 7);
    computeVertexFaceNormalizedNormals(false);
}

void triMesh::makeSphere(unsigned slices, unsigned stacks)
{
    clear();
    // Fewer than two stacks leave no ring between the poles, and a single slice would be its own
    // neighbour. Zero slices pass and yield the two poles without faces.
    if (stacks < 2 || slices == 1)
        return;
    // K is the number of vertices per slice, stored from south to north without the poles. With 8
    // slices and 4 stacks K is 3, which makes 26 vertices and 48 triangles.
    const unsigned K = stacks - 1;
    vertexReserve(slices * K + 2);
    for (unsigned s = 0; s < slices; ++s) {
        const float theta = 2.0f * PI * float(s) / float(slices);
        for (unsigned i = 1; i < stacks; ++i) {
            const float phi = PI * (float(i) / float(stacks) - 0.5f);
            addVertex(
                0.5f * std::cos(phi) * std::cos(theta), 0.5f * std::sin(phi), 0.5f * std::cos(phi) * std::sin(theta));
        }
    }
    // Slice by slice numbering: with K = 3, slice 2 and ring 1 give vertex 7.
    auto vid = [K](unsigned s, unsigned j) { return s * K + j; };
    facesReserve(2 * slices * (K - 1) + 2 * slices);
    for (unsigned s = 0; s < slices; ++s) {
        // Wraps the last slice back to slice 0 and so closes the surface.
        const unsigned next = (s + 1) % slices;
        for (unsigned j = 0; j + 1 < K; ++j)
            addQuadFace(vid(s, j + 1), vid(next, j + 1), vid(next, j), vid(s, j));
    }
    // The poles are added after the slices, so they do not shift the numbers that vid computes.
    const unsigned top = addVertex(0.0f, 0.5f, 0.0f);
    const unsigned bottom = addVertex(0.0f, -0.5f, 0.0f);
    // The remainder closes both fans: with 8 slices, c = 8 joins slice 7 to slice 0.
    for (unsigned c = 1; c <= slices; ++c) {
        addTriFace(vid(slices - 1 - (c % slices), K - 1), top, vid(slices - c, K - 1));
        addTriFace(vid(c % slices, 0), bottom, vid(c - 1, 0));
    }
    computeVertexFaceNormalizedNormals(false);
}

void triMesh::makeCone(unsigned segments, float x, float y, float z)
{
    clear();
    const float step = segments ? 2.0f * PI / float(segments) : 0.0f;
    vertexReserve(segments + 2);
    facesReserve(2 * segments);
    point centre(0, 0, 0);
    for (unsigned k = 0; k < segments; ++k) {
        const point p(0.5f * std::sin(float(k) * step), -0.5f, 0.5f * std::cos(float(k) * step));
        addVertex(p);
        centre += p;
        // The faces refer to two vertices added only after the loop: the apex at index segments
        // and the base centre at segments + 1. The order of those two addVertex calls must
        // therefore stay.
        addTriFace(k, (k + 1) % segments, segments);
        addTriFace(segments + 1, (k + 1) % segments, k);
    }
    addVertex(0.0f, 0.5f, 0.0f);
    addVertex(segments ? centre / float(segments) : point(0.0f, -0.5f, 0.0f));
    // The box centre goes to the origin, which need not lie on the axis: with 3 segments the base
    // spans z from -0.25 to 0.5, so the cone shifts by -0.125 in z before turning.
    centreAndTurn(vertexPositions, x, y, z);
    // The positions were changed directly in the vector, so boxes from before the turn no longer
    // fit. The normals also have to wait for the final positions.
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    computeVertexFaceNormalizedNormals(false);
}

void triMesh::makeCylinder(unsigned heightSegments, unsigned segments, float x, float y, float z)
{
    clear();
    const unsigned S = segments;
    const float step = S ? 2.0f * PI / float(S) : 0.0f;
    // With zero height segments there is just one ring, and both caps use it.
    const float h = heightSegments ? 1.0f / float(heightSegments) : 0.0f;
    vertexReserve((heightSegments + 1) * S + 2);
    facesReserve(2 * heightSegments * S + 2 * S);
    float height = 0.0f;
    auto ring = [&](float at) {
        for (unsigned i = 0; i < S; ++i)
            addVertex(0.5f * std::sin(float(i) * step), at, 0.5f * std::cos(float(i) * step));
    };
    for (unsigned r = 0; r < heightSegments; ++r) {
        ring(height);
        // Joins ring r to ring r + 1, whose vertices follow in the next pass or, for the last row,
        // with the ring added after the loop.
        for (unsigned i = 0; i < S; ++i)
            addQuadFace(r * S + i, r * S + (i + 1) % S, (r + 1) * S + (i + 1) % S, (r + 1) * S + i);
        height += h;
    }
    ring(height);
    // w is the index of the bottom centre, w + 1 that of the top centre, and L the first vertex of
    // the top ring. With 6 segments and 2 height segments these are 18, 19 and 12.
    const unsigned w = (heightSegments + 1) * S, L = heightSegments * S;
    for (unsigned i = 1; i <= S; ++i) {
        addTriFace(w, i % S, i - 1);
        addTriFace(L + i - 1, L + i % S, w + 1);
    }
    point bottom(0, 0, 0), top(0, height, 0);
    // Each cap centre is the mean of its ring. Without segments there is no ring to average and
    // the two points set above remain.
    if (S) {
        bottom = top = point(0, 0, 0);
        for (unsigned i = 0; i < S; ++i) {
            bottom += vertexPositions[i];
            top += vertexPositions[L + i];
        }
        bottom = bottom / float(S);
        top = top / float(S);
    }
    addVertex(bottom);
    addVertex(top);
    centreAndTurn(vertexPositions, x, y, z);
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    computeVertexFaceNormalizedNormals(false);
}

} // namespace VYR::MESH::POSTPROCESSING

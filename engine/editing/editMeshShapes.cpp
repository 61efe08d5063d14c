// The primitive shapes of the edit mesh: sphere, cube, unit square, quad,
// disc, torus, axis ring, axis arrow, cone and cylinder, and normalizeSize.
// The handles are built from them and read vertices and corners by index,
// so every numbering here is fixed. Each builder leaves the mesh with edges,
// vertex-edge adjacency, flag bytes, face and vertex normals and a clean
// box; the render caches are marked stale.
#include "engine/math/mathBase.h"
#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/mesh/editMesh.h"

#include <cmath>

namespace VYR::MESH {

namespace {

using point = MATH::point3<float>;

// What a builder does after its vertices and polygons: edges (without
// wire edges when rebuilt), adjacency, flags, normals, caches, box.
void finishShape(editMesh& m, bool rebuildEdges)
{
    if (rebuildEdges)
        m.rebuildEdges(false);
    else
        m.computeEdges();
    m.computeVertexEdgeAdjacency();
    m.fitFlagArrays();
    m.computeFaceNormals();
    m.computeVertexNormals();
    m.invalidateRenderCaches(false);
    m.faceTreeDirty = true;
    m.vertexTreeDirty = true;
    m.boundingBoxDirty = true;
    m.updateBoundingBox();
}

// The selection counters and sums describe no element of a new shape.
void resetSelection(editMesh& m)
{
    m.resetSelectionSums();
    m.maxSelectedCorners = 0;
}

// Every element of a new shape is live.
void resetDeletedCounts(editMesh& m)
{
    m.deletedVertexCount = 0;
    m.deletedEdgeCount = 0;
    m.deletedFaceCount = 0;
    m.deletedCornerCount = 0;
}

// Empties the records a builder fills from scratch.
void clearGeometry(editMesh& m)
{
    m.vert.clear();
    m.ve.clear();
    m.face.clear();
    m.fv.clear();
    m.edge.clear();
    m.ef.clear();
    resetDeletedCounts(m);
}

// Empties the flag arrays and with them the selection bookkeeping.
void clearFlags(editMesh& m)
{
    m.clearFlagArrays();
    resetSelection(m);
}

void appendVertex(editMesh& m, const point& p)
{
    editMesh::vertexRecord v;
    v.position = p;
    m.addVertexRecord(v);
}

// A cone of n base vertices at y = -1/2 and the apex at y = 1/2 over the
// first n + 1 records and polygons: triangle i = (i, i + 1, apex), polygon n
// the base.
void buildYCone(editMesh& m, unsigned n)
{
    m.vert.assign(n + 1, editMesh::vertexRecord{});
    m.face.assign(n + 1, editMesh::polygonRecord{});
    const float step = 2.0f * MATH::mathBase<float>::PI() / static_cast<float>(n);
    for (unsigned i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * step;
        m.vert[i].position = {0.5f * std::sin(a), -0.5f, 0.5f * std::cos(a)};
    }
    m.vert[n].position = {0.0f, 0.5f, 0.0f};
    for (unsigned i = 0; i < n; ++i)
        m.addTriangleCorners(i, i, (i + 1) % n, n, true);
    std::vector<std::uint32_t> base(n);
    for (unsigned i = 0; i < n; ++i)
        base[i] = n - 1 - i;
    if (n > 0)
        m.addPolygonCorners(n, base.data(), n, true);
}

// The rotation carrying +Y onto the unit direction d, as the matrix that
// turns row vectors; false for a direction without length.
bool turnFromY(point d, MATH::matrix3<float>& turn)
{
    if (!(d.length() > 0.0f))
        return false;
    d.normalize();
    MATH::quaternion<float> q;
    q.align(point{0.0f, 1.0f, 0.0f}, d);
    MATH::matrix3<float> r;
    q.toRotationMatrix(r);
    turn = r.inverse();
    return true;
}

} // namespace

void editMesh::makeSphere(unsigned slices, unsigned stacks)
{
    // The flag bytes stay: a face keeps its byte at the same index.
    clearGeometry(*this);
    const unsigned a = slices;
    const unsigned c = stacks;
    if (a > 0 && c >= 2) {
        const unsigned ring = c - 1;
        const float pi = MATH::mathBase<float>::PI();
        const float quarter = static_cast<float>(4.0 * std::atan(1.0));
        vert.reserve(std::size_t(a) * ring);
        for (unsigned i = 0; i < a; ++i) {
            const float theta = 2.0f * pi * static_cast<float>(i) / static_cast<float>(a);
            for (unsigned j = 1; j < c; ++j) {
                const float lambda = quarter * (static_cast<float>(j) / static_cast<float>(c) - 0.5f);
                appendVertex(*this,
                    {std::cos(lambda) * std::cos(theta) / 2.0f, std::sin(lambda) / 2.0f,
                        std::cos(lambda) * std::sin(theta) / 2.0f});
            }
        }
        auto v = [a, ring](unsigned i, unsigned j) { return (i % a) * ring + (j - 1); };
        face.reserve(std::size_t(a) * (c - 2) + 2);
        for (unsigned i = 0; i < a; ++i)
            for (unsigned j = 1; j + 1 < c; ++j)
                addQuad(v(i, j + 1), v(i + 1, j + 1), v(i + 1, j), v(i, j), true);
        std::vector<std::uint32_t> cap(a);
        for (unsigned i = 0; i < a; ++i)
            cap[i] = v(a - 1 - i, c - 1);
        addPolygon(cap, true);
        for (unsigned i = 0; i < a; ++i)
            cap[i] = v(i, 1);
        addPolygon(cap, true);
    }
    finishShape(*this, false);
}

void editMesh::makeCube()
{
    static const point corners[8] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
        {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    static const std::uint32_t quads[6][4]
        = {{3, 2, 1, 0}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    fv.clear();
    resetDeletedCounts(*this);
    // The first eight records keep their colours.
    vert.resize(8);
    for (unsigned i = 0; i < 8; ++i)
        vert[i].position = corners[i];
    face.resize(6);
    for (unsigned p = 0; p < 6; ++p)
        addQuadCorners(p, quads[p][0], quads[p][1], quads[p][2], quads[p][3], true);
    clearFlags(*this);
    fflag.assign(6, 0);
    vflag.assign(8, 0);
    eflag.assign(12, 0);
    finishShape(*this, false);
}

void editMesh::makeUnitSquare()
{
    fv.clear();
    resetDeletedCounts(*this);
    // The first four records keep their colours.
    vert.resize(4);
    vert[0].position = {0.0f, 0.0f, 0.0f};
    vert[1].position = {1.0f, 0.0f, 0.0f};
    vert[2].position = {1.0f, 1.0f, 0.0f};
    vert[3].position = {0.0f, 1.0f, 0.0f};
    face.resize(1);
    addQuadCorners(0, 3, 2, 1, 0, true);
    resetSelection(*this);
    finishShape(*this, false);
}

void editMesh::makeQuad(const point& p0, const point& p1, const point& p2, const point& p3)
{
    fv.clear();
    resetDeletedCounts(*this);
    vert.resize(4);
    const point* p[4] = {&p0, &p1, &p2, &p3};
    for (unsigned i = 0; i < 4; ++i) {
        vert[i] = vertexRecord{};
        vert[i].position = *p[i];
    }
    face.resize(1);
    addQuadCorners(0, 0, 1, 2, 3, true);
    resetSelection(*this);
    finishShape(*this, false);
}

void editMesh::makeDisc(const point& u, const point& v, const point& w, float radius)
{
    clearFlags(*this);
    clearGeometry(*this);
    const float step = 2.0f * (4.0f * std::atan(1.0f)) / 32.0f;
    float theta = 0.0f;
    point sum{0.0f, 0.0f, 0.0f};
    vert.reserve(33);
    for (unsigned i = 0; i < 32; ++i) {
        const point p = u * (radius * std::cos(theta)) + v * (radius * std::sin(theta)) + w * 0.0f;
        appendVertex(*this, p);
        sum += p;
        theta += step;
    }
    appendVertex(*this, sum / 32.0f);
    for (unsigned i = 0; i < 32; ++i)
        addTriangle(i, (i + 1) % 32, 32, true);
    finishShape(*this, false);
}

void editMesh::makeTorus(const point& u, const point& v, const point& w, float ringRadius, float tubeRadius)
{
    clearFlags(*this);
    clearGeometry(*this);
    const float pi = static_cast<float>(4.0 * std::atan(1.0));
    const float phiStep = 2.0f * pi / 32.0f;
    const float psiStep = -2.0f * pi / 8.0f;
    vert.reserve(256);
    float phi = 0.0f;
    for (unsigned i = 0; i < 32; ++i) {
        float psi = 0.0f;
        for (unsigned k = 0; k < 8; ++k) {
            const float rho = ringRadius + tubeRadius * std::cos(psi);
            appendVertex(
                *this, u * (rho * std::cos(phi)) + v * (rho * std::sin(phi)) + w * (tubeRadius * std::sin(psi)));
            psi += psiStep;
        }
        phi += phiStep;
    }
    std::vector<std::uint32_t> quads;
    quads.reserve(256 * 4);
    for (std::uint32_t i = 0; i < 32; ++i)
        appendRingQuadIndices(quads, 8 * i, (8 * (i + 1)) % 256, 8);
    face.reserve(256);
    for (std::size_t q = 0; q < quads.size(); q += 4)
        addQuad(quads[q], quads[q + 1], quads[q + 2], quads[q + 3], true);
    finishShape(*this, false);
}

void editMesh::makeAxisRing(bool x, bool y, bool z, float ringRadius, float tubeRadius)
{
    // Without an axis there is no ring: the mesh stays as it is.
    if (!x && !y && !z)
        return;
    point a, b, e;
    if (x) {
        a = {0.0f, 0.0f, -1.0f};
        b = {1.0f, 0.0f, 0.0f};
        e = {0.0f, 1.0f, 0.0f};
    } else if (y) {
        a = {1.0f, 0.0f, 0.0f};
        b = {0.0f, 1.0f, 0.0f};
        e = {0.0f, 0.0f, -1.0f};
    } else {
        a = {1.0f, 0.0f, 0.0f};
        b = {0.0f, 0.0f, 1.0f};
        e = {0.0f, 1.0f, 0.0f};
    }
    clearFlags(*this);
    clearGeometry(*this);
    const float pi = MATH::mathBase<float>::PI();
    const float phiStep = 2.0f * pi / 32.0f;
    const float psiStep = -pi / 2.0f;
    vert.reserve(128);
    float phi = 0.0f;
    for (unsigned i = 0; i < 32; ++i) {
        float psi = 0.0f;
        for (unsigned k = 0; k < 4; ++k) {
            const float rho = ringRadius + tubeRadius * std::cos(psi);
            appendVertex(
                *this, a * (rho * std::cos(phi)) + e * (rho * std::sin(phi)) + b * (tubeRadius * std::sin(psi)));
            psi += psiStep;
        }
        phi += phiStep;
    }
    std::vector<std::uint32_t> quads;
    quads.reserve(128 * 4);
    for (std::uint32_t i = 0; i < 32; ++i)
        appendRingQuadIndices(quads, 4 * i, (4 * (i + 1)) % 128, 4);
    face.reserve(128);
    for (std::size_t q = 0; q < quads.size(); q += 4)
        addQuad(quads[q], quads[q + 1], quads[q + 2], quads[q + 3], true);
    finishShape(*this, true);
}

void editMesh::makeAxisArrow(int x, int y, int z)
{
    // Without a direction there is no arrow: the mesh stays as it is.
    if (x == 0 && y == 0 && z == 0)
        return;
    clearFlags(*this);
    clearGeometry(*this);
    buildYCone(*this, 16);
    const int axes = (x != 0) + (y != 0) + (z != 0);
    if (axes == 1 && y == 0) {
        // The same cone about X or Z; the sign of the component is not used.
        const float step = 2.0f * MATH::mathBase<float>::PI() / 16.0f;
        for (unsigned i = 0; i < 16; ++i) {
            const float al = static_cast<float>(i) * step;
            const float c = 0.5f * std::cos(al), s = 0.5f * std::sin(al);
            vert[i].position = x != 0 ? point{-0.5f, c, s} : point{c, s, -0.5f};
        }
        vert[16].position = x != 0 ? point{0.5f, 0.0f, 0.0f} : point{0.0f, 0.0f, 0.5f};
    } else if (axes > 1) {
        // Along the normalised direction, turned about the origin.
        MATH::matrix3<float> turn;
        if (turnFromY(point{float(x), float(y), float(z)}, turn))
            for (vertexRecord& r : vert)
                r.position = r.position * turn;
    }
    finishShape(*this, true);
}

void editMesh::makeCone(unsigned segments, point direction)
{
    clearFlags(*this);
    clearGeometry(*this);
    buildYCone(*this, segments);
    MATH::matrix3<float> turn;
    if (turnFromY(direction, turn)) {
        // About the vertex centroid, which lies below the origin.
        point c{0.0f, 0.0f, 0.0f};
        for (const vertexRecord& r : vert)
            c += r.position;
        c /= static_cast<float>(vert.size());
        for (vertexRecord& r : vert)
            r.position = (r.position - c) * turn + c;
    }
    finishShape(*this, false);
}

void editMesh::makeCylinder(unsigned segments, unsigned heightSegments)
{
    clearFlags(*this);
    clearGeometry(*this);
    const unsigned n = segments;
    if (n > 0) {
        const double step = static_cast<double>(2.0f * MATH::mathBase<float>::PI()) / n;
        vert.reserve(std::size_t(n) * (heightSegments + 1));
        for (unsigned i = 0; i < n; ++i) {
            const double theta = i * step;
            appendVertex(
                *this, {static_cast<float>(0.5 * std::cos(theta)), -0.5f, static_cast<float>(0.5 * std::sin(theta))});
        }
        std::vector<std::uint32_t> top(n), bottom(n);
        top[0] = 0;
        for (unsigned i = 1; i < n; ++i)
            top[i] = n - i;
        for (unsigned i = 0; i < n; ++i)
            bottom[i] = i;
        addPolygon(top, true);
        addPolygon(bottom, true);
        computeEdges();
        // Each extrusion copies the top ring, moves face 0 onto the copy and
        // lifts it by one step.
        selectFace(0);
        const std::vector<std::uint32_t> cap{0};
        for (unsigned k = 0; k < heightSegments; ++k) {
            extrudeFaceRegion(cap);
            translateSelectedVertices({0.0f, 1.0f / static_cast<float>(heightSegments), 0.0f});
        }
        deselectFace(0);
    }
    computeFaceNormals();
    computeVertexNormals();
    computeVertexEdgeAdjacency();
    fitFlagArrays();
    invalidateRenderCaches(false);
    faceTreeDirty = true;
    vertexTreeDirty = true;
    boundingBoxDirty = true;
    updateBoundingBox();
}

void editMesh::normalizeSize()
{
    boundingBoxDirty = true;
    updateBoundingBox();
    if (boundingBox.isNull())
        return;
    const float diagonal = (boundingBox.maximum - boundingBox.minimum).length();
    // A point or an unbounded box has no size to scale to.
    if (!(diagonal > 0.0f) || !std::isfinite(diagonal))
        return;
    const float s = 2.0f / diagonal;
    const point c = boundingBox.getCenter();
    for (vertexRecord& v : vert)
        v.position = (v.position - c) * s;
    rebuildVertexTree(40);
    boundingBoxDirty = true;
    computeNormals();
    invalidateRenderCaches(false);
}

} // namespace VYR::MESH

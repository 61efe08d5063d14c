// Normals, selection clearing, orientation, rotation and the spatial trees
// of the edit mesh.
#include "engine/mesh/editMesh.h"

#include "engine/spatial/aabbtreeElemWrap.h"

#include "engine/math/matrix3.h"
#include "engine/math/point4.h"

namespace VYR::MESH {

namespace {

// Takes the cross product of the polygon's first two edges, so only its first three corners count,
// and the caller must ensure they exist. The length is twice that triangle's area: corners
// (0,0,0), (2,0,0), (2,2,0) give (0,0,4) for an area of 2.
MATH::point3<float> firstTriangleNormal(const editMesh& m, const editMesh::polygonRecord& poly)
{
    const editMesh::cornerRecord* c = m.fv.data() + poly.firstCorner;
    const MATH::point3<float>& p0 = m.vert[c[0].vertex].position;
    const MATH::point3<float>& p1 = m.vert[c[1].vertex].position;
    const MATH::point3<float>& p2 = m.vert[c[2].vertex].position;
    const MATH::point3<float> a = p1 - p0;
    const MATH::point3<float> b = p2 - p1;
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void faceNormals(editMesh& m, bool normalise)
{
    m.fitFlagArrays();
    for (std::size_t p = 0; p < m.face.size(); ++p) {
        editMesh::polygonRecord& poly = m.face[p];
        // A skipped polygon keeps the normal it already had.
        if ((m.fflag[p] & editMesh::FACE_DELETED) || poly.cornerCount < 3)
            continue;
        MATH::point3<float> n = firstTriangleNormal(m, poly);
        if (normalise) {
            const float len = MATH::mathBase<float>::sqrt(n.dot(n));
            // Collinear or coincident corners give a zero vector, which is stored as it is rather
            // than divided by zero.
            if (len != 0.0f)
                n *= 1.0f / len;
        }
        poly.normal = n;
    }
}

// Adds up the stored polygon normals, so these must be current before the call. Unit normals weigh
// each polygon equally, while unnormalised ones favour polygons with a larger first triangle.
void sumVertexNormals(editMesh& m)
{
    m.fitFlagArrays();
    for (editMesh::vertexRecord& v : m.vert)
        v.normal = {0, 0, 0};
    for (std::size_t p = 0; p < m.face.size(); ++p) {
        // A deleted polygon's stored normal may be stale and must not bend the surviving vertices.
        if (m.fflag[p] & editMesh::FACE_DELETED)
            continue;
        const editMesh::polygonRecord& poly = m.face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            m.vert[m.fv[poly.firstCorner + k].vertex].normal += poly.normal;
    }
}

} // namespace

void editMesh::computeFaceNormals() { faceNormals(*this, true); }
void editMesh::computeFaceAreaNormals() { faceNormals(*this, false); }

void editMesh::computeVertexNormals()
{
    sumVertexNormals(*this);
    for (vertexRecord& v : vert)
        v.normal.normalize();
}

void editMesh::accumulateVertexNormals() { sumVertexNormals(*this); }

// Vertices are reached through the corners of live polygons, so a selected vertex that no live
// polygon uses keeps its flag. Edges are cleared only when selectionCoupling[0] is set.
void editMesh::clearFaceSelection()
{
    fitFlagArrays();
    for (std::size_t p = 0; p < face.size(); ++p) {
        if (fflag[p] & FACE_DELETED)
            continue;
        fflag[p] &= static_cast<unsigned char>(~FACE_SELECTED);
        const polygonRecord& poly = face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            vflag[fv[poly.firstCorner + k].vertex] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    }
    if (selectionCoupling[0]) {
        for (std::size_t e = 0; e < edge.size(); ++e)
            if (!(eflag[e] & EDGE_DELETED))
                eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
        selectedVertexCount = 0;
        selectedEdgeCount = 0;
    }
    selectedFaceCount = 0;
    selectedCornerCount = 0;
}

void editMesh::clearVertexSelection()
{
    fitFlagArrays();
    for (std::size_t v = 0; v < vert.size(); ++v)
        vflag[v] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    // With this coupling the face and edge flags are cleared together with their counters, so the
    // two stay in step.
    if (selectionCoupling[1]) {
        for (std::size_t p = 0; p < face.size(); ++p)
            fflag[p] &= static_cast<unsigned char>(~FACE_SELECTED);
        selectedCornerCount = 0;
        selectedFaceCount = 0;
        for (std::size_t e = 0; e < edge.size(); ++e)
            eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
        selectedEdgeCount = 0;
    }
    selectedVertexCount = 0;
}

void editMesh::clearEdgeSelection()
{
    fitFlagArrays();
    for (std::size_t e = 0; e < edge.size(); ++e) {
        eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
        // Both ends are cleared whether or not the edge itself was selected.
        vflag[edge[e].v0] &= static_cast<unsigned char>(~VERTEX_SELECTED);
        vflag[edge[e].v1] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    }
    if (selectionCoupling[2]) {
        for (std::size_t p = 0; p < face.size(); ++p)
            fflag[p] &= static_cast<unsigned char>(~FACE_SELECTED);
        selectedCornerCount = 0;
        selectedFaceCount = 0;
    }
    selectedVertexCount = 0;
    selectedEdgeCount = 0;
}

void editMesh::markAllFacesSelected()
{
    fitFlagArrays();
    // The sum below starts afresh, since earlier selections would otherwise be counted again.
    // Shared vertices count once per corner: two triangles with a common edge give 6.
    selectedCornerCount = 0;
    for (std::size_t p = 0; p < face.size(); ++p) {
        if (fflag[p] & FACE_DELETED)
            continue;
        fflag[p] |= FACE_SELECTED;
        const polygonRecord& poly = face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            vflag[fv[poly.firstCorner + k].vertex] |= VERTEX_SELECTED;
        selectedCornerCount += poly.cornerCount;
    }
    selectedFaceCount = polygonCount();
    selectedVertexCount = vertexCount();
    selectionOverlayActive = true;
}

// Replaces every face flag, deletion bits included, with n bytes from the caller. With n equal to
// 0 the array is emptied and bytes is never read.
void editMesh::setFaceFlags(std::uint32_t n, const unsigned char* bytes)
{
    fflag.clear();
    fflag.reserve(n);
    if (n > 0)
        fflag.insert(fflag.end(), bytes, bytes + n);
}

void editMesh::reverseFaceCorners()
{
    for (const polygonRecord& poly : face) {
        cornerRecord* c = fv.data() + poly.firstCorner;
        // Here j is one past the upper corner, so a polygon with no corners ends the loop without
        // unsigned wraparound. Five corners swap 0 with 4 and 1 with 3, leaving 2 in place. Whole
        // records move, so other corner data stays with its vertex.
        for (std::uint32_t i = 0, j = poly.cornerCount; i + 1 < j; ++i, --j)
            std::swap(c[i], c[j - 1]);
    }
}

void editMesh::rotate(float angle, const MATH::point3<float>& axis)
{
    boundingBoxDirty = true;
    MATH::matrix3<float> r;
    r.setRotateRad(angle, axis);
    MATH::point3<float> c;
    // The centre is read once before any vertex moves, so all vertices turn about the same point.
    getCenter(c);
    // The transposed 3x3 block in the upper left, 0 elsewhere, 1 last.
    MATH::matrix4<float> m(true);
    // Rows and columns trade places between the 3-wide source and the 4-wide target: m.m[1] takes
    // r.m[3].
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[row * 4 + col] = r.m[col * 3 + row];
    m.m[15] = 1.0f;
    for (vertexRecord& v : vert) {
        const MATH::point3<float> d = v.position - c;
        const MATH::point4<float> q = m * MATH::point4<float>(d.x, d.y, d.z, 1.0f);
        v.position = MATH::point3<float>(q.x, q.y, q.z) + c;
    }
}

void editMesh::centerOnOrigin()
{
    boundingBoxDirty = true;
    MATH::point3<float> c;
    getCenter(c);
    translate(-c);
}

void editMesh::flipNormals()
{
    flipFaceNormals();
    flipVertexNormals();
}

void editMesh::rebuildFaceTree(unsigned leafSize)
{
    // A rebuilt tree replaces the old one at once; a mesh without polygons
    // gets an empty tree rather than none.
    delete faceTree;
    // Cleared before the allocation, so that a throwing constructor leaves a null pointer and not
    // one to the freed tree.
    faceTree = nullptr;
    faceTree = new MATH::SPATIAL::aabbtreeEditMeshFaceWrap<float>(this);
    if (!face.empty())
        faceTree->constructUsingBBox(leafSize);
    faceTreeDirty = false;
    // This points into the wrapper just built, so it must be set again on every rebuild; the old
    // address died with the old tree.
    faceTreeRoot = &faceTree->tree;
}

void editMesh::rebuildVertexTree(unsigned leafSize)
{
    delete vertexTree;
    vertexTree = nullptr;
    // The order is the same as for the face tree: free, clear, allocate, fill if there are
    // vertices, then refresh the root pointer.
    vertexTree = new MATH::SPATIAL::aabbtreeEditMeshVertWrap<float>(this);
    if (!vert.empty())
        vertexTree->construct(leafSize);
    vertexTreeDirty = false;
    vertexTreeRoot = &vertexTree->tree;
}

} // namespace VYR::MESH

namespace VYR::MESH {

bool editMesh::intersectRayOfNode(const nodeAdaptor& adaptor, const MATH::ray3<float>& ray, MATH::point3<float>& hit)
{
    // An adaptor without a mesh counts as a miss and leaves hit untouched.
    if (!adaptor.mesh)
        return false;
    // intersectRay also reports a face index, which this caller has no use for and drops.
    std::uint32_t face = 0;
    return adaptor.mesh->intersectRay(ray, hit, face);
}

} // namespace VYR::MESH

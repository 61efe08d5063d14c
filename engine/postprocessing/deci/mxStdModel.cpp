/*
 * Stores a triangle mesh with optional attributes per vertex or per face, and keeps for each
 * vertex the list of faces that use it. A contraction runs in two steps: one sorts the faces
 * around both vertices into those that change and those that vanish, the other applies that
 * record. Face and vertex marks are shared scratch space that an operation must set before
 * reading. Vanished elements are only flagged invalid and keep their slots, so indices hold until
 * the vertices are compacted.
 */
#include "engine/postprocessing/deci/mxStdModel.h"

#include <algorithm>

namespace VYR::MESH::POSTPROCESSING::DECI {

// Rounds to nearest: 0.5 becomes 16384 and -1 becomes -32767. The cap at 1.0 keeps a slightly
// overlong component from passing 32767, the largest signed 16-bit value.
std::int16_t MxNormal::quantize(double c) { return std::int16_t(std::floor(std::min(c, 1.0) * 32767.0 + 0.5)); }

// --- MxBlockModel ---------------------------------------------------------------------------------

MxBlockModel::MxBlockModel()
{
    vertices.reserve(100);
    faces.reserve(100);
}

MxVertexID MxBlockModel::storeVertex(float x, float y, float z)
{
    vertices.push_back({x, y, z});
    if (normalBinding() == MX_PERVERTEX)
        normals.emplace_back();
    if (colorBinding() == MX_PERVERTEX)
        colors.emplace_back();
    if (texcoordBinding() == MX_PERVERTEX)
        texcoords.emplace_back();
    return MxVertexID(vertices.size() - 1);
}

MxFaceID MxBlockModel::storeFace(MxVertexID a, MxVertexID b, MxVertexID c)
{
    faces.push_back({{a, b, c}});
    if (normalBinding() == MX_PERFACE)
        normals.emplace_back();
    if (colorBinding() == MX_PERFACE)
        colors.emplace_back();
    if (texcoordBinding() == MX_PERFACE)
        texcoords.emplace_back();
    return MxFaceID(faces.size() - 1);
}

MxVertexID MxBlockModel::addVertex(float x, float y, float z)
{
    const MxVertexID v = storeVertex(x, y, z);
    vertexStored(v);
    return v;
}

MxFaceID MxBlockModel::addFace(MxVertexID a, MxVertexID b, MxVertexID c)
{
    const MxFaceID f = storeFace(a, b, c);
    // Comes after the storing because MxStdModel's hook reads the corners of f from the face
    // array.
    faceStored(f);
    return f;
}

void MxBlockModel::reserve(unsigned nv, unsigned nf)
{
    vertices.reserve(nv);
    faces.reserve(nf);
}

namespace {

// Constant-time removal that does not keep the order: the last element takes over the slot. For
// the last slot itself this amounts to a plain pop.
template <class V> void moveLastInto(V& v, std::size_t slot)
{
    if (slot < v.size()) {
        v[slot] = v.back();
        v.pop_back();
    }
}

template <class T> void bindBlock(std::vector<T>& block, unsigned char binding, std::size_t nv, std::size_t nf)
{
    block.assign(binding == MX_PERVERTEX ? nv : binding == MX_PERFACE ? nf : 0, T());
}

} // namespace

// The last vertex takes over index v, but face corners naming it are not rewritten here.
// compactVertices removes only from the end, where nothing moves.
void MxBlockModel::removeVertex(MxVertexID v)
{
    vertexReleased(v);
    moveLastInto(vertices, v);
    if (normalBinding() == MX_PERVERTEX)
        moveLastInto(normals, v);
    if (colorBinding() == MX_PERVERTEX)
        moveLastInto(colors, v);
    if (texcoordBinding() == MX_PERVERTEX)
        moveLastInto(texcoords, v);
}

void MxBlockModel::normalBinding(unsigned char b)
{
    normalBind = b;
    bindBlock(normals, normalBinding(), vertices.size(), faces.size());
}
void MxBlockModel::colorBinding(unsigned char b)
{
    colorBind = b;
    bindBlock(colors, colorBinding(), vertices.size(), faces.size());
}
void MxBlockModel::texcoordBinding(unsigned char b)
{
    texBind = b;
    bindBlock(texcoords, texcoordBinding(), vertices.size(), faces.size());
}

Vec3 MxBlockModel::rawFaceNormal(MxFaceID f) const
{
    const MxFace& t = faces[f];
    return triangleRawNormal(position(t[0]), position(t[1]), position(t[2]));
}

Vec3 MxBlockModel::faceNormal(MxFaceID f) const
{
    Vec3 n = rawFaceNormal(f);
    unitize(n);
    return n;
}

// The raw normal is twice as long as the area: legs of 3 and 4 give length 12 and area 6.
double MxBlockModel::faceArea(MxFaceID f) const { return 0.5 * norm(rawFaceNormal(f)); }

double MxBlockModel::cornerAngle(MxFaceID f, int k) const
{
    const MxFace& t = faces[f];
    const Vec3 p = position(t[k]);
    Vec3 e1 = position(t[(k + 1) % 3]) - p;
    Vec3 e2 = position(t[(k + 2) % 3]) - p;
    unitize(e1);
    unitize(e2);
    return std::acos(e1 * e2);
}

void MxBlockModel::facePlane(MxFaceID f, Vec3& n, double& d) const
{
    n = faceNormal(f);
    d = -(n * position(faces[f][0]));
}

void MxBlockModel::rawFacePlane(MxFaceID f, Vec3& n, double& d) const
{
    n = rawFaceNormal(f);
    d = -(n * position(faces[f][0]));
}

// --- MxStdModel: storage --------------------------------------------------------------------------

MxVertexID MxStdModel::storeVertex(float x, float y, float z)
{
    const MxVertexID v = MxBlockModel::storeVertex(x, y, z);
    vRecords.emplace_back();
    faceLists.addList();
    return v;
}

void MxStdModel::reserve(unsigned nv, unsigned nf)
{
    MxBlockModel::reserve(nv, nf);
    vRecords.reserve(nv);
    fRecords.reserve(nf);
    faceLists.reserveLists(nv);
    // About six faces a vertex in blocks of eight, and room for the lists
    // that grow while simplifying (space not written is not taken).
    faceLists.reserve(std::size_t(nf) * 16);
}

void MxStdModel::vertexReleased(MxVertexID v)
{
    // Released first, so that after the swap the list popped from the end is the empty one.
    faceLists.release(v);
    if (v + 1 < faceLists.lists()) {
        faceLists.swapLists(v, faceLists.lists() - 1);
        vRecords[v] = vRecords.back();
    }
    faceLists.popList();
    vRecords.pop_back();
}

MxFaceID MxStdModel::storeFace(MxVertexID a, MxVertexID b, MxVertexID c)
{
    const MxFaceID f = MxBlockModel::storeFace(a, b, c);
    fRecords.emplace_back();
    return f;
}

void MxStdModel::faceStored(MxFaceID f)
{
    for (int k = 0; k < 3; ++k)
        faceLists.push(faces[f][k], f);
}

void MxStdModel::faceReleased(MxFaceID f)
{
    if (f < fRecords.size()) {
        fRecords[f] = fRecords.back();
        fRecords.pop_back();
    }
}

// --- MxStdModel: topology -------------------------------------------------------------------------

void MxStdModel::vertexStar(MxVertexID v, MxVertexList& out)
{
    const MxIdSpan list = faceLists.list(v);
    clearFaceCornerMarks(list);
    // Marking v first keeps it out of its own star. Results are appended, so a caller that reuses
    // the list clears it beforehand.
    vRecords[v].mark = 1;
    for (const MxFaceID f : list)
        for (int k = 0; k < 3; ++k) {
            const MxVertexID u = faces[f][k];
            if (!vRecords[u].mark) {
                out.push_back(u);
                vRecords[u].mark = 1;
            }
        }
}

void MxStdModel::markFaces(MxVertexID v, unsigned char value)
{
    for (const MxFaceID f : faceLists.list(v))
        fRecords[f].mark = value;
}

void MxStdModel::bumpFaceMarks(MxVertexID v)
{
    for (const MxFaceID f : faceLists.list(v))
        ++fRecords[f].mark;
}

void MxStdModel::collectUnmarkedFaces(MxVertexID v, MxFaceList& out)
{
    for (const MxFaceID f : faceLists.list(v))
        if (!fRecords[f].mark) {
            out.push_back(f);
            fRecords[f].mark = 1;
        }
}

void MxStdModel::edgeFaces(MxVertexID v1, MxVertexID v2, MxFaceList& out)
{
    // With v2 marked second, the faces of v1 left at 0 are those shared with v2.
    markFaces(v1, 1);
    markFaces(v2, 0);
    collectUnmarkedFaces(v1, out);
}

void MxStdModel::partitionMarkedFaces(MxVertexID v, MxFaceList& low, MxFaceList& high)
{
    for (const MxFaceID f : faceLists.list(v)) {
        unsigned char& m = fRecords[f].mark;
        if (m) {
            (m < 2 ? low : high).push_back(f);
            // Clearing the mark makes a second call for the other vertex skip the faces already
            // sorted.
            m = 0;
        }
    }
}

void MxStdModel::killFace(MxFaceID f)
{
    faceMarkInvalid(f);
    for (int k = 0; k < 3; ++k) {
        faceLists.erase(faces[f][k], f);
    }
}

void MxStdModel::computeContraction(MxVertexID v1, MxVertexID v2, const float* target, MxPairContraction& rec)
{
    rec.v1 = v1;
    rec.v2 = v2;
    for (int k = 0; k < 3; ++k) {
        // Without a target both offsets are zero and v1 stays where it is.
        rec.dv1[k] = target ? double(target[k]) - double(vertices[v1][k]) : 0.0;
        rec.dv2[k] = target ? double(target[k]) - double(vertices[v2][k]) : 0.0;
    }
    rec.deltaFaces.clear();
    rec.deadFaces.clear();
    // These passes leave 2 on shared faces and 1 on faces with one end only. If v1 has six faces
    // and v2 five, two of them shared, the first partition yields four changed and two dead faces,
    // the pivot becomes 4, and the second partition adds the three faces of v2 alone.
    markFaces(v2, 0);
    markFaces(v1, 1);
    bumpFaceMarks(v2);
    partitionMarkedFaces(v1, rec.deltaFaces, rec.deadFaces);
    rec.deltaPivot = unsigned(rec.deltaFaces.size());
    partitionMarkedFaces(v2, rec.deltaFaces, rec.deadFaces);
}

void MxStdModel::recomputeFaceNormal(MxFaceID f)
{
    const Vec3 n = faceNormal(f);
    normals[f] = MxNormal(n[0], n[1], n[2]);
}

void MxStdModel::applyContraction(const MxPairContraction& rec)
{
    const MxVertexID v1 = rec.v1, v2 = rec.v2;
    MATH::point3<float>& p = vertices[v1];
    p.x = float(double(p.x) + rec.dv1[0]);
    p.y = float(double(p.y) + rec.dv1[1]);
    p.z = float(double(p.z) + rec.dv1[2]);
    // Killed before the remapping, while their corners still name the lists they are in.
    for (const MxFaceID f : rec.deadFaces)
        killFace(f);
    faceLists.reserveList(v1, faceLists.size(v1) + unsigned(rec.deltaFaces.size() - rec.deltaPivot));
    // Faces before the pivot already hold v1; only those that came from v2 need a new corner and a
    // new list entry.
    for (std::size_t i = rec.deltaPivot; i < rec.deltaFaces.size(); ++i) {
        const MxFaceID f = rec.deltaFaces[i];
        faces[f].remap(v2, v1);
        faceLists.push(v1, f);
    }
    if (normalBinding() == MX_PERFACE)
        for (const MxFaceID f : rec.deltaFaces)
            recomputeFaceNormal(f);
    vertexMarkInvalid(v2);
    faceLists.release(v2);
}

void MxStdModel::remapVertex(MxVertexID from, MxVertexID to)
{
    // Faces already listed at the destination keep the mark 1, so they are remapped but not pushed
    // twice.
    markFaces(from, 0);
    markFaces(to, 1);
    // By index: pushing onto the list of `to` may move the arena.
    for (unsigned i = 0; i < faceLists.size(from); ++i) {
        const MxFaceID f = faceLists.at(from, i);
        faces[f].remap(from, to);
        if (!fRecords[f].mark) {
            faceLists.push(to, f);
            fRecords[f].mark = 1;
        }
    }
    vertexMarkInvalid(from);
    faceLists.clear(from);
}

void MxStdModel::contractTriangle(MxVertexID v0, MxVertexID v1, MxVertexID v2, const float* target, MxFaceList& changed)
{
    markFaces(v0, 0);
    markFaces(v1, 0);
    markFaces(v2, 0);
    changed.clear();
    // Gathered before remapVertex empties two of the lists. The result includes the faces killed
    // below, so whoever uses it has to check validity.
    collectUnmarkedFaces(v0, changed);
    collectUnmarkedFaces(v1, changed);
    collectUnmarkedFaces(v2, changed);
    vertices[v0] = {target[0], target[1], target[2]};
    remapVertex(v1, v0);
    remapVertex(v2, v0);
    for (const MxFaceID f : changed) {
        const MxFace& t = faces[f];
        // After the remapping, a face that held two or three of the merged vertices repeats a
        // corner and has no area.
        if (faceIsValid(f) && (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]))
            killFace(f);
    }
    if (normalBinding() == MX_PERFACE)
        for (const MxFaceID f : changed)
            if (faceIsValid(f))
                recomputeFaceNormal(f);
}

void MxStdModel::compactVertices()
{
    // w is the next slot to fill and never passes i. With slots valid, dead, valid, valid, vertex
    // 2 moves to 1 and vertex 3 to 2, and one slot is dropped at the end. Vertex indices kept
    // elsewhere may no longer match after this.
    MxVertexID w = 0;
    const MxVertexID n = vertCount();
    for (MxVertexID i = 0; i < n; ++i) {
        if (!vertexIsValid(i))
            continue;
        if (i != w) {
            vertices[w] = vertices[i];
            if (normalBinding() == MX_PERVERTEX)
                normals[w] = normals[i];
            if (colorBinding() == MX_PERVERTEX)
                colors[w] = colors[i];
            if (texcoordBinding() == MX_PERVERTEX)
                texcoords[w] = texcoords[i];
            // Slot w is dead or already vacated, so the swap leaves i with a list that is no
            // longer needed.
            faceLists.swapLists(w, i);
            vertexMarkValid(w);
            vertexMarkInvalid(i);
            for (const MxFaceID f : faceLists.list(w))
                faces[f].remap(i, w);
        }
        ++w;
    }
    while (vertCount() > w)
        removeVertex(vertCount() - 1);
}

} // namespace VYR::MESH::POSTPROCESSING::DECI

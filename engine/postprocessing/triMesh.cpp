/*
 * Holds a triangle mesh as flat arrays and implements its copying, building, merging, normals,
 * adjacency and spatial trees. The buildFrom and add overloads funnel into merge, which assembles
 * new arrays on the side and swaps them in at the end. Boxes, trees, face topology and the GPU
 * copy are derived from those arrays and live beside them. Appending vertices or faces does not
 * refresh them, so a caller recomputes or clears what it needs after an edit. The adjacency
 * builders share one scheme: count the row lengths, turn them into start offsets, then fill one
 * flat list.
 */
#include "engine/postprocessing/triMesh.h"

#include "engine/postprocessing/boxGrowth.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/progressReport.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/system/console.h"

#include <algorithm>
#include <atomic>

namespace VYR::MESH::POSTPROCESSING {

namespace {

// Swapping with an empty temporary frees the memory; clear() on a vector would keep its capacity.
template <class T> void release(std::vector<T>& v) { std::vector<T>().swap(v); }

// Multiplies n as a row vector by the upper 3x3 part of m. Elements 12 to 14, the translation, are
// left out because a direction has no position. Scaling carries through: a unit normal under a
// uniform scale of 2 comes out with length 2.
MATH::point3<float> direction(const MATH::point3<float>& n, const MATH::matrix4<float>& m)
{
    const float* a = m.m;
    return {n.x * a[0] + n.y * a[4] + n.z * a[8], n.x * a[1] + n.y * a[5] + n.z * a[9],
        n.x * a[2] + n.y * a[6] + n.z * a[10]};
}

} // namespace

// --- lifetime -----------------------------------------------------------------------------------

triMesh::triMesh()
{
    (void)meshOperationsInstalled; // keeps the slot installation linked in
    // A null box means not computed yet; computedBoundingBoxRef and computedBoundingBoxVert test
    // for it to decide whether to do the work.
    boundingBoxRef.V().setNull();
    boundingBoxVert.V().setNull();
    meshMatrix = matrix();
}

triMesh::triMesh(RENDERING::renderer* renderer) : meshInterface(renderer)
{
    boundingBoxRef.V().setNull();
    boundingBoxVert.V().setNull();
    meshMatrix = matrix();
}

// A copy has no GPU copy of its own until it draws.
triMesh::triMesh(const triMesh& o)
    : meshInterface(o)
    , SG::node(o)
    , vertexPositions(o.vertexPositions)
    , vertexNormals(o.vertexNormals)
    , vertexColors(o.vertexColors)
    , faceIndices(o.faceIndices)
    , faceNormals(o.faceNormals)
    , faceFlags(o.faceFlags)
    , f2fFaces(o.f2fFaces)
    , f2fStart(o.f2fStart)
    , f2fCount(o.f2fCount)
{
}

// Takes over the geometry and derived arrays of o, but not its trees or GPU copy. Self-assignment
// returns early, before this mesh's GPU copy and trees would be dropped for nothing.
triMesh& triMesh::operator=(const triMesh& o)
{
    if (this == &o)
        return *this;
    // The GPU copy shows the old contents, so it is given up before the arrays change.
    discard();
    cachedShading = 2147483647;
    meshInterface::operator=(o);
    vertexPositions = o.vertexPositions;
    vertexNormals = o.vertexNormals;
    vertexColors = o.vertexColors;
    faceIndices = o.faceIndices;
    faceNormals = o.faceNormals;
    faceFlags = o.faceFlags;
    f2fFaces = o.f2fFaces;
    f2fStart = o.f2fStart;
    f2fCount = o.f2fCount;
    // The trees were built over the replaced arrays and would answer queries with old faces and
    // vertices.
    faceTree.reset();
    vertexTree.reset();
    return *this;
}

// Inside a destructor the virtual calls made through clear() resolve to this class, so an override
// in a derived class does not run here.
triMesh::~triMesh() { clear(); }

// Empties the mesh, frees its arrays and resets the world matrix. The return value is that of
// discard(): false says there was no renderer to queue the GPU copy on, not that the mesh kept its
// contents.
bool triMesh::clear()
{
    const bool result = discard();
    release(vertexPositions);
    release(vertexNormals);
    release(vertexColors);
    release(faceIndices);
    release(faceNormals);
    release(faceFlags);
    clearFaceFaceTopology();
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearSpatialIndexing();
    meshMatrix = matrix();
    return result;
}

// Exchanges contents in constant time by swapping vectors rather than copying elements. Trees and
// GPU copies are not exchanged but dropped on both sides, to be rebuilt on demand. Swapping a mesh
// with itself leaves its geometry alone yet still drops both.
void triMesh::swap(triMesh& o)
{
    const bool self = this == &o;
    if (!self) {
        vertexPositions.swap(o.vertexPositions);
        vertexNormals.swap(o.vertexNormals);
        vertexColors.swap(o.vertexColors);
        faceIndices.swap(o.faceIndices);
        faceNormals.swap(o.faceNormals);
    }
    std::swap(boundingBoxRef.V().minimum, o.boundingBoxRef.V().minimum);
    std::swap(boundingBoxRef.V().maximum, o.boundingBoxRef.V().maximum);
    std::swap(boundingBoxVert.V().minimum, o.boundingBoxVert.V().minimum);
    std::swap(boundingBoxVert.V().maximum, o.boundingBoxVert.V().maximum);
    // Each tree was constructed with a pointer to its own mesh, so it cannot move to the other one
    // along with the arrays.
    clearSpatialIndexing();
    o.clearSpatialIndexing();
    // Held by value, since the next line overwrites the field it came from.
    const matrix mine = meshMatrix.cV();
    meshMatrix = o.meshMatrix.cV();
    o.meshMatrix = mine;
    if (!self) {
        faceFlags.swap(o.faceFlags);
        f2fStart.swap(o.f2fStart);
        f2fFaces.swap(o.f2fFaces);
        f2fCount.swap(o.f2fCount);
        // The viewport, camera and transform kept for picking travel with the geometry they were
        // recorded for.
        std::swap(viewport, o.viewport);
        std::swap(camera, o.camera);
        // The qualification is needed: inside this class the plain name transform finds the member
        // function, not the inherited data member.
        std::swap(meshInterface::transform, o.meshInterface::transform);
    }
    // The buffers stayed where they were while the arrays moved, so each mesh now holds a GPU copy
    // of the other's former contents.
    discard();
    o.discard();
}

bool triMesh::isCached() const
{
    if (!getRender())
        return false;
    // With no GPU copy cachedShading is 2147483647, which matches neither shading mode 0 nor 1, so
    // the comparison fails without a separate test.
    return (unsigned long)(long)cachedShading == surfaceDisplayMode.cV();
}

// --- building -------------------------------------------------------------------------------------

unsigned triMesh::addVertex(const point& p)
{
    vertexPositions.push_back(p);
    // The new vertex is the last one, so its index is the count less one; callers such as subset
    // store it for their faces.
    return vn() - 1;
}

unsigned triMesh::addVertex(float x, float y, float z) { return addVertex(point(x, y, z)); }

void triMesh::addVertexColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    vertexColors.push_back(color(r, g, b, a));
}

// Indices are stored as given, without a range check. A face may be added before its vertices, but
// they must exist by the time anything reads positions through it.
void triMesh::addTriFace(unsigned a, unsigned b, unsigned c)
{
    faceIndices.push_back(a);
    faceIndices.push_back(b);
    faceIndices.push_back(c);
}

void triMesh::addQuadFace(unsigned a, unsigned b, unsigned c, unsigned d)
{
    addTriFace(a, b, c);
    addTriFace(a, c, d);
}

// --- colours ---------------------------------------------------------------------------------------

void triMesh::setVertexColor(const color& c) { vertexColors.assign(vn(), c); }

// Colours are per vertex, so a corner shared by a selected and an unselected face gets the
// selected colour, and the unselected face shows it there too.
void triMesh::setVertexColor(const color& base, const color& selected)
{
    // Without one flag per face there is no selection to read, and indexing faceFlags by face
    // could run past its end.
    if (!hasFaceFlags()) {
        setVertexColor(base);
        return;
    }
    std::vector<color> colors(vn(), base);
    const unsigned nf = fn();
    for (unsigned f = 0; f < nf; ++f)
        if (faceFlags[f].isFlagSet(1))
            for (unsigned k = 0; k < 3; ++k)
                colors[faceIndices[3 * f + k]] = selected;
    vertexColors.swap(colors);
}

void triMesh::setVertexColor(unsigned char r1, unsigned char g1, unsigned char b1, unsigned a1, unsigned char r2,
    unsigned char g2, unsigned char b2, unsigned a2)
{
    // Only the low 8 bits of each alpha survive: 255 stays 255, while 256 becomes 0.
    setVertexColor(color(r1, g1, b1, (unsigned char)(a1 & 0xFF)), color(r2, g2, b2, (unsigned char)(a2 & 0xFF)));
}

void triMesh::clearVertexNormal() { release(vertexNormals); }
void triMesh::clearFaceNormal() { release(faceNormals); }
void triMesh::clearVertexColor() { release(vertexColors); }
void triMesh::clearFaceFlags() { release(faceFlags); }

// --- boxes and placement ------------------------------------------------------------------------------

triMesh::box& triMesh::computedBoundingBoxVert(bool force)
{
    box& b = boundingBoxVert.V();
    // A box that is already filled is returned as it is, even if vertices were added or moved
    // since. After such edits pass force, or clear the box first.
    if (!b.isNull() && !force)
        return b;
    boxGrowth g;
    for (const point& p : vertexPositions)
        g.add(p);
    g.into(b);
    return b;
}

triMesh::box& triMesh::computedBoundingBoxRef(bool force)
{
    box& b = boundingBoxRef.V();
    if (!b.isNull() && !force)
        return b;
    // Walks the face corners instead of the vertex array, so vertices no face uses are left out. A
    // stray vertex at (100, 0, 0) widens the Vert box but not this one. Shared vertices are added
    // repeatedly, which does not change the result.
    boxGrowth g;
    for (unsigned i : faceIndices)
        g.add(vertexPositions[i]);
    g.into(b);
    return b;
}

void triMesh::clearAxisAlignedBoundingBoxRef() { boundingBoxRef.V().setNull(); }
void triMesh::clearAxisAlignedBoundingBoxVert() { boundingBoxVert.V().setNull(); }

void triMesh::recomputeBoxes()
{
    computedBoundingBoxRef(true);
    computedBoundingBoxVert(true);
}

// Bakes m into the positions and normals; the world matrix is not touched. The Vert box is regrown
// in the same pass over the vertices, while the Ref box stays null until someone asks for it.
void triMesh::transform(const matrix& m)
{
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearSpatialIndexing();
    boxGrowth vb;
    // Read once before the loop; with a stale or missing normal array, vertexNormals[i] could lie
    // out of range.
    const bool normals = hasVN();
    const std::size_t nv = vertexPositions.size();
    for (std::size_t i = 0; i < nv; ++i) {
        vertexPositions[i] = vertexPositions[i] * m;
        vb.add(vertexPositions[i]);
        if (normals)
            vertexNormals[i] = direction(vertexNormals[i], m);
    }
    vb.into(boundingBoxVert.V());
    if (hasFN())
        for (point& n : faceNormals)
            n = direction(n, m);
}

// --- merging -------------------------------------------------------------------------------------------

void triMesh::merge(const std::vector<const triMesh*>& sources, const std::vector<matrix>& matrices,
    SYSTEM::callBack* progress, bool keepOwn)
{
    // Runs in two passes, all vertices and then all faces, because a face can be renumbered only
    // once the offset of its source is known. matrices must hold at least one entry per source;
    // the callers resize it to make sure.
    const std::size_t n = sources.size();
    bool withVN = true, withFN = true, withVC = true;
    std::size_t totalV = 0, totalF = 0;
    for (const triMesh* s : sources) {
        // An attribute is kept only if each source has it, since a partly filled array would not
        // line up with the vertices. A source without vertices counts as having no normals or
        // colours, so it switches them off for the whole result.
        withVN = withVN && s->hasVN();
        withFN = withFN && s->hasFN();
        withVC = withVC && s->hasVC();
        totalV += s->vn();
        // Counts indices, not faces, hence the division by 3 where the face normals are reserved.
        totalF += s->faceIndices.size();
    }
    // Each pass covers 50 points of progress, shared equally by the sources. With 2 sources step
    // is 25, so halfway through the vertices of the second one the value is int(25 + 12.5) = 37.
    // The test avoids dividing by zero when there are no sources.
    const float step = n ? 50.0f / float(n) : 0.0f;

    std::vector<point> positions, normals, faceNormalsOut;
    std::vector<color> colors;
    std::vector<unsigned> indices;
    positions.reserve(totalV);
    if (withVN)
        normals.reserve(totalV);
    if (withVC)
        colors.reserve(totalV);
    std::vector<unsigned> offsets;
    offsets.reserve(n);

    for (std::size_t i = 0; i < n; ++i) {
        const triMesh& s = *sources[i];
        const matrix& m = matrices[i];
        // The number of vertices before this source. With sources of 4 and 3 vertices the offsets
        // are 0 and 4, and face (0, 1, 2) of the second becomes (4, 5, 6).
        offsets.push_back(unsigned(positions.size()));
        const unsigned nv = s.vn();
        for (unsigned j = 0; j < nv; ++j) {
            if (progress)
                reportProgress(progress, int(step * float(i) + step * float(j) / float(nv)));
            positions.push_back(s.vertexPositions[j] * m);
            if (withVN)
                normals.push_back(direction(s.vertexNormals[j], m));
            if (withVC)
                colors.push_back(s.vertexColors[j]);
        }
    }
    indices.reserve(totalF);
    if (withFN)
        faceNormalsOut.reserve(totalF / 3);
    for (std::size_t i = 0; i < n; ++i) {
        const triMesh& s = *sources[i];
        const matrix& m = matrices[i];
        const unsigned nf = s.fn();
        for (unsigned f = 0; f < nf; ++f) {
            if (progress)
                reportProgress(progress, 50 + int(step * float(i) + step * float(f) / float(nf)));
            for (unsigned k = 0; k < 3; ++k)
                indices.push_back(s.faceIndices[3 * f + k] + offsets[i]);
            if (withFN)
                faceNormalsOut.push_back(direction(s.faceNormals[f], m));
        }
    }
    (void)keepOwn;
    // The members are replaced only now, after the last read of the sources. add relies on this,
    // as it passes this mesh as one of them.
    vertexPositions.swap(positions);
    vertexNormals.swap(normals);
    vertexColors.swap(colors);
    faceIndices.swap(indices);
    faceNormals.swap(faceNormalsOut);
    // The sources' own boxes do not bound transformed vertices: both boxes
    // are computed from the merged result.
    recomputeBoxes();
}

void triMesh::buildFrom(
    const std::vector<triMesh*>& meshes, const std::vector<matrix>& matrices, SYSTEM::callBack* progress)
{
    if (progress)
        progress->setValue(1);
    // Happens before the sources are read, which is why this mesh cannot be among them; add is the
    // way to keep its own content.
    clear();
    std::vector<const triMesh*> sources(meshes.begin(), meshes.end());
    std::vector<matrix> m(matrices);
    // Makes the lists equally long: sources without a matrix get a default one, and surplus
    // matrices are cut off.
    m.resize(sources.size());
    merge(sources, m, progress, false);
    if (progress)
        progress->setValue(100);
}

// Places each source by its own world matrix, so the result holds world coordinates.
void triMesh::buildFrom(const std::vector<triMesh*>& meshes, SYSTEM::callBack* progress)
{
    std::vector<matrix> m;
    m.reserve(meshes.size());
    for (const triMesh* s : meshes)
        m.push_back(s->meshMatrix.cV());
    buildFrom(meshes, m, progress);
}

void triMesh::buildFrom(
    const std::vector<triMesh>& meshes, const std::vector<matrix>& matrices, SYSTEM::callBack* progress)
{
    std::vector<triMesh*> p;
    p.reserve(meshes.size());
    // The cast only fits the pointer overload's signature; merge reads the sources through const
    // pointers.
    for (const triMesh& s : meshes)
        p.push_back(const_cast<triMesh*>(&s));
    buildFrom(p, matrices, progress);
}

// Uses default matrices, so unlike the pointer overload without matrices it ignores the world
// matrices of the sources.
void triMesh::buildFrom(const std::vector<triMesh>& meshes, SYSTEM::callBack* progress)
{
    buildFrom(meshes, std::vector<matrix>(meshes.size(), matrix()), progress);
}

void triMesh::add(const std::vector<triMesh*>& meshes, const std::vector<matrix>& matrices)
{
    std::vector<const triMesh*> sources(meshes.begin(), meshes.end());
    std::vector<matrix> m(matrices);
    // Must come before the own matrix is appended: the resize pairs the given matrices with the
    // given meshes, so that this mesh and its matrix end up at the same last index.
    m.resize(sources.size());
    sources.push_back(this);
    m.push_back(meshMatrix.cV());
    // The old world matrix is baked into the positions by merge, so keeping it here as well would
    // apply it twice.
    meshMatrix = matrix();
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    merge(sources, m, nullptr, true);
}

void triMesh::add(const std::vector<triMesh*>& meshes)
{
    std::vector<matrix> m;
    m.reserve(meshes.size());
    for (const triMesh* s : meshes)
        m.push_back(s->meshMatrix.cV());
    add(meshes, m);
}

void triMesh::add(const triMesh* mesh, const matrix& m)
{
    add(std::vector<triMesh*>{const_cast<triMesh*>(mesh)}, std::vector<matrix>{m});
}

void triMesh::add(const triMesh* mesh) { add(mesh, mesh->meshMatrix.cV()); }

// Copies raw arrays: 3 floats per position, 4 bytes per colour, indices as they are and unchecked.
// A null pointer or a zero count leaves that array empty. The pointers must not lead into this
// mesh's own arrays, because clear() frees those first.
void triMesh::importFrom(const float* positions, unsigned vertexCount, const unsigned* indices, unsigned indexCount,
    const unsigned char* colors, unsigned colorCount)
{
    clear();
    if (positions && vertexCount > 0) {
        vertexPositions.resize(vertexCount);
        // The index is widened before multiplying: vertex 1500000000 starts at float 4500000000,
        // which does not fit in 32 bits.
        for (unsigned i = 0; i < vertexCount; ++i)
            vertexPositions[i] = point(positions + 3 * std::size_t(i));
    }
    if (colors && colorCount > 0) {
        vertexColors.resize(colorCount);
        for (unsigned i = 0; i < colorCount; ++i) {
            const unsigned char* c = colors + 4 * std::size_t(i);
            vertexColors[i] = color(c[0], c[1], c[2], c[3]);
        }
    }
    if (indices && indexCount > 0)
        faceIndices.assign(indices, indices + indexCount);
}

void triMesh::buildFromFiles(const std::vector<std::string>& paths)
{
    clear();
    for (const std::string& path : paths) {
        // Taken before the insertion, so it is the position the first vertex of this file will
        // have. A file that cannot be read is skipped and does not shift the numbering of the
        // next.
        const unsigned offset = vn();
        triMesh local;
        if (!local.readFromFile(path, nullptr))
            continue;
        vertexPositions.insert(vertexPositions.end(), local.vertexPositions.begin(), local.vertexPositions.end());
        faceIndices.reserve(faceIndices.size() + local.faceIndices.size());
        for (unsigned i : local.faceIndices)
            faceIndices.push_back(i + offset);
    }
}

// Copies the listed faces in list order, renumbering vertices as they are first met: a first face
// (5, 2, 9) becomes (0, 1, 2). source and result must be different meshes, because result is
// cleared while source is still to be read. A face listed twice is written twice but shares its
// vertices.
void triMesh::subset(const triMesh& source, const std::vector<unsigned>& faces, triMesh& result, bool withColors)
{
    if (faces.empty())
        return;
    const unsigned nv = source.vn();
    std::vector<unsigned> newIndex(nv, ~0u);
    std::vector<bool> used(nv, false);
    unsigned count = 0;
    // This pass only counts the distinct vertices, so that the arrays can be reserved at their
    // exact size.
    for (unsigned f : faces)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = source.faceIndices[3 * f + k];
            if (!used[v]) {
                used[v] = true;
                ++count;
            }
        }
    result.clear();
    result.vertexReserve(count);
    const bool colors = withColors && source.hasVC();
    if (colors)
        result.vertexColorReserve(count);
    // clear() left this box null, and each vertex added below belongs to a listed face, so growing
    // it here gives the complete Ref box without another pass.
    box& ref = result.boundingBoxRef.V();
    for (unsigned f : faces)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = source.faceIndices[3 * f + k];
            // ~0u marks a vertex that has no new number yet; any other value means it was copied
            // for an earlier corner.
            if (newIndex[v] != ~0u)
                continue;
            newIndex[v] = result.addVertex(source.vertexPositions[v]);
            ref.add(source.vertexPositions[v]);
            if (colors)
                result.addVertexColor(source.vertexColors[v]);
        }
    result.facesReserve(unsigned(faces.size()));
    for (unsigned f : faces)
        result.addTriFace(newIndex[source.faceIndices[3 * f]], newIndex[source.faceIndices[3 * f + 1]],
            newIndex[source.faceIndices[3 * f + 2]]);
}

// With no valid flags, or with no face selected, result keeps its previous contents.
void triMesh::subsetFromSelectedFace(const triMesh& source, triMesh& result, bool withColors)
{
    if (!source.hasFaceFlags())
        return;
    std::vector<unsigned> faces;
    const unsigned nf = source.fn();
    for (unsigned f = 0; f < nf; ++f)
        if (source.faceFlags[f].isFlagSet(1))
            faces.push_back(f);
    subset(source, faces, result, withColors);
}

namespace {

// Computes face and vertex normals in one pass over the faces and fills both boxes on the way.
// Unless forced, it does nothing when both normal arrays are already present, and then the boxes
// are not refreshed either.
void computeNormals(triMesh& mesh, bool force, bool normalised)
{
    if (mesh.fn() == 0 || mesh.vn() == 0)
        return;
    if (!force && mesh.hasFN() && mesh.hasVN())
        return;
    const unsigned nv = mesh.vn();
    const unsigned nf = mesh.fn();
    std::vector<MATH::point3<float>> vnorm(nv, MATH::point3<float>(0, 0, 0));
    std::vector<MATH::point3<float>> fnorm;
    fnorm.reserve(nf);
    POSTPROCESSING::boxGrowth ref, vb;
    const auto& pos = mesh.getVertexPositionVector();
    const auto& idx = mesh.getFaceIndexVector();
    for (unsigned f = 0; f < nf; ++f) {
        const unsigned a = idx[3 * f], b = idx[3 * f + 1], c = idx[3 * f + 2];
        ref.add(pos[a]);
        ref.add(pos[b]);
        ref.add(pos[c]);
        // The cross product is as long as twice the triangle's area: (0,0,0), (2,0,0), (0,2,0)
        // gives (0,0,4) for an area of 2. It is added to the vertices before being normalised, so
        // large faces weigh more in a vertex normal than small ones.
        MATH::point3<float> n = (pos[b] - pos[a]).cross(pos[c] - pos[a]);
        vnorm[a] += n;
        vnorm[b] += n;
        vnorm[c] += n;
        if (normalised)
            n.normalize();
        fnorm.push_back(n);
    }
    for (unsigned v = 0; v < nv; ++v) {
        if (normalised)
            vnorm[v].normalize();
        vb.add(pos[v]);
    }
    ref.into(mesh.boundingBoxRef.V());
    vb.into(mesh.boundingBoxVert.V());
    mesh.getVertexNormalVector().swap(vnorm);
    mesh.getFaceNormalVector().swap(fnorm);
}

} // namespace

void triMesh::computeVertexFaceNormals(bool force) { computeNormals(*this, force, false); }
void triMesh::computeVertexFaceNormalizedNormals(bool force) { computeNormals(*this, force, true); }

// Turns (a, b, c) into (c, b, a), which reverses the winding. Existing normals then point the
// wrong way: they are negated on request, otherwise released.
void triMesh::reverseFaceOrder(bool flipNormals)
{
    const std::size_t nf = faceIndices.size() / 3;
    for (std::size_t f = 0; f < nf; ++f)
        std::swap(faceIndices[3 * f], faceIndices[3 * f + 2]);
    if (flipNormals && hasFN())
        for (point& n : faceNormals)
            n = -n;
    else
        clearFaceNormal();
    if (flipNormals && hasVN())
        for (point& n : vertexNormals)
            n = -n;
    else
        clearVertexNormal();
}

bool triMesh::decimate(unsigned targetFaces, triMesh& out, SYSTEM::callBack* progress) const
{
    return editing::decimate(*this, targetFaces, out, progress);
}

// Works into a local mesh first, so a failed decimation leaves this one as it was.
bool triMesh::decimate(unsigned targetFaces, SYSTEM::callBack* progress)
{
    triMesh local;
    if (!decimate(targetFaces, local, progress))
        return false;
    buildFrom(std::vector<triMesh*>{&local}, nullptr);
    return true;
}

// --- adjacency -----------------------------------------------------------------------------------------

namespace {

// One side of a face, its vertices ordered so that both faces along an edge produce the same hi
// and lo whatever their winding. Sorting then puts the faces of an edge next to each other, lowest
// face first.
struct edgeRecord {
    unsigned hi, lo, face;
    bool operator<(const edgeRecord& o) const
    {
        if (hi != o.hi)
            return hi < o.hi;
        if (lo != o.lo)
            return lo < o.lo;
        return face < o.face;
    }
    bool operator==(const edgeRecord& o) const { return hi == o.hi && lo == o.lo && face == o.face; }
    bool sameEdge(const edgeRecord& o) const { return hi == o.hi && lo == o.lo; }
};

// Walks the sorted records, calling join(a, b) for every neighbour pair.
template <class Join> void walkEdges(const std::vector<edgeRecord>& e, Join join)
{
    // The faces already seen on the current edge. Records are taken in pairs, and a leftover one
    // is joined to everything met before it. Faces 1, 2 give (1,2); faces 1, 2, 3 give (1,2),
    // (3,1), (3,2); four faces give (1,2) and (3,4). A border edge has one record and joins
    // nothing.
    std::vector<unsigned> met;
    const std::size_t n = e.size();
    for (std::size_t k = 0; k < n;) {
        if (k == 0 || !e[k].sameEdge(e[k - 1]))
            met.clear();
        if (k + 1 < n && e[k + 1].sameEdge(e[k])) {
            join(e[k].face, e[k + 1].face);
            met.push_back(e[k].face);
            met.push_back(e[k + 1].face);
            k += 2;
        } else {
            for (unsigned b : met)
                join(e[k].face, b);
            met.push_back(e[k].face);
            k += 1;
        }
    }
}

void refuseRow(const char* what)
{
    SYSTEM::consoleLine(std::string("Adjacency refused: ") + what + " has more than 65535 entries");
}

} // namespace

bool triMesh::computeF2E2FAdj(
    std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const
{
    const unsigned nf = fn();
    // The records in their order: bucketed by the larger vertex (a counting
    // sort), then each small bucket sorted on its own.
    const unsigned nv = vn();
    // Counts are stored one slot further on, so that summing turns bucket[v] into the first record
    // of vertex v. Faces (0,1,2) and (2,1,3) have 0, 1, 3 and 2 edges whose larger vertex is 0, 1,
    // 2 and 3; the sums are 0, 0, 1, 4, 6, and vertex 2 owns records 1 to 3.
    std::vector<unsigned> bucket(std::size_t(nv) + 1, 0);
    for (unsigned f = 0; f < nf; ++f)
        for (unsigned j = 0; j < 3; ++j)
            ++bucket[std::size_t(std::max(faceIndices[3 * f + j], faceIndices[3 * f + (j + 1) % 3])) + 1];
    for (unsigned v = 0; v < nv; ++v)
        bucket[v + 1] += bucket[v];
    std::vector<edgeRecord> e(faceIndices.size());
    {
        // A moving write position per bucket; bucket itself must stay intact, as the sort below
        // needs its limits.
        std::vector<unsigned> fill(bucket.begin(), bucket.end() - 1);
        for (unsigned f = 0; f < nf; ++f)
            for (unsigned j = 0; j < 3; ++j) {
                const unsigned a = faceIndices[3 * f + j], b = faceIndices[3 * f + (j + 1) % 3];
                const unsigned hi = std::max(a, b);
                e[fill[hi]++] = {hi, std::min(a, b), f};
            }
    }
    for (unsigned v = 0; v < nv; ++v)
        if (bucket[v + 1] - bucket[v] > 1)
            std::sort(e.begin() + bucket[v], e.begin() + bucket[v + 1]);
    // A face that repeats a vertex, such as (4, 4, 7), yields edge 7-4 twice. Without this it
    // would be paired with itself and become its own neighbour.
    e.erase(std::unique(e.begin(), e.end()), e.end());
    // Counted in 32 bits so that a row too long for the 16-bit result is noticed instead of
    // wrapping round.
    std::vector<unsigned> wide(nf, 0);
    walkEdges(e, [&](unsigned a, unsigned b) {
        ++wide[a];
        ++wide[b];
    });
    std::vector<unsigned> s(nf, 0);
    std::size_t total = 0;
    for (unsigned f = 0; f < nf; ++f) {
        if (wide[f] > 65535) {
            refuseRow("a face's neighbour list");
            return false;
        }
        s[f] = unsigned(total);
        total += wide[f];
    }
    std::vector<unsigned> l(total);
    std::vector<unsigned> fill(nf, 0);
    // The second walk visits the same pairs in the same order as the counting one, so each row is
    // filled exactly to its counted length. Two faces sharing two edges appear twice in each
    // other's row.
    walkEdges(e, [&](unsigned a, unsigned b) {
        l[s[a] + fill[a]++] = b;
        l[s[b] + fill[b]++] = a;
    });
    // Narrowing to 16 bits loses nothing, because longer rows were refused above. The output
    // arrays are written only from here on, so a refusal leaves them unchanged.
    count.assign(wide.begin(), wide.end());
    start.swap(s);
    list.swap(l);
    return true;
}

bool triMesh::computeV2FAdj(
    std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const
{
    const unsigned nv = vn();
    std::vector<unsigned> wide(nv, 0);
    for (unsigned v : faceIndices)
        ++wide[v];
    std::vector<unsigned> s(nv, 0);
    std::size_t total = 0;
    for (unsigned v = 0; v < nv; ++v) {
        if (wide[v] > 65535) {
            refuseRow("a vertex's face list");
            return false;
        }
        s[v] = unsigned(total);
        total += wide[v];
    }
    std::vector<unsigned> l(total);
    std::vector<unsigned> fill(nv, 0);
    const std::size_t ni = faceIndices.size();
    for (std::size_t i = 0; i < ni; ++i) {
        const unsigned v = faceIndices[i];
        // Three indices make a face, so index 7 belongs to face 2. Going through the indices in
        // order leaves each vertex's faces in ascending order.
        l[s[v] + fill[v]++] = unsigned(i / 3);
    }
    count.assign(wide.begin(), wide.end());
    start.swap(s);
    list.swap(l);
    return true;
}

// Lists for each face the other faces that share at least one vertex with it, by merging the
// vertex-to-face rows of its three corners. It fails when those rows cannot be built.
bool triMesh::computeF2V2FAdj(
    std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const
{
    std::vector<unsigned> vl, vs;
    std::vector<unsigned short> vc;
    if (!computeV2FAdj(vl, vs, vc))
        return false;
    const unsigned nf = fn();
    std::vector<unsigned> l, s(nf, 0);
    std::vector<unsigned short> c(nf, 0);
    std::vector<unsigned> set;
    set.reserve(65535);
    for (unsigned f = 0; f < nf; ++f) {
        set.clear();
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = faceIndices[3 * f + k];
            for (unsigned r = 0; r < vc[v]; ++r) {
                const unsigned g = vl[vs[v] + r];
                if (g == f)
                    continue;
                // Keeps set sorted and free of duplicates: a face across an edge is met through
                // both shared corners but must be listed once.
                auto it = std::lower_bound(set.begin(), set.end(), g);
                if (it == set.end() || *it != g)
                    set.insert(it, g);
            }
        }
        if (set.size() > 65535) {
            refuseRow("a face's vertex-neighbour list");
            return false;
        }
        s[f] = unsigned(l.size());
        c[f] = (unsigned short)set.size();
        l.insert(l.end(), set.begin(), set.end());
    }
    list.swap(l);
    start.swap(s);
    count.swap(c);
    return true;
}

void triMesh::computeFaceFaceTopology()
{
    if (fn() == 0)
        return;
    std::vector<unsigned> l, s;
    std::vector<unsigned short> c;
    // Built in local arrays, so a refusal keeps the previous topology whole.
    if (!computeF2E2FAdj(l, s, c))
        return;
    f2fFaces.swap(l);
    f2fStart.swap(s);
    f2fCount.swap(c);
}

bool triMesh::hasFF() const
{
    const std::size_t nf = fn();
    // f2fFaces is not tested, since it is rightly empty when no two faces share an edge, as in a
    // single triangle. Only sizes are compared: changing indices without changing the face count
    // goes unnoticed, so the topology must then be recomputed.
    return nf != 0 && f2fStart.size() == nf && f2fCount.size() == nf;
}

void triMesh::clearFaceFaceTopology()
{
    release(f2fFaces);
    release(f2fStart);
    release(f2fCount);
}

// --- spatial indexes --------------------------------------------------------------------------------------

void triMesh::computeFABBTree(unsigned leafSize)
{
    if (faceIndices.empty())
        return;
    // The new tree is stored only once it is fully constructed; until then the old one stays in
    // place. An empty mesh returns before this and keeps whatever tree it had.
    auto tree = std::make_unique<MATH::SPATIAL::aabbtreeTriMeshFaceWrap<float>>(static_cast<meshInterface*>(this));
    tree->constructUsingBBox(leafSize);
    faceTree = std::move(tree);
}

void triMesh::computeVABBTree(unsigned leafSize)
{
    if (vertexPositions.empty())
        return;
    auto tree = std::make_unique<MATH::SPATIAL::aabbtreeTriMeshVertWrap<float>>(static_cast<meshInterface*>(this));
    tree->construct(leafSize);
    vertexTree = std::move(tree);
}

void triMesh::clearSpatialIndexing()
{
    faceTree.reset();
    vertexTree.reset();
}

// Builds only when no tree exists, so code that moves or replaces faces must call
// clearSpatialIndexing first or the old tree is used again.
void triMesh::ensureFaceTree()
{
    // The leaf size grows with the mesh by integer division: 1600 faces pass 100, and fewer than
    // 16 pass 0.
    if (!faceTree)
        computeFABBTree(fn() / 16);
}

} // namespace VYR::MESH::POSTPROCESSING

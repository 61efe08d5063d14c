// Files, building from other nodes, transforms, cleaning, smoothing, hole
// filling and decimation of the edit-mesh node. Operations that rebuild the
// mesh work on a private copy and swap it in under the render mutex; those
// that change it in place hold the mutex throughout.
#include "engine/editing/editMeshNode.h"

#include "engine/mesh/ioPly.h"
#include "engine/mesh/ioStl.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace VYR::MESH::EDITING {

using point = MATH::point3<float>;

// --- files -------------------------------------------------------------------------------------

bool editMeshNode::readStlFromFile(const std::string& path, bool merge, SYSTEM::callBack* progress)
{
    // The readers for STL, PLY and EM2 swap in the fresh mesh whether or not the read worked, so a
    // failure never brings the old mesh back. load() is the one that keeps it.
    clear();
    std::vector<point> points;
    std::vector<std::uint32_t> indices;
    editMesh fresh;
    // Merging welds the corners as they are read (bit-exact, as
    // removeDuplicateVertices compares), so the unwelded corners are never
    // built into the mesh.
    bool ok = false;
    if (merge) {
        ok = IO::STL::ioStl::readWeldedStlFromFile(path, points, indices, progress);
    } else {
        std::vector<point> normals;
        ok = IO::STL::ioStl::readStlFromFile(path, points, normals, progress);
        // Without welding every three points in file order form one triangle, and the indices
        // simply count up. A trailing incomplete triangle is cut off: 10 points give 9 indices.
        indices.resize(points.size() - points.size() % 3);
        for (std::uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
    }
    if (ok)
        fresh.buildFromTriangles(points, indices);
    fresh.fitFlagArrays();
    replaceMesh(fresh);
    return ok;
}

bool editMeshNode::writeStlToFile(const std::string& path, bool binary, SYSTEM::callBack* progress) const
{
    // The guard is held for the whole write, so the file shows one state of the mesh, and whoever
    // else needs the mutex waits until the writing ends.
    editLock guard(*this);
    return mesh.writeStl(path, binary, progress);
}

bool editMeshNode::readPlyFromFile(const std::string& path, SYSTEM::callBack* progress)
{
    // The largest 64-bit value stands for "no limit", since no byte count can exceed it.
    return readPlyFromFile(path, progress, UINT64_MAX);
}

bool editMeshNode::readPlyFromFile(const std::string& path, SYSTEM::callBack* progress, std::uint64_t maxOpenBytes)
{
    clear();
    editMesh fresh;
    const bool ok = fresh.loadPly(path, progress, maxOpenBytes);
    fresh.fitFlagArrays();
    replaceMesh(fresh);
    return ok;
}

// Copies positions, colours and triangles under the guard and writes the file after releasing it,
// so slow disk work does not hold up other users of the mesh.
bool editMeshNode::writePlyToFile(const std::string& path, bool colors, bool binary, SYSTEM::callBack* progress) const
{
    std::vector<point> positions;
    std::vector<CORE::color> colours;
    std::vector<std::uint32_t> triangles;
    {
        editLock guard(*this);
        positions.reserve(mesh.vert.size());
        // Deleted vertices are copied too. Positions therefore keep the mesh's own numbering, and
        // the corner indices of the triangles need no remapping.
        for (const editMesh::vertexRecord& v : mesh.vert) {
            positions.push_back(v.position);
            if (colors)
                colours.push_back(v.color);
        }
        for (std::uint32_t f = 0; f < mesh.face.size(); ++f)
            if (mesh.isFaceLive(f))
                mesh.triangulateFace(triangles, f);
    }
    return IO::PLY::ioPly::writePlyToFile(path, positions, {}, colours, {}, triangles, binary, progress);
}

bool editMeshNode::readEm2FromFile(const std::string& path, SYSTEM::callBack* progress)
{
    return readEm2FromFile(path, progress, UINT64_MAX);
}

bool editMeshNode::readEm2FromFile(const std::string& path, SYSTEM::callBack*, std::uint64_t maxOpenBytes)
{
    clear();
    editMesh fresh;
    const bool ok = fresh.loadEm2(path, maxOpenBytes);
    fresh.fitFlagArrays();
    replaceMesh(fresh);
    return ok;
}

std::uint64_t editMeshNode::openBytes() const
{
    editLock guard(*this);
    return mesh.openBytes();
}

std::uint64_t editMeshNode::geometryOpenBytes() const
{
    editLock guard(*this);
    return mesh.geometryOpenBytes();
}

bool editMeshNode::writeEm2ToFile(const std::string& path, bool vertexColors, bool faceColors, SYSTEM::callBack*) const
{
    editLock guard(*this);
    return mesh.saveEm2WithOptions(path, em2SaveOptions::colorSet(vertexColors, faceColors));
}

bool editMeshNode::writeEm2ToFile(const std::string& path, SYSTEM::callBack*) const
{
    editLock guard(*this);
    return mesh.saveEm2(path);
}

bool editMeshNode::save(const std::string& path) const
{
    editLock guard(*this);
    return mesh.saveRaw(path);
}

// A failed read returns before the swap and leaves the node as it was.
bool editMeshNode::load(const std::string& path)
{
    editMesh fresh;
    if (!fresh.loadRaw(path))
        return false;
    replaceMesh(fresh);
    return true;
}

void editMeshNode::printStats() const
{
    editLock guard(*this);
    // The counts are array sizes, so records marked deleted but not yet compacted are included.
    // The gap to the capacity is memory reserved but unused.
    auto line = [](const char* label, std::size_t n, std::size_t capacity) {
        SYSTEM::consoleLine(std::string(label) + std::to_string(n) + ", capacity " + std::to_string(capacity));
    };
    SYSTEM::consoleLine("--------------------------------------------------//");
    line("face number ", mesh.face.size(), mesh.face.capacity());
    line("edge number ", mesh.edge.size(), mesh.edge.capacity());
    line("vert number ", mesh.vert.size(), mesh.vert.capacity());
    line("uv number   ", mesh.uv.size(), mesh.uv.capacity());
    line("ve number ", mesh.ve.size(), mesh.ve.capacity());
    line("ef number ", mesh.ef.size(), mesh.ef.capacity());
    line("fv number ", mesh.fv.size(), mesh.fv.capacity());
    line("vflag number ", mesh.vflag.size(), mesh.vflag.capacity());
    line("eflag number ", mesh.eflag.size(), mesh.eflag.capacity());
    line("fflag number ", mesh.fflag.size(), mesh.fflag.capacity());
}

// --- building from nodes, transforms ------------------------------------------------------------------

void editMeshNode::buildFrom(const std::vector<editMeshNode*>& nodes) { buildFrom(nodes, {}); }

// Appends the arrays of all given nodes into one mesh, shifting the indices of each node by what
// was copied before it. Null entries and this node itself are skipped. Matrices pair with nodes by
// position in the list, skipped entries included, and nodes beyond the end of the matrix list are
// copied unmoved.
void editMeshNode::buildFrom(const std::vector<editMeshNode*>& nodes, const std::vector<MATH::matrix4<float>>& matrices)
{
    editMesh fresh;
    std::size_t nv = 0, nf = 0, nc = 0;
    for (const editMeshNode* n : nodes)
        if (n && n != this) {
            nv += n->mesh.vert.size();
            nf += n->mesh.face.size();
            nc += n->mesh.fv.size();
        }
    fresh.vert.reserve(nv);
    fresh.face.reserve(nf);
    fresh.fv.reserve(nc);
    // The flag arrays start at full size and zero, so a node whose own flags are missing or of the
    // wrong length contributes unflagged records and the offsets of the following nodes still fit.
    fresh.fflag.assign(nf, 0);
    fresh.vflag.assign(nv, 0);
    std::size_t vertexBase = 0, faceBase = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const editMeshNode* n = nodes[i];
        if (!n || n == this)
            continue;
        editLock guard(*n);
        const editMesh& m = n->mesh;
        const bool faceFlags = !m.fflag.empty() && m.fflag.size() == m.face.size();
        for (std::uint32_t f = 0; f < m.face.size(); ++f) {
            const editMesh::polygonRecord& p = m.face[f];
            editMesh::polygonRecord copy = p;
            // The first corner has to be taken before the corners are pushed, while the corner
            // count still equals the index the next one will get.
            copy.firstCorner = fresh.cornerCount();
            fresh.face.push_back(copy);
            const std::uint32_t index = fresh.polygonCount() - 1;
            for (std::uint32_t k = 0; k < p.cornerCount; ++k) {
                editMesh::cornerRecord c = m.fv[p.firstCorner + k];
                // Corners refer back to their polygon and to a vertex, and both must be renumbered
                // for the joined mesh. If the nodes before brought 100 vertices, vertex 5 of this
                // node becomes 105.
                c.polygon = index;
                c.vertex += static_cast<std::uint32_t>(vertexBase);
                fresh.fv.push_back(c);
            }
            if (faceFlags)
                fresh.fflag[faceBase + f] = m.fflag[f];
        }
        const bool vertexFlags = !m.vflag.empty() && m.vflag.size() == m.vert.size();
        const bool moved = i < matrices.size();
        for (std::uint32_t v = 0; v < m.vert.size(); ++v) {
            editMesh::vertexRecord r = m.vert[v];
            if (moved) {
                // The matrix is laid out by columns with the translation in elements 12 to 14: an
                // identity with 10 in element 12 moves x from 1 to 11. The bottom row is not
                // applied, so there is no perspective divide.
                const float* a = matrices[i].m;
                const point p = r.position;
                r.position = {p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12],
                    p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13], p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]};
            }
            fresh.vert.push_back(r);
            if (vertexFlags)
                fresh.vflag[vertexBase + v] = m.vflag[v];
        }
        // Deleted counts follow the copied flags.
        for (std::uint32_t f = 0; f < m.face.size(); ++f)
            if (faceFlags && (m.fflag[f] & editMesh::FACE_DELETED)) {
                ++fresh.deletedFaceCount;
                fresh.deletedCornerCount += m.face[f].cornerCount;
            }
        // The bases advance by the full array sizes, deleted records included, because those were
        // copied as well.
        vertexBase += m.vert.size();
        faceBase += m.face.size();
    }
    fresh.fitFlagArrays();
    clear();
    replaceMesh(fresh);
}

bool editMeshNode::clone(const editMeshNode* source)
{
    if (!source)
        return false;
    editMesh fresh;
    {
        // The source's guard ends with this scope, before this node's own is taken. The geometry
        // waits in a private copy in between, so cloning a node onto itself also works.
        editLock guard(*source);
        fresh.assignGeometry(source->mesh);
    }
    editLock guard(*this);
    setTransformMatrix(source->getTransformMatrix());
    replaceMesh(fresh);
    return true;
}

// Moving the vertices makes everything derived from their positions stale, so GPU data, caches,
// both boxes, normals and the spatial index are all dropped in the same locked step. The normals
// are computed again at once.
void editMeshNode::transform(const MATH::matrix4<float>& m)
{
    editLock guard(*this);
    mesh.transform(m);
    releaseGpuUnlocked();
    resetCaches(true);
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    faceNormalsPresent = vertexNormalsPresent = false;
    computeVertexFaceNormalizedNormals(false);
    clearSpatialIndexing();
}

// Moves the mesh so that the average of its live vertices, not the middle of its box, lands on the
// target. With x values 0, 0 and 3 the average is 1; a target x of 10 shifts them to 9, 9 and 12.
void editMeshNode::setCenter(const point& target)
{
    editLock guard(*this);
    mesh.fitFlagArrays();
    // The sums use long double because adding many floats into a float would lose the small
    // contributions once the total grows large.
    long double s[3] = {0, 0, 0};
    std::size_t n = 0;
    for (std::size_t v = 0; v < mesh.vert.size(); ++v) {
        if (mesh.vflag[v] & editMesh::VERTEX_DELETED)
            continue;
        s[0] += mesh.vert[v].position.x;
        s[1] += mesh.vert[v].position.y;
        s[2] += mesh.vert[v].position.z;
        ++n;
    }
    // With no live vertex there is no average, and the division below would be by zero.
    if (n == 0)
        return;
    const point c{float(s[0] / n), float(s[1] / n), float(s[2] / n)};
    for (std::size_t v = 0; v < mesh.vert.size(); ++v)
        if (!(mesh.vflag[v] & editMesh::VERTEX_DELETED))
            mesh.vert[v].position = target + (mesh.vert[v].position - c);
    resetCaches(false);
}

void editMeshNode::meshInterfaceToeditMeshNode(const meshInterface* source, editMeshNode& target)
{
    // The target is emptied before the source is checked, so a null source yields an empty target.
    target.clear();
    if (!source)
        return;
    editMesh fresh;
    fresh.vert.reserve(source->vn());
    fresh.face.reserve(source->fn());
    // Vertices are added in source order to an empty mesh, which is what lets the faces below use
    // the source's vertex indices unchanged.
    for (unsigned v = 0; v < source->vn(); ++v)
        fresh.addVertex(source->vPos(v));
    for (unsigned f = 0; f < source->fn(); ++f)
        fresh.addTriangle(source->fV0(f), source->fV1(f), source->fV2(f), true);
    fresh.fitFlagArrays();
    target.replaceMesh(fresh);
}

// --- cleaning ------------------------------------------------------------------------------------------------

void editMeshNode::deleteFace(unsigned face)
{
    editLock guard(*this);
    mesh.deleteFace(face);
}

// Flags the marked faces as deleted and then compacts the face array. Compaction renumbers the
// remaining faces, so face indices and marks held by a caller are no longer valid afterwards. A
// non-zero n is returned as given; zero asks for the marks to be counted.
unsigned editMeshNode::removeFace(const std::vector<bool>& marks, unsigned n)
{
    editLock guard(*this);
    // There must be a mark for every face. A shorter list changes nothing.
    if (marks.size() < mesh.face.size())
        return 0;
    mesh.fitFlagArrays();
    // Every marked face counts, one deleted before this call as well: the
    // compaction below drops it along.
    unsigned marked = 0;
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
        if (!marks[f])
            continue;
        ++marked;
        if (mesh.fflag[f] & editMesh::FACE_DELETED)
            continue;
        // The flag is set directly here, so the deleted counts and the selection have to be
        // brought in line by hand, and only for faces that were still live, or they would be
        // counted twice.
        mesh.deletedCornerCount += mesh.face[f].cornerCount;
        mesh.fflag[f] |= editMesh::FACE_DELETED;
        ++mesh.deletedFaceCount;
        mesh.deselectFace(f);
    }
    if (n == 0)
        n = marked;
    // Buffers, caches, spatial index and face topology all describe the faces as numbered before
    // the compaction, so none of them may outlive it.
    releaseGpuUnlocked();
    mesh.compactFaces();
    mesh.fitFlagArrays();
    resetCaches(true);
    clearSpatialIndexing();
    clearFaceFaceTopology();
    clearAxisAlignedBoundingBoxRef();
    return n;
}

// Two faces are copies when they use the same vertices, whatever the starting corner or winding.
// The corner lists are sorted, so 3,1,2 and 2,1,3 both become 1,2,3, and sorting the faces by
// those lists puts copies next to each other. One face of each group stays and the rest are
// deleted.
unsigned editMeshNode::removeDuplicateFaces()
{
    editLock guard(*this);
    mesh.fitFlagArrays();
    struct entry {
        std::vector<std::uint32_t> vertices;
        std::uint32_t face;
    };
    std::vector<entry> live;
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
        if (mesh.fflag[f] & editMesh::FACE_DELETED)
            continue;
        entry e{{}, f};
        const editMesh::polygonRecord& p = mesh.face[f];
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            e.vertices.push_back(mesh.fv[p.firstCorner + k].vertex);
        std::sort(e.vertices.begin(), e.vertices.end());
        live.push_back(std::move(e));
    }
    // Corner count first, then the sorted vertices from the last backwards.
    std::sort(live.begin(), live.end(), [](const entry& a, const entry& b) {
        // The grouping below compares neighbours in the list only, so this order has to put equal
        // vertex lists side by side.
        if (a.vertices.size() != b.vertices.size())
            return a.vertices.size() < b.vertices.size();
        return std::lexicographical_compare(
            a.vertices.rbegin(), a.vertices.rend(), b.vertices.rbegin(), b.vertices.rend());
    });
    bool any = false;
    // One pass over neighbouring entries settles whether there are copies at all, which spares a
    // mesh without any the edge map below.
    for (std::size_t i = 0; i + 1 < live.size() && !any; ++i)
        any = live[i].vertices == live[i + 1].vertices;
    if (!any)
        return 0;

    // Of each group of copies the one kept is the one whose winding agrees
    // best with the faces around it: a neighbour that agrees runs a shared
    // edge the other way. The copies themselves do not count as neighbours.
    auto key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; };
    // Visits the sides in winding order; the modulo closes the polygon, so a triangle gives
    // corners 0-1, 1-2 and 2-0.
    auto forEachEdge = [&](std::uint32_t f, auto&& visit) {
        const editMesh::polygonRecord& p = mesh.face[f];
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            visit(mesh.fv[p.firstCorner + k].vertex, mesh.fv[p.firstCorner + (k + 1) % p.cornerCount].vertex);
    };
    // Counts for each directed side how many live faces run it that way. The direction is part of
    // the key, so a to b and b to a are separate entries.
    std::unordered_map<std::uint64_t, int> directed;
    for (const entry& e : live)
        forEachEdge(e.face, [&](std::uint32_t a, std::uint32_t b) { ++directed[key(a, b)]; });

    unsigned duplicates = 0;
    for (std::size_t i = 0; i < live.size();) {
        std::size_t j = i + 1;
        while (j < live.size() && live[j].vertices == live[i].vertices)
            ++j;
        if (j - i > 1) {
            std::unordered_map<std::uint64_t, int> own;
            for (std::size_t g = i; g < j; ++g)
                forEachEdge(live[g].face, [&](std::uint32_t a, std::uint32_t b) { ++own[key(a, b)]; });
            // Gives the number of faces outside the group that run a side in this direction: the
            // total less the group's own share.
            auto others = [&](std::uint64_t k) {
                const auto all = directed.find(k);
                const auto mine = own.find(k);
                return (all == directed.end() ? 0 : all->second) - (mine == own.end() ? 0 : mine->second);
            };
            std::size_t keep = i;
            int best = INT_MIN;
            for (std::size_t g = i; g < j; ++g) {
                // Each side adds the outside faces running it the other way and subtracts those
                // running it the same way. If the one neighbour of face 0,1,2 runs 1 to 0, that
                // face scores 1 and its flipped copy 0,2,1 scores -1, so the first is kept.
                int score = 0;
                forEachEdge(live[g].face,
                    [&](std::uint32_t a, std::uint32_t b) { score += others(key(b, a)) - others(key(a, b)); });
                // On equal scores the lowest face index wins. That keeps the result independent of
                // the order std::sort leaves copies in, which it does not guarantee.
                if (score > best || (score == best && live[g].face < live[keep].face)) {
                    best = score;
                    keep = g;
                }
            }
            for (std::size_t g = i; g < j; ++g)
                if (g != keep) {
                    ++duplicates;
                    // Faces are deleted by index while later groups still wait, so the other
                    // indices have to stay put: nothing may be compacted inside this loop.
                    mesh.deleteFace(live[g].face);
                }
        }
        i = j;
    }
    if (duplicates)
        resetCaches(true);
    return duplicates;
}

// Splits the faces into pieces connected through face-face neighbours, calls piece once for each
// and returns their number. The callers hold the guard. The member list is reused for the next
// piece, so a callback must copy what it wants to keep.
template <class Piece> unsigned editMeshNode::forEachPiece(Piece piece)
{
    if (mesh.face.empty())
        return 0;
    computeFaceFaceTopology();
    // Deleted faces are walked like live ones; the topology gives them no
    // neighbours, so each is a piece of its own.
    std::vector<unsigned char> seen(mesh.face.size(), 0);
    // The list is both the queue of the walk and its result: faces are appended at the end while
    // next moves through it. It is read by index and by value because an append may reallocate the
    // storage.
    std::vector<unsigned> members;
    unsigned pieces = 0;
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
        if (seen[f])
            continue;
        ++pieces;
        members.clear();
        // Breadth first over the face-face neighbours.
        seen[f] = 1;
        members.push_back(f);
        for (std::size_t next = 0; next < members.size(); ++next) {
            const unsigned g = members[next];
            for (unsigned k = 0; k < ffCount[g]; ++k) {
                const unsigned h = ffList[ffStart[g] + k];
                if (!seen[h]) {
                    // A face is marked when it is queued, not when it is reached. Otherwise two
                    // neighbours could both queue it and it would appear twice in the piece.
                    seen[h] = 1;
                    members.push_back(h);
                }
            }
        }
        piece(members);
    }
    return pieces;
}

// Marks the faces of every piece with at most largest faces. Live pieces of 500, 12 and 3 faces
// with a largest of 12 give 2 pieces and 15 marked faces. An already deleted face is a piece of
// one, so from a largest of 1 upwards it is marked and counted too.
unsigned editMeshNode::getIsolatePieces(unsigned largest, std::vector<bool>& marks, unsigned& marked)
{
    editLock guard(*this);
    marks.assign(mesh.face.size(), false);
    marked = 0;
    unsigned counted = 0;
    forEachPiece([&](const std::vector<unsigned>& members) {
        if (members.size() > largest)
            return;
        ++counted;
        for (unsigned g : members)
            if (!marks[g]) {
                marks[g] = true;
                ++marked;
            }
    });
    return counted;
}

unsigned editMeshNode::countIsolatePieces(std::vector<unsigned>& sizes)
{
    editLock guard(*this);
    // Sizes are appended to whatever the list holds, and the sort then covers the whole list,
    // largest first. Deleted faces show up as pieces of size 1.
    const unsigned pieces
        = forEachPiece([&](const std::vector<unsigned>& members) { sizes.push_back(unsigned(members.size())); });
    std::sort(sizes.begin(), sizes.end(), std::greater<unsigned>());
    return pieces;
}

// Marks every live face outside the largest piece and returns the number of live pieces. Sizes 4,
// 9 and 9 return 3 with 13 faces marked, because the first of equally large pieces is the one that
// stays.
unsigned editMeshNode::getFacesOutsideLargestPiece(std::vector<bool>& marks, unsigned& marked)
{
    editLock guard(*this);
    // Holds the piece number of each face. Deleted faces are never assigned one and keep 0, which
    // may be a real piece, so the last loop has to test the deleted flag again.
    std::vector<unsigned> piece(mesh.face.size(), 0);
    unsigned keep = 0, best = 0, index = 0;
    // The flags must match the face count before the walk, since the callback reads them.
    mesh.fitFlagArrays();
    forEachPiece([&](const std::vector<unsigned>& members) {
        // A deleted face is a piece of its own: it neither stays nor counts.
        if (mesh.fflag[members[0]] & editMesh::FACE_DELETED)
            return;
        for (unsigned g : members)
            piece[g] = index;
        if (members.size() > best) {
            best = unsigned(members.size());
            keep = index;
        }
        ++index;
    });
    marks.assign(mesh.face.size(), false);
    marked = 0;
    for (std::size_t f = 0; f < piece.size(); ++f)
        if (piece[f] != keep && !(mesh.fflag[f] & editMesh::FACE_DELETED)) {
            marks[f] = true;
            ++marked;
        }
    return index;
}

unsigned editMeshNode::removeIsolatePieces(unsigned largest)
{
    // One guard spans marking and removal, so the marks still fit the faces when they are used.
    // Both calls take the guard again, which requires a lock that the same thread can enter
    // repeatedly.
    editLock guard(*this);
    std::vector<bool> marks;
    unsigned marked = 0;
    const unsigned pieces = getIsolatePieces(largest, marks, marked);
    if (pieces == 0)
        return 0;
    removeFace(marks, marked);
    return pieces;
}

unsigned editMeshNode::removeDegenerateFace()
{
    std::vector<bool> marks;
    unsigned marked = 0;
    {
        editLock guard(*this);
        mesh.fitFlagArrays();
        marks.assign(mesh.face.size(), false);
        for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
            if (mesh.fflag[f] & editMesh::FACE_DELETED)
                continue;
            const editMesh::polygonRecord& p = mesh.face[f];
            // A face is degenerate here when two corners in a row, the last and first included,
            // use the same vertex: 4,4,7 goes. A repeat that is not adjacent, as in 1,2,1,3, is
            // not matched.
            for (std::uint32_t k = 0; k < p.cornerCount; ++k)
                if (mesh.fv[p.firstCorner + k].vertex == mesh.fv[p.firstCorner + (k + 1) % p.cornerCount].vertex) {
                    marks[f] = true;
                    ++marked;
                    break;
                }
        }
    }
    // With nothing marked the call is skipped, which spares the compaction and keeps the caches.
    return marked ? removeFace(marks, marked) : 0;
}

// Cuts each polygon into a fan of triangles around corner 0 and removes the face as soon as one of
// them lies outside the range. The limits are compared with each triangle, not the whole polygon:
// a flat 2 by 3 rectangle has halves of 3 and stays under a maxArea of 5.
unsigned editMeshNode::removeFaceOutOfRangeArea(float minArea, float maxArea)
{
    std::vector<bool> marks;
    unsigned marked = 0, deletedBefore = 0;
    {
        editLock guard(*this);
        // This has to be read before removeFace, whose compaction drops the faces deleted earlier.
        // With 3 marked and 2 deleted before, the result is 5; with none marked it is 0 and no
        // compaction takes place.
        deletedBefore = mesh.deletedFaceCount;
        mesh.fitFlagArrays();
        marks.assign(mesh.face.size(), false);
        for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
            if (mesh.fflag[f] & editMesh::FACE_DELETED)
                continue;
            const editMesh::polygonRecord& p = mesh.face[f];
            for (std::uint32_t k = 1; k + 1 < p.cornerCount; ++k) {
                const point& c0 = vPos(f, 0);
                const point cross = (vPos(f, k + 1) - c0).cross(vPos(f, k) - c0);
                // Half the length of the cross product is the triangle's area: legs of length 1 at
                // a right angle give 0.5. A value equal to either limit counts as outside.
                const float area = 0.5f * std::sqrt(cross.dot(cross));
                if (area <= minArea || area >= maxArea) {
                    marks[f] = true;
                    ++marked;
                    break;
                }
            }
        }
    }
    if (marked == 0)
        return 0;
    // The faces deleted earlier go with the same compaction and are counted.
    removeFace(marks, marked);
    return marked + deletedBefore;
}

// Since the limits themselves count as outside, a minimum of 0 catches exactly zero area. The
// upper limit also catches an area that overflowed to infinity.
unsigned editMeshNode::removeZeroAreaFace() { return removeFaceOutOfRangeArea(0.0f, FLT_MAX); }

unsigned editMeshNode::removeDuplicateVertices()
{
    editLock guard(*this);
    // The GPU data goes first, while the guard keeps others out, because it describes the vertices
    // as they are before merging.
    releaseGpuUnlocked();
    const unsigned merged = mesh.removeDuplicateVertices();
    resetCaches(true);
    clearSpatialIndexing();
    return merged;
}

unsigned editMeshNode::removeUnReferenceVertex()
{
    editLock guard(*this);
    releaseGpuUnlocked();
    const unsigned removed = mesh.removeUnreferencedVertices(false);
    resetCaches(true);
    clearSpatialIndexing();
    return removed;
}

// Removes faces that hang by a single side on an edge shared by three or more faces, all their
// other sides being open borders. Three triangles that share one edge and nothing else all meet
// this test, so all three go.
unsigned editMeshNode::removeNotManifoldFlagFaces()
{
    editLock guard(*this);
    if (mesh.face.empty())
        return 0;
    mesh.fitFlagArrays();
    // Edges are built first because the vertex-edge adjacency is derived from them.
    mesh.computeEdges();
    mesh.computeVertexEdgeAdjacency();
    // Faces are collected first and deleted after the loop, so every decision is made on the same
    // edge lists.
    std::vector<std::uint32_t> marked;
    for (std::uint32_t e = 0; e < mesh.edge.size(); ++e) {
        if (!mesh.isEdgeLive(e) || mesh.edge[e].faceCount() < 3)
            continue;
        const std::uint32_t start = mesh.edge[e].faceStart(), count = mesh.edge[e].faceCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t f = editMesh::entryPolygon(mesh.ef[start + i]);
            const editMesh::polygonRecord& p = mesh.face[f];
            // border counts the open sides and other keeps the last side that is not open. When
            // all but one side are open, other is that one, and it must be the shared edge e. A
            // triangle therefore needs border to be 2.
            std::uint32_t border = 0, other = mesh.invalidIndex;
            for (std::uint32_t j = 0; j < p.cornerCount; ++j) {
                const std::uint32_t side = mesh.findEdge(
                    mesh.fv[p.firstCorner + j].vertex, mesh.fv[p.firstCorner + (j + 1) % p.cornerCount].vertex);
                // The range check comes first because a failed lookup gives an index that must not
                // reach the edge array.
                if (side < mesh.edge.size() && mesh.edge[side].faceCount() == 1
                    && editMesh::entryPolygon(mesh.ef[mesh.edge[side].faceStart()]) == f)
                    ++border;
                else
                    other = side;
            }
            if (p.cornerCount > 0 && border + 1 == p.cornerCount && other == e)
                marked.push_back(f);
        }
    }
    releaseGpuUnlocked();
    const std::uint32_t before = mesh.deletedFaceCount;
    for (std::uint32_t f : marked)
        mesh.deleteFace(f);
    resetCaches(true);
    return mesh.deletedFaceCount - before;
}

// Marks both ends of every edge with three or more faces as deleted. The result counts the faces
// that went with them, not the vertices.
unsigned editMeshNode::removeNotManifoldVertices()
{
    editLock guard(*this);
    if (mesh.vert.empty())
        return 0;
    mesh.fitFlagArrays();
    mesh.computeEdges();
    mesh.computeVertexEdgeAdjacency();
    const std::uint32_t before = mesh.deletedFaceCount;
    // A vertex may lie on several such edges; one mark for each vertex means it is deleted once,
    // and only after the edges have been read.
    std::vector<unsigned char> mark(mesh.vert.size(), 0);
    for (std::uint32_t e = 0; e < mesh.edge.size(); ++e)
        if (mesh.isEdgeLive(e) && mesh.edge[e].faceCount() >= 3)
            mark[mesh.edge[e].v0] = mark[mesh.edge[e].v1] = 1;
    for (std::uint32_t v = 0; v < mesh.vert.size(); ++v)
        if (mark[v])
            mesh.markVertexDeleted(v);
    releaseGpuUnlocked();
    resetCaches(true);
    return mesh.deletedFaceCount - before;
}

// Finds the open sides, chains them into closed loops and adds one polygon for each loop of 3 up
// to limit corners. Longer loops and open chains are left as they are. Returns the number of
// polygons added.
unsigned editMeshNode::holeFilling(unsigned maxCorners)
{
    // The fills are appended in place: the mutex is held throughout.
    editLock guard(*this);
    editMesh& m = mesh;
    m.fitFlagArrays();
    // A new polygon's corner positions (0 to 63) must fit the 6-bit field
    // of an edge-face entry.
    const std::uint32_t limit = std::min<std::uint32_t>(maxCorners, editMesh::MAX_EDGE_FACES + 1);
    const std::size_t nv = m.vert.size();

    // Border sides: sides of live faces whose undirected edge no other live
    // side shares. Sides are bucketed by their smaller vertex (a bucket
    // holds the few sides around one vertex). Each border side is directed
    // against its face's winding, so that a loop traced along them winds
    // like the surface around the hole.
    struct side {
        std::uint32_t other, from, to;
    };
    // Counts are stored one slot up, so that the running sum turns them into start positions.
    // Sides per vertex of 2, 0 and 3 give 0,2,0,3 and then 0,2,2,5: vertex 2 owns entries 2 to 4,
    // and the last value is the total.
    std::vector<std::uint32_t> bucketStart(nv + 1, 0);
    auto forEachSide = [&](auto visit) {
        for (std::uint32_t f = 0; f < m.face.size(); ++f) {
            if (m.fflag[f] & editMesh::FACE_DELETED)
                continue;
            const editMesh::polygonRecord& p = m.face[f];
            for (std::uint32_t k = 0; k < p.cornerCount; ++k)
                visit(m.fv[p.firstCorner + k].vertex, m.fv[p.firstCorner + (k + 1) % p.cornerCount].vertex);
        }
    };
    forEachSide([&](std::uint32_t a, std::uint32_t b) { ++bucketStart[std::min(a, b) + 1]; });
    for (std::size_t v = 0; v < nv; ++v)
        bucketStart[v + 1] += bucketStart[v];
    std::vector<side> buckets(bucketStart[nv]);
    {
        // A separate copy of the starts moves forward while the buckets are filled; bucketStart
        // itself must stay intact as the bounds read below.
        std::vector<std::uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        forEachSide([&](std::uint32_t a, std::uint32_t b) {
            buckets[fill[std::min(a, b)]++] = {std::max(a, b), b, a};
        });
    }
    std::vector<std::uint32_t> firstOut(nv + 1, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
    for (std::size_t v = 0; v < nv; ++v)
        for (std::uint32_t i = bucketStart[v]; i < bucketStart[v + 1]; ++i) {
            // The count includes the side itself, so 1 means no other live side joins the same two
            // vertices.
            unsigned same = 0;
            for (std::uint32_t j = bucketStart[v]; j < bucketStart[v + 1]; ++j)
                same += buckets[j].other == buckets[i].other;
            if (same == 1) {
                sides.emplace_back(buckets[i].from, buckets[i].to);
                ++firstOut[buckets[i].from + 1];
            }
        }
    // Swapping with an empty vector gives the memory back at once, which clear() would not do.
    std::vector<side>().swap(buckets);
    for (std::size_t v = 0; v < nv; ++v)
        firstOut[v + 1] += firstOut[v];
    // Border sides are laid out by the vertex they leave, in the same counted form: those leaving
    // v sit from firstOut[v] up to firstOut[v + 1].
    std::vector<std::uint32_t> targets(sides.size());
    std::vector<std::uint32_t> cursor(firstOut.begin(), firstOut.end() - 1);
    for (const auto& [from, to] : sides)
        targets[cursor[from]++] = to;
    // Filling moved the cursors to the end of each range. They go back to the starts, and from
    // here on mark the next unused side of each vertex.
    std::copy(firstOut.begin(), firstOut.end() - 1, cursor.begin());

    // Walk the unused sides; a vertex met again on the current path closes
    // the loop from its first visit (two holes touching at a corner give two
    // loops). Every step uses one side, so the work is bounded by the sides.
    unsigned filled = 0;
    std::vector<std::uint32_t> onPath(nv, 0); // position + 1 on the path
    std::vector<std::uint32_t> path;
    // Taking a side moves the cursor past it, so no side is used twice and the walk must end.
    auto takeOut = [&](std::uint32_t v) { return cursor[v] < firstOut[v + 1] ? targets[cursor[v]++] : m.invalidIndex; };
    auto clearPath = [&]() {
        for (std::uint32_t v : path)
            onPath[v] = 0;
        path.clear();
    };
    for (std::uint32_t start = 0; start < nv; ++start) {
        // A vertex where several holes touch has several sides leaving it, so the walk starts
        // again from it until all are used.
        while (cursor[start] < firstOut[start + 1]) {
            path.assign(1, start);
            onPath[start] = 1;
            std::uint32_t v = start;
            while (!path.empty()) {
                const std::uint32_t w = takeOut(v);
                if (w == m.invalidIndex)
                    break; // an open chain: no hole to close
                if (!onPath[w]) {
                    path.push_back(w);
                    onPath[w] = static_cast<std::uint32_t>(path.size());
                    v = w;
                    continue;
                }
                // If the path is 5,1,2,3 and the next vertex is 1, first is 1 and the loop is
                // 1,2,3 with 3 corners. The path is then cut back to 5,1 and the walk goes on from
                // 1, looking for the loop that contains 5.
                const std::size_t first = onPath[w] - 1;
                const std::size_t corners = path.size() - first;
                if (corners >= 3 && corners <= limit) {
                    m.addPolygon(path.data() + first, static_cast<std::uint32_t>(corners), false);
                    ++filled;
                }
                // Only vertices after the closing one leave the path. The closing vertex keeps its
                // mark because an outer loop may still pass through it.
                for (std::size_t i = first + 1; i < path.size(); ++i)
                    onPath[path[i]] = 0;
                path.resize(first + 1);
                v = w;
                // Back at the start with no side left, the walk is complete.
                if (path.size() == 1 && cursor[w] == firstOut[w + 1])
                    break;
            }
            // An open chain ends with marks still set. Only the vertices on the path are reset,
            // which avoids clearing the whole array for every start.
            clearPath();
        }
    }
    if (filled == 0)
        return 0;
    // Edges, when the mesh had them, are rebuilt once for all fills.
    m.fitFlagArrays();
    if (!m.edge.empty()) {
        m.computeEdges();
        m.computeVertexEdgeAdjacency();
    }
    resetCaches(true);
    clearFaceFaceTopology();
    clearAxisAlignedBoundingBoxRef();
    m.faceTreeDirty = true;
    faceNormalsPresent = vertexNormalsPresent = false;
    return filled;
}

// Hands a triangle copy of the mesh to the installed decimator and builds the node anew from the
// answer. Without a decimator, or if it or the rebuild fails, the result is false and the mesh
// stays unchanged. Only positions and triangles pass through, so polygons come back as triangles
// and vertex colours are not carried over.
bool editMeshNode::decimate(unsigned targetFaces, SYSTEM::callBack* progress)
{
    const decimator& run = getDecimator();
    if (!run)
        return false;
    triangleSoup input;
    {
        // The guard covers the copying only; the decimator runs after it is released.
        editLock guard(*this);
        mesh.fitFlagArrays();
        // Maps mesh vertices to a numbering without gaps. With vertex 1 of four deleted, the
        // entries are 0, invalid, 1 and 2.
        std::vector<std::uint32_t> map(mesh.vert.size(), mesh.invalidIndex);
        for (std::uint32_t v = 0; v < mesh.vert.size(); ++v)
            if (!(mesh.vflag[v] & editMesh::VERTEX_DELETED)) {
                map[v] = static_cast<std::uint32_t>(input.points.size());
                input.points.push_back(mesh.vert[v].position);
            }
        for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
            if (mesh.fflag[f] & editMesh::FACE_DELETED)
                continue;
            const editMesh::polygonRecord& p = mesh.face[f];
            // Fans the polygon around its first corner: a quad gives corners 0,1,2 and 0,2,3, and
            // fewer than three corners give nothing.
            for (std::uint32_t k = 2; k < p.cornerCount; ++k) {
                const std::uint32_t a = map[mesh.fv[p.firstCorner].vertex];
                const std::uint32_t b = map[mesh.fv[p.firstCorner + k - 1].vertex];
                const std::uint32_t c = map[mesh.fv[p.firstCorner + k].vertex];
                // A live face may still use a deleted vertex, which has no entry in the input
                // points, so that triangle is left out.
                if (a == mesh.invalidIndex || b == mesh.invalidIndex || c == mesh.invalidIndex)
                    continue;
                input.triangles.insert(input.triangles.end(), {a, b, c});
            }
        }
    }
    triangleSoup output;
    if (!run(input, targetFaces, output, progress))
        return false;
    editMesh fresh;
    if (!fresh.buildFromTriangles(output.points, output.triangles))
        return false;
    fresh.fitFlagArrays();
    fresh.computeEdges();
    fresh.computeVertexEdgeAdjacency();
    replaceMesh(fresh);
    return true;
}

void editMeshNode::catmullClarkSubdivide()
{
    editMesh fresh;
    {
        // The guard is needed only for the copy; the subdivision works on private data before the
        // swap.
        editLock guard(*this);
        fresh.assignGeometry(mesh);
    }
    fresh.catmullClarkSubdivide();
    replaceMesh(fresh);
}

// --- smoothing ---------------------------------------------------------------------------------------------------

namespace {

// Visits each side of each live face in winding order. An edge between two faces is therefore
// visited twice, once from each, and a border edge once; the smoothing weights below follow from
// this.
template <class Side> void forEachSide(const editMesh& m, Side side)
{
    for (std::uint32_t f = 0; f < m.face.size(); ++f) {
        if (!m.isFaceLive(f))
            continue;
        const editMesh::polygonRecord& p = m.face[f];
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            side(m.fv[p.firstCorner + k].vertex, m.fv[p.firstCorner + (k + 1) % p.cornerCount].vertex);
    }
}

} // namespace

// Each pass moves a vertex to the average of itself and its neighbours, a neighbour counting once
// for each face side that joins them. In a lone triangle with x values 0, 3 and 6 every sum is 9
// and every count 3, so all three corners move to 3.
void editMeshNode::laplacianSmoothing(unsigned iterations)
{
    editLock guard(*this);
    {
        mesh.fitFlagArrays();
        for (unsigned it = 0; it < iterations; ++it) {
            // All sums are gathered from the old positions before any vertex moves, so the result
            // does not depend on the vertex order. The count starts at 1 for the vertex itself.
            std::vector<point> sum(mesh.vert.size());
            std::vector<std::uint32_t> count(mesh.vert.size(), 1);
            for (std::size_t v = 0; v < mesh.vert.size(); ++v)
                sum[v] = mesh.vert[v].position;
            forEachSide(mesh, [&](std::uint32_t a, std::uint32_t b) {
                sum[a] += mesh.vert[b].position;
                sum[b] += mesh.vert[a].position;
                ++count[a];
                ++count[b];
            });
            // A count still at 1 means no live face uses the vertex, and it stays where it is.
            for (std::size_t v = 0; v < mesh.vert.size(); ++v)
                if (count[v] > 1)
                    mesh.vert[v].position = sum[v] / static_cast<float>(count[v]);
        }
        mesh.boundingBoxDirty = true;
        resetCaches(false);
    }
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    // Normals follow the smoothed positions; the boxes are computed again.
    computeVertexFaceNormalizedNormals(true);
    clearSpatialIndexing();
}

// Each pass takes q, the average of a vertex's neighbours without the vertex itself, and d, the
// sum of q minus position over the same neighbours. The new position is the midpoint of the old
// one and q plus half the average of d: 0 with q at 2 and an average of 1 moves to 1.5.
void editMeshNode::hCLaplacianSmoothing(unsigned iterations)
{
    editLock guard(*this);
    {
        mesh.fitFlagArrays();
        std::vector<unsigned char> boundary;
        // The boundary is marked once for all passes, because smoothing moves vertices but leaves
        // the connections alone.
        markBoundaryVertex(boundary);
        auto isBoundary = [&](std::uint32_t v) { return v < boundary.size() && boundary[v] == 1; };
        const std::size_t n = mesh.vert.size();
        for (unsigned it = 0; it < iterations; ++it) {
            std::vector<point> sum(n, point{0, 0, 0}), q(n, point{0, 0, 0}), d(n, point{0, 0, 0});
            std::vector<std::uint32_t> count(n, 0);
            forEachSide(mesh, [&](std::uint32_t a, std::uint32_t b) {
                // A border edge is visited from one face only; counting it twice gives it the
                // weight of an edge between two faces.
                const int times = isBoundary(a) && isBoundary(b) ? 2 : 1;
                for (int t = 0; t < times; ++t) {
                    sum[a] += mesh.vert[b].position;
                    sum[b] += mesh.vert[a].position;
                    ++count[a];
                    ++count[b];
                }
            });
            for (std::size_t v = 0; v < n; ++v)
                if (count[v])
                    q[v] = sum[v] / static_cast<float>(count[v]);
            // This needs q for every vertex, hence a second walk. It must repeat the weights of
            // the first one, since d is divided by the count gathered there.
            forEachSide(mesh, [&](std::uint32_t a, std::uint32_t b) {
                const int times = isBoundary(a) && isBoundary(b) ? 2 : 1;
                for (int t = 0; t < times; ++t) {
                    d[a] += q[b] - mesh.vert[b].position;
                    d[b] += q[a] - mesh.vert[a].position;
                }
            });
            // Positions change only in this last loop, after q and d have been read from the old
            // ones. Vertices without a live side are skipped, which also avoids a division by
            // zero.
            for (std::size_t v = 0; v < n; ++v) {
                if (!count[v])
                    continue;
                const point dv = d[v] / static_cast<float>(count[v]);
                mesh.vert[v].position = (mesh.vert[v].position + q[v]) * 0.5f + dv * 0.5f;
            }
        }
        mesh.boundingBoxDirty = true;
        resetCaches(false);
    }
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    computeVertexFaceNormalizedNormals(true);
    clearSpatialIndexing();
}

} // namespace VYR::MESH::EDITING

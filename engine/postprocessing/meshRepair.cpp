/*
 * Removes vertices whose faces do not form one single fan, along with the faces that use them.
 * repairMesh copies the input into a repairTriMesh; each pass then drops unused vertices, links
 * faces across shared edges and walks those links around the vertices. Elements are only flagged
 * DELETED meanwhile, so indices stay valid until storeRepairMesh closes the gaps. The links must
 * be rebuilt after faces are deleted, before the next walk reads them.
 */
#include "engine/postprocessing/meshRepair.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/meshEditGuard.h"
#include "engine/postprocessing/processingMesh.h"

#include <algorithm>
#include <tuple>

namespace VYR::MESH::POSTPROCESSING {

std::uint32_t repairTriMesh::takeUserBit()
{
    lastUserBit <<= 1;
    return lastUserBit;
}

void repairTriMesh::releaseUserBit(std::uint32_t bit)
{
    // Only the most recently taken bit can be given back, so bits must be released in the reverse
    // order of taking; another value changes nothing.
    if (bit == lastUserBit)
        lastUserBit >>= 1;
}

void repairTriMesh::removeUnreferencedVertices()
{
    const std::uint32_t bit = takeUserBit();
    // An earlier holder of the same bit may have left it set, so it is cleared before it marks the
    // used vertices.
    for (repairVertex& v : vertices)
        v.flags &= ~bit;
    for (const repairFace& f : faces)
        if (!(f.flags & repairFace::DELETED))
            for (unsigned k : f.v)
                vertices[k].flags |= bit;
    for (repairVertex& v : vertices)
        if (!(v.flags & repairVertex::DELETED) && !(v.flags & bit)) {
            v.flags |= repairVertex::DELETED;
            --liveVertexCount;
        }
    releaseUserBit(bit);
}

void repairTriMesh::computeFaceFaceAdjacency()
{
    if (liveFaceCount == 0)
        return;
    struct entry {
        unsigned lo, hi, face;
        unsigned char z;
    };
    // Entries in (smaller, larger, face, edge) order: bucketed by the
    // smaller vertex (a counting sort), each small bucket sorted on its own.
    const std::size_t nv = vertices.size();
    // Slot v + 1 first counts the edges whose smaller vertex is v; the running sum then turns
    // counts into start positions. Counts 2, 0, 3 for vertices 0, 1, 2 give 0, 2, 2, 5: vertex 2
    // owns entries 2 to 4, and 5 is the total.
    std::vector<unsigned> bucket(nv + 1, 0);
    for (const repairFace& f : faces)
        if (!(f.flags & repairFace::DELETED))
            for (unsigned z = 0; z < 3; ++z)
                ++bucket[std::size_t(std::min(f.v[z], f.v[(z + 1) % 3])) + 1];
    for (std::size_t v = 0; v < nv; ++v)
        bucket[v + 1] += bucket[v];
    std::vector<entry> e(bucket[nv]);
    {
        std::vector<unsigned> fill(bucket.begin(), bucket.end() - 1);
        for (unsigned f = 0; f < faces.size(); ++f) {
            if (faces[f].flags & repairFace::DELETED)
                continue;
            for (unsigned char z = 0; z < 3; ++z) {
                const unsigned a = faces[f].v[z], b = faces[f].v[(z + 1) % 3];
                const unsigned lo = std::min(a, b);
                e[fill[lo]++] = {lo, std::max(a, b), f, z};
            }
        }
    }
    const auto before = [](const entry& x, const entry& y) {
        return std::tie(x.lo, x.hi, x.face, x.z) < std::tie(y.lo, y.hi, y.face, y.z);
    };
    for (std::size_t v = 0; v < nv; ++v)
        if (bucket[v + 1] - bucket[v] > 1)
            std::sort(e.begin() + bucket[v], e.begin() + bucket[v + 1], before);
    for (std::size_t i = 0; i < e.size();) {
        std::size_t j = i + 1;
        while (j < e.size() && e[j].lo == e[i].lo && e[j].hi == e[i].hi)
            ++j;
        // The entries of one edge are linked in a ring: a lone face points to itself, which marks
        // a border; two point at each other; faces 4, 7 and 9 link 4 to 7, 7 to 9 and 9 to 4.
        for (std::size_t r = i; r < j; ++r) {
            const entry& to = (r + 1 < j) ? e[r + 1] : e[i];
            adjacentFace[3 * std::size_t(e[r].face) + e[r].z] = to.face;
            adjacentEdge[3 * std::size_t(e[r].face) + e[r].z] = to.z;
        }
        i = j;
    }
}

// Circles each used vertex once and compares the faces met with faceCount. Where two closed fans
// of 4 and 3 faces touch at v, the count is 7 but the walk is back after 4 steps, so v is marked.
// Needs current adjacency.
unsigned repairTriMesh::removeNonManifoldVertices()
{
    const std::size_t nv = vertices.size();
    std::vector<unsigned> faceCount(nv, 0);
    for (const repairFace& f : faces)
        if (!(f.flags & repairFace::DELETED))
            for (unsigned k : f.v)
                ++faceCount[k];
    for (repairVertex& v : vertices)
        if (!(v.flags & repairVertex::DELETED))
            v.flags &= ~repairVertex::VISITED;
    for (unsigned f = 0; f < faces.size(); ++f) {
        if (faces[f].flags & repairFace::DELETED)
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = faces[f].v[k];
            if (vertices[v].flags & repairVertex::VISITED)
                continue;
            vertices[v].flags |= repairVertex::VISITED;
            // The walk steps through the (face, edge at v) states, at most
            // three per face using v; a walk that has not come back after
            // that many steps circles without its start (a face repeating
            // v) and v counts as non-manifold.
            const std::size_t cap = 3 * std::size_t(faceCount[v]) + 3;
            unsigned face = f, z = k;
            std::size_t steps = 0;
            bool border = false;
            do {
                ++steps;
                const unsigned next = (z + 1) % 3;
                // Edge z joins corners z and z + 1, so v is at one of them; other is the face's
                // second edge at v, through which the walk leaves.
                const unsigned other = faces[face].v[next] == v ? next : (z + 2) % 3;
                const unsigned g = adjacentFace[3 * std::size_t(face) + other];
                const unsigned gz = adjacentEdge[3 * std::size_t(face) + other];
                if (g == face && gz == other)
                    border = true;
                face = g;
                z = gz;
            } while (!(face == f && z == k) && steps <= cap);
            // A border turns the walk round, so each face of an open fan is passed twice: a lone
            // triangle takes 2 steps for a star of 1.
            const std::size_t star = border ? steps / 2 : steps;
            if (steps > cap || star != faceCount[v])
                vertices[v].flags |= repairVertex::SELECTED;
        }
    }
    // One marked corner is enough to remove a face, so no live face keeps pointing at a vertex
    // deleted below.
    for (repairFace& f : faces) {
        if (f.flags & repairFace::DELETED)
            continue;
        f.flags &= ~repairFace::SELECTED;
        for (unsigned k : f.v)
            if (vertices[k].flags & repairVertex::SELECTED) {
                f.flags |= repairFace::SELECTED;
                break;
            }
    }
    for (repairFace& f : faces)
        if ((f.flags & repairFace::SELECTED) && !(f.flags & repairFace::DELETED)) {
            f.flags |= repairFace::DELETED;
            --liveFaceCount;
        }
    unsigned removed = 0;
    for (repairVertex& v : vertices)
        if ((v.flags & repairVertex::SELECTED) && !(v.flags & repairVertex::DELETED)) {
            v.flags |= repairVertex::DELETED;
            --liveVertexCount;
            ++removed;
        }
    return removed;
}

// Copies all vertices, so corner indices carry over unchanged, but skips deleted faces, so face
// numbers can differ from the input's.
bool loadRepairMesh(const meshInterface* in, repairTriMesh* mesh)
{
    if (!in || !mesh)
        return false;
    const unsigned nf = in->fn();
    const bool flags = in->hasFaceFlags();
    const unsigned kept = liveFaceCount(*in);
    mesh->vertices.clear();
    mesh->faces.clear();
    mesh->liveVertexCount = mesh->liveFaceCount = 0;
    const unsigned nv = in->vn();
    const bool normals = in->hasVN();
    mesh->vertices.resize(nv);
    for (unsigned i = 0; i < nv; ++i) {
        mesh->vertices[i].position = in->vPos(i);
        if (normals)
            mesh->vertices[i].normal = in->vNor(i);
    }
    mesh->liveVertexCount = nv;
    mesh->faces.reserve(kept);
    for (unsigned f = 0; f < nf; ++f) {
        if (flags && in->isFaceDeleted(f))
            continue;
        repairFace face;
        for (unsigned k = 0; k < 3; ++k)
            face.v[k] = in->fV(f, k);
        mesh->faces.push_back(face);
    }
    mesh->liveFaceCount = unsigned(mesh->faces.size());
    if (mesh->adjacencyEnabled) {
        mesh->adjacentFace.resize(mesh->faces.size() * 3);
        mesh->adjacentEdge.resize(mesh->faces.size() * 3);
    }
    return true;
}

bool storeRepairMesh(const repairTriMesh* mesh, meshInterface* out)
{
    if (!mesh || !out)
        return false;
    out->clear();
    // Maps old vertex numbers to consecutive new ones: with vertex 1 of 0 to 3 deleted, index is
    // 0, 0, 1, 2. Live faces must refer to live vertices only, as a deleted one's 0 would name the
    // wrong vertex.
    std::vector<unsigned> index(mesh->vertices.size(), 0);
    unsigned live = 0;
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i)
        if (!(mesh->vertices[i].flags & repairVertex::DELETED))
            index[i] = live++;
    out->vertexReserve(live);
    out->vertexNormalResize(live);
    for (const repairVertex& v : mesh->vertices) {
        if (v.flags & repairVertex::DELETED)
            continue;
        const unsigned i = out->addVertex(v.position.x, v.position.y, v.position.z);
        out->vNor(i) = v.normal;
    }
    out->facesReserve(mesh->liveFaceCount);
    for (const repairFace& f : mesh->faces)
        if (!(f.flags & repairFace::DELETED))
            out->addTriFace(index[f.v[0]], index[f.v[1]], index[f.v[2]]);
    return true;
}

int repairMesh(meshInterface* in, meshInterface* out)
{
    // The output is cleared and rebuilt element by element: a node being
    // drawn stays locked until it is whole again.
    const meshEditGuard guard(in, out);
    repairTriMesh mesh;
    loadRepairMesh(in, &mesh);
    mesh.adjacencyEnabled = true;
    // The load sizes these arrays only if adjacency was already enabled, and
    // computeFaceFaceAdjacency writes into them by index without growing them.
    mesh.adjacentFace.resize(mesh.faces.size() * 3);
    mesh.adjacentEdge.resize(mesh.faces.size() * 3);
    int total = 0;
    // Deleting faces can break up the fans of neighbouring vertices, so passes repeat until one
    // removes nothing, at most five times. The total leaves out vertices dropped as unreferenced.
    for (int pass = 0; pass < 5; ++pass) {
        mesh.removeUnreferencedVertices();
        mesh.computeFaceFaceAdjacency();
        const unsigned removed = mesh.removeNonManifoldVertices();
        total += int(removed);
        if (removed == 0)
            break;
    }
    // The working copy holds everything needed by now, so clearing out does no harm when it is the
    // same mesh as in.
    storeRepairMesh(&mesh, out);
    return total;
}

} // namespace VYR::MESH::POSTPROCESSING

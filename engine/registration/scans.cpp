/*
 * Places rigid meshes in a scene, samples their vertices and answers closest-vertex queries on
 * them. A scan's local box comes from its mesh, is carried through its matrix into world space,
 * and is merged there into the scene's box. The search tree and the border flags are built on
 * first need and then kept, so neither follows later edits of the mesh. The scene owns its
 * name-sorted handles and the global registration, but not the scans behind the handles.
 */
#include "engine/registration/scans.h"

#include "engine/registration/globalReg.h"
#include "engine/registration/kdIndTree.h"
#include "engine/system/naturalOrder.h"
#include "platform/crt/rand.h"
#include "platform/time/clock.h"

#include <algorithm>

void ScanBounds::add(const regPoint& p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[a] > maxCorner[a])
            maxCorner[a] = p[a];
        if (p[a] < minCorner[a])
            minCorner[a] = p[a];
    }
    // The centre is cached, so code that writes the corners directly must clear this flag as well.
    centerValid = 0;
}

const regPoint& ScanBounds::getCenter()
{
    if (!centerValid) {
        center = (minCorner + maxCorner) * 0.5f;
        centerValid = 1;
    }
    return center;
}

ScanBounds TbObj::worldBounds() const
{
    ScanBounds out;
    const regPoint& lo = localBounds.minCorner;
    const regPoint& hi = localBounds.maxCorner;
    const float* m = xform.m;
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the corner: k = 5 takes hi.x, lo.y, hi.z. All eight are needed
        // because a rotation can make any of them extreme; the result encloses the mesh but may be
        // looser than a box fitted to its turned vertices.
        const regPoint p(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        out.add({p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]});
    }
    return out;
}

void RigidScan::randomSubset(std::vector<regPoint>&, std::vector<regPoint>&, unsigned) { }

// The base scan has no geometry, so it never matches and leaves the outputs untouched.
bool RigidScan::findClosestPoint(const regPoint&, const regPoint&, regPoint&, regPoint&, float, bool, int*)
{
    return false;
}

int64_t clockSeconds() { return plat::time::clock().realtimeNs() / 1000000000; }

// The seed changes once a second, so reseeding twice within one second restarts the same sequence.
void seedRandomFromClock() { plat::crt::srand(uint32_t(clockSeconds())); }

double randomUnit() { return plat::crt::rand() / 32767.0; }

// The scan owns both pointers; copying is deleted in the class so that two scans cannot free the
// same mesh.
GenericScan::~GenericScan()
{
    delete mesh;
    delete kdTree;
}

unsigned GenericScan::pointCount() const { return mesh ? unsigned(mesh->vertices.size()) : 0u; }

void GenericScan::randomSubset(std::vector<regPoint>& points, std::vector<regPoint>& normals, unsigned n)
{
    const unsigned total = pointCount();
    n = std::min(n, total);
    seedRandomFromClock();
    points.clear();
    normals.clear();
    points.reserve(n);
    normals.reserve(n);
    unsigned needed = n;
    for (unsigned i = 0; i < total && needed > 0; ++i) {
        const unsigned remaining = total - i;
        // Selection sampling in one pass: with 10 vertices and n = 3, the first is kept with a
        // chance of about 3/10, and the next with 2/9 if it was, 3/9 if not. Once needed equals
        // remaining the test always holds, even for a draw of exactly 1, so exactly n points come
        // out, in vertex order.
        if (randomUnit() * double(remaining) <= double(needed)) {
            points.push_back(mesh->vertices[i]);
            normals.push_back(mesh->normals[i]);
            --needed;
        }
    }
}

void GenericScan::updateBounds()
{
    localBounds.reset();
    if (mesh && !mesh->vertices.empty()) {
        // The box is taken from mesh->bounds, not from the vertices, so that must be filled in
        // before this call.
        localBounds.add(mesh->bounds.minCorner);
        localBounds.add(mesh->bounds.maxCorner);
        rotationCenter = localBounds.getCenter();
    } else {
        rotationCenter = regPoint(0.0f, 0.0f, 0.0f);
    }
}

void GenericScan::buildKdTree()
{
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    if (!kdTree && mesh)
        kdTree = ::buildKdTree(mesh->vertices.data(), mesh->normals.data(), int(mesh->vertices.size()));
}

bool GenericScan::findClosestPoint(const regPoint& query, const regPoint& queryNormal, regPoint& point,
    regPoint& normal, float maxDistance, bool allowBorder, int* hint)
{
    buildKdTree();
    if (!kdTree)
        return false;
    int best = -1;
    float distance = maxDistance;
    regPoint found[2];
    // best is a vertex index, used below to look up the border flag. point and normal are written
    // only on success.
    if (!kdTree->findNearest(
            mesh->vertices.data(), mesh->normals.data(), query, queryNormal, best, distance, hint, found)
        || best < 0)
        return false;
    if (!allowBorder) {
        ensureBorderFlags(*mesh);
        // A border hit ends the query without trying the next nearest vertex, so a sample hanging
        // over an open edge gets no match instead of one on the rim.
        if (mesh->borderFlags[std::size_t(best)])
            return false;
    }
    point = found[0];
    normal = found[1];
    return true;
}

void GenericScan::prefetchClosestPoint(int hint, bool deep) const
{
    // This does not build the tree, so it does nothing until a lookup has done so.
    if (kdTree)
        kdTree->prefetch(hint, deep);
}

void computeBorderFlags(Mesh& mesh)
{
    const std::size_t nv = mesh.vertices.size();
    const std::vector<unsigned>& t = mesh.triangleIndices;
    // Indices left over after the last whole triangle are ignored.
    const std::size_t nc = t.size() - t.size() % 3;
    // Corners of every vertex, in increasing corner order.
    std::vector<unsigned> start(nv + 1, 0);
    // Counting one slot ahead lets the running sum turn counts into ranges: vertex v owns
    // corners[start[v]] up to start[v + 1]. Triangles (0,1,2) and (0,2,3) give start = 0, 2, 3, 5,
    // 6 and corners = 0, 3, 1, 2, 4, 5.
    for (std::size_t c = 0; c < nc; ++c)
        if (t[c] < nv)
            ++start[t[c] + 1];
    for (std::size_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<unsigned> corners(start[nv]);
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (std::size_t c = 0; c < nc; ++c)
        if (t[c] < nv)
            corners[fill[t[c]]++] = unsigned(c);
    auto prev = [&](unsigned c) { return t[c % 3 != 0 ? c - 1 : c + 2]; };
    auto next = [&](unsigned c) { return t[c % 3 == 2 ? c - 2 : c + 1]; };
    mesh.borderFlags.assign(nv, 0);
    for (std::size_t v = 0; v < nv; ++v) {
        unsigned* list = corners.data() + start[v];
        const unsigned n = start[v + 1] - start[v];
        // A vertex with no triangle or just one cannot be surrounded, so it counts as border.
        if (n <= 1) {
            mesh.borderFlags[v] = 1;
            continue;
        }
        // Chains the triangles around v so that each one's prev vertex is the following one's next
        // vertex. If no successor is found, list[i + 1] stays in place and the test below finds
        // the gap.
        for (unsigned i = 0; i + 2 < n; ++i) {
            const unsigned a = prev(list[i]);
            for (unsigned j = i + 2; j < n; ++j)
                if (next(list[j]) == a) {
                    std::swap(list[j], list[i + 1]);
                    break;
                }
        }
        // The fan must also close from last to first. In the two-triangle example, vertex 0 links
        // through vertex 2, but the ends are 3 and 1, so it is border. Separate fans meeting at
        // one vertex, or neighbours of opposite winding, break the chain too.
        bool border = prev(list[n - 1]) != next(list[0]);
        for (unsigned i = 0; i + 1 < n && !border; ++i)
            border = prev(list[i]) != next(list[i + 1]);
        mesh.borderFlags[v] = border ? 1 : 0;
    }
}

void ensureBorderFlags(Mesh& mesh)
{
    // Empty means not yet computed; clear the flags after changing triangles to have them rebuilt.
    if (mesh.borderFlags.empty())
        computeBorderFlags(mesh);
}

void releaseScanData(GenericScan& scan)
{
    if (scan.mesh) {
        Mesh& m = *scan.mesh;
        m.colors.clear();
        m.vertices.clear();
        m.normals.clear();
        m.borderFlags.clear();
        m.triangleIndices.clear();
        m.faceCount = 0;
        m.bounds.reset();
        m.center = regPoint(0, 0, 0);
        m.radius = 0.0f;
    }
    delete scan.mesh;
    scan.mesh = nullptr;
    // The tree must go together with the mesh: findClosestPoint checks only the tree before it
    // reads the mesh.
    delete scan.kdTree;
    scan.kdTree = nullptr;
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<regPoint>().swap(scan.icpPoints);
    std::vector<regPoint>().swap(scan.icpNormals);
    std::vector<unsigned>().swap(scan.icpVisitOrder);
    std::vector<int>().swap(scan.icpHints);
    scan.icpHintTarget = nullptr;
}

bool lessByName(const DisplayableRealMesh* a, const DisplayableRealMesh* b)
{
    return VYR::SYSTEM::compareNatural(a->getName().c_str(), b->getName().c_str()) < 0;
}

world::world() : globalReg(new GlobalReg) { }

world::~world()
{
    delete globalReg;
    // Only the handles are deleted; the scans they point to remain their creator's to free.
    for (auto it = meshes.rbegin(); it != meshes.rend(); ++it)
        delete *it;
    meshes.clear();
}

void world::addDisplayableMesh(const char* name, RigidScan* scan)
{
    if (meshes.empty())
        bounds.reset();
    auto* entry = new DisplayableRealMesh(scan, name);
    // Before the first entry whose name does not sort strictly before the
    // new one, found by halving.
    std::size_t lo = 0, hi = meshes.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Equal names move hi down, so a new entry lands ahead of its namesakes: adding c to a, c,
        // c, e inserts at 1. The halving relies on the list being sorted, so renaming a listed
        // entry can break later insertions.
        if (lessByName(meshes[mid], entry))
            lo = mid + 1;
        else
            hi = mid;
    }
    meshes.insert(meshes.begin() + std::ptrdiff_t(lo), entry);
    recomputeBounds();
}

void world::recomputeBounds()
{
    // add() can only grow a box, so it is rebuilt from nothing; call this after changing a scan's
    // xform, or the old extent remains.
    bounds.reset();
    for (const DisplayableRealMesh* d : meshes) {
        const ScanBounds b = d->getScan()->worldBounds();
        bounds.add(b.minCorner);
        bounds.add(b.maxCorner);
    }
}

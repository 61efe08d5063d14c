/*
 * Closes the open borders of a triangle mesh. Directed edges without a reversed partner are
 * chained into loops, each loop is triangulated by cutting ears, and unless only triangles are
 * wanted the patch is then improved by swapping edges, splitting long ones and smoothing the new
 * vertices. Patch data shares one id space with the mesh: ids below the mesh's vertex count are
 * mesh vertices, higher ones index the patch list. Face links are indices into the current hole's
 * face list, with -1 at the rim. Neighbours must be collected before the loops are chained,
 * because findHoles empties the edge set.
 */
#include "engine/postprocessing/holeFilling.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/meshEditGuard.h"
#include "engine/system/console.h"
#include "platform/crt/format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace VYR::MESH::POSTPROCESSING {

namespace {

using point = MATH::point3<float>;

// v scaled to unit length, given that length; (1, 0, 0) for a zero or
// unbounded vector.
point unitOrX(const point& v, float len)
{
    // Written as a negated comparison so that a NaN length is caught as well.
    if (!(len > 0.0f) || !std::isfinite(len))
        return {1.0f, 0.0f, 0.0f};
    return v * (1.0f / len);
}

point unitOrX(const point& v) { return unitOrX(v, v.length()); }

bool finite(const point& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Position and normal of a vertex id: mesh vertices first, then the patch.
struct idLookup {
    const processingMesh& mesh;
    const std::vector<patchVertex>& patch;
    int nv;

    idLookup(const processingMesh& m, const std::vector<patchVertex>& p) : mesh(m), patch(p), nv(int(m.vertices.size()))
    {
    }
    // The reference points into one of the two vectors, so one taken from the patch must not be
    // used after a vertex is appended to it.
    const point& pos(int id) const { return id < nv ? mesh.vertices[id] : patch[std::size_t(id - nv)].position; }
    const point& nor(int id) const { return id < nv ? mesh.normals[id] : patch[std::size_t(id - nv)].normal; }
};

bool holdsNeighbour(const boundaryNeighbourMap& map, int v, int u)
{
    // Uses find, since indexing the map would add an empty set for each vertex asked about.
    const auto it = map.find(v);
    return it != map.end() && it->second.count(u) != 0;
}

void reportBrokenChain(int vertex)
{
    SYSTEM::consoleErrorText(plat::crt::format("\nCouldn't find an edge out of vert %d\n", vertex));
}

// The smallest edge of the set leaving v.
boundaryEdgeSet::iterator edgeOutOf(boundaryEdgeSet& edges, int v)
{
    // No second vertex is smaller than the lowest int, so this lands on the first edge that starts
    // at v or on a later vertex: with 3-7 and 3-9 in the set, v = 3 gives 3-7.
    auto it = edges.lower_bound({v, std::numeric_limits<int>::min()});
    if (it != edges.end() && it->first == v)
        return it;
    return edges.end();
}

} // namespace

// --- detection ---------------------------------------------------------------------------------

std::unique_ptr<boundaryEdgeSet> findBoundaryEdges(const processingMesh& mesh)
{
    SYSTEM::consoleText("Finding boundary edges... ");
    // Adding a directed edge cancels its reverse when that is present and
    // is kept otherwise, in face order. Each undirected edge therefore
    // holds at most one direction at a time, and its fate depends only on
    // its own uses in face order: fold those per edge, with the uses
    // bucketed by their smaller vertex (a stable counting sort).
    const std::size_t nv = mesh.vertices.size();
    // Counts go one place to the right so that the running sum turns them into bucket starts. One
    // face 0, 1, 2 among three vertices has two edges in bucket 0 and one in bucket 1: 0, 2, 1, 0
    // becomes 0, 2, 3, 3. Face corners must be valid vertex indices.
    std::vector<unsigned> start(nv + 1, 0);
    for (const auto& f : mesh.faces)
        for (int j = 0; j < 3; ++j)
            ++start[std::size_t(std::min(f[j], f[(j + 1) % 3])) + 1];
    for (std::size_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    struct use {
        int hi;
        bool forward; // from the smaller vertex to the larger
    };
    std::vector<use> uses(start[nv]);
    // Write cursors, one per bucket. start itself has to stay intact, because it delimits the
    // buckets when they are read back.
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (const auto& f : mesh.faces)
        for (int j = 0; j < 3; ++j) {
            const int a = f[j], b = f[(j + 1) % 3];
            uses[fill[std::size_t(std::min(a, b))]++] = {std::max(a, b), a <= b};
        }
    auto edges = std::make_unique<boundaryEdgeSet>();
    // Per bucket: the larger vertex of each edge met and its state (0 none,
    // 1 forward, 2 backward).
    std::vector<std::pair<int, int>> state;
    for (std::size_t lo = 0; lo < nv; ++lo) {
        state.clear();
        for (unsigned k = start[lo]; k < start[lo + 1]; ++k) {
            const use& u = uses[k];
            auto it = std::find_if(state.begin(), state.end(), [&](const auto& e) { return e.first == u.hi; });
            if (it == state.end()) {
                state.push_back({u.hi, 0});
                it = state.end() - 1;
            }
            // The opposite state is 3 - d. Uses forward, forward, backward give states 1, 1, 0: a
            // repeated direction is held once, and a single reverse cancels it. An edge from a
            // vertex to itself is its own reverse, so each use toggles it.
            const int d = u.forward ? 1 : 2;
            if (u.hi == int(lo))
                it->second = it->second != 0 ? 0 : 1;
            else
                it->second = it->second == 3 - d ? 0 : d;
        }
        // The surviving edge keeps the direction in which its face runs through it. findHoles
        // follows these directions, and the patch triangles are wound against them.
        for (const auto& e : state) {
            if (e.second == 1)
                edges->insert({int(lo), e.first});
            else if (e.second == 2)
                edges->insert({e.first, int(lo)});
        }
    }
    SYSTEM::consoleText("Done.\n");
    return edges;
}

void collectBoundaryNeighbours(
    const processingMesh& mesh, const boundaryEdgeSet& edges, boundaryNeighbourMap& neighbours)
{
    std::vector<bool> onBoundary(mesh.vertices.size(), false);
    for (const auto& e : edges) {
        onBoundary[e.first] = true;
        onBoundary[e.second] = true;
    }
    for (const auto& f : mesh.faces)
        for (int j = 0; j < 3; ++j)
            if (onBoundary[f[j]]) {
                // Takes in every vertex that shares a face with the boundary vertex, not just its
                // neighbours along the border, so that a patch edge that would double an existing
                // mesh edge can be recognised.
                auto& set = neighbours[f[j]];
                set.insert(f[(j + 1) % 3]);
                set.insert(f[(j + 2) % 3]);
            }
}

// Walks from the smallest remaining edge until the chain returns to its start, consuming edges as
// it goes. A chain that runs out of edges is reported and kept as far as it got. When the walk
// meets one of its own vertices again, the inner loop is cut out and its edges are saved for a
// later pass.
std::unique_ptr<holeList> findHoles(boundaryEdgeSet& edges)
{
    SYSTEM::consoleText("Finding holes... ");
    auto holes = std::make_unique<holeList>();
    boundaryEdgeSet setAside;
    // Position of each vertex's first occurrence in the current hole.
    std::unordered_map<int, std::size_t> where;
    // Ends because each pass removes its first edge for good: the start vertex closes the loop
    // before the repeat test, so a repeat is found at position 1 or later and that edge is not
    // among those set aside.
    while (!edges.empty()) {
        const auto first = *edges.begin();
        edges.erase(edges.begin());
        const int s = first.first;
        holes->push_back({s, first.second});
        std::vector<int>& hole = holes->back();
        where.clear();
        where.emplace(s, 0);
        where.emplace(first.second, 1);
        int c = first.second;
        for (;;) {
            auto out = edgeOutOf(edges, c);
            if (out == edges.end()) {
                reportBrokenChain(c);
                break;
            }
            const int n = out->second;
            edges.erase(out);
            if (n == s)
                break;
            const auto seen = where.find(n);
            if (seen != where.end()) {
                // Example: the walk 1, 2, 3, 4 comes back to 2, so q = 1. If another edge leaves
                // 2, say to 5, the edges 2-3, 3-4 and 4-2 are set aside and the walk goes on as 1,
                // 2, 5.
                const std::size_t q = seen->second;
                auto next = edgeOutOf(edges, n);
                if (next == edges.end()) {
                    reportBrokenChain(n);
                    break;
                }
                for (std::size_t i = q; i + 1 < hole.size(); ++i)
                    setAside.insert({hole[i], hole[i + 1]});
                setAside.insert({hole.back(), n});
                // The map holds first occurrences. A vertex can stand in the hole twice, so its
                // entry is dropped only when it refers to the position being cut off.
                for (std::size_t i = q + 1; i < hole.size(); ++i) {
                    const auto w = where.find(hole[i]);
                    if (w != where.end() && w->second == i)
                        where.erase(w);
                }
                hole.resize(q + 1);
                const int m = next->second;
                edges.erase(next);
                where.emplace(m, hole.size());
                hole.push_back(m);
                c = m;
                continue;
            }
            where.emplace(n, hole.size());
            hole.push_back(n);
            c = n;
        }
        // Returned after the walk has ended; if they went back earlier, the same walk could run
        // into the inner loop again.
        edges.insert(setAside.begin(), setAside.end());
        setAside.clear();
    }
    SYSTEM::consoleText("Done.\n");
    return holes;
}

void getHoleSizes(meshInterface* mesh, std::vector<unsigned int>& sizes)
{
    processingMesh pm;
    {
        // Guarded only while the mesh is copied; the search below works on the private copy.
        const meshEditGuard guard(mesh);
        pm.loadFromMeshInterface(mesh);
    }
    auto edges = findBoundaryEdges(pm);
    auto holes = findHoles(*edges);
    sizes.clear();
    sizes.reserve(holes->size());
    for (const auto& h : *holes)
        sizes.push_back(unsigned(h.size()));
    std::sort(sizes.begin(), sizes.end());
}

// --- triangulation ------------------------------------------------------------------------------------

float holeTriangleScore(
    int a, int b, int c, const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch, bool earMode)
{
    // Higher is better. The sum rewards agreement with the corner normals and charges for length
    // and shape; -1000 marks triangles to be used last.
    if (a == b || b == c || a == c)
        return -1000.0f;
    const idLookup id(mesh, patch);
    const point& pa = id.pos(a);
    const point& pb = id.pos(b);
    const point& pc = id.pos(c);
    point e0 = pa - pb, e1 = pb - pc, e2 = pc - pa;
    // This is the normal of the triangle wound c, b, a, which is the order in which
    // triangulateHole emits its corners a, b, c.
    const point n = unitOrX(e1.cross(e0));
    const float dA = n.dot(id.nor(a)), dB = n.dot(id.nor(b)), dC = n.dot(id.nor(c));
    // Besides rejecting triangles turned against a corner normal, this keeps the divisors d + 1
    // below from reaching zero.
    if (dA < -0.999f || dB < -0.999f || dC < -0.999f)
        return -1000.0f;
    const float lA = e0.length(), lB = e1.length(), lC = e2.length();
    const float lmax = std::max(lA, std::max(lB, lC));
    e0 = unitOrX(e0, lA);
    e1 = unitOrX(e1, lB);
    e2 = unitOrX(e2, lC);
    // Each term is 0.5 when the normals agree, 0 at a right angle and -1 at d = -0.5, so s is at
    // most about 1.5 and drops steeply for folded triangles.
    const float s = dA / (dA + 1.0f) + dB / (dB + 1.0f) + dC / (dC + 1.0f);
    const float t = lmax / unit + 1.0f;
    float x;
    if (earMode) {
        // e0 and e1 run on through b, so their product is minus the cosine of the angle there: x
        // is near 1 for a sharp tip, 2 for a right angle and 3 for a straight line. Sharp tips are
        // therefore cut first.
        x = e0.dot(e1) + 2.0f;
    } else {
        // Each term is one minus the cosine of a corner angle. An equilateral triangle gives 3 x
        // 0.25 = 0.75, the least possible; one flattened to a straight angle gives 4.
        const float c0 = e0.dot(e1) + 1.0f, c1 = e1.dot(e2) + 1.0f, c2 = e0.dot(e2) + 1.0f;
        x = c0 * c0 + c1 * c1 + c2 * c2;
    }
    // The charge grows with t and the reward only with its root, so long triangles lose. With s =
    // 1.5 and x = 2, a longest edge of one unit (t = 2) scores about -1.9 and one of two units (t
    // = 3) about -3.4.
    return s * std::sqrt(t) - x * t;
}

namespace {

// The three members are positions in the hole, not vertex ids, because a vertex may occur in a
// hole twice. i1 is the tip to be cut off between i0 and i2.
struct candidate {
    int i0, i1, i2;
    float score;
};

bool lowerScore(const candidate& a, const candidate& b) { return a.score < b.score; }

} // namespace

// Cuts the best-scored tip until two positions remain, which gives n - 2 triangles for a hole of
// n. The open outline is a ring linked through next and prev. Heap entries are not updated when
// the outline changes; outdated ones are recognised as they are popped.
void triangulateHole(const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch,
    const boundaryNeighbourMap& neighbours, const std::vector<int>& hole, std::vector<patchFace>& faces)
{
    const int n = int(hole.size());
    if (n == 0)
        return;
    std::vector<candidate> heap;
    // Enough for all pushes: n at the start and two after each of the n - 3 cuts that do not end
    // the loop, 3n - 6 in total.
    heap.reserve(std::size_t(n) * 3);
    std::vector<bool> removed(static_cast<std::size_t>(n), false);
    std::vector<int> next(static_cast<std::size_t>(n)), prev(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    for (int i = 0; i < n; ++i) {
        const int i1 = (i + 1) % n, i2 = (i + 2) % n;
        float score = holeTriangleScore(hole[i], hole[i1], hole[i2], mesh, unit, patch, true);
        // The closing edge already exists in the mesh. The candidate is ranked low but stays
        // usable: in a closed hole of three vertices this holds for all three tips, and the hole
        // still needs its triangle.
        if (holdsNeighbour(neighbours, hole[i], hole[i2]))
            score = -1000.0f;
        heap.push_back({i, i1, i2, score});
        std::push_heap(heap.begin(), heap.end(), lowerScore);
    }
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), lowerScore);
        const candidate best = heap.back();
        heap.pop_back();
        // Testing the two ends is enough. A tip gets new neighbours only when one of the old ones
        // is cut, so an outdated candidate has a removed end.
        if (removed[best.i0] || removed[best.i2])
            continue;
        removed[best.i1] = true;
        // Unlink the tip.
        next[prev[best.i1]] = next[best.i1];
        prev[next[best.i1]] = prev[best.i1];
        // Corners go in reverse hole order: the hole follows the direction of the existing faces,
        // and the face on the other side of an edge has to run through it the opposite way.
        faces.push_back({{hole[best.i2], hole[best.i1], hole[best.i0]}, {-1, -1, -1}});
        const int i0 = best.i0, i2 = best.i2;
        const int i3 = next[i2];
        // i0 and i2 are the only positions left, so the hole is closed.
        if (i3 == i0)
            break;
        const int ip = prev[i0];
        // The cut gave i2 and i0 new neighbours, so both are scored again as tips. An existing
        // closing edge gets -2000 here, below the fixed -1000 of a rejected triangle.
        float s1 = holdsNeighbour(neighbours, hole[i0], hole[i3])
            ? -2000.0f
            : holeTriangleScore(hole[i0], hole[i2], hole[i3], mesh, unit, patch, true);
        heap.push_back({i0, i2, i3, s1});
        std::push_heap(heap.begin(), heap.end(), lowerScore);
        float s2 = holdsNeighbour(neighbours, hole[ip], hole[i2])
            ? -2000.0f
            : holeTriangleScore(hole[ip], hole[i0], hole[i2], mesh, unit, patch, true);
        heap.push_back({ip, i0, i2, s2});
        std::push_heap(heap.begin(), heap.end(), lowerScore);
    }
}

// Slot j of a face names the face across the edge from corner j to corner j + 1. For F = (5, 6, 7)
// and G = (6, 5, 9), G holds 6-5, so F's slot 0 becomes G. Slots without a match are not written,
// so they must come in as -1, which then marks the rim.
void linkPatchFaces(std::vector<patchFace>& faces)
{
    // Faces holding each directed edge, in increasing order; a face's scan
    // only meets faces that hold one of its three edges reversed, so the
    // scan walks those in increasing order with the same rules.
    std::map<std::pair<int, int>, std::vector<int>> holders;
    const int k = int(faces.size());
    for (int g = 0; g < k; ++g)
        for (int j = 0; j < 3; ++j)
            holders[{faces[g].v[j], faces[g].v[(j + 1) % 3]}].push_back(g);
    auto holds = [&](int g, int a, int b) {
        const patchFace& G = faces[g];
        for (int j = 0; j < 3; ++j)
            if (G.v[j] == a && G.v[(j + 1) % 3] == b)
                return true;
        return false;
    };
    std::vector<int> candidates;
    for (int f = 0; f < k; ++f) {
        patchFace& F = faces[f];
        candidates.clear();
        const std::pair<int, int> reversed[3] = {{F.v[1], F.v[0]}, {F.v[2], F.v[1]}, {F.v[0], F.v[2]}};
        for (const auto& e : reversed) {
            const auto it = holders.find(e);
            if (it != holders.end())
                candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        }
        // A face that holds two of the reversed edges is listed twice; sorting and removing
        // repeats lets it be handled once, in index order.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        int written = 0;
        for (int g : candidates) {
            if (g == f)
                continue;
            // A face fills at most one slot, the first that matches, and a later face overwrites
            // an earlier one in the same slot.
            if (holds(g, F.v[1], F.v[0]))
                F.n[0] = g;
            else if (holds(g, F.v[2], F.v[1]))
                F.n[1] = g;
            else if (holds(g, F.v[0], F.v[2]))
                F.n[2] = g;
            else
                continue;
            if (++written == 3)
                break;
        }
    }
}

// The two triangles (a, b, c) and (a, c, d) share the edge a-c; the question is whether (a, b, d)
// and (b, c, d), sharing b-d, would be better. Large differences in folding decide first, and the
// triangle scores settle the rest.
bool shouldSwapPatchEdge(
    const std::vector<patchVertex>& patch, const processingMesh& mesh, float unit, int a, int b, int c, int d)
{
    if (b == d)
        return false;
    if (a == c)
        return true;
    const idLookup id(mesh, patch);
    auto normal = [&](int x, int y, int z) { return unitOrX((id.pos(y) - id.pos(x)).cross(id.pos(z) - id.pos(x))); };
    const point n1 = normal(a, b, c), n2 = normal(a, c, d), n3 = normal(a, b, d), n4 = normal(b, c, d);
    auto bend = [](float e) {
        // The result equals 1 / (e + 1): 0.5 for coplanar triangles, 1 for a right-angled fold,
        // and 1000 at the clamp, which also takes in NaN.
        if (std::isnan(e) || e < -0.999f)
            e = -0.999f;
        return 1.0f - e / (e + 1.0f);
    };
    // g is the fold across the present edge, h the one after a swap. With a flat pair, g = 0.5, a
    // swap is refused once h exceeds 0.75, that is when the new normals' product falls below 1/3.
    const float g = bend(n1.dot(n2));
    const float h = bend(n3.dot(n4));
    if (1.5f * g < h)
        return false;
    if (h < 0.5f * g)
        return true;
    // Corners are passed in reverse because the score measures the normal of the reversed
    // triangle. The strict comparison leaves the edge alone on a tie.
    return holeTriangleScore(c, b, a, mesh, unit, patch, false) + holeTriangleScore(d, c, a, mesh, unit, patch, false)
        < holeTriangleScore(d, b, a, mesh, unit, patch, false) + holeTriangleScore(d, c, b, mesh, unit, patch, false);
}

namespace {

int cornerOf(const patchFace& f, int v)
{
    for (int j = 0; j < 3; ++j)
        if (f.v[j] == v)
            return j;
    return -1;
}

// In face g (when not -1), the slot across edge (x, y) that named `from`
// now names `to`.
void relink(std::vector<patchFace>& faces, int g, int from, int to, int x, int y)
{
    if (g < 0)
        return;
    patchFace& G = faces[std::size_t(g)];
    // The edge is compared as well as the face index, since two faces may share two edges and then
    // name each other in two slots.
    for (int j = 0; j < 3; ++j)
        if (G.n[j] == from && G.v[j] == x && G.v[(j + 1) % 3] == y) {
            G.n[j] = to;
            return;
        }
    for (int j = 0; j < 3; ++j)
        if (G.n[j] == from) {
            G.n[j] = to;
            return;
        }
}

} // namespace

// Makes two random trials per face, each testing the three edges of the drawn face. A swap
// rewrites the corners and links of two faces in place, so the face count and the other faces'
// indices stay the same. Links must be set by linkPatchFaces beforehand.
void relaxPatchEdges(const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch,
    const boundaryNeighbourMap& neighbours, std::vector<patchFace>& faces)
{
    const std::size_t k = faces.size();
    if (k == 0)
        return;
    const int nv = int(mesh.vertices.size());
    // Only membership is asked of the edge set: a hash set of packed pairs.
    auto key = [](int a, int b) { return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b); };
    std::unordered_set<std::uint64_t> edges;
    edges.reserve(k * 8);
    std::set<int> rim;
    for (const patchFace& f : faces) {
        const int a = f.v[0], b = f.v[1], c = f.v[2];
        for (const auto& e : {key(a, b), key(a, c), key(b, c), key(b, a), key(c, a), key(c, b)})
            edges.insert(e);
        for (int v : f.v)
            if (v < nv)
                rim.insert(v);
    }
    // Mesh edges at the rim count as taken too; otherwise a swap could create a second edge
    // between two vertices the mesh already joins.
    for (int w : rim) {
        const auto it = neighbours.find(w);
        if (it == neighbours.end())
            continue;
        for (int u : it->second) {
            edges.insert(key(w, u));
            edges.insert(key(u, w));
        }
    }
    for (std::size_t trial = 0; trial < 2 * k; ++trial) {
        const std::uint32_t s = nextRelaxationState();
        const float u = float(double(s) / 4294967296.0);
        // Rounding to float can make u exactly 1: s = 4294967295 does, and f would then be k, one
        // past the end.
        std::size_t f = std::size_t(u * float(k));
        if (f >= k)
            f = k - 1;
        for (int j = 0; j < 3; ++j) {
            const int m = faces[f].n[j];
            if (m == -1)
                continue;
            const int a = faces[f].v[j], c = faces[f].v[(j + 1) % 3], d = faces[f].v[(j + 2) % 3];
            const int pa = cornerOf(faces[std::size_t(m)], a);
            if (pa < 0)
                continue;
            // The neighbour runs through the shared edge as c-a, so the corner after a is its
            // third one, w.
            const int w = faces[std::size_t(m)].v[(pa + 1) % 3];
            if (!shouldSwapPatchEdge(patch, mesh, unit, a, w, c, d) || edges.count(key(d, w)))
                continue;
            edges.erase(key(a, c));
            edges.erase(key(c, a));
            edges.insert(key(d, w));
            edges.insert(key(w, d));
            patchFace& F = faces[f];
            patchFace& M = faces[std::size_t(m)];
            // Both outer links are read before any slot is overwritten. The other two outer edges,
            // d-a of f and w-c of m, stay with their faces and need no change.
            const int x1 = F.n[(j + 1) % 3]; // across c-d from f
            const int y1 = M.n[pa];          // across a-w from m
            // f = (a, w, d), m = (c, d, w).
            F.v[(j + 1) % 3] = w;
            M.v[pa] = d;
            F.n[j] = y1;
            F.n[(j + 1) % 3] = m;
            M.n[pa] = int(f);
            M.n[(pa + 2) % 3] = x1;
            // a-w moved from m to f and c-d from f to m, so the faces beyond them must name their
            // new neighbour. They run through these edges in the opposite direction, hence w, a
            // and d, c.
            relink(faces, y1, m, int(f), w, a);
            relink(faces, x1, int(f), m, d, c);
        }
    }
}

// --- filling ----------------------------------------------------------------------------------------------

void refinePatch(
    std::vector<patchFace>& faces, const processingMesh& mesh, float length, std::vector<patchVertex>& patch)
{
    // Only faces present at the start are visited, so triangles added by a split wait for the next
    // call. Each visited face causes at most one split.
    const std::size_t count = faces.size();
    const int nv = int(mesh.vertices.size());
    for (std::size_t f = 0; f < count; ++f) {
        const idLookup id(mesh, patch);
        // A copy, because the appends below may move the face list. The positions referred to next
        // are likewise last used before the new vertex is appended.
        const patchFace F = faces[f];
        const point& p0 = id.pos(F.v[0]);
        const point& p1 = id.pos(F.v[1]);
        const point& p2 = id.pos(F.v[2]);
        const float l[3] = {(p1 - p0).length(), (p2 - p1).length(), (p0 - p2).length()};
        const float lmax = std::max(l[0], std::max(l[1], l[2]));
        if (length > lmax)
            continue;
        int j = -1;
        // Only an edge with a patch face on its other side may be split. Splitting a rim edge
        // would put a vertex in the middle of an edge that the mesh face beyond still spans whole.
        for (int e = 0; e < 3; ++e)
            if (F.n[e] != -1 && l[e] == lmax) {
                j = e;
                break;
            }
        if (j < 0)
            continue;
        const int a = F.v[j], c = F.v[(j + 1) % 3], d = F.v[(j + 2) % 3];
        const int m = F.n[j];
        const int pa = cornerOf(faces[std::size_t(m)], a);
        if (pa < 0)
            continue;
        const int pw = (pa + 1) % 3, pc = (pa + 2) % 3;
        const int w = faces[std::size_t(m)].v[pw];
        const point& pA = id.pos(a);
        const point& pC = id.pos(c);
        // The cross products are left unscaled, so the larger triangle has more weight in the new
        // vertex's normal.
        const point areaF = (pC - pA).cross(id.pos(d) - pA);
        const point areaM = (id.pos(w) - pA).cross(pC - pA);
        patchVertex nvx{(pA + pC) * 0.5f, unitOrX(areaF + areaM)};
        // Taken before the append: with 100 mesh vertices and 4 patch vertices the new id is 104,
        // which idLookup maps to patch entry 4.
        const int k = nv + int(patch.size());
        patch.push_back(nvx);
        const int f1 = int(faces.size()), f2 = f1 + 1;
        const int x1 = F.n[(j + 1) % 3];
        const int y2 = faces[std::size_t(m)].n[pw];
        // The pair becomes four faces around k: f = (a, k, d), f1 = (k, c, d), m = (a, w, k) and
        // f2 = (k, w, c). f and m keep their indices, so the faces beyond d-a and a-w need no new
        // link.
        faces.push_back({{k, c, d}, {f2, x1, int(f)}});
        faces.push_back({{k, w, c}, {m, y2, f1}});
        patchFace& nf = faces[f];
        nf.v[(j + 1) % 3] = k;
        nf.n[j] = m;
        nf.n[(j + 1) % 3] = f1;
        patchFace& nm = faces[std::size_t(m)];
        nm.v[pc] = k;
        nm.n[pw] = f2;
        nm.n[pc] = int(f);
        relink(faces, x1, int(f), f1, d, c);
        relink(faces, y2, m, f2, c, w);
    }
}

// Smooths the patch vertices from index first on; mesh vertices and those of earlier holes stay
// fixed. Each sweep adds a pull towards the neighbours and a push that flattens the fold across
// the opposite edge, and moves the vertices once all sums are complete.
void fairPatch(std::size_t first, const processingMesh& mesh, float lambda, float kappa, int iterations,
    std::vector<patchVertex>& patch, const std::vector<patchFace>& faces)
{
    if (patch.size() <= first)
        return;
    const int nv = int(mesh.vertices.size());
    // The lowest id that may move: with 100 mesh vertices and first = 4 it is 104.
    const int e = nv + int(first);
    const std::size_t count = patch.size() - first;
    std::vector<point> acc(count);
    std::vector<float> weight(count);
    std::vector<point> faceNormal(faces.size());
    // Corner v and the slot of its opposite edge: v2 - slot 0, v0 - slot 1, v1 - slot 2.
    static const int opposite[3] = {1, 2, 0};
    // Where each corner's position and normal live: the patch list does
    // not grow here, so the addresses hold for every sweep.
    const idLookup id(mesh, patch);
    std::vector<std::array<const point*, 3>> corner(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int j = 0; j < 3; ++j)
            corner[i][j] = &id.pos(faces[i].v[j]);
    for (int it = 0; it < iterations; ++it) {
        std::fill(acc.begin(), acc.end(), point(0, 0, 0));
        std::fill(weight.begin(), weight.end(), 0.0f);
        // Positions only change at the end of a sweep: each face's unit
        // normal is worked out once per sweep.
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const point& p0 = *corner[i][0];
            faceNormal[i] = unitOrX((*corner[i][1] - p0).cross(*corner[i][2] - p0));
        }
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const patchFace& f = faces[i];
            if (f.v[0] < e && f.v[1] < e && f.v[2] < e)
                continue;
            const point& p0 = *corner[i][0];
            const point& p1 = *corner[i][1];
            const point& p2 = *corner[i][2];
            const point e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
            // Entry j is the sum of the vectors from corner j to the other two. Around an enclosed
            // vertex each neighbour is counted by two faces, so dividing by the face count gives
            // twice the offset to their mean; a lambda of 0.2 moves the vertex 0.4 of the way.
            const point umbrella[3] = {e0 - e2, e1 - e0, e2 - e1};
            for (int j = 0; j < 3; ++j)
                if (f.v[j] >= e) {
                    acc[std::size_t(f.v[j] - e)] += umbrella[j];
                    weight[std::size_t(f.v[j] - e)] += 1.0f;
                }
            const point& nf = faceNormal[i];
            const point edgeVector[3] = {e0, e1, e2};
            for (int j = 0; j < 3; ++j) {
                const int v = f.v[j];
                if (v < e)
                    continue;
                const int slot = opposite[j];
                const point& pv = *corner[i][j];
                const point& pa = *corner[i][slot];
                const point dir = *corner[i][(slot + 1) % 3] - pa;
                const float len2 = dir.squaredLength();
                if (!(len2 > 0.0f))
                    continue;
                // At the rim there is no patch face across the edge, so the normals of its two end
                // vertices stand in and the patch leans towards the surrounding surface.
                const point m = f.n[slot] != -1 ? faceNormal[std::size_t(f.n[slot])]
                                                : unitOrX(id.nor(f.v[slot]) + id.nor(f.v[(slot + 1) % 3]));
                const point foot = pa + dir * ((pv - pa).dot(dir) / len2);
                // The push is proportional to the corner's height over the opposite edge. Below a
                // right angle it is also scaled by the sine of the fold: kappa 2, height 1 and a
                // 30 degree fold give 1.
                float s = kappa * (foot - pv).length();
                const point nm = nf.cross(m);
                if (nf.dot(m) > 0.0f)
                    s *= nm.length();
                // The sign tells a ridge from a valley. The corner moves along its face normal at
                // a ridge and against it in a valley, which opens the fold in both cases.
                if (edgeVector[slot].dot(nm) < 0.0f)
                    s = -s;
                const point term = nf * s;
                if (finite(term))
                    acc[std::size_t(v - e)] += term;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (weight[i] == 0.0f)
                continue;
            const point moved = patch[first + i].position + acc[i] * (lambda / weight[i]);
            // The corner table points at these positions, so the next sweep reads the moved values
            // without being rebuilt.
            if (finite(moved))
                patch[first + i].position = moved;
        }
    }
}

// The factor is 1 / ln 2, so this is twice the base-2 logarithm minus 3, rounded up and limited to
// 0 to 4: two faces give 0, three give 1, five give 2, ten or more give 4.
unsigned refinementRounds(std::size_t patchFaces)
{
    if (patchFaces == 0)
        return 0;
    const float ln = float(std::log(double(patchFaces)));
    const double r = std::ceil((double(ln) + double(ln)) * 1.4426950408889634 - 3.0);
    if (r <= 0)
        return 0;
    return unsigned(std::min(4.0, r));
}

namespace {

std::mutex& fillingMutex()
{
    static std::mutex m;
    return m;
}

// A broken chain can leave a hole of two vertices, and repeats such as 5, 9, 5 span no triangle
// either.
bool fewerThanThreeDistinct(const std::vector<int>& hole)
{
    std::vector<int> v(hole);
    std::sort(v.begin(), v.end());
    return std::unique(v.begin(), v.end()) - v.begin() < 3;
}

} // namespace

void fillHoles(meshInterface* in, unsigned int maxBoundaryVertices, meshInterface* out, bool triangulateOnly)
{
    // Node locks before the filling lock, in every caller, so that two
    // workers never wait on each other.
    const meshEditGuard guard(in, out);
    std::lock_guard<std::mutex> lock(fillingMutex());
    processingMesh mesh;
    mesh.loadFromMeshInterface(in);
    boundaryNeighbourMap neighbours;
    std::unique_ptr<holeList> holes;
    {
        // The neighbour map has to be filled while the edge set is still complete, since findHoles
        // consumes it.
        auto edges = findBoundaryEdges(mesh);
        collectBoundaryNeighbours(mesh, *edges, neighbours);
        holes = findHoles(*edges);
    }
    mesh.needNormals();
    // A NaN normal would carry into the scores, and the heap's comparison gives no valid order
    // with NaN.
    for (point& n : mesh.normals)
        if (!finite(n))
            n = {1.0f, 0.0f, 0.0f};
    // The yardstick for scores and split lengths. Scores divide by it, so it has to be positive
    // and finite; the mean and then 1 take over when the median is not.
    float unit = mesh.medianEdgeLength();
    if (!(unit > 0.0f) || !std::isfinite(unit))
        unit = mesh.meanEdgeLength();
    if (!(unit > 0.0f) || !std::isfinite(unit))
        unit = 1.0f;

    std::vector<patchVertex> patch;
    std::vector<patchFace> added;
    std::vector<patchFace> faces;
    for (const auto& hole : *holes) {
        if (maxBoundaryVertices != 0 && hole.size() > maxBoundaryVertices)
            continue;
        if (fewerThanThreeDistinct(hole))
            continue;
        // All holes share one patch list, which keeps vertex ids unique across them; first marks
        // where this hole's own vertices begin.
        const std::size_t first = patch.size();
        faces.clear();
        triangulateHole(mesh, unit, patch, neighbours, hole, faces);
        if (!triangulateOnly) {
            linkPatchFaces(faces);
            relaxPatchEdges(mesh, unit, patch, neighbours, faces);
            const unsigned rounds = refinementRounds(faces.size());
            for (unsigned r = 0; r < rounds; ++r) {
                // The rounds split only edges of at least two units and smooth briefly, so the
                // patch takes its shape while still coarse. The finer 1.5 and 1 unit splits and
                // the long smoothing follow once.
                refinePatch(faces, mesh, 2.0f * unit, patch);
                relaxPatchEdges(mesh, unit, patch, neighbours, faces);
                fairPatch(first, mesh, 0.2f, 2.0f, 10, patch, faces);
            }
            refinePatch(faces, mesh, 1.5f * unit, patch);
            refinePatch(faces, mesh, unit, patch);
            relaxPatchEdges(mesh, unit, patch, neighbours, faces);
            fairPatch(first, mesh, 0.2f, 2.0f, 50, patch, faces);
        }
        // The links count within this hole's list and lose their meaning here; only the corners
        // are used from now on.
        added.insert(added.end(), faces.begin(), faces.end());
    }
    holes.reset();
    mesh.faces.reserve(mesh.faces.size() + added.size());
    for (const patchFace& f : added)
        mesh.faces.push_back({f.v[0], f.v[1], f.v[2]});
    // Appended in patch order right after the mesh's own vertices, so the ids already stored in
    // the new faces are correct as they stand.
    mesh.vertices.reserve(mesh.vertices.size() + patch.size());
    for (const patchVertex& v : patch)
        mesh.vertices.push_back(v.position);
    if (out)
        mesh.writeToMeshInterface(out);
}

} // namespace VYR::MESH::POSTPROCESSING

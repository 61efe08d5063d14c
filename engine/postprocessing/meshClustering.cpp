// Spatial clusters of the faces of several meshes: dense cells of a face
// grid grown through face-adjacent cells, clusters that touch merged into
// groups.
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/faceGrid.h"
#include "engine/postprocessing/triMesh.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>

namespace VYR::MESH::POSTPROCESSING {

namespace {

// The largest int, so it sorts above every real id in the heap. Further down it also marks a face
// record that has already been handed out.
constexpr int NO_CLUSTER = INT_MAX;
constexpr unsigned DENSE_LINKS = 10;

struct cellRecord {
    int x = 0, y = 0, z = 0;
    // Set as soon as the cell is queued, so each cell enters the heap only once.
    bool visited = false;
    // Provisional while the cell is queued: it then carries the id of the cell that reached it.
    int cluster = NO_CLUSTER;
    std::uint32_t cell = 0; // the grid cell, for its links
};

} // namespace

// Appends one entry per group to out and leaves earlier entries alone; with no meshes, out is
// unchanged. A face linked only from sparse cells ends up in no group.
void editing::cluster(const std::vector<triMesh*>& meshes, float cellSize, std::vector<std::vector<triMesh>>& out)
{
    // The negated test also catches NaN, which falls back to 1 like zero and negative sizes.
    if (!(cellSize > 0.0f))
        cellSize = 1.0f;
    if (meshes.empty())
        return;
    std::vector<std::vector<gridFace>> records(meshes.size());
    faceGrid::box bounds;
    bounds.setNull();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const unsigned nf = meshes[i]->fn();
        records[i].resize(nf);
        for (unsigned j = 0; j < nf; ++j) {
            records[i][j].face = j;
            records[i][j].mesh = int(i);
        }
        const faceGrid::box b = finiteFaceBox(meshes[i]->computedBoundingBoxRef(false), *meshes[i]);
        if (!b.isNull())
            bounds.add(b);
    }
    if (bounds.isNull())
        bounds.minimum = bounds.maximum = faceGrid::point(0, 0, 0);
    // A few far outlying faces do not stretch the cells. Fewer of them than
    // make a cell dense are kept apart, so no cell outside the grid's box
    // could have been dense.
    std::vector<faceGrid::meshFaces> faces;
    // The grid gets pointers to the record lists, so records is sized beforehand and must outlive
    // the grid's use.
    for (std::size_t i = 0; i < meshes.size(); ++i)
        faces.push_back({meshes[i], &records[i]});
    faceGrid grid;
    grid.build(bounds, faces, cellSize, DENSE_LINKS - 1);

    // Cell records, x outermost, z innermost.
    const int nx = grid.count[0], ny = grid.count[1], nz = grid.count[2];
    std::vector<cellRecord> cells(std::size_t(nx) * ny * nz);
    // With counts 2, 3 and 4, at(1, 2, 3) gives (1 * 3 + 2) * 4 + 3 = 23, the last of 24 cells.
    auto at = [&](int x, int y, int z) -> cellRecord& { return cells[(std::size_t(x) * ny + y) * nz + z]; };
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                cellRecord& r = at(x, y, z);
                r.x = x;
                r.y = y;
                r.z = z;
                r.cell = grid.cellIndex(x, y, z);
            }

    // Flood from cell (0, 0, 0): cells without a cluster first, then the
    // highest cluster ids.
    auto byCluster = [](const cellRecord* a, const cellRecord* b) { return a->cluster < b->cluster; };
    // The heap and the clusters point into cells, which must not be resized from here on.
    std::vector<cellRecord*> heap{&at(0, 0, 0)};
    std::vector<std::vector<cellRecord*>> clusters;
    std::set<std::pair<int, int>> pairs;
    int counter = -1;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), byCluster);
        cellRecord* c = heap.back();
        heap.pop_back();
        c->visited = true;
        // A sparse cell drops the id it inherited but still passes the flood on, so dense cells
        // beyond it are reached without an id. In a single row of dense, sparse, dense, the first
        // cell opens cluster 0, the middle one loses that id and the last one opens cluster 1.
        if (grid.cellLinks(c->cell) < DENSE_LINKS)
            c->cluster = NO_CLUSTER;
        else {
            // The id is also the index into clusters, so counter and the list must grow together.
            if (c->cluster == NO_CLUSTER) {
                c->cluster = ++counter;
                clusters.emplace_back();
            }
            clusters[std::size_t(c->cluster)].push_back(c);
        }
        const int step[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (const auto& s : step) {
            const int x = c->x + s[0], y = c->y + s[1], z = c->z + s[2];
            if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
                continue;
            // A visited neighbour with another id means that two clusters touch. The pair is kept
            // in one order only: once (2, 0) is stored, (0, 2) is not added.
            cellRecord& n = at(x, y, z);
            if (!n.visited) {
                n.visited = true;
                n.cluster = c->cluster;
                heap.push_back(&n);
                std::push_heap(heap.begin(), heap.end(), byCluster);
            } else if (c->cluster != NO_CLUSTER && n.cluster != NO_CLUSTER && c->cluster != n.cluster
                && !pairs.count({n.cluster, c->cluster}))
                pairs.insert({c->cluster, n.cluster});
        }
    }

    // Groups: connected components of the pair graph, then every cluster
    // that touches no other as a group of its own.
    std::vector<std::vector<int>> groups;
    std::vector<bool> paired(clusters.size(), false);
    if (!pairs.empty()) {
        // Links and byId hold node addresses, which stay valid while a deque grows at its end.
        std::deque<clusterPairNode> nodes;
        std::map<int, std::vector<clusterPairNode*>> byId;
        for (const auto& [a, b] : pairs) {
            clusterPairNode& node = nodes.emplace_back();
            node.first = a;
            node.second = b;
            // Pairs that share an id become linked: (1, 0) and (2, 1) meet at 1, so the walk below
            // collects 0, 1 and 2 into one group.
            for (int id : {a, b})
                for (clusterPairNode* earlier : byId[id])
                    if (earlier != &node) {
                        node.links.insert(earlier);
                        earlier->links.insert(&node);
                    }
            byId[a].push_back(&node);
            if (b != a)
                byId[b].push_back(&node);
        }
        for (clusterPairNode& start : nodes) {
            if (start.visited)
                continue;
            std::set<int> ids;
            std::deque<clusterPairNode*> queue{&start};
            start.visited = 1;
            while (!queue.empty()) {
                clusterPairNode* n = queue.front();
                queue.pop_front();
                ids.insert(n->first);
                ids.insert(n->second);
                for (clusterPairNode* m : n->links)
                    if (!m->visited) {
                        m->visited = 1;
                        queue.push_back(m);
                    }
            }
            groups.emplace_back(ids.begin(), ids.end());
            for (int id : ids)
                paired[std::size_t(id)] = true;
        }
    }
    for (std::size_t id = 0; id < clusters.size(); ++id)
        if (!paired[id])
            groups.push_back({int(id)});

    out.resize(out.size() + groups.size());
    const std::size_t base = out.size() - groups.size();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<std::vector<unsigned>> lists(meshes.size());
        for (int id : groups[g])
            for (const cellRecord* c : clusters[std::size_t(id)])
                for (const faceGrid::link* l = grid.cellBegin(c->cell); l != grid.cellEnd(c->cell); ++l) {
                    // Several cells can link the same face. The first group to reach it takes it,
                    // so it is not copied twice, and a later group can end up with fewer faces or
                    // none.
                    gridFace* r = l->element;
                    if (r->mesh == NO_CLUSTER)
                        continue;
                    lists[std::size_t(r->mesh)].push_back(r->face);
                    r->mesh = NO_CLUSTER;
                }
        for (std::size_t i = 0; i < meshes.size(); ++i)
            if (!lists[i].empty()) {
                // A mesh that gives no faces to the group gets no entry, so a position in the
                // group does not tell the source mesh.
                out[base + g].emplace_back(nullptr);
                triMesh::subset(*meshes[i], lists[i], out[base + g].back(), false);
            }
    }
}

} // namespace VYR::MESH::POSTPROCESSING

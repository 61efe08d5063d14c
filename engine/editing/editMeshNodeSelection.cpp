// Picking, screen-space selection, the spatial trees and the face-face
// topology of the edit-mesh node.
#include "engine/editing/editMeshNode.h"

#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/spatial/intersection.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <tuple>

namespace VYR::MESH::EDITING {

using point = MATH::point3<float>;
using MATH::SPATIAL::screenCircle;
using MATH::SPATIAL::screenRect;

// --- trees ----------------------------------------------------------------------------------------

bool editMeshNode::hasVertexSpatial() const { return mesh.vertexTree && !mesh.vertexTreeDirty; }

// A tree counts as present only while it is both allocated and not marked dirty. Getters, drawing
// code and the ensure functions rely on this test, so marking a tree dirty is enough to retire it
// without deleting it.
bool editMeshNode::hasFaceSpatial() const { return mesh.faceTree && !mesh.faceTreeDirty; }

// A leaf size of 0 is raised to 1 before the build, so a caller cannot ask for leaves that hold
// nothing. The same holds for the face tree.
void editMeshNode::computeVABBTree(unsigned leafSize) { mesh.rebuildVertexTree(std::max(1u, leafSize)); }

void editMeshNode::computeFABBTree(unsigned leafSize) { mesh.rebuildFaceTree(std::max(1u, leafSize)); }

// Each root pointer is reset along with its tree, since it would otherwise be left behind after
// the delete. The dirty flags make the next ensureFaceTree or ensureVertexTree build afresh, and
// pointers handed out earlier by getFaceSpatial or getVertexSpatial are invalid from here on.
void editMeshNode::clearSpatialIndexing()
{
    delete mesh.faceTree;
    mesh.faceTree = nullptr;
    mesh.faceTreeRoot = nullptr;
    delete mesh.vertexTree;
    mesh.vertexTree = nullptr;
    mesh.vertexTreeRoot = nullptr;
    mesh.faceTreeDirty = true;
    mesh.vertexTreeDirty = true;
}

// Returns null rather than a stale tree and builds nothing itself. Callers that need a tree must
// run ensureFaceTree or computeFABBTree first. The mesh keeps ownership of the pointer.
meshInterface::spatial* editMeshNode::getFaceSpatial() { return hasFaceSpatial() ? mesh.faceTree : nullptr; }

meshInterface::spatial* editMeshNode::getVertexSpatial() { return hasVertexSpatial() ? mesh.vertexTree : nullptr; }

void editMeshNode::updateVABBTree()
{
    // Vertices that only moved keep their tree: the leaves holding them and
    // the ancestors of those get their boxes again. Without a list, or
    // without a current tree, the tree is built anew.
    if (!indexLists[1].empty() && hasVertexSpatial())
        mesh.vertexTree->tree.refitMovedVertices(indexLists[1]);
    else
        computeVABBTree(TREE_LEAF_SIZE);
    // The list is used up by either branch. A second call with no verticesMoved in between finds
    // it empty and therefore does a full rebuild, not a cheap refit.
    indexLists[1].clear();
}

// Only queues the indices: the tree is neither refitted nor marked dirty here, so queries go on
// using the old boxes until updateVABBTree runs. Several calls add up, and an index reported twice
// is stored twice.
void editMeshNode::verticesMoved(const std::vector<unsigned>& vertices)
{
    indexLists[1].insert(indexLists[1].end(), vertices.begin(), vertices.end());
}

// Reads the box of node 0, the root of the vertex tree, instead of scanning the vertices, so it is
// as current as that tree. A mesh without a usable root box gives the origin. A root reaching from
// 2 to 6 on x gives a centre of 4 here and a size of 4 in getMeshBBoxSize.
point editMeshNode::getMeshBBoxCenter()
{
    ensureVertexTree();
    const auto& nodes = mesh.vertexTree->tree.nodes;
    if (nodes.empty() || nodes[0].boxIsEmpty())
        return {0, 0, 0};
    const auto& r = nodes[0];
    return {(r.min[0] + r.max[0]) * 0.5f, (r.min[1] + r.max[1]) * 0.5f, (r.min[2] + r.max[2]) * 0.5f};
}

point editMeshNode::getMeshBBoxSize()
{
    ensureVertexTree();
    const auto& nodes = mesh.vertexTree->tree.nodes;
    if (nodes.empty() || nodes[0].boxIsEmpty())
        return {0, 0, 0};
    const auto& r = nodes[0];
    return {r.max[0] - r.min[0], r.max[1] - r.min[1], r.max[2] - r.min[2]};
}

// A current tree is kept whatever leaf size it was built with. One made coarse through
// computeFABBTree therefore goes on serving picks until it is marked dirty or cleared.
void editMeshNode::ensureFaceTree()
{
    if (!hasFaceSpatial())
        computeFABBTree(DEFAULT_FACE_TREE_LEAF_SIZE);
}

void editMeshNode::ensureVertexTree()
{
    if (!hasVertexSpatial())
        computeVABBTree(TREE_LEAF_SIZE);
}

// Must run before code indexes the flag arrays or walks from a vertex to its edges through ve, as
// forFacesOfVertex does without any check of its own.
void editMeshNode::ensureTopology()
{
    mesh.fitFlagArrays();
    mesh.ensureVertexEdgeAdjacency();
}

// --- face-face topology ---------------------------------------------------------------------------------

bool editMeshNode::hasFF() const
{
    // Deleting a face changes no list length, so lengths cannot tell a
    // current topology from a stale one: it counts as present only for a
    // single face, and every user rebuilds it.
    return !ffCount.empty() && ffCount.size() == (ffStart.size() == mesh.face.size() ? 1u : 0u);
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
void editMeshNode::clearFaceFaceTopology()
{
    std::vector<unsigned>().swap(ffList);
    std::vector<unsigned>().swap(ffStart);
    std::vector<unsigned short>().swap(ffCount);
}

// Builds a compact neighbour table: the neighbours of face f start at ffList[ffStart[f]] and
// number ffCount[f]. Sides are sorted so that faces on the same edge lie next to each other, then
// walked twice, first to count the links and then to write them into a list of exactly that size.
void editMeshNode::computeFaceFaceTopology()
{
    if (hasFF() || mesh.face.empty())
        return;
    mesh.fitFlagArrays();
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> sides;
    sides.reserve(mesh.fv.size());
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
        if (mesh.fflag[f] & editMesh::FACE_DELETED)
            continue;
        const editMesh::polygonRecord& p = mesh.face[f];
        for (std::uint32_t j = 0; j < p.cornerCount; ++j) {
            const std::uint32_t a = mesh.fv[p.firstCorner + j].vertex;
            const std::uint32_t b = mesh.fv[p.firstCorner + (j + 1) % p.cornerCount].vertex;
            // The larger vertex index goes first, so both directions of an edge give the same key:
            // a side from 7 to 3 and one from 3 to 7 are both stored as (7, 3, f).
            sides.emplace_back(std::max(a, b), std::min(a, b), f);
        }
    }
    std::sort(sides.begin(), sides.end());
    // A polygon that runs along the same edge twice would otherwise be paired with itself in the
    // walk below.
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    const std::size_t nf = mesh.face.size();
    std::vector<unsigned> counts(nf, 0);
    std::vector<unsigned> start(nf, 0);
    std::vector<unsigned> list;
    // Both passes must meet the same links, because the offsets in start come from the counts of
    // the first one. With write false it only counts. With write true it places each link at start
    // plus the running fill of that face, once in each direction.
    auto walk = [&](bool write) {
        std::vector<unsigned> fill(nf, 0);
        auto link = [&](unsigned a, unsigned b) {
            if (write) {
                list[start[a] + fill[a]++] = b;
                list[start[b] + fill[b]++] = a;
            } else {
                ++counts[a];
                ++counts[b];
            }
        };
        // Holds the faces already seen on the current edge, and is emptied when the edge key
        // changes. It matters only for edges with more than two faces.
        std::vector<unsigned> run;
        for (std::size_t i = 0; i < sides.size();) {
            const auto key = std::make_pair(std::get<0>(sides[i]), std::get<1>(sides[i]));
            if (i == 0 || key != std::make_pair(std::get<0>(sides[i - 1]), std::get<1>(sides[i - 1])))
                run.clear();
            const unsigned f = std::get<2>(sides[i]);
            // Faces on an edge are linked two by two, and one left over is linked to those before
            // it. Faces 1, 4 and 7 give 1-4, then 7-1 and 7-4. Four faces 1, 4, 7 and 9 give just
            // 1-4 and 7-9. Two faces sharing two edges are linked once for each edge, so a
            // neighbour can appear twice in the list.
            if (i + 1 < sides.size() && key == std::make_pair(std::get<0>(sides[i + 1]), std::get<1>(sides[i + 1]))) {
                const unsigned g = std::get<2>(sides[i + 1]);
                link(f, g);
                run.push_back(f);
                run.push_back(g);
                i += 2;
            } else {
                for (unsigned r : run)
                    link(f, r);
                run.push_back(f);
                ++i;
            }
        }
    };
    walk(false);
    // Running sum of the counts: 2, 0 and 3 neighbours give starts 0, 2 and 2 and a list of 5
    // entries. A face without neighbours gets a start but no room of its own.
    unsigned sum = 0;
    for (std::size_t f = 0; f < nf; ++f) {
        start[f] = sum;
        sum += counts[f];
    }
    list.assign(sum, 0);
    walk(true);
    ffList.swap(list);
    ffStart.swap(start);
    ffCount.assign(nf, 0);
    // Counts are stored in 16 bits, so a larger one is held at 65535 instead of wrapping to a
    // small number. The starts come from the full counts and stay correct for the faces that
    // follow.
    for (std::size_t f = 0; f < nf; ++f)
        ffCount[f] = static_cast<unsigned short>(std::min(counts[f], 65535u));
    mesh.faceAdjacencyDirty = false;
}

// --- screen space ---------------------------------------------------------------------------------------

template <class Visit>
bool editMeshNode::visitVerticesInRegion(const projectorFunctor& projector, const screenRect* rect,
    const screenCircle* circle, Visit visit, unsigned* leafCount)
{
    // Exactly one of rect and circle is expected: the circle is dereferenced whenever rect is
    // null. The tree first narrows the search to leaves that touch the region on screen, then each
    // vertex in them is projected and tested by itself. The topology is made ready here because
    // most visitors go on to the edges and faces of the vertex.
    ensureVertexTree();
    ensureTopology();
    std::vector<unsigned> leaves;
    auto* tree = mesh.vertexTree;
    if (rect)
        tree->getLeavesInRect(rect->x0, rect->y0, rect->x1 - rect->x0, rect->y1 - rect->y0, projector.projection,
            projector.view, projector.world, projector.viewport, leaves);
    else
        tree->getLeavesInCircle(circle->cx, circle->cy, circle->r, projector.projection, projector.view,
            projector.world, projector.viewport, leaves);
    // Written before the first visit, so the caller gets the full number of leaves even if its
    // visitor stops the search at once.
    if (leafCount)
        *leafCount = static_cast<unsigned>(leaves.size());
    std::vector<unsigned> vertices;
    for (unsigned leaf : leaves) {
        vertices.clear();
        tree->getLeafElements(leaf, vertices);
        for (unsigned v : vertices) {
            float x = 0, y = 0;
            if (!projector.project(mesh.vert[v].position, x, y))
                continue;
            if (rect ? rect->contains(x, y) : circle->contains(x, y))
                if (!visit(v))
                    return true;
        }
    }
    // True means that some leaf touched the region, not that a vertex lay inside it. Callers that
    // need to know about vertices must note it in their visitor.
    return !leaves.empty();
}

// Goes through the edges at v, so a face is handed over once for each of its edges that meets v,
// normally twice. Visitors must bear the repeats. The vertex-edge adjacency has to be current.
template <class Visit> void editMeshNode::forFacesOfVertex(unsigned v, Visit visit)
{
    const editMesh::vertexRecord& r = mesh.vert[v];
    for (std::uint32_t i = 0; i < r.edgeCount; ++i) {
        const std::uint32_t e = mesh.ve[r.firstEdge + i];
        const std::uint32_t start = mesh.edge[e].faceStart(), count = mesh.edge[e].faceCount();
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t f = editMesh::entryPolygon(mesh.ef[start + k]);
            // Entries whose polygon index lies outside the face array are skipped, which keeps
            // visitors free to index face and fflag directly.
            if (f < mesh.face.size())
                visit(f, e);
        }
    }
}

// Decides by the sign of the doubled area of the first three corners on screen. Corners (0,0),
// (1,0), (0,1) give 1 and count as front; (0,0), (0,1), (1,0) give -1 and count as back. A face
// seen exactly edge-on gives 0 and is front, as is a polygon with fewer than three corners.
bool editMeshNode::isABackFace(unsigned face, const projectorFunctor& projector) const
{
    const editMesh::polygonRecord& p = mesh.face[face];
    if (p.cornerCount < 3)
        return false;
    float x[3], y[3];
    for (int k = 0; k < 3; ++k)
        projector.project(mesh.vert[mesh.fv[p.firstCorner + k].vertex].position, x[k], y[k]);
    return (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]) < 0.0f;
}

bool editMeshNode::isABackFace(unsigned face, const viewportstate& vp, const cameraState& cam, const transformState& tr)
{
    return isABackFace(face, projectorFunctor(vp, cam, tr));
}

// Selects faces that have at least one corner inside the rectangle; a face that merely covers it
// with no corner inside is not found. The result is the number of newly selected faces, which can
// differ from the length of faces: with collect set, that list also takes repeats and faces that
// were selected before.
unsigned editMeshNode::selectFaceWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& faces, bool frontOnly, bool collect)
{
    editLock guard(*this);
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    const std::uint32_t before = mesh.selectedFaceCount;
    auto take = [&](unsigned f) {
        // Without collect, an already selected face has nothing left to do, so it is dropped
        // before the costlier back-face test. With collect it must go on, as it still belongs in
        // the list.
        if ((mesh.fflag[f] & editMesh::FACE_SELECTED) && !collect)
            return;
        if ((mesh.fflag[f] & editMesh::FACE_DELETED) || (frontOnly && isABackFace(f, projector)))
            return;
        mesh.selectFace(f);
        if (collect)
            faces.push_back(f);
    };
    bool found = false;
    if (collect) {
        // Each face as often as an edge of an inside vertex leads to it.
        found = visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned v) {
            forFacesOfVertex(v, [&](unsigned f, unsigned) { take(f); });
            return true;
        });
    } else {
        // The same faces, each once: through the edges of the inside
        // vertices when they are few, else by one pass over the faces for
        // those with a corner inside.
        std::vector<unsigned> insideVertices;
        found = visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned v) {
            insideVertices.push_back(v);
            return true;
        });
        // With 1000 vertices, 62 inside give 992 and take the route through the edges, while 63
        // give 1008 and take the single pass over the faces. The visits were gathered first
        // because this choice needs their number.
        if (insideVertices.size() * 16 < mesh.vert.size()) {
            for (unsigned v : insideVertices)
                forFacesOfVertex(v, [&](unsigned f, unsigned) { take(f); });
        } else {
            std::vector<unsigned char> inside(mesh.vert.size(), 0);
            for (unsigned v : insideVertices)
                inside[v] = 1;
            for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
                const editMesh::polygonRecord& p = mesh.face[f];
                for (std::uint32_t k = 0; k < p.cornerCount; ++k)
                    if (inside[mesh.fv[p.firstCorner + k].vertex]) {
                        take(f);
                        // One corner inside is enough, and stopping here means take sees each face
                        // once.
                        break;
                    }
            }
        }
    }
    // The caches are dropped as soon as a leaf touched the rectangle, even if no face changed.
    if (found)
        resetCaches(true);
    return mesh.selectedFaceCount - before;
}

// The counterpart of selectFaceWithRect2D, returning how many faces lost their selection. With
// record set, faces receives each face reached, including repeats and faces that were not selected
// to begin with.
unsigned editMeshNode::deselectFaceWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& faces, bool frontOnly, bool record)
{
    editLock guard(*this);
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    const std::uint32_t before = mesh.selectedFaceCount;
    visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned v) {
        forFacesOfVertex(v, [&](unsigned f, unsigned) {
            if ((mesh.fflag[f] & editMesh::FACE_DELETED) || (frontOnly && isABackFace(f, projector)))
                return;
            mesh.deselectFace(f);
            if (record)
                faces.push_back(f);
        });
        return true;
    });
    resetCaches(true);
    return before - mesh.selectedFaceCount;
}

// Does the work for both circle functions. Unlike the rectangle versions, it reports no faces and
// invalidates just the overlay cache, and even that stays valid while keepRenderCaches is set.
void editMeshNode::facesInCircle(bool select, float x, float y, float radius, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, bool frontOnly)
{
    editLock guard(*this);
    const projectorFunctor projector(vp, cam, tr);
    const screenCircle circle{x, y, radius};
    visitVerticesInRegion(projector, nullptr, &circle, [&](unsigned v) {
        forFacesOfVertex(v, [&](unsigned f, unsigned) {
            // Deleted faces stay out of the selection, as with rectangles.
            if ((mesh.fflag[f] & editMesh::FACE_DELETED) || (frontOnly && isABackFace(f, projector)))
                return;
            select ? mesh.selectFace(f) : mesh.deselectFace(f);
        });
        return true;
    });
    if (!mesh.keepRenderCaches.cV())
        mesh.renderCacheValid[editMesh::CACHE_OVERLAY] = false;
}

void editMeshNode::selectFaceWithCircle(float x, float y, float radius, const viewportstate& vp, const cameraState& cam,
    const transformState& tr, bool frontOnly)
{
    facesInCircle(true, x, y, radius, vp, cam, tr, frontOnly);
}

void editMeshNode::deselectFaceWithCircle(float x, float y, float radius, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, bool frontOnly)
{
    facesInCircle(false, x, y, radius, vp, cam, tr, frontOnly);
}

// One end inside the rectangle is enough for an edge. An edge with both ends inside is appended to
// edges twice, and it is listed whether or not its selection state changed.
void editMeshNode::edgesInRect(bool select, float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& edges, bool frontOnly)
{
    editLock guard(*this);
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned v) {
        // With frontOnly, a vertex takes part if at least one face around it looks to the front,
        // so edges on the silhouette are included. A vertex without faces then never qualifies;
        // without frontOnly every vertex inside does.
        bool front = !frontOnly;
        if (frontOnly)
            forFacesOfVertex(v, [&](unsigned f, unsigned) { front = front || !isABackFace(f, projector); });
        if (!front)
            return true;
        const editMesh::vertexRecord& r = mesh.vert[v];
        for (std::uint32_t i = 0; i < r.edgeCount; ++i) {
            const std::uint32_t e = mesh.ve[r.firstEdge + i];
            select ? mesh.selectEdge(e) : mesh.deselectEdge(e);
            edges.push_back(e);
        }
        return true;
    });
    mesh.edgeColorsChanged = true;
    resetCaches(true);
}

void editMeshNode::selectEdgeWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& edges, bool frontOnly)
{
    edgesInRect(true, x, y, w, h, vp, cam, tr, edges, frontOnly);
}

void editMeshNode::deselectEdgeWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& edges, bool frontOnly)
{
    edgesInRect(false, x, y, w, h, vp, cam, tr, edges, frontOnly);
}

// The vertex is handled from within the walk over its faces, so it is appended once for each face
// visit that passes, and a vertex without faces is left alone. An inner grid vertex with four
// edges of two faces each is listed eight times. selectVert and deselectVert stand the repetition
// because they test the flag first.
void editMeshNode::verticesInRect(bool select, float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& vertices, bool frontOnly)
{
    editLock guard(*this);
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned v) {
        forFacesOfVertex(v, [&](unsigned f, unsigned) {
            if (frontOnly && isABackFace(f, projector))
                return;
            select ? selectVert(v) : deselectVert(v);
            vertices.push_back(v);
        });
        return true;
    });
    mesh.pointColorsChanged = true;
    mesh.fitFlagArrays();
    resetCaches(true);
}

void editMeshNode::selectVertWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& vertices, bool frontOnly)
{
    verticesInRect(true, x, y, w, h, vp, cam, tr, vertices, frontOnly);
}

void editMeshNode::deselectVertWithRect2D(float x, float y, float w, float h, const viewportstate& vp,
    const cameraState& cam, const transformState& tr, std::vector<unsigned>& vertices, bool frontOnly)
{
    verticesInRect(false, x, y, w, h, vp, cam, tr, vertices, frontOnly);
}

// One vertex inside the rectangle selects the whole object and ends the search. An object already
// selected returns before any tree work is done.
void editMeshNode::selectObjectWithRect2D(
    float x, float y, float w, float h, const viewportstate& vp, const cameraState& cam, const transformState& tr)
{
    if (objectSelected)
        return;
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    visitVerticesInRegion(projector, &rect, nullptr, [&](unsigned) {
        objectSelected = true;
        return false;
    });
}

// Also needs just one vertex inside. The number printed is that of the tree leaves touching the
// rectangle, and nothing is printed if the object was not selected.
void editMeshNode::deselectObjectWithRect2D(
    float x, float y, float w, float h, const viewportstate& vp, const cameraState& cam, const transformState& tr)
{
    if (!objectSelected)
        return;
    const projectorFunctor projector(vp, cam, tr);
    const screenRect rect(x, y, w, h);
    unsigned leaves = 0;
    visitVerticesInRegion(
        projector, &rect, nullptr,
        [&](unsigned) {
            objectSelected = false;
            return false;
        },
        &leaves);
    SYSTEM::consoleLine("intersected " + std::to_string(leaves) + " cells");
}

// Takes two corners instead of a corner and a size: x0 = 10 and x1 = 50 become a width of 40. The
// view comes from the node's stored viewport, camera and transform, so these must be up to date.
// The scratch list stays empty because collect is false.
unsigned editMeshNode::selectFacesWithRect(float x0, float y0, float x1, float y1, bool frontOnly)
{
    std::vector<unsigned> scratch;
    return selectFaceWithRect2D(
        x0, y0, x1 - x0, y1 - y0, viewport, camera, meshInterface::transform, scratch, frontOnly, false);
}

// Returns the number of faces the sphere touches, including those selected before, whereas the
// rectangle version counts just the new ones. The unnamed flag has no effect.
unsigned editMeshNode::selectFacesWithSphere(const MATH::sphere3<float>& sphere, bool)
{
    std::vector<unsigned> faces;
    if (!getSphereIntersect(sphere, faces))
        return 0;
    editLock guard(*this);
    for (unsigned f : faces)
        mesh.selectFace(f);
    resetCaches(true);
    return static_cast<unsigned>(faces.size());
}

// --- selection of whole sets ----------------------------------------------------------------------------------------

void editMeshNode::selectVert(unsigned v)
{
    mesh.fitVertexFlags();
    // The count changes only when the flag does, so selecting a vertex repeatedly keeps
    // selectedVertexCount equal to the number of flags set through here.
    if (!(mesh.vflag[v] & editMesh::VERTEX_SELECTED)) {
        mesh.vflag[v] |= editMesh::VERTEX_SELECTED;
        ++mesh.selectedVertexCount;
    }
}

void editMeshNode::deselectVert(unsigned v)
{
    mesh.fitVertexFlags();
    if (mesh.vflag[v] & editMesh::VERTEX_SELECTED) {
        mesh.vflag[v] &= static_cast<unsigned char>(~editMesh::VERTEX_SELECTED);
        // The count is unsigned; going below zero would wrap it to a huge value.
        if (mesh.selectedVertexCount > 0)
            --mesh.selectedVertexCount;
    }
}

void editMeshNode::selectAllFaces()
{
    editLock guard(*this);
    mesh.fitFlagArrays();
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f)
        if (!(mesh.fflag[f] & editMesh::FACE_DELETED))
            mesh.selectFace(f);
    resetCaches(true);
}

// Clears the vertex selection as well, while deselectAllVertices leaves the face selection alone.
// The selection sums are reset with the flags so that they do not describe faces that are no
// longer selected.
void editMeshNode::deselectAllFaces()
{
    editLock guard(*this);
    mesh.clearFaceSelection();
    mesh.clearVertexSelection();
    mesh.resetSelectionSums();
    mesh.selectionOverlayActive = false;
    resetCaches(true);
}

void editMeshNode::deselectAllVertices()
{
    editLock guard(*this);
    mesh.clearVertexSelection();
    mesh.resetSelectionSums();
    resetCaches(true);
}

void editMeshNode::invertSelectedFaces()
{
    editLock guard(*this);
    mesh.invertFaceSelection();
    if (!mesh.keepRenderCaches.cV())
        mesh.renderCacheValid[editMesh::CACHE_OVERLAY] = false;
}

void editMeshNode::invertVertexSelection()
{
    editLock guard(*this);
    mesh.invertVertexSelection();
    resetCaches(true);
}

unsigned editMeshNode::eraseSelectedFaces()
{
    editLock guard(*this);
    return mesh.eraseSelectedFaces();
}

// --- picking and queries -----------------------------------------------------------------------------------------------

void editMeshNode::pickRay(int x, int y, point& origin, point& direction)
{
    RENDERING::renderer::pickRay(x, y, viewport, camera, meshInterface::transform, origin, direction);
}

bool editMeshNode::getRayIntersect(int x, int y, point& hit, unsigned& face)
{
    point origin, direction;
    pickRay(x, y, origin, direction);
    return getRayIntersect(MATH::ray3<float>(origin, direction), hit, face);
}

bool editMeshNode::getRayIntersect(int x, int y, point& hit)
{
    unsigned face = 0;
    return getRayIntersect(x, y, hit, face);
}

// An empty mesh or a pickMode above 1 gives no hit. The other overloads end up here, the screen
// versions after turning the pixel into a ray.
bool editMeshNode::getRayIntersect(const MATH::ray3<float>& ray, point& hit, unsigned& face)
{
    if (mesh.vert.empty() || pickMode > 1)
        return false;
    editLock guard(*this);
    mesh.fitFlagArrays();
    // Both pick modes take their candidates from the face tree: a vertex
    // leaf crossed by the ray misses faces that span leaves.
    ensureFaceTree();
    std::uint32_t f = 0;
    const bool found = mesh.intersectRayWithFaceTree(ray, hit, f);
    // The caller's face is written only on a hit, so its old value survives a miss.
    if (found)
        face = f;
    return found;
}

bool editMeshNode::getRayIntersect(const MATH::ray3<float>& ray, point& hit)
{
    unsigned face = 0;
    return getRayIntersect(ray, hit, face);
}

// Gathers the leaves the sphere touches, then tests the faces in them. The result replaces the
// contents of faces, except for a mesh without faces, which returns before the list is cleared.
bool editMeshNode::getSphereIntersect(const MATH::sphere3<float>& sphere, std::vector<unsigned>& faces)
{
    if (mesh.face.empty())
        return false;
    // The pick tree serves every query: a coarser one built here would stay
    // behind and slow every later pick.
    ensureFaceTree();
    std::vector<unsigned> candidates;
    mesh.faceTree->getLeavesInSphere(sphere, candidates);
    std::vector<unsigned> elements;
    for (unsigned leaf : candidates)
        mesh.faceTree->getLeafElements(leaf, elements);
    faces.clear();
    mesh.fitFlagArrays();
    // Marks faces already reported, so one that turns up again among the leaf elements is not
    // added twice.
    std::vector<unsigned char> taken(mesh.face.size(), 0);
    for (unsigned f : elements) {
        if (f >= mesh.face.size() || taken[f] || (mesh.fflag[f] & editMesh::FACE_DELETED)
            || mesh.face[f].cornerCount < 3)
            continue;
        if (MATH::intersection<float>::triangle3Sphere3(vPos(f, 0), vPos(f, 1), vPos(f, 2), sphere)) {
            taken[f] = 1;
            faces.push_back(f);
        }
    }
    return !faces.empty();
}

bool editMeshNode::getSphereIntersect(const MATH::sphere3<float>& sphere, meshInterface* target)
{
    const faceExtractor& extract = getFaceExtractor();
    std::vector<unsigned> faces;
    // The target and the extractor are checked before the search, so nothing is computed when the
    // result could not be delivered. The target is left alone if no face is touched.
    if (!target || !extract || !getSphereIntersect(sphere, faces))
        return false;
    extract(this, faces, target);
    return true;
}

// Segments are appended, and the return value says whether the vector holds anything at all. Pass
// an empty one if the result is to speak for this plane alone.
bool editMeshNode::getPlaneIntersect(const MATH::plane3<float>& plane, std::vector<std::pair<point, point>>& segments)
{
    if (mesh.face.empty())
        return false;
    // The pick tree serves every query: a coarser one built here would stay
    // behind and slow every later pick.
    ensureFaceTree();
    std::vector<unsigned> leaves, candidates;
    mesh.faceTree->getLeavesIntersectedFromPlane(plane, leaves);
    for (unsigned leaf : leaves)
        mesh.faceTree->getLeafElements(leaf, candidates);
    mesh.fitFlagArrays();
    for (unsigned f : candidates) {
        if (f >= mesh.face.size() || (mesh.fflag[f] & editMesh::FACE_DELETED))
            continue;
        // Every fan triangle the plane crosses gives its piece: a polygon cut
        // across its diagonal yields the whole chord, in two segments.
        const editMesh::polygonRecord& p = mesh.face[f];
        // The polygon is split into a fan around corner 0: a quad gives the triangles 0-1-2 and
        // 0-2-3. Results of another type than 2 are passed over, since a segment needs both end
        // points.
        for (std::uint32_t k = 2; k < p.cornerCount; ++k) {
            MATH::planeTriangleIntersectionDescription<float> d;
            if (MATH::intersection<float>::planeTriangle(plane, vPos(f, 0), vPos(f, k - 1), vPos(f, k), d)
                && d.type == 2)
                segments.emplace_back(d.points[0], d.points[1]);
        }
    }
    return !segments.empty();
}

// Adds to faces without clearing it, so the stars of several vertices can be gathered in one list.
void editMeshNode::getFaceStar(unsigned v, std::vector<unsigned>& faces)
{
    editLock guard(*this);
    ensureTopology();
    std::vector<std::uint32_t> around;
    mesh.collectVertexFaces(v, around);
    faces.insert(faces.end(), around.begin(), around.end());
}

// Compares squared distances, which order the same way as the distances and spare the square
// roots. Equal distances give false, as a sort predicate requires.
bool editMeshNode::nearerToEye(const point& eye, const faceRecord& a, const faceRecord& b)
{
    const point da = a.centre - eye, db = b.centre - eye;
    return da.dot(da) < db.dot(db);
}

template <class Tree> void editMeshNode::drawTreeBoxes(RENDERING::renderingContext* ctx, Tree* tree)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!r || !tree || tree->tree.nodes.empty())
        return;
    // Twelve edges a box, corners by the bits of their index (x, y, z).
    static constexpr int edges[12][2]
        = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::vector<point> positions;
    for (const auto& n : tree->tree.nodes) {
        if (n.boxIsEmpty())
            continue;
        // Bit 0 of a corner index picks max or min on x, bit 1 on y and bit 2 on z. Corner 5 is
        // binary 101, so it takes max x, min y and max z. The two corners of each edge differ in
        // one bit.
        for (const auto& e : edges)
            for (int c : e)
                positions.push_back(
                    {(c & 1) ? n.max[0] : n.min[0], (c & 2) ? n.max[1] : n.min[1], (c & 4) ? n.max[2] : n.min[2]});
    }
    const CORE::color blue(0, 0, 255, 255);
    using VD = RENDERING::vertexDeclaration;
    const int mask = VD::VC_POS3F | VD::VC_COL4B;
    RENDERING::RENDERSTATE::lightingstate unlit(false, false);
    auto* states = ctx->getRenderStateStack();
    const bool pushed = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, &unlit, true);
    // One draw of at most 20000 vertices at a time keeps 16-bit indices.
    constexpr std::size_t batch = 19992;
    // A box yields 24 vertices and 19992 is 833 times 24, so no line is torn between two draws. A
    // tree of 1000 boxes makes 24000 vertices, drawn as 19992 and then 4008.
    for (std::size_t first = 0; first < positions.size(); first += batch) {
        const std::size_t count = std::min(batch, positions.size() - first);
        RENDERING::vertexDeclaration declaration;
        RENDERING::vertexBuffer vertices;
        RENDERING::indexBuffer indices;
        std::vector<CORE::color> colors(count, blue);
        // Indices start again from 0 in each batch, because the positions are handed over from
        // first onwards.
        std::vector<std::uint16_t> order(count);
        for (std::size_t k = 0; k < count; ++k)
            order[k] = static_cast<std::uint16_t>(k);
        const unsigned n = static_cast<unsigned>(count);
        // The chain stops at the first step that fails, so drawing happens only with all buffers
        // in place. The discards below run either way, which also releases what a half-finished
        // chain had cached.
        if (declaration.setMaskComponent(mask) && vertices.setMaskComponent(mask)
            && r->cacheVertexDeclaration(&declaration)
            && r->cacheVertexBufferElement(&vertices, VD::VC_POS3F, positions.data() + first, n)
            && r->cacheVertexBufferElement(&vertices, VD::VC_COL4B, colors.data(), n)
            && r->cacheIndexBuffer(&indices, order.data(), n))
            r->renderIndexedGeometry(&declaration, &vertices, &indices, RENDERING::renderer::DRAW_LINES, n);
        r->discardIndexBuffer(&indices);
        r->discardVertexBuffer(&vertices);
        r->discardVertexDeclaration(&declaration);
    }
    // Popped only if the push succeeded; otherwise this would remove a lighting state that belongs
    // to someone else.
    if (pushed)
        states->popState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, true);
}

// Shows the tree as it stands and never builds one, so turning on the display does not change what
// later queries work with. A missing or dirty tree draws nothing.
void editMeshNode::drawFABBtree(RENDERING::renderingContext* ctx)
{
    if (hasFaceSpatial())
        drawTreeBoxes(ctx, mesh.faceTree);
}

void editMeshNode::drawVABBtree(RENDERING::renderingContext* ctx)
{
    if (hasVertexSpatial())
        drawTreeBoxes(ctx, mesh.vertexTree);
}

void editMeshNode::updateFaces(const std::vector<unsigned>& faces)
{
    editLock guard(*this);
    mesh.markFacesDirty(faces, false);
}

} // namespace VYR::MESH::EDITING

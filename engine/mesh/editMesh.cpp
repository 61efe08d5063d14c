// Construction, copying, clearing and flag-array fitting of the edit mesh.
#include "engine/mesh/editMesh.h"
#include "engine/mesh/vectorGrowth.h"

#include "engine/spatial/aabbtreeElemWrap.h"

namespace VYR::MESH {

namespace {

// Entries 9 and 10 start as copies of 2 and 4, so those must be set first; later changes to one do
// not reach the other.
std::array<CORE::color, 12> initialDisplayColors()
{
    std::array<CORE::color, 12> c;
    c[0] = {255, 255, 255, 255};
    c[1] = {228, 172, 121, 70};
    c[2] = {127, 255, 127, 255};
    c[3] = {255, 127, 255, 255};
    c[4] = {0, 0, 255, 255};
    c[5] = {255, 255, 127, 255};
    c[6] = {200, 127, 200, 255};
    c[7] = {127, 127, 127, 255};
    c[8] = {127, 127, 127, 255};
    c[9] = c[2];
    c[10] = c[4];
    c[11] = {0, 0, 0, 0};
    return c;
}

// Gives each layer its own object, so the two meshes share no layer data. Null entries are
// dropped, which can shift the positions of later layers. The lists must differ, as the target is
// emptied first.
template <class T>
void copyLayers(std::vector<std::unique_ptr<editMesh::memAuxData<T>>>& to,
    const std::vector<std::unique_ptr<editMesh::memAuxData<T>>>& from)
{
    to.clear();
    to.reserve(from.size());
    for (const auto& layer : from) {
        if (!layer)
            continue;
        auto copy = std::make_unique<editMesh::memAuxData<T>>();
        copy->data = layer->data;
        copy->name = layer->name;
        to.push_back(std::move(copy));
    }
}

// Grows only: 8 flags for 10 elements gain two zero bytes, while 12 flags stay 12. Zero means
// neither deleted nor selected, which agrees with isFaceLive and isEdgeLive treating a missing
// byte as live.
void fitFlags(std::vector<unsigned char>& flags, std::size_t n)
{
    if (flags.size() < n)
        flags.resize(n, 0);
}

} // namespace

em2SaveOptions em2SaveOptions::defaultSet()
{
    em2SaveOptions o;
    for (unsigned i : {0u, 1u, 2u, 3u, 4u, 9u, 10u, 13u, 15u, 16u, 17u, 18u})
        o.switches[i] = 1;
    return o;
}

em2SaveOptions em2SaveOptions::colorSet(bool vertexColors, bool faceColors)
{
    em2SaveOptions o;
    for (unsigned i : {3u, 4u, 9u, 10u, 18u})
        o.switches[i] = 1;
    // Switch 12 stands for vertex colours and switch 6 for face colours; both are off in the
    // default set.
    o.switches[12] = vertexColors ? 1 : 0;
    o.switches[6] = faceColors ? 1 : 0;
    return o;
}

editMesh::editMesh() : displayColors(initialDisplayColors())
{
    boundingBox.setNull();
    renderLocked.setValue(false);
    keepRenderCaches.setValue(false);
}

// The member initialisers have already set the tree pointers to null, so the deletes in copyFrom
// are harmless here.
editMesh::editMesh(const editMesh& other) : displayColors(other.displayColors) { copyFrom(other); }

editMesh& editMesh::operator=(const editMesh& other)
{
    // Self-assignment must stop here: copyFrom deletes the trees and empties the layer lists
    // before it reads the source.
    if (this != &other)
        copyFrom(other);
    return *this;
}

editMesh::~editMesh()
{
    // Deleting needs the complete tree types, which the header only declares; aabbtreeElemWrap.h
    // supplies them.
    delete faceTree;
    delete vertexTree;
}

// Serves both the copy constructor and assignment, so it must first drop what the target held. Any
// tree pointer obtained from the target earlier is invalid afterwards. A new member has to be
// added here by hand, either copied or reset, or copies will silently miss it.
void editMesh::copyFrom(const editMesh& o)
{
    // The trees are owned by their mesh and built on demand: a copy starts
    // without them and without chunks, with every render cache stale.
    delete faceTree;
    delete vertexTree;
    faceTree = nullptr;
    vertexTree = nullptr;
    faceTreeRoot = nullptr;
    vertexTreeRoot = nullptr;
    // Destroying a chunk frees its CPU side only; GPU copies are released through the renderer
    // beforehand.
    for (auto& list : chunkLists)
        list.clear();
    visible = o.visible;
    renderLocked.setValue(o.renderLocked.cV());
    keepRenderCaches.setValue(o.keepRenderCaches.cV());
    boundingBox = o.boundingBox;
    edgeColorMode = o.edgeColorMode;
    assignWithSlack(face, o.face);
    assignWithSlack(edge, o.edge);
    assignWithSlack(vert, o.vert);
    uv = o.uv;
    layoutCounters = o.layoutCounters;
    renderCacheValid.fill(false);
    // A source dropped for lack of memory does not stop the copy from being drawn: it gets a fresh
    // attempt.
    renderOutOfMemory = false;
    selectionShownOnSurface = o.selectionShownOnSurface;
    edgesDrawn = o.edgesDrawn;
    surfaceDrawn = o.surfaceDrawn;
    onlySelectedDrawn = o.onlySelectedDrawn;
    onlyUnselectedDrawn = o.onlyUnselectedDrawn;
    selectionOverlayActive = o.selectionOverlayActive;
    selectionOverlayDrawn = o.selectionOverlayDrawn;
    // Both trees were just deleted, so they are stale whatever the source's marks say.
    vertexTreeDirty = true;
    faceTreeDirty = true;
    overlaySwitchA = o.overlaySwitchA;
    edgeColorsChanged = o.edgeColorsChanged;
    pointColorsChanged = o.pointColorsChanged;
    overlaySwitchB = o.overlaySwitchB;
    selectionCoupling = o.selectionCoupling;
    // The adjacency marks travel with ve and ef: lists that were current in the source are current
    // here, and stale ones stay marked.
    vertexEdgeAdjacencyDirty = o.vertexEdgeAdjacencyDirty;
    faceAdjacencyDirty = o.faceAdjacencyDirty;
    invalidIndex = o.invalidIndex;
    selectedFaceCount = o.selectedFaceCount;
    selectedEdgeCount = o.selectedEdgeCount;
    selectedVertexCount = o.selectedVertexCount;
    selectedCornerCount = o.selectedCornerCount;
    selectionPositionSum = o.selectionPositionSum;
    selectionNormalSum = o.selectionNormalSum;
    maxSelectedCorners = o.maxSelectedCorners;
    assignWithSlack(vflag, o.vflag);
    assignWithSlack(fflag, o.fflag);
    assignWithSlack(eflag, o.eflag);
    assignWithSlack(ve, o.ve);
    assignWithSlack(ef, o.ef);
    assignWithSlack(fv, o.fv);
    deletedCornerCount = o.deletedCornerCount;
    displayColors = o.displayColors;
    boundingBoxDirty = o.boundingBoxDirty;
    faceColors = o.faceColors;
    edgeColors = o.edgeColors;
    vertexChunkLocal = o.vertexChunkLocal;
    vertexChunkId = o.vertexChunkId;
    deletedVertexCount = o.deletedVertexCount;
    edgeChunkLocal = o.edgeChunkLocal;
    edgeChunkId = o.edgeChunkId;
    deletedEdgeCount = o.deletedEdgeCount;
    deletedFaceCount = o.deletedFaceCount;
    chunkVertexLimit = o.chunkVertexLimit;
    // Pending requests concern the source's chunks, of which the copy has none.
    discardRequested = false;
    releaseRequested = false;
    colorMode = o.colorMode;
    copyLayers(auxFloatLayers, o.auxFloatLayers);
    copyLayers(auxByteLayers, o.auxByteLayers);
    copyLayers(auxUintLayers, o.auxUintLayers);
    pointsDrawn = o.pointsDrawn;
    smoothShading = o.smoothShading;
}

void editMesh::clear()
{
    clearVertices();
    clearEdges();
    clearFaces();
    auxFloatLayers.clear();
    auxByteLayers.clear();
    auxUintLayers.clear();
}

void editMesh::clearVertices()
{
    vert.clear();
    ve.clear();
    vflag.clear();
}

void editMesh::clearEdges()
{
    edge.clear();
    ef.clear();
    eflag.clear();
    // ve is not emptied here and still holds indices of the edges just removed, so it must be
    // marked stale; ensureVertexEdgeAdjacency rebuilds it on that mark.
    vertexEdgeAdjacencyDirty = true;
    faceAdjacencyDirty = true;
}

void editMesh::clearFaces()
{
    face.clear();
    fv.clear();
    fflag.clear();
}

// A lighter copy than assignment: trees, chunks, layers, colours, texture coordinates and the
// bounding box stay as they were, along with the dirty marks of the trees and the box. Unlike
// copyFrom, it respects keepRenderCaches.
bool editMesh::assignGeometry(const editMesh& s)
{
    if (&s == this)
        return true;
    assignWithSlack(fflag, s.fflag);
    assignWithSlack(eflag, s.eflag);
    assignWithSlack(vflag, s.vflag);
    assignWithSlack(vert, s.vert);
    assignWithSlack(edge, s.edge);
    assignWithSlack(face, s.face);
    assignWithSlack(fv, s.fv);
    // The copied values are places in the source's chunks and mean nothing in this mesh's own.
    for (cornerRecord& c : fv)
        c.chunkIndex = 0;
    assignWithSlack(ef, s.ef);
    assignWithSlack(ve, s.ve);
    // With keepRenderCaches set, the existing chunks stay marked valid although the geometry
    // changed, and a mesh dropped for lack of memory stays dropped.
    if (!keepRenderCaches.cV()) {
        renderOutOfMemory = false;
        renderCacheValid[CACHE_POINTS] = false;
        renderCacheValid[CACHE_EDGES] = false;
        renderCacheValid[CACHE_SURFACE_SELECTION] = false;
        renderCacheValid[CACHE_SURFACE] = false;
        renderCacheValid[CACHE_OVERLAY] = false;
    }
    // The source's flag arrays may be shorter than its element lists, since appending adds no
    // flags; this fills the gap.
    fitFlagArrays();
    selectedFaceCount = s.selectedFaceCount;
    selectedEdgeCount = s.selectedEdgeCount;
    selectedVertexCount = s.selectedVertexCount;
    selectedCornerCount = s.selectedCornerCount;
    selectionPositionSum = s.selectionPositionSum;
    selectionNormalSum = s.selectionNormalSum;
    // Copied after ve and ef, so that the marks describe the lists now held.
    vertexEdgeAdjacencyDirty = s.vertexEdgeAdjacencyDirty;
    faceAdjacencyDirty = s.faceAdjacencyDirty;
    return true;
}

void editMesh::fitFlagArrays()
{
    fitVertexFlags();
    fitFaceFlags();
    fitEdgeFlags();
}

void editMesh::fitVertexFlags() { fitFlags(vflag, vert.size()); }
void editMesh::fitFaceFlags() { fitFlags(fflag, face.size()); }
void editMesh::fitEdgeFlags() { fitFlags(eflag, edge.size()); }

// Forgets deletions as well as selections: isFaceLive and isEdgeLive then report every face and
// edge as live. The selection counters are not touched, and faceFlagsMatch and its siblings return
// false until the arrays are fitted again.
void editMesh::clearFlagArrays()
{
    vflag.clear();
    fflag.clear();
    eflag.clear();
}

// Marks the points stale even when keepRenderCaches is set. All three flag arrays are fitted, not
// just the vertices', so that each element has its byte before the next draw.
void editMesh::invalidatePoints()
{
    renderCacheValid[CACHE_POINTS] = false;
    pointColorsChanged = true;
    fitFlagArrays();
}

} // namespace VYR::MESH

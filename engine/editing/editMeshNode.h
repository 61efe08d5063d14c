// The scene node every model lives in: an editable object that is also a
// meshInterface and owns one editMesh. It chooses what is drawn (display
// mode, point and wireframe switches, shading, render flags), draws the mesh
// under its render mutex, picks and selects through the mesh's trees and
// adjacency, reads and writes mesh files, and cleans, smooths, decimates and
// hole-fills the mesh.
//
// Threads: the main thread draws; a worker may reload, rebuild, decimate,
// clean or recolour a node meanwhile. Every change of the mesh holds the
// render mutex (operations that rebuild the mesh build a private copy first
// and hold it only to swap the copy in); render only tries the mutex and
// skips the mesh while a worker holds it. A worker writing through the
// element accessors holds an editLock for the whole edit.
#pragma once

#include "engine/editing/editableObject.h"
#include "engine/editing/meshOperationSlots.h"
#include "engine/math/plane3.h"
#include "engine/math/point4.h"
#include "engine/math/sphere3.h"
#include "engine/mesh/editMesh.h"
#include "engine/mesh/meshInterface.h"
#include "engine/spatial/screenProjection.h"
#include "engine/system/mutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VYR::MESH::EDITING {

class editMeshNode : public editableObject, public meshInterface {
public:
    enum EDIT_MESH_DISPLAY_MODE : int { DISPLAY_OBJECT = 0, DISPLAY_FACE = 1, DISPLAY_VERTEX = 2, DISPLAY_EDGE = 3 };
    // The render flags beyond meshInterface::RENDER_FLAG.
    static constexpr int RENDER_TRANSPARENT = 0x10;
    static constexpr int RENDER_SELECTION_OVERLAY = 0x20;
    static constexpr unsigned TREE_LEAF_SIZE = 40;

    // Model point to window pixels from the viewport's lower-left corner,
    // y up, with the view a node was drawn in.
    class projectorFunctor {
    public:
        projectorFunctor(const RENDERING::RENDERSTATE::viewportstate& viewport, const RENDERING::cameraState& camera,
            const RENDERING::transformState& transform);
        // False for a point at or behind the eye.
        bool project(const MATH::point3<float>& p, float& x, float& y) const;
        MATH::matrix4<float> projection, view, world;
        MATH::point4<float> viewport;
        MATH::SPATIAL::screenProjection screen;
    };

    // Holds a node's render mutex for its life (a worker's edit through the
    // element accessors).
    class editLock {
    public:
        explicit editLock(const editMeshNode& node);
        ~editLock();
        editLock(const editLock&) = delete;
        editLock& operator=(const editLock&) = delete;

    private:
        SYSTEM::mutex& lock;
    };

    editMeshNode();
    explicit editMeshNode(RENDERING::renderer* renderer);
    editMeshNode(const editMeshNode& other);
    editMeshNode& operator=(const editMeshNode& other);
    ~editMeshNode() override;

    // --- display modes and drawing options --------------------------------------
    void enableObjectModeDisplay();
    void enableFaceModeDisplay();
    void enableVertexModeDisplay();
    void enableEdgeModeDisplay();
    void setDisplayMode(EDIT_MESH_DISPLAY_MODE mode);
    EDIT_MESH_DISPLAY_MODE getDisplayMode() const { return displayMode; }
    void enablePointDisplay(bool on);
    void enableWireframeDisplay(bool on);
    bool isPointDisplayEnabled() const;
    bool isWireframeDisplayEnabled() const;
    void setSurfaceDisplayMode(MESH_SHADING shading);
    void enableSmoothSurfaceDisplay();
    void enableFlatSurfaceDisplay();
    MESH_SHADING getSurfaceDisplayMode() const { return static_cast<MESH_SHADING>(surfaceDisplayMode.cV()); }
    void activateCulling(bool on);
    bool isCullingActive() const;
    void activateTransparentMode(bool on);
    bool isTransparentModeActive() const { return transparentMode; }
    void activateXRayMode(bool on) { xRayMode = on; }
    bool isXRayModeActive() const { return xRayMode; }
    void select(bool on = true) { objectSelected = on; }
    void deselect() { objectSelected = false; }
    bool isSelected() const { return objectSelected; }
    void setFaceSelectionColor(const CORE::color& c);
    void faceSelectionColorValueChangeDelegate();
    const RENDERING::RENDERSTATE::materialstate& getMaterial() const { return meshMaterial; }
    void setMaterial(const RENDERING::RENDERSTATE::materialstate& material);
    void setDefaultMaterial();
    bool invalidateRenderData();
    // Hands the mesh's GPU data back to the renderer (any thread); false
    // without a renderer or before the first draw.
    bool discard() override;

    // --- drawing ---------------------------------------------------------------------------
    void render(RENDERING::renderingContext* ctx) override;
    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void draw(RENDERING::renderingContext* ctx) override { render(ctx); }
    void updateRenderMatrix(RENDERING::renderingContext* ctx) override;
    // Whether the last draw created the render mutex's first use.
    bool hasDrawn() const { return drawn.load(); }

    // --- element access (meshInterface) ------------------------------------------------
    unsigned fn() const override { return mesh.polygonCount(); }
    unsigned vn() const override { return mesh.vertexCount(); }
    // What the mesh costs open and drawn (editMesh::openBytes), and what a
    // clone of it does (editMesh::geometryOpenBytes).
    std::uint64_t openBytes() const;
    std::uint64_t geometryOpenBytes() const;
    unsigned f2vNum(unsigned face) const override { return mesh.face[face].cornerCount; }
    bool hasVN() const override { return vn() > 0 && vertexNormalsPresent; }
    bool hasFN() const override { return fn() > 0 && faceNormalsPresent; }
    bool hasVC() const override { return vn() > 0 && vertexColorsPresent; }
    bool hasBBRef() const override { return !boundingBoxRef.cV().isNull(); }
    bool hasBBVert() const override { return !boundingBoxVert.cV().isNull(); }
    point& vPos(unsigned f, unsigned c) override { return mesh.vert[fV(f, c)].position; }
    const point& vPos(unsigned f, unsigned c) const override { return mesh.vert[fV(f, c)].position; }
    point& vPos(unsigned v) override { return mesh.vert[v].position; }
    const point& vPos(unsigned v) const override { return mesh.vert[v].position; }
    point& vNor(unsigned f, unsigned c) override { return mesh.vert[fV(f, c)].normal; }
    const point& vNor(unsigned f, unsigned c) const override { return mesh.vert[fV(f, c)].normal; }
    point& vNor(unsigned v) override { return mesh.vert[v].normal; }
    const point& vNor(unsigned v) const override { return mesh.vert[v].normal; }
    CORE::color& vCol(unsigned f, unsigned c) override { return mesh.vert[fV(f, c)].color; }
    const CORE::color& vCol(unsigned f, unsigned c) const override { return mesh.vert[fV(f, c)].color; }
    CORE::color& vCol(unsigned v) override { return mesh.vert[v].color; }
    const CORE::color& vCol(unsigned v) const override { return mesh.vert[v].color; }
    unsigned& fV0(unsigned f) override { return fV(f, 0); }
    const unsigned& fV0(unsigned f) const override { return fV(f, 0); }
    unsigned& fV1(unsigned f) override { return fV(f, 1); }
    const unsigned& fV1(unsigned f) const override { return fV(f, 1); }
    unsigned& fV2(unsigned f) override { return fV(f, 2); }
    const unsigned& fV2(unsigned f) const override { return fV(f, 2); }
    unsigned& fV(unsigned f, unsigned c) override { return mesh.fv[mesh.face[f].firstCorner + c].vertex; }
    const unsigned& fV(unsigned f, unsigned c) const override { return mesh.fv[mesh.face[f].firstCorner + c].vertex; }
    point& fNor(unsigned f) override { return mesh.face[f].normal; }
    const point& fNor(unsigned f) const override { return mesh.face[f].normal; }
    bool isVertexSelected(unsigned v) const override { return flagOf(mesh.vflag, v) & editMesh::VERTEX_SELECTED; }
    bool isVertexDeleted(unsigned v) const override { return flagOf(mesh.vflag, v) & editMesh::VERTEX_DELETED; }
    bool isFaceSelected(unsigned f) const override { return flagOf(mesh.fflag, f) & editMesh::FACE_SELECTED; }
    bool isFaceDeleted(unsigned f) const override { return flagOf(mesh.fflag, f) & editMesh::FACE_DELETED; }
    bool hasVertFlags() const override { return !mesh.vflag.empty() && mesh.vflag.size() == mesh.vert.size(); }
    bool hasFaceFlags() const override { return !mesh.fflag.empty() && mesh.fflag.size() == mesh.face.size(); }
    bool hasEdgeFlags() const override { return !mesh.eflag.empty() && mesh.eflag.size() == mesh.edge.size(); }
    void computeVertexFlags() override { mesh.fitVertexFlags(); }
    void computeFaceFlags() override { mesh.fitFaceFlags(); }
    void computeEdgeFlags() override { mesh.fitEdgeFlags(); }

    // --- building ------------------------------------------------------------------------------
    void vertexReserve(unsigned n) override { mesh.vert.reserve(n); }
    void vertexColorReserve(unsigned n) override { mesh.vert.reserve(n); }
    void facesReserve(unsigned n) override;
    unsigned addVertex(const point& p) override;
    unsigned addVertex(float x, float y, float z) override { return addVertex(point{x, y, z}); }
    void addTriFace(unsigned a, unsigned b, unsigned c) override;
    void addQuadFace(unsigned a, unsigned b, unsigned c, unsigned d) override;
    // Empties the mesh, the trees, the topology and the boxes; matrix to the
    // identity.
    bool clear() override;
    void buildFrom(const std::vector<editMeshNode*>& nodes);
    void buildFrom(const std::vector<editMeshNode*>& nodes, const std::vector<MATH::matrix4<float>>& matrices);
    bool clone(const editMeshNode* source);
    // Moves every vertex by m, recomputes normals and boxes, drops trees.
    void transform(const MATH::matrix4<float>& m);
    void setCenter(const point& c);
    void makeQuad(const MATH::plane3<float>& plane, float halfSize) override;
    void makeQuad(const point& a, const point& b, const point& c, const point& d) override;
    void makeCube() override;
    void makeSphere(unsigned slices, unsigned stacks) override;
    void makeCone(unsigned slices, float a, float b, float c) override;
    void makeCylinder(unsigned slices, unsigned stacks, float a, float b, float c) override;
    static void meshInterfaceToeditMeshNode(const meshInterface* source, editMeshNode& target);

    // --- normals, colours, boxes ------------------------------------------------------------------
    void clearVertexNormal() override { vertexNormalsPresent = false; }
    void clearFaceNormal() override { faceNormalsPresent = false; }
    void computeNormals();
    void computeVertexFaceNormals(bool force) override;
    void computeVertexFaceNormalizedNormals(bool force) override;
    void setVertexColor(const CORE::color& c) override;
    void reverseFaceOrder(bool flipNormals) override;
    void clearAxisAlignedBoundingBoxRef() override;
    void clearAxisAlignedBoundingBoxVert() override;
    box& computedBoundingBoxRef(bool force) override;
    box& computedBoundingBoxVert(bool force) override;
    void computeBBox();

    // --- selection -----------------------------------------------------------------------------------
    using viewportstate = RENDERING::RENDERSTATE::viewportstate;
    using cameraState = RENDERING::cameraState;
    using transformState = RENDERING::transformState;
    unsigned selectFaceWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& faces, bool frontOnly,
        bool collect);
    unsigned deselectFaceWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& faces, bool frontOnly,
        bool record);
    void selectFaceWithCircle(float x, float y, float radius, const viewportstate& viewport, const cameraState& camera,
        const transformState& transform, bool frontOnly);
    void deselectFaceWithCircle(float x, float y, float radius, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, bool frontOnly);
    void selectEdgeWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& edges, bool frontOnly);
    void deselectEdgeWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& edges, bool frontOnly);
    void selectVertWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& vertices, bool frontOnly);
    void deselectVertWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& vertices, bool frontOnly);
    void selectObjectWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform);
    void deselectObjectWithRect2D(float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform);
    unsigned selectFacesWithRect(float x0, float y0, float x1, float y1, bool frontOnly) override;
    unsigned selectFacesWithSphere(const MATH::sphere3<float>& sphere, bool add) override;
    bool isABackFace(unsigned face, const viewportstate& viewport, const cameraState& camera,
        const transformState& transform) override;
    bool isABackFace(unsigned face, const projectorFunctor& projector) const;
    void selectVert(unsigned v) override;
    void deselectVert(unsigned v) override;
    void selectAllFaces() override;
    void deselectAllFaces() override;
    void deselectAllVertices() override;
    void invertSelectedFaces() override;
    void invertVertexSelection() override;
    unsigned eraseSelectedFaces() override;
    std::vector<unsigned>& getSelectedFaces() { return selectedFaces; }
    // Appends the faces around v, each once.
    void getFaceStar(unsigned v, std::vector<unsigned>& faces);
    // A face index and its centre, for ordering by distance.
    struct faceRecord {
        unsigned face;
        point centre;
    };
    // Whether a's centre is strictly nearer to the eye than b's.
    static bool nearerToEye(const point& eye, const faceRecord& a, const faceRecord& b);

    // --- picking and queries -----------------------------------------------------------------------------
    void pickRay(int x, int y, point& origin, point& direction) override;
    bool getRayIntersect(int x, int y, point& hit) override;
    bool getRayIntersect(int x, int y, point& hit, unsigned& face);
    bool getRayIntersect(const MATH::ray3<float>& ray, point& hit, unsigned& face) override;
    bool getRayIntersect(const MATH::ray3<float>& ray, point& hit) override;
    bool getSphereIntersect(const MATH::sphere3<float>& sphere, std::vector<unsigned>& faces);
    // The faces found replace target's contents through the installed face
    // extractor (meshOperationSlots.h); false, target untouched, when none is
    // found or no extractor is installed.
    bool getSphereIntersect(const MATH::sphere3<float>& sphere, meshInterface* target);
    bool getPlaneIntersect(const MATH::plane3<float>& plane, std::vector<std::pair<point, point>>& segments) override;
    // 0 (vertex tree) or 1 (face tree); both report the same hit.
    std::uint32_t pickMode = 0;

    // --- trees and topology ----------------------------------------------------------------------------------
    bool hasVertexSpatial() const override;
    bool hasFaceSpatial() const override;
    void computeVABBTree(unsigned leafSize) override;
    void computeFABBTree(unsigned leafSize) override;
    void clearSpatialIndexing() override;
    spatial* getFaceSpatial() override;
    spatial* getVertexSpatial() override;
    // Brings the vertex tree up to date: refits it for the vertices listed
    // by verticesMoved since the last update, or rebuilds it (leaf size 40)
    // when none are listed or there is no current tree.
    void updateVABBTree();
    // Lists vertices whose positions changed (and nothing else) for the next
    // updateVABBTree.
    void verticesMoved(const std::vector<unsigned>& vertices);
    // Centre and size of the vertex tree's root box (built when missing);
    // zero for a mesh without vertices.
    point getMeshBBoxCenter();
    point getMeshBBoxSize();
    bool hasFF() const override;
    void computeFaceFaceTopology() override;
    void clearFaceFaceTopology() override;
    unsigned f2fNum(unsigned face) const override { return ffCount[face]; }
    unsigned f2f(unsigned face, unsigned k) const override { return ffList[ffStart[face] + k]; }
    // After the vertices of the listed faces moved: the next draw rewrites
    // the positions and normals of every face around them in place (the
    // mesh's markFacesDirty without colours).
    void updateFaces(const std::vector<unsigned>& faces);

    // --- cleaning and smoothing ---------------------------------------------------------------------------------
    // Faces deleted by flag before a call (a removal that does not compact,
    // such as removeDuplicateFaces) are dropped by the next compaction, and
    // the counts follow it: removeFace with n = 0 counts every marked face,
    // removeFaceOutOfRangeArea adds the faces deleted before it to the ones
    // it marks, and a deleted face, having no neighbours, is a piece of one.
    void deleteFace(unsigned face);
    unsigned removeFace(const std::vector<bool>& marks, unsigned n);
    unsigned removeDuplicateFaces() override;
    unsigned getIsolatePieces(unsigned largest, std::vector<bool>& marks, unsigned& marked);
    unsigned countIsolatePieces(std::vector<unsigned>& sizes);
    // Marks every live face outside the first largest piece of live faces
    // (pieces in the face order of their first faces); returns the number of
    // such pieces. Deleted faces are neither a piece here nor marked.
    unsigned getFacesOutsideLargestPiece(std::vector<bool>& marks, unsigned& marked);
    unsigned removeIsolatePieces(unsigned largest) override;
    unsigned removeDegenerateFace() override;
    unsigned removeFaceOutOfRangeArea(float minArea, float maxArea) override;
    unsigned removeZeroAreaFace() override;
    unsigned removeDuplicateVertices() override;
    unsigned removeUnReferenceVertex() override;
    unsigned removeNotManifoldFlagFaces() override;
    unsigned removeNotManifoldVertices() override;
    // Fills every hole whose border loop has 3 to min(maxCorners, 64)
    // corners with one polygon; returns the number filled.
    unsigned holeFilling(unsigned maxCorners);
    bool decimate(unsigned targetFaces, SYSTEM::callBack* progress) override;
    void laplacianSmoothing(unsigned iterations) override;
    void hCLaplacianSmoothing(unsigned iterations) override;
    void catmullClarkSubdivide();
    void printStats() const;

    // --- files -------------------------------------------------------------------------------------------------------
    bool readStlFromFile(const std::string& path, bool merge, SYSTEM::callBack* progress) override;
    bool writeStlToFile(const std::string& path, bool binary, SYSTEM::callBack* progress) const override;
    bool readPlyFromFile(const std::string& path, SYSTEM::callBack* progress) override;
    // Refuses (empty, false) a file that would cost more than maxOpenBytes
    // (editMesh::loadPly), before building it.
    bool readPlyFromFile(const std::string& path, SYSTEM::callBack* progress, std::uint64_t maxOpenBytes);
    bool writePlyToFile(const std::string& path, bool colors, bool binary, SYSTEM::callBack* progress) const override;
    bool readEm2FromFile(const std::string& path, SYSTEM::callBack* progress);
    // Refuses (empty, false) a file that would cost more than maxOpenBytes
    // (editMesh::loadEm2), before building it.
    bool readEm2FromFile(const std::string& path, SYSTEM::callBack* progress, std::uint64_t maxOpenBytes);
    bool writeEm2ToFile(const std::string& path, bool vertexColors, bool faceColors, SYSTEM::callBack* progress) const;
    bool writeEm2ToFile(const std::string& path, SYSTEM::callBack* progress) const;
    bool save(const std::string& path) const;
    bool load(const std::string& path);

    // --- the rest ---------------------------------------------------------------------------------------------------------
    editMesh* getEditMesh() { return &mesh; }
    const editMesh* getEditMesh() const { return &mesh; }
    const std::string& getMeshName() const { return meshName; }
    void setMeshName(const std::string& n) { meshName = n; }
    void setABBTreeVisible(bool on) { treeBoxesVisible = on; }
    bool getABBTreeVisible() const { return treeBoxesVisible; }
    void setVisible(bool v) { editableObject::setVisible(v); }
    bool getVisible() const { return editableObject::isVisible(); }
    point& getCenter() { return centers[0]; }
    point& getVertexSelectionCenter() { return centers[1]; }
    point& getEdgeSelectionCenter() { return centers[2]; }
    point& getFaceSelectionCenter() { return centers[3]; }
    // The node's mutex, for editLock.
    SYSTEM::mutex& renderMutex() const { return *mutex_; }

    SYSTEM::field<CORE::color> faceSelectionColor;
    // The mesh's face-mode wire colour (edges in face and vertex modes).
    CORE::color faceModeWireColor{200, 127, 200, 255};

protected:
    void checkRenderFlags();
    void checkMeshShading();
    // The draw of the mesh under its lock: display checks, then the mesh
    // or its depth-ordered copy.
    void renderLockedMesh(RENDERING::renderingContext* ctx);
    // Copies the live faces, farthest from the eye first, into out.
    void meshDepthOrdering(RENDERING::renderingContext* ctx, editMeshNode& out);
    // The boxes of every node of the face or vertex tree as blue lines,
    // unlit; nothing without the tree.
    void drawFABBtree(RENDERING::renderingContext* ctx);
    void drawVABBtree(RENDERING::renderingContext* ctx);

private:
    void checkDisplayMode();
    void construct();
    void copyMembers(const editMeshNode& other);
    static unsigned char flagOf(const std::vector<unsigned char>& flags, unsigned i)
    {
        return i < flags.size() ? flags[i] : 0;
    }
    // Swaps a rebuilt mesh in under the render mutex, handing the old GPU
    // data back first.
    void replaceMesh(editMesh& fresh);
    // Rebuilds the mesh in place as a primitive shape under the render
    // mutex, then computes unit normals.
    void buildPrimitive(const std::function<void(editMesh&)>& build);
    void rearm(bool& meshSwitch, bool on, unsigned cache);
    void resetCaches(bool overlayToo);
    void releaseGpuUnlocked();
    // Calls piece with the faces of every connected piece, in face order of
    // their first face; returns the number of pieces.
    template <class Piece> unsigned forEachPiece(Piece piece);
    // Selects or deselects the edges (or vertices) around the vertices in
    // the rectangle.
    void edgesInRect(bool select, float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& edges, bool frontOnly);
    void facesInCircle(bool select, float x, float y, float radius, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, bool frontOnly);
    void verticesInRect(bool select, float x, float y, float w, float h, const viewportstate& viewport,
        const cameraState& camera, const transformState& transform, std::vector<unsigned>& vertices, bool frontOnly);
    void applyMode(EDIT_MESH_DISPLAY_MODE mode, bool points, bool wireframe);
    template <class Tree> void drawTreeBoxes(RENDERING::renderingContext* ctx, Tree* tree);
    template <class Visit>
    bool visitVerticesInRegion(const projectorFunctor& projector, const MATH::SPATIAL::screenRect* rect,
        const MATH::SPATIAL::screenCircle* circle, Visit visit, unsigned* leafCount = nullptr);
    template <class Visit> void forFacesOfVertex(unsigned v, Visit visit);
    void ensureTopology();
    void ensureFaceTree();
    void ensureVertexTree();

    editMesh mesh;
    std::string meshName;
    std::vector<unsigned> selectedFaces;
    std::vector<unsigned> indexLists[4]; // [1]: vertices moved since the vertex tree was built
    point centers[4];
    bool treeBoxesVisible = false;

    // Display switches.
    bool facePoints = false, edgePoints = false, vertexWireframe = true, faceWireframe = true;
    bool objectPoints = false, objectWireframe = false;
    bool objectSelected = false, xRayMode = false, transparentMode = false;
    bool faceNormalsPresent = false, vertexColorsPresent = false, vertexNormalsPresent = false;
    EDIT_MESH_DISPLAY_MODE displayMode = DISPLAY_OBJECT;

    std::vector<unsigned> ffList;
    std::vector<unsigned> ffStart;
    std::vector<unsigned short> ffCount;
    unsigned long previousShading = MESH_SHADING_SMOOTH;

    std::unique_ptr<SYSTEM::mutex> mutex_;
    std::atomic<bool> drawn{false};
    SYSTEM::sharedPointer<SYSTEM::delegate> colorDelegate;
};

} // namespace VYR::MESH::EDITING

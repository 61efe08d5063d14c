// The indexed triangle mesh of the processing library: flat parallel arrays
// (positions, normals and colours per vertex; three indices, a normal and a
// flag per face), with face-face topology, two AABB trees and two bounding
// boxes derived on demand. It implements the whole element interface, so
// every operation written against meshInterface runs on it.
//
// An optional per-element array counts as present only when its length
// equals the element count and is not 0: adding a vertex to a mesh with
// normals leaves it without normals until they are added or recomputed.
// Face flag bit value 1 means selected; no other bit is used.
//
// The mesh holds no lock: callers serialise access to it.
#pragma once

#include "engine/core/color.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/mesh/meshInterface.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/node.h"
#include "engine/system/flags.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH::POSTPROCESSING {

class triMesh : public meshInterface, public SG::node {
public:
    using point = MATH::point3<float>;
    using matrix = MATH::matrix4<float>;
    using color = CORE::color;
    using box = MATH::axisAlignedBox3<float>;

    triMesh();
    explicit triMesh(RENDERING::renderer* renderer);
    // Copies geometry and derived arrays; the copy builds its own trees on
    // demand (trees are never shared).
    triMesh(const triMesh& other);
    triMesh& operator=(const triMesh& other);
    ~triMesh() override;

    bool clear() override;
    void swap(triMesh& other);

    // --- counts and presence -------------------------------------------------------------------
    unsigned vn() const override { return unsigned(vertexPositions.size()); }
    unsigned fn() const override { return unsigned(faceIndices.size() / 3); }
    unsigned f2vNum(unsigned) const override { return 3; }
    bool hasVN() const override { return !vertexNormals.empty() && vertexNormals.size() == vertexPositions.size(); }
    bool hasFN() const override { return !faceNormals.empty() && faceNormals.size() == faceIndices.size() / 3; }
    bool hasVC() const override { return !vertexColors.empty() && vertexColors.size() == vertexPositions.size(); }
    bool hasFaceFlags() const override { return !faceFlags.empty() && faceFlags.size() == faceIndices.size() / 3; }
    bool hasBBRef() const override { return !boundingBoxRef.cV().isNull(); }
    bool hasBBVert() const override { return !boundingBoxVert.cV().isNull(); }
    // False without a renderer; else whether the GPU copy was built for the
    // current shading mode.
    bool isCached() const;

    // --- element access (indices unchecked) ------------------------------------------------------
    point& vPos(unsigned f, unsigned k) override { return vertexPositions[faceIndices[3 * f + k]]; }
    const point& vPos(unsigned f, unsigned k) const override { return vertexPositions[faceIndices[3 * f + k]]; }
    point& vPos(unsigned i) override { return vertexPositions[i]; }
    const point& vPos(unsigned i) const override { return vertexPositions[i]; }
    point& vNor(unsigned f, unsigned k) override { return vertexNormals[faceIndices[3 * f + k]]; }
    const point& vNor(unsigned f, unsigned k) const override { return vertexNormals[faceIndices[3 * f + k]]; }
    point& vNor(unsigned i) override { return vertexNormals[i]; }
    const point& vNor(unsigned i) const override { return vertexNormals[i]; }
    color& vCol(unsigned f, unsigned k) override { return vertexColors[faceIndices[3 * f + k]]; }
    const color& vCol(unsigned f, unsigned k) const override { return vertexColors[faceIndices[3 * f + k]]; }
    color& vCol(unsigned i) override { return vertexColors[i]; }
    const color& vCol(unsigned i) const override { return vertexColors[i]; }
    unsigned& fV0(unsigned f) override { return faceIndices[3 * f]; }
    const unsigned& fV0(unsigned f) const override { return faceIndices[3 * f]; }
    unsigned& fV1(unsigned f) override { return faceIndices[3 * f + 1]; }
    const unsigned& fV1(unsigned f) const override { return faceIndices[3 * f + 1]; }
    unsigned& fV2(unsigned f) override { return faceIndices[3 * f + 2]; }
    const unsigned& fV2(unsigned f) const override { return faceIndices[3 * f + 2]; }
    unsigned& fV(unsigned f, unsigned k) override { return faceIndices[3 * f + k]; }
    const unsigned& fV(unsigned f, unsigned k) const override { return faceIndices[3 * f + k]; }
    point& fNor(unsigned f) override { return faceNormals[f]; }
    const point& fNor(unsigned f) const override { return faceNormals[f]; }
    SYSTEM::flags<char>& fFlags(unsigned f) { return faceFlags[f]; }
    const SYSTEM::flags<char>& fFlags(unsigned f) const { return faceFlags[f]; }

    std::vector<point>& getVertexPositionVector() { return vertexPositions; }
    const std::vector<point>& getVertexPositionVector() const { return vertexPositions; }
    std::vector<point>& getVertexNormalVector() { return vertexNormals; }
    const std::vector<point>& getVertexNormalVector() const { return vertexNormals; }
    std::vector<color>& getVertexColorVector() { return vertexColors; }
    const std::vector<color>& getVertexColorVector() const { return vertexColors; }
    std::vector<unsigned>& getFaceIndexVector() { return faceIndices; }
    const std::vector<unsigned>& getFaceIndexVector() const { return faceIndices; }
    std::vector<point>& getFaceNormalVector() { return faceNormals; }
    const std::vector<point>& getFaceNormalVector() const { return faceNormals; }

    SYSTEM::field<matrix>& world() { return meshMatrix; }
    const SYSTEM::field<matrix>& world() const { return meshMatrix; }
    const box& getBoxRef() const { return boundingBoxRef.cV(); }
    const box& getBoxVert() const { return boundingBoxVert.cV(); }

    // --- building (touches neither boxes, topology, trees nor the GPU copy) -------------------------
    void vertexReserve(unsigned n) override { vertexPositions.reserve(n); }
    void vertexColorReserve(unsigned n) override { vertexColors.reserve(n); }
    void facesReserve(unsigned n) override { faceIndices.reserve(std::size_t(n) * 3); }
    void vertexNormalResize(unsigned n) override { vertexNormals.resize(n); }
    unsigned addVertex(const point& p) override;
    unsigned addVertex(float x, float y, float z) override;
    void addVertexColor(const color& c) { vertexColors.push_back(c); }
    void addVertexColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void addTriFace(unsigned a, unsigned b, unsigned c) override;
    // (a, b, c) and (a, c, d).
    void addQuadFace(unsigned a, unsigned b, unsigned c, unsigned d) override;

    // --- colours and optional arrays --------------------------------------------------------------
    void setVertexColor(const color& c) override;
    // Every vertex base, the corners of selected faces selected.
    void setVertexColor(const color& base, const color& selected);
    void setVertexColor(unsigned char r1, unsigned char g1, unsigned char b1, unsigned a1, unsigned char r2,
        unsigned char g2, unsigned char b2, unsigned a2);
    void clearVertexNormal() override;
    void clearFaceNormal() override;
    void clearVertexColor();
    void clearFaceFlags();

    // --- boxes and placement --------------------------------------------------------------------------
    box& computedBoundingBoxVert(bool force) override;
    box& computedBoundingBoxRef(bool force) override;
    void clearAxisAlignedBoundingBoxRef() override;
    void clearAxisAlignedBoundingBoxVert() override;
    // Positions by (p, 1) m divided by w; normals by (n, 0) m, not
    // renormalised. Drops boxes (the Vert box is regrown) and trees.
    void transform(const matrix& m);

    // --- building and merging ----------------------------------------------------------------------------
    // Clears this mesh and appends the sources, source i transformed by
    // matrix i. Normals and colours are carried only when every source has
    // them; flags, topology and trees never. Both boxes are recomputed.
    // This mesh must not be one of the sources.
    void buildFrom(
        const std::vector<triMesh*>& meshes, const std::vector<matrix>& matrices, SYSTEM::callBack* progress);
    void buildFrom(const std::vector<triMesh*>& meshes, SYSTEM::callBack* progress);
    void buildFrom(const std::vector<triMesh>& meshes, const std::vector<matrix>& matrices, SYSTEM::callBack* progress);
    void buildFrom(const std::vector<triMesh>& meshes, SYSTEM::callBack* progress);
    // Merges the sources in front of this mesh's own content (kept last, in
    // the coordinates of its former world matrix, which becomes identity).
    void add(const std::vector<triMesh*>& meshes, const std::vector<matrix>& matrices);
    void add(const std::vector<triMesh*>& meshes);
    void add(const triMesh* mesh, const matrix& m);
    void add(const triMesh* mesh);
    void importFrom(const float* positions, unsigned vertexCount, const unsigned* indices, unsigned indexCount,
        const unsigned char* colors, unsigned colorCount);
    // Positions and faces of every readable file, in order.
    void buildFromFiles(const std::vector<std::string>& paths);
    // The listed faces, vertices numbered by first use; an empty list leaves
    // result unchanged.
    static void subset(const triMesh& source, const std::vector<unsigned>& faces, triMesh& result, bool withColors);
    static void subsetFromSelectedFace(const triMesh& source, triMesh& result, bool withColors);

    void computeVertexFaceNormals(bool force) override;
    void computeVertexFaceNormalizedNormals(bool force) override;
    void reverseFaceOrder(bool flipNormals) override;

    // Quadric decimation (editing::decimate) into out, or in place (the
    // result is rebuilt with buildFrom, so the world matrix becomes identity).
    bool decimate(unsigned targetFaces, triMesh& out, SYSTEM::callBack* progress) const;
    bool decimate(unsigned targetFaces, SYSTEM::callBack* progress) override;

    // --- smoothing ------------------------------------------------------------------------------------------
    // Every vertex to the mean of itself and its face neighbours (an
    // interior edge counts twice, once per face); vertices no face uses stay.
    void laplacianSmoothing(unsigned iterations) override;
    // The HC Laplacian (weight 0.5), border edges counted twice; keeps a
    // plane planar. Vertices no face uses stay.
    void hCLaplacianSmoothing(unsigned iterations) override;

    // --- adjacency and spatial indexes --------------------------------------------------------------------------
    // Faces across each edge. Refused (console line, topology unchanged)
    // when a face would have more than 65535 neighbours.
    void computeFaceFaceTopology() override;
    bool hasFF() const override;
    void clearFaceFaceTopology() override;
    unsigned f2fNum(unsigned f) const override { return f2fCount[f]; }
    unsigned f2f(unsigned f, unsigned k) const override { return f2fFaces[f2fStart[f] + k]; }
    void computeFABBTree(unsigned leafSize) override;
    void computeVABBTree(unsigned leafSize) override;
    void clearSpatialIndexing() override;
    bool hasFaceSpatial() const override { return faceTree != nullptr; }
    bool hasVertexSpatial() const override { return vertexTree != nullptr; }
    spatial* getFaceSpatial() override { return faceTree.get(); }
    spatial* getVertexSpatial() override { return vertexTree.get(); }

    // --- files --------------------------------------------------------------------------------------------------
    // By the upper-cased extension: .STL; .PLY, .TMP, .OCD and .M. Any
    // other extension: false, mesh unchanged. A rejected file: false and an
    // empty mesh.
    bool readFromFile(const std::string& path, SYSTEM::callBack* progress);
    bool readStlFromFile(const std::string& path, bool removeDuplicates, SYSTEM::callBack* progress) override;
    bool readPlyFromFile(const std::string& path, SYSTEM::callBack* progress) override;
    // By the last three characters: STL (binary), PLY (binary), PTS.
    bool writeToFile(const std::string& path, bool withColors, SYSTEM::callBack* progress) const;
    bool writeStlToFile(const std::string& path, bool binary, SYSTEM::callBack* progress) const override;
    bool writePlyToFile(
        const std::string& path, bool withColors, bool binary, SYSTEM::callBack* progress) const override;
    // The PTS point list: CR LF text, 21 header lines, one line per vertex.
    // False for an empty mesh or when the file cannot be written.
    bool writePtsToFile(const std::string& path, bool withColors, SYSTEM::callBack* progress) const;
    // The PTS text itself (LF line ends), as the file holds it.
    std::string ptsText(bool withColors, SYSTEM::callBack* progress) const;

    // --- picking and selection ------------------------------------------------------------------------------------
    bool getRayIntersect(const MATH::ray3<float>& ray, point& hit, unsigned& face) override;
    bool getRayIntersect(const MATH::ray3<float>& ray, point& hit) override;
    bool getRayIntersect(int x, int y, point& hit) override;
    void pickRay(int x, int y, point& origin, point& direction) override;
    // Appends the segments in which the plane cuts the faces; true when the
    // list is not empty afterwards.
    bool getPlaneIntersect(const MATH::plane3<float>& plane, std::vector<std::pair<point, point>>& segments) override;
    bool isABackFace(unsigned face, const RENDERING::RENDERSTATE::viewportstate& viewport,
        const RENDERING::cameraState& camera, const RENDERING::transformState& transform) override;
    bool isFaceSelected(unsigned f) const override;
    void computeFaceFlags() override;
    void selectAllFaces() override;
    void deselectAllFaces() override;
    void invertSelectedFaces() override;
    unsigned selectFacesWithRect(float x0, float y0, float x1, float y1, bool frontOnly) override;
    unsigned selectFacesWithSphere(const MATH::sphere3<float>& sphere, bool frontOnly) override;
    unsigned selectIsolatePieces(unsigned maxFaces);

    // --- cleaning (counts of what was removed) -------------------------------------------------------------------
    unsigned removeFace(const std::vector<bool>& mask, unsigned count);
    unsigned removeNotManifoldVertices() override;
    unsigned removeNotManifoldFlagFaces() override;
    unsigned removeDuplicateFaces() override;
    unsigned removeDuplicateVertices() override;
    unsigned removeUnReferenceVertex() override;
    unsigned removeIsolatePieces(unsigned maxFaces) override;
    unsigned removeMinorIsolatePieces();
    unsigned removeDegenerateFace() override;
    unsigned removeFaceOutOfRangeArea(float minArea, float maxArea) override;
    unsigned removeZeroAreaFace() override;
    unsigned eraseSelectedFaces() override;
    void crop(int axis, float value);
    unsigned filterRangeMap(unsigned& removedByEdge, unsigned& removedByArea, unsigned& removedPieces,
        unsigned areaThreshold, unsigned maxPieceFaces, float maxEdgeLength);

    // --- drawing (on the drawing thread; discard may run on any thread) ----------------------------
    // Builds the GPU copy for the current shading mode (1 smooth: shared
    // vertices and 32-bit indices; 0 flat: three corners a face, unindexed).
    // False without a renderer, without render flags 1, 2 or 4, without
    // vertices, or when an upload fails (then nothing stays cached).
    virtual bool cache();
    // Queues the GPU copy on the renderer's discard lists; false without a
    // renderer.
    bool discard() override;
    // Draws faces, wireframe and points as the render flags ask (caching
    // first when needed), then the node's children.
    void render(RENDERING::renderingContext* context) override;
    void draw(RENDERING::renderingContext* context) override { render(context); }
    // Keeps the renderer's current camera, transform and viewport for picking.
    void updateRenderMatrix(RENDERING::renderingContext* context) override;
    // The shading mode of the GPU copy; 2147483647 when there is none.
    int getCachedShading() const { return cachedShading; }

    // --- primitives: unit shapes around the origin, replacing the contents
    // (transform places them). Closed shapes face outward; every shape ends
    // with unit face and vertex normals.
    // A square of side 2 halfSize in the plane, centred on d·n, facing n.
    void makeQuad(const MATH::plane3<float>& plane, float size) override;
    // The quad (a, b, c, d) as the triangles (a, b, c) and (a, c, d).
    void makeQuad(const point& a, const point& b, const point& c, const point& d) override;
    // Edge 1, vertices (∓0.5, ∓0.5, ±0.5) bottom ring then top ring.
    void makeCube() override;
    // Radius 0.5, poles on y; stacks - 1 rings of slices vertices. Fewer
    // than 2 stacks, or 1 slice, give an empty mesh; 0 slices the two poles.
    void makeSphere(unsigned slices, unsigned stacks) override;
    // Height 1, base radius 0.5, axis along (x, y, z) (+y when zero),
    // centred on its box.
    void makeCone(unsigned segments, float x, float y, float z) override;
    // Height 1, radius 0.5, heightSegments rings of quads, axis along
    // (x, y, z), centred on its box.
    void makeCylinder(unsigned heightSegments, unsigned segments, float x, float y, float z) override;

private:
    struct projectorFunctor;

    // Compressed rows: count, start (prefix sums), list. False (arrays
    // untouched, console line) when a row would exceed 65535 entries.
    bool computeF2E2FAdj(
        std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const;
    bool computeV2FAdj(
        std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const;
    bool computeF2V2FAdj(
        std::vector<unsigned>& list, std::vector<unsigned>& start, std::vector<unsigned short>& count) const;

    bool isABackFace(unsigned face, const projectorFunctor& projector) const;
    RENDERING::renderer* drawingRenderer(RENDERING::renderingContext* context);
    void bindBuffers(RENDERING::renderer* r);
    void drawFaces(RENDERING::renderer* r);
    void renderTriangles(RENDERING::renderingContext* context);
    void renderWireFrame(RENDERING::renderingContext* context);
    void renderPoints(RENDERING::renderingContext* context);
    // The wireframe or the points: line or point fill, a plain material of
    // the wire or point colour.
    void renderOverlay(RENDERING::renderingContext* context, bool points);
    unsigned getIsolatePieces(unsigned maxFaces, std::vector<bool>& marks, unsigned& markedCount);
    // Calls visit with the faces of each edge-connected piece, breadth
    // first from its lowest face, pieces in the order of their lowest
    // faces. Needs the face-face topology.
    void forEachPiece(const std::function<void(std::vector<unsigned>& piece)>& visit) const;
    // Face flags made, face tree built: false when there is nothing to select.
    bool prepareSelection();
    void ensureFaceTree();
    void merge(const std::vector<const triMesh*>& sources, const std::vector<matrix>& matrices,
        SYSTEM::callBack* progress, bool keepOwn);
    void recomputeBoxes();
    void rebuildRefBox();

    std::vector<point> vertexPositions;
    std::vector<point> vertexNormals;
    std::vector<color> vertexColors;
    std::vector<unsigned> faceIndices;
    std::vector<point> faceNormals;
    std::vector<SYSTEM::flags<char>> faceFlags;
    std::vector<unsigned> f2fFaces;
    std::vector<unsigned> f2fStart;
    std::vector<unsigned short> f2fCount;
    std::unique_ptr<spatial> faceTree;
    std::unique_ptr<spatial> vertexTree;
    int cachedShading = 2147483647;
    // The GPU copy: one buffer a component.
    RENDERING::vertexDeclaration vertexDeclaration;
    RENDERING::vertexBuffer positionBuffer;
    RENDERING::vertexBuffer normalBuffer;
    RENDERING::vertexBuffer colorBuffer;
    RENDERING::indexBuffer indexBuffer;
    unsigned cachedPositions = 0;
    unsigned cachedIndices = 0;
};

} // namespace VYR::MESH::POSTPROCESSING

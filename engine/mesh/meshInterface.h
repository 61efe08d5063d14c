// The abstract element interface through which every mesh algorithm reads
// and changes a mesh without knowing its storage. Implemented by the
// edit-mesh node and the triangle mesh; the base supplies trivial defaults,
// importFromMeshInterface, border marking and selection, inflation, the
// average edge length and Taubin smoothing (through the processing
// library's smoother, installed with setTaubinSmoother).
//
// Indices address the implementer's arrays, deleted elements included.
// Loops inside the library work on the arrays themselves; the virtual
// accessors are for callers outside.
#pragma once

#include "engine/core/color.h"
#include "engine/core/colorField.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/mathFields.h"
#include "engine/math/matrix4.h"
#include "engine/math/plane3.h"
#include "engine/math/point3.h"
#include "engine/math/ray3.h"
#include "engine/math/sphere3.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}
namespace VYR::RENDERING {
class renderer;
class renderingContext;
} // namespace VYR::RENDERING
namespace VYR::MATH::SPATIAL {
template <class T> class spatialIndexingInterface;
}

namespace VYR::MESH {

class meshInterface {
public:
    enum MESH_SHADING : unsigned long { MESH_SHADING_FLAT = 0, MESH_SHADING_SMOOTH = 1 };
    enum RENDER_FLAG : int { RENDER_FACES = 1, RENDER_EDGES = 2, RENDER_POINTS = 4 };

    using point = MATH::point3<float>;
    using box = MATH::axisAlignedBox3<float>;
    using spatial = MATH::SPATIAL::spatialIndexingInterface<float>;

    // The processing library's Taubin smoothing (mesh, iterations, lambda,
    // mu, selected only, progress); without one taubinSmoothing does nothing.
    using taubinSmoother = void (*)(meshInterface*, unsigned, float, float, bool, SYSTEM::callBack*);
    static void setTaubinSmoother(taubinSmoother smoother);

    meshInterface();
    explicit meshInterface(RENDERING::renderer* renderer);
    meshInterface(const meshInterface& other);
    meshInterface& operator=(const meshInterface& other);
    virtual ~meshInterface();

    // --- counts -----------------------------------------------------------------
    virtual unsigned fn() const = 0;
    virtual unsigned vn() const = 0;
    virtual bool hasVN() const = 0;
    virtual bool hasFN() const = 0;
    virtual bool hasVC() const = 0;
    virtual bool hasBBRef() const = 0;
    virtual bool hasBBVert() const = 0;

    // --- spatial indexes and face-face topology -------------------------------------
    virtual bool hasVertexSpatial() const = 0;
    virtual bool hasFaceSpatial() const = 0;
    virtual void computeVABBTree(unsigned n) = 0;
    virtual void computeFABBTree(unsigned n) = 0;
    virtual void clearSpatialIndexing() = 0;
    virtual spatial* getFaceSpatial() = 0;
    virtual spatial* getVertexSpatial() = 0;
    virtual bool hasFF() const = 0;
    virtual void computeFaceFaceTopology() = 0;
    virtual void clearFaceFaceTopology() = 0;
    virtual bool clear() = 0;
    virtual unsigned f2fNum(unsigned face) const = 0;
    virtual unsigned f2f(unsigned face, unsigned k) const = 0;

    // --- building -------------------------------------------------------------------------
    virtual void vertexReserve(unsigned count) = 0;
    virtual void vertexNormalResize(unsigned count) { }
    virtual void vertexColorReserve(unsigned count) = 0;
    virtual void facesReserve(unsigned count) = 0;
    virtual void addTriFace(unsigned v0, unsigned v1, unsigned v2) = 0;
    virtual void addQuadFace(unsigned v0, unsigned v1, unsigned v2, unsigned v3) = 0;
    virtual unsigned addVertex(const point& p) = 0;
    virtual unsigned addVertex(float x, float y, float z) = 0;

    // --- element access ---------------------------------------------------------------------
    virtual point& vPos(unsigned face, unsigned corner) = 0;
    virtual const point& vPos(unsigned face, unsigned corner) const = 0;
    virtual point& vPos(unsigned vertex) = 0;
    virtual const point& vPos(unsigned vertex) const = 0;
    virtual point& vNor(unsigned face, unsigned corner) = 0;
    virtual const point& vNor(unsigned face, unsigned corner) const = 0;
    virtual point& vNor(unsigned vertex) = 0;
    virtual const point& vNor(unsigned vertex) const = 0;
    virtual CORE::color& vCol(unsigned face, unsigned corner) = 0;
    virtual const CORE::color& vCol(unsigned face, unsigned corner) const = 0;
    virtual CORE::color& vCol(unsigned vertex) = 0;
    virtual const CORE::color& vCol(unsigned vertex) const = 0;
    virtual unsigned& fV0(unsigned face) = 0;
    virtual const unsigned& fV0(unsigned face) const = 0;
    virtual unsigned& fV1(unsigned face) = 0;
    virtual const unsigned& fV1(unsigned face) const = 0;
    virtual unsigned& fV2(unsigned face) = 0;
    virtual const unsigned& fV2(unsigned face) const = 0;
    virtual unsigned& fV(unsigned face, unsigned corner) = 0;
    virtual const unsigned& fV(unsigned face, unsigned corner) const = 0;
    virtual point& fNor(unsigned face) = 0;
    virtual const point& fNor(unsigned face) const = 0;

    // --- smoothing, normals and colours -------------------------------------------------------
    virtual void laplacianSmoothing(unsigned iterations) = 0;
    virtual void hCLaplacianSmoothing(unsigned iterations) = 0;
    virtual void clearAxisAlignedBoundingBoxRef() = 0;
    virtual void clearAxisAlignedBoundingBoxVert() = 0;
    virtual void clearVertexNormal() = 0;
    virtual void clearFaceNormal() = 0;
    virtual void taubinSmoothing(unsigned iterations, float lambda, float mu);
    virtual void computeVertexFaceNormalizedNormals(bool flag) = 0;
    virtual void computeVertexFaceNormals(bool flag) = 0;
    virtual void setVertexColor(const CORE::color& c) = 0;

    // --- cleaning and boxes (counts of elements removed) ----------------------------------------
    virtual unsigned removeUnReferenceVertex() = 0;
    virtual unsigned removeIsolatePieces(unsigned n) = 0;
    virtual unsigned removeDegenerateFace() = 0;
    virtual unsigned removeZeroAreaFace() = 0;
    virtual unsigned removeFaceOutOfRangeArea(float minArea, float maxArea) = 0;
    virtual box& computedBoundingBoxRef(bool force) = 0;
    virtual box& computedBoundingBoxVert(bool force) = 0;
    virtual bool decimate(unsigned targetFaces, SYSTEM::callBack* progress) = 0;
    virtual void reverseFaceOrder(bool flag) = 0;

    // --- files ----------------------------------------------------------------------------------------
    virtual bool readPlyFromFile(const std::string& path, SYSTEM::callBack* progress) = 0;
    virtual bool writePlyToFile(const std::string& path, bool a, bool b, SYSTEM::callBack* progress) const = 0;
    // Wavefront OBJ text in the "C" locale, CR LF lines: a "v" line for
    // every vertex (deleted ones too, so indices hold), "vn" lines when
    // normals are asked for and the mesh has them, and an "f" line of
    // 1-based vertex indices for every live face of 3 or more corners.
    // False when the file cannot be written. No progress is reported.
    virtual bool writeObjToFile(const std::string& path, bool normals, SYSTEM::callBack* progress) const;
    // bnpts: per vertex, position and normal as six little-endian floats,
    // no header. A mesh without vertex normals (hasVN false) gets the unit
    // sums of its live faces' area vectors, computed for the file only; the
    // mesh is left as it is. False when the file cannot be written.
    virtual bool writeBnptsToFile(const std::string& path, SYSTEM::callBack* progress) const;
    // The vertices of several meshes (the triangle meshes of the processing
    // library) one mesh after another in one bnpts file.
    template <class MESH>
    static bool writeRmToBnptsToFile(
        const std::vector<MESH*>& meshes, const std::string& path, SYSTEM::callBack* progress)
    {
        return writeBnpts(std::vector<const meshInterface*>(meshes.begin(), meshes.end()), path, progress);
    }
    static bool writeBnpts(
        const std::vector<const meshInterface*>& meshes, const std::string& path, SYSTEM::callBack* progress);
    virtual bool readStlFromFile(const std::string& path, bool merge, SYSTEM::callBack* progress) = 0;
    virtual bool writeStlToFile(const std::string& path, bool binary, SYSTEM::callBack* progress) const = 0;
    virtual unsigned removeDuplicateVertices() = 0;

    // --- primitives (each replaces the content) --------------------------------------------------------
    virtual void makeQuad(const MATH::plane3<float>& plane, float size) = 0;
    virtual void makeQuad(const point& a, const point& b, const point& c, const point& d) = 0;
    virtual void makeCube() = 0;
    virtual void makeSphere(unsigned slices, unsigned stacks) = 0;
    virtual void makeCone(unsigned slices, float a, float b, float c) = 0;
    virtual void makeCylinder(unsigned slices, unsigned stacks, float a, float b, float c) = 0;

    // --- flags and selection ------------------------------------------------------------------------------
    virtual bool isFaceSelected(unsigned face) const { return false; }
    virtual bool isFaceDeleted(unsigned face) const { return false; }
    virtual bool isVertexSelected(unsigned vertex) const { return false; }
    virtual bool isVertexDeleted(unsigned vertex) const { return false; }
    virtual void selectVert(unsigned vertex) { }
    virtual void deselectVert(unsigned vertex) { }
    virtual void selectAllFaces() = 0;
    virtual void deselectAllFaces() = 0;
    virtual void deselectAllVertices() { }
    virtual void invertSelectedFaces() = 0;
    virtual void invertVertexSelection() { }
    virtual unsigned eraseSelectedFaces() = 0;
    virtual void selectBorderVerdex();
    virtual unsigned selectFacesWithRect(float x0, float y0, float x1, float y1, bool add) = 0;
    virtual unsigned selectFacesWithSphere(const MATH::sphere3<float>& sphere, bool add) = 0;
    virtual void importFromMeshInterface(const meshInterface* source);

    // --- picking, drawing and the rest -----------------------------------------------------------------------
    virtual void pickRay(int x, int y, point& origin, point& direction) = 0;
    virtual bool getRayIntersect(int x, int y, point& hit) = 0;
    virtual bool getRayIntersect(const MATH::ray3<float>& ray, point& hit, unsigned& face) = 0;
    virtual bool getRayIntersect(const MATH::ray3<float>& ray, point& hit) = 0;
    virtual bool getPlaneIntersect(const MATH::plane3<float>& plane, std::vector<std::pair<point, point>>& segments)
        = 0;
    virtual bool isABackFace(unsigned face, const RENDERING::RENDERSTATE::viewportstate& viewport,
        const RENDERING::cameraState& camera, const RENDERING::transformState& transform)
        = 0;
    virtual void draw(RENDERING::renderingContext* context) = 0;
    virtual bool discard() = 0;
    virtual unsigned f2vNum(unsigned face) const { return 3; }
    virtual unsigned removeDuplicateFaces() = 0;
    virtual unsigned removeNotManifoldFlagFaces() = 0;
    virtual unsigned removeNotManifoldVertices() = 0;
    virtual bool hasFaceFlags() const = 0;
    virtual bool hasVertFlags() const { return true; }
    virtual bool hasEdgeFlags() const { return true; }
    virtual void computeFaceFlags() = 0;
    virtual void computeVertexFlags() { }
    virtual void computeEdgeFlags() { }
    // 1 at both ends of every side of exactly one live face, else 0.
    virtual void markBoundaryVertex(std::vector<unsigned char>& marks) const;
    virtual void markBorderVertex(std::vector<bool>& marks) const;
    virtual void inflate(float distance, bool selectedOnly);
    virtual float computeAverageLengthEdge() const;
    virtual void updateRenderMatrix(RENDERING::renderingContext* context) = 0;

    // --- non-virtual -----------------------------------------------------------------------------------------
    // The leaf size of face trees built on demand by the queries (closest
    // point, ray picking): small leaves make queries fast whatever the mesh
    // size (measured in bench/spatial_bench.cpp, leafSize rows).
    static constexpr unsigned DEFAULT_FACE_TREE_LEAF_SIZE = 4;
    // Builds the face tree on demand (DEFAULT_FACE_TREE_LEAF_SIZE) and asks
    // it for the face nearest to p strictly within maxDistance; false
    // without faces or without a face index. The outputs are written only
    // when one is found.
    bool getClosestPoint(const point& p, float maxDistance, float& distance, point& closest, unsigned& face);
    // The view of the last draw, as the implementer's updateRenderMatrix
    // captured it.
    const RENDERING::transformState& getTransformState() const { return transform; }
    const RENDERING::cameraState& getCameraState() const { return camera; }
    const RENDERING::RENDERSTATE::viewportstate& getViewportState() const { return viewport; }
    RENDERING::renderer* getRender() { return renderer_; }
    const RENDERING::renderer* getRender() const { return renderer_; }
    void setRender(RENDERING::renderer* r) { renderer_ = r; }

    // --- members --------------------------------------------------------------------------------------------------
    SYSTEM::field<MATH::matrix4<float>> meshMatrix;
    SYSTEM::field<box> boundingBoxRef;
    SYSTEM::field<box> boundingBoxVert;
    SYSTEM::field<unsigned long> surfaceDisplayMode;
    SYSTEM::field<SYSTEM::flags<int>> renderFlags;
    SYSTEM::field<CORE::color> edgeColor;
    SYSTEM::field<CORE::color> pointColor;
    // Front: emissive 0, ambient 50 grey (alpha 50), diffuse (86, 220, 255),
    // specular 32 grey, shininess 1; the back differs by diffuse
    // (255, 255, 175).
    RENDERING::RENDERSTATE::materialstate meshMaterial;
    RENDERING::RENDERSTATE::colorMaterialstate colorMaterialState; // ambient, front and back
    RENDERING::RENDERSTATE::alphastate alphaState;                 // off, always, 0
    RENDERING::RENDERSTATE::blendstate blendState;                 // off, source alpha, 1 - source alpha
    RENDERING::RENDERSTATE::cullstate cullState;
    RENDERING::RENDERSTATE::pointSizestate pointSizeState; // 1

protected:
    // Filled by the implementers' updateRenderMatrix during a draw.
    RENDERING::RENDERSTATE::viewportstate viewport;
    RENDERING::cameraState camera;
    RENDERING::transformState transform;

private:
    void copyStates(const meshInterface& other);

    // Counts each undirected side of the live faces.
    void countSides(std::vector<std::pair<std::uint64_t, unsigned>>& sides) const;

    RENDERING::renderer* renderer_ = nullptr;
};

} // namespace VYR::MESH

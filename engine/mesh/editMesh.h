// The editable polygon mesh every model of a case lives in. Flat,
// index-addressed arrays of small fixed records (vertices, polygons of any
// corner count, corners, undirected edges) plus two packed adjacency lists
// (vertex -> edges, edge -> faces). Nothing is erased in place: an element is
// removed by a flag bit and dedicated compaction operations squeeze the
// arrays later. The flag byte arrays grow lazily (fitFlagArrays).
//
// Operations trust their index arguments (asserted in debug builds where it
// is cheap); the file readers never trust a file: they validate the whole
// image first and leave the mesh untouched when it is refused.
//
// The edit-mesh node's share of the class (selection of single elements,
// adjacency rebuild, builders, picking, drawing, transforms) lives in
// editMeshEditing.cpp and editMeshDrawing.cpp.
#pragma once

#include "engine/core/color.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/ray3.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/system/field.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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
template <class T> class aabbtreeEditMeshFaceWrap;
template <class T> class aabbtreeEditMeshVertWrap;
} // namespace VYR::MATH::SPATIAL
namespace VYR::MESH::EDITING {
class editMeshNode;
}

namespace VYR::MESH {

// Which sections the em2 writer emits: 19 one-byte switches, of which the
// writer reads indices 2, 4, 5, 6, 10, 11, 12, 15, 16 and 17.
struct em2SaveOptions {
    std::array<unsigned char, 19> switches{};

    // Positions, vertex flags, polygons and every layer kind.
    static em2SaveOptions defaultSet();
    // The node's colour form: positions and polygons, vertex colours and
    // face colours on request.
    static em2SaveOptions colorSet(bool vertexColors, bool faceColors);
    bool isSet(unsigned index) const { return index < switches.size() && switches[index] != 0; }
};

// One point of a cut path, as the geodesic paths record it: the kind (0 at
// a vertex, 1 inside a face, 2 on an edge), the element index and the
// position. The cut reads only the kind.
struct polylineCutPathVertex {
    std::int32_t kind = 0;
    std::int32_t index = 0;
    float x = 0, y = 0, z = 0;
};
static_assert(sizeof(polylineCutPathVertex) == 20);

class editMesh {
public:
    // --- flag bits --------------------------------------------------------
    // Vertices use 2 for selected and 4 for deleted; polygons and edges the
    // other way round.
    static constexpr unsigned char VERTEX_SELECTED = 2;
    static constexpr unsigned char VERTEX_DELETED = 4;
    static constexpr unsigned char FACE_DELETED = 2;
    static constexpr unsigned char FACE_SELECTED = 4;
    static constexpr unsigned char FACE_VISITED = 16;
    static constexpr unsigned char EDGE_DELETED = 2;
    static constexpr unsigned char EDGE_SELECTED = 4;
    static constexpr unsigned char EDGE_HARD = 8;

    // Packing of edge words and ef entries: 26 bits of index, 6 of count.
    static constexpr std::uint32_t INDEX_BITS = 26;
    static constexpr std::uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
    static constexpr std::uint32_t MAX_EDGE_FACES = 63;

    // --- records ------------------------------------------------------------
    struct vertexRecord {
        // Transparent black, at the origin, with no normal and no edge.
        vertexRecord() = default;
        // The same at p.
        explicit vertexRecord(const MATH::point3<float>& p) : position(p) { }

        MATH::point3<float> normal{0, 0, 0};
        MATH::point3<float> position{0, 0, 0};
        CORE::color color;
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
    };
    struct polygonRecord {
        MATH::point3<float> normal{0, 0, 0};
        std::uint32_t firstCorner = 0;
        std::uint32_t cornerCount = 0;
        std::uint16_t chunkId = 0;
    };
    struct edgeRecord {
        std::uint32_t v0 = 0;
        std::uint32_t v1 = 0;
        // Bits 0..25: start of the run in ef; bits 26..31: face count.
        std::uint32_t faces = 0;

        std::uint32_t faceStart() const { return faces & INDEX_MASK; }
        std::uint32_t faceCount() const { return faces >> INDEX_BITS; }
        void setFaces(std::uint32_t start, std::uint32_t count)
        {
            faces = (start & INDEX_MASK) | (count << INDEX_BITS);
        }
    };
    struct cornerRecord {
        std::uint32_t polygon = 0;
        std::uint32_t vertex = 0;
        std::uint32_t third = 0; // kept and copied, never read
        std::uint16_t chunkIndex = 0;
    };
    // ef entry helpers: polygon in bits 0..25, corner position in 26..31.
    static std::uint32_t packFaceEntry(std::uint32_t polygon, std::uint32_t position)
    {
        return (polygon & INDEX_MASK) | (position << INDEX_BITS);
    }
    static std::uint32_t entryPolygon(std::uint32_t entry) { return entry & INDEX_MASK; }
    static std::uint32_t entryPosition(std::uint32_t entry) { return entry >> INDEX_BITS; }

    // A named per-element layer read from and written to em2 files.
    template <class T> class memAuxData {
    public:
        virtual ~memAuxData() = default;
        std::vector<T> data;
        std::string name;
    };

    // The most indices one draw of a chunk asks for (a whole number of
    // triangles and of lines): a chunk of few vertices may hold millions of
    // indices, as many faces may share them, and is drawn in pieces.
    static constexpr unsigned MAX_DRAW_INDICES = 3u << 16;

    // One piece of a drawn surface, edge set, overlay or point set: at most
    // chunkVertexLimit vertices, with its own vertex layout, vertex buffer
    // and index buffer, drawn MAX_DRAW_INDICES indices at a time. The
    // renderer fills and frees the buffers; GPU copies are released through
    // the renderer before the chunk is deleted (the destructor frees only
    // the CPU side).
    class renderChunk {
    public:
        renderChunk() = default;
        virtual ~renderChunk() = default;
        renderChunk(const renderChunk&) = delete;
        renderChunk& operator=(const renderChunk&) = delete;

        RENDERING::vertexDeclaration declaration; // VERTEX_COMPONENTS mask set by the builder
        RENDERING::vertexBuffer vertices;         // positions, normals, colours
        RENDERING::indexBuffer indices;           // chunk-local triangle or line indices
        bool chunkCached = false;
        // positions, (cleared only), normals, colours
        std::array<bool, 4> chunkUpdateFlags{};
        std::vector<std::uint32_t> chunkElementMap;
        std::vector<unsigned char> chunkVertexStates;
        std::uint32_t chunkFirstElement = 0;
        std::uint32_t chunkElementCount = 0;
        std::uint32_t chunkIndexCount = 0; // indices drawn

        // Not built, or vertices flagged for a refresh.
        bool needsRefresh() const
        {
            return !chunkCached || chunkUpdateFlags[0] || chunkUpdateFlags[1] || chunkUpdateFlags[2]
                || chunkUpdateFlags[3];
        }
    };

    enum CHUNK_KIND : unsigned { CHUNK_SURFACE = 0, CHUNK_EDGES = 1, CHUNK_OVERLAY = 2, CHUNK_POINTS = 3 };
    struct chunkLayout {
        std::uint32_t count = 0; // chunks
        std::uint32_t last = 0;  // elements in the last chunk
        std::uint32_t limit = 0; // per-chunk limit
    };
    enum RENDER_CACHE : unsigned {
        CACHE_POINTS = 0,
        CACHE_EDGES = 1,
        CACHE_SURFACE_SELECTION = 2,
        CACHE_SURFACE = 3,
        CACHE_OVERLAY = 4,
    };

    // --- construction --------------------------------------------------------
    editMesh();
    // Deep copy of geometry, flags, counters, colours, switches and layers;
    // the copy starts without trees and chunks, its render caches stale.
    editMesh(const editMesh& other);
    editMesh& operator=(const editMesh& other);
    virtual ~editMesh();

    // Possibly null until a tree is built.
    virtual MATH::SPATIAL::aabbtreeEditMeshFaceWrap<float>* getFaceTree() { return faceTree; }
    virtual MATH::SPATIAL::aabbtreeEditMeshVertWrap<float>* getVertexTree() { return vertexTree; }

    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(vert.size()); }
    std::uint32_t polygonCount() const { return static_cast<std::uint32_t>(face.size()); }
    std::uint32_t edgeCount() const { return static_cast<std::uint32_t>(edge.size()); }
    std::uint32_t cornerCount() const { return static_cast<std::uint32_t>(fv.size()); }
    // What a mesh costs in memory once it is open and drawn, in bytes: the
    // lists it holds (vertex, face, corner and edge records with their flags
    // and adjacency) and what drawing and picking build from them (the
    // surface, edge and point chunks in smooth or flat shading, with the
    // graphics driver's copies, the selection caches and the spatial
    // trees), as measured per vertex, face and corner. A bound on opening
    // files is a bound in these bytes.
    static constexpr std::uint64_t OPEN_BYTES_PER_VERTEX = 160;
    static constexpr std::uint64_t OPEN_BYTES_PER_FACE = 48;
    static constexpr std::uint64_t OPEN_BYTES_PER_CORNER = 112;
    // What the heap takes for a block of n bytes: the allocator's header and
    // rounding (16-byte steps, 32 bytes at least), or whole pages for a
    // block large enough to be mapped on its own; 0 for none.
    static constexpr std::uint64_t heapBytes(std::uint64_t n)
    {
        constexpr std::uint64_t MAPPED = std::uint64_t(128) << 10, PAGE = 4096;
        if (n == 0)
            return 0;
        if (n >= MAPPED)
            return (n + 16 + PAGE - 1) / PAGE * PAGE;
        return std::max<std::uint64_t>(32, (n + 8 + 15) / 16 * 16);
    }
    // What one named layer costs: its object, its values and a name too long
    // to be kept inside the string, each a block of the heap, and its slot in
    // the mesh's list of layers. A layer of one value costs about 120 bytes.
    static constexpr std::uint64_t layerOpenBytes(std::uint64_t nameLength, std::uint64_t valueBytes)
    {
        constexpr std::uint64_t SHORT_NAME = 15;
        return heapBytes(sizeof(memAuxData<float>)) + heapBytes(valueBytes)
            + (nameLength > SHORT_NAME ? heapBytes(nameLength + 1) : 0) + sizeof(void*);
    }
    static std::uint64_t openBytes(std::uint64_t vertices, std::uint64_t faces, std::uint64_t corners)
    {
        return vertices * OPEN_BYTES_PER_VERTEX + faces * OPEN_BYTES_PER_FACE + corners * OPEN_BYTES_PER_CORNER;
    }
    // The same for this mesh, with its layers, face and edge colours,
    // texture coordinates and flags.
    std::uint64_t openBytes() const;
    // What a copy of its geometry (assignGeometry: elements and flags, no
    // layers or colours) costs.
    std::uint64_t geometryOpenBytes() const;
    // What its named layers cost, as they are held (values and list slots
    // by capacity).
    std::uint64_t layerOpenBytes() const;
    bool isFaceLive(std::uint32_t p) const { return p >= fflag.size() || !(fflag[p] & FACE_DELETED); }
    bool isEdgeLive(std::uint32_t e) const { return e >= eflag.size() || !(eflag[e] & EDGE_DELETED); }

    // --- element accessors (unchecked: every index must be valid) -------------
    // Copies the vertex's edgeCount entries of ve, from its firstEdge, to out.
    void getVertexEdges(std::uint32_t v, std::uint32_t* out) const
    {
        const vertexRecord& r = vert[v];
        std::copy(ve.begin() + r.firstEdge, ve.begin() + r.firstEdge + r.edgeCount, out);
    }
    std::uint32_t getPolygonCornerCount(std::uint32_t p) const { return face[p].cornerCount; }
    // The triangles of the polygon's fan: corners − 2, 0 below three corners.
    std::uint32_t getPolygonTriangleCount(std::uint32_t p) const
    {
        return face[p].cornerCount > 1 ? face[p].cornerCount - 2 : 0;
    }
    // Triangle k of the fan: the positions of corners 0, k + 1 and k + 2.
    void getFanTriangle(
        std::uint32_t p, std::uint32_t k, MATH::point3<float>& a, MATH::point3<float>& b, MATH::point3<float>& c) const
    {
        const std::uint32_t first = face[p].firstCorner;
        a = vert[fv[first].vertex].position;
        b = vert[fv[first + k + 1].vertex].position;
        c = vert[fv[first + k + 2].vertex].position;
    }
    polygonRecord& getPolygon(std::uint32_t p) { return face[p]; }
    const polygonRecord& getPolygon(std::uint32_t p) const { return face[p]; }
    vertexRecord& getVertex(std::uint32_t v) { return vert[v]; }
    const vertexRecord& getVertex(std::uint32_t v) const { return vert[v]; }
    MATH::point3<float>& getVertexPosition(std::uint32_t v) { return vert[v].position; }
    const MATH::point3<float>& getVertexPosition(std::uint32_t v) const { return vert[v].position; }
    CORE::color& getVertexColor(std::uint32_t v) { return vert[v].color; }
    const CORE::color& getVertexColor(std::uint32_t v) const { return vert[v].color; }
    std::uint32_t getEdgeCount() const { return edgeCount(); }

    // --- content and flags ----------------------------------------------------
    // Empties the geometry and deletes every layer; counters, colours,
    // switches, trees and chunks stay.
    void clear();
    void clearVertices();
    void clearEdges();
    void clearFaces();
    // Replaces geometry, flags and selection counters by the source's;
    // always true.
    bool assignGeometry(const editMesh& source);
    // Grow vflag, fflag, eflag with zero bytes to the element counts; never
    // shrink.
    void fitFlagArrays();
    void fitVertexFlags();
    void fitFaceFlags();
    void fitEdgeFlags();
    void clearFlagArrays();
    void reserveVertexFlags(std::size_t n) { vflag.reserve(n); }
    void reserveFaceFlags(std::size_t n) { fflag.reserve(n); }
    void reserveEdgeFlags(std::size_t n) { eflag.reserve(n); }
    void activateSelectionOverlay() { selectionOverlayActive = true; }
    void invalidatePoints();

    // --- appending (no flags, edges, ef or ve touched) -------------------------
    vertexRecord& addVertexRecord(const vertexRecord& v);
    vertexRecord& addVertex(float x, float y, float z);
    vertexRecord& addVertex(const MATH::point3<float>& p);
    vertexRecord& addVertex();
    edgeRecord& addEdge(std::uint32_t v0, std::uint32_t v1);
    edgeRecord& addEdge();
    // An empty list adds nothing and returns the last polygon (the list must
    // then not be empty of polygons); callers pass at least one index.
    polygonRecord& addPolygon(const std::vector<std::uint32_t>& vertices, bool reserve);
    polygonRecord& addPolygon(const std::uint32_t* vertices, std::uint32_t count, bool reserve);
    polygonRecord& addTriangle(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, bool reserve);
    polygonRecord& addQuad(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3, bool reserve);
    polygonRecord& copyPolygonFrom(const editMesh& source, std::uint32_t polygon);
    void addPolygonCorners(std::uint32_t p, const std::uint32_t* vertices, std::uint32_t count, bool reserve);
    void addTriangleCorners(std::uint32_t p, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, bool reserve);
    void addQuadCorners(
        std::uint32_t p, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3, bool reserve);
    void copyPolygonCorners(std::uint32_t p, const cornerRecord* corners, std::uint32_t count);
    std::uint32_t addEdgeColor(const CORE::color& c);

    // --- edges --------------------------------------------------------------------
    // Rebuilds edge and ef from the live polygons: edges numbered by first
    // appearance (polygons ascending, corners in winding order), smaller
    // vertex first; each ef entry holds the polygon and the position of the
    // corner where the edge ends. Leaves ve alone.
    void computeEdges();
    void rebuildEdges(bool keepWireEdges);
    std::uint32_t countWireEdges();
    bool collectWireEdges(std::vector<std::uint32_t>& pairs);
    void appendEdges(const std::vector<std::uint32_t>& pairs);
    // Edge (v0, v1) with face count 2: A at v0's position in A, B at v1's in
    // B (0 when the vertex is not a corner).
    edgeRecord& addSharedEdge(std::uint32_t polygonA, std::uint32_t v0, std::uint32_t v1, std::uint32_t polygonB);

    // --- changing polygons and edges -------------------------------------------------
    std::uint32_t splitEdge(std::uint32_t e);
    void insertVertexInPolygon(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b);
    void splitFace(std::uint32_t p, std::uint32_t va, std::uint32_t vb);
    void bridgeRings(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
    static void appendRingQuadIndices(
        std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t b, std::uint32_t n);
    static void appendTubeQuadIndices(std::vector<std::uint32_t>& out, std::uint32_t n);
    bool compactFaces();
    std::uint32_t removeUnreferencedVertices(bool keepWireEdgeVertices);
    // The map gets invalidIndex for every removed vertex.
    std::uint32_t removeUnreferencedVerticesWithMap(std::vector<std::uint32_t>& map);
    // Needs an up-to-date ve.
    void markVertexDeleted(std::uint32_t v);
    void deleteEdge(std::uint32_t e);

    // --- queries ------------------------------------------------------------------------
    // Needs an up-to-date ve.
    void collectVertexFaces(std::uint32_t v, std::vector<std::uint32_t>& out);
    void triangulateFace(std::vector<std::uint32_t>& out, std::uint32_t p) const;
    std::uint32_t countTriangles();

    // --- normals, selection and transforms ---------------------------------------------------
    void computeFaceNormals();
    void computeFaceAreaNormals();
    void computeVertexNormals();
    void accumulateVertexNormals();
    void clearFaceSelection();
    void clearVertexSelection();
    void clearEdgeSelection();
    void markAllFacesSelected();
    void setFaceFlags(std::uint32_t n, const unsigned char* bytes);
    void reverseFaceCorners();
    // Rotates every position about the mean of all positions.
    void rotate(float angle, const MATH::point3<float>& axis);
    void centerOnOrigin();
    void flipNormals();
    // Replace the tree by a new one over the current polygon (vertex)
    // records, empty when there are none, and clear the dirty flag. Every
    // pointer to the old tree is invalid afterwards.
    void rebuildFaceTree(unsigned leafSize);
    void rebuildVertexTree(unsigned leafSize);
    // What a picking adaptor holds of its edit-mesh node: the node's mesh
    // (null when the adaptor has no node).
    struct nodeAdaptor {
        const editMesh* mesh = nullptr;
    };
    static bool intersectRayOfNode(const nodeAdaptor& adaptor, const MATH::ray3<float>& ray, MATH::point3<float>& hit);

    // --- subdivision ---------------------------------------------------------
    // Each live polygon of n >= 2 corners becomes n quads around its corners
    // (those of c1 .. c(n-2) first, then c0, then c(n-1)); vertices keep their
    // indices, one vertex per old edge follows (deleted edges too), then one
    // per subdivided polygon. Deleted marks and the face selection carry over
    // to the new quads; normals are recomputed. midpointSubdivide keeps the
    // old vertices where they are; catmullClarkSubdivide smooths them
    // (border and hard edges, flag EDGE_HARD, keep their curve).
    void midpointSubdivide();
    void catmullClarkSubdivide();

    // --- render chunk layouts -------------------------------------------------------------------
    // A chunk fills up to chunkVertexLimit chunk vertices (kept between 1 and
    // 65535, the range of a corner's 16-bit chunk index) whatever the size of
    // the mesh, so the number of chunks follows what they hold: a few
    // vertices shared by many faces never cost a chunk per face.
    std::uint32_t chunkCapacity() const;
    void layoutFaceChunks();
    void layoutSharedVertexChunks();
    void layoutUnselectedFaceChunks();
    void layoutSelectedFaceChunks();
    void layoutEdgeChunks();
    void layoutSelectionChunks();
    void layoutVertexChunks();
    // Discards the overlay chunks' index buffer, vertex buffer and vertex
    // declaration on the context's renderer (when there is one), in that
    // order, and deletes the chunks; the overlay list is empty afterwards.
    void releaseRenderChunks(RENDERING::renderingContext* context);

    // --- files ------------------------------------------------------------------------------------------
    bool serializeEm2(const em2SaveOptions& options, std::vector<unsigned char>& bytes) const;
    // Validates the whole image, then applies it; false (one console line)
    // and the mesh untouched for anything malformed.
    // Refused too when the mesh would cost more than maxOpenBytes (openBytes
    // of the largest lists any section makes, with what the lists held
    // before, and every layer, colour and flag list it reads).
    bool parseEm2(
        const unsigned char* image, std::size_t size, std::size_t& offset, std::uint64_t maxOpenBytes = UINT64_MAX);
    // Gives back the room a list holds beyond its elements (the flag lists
    // keep room for one flag an element), so that what the mesh holds is
    // what openBytes counts.
    void releaseSpareCapacity();
    // parseEm2's first pass: validates the image without changing anything
    // and gives what reading it into this mesh would cost (bytes) and what
    // a copy of the resulting geometry would (geometryBytes). False (one
    // console line) for a malformed image.
    bool measureEm2(const unsigned char* image, std::size_t size, std::size_t offset, std::uint64_t& bytes,
        std::uint64_t& geometryBytes) const;
    // The same for the em2 file at path read into an empty mesh, with its
    // size; a file larger than maxFileBytes is not read.
    static bool em2FileOpenBytes(const std::string& path, std::uint64_t maxFileBytes, std::uint64_t& fileBytes,
        std::uint64_t& bytes, std::uint64_t& geometryBytes);
    bool saveEm2(const std::string& path) const;
    bool saveEm2WithOptions(const std::string& path, const em2SaveOptions& options) const;
    // With a bound, the file's bytes count too while it is read: a file
    // larger than maxOpenBytes is not read, and the mesh may cost what the
    // file leaves.
    bool loadEm2(const std::string& path, std::uint64_t maxOpenBytes = UINT64_MAX);
    void serializeRaw(std::vector<unsigned char>& bytes) const;
    // Replaces the mesh by the image (vertex and polygon lists from default
    // records, flags, colours, layers and counters emptied), then rebuilds
    // edges, adjacency and normals. False and untouched when malformed.
    bool parseRaw(const unsigned char* image, std::size_t size, std::size_t& offset);
    bool saveRaw(const std::string& path) const;
    bool loadRaw(const std::string& path);
    // What reading a PLY file costs at its height: the file's bytes, the
    // lists the reader makes and the mesh's openBytes, from the header's
    // counts. False when the header cannot be read.
    static bool plyOpenBytes(const std::string& path, std::uint64_t& bytes);
    // The same, with what the mesh alone costs once read (meshBytes).
    static bool plyOpenBytes(const std::string& path, std::uint64_t& bytes, std::uint64_t& meshBytes);
    // The same from the first headSize bytes of a PLY image of fileBytes
    // bytes, the header whole within them (ioPly::readPlyInfoFromHead).
    static bool plyOpenBytes(const unsigned char* head, std::size_t headSize, std::uint64_t fileBytes,
        const std::string& source, std::uint64_t& bytes, std::uint64_t& meshBytes);
    // With a bound, refused before anything is built when plyOpenBytes is more.
    bool loadPly(const std::string& path, SYSTEM::callBack* progress, std::uint64_t maxOpenBytes = UINT64_MAX);
    bool writeStl(const std::string& path, bool binary, SYSTEM::callBack* progress) const;
    static bool isEm2Magic(const unsigned char* bytes);

    // --- the edit-mesh node's share (selection, adjacency, builders, drawing,
    // whole-mesh transforms) ------------------------------------------------
    // Selecting keeps the four counters, the largest selected corner count
    // and the position and normal sums of the selected vertices; a vertex
    // stays selected while a selected face or edge still uses it.
    void selectFace(std::uint32_t f);
    void deselectFace(std::uint32_t f);
    void selectEdge(std::uint32_t e);
    void deselectEdge(std::uint32_t e);
    // Selected live faces become unselected and the others selected.
    void invertFaceSelection();
    // Toggles every vertex (deleted ones too), clears face and edge
    // selection; returns the selected-vertex count.
    std::uint32_t invertVertexSelection();
    void resetSelectionSums();
    // Unit normal of corners 0..2 (fast inverse square root).
    void recomputeFaceNormal(std::uint32_t f);
    // Normalised sum of the live faces around v.
    void recomputeVertexNormal(std::uint32_t v);
    void computeNormals();
    // Mean corner position; FLT_MAX in x, y, z without corners.
    MATH::point3<float> getFaceCenter(std::uint32_t f) const;
    // Flags the face deleted, deselects it and takes it out of its edges.
    void deleteFace(std::uint32_t f);
    void removeFaceFromEdge(std::uint32_t f, std::uint32_t e);
    // Deletes every selected live face; returns how many it deleted.
    std::uint32_t eraseSelectedFaces();
    // Hands every chunk's GPU objects to the renderer's discard lists (safe
    // from any thread), asks the next draw to delete the chunks and marks
    // the caches stale. Nothing while renderLocked is set.
    void releaseGpuBuffers(RENDERING::renderer* renderer);
    // After an allocation failed while building a render cache (or anything
    // else a draw of this mesh builds): every chunk and its GPU objects go
    // at once, the mesh is not drawn and nothing is built for it again until
    // it changes (invalidateRenderCaches, a copy), and the main loop learns
    // of it (RENDERING::reportDrawOutOfMemory). Drawing thread only.
    void dropRenderCachesOutOfMemory(RENDERING::renderer* renderer);
    // Marks the four geometry caches (and the overlay) stale unless
    // keepRenderCaches is set.
    void invalidateRenderCaches(bool overlayToo);
    // Rebuilds ve and the vertices' edge runs from the live edges (an empty
    // mesh too) and clears vertexEdgeAdjacencyDirty.
    void computeVertexEdgeAdjacency();
    // Builds edges when there are none and the adjacency when it is stale.
    void ensureVertexEdgeAdjacency();
    // The live edge joining a and b, invalidIndex when none.
    std::uint32_t findEdge(std::uint32_t a, std::uint32_t b);
    // Append one vertex per point and one triangle per index triple. False,
    // and nothing appended, when an index is not below the point count.
    bool buildFromTriangles(const std::vector<MATH::point3<float>>& points, const std::vector<std::uint32_t>& indices);
    bool buildFromColoredTriangles(const std::vector<MATH::point3<float>>& points,
        const std::vector<CORE::color>& colors, const std::vector<std::uint32_t>& indices);
    // Replaces the mesh; edges, adjacency, vertex tree and box built. False,
    // and the mesh untouched, when an index is out of range.
    bool buildFromPolygons(
        const std::vector<MATH::point3<float>>& points, const std::vector<std::vector<std::uint32_t>>& polygons);
    // Exchanges the geometry (records, flags, adjacency, counters, colours
    // and layers) with other's. Trees, chunks, drawing switches and colours
    // stay; both meshes' trees are marked stale and the caches invalid.
    void swapGeometry(editMesh& other);
    // Merges bit-identical positions of vertices not deleted; returns the
    // number of records merged.
    std::uint32_t removeDuplicateVertices();
    // Draws the surface, the selection overlay, the points and the edges
    // from the render chunks, rebuilding a pass whose cache mark is clear and
    // rewriting flagged chunk vertices in place.
    void render(RENDERING::renderingContext* context);
    // The cache builders: nothing while their mark is set; false when the
    // renderer refuses a declaration, component or index list.
    bool cacheFlatSurface(RENDERING::renderingContext* context);
    bool cacheSmoothSurface(RENDERING::renderingContext* context);
    bool cacheSmoothSurfaceUnselected(RENDERING::renderingContext* context);
    bool cacheSmoothSurfaceSelected(RENDERING::renderingContext* context);
    bool cacheSelectionOverlay(RENDERING::renderingContext* context);
    bool cachePoints(RENDERING::renderingContext* context);
    bool cacheEdges(RENDERING::renderingContext* context);
    // After the vertices of the listed faces moved: flags the chunk vertices
    // whose position or normal that changes (the corners of every face
    // around those vertices) so that the next draw rewrites them in place,
    // colours too when asked; the edges (through refreshEdgeChunkSelection)
    // and points drawn at those vertices follow. Faces without a surface
    // chunk are skipped. The node's updateFaces asks for no colours.
    void markFacesDirty(const std::vector<std::uint32_t>& faces, bool colours);
    // markFacesDirty with colours.
    void markFaceListDirty(const std::vector<std::uint32_t>& faces);
    void markVertexDirty(std::uint32_t v);
    // Rewrites the colours of all edge chunks when edgeColorsChanged is set.
    void refreshEdgeColors(RENDERING::renderingContext* context);
    // Mean of all vertex positions (summed in extended precision); FLT_MAX
    // in x, y, z for an empty mesh.
    MATH::point3<float> getCenter() const;
    void getCenter(MATH::point3<float>& center) const;
    void translate(const MATH::point3<float>& offset);
    void scale(float s);
    // Component-wise scaling of every position; nothing when all three
    // factors are 1. scale with a point is the same operation.
    void scaleAxes(const MATH::point3<float>& factors);
    void scale(const MATH::point3<float>& factors) { scaleAxes(factors); }
    // Row-vector transform of every position; normals untouched.
    void transform(const MATH::matrix4<float>& m);
    void translateSelectedVertices(const MATH::point3<float>& offset);
    void setVertexColor(const CORE::color& c);
    void updateBoundingBox();
    // Nearest hit on the fan triangles of the live faces, either winding, in
    // front of the origin only; ties keep the lower face. A triangle the
    // float test misses by less than its rounding is tested again in double,
    // and its hit counts when clearly nearer than the float test's (the ray
    // slipped between slivers). Without a hit: false, FLT_MAX in x, y, z and
    // face 0.
    bool intersectRay(const MATH::ray3<float>& ray, MATH::point3<float>& hit, std::uint32_t& face) const;
    bool intersectRayWithFaces(const MATH::ray3<float>& ray, const std::vector<std::uint32_t>& faces,
        MATH::point3<float>& hit, std::uint32_t& face) const;
    // The nearest hit as intersectRayWithFaces gives it over the faces of
    // every leaf of the face tree that the ray's line crosses, found front to
    // back through the tree. Without a hit the point is FLT_MAX in x, y, z
    // when the line crosses a leaf and untouched otherwise, and the face is
    // untouched. False without a face tree.
    bool intersectRayWithFaceTree(const MATH::ray3<float>& ray, MATH::point3<float>& hit, std::uint32_t& face) const;
    static bool rayHitsTriangle(const MATH::ray3<float>& ray, const MATH::point3<float>& a,
        const MATH::point3<float>& b, const MATH::point3<float>& c, MATH::point3<float>& hit);
    void flipFaceNormals();
    void flipVertexNormals();
    // Scales every position about c, component-wise by f.
    void scaleAbout(const MATH::point3<float>& c, const MATH::point3<float>& f);
    // The other end of edge e, invalidIndex when v is not an end.
    std::uint32_t getOtherEdgeVertex(std::uint32_t e, std::uint32_t v) const;
    bool isFaceIndexValid(std::uint32_t f) const { return f < face.size(); }
    bool isVertexIndexValid(std::uint32_t v) const { return v < vert.size(); }
    bool isEdgeIndexValid(std::uint32_t e) const { return e < edge.size(); }
    bool faceFlagsMatch() const { return !fflag.empty() && fflag.size() == face.size(); }
    bool vertexFlagsMatch() const { return !vflag.empty() && vflag.size() == vert.size(); }
    bool edgeFlagsMatch() const { return !eflag.empty() && eflag.size() == edge.size(); }
    // Edges rebuilt at the next draw unless keepRenderCaches is set.
    void invalidateEdgeCache();
    // Keeps, in order, the live faces with corners of which some corner is
    // not on vertex 0.
    void filterFaces(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const;
    // As markFaceListDirty, also marking colours, for every face whose byte
    // is set.
    void markChangedFacesDirty(const std::vector<unsigned char>& changed);
    // Flags the two chunk vertices of edge e for a refresh and records
    // whether it is selected.
    void refreshEdgeChunkSelection(std::uint32_t e);
    // The wire colour last written to the edges becomes the mesh's (or the
    // face-mode) wire colour, marking the edges for recolouring on a change.
    void applyWireColor();
    void applyFaceModeWireColor();

    // --- primitive shapes (built by the editing library) -----------------------------------------
    // Each replaces the mesh by a small shape with a fixed vertex and corner
    // numbering that the handles rely on, outward-facing, with edges,
    // adjacency, normals and box built. makeCube, makeUnitSquare and makeQuad
    // reuse the first vertex records; the others start from empty arrays.
    // Sphere of diameter 1 about the origin, axis +Y, without poles.
    void makeSphere(unsigned slices, unsigned stacks);
    // Axis-aligned unit cube centred on the origin.
    void makeCube();
    // The quad (0,0,0), (1,0,0), (1,1,0), (0,1,0), facing -Z.
    void makeUnitSquare();
    void makeQuad(const MATH::point3<float>& p0, const MATH::point3<float>& p1, const MATH::point3<float>& p2,
        const MATH::point3<float>& p3);
    // 32 rim vertices r cos t U + r sin t V, their mean, 32 triangles.
    void makeDisc(
        const MATH::point3<float>& u, const MATH::point3<float>& v, const MATH::point3<float>& w, float radius);
    // 32 x 8 quads about the axis W of the frame U, V, W.
    void makeTorus(const MATH::point3<float>& u, const MATH::point3<float>& v, const MATH::point3<float>& w,
        float ringRadius, float tubeRadius);
    // A square-section ring of 32 x 4 quads about the first axis flagged;
    // nothing without a flag.
    void makeAxisRing(bool x, bool y, bool z, float ringRadius, float tubeRadius);
    // 16-segment cone of length and base diameter 1 along the axis of the
    // non-zero component (its sign is not used).
    void makeAxisArrow(int x, int y, int z);
    // Cone of length and base diameter 1 turned from +Y onto the direction
    // about its vertex centroid.
    void makeCone(unsigned segments, MATH::point3<float> direction);
    // Cylinder of height and diameter 1 along +Y centred on the origin,
    // face 0 the top cap, face 1 the bottom cap.
    void makeCylinder(unsigned segments, unsigned heightSegments);
    // Moves the box centre to the origin and scales to a box diagonal of 2;
    // nothing when the box has no extent. The box is left dirty.
    void normalizeSize();

    // --- extrusion and triangulation (built by the editing library) ---------------------------------
    // Extrudes the faces as one region (the selected live faces for an
    // empty list): the border vertices are copied, the region moves onto the
    // copies and side quads close the gap. The region ends selected.
    void extrudeFaceRegion(const std::vector<std::uint32_t>& faces);
    // Extrudes each listed live face on its own ring of new vertices.
    void extrudeFaces(const std::vector<std::uint32_t>& faces);
    void extrudeSelectedFaces();
    // Counts the selection counters and sums afresh from the flag bytes
    // (live elements only).
    void recountSelection();
    // Every live polygon becomes the fan of triangles from its corner 0;
    // deleted polygons are dropped.
    void triangulate();

    // --- selection border (built by the editing library) ---------------------------------------------
    // Appends the border of the selected live faces as one ordered vertex
    // loop, walking border edges only; true when one loop covers the whole
    // border.
    bool getSelectionBoundaryLoops(std::vector<std::uint32_t>& loop);

    // --- polyline cut (built by the editing library) -------------------------------------------------
    // The vertex that now stands at p: a corner of the face within
    // tolerance, else the split point of the first edge within tolerance,
    // else the centre of a fan replacing the face (new triangles in out).
    std::uint32_t insertPointOnFace(
        const MATH::point3<float>& p, std::uint32_t face, std::vector<std::uint32_t>& out, float tolerance);
    // Makes consecutive path vertices mesh edges by splitting the smallest
    // live face they share; the maps carry the faces split at each vertex
    // and the pairs already cut between calls.
    void cutAlongVertexPath(const std::vector<polylineCutPathVertex>& path,
        std::map<std::uint32_t, std::vector<std::uint32_t>>& facesAtVertex,
        std::map<std::pair<std::uint32_t, std::uint32_t>, int>& doneEdges, const std::vector<std::uint32_t>& vertices);
    // Appends the faces reached from seed without crossing a selected edge.
    void floodFillFaceRegion(std::uint32_t seed, std::vector<std::uint32_t>& out);

    // --- members, in declaration order --------------------------------------------------------------
    MATH::SPATIAL::aabbtreeEditMeshFaceWrap<float>* faceTree = nullptr;
    MATH::SPATIAL::aabbtreeEditMeshVertWrap<float>* vertexTree = nullptr;
    bool visible = true;
    SYSTEM::field<bool> renderLocked;
    SYSTEM::field<bool> keepRenderCaches;
    MATH::axisAlignedBox3<float> boundingBox;
    // surface, edges, selection overlay, points
    std::array<std::vector<std::unique_ptr<renderChunk>>, 4> chunkLists;
    bool edgeColorMode = false;

    std::vector<polygonRecord> face;
    std::vector<edgeRecord> edge;
    std::vector<vertexRecord> vert;
    std::vector<MATH::point2<float>> uv;

    std::array<chunkLayout, 4> layoutCounters{};
    std::array<bool, 5> renderCacheValid{};

    // display switches
    bool selectionShownOnSurface = true;
    bool edgesDrawn = false;
    bool surfaceDrawn = true;
    bool onlySelectedDrawn = false;
    bool onlyUnselectedDrawn = false;
    bool selectionOverlayActive = false;
    bool selectionOverlayDrawn = true;
    bool vertexTreeDirty = true;
    bool faceTreeDirty = true;
    bool overlaySwitchA = false;
    bool edgeColorsChanged = false;
    bool pointColorsChanged = false;
    bool overlaySwitchB = false;
    // clearFaceSelection clears edges; clearVertexSelection clears faces and
    // edges; clearEdgeSelection clears faces.
    std::array<bool, 3> selectionCoupling{true, true, true};

    bool vertexEdgeAdjacencyDirty = true;
    bool faceAdjacencyDirty = true;
    std::uint32_t invalidIndex = 16000000;

    std::uint32_t selectedFaceCount = 0;
    std::uint32_t selectedEdgeCount = 0;
    std::uint32_t selectedVertexCount = 0;
    std::uint32_t selectedCornerCount = 0;
    MATH::point3<float> selectionPositionSum{0, 0, 0};
    MATH::point3<float> selectionNormalSum{0, 0, 0};
    std::uint32_t maxSelectedCorners = 0;

    std::vector<unsigned char> vflag;
    std::vector<unsigned char> fflag;
    std::vector<unsigned char> eflag;
    std::vector<std::uint32_t> ve;
    std::vector<std::uint32_t> ef;
    std::vector<cornerRecord> fv;
    std::uint32_t deletedCornerCount = 0;

    // Slots 1..12 of the drawing colours (index 0 is slot 1).
    std::array<CORE::color, 12> displayColors;
    void* vertexTreeRoot = nullptr;
    void* faceTreeRoot = nullptr;
    bool boundingBoxDirty = true;
    std::vector<CORE::color> faceColors;
    std::vector<CORE::color> edgeColors;
    std::vector<std::uint32_t> vertexChunkLocal;
    std::vector<std::uint16_t> vertexChunkId;
    std::uint32_t deletedVertexCount = 0;
    std::vector<std::uint32_t> edgeChunkLocal;
    std::vector<std::uint16_t> edgeChunkId;
    std::uint32_t deletedEdgeCount = 0;
    std::uint32_t deletedFaceCount = 0;
    std::uint32_t chunkVertexLimit = 20000;
    bool discardRequested = false;
    bool releaseRequested = false;
    // Set by dropRenderCachesOutOfMemory, cleared when the mesh changes.
    bool renderOutOfMemory = false;
    std::uint32_t colorMode = 0;
    std::vector<std::unique_ptr<memAuxData<float>>> auxFloatLayers;
    std::vector<std::unique_ptr<memAuxData<unsigned char>>> auxByteLayers;
    std::vector<std::unique_ptr<memAuxData<std::uint32_t>>> auxUintLayers;
    bool pointsDrawn = false;
    // Smooth (shared vertices, vertex normals) or flat (one vertex per
    // corner, face normal) surface.
    bool smoothShading = true;

private:
    void copyFrom(const editMesh& other);
    void selectVertexForSums(std::uint32_t v);
    void deselectVertexForSums(std::uint32_t v);
    bool vertexTouchesSelectedFace(std::uint32_t v) const;
    template <class Take> bool cacheSurface(RENDERING::renderingContext* context, bool flat, unsigned cache, Take take);
    // Runs one cache build; false, with every cache dropped, when it runs
    // short of memory, and at once while the mesh stays dropped.
    template <class Build> bool buildRenderCache(RENDERING::renderingContext* context, Build build);
    CORE::color edgeDrawColor(std::uint32_t e) const;
    struct rayHitSearch;
    // The fan triangles of face f against the ray, into the search.
    void rayHitsFace(const MATH::ray3<float>& ray, std::uint32_t f, rayHitSearch& search) const;
    template <class Faces>
    bool nearestRayHit(
        const MATH::ray3<float>& ray, Faces&& faces, MATH::point3<float>& hit, std::uint32_t& face) const;
    template <class Pred> void layoutSharedVertexChunksWhere(Pred take);
};

// A mesh with eight more arrays for sculpting; nothing in this system
// creates one.
class sculptMesh : public editMesh {
public:
    std::array<std::vector<float>, 8> sculptArrays;
};

} // namespace VYR::MESH

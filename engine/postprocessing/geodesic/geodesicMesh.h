// The triangle mesh the geodesic distance algorithms run on: double-precision
// vertex positions, the edges found from the triangles, every element's
// adjacent vertices, edges and faces, edge lengths, corner angles and a
// saddle-or-boundary mark per vertex; plus the surface point (MeshPoint) the
// algorithms take as sources, targets and path points.
//
// Built once by initialize and read-only afterwards. Elements live in three
// arrays that never change size after initialize, and every adjacency list is
// carved from one block pool, so element and list addresses stay valid for
// the life of the mesh. Distances are in coordinate units, angles in radians.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace geodesic {

// An unreached distance.
constexpr double INFINITE_DISTANCE = 1e100;

enum class ElementType { VERTEX = 0, EDGE = 1, FACE = 2, UNDEFINED = 3 };

class MeshElement;
class MeshVertex;
class MeshEdge;
class MeshFace;
class MeshPoint;

// A list of element pointers that lives in the mesh's pointer pool (not owned).
template <class T> class ElementList {
public:
    unsigned size() const { return count; }
    bool empty() const { return count == 0; }
    T* operator[](unsigned i) const { return static_cast<T*>(first[i]); }
    void assign(MeshElement** slots, unsigned n)
    {
        first = slots;
        count = n;
    }
    MeshElement** data() const { return first; }

private:
    unsigned count = 0;
    MeshElement** first = nullptr;
};

// Storage of all adjacency lists: blocks of pointer slots that never move or
// shrink; nothing is returned before the pool is reset or destroyed.
class PointerPool {
public:
    void reset(std::size_t blockSize, std::size_t reserve);
    // n consecutive slots.
    MeshElement** take(std::size_t n);
    std::size_t blockCount() const { return blocks.size(); }
    std::size_t capacity() const;

private:
    std::vector<std::unique_ptr<MeshElement*[]>> blocks;
    std::size_t blockSize = 0;
    std::size_t position = 0;
};

class MeshElement {
public:
    ElementList<MeshVertex> adjacentVertices;
    ElementList<MeshEdge> adjacentEdges;
    ElementList<MeshFace> adjacentFaces;
    unsigned id = 0;
    ElementType type = ElementType::UNDEFINED;
};

class MeshVertex : public MeshElement {
public:
    MeshVertex() { type = ElementType::VERTEX; }
    double x = 0, y = 0, z = 0;
    // Angle sum above 2 pi - 1e-5 (flat or saddle) or end of a boundary edge:
    // shortest paths may bend here.
    bool saddleOrBoundary = false;
};

class MeshEdge : public MeshElement {
public:
    MeshEdge() { type = ElementType::EDGE; }
    MeshVertex* v0() const { return adjacentVertices[0]; }
    MeshVertex* v1() const { return adjacentVertices[1]; }
    // Vertex 1 when v has the id of vertex 0, else vertex 0.
    MeshVertex* oppositeVertex(const MeshVertex* v) const;
    bool isBoundary() const { return adjacentFaces.size() == 1; }
    // The point in the edge's frame: x along the edge from vertex 0, y >= 0
    // its distance from the edge's line.
    void localCoordinates(const MeshPoint& point, double& x, double& y) const;
    double length = 0;
};

class MeshFace : public MeshElement {
public:
    MeshFace() { type = ElementType::FACE; }
    // The first corner that is neither end of the edge.
    MeshVertex* oppositeVertex(const MeshEdge* e) const;
    // The first edge (face edge order) without v as an end.
    MeshEdge* oppositeEdge(const MeshVertex* v) const;
    // The first edge other than e that has v as an end.
    MeshEdge* nextEdge(const MeshEdge* e, const MeshVertex* v) const;
    // The corner angle at v; 0 when v is not a corner.
    double vertexAngle(const MeshVertex* v) const;
    // Entry j is the angle at adjacent vertex j.
    double cornerAngles[3] = {0, 0, 0};
};

// A point on the surface and the element it lies on (not owned; null gives
// type UNDEFINED).
class MeshPoint {
public:
    MeshPoint() = default;
    explicit MeshPoint(MeshVertex* v) : x(v->x), y(v->y), z(v->z), element(v) { }
    // (1 - a) p0 + a p1 on edge e.
    MeshPoint(MeshEdge* e, double a);
    MeshPoint(MeshElement* e, double px, double py, double pz) : x(px), y(py), z(pz), element(e) { }

    ElementType type() const { return element ? element->type : ElementType::UNDEFINED; }
    double distance(const MeshPoint& p) const;
    double distance(const MeshVertex* v) const;

    double x = 0, y = 0, z = 0;
    MeshElement* element = nullptr;
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // coordinates: 3 x vertexCount doubles; triangles: 3 x faceCount vertex
    // indices. Replaces any previous content. Input the algorithms cannot
    // run on (an index at or beyond vertexCount, an edge of three or more
    // triangles, an edge of length 0 or not finite) leaves a mesh with the
    // vertices only that reports !isValid().
    void initialize(unsigned vertexCount, const double* coordinates, unsigned faceCount, const unsigned* triangles);
    void initialize(const std::vector<double>& coordinates, const std::vector<unsigned>& triangles);

    bool isValid() const { return valid; }
    // Bytes held by the element arrays and the pointer pool.
    std::size_t memoryBytes() const;

    // Appends to list (when not null) the vertices that may be nearest to the
    // point: a vertex itself; a face's three corners; an edge's vertex 0,
    // vertex 1, then each adjacent face's vertex opposite the edge.
    void closestVertices(const MeshPoint& point, std::vector<MeshVertex*>* list) const;

    std::vector<MeshVertex> vertices;
    std::vector<MeshEdge> edges;
    std::vector<MeshFace> faces;
    PointerPool pointerPool;

private:
    // False (and the lists half built) on an edge of three or more faces or
    // of zero length.
    bool buildAdjacency();
    void build(unsigned vertexCount, const double* coordinates, unsigned faceCount, const unsigned* triangles);
    bool valid = true;
};

} // namespace geodesic

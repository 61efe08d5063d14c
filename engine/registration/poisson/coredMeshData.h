// The reconstruction's output before it becomes a triangle mesh: core
// vertices (shared between extraction blocks, addressed directly), vertices
// appended by the container itself (addressed by their place in that list,
// stored complemented in the triangles), the triangles, and the
// triangulation of one crossing loop into triangles by fan and area flips.
#pragma once

#include "engine/math/point3.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

class CoredMeshData {
public:
    virtual void restartReading() = 0;
    virtual int appendOutOfCoreVertex(const VYR::MATH::point3<float>& p) = 0;
    // Core flags: bit k set when corner k names a core vertex.
    virtual int appendTriangle(const int index[3], int coreFlags) = 0;
    virtual int readOutOfCoreVertex(VYR::MATH::point3<float>& p) = 0;
    virtual int readTriangle(int index[3], int& coreFlags) = 0;
    virtual int outOfCoreVertexCount() = 0;
    virtual int storedTriangleCount() = 0;

    std::vector<VYR::MATH::point3<float>> coreVertices;

protected:
    ~CoredMeshData() = default;
};

class CoredVectorMeshData : public CoredMeshData {
public:
    void restartReading() override
    {
        vertexCursor = 0;
        triangleCursor = 0;
    }
    int appendOutOfCoreVertex(const VYR::MATH::point3<float>& p) override;
    int appendTriangle(const int index[3], int coreFlags) override;
    int readOutOfCoreVertex(VYR::MATH::point3<float>& p) override;
    int readTriangle(int index[3], int& coreFlags) override;
    int outOfCoreVertexCount() override { return int(outOfCoreVertices.size()); }
    int storedTriangleCount() override { return int(triangles.size()); }

    std::vector<VYR::MATH::point3<float>> outOfCoreVertices;
    std::vector<std::array<int, 3>> triangles;
    int vertexCursor = 0;
    int triangleCursor = 0;
};

struct PolygonVertex {
    int index = 0;
    bool isCore = false;
};

class PolygonTriangulation {
public:
    struct TriangulationEdge {
        int points[2] = {-1, -1};
        int triangles[2] = {-1, -1};
    };
    struct TriangulationTriangle {
        int edges[3] = {-1, -1, -1};
    };

    // The new triangle's index, or 0 when an edge would get a third triangle.
    int insertFace(int a, int b, int c);
    bool faceVertices(int triangle, int v[3]) const;
    static float faceArea(
        const VYR::MATH::point3<float>& p, const VYR::MATH::point3<float>& q, const VYR::MATH::point3<float>& r);
    int flipEdge(int edge);
    float faceArea(const int v[3]) const
    {
        return faceArea(points[std::size_t(v[0])], points[std::size_t(v[1])], points[std::size_t(v[2])]);
    }

    std::vector<VYR::MATH::point3<float>> points;
    std::vector<TriangulationEdge> edges;
    std::vector<TriangulationTriangle> triangles;
    std::unordered_map<long long, int> edgeMap;
    // Area sums closer than this count as equal.
    float areaTolerance = 0;

    static long long edgeKey(int a, int b)
    {
        const long long lo = a < b ? a : b, hi = a < b ? b : a;
        return lo | (hi << 32);
    }
};

// Triangulates one closed polygon into the mesh data; returns its vertex
// count minus 2. Non-core vertex i is at extra[i - offset].
int triangulatePolygon(int offset, CoredMeshData& mesh, const std::vector<PolygonVertex>& polygon,
    const std::vector<VYR::MATH::point3<float>>& extra);

// Copies the mesh data into the output mesh (cleared first), mapping the
// unit cube back with scale and corner. Always true on valid data.
bool copyToTriMesh(
    float scale, CoredVectorMeshData& mesh, VYR::MESH::meshInterface& output, const VYR::MATH::point3<float>& corner);

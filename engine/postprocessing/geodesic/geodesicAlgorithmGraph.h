// Approximate geodesics by shortest paths in a graph over the surface:
// Dijkstra's search over the mesh's vertices and edges, and the same search
// over a denser graph with `level` extra nodes on every edge whose steps may
// cut across faces (subdivision). Both answer the queries of
// GeodesicAlgorithmBase; the polyline cut uses the exact algorithm instead.
#pragma once

#include "engine/postprocessing/geodesic/geodesicAlgorithmBase.h"

#include <functional>
#include <set>
#include <vector>

namespace geodesic {

// One node per mesh vertex; node index = vertex id.
struct DijkstraNode {
    double distance = INFINITE_DISTANCE;
    unsigned sourceIndex = 0;
    DijkstraNode* previous = nullptr;
    MeshVertex* vertex = nullptr;

    MeshPoint point() const { return MeshPoint(vertex); }
    double distanceTo(const MeshPoint& p) const { return p.distance(vertex); }
};

// A vertex point (nodes 0 .. V - 1) or a point on an edge (node V + level *
// edge id + k, at the fraction (k + 1) / (level + 1) from the edge's vertex 0).
struct SubdivisionNode : MeshPoint {
    SubdivisionNode() = default;
    explicit SubdivisionNode(const MeshPoint& p) : MeshPoint(p) { }
    double distance = INFINITE_DISTANCE;
    unsigned sourceIndex = 0;
    SubdivisionNode* previous = nullptr;

    const MeshPoint& point() const { return *this; }
    double distanceTo(const MeshPoint& p) const { return MeshPoint::distance(p); }
};

// The queue orders: (distance, vertex id) and (distance, x, y, z, node index).
bool nodeBefore(const DijkstraNode* a, const DijkstraNode* b);
bool nodeBefore(const SubdivisionNode* a, const SubdivisionNode* b);

template <class Node> class GeodesicAlgorithmGraphBase : public GeodesicAlgorithmBase {
public:
    explicit GeodesicAlgorithmGraphBase(Mesh* mesh) : GeodesicAlgorithmBase(mesh) { }

    void propagate(std::vector<MeshPoint>& sources, double stopDistance = INFINITE_DISTANCE,
        std::vector<MeshPoint>* stopPoints = nullptr) override;
    void traceBack(MeshPoint& destination, std::vector<MeshPoint>& path) override;
    // The best node's source index (0 when there is none) and its distance.
    unsigned bestSource(MeshPoint& point, double& distance) override;

    // Append to the lists.
    virtual void listNodesVisibleFromSource(MeshElement* element, std::vector<Node*>& nodes) = 0;
    virtual void listNodesVisibleFromNode(
        Node* node, std::vector<Node*>& nodes, std::vector<double>& distances, double threshold)
        = 0;

    const std::vector<Node>& getNodes() const { return nodes; }
    // Node of the vertex with this id.
    Node& vertexNode(unsigned vertexId) { return nodes[vertexId]; }

    // Ascending distance; equal distances by the node's own key.
    struct queueOrder {
        bool operator()(const Node* a, const Node* b) const { return nodeBefore(a, b); }
    };

protected:
    // The node nearest along the graph plus the straight step to the point;
    // null and INFINITE_DISTANCE when unreached.
    Node* bestNode(const MeshPoint& point, double& distance);
    bool stopCheck(std::size_t& firstUnconfirmed) const;

    std::vector<Node> nodes;
    std::set<Node*, queueOrder> queue;
    std::vector<MeshPoint> sources;
};

class GeodesicAlgorithmDijkstra : public GeodesicAlgorithmGraphBase<DijkstraNode> {
public:
    explicit GeodesicAlgorithmDijkstra(Mesh* mesh);
    void printStatistics() override;
    void listNodesVisibleFromSource(MeshElement* element, std::vector<DijkstraNode*>& nodes) override;
    void listNodesVisibleFromNode(DijkstraNode* node, std::vector<DijkstraNode*>& nodes, std::vector<double>& distances,
        double threshold) override;
};

class GeodesicAlgorithmSubdivision : public GeodesicAlgorithmGraphBase<SubdivisionNode> {
public:
    // level: extra nodes per edge.
    explicit GeodesicAlgorithmSubdivision(Mesh* mesh, unsigned level = 3);
    void printStatistics() override;
    void listNodesVisibleFromSource(MeshElement* element, std::vector<SubdivisionNode*>& nodes) override;
    void listNodesVisibleFromNode(SubdivisionNode* node, std::vector<SubdivisionNode*>& nodes,
        std::vector<double>& distances, double threshold) override;
    unsigned subdivisionLevel() const { return level; }
    // Index of extra node k of edge e.
    std::size_t edgeNodeIndex(unsigned edgeId, unsigned k) const
    {
        return mesh->vertices.size() + std::size_t(level) * edgeId + k;
    }

private:
    void appendElementNodes(MeshElement* element, std::vector<SubdivisionNode*>& out, double threshold);
    unsigned level;
};

} // namespace geodesic

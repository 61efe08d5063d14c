// The common interface of the geodesic distance algorithms: propagate from
// source points, then ask the distance and nearest source of any surface
// point (bestSource) or the shortest path back to a source (traceBack); the
// stop conditions of a propagation; the statistics lines.
//
// An algorithm holds a plain pointer to its mesh, which must outlive it. It
// is used by one thread at a time; nothing here throws or locks, and
// diagnostics are console lines.
#pragma once

#include "engine/postprocessing/geodesic/geodesicMesh.h"

#include <string>
#include <utility>
#include <vector>

namespace geodesic {

enum class AlgorithmType { EXACT = 0, DIJKSTRA = 1, SUBDIVISION = 2, UNDEFINED = 3 };

class GeodesicAlgorithmBase {
public:
    explicit GeodesicAlgorithmBase(Mesh* mesh) : mesh(mesh) { }
    virtual ~GeodesicAlgorithmBase() = default;
    GeodesicAlgorithmBase(const GeodesicAlgorithmBase&) = delete;
    GeodesicAlgorithmBase& operator=(const GeodesicAlgorithmBase&) = delete;

    // Distances from the sources (points on elements of the mesh). The
    // propagation may stop once the queue has passed stopDistance and every
    // stop point's nearest vertex is settled; results farther than
    // propagationDistanceStopped then read as unreached. Every call starts
    // from scratch.
    virtual void propagate(std::vector<MeshPoint>& sources, double stopDistance = INFINITE_DISTANCE,
        std::vector<MeshPoint>* stopPoints = nullptr)
        = 0;
    // The shortest path from destination back to its nearest source:
    // destination first, source last; empty when the destination is unreached.
    virtual void traceBack(MeshPoint& destination, std::vector<MeshPoint>& path) = 0;
    // Index (in the last propagate's source list) of the source nearest to the
    // point, and its distance (INFINITE_DISTANCE when unreached).
    virtual unsigned bestSource(MeshPoint& point, double& distance) = 0;
    // "propagation step took <seconds> seconds "; the algorithms add lines.
    virtual void printStatistics();
    virtual std::string name() const;

    // Called first by every propagate: the stop distance, and per stop point
    // its nearest candidate vertex (closestVertices) with that distance as an
    // offset.
    void setStopConditions(std::vector<MeshPoint>* stopPoints, double stopDistance);

    Mesh* getMesh() const { return mesh; }

    AlgorithmType type = AlgorithmType::UNDEFINED;
    std::vector<std::pair<MeshVertex*, double>> stopVertices;
    double maxPropagationDistance = INFINITE_DISTANCE;
    double timeConsumed = 0;                               // seconds, last propagation
    double propagationDistanceStopped = INFINITE_DISTANCE; // queue minimum when stopped

protected:
    Mesh* mesh;
};

// Seconds between two readings of the process clock (milliseconds).
double secondsBetween(unsigned startMs, unsigned endMs);
unsigned processClockMs();

} // namespace geodesic

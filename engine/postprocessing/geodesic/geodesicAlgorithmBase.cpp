/*
 * Supplies what the geodesic algorithms have in common: the stop conditions of a propagation, its
 * timing line and the clock readings behind it. The stop conditions must be set before a
 * propagation starts, because its loop compares its progress with them to decide whether it may
 * end early.
 */
#include "engine/postprocessing/geodesic/geodesicAlgorithmBase.h"

#include "engine/system/console.h"
#include "platform/time/clock.h"

#include <sstream>

namespace geodesic {

void GeodesicAlgorithmBase::printStatistics()
{
    std::ostringstream line;
    line << "propagation step took " << timeConsumed << " seconds ";
    VYR::SYSTEM::consoleLine(line.str());
}

std::string GeodesicAlgorithmBase::name() const
{
    switch (type) {
    case AlgorithmType::EXACT:
        return "exact";
    case AlgorithmType::DIJKSTRA:
        return "dijkstra";
    case AlgorithmType::SUBDIVISION:
        return "subdivision";
    default:
        return "undefined";
    }
}

void GeodesicAlgorithmBase::setStopConditions(std::vector<MeshPoint>* stopPoints, double stopDistance)
{
    maxPropagationDistance = stopDistance;
    // Cleared before the null test, so that a call without stop points drops those of an earlier
    // call.
    stopVertices.clear();
    if (!stopPoints)
        return;
    std::vector<MeshVertex*> candidates;
    stopVertices.reserve(stopPoints->size());
    for (const MeshPoint& point : *stopPoints) {
        candidates.clear();
        mesh->closestVertices(point, &candidates);
        MeshVertex* best = nullptr;
        double bestDistance = 1e100;
        for (MeshVertex* v : candidates) {
            const double d = point.distance(v);
            if (d < bestDistance) {
                bestDistance = d;
                best = v;
            }
        }
        if (best) // a point off the mesh's elements has no candidate
            stopVertices.emplace_back(best, bestDistance);
    }
}

unsigned processClockMs() { return plat::time::processClockMs(); }

// The unsigned subtraction comes before the conversion, so a clock that wraps once in between
// still gives the right span.
double secondsBetween(unsigned startMs, unsigned endMs) { return static_cast<double>(endMs - startMs) / 1000.0; }

} // namespace geodesic

// A geodesic computation kept by the CAD engine: the algorithm, the mesh it
// runs on and a list of plain values. It owns the algorithm and the mesh.
#pragma once

#include "engine/cad/cadRep.h"
#include "engine/postprocessing/geodesic/geodesicAlgorithmBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::CADENGINE {

struct cadEngine::geodesicInfo {
    virtual ~geodesicInfo() = default;

    // Declared before the algorithm so that the algorithm, which points at
    // the mesh, goes first.
    std::unique_ptr<geodesic::Mesh> mesh;
    std::unique_ptr<geodesic::GeodesicAlgorithmBase> algorithm;
    std::uint32_t words[3] = {0, 0, 0};
    std::vector<std::uint32_t> values;
};

} // namespace VYR::CADENGINE

// Counts a mesh's open edges, for the tests of the tools that close or cut
// surfaces.
#pragma once

#include "engine/mesh/meshInterface.h"

#include <map>
#include <utility>

namespace toolTesting {

// Undirected edges used by exactly one live face.
inline unsigned boundaryEdges(const VYR::MESH::meshInterface& m)
{
    std::map<std::pair<unsigned, unsigned>, unsigned> uses;
    for (unsigned f = 0; f < m.fn(); ++f) {
        if (m.hasFaceFlags() && m.isFaceDeleted(f))
            continue;
        for (unsigned j = 0; j < 3; ++j) {
            unsigned a = m.fV(f, j), b = m.fV(f, (j + 1) % 3);
            if (a > b)
                std::swap(a, b);
            ++uses[{a, b}];
        }
    }
    unsigned n = 0;
    for (const auto& [edge, count] : uses)
        n += count == 1 ? 1 : 0;
    return n;
}

} // namespace toolTesting

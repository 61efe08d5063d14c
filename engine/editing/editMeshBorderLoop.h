// The selection border of an edit-mesh node's mesh, for callers holding the
// node by shared pointer.
#pragma once

#include "engine/system/sharedPointer.h"

#include <cstdint>
#include <vector>

namespace VYR::MESH::EDITING {

class editMeshNode;

// editMesh::getSelectionBoundaryLoops on the node's mesh, under the node's
// render mutex; false for a null node.
bool getNodeSelectionBoundaryLoops(const SYSTEM::sharedPointer<editMeshNode>& node, std::vector<std::uint32_t>& loop);

} // namespace VYR::MESH::EDITING

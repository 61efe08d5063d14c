// The clean-up sequences that the model loader, the hole-filling tool and
// the polyline cut run on a model through meshInterface, in one place.
// Given an edit-mesh node, each holds the node's edit lock from start to
// end, so a draw finds the model as it was or finished (repairMesh,
// getHoleSizes and fillHoles do the same for their own calls).
#pragma once

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

// Duplicate faces, duplicate vertices, degenerate and zero-area faces, fin
// faces, non-manifold vertices, fin faces, repairMesh, fin faces, duplicate
// and unreferenced vertices; then unit normals are recomputed.
void runCleanUpSequence(meshInterface* mesh);

// The loader's hole rule, up to 8 passes: while a hole has at most 40
// boundary vertices, triangulate all such holes; otherwise, while one has
// at most 80, fill those fully. Returns the number of passes run.
unsigned runLoadTimeHoleRule(meshInterface* mesh);

} // namespace VYR::MESH::POSTPROCESSING

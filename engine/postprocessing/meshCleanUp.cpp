/*
 * Edits a mesh in place with two fixed sequences, one for general clean-up and one for closing
 * holes. Both ignore a null mesh and hold one edit guard throughout. The second measures the holes
 * again before each pass, as filling changes them.
 */
#include "engine/postprocessing/meshCleanUp.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshEditGuard.h"
#include "engine/postprocessing/meshRepair.h"

#include <vector>

namespace VYR::MESH::POSTPROCESSING {

void runCleanUpSequence(meshInterface* mesh)
{
    if (!mesh)
        return;
    // A model being drawn is never seen between two steps.
    const meshEditGuard guard(mesh);
    mesh->removeDuplicateFaces();
    mesh->removeDuplicateVertices();
    mesh->removeDegenerateFace();
    mesh->removeZeroAreaFace();
    mesh->removeNotManifoldFlagFaces();
    mesh->removeNotManifoldVertices();
    mesh->removeNotManifoldFlagFaces();
    repairMesh(mesh, mesh);
    mesh->removeNotManifoldFlagFaces();
    mesh->removeDuplicateVertices();
    mesh->removeUnReferenceVertex();
    mesh->computeVertexFaceNormalizedNormals(true);
}

unsigned runLoadTimeHoleRule(meshInterface* mesh)
{
    if (!mesh)
        return 0;
    const meshEditGuard guard(mesh);
    unsigned passes = 0;
    std::vector<unsigned> sizes;
    // Sizes come ascending, so the first one decides. Holes of 12 and 60 take two passes, limit 40
    // and then 80; the third check finds none and 2 is returned.
    for (; passes < 8; ++passes) {
        getHoleSizes(mesh, sizes);
        if (!sizes.empty() && sizes.front() <= 40)
            fillHoles(mesh, 40, mesh, true);
        else if (!sizes.empty() && sizes.front() <= 80)
            fillHoles(mesh, 80, mesh, false);
        else
            break;
    }
    return passes;
}

} // namespace VYR::MESH::POSTPROCESSING

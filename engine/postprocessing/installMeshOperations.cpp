/*
 * Hooks this library's smoothing, decimation and face extraction into function slots that the mesh
 * interface and the editing code own. Two of the functions fit their slots directly. Decimation
 * goes through an adapter that builds a triMesh from flat point and index lists, reduces it into a
 * second one and copies the result back.
 */
#include "engine/editing/meshOperationSlots.h"
#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/meshSmoothing.h"
#include "engine/postprocessing/triMesh.h"

namespace VYR::MESH::POSTPROCESSING {

namespace {

bool decimateSoup(
    const EDITING::triangleSoup& input, unsigned targetFaces, EDITING::triangleSoup& output, SYSTEM::callBack* progress)
{
    triMesh source;
    source.vertexReserve(unsigned(input.points.size()));
    for (const auto& p : input.points)
        source.addVertex(p);
    source.facesReserve(unsigned(input.triangles.size() / 3));
    // Three indices make a face; testing i + 2 drops an incomplete tail, so 7 indices give two
    // faces.
    for (std::size_t i = 0; i + 2 < input.triangles.size(); i += 3)
        source.addTriFace(input.triangles[i], input.triangles[i + 1], input.triangles[i + 2]);
    triMesh result;
    // On failure output keeps its previous contents.
    if (!editing::decimate(source, targetFaces, result, progress))
        return false;
    output.points = result.getVertexPositionVector();
    output.triangles.assign(result.getFaceIndexVector().begin(), result.getFaceIndexVector().end());
    return true;
}

} // namespace

void installMeshOperations()
{
    meshInterface::setTaubinSmoother(&taubinSmoothingSlot);
    EDITING::setDecimator(&decimateSoup);
    EDITING::setFaceExtractor(&editing::extractFacesToMeshInterface);
}

// Every program that holds triangle meshes links this library's mesh
// source, which references this flag: the slots are filled before main.
const bool meshOperationsInstalled = (installMeshOperations(), true);

} // namespace VYR::MESH::POSTPROCESSING

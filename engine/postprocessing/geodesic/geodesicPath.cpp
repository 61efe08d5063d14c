/*
 * Connects the edit mesh to the geodesic library. A context is filled with a triangle copy of the
 * edit mesh and given one algorithm that works on that copy; each query then propagates from the
 * source vertex, traces back from the target and turns the surface points into edit-mesh indices.
 * That translation rests on how the copy was made: vertex ids carry over unchanged, face ids go
 * through the face map, and edges are found again by their end vertices. The mesh has to be filled
 * before a path is computed.
 */
#include "engine/postprocessing/geodesic/geodesicPath.h"

#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"
#include "engine/postprocessing/geodesic/geodesicAlgorithmGraph.h"
#include "engine/system/console.h"

namespace VYR::MESH::POSTPROCESSING {

geodesic::AlgorithmType algorithmTypeOf(int contextAlgorithmType)
{
    switch (contextAlgorithmType) {
    case 0:
        return geodesic::AlgorithmType::EXACT;
    case 1:
        return geodesic::AlgorithmType::SUBDIVISION;
    case 2:
        return geodesic::AlgorithmType::DIJKSTRA;
    default:
        return geodesic::AlgorithmType::UNDEFINED;
    }
}

void initGeodesicMeshFromEditMesh(const editMesh& mesh, geodesicPathContext& context)
{
    std::vector<double> coordinates;
    coordinates.reserve(3 * std::size_t(mesh.vertexCount()));
    for (const editMesh::vertexRecord& v : mesh.vert) {
        coordinates.push_back(v.position.x);
        coordinates.push_back(v.position.y);
        coordinates.push_back(v.position.z);
    }
    std::vector<unsigned> triangles;
    triangles.reserve(3 * std::size_t(mesh.polygonCount()));
    context.faceMap.clear();
    for (std::uint32_t p = 0; p < mesh.polygonCount(); ++p) {
        const editMesh::polygonRecord& polygon = mesh.face[p];
        if (!mesh.isFaceLive(p) || polygon.cornerCount < 3)
            continue;
        // Pushed in step with the triangles, so the entry's position is the geodesic face id: with
        // polygons 0, 2 and 5 copied, face 1 maps back to polygon 2.
        context.faceMap.push_back(p);
        for (std::uint32_t c = 0; c < 3; ++c)
            triangles.push_back(mesh.fv[polygon.firstCorner + c].vertex);
    }
    context.mesh.initialize(coordinates, triangles);
}

void createGeodesicAlgorithm(geodesicPathContext& context)
{
    // Dropped first, so an unknown type leaves a null algorithm, which computeGeodesicPath tests
    // for, and not the previous one.
    context.algorithm.reset();
    switch (algorithmTypeOf(context.algorithmType)) {
    case geodesic::AlgorithmType::EXACT:
        context.algorithm = std::make_unique<geodesic::GeodesicAlgorithmExact>(&context.mesh);
        break;
    case geodesic::AlgorithmType::SUBDIVISION:
        context.algorithm = std::make_unique<geodesic::GeodesicAlgorithmSubdivision>(&context.mesh, 3);
        break;
    case geodesic::AlgorithmType::DIJKSTRA:
        context.algorithm = std::make_unique<geodesic::GeodesicAlgorithmDijkstra>(&context.mesh);
        break;
    case geodesic::AlgorithmType::UNDEFINED:
        break;
    }
}

void computeGeodesicPath(unsigned targetVertex, unsigned sourceVertex, geodesicPathContext& context, editMesh& editMesh,
    std::vector<ALGO::PATH::geodesicVert>& out)
{
    geodesic::Mesh& mesh = context.mesh;
    // An index has to be valid in both meshes, since it addresses the geodesic vertices here and
    // names an edit-mesh vertex in the result.
    const std::size_t vertexCount = std::min<std::size_t>(editMesh.vertexCount(), mesh.vertices.size());
    if (targetVertex >= vertexCount || sourceVertex >= vertexCount)
        return;
    if (!context.algorithm) {
        VYR::SYSTEM::consoleLine("geodesic path: no algorithm of this type");
        return;
    }
    if (!mesh.isValid()) {
        VYR::SYSTEM::consoleLine(
            "geodesic path: the mesh has an edge of three or more faces or of zero length; no path");
        out.clear();
        return;
    }
    geodesic::MeshVertex* target = &mesh.vertices[targetVertex];
    // The stop rule reads the target's distance through its edges.
    if (target->adjacentEdges.empty()) {
        out.clear();
        return;
    }

    std::vector<geodesic::MeshPoint> sources{geodesic::MeshPoint(&mesh.vertices[sourceVertex])};
    std::vector<geodesic::MeshPoint> stops{geodesic::MeshPoint(target)};
    // The float constant is widened, so the distance passed is about 0.200000003 and not the
    // double 0.2.
    context.algorithm->propagate(sources, static_cast<double>(0.2f), &stops);
    geodesic::MeshPoint destination(target);
    std::vector<geodesic::MeshPoint> path;
    context.algorithm->traceBack(destination, path);

    out.resize(path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        const geodesic::MeshPoint& point = path[k];
        ALGO::PATH::geodesicVert& record = out[k];
        switch (point.type()) {
        case geodesic::ElementType::VERTEX:
            record.kind = ALGO::PATH::PATH_POINT_VERTEX;
            record.index = static_cast<int>(point.element->id);
            break;
        case geodesic::ElementType::EDGE: {
            const auto* e = static_cast<const geodesic::MeshEdge*>(point.element);
            record.kind = ALGO::PATH::PATH_POINT_EDGE;
            // Geodesic edge ids are numbered by the geodesic mesh itself, so the edit-mesh edge is
            // looked up by its two end vertices, whose ids are the same in both meshes.
            record.index = static_cast<int>(editMesh.findEdge(e->v0()->id, e->v1()->id));
            break;
        }
        case geodesic::ElementType::FACE:
            record.kind = ALGO::PATH::PATH_POINT_FACE;
            record.index = static_cast<int>(context.faceMap[point.element->id]);
            VYR::SYSTEM::consoleLine("./.");
            break;
        case geodesic::ElementType::UNDEFINED:
            break;
        }
        record.x = static_cast<float>(point.x);
        record.y = static_cast<float>(point.y);
        record.z = static_cast<float>(point.z);
    }
}

std::unique_ptr<geodesicPathContext> createGeodesicPathContext(const editMesh& mesh)
{
    auto context = std::make_unique<geodesicPathContext>();
    initGeodesicMeshFromEditMesh(mesh, *context);
    // The algorithm receives the address of the context's mesh. The context lives on the heap, so
    // that address stays the same when the pointer is handed to the caller.
    createGeodesicAlgorithm(*context);
    return context;
}

} // namespace VYR::MESH::POSTPROCESSING

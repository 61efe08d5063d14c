#include "app/tools/polylineCutComputation.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicPath.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <utility>

namespace polylineCut {

using VYR::MESH::editMesh;
using VYR::MESH::polylineCutPathVertex;
using P = VYR::MATH::point3<float>;
namespace PATH = VYR::MESH::ALGO::PATH;

namespace {

polylineCutPathVertex toCutRecord(const pathRecord& r)
{
    polylineCutPathVertex out;
    out.kind = r.kind;
    out.index = r.index;
    out.x = r.x;
    out.y = r.y;
    out.z = r.z;
    return out;
}

// Rebuilds what the parts are used with afterwards: box, unit normals,
// vertex tree, edges.
void finishPart(editMeshNode& node)
{
    node.computedBoundingBoxRef(true);
    node.computeVertexFaceNormalizedNormals(false);
    node.computeVABBTree(PART_VERTEX_TREE_LEAF);
    editMesh& m = *node.getEditMesh();
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
}

} // namespace

bool addPolylineVertsToMesh(
    const polylineDescriptor& polyline, editMeshNode& work, std::vector<std::uint32_t>& vertices)
{
    VYR::SYSTEM::consoleLine("addPolylineVertsToMesh 1");
    std::vector<P> positions;
    std::vector<unsigned> faces;
    const unsigned n = polyline.getControlPointPositions(positions, faces);
    VYR::SYSTEM::consoleLine("addPolylineVertsToMesh 2");

    editMesh& m = *work.getEditMesh();
    // Points name faces of the model as it was; the insertions append more.
    const std::uint32_t modelFaces = m.polygonCount();
    for (unsigned k = 0; k < n; ++k)
        if (faces[k] >= modelFaces)
            return false;
    vertices.assign(n, NO_VERTEX);
    std::vector<std::uint32_t> touched;
    for (unsigned k = 0; k < n; ++k) {
        const std::uint32_t f = faces[k];
        touched.clear();
        vertices[k] = m.insertPointOnFace(positions[k], f, touched, POINT_REUSE_TOLERANCE);
        m.fitFlagArrays();
        // A later point on the face just split now lies in one of the
        // triangles that replaced it.
        for (unsigned j = k + 1; j < n; ++j) {
            if (faces[j] != f)
                continue;
            for (std::uint32_t t : touched) {
                const auto& poly = m.face[t];
                const P& a = m.vert[m.fv[poly.firstCorner].vertex].position;
                const P& b = m.vert[m.fv[poly.firstCorner + 1].vertex].position;
                const P& c = m.vert[m.fv[poly.firstCorner + 2].vertex].position;
                float u = 0, v = 0, w = 0;
                P::getBarycentrics(a, b, c, positions[j], u, v, w);
                if (u > 0 && v > 0 && w > 0) {
                    faces[j] = t;
                    break;
                }
            }
        }
    }
    VYR::SYSTEM::consoleLine("addPolylineVertsToMesh 3");
    m.triangulate();
    VYR::SYSTEM::consoleLine("addPolylineVertsToMesh 4");
    VYR::SYSTEM::consoleLine("addPolylineVertsToMesh 5");
    return true;
}

void dropFacePathPoints(std::vector<pathRecord>& kept, const std::vector<pathRecord>& path)
{
    for (const pathRecord& r : path)
        if (r.kind != PATH::PATH_POINT_FACE)
            kept.push_back(r);
}

bool insertPathPointsIntoMesh(
    editMesh& m, const std::vector<std::vector<pathRecord>>& kept, std::vector<std::vector<std::uint32_t>>& vertices)
{
    const std::size_t n = kept.size();
    vertices.assign(n, {});
    // Edge points grouped by edge, edges ascending: (path, record).
    std::map<std::uint32_t, std::vector<std::pair<std::size_t, std::size_t>>> onEdge;
    for (std::size_t i = 0; i < n; ++i) {
        vertices[i].assign(kept[i].size(), NO_VERTEX);
        for (std::size_t j = 0; j < kept[i].size(); ++j) {
            const pathRecord& r = kept[i][j];
            if (r.kind == PATH::PATH_POINT_VERTEX && std::uint32_t(r.index) < m.vertexCount())
                vertices[i][j] = static_cast<std::uint32_t>(r.index);
            else if (r.kind == PATH::PATH_POINT_EDGE)
                onEdge[static_cast<std::uint32_t>(r.index)].emplace_back(i, j);
        }
    }
    // Records name edges of the mesh the paths were traced on; the splits
    // below only append edges.
    const std::uint32_t edgeCount = m.edgeCount();
    for (auto& [e, points] : onEdge) {
        if (e >= edgeCount)
            continue;
        const P first = m.vert[m.edge[e].v0].position;
        auto squared = [&](const std::pair<std::size_t, std::size_t>& at) {
            const pathRecord& r = kept[at.first][at.second];
            return (P{r.x, r.y, r.z} - first).squaredLength();
        };
        std::stable_sort(
            points.begin(), points.end(), [&](const auto& a, const auto& b) { return squared(a) < squared(b); });
        // Nearest the first vertex first: each split leaves the edge index
        // on the part towards the first vertex and answers the part towards
        // the second, where the farther points belong.
        std::uint32_t rest = e;
        for (const auto& at : points) {
            rest = m.splitEdge(rest);
            const std::uint32_t v = m.vertexCount() - 1;
            const pathRecord& r = kept[at.first][at.second];
            m.vert[v].position = P{r.x, r.y, r.z};
            vertices[at.first][at.second] = v;
        }
    }
    // A point left without a vertex would cut along a vertex that is not
    // there.
    for (const auto& list : vertices)
        if (std::find(list.begin(), list.end(), NO_VERTEX) != list.end())
            return false;

    std::map<std::uint32_t, std::vector<std::uint32_t>> facesAtVertex;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> doneEdges;
    std::vector<polylineCutPathVertex> path;
    std::vector<std::uint32_t> reversed;
    for (std::size_t i = 0; i < n; ++i) {
        path.clear();
        for (auto r = kept[i].rbegin(); r != kept[i].rend(); ++r)
            path.push_back(toCutRecord(*r));
        reversed.assign(vertices[i].rbegin(), vertices[i].rend());
        m.cutAlongVertexPath(path, facesAtVertex, doneEdges, reversed);
    }
    return true;
}

void splitOffFaceRegion(std::uint32_t seed, editMeshNode& work, editMeshNode& result)
{
    editMesh& w = *work.getEditMesh();
    w.fitFlagArrays();
    w.selectFace(seed);
    std::vector<std::uint32_t> region;
    w.floodFillFaceRegion(seed, region);
    for (std::uint32_t f : region)
        w.selectFace(f);

    result.clear();
    editMesh& r = *result.getEditMesh();
    r.assignGeometry(w);
    r.eraseSelectedFaces();
    r.removeUnreferencedVertices(true);
    r.triangulate();

    w.invertFaceSelection();
    w.eraseSelectedFaces();
    std::vector<std::uint32_t> map;
    w.removeUnreferencedVerticesWithMap(map);
    w.triangulate();
}

bool cutMeshAlongPolyline(const polylineDescriptor& polyline, const editMeshNode& source, std::uint32_t seedFace,
    editMeshNode& work, editMeshNode& result)
{
    const std::size_t n = polyline.controlPoints.size();
    if (n < 3 || seedFace >= source.fn() || source.f2vNum(seedFace) < 3)
        return false;
    const P centre = (source.vPos(seedFace, 0) + source.vPos(seedFace, 1) + source.vPos(seedFace, 2)) * 0.33333334f;

    work.clear();
    editMesh& m = *work.getEditMesh();
    m.assignGeometry(*source.getEditMesh());
    // The fill below selects the region: a selection the model came with
    // must not join it.
    m.clearFaceSelection();
    if (m.edgeCount() == 0)
        m.computeEdges();

    std::vector<std::uint32_t> controlVertices;
    if (!addPolylineVertsToMesh(polyline, work, controlVertices))
        return false;

    std::vector<std::vector<pathRecord>> paths(n);
    {
        VYR::MESH::POSTPROCESSING::geodesicPathContext context;
        VYR::MESH::POSTPROCESSING::initGeodesicMeshFromEditMesh(m, context);
        context.algorithmType = 0;
        VYR::MESH::POSTPROCESSING::createGeodesicAlgorithm(context);
        for (std::size_t i = 0; i < n; ++i)
            VYR::MESH::POSTPROCESSING::computeGeodesicPath(
                controlVertices[(i + 1) % n], controlVertices[i], context, m, paths[i]);
    }
    std::vector<std::vector<pathRecord>> kept(n);
    for (std::size_t i = 0; i < n; ++i)
        dropFacePathPoints(kept[i], paths[i]);
    paths.clear();

    std::vector<std::vector<std::uint32_t>> loop;
    if (!insertPathPointsIntoMesh(m, kept, loop))
        return false;
    for (auto& list : loop)
        std::reverse(list.begin(), list.end());

    m.fitFlagArrays();
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    m.clearEdgeSelection();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t edges = m.edgeCount();
        const auto& here = loop[i];
        const auto& next = loop[(i + 1) % n];
        if (here.empty() || next.empty())
            return false;
        std::uint32_t e = m.findEdge(here.back(), next.front());
        if (e < edges)
            m.selectEdge(e);
        for (std::size_t p = 0; p < here.size(); ++p) {
            e = m.findEdge(here[p], here[(p + 1) % here.size()]);
            if (e < edges)
                m.selectEdge(e);
        }
    }

    // The cut copy has faces where the seed was; the one nearest the seed's
    // centre seeds the fill.
    float distance = 0;
    P closest;
    unsigned seed = 0;
    if (!work.getClosestPoint(centre, FLT_MAX, distance, closest, seed))
        return false;
    splitOffFaceRegion(seed, work, result);

    finishPart(work);
    finishPart(result);
    return true;
}

} // namespace polylineCut

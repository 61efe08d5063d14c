#include "app/tools/polylineCutComputation.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicPath.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numeric>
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

// The eigenvectors of the symmetric 3 x 3 matrix a (columns of v) and its
// eigenvalues (the diagonal of a on return), by Jacobi rotations.
void symmetricEigen(double a[3][3], double v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off == 0)
            return;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

// Twice the signed area of the triangle (a, b, c) in the plane.
double orient(const double a[2], const double b[2], const double c[2])
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool segmentsCross(const double a[2], const double b[2], const double c[2], const double d[2])
{
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// Whether every face of faces lies on one connected piece of m (faces
// joined through shared vertices).
bool onOnePiece(const editMesh& m, const std::vector<unsigned>& faces)
{
    std::vector<std::uint32_t> parent(m.vertexCount());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&parent](std::uint32_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f) {
        if (f < m.fflag.size() && (m.fflag[f] & editMesh::FACE_DELETED))
            continue;
        const auto& poly = m.face[f];
        if (poly.cornerCount == 0)
            continue;
        const std::uint32_t first = find(m.fv[poly.firstCorner].vertex);
        for (std::uint32_t k = 1; k < poly.cornerCount; ++k) {
            const std::uint32_t other = find(m.fv[poly.firstCorner + k].vertex);
            if (other != first)
                parent[other] = first;
        }
    }
    std::uint32_t piece = NO_VERTEX;
    for (unsigned f : faces) {
        if (m.face[f].cornerCount == 0)
            continue;
        const std::uint32_t here = find(m.fv[m.face[f].firstCorner].vertex);
        if (piece == NO_VERTEX)
            piece = here;
        else if (here != piece)
            return false;
    }
    return true;
}

// Cuts m along every path with fresh bookkeeping. loop[i] lists the
// vertices of kept[i] in the opposite order, the order the loop runs.
void cutAlongPaths(
    editMesh& m, const std::vector<std::vector<pathRecord>>& kept, const std::vector<std::vector<std::uint32_t>>& loop)
{
    std::map<std::uint32_t, std::vector<std::uint32_t>> facesAtVertex;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> doneEdges;
    std::vector<polylineCutPathVertex> path;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        path.clear();
        for (auto r = kept[i].rbegin(); r != kept[i].rend(); ++r)
            path.push_back(toCutRecord(*r));
        m.cutAlongVertexPath(path, facesAtVertex, doneEdges, loop[i]);
    }
}

// How many consecutive vertices of the loop (each path in loop order, its
// last vertex followed by the next path's first) are neither one vertex nor
// the ends of an edge of m. m's edges must be current.
std::size_t loopGaps(editMesh& m, const std::vector<std::vector<std::uint32_t>>& loop)
{
    std::size_t gaps = 0;
    const std::uint32_t edges = m.edgeCount();
    auto joined = [&](std::uint32_t u, std::uint32_t w) { return u == w || m.findEdge(u, w) < edges; };
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const auto& here = loop[i];
        const auto& next = loop[(i + 1) % loop.size()];
        if (here.empty() || next.empty()) {
            ++gaps;
            continue;
        }
        for (std::size_t p = 0; p + 1 < here.size(); ++p)
            gaps += joined(here[p], here[p + 1]) ? 0 : 1;
        gaps += joined(here.back(), next.front()) ? 0 : 1;
    }
    return gaps;
}

// Tolerance, in model units, within which a control point counts as lying
// on a corner or an edge of face f: a few roundings of the face's largest
// coordinate, so that a point on a slanted edge splits that edge instead of
// leaving a triangle of no area beside it.
float boundaryTolerance(const editMesh& m, std::uint32_t f, const P& p)
{
    float scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    const auto& poly = m.face[f];
    for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
        const P& c = m.vert[m.fv[poly.firstCorner + k].vertex].position;
        scale = std::max({scale, std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    }
    return std::max(POINT_REUSE_TOLERANCE, POINT_SNAP_ROUNDINGS * FLT_EPSILON * scale);
}

// Turns polygon p's corners so that the fan triangulate() makes from corner
// 0 has the largest smallest triangle. A corner put on a straight side, as
// an edge split leaves it, makes a triangle of no area when the fan starts
// next to it.
void startFanAtFattestCorner(editMesh& m, std::uint32_t p)
{
    const std::uint32_t n = m.face[p].cornerCount, first = m.face[p].firstCorner;
    if (n <= 3)
        return;
    std::vector<std::uint32_t> ring(n);
    for (std::uint32_t k = 0; k < n; ++k)
        ring[k] = m.fv[first + k].vertex;
    std::uint32_t best = 0;
    double bestSmallest = -1;
    for (std::uint32_t s = 0; s < n; ++s) {
        const P& apex = m.vert[ring[s]].position;
        double smallest = DBL_MAX;
        for (std::uint32_t j = 1; j + 1 < n; ++j) {
            const P& b = m.vert[ring[(s + j) % n]].position;
            const P& c = m.vert[ring[(s + j + 1) % n]].position;
            smallest = std::min(smallest, double((b - apex).cross(c - apex).length()));
        }
        if (smallest > bestSmallest) {
            bestSmallest = smallest;
            best = s;
        }
    }
    for (std::uint32_t k = 0; k < n; ++k)
        m.fv[first + k].vertex = ring[(best + k) % n];
}

} // namespace

cutRefusal checkPolylineShape(const std::vector<P>& points)
{
    const std::size_t n = points.size();
    if (n < 3)
        return cutRefusal::enclosesNothing;
    double centre[3] = {0, 0, 0};
    for (const P& p : points)
        for (int k = 0; k < 3; ++k)
            centre[k] += p[k];
    for (double& c : centre)
        c /= double(n);
    double cov[3][3] = {};
    double perimeter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d[3] = {points[i].x - centre[0], points[i].y - centre[1], points[i].z - centre[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cov[r][c] += d[r] * d[c];
        const P& q = points[(i + 1) % n];
        const double e[3] = {double(q.x) - points[i].x, double(q.y) - points[i].y, double(q.z) - points[i].z};
        perimeter += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }
    if (perimeter == 0)
        return cutRefusal::enclosesNothing;
    // Seen along the axis of least spread.
    double axes[3][3];
    symmetricEigen(cov, axes);
    int normal = 0;
    for (int k = 1; k < 3; ++k)
        if (cov[k][k] < cov[normal][normal])
            normal = k;
    const int u = (normal + 1) % 3, v = (normal + 2) % 3;
    // Points on one spot or along one line spread in one direction at most.
    const double widest = std::max(cov[u][u], cov[v][v]), across = std::min(cov[u][u], cov[v][v]);
    if (!(across > 1e-8 * widest))
        return cutRefusal::enclosesNothing;
    std::vector<std::array<double, 2>> flat(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double d[3] = {points[i].x - centre[0], points[i].y - centre[1], points[i].z - centre[2]};
        flat[i] = {d[0] * axes[0][u] + d[1] * axes[1][u] + d[2] * axes[2][u],
            d[0] * axes[0][v] + d[1] * axes[1][v] + d[2] * axes[2][v]};
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing segment
            if (segmentsCross(flat[i].data(), flat[i + 1].data(), flat[j].data(), flat[(j + 1) % n].data()))
                return cutRefusal::crossesItself;
        }
    double area = 0;
    for (std::size_t i = 0; i < n; ++i)
        area += flat[i][0] * flat[(i + 1) % n][1] - flat[(i + 1) % n][0] * flat[i][1];
    // A circle has area / perimeter^2 = 1 / (4 pi); a line or a spot none.
    if (std::fabs(0.5 * area) <= 1e-4 * perimeter * perimeter)
        return cutRefusal::enclosesNothing;
    return cutRefusal::none;
}

bool addPolylineVertsToMesh(
    const polylineDescriptor& polyline, editMeshNode& work, std::vector<std::uint32_t>& vertices)
{
    std::vector<P> positions;
    std::vector<unsigned> faces;
    const unsigned n = polyline.getControlPointPositions(positions, faces);

    editMesh& m = *work.getEditMesh();
    // Points name faces of the model as it was; the insertions append more.
    const std::uint32_t modelFaces = m.polygonCount();
    for (unsigned k = 0; k < n; ++k)
        if (faces[k] >= modelFaces)
            return false;
    vertices.assign(n, NO_VERTEX);
    std::vector<std::uint32_t> touched;
    // Polygons that gained a corner where a point split one of their edges.
    std::vector<std::uint32_t> widened;
    for (unsigned k = 0; k < n; ++k) {
        const std::uint32_t f = faces[k];
        touched.clear();
        const std::uint32_t vertexCount = m.vertexCount();
        vertices[k] = m.insertPointOnFace(positions[k], f, touched, boundaryTolerance(m, f, positions[k]));
        m.fitFlagArrays();
        if (touched.empty() && m.vertexCount() > vertexCount)
            m.collectVertexFaces(vertices[k], widened);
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
    std::sort(widened.begin(), widened.end());
    widened.erase(std::unique(widened.begin(), widened.end()), widened.end());
    for (std::uint32_t p : widened)
        if (m.isFaceLive(p))
            startFanAtFattestCorner(m, p);
    m.triangulate();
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

    std::vector<std::vector<std::uint32_t>> reversed(n);
    for (std::size_t i = 0; i < n; ++i)
        reversed[i].assign(vertices[i].rbegin(), vertices[i].rend());
    cutAlongPaths(m, kept, reversed);
    return true;
}

bool closeCutLoop(
    editMesh& m, const std::vector<std::vector<pathRecord>>& kept, const std::vector<std::vector<std::uint32_t>>& loop)
{
    m.fitFlagArrays();
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    // Where the paths of neighbouring points meet in one face, the split for
    // one path can move the other's vertices into a face that the shared
    // bookkeeping no longer reaches, and their pair is left uncut. Cutting
    // again over the rebuilt edges joins them; every round joins at least
    // one pair or is the last.
    for (std::size_t gaps = loopGaps(m, loop); gaps > 0;) {
        cutAlongPaths(m, kept, loop);
        m.fitFlagArrays();
        m.computeEdges();
        m.computeVertexEdgeAdjacency();
        const std::size_t left = loopGaps(m, loop);
        if (left >= gaps)
            return false;
        gaps = left;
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
    cutRefusal why = cutRefusal::none;
    return cutMeshAlongPolyline(polyline, source, seedFace, work, result, why);
}

bool cutMeshAlongPolyline(const polylineDescriptor& polyline, const editMeshNode& source, std::uint32_t seedFace,
    editMeshNode& work, editMeshNode& result, cutRefusal& why)
{
    why = cutRefusal::badInput;
    const std::size_t n = polyline.controlPoints.size();
    if (n < 3 || seedFace >= source.fn() || source.f2vNum(seedFace) < 3)
        return false;
    {
        // What cannot bound a region is refused before any work.
        std::vector<P> positions;
        std::vector<unsigned> faces;
        polyline.getControlPointPositions(positions, faces);
        for (unsigned f : faces)
            if (f >= source.fn())
                return false;
        // Points on another model than the one cut lie on no piece of it.
        bool elsewhere = false;
        const VYR::MESH::meshInterface* model = &source;
        for (unsigned i = 0; i < n && !polyline.meshes.empty(); ++i) {
            const VYR::MESH::meshInterface* on = polyline.meshOf(i);
            elsewhere = elsewhere || (on && on != model);
        }
        if (elsewhere || !onOnePiece(*source.getEditMesh(), faces)) {
            why = cutRefusal::separatePieces;
            return false;
        }
        why = checkPolylineShape(positions);
        if (why != cutRefusal::none)
            return false;
    }
    why = cutRefusal::noPath;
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

    for (const auto& list : loop)
        if (list.empty())
            return false;
    // A loop with a gap splits nothing: the fill would run through it.
    if (!closeCutLoop(m, kept, loop))
        return false;
    m.clearEdgeSelection();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t edges = m.edgeCount();
        const auto& here = loop[i];
        const auto& next = loop[(i + 1) % n];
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
    why = cutRefusal::none;
    return true;
}

} // namespace polylineCut

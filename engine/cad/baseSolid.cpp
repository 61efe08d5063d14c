// Turning descriptors into base solids, keeping the base distance and the
// height handles consistent, and checking outlines against the arch.
#include "engine/cad/baseBorderJoin.h"
#include "engine/cad/baseOutline.h"
#include "engine/cad/virtualBaseComputation.h"
#include "engine/editing/editMeshNode.h"
#include "engine/math/pointHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VYR::ORTHOENGINE {

using VYR::CADENGINE::cadRep;

namespace {

// The side angles and fixedHalfHeight are not written here, so d has to carry them already. With a
// base distance of 80 the offset is 40 for the upper base and -40 for the lower, unless the fixed
// height replaces the half distance.
void fillDescriptor(const virtualBaseComputation& c, baseDescriptor& d, const baseShapeParameters& p, float sign)
{
    float h = c.baseDistance.cV() * 0.5f;
    if (p.useFixedHeight.cV())
        h = d.fixedHalfHeight;
    d.backWidth = p.backWidth.cV();
    d.backOffset = p.backOffset.cV();
    d.rearSideDepth = p.rearSideDepth.cV();
    d.midSideDepth = p.midSideDepth.cV();
    d.reservedParameter = 0;
    d.heightOffset = sign * h;
}

// Steps shared by both solids once the soup is built.
void loadSolid(virtualBaseComputation& c, const baseDescriptor& d, editMeshNode& node,
    const std::vector<point3f>& vertices, const polygonSoupFaces& faces, bool reverse)
{
    node.clear();
    node.getEditMesh()->buildFromPolygons(vertices, faces);
    // The extruder winds its faces to point outward when the ring is moved towards -z, as for the
    // upper base. The lower ring is moved towards +z, which turns the same winding inward, so that
    // solid asks for the reversal.
    if (reverse)
        node.reverseFaceOrder(true);
    // The capped ring is built at z = 0, so this puts the cap at heightOffset: 40 makes the upper
    // solid span -160 to 40, and -40 makes the lower one span -40 to 160.
    node.transform(MATH::matrix4<float>::getTranslate(0, 0, d.heightOffset));
    node.visible = true;
    node.setTransformMatrix(c.baseFrame);
    node.enableFlatSurfaceDisplay();
    placeHeightHandles(c);
}

// The first polygon is the pointed seven-corner outline for the lower base too, so the outline
// checks and handle edits can count on the same corner numbers for both. The points are copied
// because rep ends with the build.
void storeFirstPolygon(const cadRep& rep, baseDescriptor& d)
{
    d.outline.clear();
    if (rep.polygons.empty())
        return;
    const auto& polygon = *rep.polygons.front();
    for (std::size_t i = 0; i < polygon.indices.size(); ++i)
        d.outline.push_back(polygon.point(i));
}

// Depths and width are measured on the stored outline but the back offset is read from the
// parameter, so both have to come from the same build.
bool shapeLimitsHold(const baseDescriptor& D, const virtualBaseComputation& c)
{
    const auto& O = D.outline;
    if (O.size() != 7)
        return false;
    const float midStep = std::fabs(O[1].y - O[2].y);
    const float rearStep = std::fabs(O[3].y - O[2].y);
    const float backWidth = std::fabs(O[3].x - O[4].x);
    // The front chord has to be at least 10 long with corner 6 left of corner 1, which rules out
    // crossed sides. A middle step of 20 needs a rear step below 14, and a maxBackOffset of -10
    // admits offsets from -40 to -10.
    return (O[6] - O[1]).length() >= 10.0f && O[6].x < O[1].x && c.minMidSideDepth <= midStep
        && midStep <= c.maxMidSideDepth && c.minRearSideDepth <= rearStep && rearStep <= c.maxRearSideDepth
        && c.minBackWidth <= backWidth && backWidth <= c.maxBackWidth && rearStep < 0.7f * midStep
        && c.maxBackOffset - 30.0f <= D.backOffset && D.backOffset <= c.maxBackOffset;
}

bool checkOutline(const baseDescriptor& D, const virtualBaseComputation& c, const std::vector<point3f>& points,
    void (*offset)(const baseDescriptor&, float, std::vector<point3f>&))
{
    if (!shapeLimitsHold(D, c))
        return false;
    // Without points the shape limits alone decide.
    if (points.empty())
        return true;
    std::vector<point3f> inner;
    // Points are tested against the outline drawn in by 2 along its corner bisectors, not its
    // edges: a right-angled corner ends about 1.41 from both its old edges. The callback decides
    // whether a pointed or a rounded outline is used.
    offset(D, -2.0f, inner);
    for (const auto& p : points)
        if (!MATH::pointInPolygon2D(inner, p.x, p.y))
            return false;
    return true;
}

// The stored outline moved along its outward corner bisectors, as a
// descriptor whose parameters describe the moved outline.
template <class descriptorKind> descriptorKind offsetDescriptor(const baseDescriptor& D, float s)
{
    std::vector<point3f> A = D.outline;
    const std::size_t n = A.size();
    std::vector<point3f> normals(n);
    // All directions are found before any corner moves, because each depends on the unmoved
    // neighbours. They point outward on a convex outline, so a negative s shrinks it.
    for (std::size_t i = 0; i < n; ++i) {
        point3f a = A[(i + n - 1) % n] - A[i];
        point3f b = A[(i + 1) % n] - A[i];
        a.normalize();
        b.normalize();
        normals[i] = -(a + b).normalize();
    }
    for (std::size_t i = 0; i < n; ++i)
        A[i] += normals[i] * s;
    descriptorKind T;
    // Brings over the angles, which the move does not alter. T.outline stays the unmoved one,
    // which does no harm as the mesh builders read only the parameters.
    static_cast<baseDescriptor&>(T) = D;
    // The corner numbers used below hold only for seven points; with another count the parameters
    // stay those of D and s has no effect.
    if (n == 7) {
        T.backWidth = 2.0f * std::fabs(A[3].x);
        T.backOffset = A[3].y;
        T.rearSideDepth = std::fabs(A[3].y - A[2].y);
        T.midSideDepth = std::fabs(A[2].y - A[1].y);
    }
    return T;
}

} // namespace

void fillUpperDescriptor(const virtualBaseComputation& c, baseDescriptor& d, const baseShapeParameters& p)
{
    fillDescriptor(c, d, p, 1.0f);
}

void fillLowerDescriptor(const virtualBaseComputation& c, baseDescriptor& d, const baseShapeParameters& p)
{
    fillDescriptor(c, d, p, -1.0f);
}

void fillUpperDescriptor(const virtualBaseComputation& c, baseDescriptor& d)
{
    fillUpperDescriptor(c, d, c.upParameters);
}

void fillLowerDescriptor(const virtualBaseComputation& c, baseDescriptor& d)
{
    fillLowerDescriptor(c, d, c.downParameters);
}

// Reads the parameters of d and writes back its outline. With a null node just the outline and the
// result are produced. The outline is stored even when the result is false, since the sketch is
// recorded before the angles are tested.
bool buildUpperBaseSolid(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node)
{
    cadRep rep;
    std::vector<point3f> vertices;
    polygonSoupFaces faces;
    const bool result = buildPointedBaseMesh(d, rep, vertices, faces);
    if (node)
        loadSolid(c, d, *node, vertices, faces, false);
    storeFirstPolygon(rep, d);
    return result;
}

bool buildLowerBaseSolid(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node)
{
    cadRep rep;
    std::vector<point3f> vertices;
    polygonSoupFaces faces;
    const bool result = buildRoundedBaseMesh(d, rep, vertices, faces, c.arcSampleCount);
    if (node)
        loadSolid(c, d, *node, vertices, faces, true);
    storeFirstPolygon(rep, d);
    return result;
}

// Works on a copy, so the caller's height offset and stored outline stay as they were.
bool buildUpperBaseSolidAt(virtualBaseComputation& c, const baseDescriptor& d, editMeshNode* node, float h)
{
    upBaseDescriptor copy;
    static_cast<baseDescriptor&>(copy) = d;
    copy.heightOffset = h;
    return buildUpperBaseSolid(c, copy, node);
}

bool buildLowerBaseSolidAt(virtualBaseComputation& c, const baseDescriptor& d, editMeshNode* node, float h)
{
    downBaseDescriptor copy;
    static_cast<baseDescriptor&>(copy) = d;
    // h is given as a distance for both bases; the lower one lies on the negative side.
    copy.heightOffset = -h;
    return buildLowerBaseSolid(c, copy, node);
}

bool fillAndBuildUpperBase(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node)
{
    // Has to come first: the build takes its dimensions and height from d.
    fillUpperDescriptor(c, d);
    return buildUpperBaseSolid(c, d, node);
}

bool fillAndBuildLowerBase(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node)
{
    fillLowerDescriptor(c, d);
    return buildLowerBaseSolid(c, d, node);
}

namespace {

template <class descriptorKind>
bool fitBaseToPoints(const std::vector<point3f>& points, const baseDescriptor& templateDescriptor,
    virtualBaseComputation& c, const std::vector<point3f>& directions, editMeshNode& node, std::vector<point3f>& out,
    std::vector<std::uint32_t>& faces, bool up)
{
    if (points.empty())
        return false;
    float x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    descriptorKind d;
    static_cast<baseDescriptor&>(d) = templateDescriptor;
    // The points' bounding box sets the size. A box of x -25 to 25 and y 0 to 40 gives width 50,
    // back offset 0, rear depth 10 and middle depth 30, so corners 1 and 6 lie on the row y = 40
    // and the apex beyond it.
    d.backWidth = x1 - x0;
    d.backOffset = y0;
    d.rearSideDepth = 0.25f * (y1 - y0);
    d.midSideDepth = 0.75f * (y1 - y0);
    d.heightOffset = (up ? 0.5f : -0.5f) * c.baseDistance.cV();
    // The node's mesh is the projection target, so the solid has to be loaded before the points
    // are projected.
    const bool built = up ? buildUpperBaseSolid(c, d, &node) : buildLowerBaseSolid(c, d, &node);
    const VYR::MESH::editMesh& mesh = *node.getEditMesh();
    const bool matched = projectPointsOnMesh(points, directions, mesh, out, faces);
    // Each hit put on the plane its face's first two edges span.
    for (std::size_t i = 0; i < out.size() && i < faces.size(); ++i) {
        // Such a face gives no plane, so its hit stays where the projection put it.
        if (faces[i] >= mesh.polygonCount() || mesh.getPolygonCornerCount(faces[i]) < 3)
            continue;
        const auto& polygon = mesh.getPolygon(faces[i]);
        const point3f c0 = mesh.getVertexPosition(mesh.fv[polygon.firstCorner].vertex);
        const point3f c1 = mesh.getVertexPosition(mesh.fv[polygon.firstCorner + 1].vertex);
        const point3f c2 = mesh.getVertexPosition(mesh.fv[polygon.firstCorner + 2].vertex);
        const point3f n = (c1 - c0).cross(c2 - c1);
        // Dividing by the squared length spares normalizing n: with n = (0, 0, 2) and a point 3
        // above c0 the factor is 6 / 4 = 1.5, and n * 1.5 takes off exactly 3. Corners in a line
        // give n = 0 and are passed over.
        if (n.squaredLength() > 0)
            out[i] = out[i] - n * ((out[i] - c0).dot(n) / n.squaredLength());
    }
    return built && matched;
}

} // namespace

bool fitUpBaseToPoints(const std::vector<point3f>& points, const baseDescriptor& templateDescriptor,
    virtualBaseComputation& c, const std::vector<point3f>& directions, editMeshNode& node, std::vector<point3f>& out,
    std::vector<std::uint32_t>& faces)
{
    return fitBaseToPoints<upBaseDescriptor>(points, templateDescriptor, c, directions, node, out, faces, true);
}

bool fitDownBaseToPoints(const std::vector<point3f>& points, const baseDescriptor& templateDescriptor,
    virtualBaseComputation& c, const std::vector<point3f>& directions, editMeshNode& node, std::vector<point3f>& out,
    std::vector<std::uint32_t>& faces)
{
    return fitBaseToPoints<downBaseDescriptor>(points, templateDescriptor, c, directions, node, out, faces, false);
}

// Handles follow half the base distance, even when a solid uses its fixed height.
void placeHeightHandles(virtualBaseComputation& c)
{
    const float half = c.baseDistance.cV() / 2;
    if (!c.upHandleSkip && c.upHeightHandle)
        c.upHeightHandle->init(c.toModel({0, 0, half}), c.directionToModel({0, 0, 1}), 30.0f);
    if (!c.downHandleSkip && c.downHeightHandle)
        c.downHeightHandle->init(c.toModel({0, 0, -half}), c.directionToModel({0, 0, -1}), 30.0f);
    // A skip lasts for one call. As loadSolid calls this for either base, the next solid loaded
    // uses up both flags.
    c.upHandleSkip = false;
    c.downHandleSkip = false;
}

void clampBaseDistance(const virtualBaseComputation& c, float& d)
{
    // With no control points the first bound below stays far negative, so the two minimums decide.
    float m = std::numeric_limits<float>::lowest();
    for (const polylineDescriptor* polyline : {c.upBorderPolyline, c.downBorderPolyline})
        if (polyline)
            for (const auto& cp : polyline->controlPoints)
                m = std::max(m, std::fabs(cp.position.y));
    const float lower = std::max({2.0f * m + 5.0f, c.minBaseDistance, c.minBaseDistanceFloor});
    d = std::max(d, lower);
    // Applied last, so the maximum wins over the lower bound: a largest |y| of 30 asks for at
    // least 65, but a maximum of 60 gives 60.
    d = std::min(d, c.maxBaseDistance);
}

bool checkUpperOutline(const baseDescriptor& d, const virtualBaseComputation& c, const std::vector<point3f>& points)
{
    return checkOutline(d, c, points, offsetUpperOutline);
}

bool checkLowerOutline(const baseDescriptor& d, const virtualBaseComputation& c, const std::vector<point3f>& points)
{
    return checkOutline(d, c, points, offsetLowerOutline);
}

void offsetUpperOutline(const baseDescriptor& d, float s, std::vector<point3f>& out)
{
    const upBaseDescriptor T = offsetDescriptor<upBaseDescriptor>(d, s);
    cadRep rep;
    std::vector<point3f> vertices;
    polygonSoupFaces faces;
    buildPointedBaseMesh(T, rep, vertices, faces);
    out.clear();
    // The sketch adds its polygon even when the mesh build returns false, so back() exists and the
    // result can be ignored.
    const auto& polygon = *rep.polygons.back();
    for (std::size_t i = 0; i < polygon.indices.size(); ++i)
        out.push_back(polygon.point(i));
}

void offsetLowerOutline(const baseDescriptor& d, float s, std::vector<point3f>& out)
{
    const downBaseDescriptor T = offsetDescriptor<downBaseDescriptor>(d, s);
    cadRep rep;
    std::vector<point3f> vertices;
    polygonSoupFaces faces;
    // The 8 arc samples are fixed here, apart from the mesh's own arcSampleCount; the outline then
    // has 8 + 6 = 14 points.
    buildRoundedBaseMesh(T, rep, vertices, faces, 8);
    out.clear();
    const auto& polygon = *rep.polygons.back();
    for (std::size_t i = 0; i < polygon.indices.size(); ++i)
        out.push_back(polygon.point(i));
}

} // namespace VYR::ORTHOENGINE

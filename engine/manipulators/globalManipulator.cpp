// Index of this file:
// [SECTION] construction and destruction
// [SECTION] shape queries
// [SECTION] handle sizing and placing
// [SECTION] drawing
// [SECTION] hover and picking
// [SECTION] drag steps
// [SECTION] programmatic changes and commits

#include "engine/manipulators/globalManipulator.h"

#include "engine/manipulators/manipulatorLighting.h"
#include "engine/math/matrix3.h"
#include "engine/rendering/renderingContext.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;
using handler = SYSTEM::sharedPointer<SYSTEM::delegate>;

namespace {

constexpr unsigned TREE_LEAF = 40;
const CORE::color CYAN(0, 255, 255, 255), YELLOW(255, 255, 0, 255), GREY(176, 176, 176, 255);

// Works on a copy, so the caller's vector keeps its length. A zero input stays zero, which the
// rotation step tests with isZero.
point3f unit(point3f p) { return p.normalize(); }

// A normalised vector that came out zero: there was no direction to take.
bool isZero(const MATH::point3<float>& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// The vertices at the far ends of the edges that meet at vertex v, in the
// order of its incident-edge list.
std::vector<std::uint32_t> edgeNeighbours(const editMesh& m, std::uint32_t v)
{
    // The buffer is sized before getVertexEdges fills it with edge numbers; the loop then replaces
    // each number by the edge's other end. For v = 3, an edge between 3 and 7 gives 7. The mesh
    // needs its vertex-edge adjacency built first.
    std::vector<std::uint32_t> edges(m.getVertex(v).edgeCount);
    m.getVertexEdges(v, edges.data());
    for (std::uint32_t& e : edges)
        e = m.edge[e].v0 == v ? m.edge[e].v1 : m.edge[e].v0;
    return edges;
}

// Every vertex position of m, in vertex order.
std::vector<point3f> vertexPositions(const editMesh& m)
{
    std::vector<point3f> out;
    out.reserve(m.vertexCount());
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
        out.push_back(m.getVertexPosition(v));
    return out;
}

// Turns every vertex of m by r about c.
void turnAbout(editMesh& m, const point3f& c, const MATH::matrix3<float>& r)
{
    // Writes the positions directly, so normals, bounding box and search tree are out of date
    // afterwards and the caller has to refresh them. c must not refer to a vertex of m, or it
    // would change during the loop.
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v) {
        point3f& p = m.getVertexPosition(v);
        p = c + r * (p - c);
    }
}

// Puts a handle mesh's vertex mean on p and refreshes it.
void moveMeshTo(editMesh& m, const point3f& p)
{
    centreHandleMesh(m, p);
    refreshHandleMesh(m);
}

} // namespace

// [SECTION] construction and destruction -----------------------------------------------------------

globalManipulator::globalManipulator() : manipulator(false)
{
    shape = new manipulatorCube;
    centerSphere = new manipulatorSphere;
    unlimitedScaling.V() = false;
    symmetricScaling.V() = false;
    shapeDisplayScaleFactor.V() = 1.0f;
    relativeScaleLimits.V() = true;
    minScale.V() = 0.01f;
    maxScale.V() = 2.0f;
    proportionalDisplay.V() = true;
    controlPointScaleFactor.V() = 0.3f;
    scaleArrowScaleFactor.V() = 0.3f;
    translationArrowScaleFactor.V() = 0.4f;
    rotationCircleScaleFactor.V() = 1.0f;
    // A final size is the size factor times the scale factor times half the box's longest side.
    // With a half side of 1, a control point gets 0.2 × 0.3 = 0.06 and a translation arrow's head
    // length 0.3 × 0.4 = 0.12.
    controlPointSizeFactor.V() = 0.2f;
    scaleArrowHeadLengthFactor.V() = 0.3f;
    scaleArrowHeadRadiusFactor.V() = 0.15f;
    scaleArrowBodyLengthFactor.V() = 0.4f;
    scaleArrowBodyRadiusFactor.V() = 0.05f;
    translationArrowHeadLengthFactor.V() = 0.3f;
    translationArrowHeadRadiusFactor.V() = 0.15f;
    translationArrowBodyLengthFactor.V() = 0.4f;
    translationArrowBodyRadiusFactor.V() = 0.05f;
    // For a cube of half side 1 the ring radius is 1.44, just more than the 1.414 from the centre
    // to the corners of its middle section, so the ring runs outside the box even after the tube
    // radius of 0.02 is taken off.
    circleRadiusFactor.V() = 1.44f;
    circleTubeRadiusFactor.V() = 0.02f;
    circlePlaneColor.V() = CORE::color(255, 255, 255, 50);
    for (auto* f : {&renderCenter, &renderControlPoints, &renderScaleArrows, &renderTranslationArrows,
             &renderRotationCircles, &renderShape})
        *f = true;
    const RENDERING::RENDERSTATE::materialstate defaults;
    for (auto [ambient, emissive, specular, shininess] :
        {std::tuple{&circleAmbient, &circleEmissive, &circleSpecular, &circleShininess},
            std::tuple{&translationArrowAmbient, &translationArrowEmissive, &translationArrowSpecular,
                &translationArrowShininess},
            std::tuple{&scaleArrowAmbient, &scaleArrowEmissive, &scaleArrowSpecular, &scaleArrowShininess}}) {
        ambient->V() = defaults.frontAmbient.cV();
        emissive->V() = defaults.frontEmissive.cV();
        specular->V() = defaults.frontSpecular.cV();
        shininess->V() = defaults.frontShininess.cV();
    }
    circleColor.V() = CORE::color(0, 255, 0, 255);
    circleActiveColor.V() = CYAN;
    circleHighlightColor.V() = YELLOW;
    circleDisabledColor.V() = GREY;
    const CORE::color red(255, 0, 0, 255), blueish(128, 128, 255, 255);
    translationArrowHeadColor.V() = red;
    translationArrowBodyColor.V() = red;
    translationArrowHeadActiveColor.V() = CYAN;
    translationArrowBodyActiveColor.V() = CYAN;
    translationArrowHeadHighlightColor.V() = YELLOW;
    translationArrowHeadDisabledColor.V() = GREY;
    translationArrowBodyHighlightColor.V() = YELLOW;
    translationArrowBodyDisabledColor.V() = GREY;
    controlPointColor.V() = blueish;
    controlPointActiveColor.V() = CYAN;
    controlPointHighlightColor.V() = YELLOW;
    controlPointDisabledColor.V() = GREY;
    scaleArrowHeadColor.V() = blueish;
    scaleArrowBodyColor.V() = blueish;
    scaleArrowHeadActiveColor.V() = CYAN;
    scaleArrowHeadDisabledColor.V() = GREY;
    scaleArrowBodyActiveColor.V() = CYAN;
    scaleArrowHeadHighlightColor.V() = YELLOW;
    scaleArrowBodyHighlightColor.V() = YELLOW;
    scaleArrowBodyDisabledColor.V() = GREY;
    manipMatrix.V() = matrix4f::IDENTITY();
    // Registered after the default has been written and while the box is still unbuilt. A later
    // change scales the box and commits it.
    shapeDisplayScaleFactor.registerEventOnChangeValue(
        handler(SYSTEM::delegate::fromMethod<&globalManipulator::onShapeDisplayScaleFactorValueChange>(this)));
    // These four factors share one handler, which recalculates the sizes but moves no handle;
    // spheres and rings take up their new sizes in updateVisualElementsSize.
    for (auto* f :
        {&controlPointScaleFactor, &scaleArrowScaleFactor, &translationArrowScaleFactor, &rotationCircleScaleFactor})
        f->registerEventOnChangeValue(handler(
            SYSTEM::delegate::fromMethod<&globalManipulator::onProportionalDisplayScaleFactorValueChangeScale>(this)));

    // The box.
    shape->visible = true;
    // The box takes no part in picking as a widget; nearestHandle tests its mesh separately, to
    // learn whether it hides a handle.
    shape->enabled = false;
    shape->label = "GLOBAL_MANIP_SHAPE";
    editMesh& box = *shape->mesh;
    box.makeCube();
    // The search for opposite faces below and the translation arrows both read these normals.
    box.computeFaceNormals();
    editMeshNode& boxNode = shape->meshNode;
    boxNode.colorMaterialState.colorMaterial = RENDERING::RENDERSTATE::colorMaterialstate::DIFFUSE;
    boxNode.alphaState.set(false, RENDERING::RENDERSTATE::alphastate::GEQUAL, 0.2f);
    boxNode.blendState.set(true, RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA,
        RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);
    boxNode.renderFlags.V().setFlag(meshInterface::RENDER_EDGES);
    // Opposite faces: exactly opposite normals (−0 counting as 0).
    const std::uint32_t faces = box.polygonCount();
    oppositeFaces.assign(faces, 0);
    for (std::uint32_t i = 0; i < faces; ++i)
        for (std::uint32_t j = 0; j < faces; ++j) {
            // Two opposite normals add up to zero: (1, 0, 0) and (-1, 0, 0) give (0, 0, 0). The
            // exact comparison works because the new cube has not been turned yet. The result
            // stays valid later because dragging moves faces without renumbering them.
            const point3f s = box.getPolygon(i).normal + box.getPolygon(j).normal;
            if (j != i && s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) {
                oppositeFaces[i] = static_cast<int>(j);
                break;
            }
        }
    shape->auxMesh->makeCube();
    box.setVertexColor(CORE::color(127, 127, 127, 30));
    shape->auxMesh->setVertexColor(CORE::color(127, 127, 127, 30));
    box.computeNormals();
    boxNode.renderFlags.V().setFlag(editMeshNode::RENDER_TRANSPARENT);
    addManipulatorWidget(shape);
    // The snapshot that getShapeTransform measures against. Its index is the vertex number, so the
    // two must keep the same order.
    referencePositions = vertexPositions(box);

    addManipulatorWidget(centerSphere);
    centerSphere->visible = true;
    centerSphere->enabled = false;
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh}) {
        m->makeSphere(16, 16);
        m->setVertexColor(CORE::color(127, 127, 127, 127));
    }

    // Control points at the corners.
    point3f sum(0, 0, 0);
    // Control point i belongs to vertex i. followShape, updateVisualElementsSize and
    // moveControlPoint use the one index for the other, so the list must not be reordered.
    for (std::uint32_t v = 0; v < box.vertexCount(); ++v) {
        const point3f p = box.getVertexPosition(v);
        auto* cp = new manipulatorSphere(
            p, controlPointScaleFactor.cV(), controlPointColor.cV(), controlPointHighlightColor.cV());
        cp->color.connect(&controlPointColor, true);
        cp->activeColor.connect(&controlPointActiveColor, true);
        cp->highlightColor.connect(&controlPointHighlightColor, true);
        cp->disabledColor.connect(&controlPointDisabledColor, true);
        addManipulatorWidget(cp);
        controlPoints.push_back(cp);
        sum += p;
    }
    const point3f c
        = box.vertexCount() ? sum / static_cast<float>(box.vertexCount()) : point3f(FLT_MAX, FLT_MAX, FLT_MAX);

    // Scale arrows: outward then inward along every edge at every corner.
    box.ensureVertexEdgeAdjacency();
    const arrowLinks scaleLinks{&scaleArrowHeadColor, &scaleArrowBodyColor, &scaleArrowHeadActiveColor,
        &scaleArrowBodyActiveColor, &scaleArrowHeadHighlightColor, &scaleArrowBodyHighlightColor,
        &scaleArrowHeadDisabledColor, &scaleArrowBodyDisabledColor, &scaleArrowAmbient, &scaleArrowEmissive,
        &scaleArrowSpecular, &scaleArrowShininess, &scaleArrowHeadLength, &scaleArrowHeadRadius, &scaleArrowBodyLength,
        &scaleArrowBodyRadius};
    const point3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<unsigned>* outLists[3] = {&scaleOutX, &scaleOutY, &scaleOutZ};
    std::vector<unsigned>* inLists[3] = {&scaleInX, &scaleInY, &scaleInZ};
    for (std::uint32_t v = 0; v < box.vertexCount(); ++v) {
        const point3f& position = box.getVertexPosition(v);
        for (const std::uint32_t n : edgeNeighbours(box, v)) {
            // Points from the neighbour to this corner, that is, along the edge and out of the
            // box.
            const point3f d = unit(position - box.getVertexPosition(n));
            // Each edge at a corner adds two arrows, the outward one at an even index and the
            // inward one right after it. The rotation step walks the list in these pairs, so the
            // order must not change.
            for (int outward = 1; outward >= 0; --outward) {
                const unsigned index = static_cast<unsigned>(scaleArrows.size());
                auto* a = new globalManipulatorArrow(position, outward ? d : -d, scaleArrowScaleFactor.cV(),
                    scaleArrowHeadColor.cV(), scaleArrowHeadActiveColor.cV(), scaleArrowHeadHighlightColor.cV());
                // Sorts the arrow by the axis its edge follows, whichever way it points. Between
                // unit vectors a dot product above 0.5 means less than 60 degrees, so an edge
                // along an axis lands in exactly one list.
                for (int i = 0; i < 3; ++i)
                    if (std::fabs(d.dot(axes[i])) > 0.5f)
                        (outward ? outLists : inLists)[i]->push_back(index);
                // The sign records the side: updateVisualElementsSize multiplies the outward edge
                // direction by it, so one formula serves both arrows of a pair.
                a->displayScale.V() = outward ? 1.0f : -1.0f;
                linkArrow(*a, scaleLinks);
                addManipulatorWidget(a);
                a->anchorVertex = static_cast<int>(v);
                scaleArrows.push_back(a);
                // Runs parallel to scaleArrows. Together with anchorVertex it keeps both ends of
                // the edge as vertex numbers, so the arrow can be placed again after the box has
                // changed.
                scaleArrowNeighbors.push_back(n);
            }
        }
    }

    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh}) {
        // The mesh goes to the origin, gets its size there and is then moved to c; scaling after
        // the move would also scale its distance from the origin. The factor here is 0.2 × 0.5 =
        // 0.1.
        m->translate(-m->getCenter());
        m->normalizeSize();
        m->scale(controlPointSizeFactor.cV() * 0.5f);
        m->translate(c);
        refreshHandleMesh(*m);
    }
    centerSphere->center = c;

    // Rotation circles.
    box.boundingBoxDirty = true;
    box.updateBoundingBox();
    const float R = box.boundingBox.getRadius();
    point3f X, Y, Z;
    getNormalizedShapeAxes(X, Y, Z);
    // Two in-plane directions and the axis for each ring. updateVisualElementsSize and
    // makeCirclePlanes repeat the same three frames in the same order; a change in one place has
    // to be made in the others, or rings and discs no longer match.
    const point3f frames[3][3] = {{-Z, Y, X}, {X, -Z, Y}, {X, Y, Z}};
    for (const auto& f : frames) {
        auto* arc
            = new manipulatorArc(c, f[0], f[1], f[2], R, rotationCircleScaleFactor.cV(), CORE::color(0, 0, 0, 0), CYAN);
        addManipulatorWidget(arc);
        rotationCircles.push_back(arc);
        arc->color.connect(&circleColor, true);
        arc->activeColor.connect(&circleActiveColor, true);
        arc->highlightColor.connect(&circleHighlightColor, true);
        arc->disabledColor.connect(&circleDisabledColor, true);
        arc->material.frontEmissive.connect(&circleEmissive, true);
        arc->material.frontAmbient.connect(&circleAmbient, true);
        arc->material.frontSpecular.connect(&circleSpecular, true);
        arc->material.frontShininess.connect(&circleShininess, true);
    }

    // Translation arrows, one per face.
    const arrowLinks translationLinks{&translationArrowHeadColor, &translationArrowBodyColor,
        &translationArrowHeadActiveColor, &translationArrowBodyActiveColor, &translationArrowHeadHighlightColor,
        &translationArrowBodyHighlightColor, &translationArrowHeadDisabledColor, &translationArrowBodyDisabledColor,
        &translationArrowAmbient, &translationArrowEmissive, &translationArrowSpecular, &translationArrowShininess,
        &translationArrowHeadLength, &translationArrowHeadRadius, &translationArrowBodyLength,
        &translationArrowBodyRadius};
    std::vector<unsigned>* posLists[3] = {&translationPosX, &translationPosY, &translationPosZ};
    std::vector<unsigned>* negLists[3] = {&translationNegX, &translationNegY, &translationNegZ};
    for (std::uint32_t f = 0; f < faces; ++f) {
        const point3f n = box.getPolygon(f).normal;
        // This origin is provisional: the call to updateVisualElementsSize at the end moves it to
        // the outer edge of the rings.
        auto* a = new globalManipulatorArrow(c + n * R, n, translationArrowScaleFactor.cV(), YELLOW);
        a->displayScale.V() = 1.0f;
        addManipulatorWidget(a);
        const unsigned index = static_cast<unsigned>(translationArrows.size());
        for (int i = 0; i < 3; ++i) {
            // Unlike the scale arrows, these are sorted by sign: a face normal of (0, -1, 0) goes
            // into translationNegY only.
            if (n.dot(axes[i]) > 0.5f)
                posLists[i]->push_back(index);
            if (n.dot(axes[i]) < -0.5f)
                negLists[i]->push_back(index);
        }
        translationArrows.push_back(a);
        linkArrow(*a, translationLinks);
    }

    // The discs in the circles' planes.
    circlePlanes.renderFlags = SYSTEM::flags<int>(meshInterface::RENDER_FACES | editMeshNode::RENDER_TRANSPARENT);
    circlePlanes.activateCulling(false);
    RENDERING::RENDERSTATE::materialstate discMaterial;
    circlePlanes.getMaterial().clone(&discMaterial);
    discMaterial.frontDiffuse = circlePlaneColor.cV();
    discMaterial.backDiffuse = circlePlaneColor.cV();
    circlePlanes.setMaterial(discMaterial);
    circlePlanes.alphaState.set(false, RENDERING::RENDERSTATE::alphastate::GEQUAL, 0.2f);
    circlePlanes.blendState.set(true, RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA,
        RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);

    // The sizes have to come first, because updateVisualElementsSize reads controlPointSize,
    // circleRadius and circleTubeRadius.
    onProportionalDisplayScaleFactorValueChangeScale();
    updateVisualElementsSize();
}

globalManipulator::~globalManipulator()
{
    // The manipulator owns its widgets. They are deleted in the destructor body, while the fields
    // they are connected to still exist; members are destroyed only after the body has finished.
    for (auto* w : controlPoints)
        delete w;
    for (auto* w : scaleArrows)
        delete w;
    for (auto* w : rotationCircles)
        delete w;
    for (auto* w : translationArrows)
        delete w;
    delete centerSphere;
    delete shape;
}

// Connects one arrow's look and measurements to fields of the manipulator, so a single assignment
// there serves a whole group of arrows. The fields must outlive the arrow.
void globalManipulator::linkArrow(globalManipulatorArrow& a, const arrowLinks& l)
{
    a.headColor.connect(l.headColor, true);
    a.bodyColor.connect(l.bodyColor, true);
    a.headActiveColor.connect(l.headActive, true);
    a.bodyActiveColor.connect(l.bodyActive, true);
    a.headHighlightColor.connect(l.headHighlight, true);
    a.bodyHighlightColor.connect(l.bodyHighlight, true);
    a.headDisabledColor.connect(l.headDisabled, true);
    a.bodyDisabledColor.connect(l.bodyDisabled, true);
    a.material.frontAmbient.connect(l.ambient, true);
    a.material.frontEmissive.connect(l.emissive, true);
    a.material.frontSpecular.connect(l.specular, true);
    a.material.frontShininess.connect(l.shininess, true);
    a.headLength.connect(l.headLength, true);
    a.headRadius.connect(l.headRadius, true);
    a.bodyLength.connect(l.bodyLength, true);
    a.bodyRadius.connect(l.bodyRadius, true);
}

void globalManipulator::displayFreeScaling(bool on)
{
    for (manipulatorSphere* cp : controlPoints)
        cp->visible = on;
}

void globalManipulator::enableFreeScaling(bool on)
{
    for (manipulatorSphere* cp : controlPoints)
        cp->enabled = on;
}

// [SECTION] shape queries ------------------------------------------------------------------------

point3f globalManipulator::shapeCentre() const
{
    const editMesh& m = *shape->mesh;
    // An empty mesh has no mean, so three FLT_MAX values stand for no centre; callers do not test
    // for them.
    if (m.vertexCount() == 0)
        return point3f(FLT_MAX, FLT_MAX, FLT_MAX);
    return m.getCenter();
}

void globalManipulator::getShapeAxes(point3f& x, point3f& y, point3f& z) const
{
    const editMesh& m = *shape->mesh;
    // Reads the axes from edges between fixed corners, so they follow every turn and stretch of
    // the box and their lengths are its sides. This relies on makeCube's vertex numbering and
    // needs at least five vertices.
    x = m.getVertexPosition(1) - m.getVertexPosition(0);
    y = m.getVertexPosition(4) - m.getVertexPosition(0);
    z = m.getVertexPosition(0) - m.getVertexPosition(3);
}

void globalManipulator::getNormalizedShapeAxes(point3f& x, point3f& y, point3f& z) const
{
    getShapeAxes(x, y, z);
    x.normalize();
    y.normalize();
    z.normalize();
}

float globalManipulator::getShapeMaxDim() const
{
    point3f x, y, z;
    getShapeAxes(x, y, z);
    return std::max(x.length(), std::max(y.length(), z.length()));
}

matrix4f globalManipulator::getShapeRotation() const
{
    point3f x, y, z;
    getNormalizedShapeAxes(x, y, z);
    matrix4f a(true);
    const point3f cols[3] = {x, y, z};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            a(i, j) = cols[j][i];
    a(3, 3) = 1;
    // For perpendicular unit axes the inverse equals the transpose, so transposing the inverse
    // gives back the matrix with the axes in its columns.
    return a.getInverse().getTranspose();
}

matrix4f globalManipulator::getShapeTransform()
{
    point3f factors;
    return getShapeTransform(factors);
}

matrix4f globalManipulator::getShapeTransform(point3f& factors)
{
    editMesh& m = *shape->mesh;
    // The test for an inverted box at the end reads face normals, and callers may have moved
    // vertices since these were last computed.
    m.computeFaceNormals();
    const std::vector<point3f>& r = referencePositions;
    // The axes need vertices 0, 1, 3 and 4 on both sides; with less than a full box the answer is
    // no change, with factors of 1.
    if (r.size() < 8 || m.vertexCount() < 8) {
        factors = point3f(1, 1, 1);
        return matrix4f::IDENTITY();
    }
    // The reference box's own axes (not the world's), so that a committed
    // rotation keeps the transform exact.
    point3f rx = r[1] - r[0], ry = r[4] - r[0], rz = r[0] - r[3];
    // Taken before the vectors are normalised, because the ratio of these lengths to the current
    // ones is the scale.
    const float lx = rx.length(), ly = ry.length(), lz = rz.length();
    rx.normalize();
    ry.normalize();
    rz.normalize();
    point3f X, Y, Z;
    getShapeAxes(X, Y, Z);
    const float Lx = X.length(), Ly = Y.length(), Lz = Z.length();
    X.normalize();
    Y.normalize();
    Z.normalize();
    point3f cRef(0, 0, 0);
    for (const point3f& p : r)
        cRef += p;
    cRef /= static_cast<float>(m.vertexCount());
    const point3f cCur = shapeCentre();
    // Current side over reference side: a side that grew from 2 to 3 gives 1.5. Lengths are not
    // negative, so a mirrored box does not show up here.
    const point3f s(Lx / lx, Ly / ly, Lz / lz);

    // Reference offset → reference-local coordinates → scaled → current axes.
    matrix4f toLocal(true), toCurrent(true);
    const point3f refAxes[3] = {rx, ry, rz}, curAxes[3] = {X, Y, Z};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // With row vectors, axes in the columns turn an offset into its components along the
            // reference axes, and axes in the rows turn such components back into an offset along
            // the current axes.
            toLocal(i, j) = refAxes[j][i];
            toCurrent(j, i) = curAxes[j][i];
        }
    toLocal(3, 3) = 1;
    toCurrent(3, 3) = 1;
    // Take a reference cube from -1 to 1 whose x side now runs from 2 to 6. The factors are (2, 1,
    // 1) and the centre is (4, 0, 0), so corner (1, 1, 1) becomes (2, 1, 1) and then (6, 1, 1).
    const matrix4f result = matrix4f::getTranslate(-cRef) * toLocal * matrix4f::getScale(s.x, s.y, s.z) * toCurrent
        * matrix4f::getTranslate(cCur);

    // A box turned inside out along an axis has a face normal far from the
    // matching axis.
    const double toDegrees = 180.0 / (4.0 * std::atan(1.0));
    auto angle = [&](std::uint32_t f, const point3f& a) {
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN; the clamp prevents that.
        const float d = std::clamp(unit(m.getPolygon(f).normal).dot(a), -1.0f, 1.0f);
        return std::acos(d) * toDegrees;
    };
    const bool turned = angle(2, X) > 10 || angle(5, Y) > 10 || angle(1, Z) > 10;
    // The minus signs are a flag for the whole box and do not tell which axis was mirrored: (1.5,
    // 1, 1) becomes (-1.5, -1, -1). The returned matrix is not changed by this.
    factors = turned ? -s : s;
    return result;
}

// [SECTION] handle sizing and placing ------------------------------------------------------------------

void globalManipulator::onProportionalDisplayScaleFactorValueChangeScale()
{
    // With proportionalDisplay off these stay at 1, so the size factors are used directly as
    // lengths and the handles no longer grow with the box.
    controlPointFactor = scaleArrowFactor = translationArrowFactor = rotationCircleFactor = 1;
    if (proportionalDisplay.cV()) {
        const float m = 0.5f * getShapeMaxDim();
        controlPointFactor = m * controlPointScaleFactor.cV();
        scaleArrowFactor = m * scaleArrowScaleFactor.cV();
        translationArrowFactor = m * translationArrowScaleFactor.cV();
        rotationCircleFactor = m * rotationCircleScaleFactor.cV();
    }
    controlPointSize = controlPointSizeFactor.cV() * controlPointFactor;
    struct entry {
        SYSTEM::field<float>* target;
        const SYSTEM::field<float>* factor;
        float scale;
    } const sizes[8] = {
        {&scaleArrowHeadLength, &scaleArrowHeadLengthFactor, scaleArrowFactor},
        {&scaleArrowHeadRadius, &scaleArrowHeadRadiusFactor, scaleArrowFactor},
        {&scaleArrowBodyLength, &scaleArrowBodyLengthFactor, scaleArrowFactor},
        {&scaleArrowBodyRadius, &scaleArrowBodyRadiusFactor, scaleArrowFactor},
        {&translationArrowHeadLength, &translationArrowHeadLengthFactor, translationArrowFactor},
        {&translationArrowHeadRadius, &translationArrowHeadRadiusFactor, translationArrowFactor},
        {&translationArrowBodyLength, &translationArrowBodyLengthFactor, translationArrowFactor},
        {&translationArrowBodyRadius, &translationArrowBodyRadiusFactor, translationArrowFactor},
    };
    for (int i = 0; i < 8; ++i) {
        const float value = sizes[i].factor->cV() * sizes[i].scale;
        // Assigns a target only when its value has changed, so arrows connected to it are not
        // disturbed for nothing. The comparison uses the shadow copy: a value written to a target
        // from elsewhere stays until the calculated size itself changes.
        if (value != shadowSizes[i]) {
            shadowSizes[i] = value;
            *sizes[i].target = value;
        }
    }
    circleRadius = circleRadiusFactor.cV() * rotationCircleFactor;
    circleTubeRadius = circleTubeRadiusFactor.cV() * rotationCircleFactor;
}

// Places and sizes the handles from the box's present vertices and face normals, so both must be
// current. Run onProportionalDisplayScaleFactorValueChangeScale first if the box has changed size.
void globalManipulator::updateVisualElementsSize()
{
    editMesh& box = *shape->mesh;
    const point3f c = shapeCentre();
    box.boundingBoxDirty = true;
    box.updateBoundingBox();
    for (std::size_t i = 0; i < controlPoints.size() && i < box.vertexCount(); ++i) {
        manipulatorSphere& cp = *controlPoints[i];
        const point3f p = box.getVertexPosition(static_cast<std::uint32_t>(i));
        for (editMesh* m : {cp.mesh, cp.auxMesh}) {
            m->boundingBoxDirty = true;
            // Back to the origin and to a standard size before the new scale, so repeated calls
            // set the size instead of multiplying it.
            m->translate(-m->getCenter());
            m->normalizeSize();
            m->scale(controlPointSize);
            m->translate(p);
            refreshHandleMesh(*m);
        }
        cp.center = p;
    }
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh})
        moveMeshTo(*m, c);
    centerSphere->center = c;
    for (std::size_t k = 0; k < scaleArrows.size(); ++k) {
        globalManipulatorArrow& a = *scaleArrows[k];
        const point3f pv = box.getVertexPosition(static_cast<std::uint32_t>(a.anchorVertex)),
                      pn = box.getVertexPosition(scaleArrowNeighbors[k]);
        a.geometryDirty = true;
        a.origin = pv;
        // With displayScale at 1 or -1 this gives the outward or the inward arrow of the edge.
        a.direction = unit(pv - pn) * a.displayScale.cV();
    }
    point3f X, Y, Z;
    getNormalizedShapeAxes(X, Y, Z);
    const point3f frames[3][3] = {{-Z, Y, X}, {X, -Z, Y}, {X, Y, Z}};
    for (std::size_t i = 0; i < rotationCircles.size() && i < 3; ++i)
        rotationCircles[i]->rebuildRing(frames[i][0], frames[i][1], frames[i][2], c, circleRadius, circleTubeRadius);
    makeCirclePlanes(circlePlanes, circleRadius, c, X, Y, Z);
    box.boundingBoxDirty = true;
    box.updateBoundingBox();
    for (std::size_t i = 0; i < translationArrows.size() && i < box.polygonCount(); ++i) {
        globalManipulatorArrow& a = *translationArrows[i];
        // Arrow i belongs to face i, in the order in which the constructor made them.
        a.direction.V() = box.getPolygon(static_cast<std::uint32_t>(i)).normal;
        // The arrow starts at the outer edge of the ring's tube: a radius of 1.44 and a tube of
        // 0.02 put it 1.46 from the centre.
        a.origin.V() = c + a.direction.cV() * (circleRadius + circleTubeRadius);
        a.geometryDirty = true;
    }
}

void globalManipulator::makeCirclePlanes(
    editMeshNode& node, float radius, const point3f& centre, const point3f& x, const point3f& y, const point3f& z)
{
    editMeshNode discs[3];
    discs[0].getEditMesh()->makeDisc(-z, y, x, radius);
    discs[1].getEditMesh()->makeDisc(x, -z, y, radius);
    discs[2].getEditMesh()->makeDisc(x, y, z, radius);
    node.clear();
    RENDERING::RENDERSTATE::materialstate m;
    node.getMaterial().clone(&m);
    m.frontDiffuse = circlePlaneColor.cV();
    m.backDiffuse = circlePlaneColor.cV();
    node.setMaterial(m);
    node.buildFrom({&discs[0], &discs[1], &discs[2]});
    // The discs are built around the origin, so the merged mesh is moved to the centre here. The
    // positions are written directly, which is why the box is marked dirty and the render caches
    // are dropped afterwards.
    for (unsigned v = 0; v < node.vn(); ++v)
        node.vPos(v) += centre;
    node.getEditMesh()->boundingBoxDirty = true;
    node.getEditMesh()->invalidateRenderCaches(false);
}

void globalManipulator::updateCirclePlanes()
{
    point3f X, Y, Z;
    getNormalizedShapeAxes(X, Y, Z);
    makeCirclePlanes(circlePlanes, circleRadius, shapeCentre(), X, Y, Z);
}

// [SECTION] drawing --------------------------------------------------------------------------------------

void globalManipulator::render(RENDERING::renderingContext* ctx)
{
    // Comes before the visibility test, so the states are captured for a hidden manipulator too.
    captureRenderStates(ctx);
    if (!visible.cV() || !ctx)
        return;
    manipulatorLighting lit(ctx, manipulatorLighting::WHITE_LIGHT, false);
    // A handle that is switched off for picking is also not drawn: both flags must be set.
    auto drawShown = [ctx](auto& widgets) {
        for (auto* w : widgets)
            if (w->enabled.cV() && w->visible.cV())
                w->render(ctx);
    };
    // Drawn directly, because the sphere has enabled set to false and drawShown would skip it.
    if (renderCenter.cV())
        centerSphere->render(ctx);
    if (renderControlPoints.cV())
        drawShown(controlPoints);
    if (renderScaleArrows.cV())
        drawShown(scaleArrows);
    if (renderTranslationArrows.cV())
        drawShown(translationArrows);
    if (renderRotationCircles.cV())
        drawShown(rotationCircles);
    if (renderShape.cV()) {
        // The box in its own material, drawn like any widget only while it
        // is visible.
        if (shape->visible.cV()) {
            RENDERING::RENDERSTATE::materialstate boxMaterial;
            shape->material.clone(&boxMaterial);
            shape->meshNode.setMaterial(boxMaterial);
            shape->meshNode.render(ctx);
        }
        // The blended discs come last, after the other handles. They depend on renderShape but not
        // on the box's own visible flag.
        circlePlanes.render(ctx);
    }
}

// [SECTION] hover and picking ---------------------------------------------------------------------------

manipulatorWidget* globalManipulator::nearestHandle(const ray& r, point3f& where, bool& shapeInFront)
{
    ray copy = r;
    std::vector<hitPoint> hits;
    manipulatorWidget::intersectRay(copy, hits);
    shapeInFront = false;
    if (hits.empty())
        return nullptr;
    where = hits.front().point;
    point3f s;
    std::uint32_t face = 0;
    // Squared distances sort the same way as distances and need no root. A handle 5 away and a box
    // face 4 away compare as 25 and 16, so the box is in front.
    if (shape->mesh->intersectRay(r, s, face))
        shapeInFront = (s - r.origin).squaredLength() < (where - r.origin).squaredLength();
    return dynamic_cast<manipulatorWidget*>(hits.front().node);
}

void globalManipulator::globalManipulatorMouseMove(int, int, const ray& r)
{
    point3f p;
    bool inFront = false;
    manipulatorWidget* w = nearestHandle(r, p, inFront);
    if (!w) {
        highlighted = false;
        return;
    }
    w->active = false;
    // A handle behind the box is not highlighted, which matches startPicking, where it cannot be
    // grabbed either.
    w->highlighted = !inFront;
    highlighted = !inFront;
}

bool globalManipulator::startPicking(const ray& r)
{
    // Cleared first, so at most one flag is set after a pick and none after a miss.
    controlPointPicked = scaleArrowPicked = rotationCirclePicked = translationArrowPicked = false;
    point3f p;
    bool inFront = false;
    manipulatorWidget* w = nearestHandle(r, p, inFront);
    if (!w)
        return false;
    w->highlighted = false;
    // The box shields what lies behind it: the nearest handle was hit, but a face is closer to the
    // ray's origin, so no drag begins.
    if (inFront) {
        w->active = false;
        return false;
    }
    w->active = true;
    ray copy = r;
    // Gives the position in the list, or -1 when the widget belongs to another group.
    auto indexIn = [w](const auto& list) {
        const auto it = std::find(list.begin(), list.end(), w);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    if (int i = indexIn(controlPoints); i >= 0) {
        // Needs no grab point, because moveControlPoint works from the corner's present screen
        // position.
        controlPointPicked = true;
        pickedControlPoint = static_cast<unsigned>(i);
        return true;
    }
    if (int i = indexIn(scaleArrows); i >= 0) {
        pickedScaleArrow = static_cast<unsigned>(i);
        scaleArrowPicked = true;
        MATH::line3<float> line = scaleArrows[i]->getDirectionLine();
        closestPointToRay(line, copy, scaleGrabPoint);
        return true;
    }
    if (int i = indexIn(rotationCircles); i >= 0) {
        pickedRotationCircle = static_cast<unsigned>(i);
        rotationCirclePicked = true;
        const point3f n = unit(rotationCircles[i]->normal), c = rotationCircles[i]->center;
        // Drops the hit from the tube's surface onto the ring's plane, where later drag points lie
        // too; otherwise the first angle would be measured from a point off the plane.
        rotationGrabPoint = p - n * (n.dot(p) - n.dot(c));
        return true;
    }
    if (int i = indexIn(translationArrows); i >= 0) {
        pickedTranslationArrow = static_cast<unsigned>(i);
        translationArrowPicked = true;
        MATH::line3<float> line = translationArrows[i]->getDirectionLine();
        float t = 0;
        if (closestPointToRay(line, copy, t))
            translationGrabPoint = line.origin + line.direction * t;
        return true;
    }
    return false;
}

void globalManipulator::onRightMouseButtonDragEnter(int x, int y, ray& r)
{
    dragging = startPicking(r);
    // The first step follows the pick at once. For a control point this can already move the
    // corner, since the pointer may have hit the sphere away from its centre.
    if (dragging)
        onRightMouseButtonDrag(x, y, r);
}

void globalManipulator::onRightMouseButtonDrag(int x, int y, ray& r)
{
    if (!dragging)
        return;
    // Calls the four steps in turn; each returns at once unless its own picked flag is set, so no
    // more than one changes the box. Control points need the pixel position, the others the ray.
    moveControlPoint(x, y);
    moveScaleControlArrow(r);
    moveRotationControlCircle(r);
    moveTranslationControlArrow(r);
}

void globalManipulator::globalManipulatorMouseDown(int x, int y, const ray& r)
{
    ray copy = r;
    onRightMouseButtonDragEnter(x, y, copy);
}

void globalManipulator::globalManipulatorMouseMotion(int x, int y, const ray& r)
{
    ray copy = r;
    onRightMouseButtonDrag(x, y, copy);
}

// [SECTION] drag steps -----------------------------------------------------------------------------------

void globalManipulator::refreshShape()
{
    editMesh& m = *shape->mesh;
    // The flag must be set before updateBoundingBox runs at the end. Call this method after
    // changing vertex positions and before reading normals or placing handles.
    m.boundingBoxDirty = true;
    m.computeFaceNormals();
    m.computeVertexNormals();
    m.rebuildVertexTree(TREE_LEAF);
    m.invalidateRenderCaches(false);
    m.updateBoundingBox();
}

// Moves the corner and centre spheres without resizing them, which is enough for moves and turns;
// scaling goes through updateVisualElementsSize instead.
void globalManipulator::followShape()
{
    const editMesh& box = *shape->mesh;
    const point3f c = shapeCentre();
    for (std::size_t i = 0; i < controlPoints.size() && i < box.vertexCount(); ++i) {
        const point3f& p = box.getVertexPosition(static_cast<std::uint32_t>(i));
        for (editMesh* m : {controlPoints[i]->mesh, controlPoints[i]->auxMesh})
            moveMeshTo(*m, p);
        controlPoints[i]->center = p;
    }
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh})
        moveMeshTo(*m, c);
    centerSphere->center = c;
}

void globalManipulator::moveTranslationControlArrow(const ray& r)
{
    if (!translationArrowPicked || pickedTranslationArrow >= translationArrows.size())
        return;
    globalManipulatorArrow& a = *translationArrows[pickedTranslationArrow];
    point3f delta;
    if (!stepAlongLine(a.getDirectionLine(), r, translationGrabPoint, delta))
        return;
    const point3f d = unit(a.direction.cV());
    // Keeps only the part of the movement along the arrow: direction (0, 1, 0) and movement (0.1,
    // 2, 0) give (0, 2, 0).
    const point3f m = d * d.dot(delta);
    if (delta.squaredLength() == 0.0f)
        return;
    shape->mesh->translate(m);
    refreshShape();
    // Multiplying on the right applies this step after the earlier ones. The step is added to the
    // matrix, whereas acceptScaling replaces the matrix.
    manipMatrix = manipMatrix.cV() * matrix4f::getTranslate(m);
    const point3f c = shapeCentre();
    followShape();
    const editMesh& box = *shape->mesh;
    for (globalManipulatorArrow* s : scaleArrows) {
        s->origin.V() = box.getVertexPosition(static_cast<std::uint32_t>(s->anchorVertex));
        s->geometryDirty = true;
    }
    // The ring is moved by its distance to the new centre, not by the step, so it lands on the box
    // centre even if rounding had shifted it.
    for (manipulatorArc* arc : rotationCircles)
        arc->translate(c - arc->center);
    for (globalManipulatorArrow* t : translationArrows) {
        t->origin.V() = t->origin.cV() + m;
        t->geometryDirty = true;
    }
    updateCirclePlanes();
}

void globalManipulator::moveRotationControlCircle(const ray& r)
{
    if (!rotationCirclePicked || pickedRotationCircle >= rotationCircles.size())
        return;
    manipulatorArc& k = *rotationCircles[pickedRotationCircle];
    MATH::plane3<float> plane;
    plane.normal = unit(k.normal);
    // A point x is in the plane when normal · x equals d: normal (0, 0, 1) and centre (0, 0, 3)
    // give d = 3.
    plane.d = plane.normal.dot(k.center);
    point3f p;
    if (!MATH::intersection<float>::line3Plane3(plane, MATH::line3<float>(r.origin, r.direction), p))
        return;
    const point3f a = unit(rotationGrabPoint - k.center), b = unit(p - k.center);
    // A point on the ring's centre gives no direction: a ray through the
    // centre is no step, and a grab there waits for the next point.
    if (isZero(b))
        return;
    // Moved on before the test of a, so a grab on the exact centre gets a usable direction with
    // this ray and the turn starts at the next one.
    rotationGrabPoint = p;
    if (isZero(a))
        return;
    MATH::quaternion<float> q;
    q.align(a, b);
    const MATH::quaternion<float>& identity = MATH::quaternion<float>::IDENTITY();
    if (std::memcmp(&q, &identity, sizeof(q)) == 0)
        return;
    // Taken before the vertices turn, so box, matrix and arrows all use the same pivot.
    const point3f c = shapeCentre();
    MATH::matrix3<float> r3;
    q.toRotationMatrix(r3);
    editMesh& box = *shape->mesh;
    turnAbout(box, c, r3);
    box.clearFaceSelection();
    refreshShape();
    matrix4f rotation;
    q.ToMatrix(rotation);
    manipMatrix = manipMatrix.cV() * (matrix4f::getTranslate(-c) * rotation * matrix4f::getTranslate(c));
    followShape();
    // The scale arrows in their construction order: per vertex, per edge.
    std::size_t k2 = 0;
    for (std::uint32_t v = 0; v < box.vertexCount(); ++v) {
        const point3f& position = box.getVertexPosition(v);
        for (const std::uint32_t u : edgeNeighbours(box, v)) {
            // Stops before a pair would run past the end of the list. The walk repeats the
            // constructor's loops, so pair k2, k2 + 1 meets the same corner and edge as when it
            // was made.
            if (k2 + 1 >= scaleArrows.size())
                break;
            const point3f d = unit(position - box.getVertexPosition(u));
            for (int side = 0; side < 2; ++side) {
                globalManipulatorArrow& s = *scaleArrows[k2 + side];
                s.origin.V() = position;
                s.direction.V() = side ? -d : d;
                s.geometryDirty = true;
            }
            k2 += 2;
        }
    }
    // A turn about its own axis leaves the picked ring where it is, so only the other rings are
    // turned.
    for (std::size_t i = 0; i < rotationCircles.size(); ++i)
        if (i != pickedRotationCircle)
            rotationCircles[i]->rotate(q);
    for (globalManipulatorArrow* t : translationArrows) {
        t->origin.V() = c + r3 * (t->origin.cV() - c);
        t->direction.V() = unit(r3 * t->direction.cV());
        t->geometryDirty = true;
    }
    updateCirclePlanes();
}

void globalManipulator::saveCurrShapePosition()
{
    const editMesh& box = *shape->mesh;
    // Sized by the reference, so saving and restoring cover the same vertices. Call this before
    // facePass, since restoreShapePosition can return only to what was saved here.
    savedPositions.resize(referencePositions.size());
    for (std::size_t i = 0; i < savedPositions.size() && i < box.vertexCount(); ++i)
        savedPositions[i] = box.getVertexPosition(static_cast<std::uint32_t>(i));
}

void globalManipulator::restoreShapePosition()
{
    editMesh& box = *shape->mesh;
    savedPositions.resize(referencePositions.size());
    for (std::size_t i = 0; i < savedPositions.size() && i < box.vertexCount(); ++i)
        box.getVertexPosition(static_cast<std::uint32_t>(i)) = savedPositions[i];
    box.boundingBoxDirty = true;
}

// Moves each face that meets at v along its own normal by its share of m. At a corner with normals
// along X, Y and Z, m = (1, 2, 0) moves the X face by 1, the Y face by 2 and the Z face not at
// all, so the corner moves by m and the box keeps its right angles.
void globalManipulator::facePass(const point3f& m, unsigned v)
{
    editMesh& box = *shape->mesh;
    box.ensureVertexEdgeAdjacency();
    // A set, because two edges of a corner share a face; without it that face would be moved
    // twice.
    std::set<std::uint32_t> faces;
    std::vector<std::uint32_t> edges(box.getVertex(v).edgeCount);
    box.getVertexEdges(v, edges.data());
    for (const std::uint32_t k : edges) {
        const auto& e = box.edge[k];
        for (std::uint32_t j = 0; j < e.faceCount(); ++j)
            faces.insert(editMesh::entryPolygon(box.ef[e.faceStart() + j]));
    }
    auto moveFace = [&box](std::uint32_t f, const point3f& offset) {
        // Any earlier selection has to go first, or its vertices would move along with this face.
        box.clearFaceSelection();
        box.selectFace(f);
        box.translateSelectedVertices(offset);
    };
    for (std::uint32_t f : faces) {
        const point3f n = unit(box.getPolygon(f).normal);
        moveFace(f, n * n.dot(m));
        if (symmetricScaling.cV() && f < oppositeFaces.size()) {
            const std::uint32_t o = static_cast<std::uint32_t>(oppositeFaces[f]);
            const point3f no = unit(box.getPolygon(o).normal);
            // Mirrors the move on the other side: with m (2, 0, 0) and an opposite normal of (-1,
            // 0, 0) that face moves by (-2, 0, 0), so the box grows both ways and its centre stays
            // put.
            moveFace(o, no * -no.dot(m));
        }
    }
    box.clearFaceSelection();
}

// Decides whether the box that facePass has just stretched may stay. It reads the transform, puts
// the reference positions back and then either applies the transform or restores the saved
// positions. Both saveCurrShapePosition and facePass must have run before.
void globalManipulator::acceptScaling()
{
    editMesh& box = *shape->mesh;
    point3f X, Y, Z, s;
    // Read before the vertices are put back, because absolute limits are tested against the sides
    // of the stretched box.
    getShapeAxes(X, Y, Z);
    const matrix4f M = getShapeTransform(s);
    for (std::size_t i = 0; i < referencePositions.size() && i < box.vertexCount(); ++i)
        box.getVertexPosition(static_cast<std::uint32_t>(i)) = referencePositions[i];
    box.boundingBoxDirty = true;
    // Worked out before s may be replaced by side lengths, which carry no sign.
    const bool inverted = s.x < 0 || s.y < 0 || s.z < 0;
    if (!relativeScaleLimits.cV())
        s = point3f(X.length(), Y.length(), Z.length());
    const float lo = minScale.cV(), hi = maxScale.cV();
    // One side out of range refuses the whole step. With the default relative limits of 0.01 and
    // 2, factors of (2.5, 1, 1) send the box back to its state before the step.
    const bool outside = lo > s.x || lo > s.y || lo > s.z || hi < s.x || hi < s.y || hi < s.z;
    if (!unlimitedScaling.cV() && (inverted || outside)) {
        restoreShapePosition();
    } else {
        // Replaces the matrix instead of extending it, because M is already measured from the
        // reference. Applying M to the reference positions keeps box and matrix in agreement.
        manipMatrix = M;
        box.transform(M);
    }
    // The order matters: fresh normals and bounding box, then handle sizes from the new sides,
    // then placement using both.
    refreshShape();
    onProportionalDisplayScaleFactorValueChangeScale();
    updateVisualElementsSize();
}

void globalManipulator::moveScaleControlArrow(const ray& r)
{
    if (!scaleArrowPicked || pickedScaleArrow >= scaleArrows.size())
        return;
    globalManipulatorArrow& a = *scaleArrows[pickedScaleArrow];
    point3f delta;
    if (!stepAlongLine(a.getDirectionLine(), r, scaleGrabPoint, delta))
        return;
    const point3f d = unit(a.direction.cV());
    const point3f m = d * d.dot(delta);
    // Must come before facePass, which changes the positions that a refused step returns to.
    saveCurrShapePosition();
    if (delta.squaredLength() == 0.0f)
        return;
    facePass(m, static_cast<unsigned>(a.anchorVertex));
    acceptScaling();
}

void globalManipulator::moveControlPoint(int x, int y)
{
    if (!controlPointPicked || pickedControlPoint >= shape->mesh->vertexCount())
        return;
    const point3f P = shape->mesh->getVertexPosition(pickedControlPoint);
    point3f screen, Q;
    projectPoint(P, screen);
    // Uses the corner's own screen depth for the pointer, so the corner moves at constant depth
    // and follows the pointer across the screen.
    unProjectPoint(point3f(static_cast<float>(x), static_cast<float>(y), screen.z), Q);
    saveCurrShapePosition();
    facePass(Q - P, pickedControlPoint);
    acceptScaling();
}

// [SECTION] programmatic changes and commits ---------------------------------------------------------------

void globalManipulator::refreshAfterOperation()
{
    refreshShape();
    // Measured afresh from the reference, so several changes in a row add up until the next
    // commit. touch() then announces the value that was written through V().
    manipMatrix.V() = getShapeTransform();
    manipMatrix.touch();
    onProportionalDisplayScaleFactorValueChangeScale();
    updateVisualElementsSize();
}

void globalManipulator::translate(const point3f& p)
{
    shape->mesh->translate(p);
    refreshAfterOperation();
}

void globalManipulator::scale(const point3f& s)
{
    // The box never becomes flat: a flat model (a plate) still gets a box
    // with a small thickness, a thousandth of its largest side, so that its
    // axes, its transform and every handle stay defined.
    editMesh& box = *shape->mesh;
    box.boundingBoxDirty = true;
    box.updateBoundingBox();
    const point3f extent = box.boundingBox.maximum - box.boundingBox.minimum;
    point3f f = s;
    float largest = 0;
    for (int i = 0; i < 3; ++i)
        largest = std::max(largest, std::fabs(extent[i] * f[i]));
    // If every factor is zero, the box's present largest side serves as the measure, so the
    // thickness does not become zero as well.
    if (largest == 0.0f)
        largest = std::max(extent.x, std::max(extent.y, extent.z));
    const float thinnest = largest * 1e-3f;
    for (int i = 0; i < 3; ++i)
        if (extent[i] > 0.0f && std::fabs(extent[i] * f[i]) < thinnest)
            f[i] = std::copysign(thinnest / extent[i], f[i]);
    // minScale and maxScale are not consulted here; only acceptScaling, at the end of a scaling
    // drag, applies them.
    box.scaleAbout(shapeCentre(), f);
    refreshAfterOperation();
}

void globalManipulator::rotate(const MATH::quaternion<float>& q)
{
    const point3f c = shapeCentre();
    MATH::matrix3<float> r3;
    q.toRotationMatrix(r3);
    turnAbout(*shape->mesh, c, r3);
    shape->mesh->boundingBoxDirty = true;
    refreshAfterOperation();
}

void globalManipulator::transform(const matrix4f& m)
{
    shape->mesh->transform(m);
    refreshAfterOperation();
}

void globalManipulator::commit()
{
    // Makes the present box the new reference, so the transform starts again from the identity
    // while the box stays where it is.
    referencePositions = vertexPositions(*shape->mesh);
    onProportionalDisplayScaleFactorValueChangeScale();
    updateVisualElementsSize();
    manipMatrix.V() = matrix4f::IDENTITY();
    manipMatrix.touch();
}

void globalManipulator::translateManip(const point3f& p)
{
    // Listeners to manipMatrix are notified twice: first with the transform of this change, then,
    // from commit, with the identity. The same holds for rotateManip, scaleManip and
    // transformManip.
    translate(p);
    commit();
}

void globalManipulator::rotateManip(const MATH::quaternion<float>& q)
{
    rotate(q);
    commit();
}

void globalManipulator::scaleManip(const point3f& s)
{
    scale(s);
    commit();
}

void globalManipulator::transformManip(const matrix4f& m)
{
    transform(m);
    commit();
}

void globalManipulator::onShapeDisplayScaleFactorValueChange()
{
    const float s = shapeDisplayScaleFactor.cV();
    // Scales the box as it is now, and the commit fixes the result, so values multiply: setting 2
    // and then 3 leaves the box six times its first size.
    scale(point3f(s, s, s));
    commit();
}

void globalManipulator::reset()
{
    editMesh& box = *shape->mesh;
    // Makes the same cube as the constructor, so vertex and face numbers still match the existing
    // handles and none has to be rebuilt. commit then takes it as the reference and places the
    // handles.
    box.makeCube();
    shape->meshNode.setVertexColor(shapeColor);
    refreshShape();
    commit();
}

} // namespace VYR::MESH::EDITING::MANIPULATOR

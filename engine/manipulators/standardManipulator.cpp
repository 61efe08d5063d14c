/*
 * Builds the standard gizmo's circles, arrows, planes and axis labels, draws them, and keeps them
 * in step when the whole handle is scaled, transformed or reset. The reference cube is the base
 * for all of this: centre and size are read from it, and the sphere, circles, planes and arrows
 * are placed around them. Drawing first captures the view, and the plane sorting and label
 * placement then project through that captured state. Arrows are stored in pairs per axis,
 * positive direction first, and several methods depend on that order. Writing a field through V()
 * is silent, while assigning to the field notifies its listeners.
 */
#include "engine/manipulators/standardManipulator.h"

#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/window.h"
#include "engine/manipulators/manipulatorLighting.h"
#include "engine/rendering/renderingContext.h"

#include <algorithm>

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;

namespace {

const char* const CAPTIONS[3] = {"X-Axis", "Y-Axis", "Z-Axis"};

// A point transformed by m as a row vector.
point3f apply(const matrix4f& m, const point3f& p) { return p * m; }

// The direction of a unit axis after m. Subtracting two transformed points cancels the
// translation: moving by (5, 0, 0) turns the X axis into (7, 0, 0) - (6, 0, 0) = (1, 0, 0).
// Normalizing then removes any scale.
point3f axisOf(const matrix4f& m, const point3f& unit)
{
    point3f a = apply(m, unit * 2.0f) - apply(m, unit);
    return a.normalize();
}

} // namespace

// Sets the shared colour, material and size fields first, then builds the widgets and connects
// their fields to them, so that one field here governs a whole family of handles. The widgets are
// built from the reference cube's centre and size.
standardManipulator::standardManipulator(GUI::guiController* controller) : guiController(controller)
{
    const CORE::color red(255, 0, 0, 255), green(0, 198, 0, 255), blue(0, 0, 255, 255);
    xAxisColor = red;
    yAxisColor = green;
    zAxisColor = blue;
    xCircleColor = red;
    yCircleColor = green;
    zCircleColor = blue;
    // Circles and arrows both start from the material values of a default-constructed state.
    const RENDERING::RENDERSTATE::materialstate defaults;
    for (auto [ambient, emissive, specular, shininess] :
        {std::tuple{&circleAmbient, &circleEmissive, &circleSpecular, &circleShininess},
            std::tuple{&arrowAmbient, &arrowEmissive, &arrowSpecular, &arrowShininess}}) {
        ambient->V() = defaults.frontAmbient.cV();
        emissive->V() = defaults.frontEmissive.cV();
        specular->V() = defaults.frontSpecular.cV();
        shininess->V() = defaults.frontShininess.cV();
    }
    circleActiveColor = CORE::color(0, 255, 255, 255);
    circleHighlightColor = CORE::color(255, 255, 0, 255);
    arrowActiveColor = CORE::color(0, 255, 255, 255);
    arrowHighlightColor = CORE::color(255, 255, 0, 255);

    point3f c;
    float r = 0;
    buildShapeAndSphere("STANDARD_MANIP_SHAPE", c, r);
    // These factors must be set before the circles and arrows are made, because the ring
    // construction and sizeArrow() read them.
    circleRadiusFactor = 1.0f;
    circleTubeRadius = 0.015f;
    arrowHeadRadiusFactor = 0.1f;
    arrowBodyRadiusFactor = 0.015f;

    SYSTEM::field<CORE::color>* circleColours[3] = {&xCircleColor, &yCircleColor, &zCircleColor};
    for (int i = 0; i < 3; ++i) {
        const point3f* f = CIRCLE_FRAMES[i];
        auto* circle = new manipulatorArc(c, f[0], f[1], f[2], r * circleRadiusFactor.cV(), circleTubeRadius.cV(),
            CORE::color(0, 0, 255, 255), CORE::color(0, 255, 255, 255));
        adopt(circle);
        circle->color.connect(circleColours[i], true);
        circle->activeColor.connect(&circleActiveColor, true);
        circle->highlightColor.connect(&circleHighlightColor, true);
        circle->material.frontEmissive.connect(&circleEmissive, true);
        circle->material.frontAmbient.connect(&circleAmbient, true);
        circle->material.frontSpecular.connect(&circleSpecular, true);
        circle->material.frontShininess.connect(&circleShininess, true);
        rotationControlCircles.push_back(circle);
    }

    const float length = 1.2f * r;
    SYSTEM::field<CORE::color>* axisColours[3] = {&xAxisColor, &yAxisColor, &zAxisColor};
    for (int i = 0; i < 6; ++i) {
        // The arrow index divided by two selects the axis colour: 0 and 1 are X, 2 and 3 are Y, 4
        // and 5 are Z.
        auto* arrow = new globalManipulatorArrow(c, ARROW_DIRECTIONS[i], length, CORE::color(255, 255, 0, 255));
        sizeArrow(*arrow, length);
        for (auto* f : {&arrow->bodyColor, &arrow->headColor})
            f->connect(axisColours[i / 2], true);
        for (auto* f : {&arrow->bodyActiveColor, &arrow->headActiveColor})
            f->connect(&arrowActiveColor, true);
        for (auto* f : {&arrow->bodyHighlightColor, &arrow->headHighlightColor})
            f->connect(&arrowHighlightColor, true);
        arrow->material.frontEmissive.connect(&arrowEmissive, true);
        arrow->material.frontAmbient.connect(&arrowAmbient, true);
        arrow->material.frontSpecular.connect(&arrowSpecular, true);
        arrow->material.frontShininess.connect(&arrowShininess, true);
        translationControlArrows.push_back(adopt(arrow));
    }
    buildPlanes(c);
    // The odd entries are the negative directions. They are switched off but stay in the list, so
    // resizing, transform() and reset() keep placing them and the index arithmetic holds.
    for (int i : {1, 3, 5}) {
        translationControlArrows[i]->enabled = false;
        translationControlArrows[i]->visible = false;
    }
    // Without a controller this returns at once, and the labels come with a later
    // setGuiController().
    addLabels(nullptr);
}

standardManipulator::~standardManipulator() = default;

// The head is added beyond the body, so the tip lies 1.3 l from the origin. For l = 1.2 and the
// initial factors the body is 1.2 long with radius 0.018, and the head 0.36 long with radius 0.12.
void standardManipulator::sizeArrow(globalManipulatorArrow& a, float l)
{
    a.headRadius = arrowHeadRadiusFactor.cV() * l;
    a.bodyRadius = arrowBodyRadiusFactor.cV() * l;
    a.headLength = 0.3f * l;
    a.bodyLength = l;
    a.geometryDirty = true;
}

// --- labels -----------------------------------------------------------------------------------

void standardManipulator::addLabels(GUI::window* window)
{
    if (!guiController)
        return;
    // This drops only the records and erases no widget, so removeLabels() has to run first when
    // labels exist.
    axisLabels.clear();
    std::string ids[3];
    for (std::string& id : ids)
        id = guiController->getUniqueId();
    const CORE::color colours[3] = {{255, 0, 0, 255}, {0, 198, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        GUI::label* l = guiController->addLabel(ids[i], window);
        // The entry is stored even when no label came back, so that index i keeps meaning axis i.
        // setCaption() and updateLabels() test the pointer for that reason.
        axisLabels.push_back({ids[i], l});
        if (!l)
            continue;
        l->setCaptionAutosize(CAPTIONS[i], true);
        l->setTextColorNormal(colours[i]);
        l->setRedirect(window);
    }
}

// Erases by id, and only ids the controller still knows, so labels it has already dropped are
// passed over. Without a controller only the records are cleared.
void standardManipulator::removeLabels()
{
    if (guiController)
        for (const axisLabel& l : axisLabels)
            if (!l.id.empty() && guiController->isValid(l.id))
                guiController->erase(l.id);
    axisLabels.clear();
}

// The order matters: removeLabels() needs the old controller and addLabels() the new one. Passing
// the current controller returns early, so a different window alone does not move the labels.
void standardManipulator::setGuiController(GUI::guiController* controller, GUI::window* window)
{
    if (controller == guiController)
        return;
    removeLabels();
    guiController = controller;
    addLabels(window);
}

void standardManipulator::setCaption(std::size_t i, const std::string& text)
{
    if (i < axisLabels.size() && axisLabels[i].widget)
        axisLabels[i].widget->setCaptionAutosize(text, true);
}

// Entry 2 * k is the positive arrow of axis k. The direction has to be of unit length for body
// plus head to give the tip: a handle at the origin with body 1.2 and head 0.36 has its X tip at
// (1.56, 0, 0).
void standardManipulator::getTranslationXYZArrowHeadPositions(point3f out[3]) const
{
    for (int k = 0; k < 3; ++k) {
        const globalManipulatorArrow& a = *translationControlArrows[2 * k];
        out[k] = a.origin.cV() + a.direction.cV() * (a.bodyLength.cV() + a.headLength.cV());
    }
}

void standardManipulator::updateLabels(RENDERING::renderingContext*)
{
    point3f tips[3];
    getTranslationXYZArrowHeadPositions(tips);
    for (std::size_t i = 0; i < axisLabels.size() && i < 3; ++i) {
        GUI::label* l = axisLabels[i].widget;
        if (!l)
            continue;
        point3f screen;
        RENDERING::renderer::project(
            currentManipTransformState, currentManipCameraState, currentViewportState, tips[i] * 1.05f, screen);
        // Half the label's width and height is subtracted so that its middle, not its corner, sits
        // on the projected point.
        l->setPosition(screen.x - l->getWidth() / 2, screen.y - l->getHeight() / 2);
    }
}

// --- drawing ------------------------------------------------------------------------------------

void standardManipulator::render(RENDERING::renderingContext* ctx)
{
    // Captured before the early return, because the plane sorting, the labels and later
    // projections read these states.
    captureRenderStates(ctx);
    if (!visible.cV() || !ctx || !ctx->getRenderer())
        return;
    {
        // The block ends the lifetime of this lighting object before the labels are moved.
        manipulatorLighting lit(ctx, manipulatorLighting::WHITE_LIGHT, true);
        shape->render(ctx);
        centerSphere->render(ctx);
        for (globalManipulatorArrow* a : translationControlArrows)
            if (a->visible.cV())
                a->render(ctx);
        for (manipulatorArc* c : rotationControlCircles)
            c->render(ctx);

        // The planes are merged anew on each draw, since their order depends on the eye. They come
        // after the opaque handles so that they blend over them.
        editMeshNode planes(ctx->getRenderer());
        planeDepthOrdering(ctx, transparentPlanes, planes);
        RENDERING::RENDERSTATE::materialstate m;
        m.frontDiffuse = CORE::color(255, 255, 255, 50);
        m.backDiffuse = CORE::color(255, 255, 255, 50);
        planes.setMaterial(m);
        plainTransparency(planes);
        planes.setVertexColor(CORE::color(255, 255, 255, 50));
        planes.render(ctx);
        planes.discard();
    }
    updateLabels(ctx);
}

// Crossing planes cannot be sorted whole, because each one lies partly in front of the others.
// Their quads are therefore merged into one mesh, split at the midpoints and sorted piece by
// piece, and out is rebuilt with its faces in drawing order. If there is nothing to merge, out
// stays cleared.
void standardManipulator::planeDepthOrdering(
    RENDERING::renderingContext* ctx, const std::vector<manipulatorPlane*>& planes, editMeshNode& out)
{
    out.clear();
    std::vector<point3f> points;
    std::vector<std::vector<std::uint32_t>> polygons;
    for (std::size_t k = 0; k < planes.size(); ++k) {
        const editMesh& m = *planes[k]->mesh;
        if (m.vertexCount() < 4 || m.polygonCount() < 1)
            continue;
        // Corner indices are shifted by the number of points already collected, so corner 2 of the
        // second plane becomes 6. Counting points rather than planes keeps this right when a plane
        // was skipped.
        const std::uint32_t base = static_cast<std::uint32_t>(points.size());
        for (std::uint32_t i = 0; i < 4; ++i)
            points.push_back(m.vert[i].position);
        std::vector<std::uint32_t> corners;
        const auto& face = m.face[0];
        for (std::uint32_t i = 0; i < face.cornerCount; ++i)
            corners.push_back(base + m.fv[face.firstCorner + i].vertex);
        polygons.push_back(corners);
    }
    editMesh merged;
    if (polygons.empty() || !merged.buildFromPolygons(points, polygons))
        return;
    merged.midpointSubdivide();

    point3f eye;
    // The eye point is the viewport's origin at window depth 0, taken back through the captured
    // states. A null context counts as origin (0, 0).
    RENDERING::renderer::unproject(currentManipTransformState, currentManipCameraState, currentViewportState,
        point3f(static_cast<float>(ctx ? ctx->x.cV() : 0), static_cast<float>(ctx ? ctx->y.cV() : 0), 0.0f), eye);
    struct record {
        std::uint32_t face;
        float distance;
    };
    std::vector<record> order;
    // Squared distances sort the same way as distances and save the root. Faces that are no longer
    // live after the subdivision are left out.
    for (std::uint32_t f = 0; f < merged.polygonCount(); ++f)
        if (merged.isFaceLive(f))
            order.push_back({f, (merged.getFaceCenter(f) - eye).squaredLength()});
    std::sort(order.begin(), order.end(), [](const record& a, const record& b) { return a.distance > b.distance; });

    // All vertices are copied in their old order, so the corner indices of the merged mesh remain
    // valid and only the faces change places.
    std::vector<point3f> outPoints;
    for (const auto& v : merged.vert)
        outPoints.push_back(v.position);
    std::vector<std::vector<std::uint32_t>> outPolygons;
    for (const record& r : order) {
        const auto& face = merged.face[r.face];
        std::vector<std::uint32_t> corners;
        for (std::uint32_t i = 0; i < face.cornerCount; ++i)
            corners.push_back(merged.fv[face.firstCorner + i].vertex);
        outPolygons.push_back(corners);
    }
    out.getEditMesh()->buildFromPolygons(outPoints, outPolygons);
}

// --- hover and drag --------------------------------------------------------------------------------

void standardManipulator::standardManipulatorMouseMove(int, int, const ray& r)
{
    point3f p;
    manipulatorWidget* w = nearestHit(r, p);
    if (w) {
        w->active = false;
        w->highlighted = true;
    }
    // The flag is written silently and then touched, so listeners are told on each mouse move,
    // also when the value stays the same.
    highlighted.V() = w != nullptr;
    highlighted.touch();
}

void standardManipulator::standardManipulatorMouseDown(int x, int y, const ray& r)
{
    // The drag handler takes a non-const ray, so it gets a copy and the caller's ray stays as it
    // was.
    ray copy = r;
    onRightMouseButtonDragEnter(x, y, copy);
}

void standardManipulator::standardManipulatorMouseMotion(int x, int y, const ray& r)
{
    ray copy = r;
    onRightMouseButtonDrag(x, y, copy);
}

// --- whole-handle operations ---------------------------------------------------------------------

float standardManipulator::resizeHandles(const point3f& s, point3f& c)
{
    // The base class resizes its handles and yields the factor and the centre; the arrows are
    // adjusted here. Their current sizes are multiplied rather than recomputed, so their
    // proportions stay.
    const float k = scaleHandles(s, c);
    for (globalManipulatorArrow* a : translationControlArrows) {
        a->origin.V() = c;
        for (auto* f : {&a->headLength, &a->headRadius, &a->bodyLength, &a->bodyRadius})
            f->V() = f->cV() * k;
        a->geometryDirty = true;
    }
    return k;
}

void standardManipulator::scale(const point3f& s)
{
    point3f c;
    // The factors apply from left to right. With c = (1, 0, 0) and k = 2, the point (2, 0, 0) goes
    // to (1, 0, 0), (2, 0, 0) and then (3, 0, 0), while the centre maps onto itself.
    const float k = resizeHandles(s, c);
    manipMatrix
        = manipMatrix.cV() * matrix4f::getTranslate(-c) * matrix4f::getScale(k, k, k) * matrix4f::getTranslate(c);
}

void standardManipulator::scaleManip(const point3f& s)
{
    point3f c;
    resizeHandles(s, c);
    manipMatrix = matrix4f::IDENTITY();
}

// The cube is transformed first, because the centre and the arrow length are read back from it.
// The axes come from the composed matrix, not from x alone.
void standardManipulator::transform(const matrix4f& x)
{
    editMesh& m = *shape->mesh;
    m.transform(x);
    m.computeFaceNormals();
    m.computeVertexNormals();
    refreshHandleMesh(m);
    const point3f c = centre();
    manipMatrix.V() = manipMatrix.cV() * x;
    const matrix4f M = manipMatrix.cV();
    placeSphere(c);
    const float length = 1.2f * handleSize();
    const point3f X = axisOf(M, {1, 0, 0}), Y = axisOf(M, {0, 1, 0}), Z = axisOf(M, {0, 0, 1});

    // The circles keep the radius and tube of the first one, while the arrow length follows the
    // cube's new size.
    const float ring = rotationControlCircles[0]->ringRadius, tube = rotationControlCircles[0]->tubeRadius;
    // In each row the first two vectors span the circle's plane and the third is their cross
    // product, the circle's own axis.
    const point3f frames[3][3] = {{-Z, Y, X}, {X, -Z, Y}, {X, Y, Z}};
    for (int i = 0; i < 3; ++i)
        rotationControlCircles[i]->rebuildRing(frames[i][0], frames[i][1], frames[i][2], c, ring, tube);

    // Only the new transform turns the planes' current offsets; they are
    // placed around the new centre.
    for (manipulatorPlane* plane : transparentPlanes) {
        for (int i = 0; i < 4 && i < static_cast<int>(plane->points.size()); ++i) {
            // The offset is taken from the old centre, so plane->center may change only after all
            // corners are set. Subtracting the image of the origin leaves out x's translation.
            const point3f offset = plane->points[i].first - plane->center;
            const point3f turned = apply(x, offset) - apply(x, point3f(0, 0, 0));
            plane->setCorner(i, c + turned);
        }
        plane->center = c;
        plane->refitPlane(true);
        for (editMesh* pm : {plane->mesh, plane->auxMesh}) {
            pm->computeNormals();
            refreshHandleMesh(*pm);
        }
    }
    // The same positive-negative pairing as in the constructor. Another order would put labels and
    // hidden arrows on the wrong axes.
    const point3f directions[6] = {X, -X, Y, -Y, Z, -Z};
    for (int i = 0; i < 6; ++i) {
        globalManipulatorArrow& a = *translationControlArrows[i];
        a.origin.V() = c;
        a.direction.V() = directions[i];
        sizeArrow(a, length);
    }
}

// Rebuilds everything from a fresh cube with the fixed frames and directions. Visibility and
// enabled flags are not touched, so the negative arrows stay hidden.
void standardManipulator::reset()
{
    editMesh& m = *shape->mesh;
    m.makeCube();
    refreshHandleMesh(m);
    const point3f c = centre();
    manipMatrix = matrix4f::IDENTITY();
    placeSphere(c);
    const float r = handleSize();
    for (int i = 0; i < 3; ++i) {
        const point3f* f = CIRCLE_FRAMES[i];
        rotationControlCircles[i]->rebuildRing(f[0], f[1], f[2], c, r * circleRadiusFactor.cV(), circleTubeRadius.cV());
    }
    resetPlanes(c);
    for (int i = 0; i < 6; ++i) {
        globalManipulatorArrow& a = *translationControlArrows[i];
        a.origin.V() = c;
        a.direction.V() = ARROW_DIRECTIONS[i];
        // The length factor 1.2 is the one used by the constructor and transform(), which keeps
        // the arrows' proportion to the cube the same.
        sizeArrow(a, 1.2f * r);
    }
}

} // namespace VYR::MESH::EDITING::MANIPULATOR

#include "engine/manipulators/standardManipulator.h"

#include <gtest/gtest.h>

#include "tests/engine/editing/nodeRenderer.h"
#include "tests/engine/manipulators/manipulatorTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <cmath>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

const float R = std::sqrt(3.0f) / 2; // half the unit cube's diagonal

MATH::ray3<float> down(float x, float y)
{
    MATH::ray3<float> r;
    r.origin = {x, y, 5};
    r.direction = {0, 0, -1};
    return r;
}

float extent(MESH::editMesh& m, int axis)
{
    m.boundingBoxDirty = true;
    m.updateBoundingBox();
    return m.boundingBox.maximum[axis] - m.boundingBox.minimum[axis];
}

void expectNear(const m4& a, const m4& b, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Counts the notifications of manipMatrix.
struct watched : standardManipulator {
    watched() { manipMatrix.registerEventOnChangeValue(changes.delegate()); }
    using standardManipulator::planeDepthOrdering;
    manipulator_testing::counter changes;
    void drag(MATH::ray3<float> from, MATH::ray3<float> to)
    {
        onRightMouseButtonDragEnter(0, 0, from);
        onRightMouseButtonDrag(0, 0, to);
        onRightMouseButtonDragLeave(0, 0, to);
    }
};

} // namespace

TEST(standardManipulator, constructionState)
{
    standardManipulator m;
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_TRUE(m.axisLabels.empty());
    EXPECT_FALSE(m.shape->visible.cV());
    EXPECT_FALSE(m.shape->enabled.cV());
    EXPECT_EQ(m.shape->label, "STANDARD_MANIP_SHAPE");
    EXPECT_TRUE(m.centerSphere->visible.cV());
    EXPECT_FALSE(m.centerSphere->enabled.cV());
    EXPECT_NEAR(extent(*m.centerSphere->mesh, 0), 0.3f * R, 1e-4f);
    ASSERT_EQ(m.rotationControlCircles.size(), 3u);
    for (manipulatorArc* c : m.rotationControlCircles) {
        EXPECT_NEAR(c->ringRadius, R, 1e-5f);
        EXPECT_NEAR(c->tubeRadius, 0.015f, 1e-7f);
    }
    EXPECT_EQ(m.rotationControlCircles[0]->color.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(m.rotationControlCircles[1]->color.cV(), CORE::color(0, 198, 0, 255));
    EXPECT_EQ(m.rotationControlCircles[2]->highlightColor.cV(), CORE::color(255, 255, 0, 255));
    ASSERT_EQ(m.translationControlArrows.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        globalManipulatorArrow& a = *m.translationControlArrows[i];
        EXPECT_NEAR(a.bodyLength.cV(), 1.2f * R, 1e-5f);
        EXPECT_NEAR(a.headLength.cV(), 0.3f * 1.2f * R, 1e-5f);
        EXPECT_EQ(a.visible.cV(), i % 2 == 0) << i;
        EXPECT_EQ(a.enabled.cV(), i % 2 == 0) << i;
    }
    EXPECT_EQ(m.translationControlArrows[2]->bodyColor.cV(), CORE::color(0, 198, 0, 255));
    EXPECT_EQ(m.translationControlArrows[4]->headHighlightColor.cV(), CORE::color(255, 255, 0, 255));
    // X red, Y green, Z blue: the circle about each axis and the arrows along it.
    const CORE::color axisColours[3] = {{255, 0, 0, 255}, {0, 198, 0, 255}, {0, 0, 255, 255}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.rotationControlCircles[k]->color.cV(), axisColours[k]) << k;
        EXPECT_EQ(m.translationControlArrows[2 * k]->headColor.cV(), axisColours[k]) << k;
        EXPECT_EQ(m.translationControlArrows[2 * k + 1]->bodyColor.cV(), axisColours[k]) << k;
    }
    ASSERT_EQ(m.transparentPlanes.size(), 3u);
    for (manipulatorPlane* p : m.transparentPlanes) {
        EXPECT_FALSE(p->enabled.cV());
        // See-through from both sides.
        EXPECT_TRUE(p->meshNode.blendState.enabled);
        EXPECT_FALSE(p->meshNode.isCullingActive());
        EXPECT_NEAR((p->points[0].first - p->points[1].first).length(), 2, 1e-6f);
    }
    // Writing a manipulator colour recolours the linked handles.
    m.xAxisColor = CORE::color(1, 2, 3, 255);
    EXPECT_EQ(m.translationControlArrows[1]->headColor.cV(), CORE::color(1, 2, 3, 255));
    // A fresh manipulator draws its arrows and rings in the renderer's default material.
    const RENDERING::RENDERSTATE::materialstate defaults;
    for (int i = 0; i < 6; ++i) {
        const auto& material = m.translationControlArrows[i]->material;
        EXPECT_EQ(material.frontEmissive.cV(), defaults.frontEmissive.cV()) << i;
        EXPECT_EQ(material.frontAmbient.cV(), defaults.frontAmbient.cV()) << i;
        EXPECT_EQ(material.frontSpecular.cV(), defaults.frontSpecular.cV()) << i;
    }
    for (manipulatorArc* c : m.rotationControlCircles) {
        EXPECT_EQ(c->material.frontEmissive.cV(), defaults.frontEmissive.cV());
        EXPECT_EQ(c->material.frontAmbient.cV(), defaults.frontAmbient.cV());
    }
    // So does writing the arrows' material: every arrow follows each field.
    m.arrowAmbient = CORE::color(11, 12, 13, 255);
    m.arrowEmissive = CORE::color(21, 22, 23, 255);
    m.arrowSpecular = CORE::color(31, 32, 33, 255);
    m.arrowShininess = 17.0f;
    for (int i = 0; i < 6; ++i) {
        const auto& material = m.translationControlArrows[i]->material;
        EXPECT_EQ(material.frontAmbient.cV(), CORE::color(11, 12, 13, 255)) << i;
        EXPECT_EQ(material.frontEmissive.cV(), CORE::color(21, 22, 23, 255)) << i;
        EXPECT_EQ(material.frontSpecular.cV(), CORE::color(31, 32, 33, 255)) << i;
        EXPECT_EQ(material.frontShininess.cV(), 17.0f) << i;
    }
}

TEST(standardManipulator, arrowDragTranslatesAlongTheArrow)
{
    watched m;
    // Grab the +X arrow's head from above at x = 1.2: the first step does nothing.
    MATH::ray3<float> grab = down(1.2f, 0);
    m.onRightMouseButtonDragEnter(0, 0, grab);
    ASSERT_TRUE(m.picking);
    EXPECT_TRUE(m.arrowPicked);
    EXPECT_EQ(m.pickedArrow, 0u);
    EXPECT_TRUE(m.translationControlArrows[0]->active.cV());
    EXPECT_EQ(m.changes.n, 0);
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    // The same closest point again: no change, no notification.
    m.onRightMouseButtonDrag(0, 0, grab);
    EXPECT_EQ(m.changes.n, 0);

    // To x = 1.7, and 0.4 off the axis: a pure translation by 0.5 along x.
    MATH::ray3<float> to = down(1.7f, 0.4f);
    m.onRightMouseButtonDrag(0, 0, to);
    EXPECT_EQ(m.changes.n, 1);
    expectNear(m.manipMatrix.cV(), m4::getTranslate(0.5f, 0, 0));
    EXPECT_NEAR((m.centre() - p3(0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.translationControlArrows[2]->origin.cV() - p3(0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.rotationControlCircles[2]->center - p3(0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.transparentPlanes[0]->center - p3(0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.centerSphere->mesh->getCenter() - p3(0.5f, 0, 0)).length(), 0, 1e-4f);

    // A drag that starts on nothing pickable does nothing.
    MATH::ray3<float> miss = down(5, 5);
    m.onRightMouseButtonDragEnter(0, 0, miss);
    EXPECT_FALSE(m.picking);
    m.onRightMouseButtonDrag(0, 0, to);
    EXPECT_EQ(m.changes.n, 1);

    // A quarter turn of the moved Z circle comes after the move in the
    // matrix: it turns about the moved centre, which stays where it is.
    const float a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    m.drag(down(0.5f + R * std::cos(a), R * std::sin(a)), down(0.5f + R * std::cos(b), R * std::sin(b)));
    ASSERT_TRUE(m.circlePicked);
    EXPECT_NEAR((p3(0, 0, 0) * m.manipMatrix.cV() - p3(0.5f, 0, 0)).length(), 0, 1e-4f);
    EXPECT_NEAR((p3(1, 0, 0) * m.manipMatrix.cV() - p3(0.5f, 1, 0)).length(), 0, 1e-4f);
}

TEST(standardManipulator, quarterTurnOfTheZCircleRotatesAboutTheCentre)
{
    watched m;
    // From 10 degrees (the +X side, clear of the Y circle at 0) to 100.
    const float a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    m.drag(down(R * std::cos(a), R * std::sin(a)), down(R * std::cos(b), R * std::sin(b)));
    EXPECT_TRUE(m.circlePicked);
    EXPECT_EQ(m.pickedCircle, 2u);
    EXPECT_GE(m.changes.n, 1);
    expectNear(m.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)));
    // p × M: +x goes to +y.
    EXPECT_NEAR((p3(1, 0, 0) * m.manipMatrix.cV() - p3(0, 1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(0, 1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.translationControlArrows[2]->direction.cV() - p3(-1, 0, 0)).length(), 0, 1e-5f);
    // The X circle turned with it; the dragged Z circle kept its place.
    EXPECT_NEAR((m.rotationControlCircles[0]->normal - p3(0, 1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.rotationControlCircles[2]->normal - p3(0, 0, 1)).length(), 0, 1e-6f);

    // transform(identity) keeps the matrix and rebuilds around the current axes.
    const int before = m.changes.n;
    m.transform(m4::IDENTITY());
    EXPECT_EQ(m.changes.n, before);
    expectNear(m.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)));
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(0, 1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.rotationControlCircles[0]->normal - p3(0, 1, 0)).length(), 0, 1e-5f);
    // +y went to −x: the +Y arrow and the Y circle follow it.
    EXPECT_NEAR((m.translationControlArrows[2]->direction.cV() - p3(-1, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.rotationControlCircles[1]->normal - p3(-1, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR(m.translationControlArrows[0]->bodyLength.cV(), 1.2f * R, 1e-4f);

    // reset brings back the unit handle at the origin.
    m.reset();
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(1, 0, 0)).length(), 0, 1e-6f);
    EXPECT_NEAR((m.rotationControlCircles[0]->normal - p3(1, 0, 0)).length(), 0, 1e-6f);
    EXPECT_NEAR((m.transparentPlanes[0]->points[0].first - p3(-1, -1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR(m.translationControlArrows[4]->bodyLength.cV(), 1.2f * R, 1e-5f);
    EXPECT_NEAR(m.translationControlArrows[4]->headLength.cV(), 0.3f * 1.2f * R, 1e-5f);
}

// The local-origin tool's undo and redo replay transforms one after the
// other: every call carries the rings and the planes along from where the
// last one left them, not from the start.
TEST(standardManipulator, transformsInARowCarryTheRingsAndThePlanes)
{
    watched m;
    m.transform(m4::getRotateDeg(90, p3(0, 0, 1)) * m4::getTranslate(2, 0, 0));
    m.transform(m4::getTranslate(0, 1, 0));
    const p3 c(2, 1, 0);
    EXPECT_NEAR((m.centre() - c).length(), 0, 1e-5f);
    // Each ring about its turned axis, around the new centre: X now along +y, Y along −x.
    const p3 normals[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        manipulatorArc& ring = *m.rotationControlCircles[k];
        EXPECT_NEAR((ring.center - c).length(), 0, 1e-5f) << k;
        EXPECT_NEAR((ring.normal - normals[k]).length(), 0, 1e-5f) << k;
        EXPECT_NEAR((ring.ringMesh->getCenter() - c).length(), 0, 1e-4f) << k;
        // The ring drawn under the pointer moved with it, vertex for vertex.
        ASSERT_EQ(ring.auxRingMesh->vertexCount(), ring.ringMesh->vertexCount());
        for (std::uint32_t v = 0; v < ring.ringMesh->vertexCount(); ++v)
            ASSERT_EQ(ring.auxRingMesh->vert[v].position, ring.ringMesh->vert[v].position) << k << " " << v;
    }
    // Each plane keeps its 2 x 2 square around the new centre.
    for (std::size_t k = 0; k < m.transparentPlanes.size(); ++k) {
        manipulatorPlane& plane = *m.transparentPlanes[k];
        EXPECT_NEAR((plane.center - c).length(), 0, 1e-5f) << k;
        p3 mean(0, 0, 0);
        for (const auto& corner : plane.points) {
            mean += corner.first * 0.25f;
            EXPECT_NEAR((corner.first - c).length(), std::sqrt(2.0f), 1e-4f) << k;
        }
        EXPECT_NEAR((mean - c).length(), 0, 1e-4f) << k;
    }
}

// What is drawn follows a transform, not only the meshes: the centre
// sphere's buffers are cached again around the new centre.
TEST(standardManipulator, theCentreSphereIsDrawnAtTheNewCentreAfterATransform)
{
    testing_support::nodeRenderer renderer;
    renderer.viewport.set(0, 0, 400, 300, false, RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    RENDERING::renderingContext ctx(&renderer, nullptr);
    standardManipulator m;
    const std::size_t sphereVertices = m.centerSphere->mesh->vertexCount();
    // The mean of the drawn positions of every buffer of the sphere's size.
    auto drawnSphereCentres = [&] {
        renderer.draws.clear();
        m.render(&ctx);
        std::vector<p3> centres;
        for (const auto& d : renderer.draws) {
            const std::vector<float> xyz = renderer.floats(d.buffer, RENDERING::vertexDeclaration::VC_POS3F);
            if (xyz.size() != 3 * sphereVertices)
                continue;
            p3 mean(0, 0, 0);
            for (std::size_t i = 0; i < xyz.size(); i += 3)
                mean += p3(xyz[i], xyz[i + 1], xyz[i + 2]) * (1.0f / sphereVertices);
            centres.push_back(mean);
        }
        return centres;
    };
    const std::vector<p3> before = drawnSphereCentres();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NEAR(before[0].length(), 0, 1e-4f);
    m.transform(m4::getTranslate(2, 1, 0));
    const std::vector<p3> after = drawnSphereCentres();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR((after[0] - p3(2, 1, 0)).length(), 0, 1e-4f);
}

TEST(standardManipulator, aRingDragThroughTheCentreSkipsThatStep)
{
    // The ray through the ring's centre gives no direction: that step is no
    // turn, and the drag goes on from the last point that had one.
    watched m;
    const float a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    MATH::ray3<float> from = down(R * std::cos(a), R * std::sin(a)), centre = down(0, 0),
                      to = down(R * std::cos(b), R * std::sin(b));
    m.onRightMouseButtonDragEnter(0, 0, from);
    ASSERT_TRUE(m.circlePicked);
    m.onRightMouseButtonDrag(0, 0, centre);
    m.onRightMouseButtonDrag(0, 0, centre);
    m.onRightMouseButtonDrag(0, 0, to);
    m.onRightMouseButtonDragLeave(0, 0, to);
    expectNear(m.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)));
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(0, 1, 0)).length(), 0, 1e-5f);
}

TEST(standardManipulator, scaleIsUniformAndScaleManipKeepsTheIdentity)
{
    watched m;
    m.scale(p3(1, 3, 2));
    EXPECT_EQ(m.changes.n, 1);
    expectNear(m.manipMatrix.cV(), m4::getScale(3, 3, 3));
    EXPECT_NEAR(extent(*m.shape->mesh, 0), 3, 1e-5f);
    EXPECT_NEAR(extent(*m.shape->mesh, 1), 3, 1e-5f);
    EXPECT_NEAR(m.rotationControlCircles[1]->ringRadius, 3 * R, 1e-4f);
    EXPECT_NEAR(m.translationControlArrows[0]->bodyLength.cV(), 3 * 1.2f * R, 1e-4f);
    EXPECT_NEAR(m.translationControlArrows[0]->defaultExtent.cV(), 1.2f * R, 1e-5f);

    watched k;
    k.reset();
    k.scaleManip(p3(1, 3, 2));
    EXPECT_EQ(k.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_NEAR(extent(*k.shape->mesh, 2), 3, 1e-5f);
    // transform(identity) after the resize keeps the scaled radii and sizes
    // the arrows from the scaled cube.
    k.transform(m4::IDENTITY());
    EXPECT_NEAR(k.rotationControlCircles[0]->ringRadius, 3 * R, 1e-4f);
    EXPECT_NEAR(k.translationControlArrows[4]->bodyLength.cV(), 1.2f * 3 * R, 1e-4f);
}

TEST(standardManipulator, hoverHighlightsOnlyPickableHandles)
{
    standardManipulator m;
    // The tools listen to the manipulator's highlight (a handle under the
    // pointer turns their trackball off): every hover is told.
    manipulator_testing::counter told;
    const auto heard = told.delegate();
    m.highlighted.registerEventOnChangeValue(heard);
    m.standardManipulatorMouseMove(0, 0, down(1.2f, 0));
    EXPECT_TRUE(m.translationControlArrows[0]->highlighted.cV());
    EXPECT_TRUE(m.highlighted.cV());
    EXPECT_EQ(told.n, 1);
    // The sphere, the planes and the hidden negative arrows are not pickable.
    MATH::ray3<float> throughSphere;
    throughSphere.origin = {-5, 0.05f, 0.05f};
    throughSphere.direction = {1, 0, 0};
    for (const MATH::ray3<float>& r : {throughSphere, down(-0.5f, -0.5f), down(-1.2f, 0)}) {
        m.standardManipulatorMouseMove(0, 0, r);
        EXPECT_FALSE(m.highlighted.cV()) << r.origin.x << " " << r.origin.y;
    }
    EXPECT_FALSE(m.translationControlArrows[0]->highlighted.cV());
    EXPECT_EQ(told.n, 4);
    m.highlighted.removeEventOnChangeValue(heard);
}

TEST(standardManipulator, planeQuartersComeFarthestFirst)
{
    sceneTesting::fakeWindow win(400, 300);
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    // The eye at (3, 4, -10), looking at the centre.
    win.render.setCameraState(
        m4::getPerspectiveLHDeg(45, 400.0f / 300, 0.1f, 100), m4::getLookAtLH(3, 4, -10, 0, 0, 0, 0, 1, 0));
    watched m;
    m.render(ctx);
    MESH::EDITING::editMeshNode out;
    m.planeDepthOrdering(ctx, m.transparentPlanes, out);
    MESH::editMesh& mesh = *out.getEditMesh();
    ASSERT_EQ(mesh.polygonCount(), 12u);
    p3 eye;
    RENDERING::renderer::unproject(m.getCurrentManipTransformState(), m.getCurrentManipCameraState(),
        m.getCurrentViewportState(), p3(0, 0, 0), eye);
    float previous = 1e30f;
    for (std::uint32_t f = 0; f < mesh.polygonCount(); ++f) {
        const float d = (mesh.getFaceCenter(f) - eye).squaredLength();
        EXPECT_LE(d, previous + 1e-5f) << f;
        previous = d;
    }
    // The quarters behind the centre, seen from the eye, come before those in front.
    const p3 firstCentre = mesh.getFaceCenter(0), lastCentre = mesh.getFaceCenter(11);
    EXPECT_GT((firstCentre - eye).length(), eye.length());
    EXPECT_LT((lastCentre - eye).length(), eye.length());
}

TEST(standardManipulator, arrowsTakeTheirRadiiFromTheFactorsAndResetRestoresThem)
{
    standardManipulator m;
    const float L = 1.2f * R;
    auto expectUnitArrows = [&](const char* when) {
        for (int i = 0; i < 6; ++i) {
            const globalManipulatorArrow& a = *m.translationControlArrows[i];
            EXPECT_NEAR(a.headRadius.cV(), 0.1f * L, 1e-6f) << when << " " << i;
            EXPECT_NEAR(a.bodyRadius.cV(), 0.015f * L, 1e-6f) << when << " " << i;
            EXPECT_NEAR(a.bodyLength.cV(), L, 1e-6f) << when << " " << i;
        }
        // The tips of +X, +Y, +Z lie at 1.3 L along their axes.
        p3 tips[3];
        m.getTranslationXYZArrowHeadPositions(tips);
        const p3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((tips[k] - axes[k] * (1.3f * L)).length(), 0, 1e-5f) << when << " " << k;
    };
    expectUnitArrows("built");
    m.scaleManip(p3(1, 3, 2));
    EXPECT_NEAR(m.translationControlArrows[0]->headRadius.cV(), 0.3f * L, 1e-5f);
    m.reset();
    expectUnitArrows("reset");
}

TEST(standardManipulator, anArrowDragAfterATurnMovesAlongTheTurnedArrow)
{
    watched m;
    // A quarter turn of the Z circle: the +X arrow then points along +Y.
    const float a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    m.drag(down(R * std::cos(a), R * std::sin(a)), down(R * std::cos(b), R * std::sin(b)));
    ASSERT_TRUE(m.circlePicked);
    // Grab that arrow's head from above and pull it 0.5 further along +Y.
    m.drag(down(0, 1.2f), down(0.3f, 1.7f));
    ASSERT_TRUE(m.arrowPicked);
    EXPECT_EQ(m.pickedArrow, 0u);
    // Row vectors: the turn first, then the move along the turned arrow.
    expectNear(m.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)) * m4::getTranslate(0, 0.5f, 0));
    EXPECT_NEAR((p3(1, 0, 0) * m.manipMatrix.cV() - p3(0, 1.5f, 0)).length(), 0, 1e-4f);
    EXPECT_NEAR((m.centre() - p3(0, 0.5f, 0)).length(), 0, 1e-5f);
    // The arrows keep their turned directions and move with the centre.
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(0, 1, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.translationControlArrows[4]->origin.cV() - p3(0, 0.5f, 0)).length(), 0, 1e-5f);
}

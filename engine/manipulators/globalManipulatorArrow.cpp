/*
 * Builds, draws and picks an arrow made of a cylinder and a cone, described by value fields. The
 * constructors fill the fields first and then call init(), which makes the two mesh nodes and
 * hooks up the change handlers. A tracked change only raises geometryDirty; updateGeom() does the
 * work when a visible render() or an enabled intersectRay() next needs the meshes, so several
 * changes in a row cost one rebuild. The active, highlighted and enabled flags pick the colours in
 * render(), and intersectRay() clears the first two before testing.
 */
#include "engine/manipulators/globalManipulatorArrow.h"

#include "engine/manipulators/handleShapes.h"
#include "engine/math/matrix3.h"

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using handler = SYSTEM::sharedPointer<SYSTEM::delegate>;

globalManipulatorArrow::globalManipulatorArrow(const point3f& o, const point3f& d, float length, const CORE::color& c)
{
    // setup() has to run first: it gives the two disabled colours (0, 0, 0, 0), and the loop below
    // leaves them out, so c does not reach them.
    setup(o, d, length);
    for (auto* f :
        {&headColor, &headHighlightColor, &headActiveColor, &bodyColor, &bodyHighlightColor, &bodyActiveColor})
        f->V() = c;
    init();
}

globalManipulatorArrow::globalManipulatorArrow(
    const point3f& o, const point3f& d, float length, const CORE::color& normal, const CORE::color& activeC)
{
    setup(o, d, length);
    headColor.V() = normal;
    bodyColor.V() = normal;
    for (auto* f : {&headHighlightColor, &headActiveColor, &bodyHighlightColor, &bodyActiveColor})
        f->V() = activeC;
    init();
}

globalManipulatorArrow::globalManipulatorArrow(const point3f& o, const point3f& d, float length,
    const CORE::color& normal, const CORE::color& activeC, const CORE::color& highlight)
{
    setup(o, d, length);
    headColor.V() = normal;
    bodyColor.V() = normal;
    headActiveColor.V() = activeC;
    bodyActiveColor.V() = activeC;
    headHighlightColor.V() = highlight;
    bodyHighlightColor.V() = highlight;
    init();
}

// Copies values, not handlers: the delegates made in init() bind to one arrow, so the copy
// registers its own and a change to it never marks other as dirty.
globalManipulatorArrow::globalManipulatorArrow(const globalManipulatorArrow& other)
    : manipulatorWidget(other)
    , anchorVertex(other.anchorVertex)
{
    origin.V() = other.origin.cV();
    direction.V() = other.direction.cV();
    defaultExtent.V() = other.defaultExtent.cV();
    headColor.V() = other.headColor.cV();
    headHighlightColor.V() = other.headHighlightColor.cV();
    headDisabledColor.V() = other.headDisabledColor.cV();
    headActiveColor.V() = other.headActiveColor.cV();
    bodyColor.V() = other.bodyColor.cV();
    bodyHighlightColor.V() = other.bodyHighlightColor.cV();
    bodyDisabledColor.V() = other.bodyDisabledColor.cV();
    bodyActiveColor.V() = other.bodyActiveColor.cV();
    bodyLength.V() = other.bodyLength.cV();
    headLength.V() = other.headLength.cV();
    headRadius.V() = other.headRadius.cV();
    bodyRadius.V() = other.bodyRadius.cV();
    displayScale.V() = other.displayScale.cV();
    // init() allocates the nodes that the two assignments after it fill, and it raises
    // geometryDirty, so other's flag must be taken over last. A copy of an up-to-date arrow then
    // needs no rebuild, while a copy of a dirty one rebuilds when first drawn or picked.
    init();
    *head = *other.head;
    *body = *other.body;
    geometryDirty = other.geometryDirty;
}

globalManipulatorArrow::~globalManipulatorArrow() = default;

// Length 2 gives a body of 0.8 and a head of 0.6, so the finished arrow measures 1.4 and not 2.
// The same four factors stand in onDefaultExtentValueChange(); change both places together, or a
// resized arrow differs from a new one.
void globalManipulatorArrow::setup(const point3f& o, const point3f& d, float length)
{
    displayScale.V() = 1.0f;
    origin.V() = o;
    direction.V() = d;
    bodyLength.V() = 0.4f * length;
    headLength.V() = 0.3f * length;
    headRadius.V() = 0.15f * length;
    bodyRadius.V() = 0.05f * length;
    for (auto* f : {&headDisabledColor, &bodyDisabledColor})
        f->V() = CORE::color(0, 0, 0, 0);
    defaultExtent.V() = length;
}

void globalManipulatorArrow::init()
{
    geometryDirty = true;
    body = std::make_unique<editMeshNode>();
    head = std::make_unique<editMeshNode>();
    for (editMeshNode* n : {body.get(), head.get()})
        n->setDisplayMode(n->getDisplayMode());
    // One delegate serves all twelve fields in the list. A field that shapes the meshes but is
    // missing from it takes effect only when something else raises the flag.
    const handler dirty(SYSTEM::delegate::fromMethod<&globalManipulatorArrow::markDirty>(this));
    for (SYSTEM::fieldBase* f : std::initializer_list<SYSTEM::fieldBase*>{&headColor, &headHighlightColor,
             &headDisabledColor, &headActiveColor, &bodyColor, &bodyHighlightColor, &bodyDisabledColor,
             &bodyActiveColor, &origin, &direction, &headLength, &bodyLength})
        f->registerEventOnChangeValue(dirty);
    // updateGeom() gives the head no vertex colour; with colour material off its diffuse comes
    // from the material that render() sets.
    head->colorMaterialState.colorMaterial = RENDERING::RENDERSTATE::colorMaterialstate::OFF;
    defaultExtent.registerEventOnChangeValue(
        handler(SYSTEM::delegate::fromMethod<&globalManipulatorArrow::onDefaultExtentValueChange>(this)));
}

// Overwrites sizes that were set one by one. The flag is raised here directly because the two
// radii have no handler that would do it.
void globalManipulatorArrow::onDefaultExtentValueChange()
{
    const float e = defaultExtent.cV();
    headRadius.V() = 0.15f * e;
    bodyRadius.V() = 0.05f * e;
    headLength.V() = 0.3f * e;
    bodyLength.V() = 0.4f * e;
    geometryDirty = true;
}

// Each part is made along +Y around the origin, then scaled, turned and moved, in that order:
// scaling after the turn would stretch along the wrong axes, and turning after the move would
// swing the part around the origin. For origin 0, direction (0, 1, 0) and extent 1 the body's
// centre lands at y = 0.2 and the head's at 0.4 + 0.15 = 0.55.
void globalManipulatorArrow::updateGeom()
{
    point3f n = direction.cV();
    n.normalize();
    MATH::quaternion<float> q;
    q.align(point3f(0, 1, 0), n);
    MATH::matrix3<float> r;
    q.toRotationMatrix(r);
    const point3f o = origin.cV(), d = direction.cV();
    const float bl = bodyLength.cV(), hl = headLength.cV();

    editMesh& b = *body->getEditMesh();
    b.makeCylinder(16, 1);
    b.scale(point3f(bodyRadius.cV(), bl, bodyRadius.cV()));
    for (auto& v : b.vert)
        v.position = r * v.position;
    b.setVertexColor(color.cV());
    b.translate(o + d * (bl / 2));
    editMesh& h = *head->getEditMesh();
    h.makeCone(16, point3f(0, 1, 0));
    h.scale(point3f(headRadius.cV(), hl, headRadius.cV()));
    for (auto& v : h.vert)
        v.position = r * v.position;
    h.translate(o + d * (bl + hl / 2));
    for (editMeshNode* node : {body.get(), head.get()}) {
        editMesh& m = *node->getEditMesh();
        // The turn wrote positions straight into vert, so the bounds are flagged by hand and all
        // derived data is renewed once the part is in its final place.
        m.boundingBoxDirty = true;
        refreshHandleMesh(m);
        m.computeFaceNormals();
        m.computeVertexNormals();
        m.updateBoundingBox();
        node->setSurfaceDisplayMode(meshInterface::MESH_SHADING_FLAT);
    }
    geometryDirty = false;
}

void globalManipulatorArrow::render(RENDERING::renderingContext* ctx)
{
    if (isVisible()) {
        // The colours go into copies, so the widget's own material keeps its diffuse from one
        // state to the next.
        RENDERING::RENDERSTATE::materialstate headMaterial, bodyMaterial;
        material.clone(&headMaterial);
        material.clone(&bodyMaterial);
        // The arrow ranks being dragged above the hover.
        if (active.cV()) {
            headMaterial.frontDiffuse = headActiveColor.cV();
            bodyMaterial.frontDiffuse = bodyActiveColor.cV();
        } else if (highlighted.cV()) {
            headMaterial.frontDiffuse = headHighlightColor.cV();
            bodyMaterial.frontDiffuse = bodyHighlightColor.cV();
        } else if (enabled.cV()) {
            headMaterial.frontDiffuse = headColor.cV();
            bodyMaterial.frontDiffuse = bodyColor.cV();
        } else {
            headMaterial.frontDiffuse = headDisabledColor.cV();
            bodyMaterial.frontDiffuse = bodyDisabledColor.cV();
        }
        // Rebuilding waits until the arrow is visible; a hidden one just stays dirty.
        if (geometryDirty)
            updateGeom();
        head->setMaterial(headMaterial);
        body->setMaterial(bodyMaterial);
        head->render(ctx);
        body->render(ctx);
    }
    // Runs for a hidden arrow too: visibility here covers the head and body only.
    editableObject::render(ctx);
}

// Does not touch the geometry; a dirty arrow waits for render() or intersectRay().
void globalManipulatorArrow::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    editableObject::update(ctx, uctx);
}

// Depends on enabled alone, so a hidden arrow that is enabled can still be hit. A disabled one
// returns before its flags are cleared and keeps them.
void globalManipulatorArrow::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    highlighted.V() = false;
    active.V() = false;
    // A pick may come before the next render, and without this it would test the arrow's former
    // place.
    if (geometryDirty)
        updateGeom();
    point3f headHit, bodyHit;
    std::uint32_t face = 0;
    const bool onHead = head->getEditMesh()->intersectRay(ray, headHit, face);
    const bool onBody = body->getEditMesh()->intersectRay(ray, bodyHit, face);
    if (!onHead && !onBody)
        return;
    // Adds at most one hit for the two parts. With the head at distance 5 and the body at 4, 16 <
    // 25 selects the body's point; the strict comparison leaves ties to the head.
    point3f p = onHead ? headHit : bodyHit;
    if (onHead && onBody && (bodyHit - ray.origin).squaredLength() < (headHit - ray.origin).squaredLength())
        p = bodyHit;
    hits.emplace_back(this, operation, p, 0);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR

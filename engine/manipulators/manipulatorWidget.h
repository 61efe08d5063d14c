// One pickable, drawable handle of a manipulator (an arrow, a ring, a cube,
// a plane...). A widget owns two edit-mesh nodes (its shape in the normal
// colour and an auxiliary copy), a local transform, four state flags
// (highlighted, visible, enabled, active) with four state colours, a box and
// the operation code it reports when a pick ray hits it. Widgets form a tree
// through the linker: the widgets connected to one as slaves are its children,
// which update, render and intersectRay reach in slave order. The handle
// shapes and the composite manipulators derive from it; the base draws and
// tests nothing of its own.
//
// State colours of the shapes: highlightColor while highlighted, else
// activeColor while active, else color while enabled, else disabledColor.
// Every pick test of an enabled shape first clears highlighted and active;
// the composites then mark the nearest hit.
//
// Main thread only (update, render and the window's input handlers).
#pragma once

#include "engine/core/colorField.h"
#include "engine/editing/editMeshNode.h"
#include "engine/manipulators/hitPoint.h"
#include "engine/math/line3.h"
#include "engine/math/mathFields.h"
#include "engine/math/matrix2.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray3.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/transformState.h"

#include <string>
#include <utility>
#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

class manipulatorWidget : public editableObject {
public:
    using point3f = MATH::point3<float>;
    using matrix4f = MATH::matrix4<float>;

    // --- construction -------------------------------------------------------------
    // Colour (127,127,127,255), the other state colours (0,0,0,0), enabled,
    // visible, neither highlighted nor active, a null box, operation 0.
    manipulatorWidget();
    // Deep: both nodes, transforms, field values (no links, no delegates), box,
    // points, colours and material; the copy's mesh and auxMesh are its own.
    // Children are not copied.
    manipulatorWidget(const manipulatorWidget& other);
    manipulatorWidget& operator=(const manipulatorWidget&) = delete;
    // Children are linked, not owned: they are only unlinked.
    ~manipulatorWidget() override;

    // --- geometry and colour --------------------------------------------------------
    // Rebuilds the shape from its parameters; nothing in the base.
    virtual void updateGeom() { }
    // color = c (its delegates run), and every vertex of mesh in c.
    virtual void setColor(const CORE::color& c);
    // auxColor = c, and every vertex of auxMesh in c.
    virtual void setAuxColor(const CORE::color& c);
    // The shape's transforms about center; nothing in the base.
    virtual void rotate(const MATH::quaternion<float>& q) { }
    virtual void translate(const point3f& offset) { }
    virtual void scale(const point3f& factors) { }
    virtual void drawBBox(int mode) { }
    virtual void drawSphere() { }

    // --- picking ---------------------------------------------------------------------
    // Asks every child widget (slave order, the ray unchanged), then sorts the
    // whole list by squared distance from the ray origin, nearest first. The
    // base does not test itself; the shapes override this.
    virtual void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits);
    // The parameter s of the point of line (origin + s·direction) closest to
    // the ray, or 0 when that closest approach lies behind the ray origin.
    // False, s unchanged, when line and ray are parallel. Directions need not
    // be unit length.
    virtual bool closestPointToRay(MATH::line3<float>& line, MATH::ray3<float>& ray, float& s);
    // The point of the line at that parameter; p unchanged on false.
    virtual bool closestPointToRay(MATH::line3<float>& line, MATH::ray3<float>& ray, point3f& p);
    // Nearest first, by squared distance of each hit point from the ray origin.
    static void sortHitPoints(const MATH::ray3<float>& ray, std::vector<hitPoint>& hits);

    // --- traversal -------------------------------------------------------------------
    // Children under localTransform × the current transform (not applied).
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Nothing unless visible; else children under localTransform × current,
    // applied, with the applied transform kept in worldTransform.
    void render(RENDERING::renderingContext* ctx) override;

    // The state colour the shapes draw with (see the file comment); the cube
    // and plane shapes pass useDisabled false.
    CORE::color stateColor(bool useDisabled = true) const;
    // The widget's children that are widgets, in slave order.
    std::vector<manipulatorWidget*> childWidgets() const;

    // --- members, for the owning composite and the shapes ------------------------------
    // visible (true) and active (false) are the editableObject fields.
    int index = 0; // free for owners
    RENDERING::transformState localTransform;
    SYSTEM::field<bool> highlighted;
    SYSTEM::field<bool> enabled;
    SYSTEM::field<CORE::color> color; // normal colour
    SYSTEM::field<CORE::color> activeColor;
    SYSTEM::field<CORE::color> highlightColor;
    SYSTEM::field<CORE::color> disabledColor;
    MATH::orientedBox3<float> box;                   // widget space
    std::vector<std::pair<point3f, point3f>> points; // corners (position, normal) of plane handles
    int operation = 0;
    int tag = 0;
    editMeshNode meshNode;
    editMeshNode auxMeshNode;
    CORE::color auxColor{127, 255, 255, 255};
    RENDERING::transformState worldTransform;
    editMesh* mesh;
    editMesh* auxMesh;
    point3f center{0, 0, 0}; // pivot of rotate and scale
    RENDERING::RENDERSTATE::materialstate material;
    std::string label;

protected:
    // Pushes localTransform × the stack's current world as an absolute state.
    void pushLocal(RENDERING::renderingContext* ctx, bool apply);
};

} // namespace VYR::MESH::EDITING::MANIPULATOR

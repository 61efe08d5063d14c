// The arrow handle of the standard, global, plane and arrow manipulators and
// of the sculpt modifier: a cylinder body and a cone head from origin along
// direction, rebuilt from its value fields at the next render after a
// tracked field changed, drawn in one of four colour pairs by state (active,
// then highlighted, then enabled, else disabled) and picked on either part.
// The fields are linkable, so a composite drives many arrows by connecting
// their fields as slaves of its own.
//
// Sizes: defaultExtent L gives body length 0.4·L, head length 0.3·L, head
// radius 0.15·L and body radius 0.05·L (the radii are the diameters of the
// unit primitives scaled). The body runs from origin to origin + direction ·
// bodyLength, the head's centre sits at origin + direction · (bodyLength +
// headLength / 2): a direction that is not of unit length stretches the
// placing but not the orientation. headRadius and bodyRadius carry no change
// tracking: changing them alone does not rebuild the arrow.
#pragma once

#include "engine/manipulators/manipulatorWidget.h"

#include <memory>

namespace VYR::MESH::EDITING::MANIPULATOR {

class globalManipulatorArrow : public manipulatorWidget {
public:
    // All eight colours c except the two disabled ones, which stay (0,0,0,0).
    globalManipulatorArrow(const point3f& origin, const point3f& direction, float length, const CORE::color& c);
    // Normal colour; active and highlight colours both active.
    globalManipulatorArrow(const point3f& origin, const point3f& direction, float length, const CORE::color& normal,
        const CORE::color& active);
    globalManipulatorArrow(const point3f& origin, const point3f& direction, float length, const CORE::color& normal,
        const CORE::color& active, const CORE::color& highlight);
    // Own head and body copied from other's, every field value; no links.
    globalManipulatorArrow(const globalManipulatorArrow& other);
    ~globalManipulatorArrow() override;

    editMeshNode& getHead() { return *head; }
    const editMeshNode& getHead() const { return *head; }
    editMeshNode& getBody() { return *body; }
    const editMeshNode& getBody() const { return *body; }
    // (origin, direction) as stored.
    MATH::line3<float> getDirectionLine() const { return {origin.cV(), direction.cV()}; }

    // Rebuilds body and head from the fields.
    void updateGeom() override;
    // Head then body in the state colours, then the editable object's
    // children; the arrow's localTransform is not pushed.
    void render(RENDERING::renderingContext* ctx) override;
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Head and body; at equal distance the head's point is reported.
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    bool geometryDirty = true;
    SYSTEM::field<point3f> origin;
    SYSTEM::field<point3f> direction;
    SYSTEM::field<float> defaultExtent;
    SYSTEM::field<CORE::color> headColor, headHighlightColor, headDisabledColor, headActiveColor;
    SYSTEM::field<CORE::color> bodyColor, bodyHighlightColor, bodyDisabledColor, bodyActiveColor;
    SYSTEM::field<float> bodyLength;
    SYSTEM::field<float> headLength;
    SYSTEM::field<float> headRadius;
    SYSTEM::field<float> bodyRadius;
    int anchorVertex = 0; // placed by the global manipulator; never read here
    SYSTEM::field<float> displayScale;

private:
    void setup(const point3f& origin, const point3f& direction, float length);
    void init();
    void onDefaultExtentValueChange();
    void markDirty() { geometryDirty = true; }

    std::unique_ptr<editMeshNode> head;
    std::unique_ptr<editMeshNode> body;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR

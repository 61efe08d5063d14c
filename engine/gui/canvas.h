// The root of a widget tree drawn into a render target: the controller's
// desktop (the whole client area) and the work areas of GUI windows. It
// sets up a 2D space of its own (viewport, scissor, identity world and view,
// orthographic projection, no lighting, no depth test), draws its children
// in it, then its top-most widgets above everything else. A canvas whose
// target is not the window's frame buffer is transformed: mouse positions
// pass through its transform delegate into its own plane.
#pragma once

#include "engine/gui/widget.h"

#include <list>

namespace VYR::GUI {

class canvas : public widget {
public:
    explicit canvas(SYSTEM::winBase* window);
    ~canvas() override;

    // Rectangle of the render target in window pixels; the desktop's follow
    // the rendering context's viewport. Any change re-applies it to the
    // canvas at once.
    SYSTEM::field<int> targetX{0};
    SYSTEM::field<int> targetY{0};
    SYSTEM::field<int> targetWidth{0};
    SYSTEM::field<int> targetHeight{0};
    // Follows a rendering context's four viewport fields.
    void followViewport(
        SYSTEM::field<int>& x, SYSTEM::field<int>& y, SYSTEM::field<int>& width, SYSTEM::field<int>& height);
    // The render target: type 0 is the window's frame buffer; any other
    // type draws into the off-screen target of that id.
    void setTarget(int type, const std::string& targetId);
    int getTargetType() const { return targetType; }
    const std::string& getTargetId() const { return targetId; }

    // Top-most widgets, in creation order, drawn last and hit first; an
    // erased one leaves the list at the end of the canvas's next drawing.
    void insertTopMost(widget* w);
    void eraseTopMost(widget* w);
    const std::list<widget*>& getTopMost() const { return topMost; }

    bool isTransformed() const { return targetType != 0; }
    // Type 1 (an off-screen target) or back to the frame buffer.
    void setTransformed(bool on) { targetType = on ? 1 : 0; }
    SYSTEM::INPUT::transformMouseEventDelegate transformMouseEventDelegate;

    // The space the canvas draws in, as its next drawing sets it up.
    canvasSpace getSpace() const;
    // Draws nothing itself; the canvas draws in postRender.
    void render(RENDERING::renderingContext*) override { }
    void postRender(RENDERING::renderingContext* rc) override;
    // A destroyed widget leaves the top-most list and its pending removals.
    void forget(widget* dead) override;

private:
    void onTargetChange();

    int targetType = 0;
    std::string targetId;
    std::list<widget*> topMost;
    std::list<widget*> pendingRemovals;
};

} // namespace VYR::GUI

// The root of a widget tree drawn into a render target: the controller's
// desktop (the whole client area) and the work areas of GUI windows. It
// keeps the list of top-most widgets, drawn after its other children and
// hit first, and may hand mouse positions to a transform delegate when it
// shows its content in a plane of its own.
#pragma once

#include "engine/gui/widget.h"

#include <list>

namespace VYR::GUI {

class canvas : public widget {
public:
    explicit canvas(SYSTEM::winBase* window);
    ~canvas() override;

    // Rectangle of the render target in window pixels; the desktop's follow
    // the rendering context's viewport.
    SYSTEM::field<int> targetX{0};
    SYSTEM::field<int> targetY{0};
    SYSTEM::field<int> targetWidth{0};
    SYSTEM::field<int> targetHeight{0};
    // Follows a rendering context's four viewport fields.
    void followViewport(SYSTEM::field<int>& x, SYSTEM::field<int>& y, SYSTEM::field<int>& width,
                        SYSTEM::field<int>& height);

    // Top-most widgets, drawn last and hit first; an erased one leaves the
    // list after the canvas's next drawing.
    void insertTopMost(widget* w);
    void eraseTopMost(widget* w);
    const std::list<widget*>& getTopMost() const { return topMost; }

    bool isTransformed() const { return transformed; }
    void setTransformed(bool on) { transformed = on; }
    SYSTEM::INPUT::transformMouseEventDelegate transformMouseEventDelegate;

    void postRender(RENDERING::renderingContext* rc) override;
    void forget(widget* dead) override;

private:
    void onTargetChange();

    std::list<widget*> topMost;
    std::list<widget*> pendingRemovals;
    bool transformed = false;
};

} // namespace VYR::GUI

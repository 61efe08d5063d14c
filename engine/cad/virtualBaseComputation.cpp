/*
 * Assembles the virtual-base editor from its child manipulators, maps between base and model
 * coordinates, and turns a drag of either height arrow into the shared base distance. An arrow
 * drag goes through onHandleMoved, which clamps the distance before storing it and uses the skip
 * flags to hold the arrows still meanwhile. On destruction, closing silences that handler before
 * the children are disconnected.
 */
#include "engine/cad/virtualBaseComputation.h"

namespace VYR::ORTHOENGINE {

// The height arrows start at z = 20 and z = -20, half the initial base distance of 40.
virtualBaseComputation::virtualBaseComputation()
    : upShapeModifier(std::make_unique<virtualBaseShapeModifier>())
    , downShapeModifier(std::make_unique<virtualBaseShapeModifier>())
    , upHeightHandle(std::make_unique<arrowManipulator>(point3f(0, 0, 20), point3f(0, 0, 1), 30.0f))
    , downHeightHandle(std::make_unique<arrowManipulator>(point3f(0, 0, -20), point3f(0, 0, -1), 30.0f))
    , upBorderModifier(std::make_unique<virtualBaseBorderModifier>(7))
    , downBorderModifier(std::make_unique<virtualBaseBorderModifier>(6))
    , baseDistance(40.0f)
    , linkMidSideDepth(true)
{
    for (baseDescriptor* d :
        {static_cast<baseDescriptor*>(&upDescriptor), static_cast<baseDescriptor*>(&downDescriptor)})
        d->fixedHalfHeight = 35.0f;
    // The drag-enter routing depends on this order.
    addManipulatorWidget(upShapeModifier.get());
    addManipulatorWidget(downShapeModifier.get());
    addManipulatorWidget(upHeightHandle.get());
    addManipulatorWidget(downHeightHandle.get());
    addManipulatorWidget(upBorderModifier.get());
    addManipulatorWidget(downBorderModifier.get());
    // The upper base lies on the +z side, so its arch is towards -z. The lower modifier keeps the
    // default (0, 0, 1).
    upBorderModifier->handleAxis = point3f(0, 0, -1);
    for (manipulator* m :
        {static_cast<manipulator*>(upShapeModifier.get()), static_cast<manipulator*>(downShapeModifier.get()),
            static_cast<manipulator*>(upHeightHandle.get()), static_cast<manipulator*>(downHeightHandle.get())})
        m->inputEnabled.V() = true;
}

virtualBaseComputation::~virtualBaseComputation()
{
    // Set first, so a handler reached during the disconnecting returns at once. The children
    // themselves are destroyed after this body.
    closing = true;
    for (manipulatorWidget* child : {static_cast<manipulatorWidget*>(upShapeModifier.get()),
             static_cast<manipulatorWidget*>(downShapeModifier.get()),
             static_cast<manipulatorWidget*>(upHeightHandle.get()),
             static_cast<manipulatorWidget*>(downHeightHandle.get()),
             static_cast<manipulatorWidget*>(upBorderModifier.get()),
             static_cast<manipulatorWidget*>(downBorderModifier.get())})
        child->disconnectFromAllMaster();
}

point3f virtualBaseComputation::toModel(const point3f& p) const { return p * baseFrame; }

// Needs an invertible baseFrame; the inverse is computed on each call.
point3f virtualBaseComputation::toBase(const point3f& p) const { return p * baseFrame.getInverse(); }

point3f virtualBaseComputation::directionToModel(const point3f& d) const
{
    // Subtracting the mapped origin cancels the translation: with a frame that only shifts by (5,
    // 0, 0), direction (0, 0, 1) gives (5, 0, 1) - (5, 0, 0). The result is not normalised.
    return d * baseFrame - point3f(0, 0, 0) * baseFrame;
}

void virtualBaseComputation::onHandleMoved(arrowManipulator& handle, bool snapBoth)
{
    if (closing)
        return;
    if (handle.translationStep.cV() == point3f(0, 0, 0))
        return;
    // Must precede the assignment to baseDistance, so that a handle placement it sets off does not
    // pull the arrows from under the mouse.
    upHandleSkip = true;
    downHandleSkip = true;
    // The arrow's place in base coordinates: half the distance between the bases.
    float d = 2.0f * toBase(handle.arrows.back()->origin.cV()).length();
    // An arrow at z = 65 asks for 130 and, with the default maximum, gets 100.
    clampBaseDistance(*this, d);
    baseDistance = d;
    // The rebuild clears the skips through its own placement; when nothing
    // rebuilt (suspended, no borders) they must not outlive the drag.
    upHandleSkip = false;
    downHandleSkip = false;
    // With the flags now clear both arrows move, so the one dragged to 65 returns to 50.
    if (snapBoth)
        placeHeightHandles(*this);
}

void virtualBaseComputation::onUpHandleMoved() { onHandleMoved(*upHeightHandle, true); }

void virtualBaseComputation::onDownHandleMoved() { onHandleMoved(*downHeightHandle, false); }

} // namespace VYR::ORTHOENGINE

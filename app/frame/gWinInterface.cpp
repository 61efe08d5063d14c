/*
 * Ties a scene to the GUI window that hosts it and draws one or two models, each under its own
 * placement.
 */
#include "app/frame/gWinInterface.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"

using namespace VYR;

gWinInterface::gWinInterface(CAM::trackballNode* camera, SYSTEM::winBase* owner)
    : winInterface(nullptr, camera)
    , window(owner)
{
    // The scene base is built before the window base, so it starts with a null host and gets the
    // real one here, once both exist.
    setHost(static_cast<SYSTEM::winBase*>(this));
}

void gWinInterface::resize() { setPositionX(getPositionX()); }

void gWinInterface::setProjection(bool perspective) { setCameraProjection(perspective); }

void gWinInterface::renderModelPair(bool useTransforms, RENDERING::renderingContext* context, int mode, SG::node* first,
    SG::node* second, const MATH::matrix4<float>& firstMatrix, const MATH::matrix4<float>& secondMatrix,
    const MATH::matrix4<float>& commonMatrix)
{
    if (!context)
        return;
    auto draw = [&](SG::node* model, const MATH::matrix4<float>& own) {
        if (!model)
            return;
        // A null stack, from useTransforms being false or from the context, draws the model under
        // the transforms already in force; the pop below then tests the same pointer, so pushes
        // and pops stay paired.
        RENDERING::transformStack* stack = useTransforms ? context->getTransformStack() : nullptr;
        if (stack) {
            // The whole world matrix: the common one is the window's current
            // model transform, which must not be applied twice.
            RENDERING::transformState placement;
            placement.initWorldMatrix(own * commonMatrix);
            stack->pushTransformState(placement, true);
        }
        model->render(context);
        if (stack)
            stack->popTransformState(true);
    };
    // Mode 2 passes both tests, drawing first and then second; a value outside 0 to 2 draws
    // nothing.
    if (mode == SHOW_FIRST || mode == SHOW_BOTH)
        draw(first, firstMatrix);
    if (mode == SHOW_SECOND || mode == SHOW_BOTH)
        draw(second, secondMatrix);
}

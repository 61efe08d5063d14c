/*
 * Keeps the nested camera and transform matrices of a context as parallel stacks, one entry per
 * push. Each push stores the product with the enclosing matrix, so a pop only drops the top and
 * needs no inverse. The state deque and its matrix deques grow and shrink together; their bottom
 * entries are identity and are never removed. With apply set and a renderer present, push and pop
 * send the new combined top.
 */
#include "engine/rendering/renderStacks.h"

#include "engine/rendering/renderer.h"

#include <cassert>

namespace VYR::RENDERING {

// ---- camera stack ------------------------------------------------------------------
cameraStack::cameraStack(renderer* r) : defaultState(std::make_unique<cameraState>()), render(r)
{
    defaultState->initViewMatrix(matrix4f::IDENTITY());
    defaultState->initProjectionMatrix(matrix4f::IDENTITY());
    viewStack.push_back(matrix4f::IDENTITY());
    projStack.push_back(matrix4f::IDENTITY());
    stateStack.push_back(defaultState.get());
}

void cameraStack::pushCameraState(cameraState* s, bool apply)
{
    assert(s);
    stateStack.push_back(s);
    // Projection and view are decided separately: an absolute one replaces the product so far, a
    // relative one multiplies it from the right. The order matters because matrix products do not
    // commute.
    projStack.push_back(s->isInitProj() ? s->proj().cV() : projStack.back() * s->proj().cV());
    viewStack.push_back(s->isInitView() ? s->view().cV() : viewStack.back() * s->view().cV());
    if (apply && render)
        render->setCameraState(projStack.back(), viewStack.back());
}

void cameraStack::popCameraState(bool apply)
{
    // The bottom entry stays: every reader relies on a top.
    assert(stateStack.size() > 1 && "camera pop without a matching push");
    if (stateStack.size() <= 1)
        return;
    stateStack.pop_back();
    projStack.pop_back();
    viewStack.pop_back();
    if (apply && render)
        render->setCameraState(projStack.back(), viewStack.back());
}

void cameraStack::getCurrentCameraState(matrix4f& projection, matrix4f& view) const
{
    projection = projStack.back();
    view = viewStack.back();
}

void cameraStack::getTopCameraState(matrix4f& projection, matrix4f& view) const
{
    // Reads the borrowed state itself, so a change made to it after the push shows here but not in
    // the combined matrices.
    projection = stateStack.back()->proj().cV();
    view = stateStack.back()->view().cV();
}

void cameraStack::clear()
{
    while (stateStack.size() > 1) {
        stateStack.pop_back();
        projStack.pop_back();
        viewStack.pop_back();
    }
}

// ---- transform stack ---------------------------------------------------------------
transformStack::transformStack(renderer* r) : render(r)
{
    auto bottom = std::make_unique<transformState>();
    bottom->initWorldMatrix(matrix4f::IDENTITY());
    stateStack.push_back(std::move(bottom));
    worldStack.push_back(matrix4f::IDENTITY());
}

void transformStack::pushTransformState(const transformState& s, bool apply)
{
    // The copy lets the caller's state change or go away before the pop. Editing the copy later
    // does not alter worldStack, whose product was fixed here.
    stateStack.push_back(std::make_unique<transformState>(s));
    worldStack.push_back(s.isInitWorld() ? s.world().cV() : worldStack.back() * s.world().cV());
    if (apply && render)
        render->setTransformState(worldStack.back());
}

void transformStack::popTransformState(bool apply)
{
    assert(stateStack.size() > 1 && "transform pop without a matching push");
    if (stateStack.size() <= 1)
        return;
    stateStack.pop_back();
    worldStack.pop_back();
    if (apply && render)
        render->setTransformState(worldStack.back());
}

void transformStack::clear()
{
    while (stateStack.size() > 1) {
        stateStack.pop_back();
        worldStack.pop_back();
    }
}

} // namespace VYR::RENDERING

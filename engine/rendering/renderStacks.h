// The camera and transform stacks of a rendering context. Nested camera and
// transform nodes push their matrices here; each push combines the node's
// matrix with the enclosing one (unless the node is absolute) and, when
// asked, sends the combined top to the renderer. Between frames each stack
// holds only its bottom entry; a pop at the bottom does nothing.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/transformState.h"

#include <deque>
#include <memory>

namespace VYR::RENDERING {

class renderer;

class cameraStack {
public:
    using matrix4f = MATH::matrix4<float>;

    // Bottom entries: identity view and projection and an absolute default
    // camera state.
    explicit cameraStack(renderer* render);
    cameraStack(const cameraStack&) = delete;
    cameraStack& operator=(const cameraStack&) = delete;

    // s is borrowed and must stay alive until popped.
    void pushCameraState(cameraState* s, bool apply);
    void popCameraState(bool apply);
    // The combined tops.
    void getCurrentCameraState(matrix4f& projection, matrix4f& view) const;
    cameraState* getCurrentCameraState() { return stateStack.back(); }
    const cameraState* getCurrentCameraState() const { return stateStack.back(); }
    // The top state's own matrices.
    void getTopCameraState(matrix4f& projection, matrix4f& view) const;
    // Back to the bottom entries; nothing reaches the renderer.
    void clear();
    std::size_t size() const { return stateStack.size(); }

private:
    std::deque<matrix4f> viewStack;
    std::deque<matrix4f> projStack;
    std::deque<cameraState*> stateStack;
    std::unique_ptr<cameraState> defaultState;
    renderer* render;
};

class transformStack {
public:
    using matrix4f = MATH::matrix4<float>;

    // Bottom entries: the identity and an absolute default state.
    explicit transformStack(renderer* render);
    transformStack(const transformStack&) = delete;
    transformStack& operator=(const transformStack&) = delete;

    // Pushes a copy of s.
    void pushTransformState(const transformState& s, bool apply);
    void popTransformState(bool apply);
    transformState& getCurrentTransformState() { return *stateStack.back(); }
    const transformState& getCurrentTransformState() const { return *stateStack.back(); }
    // The combined top world.
    void getCurrentTransformState(matrix4f& m) const { m = worldStack.back(); }
    // The top copy's own world.
    void getTopTransformState(matrix4f& m) const { m = stateStack.back()->world().cV(); }
    void clear();
    std::size_t size() const { return stateStack.size(); }

private:
    std::deque<matrix4f> worldStack;
    std::deque<std::unique_ptr<transformState>> stateStack;
    renderer* render;
};

} // namespace VYR::RENDERING

// A world matrix as a scene node. While it renders, its matrix is pushed on
// the context's transform stack (and sent to the renderer), so it is in
// force for its children; afterwards the enclosing matrix comes back. A
// node is relative (its world multiplies the enclosing one) unless
// initWorldMatrix made it absolute.
#pragma once

#include "engine/math/mathFields.h"
#include "engine/math/matrix4.h"
#include "engine/scenegraph/node.h"

namespace VYR::RENDERING {

class transformState : public SG::node {
public:
    using matrix4f = MATH::matrix4<float>;

    transformState();
    transformState(const transformState& other);
    transformState& operator=(const transformState& other);
    ~transformState() override;

    // world = m (observers notified), and the node becomes absolute.
    transformState& initWorldMatrix(const matrix4f& m);
    const bool& isInitWorld() const { return initWorld; }
    SYSTEM::field<matrix4f>& world() { return worldMatrix; }
    const SYSTEM::field<matrix4f>& world() const { return worldMatrix; }

    // Pushes a copy on the transform stack without applying, updates the
    // children, pops without applying.
    void update(renderingContext* context, SYSTEM::updateContext* updateContext) override;
    // Pushes with application, renders the children, pops with application.
    void render(renderingContext* context) override;

    // A copy of this node whose world is world · o.world.
    transformState operator*(const transformState& o) const;

private:
    bool initWorld = false;
    SYSTEM::field<matrix4f> worldMatrix;
};

} // namespace VYR::RENDERING

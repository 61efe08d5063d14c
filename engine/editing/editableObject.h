// The base of every object in a scene that the user can see, pick and edit:
// a scene node with a name, a type number, visibility / activity /
// modifiability flags, a local transform applied to its children, and the
// mouse handlers (each in a ray form and a plain form) that subclasses
// override. Every base handler does nothing.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/ray3.h"
#include "engine/scenegraph/node.h"
#include "engine/system/field.h"

#include <string>

namespace VYR::MESH::EDITING {

class editableObject : public SG::node {
public:
    using ray = MATH::ray3<float>;

    editableObject();
    // Values of the source's flags (as they read), no links or delegates.
    editableObject(const editableObject& other);
    // Each flag takes the source's value and runs its delegates.
    editableObject& operator=(const editableObject& other);
    ~editableObject() override;

    // Push the object's transform (relative), pass the call to the
    // children, pop.
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    void render(RENDERING::renderingContext* ctx) override;

#define VYR_EDITABLE_HANDLER(name)                                                                                     \
    virtual void name(int x, int y, ray& r) { }                                                                        \
    virtual void name(int x, int y) { }
    VYR_EDITABLE_HANDLER(onMouseMove)
    VYR_EDITABLE_HANDLER(onLeftMouseButtonClick)
    VYR_EDITABLE_HANDLER(onRightMouseButtonDrag)
    VYR_EDITABLE_HANDLER(onLeftMouseButtonDoubleClick)
    VYR_EDITABLE_HANDLER(onLeftMouseButtonDrag)
    VYR_EDITABLE_HANDLER(onRightMouseButtonDragLeave)
    VYR_EDITABLE_HANDLER(onLeftMouseButtonDragEnter)
    VYR_EDITABLE_HANDLER(onLeftMouseButtonDragLeave)
    VYR_EDITABLE_HANDLER(onRightMouseButtonDragEnter)
    VYR_EDITABLE_HANDLER(onMiddleMouseButtonClick)
    VYR_EDITABLE_HANDLER(onMiddleMouseButtonDoubleClick)
    VYR_EDITABLE_HANDLER(onMiddleMouseButtonDrag)
    VYR_EDITABLE_HANDLER(onMiddleMouseButtonDragEnter)
    VYR_EDITABLE_HANDLER(onMiddleMouseButtonDragLeave)
    VYR_EDITABLE_HANDLER(onRightMouseButtonClick)
    VYR_EDITABLE_HANDLER(onRightMouseButtonDoubleClick)
#undef VYR_EDITABLE_HANDLER

    // Write the value in place (no delegates); read through the field, so a
    // connected flag reads its master.
    void setVisible(bool v) { visible.V() = v; }
    bool isVisible() const { return visible.cV(); }
    void setActive(bool v) { active.V() = v; }
    bool isActive() const { return active.cV(); }
    void setModifiable(bool v) { modifiable.V() = v; }
    bool isModifiable() const { return modifiable.cV(); }
    void setName(const std::string& n) { name = n; }
    const std::string& getName() const { return name; }
    void setType(unsigned t) { type = t; }
    unsigned getType() const { return type; }
    void setTransformMatrix(const MATH::matrix4<float>& m) { transformMatrix = m; }
    const MATH::matrix4<float>& getTransformMatrix() const { return transformMatrix; }

    SYSTEM::field<bool> spareFlag;
    SYSTEM::field<bool> visible;
    SYSTEM::field<bool> active;
    SYSTEM::field<bool> modifiable;

protected:
    std::string name;
    MATH::matrix4<float> transformMatrix;
    unsigned type = 0;
};

} // namespace VYR::MESH::EDITING

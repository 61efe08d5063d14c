// The handle shapes the composite manipulators are built from: a rotation
// ring (manipulatorArc), a translation arrow, a point sphere, a scale cube, a
// planar quad and a bar line. Each draws its shape in the state colour of its
// flags and answers pick rays on its own mesh (the cube with its own index);
// a disabled shape is never hit. Every pick test of an enabled shape first
// clears highlighted and active (without notification); the composite then
// marks the nearest hit. Shapes do not pass pick rays on to children, except
// the line.
//
// Positions are in the manipulator's space; rotate and scale act about the
// shape's center, and a scale is always uniform by the largest component.
#pragma once

#include "engine/manipulators/manipulatorWidget.h"
#include "engine/math/plane3.h"

#include <array>
#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

// Invalidates a handle mesh's render caches (unless it keeps them) and
// rebuilds its vertex tree.
void refreshHandleMesh(editMesh& m);
// Moves m so that its vertex mean lands on c.
void centreHandleMesh(editMesh& m, const MATH::point3<float>& c);

// A rotation ring drawn from ringNode. The first form is a torus of the given
// radii in the frame (u, v, normal) around the widget origin, picked on its
// ring only; the axis form (the transform-rotate-scale gizmo's) also carries
// a small box in mesh that is tested first.
class manipulatorArc : public manipulatorWidget {
public:
    manipulatorArc(const point3f& center, const point3f& u, const point3f& v, const point3f& normal, float ringRadius,
        float tubeRadius, const CORE::color& c, const CORE::color& aux);
    // axis 0: blue ring about Z, operation 12; 1: red ring about X, operation
    // 10; 2: green ring about Y, operation 11. Precondition: axis is 0, 1 or 2.
    explicit manipulatorArc(int axis);
    manipulatorArc(const manipulatorArc& other);

    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void render(RENDERING::renderingContext* ctx) override;
    void rotate(const MATH::quaternion<float>& q) override;
    void translate(const point3f& t) override;
    void scale(const point3f& s) override;
    virtual void transform(const matrix4f& m);
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    // Rewrites the torus in place (same vertex order and topology) in the
    // frame (u, v, n) around centre with the given radii; both ring meshes.
    void rebuildRing(const point3f& u, const point3f& v, const point3f& n, const point3f& centre, float ringRadius,
        float tubeRadius);

    int mode = 0;
    editMesh* ringMesh;
    editMesh* auxBoxMesh;
    editMesh* auxRingMesh;
    std::array<editMeshNode, 2> auxNodes;
    editMeshNode ringNode;
    void* ownerData = nullptr;
    point3f normal{0, 0, 1};
    float ringRadius = 0;
    float tubeRadius = 0;

private:
    void bindMeshes();
};

// A translation arrow whose creator fills the meshes, box and operation;
// drawn in auxMesh while highlighted.
class manipulatorArrow : public manipulatorWidget {
public:
    manipulatorArrow() = default;
    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void render(RENDERING::renderingContext* ctx) override;
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    // The line the arrow moves along (not owned, may be null).
    MATH::line3<float>* axisLine = nullptr;
};

// A point handle: a 16 × 16 sphere of the given radius around center.
class manipulatorSphere : public manipulatorWidget {
public:
    // Empty meshes, radius 0.
    manipulatorSphere() = default;
    // Colours only the meshes' vertices; the state colour fields keep their
    // values.
    manipulatorSphere(const point3f& center, float radius, const CORE::color& c, const CORE::color& aux);
    void render(RENDERING::renderingContext* ctx) override;
    void translate(const point3f& t) override;
    void scale(const point3f& s) override;
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    int spareValue = 0;
    float radius = 0;
};

// A scale handle whose creator fills the meshes; reports its cubeIndex.
class manipulatorCube : public manipulatorWidget {
public:
    manipulatorCube() = default;
    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void render(RENDERING::renderingContext* ctx) override;
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    int cubeIndex = 0;
};

// A planar quad through four corners (positions and the fitted normal in
// points), picked on its two triangles in front of the ray origin.
class manipulatorPlane : public manipulatorWidget {
public:
    // Precondition: exactly four corners.
    manipulatorPlane(const std::vector<point3f>& corners, const CORE::color& c, const CORE::color& aux);
    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void render(RENDERING::renderingContext* ctx) override;
    void rotate(const MATH::quaternion<float>& q) override;
    void translate(const point3f& t) override;
    void scale(const point3f& s) override;
    virtual void transform(const matrix4f& m);
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;

    // Writes corner i (0..3) to points and to vertex i of both meshes.
    void setCorner(int i, const point3f& p);

    // Fits plane to the corners; with setNormals the corners take its normal.
    void refitPlane(bool setNormals);

    MATH::plane3<float> plane;
};

// A bar drawn from mesh with its children under it; a pick only sets its
// highlight (enabled or not) and goes on to the children.
class manipulatorLine : public manipulatorWidget {
public:
    manipulatorLine() = default;
    void update(RENDERING::renderingContext*, SYSTEM::updateContext*) override { }
    void render(RENDERING::renderingContext* ctx) override;
    void intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits) override;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR

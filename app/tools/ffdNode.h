// A free-form deformation lattice for a scene: a box of up to 6 x 6 x 6
// control points laid around a set of edit meshes, each control point drawn
// as a small sphere. Dragging a sphere with the right mouse button moves the
// control point (keeping its depth on screen) and recomputes every vertex of
// every mesh as the trivariate Bernstein polynomial of the lattice, always
// from the rest positions captured at layout, so moves never accumulate.
//
// Source: T. W. Sederberg and S. R. Parry, "Free-form deformation of solid
// geometric models", SIGGRAPH 1986.
//
// The node owns its spheres and the rest positions; the meshes are the
// caller's, drawn by the caller in the same space as the node. Window
// coordinates are pixels of the viewport captured at the last draw, origin
// lower left, y up. Main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/editing/editableObject.h"
#include "engine/math/point3.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"

#include <array>
#include <vector>

namespace VYR::MESH::EDITING {
class editMeshNode;
}

class ffdNode : public VYR::MESH::EDITING::editableObject {
public:
    using point3f = VYR::MATH::point3<float>;
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;

    // Control points per axis at most; handle (i, j, k) is 36 i + 6 j + k.
    static constexpr int MAX_POINTS = 6;
    static constexpr int MAX_DEGREE = MAX_POINTS - 1;
    static constexpr int handleIndex(int i, int j, int k) { return 36 * i + 6 * j + k; }

    struct controlPointHandle {
        virtual ~controlPointHandle();
        editMeshNode* sphere = nullptr; // owned; null until the first layout
        point3f position{0, 0, 0};
        VYR::CORE::color color{0, 255, 0, 255};
    };

    // Degrees are clamped to 1 .. 5. The lattice is laid out at the first
    // draw with meshes (rebuild starts true).
    ffdNode(int degreeS = 3, int degreeT = 3, int degreeU = 3);
    ~ffdNode() override;
    ffdNode(const ffdNode&) = delete;
    ffdNode& operator=(const ffdNode&) = delete;

    // --- set-up --------------------------------------------------------------------
    // Each clamped to 1 .. 5; takes effect at the next layout.
    void setDegrees(int s, int t, int u);
    int degree(int axis) const { return degrees[axis]; }
    // The meshes to deform (borrowed); set rebuild so the next draw lays out.
    std::vector<editMeshNode*> meshes;
    bool rebuild = true;

    // --- scene -----------------------------------------------------------------------
    // The plain node update (no transform of its own).
    void update(VYR::RENDERING::renderingContext* ctx, VYR::SYSTEM::updateContext* uctx) override;
    // With meshes and visible: captures the renderer's transform, camera and
    // viewport, lays out when rebuild is set, draws the spheres; then the
    // children.
    void render(VYR::RENDERING::renderingContext* ctx) override;

    // --- right-button drags (other handlers keep the base's) --------------------------
    using editableObject::onRightMouseButtonDrag;
    using editableObject::onRightMouseButtonDragEnter;
    using editableObject::onRightMouseButtonDragLeave;
    // Picks a control point with the ray (node space); on a hit moves it to
    // (x, y) and deforms.
    void onRightMouseButtonDragEnter(int x, int y, ray& r) override;
    void onRightMouseButtonDrag(int x, int y) override;
    void onRightMouseButtonDragLeave(int x, int y) override;

    // --- the lattice ---------------------------------------------------------------------
    // The rebuild step of render: rest positions from the meshes, lattice box
    // around them, spheres of radius (largest extent) / 20 at the layout
    // positions; clears rebuild.
    void layOut();
    // Picks the handle hit by the ray, in the order i, j, k: the first hit
    // of each (i, j) row counts and a later row replaces an earlier one.
    // Sets the picked indices (-1 when none); returns whether one was hit.
    bool pickControlPoint(const ray& r);
    // Moves the picked control point to window (x, y) at its own depth and
    // deforms; nothing unless a point is picked.
    void moveControlPoint(int x, int y);
    // Moves handle (i, j, k) to p (node space) and deforms.
    void setControlPoint(int i, int j, int k, const point3f& p);
    // Every vertex of every mesh := the deformed rest position.
    void deform();

    // Lattice coordinates (s, t, u) of X; 0 along a flat axis.
    point3f latticeCoordinates(const point3f& X) const;
    // The trivariate Bernstein polynomial of the control points at X.
    point3f deformedPosition(const point3f& X) const;
    // binom(n, i) x^i (1 - x)^(n - i), with 0^0 = 1; 0 <= i <= n <= 15.
    static float bernstein(int i, int n, float x);
    // n! for 0 <= n <= 15.
    static float factorial(int n);

    // Window (x, y, depth in [0, 1]) to node space and back, with the states
    // of the last draw.
    point3f windowToNode(float x, float y, float z) const;
    point3f nodeToWindow(const point3f& p) const;

    const controlPointHandle& handle(int i, int j, int k) const { return handles[handleIndex(i, j, k)]; }
    const std::vector<std::vector<point3f>>& restPositions() const { return rest; }

    // The states of the last draw (tests may set them).
    VYR::RENDERING::RENDERSTATE::viewportstate viewport;
    VYR::RENDERING::cameraState camera;
    VYR::RENDERING::transformState placement;

    // --- state of the last pick and drag ------------------------------------------------
    bool dragging = false;
    bool picked = false;
    int pickedI = -1, pickedJ = -1, pickedK = -1;

    point3f origin{0, 0, 0};
    point3f extent{0, 0, 0};
    point3f axisS{0, 0, 0}, axisT{0, 0, 0}, axisU{0, 0, 0};

private:
    void layOutControlPoints(float radius);
    // Sphere mesh of handle h recentred on p.
    void placeSphere(controlPointHandle& h, const point3f& p);

    std::array<int, 3> degrees{3, 3, 3};
    std::array<controlPointHandle, MAX_POINTS * MAX_POINTS * MAX_POINTS> handles;
    std::vector<std::vector<point3f>> rest;
};

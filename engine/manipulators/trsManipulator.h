// A self-contained transform gizmo around a point (the manipulator's
// position): per axis a black bar, a translation arrow, a scale cube and a
// rotation ring on the positive side, the same mirrored on the negative
// side, and an arrow along a normal direction. Arrows and cubes move the
// position along their axis; rings rotate with a virtual trackball (a
// sphere near the centre, a hyperbolic sheet outside it, after Bell's
// trackball) constrained to one axis, accumulated as a quaternion and held
// in rotationMatrix. The gizmo keeps a constant size on screen: one unit is
// the world length of 45 pixels at its position.
//
// It takes no window events: its host calls mouseDown, mouseDrag, mouseMove
// and mouseUp with the pick rays of its own events (rays in the gizmo's
// parent space), with inputEnabled set. init must run once before use.
// It reports through position, rotationMatrix, currentOperation and the
// console lines "manip down <operation>" and "HIT: Line hit sphere|hyperb in
// x y z". The handles it builds are owned and deleted with it.
#pragma once

#include "engine/manipulators/handleShapes.h"
#include "engine/manipulators/manipulator.h"
#include "engine/math/plane3.h"
#include "engine/math/sphere3.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

class trsManipulator : public manipulator {
public:
    // Operation codes; getManipType names them ("ROT_Y" is 10, "ROT_X" 12).
    enum manip_operation_t : int {
        NULL_OPERATION = 0,
        TRANSL_X = 1,
        TRANSL_Y = 2,
        TRANSL_Z = 3,
        TRANSL_XY = 4,
        TRANSL_XZ = 5,
        TRANSL_YZ = 6,
        SCALE_X = 7,
        SCALE_Y = 8,
        SCALE_Z = 9,
        ROT_Y = 10,
        ROT_Z = 11,
        ROT_X = 12,
        SCALE_GLOBAL = 13,
        TRANSLATE_GLOBAL = 14,
        ROTATE_GLOBAL = 15,
        EXTRUDE = 16,
        SELECT = 17,
        TRANSL_N = 18,
        SCALE_N = 19,
        ACTIVATE_SUBSURF = 20,
    };
    // The axis of a constrained rotation.
    enum manip_rotation_t : int { FREE_ROTATION = 0, ROTATION_X = 1, ROTATION_Y = 2, ROTATION_Z = 3 };
    static constexpr float SCREEN_UNIT_PIXELS = 45.0f;

    trsManipulator();
    trsManipulator(const trsManipulator&) = delete;
    trsManipulator& operator=(const trsManipulator&) = delete;
    ~trsManipulator() override;

    // Builds the handle tree and the axis lines once; later calls do nothing.
    void init() override;
    // Starts or continues a drag from a stored pick ray (setStoredPickRay)
    // while inputEnabled; without a stored ray it does nothing.
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Sizes the gizmo to the screen, then draws the tree twice: without
    // depth test, then lit with depth test.
    void render(RENDERING::renderingContext* ctx) override;
    // Hit test of every handle in gizmo space; sets currentOperation (0
    // without a hit) and index. Nothing while inputEnabled is false.
    void intersectRay(ray& r, std::vector<hitPoint>& hits) override;
    ray getManipSpaceRay(const ray& r) override;
    std::string getManipType() override { return operationName(currentOperation); }
    static std::string operationName(int operation);

    // --- the drag protocol (rays in the parent space) ---------------------------------------------
    virtual void mouseDrag(ray& r);
    virtual void mouseDown(ray& r);
    virtual void mouseMove(ray& r);
    virtual void mouseUp();
    // The ray update() feeds to mouseDown and mouseDrag.
    void setStoredPickRay(const ray& r);

    // --- families --------------------------------------------------------------------------------
    void enableScale(bool on);
    void enableTranslation(bool on);
    void enableRotation(bool on);
    bool isScaleEnabled() const { return scaleEnabled; }
    bool isTranslationEnabled() const { return translationEnabled; }
    bool isRotationEnabled() const { return rotationEnabled; }
    void enableMoveAlongNormal(bool on);
    void enableScaleAlongNormal(bool) { }
    // Turns the normal arrow into a cone along d (nothing before init).
    void setNormalDirection(const point3f& d);
    void clearHighlight();
    void updateTransformMatrix();
    void onPositionValueChange() { updateTransformMatrix(); }

    bool scaleEnabled = false, translationEnabled = false, rotationEnabled = false;
    matrix4f transformMatrix;
    MATH::quaternion<float> rotationQuat{1, 0, 0, 0};
    MATH::plane3<float> viewPlane;
    int currentOperation = NULL_OPERATION;
    MATH::sphere3<float> arcballSphere;
    MATH::sphere3<float> viewSphere;
    MATH::quaternion<float> deltaQuat{1, 0, 0, 0};
    MATH::quaternion<float> accumulatedQuat{1, 0, 0, 0};
    hitPoint currentHit{nullptr, 0, point3f(0, 0, 0), 0};
    MATH::line3<float> axisLineX{}, axisLineY{}, axisLineZ{}, normalLine{}; // zero until init
    std::array<manipulatorCube*, 3> scaleCubes{};
    std::array<manipulatorArrow*, 3> translateArrows{};
    std::array<manipulatorArc*, 3> rotateRings{};
    std::array<manipulatorCube*, 3> mirrorScaleCubes{};
    std::array<manipulatorArrow*, 3> mirrorTranslateArrows{};
    std::array<manipulatorArc*, 3> mirrorRotateRings{};
    std::array<manipulatorLine*, 6> axisLines{};
    manipulatorArrow* normalArrow = nullptr;
    point3f scaleFactors{1, 1, 1};
    matrix4f rotationMatrix;
    matrix4f previousRotationMatrix;
    point3f grabOffset{0, 0, 0};
    SYSTEM::field<bool> rotationMoved;

protected:
    // The trackball point of a ray: on the view sphere near its centre, on
    // the hyperbolic sheet outside (console line either way).
    point3f calcHitPoint(const ray& r, const point3f& eye);
    // The rotation taking p1 to p2 on the sphere, constrained to axis (mapped
    // by m) unless axis is 0.
    MATH::quaternion<float> calcQuat(
        const MATH::sphere3<float>& sphere, const point3f& p1, const point3f& p2, int axis, const matrix4f& m) const;
    // One rotation step to the trackball point of the ray.
    void calcRotation(const ray& r, int axis);
    // One rotation step to the trackball point p (the step of calcRotation
    // after the hit point): no turn when p equals the previous point.
    void rotateToTrackballPoint(const point3f& p, int axis);
    bool calcRotation(int axis, const point3f& p1, const point3f& p2);
    void computeOptimalManipSize(RENDERING::renderingContext* ctx);

    point3f eyePoint{0, 0, 0};
    point3f trackballPoint{0, 0, 0};
    point3f previousTrackballPoint{0, 0, 0};

private:
    MATH::line3<float>* lineOf(int operation);
    void setLinesVisible(bool on, int except);
    template <class W>
    void setFamily(bool& flag, const std::array<W*, 3>& first, const std::array<W*, 3>& mirror, bool on);

    // Every widget built by init, deleted with the gizmo.
    std::vector<std::unique_ptr<manipulatorWidget>> owned;
    bool built = false;
    bool hasStoredRay = false;
    // The last crossings of the view plane; a line parallel to it keeps them.
    point3f planeHits[2] = {{0, 0, 0}, {0, 0, 0}};
    ray storedRay;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR

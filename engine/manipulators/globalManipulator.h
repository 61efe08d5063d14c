// A manipulator that frames a box (its shape, the unit cube at the origin
// when built) and carries every handle needed to move, turn and resize it:
// eight corner control points (free scaling), 48 scale arrows along the box
// edges (an outward and an inward one per corner and edge), a translation
// arrow per face, three rotation circles about the box axes with translucent
// discs in their planes, and a centre sphere. manipMatrix maps the box of
// the last commit (the reference box) onto the current box and is notified
// on every change; a commit (reset, the ...Manip operations, a display-scale
// change) makes the current box the reference and notifies twice: the
// operation's matrix, then the identity.
//
// Scaling steps are checked: each axis factor against the reference box
// must stay within [minScale, maxScale] (or, with relativeScaleLimits false,
// each edge length), and a box turned inside out is refused, unless
// unlimitedScaling. A refused step restores the box from before it.
//
// The box mesh keeps the cube's numbering: vertices 0 (0,0,1) 1 (1,0,1)
// 2 (1,0,0) 3 (0,0,0) 4 (0,1,1) 5 (1,1,1) 6 (1,1,0) 7 (0,1,0) less 0.5;
// faces 0 −Y, 1 +Z, 2 +X, 3 −Z, 4 −X, 5 +Y. Its axes are X = v1 − v0,
// Y = v4 − v0, Z = v0 − v3. The handle widgets are owned and deleted with
// the manipulator.
//
// Index of the members: handles and lists, drag state, size settings and
// computed sizes, colours, render switches.
#pragma once

#include "engine/manipulators/globalManipulatorArrow.h"
#include "engine/manipulators/handleShapes.h"
#include "engine/manipulators/manipulator.h"

#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

class globalManipulator : public manipulator {
public:
    globalManipulator();
    globalManipulator(const globalManipulator&) = delete;
    globalManipulator& operator=(const globalManipulator&) = delete;
    ~globalManipulator() override;

    std::string getManipType() override { return "GLOBAL_MANIPULATOR"; }
    // Captures the view (also while hidden), then draws the switched-on
    // groups; a handle is drawn only while enabled and visible.
    void render(RENDERING::renderingContext* ctx) override;

    // --- mouse ------------------------------------------------------------------------------------
    using manipulator::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override { globalManipulatorMouseMove(x, y, r); }
    void onMouseDragEnter(int x, int y, ray& r) override { onRightMouseButtonDragEnter(x, y, r); }
    void onMouseDrag(int x, int y, ray& r) override { onRightMouseButtonDrag(x, y, r); }
    void onMouseDragLeave(int x, int y, ray& r) override { onRightMouseButtonDragLeave(x, y, r); }
    using manipulator::onMouseDrag;
    using manipulator::onMouseDragEnter;
    using manipulator::onMouseDragLeave;
    void onRightMouseButtonDragEnter(int x, int y, ray& r) override;
    void onRightMouseButtonDrag(int x, int y, ray& r) override;
    void onRightMouseButtonDragLeave(int, int, ray&) override { dragging = false; }

    // --- programmatic changes (reported through manipMatrix) -----------------------------------------
    void translate(const point3f& p) override;
    // About the box centre.
    void rotate(const MATH::quaternion<float>& q) override;
    void scale(const point3f& s) override;
    virtual void transform(const matrix4f& m);
    // The same, then a commit.
    virtual void rotateManip(const MATH::quaternion<float>& q);
    virtual void translateManip(const point3f& p);
    virtual void scaleManip(const point3f& s);
    virtual void transformManip(const matrix4f& m);
    // The unit cube at the origin, committed.
    virtual void reset();

    // --- per-axis display and enable (notified writes of visible / enabled) ---------------------------
    void displayXTranslation(bool on) { setFlags(translationArrows, {&translationPosX, &translationNegX}, on, true); }
    void displayYTranslation(bool on) { setFlags(translationArrows, {&translationPosY, &translationNegY}, on, true); }
    void displayZTranslation(bool on) { setFlags(translationArrows, {&translationPosZ, &translationNegZ}, on, true); }
    void enableXTranslation(bool on) { setFlags(translationArrows, {&translationPosX, &translationNegX}, on, false); }
    void enableYTranslation(bool on) { setFlags(translationArrows, {&translationPosY, &translationNegY}, on, false); }
    void enableZTranslation(bool on) { setFlags(translationArrows, {&translationPosZ, &translationNegZ}, on, false); }
    void displayXScaling(bool on) { setFlags(scaleArrows, {&scaleOutX, &scaleInX}, on, true); }
    void displayYScaling(bool on) { setFlags(scaleArrows, {&scaleOutY, &scaleInY}, on, true); }
    void displayZScaling(bool on) { setFlags(scaleArrows, {&scaleOutZ, &scaleInZ}, on, true); }
    void enableXScaling(bool on) { setFlags(scaleArrows, {&scaleOutX, &scaleInX}, on, false); }
    void enableYScaling(bool on) { setFlags(scaleArrows, {&scaleOutY, &scaleInY}, on, false); }
    void enableZScaling(bool on) { setFlags(scaleArrows, {&scaleOutZ, &scaleInZ}, on, false); }
    void displayXRotation(bool on) { rotationCircles[0]->visible = on; }
    void displayYRotation(bool on) { rotationCircles[1]->visible = on; }
    void displayZRotation(bool on) { rotationCircles[2]->visible = on; }
    void enableXRotation(bool on) { rotationCircles[0]->enabled = on; }
    void enableYRotation(bool on) { rotationCircles[1]->enabled = on; }
    void enableZRotation(bool on) { rotationCircles[2]->enabled = on; }
    void displayFreeScaling(bool on);
    void enableFreeScaling(bool on);

    // --- shape queries -----------------------------------------------------------------------------------
    void getShapeAxes(point3f& x, point3f& y, point3f& z) const;
    void getNormalizedShapeAxes(point3f& x, point3f& y, point3f& z) const;
    float getShapeMaxDim() const;
    // The box's rotation: rows the normalised axes.
    matrix4f getShapeRotation() const;
    // The transform from the reference box to the current box, in the
    // reference box's own axes; factors are the per-axis scale factors,
    // negated when the box has been turned inside out.
    matrix4f getShapeTransform(point3f& factors);
    matrix4f getShapeTransform();

    // --- handles and lists --------------------------------------------------------------------------------
    manipulatorCube* shape = nullptr;
    manipulatorSphere* centerSphere = nullptr;
    std::vector<manipulatorSphere*> controlPoints;
    std::vector<globalManipulatorArrow*> scaleArrows;
    std::vector<unsigned> scaleArrowNeighbors;
    std::vector<manipulatorArc*> rotationCircles;
    std::vector<globalManipulatorArrow*> translationArrows;
    std::vector<point3f> referencePositions;
    std::vector<point3f> savedPositions;
    std::vector<int> oppositeFaces;
    std::vector<unsigned> scaleOutX, scaleOutY, scaleOutZ, scaleInX, scaleInY, scaleInZ;
    std::vector<unsigned> translationPosX, translationPosY, translationPosZ;
    std::vector<unsigned> translationNegX, translationNegY, translationNegZ;
    editMeshNode circlePlanes;

    // --- drag state ----------------------------------------------------------------------------------------
    bool dragging = false;
    bool controlPointPicked = false, scaleArrowPicked = false, rotationCirclePicked = false,
         translationArrowPicked = false;
    point3f scaleGrabPoint{0, 0, 0}, rotationGrabPoint{0, 0, 0}, translationGrabPoint{0, 0, 0};
    unsigned pickedControlPoint = 0, pickedScaleArrow = 0, pickedRotationCircle = 0, pickedTranslationArrow = 0;

    // --- settings and computed sizes -------------------------------------------------------------------------
    SYSTEM::field<bool> unlimitedScaling;
    SYSTEM::field<bool> symmetricScaling;
    SYSTEM::field<float> shapeDisplayScaleFactor;
    SYSTEM::field<bool> relativeScaleLimits;
    SYSTEM::field<float> minScale;
    SYSTEM::field<float> maxScale;
    SYSTEM::field<bool> proportionalDisplay;
    SYSTEM::field<float> controlPointScaleFactor, scaleArrowScaleFactor, translationArrowScaleFactor,
        rotationCircleScaleFactor;
    SYSTEM::field<float> controlPointSizeFactor;
    SYSTEM::field<float> scaleArrowHeadLengthFactor, scaleArrowHeadRadiusFactor, scaleArrowBodyLengthFactor,
        scaleArrowBodyRadiusFactor;
    SYSTEM::field<float> translationArrowHeadLengthFactor, translationArrowHeadRadiusFactor,
        translationArrowBodyLengthFactor, translationArrowBodyRadiusFactor;
    SYSTEM::field<float> circleRadiusFactor, circleTubeRadiusFactor;
    float controlPointFactor = 1, scaleArrowFactor = 1, translationArrowFactor = 1, rotationCircleFactor = 1;
    float controlPointSize = 0;
    float circleRadius = 0, circleTubeRadius = 0;
    // Masters of the size fields of every scale and translation arrow.
    SYSTEM::field<float> scaleArrowHeadLength, scaleArrowHeadRadius, scaleArrowBodyLength, scaleArrowBodyRadius;
    SYSTEM::field<float> translationArrowHeadLength, translationArrowHeadRadius, translationArrowBodyLength,
        translationArrowBodyRadius;

    // --- colours ---------------------------------------------------------------------------------------------
    CORE::color shapeColor{255, 255, 255, 30};
    SYSTEM::field<CORE::color> circlePlaneColor;
    SYSTEM::field<CORE::color> circleAmbient, circleEmissive, circleSpecular;
    SYSTEM::field<float> circleShininess;
    SYSTEM::field<CORE::color> circleColor, circleActiveColor, circleHighlightColor, circleDisabledColor;
    SYSTEM::field<CORE::color> translationArrowAmbient, translationArrowEmissive, translationArrowSpecular;
    SYSTEM::field<float> translationArrowShininess;
    SYSTEM::field<CORE::color> translationArrowHeadColor, translationArrowBodyColor, translationArrowHeadActiveColor,
        translationArrowBodyActiveColor, translationArrowHeadHighlightColor, translationArrowHeadDisabledColor,
        translationArrowBodyHighlightColor, translationArrowBodyDisabledColor;
    SYSTEM::field<CORE::color> controlPointColor, controlPointActiveColor, controlPointHighlightColor,
        controlPointDisabledColor;
    SYSTEM::field<CORE::color> scaleArrowAmbient, scaleArrowEmissive, scaleArrowSpecular;
    SYSTEM::field<float> scaleArrowShininess;
    SYSTEM::field<CORE::color> scaleArrowHeadColor, scaleArrowBodyColor, scaleArrowHeadActiveColor,
        scaleArrowHeadDisabledColor, scaleArrowBodyActiveColor, scaleArrowHeadHighlightColor,
        scaleArrowBodyHighlightColor, scaleArrowBodyDisabledColor;

    // --- render switches ---------------------------------------------------------------------------------------
    SYSTEM::field<bool> renderCenter, renderControlPoints, renderScaleArrows, renderTranslationArrows,
        renderRotationCircles, renderShape;

private:
    struct arrowLinks {
        SYSTEM::field<CORE::color>*headColor, *bodyColor, *headActive, *bodyActive, *headHighlight, *bodyHighlight,
            *headDisabled, *bodyDisabled, *ambient, *emissive, *specular;
        SYSTEM::field<float>*shininess, *headLength, *headRadius, *bodyLength, *bodyRadius;
    };
    static void linkArrow(globalManipulatorArrow& a, const arrowLinks& links);
    template <class W>
    static void setFlags(const std::vector<W*>& widgets, std::initializer_list<const std::vector<unsigned>*> lists,
        bool on, bool display)
    {
        for (const std::vector<unsigned>* list : lists)
            for (unsigned i : *list)
                (display ? widgets[i]->visible : widgets[i]->enabled) = on;
    }

    void globalManipulatorMouseMove(int x, int y, const ray& r);
    void globalManipulatorMouseDown(int x, int y, const ray& r);
    void globalManipulatorMouseMotion(int x, int y, const ray& r);
    void globalManipulatorMouseUp(int, int, const ray&) { dragging = false; }
    bool startPicking(const ray& r);
    void stopPicking() { }
    void moveTranslationControlArrow(const ray& r);
    void moveRotationControlCircle(const ray& r);
    void moveScaleControlArrow(const ray& r);
    void moveControlPoint(int x, int y);
    void saveCurrShapePosition();
    void restoreShapePosition();
    // The nearest widget hit and whether the box surface is nearer.
    manipulatorWidget* nearestHandle(const ray& r, point3f& where, bool& shapeInFront);
    // Moves the faces at corner v by the parts of m along their normals.
    void facePass(const point3f& m, unsigned v);
    // Accepts or refuses the box the face pass made (see the file comment).
    void acceptScaling();
    // Moves control points, centre sphere and arrows onto the box without
    // resizing them.
    void followShape();
    void refreshShape();
    void refreshAfterOperation();
    void commit();
    void onProportionalDisplayScaleFactorValueChangeScale();
    void onShapeDisplayScaleFactorValueChange();
    void updateVisualElementsSize();
    void updateCirclePlanes();
    void makeCirclePlanes(
        editMeshNode& node, float radius, const point3f& centre, const point3f& x, const point3f& y, const point3f& z);
    point3f shapeCentre() const;

    // Shadows of the eight arrow-size masters: written only on change.
    float shadowSizes[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace VYR::MESH::EDITING::MANIPULATOR

// Puts a polyline on the surface of one or more meshes: every control point
// of the attached descriptor is shown as a sphere handle. A click selects a
// point; a double click on the surface adds one (into the segment under the
// mouse when there is one) and a double click on a handle removes its
// point; dragging a handle slides its point over its own mesh; dragging
// over the surface lays down points spaced by the distance limits. The line
// between the points is drawn over the model (no depth test) by a polyline
// node; points hidden behind the surface hide their handles, and segments
// with both ends hidden are left out.
//
// Tools attach their descriptor with set, watch dragState (1 when a drag
// picks a handle, +1 per move, 0 at the end) and the descriptor's
// currentControlPoint, and push their own undo records: the modifier pushes
// none. It reacts only after registerCallbacks and while inputEnabled is set.
//
// Handle k always belongs to control point k. A descriptor with more points
// than maxControlPoints keeps its extra points without handles; they are
// never dropped or renumbered by removals, and no point is added while they
// exist. Indices read from files are used only through the descriptor's
// checked access (meshOf, faceOf).
//
// Main thread only.
#pragma once

#include "engine/editing/polylineDescriptor.h"
#include "engine/editing/polylineNode.h"
#include "engine/manipulators/handleShapes.h"
#include "engine/manipulators/manipulator.h"

#include <utility>
#include <vector>

namespace VYR::MESH::EDITING::MODIFIER {

// Each handle is a sphere whose flags mean: highlighted = under the mouse,
// visible, enabled = in front (not occluded), active = selected.
class polylineControlPointPositionModifier : public MANIPULATOR::manipulator {
public:
    static constexpr unsigned NONE = polylineDescriptor::NONE;
    using pair = std::pair<unsigned, unsigned>;

    // active sets inputEnabled (its delegates run).
    explicit polylineControlPointPositionModifier(bool active = true);
    ~polylineControlPointPositionModifier() override;
    polylineControlPointPositionModifier(const polylineControlPointPositionModifier&) = delete;
    polylineControlPointPositionModifier& operator=(const polylineControlPointPositionModifier&) = delete;

    // --- the descriptor -------------------------------------------------------------
    // Clears, attaches (null: detached) and makes one handle per point; the
    // last point becomes current, then the descriptor's own current point
    // when it names one.
    virtual void set(polylineDescriptor* descriptor);
    polylineDescriptor* get() const { return polyline; }
    // Deletes every handle and empties the line; the descriptor stays.
    virtual void clear();

    // --- handles and points ---------------------------------------------------------
    // The handle of existing point index (made current and selected);
    // nothing once maxControlPoints handles exist.
    void addControlPoint(unsigned index, polylineDescriptor::polylineControlPoint& point);
    // Inserts a point between neighbouring handles a and b (or after the
    // last for the closing pair).
    void addControlPointBetween(
        const point3f& position, unsigned faceIndex, unsigned meshIndex, unsigned a, unsigned b);
    void selectControlPoint(unsigned i);
    void updateControlPoint(unsigned i, const point3f& point, unsigned face);
    // Moves point i to the closest point of its mesh to point.
    void moveControlPoint(unsigned i, const point3f& point);
    void removeControlPoint(unsigned i);
    void removeControlPoint();
    bool isControlPointValid(unsigned i) const { return i < handles.size() && handles[i] != nullptr; }
    const point3f& getCPPos(unsigned i) const { return polyline->controlPoints[i].position; }
    unsigned& getCPF(unsigned i) { return polyline->controlPoints[i].faceIndex; }
    meshInterface* getCPMesh(unsigned i) const { return polyline->meshOf(i); }
    unsigned getCurrentHandle() const { return currentHandle; }
    const std::vector<MANIPULATOR::manipulatorSphere*>& getHandles() const { return handles; }
    const std::vector<pair>& getHoverSegments() const { return hoverSegments; }
    polylineNode* getPolylineDrawNode() const { return polylineDrawNode; }

    // --- picking and geometry ------------------------------------------------------------
    // Selects the handle the ray hits first; whether there was one.
    bool startPicking(int x, int y, ray& r);
    void stopPicking() { }
    // The pairs (i, i+1 mod n) of handles whose projected segment crosses
    // the circle of radius pixels about (x, y), the closing pair always
    // included; a segment lying wholly inside the circle does not count.
    bool testLineIntersection(int x, int y, float radius, std::vector<pair>& pairs);
    // The nearest segment (3D distance) to a surface point, among those
    // with a visible end whose projection crosses the circle of
    // pickTolerance pixels about the point's.
    bool insertBetween(const point3f& point, unsigned& i0, unsigned& i1);
    // Rebuilds the line from the points; highlight marks the segments under
    // the mouse.
    void updatePolyline(bool highlight);
    // Hides the handles (and their points on the line) behind the surface.
    void testControlPointOcclusion();
    virtual void testBackfacePoints();
    virtual void adjustFirstControlPointColor();
    void mouseUp() { dragState = 0; }

    // --- input (manipulator space rays) ---------------------------------------------------
    using manipulator::onMouseClick;
    using manipulator::onMouseDoubleClick;
    using manipulator::onMouseDrag;
    using manipulator::onMouseDragEnter;
    using manipulator::onMouseDragLeave;
    using manipulator::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override;
    void onMouseClick(int x, int y, ray& r) override;
    void onMouseDoubleClick(int x, int y, ray& r) override;
    void onMouseDragEnter(int x, int y, ray& r) override;
    void onMouseDrag(int x, int y, ray& r) override;
    void onMouseDragLeave(int x, int y, ray& r) override;
    // Slides the current point over its mesh to where the ray hits it.
    virtual void moveControlPoint(int x, int y, const ray& r);

    // --- drawing --------------------------------------------------------------------------------
    void render(RENDERING::renderingContext* ctx) override { render(ctx, std::vector<unsigned char>()); }
    virtual void render(RENDERING::renderingContext* ctx, const std::vector<unsigned char>& segmentMask);

    // --- settings -----------------------------------------------------------------------------------
    static constexpr int DISPLAY_LINE = 1;
    static constexpr int DISPLAY_HANDLES = 2;
    SYSTEM::flags<int> displayFlags{DISPLAY_LINE | DISPLAY_HANDLES};
    SYSTEM::field<int> dragState;
    SYSTEM::field<float> handleRadius{1.0f};
    SYSTEM::field<float> pickTolerance{3.0f};
    SYSTEM::field<CORE::color> firstHandleColor{CORE::color(255, 0, 0, 255)};
    SYSTEM::field<CORE::color> firstHandleSecondColor{CORE::color(128, 0, 128, 255)};
    SYSTEM::field<bool> showOcclusion{true};
    SYSTEM::field<bool> closedPolyline{true};
    SYSTEM::field<bool> addEnabled{true};
    SYSTEM::field<bool> addWhileDragging{true};
    SYSTEM::field<bool> dragEnabled{true};
    SYSTEM::field<bool> removeEnabled{true};
    SYSTEM::field<float> minPointDistance{0.0f};
    SYSTEM::field<float> maxPointDistance{3.4028235e38f};
    SYSTEM::field<unsigned int> maxControlPoints{NONE};
    SYSTEM::field<bool> insertOnly{false};
    SYSTEM::field<bool> insertEnabled{true};

protected:
    // Picks on the descriptor's meshes and adds a point where the ray hits.
    void addControlPoint(unsigned x, unsigned y, ray& r);
    void mouseDown(int x, int y, ray& r);
    void mouseMotion(int x, int y, ray& r);

private:
    MANIPULATOR::manipulatorSphere* makeHandle(const point3f& at, unsigned index);
    void dropHandle(MANIPULATOR::manipulatorSphere* h);
    void insertPoint(
        unsigned at, MANIPULATOR::manipulatorSphere* h, const polylineDescriptor::polylineControlPoint& point);
    void markCurrent();
    // The handle the ray hits first, or NONE.
    unsigned pickHandle(ray& r);
    bool project(const point3f& p, float& x, float& y) const;

    std::vector<MANIPULATOR::manipulatorSphere*> handles;
    bool handlePicked = false;
    unsigned currentHandle = NONE;
    std::vector<pair> hoverSegments;
    polylineDescriptor* polyline = nullptr;
    bSplineCurveNode* curveNode;
    polylineNode* polylineDrawNode;
};

} // namespace VYR::MESH::EDITING::MODIFIER

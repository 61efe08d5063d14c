// The virtual-base editor: one composite manipulator that keeps a base
// (plinth) under each of a pair of arch models. Per arch it holds a parameter
// set and a descriptor, the base solid's mesh node and a height handle; one
// base distance, shared, places the upper base at +d/2 and the lower at -d/2
// along the base frame's z axis. Main thread only, inside window updates.
//
// Base frame: a base-coordinate point p maps to model coordinates as
// p x baseFrame (row vector, translation included) and back with the
// inverse; directions map by the rotation part alone.
#pragma once

#include "engine/cad/baseDescriptor.h"
#include "engine/cad/virtualBaseBorderModifier.h"
#include "engine/cad/virtualBaseShapeModifier.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/manipulators/arrowManipulator.h"
#include "engine/manipulators/manipulator.h"
#include "engine/math/matrix4.h"
#include "engine/system/undoRedoRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::ORTHOENGINE {

using polylineDescriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MANIPULATOR::arrowManipulator;
using point3f = VYR::MATH::point3<float>;

class virtualBaseComputation : public VYR::MESH::EDITING::MANIPULATOR::manipulator {
public:
    // Defaults: the outline W 100, B 0, d1 30, d2 50 with the descriptor's
    // angles, base distance 40, fixed half height 35, 8 arc samples, limits
    // around these values, linkMidSideDepth on, flatBorder off, identity
    // frame. The given references (border polylines, target and solid meshes,
    // check points) start empty; the owner sets them.
    virtualBaseComputation();
    ~virtualBaseComputation() override;
    virtualBaseComputation(const virtualBaseComputation&) = delete;
    virtualBaseComputation& operator=(const virtualBaseComputation&) = delete;

    // The undo state: carried by an undo record, which counts it as
    // recordBytes (below); no operation fills or pushes it yet.
    struct virtualBaseComputationCurrentState {
        // The size the history counts for one state, whatever this build's
        // vectors take: the int, six vectors of 16 bytes each and the six
        // ints. Their contents are not counted, so a fixed number of states
        // fits in a history's byte limit.
        static constexpr unsigned int recordBytes = 4 + 6 * 16 + 6 * 4;

        std::int32_t kind = 0;
        std::vector<point3f> points[4];
        std::vector<std::uint32_t> indices[2];
        std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
    };

    // --- setting up ---------------------------------------------------------------------
    // The probe points of both outlines: every step-th vertex of each arch
    // (so that at most maxPoints remain), in base coordinates.
    void setCheckPoints(const editMeshNode& upperArch, const editMeshNode& lowerArch, std::size_t maxPoints);
    // Builds both bases, each joined to a border through the middle of its
    // side walls 13 from the occlusal plane (or at the back-plane margin),
    // loads the borders into the border modifiers and accepts the result.
    // Needs the target meshes and border polylines set.
    void start();

    // --- manipulator ---------------------------------------------------------------------
    using manipulator::onMouseDoubleClick;
    using manipulator::onMouseDrag;
    using manipulator::onMouseDragEnter;
    using manipulator::onMouseDragLeave;
    using manipulator::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override;
    // Children 0..3 capture by ray hit, the border modifiers (4, 5) when one
    // of their handles was grabbed; 666 when nothing captured.
    void onMouseDragEnter(int x, int y, ray& r) override;
    void onMouseDrag(int x, int y, ray& r) override;
    void onMouseDragLeave(int x, int y, ray& r) override;
    void onMouseDoubleClick(int x, int y, ray& r) override;
    // The window's input, then the watched fields of the children.
    void registerCallbacks(SYSTEM::winBase* win) override;
    // Watches the children's fields (once); registerCallbacks calls it.
    void watchChildren();

    // --- change handlers -------------------------------------------------------------------
    // Height handles: the dragged distance, clamped, becomes the base
    // distance; the upper handle then snaps both handles to it.
    void onUpHandleMoved();
    void onDownHandleMoved();
    void onUpPolylineChanged();
    void onDownPolylineChanged();
    void onUpProfileChanged();
    void onDownProfileChanged();
    void onBaseDistanceChanged();
    void rebuildUpBase();
    void rebuildDownBase();
    void onUpBaseOptionChanged();
    void onDownBaseOptionChanged();

    // --- rebuilding (one per arch) --------------------------------------------------------------
    bool probeUpperBase(baseShapeParameters& trialParameters, baseDescriptor& trialDescriptor);
    bool probeLowerBase(baseShapeParameters& trialParameters, baseDescriptor& trialDescriptor);
    void rebuildUpSide(bool carry);
    void rebuildDownSide(bool carry);
    bool applyOutlineHandle(bool up);
    bool applyProfileHandle(bool up);
    // The same per arch, on the arch's own descriptor, parameters, border,
    // target mesh and modifiers.
    bool applyUpperOutlineHandle() { return applyOutlineHandle(true); }
    bool applyLowerOutlineHandle() { return applyOutlineHandle(false); }
    bool applyUpperProfileHandle() { return applyProfileHandle(true); }
    bool applyLowerProfileHandle() { return applyProfileHandle(false); }
    // Rebuilds the arch's base solid from its parameters and joins it to its
    // border again (carry: the border points first follow their faces).
    void refitUpperBase(bool carry) { refitBase(true, carry); }
    void refitLowerBase(bool carry) { refitBase(false, carry); }
    void commit(bool up);
    void revert(bool up, const float remembered[4]);

    // Base to model coordinates and back (points) and base to model (directions).
    point3f toModel(const point3f& p) const;
    point3f toBase(const point3f& p) const;
    point3f directionToModel(const point3f& d) const;

    // --- per arch ---------------------------------------------------------------------
    baseShapeParameters upParameters;
    baseShapeParameters downParameters;
    upBaseDescriptor upDescriptor;
    downBaseDescriptor downDescriptor;
    std::unique_ptr<virtualBaseShapeModifier> upShapeModifier;
    std::unique_ptr<virtualBaseShapeModifier> downShapeModifier;
    std::unique_ptr<arrowManipulator> upHeightHandle;
    std::unique_ptr<arrowManipulator> downHeightHandle;
    std::unique_ptr<virtualBaseBorderModifier> upBorderModifier;
    std::unique_ptr<virtualBaseBorderModifier> downBorderModifier;
    polylineDescriptor* upBorderPolyline = nullptr; // given
    polylineDescriptor* downBorderPolyline = nullptr;
    editMeshNode* upTargetMesh = nullptr; // given: the base solid is built into it
    editMeshNode* downTargetMesh = nullptr;
    editMeshNode* upSolidMesh = nullptr; // given
    editMeshNode* downSolidMesh = nullptr;
    std::vector<point3f> upCheckPoints; // base coordinates
    std::vector<point3f> downCheckPoints;
    editMeshNode upJoinedMesh; // the base walls in model coordinates, carrying the border
    editMeshNode downJoinedMesh;
    // The last accepted state.
    editMeshNode upJoinedMeshSaved, downJoinedMeshSaved, upTargetMeshSaved, downTargetMeshSaved;
    polylineDescriptor upSavedPolyline, downSavedPolyline;
    std::vector<point3f> upSavedOutline, downSavedOutline;
    std::vector<std::uint32_t> upBorderFlags, downBorderFlags, upSavedBorderFlags, downSavedBorderFlags;
    std::vector<point3f> upSavedPointPositions, downSavedPointPositions;
    std::vector<std::uint32_t> upSavedPointFaces, downSavedPointFaces;

    // --- shared -----------------------------------------------------------------------
    SYSTEM::field<float> baseDistance;
    SYSTEM::field<bool> linkMidSideDepth;
    MATH::matrix4<float> baseFrame;
    bool rebuildSuspended = false;
    manipulator* activeChild = nullptr;
    std::int32_t activeChildIndex = 666;
    virtualBaseComputationCurrentState currentState;
    bool flatBorder = false;
    std::uint32_t arcSampleCount = 8;
    bool upHandleSkip = false;
    bool downHandleSkip = false;

    // Limits of the base distance and of the outline checks.
    float minBaseDistance = 20;
    float minBaseDistanceFloor = 10;
    float maxBaseDistance = 100;
    float minBackWidth = 40;
    float maxBackWidth = 160;
    float minRearSideDepth = 0;
    float maxRearSideDepth = 60;
    float minMidSideDepth = 10;
    float maxMidSideDepth = 120;
    float maxBackOffset = 20;

private:
    void onHandleMoved(arrowManipulator& handle, bool snapBoth);
    void onPolylineChanged(bool up);
    void onProfileChanged(bool up);
    void rebuildSide(bool up, bool carry);
    void fillAndBuildBase(bool up);
    void trial(bool up, bool profile);
    void rebuildBase(bool up);
    void onBaseOptionChanged(bool up);
    void refitBase(bool up, bool carry);
    std::vector<point3f> borderHandlePoints(bool up) const;
    editMeshNode scratch;
    bool watching = false;
    bool closing = false; // set while the children go: handlers do nothing
};

// Loads a border loop (base coordinates already mapped by the caller) into
// the polyline on mesh and into the border modifier, merging close
// neighbours; tracked is the loop position to keep current.
void loadBorderPolyline(virtualBaseComputation& c, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& flags, const std::vector<std::uint32_t>& faces, polylineDescriptor& polyline,
    editMeshNode& mesh, virtualBaseBorderModifier& modifier, std::uint32_t tracked);
// Shows the first |points| border handles of the modifier at the points
// along handleAxis and hides the others.
void placeOutlineWidgets(const std::vector<point3f>& points, virtualBaseBorderModifier& modifier);
// Puts the shape modifier under the base frame on d's outline.
void loadShapeModifier(virtualBaseComputation& c, virtualBaseShapeModifier* modifier, const baseDescriptor* d);
// The same, doing nothing when the modifier or the descriptor is missing.
void loadShapeModifierChecked(virtualBaseComputation& c, virtualBaseShapeModifier* modifier, const baseDescriptor* d);

// --- the base solid ---------------------------------------------------------------------

// Copies the parameter set into the descriptor: heightOffset = +h (upper) or
// -h (lower), h = baseDistance / 2, or the descriptor's fixedHalfHeight when
// the set's useFixedHeight is on.
void fillUpperDescriptor(const virtualBaseComputation& c, baseDescriptor& d, const baseShapeParameters& p);
void fillLowerDescriptor(const virtualBaseComputation& c, baseDescriptor& d, const baseShapeParameters& p);
void fillUpperDescriptor(const virtualBaseComputation& c, baseDescriptor& d);
void fillLowerDescriptor(const virtualBaseComputation& c, baseDescriptor& d);

// Builds the prism into node (cleared first; null skips the mesh work),
// placed at heightOffset in base coordinates under baseFrame, and stores the
// seven-point outline in the descriptor. Returns the outline's validity; an
// invalid outline is still built. The lower base is rounded and its faces
// reversed.
bool buildUpperBaseSolid(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node);
bool buildLowerBaseSolid(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node);

// A base built at height h (+h upper, -h lower) from a copy of d, and a base
// built from the computation's own parameter set into node.
bool buildUpperBaseSolidAt(virtualBaseComputation& c, const baseDescriptor& d, editMeshNode* node, float h);
bool buildLowerBaseSolidAt(virtualBaseComputation& c, const baseDescriptor& d, editMeshNode* node, float h);
bool fillAndBuildUpperBase(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node);
bool fillAndBuildLowerBase(virtualBaseComputation& c, baseDescriptor& d, editMeshNode* node);

// A base fitted to the points (base coordinates): from a copy of the template
// with the back width of their x extent, the back edge at their smallest y,
// a quarter of their y extent for the rear side depth and three quarters for
// the middle one, built into node at half the base distance (+ upper, -
// lower). Each point is then cast along its direction onto the built solid
// and put on the plane of the face it hits (out, faces; see
// projectPointsOnMesh). True when the outline is valid and every ray hits.
bool fitUpBaseToPoints(const std::vector<point3f>& points, const baseDescriptor& templateDescriptor,
    virtualBaseComputation& c, const std::vector<point3f>& directions, editMeshNode& node, std::vector<point3f>& out,
    std::vector<std::uint32_t>& faces);
bool fitDownBaseToPoints(const std::vector<point3f>& points, const baseDescriptor& templateDescriptor,
    virtualBaseComputation& c, const std::vector<point3f>& directions, editMeshNode& node, std::vector<point3f>& out,
    std::vector<std::uint32_t>& faces);

// Puts the height handles at (0, 0, +-d/2) of the base frame, length 30,
// pointing away from each other; a handle whose skip flag is set stays.
// Clears both skip flags.
void placeHeightHandles(virtualBaseComputation& c);

// Keeps d between max(2 m + 5, minBaseDistance, minBaseDistanceFloor) and
// maxBaseDistance (which wins), m the largest |y| of the border polylines'
// control points.
void clampBaseDistance(const virtualBaseComputation& c, float& d);

// True when the descriptor's stored outline passes the shape limits and every
// point (x, y) lies inside the outline shrunk by 2.
bool checkUpperOutline(const baseDescriptor& d, const virtualBaseComputation& c, const std::vector<point3f>& points);
bool checkLowerOutline(const baseDescriptor& d, const virtualBaseComputation& c, const std::vector<point3f>& points);

// The stored outline moved by s along its corner bisectors (s < 0 inwards),
// rebuilt as a pointed (7 points) or rounded (14 points, 8 arc samples)
// outline.
void offsetUpperOutline(const baseDescriptor& d, float s, std::vector<point3f>& out);
void offsetLowerOutline(const baseDescriptor& d, float s, std::vector<point3f>& out);

} // namespace VYR::ORTHOENGINE

namespace VYR::SYSTEM {

// An undo record of the editor's state counts the state's fixed size, not
// sizeof of it on this build.
template <>
inline unsigned int
undoRedoRecord<ORTHOENGINE::virtualBaseComputation::virtualBaseComputationCurrentState>::getNumBytes() const
{
    return ORTHOENGINE::virtualBaseComputation::virtualBaseComputationCurrentState::recordBytes;
}

} // namespace VYR::SYSTEM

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
#include "engine/editing/polylineDescriptor.h"
#include "engine/manipulators/arrowManipulator.h"
#include "engine/manipulators/manipulator.h"
#include "engine/math/matrix4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::MESH::EDITING {
class editMeshNode;
}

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

    // Change handlers of the two height handles' translation: the dragged
    // distance, clamped, becomes the base distance and both handles snap to it.
    void onUpHandleMoved();
    void onDownHandleMoved();

    // Base to model coordinates and back (points) and base to model (directions).
    point3f toModel(const point3f& p) const;
    point3f toBase(const point3f& p) const;
    point3f directionToModel(const point3f& d) const;

    // --- per arch ---------------------------------------------------------------------
    baseShapeParameters upParameters;
    baseShapeParameters downParameters;
    upBaseDescriptor upDescriptor;
    downBaseDescriptor downDescriptor;
    std::unique_ptr<arrowManipulator> upHeightHandle;
    std::unique_ptr<arrowManipulator> downHeightHandle;
    polylineDescriptor* upBorderPolyline = nullptr; // given
    polylineDescriptor* downBorderPolyline = nullptr;
    editMeshNode* upTargetMesh = nullptr; // given: the base solid is built into it
    editMeshNode* downTargetMesh = nullptr;
    editMeshNode* upSolidMesh = nullptr; // given
    editMeshNode* downSolidMesh = nullptr;
    std::vector<point3f> upCheckPoints; // base coordinates
    std::vector<point3f> downCheckPoints;

    // --- shared -----------------------------------------------------------------------
    SYSTEM::field<float> baseDistance;
    SYSTEM::field<bool> linkMidSideDepth;
    MATH::matrix4<float> baseFrame;
    bool rebuildSuspended = false;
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
};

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

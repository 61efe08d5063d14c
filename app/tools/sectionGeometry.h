// The geometry of the section tool, kept apart from its windows so that it
// can be checked without a display: the section plane chosen from the
// models' box and the offset slider, the outline meshes of a cut, the
// translucent plane square with its 5 mm grid, the snap of a measuring
// point onto the outlines and the incisal construction of the overbite
// and overjet. Units are the models' millimetres.
#pragma once

#include "engine/core/color.h"
#include "engine/editing/editMeshNode.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/plane3.h"
#include "engine/math/point3.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace VYR::RENDERING {
class renderer;
}

namespace sectionGeometry {

using point = VYR::MATH::point3<float>;
using box = VYR::MATH::axisAlignedBox3<float>;
using plane = VYR::MATH::plane3<float>;
using color = VYR::CORE::color;
using node = VYR::MESH::EDITING::editMeshNode;
using segmentList = std::vector<std::pair<point, point>>;

// The plane choices, in combo-box order.
enum PLANE_INDEX : unsigned { PLANE_XZ = 0, PLANE_YZ = 1, PLANE_XY = 2 };

// Grid spacing of the plane square (model units).
constexpr float GRID_STEP = 5.0f;
// Every GRID_DARK_EVERY-th grid line of the 3D square is dark grey.
constexpr unsigned GRID_DARK_EVERY = 5;
// A measuring point farther than this from every outline is dropped.
constexpr float SNAP_DISTANCE = 0.5f;

const color OUTLINE_BLACK(0, 0, 0, 255);
const color GRID_LIGHT(255, 255, 255, 255);
const color GRID_DARK(50, 50, 50, 255);

// The plane of choice index through the models' box: normal (0, 1, 0) for
// XZ, (1, 0, 0) for YZ, (0, 0, 1) for XY, at d = extent / 100 x offset,
// extent the box's size along the normal (max - min, so an empty box
// counts -2) and offset the slider's percentage (-50 .. 50). Another index
// leaves result as it was and answers false.
bool planeFor(unsigned index, const box& models, float offset, plane& result);

// The outline of a cut in node: cleared, given renderer, edges only, the
// edge colour, then two fresh vertices and one edge per segment; the
// vertex-edge adjacency is rebuilt when there are vertices.
void fillOutline(node& outline, VYR::RENDERING::renderer* renderer, const segmentList& segments, const color& edge);

// The fit of the 2D view: the models scaled as the tool views fit them
// (diagonal 0.5, x mirrored), centred on the point of p nearest the box's
// centre instead of that centre. The cut then lies in the plane through
// the origin, the camera's pivot, that the camera looks straight at: at
// the depth where a pan follows the pointer and a zoom only magnifies,
// whatever the projection and the plane's offset.
VYR::MATH::matrix4<float> planeFitTransform(const box& models, const plane& p);

// Half size of the plane square: ceil(|max - min| / 2) of the box.
float planeHalfSize(const box& models);
// Number of grid steps across the square of half size r.
unsigned gridSteps(float halfSize);

// The plane square of side 2R around the point of p nearest the origin,
// spanned by u and v (see the .cpp), with one line every GRID_STEP parallel
// to each side and a colour per edge: the square's border black, the grid
// white, or with darkGrid every fifth line dark grey. Faces, edges and flag
// 8 drawn; material and vertices in planeColour, blended, not culled.
void buildPlaneMesh(node& square, VYR::RENDERING::renderer* renderer, const plane& p, const box& models,
    const color& planeColour, bool darkGrid);
// The square's in-plane axes u and v for the unit normal n.
void planeAxes(const point& n, point& u, point& v);

// The point of the outlines' edges nearest to p and its distance; false
// when no outline has an edge.
bool nearestOutlinePoint(const std::list<node>& outlines, const point& p, point& nearest, float& distance);

// The incisal construction on the sagittal section: U the lowest vertex of
// the upper outline, W the highest of the lower, H where the horizontal ray
// from the front at U's height first meets the lower outline (U without a
// hit). Lines run from the two incisal points forward to a common front
// max(U.z, W.z) + 5 (the overbite between their ends) and 5 below U and H
// (the overjet between them).
struct incisalConstruction {
    bool valid = false;
    point upperIncisal{0, 0, 0};
    point lowerIncisal{0, 0, 0};
    point lowerFront{0, 0, 0};
    unsigned hits = 0;
    // Segments, as drawn: upper tick, lower line, overbite, upper drop,
    // lower drop, overjet.
    std::pair<point, point> segments[6];
    float overbite() const { return (segments[2].first - segments[2].second).length(); }
    float overjet() const { return (segments[5].first - segments[5].second).length(); }
};
// Needs both outlines with at least one vertex; otherwise invalid.
incisalConstruction computeIncisalConstruction(const node& upper, const node& lower);

// A construction mesh: cleared, renderer, edges only, black, the segment
// as two vertices and one edge, adjacency rebuilt.
void fillSegment(node& mesh, VYR::RENDERING::renderer* renderer, const point& a, const point& b);

// A length as the tools show it: six significant digits, no trailing
// zeros, then " mm" (12.345678 reads "12.3457 mm").
std::string formatMillimetres(float value);

} // namespace sectionGeometry

// What the general-measures tool shows for its list of measure points:
// which consecutive points form a measure, which segments are drawn and the
// label text of each value. With the distance tool every two points (2k,
// 2k+1) form distance k; with the angle tool every three points (3k, 3k+1,
// 3k+2) form the angle at the middle point. Positions are model
// coordinates in millimetres.
#pragma once

#include "engine/math/point3.h"

#include <string>
#include <vector>

namespace generalMeasures {

enum TOOL : int { DISTANCE = 0, ANGLE = 1 };

// The most points the tool takes, and so the most labels it needs.
constexpr unsigned MAX_POINTS = 256;
constexpr unsigned MAX_LABELS = 128;
// Millimetres to inches (1 / 25.4).
constexpr float INCHES_PER_MM = 0.03937008f;

// Translation texts of the units.
enum UNIT_TEXT : int { TEXT_MM = 283, TEXT_INCHES = 284, TEXT_DEGREES = 285, TEXT_RADIANS = 286 };

// The number of complete measures among n points.
unsigned measureCount(unsigned pointCount, int tool);
// One byte per segment i (point i to point i+1) for n >= 2 points, 1 where
// the segment is drawn: a distance's own segment; both arms of an angle,
// and the first arm of a triple still waiting for its third point. The
// segment that joins one measure to the next is never drawn. Empty below 2.
std::vector<unsigned char> segmentFlags(unsigned pointCount, int tool);

// The distance of a and b in the unit: millimetres, or inches.
float distanceValue(const VYR::MATH::point3<float>& a, const VYR::MATH::point3<float>& b, bool inches);
// The angle at apex between the arms to a and b, in radians or degrees.
// False (no value) when an arm has no length; the cosine is clamped to
// [-1, 1] so that rounding never leaves acos's domain.
bool angleValue(const VYR::MATH::point3<float>& a, const VYR::MATH::point3<float>& apex,
    const VYR::MATH::point3<float>& b, bool radians, float& value);
// The value as a standard stream writes a float by default (six
// significant digits), a blank, and the unit text.
std::string labelText(float value, const std::string& unit);

} // namespace generalMeasures

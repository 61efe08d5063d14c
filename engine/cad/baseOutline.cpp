/*
 * Works out seven corners from a descriptor's width, offset, depths and angles, records them with
 * edges, chords and polygons in a cadRep, and extrudes one polygon into vertices and faces. The
 * mesh builders run a sketch builder first and then extrude rep.polygons.back(), so the polygon
 * added last decides the solid. Edges and polygons name points by position in rep.points, which is
 * why the representation has to start empty. A rejected profile is still recorded, so a sketch
 * exists after a false result too.
 */
#include "engine/cad/baseOutline.h"

#include "engine/math/mathBase.h"

#include <cmath>

namespace VYR::ORTHOENGINE {

using namespace VYR::CADENGINE;

namespace {

// Below this a sine or cosine counts as 0: cot or tan would be vast.
constexpr float angleTolerance = 1e-6f;

float radians(float degrees) { return degrees * (VYR::MATH::mathBase<float>::PI() / 180.0f); }

bool finite(const cadPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Steps 2 to 5 of both sketches: lines, points, segments, chords.
void addOutlineElements(VYR::CADENGINE::cadRep& rep, const std::vector<cadPoint3>& profile)
{
    rep.addLine({-1000, 0, 0}, {1000, 0, 0});
    rep.addLine({0, -1000, 0}, {0, 1000, 0});
    for (std::uint32_t i = 0; i < 7; ++i) {
        rep.addPoint(profile[i]);
        rep.addPointElement(i);
        // Edge 6 closes the ring, so segments[0] (0 to 1) and segments[6] (6 to 0) are the two
        // front edges at the apex. The rounded sketch picks them by these positions, so the chords
        // have to come later.
        rep.addSegment(i, (i + 1) % 7);
    }
    rep.addSegment(1, 6);
    rep.addSegment(2, 5);
    rep.segments[0]->secondFlag = true;
}

} // namespace

bool baseProfileAnglesUsable(const baseDescriptor& d)
{
    return std::fabs(std::sin(radians(d.rearSideAngle))) > angleTolerance
        && std::fabs(std::sin(radians(d.midSideAngle))) > angleTolerance
        && std::fabs(std::cos(radians(d.frontAngle))) > angleTolerance;
}

bool buildBaseProfile(const baseDescriptor& d, std::vector<cadPoint3>& profile)
{
    const float W = d.backWidth;
    const float H = d.backOffset;
    const float d1 = d.rearSideDepth;
    const float d2 = d.midSideDepth;
    // The right half is worked out from the back edge forward and then mirrored. With W 60, H -20,
    // depths 10 and 15 and all angles 45 degrees: x3 = 30, x2 = 20 at y2 = -10, x1 = 5 at y1 = 5,
    // and the apex at y0 = 10.
    const float x3 = W / 2;
    const float x2 = x3 - d1 / std::tan(radians(d.rearSideAngle));
    const float y2 = H + d1;
    const float x1 = x2 - d2 / std::tan(radians(d.midSideAngle));
    const float y1 = y2 + d2;
    const float y0 = y1 + std::fabs(x1) * std::tan(radians(d.frontAngle));
    // Filled before the checks, because addOutlineElements reads seven entries whatever the
    // result.
    profile.clear();
    profile.insert(
        profile.end(), {{0, y0, 0}, {x1, y1, 0}, {x2, y2, 0}, {x3, H, 0}, {-x3, H, 0}, {-x2, y2, 0}, {-x1, y1, 0}});
    // The finite test alone would not do: in floats the tangent of 180 degrees is tiny but not 0,
    // so the quotient is huge yet finite.
    if (!baseProfileAnglesUsable(d))
        return false;
    for (const auto& p : profile)
        if (!finite(p))
            return false;
    return x1 > 0;
}

bool buildPointedBaseSketch(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep)
{
    std::vector<cadPoint3> profile;
    const bool result = buildBaseProfile(d, profile);
    addOutlineElements(rep, profile);
    rep.addPolygon<virtualBaseModel>()->indices = {0, 1, 2, 3, 4, 5, 6};
    rep.evaluateConstraints();
    return result;
}

bool buildRoundedBaseSketch(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::uint32_t arcSamples)
{
    std::vector<cadPoint3> profile;
    const bool result = buildBaseProfile(d, profile);
    addOutlineElements(rep, profile);
    cadArc* arc = rep.addArc(1, 6);
    rep.addConstraint(
        std::make_unique<tangentArcSegmentSegmentConstraint>(arc, rep.segments[0].get(), rep.segments[6].get()));
    // The order of the two polygons counts: the pointed one, first, is what storeFirstPolygon
    // keeps; the rounded one, last, is what gets extruded.
    rep.addPolygon<virtualBaseModel>()->indices = {0, 1, 2, 3, 4, 5, 6};
    auto* rounded = rep.addPolygon<virtualBaseModel>();
    // Has to precede sampleArc: until then the arc's centre is just the midpoint of points 1 and
    // 6.
    rep.evaluateConstraints();

    std::vector<cadPoint3> samples;
    sampleArc(*rep.arcs.back(), arcSamples, samples);
    for (const auto& s : samples) {
        rep.addPointElement(static_cast<std::uint32_t>(rep.points.size()));
        rep.addPoint(s);
    }
    // With 3 samples this gives 9, 8, 7: the samples run from point 1 to point 6, while the ring
    // needs the way back from 6 to 1.
    for (std::uint32_t k = 0; k < arcSamples; ++k)
        rounded->indices.push_back(6 + arcSamples - k);
    rounded->indices.insert(rounded->indices.end(), {1, 2, 3, 4, 5, 6});
    return result;
}

void extrudeSketchPolygon(const VYR::CADENGINE::cadPolygon& polygon, std::vector<cadPoint3>& vertices,
    polygonSoupFaces& faces, const std::vector<cadPoint3>& offsets, float yShift)
{
    const std::size_t n = polygon.indices.size();
    if (offsets.size() != n)
        return;
    // Vertices start afresh but faces are appended with indices counted from 0, so faces left from
    // another ring would point into this one.
    vertices.clear();
    vertices.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        cadPoint3 p = polygon.point(i);
        p.y += yShift;
        vertices.push_back(p);
    }
    for (std::size_t i = 0; i < n; ++i)
        vertices.push_back(vertices[i] + offsets[i]);
    faces.reserve(faces.size() + n + 1);
    const auto N = static_cast<std::uint32_t>(n);
    for (std::uint32_t i = 0; i < N; ++i) {
        const std::uint32_t next = (i + 1) % N;
        faces.push_back({i, next, next + N, i + N});
    }
    std::vector<std::uint32_t> cap(n);
    for (std::uint32_t i = 0; i < N; ++i)
        cap[i] = N - 1 - i;
    faces.push_back(std::move(cap));
}

bool buildPointedBaseMeshWithOffsets(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep,
    std::vector<cadPoint3>& vertices, polygonSoupFaces& faces, const std::vector<cadPoint3>& offsets)
{
    const bool result = buildPointedBaseSketch(d, rep);
    // Tested after the sketch so that rep is filled either way. A profile refused only for x1 <= 0
    // is still extruded, with false returned.
    if (!baseProfileAnglesUsable(d))
        return false;
    extrudeSketchPolygon(*rep.polygons.back(), vertices, faces, offsets, 0.0f);
    return result;
}

bool buildPointedBaseMesh(
    const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::vector<cadPoint3>& vertices, polygonSoupFaces& faces)
{
    return buildPointedBaseMeshWithOffsets(d, rep, vertices, faces, std::vector<cadPoint3>(7, {0, 0, -200}));
}

bool buildRoundedBaseMesh(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::vector<cadPoint3>& vertices,
    polygonSoupFaces& faces, std::uint32_t arcSamples)
{
    const bool result = buildRoundedBaseSketch(d, rep, arcSamples);
    if (!baseProfileAnglesUsable(d))
        return false;
    const auto& rounded = *rep.polygons.back();
    extrudeSketchPolygon(rounded, vertices, faces, std::vector<cadPoint3>(rounded.indices.size(), {0, 0, 200}), 0.0f);
    return result;
}

} // namespace VYR::ORTHOENGINE

/*
 * Stores a sketch's elements, places arcs by constraint, samples them, and writes polygons as
 * text. Arcs and polygons hold point indices and look them up through their owner, so they are
 * usable only while that representation lives. For a tangent arc the order is points, segments,
 * arc, constraint, evaluateConstraints and then sampleArc.
 */
#include "engine/cad/cadRep.h"

#include "engine/core/ioFile.h"
#include "engine/math/ray3.h"
#include "engine/spatial/intersection.h"
#include "platform/crt/format.h"

#include <cmath>
#include <sstream>

namespace VYR::CADENGINE {

std::string formatNumber(float value) { return plat::crt::format("%g", static_cast<double>(value)); }

void cadArc::initFromEnds()
{
    const cadPoint3& a = *owner->points[start];
    const cadPoint3& b = *owner->points[end];
    centre = (a + b) * 0.5f;
    radius = (b - a).length() * 0.5f;
}

const cadPoint3& cadPolygon::point(std::size_t i) const { return *owner->points[indices[i]]; }

void cadPolygon::saveToStream(std::ostream& out) const
{
    const std::size_t n = indices.size();
    for (int ring = 0; ring < 2; ++ring) {
        const float lift = ring == 0 ? 0.0f : 100.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const cadPoint3& p = point(i);
            out << "v " << formatNumber(p.x) << ' ' << formatNumber(p.y) << ' ' << formatNumber(p.z + lift) << '\n'
                << std::flush;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        // Vertex numbers count from 1 and the raised ring follows the base ring: for a triangle
        // the first side is 4 5 2 1.
        out << "f " << n + i + 1 << ' ' << n + next + 1 << ' ' << next + 1 << ' ' << i + 1 << '\n' << std::flush;
    }
    out << "f ";
    for (std::size_t i = 0; i < n; ++i)
        out << i + 1 << ' ';
    out << '\n' << std::flush;
}

bool cadPolygon::saveToFile(const char* path) const
{
    std::ostringstream text;
    saveToStream(text);
    return VYR::IO::ioFile::writeToFile(path, text.str());
}

void tangentArcSegmentSegmentConstraint::evaluate()
{
    const auto& pts = arc->owner->points;
    const cadPoint3 A = *pts[arc->start];
    const cadPoint3 B = *pts[arc->end];
    cadPoint3 u = *pts[first->end] - *pts[first->start];
    cadPoint3 w = *pts[second->end] - *pts[second->start];
    // A segment of no length in the plane has no normal: leave the arc as it is.
    if (u.x * u.x + u.y * u.y <= 0.0f || w.x * w.x + w.y * w.y <= 0.0f)
        return;
    u.normalize();
    w.normalize();
    // Each segment direction is turned by a quarter to give a normal; its sign is irrelevant, as
    // whole lines are crossed. With A = (5, 5), B = (-5, 5) and the apex at (0, 10) the normals
    // meet at (0, 0).
    cadPoint3 n1(-u.y, u.x, 0.0f);
    cadPoint3 n2(w.y, -w.x, 0.0f);
    n1.normalize();
    n2.normalize();
    cadPoint3 centre;
    if (intersectLines(A, n1, B, n2, centre))
        arc->centre = centre;
    // Measured from the start point alone; the end point lies equally far on a mirrored outline.
    // In the example above it is about 7.07.
    arc->radius = (A - arc->centre).length();
}

std::uint32_t cadRep::addPoint(const cadPoint3& p)
{
    // Each point has its own allocation, so references to it survive when the list grows.
    points.push_back(std::make_unique<cadPoint3>(p));
    return static_cast<std::uint32_t>(points.size() - 1);
}

cadPoint* cadRep::addPointElement(std::uint32_t index)
{
    pointElements.push_back(std::make_unique<cadPoint>(this, index));
    return pointElements.back().get();
}

// Only the indices are stored, so a segment may name a point that is added later, as the outline
// builder does.
cadSegment* cadRep::addSegment(std::uint32_t start, std::uint32_t end)
{
    segments.push_back(std::make_unique<cadSegment>(this, start, end));
    return segments.back().get();
}

cadSketchLine* cadRep::addLine(const cadPoint3& from, const cadPoint3& to)
{
    lines.push_back(std::make_unique<cadSketchLine>(this));
    lines.back()->from = from;
    lines.back()->to = to;
    return lines.back().get();
}

cadArc* cadRep::addArc(std::uint32_t start, std::uint32_t end)
{
    arcs.push_back(std::make_unique<cadArc>(this));
    cadArc* arc = arcs.back().get();
    arc->start = start;
    arc->end = end;
    // Reads both end points, so unlike a segment an arc needs them in the list already.
    arc->initFromEnds();
    return arc;
}

cadConstraint* cadRep::addConstraint(std::unique_ptr<cadConstraint> constraint)
{
    constraints.push_back(std::move(constraint));
    return constraints.back().get();
}

void cadRep::evaluateConstraints()
{
    for (auto& c : constraints)
        c->evaluate();
}

bool intersectLines(const cadPoint3& P, const cadPoint3& a, const cadPoint3& Q, const cadPoint3& b, cadPoint3& out)
{
    return VYR::MATH::intersection<float>::ray3Ray3(VYR::MATH::ray3<float>(P, a), VYR::MATH::ray3<float>(Q, b), out);
}

void sampleArc(const cadArc& arc, std::uint32_t count, std::vector<cadPoint3>& out)
{
    out.clear();
    const cadPoint3& M = arc.centre;
    const float r = arc.radius;
    cadPoint3 u = *arc.owner->points[arc.start] - M;
    cadPoint3 v = *arc.owner->points[arc.end] - M;
    u.normalize();
    v.normalize();
    float cosine = u.dot(v);
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    // One step more than there are samples keeps both ends out: 90 degrees with 3 samples gives
    // steps of 22.5. As acos stays within 0 to 180 degrees, the arc never exceeds a half turn.
    const float theta = std::acos(cosine) / static_cast<float>(count + 1);
    float angle = theta;
    out.reserve(count);
    for (std::uint32_t k = 1; k <= count; ++k, angle += theta) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        out.emplace_back(M.x + r * (u.x * c - u.y * s), M.y + r * (u.x * s + u.y * c), M.z);
    }
}

} // namespace VYR::CADENGINE

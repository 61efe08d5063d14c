// The CAD engine's small planar sketch: points, point elements, segments,
// arcs, construction lines and polygons gathered in one representation that
// owns them, and the tangent constraint that places an arc between two
// segments. The base builders draw a base outline with it; nothing keeps a
// sketch between builds. All geometry lies in the sketch frame's xy plane
// (the builders create every point with z = 0); coordinates are floats.
#pragma once

#include "engine/math/point3.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace VYR::CADENGINE {

using cadPoint3 = VYR::MATH::point3<float>;

class cadRep;

struct cadElement {
    explicit cadElement(cadRep* owner) : owner(owner) { }
    virtual ~cadElement() = default;

    cadRep* owner; // not owned
    bool state = false;
};

struct cadPoint : cadElement {
    cadPoint(cadRep* owner, std::uint32_t index) : cadElement(owner), index(index) { }
    std::uint32_t index; // into cadRep::points
};

struct cadSegment : cadElement {
    cadSegment(cadRep* owner, std::uint32_t start, std::uint32_t end) : cadElement(owner), start(start), end(end) { }
    std::uint32_t start;
    std::uint32_t end;
    bool secondFlag = false; // set on the first segment of a base outline
};

// An arc from point start to point end about centre. A new arc's centre is
// the midpoint of its end points and its radius half their distance once the
// builder has set the indices (initFromEnds); the tangent constraint then
// computes the real ones.
struct cadArc : cadElement {
    explicit cadArc(cadRep* owner) : cadElement(owner) { }
    void initFromEnds();

    std::uint32_t start = 0;
    std::uint32_t end = 0;
    cadPoint3 centre{0, 0, 0};
    float radius = 0;
};

// A construction line in absolute coordinates.
struct cadSketchLine : cadElement {
    explicit cadSketchLine(cadRep* owner) : cadElement(owner) { }
    cadPoint3 from{0, 0, 0};
    cadPoint3 to{0, 0, 0};
};

// A closed polygon through points of its owner, in boundary order (the last
// index joins the first).
struct cadPolygon : cadElement {
    explicit cadPolygon(cadRep* owner) : cadElement(owner) { }

    // Text export: the polygon's ring, the same ring raised by 100 in z,
    // the side quads between them and the base ring's cap, one "v "/"f "
    // line each (LF line ends; the file form writes CR LF). False when the
    // file cannot be written.
    virtual bool saveToFile(const char* path) const;
    virtual void saveToStream(std::ostream& out) const;

    // The polygon's i-th point, i < indices.size().
    const cadPoint3& point(std::size_t i) const;

    std::vector<std::uint32_t> indices;
};

struct cadConstraint {
    virtual ~cadConstraint() = default;
    // Recomputes what the constraint determines.
    virtual void evaluate() = 0;
};

struct tangentConstraint : cadConstraint { };

// The arc leaves the first segment's line tangentially at its start point
// and joins the second segment's line tangentially at its end point.
struct tangentArcSegmentSegmentConstraint : tangentConstraint {
    tangentArcSegmentSegmentConstraint(cadArc* arc, cadSegment* first, cadSegment* second)
        : arc(arc)
        , first(first)
        , second(second)
    {
    }
    // Sets the arc's centre where the two segments' in-plane normals through
    // the arc's end points meet, and its radius to the start point's
    // distance from it. Parallel normals keep the centre; a zero-length
    // segment keeps centre and radius as they were.
    void evaluate() override;

    cadArc* arc;
    cadSegment* first;
    cadSegment* second;
};

// Owns every element, in nine lists; indices into points never change.
class cadRep {
public:
    cadRep() = default;
    virtual ~cadRep() = default;
    cadRep(const cadRep&) = delete;
    cadRep& operator=(const cadRep&) = delete;

    // Appenders; each returns the new element, owned by the representation.
    std::uint32_t addPoint(const cadPoint3& p); // returns its index
    cadPoint* addPointElement(std::uint32_t index);
    cadSegment* addSegment(std::uint32_t start, std::uint32_t end);
    cadSketchLine* addLine(const cadPoint3& from, const cadPoint3& to);
    cadArc* addArc(std::uint32_t start, std::uint32_t end);
    cadConstraint* addConstraint(std::unique_ptr<cadConstraint> constraint);
    template <class P> P* addPolygon()
    {
        auto polygon = std::make_unique<P>(this);
        P* raw = polygon.get();
        polygons.push_back(std::move(polygon));
        return raw;
    }

    // Runs every constraint in list order.
    void evaluateConstraints();

    std::vector<std::unique_ptr<cadPoint3>> points;
    std::vector<std::unique_ptr<cadElement>> reservedElements; // filled by no operation
    std::vector<std::unique_ptr<cadPoint>> pointElements;
    std::vector<std::unique_ptr<cadSegment>> segments;
    std::vector<std::unique_ptr<cadElement>> reservedElements2; // filled by no operation
    std::vector<std::unique_ptr<cadSketchLine>> lines;
    std::vector<std::unique_ptr<cadArc>> arcs;
    std::vector<std::unique_ptr<cadConstraint>> constraints;
    std::vector<std::unique_ptr<cadPolygon>> polygons;
};

// Lines P + s a and Q + t b: writes P + s a to out and returns true, s taken
// from the first of the xy, xz and yz systems whose determinant exceeds
// float epsilon; false (out untouched) when none does. The crossing of the
// geometric queries (intersection<float>::ray3Ray3), by the sketch's name.
bool intersectLines(const cadPoint3& P, const cadPoint3& a, const cadPoint3& Q, const cadPoint3& b, cadPoint3& out);

// count interior points of the arc at equal angle steps, turning the start
// radius counter-clockwise about z through the unsigned angle between the
// two radii; the end points themselves are not included.
void sampleArc(const cadArc& arc, std::uint32_t count, std::vector<cadPoint3>& out);

// A number as a default-formatted output stream writes it (six significant
// digits, shorter of fixed and scientific, three-digit exponents).
std::string formatNumber(float value);

// The engine object; the orthodontic engine (orthoCadEngine.h) derives
// from it.
class cadEngine {
public:
    virtual ~cadEngine() = default;
    struct geodesicInfo; // engine/cad/geodesicInfo.h
};

} // namespace VYR::CADENGINE

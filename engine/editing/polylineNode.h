// Scene objects that draw a polyline as coloured line segments: the line
// between a polyline modifier's control points, the arch line of the
// measuring tools, and (bSplineCurveNode) a smooth interpolating curve.
//
// Segment i runs from point i to point i + 1 (modulo the count); there are n
// segments when the line is closed and n - 1 otherwise (one closed point
// gives one degenerate segment). When pointVisibility holds one byte per
// point, only segments with a visible end are emitted, coloured by
// segmentHighlight (highlightColor), closingColor (the closing segment) or
// lineColor; with any other length every segment is emitted in lineColor.
// The GPU copy is rebuilt on the first draw after every change.
#pragma once

#include "engine/core/color.h"
#include "engine/editing/editableObject.h"
#include "engine/math/point3.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/system/flags.h"

#include <vector>

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::MESH::EDITING {

class polylineNode : public editableObject {
public:
    using point3f = MATH::point3<float>;
    using bytes = std::vector<unsigned char>;
    // displayFlags: the node builds and draws only while one of them is set.
    static constexpr int DISPLAY_LINE = 1;
    static constexpr int DISPLAY_HANDLES = 2;

    polylineNode();
    // Copies the content; the copy starts without GPU objects and dirty.
    polylineNode(const polylineNode& other);
    polylineNode& operator=(const polylineNode& other);
    ~polylineNode() override;

    // Copies the three vectors and the closed flag; the node becomes dirty.
    virtual void init(
        const std::vector<point3f>& points, const bytes& pointVisibility, const bytes& segmentHighlight, bool closed);
    // Draws the emitted segments unlit with their colours; with a mask of at
    // least one byte per emitted segment only those whose byte is set. Then
    // the children.
    virtual void render(RENDERING::renderingContext* ctx, const bytes& segmentMask);
    void render(RENDERING::renderingContext* ctx) override { render(ctx, bytes()); }
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override
    {
        editableObject::update(ctx, uctx);
    }

    const std::vector<point3f>& getControlPoints() const { return points; }
    unsigned vn() const { return static_cast<unsigned>(points.size()); }
    // Sum of the distances between consecutive points; the closing segment
    // is not counted.
    float computeLenght() const;
    bool isCached() const { return !dirty; }
    bool isClosed() const { return closed; }
    const bytes& getPointVisibility() const { return pointVisibility; }
    const bytes& getSegmentHighlight() const { return segmentHighlight; }
    // Builds the GPU copy; false (and nothing kept) without points, without
    // a renderer, with neither display flag, when nothing is emitted or the
    // renderer refuses a buffer.
    bool cache(RENDERING::renderingContext* ctx);
    // Hands the declaration and the buffer to the renderer's discard lists.
    void discard(RENDERING::renderingContext* ctx);
    // The segments the last successful cache emitted, and their colours (one
    // per segment).
    unsigned getEmittedSegmentCount() const { return emittedSegments; }
    const std::vector<CORE::color>& getEmittedColors() const { return emittedColors; }

    SYSTEM::flags<int> displayFlags{DISPLAY_LINE};
    CORE::color lineColor{0, 255, 0, 255};
    CORE::color highlightColor{0, 255, 255, 255};
    CORE::color closingColor{128, 128, 255, 255};
    RENDERING::RENDERSTATE::materialstate material;

protected:
    std::vector<point3f> points;
    bool dirty = true;
    // Positions and colours, two vertices per emitted segment.
    RENDERING::vertexBuffer vertices;
    RENDERING::vertexDeclaration declaration;
    bytes pointVisibility;
    bytes segmentHighlight;
    bool closed = true;

private:
    void releaseGpu();

    unsigned emittedSegments = 0;
    std::vector<CORE::color> emittedColors;
    RENDERING::renderer* cachedOn = nullptr;
};

// A polyline node whose points are samples of an interpolating cubic spline
// through the points it is given: 26 samples a span (t = 0, 0.04, ... 1),
// zero tangents at both ends; fewer than three points draw nothing.
class bSplineCurveNode : public polylineNode {
public:
    bSplineCurveNode();
    void init(const std::vector<point3f>& points, const bytes& pointVisibility, const bytes& segmentHighlight,
        bool closed) override;

    static constexpr unsigned SAMPLES_PER_SPAN = 26;
    // The tangent quantities D (a third of the tangents) of the curve through
    // points: D0 = D(n-1) = 0 and D(i-1) + 4 D(i) + D(i+1) = P(i+1) - P(i-1).
    static std::vector<point3f> solveTangents(const std::vector<point3f>& points);
    // The samples of the curve through points (empty for fewer than three).
    static std::vector<point3f> sample(const std::vector<point3f>& points);
};

} // namespace VYR::MESH::EDITING

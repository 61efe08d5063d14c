/*
 * Turns a list of points into a vertex buffer of coloured line segments and draws it. New points
 * from init or assignment only set dirty; the next visible draw runs cache, which releases the old
 * GPU objects, emits two vertices per shown segment and clears dirty on success. cachedOn
 * remembers the renderer that took the objects, so they can be released without a context. The
 * spline variant passes sampled curve points down the same path.
 */
#include "engine/editing/polylineNode.h"

#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"

#include <cmath>

namespace VYR::MESH::EDITING {

using RENDERING::renderer;
using RENDERING::vertexDeclaration;
using RENDERSTATE_ = RENDERING::RENDERSTATE::renderstate;

polylineNode::polylineNode() = default;

// The GPU objects, cachedOn and the emitted lists are left at their defaults, so the copy has
// nothing to release and builds its own buffers.
polylineNode::polylineNode(const polylineNode& other)
    : editableObject(other)
    , displayFlags(other.displayFlags)
    , lineColor(other.lineColor)
    , highlightColor(other.highlightColor)
    , closingColor(other.closingColor)
    , points(other.points)
    , pointVisibility(other.pointVisibility)
    , segmentHighlight(other.segmentHighlight)
    , closed(other.closed)
{
    other.material.clone(&material);
}

polylineNode& polylineNode::operator=(const polylineNode& other)
{
    // Without this test, assigning a node to itself would discard its own buffers and force a
    // rebuild.
    if (this == &other)
        return *this;
    editableObject::operator=(other);
    displayFlags = other.displayFlags;
    lineColor = other.lineColor;
    highlightColor = other.highlightColor;
    closingColor = other.closingColor;
    other.material.clone(&material);
    points = other.points;
    pointVisibility = other.pointVisibility;
    segmentHighlight = other.segmentHighlight;
    closed = other.closed;
    // GPU objects are never shared: the next draw builds this node's own.
    releaseGpu();
    dirty = true;
    return *this;
}

polylineNode::~polylineNode() { releaseGpu(); }

// Clearing cachedOn makes a repeated call add nothing more to the lists. The renderer must still
// exist here, since the destructor comes this way too. The zero count keeps render from drawing
// released buffers.
void polylineNode::releaseGpu()
{
    if (cachedOn) {
        cachedOn->addVertexDeclarationToDiscardList(&declaration);
        cachedOn->addVertexBufferToDiscardList(&vertices);
        cachedOn = nullptr;
    }
    emittedSegments = 0;
    emittedColors.clear();
}

void polylineNode::init(
    const std::vector<point3f>& pts, const bytes& visibility, const bytes& highlight, bool closedLine)
{
    points = pts;
    pointVisibility = visibility;
    segmentHighlight = highlight;
    closed = closedLine;
    dirty = true;
}

float polylineNode::computeLenght() const
{
    float length = 0;
    // Starting at 1 gives length 0 for an empty or one-point line without size() - 1 wrapping.
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).length();
    return length;
}

void polylineNode::discard(RENDERING::renderingContext* ctx)
{
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    // A recorded renderer wins over the context's, because it is the one that was given the
    // objects.
    if (r && !cachedOn)
        cachedOn = r;
    releaseGpu();
}

bool polylineNode::cache(RENDERING::renderingContext* ctx)
{
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (points.empty() || !r)
        return false;
    if (!displayFlags.isFlagSet(DISPLAY_LINE) && !displayFlags.isFlagSet(DISPLAY_HANDLES))
        return false;
    discard(ctx);

    const std::size_t n = points.size();
    // n is at least 1 here, so n - 1 cannot wrap; a single open point gives no segment.
    const std::size_t segments = closed ? n : n - 1;
    const bool masked = pointVisibility.size() == n;
    // Highlights count only together with a full visibility mask, and one byte is needed for each
    // segment, skipped ones included.
    const bool highlighted = masked && segmentHighlight.size() >= segments;
    std::vector<point3f> positions;
    std::vector<CORE::color> colors;
    positions.reserve(2 * segments);
    colors.reserve(2 * segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        CORE::color c = lineColor;
        if (masked) {
            // Skipping shifts the later emitted indices. A closed line of four points with
            // visibility 1, 0, 0, 1 loses segment 1 (points 1 and 2), so segments 0, 2 and 3 are
            // emitted as 0, 1 and 2.
            if (!pointVisibility[i] && !pointVisibility[j])
                continue;
            // A highlight on the closing segment takes precedence over closingColor.
            if (highlighted && segmentHighlight[i])
                c = highlightColor;
            else if (closed && i == segments - 1)
                c = closingColor;
        }
        positions.push_back(points[i]);
        positions.push_back(points[j]);
        colors.push_back(c);
        colors.push_back(c);
    }
    if (positions.empty()) {
        r->addVertexDeclarationToDiscardList(&declaration);
        r->addVertexBufferToDiscardList(&vertices);
        return false;
    }
    const unsigned count = static_cast<unsigned>(positions.size());
    const int mask = vertexDeclaration::VC_POS3F | vertexDeclaration::VC_COL4B;
    // Set before the uploads, so that a failure halfway still reaches the discard lists through
    // releaseGpu.
    cachedOn = r;
    const bool ok = vertices.setMaskComponent(mask)
        && r->cacheVertexBufferElement(&vertices, vertexDeclaration::VC_POS3F, positions.data(), count)
        && r->cacheVertexBufferElement(&vertices, vertexDeclaration::VC_COL4B, colors.data(), count)
        && declaration.setMaskComponent(mask) && r->cacheVertexDeclaration(&declaration);
    if (!ok) {
        releaseGpu();
        return false;
    }
    emittedSegments = count / 2;
    emittedColors.clear();
    // Both ends of a segment share a colour, so every second vertex colour is enough.
    for (unsigned s = 0; s < emittedSegments; ++s)
        emittedColors.push_back(colors[2 * s]);
    dirty = false;
    return true;
}

void polylineNode::render(RENDERING::renderingContext* ctx, const bytes& segmentMask)
{
    if (points.empty())
        return;
    if (isVisible()) {
        renderer* r = ctx ? ctx->getRenderer() : nullptr;
        const bool shown = displayFlags.isFlagSet(DISPLAY_LINE) || displayFlags.isFlagSet(DISPLAY_HANDLES);
        // A failed build leaves dirty set, so the next visible draw tries again; this one still
        // draws the children.
        if (r && shown && dirty && !cache(ctx)) {
            editableObject::render(ctx);
            return;
        }
        if (r && emittedSegments > 0) {
            using RENDERING::RENDERSTATE::colorMaterialstate;
            using RENDERING::RENDERSTATE::lightingstate;
            colorMaterialstate colorMaterial(
                colorMaterialstate::AMBIENT_AND_DIFFUSE, colorMaterialstate::FRONT_AND_BACK);
            lightingstate unlit(false, false);
            auto* states = ctx->getRenderStateStack();
            // Records which pushes succeeded, so that only those are popped, in reverse order. The
            // state objects are locals and are popped before they go out of scope.
            bool pushed[3] = {false, false, false};
            if (states) {
                pushed[0] = states->pushState(RENDERSTATE_::RS_MATERIAL, &material, true);
                pushed[1] = states->pushState(RENDERSTATE_::RS_COLOR_MATERIAL, &colorMaterial, true);
                pushed[2] = states->pushState(RENDERSTATE_::RS_LIGHTING, &unlit, true);
            }
            // The mask addresses emitted segments; every draw stays within
            // what the last cache emitted.
            if (segmentMask.size() < emittedSegments) {
                r->renderGeometry(&declaration, &vertices, renderer::DRAW_LINES, 0, 2 * emittedSegments);
            } else {
                // Emitted segment i owns vertices 2i and 2i + 1; mask byte 2 therefore draws
                // vertices 4 and 5.
                for (unsigned i = 0; i < emittedSegments; ++i)
                    if (segmentMask[i])
                        r->renderGeometry(&declaration, &vertices, renderer::DRAW_LINES, 2 * i, 2);
            }
            if (states) {
                if (pushed[2])
                    states->popState(RENDERSTATE_::RS_LIGHTING, true);
                if (pushed[1])
                    states->popState(RENDERSTATE_::RS_COLOR_MATERIAL, true);
                if (pushed[0])
                    states->popState(RENDERSTATE_::RS_MATERIAL, true);
            }
        }
    }
    editableObject::render(ctx);
}

// --- B-spline curve ---------------------------------------------------------------------------------------------

bSplineCurveNode::bSplineCurveNode() { lineColor = CORE::color(0, 0, 255, 255); }

// Eliminates forward into g and d, then substitutes backward in linear time. For x = 0, 1, 2, 3:
// d[1] = 0.5, g[2] = -0.267 and d[2] = 0.4, so D[2] = 0.4 and D[1] = 0.4 * -0.25 + 0.5 = 0.4. The
// ends stay zero.
std::vector<polylineNode::point3f> bSplineCurveNode::solveTangents(const std::vector<point3f>& p)
{
    const std::size_t n = p.size();
    std::vector<point3f> D(n, point3f{0, 0, 0});
    if (n < 3)
        return D;
    // Forward elimination of the tridiagonal system, then back substitution.
    std::vector<float> g(n, 0);
    std::vector<point3f> d(n, point3f{0, 0, 0});
    g[1] = -0.25f;
    d[1] = (p[2] - p[0] - D[0]) * 0.25f;
    for (std::size_t j = 2; j + 1 < n; ++j) {
        g[j] = -1.0f / (g[j - 1] + 4.0f);
        d[j] = (p[j + 1] - p[j - 1] - d[j - 1]) * -g[j];
    }
    // Needs D[n - 1] = 0 as its start; stopping at 1 keeps D[0] zero and the unsigned index from
    // wrapping.
    for (std::size_t i = n - 2; i >= 1; --i)
        D[i] = D[i + 1] * g[i] + d[i];
    return D;
}

// Evaluates one cubic Bezier per span, with weights computed once and shared by all spans. Three
// points give 2 * 26 = 52 samples; an inner point appears twice, as the end of one span and the
// start of the next.
std::vector<polylineNode::point3f> bSplineCurveNode::sample(const std::vector<point3f>& p)
{
    std::vector<point3f> out;
    if (p.size() < 3)
        return out;
    float b[4][SAMPLES_PER_SPAN];
    float t = 0;
    for (unsigned k = 0; k < SAMPLES_PER_SPAN; ++k, t += 0.04f) {
        const float s = 1 - t;
        b[0][k] = s * s * s;
        b[1][k] = 3 * t * s * s;
        b[2][k] = 3 * t * t * s;
        b[3][k] = t * t * t;
    }
    const std::vector<point3f> D = solveTangents(p);
    out.reserve((p.size() - 1) * SAMPLES_PER_SPAN);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // D is already a third of the tangent, so it is the offset to the inner control points.
        // Neighbouring spans use the same D on either side of their joint, which keeps the curve
        // smooth there.
        const point3f c1 = p[i] + D[i], c2 = p[i + 1] - D[i + 1];
        for (unsigned k = 0; k < SAMPLES_PER_SPAN; ++k)
            out.push_back(p[i] * b[0][k] + c1 * b[1][k] + c2 * b[2][k] + p[i + 1] * b[3][k]);
    }
    return out;
}

// The visibility and highlight bytes are passed on unchanged, so they refer to samples, not to the
// given points: three points need 52 visibility bytes for the mask to apply.
void bSplineCurveNode::init(
    const std::vector<point3f>& pts, const bytes& visibility, const bytes& highlight, bool closedLine)
{
    polylineNode::init(sample(pts), visibility, highlight, closedLine);
}

} // namespace VYR::MESH::EDITING

// The polyline and B-spline nodes through a renderer that keeps their
// buffers in memory: which segments are emitted in which colour, what a
// segment mask draws, and the spline samples.
#include "engine/editing/polylineNode.h"

#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderStacks.h"
#include "tests/engine/editing/nodeRenderer.h"

#include <gtest/gtest.h>

using VYR::CORE::color;
using VYR::MESH::EDITING::bSplineCurveNode;
using VYR::MESH::EDITING::polylineNode;
using P = VYR::MATH::point3<float>;
using bytes = std::vector<unsigned char>;

namespace {

struct lineRenderer : testing_support::nodeRenderer {
    struct range {
        unsigned first, count;
    };
    std::vector<range> lines;
    bool renderGeometry(const VYR::RENDERING::vertexDeclaration*, const VYR::RENDERING::vertexBuffer*, DRAW_MODE mode,
        unsigned first, unsigned count) override
    {
        if (mode == DRAW_LINES)
            lines.push_back({first, count});
        return true;
    }
};

struct drawing {
    lineRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
};

const color green(0, 255, 0, 255), cyan(0, 255, 255, 255), closing(128, 128, 255, 255);

} // namespace

TEST(polylineNode, emitsSegmentsWithTheColourTable)
{
    const std::vector<P> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct row {
        const char* what;
        std::vector<P> points;
        bytes visibility, highlight;
        bool closed;
        std::vector<color> colors;
    } rows[] = {
        {"one closed point", {{1, 2, 3}}, {}, {}, true, {green}},
        {"one open point", {{1, 2, 3}}, {}, {}, false, {}},
        {"two open", {{0, 0, 0}, {1, 0, 0}}, {1, 1}, {}, false, {green}},
        {"two closed", {{0, 0, 0}, {1, 0, 0}}, {1, 1}, {}, true, {green, closing}},
        {"no visibility: all green", square, {}, {1, 1, 1, 1}, true, {green, green, green, green}},
        {"visibility of the wrong length", square, {1, 1}, {1, 1, 1, 1}, true, {green, green, green, green}},
        {"highlight and closing", square, {1, 1, 1, 1}, {0, 1, 0, 0}, true, {green, cyan, green, closing}},
        {"highlight wins on the closing segment", square, {1, 1, 1, 1}, {0, 0, 0, 1}, true,
            {green, green, green, cyan}},
        {"short highlight ignored", square, {1, 1, 1, 1}, {1}, true, {green, green, green, closing}},
        // Points 1 and 2 hidden: segment 1 (1-2) is left out.
        {"hidden ends", square, {1, 0, 0, 1}, {}, true, {green, green, closing}},
        {"all hidden", square, {0, 0, 0, 0}, {}, true, {}},
    };
    for (const row& r : rows) {
        drawing d;
        polylineNode node;
        node.init(r.points, r.visibility, r.highlight, r.closed);
        const bool cached = node.cache(&d.context);
        EXPECT_EQ(cached, !r.colors.empty()) << r.what;
        EXPECT_EQ(node.getEmittedColors(), r.colors) << r.what;
        EXPECT_EQ(node.isCached(), cached) << r.what;
    }
}

TEST(polylineNode, drawsEveryEmittedSegmentOrOnlyTheMaskedOnesWithinBounds)
{
    drawing d;
    polylineNode node;
    const std::vector<P> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    node.init(square, {1, 0, 0, 1}, {}, true); // emits 3 segments
    node.render(&d.context);
    ASSERT_EQ(d.renderer.lines.size(), 1u);
    EXPECT_EQ(d.renderer.lines[0].count, 6u);
    // The states the lines are drawn with come off again.
    using RS = VYR::RENDERING::RENDERSTATE::renderstate;
    for (int channel : {RS::RS_MATERIAL, RS::RS_COLOR_MATERIAL, RS::RS_LIGHTING})
        EXPECT_EQ(d.context.getRenderStateStack()->getDepth(channel), 1u) << channel;

    d.renderer.lines.clear();
    node.render(&d.context, {1, 0, 1, 1, 1, 1}); // longer than the emitted count
    ASSERT_EQ(d.renderer.lines.size(), 2u);
    EXPECT_EQ(d.renderer.lines[0].first, 0u);
    EXPECT_EQ(d.renderer.lines[1].first, 4u);
    for (const auto& l : d.renderer.lines)
        EXPECT_LE(l.first + l.count, 6u);

    // Without either display flag nothing is rebuilt or drawn.
    d.renderer.lines.clear();
    polylineNode off;
    off.displayFlags.clearAllFlags();
    off.init(square, {}, {}, false);
    off.render(&d.context);
    EXPECT_FALSE(off.isCached());
    EXPECT_TRUE(d.renderer.lines.empty());
    // The second flag alone builds and draws as the first does.
    polylineNode second;
    second.displayFlags.clearAllFlags();
    second.displayFlags.setFlag(polylineNode::DISPLAY_HANDLES);
    second.init(square, {}, {}, false);
    second.render(&d.context);
    EXPECT_TRUE(second.isCached());
    ASSERT_EQ(d.renderer.lines.size(), 1u);
    EXPECT_EQ(d.renderer.lines[0].count, 6u);

    // A refused buffer leaves the node dirty; the next draw tries again.
    d.renderer.refuse = true;
    node.init(square, {}, {}, true);
    node.render(&d.context);
    EXPECT_FALSE(node.isCached());
    d.renderer.refuse = false;
    node.render(&d.context);
    EXPECT_TRUE(node.isCached());
}

TEST(polylineNode, lengthLeavesOutTheClosingSegment)
{
    polylineNode node;
    const std::vector<P> p{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    node.init(p, {}, {}, true);
    EXPECT_FLOAT_EQ(node.computeLenght(), 7);
    node.init(p, {}, {}, false);
    EXPECT_FLOAT_EQ(node.computeLenght(), 7);
    node.init({p[0]}, {}, {}, false);
    EXPECT_FLOAT_EQ(node.computeLenght(), 0);
}

TEST(bSplineCurveNode, samplesTwentySixPerSpanThroughThePoints)
{
    const std::vector<P> p{{0, 0, 0}, {1, 2, 0}, {4, 0, 1}};
    const auto D = bSplineCurveNode::solveTangents(p);
    EXPECT_EQ(D[0], (P{0, 0, 0}));
    EXPECT_FLOAT_EQ(D[1].x, 1.0f);
    EXPECT_FLOAT_EQ(D[1].y, 0.0f);
    EXPECT_FLOAT_EQ(D[1].z, 0.25f);

    drawing d; // outlives the node, which hands its buffers back to it
    bSplineCurveNode node;
    EXPECT_EQ(node.lineColor, color(0, 0, 255, 255));
    node.init(p, {1, 1, 1}, {}, true);
    const auto& s = node.getControlPoints();
    ASSERT_EQ(s.size(), 52u);
    EXPECT_EQ(s.front(), p[0]);
    for (const P& q : {s[25], s[26]})
        EXPECT_LT((q - p[1]).length(), 1e-5f);
    EXPECT_LT((s.back() - p[2]).length(), 1e-5f);

    // Visibility sized for the control points: every segment in lineColor.
    ASSERT_TRUE(node.cache(&d.context));
    EXPECT_EQ(node.getEmittedSegmentCount(), 52u);
    for (const color& c : node.getEmittedColors())
        EXPECT_EQ(c, color(0, 0, 255, 255));

    node.init({p[0], p[1]}, {}, {}, true);
    EXPECT_EQ(node.vn(), 0u);

    // Collinear, evenly spaced points stay on their line.
    bSplineCurveNode line;
    line.init({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {}, {}, false);
    for (const P& q : line.getControlPoints()) {
        EXPECT_NEAR(q.x, q.y, 1e-5f);
        EXPECT_NEAR(q.y, q.z, 1e-5f);
    }

    // Five points: the tangent quantities solve D(i-1) + 4 D(i) + D(i+1) =
    // P(i+1) - P(i-1) with zero ends (exact solution in sevenths).
    const auto D5 = bSplineCurveNode::solveTangents({{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 2, 2}});
    const P exact[5] = {{0, 0, 0}, {9 / 14.0f, 6 / 7.0f, 2 / 7.0f}, {3 / 7.0f, -3 / 7.0f, -1 / 7.0f},
        {9 / 14.0f, -1 / 7.0f, 2 / 7.0f}, {0, 0, 0}};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_LT((D5[i] - exact[i]).length(), 1e-6f) << i;

    // Samples inside the spans of an arch of +-50: the piecewise cubic through
    // the points, C2 at the inner points, first derivative 0 at both ends,
    // span i over parameters i to i + 1, solved as its 16 coefficient
    // equations in exact fractions; sample k of span i lies at i + k / 25.
    // (The last span ends in a zero tangent, so its samples do not depend on
    // the sign of its second inner control point; the others do, by up to 19.)
    const std::vector<P> arch{{-48, -20, 3}, {-30, 22, -5}, {0, 41, 10}, {27, 18, -12}, {50, -35, 6}};
    const struct {
        unsigned span, k;
        P expected;
    } samples[] = {
        {0, 5, {-47.05714f, -17.09771f, 1.94686f}},
        {0, 13, {-42.22889f, -3.68561f, -2.13683f}},
        {1, 8, {-20.39347f, 33.38400f, 0.11008f}},
        {1, 20, {-5.75657f, 40.51714f, 9.51143f}},
        {2, 12, {12.64764f, 36.98446f, -1.04208f}},
        {3, 4, {32.02534f, 7.93475f, -10.91626f}},
        {3, 17, {46.56799f, -26.15710f, 1.55679f}},
    };
    const auto curve = bSplineCurveNode::sample(arch);
    ASSERT_EQ(curve.size(), 4u * 26u);
    for (const auto& s : samples)
        EXPECT_LT((curve[26 * s.span + s.k] - s.expected).length(), 2e-3f) << s.span << " " << s.k;
}

TEST(polylineNode, hiddenNodeDrawsOnlyItsChildrenAndAnEmptyOneNeither)
{
    struct countingChild : VYR::SG::node {
        int renders = 0;
        void render(VYR::RENDERING::renderingContext*) override { ++renders; }
    };
    drawing d;
    polylineNode node;
    countingChild child;
    ASSERT_TRUE(child.connect(&node, true));
    node.render(&d.context); // no points: not even the children
    EXPECT_EQ(child.renders, 0);

    node.init({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {}, {}, false);
    node.setVisible(false);
    node.render(&d.context);
    EXPECT_TRUE(d.renderer.lines.empty());
    EXPECT_EQ(child.renders, 1);

    node.setVisible(true);
    node.render(&d.context);
    ASSERT_EQ(d.renderer.lines.size(), 1u);
    EXPECT_EQ(d.renderer.lines[0].count, 4u);
    EXPECT_EQ(child.renders, 2);
}

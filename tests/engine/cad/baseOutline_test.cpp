/*
 * Checks the outline computed from widths, depths and angles, then the sketch and the extruded
 * mesh made from it, in a pointed and a rounded form. Points run from the apex 0 down the right
 * side to the back corners 3 and 4 and up the left side to 6. The mesh tests rely on that
 * numbering, since side quads join ring points to their copies one ring further on. Profiles that
 * can't be used must be reported as false and must leave no mesh.
 */
#include <gtest/gtest.h>

#include "engine/cad/baseOutline.h"

#include <cmath>

using namespace VYR::ORTHOENGINE;
using VYR::CADENGINE::cadRep;

namespace {

// The angles are chosen for round coordinates. The rear side leans out by 60 / 6 = 10, from x 50
// to 60; the middle edge rises 20 over 30, back in to x 30; the front edge climbs 4/3 per unit, so
// the apex is at 80 + 30 * 4/3 = 120.
baseDescriptor descriptor(float midSideAngle = 33.6901f)
{
    baseDescriptor d;
    d.backWidth = 100;
    d.backOffset = 0;
    d.rearSideDepth = 60;
    d.midSideDepth = 20;
    d.rearSideAngle = 99.4623f;
    d.midSideAngle = midSideAngle;
    d.frontAngle = 53.1301f;
    return d;
}

// The size assertion leaves this helper before the loop could index past the shorter list. z is
// compared exactly, as the outline stays in its plane.
void expectNear(const std::vector<cadPoint3>& got, const std::vector<cadPoint3>& want, float tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << i;
        EXPECT_EQ(got[i].z, want[i].z) << i;
    }
}

struct sketchCounts {
    std::size_t points, pointElements, segments, lines, arcs, constraints, polygons;
};

sketchCounts countsOf(const cadRep& rep)
{
    return {rep.points.size(), rep.pointElements.size(), rep.segments.size(), rep.lines.size(), rep.arcs.size(),
        rep.constraints.size(), rep.polygons.size()};
}

} // namespace

TEST(baseProfile, computesTheSevenOutlinePointsFromTheParameters)
{
    std::vector<cadPoint3> profile{{1, 1, 1}};
    EXPECT_TRUE(buildBaseProfile(descriptor(), profile));
    expectNear(
        profile, {{0, 120, 0}, {30, 80, 0}, {60, 60, 0}, {50, 0, 0}, {-50, 0, 0}, {-60, 60, 0}, {-30, 80, 0}}, 1e-2f);

    // The editor's starting outline, from the descriptor's defaults.
    EXPECT_TRUE(buildBaseProfile(baseDescriptor(), profile));
    expectNear(profile,
        {{0, 113.333f, 0}, {25, 80, 0}, {55, 30, 0}, {50, 0, 0}, {-50, 0, 0}, {-55, 30, 0}, {-25, 80, 0}}, 1e-2f);
}

TEST(baseProfile, isInvalidWhereTheSecondStepEndsOnOrLeftOfTheAxis)
{
    // x2 = 60, d2 = 20: x1 = 0 for midSideAngle = atan(20 / 60).
    const float onAxis = std::atan(20.0f / 60.0f) * 180.0f / 3.14159265f;
    std::vector<cadPoint3> profile;
    baseDescriptor d = descriptor(onAxis);
    // Rounding may put x1 a hair to either side of zero, so validity is compared with the sign
    // actually computed instead of a fixed answer.
    const bool valid = buildBaseProfile(d, profile);
    EXPECT_NEAR(profile[1].x, 0.0f, 1e-3f);
    EXPECT_EQ(valid, profile[1].x > 0);
    // At 10 degrees the middle edge needs 20 / tan(10) = 113.4 in x, far more than the 60
    // available, so point 1 lands near x -53.4.
    EXPECT_FALSE(buildBaseProfile(descriptor(10.0f), profile));
    EXPECT_EQ(profile.size(), 7u); // written all the same
    // Left of the axis the apex still lies in front of points 1 and 6.
    ASSERT_LT(profile[1].x, 0.0f);
    // The front rise is taken from the distance to the axis without its sign; with x1 itself the
    // apex would fall behind points 1 and 6.
    EXPECT_NEAR(profile[0].y - profile[1].y, -profile[1].x * std::tan(53.1301f * 3.14159265f / 180.0f), 1e-2f);
}

TEST(baseProfile, anglesWithoutAProfileBuildNoMesh)
{
    struct angleCase {
        float rear, mid, front;
    };
    // A rear side at 0 or 180 degrees, or a middle edge at 0, runs flat and can't gain its depth;
    // a front edge at 90 runs parallel to the axis and never meets it.
    for (const angleCase c : {angleCase{0, 33.69f, 53.13f}, angleCase{180, 33.69f, 53.13f},
             angleCase{99.46f, 0, 53.13f}, angleCase{99.46f, 33.69f, 90}}) {
        baseDescriptor d = descriptor();
        d.rearSideAngle = c.rear;
        d.midSideAngle = c.mid;
        d.frontAngle = c.front;
        std::vector<cadPoint3> profile, vertices;
        polygonSoupFaces faces;
        EXPECT_FALSE(buildBaseProfile(d, profile)) << c.rear << ' ' << c.mid << ' ' << c.front;
        cadRep pointed, rounded;
        EXPECT_FALSE(buildPointedBaseMesh(d, pointed, vertices, faces));
        EXPECT_FALSE(buildRoundedBaseMesh(d, rounded, vertices, faces, 8));
        EXPECT_TRUE(vertices.empty());
        EXPECT_TRUE(faces.empty());
    }
}

// The offset moves only y, so a test of x1 > 0 alone would let these through.
TEST(baseProfile, isInvalidWithABackOffsetThatIsNotFinite)
{
    for (const float offset : {NAN, INFINITY}) {
        baseDescriptor d = descriptor();
        d.backOffset = offset;
        std::vector<cadPoint3> profile, vertices;
        polygonSoupFaces faces;
        EXPECT_FALSE(buildBaseProfile(d, profile)) << offset;
        cadRep pointed;
        EXPECT_FALSE(buildPointedBaseMesh(d, pointed, vertices, faces)) << offset;
    }
}

// The nine segments are the seven outline edges plus two chords across it, 1 to 6 and 2 to 5.
// Rounding with eight samples adds points 7 to 14, an arc, a constraint and a second polygon.
TEST(baseSketch, pointedAndRoundedSketchesHoldTheirElements)
{
    cadRep pointed;
    EXPECT_TRUE(buildPointedBaseSketch(descriptor(), pointed));
    const sketchCounts p = countsOf(pointed);
    EXPECT_EQ(
        (std::vector<std::size_t>{p.points, p.pointElements, p.segments, p.lines, p.arcs, p.constraints, p.polygons}),
        (std::vector<std::size_t>{7, 7, 9, 2, 0, 0, 1}));
    EXPECT_TRUE(pointed.segments[0]->secondFlag);
    EXPECT_FALSE(pointed.segments[1]->secondFlag);
    EXPECT_EQ(pointed.segments[7]->start, 1u);
    EXPECT_EQ(pointed.segments[7]->end, 6u);
    EXPECT_EQ(pointed.segments[8]->start, 2u);
    EXPECT_EQ(pointed.segments[8]->end, 5u);
    EXPECT_NE(dynamic_cast<virtualBaseModel*>(pointed.polygons[0].get()), nullptr);

    cadRep rounded;
    EXPECT_TRUE(buildRoundedBaseSketch(descriptor(), rounded, 8));
    const sketchCounts r = countsOf(rounded);
    EXPECT_EQ(
        (std::vector<std::size_t>{r.points, r.pointElements, r.segments, r.lines, r.arcs, r.constraints, r.polygons}),
        (std::vector<std::size_t>{15, 15, 9, 2, 1, 1, 2}));
    EXPECT_EQ(rounded.polygons[0]->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    // The rounded ring drops the apex 0 and puts the samples in its place. They were made from
    // point 1 towards point 6, so they are listed backwards to keep the ring continuous: 6, 14,
    // ..., 7, 1.
    EXPECT_EQ(
        rounded.polygons[1]->indices, (std::vector<std::uint32_t>{14, 13, 12, 11, 10, 9, 8, 7, 1, 2, 3, 4, 5, 6}));
    for (std::uint32_t i = 7; i < 15; ++i)
        EXPECT_EQ(rounded.pointElements[i]->index, i);
    // The samples run from next to point 1 towards point 6 on the tangent arc.
    const auto& arc = *rounded.arcs[0];
    EXPECT_GT(rounded.points[7]->x, rounded.points[8]->x);
    EXPECT_LT(rounded.points[14]->x, 0.0f);
    for (std::uint32_t i = 7; i < 15; ++i)
        EXPECT_NEAR((*rounded.points[i] - arc.centre).length(), arc.radius, 1e-3f);
}

// Ring i is joined to ring i + n, and the last quad wraps round to point 0. Only the first ring
// gets a cap, listed in reverse; the other end stays open, hence 7 + 1 faces for the pointed base
// and 14 + 1 for the rounded one.
TEST(baseSketch, extrusionGivesTwoRingsSideQuadsAndTheCap)
{
    cadRep rep;
    std::vector<cadPoint3> vertices;
    polygonSoupFaces faces;
    EXPECT_TRUE(buildPointedBaseMesh(descriptor(), rep, vertices, faces));
    ASSERT_EQ(vertices.size(), 14u);
    ASSERT_EQ(faces.size(), 8u);
    EXPECT_EQ(faces[0], (std::vector<std::uint32_t>{0, 1, 8, 7}));
    EXPECT_EQ(faces[6], (std::vector<std::uint32_t>{6, 0, 7, 13}));
    EXPECT_EQ(faces[7], (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1, 0}));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(vertices[7 + i], vertices[i] + cadPoint3(0, 0, -200));

    cadRep roundedRep;
    std::vector<cadPoint3> roundedVertices;
    polygonSoupFaces roundedFaces;
    EXPECT_TRUE(buildRoundedBaseMesh(descriptor(), roundedRep, roundedVertices, roundedFaces, 8));
    EXPECT_EQ(roundedVertices.size(), 28u);
    EXPECT_EQ(roundedFaces.size(), 15u);
    // The two forms extrude in opposite directions: the pointed one by -200 and the rounded one by
    // +200.
    EXPECT_EQ(roundedVertices[14], roundedVertices[0] + cadPoint3(0, 0, 200));

    // Offsets of the wrong length leave the outputs as they were.
    cadRep other;
    std::vector<cadPoint3> kept{{1, 2, 3}};
    polygonSoupFaces keptFaces{{0}};
    // Six offsets for a ring of seven points.
    buildPointedBaseMeshWithOffsets(descriptor(), other, kept, keptFaces, std::vector<cadPoint3>(6));
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(keptFaces.size(), 1u);
}

/*
 * Checks how particles are drawn at random, laid out as quads in vertex and index data, and cached
 * and rendered. createParticleSystem adds particles to those already there, the build methods turn
 * them into arrays, and render caches these when needed and then writes the corners for the time
 * last given to update. Tests of the numbers pass a null renderer and read the arrays directly;
 * the others use a recording renderer and inspect its buffers and draws. A particle has four
 * corners, and n particles make one strip of 6n - 2 indices.
 */
#include "engine/scene/effects/particleSystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/rendering/renderingContext.h"
#include "engine/system/updateContext.h"
#include "tests/engine/scene/bufferRecordingRenderer.h"

using VYR::CORE::color;
using VYR::EFFECT::particleSystem;
using VYR::RENDERING::bufferRecordingRenderer;
using VYR::RENDERING::renderer;
using VC = VYR::RENDERING::vertexDeclaration;
using p3 = VYR::MATH::point3<float>;
using p4 = VYR::MATH::point4<float>;

namespace {

// Hands out the given draws in order, then fails the test.
particleSystem::randomSource script(std::vector<std::uint32_t> draws)
{
    // The queue is held by shared pointer so that copies of the returned function continue the
    // same sequence instead of each starting over.
    auto queue = std::make_shared<std::deque<std::uint32_t>>(draws.begin(), draws.end());
    return [queue]() -> std::uint32_t {
        if (queue->empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return 0;
        }
        const std::uint32_t v = queue->front();
        queue->pop_front();
        return v;
    };
}

// Maps a draw to [0, 1): the largest result is 32766 / 32767, and 32767 or 65534 wraps to 0. The
// upper end of a range is therefore never reached when its ends differ.
float r(std::uint32_t draw) { return float(draw % 32767u) / 32767.0f; }

void expectEqual(const p3& a, const p3& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void expectEqual(const p4& a, const p4& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

// The renderer is declared first because the context and the particle system are both built with
// its address; members are destroyed in reverse order, so it also outlives them.
struct fixture {
    bufferRecordingRenderer gl;
    VYR::RENDERING::renderingContext ctx{&gl, nullptr};
    particleSystem ps{static_cast<renderer*>(&gl)};
};

} // namespace

TEST(particleSystem, stripIndicesJoinQuadsWithDegenerateTriangles)
{
    particleSystem ps{static_cast<renderer*>(nullptr)};
    std::vector<std::uint32_t> indices;
    ps.createParticleSystem(1, p3(0, 0, 0), p3(1, 1, 1), 10, 20, color(), color(), 1, 2);
    ps.buildIndex(indices);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // Adds two particles to the first one, so the strip now covers three quads: 6 * 3 - 2 = 16
    // indices.
    ps.createParticleSystem(2, p3(0, 0, 0), p3(1, 1, 1), 10, 20, color(), color(), 1, 2);
    ps.buildIndex(indices);
    // Between quads the last corner and the next first corner are each repeated, as in 3, 3, 4, 4.
    // The triangles this creates have no area, which lets one strip draw separate quads.
    // buildIndex replaces what the vector held.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11}));
    EXPECT_EQ(ps.getIndexNumber(), 16u);
}

TEST(particleSystem, scriptedDrawsFillTheCornerTableInDrawOrder)
{
    particleSystem ps{static_cast<renderer*>(nullptr)};
    // Per particle: vx, vy, vz, life, colour, discarded, size.
    const std::vector<std::uint32_t> draws
        = {0, 32767, 16383, 8000, 32766, 999, 24575, 40000, 3, 65534, 12345, 0, 7, 32768};
    // The source has to be set before the creation, which is when the draws are consumed.
    ps.setRandomSource(script(draws));
    const p3 vmin(-1, 0, -2), vmax(1, 4, 2);
    const color cmin(0, 50, 100, 200), cmax(255, 150, 0, 255);
    ASSERT_TRUE(ps.createParticleSystem(2, vmin, vmax, 500, 1000, cmin, cmax, 0.5f, 2.5f));
    ASSERT_EQ(ps.pn(), 2u);

    std::vector<p3> pos;
    std::vector<p4> tc0, tc1;
    std::vector<color> col;
    ps.buildVB(pos, tc0, tc1, col);
    ASSERT_EQ(pos.size(), 8u);
    // Texture coordinates of the corners in strip order: two on the left edge, then two on the
    // right.
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 1, 0};
    for (int i = 0; i < 2; ++i) {
        // Each particle takes seven draws, of which d[5] is used for nothing. It still has to be
        // drawn, or the size and every later particle would shift by one.
        const std::uint32_t* d = &draws[7 * i];
        const p3 vel(vmin.x + r(d[0]) * (vmax.x - vmin.x), vmin.y + r(d[1]) * (vmax.y - vmin.y),
            vmin.z + r(d[2]) * (vmax.z - vmin.z));
        // The fraction is cut off, not rounded: draw 8000 gives 0.24415 * 500 = 122.07, so a life
        // time of 622.
        const std::uint32_t life = 500 + std::uint32_t(double(r(d[3])) * 500.0);
        color c;
        color::lerp(cmin, cmax, r(d[4]), c);
        const float size = 0.5f + r(d[6]) * 2.0f;
        const auto& p = ps.getParticles()[i];
        expectEqual(p.velocity, vel);
        EXPECT_EQ(p.lifeTime, life);
        EXPECT_EQ(p.color, c);
        EXPECT_EQ(p.scaleFactor, size);
        for (int k = 0; k < 4; ++k) {
            // All four corners start at the origin. What tells them apart is the corner number in
            // the third component of the first set; size, velocity and life time are repeated for
            // every corner.
            expectEqual(pos[4 * i + k], p3(0, 0, 0));
            expectEqual(tc0[4 * i + k], p4(u[k], v[k], float(k), size));
            expectEqual(tc1[4 * i + k], p4(vel.x, vel.y, vel.z, float(life)));
            EXPECT_EQ(col[4 * i + k], c);
        }
    }
    // Draw 32767 gives 0: the minimum.
    EXPECT_EQ(ps.getParticles()[0].velocity.y, 0.0f);
}

TEST(particleSystem, equalRangesGiveExactValuesAndReversedLifeTimesAreSwapped)
{
    particleSystem ps{static_cast<renderer*>(nullptr)};
    const color c(10, 20, 30, 40);
    // With equal ends the random part is multiplied by zero, so the values must come out exact
    // whatever the default source draws.
    ASSERT_TRUE(ps.createParticleSystem(50, p3(0.3f, -2, 7), p3(0.3f, -2, 7), 750, 750, c, c, 1.25f, 1.25f));
    for (const auto& p : ps.getParticles()) {
        expectEqual(p.velocity, p3(0.3f, -2, 7));
        EXPECT_EQ(p.lifeTime, 750u);
        EXPECT_EQ(p.color, c);
        EXPECT_EQ(p.scaleFactor, 1.25f);
    }

    particleSystem reversed{static_cast<renderer*>(nullptr)};
    // Life times given as 900, 100 are put in order first; otherwise the unsigned difference would
    // wrap around.
    ASSERT_TRUE(reversed.createParticleSystem(200, p3(0, 0, 0), p3(0, 0, 0), 900, 100, c, c, 1, 1));
    EXPECT_EQ(reversed.getMinLifeTime(), 100u);
    EXPECT_EQ(reversed.getMaxLifeTime(), 900u);
    for (const auto& p : reversed.getParticles()) {
        EXPECT_GE(p.lifeTime, 100u);
        // Strictly below the maximum, because the random fraction stays below 1.
        EXPECT_LT(p.lifeTime, 900u);
    }
}

TEST(particleSystem, sweepBoxSpansMinimumAndMaximumVelocityTimesLifeTime)
{
    particleSystem ps{static_cast<renderer*>(nullptr)};
    ps.createParticleSystem(10, p3(-1, 0, -1), p3(1, 2, 1), 500, 1000, color(), color(), 1, 1);
    expectEqual(ps.bBox().minimum, p3(-500, 0, -500));
    expectEqual(ps.bBox().maximum, p3(1000, 2000, 1000));
    // A second creation keeps the first particles, so the box grows.
    ps.createParticleSystem(1, p3(0, -1, 0), p3(0, 0, 0), 10, 10, color(), color(), 1, 1);
    // The second set reaches y = -1 * 10 = -10 and nothing beyond the old box elsewhere, so only
    // the y minimum changes.
    expectEqual(ps.bBox().minimum, p3(-500, -10, -500));
    EXPECT_EQ(ps.pn(), 11u);
    ps.clear();
    // clear has to empty the box along with the particles, or a later set would be merged into the
    // old extent.
    EXPECT_TRUE(ps.bBox().isNull());
    EXPECT_EQ(ps.pn(), 0u);
}

TEST(particleSystem, noParticlesCachesAndDrawsNothing)
{
    fixture f;
    // Nothing created yet: no life times either.
    EXPECT_EQ(f.ps.getMinLifeTime(), 0u);
    EXPECT_EQ(f.ps.getMaxLifeTime(), 0u);
    // Asking for zero particles succeeds, but there is nothing to cache: cache reports false and
    // render returns without a draw.
    ASSERT_TRUE(f.ps.createParticleSystem(0, p3(0, 0, 0), p3(1, 1, 1), 1, 2, color(), color(), 1, 1));
    EXPECT_EQ(f.ps.pn(), 0u);
    EXPECT_FALSE(f.ps.cache());
    f.ps.render(&f.ctx);
    EXPECT_TRUE(f.gl.draws.empty());
    EXPECT_FALSE(f.ps.isCached());
}

TEST(particleSystem, renderCachesOnceAndDrawsOneStrip)
{
    fixture f;
    f.ps.createParticleSystem(3, p3(-1, 0, -1), p3(1, 1, 1), 100, 200, color(1, 2, 3, 4), color(5, 6, 7, 8), 1, 2);
    f.ps.render(&f.ctx);
    f.ps.render(&f.ctx);
    ASSERT_EQ(f.gl.draws.size(), 2u);
    EXPECT_EQ(f.gl.draws[0].mode, renderer::DRAW_TRIANGLE_STRIP);
    EXPECT_EQ(f.gl.draws[0].count, 16u);
    // One declaration after two renders shows that the second one reused the cached buffers.
    EXPECT_EQ(f.gl.declarations.size(), 1u);
    EXPECT_TRUE(f.ps.isCached());
    const auto* vb = f.gl.draws[0].vertices;
    // Three particles of four corners give 12 entries in every vertex component, while the strip
    // needs 16 indices.
    EXPECT_EQ(f.gl.component<p3>(vb, VC::VC_POS3F).size(), 12u);
    EXPECT_EQ(f.gl.component<p4>(vb, VC::VC_TC04F).size(), 12u);
    EXPECT_EQ(f.gl.component<p4>(vb, VC::VC_TC14F).size(), 12u);
    EXPECT_EQ(f.gl.component<color>(vb, VC::VC_COL4B).size(), 12u);
    EXPECT_EQ(f.gl.indexLists[f.gl.draws[0].indices].size(), 16u);

    // Vertex buffer, index buffer and declaration are each released exactly once, and the system
    // no longer counts as cached.
    EXPECT_TRUE(f.ps.discard());
    EXPECT_EQ(f.gl.discardedVertexBuffers.size(), 1u);
    EXPECT_EQ(f.gl.discardedIndexBuffers.size(), 1u);
    EXPECT_EQ(f.gl.discardedDeclarations.size(), 1u);
    EXPECT_FALSE(f.ps.isCached());
}

TEST(particleSystem, aSecondCreationDrawsEveryParticle)
{
    fixture f;
    f.ps.createParticleSystem(2, p3(0, 0, 0), p3(1, 1, 1), 100, 200, color(), color(), 1, 1);
    f.ps.render(&f.ctx);
    ASSERT_EQ(f.gl.draws.back().count, 10u);
    // The buffers now on the renderer hold two particles. The creation must make them out of date,
    // so that the next render builds vertices and indices for all five: 20 corners and 6 * 5 - 2 =
    // 28 indices.
    f.ps.createParticleSystem(3, p3(0, 0, 0), p3(1, 1, 1), 100, 200, color(), color(), 1, 1);
    f.ps.render(&f.ctx);
    ASSERT_EQ(f.gl.draws.size(), 2u);
    EXPECT_EQ(f.gl.draws.back().count, 28u);
    EXPECT_EQ(f.gl.component<p3>(f.gl.draws.back().vertices, VC::VC_POS3F).size(), 20u);
    EXPECT_EQ(f.gl.indexLists[f.gl.draws.back().indices].size(), 28u);

    // clear, then a fresh set cached on the next render.
    f.ps.clear();
    // No discard is called in between: clear and the new creation are enough for render to replace
    // the larger buffers.
    f.ps.createParticleSystem(1, p3(0, 0, 0), p3(1, 1, 1), 100, 200, color(), color(), 1, 1);
    f.ps.render(&f.ctx);
    EXPECT_EQ(f.gl.draws.back().count, 4u);
    EXPECT_EQ(f.gl.component<p3>(f.gl.draws.back().vertices, VC::VC_POS3F).size(), 4u);
}

TEST(particleSystem, billboardsMoveWithTimeFaceTheCameraAndFade)
{
    particleSystem ps{static_cast<renderer*>(nullptr)};
    const color c(200, 100, 50, 255);
    ps.createParticleSystem(1, p3(1, 2, 3), p3(1, 2, 3), 1000, 1000, c, c, 4, 4);
    // A life time of 0 cannot serve as the length of a loop, so this particle needs its own path.
    ps.createParticleSystem(1, p3(1, 1, 1), p3(1, 1, 1), 0, 0, c, c, 4, 4);
    std::vector<p3> pos;
    std::vector<color> col;
    // 2500 ms into a 1000 ms loop: 500 ms along, half faded.
    ps.billboardPositions(2500, p3(0, 0, 1), p3(0, 1, 0), pos, col);
    ASSERT_EQ(pos.size(), 8u);
    // Floats near 500 are about 0.00003 apart, so this literal is exactly 500.
    const float t = 500.000001f;
    const p3 centre = p3(1, 2, 3) * t;
    // Offsets are half the size of 4. The camera's right vector is +z here and its up vector +y,
    // so du moves the corners along z, dv along y, and x stays at the centre.
    const float du[4] = {-2, -2, 2, 2}, dv[4] = {2, -2, 2, -2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(pos[k].x, centre.x);
        EXPECT_FLOAT_EQ(pos[k].y, centre.y + dv[k]);
        EXPECT_FLOAT_EQ(pos[k].z, centre.z + du[k]);
        // Halfway through its life the alpha is 255 * 0.5 = 127.5, cut to 127; the other channels
        // do not fade.
        EXPECT_EQ(col[k], color(200, 100, 50, 127));
    }
    // A particle of life time 0 is not drawn: a point, transparent.
    for (int k = 4; k < 8; ++k) {
        expectEqual(pos[k], pos[4]);
        EXPECT_EQ(col[k].a, 0);
    }
}

TEST(particleSystem, renderWritesTheQuadsAtTheUpdatedTimeAndKeepsTheAttributeSets)
{
    fixture f;
    const color c(9, 8, 7, 6);
    f.ps.createParticleSystem(1, p3(0.01f, 0, 0), p3(0.01f, 0, 0), 1000, 1000, c, c, 2, 2);
    VYR::SYSTEM::updateContext time;
    time.totalTime = 300u;
    // update stores the time and render uses it, so the update has to come first for the quads to
    // stand at 300 ms.
    f.ps.update(&f.ctx, &time);
    EXPECT_EQ(f.ps.getTotalTime(), 300u);
    f.ps.render(&f.ctx);
    ASSERT_EQ(f.gl.draws.size(), 1u);
    const auto* vb = f.gl.draws[0].vertices;
    const auto pos = f.gl.component<p3>(vb, VC::VC_POS3F);
    ASSERT_EQ(pos.size(), 4u);
    // Default camera: right +x, up +y.
    EXPECT_NEAR(pos[0].x, 3.0f - 1.0f, 1e-5f);
    // The centre lies at 0.01 * 300 = 3 on x, and half the size of 2 is 1: corner 0 is up and left
    // of it, corner 3 down and right.
    EXPECT_NEAR(pos[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(pos[3].x, 3.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(pos[3].y, -1.0f, 1e-5f);
    // The alpha is 255 * (1 - 300 / 1000) = 178.5, cut to 178. It is set from the age alone; the 6
    // given at creation does not enter.
    EXPECT_EQ(f.gl.component<color>(vb, VC::VC_COL4B)[2], color(9, 8, 7, 178));
    // Rendering rewrites only positions and colours, so both texture coordinate sets must still
    // hold the values from caching.
    const auto tc0 = f.gl.component<p4>(vb, VC::VC_TC04F);
    expectEqual(tc0[2], p4(1, 1, 2, 2));
    expectEqual(f.gl.component<p4>(vb, VC::VC_TC14F)[1], p4(0.01f, 0, 0, 1000));

    // A failed lock draws nothing rather than stale corners.
    f.gl.failLock = true;
    // The count stays at 1: when the buffer cannot be locked, this render skips its draw call.
    f.ps.render(&f.ctx);
    EXPECT_EQ(f.gl.draws.size(), 1u);
}

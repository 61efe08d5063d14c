// A set of particles with random velocities, life times, colours and sizes,
// drawn as one camera-facing quad per particle. The particles never change
// after creation: a particle of velocity v and life time L sits at v * t,
// t = (total time mod L), and fades from its colour to transparent over its
// life. Created by id through the window's particle-system storage and drawn
// through the particle-system instance node.
//
// The GPU copy keeps the billboard layout: per corner a zero position, the
// corner's (u, v, index, size) as four-float texture coordinates 0, the
// particle's (velocity, life time) as texture coordinates 1, and its colour.
// Without a vertex-program interface, render places the corners on the CPU
// each frame (billboardPositions) and rewrites the position and colour
// components of the cached buffer.
//
// Times are in the units of the update context's total time (milliseconds);
// velocities in world units per time unit.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/resourceBase.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

namespace VYR::SYSTEM {
class winBase;
class updateContext;
} // namespace VYR::SYSTEM
namespace VYR::RENDERING {
class renderingContext;
}

namespace VYR::EFFECT {

class particleSystem : public CORE::resourceBase {
public:
    using point3f = MATH::point3<float>;
    using point4f = MATH::point4<float>;

    // 24 bytes, in this order.
    struct particle {
        CORE::color color;
        std::uint32_t lifeTime = 0;
        point3f velocity{0.0f, 0.0f, 0.0f};
        float scaleFactor = 0.0f;
    };

    // Position, colour, and four-float texture coordinate sets 0 and 1.
    static constexpr int vertexComponents = 0x18010800;
    // A source of integers from 0 upward; each random value r in [0, 1) is
    // (draw mod 32767) / 32767.
    using randomSource = std::function<std::uint32_t()>;

    // The renderer of the window's rendering context (none without one).
    explicit particleSystem(SYSTEM::winBase* window);
    // For a renderer without a window.
    explicit particleSystem(RENDERING::renderer* render);
    // The GPU objects are not queued here: discard does that.
    ~particleSystem() override;
    particleSystem(const particleSystem&) = delete;
    particleSystem& operator=(const particleSystem&) = delete;

    // --- creation --------------------------------------------------------------
    // Appends count particles, each drawn in this order: velocity (three
    // draws, per component min + r (max - min)), life time (one draw,
    // min + floor(r (max - min))), colour (one draw, r maxColor + (1 - r)
    // minColor per channel, truncated; equal ends give that colour), size (one draw discarded, then min + r (max -
    // min)). Bounds given the wrong way round are swapped. The sweep box
    // becomes the box of minVelocity * minLifeTime and maxVelocity *
    // maxLifeTime (grown by the previous one when particles remain). An
    // existing GPU copy is dropped, so the next render caches every particle.
    bool createParticleSystem(unsigned count, const point3f& minVelocity, const point3f& maxVelocity,
        unsigned minLifeTime, unsigned maxLifeTime, const CORE::color& minColor, const CORE::color& maxColor,
        float minScaleFactor, float maxScaleFactor);
    // Replaces the random source; an empty one restores the default, a
    // generator seeded with the time in seconds at each creation.
    void setRandomSource(randomSource source) { random = std::move(source); }

    // --- queries ----------------------------------------------------------------
    unsigned pn() const { return unsigned(particles.size()); }
    const std::vector<particle>& getParticles() const { return particles; }
    const point3f& getMinVelocity() const { return minVelocity; }
    const point3f& getMaxVelocity() const { return maxVelocity; }
    unsigned getMinLifeTime() const { return minLifeTime; }
    unsigned getMaxLifeTime() const { return maxLifeTime; }
    float getMinScaleFactor() const { return minScaleFactor; }
    float getMaxScaleFactor() const { return maxScaleFactor; }
    const MATH::axisAlignedBox3<float>& bBox() const { return box; }
    // The time the last update recorded.
    unsigned getTotalTime() const { return totalTime; }

    // --- resource -----------------------------------------------------------------
    // Builds the four attribute arrays and the strip indices and has the
    // renderer cache them; false without particles or renderer, or when a
    // step fails.
    bool cache() override;
    bool isCached() const override;
    // Queues the declaration, vertex buffer and index buffer for release.
    bool discard() override;
    // No particles, empty box, then discard.
    bool clear() override;

    // --- frame ----------------------------------------------------------------------
    // Records the update context's total time.
    virtual void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx);
    // Caches when needed, places the quads facing the current camera at the
    // recorded time and draws them as one triangle strip.
    virtual void render(RENDERING::renderingContext* ctx);

    // --- geometry, also used by the drawing -------------------------------------------
    // Strip indices: 4i .. 4i + 3 per particle, joined by 4i + 3, 4(i + 1).
    unsigned getIndexNumber() const { return particles.empty() ? 0u : 6u * pn() - 2u; }
    void buildIndex(std::vector<std::uint32_t>& out) const;
    void buildVB(std::vector<point3f>& positions, std::vector<point4f>& texCoords0, std::vector<point4f>& texCoords1,
        std::vector<CORE::color>& colors) const;
    // Corner positions and colours at time t: corner k of particle i is at
    // velocity * tp + (right (u_k - 0.5) + up (v_k - 0.5)) * size, tp = (t
    // mod L) + 1e-6, with alpha 255 (L - tp) / L. A particle of life time 0
    // collapses to a point and is transparent.
    void billboardPositions(unsigned t, const point3f& right, const point3f& up, std::vector<point3f>& positions,
        std::vector<CORE::color>& colors) const;

private:
    float draw();
    void computeParticleVelocity(particle& p);
    void computeParticleLifeTime(particle& p);
    void computeParticleColor(particle& p);
    void computeParticleScaleFactor(particle& p);
    // Rewrites one cached component from data; false when the lock fails.
    bool writeComponent(RENDERING::vertexDeclaration::VERTEX_COMPONENTS c, const void* data, std::size_t bytes);

    std::vector<particle> particles;
    MATH::axisAlignedBox3<float> box;
    point3f minVelocity{0.0f, 0.0f, 0.0f};
    point3f maxVelocity{0.0f, 0.0f, 0.0f};
    CORE::color minColor;
    CORE::color maxColor;
    float minScaleFactor = 0.0f;
    float maxScaleFactor = 0.0f;
    std::uint32_t minLifeTime = 0;
    std::uint32_t maxLifeTime = 0;
    RENDERING::vertexDeclaration declaration;
    RENDERING::vertexBuffer vertexBuffer;
    RENDERING::indexBuffer indexBuffer;
    SYSTEM::winBase* window = nullptr;

    randomSource random;
    // The default source, reseeded at each creation.
    std::mt19937 generator;
    unsigned totalTime = 0;
    // Particles held by the GPU copy; 0 without one.
    unsigned cachedCount = 0;
    std::vector<point3f> scratchPositions;
    std::vector<CORE::color> scratchColors;
};

static_assert(sizeof(particleSystem::particle) == 24, "a particle is 24 bytes");

} // namespace VYR::EFFECT

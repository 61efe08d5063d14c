/*
 * Fills a list of particles from random draws and turns it into one triangle strip whose corners
 * are placed on the CPU at each render. Creation draws the attributes and drops a GPU copy that no
 * longer fits, update records the time, and render caches if needed, then rewrites positions and
 * colours before drawing. cachedCount ties these together: it is nonzero only after a cache that
 * succeeded in full, and render caches again whenever it differs from the particle count. Without
 * a renderer, creation and the geometry builders still work, while cache, discard and render do
 * nothing on the GPU.
 */
#include "engine/scene/effects/particleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/storages/particleSystemStorage.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winBase.h"

namespace VYR::EFFECT {

namespace {

using VC = RENDERING::vertexDeclaration;

// Corner k: texture coordinates (u, v) and its index.
constexpr float cornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// The corners zigzag (0,1), (0,0), (1,1), (1,0), so strip triangles 0 1 2 and 1 2 3 together cover
// the quad.
constexpr float cornerV[4] = {1.0f, 0.0f, 1.0f, 0.0f};

RENDERING::renderer* rendererOf(SYSTEM::winBase* window)
{
    return window && window->getRenderingContext() ? window->getRenderingContext()->getRenderer() : nullptr;
}

// Every rendering context of a program that uses particle systems holds a
// storage of them.
const bool storedByContexts = [] {
    // Assigned while static objects are initialised; the bool exists only to make this lambda run.
    RENDERING::renderingContext::particleSystemStorageMaker
        = {[](RENDERING::renderer* r) { return std::make_shared<CORE::particleSystemStorage>(r); },
            [](CORE::particleSystemStorage& storage) { storage.clear(); }};
    return true;
}();

} // namespace

// The renderer is looked up first because the base class needs it at construction; a null window
// gives a null renderer.
particleSystem::particleSystem(SYSTEM::winBase* w) : particleSystem(rendererOf(w)) { window = w; }

particleSystem::particleSystem(RENDERING::renderer* r)
    : CORE::resourceBase(r)
    , declaration(vertexComponents)
    , vertexBuffer(vertexComponents)
{
}

particleSystem::~particleSystem() = default;

float particleSystem::draw()
{
    // The remainder is at most 32766, so the result stays below 1; a source value of 32767 gives 0
    // again.
    const std::uint32_t v = random ? random() : std::uint32_t(generator());
    return float(v % 32767u) / 32767.0f;
}

void particleSystem::computeParticleVelocity(particle& p)
{
    p.velocity.x = minVelocity.x + draw() * (maxVelocity.x - minVelocity.x);
    p.velocity.y = minVelocity.y + draw() * (maxVelocity.y - minVelocity.y);
    p.velocity.z = minVelocity.z + draw() * (maxVelocity.z - minVelocity.z);
}

void particleSystem::computeParticleLifeTime(particle& p)
{
    // The subtraction is unsigned and relies on minLifeTime <= maxLifeTime. With 1000 and 2000, a
    // draw of 0.5 gives 1500; the upper bound itself comes out only when both are equal.
    const double span = double(maxLifeTime - minLifeTime);
    p.lifeTime = minLifeTime + std::uint32_t(double(draw()) * span);
}

void particleSystem::computeParticleColor(particle& p)
{
    // Drawn even when the colours are equal, so the later draws of a seeded source do not shift.
    const float r = draw();
    // Equal ends keep their colour: the blend in floats can truncate 30 to 29.
    if (minColor == maxColor)
        p.color = minColor;
    else
        CORE::color::lerp(minColor, maxColor, r, p.color);
}

void particleSystem::computeParticleScaleFactor(particle& p)
{
    draw(); // kept so each particle takes seven draws
    p.scaleFactor = minScaleFactor + draw() * (maxScaleFactor - minScaleFactor);
}

bool particleSystem::createParticleSystem(unsigned count, const point3f& minV, const point3f& maxV, unsigned minLife,
    unsigned maxLife, const CORE::color& minC, const CORE::color& maxC, float minScale, float maxScale)
{
    // Velocity and size bounds need no ordering: the draw moves from one end towards the other,
    // whichever is larger.
    minVelocity = minV;
    maxVelocity = maxV;
    minColor = minC;
    maxColor = maxC;
    minScaleFactor = minScale;
    maxScaleFactor = maxScale;
    // Bounds the wrong way round would make the unsigned span wrap.
    minLifeTime = std::min(minLife, maxLife);
    maxLifeTime = std::max(minLife, maxLife);

    // A GPU copy of the earlier particles would be drawn with the new count.
    if (cachedCount != 0)
        discard();

    // Must be read before the loop, which makes the list non-empty and would hide whether earlier
    // particles exist.
    const bool grow = !particles.empty();
    particles.reserve(particles.size() + count);
    if (!random)
        generator.seed(std::uint32_t(std::time(nullptr)));
    for (unsigned i = 0; i < count; ++i) {
        particle p;
        computeParticleVelocity(p);
        computeParticleLifeTime(p);
        computeParticleColor(p);
        computeParticleScaleFactor(p);
        particles.push_back(p);
    }

    // Built apart from box, whose earlier extents are still to be merged in when particles
    // remained.
    MATH::axisAlignedBox3<float> sweep;
    sweep.add(minVelocity * float(minLifeTime));
    sweep.add(maxVelocity * float(maxLifeTime));
    if (grow)
        sweep.add(box);
    box = sweep;
    return true;
}

void particleSystem::buildIndex(std::vector<std::uint32_t>& out) const
{
    out.clear();
    out.reserve(getIndexNumber());
    const std::uint32_t n = pn();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Repeating 4i + 3 and 4(i + 1) makes only zero-area triangles between quads. Two
        // particles give 0 1 2 3 3 4 4 5 6 7, ten indices; each quad starts at an even place in
        // the strip, so all keep the same winding.
        const std::uint32_t b = 4 * i;
        out.insert(out.end(), {b, b + 1, b + 2, b + 3});
        if (i + 1 < n)
            out.insert(out.end(), {b + 3, b + 4});
    }
}

void particleSystem::buildVB(std::vector<point3f>& positions, std::vector<point4f>& texCoords0,
    std::vector<point4f>& texCoords1, std::vector<CORE::color>& colors) const
{
    const std::size_t n = 4 * particles.size();
    // Zero positions only reserve the component; render overwrites them before drawing.
    positions.assign(n, point3f(0.0f, 0.0f, 0.0f));
    texCoords0.resize(n);
    texCoords1.resize(n);
    colors.resize(n);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const particle& p = particles[i];
        for (int k = 0; k < 4; ++k) {
            texCoords0[4 * i + k] = point4f(cornerU[k], cornerV[k], float(k), p.scaleFactor);
            texCoords1[4 * i + k] = point4f(p.velocity.x, p.velocity.y, p.velocity.z, float(p.lifeTime));
            colors[4 * i + k] = p.color;
        }
    }
}

void particleSystem::billboardPositions(unsigned t, const point3f& right, const point3f& up,
    std::vector<point3f>& positions, std::vector<CORE::color>& colors) const
{
    positions.resize(4 * particles.size());
    colors.resize(4 * particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const particle& p = particles[i];
        CORE::color c = p.color;
        // Handled apart because t % 0 and the division by L below are undefined for a zero life
        // time.
        if (p.lifeTime == 0) {
            c.a = 0;
            for (int k = 0; k < 4; ++k) {
                positions[4 * i + k] = point3f(0.0f, 0.0f, 0.0f);
                colors[4 * i + k] = c;
            }
            continue;
        }
        const float L = float(p.lifeTime);
        // The remainder restarts the particle at the origin after each life. For t = 2500 and L =
        // 1000, tp is about 500 and alpha 127.5, stored as 127.
        const float tp = float(t % p.lifeTime) + 0.000001f;
        const point3f centre = p.velocity * tp;
        const float alpha = 255.0f * (L - tp) / L;
        // Alpha depends on age alone and replaces the particle's own; the limits keep the cast
        // within a byte.
        c.a = alpha <= 0.0f ? 0 : alpha >= 255.0f ? 255 : (unsigned char)alpha;
        for (int k = 0; k < 4; ++k) {
            // Offsets run from -0.5 to 0.5, so with unit axes scaleFactor is the full edge length:
            // size 2 puts corner 0 at one unit against right and one along up.
            positions[4 * i + k] = centre + (right * (cornerU[k] - 0.5f) + up * (cornerV[k] - 0.5f)) * p.scaleFactor;
            colors[4 * i + k] = c;
        }
    }
}

bool particleSystem::cache()
{
    if (!getRender() || particles.empty())
        return false;
    std::vector<point3f> positions;
    std::vector<point4f> tc0, tc1;
    std::vector<CORE::color> colors;
    std::vector<std::uint32_t> indices;
    buildVB(positions, tc0, tc1, colors);
    buildIndex(indices);
    const unsigned n = unsigned(positions.size());
    const bool ok = getRender()->cacheVertexDeclaration(&declaration)
        && getRender()->cacheVertexBufferElement(&vertexBuffer, VC::VC_POS3F, positions.data(), n)
        && getRender()->cacheVertexBufferElement(&vertexBuffer, VC::VC_TC04F, tc0.data(), n)
        && getRender()->cacheVertexBufferElement(&vertexBuffer, VC::VC_TC14F, tc1.data(), n)
        && getRender()->cacheVertexBufferElement(&vertexBuffer, VC::VC_COL4B, colors.data(), n)
        && getRender()->cacheIndexBuffer(&indexBuffer, indices.data(), unsigned(indices.size()));
    // The chain stops at the first failing step; a count of 0 then makes the next render try
    // again.
    cachedCount = ok ? pn() : 0;
    return ok;
}

bool particleSystem::isCached() const { return getRender() && getRender()->isCachedVertexBuffer(&vertexBuffer); }

bool particleSystem::discard()
{
    // Reset before the renderer test, so the copy counts as stale even when nothing can be queued.
    cachedCount = 0;
    if (!getRender())
        return false;
    getRender()->addVertexDeclarationToDiscardList(&declaration);
    getRender()->addVertexBufferToDiscardList(&vertexBuffer);
    getRender()->addIndexBufferToDiscardList(&indexBuffer);
    return true;
}

bool particleSystem::clear()
{
    particles.clear();
    box.setNull();
    // The result is that of discard: false without a renderer, although the particles are gone.
    return discard();
}

void particleSystem::update(RENDERING::renderingContext*, SYSTEM::updateContext* uctx)
{
    if (uctx)
        totalTime = uctx->totalTime;
}

bool particleSystem::writeComponent(VC::VERTEX_COMPONENTS c, const void* data, std::size_t bytes)
{
    void* target = nullptr;
    // A lock that fails yet yields a pointer is still unlocked before giving up.
    if (!getRender()->lockVertexBufferElement(&vertexBuffer, c, target) || !target) {
        if (target)
            getRender()->unlockVertexBufferElement(&vertexBuffer, c);
        return false;
    }
    // The caller must keep bytes within the cached component; render does, since its arrays and
    // the buffer hold the same number of corners.
    std::memcpy(target, data, bytes);
    return getRender()->unlockVertexBufferElement(&vertexBuffer, c);
}

void particleSystem::render(RENDERING::renderingContext* ctx)
{
    if (!getRender() || particles.empty())
        return;
    if ((!isCached() || cachedCount != pn()) && !cache())
        return;

    // The camera's right and up axes in the particles' model space: the
    // first two columns of world * view.
    point3f right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    if (ctx && ctx->getCameraStack() && ctx->getTransformStack()) {
        MATH::matrix4<float> projection, view, world;
        ctx->getCameraStack()->getCurrentCameraState(projection, view);
        ctx->getTransformStack()->getCurrentTransformState(world);
        const MATH::matrix4<float> mv = world * view;
        // Normalising removes any scale in world or view, so the quads keep their size in model
        // space. If either axis has no length, both defaults stay.
        point3f r(mv.m[0], mv.m[4], mv.m[8]), u(mv.m[1], mv.m[5], mv.m[9]);
        if (r.normalize().squaredLength() > 0.0f && u.normalize().squaredLength() > 0.0f)
            right = r, up = u;
    }
    billboardPositions(totalTime, right, up, scratchPositions, scratchColors);
    if (!writeComponent(VC::VC_POS3F, scratchPositions.data(), scratchPositions.size() * sizeof(point3f))
        || !writeComponent(VC::VC_COL4B, scratchColors.data(), scratchColors.size() * sizeof(CORE::color)))
        return;
    // cachedCount is nonzero here, so the unsigned subtraction cannot wrap, and the result equals
    // the number of indices cached.
    getRender()->renderIndexedGeometry(
        &declaration, &vertexBuffer, &indexBuffer, RENDERING::renderer::DRAW_TRIANGLE_STRIP, 6 * cachedCount - 2);
}

} // namespace VYR::EFFECT

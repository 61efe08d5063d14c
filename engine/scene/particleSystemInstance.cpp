/*
 * Gives a scene node its own colour and velocity for a shared particle system, and a bounding box
 * that is computed only when asked for. A change of velocity only marks the box dirty; bBox does
 * the work on its next call, and also compares the bound system with the one it last used.
 */
#include "engine/scene/particleSystemInstance.h"

#include "engine/rendering/renderer.h"
#include "engine/scene/effects/particleSystem.h"
#include "engine/system/delegate.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"

namespace VYR::RENDERING::INSTANCING {

particleSystemInstance::particleSystemInstance(CORE::particleSystemStorage* storage)
    : particleSystemResourceInstance(storage)
{
    registerHandlers();
    particleColor = CORE::color(255, 255, 255, 255);
    particleVelocity = point3f(0, 0, 0);
}

// The delegates are not copied, because the other instance's are bound to that object; the copy
// registers its own once its fields are set.
particleSystemInstance::particleSystemInstance(const particleSystemInstance& other)
    : SG::node(other)
    , particleSystemResourceInstance(other)
    , particleColor(other.particleColor)
    , particleVelocity(other.particleVelocity)
    , box(other.box)
    , boxDirty(other.boxDirty)
    , boxSource(other.boxSource)
    , shotTime(other.shotTime)
{
    registerHandlers();
}

particleSystemInstance& particleSystemInstance::operator=(const particleSystemInstance& other)
{
    if (this != &other) {
        node::operator=(other);
        particleSystemResourceInstance::operator=(other);
        // The velocity goes before the box and its flag: its change handler may mark the box
        // dirty, and the flag copied afterwards must describe the copied box.
        particleColor = other.particleColor.cV();
        particleVelocity = other.particleVelocity.cV();
        box = other.box;
        boxDirty = other.boxDirty;
        boxSource = other.boxSource;
        shotTime = other.shotTime;
    }
    return *this;
}

particleSystemInstance::~particleSystemInstance() = default;

// Runs once per constructor. The vector holds a share of each delegate for the life of the
// instance.
void particleSystemInstance::registerHandlers()
{
    handlers.emplace_back(SYSTEM::delegate::fromMethod<&particleSystemInstance::particleColorOnChange>(this));
    particleColor.registerEventOnChangeValue(handlers.back());
    handlers.emplace_back(SYSTEM::delegate::fromMethod<&particleSystemInstance::particleVelocityOnChange>(this));
    particleVelocity.registerEventOnChangeValue(handlers.back());
}

// Colour has no part in the box, so nothing needs recomputing.
void particleSystemInstance::particleColorOnChange() { }

void particleSystemInstance::particleVelocityOnChange() { boxDirty.setFlag(BOX_DIRTY); }

void particleSystemInstance::update(renderingContext* context, SYSTEM::updateContext* updates)
{
    node::update(context, updates);
}

void particleSystemInstance::render(renderingContext* context) { node::render(context); }

void particleSystemInstance::shot()
{
    const CORE::particleSystemStorage* storage = getResourceStorage();
    const renderer* r = storage ? storage->getRender() : nullptr;
    const SYSTEM::winMain* window = r ? r->getWindow() : nullptr;
    const SYSTEM::updateContext* timing = window ? window->getUpdateContext() : nullptr;
    // If any link of the chain is null, the earlier shot time stays.
    if (timing)
        shotTime = timing->totalTime;
}

const MATH::axisAlignedBox3<float>& particleSystemInstance::bBox() const
{
    const EFFECT::particleSystem* bound = getParticleSystem();
    // Binding changes set no flag here, so they are found by comparing pointers on each call.
    if (bound != boxSource)
        boxDirty.setFlag(BOX_DIRTY);
    if (boxDirty.isNotFlagSet(BOX_DIRTY))
        return box;
    box.setNull();
    boxSource = bound;
    if (!bound)
        return box; // stays dirty until a system is bound
    const point3f v = particleVelocity.cV();
    // With velocity (1,0,0), minimum velocity (0,1,0) and minimum life time 2, the first point is
    // (2,2,0); with maximum velocity (1,3,0) and maximum life time 4, the second is (8,12,0). The
    // box spans the two.
    box.add((v + bound->getMinVelocity()) * static_cast<float>(bound->getMinLifeTime()));
    box.add((v + bound->getMaxVelocity()) * static_cast<float>(bound->getMaxLifeTime()));
    boxDirty.clearFlag(BOX_DIRTY);
    return box;
}

} // namespace VYR::RENDERING::INSTANCING

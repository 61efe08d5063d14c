// A window's particle systems by id. A template on the particle-system class,
// so that tests can store a fake: SYSTEM(winBase* window) and
// createParticleSystem(count, minVelocity, maxVelocity, minLife, maxLife,
// minColour, maxColour, minScale, maxScale) -> bool. The window's storage is
// particleSystemStorage, of the scene's particle systems.
#pragma once

#include "engine/core/color.h"
#include "engine/core/resourceStorage.h"
#include "engine/core/sharedResource.h"
#include "engine/math/point3.h"
#include "engine/rendering/renderer.h"
#include "engine/system/sharedPointer.h"

#include <string>

namespace VYR::EFFECT {
class particleSystem;
}

namespace VYR::CORE {

template <class SYSTEM>
class particleSystemStorageOf
    : public resourceStorage<VYR::SYSTEM::sharedPointer<sharedResourceServer<VYR::SYSTEM::sharedPointer<SYSTEM>>>> {
public:
    using systemServer = sharedResourceServer<VYR::SYSTEM::sharedPointer<SYSTEM>>;
    using base = resourceStorage<VYR::SYSTEM::sharedPointer<systemServer>>;
    using point3f = VYR::MATH::point3<float>;

    explicit particleSystemStorageOf(VYR::RENDERING::renderer* render) : base(render) { }

    // False, nothing registered, for an empty or taken id or a system that
    // cannot be made.
    bool addParticleSystem(const std::string& id, unsigned count, const point3f& minVelocity,
        const point3f& maxVelocity, unsigned minLife, unsigned maxLife, const color& minColour, const color& maxColour,
        float minScale, float maxScale)
    {
        if (id.empty() || this->isValid(id))
            return false;
        VYR::SYSTEM::sharedPointer<SYSTEM> made(new SYSTEM(this->render ? this->render->getWindow() : nullptr));
        if (!made->createParticleSystem(
                count, minVelocity, maxVelocity, minLife, maxLife, minColour, maxColour, minScale, maxScale))
            return false;
        return this->addEntry(id, VYR::SYSTEM::sharedPointer<systemServer>(new systemServer(made)));
    }
};

using particleSystemStorage = particleSystemStorageOf<VYR::EFFECT::particleSystem>;

} // namespace VYR::CORE

// A node that places a particle system of the window's particle-system
// storage in the scene graph, with this instance's particle colour and the
// velocity it adds to the system's particles. Many nodes may show the same
// shared system. The node draws nothing itself: rendering it renders its
// children.
//
// bBox is the box the particles sweep: the points (particleVelocity + the
// system's minimum velocity) x minimum life time and (particleVelocity +
// maximum velocity) x maximum life time. It is recomputed when
// particleVelocity or the bound system changed (by connect, disconnect, or
// the entry's erase); an unbound instance gives the null box.
#pragma once

#include "engine/core/colorField.h"
#include "engine/storages/particleSystemStorage.h"
#include "engine/core/resourceInstance.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/math/mathFields.h"
#include "engine/math/point3.h"
#include "engine/scenegraph/node.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"
#include "engine/system/sharedPointer.h"

#include <vector>

namespace VYR::RENDERING::INSTANCING {

using particleSystemResourceInstance = CORE::resourceInstance<CORE::particleSystemStorage,
    CORE::sharedResourceClient<SYSTEM::sharedPointer<EFFECT::particleSystem>>,
    SYSTEM::sharedPointer<EFFECT::particleSystem>>;

class particleSystemInstance : public SG::node, public particleSystemResourceInstance {
public:
    using point3f = MATH::point3<float>;

    // storage: the one whose ids it binds (borrowed, may be null).
    explicit particleSystemInstance(CORE::particleSystemStorage* storage);
    // The copy has every value, the box and the id, and is not connected
    // until it connects itself (as every resource instance).
    particleSystemInstance(const particleSystemInstance& other);
    particleSystemInstance& operator=(const particleSystemInstance& other);
    ~particleSystemInstance() override;

    void update(renderingContext* context, SYSTEM::updateContext* updates) override;
    // Renders the children only.
    void render(renderingContext* context) override;

    // Records the total time (ms) of the window the storage's renderer draws
    // into; nothing without a storage, renderer, window or update context.
    void shot();
    unsigned getShotTime() const { return shotTime; }

    // The particles' sweep box (see above).
    const MATH::axisAlignedBox3<float>& bBox() const;

    // The bound system, null when unbound.
    EFFECT::particleSystem* getParticleSystem() const { return getSharedResource().get(); }

    SYSTEM::field<CORE::color> particleColor;
    SYSTEM::field<point3f> particleVelocity;

private:
    static constexpr int BOX_DIRTY = 1;

    void registerHandlers();
    void particleColorOnChange();
    void particleVelocityOnChange();

    mutable MATH::axisAlignedBox3<float> box;
    mutable SYSTEM::flags<int> boxDirty;
    // The system the box was computed from; another one makes it dirty.
    mutable const EFFECT::particleSystem* boxSource = nullptr;
    unsigned shotTime = 0;
    std::vector<SYSTEM::sharedPointer<SYSTEM::delegate>> handlers;
};

} // namespace VYR::RENDERING::INSTANCING

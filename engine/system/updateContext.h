// The frame timing of one window, published as value fields: time since the
// window started (pauses left out), milliseconds between updates and between
// renders, and updates and frames per second. Every update in the scene
// graph receives it. While pause is true both meters stand still. It also
// carries a stack of bounding volumes for nested updates (not owned).
#pragma once

#include "engine/system/FPS.h"
#include "engine/system/field.h"

#include <deque>

namespace VYR::MATH {
template <class T> class boundingVolume;
}

namespace VYR::SYSTEM {

class updateContext {
public:
    // totalTime, updateElapsedTime 0 and pause false, each notified.
    updateContext();
    virtual ~updateContext() = default;
    updateContext(const updateContext&) = delete;
    updateContext& operator=(const updateContext&) = delete;

    // One update pass: advance the update meter, then publish ups,
    // totalTime and updateElapsedTime.
    void updateUPSTime();
    // One render pass: advance the render meter, then publish fps and
    // renderElapsedTime. The total comes from the update meter only.
    void updateFPSTime();

    void pushBoundingVolume(MATH::boundingVolume<float>* volume) { boundingVolumes.push_back(volume); }
    // Nothing on an empty stack.
    void popBoundingVolume()
    {
        if (!boundingVolumes.empty())
            boundingVolumes.pop_back();
    }
    // Null on an empty stack.
    MATH::boundingVolume<float>* topBoundingVolume() const
    {
        return boundingVolumes.empty() ? nullptr : boundingVolumes.back();
    }

    field<float> fps;              // renders per second
    field<float> ups;              // updates per second
    field<unsigned int> totalTime; // ms since the start, pauses excluded
    field<unsigned int> updateElapsedTime;
    field<unsigned int> renderElapsedTime;
    field<bool> pause;
    std::deque<MATH::boundingVolume<float>*> boundingVolumes;
    FPS renderMeter;
    FPS updateMeter;
};

} // namespace VYR::SYSTEM

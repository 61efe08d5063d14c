// The progress reporter handed to long operations. A percentage 0..100
// (clamped) is mapped into the value range (default 0..100) and stored in
// value, then the change delegate runs and, when a receiving window is set,
// the new value is sent to it as an 8-byte copy-data body (float32 value,
// then uint32 id, little-endian): a WM_COPYDATA that the window's procedure
// handles on the main thread before the report returns (from a worker, the
// worker waits for it). In a synchronised access mode every change runs
// under the callback's own mutex, waited for at most 5000 ms; a worker that
// reports to a window holds it while the main thread handles the message.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/field.h"
#include "engine/system/mutex.h"
#include "engine/system/sharedPointer.h"

#include <array>
#include <cstdint>

namespace VYR::SYSTEM {

// What a progress bar offers the loop mode (the GUI's progress bar
// implements it): a running display for work of no fixed length.
class progressLoopTarget {
public:
    virtual ~progressLoopTarget() = default;
    virtual void startLoopValue(unsigned long period) = 0;
    virtual void stopLoopValue(float value) = 0;
};

class callBack {
public:
    enum CALLBACK_ACCESS_MODE : int {
        CALLBACK_ACCESS_DIRECT = 0,
        CALLBACK_ACCESS_SYNCHRONIZED = 1,
    };

    // Size of the copy-data body.
    static constexpr uint32_t messageDataSize = 8;

    // Value 0, range 0..100, direct access; the fields are written and
    // notified in the order value, minimum, maximum.
    callBack();
    callBack(CALLBACK_ACCESS_MODE mode, float value, float minimum, float maximum);
    virtual ~callBack() = default;
    callBack(const callBack&) = delete;
    callBack& operator=(const callBack&) = delete;

    // Store the share of the range for a clamped percentage; only a
    // synchronised call can fail (mutex not acquired in time: false, nothing
    // changed).
    virtual bool setValue(float percentage);
    // Add the share of the range for a clamped percentage, clamped to the
    // range.
    virtual bool incrementOf(float percentage);
    // Forwarded to the loop target when one is set.
    virtual void startLoopValue(unsigned long period);
    virtual void stopLoopValue(float value);

    void setAccessMode(CALLBACK_ACCESS_MODE mode) { accessMode = mode; }
    CALLBACK_ACCESS_MODE getAccessMode() const { return accessMode; }
    void setLoopTarget(progressLoopTarget* target) { loopTarget = target; }
    void setOnChange(const sharedPointer<delegate>& d) { onChange = d; }
    void setInterprocessCommunicationsHandle(std::uintptr_t window) { interprocessCommunicationsHandle = window; }
    void setInterprocessCommunicationsId(uint32_t id) { interprocessCommunicationsId = id; }
    // The time-out of the synchronised forms (5000 ms; tests shorten it).
    void setSyncTimeout(long ms) { syncTimeout = ms; }
    mutex& getSyncMutex() { return syncMutex; }
    const std::array<unsigned char, messageDataSize>& getMessageData() const { return messageData; }

    field<float> value;
    field<float> valueMin;
    field<float> valueMax;

protected:
    sharedPointer<delegate> onChange;
    progressLoopTarget* loopTarget = nullptr;
    CALLBACK_ACCESS_MODE accessMode = CALLBACK_ACCESS_DIRECT;
    mutex syncMutex{true};
    std::array<unsigned char, messageDataSize> messageData{};
    std::uintptr_t interprocessCommunicationsHandle = 0;
    uint32_t interprocessCommunicationsId = 0;

private:
    virtual bool syncIncrementOf(float percentage, long timeout);
    virtual bool syncSetValue(float percentage, long timeout);
    virtual void sendInterprocessMessage();

    void store(float v);
    void applySet(float percentage);
    void applyIncrement(float percentage);

    long syncTimeout = 5000;
};

} // namespace VYR::SYSTEM

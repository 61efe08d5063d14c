/*
 * Turns progress percentages into values within a range and reports each change. setValue and
 * incrementOf apply the change directly or, in any other access mode, through the sync forms,
 * which hold the mutex around it. Both paths end in store, which writes the value, runs the change
 * delegate and then sends the window message. The loop calls bypass all this and go to the loop
 * target.
 */
#include "engine/system/callBack.h"

#include "platform/win/messages.h"
#include "platform/win/waits.h"
#include "platform/window/window.h"

#include <cmath>
#include <cstring>

namespace VYR::SYSTEM {

namespace {

// 0..100; NaN passes through.
float clampPercentage(float p)
{
    if (p < 0.0f)
        return 0.0f;
    if (p > 100.0f)
        return 100.0f;
    return p;
}

void putLittleEndian(unsigned char* out, uint32_t v)
{
    // 0x01020304 is written as 04 03 02 01, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

callBack::callBack() : callBack(CALLBACK_ACCESS_DIRECT, 0.0f, 0.0f, 100.0f) { }

callBack::callBack(CALLBACK_ACCESS_MODE mode, float v, float minimum, float maximum) : accessMode(mode)
{
    value = v;
    valueMin = minimum;
    valueMax = maximum;
}

void callBack::store(float v)
{
    value = v; // notifies
    if (onChange)
        onChange->invoke();
    sendInterprocessMessage();
}

void callBack::applySet(float percentage)
{
    const float p = clampPercentage(percentage);
    const float lo = valueMin.cV();
    const float hi = valueMax.cV();
    // In a range of 20 to 60, 25 percent stores 20 + 40 * 25 / 100 = 30.
    store(lo + (hi - lo) * p / 100.0f);
}

void callBack::applyIncrement(float percentage)
{
    // The step is the percentage's share of the range, so an increment of 0
    // adds nothing whatever the minimum.
    const float p = clampPercentage(percentage);
    const float lo = valueMin.cV();
    const float hi = valueMax.cV();
    float next = value.cV() + (hi - lo) * p / 100.0f;
    // With a range of 20 to 60 and a value of 55, 25 percent gives 65, which is stored as 60.
    if (next < lo)
        next = lo;
    if (next > hi)
        next = hi;
    store(next);
}

bool callBack::setValue(float percentage)
{
    if (accessMode != CALLBACK_ACCESS_DIRECT)
        return syncSetValue(percentage, syncTimeout);
    applySet(percentage);
    return true;
}

bool callBack::incrementOf(float percentage)
{
    if (accessMode != CALLBACK_ACCESS_DIRECT)
        return syncIncrementOf(percentage, syncTimeout);
    applyIncrement(percentage);
    return true;
}

bool callBack::syncSetValue(float percentage, long timeout)
{
    // A negative timeout becomes 0xFFFFFFFF, the Windows value for waiting without limit.
    if (!plat::win::acquired(syncMutex.wait(timeout < 0 ? 0xFFFFFFFFu : uint32_t(timeout))))
        return false;
    applySet(percentage);
    // Released only after store has finished, so the change delegate and the window's handler run
    // while the mutex is held.
    syncMutex.release();
    return true;
}

bool callBack::syncIncrementOf(float percentage, long timeout)
{
    if (!plat::win::acquired(syncMutex.wait(timeout < 0 ? 0xFFFFFFFFu : uint32_t(timeout))))
        return false;
    applyIncrement(percentage);
    syncMutex.release();
    return true;
}

void callBack::startLoopValue(unsigned long period)
{
    if (loopTarget)
        loopTarget->startLoopValue(period);
}

void callBack::stopLoopValue(float v)
{
    if (loopTarget)
        loopTarget->stopLoopValue(v);
}

void callBack::sendInterprocessMessage()
{
    if (!interprocessCommunicationsHandle)
        return;
    const float v = value.cV();
    uint32_t bits = 0;
    // Copies the float's bit pattern; a cast would convert the number instead, turning 1.5 into 1.
    std::memcpy(&bits, &v, sizeof bits);
    putLittleEndian(messageData.data(), bits);
    putLittleEndian(messageData.data() + 4, interprocessCommunicationsId);
    plat::win::COPYDATASTRUCT copy;
    copy.dwData = 0;
    copy.cbData = messageDataSize;
    copy.lpData = messageData.data();
    // Returns once the window's procedure has handled it.
    plat::window::sendMessage(
        interprocessCommunicationsHandle, plat::win::WM_COPYDATA, 0, reinterpret_cast<plat::win::LPARAM>(&copy));
}

} // namespace VYR::SYSTEM

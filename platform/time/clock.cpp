/*
 * Reads the POSIX clocks in nanoseconds and derives the counter, tick and calendar readings from
 * them. The performance counter, tickMs and localTime go through an atomic pointer that setClock
 * swaps. processClockMs reads the system clock directly, so an installed fake does not move it.
 */
#include "platform/time/clock.h"

#include <atomic>
#include <time.h>

namespace plat::time {

namespace {

int64_t readClock(clockid_t id)
{
    timespec ts{};
    ::clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const SystemClock systemClock;
std::atomic<const Clock*> current{&systemClock};

// The process start, read before main so processClockMs counts from there.
const int64_t processStartNs = readClock(CLOCK_MONOTONIC);

} // namespace

int64_t SystemClock::monotonicNs() const { return readClock(CLOCK_MONOTONIC); }

int64_t SystemClock::realtimeNs() const { return readClock(CLOCK_REALTIME); }

FakeClock::FakeClock(int64_t monotonicNs, int64_t realtimeNs) : mono_(monotonicNs), real_(realtimeNs) { }

int64_t FakeClock::monotonicNs() const { return mono_.load(); }

int64_t FakeClock::realtimeNs() const { return real_.load(); }

void FakeClock::advanceMs(int64_t ms)
{
    mono_ += ms * 1000000;
    real_ += ms * 1000000;
}

void FakeClock::setMonotonicMs(int64_t ms) { mono_.store(ms * 1000000); }

void FakeClock::setRealtimeNs(int64_t ns) { real_.store(ns); }

const Clock& clock() { return *current.load(std::memory_order_acquire); }

// The release half pairs with the acquire load in clock(), so a reader that sees the new pointer
// also sees the finished object behind it.
const Clock* setClock(const Clock* c) { return current.exchange(c ? c : &systemClock, std::memory_order_acq_rel); }

int64_t performanceCounter() { return clock().monotonicNs(); }

// Wraps after 2^32 ms, about 49.7 days: 4294967300 ms reads as 4. Unsigned subtraction of two
// readings stays right across one wrap.
uint32_t tickMs()
{
    // counter * 1000 / frequency in 64 bits, truncated to 32 bits.
    return uint32_t(uint64_t(performanceCounter() / 1000000));
}

uint32_t processClockMs() { return uint32_t(uint64_t((readClock(CLOCK_MONOTONIC) - processStartNs) / 1000000)); }

SYSTEMTIME toLocalTime(int64_t realtimeNs)
{
    int64_t sec = realtimeNs / 1000000000;
    int64_t ns = realtimeNs % 1000000000;
    // Division truncates toward zero, so times before 1970 leave a negative remainder. For -1 ns,
    // sec 0 and ns -1 become sec -1 and ns 999999999, which gives 999 ms.
    if (ns < 0) {
        ns += 1000000000;
        --sec;
    }
    const time_t t = time_t(sec);
    tm parts{};
    ::localtime_r(&t, &parts);
    SYSTEMTIME st;
    st.wYear = uint16_t(parts.tm_year + 1900);
    st.wMonth = uint16_t(parts.tm_mon + 1);
    st.wDayOfWeek = uint16_t(parts.tm_wday);
    st.wDay = uint16_t(parts.tm_mday);
    st.wHour = uint16_t(parts.tm_hour);
    st.wMinute = uint16_t(parts.tm_min);
    st.wSecond = uint16_t(parts.tm_sec);
    st.wMilliseconds = uint16_t(ns / 1000000);
    return st;
}

SYSTEMTIME localTime() { return toLocalTime(clock().realtimeNs()); }

bool isCalendarDate(int day, int month, int year)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 29 February passes for 2000 and fails for
    // 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace plat::time

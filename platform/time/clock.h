// The clocks of the layer: a monotonic clock (the performance counter, in
// nanoseconds), the real-time clock and the local calendar time. All readers
// go through one replaceable Clock so tests run on a fake one; nothing above
// the layer reads the system time directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace plat::time {

// A time source. monotonicNs never goes back; realtimeNs is nanoseconds
// since 1970-01-01 UTC.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicNs() const = 0;
    virtual int64_t realtimeNs() const = 0;
};

// The system clock: CLOCK_MONOTONIC and CLOCK_REALTIME.
class SystemClock final : public Clock {
public:
    int64_t monotonicNs() const override;
    int64_t realtimeNs() const override;
};

// A clock that moves only when told to. Safe to advance from one thread
// while others read it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t monotonicNs = 0, int64_t realtimeNs = 0);
    int64_t monotonicNs() const override;
    int64_t realtimeNs() const override;
    void advanceMs(int64_t ms);
    void setMonotonicMs(int64_t ms);
    void setRealtimeNs(int64_t ns);

private:
    std::atomic<int64_t> mono_;
    std::atomic<int64_t> real_;
};

// The clock every reader uses; the system clock unless a test installed
// another.
const Clock& clock();

// Installs c (not owned; null restores the system clock) and returns the
// previous one.
const Clock* setClock(const Clock* c);

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& c) : previous_(setClock(&c)) { }
    ~ScopedClock() { setClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

// The performance counter: monotonic nanoseconds, frequency 10^9.
int64_t performanceCounter();
constexpr int64_t performanceFrequency = 1000000000;

// Monotonic milliseconds truncated to 32 bits, so differences wrap as the
// Windows tick readings do.
uint32_t tickMs();

// The runtime library's clock(): milliseconds since the process started
// (CLOCKS_PER_SEC taken as 1000).
uint32_t processClockMs();

// A calendar time with the fields of SYSTEMTIME.
struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;     // 1..12
    uint16_t wDayOfWeek = 0; // 0 = Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// Whether day, month and year name a day of the Gregorian calendar, in the
// years 1 to 9999 that a four-digit date field shows (29 February only in
// leap years).
bool isCalendarDate(int day, int month, int year);

// The current local time (localtime_r of the clock's real time).
SYSTEMTIME localTime();

// A real time in nanoseconds since 1970 as local calendar time.
SYSTEMTIME toLocalTime(int64_t realtimeNs);

} // namespace plat::time

#include "engine/system/callBack.h"
#include "platform/win/messages.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace VYR::SYSTEM;
using namespace plat::win;
namespace pw = plat::window;

namespace {

struct changeCounter {
    int changes = 0;
    void onChange() { ++changes; }
};

// Keeps the value the callback holds each time its change delegate runs.
struct valueWatcher {
    callBack* source = nullptr;
    std::vector<float> seen;
    void onChange() { seen.push_back(source->value.cV()); }
};

struct fakeBar : progressLoopTarget {
    std::vector<unsigned long> starts;
    std::vector<float> stops;
    void startLoopValue(unsigned long period) override { starts.push_back(period); }
    void stopLoopValue(float v) override { stops.push_back(v); }
};

struct sentMessage {
    HWND window;
    std::uintptr_t data;
    std::vector<unsigned char> body;
};

} // namespace

TEST(CallBack, percentagesAreClampedAndMappedIntoTheRange)
{
    struct row {
        float lo, hi, percentage, expected;
    };
    for (const row r : {row{0, 100, 150, 100}, row{0, 100, -5, 0}, row{10, 20, 50, 15}, row{0, 100, 42.5f, 42.5f}}) {
        callBack c(callBack::CALLBACK_ACCESS_DIRECT, 0, r.lo, r.hi);
        EXPECT_TRUE(c.setValue(r.percentage));
        EXPECT_FLOAT_EQ(c.value.cV(), r.expected) << r.percentage;
    }
}

TEST(CallBack, incrementsAddUpAndStopAtTheMaximum)
{
    callBack c;
    changeCounter counter;
    c.setOnChange(sharedPointer<delegate>(delegate::fromMethod<&changeCounter::onChange>(&counter)));
    std::vector<float> seen;
    for (float step : {30.0f, 30.0f, 50.0f}) {
        EXPECT_TRUE(c.incrementOf(step));
        seen.push_back(c.value.cV());
    }
    EXPECT_EQ(seen, (std::vector<float>{30, 60, 100}));
    EXPECT_EQ(counter.changes, 3);
}

TEST(CallBack, synchronisedCallFailsWhileAnotherThreadHoldsTheMutex)
{
    callBack c(callBack::CALLBACK_ACCESS_SYNCHRONIZED, 5, 0, 100);
    c.setSyncTimeout(20);
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        c.getSyncMutex().wait(0xFFFFFFFF);
        held = true;
        while (!done)
            std::this_thread::yield();
        c.getSyncMutex().release();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(c.setValue(50));
    EXPECT_FALSE(c.incrementOf(10));
    EXPECT_FLOAT_EQ(c.value.cV(), 5.0f);
    done = true;
    holder.join();
    EXPECT_TRUE(c.setValue(50));
    EXPECT_FLOAT_EQ(c.value.cV(), 50.0f);
}

TEST(CallBack, eachChangeSendsOneLittleEndianBodyWhenAWindowIsSet)
{
    // A window record whose procedure keeps what each copy-data message
    // carried, while the send lasts.
    static std::vector<sentMessage> sent;
    sent.clear();
    struct receiver {
        static LRESULT procedure(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
        {
            if (message == WM_COPYDATA) {
                const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                const auto* body = static_cast<const unsigned char*>(copy->lpData);
                sent.push_back({hwnd, copy->dwData, std::vector<unsigned char>(body, body + copy->cbData)});
            }
            return 0;
        }
    };
    ASSERT_TRUE(pw::registerClass(pw::WindowClass{"progressReceiver", 0, &receiver::procedure}));
    const HWND window = pw::createWindow(0, "progressReceiver", "", 0, 0, 0, 10, 10);
    ASSERT_NE(window, 0u);
    callBack c;
    c.setValue(10); // no window: nothing sent
    EXPECT_TRUE(sent.empty());
    c.setInterprocessCommunicationsHandle(window);
    c.setInterprocessCommunicationsId(0x01020304);
    c.setValue(25);
    c.incrementOf(25);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].window, window);
    EXPECT_EQ(sent[0].data, 0u);
    // 25.0f = 0x41C80000, then the id.
    EXPECT_EQ(sent[0].body, (std::vector<unsigned char>{0x00, 0x00, 0xC8, 0x41, 0x04, 0x03, 0x02, 0x01}));
    // 50.0f = 0x42480000.
    EXPECT_EQ(sent[1].body, (std::vector<unsigned char>{0x00, 0x00, 0x48, 0x42, 0x04, 0x03, 0x02, 0x01}));
    pw::destroyWindow(window);
    pw::unregisterClass("progressReceiver");
}

// A synchronised report leaves the mutex free: a report from another thread
// then goes through at once. Kept, the mutex stayed with the thread that
// reported first (the main window's thread, or a worker still running), and
// every later report from elsewhere failed after the time-out and was lost.
TEST(CallBack, aSynchronisedReportReleasesTheMutexForTheNextThread)
{
    struct row {
        const char* what;
        bool (callBack::*report)(float);
        float first, second, expected;
    };
    for (const row r :
        {row{"setValue", &callBack::setValue, 20, 40, 40}, row{"incrementOf", &callBack::incrementOf, 20, 40, 60}}) {
        SCOPED_TRACE(r.what);
        callBack c(callBack::CALLBACK_ACCESS_SYNCHRONIZED, 0, 0, 100);
        c.setSyncTimeout(200);
        EXPECT_TRUE((c.*r.report)(r.first));
        bool second = false;
        std::thread worker([&] { second = (c.*r.report)(r.second); });
        worker.join();
        EXPECT_TRUE(second);
        EXPECT_FLOAT_EQ(c.value.cV(), r.expected);
    }
}

TEST(CallBack, loopModeForwardsOnlyToATarget)
{
    callBack c;
    c.startLoopValue(100); // no bar: nothing
    c.stopLoopValue(0);
    fakeBar bar;
    c.setLoopTarget(&bar);
    c.startLoopValue(40);
    c.stopLoopValue(100);
    EXPECT_EQ(bar.starts, (std::vector<unsigned long>{40}));
    EXPECT_EQ(bar.stops, (std::vector<float>{100}));
}

TEST(CallBack, theChangeDelegateSeesTheNewValueAndSumsStayInTheRange)
{
    // Starting below its minimum, an increment lifts the value to the
    // minimum; one past the maximum stops there.
    callBack c(callBack::CALLBACK_ACCESS_DIRECT, 2, 10, 20);
    valueWatcher w;
    w.source = &c;
    c.setOnChange(sharedPointer<delegate>(delegate::fromMethod<&valueWatcher::onChange>(&w)));
    EXPECT_TRUE(c.incrementOf(10)); // 2 + 1 = 3, below 10
    EXPECT_TRUE(c.setValue(30));    // 10 + 10 * 0.3 = 13
    EXPECT_TRUE(c.incrementOf(90)); // 13 + 9 = 22, above 20
    EXPECT_EQ(w.seen, (std::vector<float>{10, 13, 20}));
}

#include "engine/system/callBack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

struct changeCounter {
    int changes = 0;
    void onChange() { ++changes; }
};

struct fakeBar : progressLoopTarget {
    std::vector<unsigned long> starts;
    std::vector<float> stops;
    void startLoopValue(unsigned long period) override { starts.push_back(period); }
    void stopLoopValue(float v) override { stops.push_back(v); }
};

struct sentMessage {
    std::uintptr_t window;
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
    std::vector<sentMessage> sent;
    callBack::setInterprocessSender([&](std::uintptr_t w, const unsigned char* body, uint32_t size) {
        sent.push_back({w, std::vector<unsigned char>(body, body + size)});
    });
    callBack c;
    c.setValue(10); // no window: nothing sent
    EXPECT_TRUE(sent.empty());
    c.setInterprocessCommunicationsHandle(77);
    c.setInterprocessCommunicationsId(0x01020304);
    c.setValue(25);
    c.incrementOf(25);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].window, 77u);
    // 25.0f = 0x41C80000, then the id.
    EXPECT_EQ(sent[0].body, (std::vector<unsigned char>{0x00, 0x00, 0xC8, 0x41, 0x04, 0x03, 0x02, 0x01}));
    // 50.0f = 0x42480000.
    EXPECT_EQ(sent[1].body, (std::vector<unsigned char>{0x00, 0x00, 0x48, 0x42, 0x04, 0x03, 0x02, 0x01}));
    callBack::setInterprocessSender(nullptr);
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

/*
 * Drives the undo/redo stack through its public stacks, size fields and console log. A pushed
 * record holds a state and two delegates. Undo moves the top record to the redo side and applies
 * the one beneath it, and redo moves a record back and applies that one. The fixtures watch this
 * from outside: an owner notes the states applied, a watcher counts notifications, a disposer logs
 * and deletes the records that leave, and a console sink collects the log lines.
 */
#include "engine/system/console.h"
#include "engine/system/delegate.h"
#include "engine/system/undoRedoStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

// A 64-byte state, the size of a matrix4<float> record.
struct transform {
    float m[16] = {};
};
// The byte totals and limits below count on this size: 128 holds two such records, 192 three, and
// 32 none.
static_assert(sizeof(transform) == 64);

// Owner of a state with the apply method the records' delegates call.
struct owner {
    int state = 0;
    std::vector<int> applied;
    void apply(int* value)
    {
        state = *value;
        applied.push_back(*value);
    }
    undoRedoRecord<int>* record(int v)
    {
        // One delegate serves both directions, so the applied list shows which states came back
        // and in what order, not which handler ran; twoWayOwner tells those apart.
        sharedPointer<delegate> d(delegate1::fromMethod<&owner::apply>(this));
        return new undoRedoRecord<int>(v, d, d);
    }
};

struct countWatcher {
    int undoNotes = 0, redoNotes = 0;
    void onUndo() { ++undoNotes; }
    void onRedo() { ++redoNotes; }
    void watch(undoRedoStack& s)
    {
        s.undoSize.registerEventOnChangeValue(
            sharedPointer<delegate>(delegate::fromMethod<&countWatcher::onUndo>(this)));
        s.redoSize.registerEventOnChangeValue(
            sharedPointer<delegate>(delegate::fromMethod<&countWatcher::onRedo>(this)));
    }
};

struct disposerLog {
    std::map<undoRedoRecordBase*, int> seen;
    // What the int records handed over held, in order: a record's identity
    // that outlives it (a freed record's address can be reused at once).
    std::vector<int> values;
    // The disposer owns what it is handed, so the value has to be read before the delete. The cast
    // yields null for records of other types, which are then counted by address alone.
    void take(undoRedoRecordBase* r)
    {
        ++seen[r];
        if (auto* i = dynamic_cast<undoRedoRecord<int>*>(r))
            values.push_back(i->getRecord());
        delete r;
    }
};

// Collects console lines (with their newline) for the lifetime of the object.
struct captureConsole {
    std::vector<std::string> lines;
    consoleSink previous;
    captureConsole()
    {
        // The sink captures this object's address, so the destructor has to put the previous sink
        // back before the object goes.
        previous = setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~captureConsole() { setConsoleSink(previous); }
};

} // namespace

TEST(UndoRedoStack, newStackPublishesZeroCountsAndTheDefaultLimit)
{
    undoRedoStack s;
    EXPECT_EQ(s.undoSize.cV(), 0u);
    EXPECT_EQ(s.redoSize.cV(), 0u);
    // 10 * 1024 * 1024 bytes, which the push log shows as 10 MB.
    EXPECT_EQ(s.maxSize.cV(), 10485760u);
    EXPECT_EQ(s.getTopRecord(), nullptr);
}

TEST(UndoRedoStack, pushWritesTheExactLogLine)
{
    captureConsole console;
    undoRedoStack s;
    s.push(new undoRedoRecord<transform>());
    ASSERT_EQ(console.lines.size(), 1u);
    // The count is already 1, so the line is written after the record went on. Sizes are in whole
    // megabytes, so 64 bytes show as 0.
    EXPECT_EQ(console.lines[0], "undoRedoStack::push undoStack.size() 1  -currSizeInMB 0 -MaxSizeInMB 10\n");
}

TEST(UndoRedoStack, undoNeedsTwoRecordsAndAlwaysPublishesRedoDoesNotWhenEmpty)
{
    captureConsole quiet;
    owner o;
    undoRedoStack s;
    countWatcher w;
    w.watch(s);
    EXPECT_FALSE(s.redo()); // empty redo side: no notification
    EXPECT_EQ(w.undoNotes + w.redoNotes, 0);
    s.push(o.record(1));
    // Clears whatever the push notified, so that the counts below come from the undo alone.
    w.undoNotes = w.redoNotes = 0;
    // The single record is the current state, with no earlier one beneath it to apply, so it stays
    // where it is.
    EXPECT_FALSE(s.undo()); // one record: false but notifies both
    EXPECT_EQ(w.undoNotes, 1);
    EXPECT_EQ(w.redoNotes, 1);
    EXPECT_EQ(s.undoStack.size(), 1u);
    EXPECT_TRUE(o.applied.empty());
}

TEST(UndoRedoStack, undoReappliesThePreviousStateAndRedoTheUndoneOnes)
{
    captureConsole quiet;
    owner o;
    undoRedoStack s;
    for (int v : {1, 2, 3})
        s.push(o.record(v));
    EXPECT_TRUE(s.undo());
    EXPECT_TRUE(s.undo());
    // The first undo takes 3 off and applies 2, the second takes 2 off and applies 1. State 3 is
    // never applied, since pushing a record does not run its delegates.
    EXPECT_EQ(o.applied, (std::vector<int>{2, 1}));
    ASSERT_EQ(s.redoStack.size(), 2u);
    // The record undone last lies at the back, where redo takes it from.
    EXPECT_EQ(static_cast<undoRedoRecord<int>*>(s.redoStack.back())->record, 2);
    EXPECT_EQ(static_cast<undoRedoRecord<int>*>(s.redoStack.front())->record, 3);
    EXPECT_FALSE(s.undo());
    EXPECT_TRUE(s.redo());
    EXPECT_EQ(o.state, 2); // the second first
    EXPECT_EQ(s.undoSize.cV(), 2u);
    EXPECT_EQ(s.redoSize.cV(), 1u);
    EXPECT_EQ(static_cast<undoRedoRecord<int>*>(s.getTopRecord())->record, 2);
}

TEST(UndoRedoStack, pushAfterUndoEndsTheRedoBranchAndItsBytes)
{
    captureConsole quiet;
    undoRedoStack s;
    for (int i = 0; i < 3; ++i)
        s.push(new undoRedoRecord<transform>());
    EXPECT_EQ(s.getCurrSize(), 192u);
    s.undo();
    s.undo();
    EXPECT_EQ(s.getCurrSize(), 192u); // undo moves, never counts
    // One record is left on the undo side and two on the redo side. The push drops those two and
    // adds its own: 192 - 128 + 64 = 128.
    s.push(new undoRedoRecord<transform>());
    EXPECT_EQ(s.redoStack.size(), 0u);
    EXPECT_EQ(s.undoStack.size(), 2u);
    EXPECT_EQ(s.getCurrSize(), 128u);
    EXPECT_EQ(s.redoSize.cV(), 0u);
}

TEST(UndoRedoStack, limitDropsTheOldestAndAnOversizeRecordItself)
{
    captureConsole console;
    disposerLog log;
    undoRedoStack s;
    s.setDisposer(sharedPointer<delegate>(delegate1::fromMethod<&disposerLog::take>(&log)));
    // Room for two records of 64 bytes: the third push makes 192, so the oldest is dropped to get
    // back to 128.
    s.maxSize = 128u;
    std::vector<undoRedoRecordBase*> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(new undoRedoRecord<transform>());
        s.push(records.back());
    }
    EXPECT_EQ(s.undoStack.size(), 2u);
    EXPECT_EQ(s.undoStack.front(), records[1]);
    EXPECT_EQ(log.seen.size(), 1u);
    // The first record is already deleted here; its pointer serves only as a key and must not be
    // followed.
    EXPECT_EQ(log.seen[records[0]], 1);

    undoRedoStack small;
    small.maxSize = 32u;
    small.push(new undoRedoRecord<transform>()); // logged, then dropped
    EXPECT_TRUE(small.undoStack.empty());
    EXPECT_EQ(small.getCurrSize(), 0u);
    EXPECT_EQ(small.undoSize.cV(), 0u);
    // The count of 1 shows that the log line comes before the trimming. Both 64 and 32 bytes round
    // down to 0 MB.
    EXPECT_EQ(console.lines.back(), "undoRedoStack::push undoStack.size() 1  -currSizeInMB 0 -MaxSizeInMB 0\n");
}

TEST(UndoRedoStack, disposerGetsEveryLeavingRecordExactlyOnce)
{
    captureConsole quiet;
    disposerLog log;
    {
        undoRedoStack s;
        s.setDisposer(sharedPointer<delegate>(delegate1::fromMethod<&disposerLog::take>(&log)));
        for (int i = 0; i < 5; ++i)
            s.push(new undoRedoRecord<int>(i));
        s.undo();
        s.undo();
        s.push(new undoRedoRecord<int>(9)); // drops the two redo records, 4 and 3
        EXPECT_EQ(log.values.size(), 2u);
        s.clear();
        EXPECT_EQ(s.undoSize.cV(), 0u);
        EXPECT_EQ(s.getCurrSize(), 0u);
        // Two from the push plus the four that clear found: 0, 1, 2 and 9.
        EXPECT_EQ(log.values.size(), 6u);
        s.push(new undoRedoRecord<int>(10));
        // With one record the undo moves nothing, so 10 is still on the undo side for the
        // destructor to hand over.
        s.undo();
    } // the destructor disposes of the rest
    std::vector<int> values = log.values;
    // Sorted because the order of disposal is not under test, only that no value is lost or handed
    // over twice.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 9, 10}));
}

TEST(UndoRedoStack, recordsCountTheirTypesOwnSize)
{
    // The rule, not the 32-bit figures: the size of T, never heap data.
    EXPECT_EQ(undoRedoRecord<transform>().getNumBytes(), 64u);
    EXPECT_EQ(undoRedoRecord<bool>().getNumBytes(), 1u);
    // The elements take 64000 bytes on the heap, yet only the vector object itself is counted.
    undoRedoRecord<std::vector<transform>> big(std::vector<transform>(1000));
    EXPECT_EQ(big.getNumBytes(), sizeof(std::vector<transform>));
    EXPECT_EQ(undoRedoRecordBase().getNumBytes(), 0u);
    EXPECT_EQ(big.getRecordPointer(), &big.getRecord());
}

namespace {

// Separate undo and redo handlers, so a record that runs the wrong one shows.
struct twoWayOwner {
    std::vector<std::string> calls;
    void onUndo(int* v) { calls.push_back("undo " + std::to_string(*v)); }
    void onRedo(int* v) { calls.push_back("redo " + std::to_string(*v)); }
    undoRedoRecord<int>* record(int v)
    {
        return new undoRedoRecord<int>(v, sharedPointer<delegate>(delegate1::fromMethod<&twoWayOwner::onUndo>(this)),
            sharedPointer<delegate>(delegate1::fromMethod<&twoWayOwner::onRedo>(this)));
    }
};

} // namespace

TEST(UndoRedoStack, undoRunsTheUndoDelegateAndRedoTheRedoDelegate)
{
    captureConsole quiet;
    twoWayOwner o;
    undoRedoStack s;
    for (int v : {1, 2, 3})
        s.push(o.record(v));
    s.undo();
    s.undo();
    s.redo();
    s.redo();
    // Undoing 3 runs the undo delegate of 2, the record that comes to the top, not that of 3. Redo
    // runs the redo delegate of the record it puts back, so 2 and then 3.
    EXPECT_EQ(o.calls, (std::vector<std::string>{"undo 2", "undo 1", "redo 2", "redo 3"}));
}

TEST(UndoRedoStack, limitIsReadThroughALinkedMaster)
{
    captureConsole console;
    // Declared before the stack, so it is destroyed after the field connected to it.
    field<unsigned int> limit(128u);
    undoRedoStack s;
    s.maxSize.connect(&limit, true);
    for (int i = 0; i < 3; ++i)
        s.push(new undoRedoRecord<transform>());
    EXPECT_EQ(s.undoStack.size(), 2u);
    EXPECT_EQ(s.getCurrSize(), 128u);
    // Written to the master alone; the next push reads 3145728 through the link. Three records
    // make 192 bytes, so none is dropped this time.
    limit = 3u << 20;
    s.push(new undoRedoRecord<transform>());
    EXPECT_EQ(s.undoStack.size(), 3u);
    EXPECT_EQ(console.lines.back(), "undoRedoStack::push undoStack.size() 3  -currSizeInMB 0 -MaxSizeInMB 3\n");
}

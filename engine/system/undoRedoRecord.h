// Records of an undo history. A record stands for one state of its owner and
// carries, as two delegates, the code that re-applies that state; the undo
// stack knows nothing of what they restore.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"

namespace VYR::SYSTEM {

class undoRedoRecordBase {
public:
    undoRedoRecordBase() = default;
    undoRedoRecordBase(sharedPointer<delegate> undoDelegate, sharedPointer<delegate> redoDelegate)
        : undoDelegate(std::move(undoDelegate))
        , redoDelegate(std::move(redoDelegate))
    {
    }
    virtual ~undoRedoRecordBase() = default;

    // Re-apply this record's state; nothing in the base.
    virtual void undo() { }
    virtual void redo() { }
    // The bytes the stack counts against its limit; 0 in the base.
    virtual unsigned int getNumBytes() const { return 0; }
    virtual bool conditionToErase(void* key) { return false; }

    sharedPointer<delegate> undoDelegate;
    sharedPointer<delegate> redoDelegate;
};

// A record holding a copy of a value of T. undo and redo invoke their
// delegate with the address of that copy (a delegate1 hands it to its
// method). It counts sizeof(T) bytes, never heap data the value owns.
template <class T> class undoRedoRecord : public undoRedoRecordBase {
public:
    undoRedoRecord() = default;
    explicit undoRedoRecord(const T& value) : record(value) { }
    undoRedoRecord(const T& value, sharedPointer<delegate> undoDelegate, sharedPointer<delegate> redoDelegate)
        : undoRedoRecordBase(std::move(undoDelegate), std::move(redoDelegate))
        , record(value)
    {
    }

    void undo() override
    {
        if (undoDelegate)
            undoDelegate->invoke(static_cast<void*>(&record));
    }
    void redo() override
    {
        if (redoDelegate)
            redoDelegate->invoke(static_cast<void*>(&record));
    }
    unsigned int getNumBytes() const override { return static_cast<unsigned int>(sizeof(T)); }

    virtual T& getRecord() { return record; }
    virtual const T& getRecord() const { return record; }
    virtual T* getRecordPointer() { return &record; }
    virtual const T* getRecordPointer() const { return &record; }

    // Destroyed before the base's delegates are released.
    T record{};
};

} // namespace VYR::SYSTEM

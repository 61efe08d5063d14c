// A per-owner history of states. The back of the undo side is the current
// state, so undo needs two records and re-applies the one below the top; a
// push ends every redo branch. Records are counted by getNumBytes against
// maxSize (10 MiB by default) and the oldest are dropped beyond it. The two
// sizes are published as fields ("UNDO_SIZE"/"REDO_SIZE" inputs of the
// tools' state engines). Used on the owner's thread only.
#pragma once

#include "engine/system/field.h"
#include "engine/system/undoRedoRecord.h"

#include <deque>

namespace VYR::SYSTEM {

class undoRedoStack {
public:
    // Both counts 0 (published), limit 10 MiB, no disposer.
    undoRedoStack();
    // Disposes of every record and publishes the counts.
    virtual ~undoRedoStack();
    // A stack owns its records: it is not copied.
    undoRedoStack(const undoRedoStack&) = delete;
    undoRedoStack& operator=(const undoRedoStack&) = delete;

    // Takes ownership of record (allocated with new): appends it as the
    // current state, logs one line, drops the redo side, then drops the
    // oldest records while the byte count exceeds maxSize (the new record
    // last), and publishes the counts.
    void push(undoRedoRecordBase* record);
    // Re-applies the previous state; false (counts still published) with
    // fewer than two records.
    bool undo();
    // Re-applies the last undone state; false, publishing nothing, when
    // there is none.
    bool redo();
    // The current state, or null.
    undoRedoRecordBase* getTopRecord() const { return undoStack.empty() ? nullptr : undoStack.back(); }
    // Disposes of every record; counts 0 and 0.
    void clear();

    // When set, every record leaving the stack for good is handed to it
    // (invoked with the record) instead of being deleted.
    void setDisposer(const sharedPointer<delegate>& d) { disposer = d; }
    unsigned int getCurrSize() const { return currSize; }

    field<unsigned int> undoSize;
    field<unsigned int> redoSize;
    sharedPointer<delegate> disposer;
    field<unsigned int> maxSize;               // bytes; read through its master when linked
    std::deque<undoRedoRecordBase*> undoStack; // oldest first, current last
    std::deque<undoRedoRecordBase*> redoStack; // most recently undone last

protected:
    unsigned int currSize = 0;

private:
    void dispose(undoRedoRecordBase* record);
    void subtract(const undoRedoRecordBase* record);
    void publish();
    void disposeAll();
};

} // namespace VYR::SYSTEM

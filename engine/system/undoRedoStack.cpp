/*
 * Moves raw record pointers between two deques: push adds to the undo side and empties the redo
 * side, while undo and redo carry one record across. currSize covers both sides, so those two
 * moves leave it alone.
 */
#include "engine/system/undoRedoStack.h"

#include "engine/system/console.h"

#include <string>

namespace VYR::SYSTEM {

undoRedoStack::undoRedoStack() : maxSize(0xA00000u) { publish(); }

undoRedoStack::~undoRedoStack() { disposeAll(); }

void undoRedoStack::dispose(undoRedoRecordBase* record)
{
    if (!record)
        return;
    if (disposer)
        disposer->invoke(static_cast<void*>(record));
    else
        delete record;
}

void undoRedoStack::subtract(const undoRedoRecordBase* record)
{
    const unsigned int bytes = record->getNumBytes();
    // Stops at 0, since the unsigned difference would otherwise wrap to a huge size and make push
    // drop records: 100 less 120 gives 0.
    currSize = bytes > currSize ? 0 : currSize - bytes;
}

void undoRedoStack::publish()
{
    undoSize = static_cast<unsigned int>(undoStack.size());
    redoSize = static_cast<unsigned int>(redoStack.size());
}

void undoRedoStack::push(undoRedoRecordBase* record)
{
    undoStack.push_back(record);
    currSize += record ? record->getNumBytes() : 0;

    std::string line = "undoRedoStack::push undoStack.size() ";
    line += std::to_string(undoStack.size());
    line += "  -currSizeInMB ";
    line += std::to_string(currSize >> 20);
    line += " -MaxSizeInMB ";
    line += std::to_string(maxSize.cV() >> 20);
    consoleLine(line);

    // Redo bytes are released before the limit is checked, so they cost no undo record its place.
    for (undoRedoRecordBase*& r : redoStack) {
        if (!r)
            continue;
        subtract(r);
        dispose(r);
        r = nullptr;
    }
    redoStack.clear();

    // With a limit of 10 bytes, three records of 4 make 12, and dropping the oldest leaves 8. A
    // record larger than the limit is disposed of too, so a caller must not rely on its pointer
    // after push.
    while (currSize > maxSize.cV() && !undoStack.empty()) {
        undoRedoRecordBase* oldest = undoStack.front();
        if (oldest) {
            subtract(oldest);
            dispose(oldest);
        }
        undoStack.pop_front();
    }
    publish();
}

bool undoRedoStack::undo()
{
    if (undoStack.size() < 2) {
        publish();
        return false;
    }
    // With A, B and C on the undo side, C moves across and B, which stays as the current state, is
    // re-applied.
    redoStack.push_back(undoStack.back());
    undoStack.pop_back();
    if (undoStack.back())
        undoStack.back()->undo();
    publish();
    return true;
}

bool undoRedoStack::redo()
{
    if (redoStack.empty())
        return false;
    undoRedoRecordBase* record = redoStack.back();
    if (record)
        record->redo();
    redoStack.pop_back();
    undoStack.push_back(record);
    publish();
    return true;
}

void undoRedoStack::disposeAll()
{
    // Taken out first so a disposer that looks at the stack sees it empty.
    std::deque<undoRedoRecordBase*> undoSide, redoSide;
    undoSide.swap(undoStack);
    redoSide.swap(redoStack);
    currSize = 0;
    for (undoRedoRecordBase* r : undoSide)
        dispose(r);
    for (undoRedoRecordBase* r : redoSide)
        dispose(r);
    publish();
}

void undoRedoStack::clear() { disposeAll(); }

} // namespace VYR::SYSTEM

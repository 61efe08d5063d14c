/*
 * Keeps a field's list of change handlers and runs it on each store or touch. Registration and
 * removal work on the same list that a running notification walks, so a removal during a walk only
 * marks its entry and the outermost walk erases the marked ones at its end. After its own
 * handlers, a field passes the notification on to its slaves. The explicit instantiations emit the
 * member code for the value types that the header declares extern.
 */
#include "engine/system/field_impl.h"

namespace VYR::SYSTEM {

fieldBase::~fieldBase() = default;

void fieldBase::registerEventOnChangeValue(const handlerPointer& handler)
{
    if (handler.isEmpty())
        return;
    eventOnChangeValue.push_back({handler, false});
}

void fieldBase::removeEventOnChangeValue(const handlerPointer& handler)
{
    if (handler.isEmpty())
        return;
    for (auto it = eventOnChangeValue.begin(); it != eventOnChangeValue.end(); ++it) {
        // Marked entries are passed over, so a second removal in the same pass finds the next
        // equal one: for a handler registered twice, two calls mark both copies.
        if (it->removed || !it->handler->equals(*handler))
            continue;
        if (notifying > 0) {
            // A walk may stand on this entry: mark it, drop it afterwards.
            it->removed = true;
            removedDuringNotification = true;
        } else {
            eventOnChangeValue.erase(it);
        }
        return;
    }
}

int fieldBase::getEventOnChangeValueCount() const
{
    int n = 0;
    for (const handlerEntry& entry : eventOnChangeValue)
        n += entry.removed ? 0 : 1;
    return n;
}

void fieldBase::dropRemoved()
{
    eventOnChangeValue.remove_if([](const handlerEntry& e) { return e.removed; });
    removedDuringNotification = false;
}

void fieldBase::invokeDelegate()
{
    struct depthGuard {
        fieldBase& f;
        explicit depthGuard(fieldBase& f) : f(f) { ++f.notifying; }
        ~depthGuard()
        {
            // If a handler stores into this same field, notifying goes from 1 to 2 and back to 1,
            // so the inner walk erases nothing and the outer iterator keeps its node. Being a
            // destructor, this also runs when a handler throws.
            if (--f.notifying == 0 && f.removedDuringNotification)
                f.dropRemoved();
        }
    };
    {
        depthGuard guard(*this);
        // std::list keeps iterators valid while handlers append; entries
        // appended during the walk are reached in this pass.
        for (auto it = eventOnChangeValue.begin(); it != eventOnChangeValue.end(); ++it) {
            if (it->removed)
                continue;
            if (it->handler->isExpired()) {
                it->removed = true;
                removedDuringNotification = true;
                continue;
            }
            it->handler->invoke();
        }
    }
    for (linker* slave : slaves)
        invokeDelegateOf(slave);
}

template class field<bool>;
template class field<char>;
template class field<unsigned char>;
template class field<short>;
template class field<unsigned short>;
template class field<int>;
template class field<unsigned int>;
template class field<unsigned long>;
template class field<float>;
template class field<double>;
template class field<std::string>;
template class field<flags<int>>;
template class field<MESH::EDITING::editMeshNode*>;

} // namespace VYR::SYSTEM

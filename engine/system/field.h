// An observable value. A field is a linker holding one value of T and a list
// of change handlers (delegates in shared pointers). Every store, also of an
// unchanged value, runs the handlers in registration order and then notifies
// every slave, depth-first; slaves never receive a copy of the value. While its
// connection is enabled and it has a master, a field reads its value through
// its first master, which must be a field (or engine) of the same T.
//
// Handlers may register and remove handlers of the field that is notifying: a
// handler added during a notification runs in that pass, a removed one does
// not run again. Handlers must not change the field's slave list while it
// notifies. Nothing here locks.
//
// Instances over the built-in scalars, std::string, flags<int> and
// editMeshNode* are compiled once in field.cpp; other value types include
// "engine/system/field_impl.h" in the .cpp that instantiates them.
#pragma once

#include <list>
#include <string>

#include "engine/system/delegate.h"
#include "engine/system/flags.h"
#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

namespace VYR::MESH::EDITING {
class editMeshNode;
}

namespace VYR::SYSTEM {

// The part of every field that does not depend on the value type: the
// change handlers and the notification. Engines take any field as an input
// through it.
class fieldBase : public linker {
public:
    using handlerPointer = sharedPointer<delegate>;

    ~fieldBase() override;

    // Appends a copy of handler (one more reference); no duplicate test, so a
    // handler registered twice runs twice. An empty shared pointer is ignored.
    virtual void registerEventOnChangeValue(const handlerPointer& handler);
    // Removes the first registered handler whose delegate equals handler's
    // (same object, same method); nothing when none does.
    virtual void removeEventOnChangeValue(const handlerPointer& handler);
    // Notifies without a change: handlers, then slaves.
    void touch() { invokeDelegate(); }

    int getEventOnChangeValueCount() const;

protected:
    fieldBase() = default;
    fieldBase(linker* master, bool enable) : linker(master, enable) { }
    // A copy is a fresh linker with the default flags and no handlers.
    fieldBase(const fieldBase&) : linker() { }
    fieldBase& operator=(const fieldBase&) { return *this; }

    // Runs every handler in registration order, then each slave's
    // notification in slave order.
    void invokeDelegate() override;

private:
    struct handlerEntry {
        handlerPointer handler;
        bool removed = false;
    };
    std::list<handlerEntry> eventOnChangeValue;
    // Depth of notifications running on this field; entries removed meanwhile
    // are only marked and are dropped when the outermost one ends.
    int notifying = 0;
    bool removedDuringNotification = false;

    void dropRemoved();
};

template <class T> class field : public fieldBase {
public:
    using valueType = T;

    // --- construction (none of them notifies) ------------------------------
    // The value is value-initialised (0, null, empty, identity...).
    field();
    field(const T& v);
    // Stores v, then connects to master (see linker::connect).
    field(const T& v, linker* master, bool enable);
    field(linker* master, bool enable);
    // An unconnected field with the value other reads and no handlers.
    field(const field& other);
    ~field() override = default;

    // --- reading -----------------------------------------------------------
    // The first master's value while connected and enabled, else the own one.
    virtual operator T() const;
    virtual const T& cV() const;
    // The own stored value for writing: no read-through, no notification
    // (call touch afterwards to be heard).
    virtual T& V();

    // --- writing: store, then notify ---------------------------------------
    virtual field& setValue(const field& other);
    virtual field& setValue(const T& v);
    field& operator=(const T& v);
    field& operator=(const field& other);

protected:
    T value{};
};

extern template class field<bool>;
extern template class field<char>;
extern template class field<unsigned char>;
extern template class field<short>;
extern template class field<unsigned short>;
extern template class field<int>;
extern template class field<unsigned int>;
extern template class field<unsigned long>;
extern template class field<float>;
extern template class field<double>;
extern template class field<std::string>;
extern template class field<flags<int>>;
extern template class field<MESH::EDITING::editMeshNode*>;

} // namespace VYR::SYSTEM

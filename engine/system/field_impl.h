// Member definitions of field<T>, for the .cpp files that instantiate it:
//   #include "engine/system/field_impl.h"
//   template class VYR::SYSTEM::field<VYR::MATH::point3<float>>;
#pragma once

#include <cassert>

#include "engine/system/field.h"

namespace VYR::SYSTEM {

template <class T> field<T>::field() = default;

template <class T> field<T>::field(const T& v) : value(v) { }

template <class T> field<T>::field(const T& v, linker* master, bool enable) : value(v) { connectTo(master, enable); }

template <class T> field<T>::field(linker* master, bool enable) : fieldBase(master, enable) { }

// Copying a connected field that reads 5 through its master gives an unconnected one that stores
// 5, whatever other had stored itself.
template <class T> field<T>::field(const field& other) : fieldBase(other), value(other.cV()) { }

template <class T> field<T>::operator T() const { return cV(); }

template <class T> const T& field<T>::cV() const
{
    if (connectionEnabled && !masters.empty()) {
        const linker* master = getMasterFrontFirst();
        // This assert is the only type check. With NDEBUG defined, a master of another type would
        // make the static_cast undefined behaviour.
        assert(dynamic_cast<const field*>(master) && "a field reads through a master of its own type");
        // cV is virtual and recursive, so the read climbs first masters until one returns its own
        // value.
        return static_cast<const field*>(master)->cV();
    }
    return value;
}

template <class T> T& field<T>::V() { return value; }

template <class T> field<T>& field<T>::setValue(const field& other)
{
    value = other.cV();
    invokeDelegate();
    return *this;
}

template <class T> field<T>& field<T>::setValue(const T& v)
{
    // Only the own value changes: if an enabled master reads 3 and 7 is stored here, the handlers
    // run but cV still returns 3.
    value = v;
    invokeDelegate();
    return *this;
}

template <class T> field<T>& field<T>::operator=(const T& v)
{
    value = v;
    invokeDelegate();
    return *this;
}

template <class T> field<T>& field<T>::operator=(const field& other)
{
    // Assigning a connected field to itself copies the master's value into its own store.
    value = other.cV();
    invokeDelegate();
    return *this;
}

} // namespace VYR::SYSTEM

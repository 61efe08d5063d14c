// Member definitions of engine<T>, for the .cpp files that instantiate it:
//   #include "engine/system/engine_impl.h"
//   template class VYR::SYSTEM::engine<VYR::MATH::point3<float>>;
#pragma once

#include "engine/system/engine.h"
#include "engine/system/field_impl.h"

namespace VYR::SYSTEM {

template <class T> engine<T>::engine() : inputHandler(new engineInputHandler(&paramChanged)) { }

template <class T>
engine<T>::engine(const engine& other)
    : field<T>(other)
    , CORE::storage<linker*>(other)
    , computeDelegate(other.computeDelegate)
    , paramChanged(other.paramChanged)
    , inputHandler(new engineInputHandler(&paramChanged))
{
    // The copy registers no handler: input changes reach only the original.
}

template <class T> engine<T>& engine<T>::operator=(const engine& other)
{
    if (this == &other)
        return *this;
    field<T>::operator=(static_cast<const field<T>&>(other));
    CORE::storage<linker*>::operator=(other);
    computeDelegate = other.computeDelegate;
    paramChanged = other.paramChanged;
    return *this;
}

template <class T> engine<T>::~engine()
{
    // Handlers left on live inputs (also former inputs after clear) turn into
    // no-ops; the inputs drop them at their next change.
    inputHandler->reset();
}

template <class T> sharedPointer<delegate> engine<T>::newInputHandler() const
{
    return sharedPointer<delegate>(new engineInputHandler(&paramChanged));
}

template <class T> bool engine<T>::addEntry(const std::string& name, linker* const& entry)
{
    auto* input = dynamic_cast<fieldBase*>(entry);
    if (!input)
        return false;
    if (!CORE::storage<linker*>::addEntry(name, entry))
        return false;
    input->registerEventOnChangeValue(inputHandler);
    paramChanged = true;
    return true;
}

template <class T> bool engine<T>::addEntry(linker* const& entry)
{
    // The generated name is taken even when the input is refused.
    const std::string name = this->getUniqueId();
    return addEntry(name, entry);
}

template <class T> bool engine<T>::erase(const std::string& name)
{
    if (!this->isValid(name))
        return false;
    if (auto* input = dynamic_cast<fieldBase*>(this->getEntry(name)))
        input->removeEventOnChangeValue(newInputHandler());
    if (!CORE::storage<linker*>::erase(name))
        return false;
    paramChanged = true;
    return true;
}

template <class T> void engine<T>::compute() const
{
    if (computeDelegate)
        computeDelegate->invoke();
}

template <class T> const T& engine<T>::cV() const
{
    if (this->connectionEnabled && this->isConnected())
        return field<T>::cV();
    if (!paramChanged)
        return this->value;
    // Cleared first: a computation that reads this engine gets the stored
    // value, and an input changing meanwhile marks it again.
    paramChanged = false;
    compute();
    const_cast<engine*>(this)->invokeDelegate();
    return this->value;
}

} // namespace VYR::SYSTEM

/*
 * Compiles engine once for the built-in scalars and std::string, and defines when two input
 * handlers are equal.
 */
#include "engine/system/engine_impl.h"

#include <typeinfo>

namespace VYR::SYSTEM {

// Handlers are equal when they point at the same mark, so engine's erase can unregister with a
// freshly built one.
bool engineInputHandler::equals(const delegate& other) const
{
    return typeid(other) == typeid(engineInputHandler)
        && static_cast<const engineInputHandler&>(other).outOfDate == outOfDate;
}

template class engine<bool>;
template class engine<char>;
template class engine<unsigned char>;
template class engine<short>;
template class engine<unsigned short>;
template class engine<int>;
template class engine<unsigned int>;
template class engine<unsigned long>;
template class engine<float>;
template class engine<double>;
template class engine<std::string>;

} // namespace VYR::SYSTEM

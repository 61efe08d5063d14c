// Element-by-element operations on the value arrays of the matrix types,
// shared by matrix3 and matrix4 so that the two keep one rule each
// (notably the division by exactly 0, which saturates to MAX_T).
#pragma once

#include <cstddef>

#include "engine/math/mathBase.h"

namespace VYR::MATH::elementwise {

template <class T, std::size_t N> void add(T (&a)[N], const T (&b)[N])
{
    for (std::size_t k = 0; k < N; ++k)
        a[k] += b[k];
}
template <class T, std::size_t N> void subtract(T (&a)[N], const T (&b)[N])
{
    for (std::size_t k = 0; k < N; ++k)
        a[k] -= b[k];
}
template <class T, std::size_t N> void negate(const T (&a)[N], T (&out)[N])
{
    for (std::size_t k = 0; k < N; ++k)
        out[k] = -a[k];
}
template <class T, std::size_t N> void scale(T (&a)[N], T s)
{
    for (T& v : a)
        v *= s;
}
// Reciprocal multiply; a divisor of exactly 0 sets every element to MAX_T.
template <class T, std::size_t N> void divide(T (&a)[N], T s)
{
    if (s == T(0)) {
        for (T& v : a)
            v = mathBase<T>::MAX_T();
        return;
    }
    scale(a, T(1) / s);
}

} // namespace VYR::MATH::elementwise

/*
 * Inverts a 2x2 matrix in place as adjugate over determinant, and instantiates the class for float
 * and double.
 */
#include "engine/math/matrix2.h"

namespace VYR::MATH {

template <class T> bool matrix2<T>::invert()
{
    const T det = m[0] * m[3] - m[2] * m[1];
    if (det == T(0))
        return false;
    // Copied first, since the assignments below overwrite m.
    const T a00 = m[0], a10 = m[1], a01 = m[2], a11 = m[3];
    m[0] = a11 / det;
    m[1] = -a10 / det;
    m[2] = -a01 / det;
    m[3] = a00 / det;
    return true;
}

template class matrix2<float>;
template class matrix2<double>;

} // namespace VYR::MATH

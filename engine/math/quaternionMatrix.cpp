// Conversions between quaternions and the 3x3 and 4x4 matrix types.
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"

namespace VYR::MATH {

// Copies rotations between quaternions and the matrix types, addressing matrix elements by (row,
// column). Every conversion goes through a plain 3x3 array in column form, which columnForm and
// fromColumnForm in quaternion.cpp translate, so the formulas stay in one place. toRotationMatrix
// keeps that layout, while ToMatrix swaps the indices for code that multiplies a row vector from
// the left.
template <class T> quaternion<T>::quaternion(const matrix3<T>& rotation) { fromRotationMatrix(rotation); }

template <class T> quaternion<T>& quaternion<T>::fromRotationMatrix(const matrix3<T>& rotation)
{
    T m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rotation(r, c);
    fromColumnForm(m);
    return *this;
}

template <class T> void quaternion<T>::toRotationMatrix(matrix3<T>& rotation) const
{
    T m[3][3];
    columnForm(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = m[r][c];
}

template <class T> void quaternion<T>::ToMatrix(matrix3<T>& rotation) const
{
    T m[3][3];
    columnForm(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = m[c][r];
}

template <class T> void quaternion<T>::ToMatrix(matrix4<T>& rotation) const
{
    T m[3][3];
    columnForm(m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = m[c][r];
        // In row form the translation sits in row 3, so clearing row 3 and column 3 and setting
        // the corner to 1 leaves no translation, whatever the matrix held before.
        rotation(r, 3) = 0;
        rotation(3, r) = 0;
    }
    rotation(3, 3) = 1;
}

// The class instantiations in quaternion.cpp cannot see these bodies, so each member is
// instantiated here by name. int gets no ToMatrix.
template quaternion<float>::quaternion(const matrix3<float>&);
template quaternion<float>& quaternion<float>::fromRotationMatrix(const matrix3<float>&);
template void quaternion<float>::toRotationMatrix(matrix3<float>&) const;
template void quaternion<float>::ToMatrix(matrix3<float>&) const;
template void quaternion<float>::ToMatrix(matrix4<float>&) const;
template quaternion<double>::quaternion(const matrix3<double>&);
template quaternion<double>& quaternion<double>::fromRotationMatrix(const matrix3<double>&);
template void quaternion<double>::toRotationMatrix(matrix3<double>&) const;
template void quaternion<double>::ToMatrix(matrix3<double>&) const;
template void quaternion<double>::ToMatrix(matrix4<double>&) const;
template quaternion<int>::quaternion(const matrix3<int>&);
template quaternion<int>& quaternion<int>::fromRotationMatrix(const matrix3<int>&);
template void quaternion<int>::toRotationMatrix(matrix3<int>&) const;

} // namespace VYR::MATH

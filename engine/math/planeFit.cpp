// Least-squares plane fit: the plane through the centroid whose normal is
// the eigenvector of the smallest eigenvalue of the points' scatter matrix.
// Kept apart from plane3.cpp so that plain plane users do not pull in the
// eigen solver.
#include "engine/math/matrix4.h"
#include "engine/math/plane3.h"

namespace VYR::MATH {

template <class T> bool plane3<T>::fittingPlaneFromPoints(const std::vector<point3<T>>& points, plane3& out)
{
    if (points.empty())
        return false;
    point3<T> c(0, 0, 0);
    for (const point3<T>& p : points)
        c += p;
    c /= static_cast<T>(points.size());

    matrix4<T> scatter(true);
    for (const point3<T>& q : points) {
        const point3<T> r = q - c;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                scatter.m[4 * i + j] += r[i] * r[j];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            scatter.m[4 * i + j] = scatter.m[4 * j + i];
    scatter.m[15] = 1;

    point4<T> values;
    matrix4<T> vectors;
    int rotations = 0;
    matrix4<T>::jacobi(scatter, values, vectors, rotations);

    // The smallest of the first three eigenvalues in magnitude; the lower index wins a tie.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (mathBase<T>::fAbs(values[i]) < mathBase<T>::fAbs(values[k]))
            k = i;
    point3<T> v(vectors.m[k], vectors.m[4 + k], vectors.m[8 + k]);
    const T len = mathBase<T>::sqrt(v.dot(v));
    if (len == T(0)) {
        // Only reachable with non-finite or integer-truncated input.
        out.normal = point3<T>(mathBase<T>::MAX_T(), mathBase<T>::MAX_T(), mathBase<T>::MAX_T());
        if constexpr (realNumber<T>)
            out.d = v.dot(c) / len;
        else
            out.d = mathBase<T>::MAX_T();
        return true;
    }
    out.d = v.dot(c) / len;
    out.normal = v * (T(1) / len);
    return true;
}

template bool plane3<int>::fittingPlaneFromPoints(const std::vector<point3<int>>&, plane3<int>&);
template bool plane3<float>::fittingPlaneFromPoints(const std::vector<point3<float>>&, plane3<float>&);
template bool plane3<double>::fittingPlaneFromPoints(const std::vector<point3<double>>&, plane3<double>&);

} // namespace VYR::MATH

// The transform type of the whole system: 16 values, row-major, for row
// vectors. A point transforms as (x, y, z, 1) M, rows 0-2 are the images of
// the axes, the translation is in m[12], m[13], m[14], and A * B applies A
// first. The 16 values are also the column-major array OpenGL loads, so a
// matrix reaches the renderer unchanged.
//
// Exception: the products of a matrix with a point3 or point4 (M * p) take
// the point as a column vector; the plane projections and the reflection are
// built for that form. Views and projections are left-handed with depth in
// [0, 1]. The int instance is reduced to construction, element access and
// getNorm (and the eigen-solver).
#pragma once

#include <string>
#include <vector>

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"
#include "engine/math/matrix3.h"
#include "engine/math/point4.h"

namespace VYR::MATH {

template <class T> class quaternion;

template <class T> class matrix4 {
public:
    T m[16];

    // Construction: identity by default, all zero when zero is true.
    explicit matrix4(bool zero = false)
    {
        if (zero)
            setZero();
        else
            setIdentity();
    }
    matrix4(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30, T m31, T m32,
        T m33) requires realNumber<T>
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }
    // 16 values in storage order.
    explicit matrix4(const T* values) requires realNumber<T>
    {
        for (int k = 0; k < 16; ++k)
            m[k] = values[k];
    }
    // The rotation of q (need not be unit; a zero quaternion gives the identity).
    explicit matrix4(const quaternion<T>& q) requires realNumber<T>;

    matrix4& setZero()
    {
        for (T& v : m)
            v = 0;
        return *this;
    }
    matrix4& setIdentity()
    {
        for (int k = 0; k < 16; ++k)
            m[k] = (k % 5 == 0) ? T(1) : T(0);
        return *this;
    }
    static const matrix4& ZERO() requires realNumber<T>;
    static const matrix4& IDENTITY() requires realNumber<T>;
    unsigned int getRowsNumber() const { return 4; }
    unsigned int getColumnsNumber() const { return 4; }

    // Element access: m[4 row + column], no range check.
    T* operator[](int row) { return m + 4 * row; }
    const T* operator[](int row) const { return m + 4 * row; }
    T& operator()(int row, int column) { return m[I(row, column)]; }
    T operator()(int row, int column) const { return m[I(row, column)]; }
    matrix4& setRow(int row, const point4<T>& p) requires realNumber<T>
    {
        T* r = m + 4 * row;
        r[0] = p.x;
        r[1] = p.y;
        r[2] = p.z;
        r[3] = p.w;
        return *this;
    }
    point4<T> getRow(int row) const requires realNumber<T>
    {
        const T* r = m + 4 * row;
        return {r[0], r[1], r[2], r[3]};
    }
    matrix4& setColumn(int column, const point4<T>& p) requires realNumber<T>
    {
        m[column] = p.x;
        m[column + 4] = p.y;
        m[column + 8] = p.z;
        m[column + 12] = p.w;
        return *this;
    }
    point4<T> getColumn(int column) const requires realNumber<T>
    {
        return {m[column], m[column + 4], m[column + 8], m[column + 12]};
    }
    // out[4c + r] = m[4r + c].
    void getColumnMajor(T* out) const requires realNumber<T>;
    point3<T> getTranslateVector() const requires realNumber<T> { return {m[12], m[13], m[14]}; }
    // The stored diagonal (m0, m5, m10), not the lengths of the axes.
    point3<T> getScaleVector() const requires realNumber<T> { return {m[0], m[5], m[10]}; }
    // The upper-left 3x3 block element for element (not transposed).
    matrix3<T> toMatrix3() const requires realNumber<T>;

    // Byte-wise comparison of the 16 stored values.
    bool operator==(const matrix4& b) const requires realNumber<T> { return compareArrays(b) == 0; }
    bool operator!=(const matrix4& b) const requires realNumber<T> { return compareArrays(b) != 0; }
    bool operator<(const matrix4& b) const requires realNumber<T> { return compareArrays(b) < 0; }
    bool operator<=(const matrix4& b) const requires realNumber<T> { return compareArrays(b) <= 0; }
    bool operator>(const matrix4& b) const requires realNumber<T> { return compareArrays(b) > 0; }
    bool operator>=(const matrix4& b) const requires realNumber<T> { return compareArrays(b) >= 0; }

    // Arithmetic.
    matrix4 operator+(const matrix4& b) const requires realNumber<T>;
    matrix4 operator-(const matrix4& b) const requires realNumber<T>;
    matrix4 operator-() const requires realNumber<T>;
    matrix4& operator+=(const matrix4& b) requires realNumber<T>;
    matrix4& operator-=(const matrix4& b) requires realNumber<T>;
    matrix4 operator*(T s) const requires realNumber<T>;
    matrix4& operator*=(T s) requires realNumber<T>;
    // A divisor of exactly 0 sets every element to MAX_T.
    matrix4 operator/(T s) const requires realNumber<T>;
    matrix4& operator/=(T s) requires realNumber<T>;
    // this * b, row by column.
    matrix4 operator*(const matrix4& b) const requires realNumber<T>
    {
        matrix4 r(true);
        for (int i = 0; i < 4; ++i) {
            const T* a = m + 4 * i;
            for (int j = 0; j < 4; ++j)
                r.m[4 * i + j] = a[0] * b.m[j] + a[1] * b.m[4 + j] + a[2] * b.m[8 + j] + a[3] * b.m[12 + j];
        }
        return r;
    }
    matrix4& operator*=(const matrix4& b) requires realNumber<T> { return *this = *this * b; }
    matrix4 getTranspose() const requires realNumber<T>;
    matrix4& setTranspose() requires realNumber<T>;
    // this^T * b and this * b^T.
    matrix4 transposeTimes(const matrix4& b) const requires realNumber<T>;
    matrix4 timesTranspose(const matrix4& b) const requires realNumber<T>;
    T determinant() const requires realNumber<T>;
    // The adjugate: adjoint() * M = determinant() * identity.
    matrix4 adjoint() const requires realNumber<T>;
    // The inverse; the zero matrix when the determinant is exactly 0 (no tolerance).
    matrix4 getInverse() const requires realNumber<T>;
    matrix4& setInverse() requires realNumber<T>;
    // u . (M v), M v in column form.
    T qForm(const point4<T>& u, const point4<T>& v) const requires realNumber<T>;
    // The largest of |m0|, |m5|, |m10|.
    T getNorm() const;

    // Column-form products M p. For point3, p is (x, y, z, 1) and the result is
    // divided by its w unless w is 0.
    point3<T> operator*(const point3<T>& p) const requires realNumber<T>
    {
        point3<T> r(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
        const T w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        if (w != T(0))
            r /= w;
        return r;
    }
    point4<T> operator*(const point4<T>& p) const requires realNumber<T>
    {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w, m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7] * p.w,
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11] * p.w, m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15] * p.w};
    }

    // Scale, translation, rotation. set* changes the receiver, get* returns a new matrix.
    matrix4& setScale(T x, T y, T z) requires realNumber<T>;
    matrix4& setScale(const point3<T>& s) requires realNumber<T> { return setScale(s.x, s.y, s.z); }
    static matrix4 getScale(T x, T y, T z) requires realNumber<T> { return matrix4().setScale(x, y, z); }
    static matrix4 getScale(const point3<T>& s) requires realNumber<T> { return getScale(s.x, s.y, s.z); }
    matrix4& setTranslate(T x, T y, T z) requires realNumber<T>;
    matrix4& setTranslate(const point3<T>& t) requires realNumber<T> { return setTranslate(t.x, t.y, t.z); }
    static matrix4 getTranslate(T x, T y, T z) requires realNumber<T> { return matrix4().setTranslate(x, y, z); }
    static matrix4 getTranslate(const point3<T>& t) requires realNumber<T> { return getTranslate(t.x, t.y, t.z); }
    // Rotation by angle (radians) about the axis, which is normalised first; a
    // positive angle about z turns x towards y. A zero axis leaves cos(angle) I.
    matrix4& setRotateRad(T angle, const point3<T>& axis) requires realNumber<T>;
    matrix4& setRotateRad(T angle, T x, T y, T z) requires realNumber<T>
    {
        return setRotateRad(angle, point3<T>(x, y, z));
    }
    static matrix4 getRotateRad(T angle, const point3<T>& axis) requires realNumber<T>
    {
        return matrix4().setRotateRad(angle, axis);
    }
    static matrix4 getRotateRad(T angle, T x, T y, T z) requires realNumber<T>
    {
        return matrix4().setRotateRad(angle, x, y, z);
    }
    matrix4& setRotateDeg(T degrees, const point3<T>& axis) requires realNumber<T>;
    matrix4& setRotateDeg(T degrees, T x, T y, T z) requires realNumber<T>
    {
        return setRotateDeg(degrees, point3<T>(x, y, z));
    }
    static matrix4 getRotateDeg(T degrees, const point3<T>& axis) requires realNumber<T>
    {
        return matrix4().setRotateDeg(degrees, axis);
    }
    static matrix4 getRotateDeg(T degrees, T x, T y, T z) requires realNumber<T>
    {
        return matrix4().setRotateDeg(degrees, x, y, z);
    }
    // A translation, scales and rotations drawn from the engine generator
    // reseeded with seed: the same seed gives the same matrix.
    static matrix4 getRandomTransform(unsigned int seed) requires realNumber<T>;

    // Views and projections, left-handed, depth in [0, 1], for row vectors.
    matrix4& setLookAtLH(const T& eyeX, const T& eyeY, const T& eyeZ, const T& targetX, const T& targetY,
        const T& targetZ, const T& upX, const T& upY, const T& upZ) requires realNumber<T>;
    matrix4& setLookAtLH(const point3<T>& eye, const point3<T>& target, const point3<T>& up) requires realNumber<T>;
    static matrix4 getLookAtLH(
        const point3<T>& eye, const point3<T>& target, const point3<T>& up) requires realNumber<T>
    {
        return matrix4().setLookAtLH(eye, target, up);
    }
    static matrix4 getLookAtLH(const T& eyeX, const T& eyeY, const T& eyeZ, const T& targetX, const T& targetY,
        const T& targetZ, const T& upX, const T& upY, const T& upZ) requires realNumber<T>
    {
        return matrix4().setLookAtLH(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ);
    }
    matrix4& setOrthoLH(T left, T right, T bottom, T top, T zNear, T zFar) requires realNumber<T>;
    static matrix4 getOrthoLH(T left, T right, T bottom, T top, T zNear, T zFar) requires realNumber<T>
    {
        return matrix4().setOrthoLH(left, right, bottom, top, zNear, zFar);
    }
    // Off-centre perspective; left, right, bottom and top lie on the near plane.
    matrix4& setFrustumLH(T left, T right, T bottom, T top, T zNear, T zFar) requires realNumber<T>;
    static matrix4 getFrustumLH(T left, T right, T bottom, T top, T zNear, T zFar) requires realNumber<T>
    {
        return matrix4().setFrustumLH(left, right, bottom, top, zNear, zFar);
    }
    // Centred perspective; fovY is the vertical field of view, aspect = width / height.
    matrix4& setPerspectiveLHRad(T fovY, T aspect, T zNear, T zFar) requires realNumber<T>;
    static matrix4 getPerspectiveLHRad(T fovY, T aspect, T zNear, T zFar) requires realNumber<T>
    {
        return matrix4().setPerspectiveLHRad(fovY, aspect, zNear, zFar);
    }
    matrix4& setPerspectiveLHDeg(T fovY, T aspect, T zNear, T zFar) requires realNumber<T>;
    static matrix4 getPerspectiveLHDeg(T fovY, T aspect, T zNear, T zFar) requires realNumber<T>
    {
        return matrix4().setPerspectiveLHDeg(fovY, aspect, zNear, zFar);
    }
    // Perspective (fov in degrees), or an orthographic box of half-size
    // 100 tan(fov) zNear (times aspect across); returns a copy of the result.
    matrix4 setProjectionMatrix(
        bool perspective, float fovYDeg, float aspect, float zNear, float zFar) requires realNumber<T>;
    static matrix4 getProjectionMatrix(
        bool perspective, float fovYDeg, float aspect, float zNear, float zFar) requires realNumber<T>
    {
        return matrix4().setProjectionMatrix(perspective, fovYDeg, aspect, zNear, zFar);
    }
    // Column-form plane maps (apply as M * point); normal is expected unit, point lies on the plane.
    // Projection onto the plane along direction (normal . direction != 0).
    matrix4& setObliqueProjection(
        const point3<T>& normal, const point3<T>& point, const point3<T>& direction) requires realNumber<T>;
    // Central projection onto the plane from eye.
    matrix4& setPerspectiveProjection(
        const point3<T>& normal, const point3<T>& point, const point3<T>& eye) requires realNumber<T>;
    // Reflection in the plane.
    matrix4& setReflection(const point3<T>& normal, const point3<T>& point) requires realNumber<T>;

    // Cyclic Jacobi diagonalisation of the symmetric a (upper triangle read and
    // destroyed): eigenvalue k at diagonal position k (unsorted), eigenvector k
    // in column k of eigenvectors.
    static void jacobiRotate(matrix4& a, T s, T tau, int i, int j, int k, int l);
    static void jacobi(matrix4& a, point4<T>& eigenvalues, matrix4& eigenvectors, int& rotations);
    // Least-squares rigid transform carrying moving onto fixed (paired by index).
    static bool computeRigidMatchMatrix(matrix4& result, std::vector<point3<T>>& fixed, std::vector<point3<T>>& moving,
        quaternion<T>& rotation, point3<T>& translation) requires realNumber<T>;
    static bool computeRigidMatchMatrix(
        matrix4& result, std::vector<point3<T>>& fixed, std::vector<point3<T>>& moving) requires realNumber<T>;
    // Rotation part interpolated from a (t = 0) to b (t = 1).
    static matrix3<T> interpolateRotationMatricex(const matrix4& a, const matrix4& b, float t) requires realNumber<T>;

    // XML form: attribute names[k] holds m[k], six significant digits. Without
    // names the attributes are "fM00", "fM01", ... "fM33" ("fM" row column).
    static const char* const* defaultAttributeNames();
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& elementName,
        const char* const* names = nullptr) const requires realNumber<T>;
    // Writes a file holding rootName with the one element elementName.
    bool saveToXML(const std::string& fileName, const std::string& rootName, const std::string& elementName,
        const char* const* names = nullptr) const requires realNumber<T>;
    // Reads the attributes of element itself; false when one is missing or not a number.
    bool openFromXML(IO::XML::xmlElement& element, const char* const* names = nullptr) requires realNumber<T>;
    // Reads the first elementName under the first rootName of the file.
    bool openFromXML(const std::string& fileName, const std::string& rootName, const std::string& elementName,
        const char* const* names = nullptr) requires realNumber<T>;

private:
    static int I(int row, int column) { return 4 * row + column; }
    int compareArrays(const matrix4& b) const;
};

template <class T> matrix4<T> operator*(T s, const matrix4<T>& a) requires realNumber<T> { return a * s; }

// Row vector times matrix, declared with point3 and point4.
template <class T> inline point3<T> point3<T>::operator*(const matrix4<T>& a) const
{
    const T* m = a.m;
    point3<T> r(x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
        x * m[2] + y * m[6] + z * m[10] + m[14]);
    const T w = x * m[3] + y * m[7] + z * m[11] + m[15];
    if (w != T(0))
        r /= w;
    return r;
}
template <class T> inline point4<T> point4<T>::operator*(const matrix4<T>& a) const
{
    const T* m = a.m;
    return {x * m[0] + y * m[4] + z * m[8] + w * m[12], x * m[1] + y * m[5] + z * m[9] + w * m[13],
        x * m[2] + y * m[6] + z * m[10] + w * m[14], x * m[3] + y * m[7] + z * m[11] + w * m[15]};
}
template <class T> inline point4<T>& point4<T>::operator*=(const matrix4<T>& a) { return *this = *this * a; }

extern template class matrix4<int>;
extern template class matrix4<float>;
extern template class matrix4<double>;

} // namespace VYR::MATH

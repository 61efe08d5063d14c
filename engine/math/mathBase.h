// Scalar helpers and constants of the math value types, for T = int, float
// and double. Every operation is static; angles are in radians.
//
// The int instance computes the non-trivial functions in double precision
// from its argument and truncates the result toward zero, so constants below
// one (DEG_TO_RAD, INV_PI) are 0 there. The float instance rounds every
// stored intermediate to float.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace VYR::MATH {

// The value types exist in full for float and double; members that the
// reduced int instances lack are constrained on this.
template <class T>
concept realNumber = std::is_floating_point_v<T>;

// -1, 0 or 1 by the first differing byte of two stored values, read as
// unsigned bytes in memory order: the comparison of every math value type
// (bit identity for ==, a total order for container keys, not a numeric one).
inline int compareBytes(const void* a, const void* b, std::size_t size)
{
    const int c = std::memcmp(a, b, size);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The runtime library's pseudo-random generator: draws in 0 ... 32767, one
// sequence per thread, starting as if seeded with 1, the same sequence every
// other user of that generator draws from. Random values of the math types
// (mathBase, matrix4::getRandomTransform) come from here.
void randomSeed(unsigned int seed);
int randomDraw();

template <class T> class mathBase {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>,
        "mathBase exists for int, float and double");

    static constexpr bool isInt = std::is_same_v<T, int>;

    // Truncation toward zero of a double result for the int instance;
    // saturates instead of invoking undefined behaviour on NaN or overflow.
    static T fromDouble(double v)
    {
        if constexpr (isInt) {
            if (!(v == v))
                return 0;
            if (v >= 2147483647.0)
                return std::numeric_limits<int>::max();
            if (v <= -2147483648.0)
                return std::numeric_limits<int>::min();
            return static_cast<int>(v);
        } else {
            return static_cast<T>(v);
        }
    }

    // Computation type of the transcendental functions: the int instance
    // works in double, the others in their own precision.
    using calc = std::conditional_t<isInt, double, T>;

public:
    // Constants, recomputed on each call.
    static T PI()
    {
        if constexpr (std::is_same_v<T, float>)
            return static_cast<float>(4.0 * std::atan(1.0));
        else
            return fromDouble(4.0 * std::atan(1.0));
    }
    static T TWO_PI() { return fromDouble(basePi() * 2.0); }
    static T HALF_PI() { return fromDouble(basePi() * 0.5); }
    static T INV_PI() { return fromDouble(1.0 / basePi()); }
    static T INV_TWO_PI()
    {
        if constexpr (std::is_same_v<T, double>)
            return 1.0 / (basePi() * 2.0);
        else
            return fromDouble(1.0 / static_cast<double>(static_cast<float>(basePi() * 2.0)));
    }
    static T DEG_TO_RAD() { return fromDouble(basePi() / 180.0); }
    static T RAD_TO_DEG() { return fromDouble(180.0 / basePi()); }
    static T EPSILON()
    {
        if constexpr (isInt)
            return 0;
        else
            return std::numeric_limits<T>::epsilon();
    }
    static T ZERO_TOLERANCE()
    {
        if constexpr (std::is_same_v<T, float>)
            return 1e-6f;
        else if constexpr (std::is_same_v<T, double>)
            return 1e-8;
        else
            return 0;
    }
    // For float and double the smallest positive normal value; for int the most negative.
    static T MIN_T() { return std::numeric_limits<T>::min(); }
    static T MAX_T() { return std::numeric_limits<T>::max(); }

    // Roots and powers.
    static T sqrt(T x)
    {
        if constexpr (isInt)
            return fromDouble(std::sqrt(static_cast<double>(x)));
        else
            return std::sqrt(x);
    }
    // For int: 1 / trunc(sqrt(x)) in integers; x <= 0 is outside the domain and gives MAX_T.
    static T invSqrt(T x)
    {
        if constexpr (isInt) {
            const int r = sqrt(x);
            return r > 0 ? 1 / r : MAX_T();
        } else {
            const T r = std::sqrt(x);
            return T(1) / r;
        }
    }
    static T sqr(T x) { return x * x; }
    static T fAbs(T x)
    {
        if constexpr (isInt)
            return x < 0 ? -x : x;
        else
            return std::fabs(x);
    }
    static T floor(T x) { return fromDouble(std::floor(static_cast<double>(x))); }
    static T ceil(T x) { return fromDouble(std::ceil(static_cast<double>(x))); }
    // Remainder after truncating division, with the sign of a. int: b = 0 gives 0.
    static T fMod(T a, T b)
    {
        if constexpr (isInt)
            return b == 0 ? 0 : fromDouble(std::fmod(double(a), double(b)));
        else
            return std::fmod(a, b);
    }
    static T exp(T x) { return fromDouble(std::exp(calc(x))); }
    static T log(T x) { return fromDouble(std::log(calc(x))); }
    static T pow(T a, T b) { return fromDouble(std::pow(calc(a), calc(b))); }

    // Trigonometry, angles in radians.
    static T sin(T x) { return fromDouble(std::sin(calc(x))); }
    static T cos(T x) { return fromDouble(std::cos(calc(x))); }
    static T tan(T x) { return fromDouble(std::tan(calc(x))); }
    static T aTan(T x) { return fromDouble(std::atan(calc(x))); }
    // Angle of (x, y) in (-PI, PI]; the ordinate comes first.
    static T aTan2(T y, T x) { return fromDouble(std::atan2(calc(y), calc(x))); }
    // Clamped: x <= -1 (or NaN) gives PI, x >= 1 gives 0.
    static T aCos(T x)
    {
        if (!(x > T(-1)))
            return PI();
        if (x >= T(1))
            return 0;
        return fromDouble(std::acos(calc(x)));
    }
    // Clamped: x <= -1 (or NaN) gives -HALF_PI, x >= 1 gives HALF_PI.
    static T aSin(T x)
    {
        if (!(x > T(-1)))
            return fromDouble(calc(PI()) * calc(-0.5));
        if (x >= T(1))
            return fromDouble(calc(PI()) * calc(0.5));
        return fromDouble(std::asin(calc(x)));
    }

    // 1, -1, or 0 (also for -0 and NaN).
    static T sign(T x)
    {
        if (x > T(0))
            return 1;
        if (x < T(0))
            return -1;
        return 0;
    }
    // 0 strictly inside (-0.0001, 0.0001), x otherwise; int returns x.
    static T roundOff(T x)
    {
        if constexpr (isInt) {
            return x;
        } else {
            const T bound = static_cast<T>(0.0001);
            return (x > -bound && x < bound) ? T(0) : x;
        }
    }

    // Random values from randomDraw(); a non-zero seed reseeds the generator
    // before the draw, a zero seed continues the sequence.
    static T unitRandom(unsigned int seed = 0) { return fromDouble(draw(seed) / 32767.0); }
    static T symmetricRandom(unsigned int seed = 0) { return fromDouble(2.0 * draw(seed) / 32767.0 - 1.0); }
    static T intervalRandom(T a, T b, unsigned int seed = 0)
    {
        const double u = draw(seed) / 32767.0;
        if constexpr (isInt)
            return a + (b - a) * fromDouble(u);
        else
            return fromDouble(double(a) + (double(b) - double(a)) * u);
    }

private:
    // The pi the derived constants start from: the float and int instances
    // take pi rounded to float, form each constant in double and round once;
    // double uses its own pi throughout.
    static double basePi()
    {
        const double pi = 4.0 * std::atan(1.0);
        return std::is_same_v<T, double> ? pi : static_cast<double>(static_cast<float>(pi));
    }
    static int draw(unsigned int seed)
    {
        if (seed != 0)
            randomSeed(seed);
        return randomDraw();
    }
};

extern template class mathBase<int>;
extern template class mathBase<float>;
extern template class mathBase<double>;

} // namespace VYR::MATH

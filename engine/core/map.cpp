/*
 * Fills, copies, smooths and rescales two-dimensional grids of numbers, points or colours, held
 * row by row in one array, so element (x, y) sits at x + y * width. Each setter first checks the
 * size and obtains the memory, then clears, then writes, so a refused size or a failed allocation
 * leaves the old content in place. The level is a second way to state a square size, with a side
 * of 2^level + 1. Blurring works in place through one averaging helper chosen by element type, and
 * stretching first scans the grid for its extremes.
 */
#include "engine/system/map.h"

#include "engine/core/color.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

namespace VYR::SYSTEM {

namespace {

// The general case has neither component nor n, so both may be named just inside branches where
// the element type is already known to be a point.
template <class T> struct isPoint : std::false_type {
};
template <class C> struct isPoint<MATH::point2<C>> : std::true_type {
    using component = C;
    static constexpr int n = 2;
};
template <class C> struct isPoint<MATH::point3<C>> : std::true_type {
    using component = C;
    static constexpr int n = 3;
};
template <class C> struct isPoint<MATH::point4<C>> : std::true_type {
    using component = C;
    static constexpr int n = 4;
};

template <class T> constexpr bool isColor = std::is_same_v<T, CORE::color>;

// Components of a point or channels of a colour: consecutive values.
template <class T, class C> C* parts(T& v) { return reinterpret_cast<C*>(&v); }

// Integer average: the four values added as int (wrapping in 32 bits),
// divided by 4 toward zero.
int intAverage(int r, int l, int p, int n)
{
    // Unsigned addition makes the wrap well defined, where a signed overflow would not be. The sum
    // becomes signed again before the division, so -11 gives -2, where a right shift would give
    // -3.
    const uint32_t sum = uint32_t(r) + uint32_t(l) + uint32_t(p) + uint32_t(n);
    return int32_t(sum) / 4;
}

template <class T> T average(const T& r, const T& l, const T& p, const T& n)
{
    if constexpr (std::is_same_v<T, float>) {
        // Sum and product in double, rounded to float once.
        return float((double(r) + double(l) + double(p) + double(n)) * 0.25);
    } else if constexpr (std::is_same_v<T, double>) {
        return (r + l + p + n) * 0.25;
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        // Kept apart from the other integers because intAverage reads its sum as signed: four
        // times 1000000000 is 4000000000, which gives 1000000000 here but would come out negative
        // there.
        return (r + l + p + n) >> 2; // modulo 2^32
    } else if constexpr (std::is_integral_v<T>) {
        return T(intAverage(int(r), int(l), int(p), int(n)));
    } else if constexpr (isColor<T>) {
        // The copy supplies an object to write into; its four channels are all overwritten.
        // Channel sums reach at most 1020, so they cannot wrap.
        T out = r;
        for (int i = 0; i < 4; ++i)
            parts<T, unsigned char>(out)[i] = (unsigned char)intAverage(parts<const T, const unsigned char>(r)[i],
                parts<const T, const unsigned char>(l)[i], parts<const T, const unsigned char>(p)[i],
                parts<const T, const unsigned char>(n)[i]);
        return out;
    } else {
        using C = typename isPoint<T>::component;
        T out = r;
        for (int i = 0; i < isPoint<T>::n; ++i) {
            const C a = parts<const T, const C>(r)[i], b = parts<const T, const C>(l)[i];
            const C c = parts<const T, const C>(p)[i], d = parts<const T, const C>(n)[i];
            C v;
            if constexpr (std::is_integral_v<C>) {
                v = C(intAverage(a, b, c, d));
            } else {
                // Each partial sum rounded to the component type.
                C s = C(a + b);
                s = C(s + c);
                s = C(s + d);
                v = C(s * C(0.25));
            }
            parts<T, C>(out)[i] = v;
        }
        return out;
    }
}

// The linear rescale of one integer element.
template <class T> T stretchInteger(T v, T minimum, float inverse, float d, T newMinimum)
{
    // The difference is taken in 64 bits, so it cannot overflow for extreme elements. With old
    // values 0 to 4 and new ones 100 to 110, v = 3 gives 0.75, then 7.5, truncated to 7, and the
    // result is 107.
    const float t = float(double(int64_t(v) - int64_t(minimum))) * inverse;
    const float scaled = t * d;
    const int64_t k = int64_t(std::trunc(double(scaled)));
    return T(uint64_t(int64_t(newMinimum)) + uint64_t(k)); // wraps in the width of T
}

} // namespace

template <class T> unsigned int map<T>::getSideDimension(long lvl)
{
    // Level 8 gives 257. A negative level gives a power below one, floored to 0, hence a side of
    // 1.
    const double side = std::floor(std::pow(2.0, double(lvl)));
    // A side that would not fit in 32 bits is reported as 0; level 31 is the largest that fits.
    if (side >= 4294967295.0)
        return 0;
    return unsigned(side) + 1u;
}

template <class T> void map<T>::setOne(T& v)
{
    if constexpr (isColor<T>) {
        v = CORE::color(255, 255, 255, 255);
    } else if constexpr (isPoint<T>::value) {
        using C = typename isPoint<T>::component;
        for (int i = 0; i < isPoint<T>::n; ++i)
            parts<T, C>(v)[i] = std::numeric_limits<C>::max();
    } else {
        v = std::numeric_limits<T>::max();
    }
}

template <class T> void map<T>::setZero(T& v)
{
    // The smallest value for integers, the smallest positive normal for
    // floating types.
    if constexpr (isColor<T>) {
        v = CORE::color(0, 0, 0, 0);
    } else if constexpr (isPoint<T>::value) {
        using C = typename isPoint<T>::component;
        for (int i = 0; i < isPoint<T>::n; ++i)
            parts<T, C>(v)[i] = std::numeric_limits<C>::min();
    } else {
        v = std::numeric_limits<T>::min();
    }
}

template <class T> void map<T>::clear()
{
    // Clearing the vector keeps its capacity, which lets the setters obtain room first and then
    // clear and assign without a further allocation.
    array.clear();
    width = height = 0;
    level = LEVEL_NONE;
}

// Makes sure the array can hold count elements. When it has to grow it swaps in a new empty
// vector, so the old elements are lost on success but not copied needlessly; if memory runs out
// the array is untouched.
template <class T> bool map<T>::makeRoom(std::size_t count)
{
    if (array.capacity() >= count)
        return true;
    try {
        std::vector<T> room;
        room.reserve(count);
        array.swap(room);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <class T> bool map<T>::set(const T* values, std::size_t valueCount, unsigned int w, unsigned int h)
{
    // Widening w before the multiplication keeps the product from wrapping at 32 bits where size_t
    // is wider. Surplus values are accepted and ignored.
    if (!sizeAllowed(w, h) || !values || valueCount < std::size_t(w) * h || !makeRoom(std::size_t(w) * h))
        return false;
    // This resets the level too, and it is not derived again here, so even a square grid filled
    // from values has LEVEL_NONE.
    clear();
    width = w;
    height = h;
    array.assign(values, values + std::size_t(w) * h);
    return true;
}

template <class T> bool map<T>::set(int lvl, T value) { return set(MAP_LEVEL(lvl), value); }

template <class T> bool map<T>::set(MAP_LEVEL lvl, T value)
{
    if (lvl == LEVEL_NONE)
        return false;
    const unsigned int side = getSideDimension(lvl);
    if (!sizeAllowed(side, side) || !makeRoom(std::size_t(side) * side))
        return false;
    // The level must be stored after clear, which would reset it.
    clear();
    level = lvl;
    width = height = side;
    array.assign(std::size_t(side) * side, value);
    return true;
}

template <class T> bool map<T>::set(unsigned int w, unsigned int h, T value)
{
    if (!sizeAllowed(w, h) || !makeRoom(std::size_t(w) * h))
        return false;
    clear();
    width = w;
    height = h;
    // Side 257 gives n = 256 and level 8; side 256 gives n = 255 and level 7, so a side that is
    // not a power of two plus one is rounded down. Zero is split off because __builtin_clz has no
    // defined result for it.
    if (w == h) {
        // floor(log2(w - 1)); log2(0) is minus infinity, stored as INT_MIN.
        const unsigned int n = w - 1;
        level = n == 0 ? MAP_LEVEL(INT_MIN) : MAP_LEVEL(31 - __builtin_clz(n));
    }
    array.assign(std::size_t(w) * h, value);
    return true;
}

template <class T> bool map<T>::clone(map& target)
{
    // The target is emptied before the attempt, so it ends up empty when the size is refused or
    // memory runs out. Its level is worked out from the size, not copied.
    target.clear();
    T zero;
    setZero(zero);
    if (!target.set(width, height, zero))
        return false;
    std::copy(array.begin(), array.end(), target.array.begin());
    return true;
}

template <class T> void map<T>::computeMinMax(T& minimum, T& maximum) const
{
    // Starting each extreme at the opposite end lets the first element replace it. Floating types
    // need lowest(), since setZero gives a small positive value that would hide an all-negative
    // grid. With no elements the minimum stays above the maximum.
    setOne(minimum);
    if constexpr (std::is_floating_point_v<T>)
        maximum = std::numeric_limits<T>::lowest();
    else
        setZero(maximum);
    for (const T& v : array) {
        if (v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }
}

template <class T> void map<T>::computeBlurring(unsigned int passes)
{
    // Below three columns or rows there is no inner element. Border elements are read as
    // neighbours but not written.
    if (passes == 0 || width < 3 || height < 3)
        return;
    T* a = array.data();
    const std::size_t w = width;
    for (unsigned int pass = 0; pass < passes; ++pass) {
        // Column by column, in place: the left and previous-row neighbours
        // already hold this pass's values.
        for (std::size_t x = 1; x + 1 < width; ++x) {
            for (std::size_t y = 1; y + 1 < height; ++y) {
                const std::size_t i = x + y * w;
                // The element's own old value does not count: neighbours 8, 0, 0 and 0 turn a 100
                // into 2. Swapping the two loops would change which neighbours are already
                // updated, and so the result.
                a[i] = average<T>(a[i + 1], a[i - 1], a[i - w], a[i + w]);
            }
        }
    }
}

template <class T> void map<T>::stretch(T newMinimum, T newMaximum)
{
    if constexpr (isColor<T> || isPoint<T>::value) {
        return; // no linear order to rescale
    } else {
        T minimum, maximum;
        computeMinMax(minimum, maximum);
        if constexpr (std::is_same_v<T, float>) {
            const float range = maximum - minimum;
            // A flat grid is left as it is, which also avoids dividing by zero.
            if (range == 0.0f)
                return;
            const float d = newMaximum - newMinimum;
            // Equal new bounds leave the grid unchanged instead of flattening it to that value.
            if (d == 0.0f)
                return;
            const float inverse = 1.0f / range;
            for (float& v : array) {
                // Separate float variables keep the steps apart: values 2 to 6 stretched to 0 to 8
                // take v = 3 to 0.25, then to 2.
                const float t = (v - minimum) * inverse;
                const float s = t * d;
                v = newMinimum + s;
            }
        } else if constexpr (std::is_same_v<T, double>) {
            const double range = maximum - minimum;
            if (range == 0.0)
                return;
            const double d = newMaximum - newMinimum;
            if (d == 0.0)
                return;
            const double inverse = 1.0 / range;
            for (double& v : array)
                v = newMinimum + (v - minimum) * inverse * d;
        } else {
            // Range and d in int (32-bit unsigned for unsigned int), wrapping,
            // then as float.
            using W = std::conditional_t<std::is_same_v<T, unsigned int>, uint32_t, int32_t>;
            // Subtracting as uint32_t avoids signed overflow.
            const W range = W(uint32_t(W(maximum)) - uint32_t(W(minimum)));
            if (range == 0)
                return;
            const W d = W(uint32_t(W(newMaximum)) - uint32_t(W(newMinimum)));
            if (d == 0)
                return;
            const float inverse = 1.0f / float(range);
            const float df = float(d);
            for (T& v : array)
                v = stretchInteger<T>(v, minimum, inverse, df, newMinimum);
        }
    }
}

// The member bodies are visible only in this source file, so a new element type needs its own line
// in this list before other sources can link against it.
template class map<unsigned char>;
template class map<signed char>;
template class map<unsigned short>;
template class map<short>;
template class map<unsigned int>;
template class map<int>;
template class map<float>;
template class map<double>;
template class map<MATH::point2<int>>;
template class map<MATH::point3<int>>;
template class map<MATH::point4<int>>;
template class map<MATH::point2<float>>;
template class map<MATH::point3<float>>;
template class map<MATH::point4<float>>;
template class map<MATH::point2<double>>;
template class map<MATH::point3<double>>;
template class map<MATH::point4<double>>;
template class map<CORE::color>;

} // namespace VYR::SYSTEM

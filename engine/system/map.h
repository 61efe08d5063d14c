// A width x height grid of T stored row after row in one contiguous array:
// element (x, y) at x + y * width. Sized freely or by a level n (square,
// side 2^n + 1), the terrain's sizes. Whole-map operations: clone, min/max,
// in-place four-neighbour blurring of the interior, and a linear stretch to
// a new range. Instances: the eight scalar types, points over int, float and
// double, and colours (see map.cpp).
//
// Element access is unchecked: callers keep x < width, y < height and
// i < width * height. Sizes whose element count exceeds maxElements or
// whose elements take more than maxBytes are refused (set returns false), so
// the count never wraps and a size read from a file cannot ask for more
// memory than a map may hold; an allocation that still fails is refused the
// same way.
#pragma once

#include <climits>
#include <cstddef>
#include <vector>

namespace VYR::SYSTEM {

template <class T> class map {
public:
    // n stands for side 2^n + 1; LEVEL_NONE for a map without a level.
    enum MAP_LEVEL : int {
        LEVEL_NONE = -1,
        LEVEL_0 = 0,
        LEVEL_1,
        LEVEL_2,
        LEVEL_3,
        LEVEL_4,
        LEVEL_5,
        LEVEL_6,
        LEVEL_7,
        LEVEL_8,
        LEVEL_9,
        LEVEL_10,
        LEVEL_11,
        LEVEL_12,
        LEVEL_13,
        LEVEL_14,
        LEVEL_15,
    };

    // Largest element count a map holds (indices stay within int).
    static constexpr std::size_t maxElements = std::size_t(INT_MAX);
    // Largest array a map holds, in bytes: a level-15 map of bytes fits,
    // one of wider elements does not.
    static constexpr std::size_t maxBytes = std::size_t(1) << 31;

    map() = default;
    map(unsigned int width, unsigned int height, T value) { set(width, height, value); }
    map(const map&) = default;
    map& operator=(const map&) = default;
    virtual ~map() = default;

    // --- sizing: each refused size returns false and changes nothing ------
    // Copies the first width * height of valueCount values; refused when a
    // side is 0, values is null or holds fewer. The level stays LEVEL_NONE.
    virtual bool set(const T* values, std::size_t valueCount, unsigned int width, unsigned int height);
    // Square of side getSideDimension(level) filled with value; refused for
    // LEVEL_NONE.
    virtual bool set(int level, T value);
    virtual bool set(MAP_LEVEL level, T value);
    // Filled with value; a square size also gets the level
    // floor(log2(width - 1)) (side 1: INT_MIN).
    virtual bool set(unsigned int width, unsigned int height, T value);
    // No elements (capacity kept), sides 0, LEVEL_NONE.
    virtual void clear();
    // target.clear(), target.set(width, height, zero), then the elements as
    // one block; false (target left cleared) when this map is empty.
    virtual bool clone(map& target);

    // --- whole-map operations ---------------------------------------------
    // Smallest and largest element by the type's order (numeric; byte-wise
    // for points; red, green, blue, alpha for colours); strict tests, so the
    // first of equal elements stays and NaN replaces neither. An empty map
    // returns the start values: setOne and setZero (lowest finite value for
    // the maximum of float and double maps).
    virtual void computeMinMax(T& minimum, T& maximum) const;
    // passes rounds of in-place averaging of the four edge neighbours of the
    // interior cells, column by column (left and previous-row neighbours
    // already hold this pass's values). Borders are never written.
    virtual void computeBlurring(unsigned int passes);
    // Maps [min, max] linearly onto [newMinimum, newMaximum]; nothing for a
    // constant map, an empty new range, points and colours.
    virtual void stretch(T newMinimum, T newMaximum);

    // --- access ------------------------------------------------------------
    unsigned int getWidth() const { return width; }
    unsigned int getHeight() const { return height; }
    int getLevel() const { return level; }
    T* getArray() { return array.data(); }
    const T* getArray() const { return array.data(); }
    T& getValue(unsigned int i) { return array[i]; }
    const T& getValue(unsigned int i) const { return array[i]; }
    T& operator[](int i) { return array[std::size_t(i)]; }
    const T& operator[](int i) const { return array[std::size_t(i)]; }
    T& getValue(unsigned int x, unsigned int y) { return array[convert2D(x, y)]; }
    const T& getValue(unsigned int x, unsigned int y) const { return array[convert2D(x, y)]; }
    void setValue(const unsigned int& i, const T& v) { array[i] = v; }
    void setValue(const unsigned int& x, const unsigned int& y, const T& v) { array[convert2D(x, y)] = v; }

    // 2^level + 1 (floating power, truncated): 0 -> 2, 10 -> 1025, negative
    // levels -> 1; 0 for levels whose side does not fit in 32 bits.
    static unsigned int getSideDimension(MAP_LEVEL level) { return getSideDimension(long(level)); }
    static unsigned int getSideDimension(long level);
    // The top and bottom values of T.
    static void setOne(T& v);
    static void setZero(T& v);

protected:
    std::size_t convert2D(const unsigned int& x, const unsigned int& y) const
    {
        return std::size_t(x) + std::size_t(y) * width;
    }

    std::vector<T> array;
    unsigned int width = 0;
    unsigned int height = 0;
    MAP_LEVEL level = LEVEL_NONE;

private:
    static bool sizeAllowed(unsigned int w, unsigned int h)
    {
        const std::size_t count = std::size_t(w) * std::size_t(h);
        return w != 0 && h != 0 && count <= maxElements && count <= maxBytes / sizeof(T);
    }
    // Room for count elements in array, its contents kept unless a new
    // block is taken; false, array untouched, when memory is short.
    bool makeRoom(std::size_t count);
};

} // namespace VYR::SYSTEM

namespace VYR::CORE {
class color;
}
namespace VYR::MATH {
template <class T> class point2;
template <class T> class point3;
template <class T> class point4;
} // namespace VYR::MATH

namespace VYR::SYSTEM {
extern template class map<unsigned char>;
extern template class map<signed char>;
extern template class map<unsigned short>;
extern template class map<short>;
extern template class map<unsigned int>;
extern template class map<int>;
extern template class map<float>;
extern template class map<double>;
extern template class map<MATH::point2<int>>;
extern template class map<MATH::point3<int>>;
extern template class map<MATH::point4<int>>;
extern template class map<MATH::point2<float>>;
extern template class map<MATH::point3<float>>;
extern template class map<MATH::point4<float>>;
extern template class map<MATH::point2<double>>;
extern template class map<MATH::point3<double>>;
extern template class map<MATH::point4<double>>;
extern template class map<CORE::color>;
} // namespace VYR::SYSTEM

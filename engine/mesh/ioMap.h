// Raw value-map files: the engine's 2D grids (height fields, shade and
// shadow maps, any grid of numbers) as header-less files of width x height
// little-endian samples. The sample width is not stored: it is the file
// length divided by the cell count and must be 1 (unsigned 8-bit), 2
// (unsigned 16-bit), 4 (float) or 8 (double); bytes beyond the samples are
// ignored. Sample c of file row r goes to cell width * c + r, so a file's
// rows become the grid's columns. Files are written as the grid's array in
// memory order at the width of its element type.
//
// Only square grids are read (other sizes would address cells outside the
// grid or write cells twice). A refused file gives false and one console
// line; the grid is unchanged, except that a file whose sample width is not
// 1, 2, 4 or 8 leaves the grid resized and filled with the fill value (the
// element type's smallest value, or the smallest positive normal number for
// float and double). A grid whose set gives another size than asked (a
// height map keeps sides of 2^L + 1 only) gets no samples and fails.
#pragma once

#include "engine/system/map.h"

#include <cstdint>
#include <string>

namespace VYR::IO {

// E: signed char, unsigned char, short, unsigned short, int, unsigned int,
// float or double.
template <class E> class ioMap {
public:
    using grid = VYR::SYSTEM::map<E>;

    // Sides w and h > 0 and equal; length at least one byte per cell.
    static bool loadMapRAWFromMemory(const void* bytes, std::uint32_t length, int width, int height, grid& target);
    // The square of side 2^level + 1 (level 8: 257 x 257).
    static bool loadMapRAWFromMemory(const void* bytes, std::uint32_t length, unsigned long level, grid& target);
    static bool loadMapRAWFromFile(const std::string& path, int width, int height, grid& target);
    static bool loadMapRAWFromFile(const std::string& path, unsigned long level, grid& target);
    static bool loadMapRAWFromZipFile(
        const std::string& archive, const std::string& entry, int width, int height, grid& target);
    static bool loadMapRAWFromZipFile(
        const std::string& archive, const std::string& entry, unsigned long level, grid& target);
    // False for an empty grid or a file that cannot be written.
    static bool saveMapRAWToFile(const std::string& path, const grid& source);

    // The value the grid is filled with before the samples are stored.
    static E fillValue();
};

extern template class ioMap<signed char>;
extern template class ioMap<unsigned char>;
extern template class ioMap<short>;
extern template class ioMap<unsigned short>;
extern template class ioMap<int>;
extern template class ioMap<unsigned int>;
extern template class ioMap<float>;
extern template class ioMap<double>;

} // namespace VYR::IO

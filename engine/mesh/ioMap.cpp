/*
 * Loads header-less square sample files into a value grid and writes a grid back out as
 * little-endian bytes. Each file or archive loader reads the whole content into a block and hands
 * it to the memory loader, whose level form first turns the level into a side. The memory loader
 * checks sides and length, resizes the grid, derives the sample width and only then stores
 * converted samples. Size and format checks report through refuse, whose false goes straight back
 * to the caller. The instantiations at the end match the header's extern list, so a new element
 * type must be added to both.
 */
#include "engine/mesh/ioMap.h"

#include "engine/core/ioFile.h"
#include "engine/system/console.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

namespace VYR::IO {

namespace {

bool refuse(const std::string& what, const std::string& reason)
{
    VYR::SYSTEM::consoleLine("ioMap: " + what + ": " + reason);
    return false;
}

// Puts the value together byte by byte with p[0] lowest, so the result depends neither on the
// machine's byte order nor on p being aligned. The bytes 34 12 give 0x1234. At most 8 bytes fit
// the result.
std::uint64_t readLittle(const std::uint8_t* p, unsigned bytes)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

// A floating sample for an integer grid: truncated toward zero, then its low
// bits. Values beyond 64 bits saturate first and NaN reads 0, so no input
// reaches an undefined conversion.
template <class E> E fromFloating(double v)
{
    if constexpr (std::is_floating_point_v<E>) {
        return static_cast<E>(v);
    } else {
        if (std::isnan(v))
            return E(0);
        std::int64_t whole;
        // As a double this literal rounds up to 2^63, one more than the type can hold, so >= is
        // needed to send 2^63 itself to the saturating branch.
        if (v >= 9223372036854775807.0)
            whole = std::numeric_limits<std::int64_t>::max();
        else if (v <= -9223372036854775808.0)
            whole = std::numeric_limits<std::int64_t>::min();
        else
            whole = static_cast<std::int64_t>(v);
        // Going through unsigned 64 bits keeps the low bits: for unsigned char, 300.9 becomes 300
        // and then 44, and -1.7 becomes -1 and then 255.
        return static_cast<E>(static_cast<std::uint64_t>(whole));
    }
}

// Integer samples are read as unsigned and then cast to E: a byte 200 becomes -56 in a signed char
// grid, and 0x1234 leaves 0x34 in an unsigned char grid. The default case means width 8, because
// the caller refuses widths other than 1, 2, 4 and 8.
template <class E> E sample(const std::uint8_t* p, unsigned width)
{
    switch (width) {
    case 1:
        return static_cast<E>(p[0]);
    case 2:
        return static_cast<E>(static_cast<std::uint16_t>(readLittle(p, 2)));
    case 4:
        return fromFloating<E>(std::bit_cast<float>(static_cast<std::uint32_t>(readLittle(p, 4))));
    default:
        return fromFloating<E>(std::bit_cast<double>(readLittle(p, 8)));
    }
}

// Whole file or entry into a block the guard frees.
struct block {
    // Freeing null does nothing, so a read that delivers no buffer needs no special case. A block
    // must not be copied, or two destructors would free the same pointer.
    void* data = nullptr;
    std::uint32_t length = 0;
    ~block() { std::free(data); }
};

bool sideOfLevel(unsigned long level, int& side)
{
    // The level is capped before the cast so that a huge unsigned long cannot turn into a negative
    // long.
    const unsigned int s = VYR::SYSTEM::map<float>::getSideDimension(static_cast<long>(std::min(level, 64ul)));
    if (s == 0 || s > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return false;
    side = static_cast<int>(s);
    return true;
}

} // namespace

template <class E> E ioMap<E>::fillValue()
{
    // The lowest integer; for float and double the smallest positive normal.
    return std::numeric_limits<E>::min();
}

template <class E>
bool ioMap<E>::loadMapRAWFromMemory(const void* bytes, std::uint32_t length, int width, int height, grid& target)
{
    if (!bytes || length == 0)
        return refuse("raw map", "no data");
    if (width <= 0 || height <= 0)
        return refuse("raw map", "sides must be positive");
    if (width != height)
        return refuse("raw map", "only square grids are read");
    // Multiplied in 64 bits because the product of two int sides can pass 32 bits, as 65537 x
    // 65537 does. The check below also makes the later division give at least 1.
    const std::uint64_t cells = std::uint64_t(width) * std::uint64_t(height);
    if (cells > length)
        return refuse("raw map", "fewer bytes than cells");
    if (!target.set(static_cast<unsigned>(width), static_cast<unsigned>(height), fillValue()))
        return refuse("raw map", "the grid cannot take that size");
    // The loop below writes w * w cells, so a grid that settled on other sides must be turned away
    // before any sample is stored.
    if (target.getWidth() != static_cast<unsigned>(width) || target.getHeight() != static_cast<unsigned>(height))
        return refuse("raw map", "the grid does not keep that size");

    // The division drops surplus bytes: 132100 bytes for 257 x 257 = 66049 cells give width 2 and
    // leave 2 bytes unread.
    const std::uint64_t sampleWidth = length / cells;
    if (sampleWidth != 1 && sampleWidth != 2 && sampleWidth != 4 && sampleWidth != 8)
        return refuse("raw map", "sample width " + std::to_string(sampleWidth) + " is not 1, 2, 4 or 8");
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    const auto w = static_cast<unsigned>(width);
    const auto sw = static_cast<unsigned>(sampleWidth);
    // With w = 3, the file's second sample goes to cell 3 and its fourth to cell 1.
    E* cellsOut = target.getArray();
    // File row r, sample c: cell w * c + r (rows become columns).
    for (unsigned r = 0; r < w; ++r)
        for (unsigned c = 0; c < w; ++c, p += sw)
            cellsOut[std::size_t(w) * c + r] = sample<E>(p, sw);
    return true;
}

template <class E>
bool ioMap<E>::loadMapRAWFromMemory(const void* bytes, std::uint32_t length, unsigned long level, grid& target)
{
    int side = 0;
    if (!sideOfLevel(level, side))
        return refuse("raw map", "level " + std::to_string(level) + " is too large");
    return loadMapRAWFromMemory(bytes, length, side, side, target);
}

template <class E> bool ioMap<E>::loadMapRAWFromFile(const std::string& path, int width, int height, grid& target)
{
    block file;
    if (!ioFile::readFromFile(path, file.data, file.length, true))
        return false;
    return loadMapRAWFromMemory(file.data, file.length, width, height, target);
}

template <class E> bool ioMap<E>::loadMapRAWFromFile(const std::string& path, unsigned long level, grid& target)
{
    block file;
    if (!ioFile::readFromFile(path, file.data, file.length, true))
        return false;
    return loadMapRAWFromMemory(file.data, file.length, level, target);
}

template <class E>
bool ioMap<E>::loadMapRAWFromZipFile(
    const std::string& archive, const std::string& entry, int width, int height, grid& target)
{
    block bytes;
    if (!ioFile::readFromZipFile(archive, entry, bytes.data, bytes.length))
        return false;
    return loadMapRAWFromMemory(bytes.data, bytes.length, width, height, target);
}

template <class E>
bool ioMap<E>::loadMapRAWFromZipFile(
    const std::string& archive, const std::string& entry, unsigned long level, grid& target)
{
    block bytes;
    if (!ioFile::readFromZipFile(archive, entry, bytes.data, bytes.length))
        return false;
    return loadMapRAWFromMemory(bytes.data, bytes.length, level, target);
}

template <class E> bool ioMap<E>::saveMapRAWToFile(const std::string& path, const grid& source)
{
    const std::uint64_t cells = std::uint64_t(source.getWidth()) * source.getHeight();
    const std::uint64_t bytes = cells * sizeof(E);
    if (cells == 0)
        return refuse(path, "empty grid");
    // The size is computed in 64 bits and must fit the 32-bit length handed to the writer, or the
    // cast at the end would cut it.
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        return refuse(path, "grid too large for one file");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes));
    const E* values = source.getArray();
    for (std::size_t i = 0; i < cells; ++i) {
        // bit_cast needs types of equal size, so the branch is picked at compile time. Shifting
        // out the lowest byte first gives the same file on every machine: the short 0x1234 is
        // written as 34 12.
        std::uint64_t raw;
        if constexpr (sizeof(E) == 8)
            raw = std::bit_cast<std::uint64_t>(values[i]);
        else if constexpr (sizeof(E) == 4)
            raw = std::bit_cast<std::uint32_t>(values[i]);
        else if constexpr (sizeof(E) == 2)
            raw = std::bit_cast<std::uint16_t>(values[i]);
        else
            raw = std::bit_cast<std::uint8_t>(values[i]);
        for (std::size_t b = 0; b < sizeof(E); ++b)
            out[i * sizeof(E) + b] = static_cast<std::uint8_t>(raw >> (8 * b));
    }
    const void* data = out.data();
    return ioFile::writeToFile(path, data, static_cast<std::uint32_t>(bytes));
}

template class ioMap<signed char>;
template class ioMap<unsigned char>;
template class ioMap<short>;
template class ioMap<unsigned short>;
template class ioMap<int>;
template class ioMap<unsigned int>;
template class ioMap<float>;
template class ioMap<double>;

} // namespace VYR::IO

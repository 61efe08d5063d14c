// A bounds-checked reader of TIFF directories (TIFF 6.0, section 2), used for
// TIFF files and for the EXIF segment of JPEG files. Every offset and count
// comes from the file and is checked against its size before use.
#include "platform/image/codecsInternal.h"

#include <algorithm>

namespace plat::image::detail {

namespace {

constexpr uint16_t exifPointerTag = 0x8769;
constexpr int maxEntries = 4096;
constexpr uint64_t maxValueBytes = 1 << 16;

class tiffBytes {
public:
    tiffBytes(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) { }
    bool has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint16_t u16(uint64_t at) const
    {
        const uint8_t* p = data_ + at;
        return big_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t u32(uint64_t at) const
    {
        const uint8_t* p = data_ + at;
        return big_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    const uint8_t* at(uint64_t offset) const { return data_ + offset; }
    bool bigEndian() const { return big_; }

private:
    const uint8_t* data_;
    size_t size_;
    bool big_;
};

// Bytes of one element of a field type; 0 for unknown types.
unsigned elementSize(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// Reads one directory; returns the offset of the EXIF directory it points
// to, or 0.
uint32_t readDirectory(const tiffBytes& file, uint64_t offset, std::vector<propertyItem>& out)
{
    if (!file.has(offset, 2))
        return 0;
    const int count = std::min<int>(file.u16(offset), maxEntries);
    uint32_t exif = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t entry = offset + 2 + 12 * uint64_t(i);
        if (!file.has(entry, 12))
            break;
        const uint16_t tag = file.u16(entry);
        const uint16_t type = file.u16(entry + 2);
        const uint64_t elements = file.u32(entry + 4);
        const unsigned size = elementSize(type);
        if (size == 0)
            continue;
        const uint64_t bytes = elements * size;
        if (tag == exifPointerTag && (type == 4 || type == 13) && elements == 1) {
            exif = file.u32(entry + 8);
            continue;
        }
        if (bytes == 0 || bytes > maxValueBytes)
            continue;
        const uint64_t valueAt = bytes <= 4 ? entry + 8 : file.u32(entry + 8);
        if (!file.has(valueAt, bytes))
            continue;
        propertyItem item;
        item.tag = tag;
        item.type = type;
        item.value.assign(file.at(valueAt), file.at(valueAt) + bytes);
        if (file.bigEndian() && size > 1) {
            // Rationals are two 4-byte numbers, each swapped on its own.
            const unsigned word = size == 8 ? 4 : size;
            for (size_t k = 0; k + word <= item.value.size(); k += word)
                std::reverse(item.value.begin() + long(k), item.value.begin() + long(k + word));
        }
        out.push_back(std::move(item));
    }
    return exif;
}

} // namespace

void readTiffTags(const uint8_t* data, size_t size, std::vector<propertyItem>& properties)
{
    if (!data || size < 8)
        return;
    bool big;
    if (data[0] == 'I' && data[1] == 'I')
        big = false;
    else if (data[0] == 'M' && data[1] == 'M')
        big = true;
    else
        return;
    const tiffBytes file(data, size, big);
    if (file.u16(2) != 42)
        return;
    const uint32_t first = file.u32(4);
    const uint32_t exif = readDirectory(file, first, properties);
    if (exif != 0 && exif != first)
        readDirectory(file, exif, properties);
}

} // namespace plat::image::detail

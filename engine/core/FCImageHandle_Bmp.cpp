/*
 * Reads and writes uncompressed BMP files, with or without colour masks. Reading checks each
 * header field against the number of bytes held before using it, has the picture allocate itself
 * from the header, then copies palette and pixels; the frame is added only at the end, so a
 * refused file adds nothing. Writing builds everything before the pixels in one buffer and sends
 * it and the pixel memory to a replacement file.
 */
#include "engine/core/FCImageHandle_Bmp.h"

#include "platform/fs/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t fileHeaderSize = 14;
// A file must hold at least a sixteenth of its pixel bytes; pictures up to
// the floor load from any file.
constexpr uint64_t maxDeclaredPerHeldByte = 16;
constexpr uint64_t alwaysPlausibleBytes = uint64_t(1) << 20;

uint32_t readU32(const uint8_t* p)
{
    // Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void writeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

bool FCImageHandle_Bmp::readMemory(
    const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag&) const
{
    // More than 14 bytes guarantees that the signature and the offset field at bytes 10 to 13 can
    // be read.
    if (!data || size <= fileHeaderSize)
        return fail("BMP", "file too short");
    if (data[0] != 'B' || data[1] != 'M')
        return fail("BMP", "no BM signature");
    const uint64_t offset = readU32(data + 10);
    if (offset >= size)
        return fail("BMP", "pixel offset " + std::to_string(offset) + " not below file size " + std::to_string(size));
    if (size < fileHeaderSize + FCBitmapInfoHeader::byteSize)
        return fail("BMP", "info header truncated");
    const FCBitmapInfoHeader header = FCBitmapInfoHeader::read(data + fileHeaderSize);
    if (header.size < FCBitmapInfoHeader::byteSize)
        return fail("BMP", "info header size " + std::to_string(header.size) + " below 40");
    // Added in 64 bits: a header size of 4294967295 plus 14 would wrap to 13 in 32 bits and pass.
    if (fileHeaderSize + uint64_t(header.size) > size)
        return fail("BMP", "info header truncated");

    uint32_t masks[3] = {0, 0, 0};
    if (header.compression == 3) {
        // The masks follow a 40-byte header and sit at the same place inside
        // the longer ones.
        if (fileHeaderSize + FCBitmapInfoHeader::byteSize + 12 > size)
            return fail("BMP", "colour masks truncated");
        // The masks are read from bytes 54, 58 and 62, hence the check for 66 bytes above.
        for (int i = 0; i < 3; ++i)
            masks[i] = readU32(data + fileHeaderSize + FCBitmapInfoHeader::byteSize + 4 * i);
    }

    // The pixels are later copied as one block without reordering rows or unpacking, so other
    // layouts have to be refused before that.
    if (header.height < 0)
        return fail("BMP", "top-down bitmaps are not supported");
    if (header.compression == 1 || header.compression == 2)
        return fail("BMP", "run-length compression is not supported");
    // A cut-short file loads with its missing rows zero, but only while it
    // plausibly holds the picture: its pixel bytes must be a fair share of
    // what the header declares, so a few bytes never cost gigabytes.
    const uint64_t available = size - size_t(offset);
    if (header.width > 0 && header.height > 0 && header.bitCount > 0) {
        // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which gives 32 bytes
        // and not 30.
        const uint64_t declared = (uint64_t(header.width) * header.bitCount + 31) / 32 * 4 * uint64_t(header.height);
        // With 100000 bytes held the limit is 1600000, so a 1000 x 1000 picture at 24 bits,
        // declaring 3000000, is refused. Below 65536 held bytes the 1 MiB floor applies.
        if (declared > std::max(alwaysPlausibleBytes, available * maxDeclaredPerHeldByte))
            return fail("BMP",
                std::to_string(header.width) + " x " + std::to_string(header.height) + " at "
                    + std::to_string(header.bitCount) + " bits declares " + std::to_string(declared)
                    + " pixel bytes, the file holds " + std::to_string(available));
    }
    auto picture = std::make_unique<FCObjImage>();
    if (!picture->create(header, masks))
        return fail("BMP",
            "unsupported or too large: " + std::to_string(header.width) + " x " + std::to_string(header.height) + " at "
                + std::to_string(header.bitCount) + " bits, compression " + std::to_string(header.compression));

    if (picture->colorBits() <= 8) {
        // The palette follows the info header at its declared size, which may exceed 40. With a
        // 40-byte header and 256 entries it fills bytes 54 to 1077.
        const uint64_t paletteStart = fileHeaderSize + uint64_t(header.size);
        const int entries = picture->paletteCount();
        if (paletteStart + 4 * uint64_t(entries) > size)
            return fail("BMP", "palette truncated");
        std::vector<FCRGBQuad> palette(static_cast<size_t>(entries));
        std::memcpy(palette.data(), data + paletteStart, 4 * size_t(entries));
        picture->writePalette(palette.data(), entries);
    }

    // The smaller size bounds the copy at both ends, so surplus bytes in the file are ignored.
    // Rows run bottom-up, so those missing from a short file are the top ones.
    std::memcpy(picture->memory(), data + offset, size_t(std::min<uint64_t>(available, picture->imageBytes())));
    frames.add(std::move(picture));
    return true;
}

bool FCImageHandle_Bmp::writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag&) const
{
    if (!path || !picture.isValid())
        return false;
    std::vector<uint8_t> head(fileHeaderSize + FCBitmapInfoHeader::byteSize, 0);
    picture.header().write(head.data() + fileHeaderSize);
    if (picture.colorBits() <= 8) {
        const size_t start = head.size();
        head.resize(start + 4 * size_t(picture.paletteCount()));
        std::memcpy(head.data() + start, picture.palette(), 4 * size_t(picture.paletteCount()));
    } else if (picture.header().compression == 3) {
        for (int i = 0; i < 3; ++i) {
            uint8_t mask[4];
            writeU32(mask, picture.masks()[i]);
            head.insert(head.end(), mask, mask + 4);
        }
    }
    head[0] = 'B';
    head[1] = 'M';
    // Filled in last, because the head has its final size only once the palette or masks are
    // appended. The pixel offset is 54 for plain 24-bit, 66 with masks and 1078 with 256 palette
    // entries.
    writeU32(head.data() + 2, uint32_t(head.size() + picture.imageBytes()));
    writeU32(head.data() + 10, uint32_t(head.size()));

    // Written beside the file and renamed over it: a failed write leaves
    // the old picture as it was.
    plat::fs::fileReplacement file(path);
    if (!file.isOpen()) {
        errno = file.error();
        return fail("BMP", std::string("cannot create ") + path + ": " + std::strerror(file.error()));
    }
    // The chain stops at the first failure, so commit runs only after both writes succeeded.
    const bool ok
        = file.write(head.data(), head.size()) && file.write(picture.memory(), picture.imageBytes()) && file.commit();
    // Set before fail(), which preserves errno for the caller.
    errno = file.error();
    return ok || fail("BMP", std::string("cannot write ") + path + ": " + std::strerror(file.error()));
}

// Small helpers of the image tests: pictures with known pixels, file bytes,
// and the console lines a failed load writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/FCImageHandleBase.h"
#include "engine/core/FCObjImage.h"
#include "tests/engine/system/consoleCapture.h"

namespace VYR::TEST {

// A picture whose pixel bytes follow a pattern, so copies are comparable.
inline FCObjImage patternPicture(int width, int height, int bits, int seed = 0)
{
    FCObjImage p;
    EXPECT_TRUE(p.create(width, height, bits));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p.pixelAddress(0, y);
        const size_t bytes = (size_t(width) * size_t(bits) + 7) / 8;
        for (size_t i = 0; i < bytes; ++i)
            row[i] = uint8_t(i * 7 + size_t(y) * 31 + size_t(seed) * 13 + 1);
    }
    if (bits <= 8) {
        std::vector<FCRGBQuad> palette(size_t(1) << bits);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = FCRGBQuad{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 5 + seed), 0};
        p.writePalette(palette.data(), int(palette.size()));
    }
    return p;
}

// True when both pictures have the same size, depth and visible pixel bytes
// (row padding ignored).
inline ::testing::AssertionResult samePixels(const FCObjImage& a, const FCObjImage& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.colorBits() != b.colorBits())
        return ::testing::AssertionFailure() << a.width() << "x" << a.height() << "@" << a.colorBits() << " vs "
                                             << b.width() << "x" << b.height() << "@" << b.colorBits();
    if (a.colorBits() < 8) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.readPixelValue(x, y) != b.readPixelValue(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << a.readPixelValue(x, y)
                                                         << " vs " << b.readPixelValue(x, y);
        return ::testing::AssertionSuccess();
    }
    const size_t bytes = size_t(a.width()) * size_t(a.colorBits()) / 8;
    for (int y = 0; y < a.height(); ++y)
        for (size_t i = 0; i < bytes; ++i)
            if (a.pixelAddress(0, y)[i] != b.pixelAddress(0, y)[i])
                return ::testing::AssertionFailure()
                    << "row " << y << " byte " << i << ": " << int(a.pixelAddress(0, y)[i]) << " vs "
                    << int(b.pixelAddress(0, y)[i]);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult samePalette(const FCObjImage& a, const FCObjImage& b)
{
    if (a.paletteCount() != b.paletteCount())
        return ::testing::AssertionFailure() << a.paletteCount() << " vs " << b.paletteCount() << " entries";
    for (int i = 0; i < a.paletteCount(); ++i) {
        const FCRGBQuad p = a.palette()[i], q = b.palette()[i];
        if (p.blue != q.blue || p.green != q.green || p.red != q.red)
            return ::testing::AssertionFailure() << "entry " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file path in the test's private temporary folder.
inline std::filesystem::path tempPath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::filesystem::path(dir ? dir : "/tmp") / name;
}

inline uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Makes the platform codecs' factory current, as every image object (img)
// does, for tests that load and save JPEG, GIF, TIFF and PNG through
// FCObjImage directly.
inline void usePlatformCodecs()
{
    static const FCImageHandleFactory_Gdiplus factory;
    installFactory(&factory, false);
}

// Puts the factory current at construction back at destruction.
class factoryRestorer {
public:
    factoryRestorer() : was_(currentFactory()) { }
    ~factoryRestorer() { installFactory(&was_, false); }
    factoryRestorer(const factoryRestorer&) = delete;
    factoryRestorer& operator=(const factoryRestorer&) = delete;

private:
    const FCImageHandleFactory& was_;
};

inline size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

} // namespace VYR::TEST

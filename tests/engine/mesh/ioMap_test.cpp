/*
 * Checks how raw files of samples become value grids and how grids are written back. The loader
 * divides the file length by the cell count to get the sample width, sizes the grid, then stores
 * file rows as grid columns, so most expected values below are transposed. Two kinds of failure
 * are kept apart: bad sides or missing data leave the grid as it was, while a failure after sizing
 * leaves it full of the fill value. The later tests cover level-based sizes, archives and saving.
 */
#include "engine/mesh/ioMap.h"

#include "tests/engine/core/zipFixture.h"
#include "tests/engine/system/consoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using VYR::IO::ioMap;
using VYR::SYSTEM::map;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Byte i holds i, so with one-byte samples a cell's value is the file offset it came from. The
// callers stay at 64 bytes or fewer, well before the values would wrap.
std::string sequence(std::size_t n)
{
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(i);
    return out;
}

// The element type is deduced from the grid, also for a class derived from map.
template <class E> bool load(const std::string& file, int w, int h, map<E>& grid)
{
    return ioMap<E>::loadMapRAWFromMemory(file.data(), static_cast<std::uint32_t>(file.size()), w, h, grid);
}

TEST(ioMap, fileRowsBecomeGridColumns)
{
    map<float> grid;
    ASSERT_TRUE(load(sequence(9), 3, 3, grid));
    // Sample s goes to cell (s % 3) * 3 + s / 3: sample 5 is in row 1, column 2, and lands in cell
    // 7.
    const std::array<float, 9> want{0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(grid.getValue(i), want[i]) << i;
}

TEST(ioMap, sampleWidthComesFromTheLength)
{
    map<float> grid;
    // 18 bytes: 16-bit samples; 20 bytes: still 16-bit, the last 2 ignored.
    std::string wide;
    // Sample i is the byte pair (i, 1), low byte first, which reads 256 + i. Cell 3 holds sample
    // 1, hence 257, and 20 / 9 still gives a width of 2.
    for (int i = 0; i < 10; ++i)
        wide += bytes({i, 1});
    ASSERT_TRUE(load(wide.substr(0, 18), 3, 3, grid));
    EXPECT_EQ(grid.getValue(3), 257.0f);
    ASSERT_TRUE(load(wide, 3, 3, grid));
    EXPECT_EQ(grid.getValue(8), 264.0f);

    // 27 / 9 gives a width of 3, which no sample type has. The grid is already sized by then, so
    // its cells hold the fill value and not the samples of the load before.
    VYR::TEST::consoleCapture console;
    EXPECT_FALSE(load(sequence(27), 3, 3, grid));
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(grid.getValue(i), 1.1754944e-38f);
    EXPECT_NE(console.text.find("sample width 3"), std::string::npos);

    // Floats and doubles, little-endian.
    std::string floats, doubles;
    // Four cells make 16 bytes a width of 4 and 32 bytes a width of 8. A width of 4 is read as
    // float, not as an integer. The bytes are appended in the host's order, so the test expects a
    // little-endian machine.
    for (int i = 0; i < 4; ++i) {
        const float f = 0.5f + float(i);
        const double d = -2.25 * i;
        floats.append(reinterpret_cast<const char*>(&f), 4);
        doubles.append(reinterpret_cast<const char*>(&d), 8);
    }
    map<double> g;
    ASSERT_TRUE(load(floats, 2, 2, g));
    EXPECT_EQ(g.getValue(1), 2.5);
    ASSERT_TRUE(load(doubles, 2, 2, g));
    EXPECT_EQ(g.getValue(3), -6.75);
}

TEST(ioMap, integerGridsKeepTheLowBits)
{
    map<unsigned char> bytesGrid;
    ASSERT_TRUE(load(bytes({44, 1, 0, 0, 0, 0, 0, 0}), 2, 2, bytesGrid)); // 300 in the first sample
    EXPECT_EQ(bytesGrid.getValue(0), 44);
    map<short> shorts;
    // 65535 cut to 16 bits is -1 in a signed short.
    ASSERT_TRUE(load(bytes({0xFF, 0xFF, 0, 0, 0, 0, 0, 0}), 2, 2, shorts));
    EXPECT_EQ(shorts.getValue(0), -1);
    // Floating samples truncate toward zero; NaN and huge values stay defined.
    std::string floats;
    // In a 2 x 2 grid samples 0, 1, 2, 3 land in cells 0, 2, 1, 3, so cell 2 has the 70000.5 and
    // cell 1 the NaN.
    for (float f : {-3.75f, 70000.5f, std::nanf(""), 1e30f})
        floats.append(reinterpret_cast<const char*>(&f), 4);
    map<int> ints;
    ASSERT_TRUE(load(floats, 2, 2, ints));
    EXPECT_EQ(ints.getValue(0), -3);
    EXPECT_EQ(ints.getValue(2), 70000);
    EXPECT_EQ(ints.getValue(1), 0);
    // Beyond 64 bits a sample saturates to the 64-bit limit first, then
    // keeps its low bits: all ones above, all zeros below (at either sign of
    // infinity too).
    EXPECT_EQ(ints.getValue(3), -1);
    std::string huge;
    for (float f : {-1e30f, -INFINITY, 1e30f, INFINITY})
        huge.append(reinterpret_cast<const char*>(&f), 4);
    map<unsigned int> unsignedInts;
    ASSERT_TRUE(load(huge, 2, 2, ints));
    ASSERT_TRUE(load(huge, 2, 2, unsignedInts));
    const std::array<int, 4> saturated{0, -1, 0, -1}; // cells 0, 1, 2, 3: samples 1, 3, 2, 4
    const std::array<unsigned, 4> saturatedUnsigned{0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(ints.getValue(i), saturated[i]) << i;
        EXPECT_EQ(unsignedInts.getValue(i), saturatedUnsigned[i]) << i;
    }
    // 70000 does not fit 16 bits; the low ones give 70000 - 65536 = 4464.
    map<unsigned short> words;
    ASSERT_TRUE(load(floats, 2, 2, words));
    EXPECT_EQ(words.getValue(2), static_cast<unsigned short>(70000));
    // The fill value equals std::numeric_limits<E>::min(): the lowest value for integers, but the
    // smallest positive normal number for floating types.
    EXPECT_EQ(ioMap<signed char>::fillValue(), -128);
    EXPECT_EQ(ioMap<int>::fillValue(), -2147483647 - 1);
    EXPECT_EQ(ioMap<double>::fillValue(), 2.2250738585072014e-308);
}

// Two-byte samples are unsigned: 32768 and above keep their value in every
// grid wide enough for it (a 16-bit height sample of 40000 is 40000 m, not
// -25536).
template <class E> void expectUnsignedSamples()
{
    // File order 40000, 65535, 32768, 1: cells 0, 2, 1, 3 of a 2 x 2 grid.
    const std::string file = bytes({0x40, 0x9C, 0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00});
    map<E> grid;
    ASSERT_TRUE(load(file, 2, 2, grid));
    EXPECT_EQ(grid.getValue(0), E(40000));
    EXPECT_EQ(grid.getValue(2), E(65535));
    EXPECT_EQ(grid.getValue(1), E(32768));
    EXPECT_EQ(grid.getValue(3), E(1));
}

TEST(ioMap, twoByteSamplesAreUnsigned)
{
    expectUnsignedSamples<int>();
    expectUnsignedSamples<unsigned int>();
    expectUnsignedSamples<unsigned short>();
    expectUnsignedSamples<float>();
    expectUnsignedSamples<double>();
}

TEST(ioMap, refusedSizesLeaveTheGridAsItWas)
{
    const std::string file = sequence(64);
    struct row {
        int w, h;
        std::uint32_t length;
    };
    // -2 x -2 has the valid product 4, so the sides must be checked one by one. 4 x 2 and 2 x 4
    // would give a width of 64 / 8 = 8 and are still refused, as they are not square. 9 x 9 needs
    // more cells than there are bytes.
    const std::array<row, 6> rows{{{0, 3, 64}, {3, 0, 64}, {-2, -2, 64}, {4, 2, 64}, {2, 4, 64}, {9, 9, 64}}};
    VYR::TEST::consoleCapture console;
    for (const row& r : rows) {
        map<float> grid(1, 1, 7.0f);
        EXPECT_FALSE(ioMap<float>::loadMapRAWFromMemory(file.data(), r.length, r.w, r.h, grid)) << r.w << "x" << r.h;
        EXPECT_EQ(grid.getWidth(), 1u);
        EXPECT_EQ(grid.getValue(0), 7.0f);
    }
    // Sides whose product overflows 32 bits.
    map<float> grid(1, 1, 7.0f);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then be a divisor.
    EXPECT_FALSE(ioMap<float>::loadMapRAWFromMemory(file.data(), 64, 65536, 65536, grid));
    EXPECT_FALSE(ioMap<float>::loadMapRAWFromMemory(nullptr, 64, 2, 2, grid));
    EXPECT_FALSE(ioMap<float>::loadMapRAWFromMemory(file.data(), 0, 2, 2, grid));
    EXPECT_EQ(grid.getValue(0), 7.0f);
    // Six rows and the three calls after them, one line each.
    EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), 9);
}

// A grid that keeps only sides of 2^L + 1, as a height map does.
class levelGrid : public map<float> {
public:
    // The loader sizes the grid through this virtual call, so it must compare the resulting sides
    // with those it asked for. Here 6 x 6 becomes 5 x 5, and 36 samples would run past the 25
    // cells.
    bool set(unsigned int w, unsigned int h, float v) override
    {
        return map<float>::set(w > 5 ? 5 : w, h > 5 ? 5 : h, v);
    }
};

TEST(ioMap, aGridThatKeepsAnotherSizeGetsNoSamples)
{
    levelGrid grid;
    VYR::TEST::consoleCapture console;
    EXPECT_FALSE(load(sequence(36), 6, 6, grid));
    EXPECT_EQ(grid.getValue(1), 1.1754944e-38f);
}

TEST(ioMap, levelsFilesArchivesAndSaving)
{
    const fs::path dir = fs::temp_directory_path() / "maps";
    fs::create_directories(dir);
    map<float> grid;
    // This overload takes a level L instead of sides: 2 gives 2^2 + 1 = 5 cells a side.
    ASSERT_TRUE(ioMap<float>::loadMapRAWFromMemory(sequence(25).data(), 25, 2ul, grid));
    EXPECT_EQ(grid.getWidth(), 5u);
    EXPECT_EQ(grid.getValue(1), 5.0f);
    // 100 bytes over 25 cells are floats. Offset 4 is sample 1, in row 0 and column 1, so it lands
    // in cell 5.
    std::string floats(100, '\0');
    const float one = 1.0f;
    std::memcpy(floats.data() + 4, &one, 4);
    ASSERT_TRUE(ioMap<float>::loadMapRAWFromMemory(floats.data(), 100, 2ul, grid));
    EXPECT_EQ(grid.getValue(5), 1.0f);
    EXPECT_FALSE(ioMap<float>::loadMapRAWFromMemory(floats.data(), 100, 40ul, grid));

    // Save, then load back: square grids come back transposed.
    map<float> square(2, 2, 0.0f);
    // Saving does not undo the transposition that loading makes, so the value set at (1, 0)
    // returns at (0, 1).
    square.setValue(1u, 0u, 1.5f);
    ASSERT_TRUE(ioMap<float>::saveMapRAWToFile((dir / "f.raw").string(), square));
    EXPECT_EQ(fs::file_size(dir / "f.raw"), 16u);
    map<float> back;
    ASSERT_TRUE(ioMap<float>::loadMapRAWFromFile((dir / "f.raw").string(), 2, 2, back));
    EXPECT_EQ(back.getValue(0u, 1u), 1.5f);
    EXPECT_EQ(back.getValue(1u, 0u), 0.0f);

    // Files are written in the grid's own element type: 4 x 8 bytes here, 4 x 1 below.
    map<double> d(2, 2, 3.0);
    ASSERT_TRUE(ioMap<double>::saveMapRAWToFile((dir / "d.raw").string(), d));
    EXPECT_EQ(fs::file_size(dir / "d.raw"), 32u);
    map<unsigned char> c(2, 2, 9);
    ASSERT_TRUE(ioMap<unsigned char>::saveMapRAWToFile((dir / "c.raw").string(), c));
    EXPECT_EQ(fs::file_size(dir / "c.raw"), 4u);
    VYR::TEST::consoleCapture console;
    // A default-constructed grid is refused before any file is created.
    EXPECT_FALSE(ioMap<unsigned char>::saveMapRAWToFile((dir / "e.raw").string(), map<unsigned char>()));
    EXPECT_FALSE(fs::exists(dir / "e.raw"));

    // The entry is stored as H.RAW and asked for as h.raw, so the lookup must ignore case.
    const std::string archive = zipFixture::build({{"maps/H.RAW", sequence(25)}});
    std::ofstream(dir / "m.zip", std::ios::binary) << archive;
    map<short> s;
    ASSERT_TRUE(ioMap<short>::loadMapRAWFromZipFile((dir / "m.zip").string(), "maps/h.raw", 2ul, s));
    EXPECT_EQ(s.getValue(5), 1);
    ASSERT_TRUE(ioMap<short>::loadMapRAWFromZipFile((dir / "m.zip").string(), "maps/h.raw", 5, 5, s));
    EXPECT_FALSE(ioMap<short>::loadMapRAWFromFile((dir / "none.raw").string(), 2ul, s));
}

} // namespace

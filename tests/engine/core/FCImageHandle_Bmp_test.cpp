/*
 * Checks the BMP reader and writer through FCObjImage by looking at raw bytes. A picture is saved
 * to a temporary file, read back as a byte vector, compared with offsets worked out by hand, and
 * loaded again from memory. Damaged inputs are made by patching or cutting a saved file, or by
 * filling in a bare header, and go through the same load call. A load may end in a full picture,
 * in one whose missing bytes are zero, or in a refusal that leaves the picture invalid.
 */
#include "engine/core/FCImageHandle_Bmp.h"

#include <gtest/gtest.h>

#include "tests/engine/core/imageTestSupport.h"

using namespace VYR::TEST;

namespace {

// No type is passed, so the ending of the name has to ask for BMP. A failed save is reported with
// EXPECT, because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> saveBmp(const FCObjImage& picture, const char* name)
{
    const auto path = tempPath(name);
    EXPECT_TRUE(picture.saveToFile(path.c_str(), nullptr));
    return readBytes(path);
}

bool loadBmp(const std::vector<uint8_t>& bytes, FCObjImage& out)
{
    return out.loadFromMemory(bytes.data(), bytes.size(), IMG_BMP);
}

// Low byte first, as BMP stores its numbers: putU32(b, 10, 1146) writes 7A 04 00 00. The vector
// must already reach at + 4, since nothing here grows it.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

FCObjImage bitFields565(int width, int height)
{
    FCBitmapInfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = 16;
    // Compression 3 means bit fields: the three masks stand between the info header and the
    // pixels, which is why the layout test expects them at 14 + 40 + 12 = 66.
    h.compression = 3;
    const uint32_t masks[3] = {0xF800, 0x7E0, 0x1F};
    FCObjImage p;
    EXPECT_TRUE(p.create(h, masks));
    // Fills the row padding as well, so the byte comparison of file and memory covers it with
    // values other than zero.
    for (size_t i = 0; i < p.imageBytes(); ++i)
        p.memory()[i] = uint8_t(i * 11);
    return p;
}

} // namespace

TEST(FCImageHandle_Bmp, writerLaysOutHeaderInfoAndRowsExactly)
{
    // The offsets are 14 bytes of file header, 40 of info header and then the colour table: 256
    // entries of 4 bytes for 8 bits (1078), 16 entries for 4 bits, none for 24 and 32.
    const struct {
        const char* name;
        FCObjImage picture;
        uint32_t offset;
    } cases[] = {
        {"24.bmp", patternPicture(3, 2, 24), 54},
        {"8.bmp", patternPicture(5, 3, 8), 1078},
        {"4.bmp", patternPicture(5, 3, 4), 54 + 64},
        {"565.bmp", bitFields565(3, 3), 66},
        {"32.bmp", patternPicture(2, 2, 32), 54},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = saveBmp(c.picture, c.name);
        // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, stored as 12, so the first
        // case comes to 54 + 12 x 2 = 78.
        const size_t expectedSize = c.offset + c.picture.stride() * size_t(c.picture.height());
        ASSERT_EQ(file.size(), expectedSize) << c.name;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32At(file, 2), expectedSize) << c.name;
        EXPECT_EQ(u32At(file, 6), 0u) << "reserved words";
        EXPECT_EQ(u32At(file, 10), c.offset) << c.name;
        EXPECT_EQ(u32At(file, 14), 40u);
        EXPECT_EQ(u32At(file, 18), uint32_t(c.picture.width()));
        EXPECT_EQ(u32At(file, 22), uint32_t(c.picture.height()));
        // Planes 1 and the depth; compression; then image size, resolutions
        // and colour counts, all 0 for a picture made here.
        EXPECT_EQ(u32At(file, 26), 1u | uint32_t(c.picture.colorBits()) << 16) << c.name;
        EXPECT_EQ(u32At(file, 30), std::string(c.name) == "565.bmp" ? 3u : 0u) << c.name;
        for (int at : {34, 38, 42, 46, 50})
            EXPECT_EQ(u32At(file, size_t(at)), 0u) << c.name << ", byte " << at;
        // Picture memory has the file's own order, bottom row first with padding, so one memcmp
        // covers the whole pixel block.
        EXPECT_EQ(std::memcmp(file.data() + c.offset, c.picture.memory(), c.picture.imageBytes()), 0) << c.name;

        FCObjImage back;
        ASSERT_TRUE(loadBmp(file, back)) << c.name;
        EXPECT_TRUE(samePixels(back, c.picture)) << c.name;
        EXPECT_TRUE(samePalette(back, c.picture)) << c.name;
        EXPECT_EQ(back.header().compression, c.picture.header().compression) << c.name;
        // The green mask alone tells 5-6-5 (0x7E0) from 5-5-5 (0x3E0).
        EXPECT_EQ(back.masks()[1], c.picture.masks()[1]) << c.name;
    }
}

TEST(FCImageHandle_Bmp, thePaletteFollowsAnInfoHeaderLongerThanForty)
{
    // A version-4 info header of 108 bytes: the palette starts after it, not
    // 40 bytes into the header.
    const FCObjImage picture = patternPicture(5, 3, 8, 7);
    const std::vector<uint8_t> plain = saveBmp(picture, "plain.bmp");
    std::vector<uint8_t> longer(plain.begin(), plain.begin() + 54);
    // 68 zero bytes stretch the header from 40 to 108. The palette now starts at 14 + 108 = 122; a
    // reader that still took it from byte 54 would get 17 black entries first and fail
    // samePalette.
    longer.insert(longer.end(), 68, 0);
    longer.insert(longer.end(), plain.begin() + 54, plain.end());
    putU32(longer, 2, uint32_t(longer.size()));
    putU32(longer, 10, 1078 + 68);
    putU32(longer, 14, 108);
    FCObjImage back;
    ASSERT_TRUE(loadBmp(longer, back));
    EXPECT_TRUE(samePalette(back, picture));
    EXPECT_TRUE(samePixels(back, picture));
}

TEST(FCImageHandle_Bmp, rowsPastTheEndOfATruncatedFileStayZero)
{
    const FCObjImage picture = patternPicture(4, 4, 24);
    std::vector<uint8_t> file = saveBmp(picture, "cut.bmp");
    // Rows are 12 bytes here, so 29 of the 48 pixel bytes remain and the last 19 must read as
    // zero.
    file.resize(54 + picture.stride() * 2 + 5);
    FCObjImage back;
    ASSERT_TRUE(loadBmp(file, back));
    // Bottom-up: the file keeps the two bottom rows and 5 bytes of the next.
    EXPECT_EQ(std::memcmp(back.memory(), picture.memory(), picture.stride() * 2 + 5), 0);
    for (size_t i = picture.stride() * 2 + 5; i < back.imageBytes(); ++i)
        ASSERT_EQ(back.memory()[i], 0) << i;
}

TEST(FCImageHandle_Bmp, aFileHoldingAFairShareOfALargePictureLoadsCutShort)
{
    const FCObjImage big = patternPicture(1024, 512, 24);
    std::vector<uint8_t> file = saveBmp(big, "quarter.bmp");
    file.resize(54 + big.imageBytes() / 4);
    FCObjImage back;
    ASSERT_TRUE(loadBmp(file, back));
    EXPECT_EQ(back.height(), 512);
    // The last byte in memory belongs to the top row, which a bottom-up file stores last and so
    // loses first.
    EXPECT_EQ(back.memory()[big.imageBytes() - 1], 0);
}

// A cut-short file beyond the always-plausible size loads while its pixel
// bytes are at least a sixteenth of the rows its header declares.
TEST(FCImageHandle_Bmp, aCutShortFileLoadsDownToASixteenthOfItsDeclaredRows)
{
    const FCObjImage big = patternPicture(1024, 1024, 24);
    const std::vector<uint8_t> whole = saveBmp(big, "sixteenth.bmp");
    const size_t declared = (1024 * 24 + 31) / 32 * 4 * 1024; // 3 MiB of 4-byte aligned rows
    const struct {
        size_t held;
        // The limit is 196608 pixel bytes, a sixteenth of 3145728. One byte less must be refused,
        // which pins the comparison as "at least".
        bool loads;
    } cases[] = {{declared / 16, true}, {declared / 16 - 1, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file(whole.begin(), whole.begin() + 54 + c.held);
        FCObjImage back;
        EXPECT_EQ(loadBmp(file, back), c.loads) << c.held;
    }
}

TEST(FCImageHandle_Bmp, refusesHeadersThatLieOrFallShort)
{
    const std::vector<uint8_t> good = saveBmp(patternPicture(4, 4, 8), "good.bmp");
    const std::vector<uint8_t> good24 = saveBmp(patternPicture(4, 4, 24), "good24.bmp");
    // Its rows would need 300000 x 100000 bytes, more than 32 bits can count, so a size worked out
    // in 32 bits would wrap to a smaller number.
    std::vector<uint8_t> huge(60, 0);
    huge[0] = 'B';
    huge[1] = 'M';
    putU32(huge, 10, 58);
    putU32(huge, 14, 40);
    putU32(huge, 18, 100000);
    putU32(huge, 22, 100000);
    huge[26] = 1;
    huge[28] = 24;
    // 1 GiB of pixels declared by 60 bytes: within the picture limits, far
    // beyond what the file can hold.
    std::vector<uint8_t> large = huge;
    putU32(large, 18, 16384);
    putU32(large, 22, 16384);
    large[28] = 32;
    // A file that holds a thirty-second of 1.5 MiB of pixels.
    const FCObjImage big = patternPicture(1024, 512, 24);
    std::vector<uint8_t> bigFile = saveBmp(big, "big.bmp");
    // Leaves 49152 pixel bytes where a sixteenth would be 98304.
    bigFile.resize(54 + big.imageBytes() / 32);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"16384 x 16384 x 32 in 60 bytes", large},
        {"a thirty-second of 1.5 MiB of pixels", bigFile},
        {"empty", {}},
        {"14 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"no signature",
            [&] {
                auto b = good;
                b[0] = 'X';
                return b;
            }()},
        {"offset equal to size",
            [&] {
                auto b = good;
                putU32(b, 10, uint32_t(b.size()));
                return b;
            }()},
        {"negative height",
            [&] {
                auto b = good24;
                putU32(b, 22, uint32_t(-4));
                return b;
            }()},
        {"run-length",
            [&] {
                auto b = good;
                putU32(b, 30, 1);
                return b;
            }()},
        {"header size 12",
            [&] {
                auto b = good24;
                putU32(b, 14, 12);
                return b;
            }()},
        {"header past the end",
            [&] {
                auto b = good24;
                // Ends almost 4 GiB past this 102-byte file, and adding 16 or more to the length
                // in 32 bits wraps round to a small number.
                putU32(b, 14, 0xFFFFFFF0u);
                return b;
            }()},
        {"cut inside the info header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"cut inside the palette",
            [&] {
                auto b = std::vector<uint8_t>(good.begin(), good.begin() + 600);
                // The 600 bytes hold 546 of the palette's 1024. Moving the pixel offset to 100
                // keeps it inside the file, so the offset alone gives no ground for refusal.
                putU32(b, 10, 100);
                return b;
            }()},
        {"masks past the end",
            [&] {
                // The masks would fill bytes 54 to 65, but the file stops at 60. Offset 55 again
                // lies inside it.
                auto b = std::vector<uint8_t>(good24.begin(), good24.begin() + 60);
                putU32(b, 30, 3);
                b[28] = 16;
                putU32(b, 10, 55);
                return b;
            }()},
        {"100000 x 100000 in 60 bytes", huge},
        {"2 bits per pixel",
            [&] {
                auto b = good24;
                b[28] = 2;
                return b;
            }()},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the line count below belongs to one load.
        consoleCapture console;
        FCObjImage picture;
        EXPECT_FALSE(loadBmp(c.bytes, picture)) << c.name;
        EXPECT_FALSE(picture.isValid()) << c.name;
        // The empty input must fail too, but whether it prints a message is left open.
        if (!c.bytes.empty()) {
            EXPECT_EQ(lineCount(console.text), 1u) << c.name << ": " << console.text;
            // rfind with position 0 can match only at the start, so this tests for the prefix.
            EXPECT_EQ(console.text.rfind("BMP: ", 0), 0u) << console.text;
        }
    }
}

/*
 * Checks reading and writing of TGA data, mostly through FCObjImage and once through the handler
 * itself. The writer tests save a pattern picture to a temporary file, read its bytes back and
 * compare them with headers and packets worked out by hand. The reader tests go the other way:
 * tgaHeader builds 18 bytes, the test appends a body, and loadTga decodes the result from memory.
 * Keys 500 and 1000 of a property bag choose compression on saving, and key 1000 reports it after
 * reading. Refused data must leave an invalid picture and a single console line.
 */
#include "engine/core/FCImageHandle_Tga.h"

#include <gtest/gtest.h>

#include "tests/engine/core/imageTestSupport.h"

using namespace VYR::TEST;

namespace {

// Calls that keep the default name overwrite one temporary file, which works because the bytes are
// read back before returning. The check is an EXPECT because a failing ASSERT returns without a
// value, which a function with a result does not allow.
std::vector<uint8_t> saveTga(const FCObjImage& picture, const FCPropertyBag& properties, const char* name = "t.tga")
{
    const auto path = tempPath(name);
    EXPECT_TRUE(picture.saveToFile(path.c_str(), &properties));
    return readBytes(path);
}

FCPropertyBag flag(int key, const char* value)
{
    FCPropertyBag bag;
    bag.setValue(key, value);
    return bag;
}

// The format is passed outright because a TGA file starts with no signature that would identify
// it.
bool loadTga(const std::vector<uint8_t>& bytes, FCObjImage& out)
{
    return out.loadFromMemory(bytes.data(), bytes.size(), IMG_TGA);
}

// An 18-byte header for hand-made files.
std::vector<uint8_t> tgaHeader(
    int type, int width, int height, int depth, int descriptor, int mapType = 0, int mapLength = 0, int entryBits = 0)
{
    // Two-byte fields go low byte first: a width of 300 becomes 44, 1. The ID length in byte 0 is
    // zero, so a body appended to these bytes starts with the colour map, or with the pixels when
    // there is no map. The casts are needed because a braced list rejects narrowing from int.
    return {0, uint8_t(mapType), uint8_t(type), 0, 0, uint8_t(mapLength), uint8_t(mapLength >> 8), uint8_t(entryBits),
        0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), uint8_t(depth),
        uint8_t(descriptor)};
}

// Makes a one-row picture; pixels must hold at least width entries, each in blue, green, red
// order.
FCObjImage filled24(int width, const uint8_t (*pixels)[3])
{
    FCObjImage p;
    EXPECT_TRUE(p.create(width, 1, 24));
    for (int x = 0; x < width; ++x)
        std::memcpy(p.pixelAddress(x, 0), pixels[x], 3);
    return p;
}

} // namespace

TEST(FCImageHandle_Tga, headerCarriesIdColourMapFieldsAndTopLeftOrigin)
{
    // Image types 1 and 2 are raw colour-mapped and raw true-colour data; 9 and 10 are their
    // run-length forms.
    const struct {
        int bits;
        const char* save;
        uint8_t mapType, imageType;
    } cases[] = {
        {24, "1", 0, 10},
        {32, "1", 0, 10},
        {16, "1", 0, 10},
        {8, "1", 1, 9},
        {24, "-1", 0, 2},
        {32, "-1", 0, 2},
        {16, "-1", 0, 2},
        {8, "-1", 1, 1},
    };
    for (const auto& c : cases) {
        const FCObjImage picture = patternPicture(300, 2, c.bits);
        const std::vector<uint8_t> file = saveTga(picture, flag(500, c.save));
        // Byte 0 is the ID length, 12. The map length (0, 1 is 256) and the entry size of 24 bits
        // are expected even at depths without a map. Width 300 is 44 + 1 x 256, and 0x20 at the
        // end says that the first row is the top one.
        const uint8_t expected[18]
            = {12, c.mapType, c.imageType, 0, 0, 0, 1, 24, 0, 0, 0, 0, 44, 1, 2, 0, uint8_t(c.bits), 0x20};
        // Stops the test on a shorter file, since the next two comparisons read the 18 header
        // bytes and the 12 ID bytes straight from the buffer.
        ASSERT_GE(file.size(), 30u);
        EXPECT_EQ(std::memcmp(file.data(), expected, 18), 0) << c.bits << " bits, flag " << c.save;
        EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 30), "Velto -- TGA");
        const size_t mapBytes = c.bits == 8 ? 768 : 0;
        if (c.bits == 8) {
            // Map entries take three bytes, blue first, so the red of entry i sits at 30 + 3i + 2.
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(file[30 + 3 * size_t(i)], picture.palette()[i].blue);
                EXPECT_EQ(file[32 + 3 * size_t(i)], picture.palette()[i].red);
            }
        }
        if (std::string(c.save) == "-1") {
            // At width 300 a row takes 300, 600, 900 or 1200 bytes, each a multiple of four, so
            // rows are as long in the file as in memory. A raw 24-bit file is then 30 + 2 x 900 =
            // 1830 bytes, with nothing after the pixels.
            const size_t row = size_t(300 * c.bits / 8);
            ASSERT_EQ(file.size(), 30 + mapBytes + 2 * row);
            EXPECT_EQ(std::memcmp(file.data() + 30 + mapBytes, picture.pixelAddress(0, 0), row), 0) << "top row first";
        }
        FCObjImage back;
        ASSERT_TRUE(loadTga(file, back));
        EXPECT_TRUE(samePixels(back, picture)) << c.bits << " bits, flag " << c.save;
        if (c.bits == 8) {
            EXPECT_TRUE(samePalette(back, picture));
        }
    }
}

TEST(FCImageHandle_Tga, runLengthWritesRunPacketsOnly)
{
    // A run packet is 0x80 plus the run length less one, then one pixel, so four equal pixels give
    // 0x83. Pixels unlike their neighbours become runs of one, 0x80, which costs 16 bytes for 12
    // bytes of pixels.
    const uint8_t equal[4][3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    const uint8_t different[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 2, 4}};
    std::vector<uint8_t> file = saveTga(filled24(4, equal), flag(500, "1"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 30, file.end()), (std::vector<uint8_t>{0x83, 1, 2, 3}));
    file = saveTga(filled24(4, different), flag(500, "1"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 30, file.end()),
        (std::vector<uint8_t>{0x80, 1, 2, 3, 0x80, 4, 5, 6, 0x80, 7, 8, 9, 0x80, 1, 2, 4}));
    // Runs stop at 128 pixels and at each row's end.
    FCObjImage wide;
    // A new picture is all zeros, so a change of colour cannot end a run here. Each row of 130
    // splits into 128 + 2, giving 0xFF and 0x81, and the second row opens a new packet although
    // its pixels equal those before it.
    ASSERT_TRUE(wide.create(130, 2, 8));
    file = saveTga(wide, flag(500, "1"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 30 + 768, file.end()),
        (std::vector<uint8_t>{0xFF, 0, 0x81, 0, 0xFF, 0, 0x81, 0}));
}

// Key 500 decides when it is set, and key 1000 otherwise; with neither, the file is raw. Text that
// is no number under key 500 still turns compression on. The image type in byte 2 shows the
// choice.
TEST(FCImageHandle_Tga, compressionFollowsKey500ThenKey1000)
{
    const FCObjImage picture = patternPicture(2, 2, 24);
    const struct {
        const char* name;
        FCPropertyBag bag;
        uint8_t type;
    } cases[] = {
        {"no keys", FCPropertyBag(), 2},
        {"1000 = 1", flag(1000, "1"), 10},
        {"1000 = -1", flag(1000, "-1"), 2},
        {"500 = -1 over 1000 = 1",
            [] {
                auto b = flag(1000, "1");
                b.setValue(500, "-1");
                return b;
            }(),
            2},
        {"500 = text", flag(500, "abc"), 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveTga(picture, c.bag)[2], c.type) << c.name;
}

TEST(FCImageHandle_Tga, readerReportsCompressionAndLoadsBothRowOrders)
{
    // 3 x 2 pixels, 24 bits; bottom-up stores the bottom row first.
    const uint8_t top[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t bottom[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Descriptor 0x20 announces rows from the top down and 0 from the bottom up, so both files
    // describe the same picture.
    std::vector<uint8_t> downward = tgaHeader(2, 3, 2, 24, 0x20);
    downward.insert(downward.end(), top, top + 9);
    downward.insert(downward.end(), bottom, bottom + 9);
    std::vector<uint8_t> upward = tgaHeader(2, 3, 2, 24, 0);
    upward.insert(upward.end(), bottom, bottom + 9);
    upward.insert(upward.end(), top, top + 9);
    FCObjImage a, b;
    ASSERT_TRUE(loadTga(downward, a));
    ASSERT_TRUE(loadTga(upward, b));
    EXPECT_TRUE(samePixels(a, b));
    EXPECT_EQ(std::memcmp(a.pixelAddress(0, 0), top, 9), 0);

    // A run-length file whose packets cross the row end decodes the same.
    std::vector<uint8_t> rle = tgaHeader(10, 3, 2, 24, 0x20);
    // 0x01 starts two raw pixels and 0x02 three more, the last two of which belong to the second
    // row. 0x80 is a run of one, making 2 + 3 + 1 = 6 pixels for 3 x 2.
    const uint8_t packets[] = {0x01, 1, 2, 3, 4, 5, 6, 0x02, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 16, 17, 18};
    rle.insert(rle.end(), packets, packets + sizeof packets);
    FCObjImage c;
    ASSERT_TRUE(loadTga(rle, c));
    EXPECT_TRUE(samePixels(a, c));

    FCImageHandle_Tga handler;
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    ASSERT_TRUE(handler.readMemory(rle.data(), rle.size(), frames, properties));
    EXPECT_EQ(properties.getValue(1000), "1");
    frames.clear();
    // The bag is reused, so this read has to replace the value that the run-length file left under
    // key 1000.
    ASSERT_TRUE(handler.readMemory(upward.data(), upward.size(), frames, properties));
    EXPECT_EQ(properties.getValue(1000), "-1");
}

TEST(FCImageHandle_Tga, runLengthDataNeedNoPacketPerRow)
{
    // A well-compressed file was refused as truncated: the size check wanted
    // a packet per row, though packets run on into the next row. Here 100 x
    // 100 pixels, 24 bits, bottom-up, are 79 run packets of 128 pixels (the
    // last runs past the picture's end): 18 + 79 x 4 = 334 bytes, where a
    // packet per row would take 418.
    std::vector<uint8_t> file = tgaHeader(10, 100, 100, 24, 0);
    // Each packet has its own colour, so a pixel taken from a neighbouring packet is noticed. The
    // largest k is 78, and 2k = 156 still fits a byte.
    for (int k = 0; k < 79; ++k)
        file.insert(file.end(), {0xFF, uint8_t(k), uint8_t(2 * k), uint8_t(255 - k)});
    ASSERT_EQ(file.size(), 334u);
    FCObjImage picture;
    ASSERT_TRUE(loadTga(file, picture));
    ASSERT_EQ(picture.colorBits(), 24);
    // Pixel i of the file, counted along rows from the bottom, comes from
    // packet i / 128.
    int wrong = 0, firstWrong = -1;
    for (int i = 0; i < 100 * 100; ++i) {
        const int k = i / 128;
        const uint8_t expected[3] = {uint8_t(k), uint8_t(2 * k), uint8_t(255 - k)};
        // File pixel 128, the first of packet 1, lies at column 28 of row 98, the second row from
        // the bottom. Counting mismatches and keeping the first gives one failure message instead
        // of up to 10000.
        if (std::memcmp(picture.pixelAddress(i % 100, 99 - i / 100), expected, 3) != 0 && wrong++ == 0)
            firstWrong = i;
    }
    EXPECT_EQ(wrong, 0) << "first at file pixel " << firstWrong;

    // Cut short, the same file is refused before a picture is made: one byte
    // of the last pixel missing, or the last packet missing.
    for (size_t cut : {size_t(1), size_t(4)}) {
        // Without its last packet the file covers 78 x 128 = 9984 pixels, 16 fewer than declared.
        consoleCapture console;
        FCObjImage none;
        EXPECT_FALSE(loadTga(std::vector<uint8_t>(file.begin(), file.end() - long(cut)), none)) << cut;
        EXPECT_NE(console.text.find("pixel data truncated (100 x 100 declared)"), std::string::npos) << console.text;
    }
}

TEST(FCImageHandle_Tga, fifteenBitFilesLoadAsFiveFiveFivePictures)
{
    for (int type : {2, 10}) {
        std::vector<uint8_t> file = tgaHeader(type, 2, 1, 15, 0x20);
        // The pixels are 0x7FFF and 0x001F, low byte first. In the run-length form each follows a
        // 0x00, a raw packet of one pixel.
        const std::vector<uint8_t> pixels = type == 2 ? std::vector<uint8_t>{0xFF, 0x7F, 0x1F, 0x00}
                                                      : std::vector<uint8_t>{0x00, 0xFF, 0x7F, 0x00, 0x1F, 0x00};
        file.insert(file.end(), pixels.begin(), pixels.end());
        FCObjImage p;
        ASSERT_TRUE(loadTga(file, p)) << type;
        EXPECT_EQ(p.colorBits(), 16);
        EXPECT_EQ(p.masks()[1], 0x3E0u);
        EXPECT_EQ(p.readPixelValue(0, 0), 0x7FFFu);
        EXPECT_EQ(p.readPixelValue(1, 0), 0x1Fu);
        p.convertTo24Bit();
        // Five bits move up by three on conversion, so a full channel of 31 becomes 248 (0xF8),
        // not 255.
        EXPECT_EQ(p.readPixelValue(0, 0), 0xF8F8F8u);
    }
}

TEST(FCImageHandle_Tga, colourMappedFilesLoadTheirPalette)
{
    std::vector<uint8_t> file = tgaHeader(1, 2, 1, 8, 0x20, 1, 2, 24);
    // Two map entries in blue, green, red order, then the indexes 1 and 0. The left pixel
    // therefore takes the second entry, 40, 50, 60, which reads as 0x3C3228 with red in the high
    // byte.
    const uint8_t body[] = {10, 20, 30, 40, 50, 60, 1, 0};
    file.insert(file.end(), body, body + sizeof body);
    FCObjImage p;
    ASSERT_TRUE(loadTga(file, p));
    EXPECT_EQ(p.palette()[1].red, 60);
    EXPECT_EQ(p.palette()[2].red, 0) << "entries outside the map start zero";
    p.convertTo24Bit();
    EXPECT_EQ(p.readPixelValue(0, 0), 0x3C3228u);
}

TEST(FCImageHandle_Tga, refusesDataThatEndEarlyOrLie)
{
    const std::vector<uint8_t> raw = saveTga(patternPicture(5, 4, 24), flag(500, "-1"), "raw.tga");
    const std::vector<uint8_t> rle = saveTga(patternPicture(5, 4, 24), flag(500, "1"), "rle.tga");
    // 65535 x 65535 is 4294836225 pixels, which just fits 32 unsigned bits, while three bytes for
    // each do not.
    std::vector<uint8_t> huge = tgaHeader(2, 65535, 65535, 24, 0x20);
    huge.resize(huge.size() + 10, 0);
    std::vector<uint8_t> hugeRle = tgaHeader(10, 65535, 65535, 32, 0x20);
    hugeRle.resize(hugeRle.size() + 10, 0xFF);
    // Longer than one packet a row, still far short of the packets it needs.
    std::vector<uint8_t> hugeRleLonger = hugeRle;
    // One packet a row would take 65535 x 5 = 327675 bytes, fewer than the 400000 here, but full
    // runs of 128 pixels need about 168 million.
    hugeRleLonger.resize(18 + 400000, 0xFF);
    // A picture FCObjImage would make (256 MB): refused before it is made.
    std::vector<uint8_t> largeRle = tgaHeader(10, 8000, 8000, 32, 0x20);
    // 64 million pixels need 500000 packets of 5 bytes, 2500000 bytes in all.
    largeRle.resize(18 + 400000, 0xFF);
    // 100 x 100, 24 bits: enough bytes for 79 run packets, but the first is
    // a raw packet of 128 pixels whose bytes run out.
    std::vector<uint8_t> rawPacketShort = tgaHeader(10, 100, 100, 24, 0x20);
    // 0x7F announces 128 raw pixels, or 384 bytes, and 350 follow. The body of 351 bytes is still
    // longer than the 79 x 4 = 316 that run packets would need, so the shortage shows up during
    // decoding.
    rawPacketShort.push_back(0x7F);
    rawPacketShort.resize(18 + 1 + 350, 7);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says = "";
    } cases[] = {
        {"18 bytes", std::vector<uint8_t>(raw.begin(), raw.begin() + 18)},
        {"raw cut short", std::vector<uint8_t>(raw.begin(), raw.end() - 1)},
        {"run-length cut short", std::vector<uint8_t>(rle.begin(), rle.end() - 1)},
        {"raw packet cut short",
            [] {
                // Two raw pixels are announced and one is there. The four bytes would be enough
                // for a single run packet covering both pixels, so the length alone does not give
                // the fault away.
                auto b = tgaHeader(10, 2, 1, 24, 0x20);
                b.insert(b.end(), {0x01, 1, 2, 3});
                return b;
            }()},
        {"65535 x 65535 with a 10-byte body", huge},
        {"65535 x 65535 run-length", hugeRle},
        {"65535 x 65535 run-length with a 400 KB body", hugeRleLonger, "declared"},
        {"8000 x 8000 run-length with a 400 KB body", largeRle, "declared"},
        {"run-length data that pass the size check and end in a raw packet", rawPacketShort, "truncated"},
        {"16-bit colour map", tgaHeader(1, 2, 1, 8, 0x20, 1, 2, 16)},
        {"colour map past 256",
            [] {
                // The body is long enough for 300 entries of three bytes and both pixels, which
                // leaves the entry count as the reason to refuse.
                auto b = tgaHeader(1, 2, 1, 8, 0x20, 1, 300, 24);
                b.resize(2000);
                return b;
            }()},
        {"colour map cut short",
            [] {
                // 200 entries need 600 bytes, and 82 follow the header.
                auto b = tgaHeader(1, 2, 1, 8, 0x20, 1, 200, 24);
                b.resize(100);
                return b;
            }()},
        {"image ID past the end",
            [] {
                // The 12 bytes after the header would hold the one pixel; it is the ID length of
                // 200 that runs past the end.
                auto b = tgaHeader(2, 1, 1, 24, 0x20);
                b[0] = 200;
                b.resize(30);
                return b;
            }()},
        {"depth 4",
            [] {
                auto b = tgaHeader(10, 8, 1, 4, 0x20);
                b.resize(40, 0x85);
                return b;
            }()},
        {"width 0",
            [] {
                auto b = tgaHeader(2, 0, 1, 24, 0x20);
                b.resize(40);
                return b;
            }()},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the line count below covers one load.
        consoleCapture console;
        FCObjImage picture;
        EXPECT_FALSE(loadTga(c.bytes, picture)) << c.name;
        EXPECT_FALSE(picture.isValid()) << c.name;
        EXPECT_EQ(lineCount(console.text), 1u) << c.name << ": " << console.text;
        EXPECT_EQ(console.text.rfind("TGA: ", 0), 0u) << console.text;
        EXPECT_NE(console.text.find(c.says), std::string::npos) << c.name << ": " << console.text;
    }
}

TEST(FCImageHandle_Tga, writerRefusesOtherDepths)
{
    const FCObjImage four = patternPicture(4, 4, 4);
    EXPECT_FALSE(four.saveToFile(tempPath("four.tga").c_str(), nullptr));
}

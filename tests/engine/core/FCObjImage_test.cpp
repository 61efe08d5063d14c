/*
 * Pins down how FCObjImage lays out, creates, converts, scales, copies and serialises its pixels.
 * Most tests make a small picture with create or patternPicture, run one operation on it and
 * compare single pixels with values worked out by hand. They share a few rules: rows are padded to
 * four bytes, y = 0 is the top row but the last in memory, and colours are stored blue first.
 * Operations that refuse their input must leave the picture as it was, so several tests check the
 * old size or pixels after a refusal.
 */
#include "engine/core/FCObjImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/core/imageTestSupport.h"

using VYR::TEST::patternPicture;
using VYR::TEST::samePixels;
using VYR::TEST::u32At;

namespace {

void setBgra(FCObjImage& p, int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 0)
{
    // Meant for 24 and 32 bits. Alpha is written at 32 bits alone, because at 24 bits the fourth
    // byte is already the next pixel's blue, or padding.
    uint8_t* px = p.pixelAddress(x, y);
    px[0] = b;
    px[1] = g;
    px[2] = r;
    if (p.colorBits() == 32)
        px[3] = a;
}

// A 16-bit picture with 5-6-5 bit-field masks.
FCObjImage bitFields565(int width, int height)
{
    FCBitmapInfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = 16;
    // In a Windows bitmap header, compression 3 says that the channel masks are given explicitly,
    // here as the second argument of create.
    h.compression = 3;
    const uint32_t masks565[3] = {0xF800, 0x7E0, 0x1F};
    FCObjImage p;
    EXPECT_TRUE(p.create(h, masks565));
    return p;
}

// Stands in for a screen: it records the rectangle it was asked for and paints blue from the
// column, green from the row and a constant red, so a captured pixel tells where it came from.
class fakeCapture : public FCCaptureSource {
public:
    int bits = 24;
    FCRect asked{};
    int colorBits() const override { return bits; }
    bool readPixels(const FCRect& rect, uint8_t* rows) override
    {
        asked = rect;
        // The rows must be spaced with the picture's own padding: three 24-bit pixels take 9
        // bytes, but the next row starts at 12.
        const size_t stride = FCObjImage::strideFor(rect.width(), 24);
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                uint8_t* p = rows + size_t(y) * stride + size_t(x) * 3;
                p[0] = uint8_t(10 + x);
                p[1] = uint8_t(20 + y);
                p[2] = 30;
            }
        return true;
    }
};

} // namespace

TEST(FCObjImage, rowsArePaddedToFourBytes)
{
    // The stride is the row's bits rounded up to whole 32-bit words. Nine 4-bit pixels are 36
    // bits, which need two words, so 8 bytes.
    const struct {
        int width, height, bits;
        size_t stride;
    } cases[] = {{3, 2, 24, 12}, {3, 2, 8, 4}, {1, 1, 1, 4}, {5, 1, 4, 4}, {9, 1, 4, 8}, {3, 1, 16, 8}, {3, 1, 32, 12}};
    for (const auto& c : cases) {
        FCObjImage p;
        ASSERT_TRUE(p.create(c.width, c.height, c.bits));
        EXPECT_EQ(p.stride(), c.stride) << c.width << "x" << c.height << "@" << c.bits;
        EXPECT_EQ(p.imageBytes(), c.stride * size_t(c.height));
        // Walks the whole block, so the padding bytes must be zero as well as the pixels.
        for (size_t i = 0; i < p.imageBytes(); ++i)
            ASSERT_EQ(p.memory()[i], 0);
    }
}

TEST(FCObjImage, createRefusesBadHeadersAndHugeSizes)
{
    // Each case starts from this valid header and spoils it, so the refusal comes from the change
    // named in the table.
    FCBitmapInfoHeader good;
    good.width = 4;
    good.height = 4;
    good.bitCount = 24;
    struct {
        const char* name;
        void (*change)(FCBitmapInfoHeader&);
    } cases[] = {
        {"width 0", [](FCBitmapInfoHeader& h) { h.width = 0; }},
        {"top-down height", [](FCBitmapInfoHeader& h) { h.height = -5; }},
        {"run-length compression", [](FCBitmapInfoHeader& h) { h.compression = 1; }},
        {"2 bits", [](FCBitmapInfoHeader& h) { h.bitCount = 2; }},
        {"100000 x 100000", [](FCBitmapInfoHeader& h) { h.width = h.height = 100000; }},
        {"one row past 2^28 pixels",
            [](FCBitmapInfoHeader& h) {
                // 16384 x 16384 is exactly 2^28 pixels and this is one row more. Eight bits a
                // pixel keep it near 256 MB, so the pixel count is what goes over the limit.
                h.width = 16384;
                h.height = 16385;
                h.bitCount = 8;
            }},
    };
    for (const auto& c : cases) {
        FCBitmapInfoHeader h = good;
        c.change(h);
        FCObjImage p;
        EXPECT_FALSE(p.create(h)) << c.name;
        EXPECT_FALSE(p.isValid()) << c.name;
        EXPECT_EQ(p.width(), 0) << c.name;
    }
    FCObjImage kept = patternPicture(2, 2, 24);
    EXPECT_FALSE(kept.create(0, 3, 24));
    EXPECT_EQ(kept.width(), 2) << "a refused create leaves the picture as it was";
    FCObjImage p;
    EXPECT_TRUE(p.create(good));
    // The test sets neither field itself. 40 is the size in bytes of the Windows bitmap
    // information header.
    EXPECT_EQ(p.header().size, 40u);
    EXPECT_EQ(p.header().planes, 1);
}

TEST(FCObjImage, newPalettesAreGrey)
{
    // The step is 255 / (2^bits - 1), 255 / 15 = 17 for four bits, so the last entry is white at
    // each depth.
    const struct {
        int bits, step;
    } cases[] = {{1, 255}, {4, 17}, {8, 1}};
    for (const auto& c : cases) {
        FCObjImage p;
        ASSERT_TRUE(p.create(2, 2, c.bits));
        ASSERT_EQ(p.paletteCount(), 1 << c.bits);
        for (int i = 0; i < p.paletteCount(); ++i) {
            const FCRGBQuad q = p.palette()[i];
            EXPECT_EQ(q.red, i * c.step);
            EXPECT_EQ(q.green, i * c.step);
            EXPECT_EQ(q.blue, i * c.step);
            EXPECT_EQ(q.reserved, 0);
        }
    }
    FCObjImage rgb;
    ASSERT_TRUE(rgb.create(2, 2, 24));
    EXPECT_EQ(rgb.palette(), nullptr);
}

TEST(FCObjImage, pixelValuesFollowTheDepth)
{
    FCObjImage one;
    ASSERT_TRUE(one.create(9, 1, 1));
    // Pixels run from the high bit down: 0x81 sets pixels 0 and 7, and pixel 8 is the high bit of
    // the next byte.
    one.pixelAddress(0, 0)[0] = 0x81;
    one.pixelAddress(8, 0)[0] = 0x80;
    EXPECT_EQ(one.readPixelValue(0, 0), 1u);
    EXPECT_EQ(one.readPixelValue(1, 0), 0u);
    EXPECT_EQ(one.readPixelValue(7, 0), 1u);
    EXPECT_EQ(one.readPixelValue(8, 0), 1u);
    FCObjImage four;
    ASSERT_TRUE(four.create(2, 2, 4));
    // Of two 4-bit pixels in a byte, the left one is the high half.
    four.pixelAddress(0, 1)[0] = 0xA5;
    EXPECT_EQ(four.readPixelValue(0, 1), 0xAu);
    EXPECT_EQ(four.readPixelValue(1, 1), 0x5u);
    EXPECT_EQ(four.readPixelValue(2, 1), 0u) << "outside";
    // Row 0 is the top row, the last one in memory.
    FCObjImage rgb;
    ASSERT_TRUE(rgb.create(2, 2, 24));
    setBgra(rgb, 1, 0, 1, 2, 3);
    // Row 0 starts one stride of 8 bytes into memory because row 1 comes first, and column 1 adds
    // three bytes.
    EXPECT_EQ(rgb.pixelAddress(1, 0), rgb.memory() + rgb.stride() + 3);
    EXPECT_EQ(rgb.readPixelValue(1, 0), 0x030201u);
}

TEST(FCObjImage, sixteenBitPixelsConvertThroughTheirMasks)
{
    FCObjImage p565 = bitFields565(1, 1);
    p565.pixelAddress(0, 0)[0] = 0xFF;
    p565.pixelAddress(0, 0)[1] = 0xFF;
    p565.convertTo24Bit();
    ASSERT_EQ(p565.colorBits(), 24);
    // Each channel is moved up to fill the top of its byte: 31 becomes 31 x 8 = 0xF8 for red and
    // blue, and the six green bits give 63 x 4 = 0xFC. The low bits stay zero, so full intensity
    // does not reach 0xFF.
    EXPECT_EQ(p565.readPixelValue(0, 0), 0xF8FCF8u);

    FCObjImage p555;
    // Sixteen bits without explicit masks mean 5-5-5, so 0x7FFF is white here and green also ends
    // at 0xF8.
    ASSERT_TRUE(p555.create(1, 1, 16));
    EXPECT_EQ(p555.masks()[1], 0x3E0u);
    p555.pixelAddress(0, 0)[0] = 0xFF;
    p555.pixelAddress(0, 0)[1] = 0x7F;
    p555.convertToTrueColor(32);
    ASSERT_EQ(p555.colorBits(), 32);
    EXPECT_EQ(p555.readPixelValue(0, 0), 0xFFF8F8F8u);
}

TEST(FCObjImage, trueColourConversionsSetOrDropAlpha)
{
    FCObjImage p = patternPicture(3, 2, 24);
    const FCObjImage original = p;
    p.convertToTrueColor(32);
    ASSERT_EQ(p.colorBits(), 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(p.pixelAddress(x, y)[3], 255);
            EXPECT_EQ(std::memcmp(p.pixelAddress(x, y), original.pixelAddress(x, y), 3), 0);
        }
    // An alpha other than 255 shows that going back to 24 bits drops it without touching the
    // colours.
    p.pixelAddress(0, 0)[3] = 7;
    p.convertTo24Bit();
    EXPECT_TRUE(samePixels(p, original));

    FCObjImage indexed = patternPicture(4, 1, 8);
    // Copied before the conversion, since a 24-bit picture has no palette to look the entry up in
    // afterwards.
    const FCRGBQuad entry = indexed.palette()[indexed.pixelAddress(2, 0)[0]];
    indexed.convertTo24Bit();
    EXPECT_EQ(indexed.readPixelValue(2, 0), uint32_t(entry.blue) | entry.green << 8 | entry.red << 16);

    FCObjImage same = patternPicture(2, 2, 24);
    same.convertToTrueColor(16);
    EXPECT_EQ(same.colorBits(), 24) << "only 24 and 32 are targets";
}

TEST(FCObjImage, bilinearWeightsReachTheLastColumnOnlyAtThreeQuarters)
{
    FCObjImage p;
    ASSERT_TRUE(p.create(2, 1, 24));
    setBgra(p, 0, 0, 0, 0, 0);
    setBgra(p, 1, 0, 200, 200, 200);
    p.stretchBilinear(4, 1);
    ASSERT_EQ(p.width(), 4);
    ASSERT_EQ(p.height(), 1);
    // The left pixel is black and the right one 200, so these values are the right pixel's weight
    // times 200: 0, 1/2, 3/4 and 3/4. No new column reaches the full 200.
    const int expected[] = {0, 100, 150, 150};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(p.pixelAddress(x, 0)[0], expected[x]) << "column " << x;

    // Rows take their weight from the new height: 2 x 2 to 4 x 2 puts the
    // second new row halfway between a black top row and a bottom row of 200.
    FCObjImage rows;
    ASSERT_TRUE(rows.create(2, 2, 24));
    // Just the bottom row is set; the top row keeps the zeros from create. Both pixels of a row
    // are equal, so the column weights cannot affect the result and 100 comes from the row weight
    // alone.
    setBgra(rows, 0, 1, 200, 200, 200);
    setBgra(rows, 1, 1, 200, 200, 200);
    rows.stretchBilinear(4, 2);
    ASSERT_EQ(rows.height(), 2);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(rows.pixelAddress(x, 0)[0], 0) << "column " << x;
        EXPECT_EQ(rows.pixelAddress(x, 1)[0], 100) << "column " << x;
    }
}

TEST(FCObjImage, bilinearBlendOfTransparentPixels)
{
    // Four different colours, all with alpha 0. Colours are weighted by alpha, so here the weights
    // add up to zero and there is nothing to divide by; the expected result is white with alpha 0.
    const uint8_t clear[4][4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}};
    uint8_t out[4];
    FCObjImage::bilinearSample(clear[0], clear[1], clear[2], clear[3], true, 0.5f, 0.5f, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 0);
    // Equal pixels come back unchanged even with alpha 0, so this case must not end in the
    // transparent white above.
    FCObjImage::bilinearSample(clear[0], clear[0], clear[0], clear[0], true, 0.5f, 0.5f, out);
    EXPECT_EQ(std::memcmp(out, clear[0], 4), 0) << "four equal pixels stay themselves";
    // Without alpha, pixels that differ in red alone are blended too.
    const uint8_t dark[3] = {5, 6, 0}, red[3] = {5, 6, 200};
    FCObjImage::bilinearSample(dark, red, dark, red, false, 0.5f, 0.0f, out);
    EXPECT_EQ(out[2], 100);

    // Half alpha against full alpha: colour weighted by alpha.
    const uint8_t a[4] = {0, 0, 200, 255}, b[4] = {0, 0, 100, 51};
    // Alpha is the plain mean, (255 + 51) / 2 = 153. Red is (25500 + 2550) / 153 = 183 in whole
    // numbers, where a mean that ignored alpha would give 150.
    FCObjImage::bilinearSample(a, b, a, b, true, 0.5f, 0.0f, out);
    EXPECT_EQ(out[3], 153);
    EXPECT_EQ(out[2], (200 * 255 / 2 + 100 * 51 / 2) / 153);
    // The four pixels are passed as top left, top right, bottom left, bottom right, so this order
    // with the second weight at 0.5 blends downwards.
    FCObjImage::bilinearSample(a, a, b, b, true, 0.0f, 0.5f, out);
    EXPECT_EQ(out[3], 153) << "the same weights down a column";
    EXPECT_EQ(out[2], (200 * 255 / 2 + 100 * 51 / 2) / 153);
}

TEST(FCObjImage, stretchesKeepTheirDepthRules)
{
    FCObjImage eight = patternPicture(4, 4, 8);
    // Eight-bit pixels are palette indexes, and the mean of two indexes would name an unrelated
    // colour, so the call leaves the picture alone.
    eight.stretchBilinear(8, 8);
    EXPECT_EQ(eight.width(), 4) << "bilinear needs 24 or 32 bits";
    eight.stretchNearest(8, 2);
    ASSERT_EQ(eight.width(), 8);
    EXPECT_EQ(eight.height(), 2);
    // The original pixels are gone after the stretch; patternPicture gives the same picture again
    // for the same arguments.
    const FCObjImage source = patternPicture(4, 4, 8);
    EXPECT_TRUE(VYR::TEST::samePalette(eight, source));
    // Going from 4 x 4 to 8 x 2, the new pixel (3, 1) comes from column 3 x 4 / 8 = 1 and row 1 x
    // 4 / 2 = 2.
    EXPECT_EQ(eight.pixelAddress(3, 1)[0], source.pixelAddress(1, 2)[0]);

    FCObjImage four = patternPicture(4, 4, 4);
    four.stretchNearest(8, 8);
    EXPECT_EQ(four.width(), 4) << "nearest needs 8 bits or more";

    // Grows across and shrinks down in one call.
    FCObjImage rgba = patternPicture(3, 5, 32);
    rgba.stretchBilinear(6, 2);
    EXPECT_EQ(rgba.width(), 6);
    EXPECT_EQ(rgba.height(), 2);
}

TEST(FCObjImage, expandEdgesRepeatsTheLastRowAndColumn)
{
    FCObjImage p = patternPicture(2, 2, 24);
    const FCObjImage old = p;
    // Adds one column on the right and two rows below. Old pixels keep their places, and each new
    // one takes the nearest edge pixel, so (2, 3) repeats the old (1, 1).
    p.expandEdges(1, 2);
    ASSERT_EQ(p.width(), 3);
    ASSERT_EQ(p.height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(std::memcmp(p.pixelAddress(x, y), old.pixelAddress(std::min(x, 1), std::min(y, 1)), 3), 0)
                << x << "," << y;
}

TEST(FCObjImage, copiesAreDeepAndEmptySourcesChangeNothing)
{
    FCObjImage a = patternPicture(3, 3, 8);
    a.x = 4;
    a.y = 5;
    FCObjImage b(a);
    EXPECT_NE(b.memory(), a.memory());
    EXPECT_TRUE(samePixels(a, b));
    EXPECT_TRUE(VYR::TEST::samePalette(a, b));
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 5);
    // Assigning an empty picture is ignored; it does not clear b. The move that follows, by
    // contrast, does leave b empty.
    b.assign(FCObjImage());
    EXPECT_TRUE(samePixels(a, b));
    FCObjImage moved(std::move(b));
    EXPECT_FALSE(b.isValid());
    EXPECT_TRUE(samePixels(a, moved));
}

TEST(FCObjImage, bitmapInfoHoldsMasksOrPalette)
{
    FCObjImage rgb = patternPicture(2, 2, 24);
    // 56 bytes are the 40-byte header and 16 more, with the three masks at offsets 40, 44 and 48.
    EXPECT_EQ(rgb.makeBitmapInfo().size(), 56u);
    FCObjImage indexed = patternPicture(2, 2, 8);
    const std::vector<uint8_t> info = indexed.makeBitmapInfo();
    ASSERT_EQ(info.size(), 56u + 1024u);
    // With a palette, the entries begin right after the header, where the masks would be. Entry 3
    // starts at 40 + 12 = 52, and its red is the third byte.
    EXPECT_EQ(info[40 + 4 * 3 + 2], indexed.palette()[3].red);
    const std::vector<uint8_t> masks = bitFields565(2, 2).makeBitmapInfo();
    ASSERT_EQ(masks.size(), 56u);
    EXPECT_EQ(u32At(masks, 40), 0xF800u);
    EXPECT_EQ(u32At(masks, 44), 0x07E0u);
    EXPECT_EQ(u32At(masks, 48), 0x001Fu);
    EXPECT_TRUE(FCObjImage().makeBitmapInfo().empty());
}

TEST(FCObjImage, fillAndPasteClipToThePicture)
{
    FCObjImage p;
    ASSERT_TRUE(p.create(4, 3, 24));
    // The rectangle reaches past the right and bottom edges and must be cut to columns 2 and 3 of
    // rows 1 and 2.
    p.fillRectangle(FCRect{2, 1, 10, 10}, 0x112233);
    EXPECT_EQ(p.readPixelValue(1, 1), 0u);
    EXPECT_EQ(p.readPixelValue(3, 2), 0x112233u);
    FCObjImage small = patternPicture(2, 2, 24);
    EXPECT_TRUE(p.pasteAtOrigin(small));
    EXPECT_EQ(std::memcmp(p.pixelAddress(1, 1), small.pixelAddress(1, 1), 3), 0);
    EXPECT_EQ(p.readPixelValue(2, 1), 0x112233u) << "right of the pasted picture";
    // The depths must match: a paste does not convert the 32-bit source to 24 bits.
    EXPECT_FALSE(p.pasteAtOrigin(patternPicture(2, 2, 32)));
    // Eight bits are the fewest a paste takes.
    FCObjImage indexed = patternPicture(3, 3, 8);
    EXPECT_TRUE(indexed.pasteAtOrigin(patternPicture(2, 2, 8, 5)));
    EXPECT_EQ(indexed.readPixelValue(1, 1), patternPicture(2, 2, 8, 5).readPixelValue(1, 1));
    // Both pictures have four bits here, so it is the depth itself that is refused, not a
    // mismatch.
    FCObjImage nibbles = patternPicture(3, 3, 4);
    EXPECT_FALSE(nibbles.pasteAtOrigin(patternPicture(2, 2, 4, 5)));
}

TEST(FCObjImage, captureMakesATwentyFourBitPictureOfTheFrame)
{
    fakeCapture source;
    FCObjImage p;
    // Left and right are both 5, so the width is zero.
    EXPECT_FALSE(FCObjImage::captureDCToImage(p, source, FCRect{5, 5, 5, 9})) << "empty rectangle";
    source.bits = 8;
    EXPECT_FALSE(FCObjImage::captureDCToImage(p, source, FCRect{0, 0, 3, 2})) << "8-bit display";
    EXPECT_FALSE(p.isValid());
    source.bits = 24;
    // The width is right less left, 4 - 1 = 3, and the height 4 - 2 = 2.
    ASSERT_TRUE(FCObjImage::captureDCToImage(p, source, FCRect{1, 2, 4, 4}));
    EXPECT_EQ(p.width(), 3);
    EXPECT_EQ(p.height(), 2);
    EXPECT_EQ(p.colorBits(), 24);
    EXPECT_EQ(source.asked.left, 1);
    // The source's first row is the bottom one.
    EXPECT_EQ(p.readPixelValue(2, 1), 0x1E140Cu);
    // Source row 1 becomes the top row. Column 2 has blue 10 + 2 = 0x0C, row 1 has green 20 + 1 =
    // 0x15, and red is 30 = 0x1E.
    EXPECT_EQ(p.readPixelValue(2, 0), 0x1E150Cu);
}

TEST(FCObjImage, transferStoresAndLoadsTheFlatForm)
{
    // The first argument of transfer chooses the direction, true to store and false to load. The
    // result is the number of bytes used, or 0 when nothing was done.
    for (int bits : {4, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        FCObjImage source = patternPicture(5, 3, bits, bits);
        source.x = -7;
        source.y = 9;
        std::vector<uint8_t> block(source.transferBytes());
        // The 60 extra bytes are the same at each depth, so a 4-bit picture's 16 palette entries,
        // 64 bytes, have no room in the block. At 24 bits the size is 3 x 16 + 60 = 108.
        ASSERT_EQ(block.size(), source.imageBytes() + 60);
        ASSERT_EQ(source.transfer(true, block.data(), block.size()), block.size());
        EXPECT_EQ(block[0], 40);                                              // the header comes first
        EXPECT_EQ(source.transfer(true, block.data(), block.size() - 1), 0u); // too small to store

        FCObjImage back;
        ASSERT_EQ(back.transfer(false, block.data(), block.size()), block.size());
        EXPECT_TRUE(samePixels(source, back));
        EXPECT_EQ(std::memcmp(back.masks(), source.masks(), sizeof(uint32_t) * 3), 0);
        EXPECT_EQ(back.x, -7);
        EXPECT_EQ(back.y, 9);
    }
    // 16-bit bit fields keep their masks.
    FCObjImage bitFields = bitFields565(2, 2);
    std::vector<uint8_t> block(bitFields.transferBytes());
    ASSERT_NE(bitFields.transfer(true, block.data(), block.size()), 0u);
    FCObjImage back;
    ASSERT_NE(back.transfer(false, block.data(), block.size()), 0u);
    EXPECT_EQ(back.header().compression, 3u);
    EXPECT_EQ(back.masks()[0], 0xF800u);
    // Default 16-bit pictures have 0x3E0 here, so 0x7E0 shows that the masks came out of the
    // block.
    EXPECT_EQ(back.masks()[1], 0x07E0u);
    EXPECT_EQ(back.masks()[2], 0x001Fu);
    // An empty picture stores nothing; the base object transfers nothing.
    FCObjImage empty;
    // The block is still there from the case above, so the 0 is not due to a missing buffer.
    EXPECT_EQ(empty.transfer(true, block.data(), block.size()), 0u);
    FCObject plain;
    EXPECT_EQ(plain.transfer(true, block.data(), block.size()), 0u);
}

// The block comes from outside: its header must not make the picture
// allocate what the block does not hold, and a block that cannot be used
// leaves the picture as it was.
TEST(FCObjImage, transferRefusesBlocksShorterThanTheirHeader)
{
    FCObjImage small = patternPicture(4, 4, 24);
    std::vector<uint8_t> block(small.transferBytes());
    ASSERT_NE(small.transfer(true, block.data(), block.size()), 0u);
    // Rewrites the size and depth in a copy of the stored header and leaves the pixels and the
    // length alone, so the block no longer matches what it declares.
    auto withHeader = [&](int32_t width, int32_t height, uint16_t bits) {
        std::vector<uint8_t> b = block;
        FCBitmapInfoHeader h = FCBitmapInfoHeader::read(b.data());
        h.width = width;
        h.height = height;
        h.bitCount = bits;
        h.write(b.data());
        return b;
    };
    // The valid block is 48 + 60 = 108 bytes. The 16384 x 16384 header declares 2^28 pixels, 1 GB
    // at 32 bits, which is not over the pixel limit, so the comparison with the block's length has
    // to catch it. Four 2-bit pixels a row would fit easily, which leaves the depth as the fault.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(block.begin(), block.end() - 1)},
        {"header only", std::vector<uint8_t>(block.begin(), block.begin() + 52)},
        {"16384 x 16384 declared", withHeader(16384, 16384, 32)},
        {"negative height", withHeader(4, -4, 24)},
        {"2 bits per pixel", withHeader(4, 4, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FCObjImage target = patternPicture(2, 2, 8, 3);
        const FCObjImage before = target;
        // transfer writes through the same pointer when storing, so it needs a buffer that can be
        // changed, and the table is const.
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(target.transfer(false, bytes.data(), bytes.size()), 0u);
        EXPECT_TRUE(samePixels(target, before));
    }
}

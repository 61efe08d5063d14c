/*
 * Checks the PNG, JPEG, GIF and TIFF codecs, and the narrower FCImageHandle_IPicture reader,
 * against files whose contents are known. Some files come from the engine's own writer; others are
 * made directly with libpng, libjpeg, giflib or libtiff, or patched byte by byte, to reach formats
 * and damage the writer does not give. Tests load through FCObjImage when one picture is enough
 * and through decodeAll when frames or properties matter. Each test calls usePlatformCodecs()
 * before it saves or loads anything. Failed loads must return false, leave the picture invalid and
 * print one line.
 */
#include "engine/core/FCImageHandle_Gdiplus.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/engine/core/imageTestSupport.h"

using namespace VYR::TEST;

namespace {

// The ending of the name selects the format and the bag carries save settings such as the JPEG
// quality. Names are reused between calls, which works because the bytes are read back before the
// next save.
std::vector<uint8_t> saveAs(const FCObjImage& picture, const std::string& name, const FCPropertyBag* bag = nullptr)
{
    const auto path = tempPath(name);
    EXPECT_TRUE(picture.saveToFile(path.c_str(), bag)) << name;
    return readBytes(path);
}

// Asks the handler directly, since loadFromMemory gives just the first frame and no properties.
// Returns false both when the factory has no handler for the type and when the handler refuses the
// bytes.
bool decodeAll(
    const std::vector<uint8_t>& bytes, int type, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties)
{
    const auto handler = currentFactory().makeHandler(type);
    return handler && handler->readMemory(bytes.data(), bytes.size(), frames, properties);
}

// A smooth picture, so JPEG's loss stays small.
FCObjImage gradient(int width, int height, int bits)
{
    FCObjImage p;
    EXPECT_TRUE(p.create(width, height, bits));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bytes run blue, green, red and, at 32 bits, alpha. Dividing by the size keeps the
            // colours below 255: at width 64 the last column gets 63 x 255 / 64 = 251.
            uint8_t* px = p.pixelAddress(x, y);
            px[0] = uint8_t(x * 255 / width);
            px[1] = uint8_t(y * 255 / height);
            px[2] = uint8_t((x + y) * 127 / (width + height));
            if (bits == 32)
                px[3] = uint8_t(x * 7 + y);
        }
    return p;
}

// Averages the absolute difference over the three colour bytes of a pixel and leaves alpha out.
// Both pictures need 24 or 32 bits, and b must be at least as large as a. In a 2 x 1 picture, one
// channel that is off by 6 gives 6 / (3 x 2) = 1.0.
double meanDifference(const FCObjImage& a, const FCObjImage& b)
{
    double sum = 0;
    const int bytes = a.colorBits() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.pixelAddress(x, y)[c]) - int(b.pixelAddress(x, y)[c]));
    (void)bytes;
    return sum / (3.0 * a.width() * a.height());
}

// The first entry of the first quantisation table of a JPEG file.
int firstQuantiser(const std::vector<uint8_t>& jpeg)
{
    // Starts behind the two-byte start marker and looks for FF DB. Two length bytes and one byte
    // of precision and table number follow the marker, so the first entry is at i + 5. The -1 for
    // a missing table matches none of the expected quantisers.
    for (size_t i = 2; i + 5 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            return jpeg[i + 5];
    return -1;
}

// Holds its own copy of the bytes, so a table of cases can be built from temporaries.
struct failure {
    const char* name;
    std::vector<uint8_t> bytes;
    int type;
};

// Runs the whole table even after a mismatch, as EXPECT does not stop the test, and the case name
// in the message tells which input went wrong.
void expectCleanFailures(const std::vector<failure>& cases)
{
    for (const auto& c : cases) {
        consoleCapture console;
        FCObjImage picture;
        EXPECT_FALSE(picture.loadFromMemory(c.bytes.data(), c.bytes.size(), c.type)) << c.name;
        EXPECT_FALSE(picture.isValid()) << c.name;
        EXPECT_EQ(lineCount(console.text), 1u) << c.name << ": " << console.text;
    }
}

// High byte first, the order PNG uses: 100000 is written as 00 01 86 A0. The four bytes must
// already exist.
void putBigU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A PNG written by libpng itself, for source formats our writer never makes.
std::vector<uint8_t> libpngFile(int colorType, int depth, int width, int height)
{
    const auto path = tempPath("libpng.png");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Adam7 interlacing makes the reader put the picture together from seven passes, so these
    // files test that as well as the colour type.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType, PNG_INTERLACE_ADAM7,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    // The extra byte covers the part lost in the division: 13 pixels of 1 bit give 13 / 8 + 1 = 2
    // bytes.
    std::vector<uint8_t> row(size_t(width) * size_t(channels) * size_t(depth) / 8 + 1);
    // Gives 7 for Adam7. libpng wants every row in each pass and picks the pixels of that pass
    // itself, so the row contents below depend on y and not on the pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t(i * 40 + size_t(y) * 3);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the stream, so it has to come before the file is read back.
    std::fclose(f);
    return readBytes(path);
}

// A flat 16 x 16 CMYK JPEG written by libjpeg itself, with or without
// Adobe's marker (whose files store the inks inverted).
std::vector<uint8_t> cmykJpeg(const uint8_t (&ink)[4], bool adobe)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer, but the caller owns it. Pointer and size are final
    // after jpeg_finish_compress, and jpeg_destroy_compress does not free the buffer, hence the
    // copy and std::free at the end.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    // Has to follow jpeg_set_colorspace, which turns the marker on for CMYK; set earlier, a false
    // would be overwritten.
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    // Quality 100 brings the quantisers down to 1, so the flat inks come through nearly unchanged
    // and the test can allow a tolerance of just 2.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(16 * 4);
    // With Adobe's marker an ink of 51 is stored as 255 - 51 = 204; without it, as 51.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = adobe ? uint8_t(255 - ink[i % 4]) : ink[i % 4];
    // jpeg_write_scanlines advances next_scanline, which ends the loop after 16 equal rows.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(memory, memory + size);
    std::free(memory);
    return bytes;
}

// A GIF of `frames` 1 x 1 frames on a screen of that size.
std::vector<uint8_t> dotFramesGif(int width, int height, int frames)
{
    // Few bytes can declare a very large screen this way, which is what the hostile cases need.
    const auto path = tempPath("dots.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifPutScreenDesc(gif, width, height, 1, 0, map);
    for (int frame = 0; frame < frames; ++frame) {
        // Frame n puts its dot at column n of the top row, so the screen must be at least as wide
        // as the number of frames. The null map makes it use the screen's colours.
        EGifPutImageDesc(gif, frame, 0, 1, 1, false, nullptr);
        GifPixelType pixel = 1;
        EGifPutLine(gif, &pixel, 1);
    }
    EGifCloseFile(gif, &error);
    // giflib copied the map when the screen descriptor was written, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    return readBytes(path);
}

} // namespace

TEST(FCImageHandle_Gdiplus, pngRoundTripsAreExact)
{
    usePlatformCodecs();
    for (int bits : {1, 4, 8, 24, 32}) {
        // At 37 pixels, rows of 1 and 4 bits end inside a byte, so padding mistakes would show.
        const FCObjImage picture = patternPicture(37, 5, bits);
        const std::vector<uint8_t> file = saveAs(picture, "p.png");
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(file[1], 'P');
        FCObjImage back;
        ASSERT_TRUE(back.loadFromMemory(file.data(), file.size(), IMG_PNG)) << bits;
        EXPECT_TRUE(samePixels(back, picture)) << bits;
        if (bits <= 8) {
            EXPECT_TRUE(samePalette(back, picture)) << bits;
        }
    }
}

TEST(FCImageHandle_Gdiplus, pngSourcesComeInTheNearestPictureFormat)
{
    usePlatformCodecs();
    const struct {
        int colorType, depth, bits;
    } cases[] = {
        {PNG_COLOR_TYPE_RGB, 16, 24},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 32},
        {PNG_COLOR_TYPE_GRAY, 16, 8},
        {PNG_COLOR_TYPE_GRAY, 2, 8},
        {PNG_COLOR_TYPE_GRAY, 1, 1},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 32},
        {PNG_COLOR_TYPE_GRAY, 8, 8},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = libpngFile(c.colorType, c.depth, 13, 9);
        FCObjImage p;
        ASSERT_TRUE(p.loadFromMemory(file.data(), file.size(), IMG_PNG)) << c.colorType << "/" << c.depth;
        EXPECT_EQ(p.colorBits(), c.bits) << c.colorType << "/" << c.depth;
        EXPECT_EQ(p.width(), 13);
    }
    // 2-bit grey levels spread over the grey range.
    const std::vector<uint8_t> grey2 = libpngFile(PNG_COLOR_TYPE_GRAY, 2, 4, 1);
    FCObjImage g;
    ASSERT_TRUE(g.loadFromMemory(grey2.data(), grey2.size(), IMG_PNG));
    // Two bits give levels 0 to 3, spaced 255 / 3 = 85 apart.
    EXPECT_EQ(g.palette()[3].red, 255);
    EXPECT_EQ(g.palette()[1].red, 85);
}

TEST(FCImageHandle_Gdiplus, jpegQualityComesFromTheSaveFlag)
{
    usePlatformCodecs();
    const FCObjImage picture = gradient(64, 48, 24);
    // libjpeg scales by 200 - 2q percent from quality 50 up: 90 gives (16 x 20 + 50) / 100 = 3,
    // and 50 gives 16. The 6 for no flag and for "-1" agrees with quality 80. "150" is held at
    // 100, where the entry is raised to 1, and "0" ends at the baseline limit of 255.
    const struct {
        const char* flag;
        int quantiser; // 16 scaled by the quality, as libjpeg scales it
    } cases[] = {{nullptr, 6}, {"90", 3}, {"-1", 6}, {"150", 1}, {"0", 255}, {"50", 16}};
    for (const auto& c : cases) {
        FCPropertyBag bag;
        if (c.flag)
            bag.setValue(500, c.flag);
        EXPECT_EQ(firstQuantiser(saveAs(picture, "q.jpeg", &bag)), c.quantiser) << (c.flag ? c.flag : "none");
    }
    FCPropertyBag readQuality;
    readQuality.setValue(3000, "50");
    EXPECT_EQ(FCImageHandle_Gdiplus::qualityFrom(readQuality), 50) << "key 3000 when key 500 is missing";
    // Key 3000 is still in the bag, so this shows that key 500 wins when both are there.
    readQuality.setValue(500, "70");
    EXPECT_EQ(FCImageHandle_Gdiplus::qualityFrom(readQuality), 70);
    // libjpeg takes 0 as 1 itself, so the clamp shows only here: 0 and text
    // that is no number come to 1, not 0.
    for (const char* low : {"0", "-5", "none"}) {
        FCPropertyBag bag;
        bag.setValue(500, low);
        EXPECT_EQ(FCImageHandle_Gdiplus::qualityFrom(bag), 1) << low;
    }
}

TEST(FCImageHandle_Gdiplus, jpegRoundTripsWithinTolerance)
{
    usePlatformCodecs();
    for (int bits : {24, 32, 8}) {
        // The 8-bit pattern is not smooth, so for it only the load and the 24-bit result are
        // checked, not the loss.
        const FCObjImage picture = bits == 8 ? patternPicture(40, 30, 8) : gradient(64, 48, bits);
        FCPropertyBag bag;
        bag.setValue(500, "95");
        const std::vector<uint8_t> file = saveAs(picture, "r.jpg", &bag);
        FCObjImage back;
        ASSERT_TRUE(back.loadFromMemory(file.data(), file.size(), IMG_JPG)) << bits;
        EXPECT_EQ(back.colorBits(), 24);
        // convertTo24Bit changes the picture in place, so it works on a copy. At 32 bits it also
        // drops the alpha that JPEG could not keep.
        FCObjImage expected = picture;
        expected.convertTo24Bit();
        if (bits != 8) {
            EXPECT_LT(meanDifference(back, expected), 2.0) << bits;
        }
    }
}

// Cyan, magenta and yellow take red, green and blue away, black all three:
// 20 % cyan, 40 % magenta, 60 % yellow and 10 % black (51, 102, 153, 26 of
// 255) leave (255 - ink) x (255 - 26) / 255 of each, by hand red 183,
// green 137, blue 91.
TEST(FCImageHandle_Gdiplus, cmykJpegsComeAsTheColourTheirInksLeave)
{
    usePlatformCodecs();
    const uint8_t ink[4] = {51, 102, 153, 26};
    // Both files must give the same colour. The marker tells the reader that 204, 153, 102 and 229
    // are inverted inks; without it the stored values are the inks themselves.
    for (const bool adobe : {true, false}) {
        const std::vector<uint8_t> file = cmykJpeg(ink, adobe);
        FCObjImage p;
        ASSERT_TRUE(p.loadFromMemory(file.data(), file.size(), IMG_JPG)) << adobe;
        EXPECT_EQ(p.colorBits(), 24);
        // Opposite corners, to show that the flat colour reaches across both 8 x 8 blocks in each
        // direction.
        for (const int at : {0, 15}) {
            const uint8_t* px = p.pixelAddress(at, at);
            EXPECT_NEAR(px[0], 91, 2) << "blue, Adobe marker " << adobe;
            EXPECT_NEAR(px[1], 137, 2) << "green, Adobe marker " << adobe;
            EXPECT_NEAR(px[2], 183, 2) << "red, Adobe marker " << adobe;
        }
    }
}

TEST(FCImageHandle_Gdiplus, jpegExifTagsBecomeProperties)
{
    usePlatformCodecs();
    const std::vector<uint8_t> plain = saveAs(gradient(16, 16, 24), "exif.jpg");
    // Big-endian TIFF structure: IFD0 with Make and the EXIF pointer, then
    // the EXIF directory with DateTimeOriginal and a signed rational
    // (ExposureBiasValue -1/3).
    std::vector<uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3, 0x01, 0x0F, 0, 2, 0, 0, 0, 4, 'C', 'a', 'm', 0,
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0x87, 0x69, 0, 4, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 0, 0, 2, 0x90,
        0x03, 0, 2, 0, 0, 0, 20, 0, 0, 0, 80, 0x92, 0x04, 0, 10, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0, 0};
    const std::string date = "2024:01:02 03:04:05";
    // Offsets in the structure count from its first 'M'. The first directory fills bytes 8 to 49
    // and the EXIF directory 50 to 79, so the date must land at 80. Its 19 characters and the zero
    // take 20 bytes, which puts the rational at 100.
    tiff.insert(tiff.end(), date.begin(), date.end());
    tiff.push_back(0);
    // The numerator is -1 in two's complement, so a reader that took it as unsigned would give
    // 4294967295/3.
    tiff.insert(tiff.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3});
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the FF E1 marker: 10 + 108 bytes make
    // 118, stored as 116.
    segment[2] = uint8_t((segment.size() - 2) >> 8);
    segment[3] = uint8_t(segment.size() - 2);
    // The segment goes right behind the two-byte start marker, ahead of the other segments.
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 2);
    file.insert(file.end(), segment.begin(), segment.end());
    file.insert(file.end(), plain.begin() + 2, plain.end());

    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    ASSERT_TRUE(decodeAll(file, IMG_JPG, frames, properties));
    EXPECT_EQ(properties.getValue(5000), "Cam");
    EXPECT_EQ(properties.getValue(5002), "6");
    EXPECT_EQ(properties.getValue(10007), date);
    EXPECT_EQ(properties.getValue(10014), "-1/3");
    EXPECT_EQ(properties.getValue(3000), "") << "the quality of a read file is not estimated";
}

TEST(FCImageHandle_Gdiplus, gifSavesQuantisedAndIndexedPictures)
{
    usePlatformCodecs();
    const FCObjImage indexed = patternPicture(21, 7, 8);
    const std::vector<uint8_t> file = saveAs(indexed, "i.gif");
    FCObjImage back;
    ASSERT_TRUE(back.loadFromMemory(file.data(), file.size(), IMG_GIF));
    EXPECT_TRUE(samePixels(back, indexed));
    EXPECT_TRUE(samePalette(back, indexed));

    FCObjImage colours;
    ASSERT_TRUE(colours.create(16, 16, 24));
    // Red steps with x and green with y, which gives 256 different colours, as many as a GIF
    // palette can hold.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            colours.fillRectangle(FCRect{x, y, x + 1, y + 1}, uint32_t((x * 16) << 16 | (y * 16) << 8 | 128));
    const std::vector<uint8_t> quantised = saveAs(colours, "q.gif");
    ASSERT_TRUE(back.loadFromMemory(quantised.data(), quantised.size(), IMG_GIF));
    ASSERT_EQ(back.colorBits(), 8);
    // meanDifference reads three colour bytes per pixel, so the palette indices have to be
    // expanded first.
    back.convertTo24Bit();
    EXPECT_LT(meanDifference(back, colours), 8.0);
}

TEST(FCImageHandle_Gdiplus, animatedGifGivesOneCompositedFramePerImage)
{
    usePlatformCodecs();
    // Three frames on a 4 x 2 screen: full, then a 1 x 1 patch on the top
    // row that goes back to the background once shown (and only where it
    // was), then a patch on the bottom row.
    const auto path = tempPath("anim.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Loop and timing blocks belong to GIF89a. The version must be chosen before the screen
    // descriptor, as the signature is written with it.
    EGifSetGifVersion(gif, true);
    ASSERT_NE(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_ERROR);
    // Sub-block number 1, then the loop count with its low byte first: 5.
    const uint8_t loop[3] = {1, 5, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    const int delays[3] = {10, 20, 0};
    for (int frame = 0; frame < 3; ++frame) {
        GraphicsControlBlock gcb{
            frame == 1 ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED, false, delays[frame], NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        // The control block applies to the image that follows it, so it is written before the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext);
        if (frame == 0) {
            ASSERT_NE(EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr), GIF_ERROR);
            GifPixelType rows[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
            EGifPutLine(gif, rows[0], 4);
            EGifPutLine(gif, rows[1], 4);
        } else {
            // The second frame's patch is at (1, 0) and the third's at (2, 1), so they touch
            // neither the same pixel nor the same row.
            ASSERT_NE(EGifPutImageDesc(gif, frame, frame == 1 ? 0 : 1, 1, 1, false, nullptr), GIF_ERROR);
            GifPixelType pixel = 3;
            EGifPutLine(gif, &pixel, 1);
        }
    }
    ASSERT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
    GifFreeMapObject(map);

    const std::vector<uint8_t> file = readBytes(path);
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    ASSERT_TRUE(decodeAll(file, IMG_GIF, frames, properties));
    ASSERT_EQ(frames.count(), 3);
    // Sixteen digits per frame, in milliseconds: a GIF delay of 10 hundredths of a second becomes
    // 100.
    EXPECT_EQ(properties.getValue(2000),
        "0000000000000100"
        "0000000000000200"
        "0000000000000000");
    EXPECT_EQ(properties.getValue(2001), "5");
    // By index the screen goes from 1111 / 2222 to 1311 / 2222. Disposal then clears just the
    // patch, and the third frame leaves 1011 / 2232.
    const FCObjImage& last = *frames.at(2);
    EXPECT_EQ(last.width(), 4);
    EXPECT_EQ(last.readPixelValue(0, 0), 1u) << "earlier frames stay under later ones";
    EXPECT_EQ(last.readPixelValue(1, 0), 0u) << "the second frame's patch went back to the background";
    EXPECT_EQ(last.readPixelValue(1, 1), 2u) << "the first frame stays under the cleared patch";
    EXPECT_EQ(last.readPixelValue(2, 1), 3u);
    EXPECT_EQ(last.readPixelValue(3, 1), 2u);
    EXPECT_EQ(frames.at(0)->readPixelValue(1, 1), 2u);
    EXPECT_EQ(frames.at(1)->readPixelValue(1, 0), 3u);

    FCObjImage first;
    ASSERT_TRUE(first.loadFromMemory(file.data(), file.size(), IMG_GIF));
    EXPECT_TRUE(samePixels(first, *frames.at(0))) << "the picture keeps the first frame";
}

TEST(FCImageHandle_Gdiplus, tiffRoundTripsAreExact)
{
    usePlatformCodecs();
    // Width 1 is the narrowest row: a 1-bit pixel leaves seven unused bits in its byte.
    for (int width : {19, 1})
        for (int bits : {1, 4, 8, 24, 32}) {
            const FCObjImage picture = patternPicture(width, 6, bits);
            const std::vector<uint8_t> file = saveAs(picture, "p.tif");
            ASSERT_GE(file.size(), 8u);
            EXPECT_EQ(file[0], 'I');
            FCObjImage back;
            ASSERT_TRUE(back.loadFromMemory(file.data(), file.size(), IMG_TIF)) << width << " x 6, " << bits;
            EXPECT_TRUE(samePixels(back, picture)) << width << " x 6, " << bits;
            if (bits <= 8) {
                EXPECT_TRUE(samePalette(back, picture)) << width << " x 6, " << bits;
            }
        }
}

TEST(FCImageHandle_Gdiplus, multiPageTiffGivesOnePicturePerPageAndItsTags)
{
    usePlatformCodecs();
    const auto path = tempPath("pages.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // The last page is wider than the million pixels read at a time.
    const int sizes[4][2] = {{5, 3}, {2, 2}, {7, 1}, {(1 << 20) + 3, 1}};
    for (int page = 0; page < 4; ++page) {
        const int w = sizes[page][0], h = sizes[page][1];
        // TIFFSetField takes variable arguments, so the compiler converts nothing to the tag's
        // type and the casts have to name it.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_MAKE, "Plenvue");
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        std::vector<uint16_t> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint16_t((page + 1) * 10000 + int(i) * 100 + y);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        // Ends the page and starts an empty directory, which is why the fields are set again for
        // each page.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);

    const std::vector<uint8_t> file = readBytes(path);
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    ASSERT_TRUE(decodeAll(file, IMG_TIF, frames, properties));
    ASSERT_EQ(frames.count(), 4);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(frames.at(page)->width(), sizes[page][0]);
        EXPECT_EQ(frames.at(page)->colorBits(), 24) << "16 bits per channel come down to 8";
    }
    // Red of the first pixel: 10000 of 65535 is 39 of 255.
    EXPECT_EQ(frames.at(0)->pixelAddress(0, 0)[2], 10000 >> 8);
    const int lastX = sizes[3][0] - 1;
    // The last pixel lies past the first 2^20, so it is right only if the reader goes on after its
    // first portion. Its sample wraps in 16 bits to 40600, whose high byte is 158.
    EXPECT_EQ(frames.at(3)->pixelAddress(lastX, 0)[2], uint16_t(40000 + 3 * lastX * 100) >> 8);
    EXPECT_EQ(properties.getValue(5000), "Plenvue");
    EXPECT_EQ(properties.getValue(5002), "1");

    FCObjImage first;
    ASSERT_TRUE(first.loadFromMemory(file.data(), file.size(), IMG_TIF));
    EXPECT_EQ(first.width(), 5);
}

TEST(FCImageHandle_Gdiplus, hostileFilesFailCleanly)
{
    usePlatformCodecs();
    const std::vector<uint8_t> png = saveAs(patternPicture(30, 20, 24), "h.png");
    const std::vector<uint8_t> jpg = saveAs(gradient(64, 64, 24), "h.jpg");
    const std::vector<uint8_t> gif = saveAs(patternPicture(30, 20, 8), "h.gif");
    const std::vector<uint8_t> tif = saveAs(patternPicture(30, 20, 24), "h.tif");
    auto half
        = [](const std::vector<uint8_t>& b) { return std::vector<uint8_t>(b.begin(), b.begin() + long(b.size() / 2)); };

    std::vector<uint8_t> hugePng = png;
    putBigU32(hugePng, 16, 100000);
    putBigU32(hugePng, 20, 100000);
    // The header checksum covers the 4 type bytes and 13 data bytes from byte 12. Renewing it
    // makes the size the ground for refusal; otherwise a bad checksum would be enough.
    putBigU32(hugePng, 29, uint32_t(crc32(0, hugePng.data() + 12, 17)));
    // The JPEG with both sides of its frame header set to side.
    auto jpgOfSide = [&jpg](uint16_t side) {
        std::vector<uint8_t> b = jpg;
        // Finds the baseline frame header FF C0. Two length bytes and one precision byte follow,
        // then height and width, high byte first.
        for (size_t i = 2; i + 8 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                b[i + 5] = b[i + 7] = uint8_t(side >> 8);
                b[i + 6] = b[i + 8] = uint8_t(side);
                break;
            }
        return b;
    };
    // 0xFFDC is 65500, the largest side libjpeg itself accepts, so its own limit does not catch
    // this header.
    const std::vector<uint8_t> hugeJpg = jpgOfSide(0xFFDC);
    // 16384 x 16384 declared by a file of a few kilobytes.
    const std::vector<uint8_t> largeJpg = jpgOfSide(16384);
    std::vector<uint8_t> halfJpgWithEnd = half(jpg);
    // With an end marker the stream looks finished, so a reader cannot rely on a missing marker to
    // notice the lost rows.
    halfJpgWithEnd.insert(halfJpgWithEnd.end(), {0xFF, 0xD9});
    std::vector<uint8_t> hugeGif = gif;
    // Screen width and height fill bytes 6 to 9, right after the six-byte signature.
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = 0xFF;
    std::vector<uint8_t> hugeTif(tif);
    // libtiff writes the directory after the strips: patch width and length.
    const uint32_t ifd = u32At(hugeTif, 4);
    const int entries = hugeTif[ifd] | hugeTif[ifd + 1] << 8;
    for (int i = 0; i < entries; ++i) {
        const size_t e = ifd + 2 + 12 * size_t(i);
        const int tag = hugeTif[e] | hugeTif[e + 1] << 8;
        if (tag == 256 || tag == 257) {
            // The old values, 30 and 20, fit in the low two bytes, so this gives 65535 whether the
            // field is stored as a short or a long.
            hugeTif[e + 8] = 0xFF;
            hugeTif[e + 9] = 0xFF;
        }
    }

    // The GIF dot cases are well-formed but declare far more than they hold: one frame on 64
    // million pixels, and eight frames on 16 million, which come to 128 million once each is laid
    // on the full screen. The cut files probe both a missing half and a single missing byte.
    expectCleanFailures({
        {"PNG cut in half", half(png), IMG_PNG},
        {"PNG without its last byte", std::vector<uint8_t>(png.begin(), png.end() - 1), IMG_PNG},
        {"PNG 100000 x 100000", hugePng, IMG_PNG},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), IMG_PNG},
        {"JPEG cut in half", half(jpg), IMG_JPG},
        {"JPEG 65500 x 65500", hugeJpg, IMG_JPG},
        {"JPEG noise", std::vector<uint8_t>(300, 0x5A), IMG_JPG},
        {"JPEG 16384 x 16384 in a few kilobytes", largeJpg, IMG_JPG},
        {"JPEG cut in half with an end marker", halfJpgWithEnd, IMG_JPG},
        {"GIF 8000 x 8000 screen of one dot", dotFramesGif(8000, 8000, 1), IMG_GIF},
        {"GIF 4000 x 4000 screen of eight dots", dotFramesGif(4000, 4000, 8), IMG_GIF},
        {"GIF cut in half", half(gif), IMG_GIF},
        {"GIF 65535 x 65535 screen", hugeGif, IMG_GIF},
        {"GIF header only", std::vector<uint8_t>(gif.begin(), gif.begin() + 13), IMG_GIF},
        {"TIFF cut in half", half(tif), IMG_TIF},
        {"TIFF 65535 x 65535", hugeTif, IMG_TIF},
        {"TIFF noise", std::vector<uint8_t>(300, 0x49), IMG_TIF},
    });
}

TEST(FCImageHandle_IPicture, readsJpegAndGifFilesAsTwentyFourBitPicturesOnly)
{
    usePlatformCodecs();
    const FCImageHandleFactory_IPicture factory;
    for (int type : {int(IMG_BMP), int(IMG_JPG), int(IMG_GIF), int(IMG_TGA)})
        EXPECT_NE(factory.makeHandler(type), nullptr) << type;
    for (int type : {int(IMG_UNKNOW), int(IMG_PCX), int(IMG_TIF), int(IMG_PNG), int(IMG_PSD), int(IMG_ICO), 99})
        EXPECT_EQ(factory.makeHandler(type), nullptr) << type;

    const std::vector<uint8_t> jpeg = saveAs(gradient(20, 10, 24), "ole.jpg");
    const std::vector<uint8_t> gif = saveAs(patternPicture(6, 4, 8, 3), "ole.gif");
    const std::vector<uint8_t> png = saveAs(gradient(5, 5, 32), "ole.png");
    const FCImageHandle_IPicture ole;
    for (const auto* bytes : {&jpeg, &gif}) {
        // The same pixels as the main decoder gives, in 24 bits.
        PCL_Interface_Composite<FCObjImage> main;
        FCPropertyBag ignored;
        ASSERT_TRUE(decodeAll(*bytes, bytes == &jpeg ? IMG_JPG : IMG_GIF, main, ignored));
        FCObjImage expected = *main.at(0);
        expected.convertTo24Bit();

        PCL_Interface_Composite<FCObjImage> frames;
        FCPropertyBag properties;
        // Set beforehand to show that a successful read leaves the caller's properties alone.
        properties.setValue(7, "kept");
        // The type the factory was asked for does not matter: the bytes tell.
        ASSERT_TRUE(factory.makeHandler(IMG_JPG)->readMemory(bytes->data(), bytes->size(), frames, properties));
        ASSERT_EQ(frames.count(), 1);
        EXPECT_EQ(frames.at(0)->colorBits(), 24);
        EXPECT_TRUE(samePixels(*frames.at(0), expected));
        EXPECT_EQ(properties.getValue(7), "kept") << "no properties";
    }

    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    EXPECT_FALSE(ole.readMemory(png.data(), png.size(), frames, properties));
    EXPECT_FALSE(ole.readMemory(jpeg.data(), 0, frames, properties));
    EXPECT_FALSE(ole.readMemory(jpeg.data(), jpeg.size() / 3, frames, properties)) << "cut short";
    // The refused reads above share one list, so a frame left behind by a partial decode would
    // show here.
    EXPECT_EQ(frames.count(), 0);
    // Gives the writer a valid frame, so the refusal below cannot come from an empty list.
    frames.add(std::make_unique<FCObjImage>(gradient(4, 4, 24)));
    EXPECT_FALSE(ole.writeFile(tempPath("ole-out.jpg").c_str(), frames, properties));
}

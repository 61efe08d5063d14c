/*
 * Exercises an image object end to end: saving by extension, loading from memory and from zip
 * archives, pixel addresses, resizing, copying and the choice of codecs. Several tests save a
 * patterned picture to the temporary folder, read the bytes back and decode them. A failed load
 * has to leave the object empty, so those tests load into an object that already holds a picture.
 * The current codec factory is state shared between image objects, which is why the last test puts
 * the previous one back when it ends.
 */
#include "engine/core/img.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/ioFile.h"
#include "tests/engine/core/imageTestSupport.h"

using VYR::TEXTURE::img;
using namespace VYR::TEST;

namespace {

// Builds a 24-bit image with known pixels. The img constructor also makes the platform codecs
// current, which the saves to PNG, JPEG, GIF and TIFF depend on.
img snapshot(int width = 20, int height = 10)
{
    img picture(width, height, 24);
    picture.getPicture() = patternPicture(width, height, 24);
    return picture;
}

bool startsWith(const std::vector<uint8_t>& bytes, const std::string& prefix)
{
    // The size test comes first because std::equal would otherwise read past a short file. The
    // cast matters where char is signed: the byte 0x89 would be -119 there and not equal 137.
    return bytes.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), bytes.begin(),
            [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

} // namespace

TEST(img, saveToFileChoosesTheFormatByExtensionInAnyCase)
{
    const img picture = snapshot();
    // The signatures with a zero byte are built with an explicit length; from a plain literal the
    // string would end at that zero and check less.
    const struct {
        const char* name;
        std::string signature;
    } cases[] = {
        {"a.png", "\x89PNG"},
        {"b.PNG", "\x89PNG"},
        {"c.Png", "\x89PNG"},
        {"d.jpeg", "\xFF\xD8"},
        {"e.JPG", "\xFF\xD8"},
        {"f.bmp", "BM"},
        {"g.gif", "GIF8"},
        {"h.tif", std::string("II*\0", 4)},
        {"i.TIFF", std::string("II*\0", 4)},
        {"j.Tga", std::string("\x0C\x00\x0A", 3)},
    };
    for (const auto& c : cases) {
        const auto path = tempPath(c.name);
        ASSERT_TRUE(picture.saveToFile(path.string())) << c.name;
        const std::vector<uint8_t> bytes = readBytes(path);
        EXPECT_TRUE(startsWith(bytes, c.signature)) << c.name;
        // Decoding with the format derived from the same name ties the two extension lookups
        // together. JPEG is lossy, so the comparison is of the width and not of pixels.
        img back;
        ASSERT_TRUE(back.loadFromFileInMemory(bytes.data(), bytes.size(), img::getFormatTypeFromFileName(c.name)))
            << c.name;
        EXPECT_EQ(back.getWidth(), 20) << c.name;
    }
    // JPEG at quality 90: libjpeg scales the first luminance step 16 to 3.
    const std::vector<uint8_t> jpeg = readBytes(tempPath("d.jpeg"));
    // FF DB starts a quantization table segment: two marker bytes, two length bytes and one byte
    // for precision and table number, so the first step is at offset 5. Quality 90 scales by 20
    // percent: (16 * 20 + 50) / 100 = 3 in integers. The file is the one the loop above wrote.
    const uint8_t marker[2] = {0xFF, 0xDB};
    const auto dqt = std::search(jpeg.begin(), jpeg.end(), marker, marker + 2);
    ASSERT_NE(dqt, jpeg.end());
    EXPECT_EQ(*(dqt + 5), 3);
}

TEST(img, saveToFileWithoutAKnownExtensionWritesNothing)
{
    const img picture = snapshot();
    // Only the last extension of the file name counts: the dot in dir.png belongs to a folder, and
    // shot.png.bak ends in bak.
    for (const char* name : {"shot.pcx", "shot", "dir.png/shot", "shot.png.bak"}) {
        consoleCapture console;
        // The folder has to exist, or dir.png/shot could fail for lack of a folder and not for
        // lack of an extension.
        std::filesystem::create_directories(tempPath("dir.png"));
        const auto path = tempPath(name);
        EXPECT_FALSE(picture.saveToFile(path.string())) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(lineCount(console.text), 1u) << name;
    }
}

TEST(img, formatTypeFromFileNameUpperCasesTheExtension)
{
    // The codes are written as numbers, so renumbering the formats fails here. 9 is the answer for
    // a name without a known extension.
    const struct {
        const char* name;
        int format;
    } cases[] = {{"x.jpeg", 2}, {"x.JPG", 2}, {"x.tif", 5}, {"x.TiFf", 5}, {"x.pcx", 9}, {"noextension", 9},
        {"x.bmp", 0}, {"x.Gif", 3}, {"x.tga", 4}, {"x.PNG", 6}, {"x.png.bak", 9}, {"a.b/c", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(img::getFormatTypeFromFileName(c.name), c.format) << c.name;
}

TEST(img, badFilesLeaveAnEmptyPictureAndOneLine)
{
    const img picture = snapshot();
    const struct {
        const char* name;
        int format;
        const char* label;
    } cases[] = {{"t.bmp", 0, "BMP: "}, {"t.jpg", 2, "JPEG: "}, {"t.gif", 3, "GIF: "}, {"t.tga", 4, "TGA: "},
        {"t.tif", 5, "TIFF: "}, {"t.png", 6, "PNG: "}};
    for (const auto& c : cases) {
        ASSERT_TRUE(picture.saveToFile(tempPath(c.name).string()));
        std::vector<uint8_t> bytes = readBytes(tempPath(c.name));
        // A BMP cut inside its rows loads with the rest zero: cut its header.
        bytes.resize(c.format == img::BMP ? 40 : bytes.size() / 2);
        // The object starts with a 20 x 10 picture, so a width of 0 afterwards shows that the
        // failed load dropped it.
        img loaded = snapshot();
        consoleCapture console;
        EXPECT_FALSE(loaded.loadFromFileInMemory(bytes.data(), bytes.size(), c.format)) << c.name;
        EXPECT_EQ(loaded.getWidth(), 0) << c.name;
        EXPECT_EQ(loaded.getMemStart(), nullptr);
        EXPECT_EQ(lineCount(console.text), 1u) << console.text;
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test.
        EXPECT_EQ(console.text.rfind(c.label, 0), 0u) << console.text;
    }
    img loaded = snapshot();
    consoleCapture console;
    // Neither 9 nor 1 is a loadable format. One capture spans both calls, hence two lines in
    // total.
    const uint8_t some[4] = {1, 2, 3, 4};
    EXPECT_FALSE(loaded.loadFromFileInMemory(some, sizeof some, 9));
    EXPECT_FALSE(loaded.loadFromFileInMemory(some, sizeof some, 1));
    EXPECT_EQ(loaded.getWidth(), 0);
    EXPECT_EQ(lineCount(console.text), 2u);
}

TEST(img, zipEntriesDecodeByTheirExactExtension)
{
    const img picture = snapshot(6, 4);
    std::vector<std::string> names = {"lower.png", "upper.PNG", "mixed.Png"};
    std::vector<std::string> sources;
    // The three entries hold the same kind of PNG data, so the spelling of the extension is the
    // one thing that can make their results differ. The rename moves src.png away, so each turn
    // saves it again.
    for (const auto& n : names) {
        sources.push_back(tempPath("src-" + n).string());
        ASSERT_TRUE(picture.saveToFile(tempPath("src.png").string()));
        std::filesystem::rename(tempPath("src.png"), sources.back());
    }
    const auto archive = tempPath("pack.zip");
    ASSERT_TRUE(VYR::IO::ioFile::writeToZipFile(archive.string(), names, sources));
    const std::vector<uint8_t> zip = readBytes(archive);

    img loaded;
    EXPECT_TRUE(loaded.loadFromZipFileInMemory(zip.data(), uint32_t(zip.size()), "lower.png"));
    EXPECT_TRUE(samePixels(loaded.getPicture(), picture.getPicture()));
    EXPECT_TRUE(loaded.loadFromZipFileInMemory(zip.data(), uint32_t(zip.size()), "upper.PNG"));
    consoleCapture console;
    // The object still holds the picture from upper.PNG here, so the width of 0 shows that the
    // refused entry cleared it.
    EXPECT_FALSE(loaded.loadFromZipFileInMemory(zip.data(), uint32_t(zip.size()), "mixed.Png"));
    EXPECT_EQ(loaded.getWidth(), 0);
    EXPECT_FALSE(loaded.loadFromZipFileInMemory(zip.data(), uint32_t(zip.size()), "missing.png"));
}

TEST(img, pixelAddressesCountRowPadding)
{
    // Rows are padded to 4 bytes: three 24-bit pixels take 9 bytes and occupy 12, five 8-bit
    // pixels occupy 8. With 4 bits two pixels share a byte, so there is no address to return.
    img picture(3, 2, 24);
    EXPECT_EQ(picture.getPixelMemStart(1, 1), picture.getMemStart() + 12 + 3);
    img eight(5, 3, 8);
    EXPECT_EQ(eight.getPixelMemStart(4, 2), eight.getMemStart() + 2 * 8 + 4);
    img four(5, 3, 4);
    EXPECT_EQ(four.getPixelMemStart(1, 1), nullptr);
    EXPECT_EQ(img().getPixelMemStart(0, 0), nullptr);
}

TEST(img, resizeFollowsTheDepthRules)
{
    // A refused resize shows up as an unchanged size; the calls here check no result.
    img eight(4, 4, 8);
    eight.resize(8, 8, true);
    EXPECT_EQ(eight.getWidth(), 4) << "smooth needs 24 or 32 bits";
    eight.resize(8, 8, false);
    EXPECT_EQ(eight.getWidth(), 8);
    img rgb = snapshot(4, 4);
    rgb.resize(2, 3, true);
    EXPECT_EQ(rgb.getWidth(), 2);
    EXPECT_EQ(rgb.getHeight(), 3);
    rgb.convertTo32Bit();
    EXPECT_EQ(rgb.getColorBits(), 32);
    rgb.convertTo24Bit();
    EXPECT_EQ(rgb.getColorBits(), 24);
}

TEST(img, copiesOwnTheirPictureAndCreateRefusesBadSizes)
{
    img a = snapshot(3, 3);
    img b(a);
    // Different addresses with equal pixels prove a deep copy, for the constructor here and for
    // assignment below.
    EXPECT_NE(a.getMemStart(), b.getMemStart());
    EXPECT_TRUE(samePixels(a.getPicture(), b.getPicture()));
    img c;
    c = a;
    EXPECT_NE(c.getMemStart(), a.getMemStart());
    // The refused size also empties the picture that c had copied from a.
    EXPECT_FALSE(c.create(0, 4, 24));
    EXPECT_EQ(c.getWidth(), 0);
    EXPECT_FALSE(c.create(4, 4, 2));
    FCBitmapInfoHeader h;
    h.width = 2;
    h.height = 3;
    h.bitCount = 8;
    img fromHeader(h);
    EXPECT_EQ(fromHeader.getHeight(), 3);
    EXPECT_EQ(fromHeader.getColorBits(), 8);
}

TEST(img, everyConstructorAndDestroyDataMakeThePlatformCodecsCurrent)
{
    // Declared first, so it is destroyed last and restores the factory even if the test returns
    // early.
    const factoryRestorer restore;
    static const FCImageHandleFactory_IPicture readOnly;
    FCBitmapInfoHeader header;
    header.width = 2;
    header.height = 2;
    header.bitCount = 24;
    // Both images are built before the loop because their constructors switch the factory too;
    // built inside a case, they would hide whether copying or destroyData does it.
    const img source(2, 2, 24);
    img kept(2, 2, 24);
    const struct {
        const char* name;
        std::function<void()> act;
    } ways[] = {
        {"default", [] { const img a; }},
        {"from a header", [&] { const img a(header); }},
        {"from a size", [] { const img a(3, 3, 8); }},
        {"copy", [&] { const img a(source); }},
        {"destroyData", [&] { kept.destroyData(); }},
    };
    const FCObjImage picture = patternPicture(3, 3, 24);
    for (const auto& way : ways) {
        // Reset for each case, or the switch made by the previous one would let this one pass.
        installFactory(&readOnly, false);
        way.act();
        EXPECT_NE(dynamic_cast<const FCImageHandleFactory_Gdiplus*>(&currentFactory()), nullptr) << way.name;
        // The read-only decoders write no PNG; the platform codecs do.
        EXPECT_TRUE(picture.saveToFile(tempPath("codecs.png").c_str(), nullptr)) << way.name;
    }
}

/*
 * Tests the image loader end to end: pictures are written to a scratch directory by the project's
 * own encoders, loaded back through ioTexture and checked by the size and depth of the texture
 * they fill. The table tests at the top need no files. The others share a fixture that makes the
 * directory, and they use renderers that report whether odd sizes are taken or that record
 * discarded textures. The refusal tests separate two outcomes: a request turned down early leaves
 * the texture as it was, while bytes that fail to decode empty it.
 */
#include "engine/rendering/ioTexture.h"

#include "engine/rendering/texture.h"
#include "tests/engine/rendering/fakeRenderer.h"
#include "tests/engine/core/imageTestSupport.h"
#include "tests/engine/core/zipFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using VYR::IO::ioTexture;
using VYR::TEXTURE::texture;

namespace {

// A renderer that answers whether it takes non-power-of-two sides.
class sizeRenderer : public VYR::RENDERING::textureRecordingRenderer {
public:
    // The initialiser reads the parameter, which hides the member of the same name.
    explicit sizeRenderer(bool npot) : npot(npot) { }
    bool getTextureNonPowerOfTwo() const override { return npot; }
    bool npot;
};

// Binary mode keeps the bytes exactly as stored, which compressed image data needs. A file that
// cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ioTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is shared by the tests here and is not removed afterwards, so a test may
        // find files from an earlier run. Creating it when it already exists is not an error.
        dir = fs::temp_directory_path() / "tex";
        fs::create_directories(dir);
    }
    // An image file of that size and depth, written by our own encoders.
    fs::path write(const std::string& name, int width, int height, int bits)
    {
        // No image object may exist yet to have installed the PNG writer.
        VYR::TEST::usePlatformCodecs();
        const FCObjImage picture = VYR::TEST::patternPicture(width, height, bits);
        const fs::path path = dir / name;
        // EXPECT, not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. After a failed save the path is still returned and the load in the test
        // fails too.
        EXPECT_TRUE(picture.saveToFile(path.string().c_str(), nullptr));
        return path;
    }
    fs::path dir;
};

TEST(ioTextureFormat, extensionTableIsCaseExactAndTakesTheLastDot)
{
    struct row {
        const char* extension;
        ioTexture::FORMAT_TYPE format;
    };
    // Each name is accepted wholly in lower or wholly in upper case. Mixed case, an empty string
    // and a trailing space all give UNKNOWN.
    const std::array<row, 16> rows{{{"bmp", ioTexture::BMP}, {"BMP", ioTexture::BMP}, {"jpg", ioTexture::JPEG},
        {"JPEG", ioTexture::JPEG}, {"jpeg", ioTexture::JPEG}, {"gif", ioTexture::GIF}, {"TGA", ioTexture::TGA},
        {"tif", ioTexture::TIFF}, {"TIFF", ioTexture::TIFF}, {"png", ioTexture::PNG}, {"PNG", ioTexture::PNG},
        {"Png", ioTexture::UNKNOWN}, {"Jpg", ioTexture::UNKNOWN}, {"pcx", ioTexture::UNKNOWN}, {"", ioTexture::UNKNOWN},
        {"png ", ioTexture::UNKNOWN}}};
    for (const row& r : rows)
        EXPECT_EQ(ioTexture::getFormatFromFileExtension(r.extension), r.format) << r.extension;
    EXPECT_EQ(ioTexture::getExtension("a.dir/file.tar.PNG"), "PNG");
    // The last dot is looked for in the whole path, so a dot in a directory name counts: the
    // result is no known extension and the file is refused.
    EXPECT_EQ(ioTexture::getExtension("a.dir/file"), "dir/file");
    EXPECT_EQ(ioTexture::getExtension("noext"), "");
}

TEST(ioTextureFormat, exponentsRoundToNearestWithHalvesUp)
{
    EXPECT_EQ(ioTexture::roundedExponent(300), 8);
    EXPECT_EQ(ioTexture::roundedExponent(200), 8);
    // 384 lies exactly midway between 256 and 512 and goes up to 9, while 300 lies below that
    // midpoint and goes down to 8.
    EXPECT_EQ(ioTexture::roundedExponent(384), 9);
    EXPECT_EQ(ioTexture::roundedExponent(64), 6);
    EXPECT_EQ(ioTexture::roundedExponent(1), 0);
    EXPECT_EQ(ioTexture::roundedExponent(1024), 10);
}

TEST_F(ioTextureTest, stretchesToPowersOfTwoOnlyWhenAskedAndTheRendererNeedsIt)
{
    struct row {
        int width, height;
        bool npot, flag;
        int wantWidth, wantHeight;
    };
    // In the first row 300 shrinks to 256 and 200 grows to 256, each side on its own. Rows three
    // and four switch off one condition each, the flag and then the renderer's need, and the size
    // stays. The last row is already made of powers of two.
    const std::array<row, 5> rows{{{300, 200, false, true, 256, 256}, {384, 64, false, true, 512, 64},
        {300, 200, false, false, 300, 200}, {300, 200, true, true, 300, 200}, {256, 128, false, true, 256, 128}}};
    for (const row& r : rows) {
        const fs::path file = write("s.png", r.width, r.height, 24);
        sizeRenderer render(r.npot);
        texture t(&render);
        ASSERT_TRUE(ioTexture::loadTextureFromFile(file.string(), &t, r.flag));
        EXPECT_EQ(t.getWidth(), r.wantWidth) << r.width << "x" << r.height;
        EXPECT_EQ(t.getHeight(), r.wantHeight) << r.width << "x" << r.height;
        // The test leaves open whether the loader delivers an alpha channel.
        EXPECT_TRUE(t.getColorBits() == 24 || t.getColorBits() == 32);
    }
}

TEST_F(ioTextureTest, palettePicturesBecomeTwentyFourBits)
{
    const fs::path file = write("p.bmp", 300, 20, 8);
    sizeRenderer npot(true);
    texture kept(&npot);
    ASSERT_TRUE(ioTexture::loadTextureFromFile(file.string(), &kept, false));
    EXPECT_EQ(kept.getColorBits(), 24);
    EXPECT_EQ(kept.getWidth(), 300);
    // Stretched: converted first, since the bilinear stretch needs 24 bits.
    sizeRenderer pot(false);
    texture stretched(&pot);
    ASSERT_TRUE(ioTexture::loadTextureFromFile(file.string(), &stretched, true));
    EXPECT_EQ(stretched.getColorBits(), 24);
    EXPECT_EQ(stretched.getWidth(), 256);
    // 20 is nearer to 16 than to 32, so the height shrinks along with the width.
    EXPECT_EQ(stretched.getHeight(), 16);
}

TEST_F(ioTextureTest, refusedExtensionsLeaveTheTextureAlone)
{
    const std::string bytes = slurp(write("a.png", 8, 8, 24));
    // The same valid PNG bytes go under each name, so a refusal can only come from the name. The
    // third name ends in txt after its last dot.
    for (const char* name : {"a.Png", "noext", "a.png.txt"}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        // The 4 x 4 size is the marker: a loader that touched the texture would change it, as the
        // picture is 8 x 8.
        texture t(nullptr, 4, 4, 24);
        EXPECT_FALSE(ioTexture::loadTextureFromFile((dir / name).string(), &t, false)) << name;
        EXPECT_EQ(t.getWidth(), 4) << name;
    }
    texture t(nullptr, 4, 4, 24);
    // No bytes, no data pointer and no texture are each refused, with the other arguments kept
    // valid.
    EXPECT_FALSE(ioTexture::loadTextureFromFileInMemory(bytes.data(), 0, &t, ioTexture::PNG, false));
    EXPECT_FALSE(ioTexture::loadTextureFromFileInMemory(nullptr, 10, &t, ioTexture::PNG, false));
    EXPECT_FALSE(ioTexture::loadTextureFromFileInMemory(bytes.data(), 10, nullptr, ioTexture::PNG, false));
    // Code 9 is the unknown format: refused before the texture is touched.
    EXPECT_FALSE(
        ioTexture::loadTextureFromFileInMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &t, 9, false));
    EXPECT_EQ(t.getWidth(), 4);
    EXPECT_FALSE(ioTexture::loadTextureFromFile((dir / "missing.png").string(), &t, false));
    EXPECT_EQ(t.getWidth(), 4);
}

TEST_F(ioTextureTest, undecodableBytesLeaveAnEmptyTextureAndDropTheGpuCopy)
{
    VYR::RENDERING::textureRecordingRenderer render;
    texture t(&render, 4, 4, 24);
    // The texture must be cached first, or there would be no GPU copy for the failed load to
    // discard.
    ASSERT_TRUE(t.cache());
    const std::string junk = "not an image at all";
    EXPECT_FALSE(ioTexture::loadTextureFromFileInMemory(
        junk.data(), static_cast<std::uint32_t>(junk.size()), &t, ioTexture::PNG, false));
    // PNG is a known format, so the loader gets as far as decoding and the old 4 x 4 contents are
    // gone.
    EXPECT_EQ(t.getWidth(), 0);
    EXPECT_EQ(render.discarded.size(), 1u);
}

TEST_F(ioTextureTest, loadsFromZipEntriesResourcesAndSavesByExtension)
{
    const std::string png = slurp(write("z.png", 16, 8, 32));
    // Both entries hold the same picture, so only their names can make the results differ.
    const std::string archive = zipFixture::build({{"img/Z.PNG", png}, {"z.Png", png}});
    std::ofstream(dir / "a.zip", std::ios::binary) << archive;

    texture fromFile(nullptr);
    EXPECT_TRUE(ioTexture::loadTextureFromZipFile((dir / "a.zip").string(), "img/z.png", &fromFile, false));
    EXPECT_EQ(fromFile.getWidth(), 16);
    EXPECT_EQ(fromFile.getColorBits(), 32);
    // The entry is found whatever its case; the format comes from the name asked for.
    texture mixed(nullptr);
    EXPECT_FALSE(ioTexture::loadTextureFromZipFile((dir / "a.zip").string(), "z.Png", &mixed, false));
    texture fromMemory(nullptr);
    EXPECT_TRUE(ioTexture::loadTextureFromZipFileInMemory(
        archive.data(), static_cast<std::uint32_t>(archive.size()), "IMG/Z.PNG", &fromMemory, false));
    EXPECT_EQ(fromMemory.getHeight(), 8);

    plat::res::overlay resource("#77", "png", png.data(), static_cast<std::uint32_t>(png.size()));
    texture fromResource(nullptr);
    // The resource was registered with type png and is asked for as PNG: the case of the type does
    // not matter.
    EXPECT_TRUE(ioTexture::loadTextureFromResource("#77", "PNG", &fromResource, ioTexture::PNG, false));
    EXPECT_EQ(fromResource.getWidth(), 16);
    texture none(nullptr);
    EXPECT_FALSE(ioTexture::loadTextureFromResource("#78", "PNG", &none, ioTexture::PNG, false));

    // The upper-case extension selects the BMP writer, and the reload picks its reader by the same
    // rule.
    EXPECT_TRUE(ioTexture::saveTextureToFile((dir / "out.BMP").string(), &fromResource));
    texture back(nullptr);
    EXPECT_TRUE(ioTexture::loadTextureFromFile((dir / "out.BMP").string(), &back, false));
    EXPECT_EQ(back.getWidth(), 16);
    EXPECT_FALSE(ioTexture::saveTextureToFile((dir / "out.png").string(), nullptr));
}

} // namespace

/*
 * Checks how a texture keeps its pixels in memory and its copy on the GPU in step. Each test
 * builds textures on a fakeRenderer, which records cache, upload and discard calls, and then reads
 * those records back beside the texture's own state. The renderer is declared before its textures,
 * so it outlives them and can still receive the discard made by a destructor. Tests that need a
 * GPU copy call cache() first, because without one a discard leaves no record.
 */
#include "engine/rendering/texture.h"

#include <gtest/gtest.h>

#include "tests/engine/rendering/fakeRenderer.h"
#include "tests/engine/core/imageTestSupport.h"

using VYR::CORE::color;
using VYR::TEST::fakeRenderer;
using VYR::TEXTURE::texture;

TEST(texture, pixelsOfTwentyFourBitTexturesHaveNoAlpha)
{
    fakeRenderer render;
    texture t(&render, 3, 2, 24);
    t.setPixel(color(10, 20, 30, 128), 2, 1);
    const uint8_t* p = t.getPixelMemStart(2, 1);
    // Three 24-bit pixels take 9 bytes, padded to 12, so row 1 starts at byte 12 and x = 2 adds 2
    // * 3 = 6.
    EXPECT_EQ(p, t.getMemStart() + 12 + 6) << "rows are padded to 4 bytes";
    // Bytes lie in blue, green, red order, so the first holds the blue value 30 and the third the
    // red value 10.
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[2], 10);
    const color c = t.getPixel(2, 1);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 0) << "a 24-bit picture stores no alpha";
    EXPECT_EQ(t(2, 1).r, 10);

    texture rgba(&render, 2, 2, 32);
    rgba.setPixel(color(1, 2, 3, 128), 1, 1);
    EXPECT_EQ(rgba.getPixel(1, 1).a, 128);
    // Two 32-bit pixels fill 8 bytes without padding, so pixel (1, 1) is the fourth, at byte 12,
    // with its alpha in byte 15.
    EXPECT_EQ(rgba.getMemStart()[4 * 3 + 3], 128);
}

TEST(texture, pixelsOfIndexedOrSixteenBitTexturesAreNotTouched)
{
    fakeRenderer render;
    for (int bits : {8, 16}) {
        texture t(&render, 5, 3, bits);
        // The bytes are copied out because getMemStart points at the live picture, which would
        // compare equal to itself after any write.
        const std::vector<uint8_t> before(t.getMemStart(), t.getMemStart() + t.getPicture().imageBytes());
        t.setPixel(color(255, 255, 255, 255), 4, 2);
        EXPECT_EQ(std::vector<uint8_t>(t.getMemStart(), t.getMemStart() + t.getPicture().imageBytes()), before);
        const color c = t.getPixel(4, 2);
        EXPECT_EQ(c.r + c.g + c.b + c.a, 0) << bits;
    }
}

TEST(texture, cacheDiscardAndClearGoThroughTheRenderer)
{
    fakeRenderer render;
    texture t(&render, 4, 4, 24);
    EXPECT_FALSE(t.isCached());
    EXPECT_EQ(t.getFilter(), VYR::TEXTURE::FILTER_NEAREST);
    EXPECT_FLOAT_EQ(t.getPriority(), 1.0f);
    ASSERT_TRUE(t.cache());
    EXPECT_TRUE(t.isCached());
    // Taken now because a discard resets glName, and the record below must be matched with the old
    // name.
    const unsigned name = t.glName;

    t.setFilter(VYR::TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR);
    EXPECT_FALSE(t.isCached()) << "a new filter needs a new upload";
    EXPECT_EQ(t.getFilter(), VYR::TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR);
    ASSERT_EQ(render.discarded, std::vector<unsigned>{name});

    // Cached again so that the priority change has a GPU copy to drop; that makes the second
    // discard.
    ASSERT_TRUE(t.cache());
    t.setPriority(0.5f);
    EXPECT_FALSE(t.isCached());
    EXPECT_FLOAT_EQ(t.getPriority(), 0.5f);
    EXPECT_EQ(render.discarded.size(), 2u);

    ASSERT_TRUE(t.cache());
    EXPECT_TRUE(t.clear());
    EXPECT_EQ(t.getWidth(), 0);
    EXPECT_EQ(t.getMemStart(), nullptr);
    EXPECT_FALSE(t.isCached());
    EXPECT_EQ(t.glName, 0u);
    EXPECT_EQ(render.discarded.size(), 3u);

    // Discarding an uncached texture hands nothing to the renderer.
    EXPECT_TRUE(t.discard());
    EXPECT_EQ(render.discarded.size(), 3u);
}

TEST(texture, updateCachesFirstAndUploadsTheGivenPixels)
{
    fakeRenderer render;
    texture t(&render, 2, 2, 32);
    ASSERT_TRUE(t.updateTexture());
    EXPECT_EQ(render.cached.size(), 1u);
    ASSERT_EQ(render.updatedPixels.size(), 1u);
    // Without an argument the upload takes the texture's own memory; the pointers are compared,
    // not the bytes.
    EXPECT_EQ(render.updatedPixels[0], t.getMemStart());
    const uint8_t mine[16] = {};
    ASSERT_TRUE(t.updateTexture(mine));
    EXPECT_EQ(render.cached.size(), 1u) << "already cached";
    EXPECT_EQ(render.updatedPixels[1], mine);

    texture other(&render, 2, 2, 24);
    // A failed cache must stop the update before the upload, so the count stays at the two uploads
    // made by t.
    render.failCache = true;
    EXPECT_FALSE(other.updateTexture());
    EXPECT_EQ(render.updated.size(), 2u);
}

TEST(texture, withoutARendererNothingReachesTheGpu)
{
    texture t(nullptr, 2, 2, 24);
    EXPECT_FALSE(t.cache());
    EXPECT_FALSE(t.discard());
    EXPECT_FALSE(t.updateTexture());
    // Reports failure for want of a renderer, yet still empties the picture, as the width shows.
    EXPECT_FALSE(t.clear());
    EXPECT_EQ(t.getWidth(), 0);
}

TEST(texture, copiesOwnTheirPictureAndHaveNoGpuCopy)
{
    fakeRenderer render;
    texture t(&render, 3, 3, 24);
    t.setPixel(color(9, 8, 7, 0), 1, 1);
    t.setFilter(VYR::TEXTURE::FILTER_LINEAR_MIPMAP_NEAREST);
    // Cached before copying, so an uncached copy proves that the GPU name was not shared.
    ASSERT_TRUE(t.cache());
    texture copy(t);
    EXPECT_FALSE(copy.isCached());
    EXPECT_NE(copy.getMemStart(), t.getMemStart());
    EXPECT_EQ(copy.getPixel(1, 1).r, 9);
    EXPECT_EQ(copy.getFilter(), VYR::TEXTURE::FILTER_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(copy.getRender(), &render);

    texture assigned(&render, 1, 1, 24);
    // The target needs its own GPU copy, or the assignment would have nothing to release.
    ASSERT_TRUE(assigned.cache());
    const unsigned name = assigned.glName;
    assigned = t;
    EXPECT_FALSE(assigned.isCached());
    EXPECT_EQ(render.discarded.back(), name) << "the overwritten texture's GPU copy is released";
    EXPECT_EQ(assigned.getWidth(), 3);
}

TEST(texture, destructionReleasesTheGpuCopy)
{
    fakeRenderer render;
    {
        // The inner scope ends the texture while the renderer is still alive to record the
        // discard.
        texture t(&render, 2, 2, 24);
        ASSERT_TRUE(t.cache());
    }
    EXPECT_EQ(render.discarded.size(), 1u);
}

TEST(texture, decodesAllSixFormatsFromMemory)
{
    fakeRenderer render;
    const VYR::TEXTURE::img source = [] {
        VYR::TEXTURE::img p(8, 6, 24);
        p.getPicture() = VYR::TEST::patternPicture(8, 6, 24);
        return p;
    }();
    for (const char* name : {"t.bmp", "t.jpg", "t.gif", "t.tga", "t.tif", "t.png"}) {
        const auto path = VYR::TEST::tempPath(name);
        ASSERT_TRUE(source.saveToFile(path.string())) << name;
        const std::vector<uint8_t> bytes = VYR::TEST::readBytes(path);
        texture t(&render);
        ASSERT_TRUE(
            t.loadFromFileInMemory(bytes.data(), bytes.size(), VYR::TEXTURE::img::getFormatTypeFromFileName(name)))
            << name;
        // Only the size is compared, which also holds for JPEG, whose lossy compression can change
        // pixel values.
        EXPECT_EQ(t.getWidth(), 8) << name;
        EXPECT_EQ(t.getHeight(), 6) << name;
    }
}

#include "engine/rendering/texture.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/renderTarget.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

using namespace VYR::RENDERING;

namespace {

// Records the discards it is asked for and answers as a renderer with or
// without framebuffer objects would.
class discardingRenderer : public testing_support::recordingRenderer {
public:
    bool framebuffers = true;
    int discards = 0;
    bool discardRenderTargetOnTexture(renderTargetOnTexture*) override
    {
        ++discards;
        return framebuffers;
    }
};

struct targetFixture {
    discardingRenderer render;
    VYR::CORE::textureStorage textures{nullptr};
    targetFixture()
    {
        for (const char* id : {"first", "second"})
            textures.loadEmptyTexture(8, 8, 32, id, VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED);
    }
    VYR::TEXTURE::texture* texture(const char* id) { return textures.getEntry(id)->getSharedResource().get(); }
};

// clear() used to discard but leave the texture connected, and answer true
// even where the discard failed; with no set() a cleared target could never
// be connected again.
TEST(renderTargetOnTexture, clearDisconnectsAndAnswersForBothSteps)
{
    const struct {
        bool framebuffers;
        bool cleared;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framebuffers);
        targetFixture f;
        f.render.framebuffers = c.framebuffers;
        renderTargetOnTexture target(&f.render, &f.textures, "first");
        ASSERT_EQ(target.getTexture(), f.texture("first"));
        EXPECT_EQ(target.clear(), c.cleared);
        EXPECT_EQ(f.render.discards, 1);
        // Disconnected either way.
        EXPECT_EQ(target.getTexture(), nullptr);
        EXPECT_EQ(target.getTextureId(), "");
        EXPECT_TRUE(target.set("first"));
        EXPECT_EQ(target.getTexture(), f.texture("first"));
    }
}

TEST(renderTargetOnTexture, setConnectsAnotherTextureAndMarksIt)
{
    targetFixture f;
    renderTargetOnTexture target(&f.render, &f.textures, "missing");
    EXPECT_EQ(target.getTexture(), nullptr);
    // Not cached yet: it names no framebuffer or depth buffer, so its first
    // caching frees none that another target owns.
    EXPECT_EQ(target.getFramebuffer(), 0u);
    EXPECT_EQ(target.getDepthBuffer(), 0u);
    EXPECT_FALSE(f.texture("second")->renderTargetTexture);
    EXPECT_TRUE(target.set("second"));
    EXPECT_EQ(target.getTexture(), f.texture("second"));
    EXPECT_EQ(target.getTextureId(), "second");
    EXPECT_TRUE(f.texture("second")->renderTargetTexture);
    // A missing id changes nothing.
    EXPECT_FALSE(target.set("none"));
    EXPECT_EQ(target.getTexture(), f.texture("second"));
    EXPECT_TRUE(target.set("first"));
    EXPECT_EQ(target.getTexture(), f.texture("first"));
    EXPECT_TRUE(f.texture("first")->renderTargetTexture);
}

// Made on a storage alone, a target draws with the storage's renderer; a
// missing id leaves it unconnected.
TEST(renderTargetOnTexture, aTargetOnAStorageTakesItsRenderer)
{
    discardingRenderer render;
    VYR::CORE::textureStorage textures{&render};
    textures.loadEmptyTexture(8, 8, 32, "first", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED);
    VYR::TEXTURE::texture* first = textures.getEntry("first")->getSharedResource().get();
    renderTargetOnTexture unconnected(&textures);
    EXPECT_EQ(unconnected.getRender(), &render);
    EXPECT_EQ(unconnected.getTexture(), nullptr);
    renderTargetOnTexture missing(&textures, "none");
    EXPECT_EQ(missing.getTexture(), nullptr);
    EXPECT_FALSE(first->renderTargetTexture);
    renderTargetOnTexture connected(&textures, "first");
    EXPECT_EQ(connected.getRender(), &render);
    EXPECT_EQ(connected.getTexture(), first);
    EXPECT_TRUE(first->renderTargetTexture);
}

// A target going away has its renderer free its framebuffer; one without a
// renderer goes away quietly.
TEST(renderTargetOnTexture, destructionDiscardsWithTheRendererItHas)
{
    targetFixture f;
    {
        renderTargetOnTexture target(&f.render, &f.textures, "first");
        renderTargetOnTexture withoutRenderer(&f.textures, "second");
        ASSERT_EQ(withoutRenderer.getRender(), nullptr);
    }
    EXPECT_EQ(f.render.discards, 1);
}

} // namespace

// The painter of engine windows: draws the GUI through the window's renderer
// and the render-state stack of its rendering context. A pass (pushSkin to
// the pop of the texture channel) draws in window pixels under a pixel
// projection, over the scene: the depth test, lighting and face culling are
// off and the viewport covers the drawing area; the scene's camera and
// world matrix come back at the end. Grids live in renderer vertex buffers
// that share one index buffer; text goes through the renderer's bitmap
// fonts.
//
// Skins and pictures are textures of the rendering context's texture storage,
// which holds the built-in textures of every engine window.
#pragma once

#include "engine/gui/guiPainter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::CORE {
class textureStorage;
}
namespace VYR::RENDERING {
class renderingContext;
}
namespace VYR::TEXTURE {
class texture;
}

namespace VYR::GUI {

class rendererPainter : public guiPainter {
public:
    // context: the window's (borrowed; its renderer draws).
    explicit rendererPainter(RENDERING::renderingContext* context);
    ~rendererPainter() override;

    void pushSkin(const std::string& textureId, bool enabled) override;
    void pushAlpha() override;
    void pushBlend() override;
    void popState(int channel) override;
    bool pushScissor(const clipRect& rect) override;
    void popScissor() override;
    bool cacheGrid(gridGeometry& grid) override;
    void drawGrid(gridGeometry& grid, const widget* owner) override;
    void discardGrid(gridGeometry& grid) override;
    void drawText(const font& f, const std::string& text, int x, int y, const CORE::color& c) override;
    // A canvas of the window's frame buffer clips to its rectangle; any other
    // canvas draws into its render target of the rendering context's
    // render-target storage (a framebuffer on a texture), cleared to
    // transparent black, its rectangle's lower-left corner at the target's
    // origin. A target the storage does not hold draws nothing.
    bool pushCanvas(const canvasSpace& space) override;
    void popCanvas() override;
    bool cacheQuad(quadGeometry& quad) override;
    void drawQuad(quadGeometry& quad, const widget* owner) override;
    void discardQuad(quadGeometry& quad) override;
    void pushTexture(const std::string& textureId, int applyMode) override;
    bool hasTexture(const std::string& textureId) const override;
    bool getTextureSize(const std::string& textureId, int& width, int& height) const override;
    int getTextureBits(const std::string& textureId) const override;
    bool createTexture(const std::string& textureId, int width, int height, int bitsPerPixel) override;
    bool updateTexture(const std::string& textureId, const void* pixels) override;
    int getRenderType() const override;

    // The textures the skins are found in, built-ins loaded.
    CORE::textureStorage& getTextures();

private:
    struct states;
    struct gridBuffers;
    struct quadBuffers;
    struct canvasFrame;
    // The texture of the storage under that id; null when it holds none.
    TEXTURE::texture* findTexture(const std::string& textureId) const;
    // Uploads the dirty components of a vertex buffer and draws it.
    void drawBuffers(void* vertices, const float* positions, const std::uint8_t* colors, const float* texCoords,
        int vertexCount, unsigned& dirty, void* indices, int indexCount);

    RENDERING::renderingContext* context;
    std::unique_ptr<states> s;
    std::vector<std::unique_ptr<canvasFrame>> canvases;
    // Only for a painter without a rendering context.
    std::unique_ptr<CORE::textureStorage> ownTextures;
    bool builtInsTried = false;
};

} // namespace VYR::GUI

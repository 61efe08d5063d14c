// What the GUI asks of the drawing back end: the skin, alpha test and
// blending around a GUI pass, nested clip rectangles, the 16-vertex grids
// of panel-like widgets and caption text. A controller holds one painter;
// the engine window's renderer stands behind the production one, and tests
// put a recording painter in its place.
//
// Coordinates are window pixels with the origin at the lower-left corner.
#pragma once

#include "engine/core/color.h"
#include "engine/math/matrix4.h"

#include <cstdint>
#include <string>

namespace VYR::GUI {

class font;
class widget;

// The geometry of one nine-slice quad: a 4 x 4 grid of vertices, vertex
// 4r + c for row r (from the bottom) and column c (from the left), drawn as
// 54 indices. Widgets write the three components; the painter uploads what
// changed.
struct gridGeometry {
    enum COMPONENT : unsigned {
        POSITION = 0x400,
        COLOR = 0x10000,
        TEXCOORD = 0x20000,
        ALL = 0x30400,
    };
    static constexpr int VERTICES = 16;
    static constexpr int INDICES = 54;
    // (a + 5, a + 1, a), (a + 4, a + 5, a) for the 9 cells a = 4r + c.
    static const std::uint16_t indices[INDICES];

    float positions[VERTICES * 2] = {};
    float texCoords[VERTICES * 2] = {};
    std::uint8_t colors[VERTICES * 4] = {};
    // Whether the painter accepted the grid; nothing draws before that.
    bool cached = false;
    // Components written since the painter last saw them.
    unsigned dirty = ALL;
    // The painter's own handle.
    void* handle = nullptr;
};

// One textured quad (the picture box's): vertices 0 lower-left, 1 lower-right,
// 2 upper-left, 3 upper-right, drawn as the triangles of `indices`.
struct quadGeometry {
    static constexpr int VERTICES = 4;
    static constexpr int INDICES = 6;
    // 3, 1, 0, 2, 3, 0.
    static const std::uint16_t indices[INDICES];

    float positions[VERTICES * 2] = {};
    float texCoords[VERTICES * 2] = {};
    std::uint8_t colors[VERTICES * 4] = {};
    bool cached = false;
    unsigned dirty = gridGeometry::ALL;
    void* handle = nullptr;

    // The rectangle at (x, y), w x h, moved down and left by shift (half a
    // pixel on back ends whose pixel centres lie there).
    void place(float x, float y, float w, float h, float shift);
    // Texture coordinates from (u0, v0) at the lower-left corner to (u1, v1).
    void map(float u0, float v0, float u1, float v1);
    // One colour on the four corners, blue first when bgr.
    void paint(const CORE::color& c, bool bgr);
};

// Axis-aligned clip rectangle.
struct clipRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The 2D drawing space a canvas sets up for its widgets: its render target
// (type 0 the window's frame buffer; any other type an off-screen target on
// a texture), viewport and scissor on its rectangle, identity world and
// view matrices, the orthographic projection of the rectangle, lighting
// and the depth test off, the default material.
struct canvasSpace {
    int targetType = 0;
    std::string targetId;
    int x = 0, y = 0, width = 0, height = 0;
    MATH::matrix4<float> projection;
};

class guiPainter {
public:
    // Render-state channels as the rendering context's stack numbers them.
    enum CHANNEL : int { CHANNEL_ALPHA = 0, CHANNEL_BLEND = 1, CHANNEL_TEXTURE0 = 40, CHANNEL_SCISSOR = 76 };

    virtual ~guiPainter() = default;

    // The skin on the first texture unit, modulated by vertex colours and
    // repeated; an empty id or enabled false draws with vertex colours only.
    virtual void pushSkin(const std::string& textureId, bool enabled) = 0;
    // Alpha test off (function greater-or-equal, reference 0.2).
    virtual void pushAlpha() = 0;
    // Blending on: source alpha, one minus source alpha.
    virtual void pushBlend() = 0;
    virtual void popState(int channel) = 0;

    // Pushes a clip rectangle, intersected with the one in force; false when
    // nothing of it is left (the caller still pops).
    virtual bool pushScissor(const clipRect& rect) = 0;
    virtual void popScissor() = 0;

    // Accepts a grid (sets cached); false when the back end cannot hold it.
    virtual bool cacheGrid(gridGeometry& grid) = 0;
    // Draws a cached grid; nothing for one that is not cached. The widget is
    // only for painters that record what they draw.
    virtual void drawGrid(gridGeometry& grid, const widget* owner) = 0;
    // Frees the back end's copy; the grid is no longer cached.
    virtual void discardGrid(gridGeometry& grid) = 0;

    // Text whose first glyph's pen position on the baseline is (x, y).
    virtual void drawText(const font& f, const std::string& text, int x, int y, const CORE::color& c) = 0;

    // Pushes a canvas's space, in the order render target (79), scissor (76),
    // viewport (75), depth (74), transform, camera, lighting (3), material
    // (35); the scissor starts a new clip. False when nothing of the
    // rectangle can be drawn (the caller still pops).
    virtual bool pushCanvas(const canvasSpace& space)
    {
        return pushScissor(clipRect{static_cast<float>(space.x), static_cast<float>(space.y),
            static_cast<float>(space.width), static_cast<float>(space.height)});
    }
    // Pops 79, 76, 75, the camera, the transform, 74, 3 and 35.
    virtual void popCanvas() { popScissor(); }

    // Quads of picture boxes, as grids: accepted once, drawn, discarded.
    virtual bool cacheQuad(quadGeometry&) { return false; }
    virtual void drawQuad(quadGeometry&, const widget*) { }
    virtual void discardQuad(quadGeometry& quad) { quad.cached = false; }
    // A texture of the window's texture storage on the first unit (popped
    // with popState(CHANNEL_TEXTURE0)); apply mode 2 modulates it by the
    // vertex colours.
    virtual void pushTexture(const std::string&, int) { }
    // Whether the window's texture storage holds the id, and its image size.
    virtual bool hasTexture(const std::string&) const { return false; }
    virtual bool getTextureSize(const std::string&, int&, int&) const { return false; }
    // Bits per pixel of a texture of the storage; 0 when it holds none.
    virtual int getTextureBits(const std::string&) const { return 0; }
    // Adds an empty width x height texture at 24 or 32 bits to the storage,
    // sampled nearest; false when the id is taken or nothing can hold it.
    virtual bool createTexture(const std::string&, int, int, int) { return false; }
    // Uploads a whole picture into a texture of the storage: rows bottom-up,
    // blue first, each padded to 4 bytes, in the texture's own depth.
    virtual bool updateTexture(const std::string&, const void*) { return false; }
    // The renderer's type: 0 for OpenGL; 1 for back ends with blue-green-red
    // vertex colours and pixel centres half a pixel off.
    virtual int getRenderType() const { return 0; }
};

// Draws nothing and accepts no geometry: the painter of a controller whose
// window has no drawing back end.
class nullPainter : public guiPainter {
public:
    void pushSkin(const std::string&, bool) override { }
    void pushAlpha() override { }
    void pushBlend() override { }
    void popState(int) override { }
    bool pushScissor(const clipRect&) override { return false; }
    void popScissor() override { }
    bool cacheGrid(gridGeometry&) override { return false; }
    void drawGrid(gridGeometry&, const widget*) override { }
    void discardGrid(gridGeometry& grid) override { grid.cached = false; }
    void drawText(const font&, const std::string&, int, int, const CORE::color&) override { }
};

} // namespace VYR::GUI

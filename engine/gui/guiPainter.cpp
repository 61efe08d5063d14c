/*
 * Supplies the triangle index tables for 16-vertex grids and 4-vertex quads, and fills a quad's
 * vertex arrays. Placing, mapping and painting each rewrite one component whole and raise its
 * dirty bit, so they can be called in any order before drawing. Nothing is uploaded here.
 */
#include "engine/gui/guiPainter.h"

namespace VYR::GUI {

namespace {
// Both triangles of a cell wind clockwise. Cell 4 has r = 1, c = 1, a = 5 and yields 10, 6, 5, 9,
// 10, 5.
constexpr std::uint16_t gridIndex(int cell, int k)
{
    const int r = cell / 3, c = cell % 3;
    const int a = 4 * r + c;
    constexpr int offsets[6] = {5, 1, 0, 4, 5, 0};
    return static_cast<std::uint16_t>(a + offsets[k]);
}
} // namespace

const std::uint16_t gridGeometry::indices[INDICES] = {
#define VYR_CELL(n) gridIndex(n, 0), gridIndex(n, 1), gridIndex(n, 2), gridIndex(n, 3), gridIndex(n, 4), gridIndex(n, 5)
    VYR_CELL(0), VYR_CELL(1), VYR_CELL(2), VYR_CELL(3), VYR_CELL(4), VYR_CELL(5), VYR_CELL(6), VYR_CELL(7), VYR_CELL(8)
#undef VYR_CELL
};

const std::uint16_t quadGeometry::indices[INDICES] = {3, 1, 0, 2, 3, 0};

void quadGeometry::place(float x, float y, float w, float h, float shift)
{
    x -= shift;
    y -= shift;
    const float xy[VERTICES * 2] = {x, y, x + w, y, x, y + h, x + w, y + h};
    for (int i = 0; i < VERTICES * 2; ++i)
        positions[i] = xy[i];
    dirty |= gridGeometry::POSITION;
}

void quadGeometry::map(float u0, float v0, float u1, float v1)
{
    const float uv[VERTICES * 2] = {u0, v0, u1, v0, u0, v1, u1, v1};
    for (int i = 0; i < VERTICES * 2; ++i)
        texCoords[i] = uv[i];
    dirty |= gridGeometry::TEXCOORD;
}

void quadGeometry::paint(const CORE::color& c, bool bgr)
{
    for (int i = 0; i < VERTICES; ++i) {
        // Only red and blue trade places; green and alpha keep their slots.
        colors[i * 4] = bgr ? c.b : c.r;
        colors[i * 4 + 1] = c.g;
        colors[i * 4 + 2] = bgr ? c.r : c.b;
        colors[i * 4 + 3] = c.a;
    }
    dirty |= gridGeometry::COLOR;
}

} // namespace VYR::GUI

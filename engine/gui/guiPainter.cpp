#include "engine/gui/guiPainter.h"

namespace VYR::GUI {

namespace {
constexpr std::uint16_t gridIndex(int cell, int k)
{
    const int r = cell / 3, c = cell % 3;
    const int a = 4 * r + c;
    constexpr int offsets[6] = {5, 1, 0, 4, 5, 0};
    return static_cast<std::uint16_t>(a + offsets[k]);
}
}

const std::uint16_t gridGeometry::indices[INDICES] = {
#define VYR_CELL(n) gridIndex(n, 0), gridIndex(n, 1), gridIndex(n, 2), gridIndex(n, 3), gridIndex(n, 4), gridIndex(n, 5)
    VYR_CELL(0), VYR_CELL(1), VYR_CELL(2), VYR_CELL(3), VYR_CELL(4), VYR_CELL(5), VYR_CELL(6), VYR_CELL(7), VYR_CELL(8)
#undef VYR_CELL
};

const std::uint16_t quadGeometry::indices[INDICES] = {3, 1, 0, 2, 3, 0};

} // namespace VYR::GUI

/*
 * Turns a component mask into consecutive storage positions, kept in a map, and answers queries
 * from the map or straight from the mask. Setting a mask rebuilds both, and a rejected mask leaves
 * both empty. The static helpers need no declaration: they turn a single component bit into a
 * dense index and get sizes and texture sets from it by arithmetic.
 */
#include "engine/rendering/vertexDeclaration.h"

#include <bit>

namespace VYR::RENDERING {

vertexDeclaration::vertexDeclaration(int mask) { setMaskComponent(mask); }

bool vertexDeclaration::setMaskComponent(int mask)
{
    componentPositions.clear();
    // has() reads componentMask, so the mask must be stored before any bit is tested.
    componentMask = mask;
    int next = 0;
    // The order of this list decides the positions. Mask 0x12400 gives colour 0, normal 1 and,
    // from the last family call, the two-float position 2.
    for (std::uint32_t bit : {0x10000u, 0x2000u, 0x4000u, 0x8000u})
        if (has(bit))
            componentPositions[static_cast<VERTEX_COMPONENTS>(bit)] = next++;

    // One size per family: the first present size takes the next position,
    // a second one makes the whole mask invalid.
    auto family = [&](std::uint32_t two, std::uint32_t three, std::uint32_t four) {
        bool found = false;
        for (std::uint32_t bit : {two, three, four}) {
            if (!has(bit))
                continue;
            if (found)
                return false;
            found = true;
            componentPositions[static_cast<VERTEX_COMPONENTS>(bit)] = next++;
        }
        return true;
    };
    for (int set = 0; set < 5; ++set) {
        // The three sizes of a set lie five bits apart, so one shift reaches them all: set 1 tests
        // 0x40000, 0x800000 and 0x10000000.
        if (!family(0x20000u << set, 0x400000u << set, 0x8000000u << set)) {
            clear();
            return false;
        }
    }
    if (!family(VC_POS2F, VC_POS3F, VC_POS4F)) {
        clear();
        return false;
    }
    return true;
}

void vertexDeclaration::clear()
{
    componentPositions.clear();
    componentMask = 0;
}

bool vertexDeclaration::isValid() const { return has(VC_POS2F | VC_POS3F | VC_POS4F); }

bool vertexDeclaration::isVertexComponent(VERTEX_COMPONENTS c) const { return c != VC_NONE && has(c); }

vertexDeclaration::VERTEX_COMPONENTS vertexDeclaration::getVertexComponent(unsigned i) const
{
    if (i >= size())
        return VC_NONE;
    // The map is keyed by component, so a position is found by scanning the values.
    for (const auto& [component, position] : componentPositions)
        if (position == static_cast<int>(i))
            return component;
    return VC_NONE;
}

int vertexDeclaration::getVertexComponentPosition(VERTEX_COMPONENTS c) const
{
    const auto it = componentPositions.find(c);
    return it == componentPositions.end() ? -1 : it->second;
}

vertexDeclaration::VERTEX_COMPONENTS vertexDeclaration::whichVertexComponentPOS() const
{
    for (std::uint32_t bit : {0x400u, 0x800u, 0x1000u})
        if (has(bit))
            return static_cast<VERTEX_COMPONENTS>(bit);
    return VC_NONE;
}

vertexDeclaration::VERTEX_COMPONENTS vertexDeclaration::whichTextureSet(int set) const
{
    for (std::uint32_t bit : {0x20000u << set, 0x400000u << set, 0x8000000u << set})
        if (has(bit))
            return static_cast<VERTEX_COMPONENTS>(bit);
    return VC_NONE;
}

void vertexDeclaration::getComponentSize(VERTEX_COMPONENTS c, unsigned& values, unsigned& bytes)
{
    values = 0;
    bytes = 0;
    const int index = toInt(c);
    if (index < 0)
        return;
    if (index <= 2) { // positions: 2, 3, 4 floats
        values = static_cast<unsigned>(index) + 2;
    } else if (index <= 5) { // normal, tangent, binormal
        values = 3;
    } else if (index == 6) { // colour: four bytes
        values = 4;
        bytes = 4;
        return;
    } else { // texture sets: 2, 3, 4 floats by group of five
        // For 0x800000 the index is 13: (13 - 7) / 5 + 2 gives 3 floats, hence 12 bytes, and the
        // remainder 1 is its texture set.
        values = static_cast<unsigned>((index - 7) / 5) + 2;
    }
    bytes = values * 4;
}

int vertexDeclaration::textureSetOf(VERTEX_COMPONENTS c)
{
    const int index = toInt(c);
    return index >= 7 ? (index - 7) % 5 : -1;
}

int vertexDeclaration::toInt(VERTEX_COMPONENTS c)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(c);
    // VC_NONE is a single bit too, so the lower bound is what rejects it; the popcount rejects
    // combined masks.
    if (bits < 0x400u || std::popcount(bits) != 1)
        return -1;
    return std::countr_zero(bits) - 10;
}

} // namespace VYR::RENDERING

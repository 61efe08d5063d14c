/*
 * Keeps the storage of a mesh in step with its declaration: the declaration's size sets the length
 * of three parallel arrays, all indexed by storage position, and byte copies then go in and out
 * one slot at a time.
 */
#include "engine/rendering/vertexBuffer.h"

#include <cstring>

namespace VYR::RENDERING {

vertexBuffer::vertexBuffer(int mask) { setMaskComponent(mask); }

bool vertexBuffer::setMaskComponent(int mask)
{
    declaration.clear();
    declaration.setMaskComponent(mask);
    componentIds.clear();
    componentArrays.clear();
    componentCounts.clear();
    const unsigned n = declaration.size();
    if (n == 0)
        return false;
    componentIds.assign(n, 0);
    componentArrays.assign(n, {});
    componentCounts.assign(n, 0);
    return true;
}

unsigned vertexBuffer::getNum(VERTEX_COMPONENTS c) const
{
    const int p = declaration.getVertexComponentPosition(c);
    if (p < 0 || static_cast<unsigned>(p) >= componentCounts.size())
        return 0xFFFFFFFFu;
    return componentCounts[static_cast<unsigned>(p)];
}

void vertexBuffer::setData(unsigned slot, unsigned bytes, const void* data)
{
    auto& array = componentArrays[slot];
    array.resize(bytes);
    if (bytes)
        std::memcpy(array.data(), data, bytes);
}

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
void vertexBuffer::clearData(unsigned slot) { std::vector<std::uint8_t>().swap(componentArrays[slot]); }

} // namespace VYR::RENDERING

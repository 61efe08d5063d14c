/*
 * Fills and empties the system-memory copy of an index list.
 */
#include "engine/rendering/indexBuffer.h"

#include <cstring>

namespace VYR::RENDERING {

void indexBuffer::setData(unsigned bytes, const void* data)
{
    indexData.resize(bytes);
    if (bytes)
        std::memcpy(indexData.data(), data, bytes);
}

// Swapping with a temporary releases the capacity, which clear() would keep.
void indexBuffer::clearData() { std::vector<std::uint8_t>().swap(indexData); }

} // namespace VYR::RENDERING

// One list of 16- or 32-bit vertex indices as the renderer holds it: a
// buffer-object name (buffer-object mode) or a system-memory copy
// (system-memory mode), with its type and count. The renderer alone fills
// and frees it. Copies share the GPU name and copy the bytes deeply.
#pragma once

#include <cstdint>
#include <vector>

namespace VYR::RENDERING {

class renderGL;

class indexBuffer {
public:
    enum INDEX_BUFFER_TYPE { IB_16BIT = 0, IB_32BIT = 1 };

    indexBuffer() = default;
    indexBuffer(const indexBuffer&) = default;
    indexBuffer& operator=(const indexBuffer&) = default;
    virtual ~indexBuffer() = default;

    INDEX_BUFFER_TYPE getType() const { return indexType; }
    unsigned getIndexNumber() const { return indexCount; }
    std::uint32_t getGlName() const { return glName; }
    const std::vector<std::uint8_t>& getIndexData() const { return indexData; }

private:
    friend class renderGL;

    void setData(unsigned bytes, const void* data);
    void clearData();

    std::uint32_t glName = 0;
    INDEX_BUFFER_TYPE indexType = IB_32BIT;
    std::uint32_t indexCount = 0;
    std::vector<std::uint8_t> indexData;
};

} // namespace VYR::RENDERING

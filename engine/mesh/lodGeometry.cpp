/*
 * Uploads, checks and queues for discard the index buffers of one detail level, taking the strips
 * when there are some and the triangle list otherwise.
 */
#include "engine/mesh/lodGeometry.h"

#include "engine/rendering/renderer.h"

namespace VYR::MESH {

lodGeometry::lodGeometry(VYR::RENDERING::renderer* r) : resourceBase(r) { }

lodGeometry::~lodGeometry() { discard(); }

bool lodGeometry::cache()
{
    if (!render)
        return false;
    bool ok = true;
    if (!hasStrips()) {
        ok = render->cacheIndexBuffer(&triangleBuffer, triangles.data(), static_cast<unsigned>(triangles.size()));
    } else {
        // Buffer i belongs to strip i; the loop ends at the first refusal.
        stripBuffers.resize(strips.size());
        for (std::size_t i = 0; ok && i < strips.size(); ++i)
            ok = render->cacheIndexBuffer(&stripBuffers[i], strips[i].data(), static_cast<unsigned>(strips[i].size()));
    }
    if (!ok)
        discard();
    return ok;
}

bool lodGeometry::isCached() const
{
    if (!render)
        return false;
    if (!hasStrips())
        return render->isCachedIndexBuffer(&triangleBuffer);
    // Fewer buffers than strips means that some strip has had no upload yet.
    if (stripBuffers.size() < strips.size())
        return false;
    for (const auto& b : stripBuffers)
        if (!render->isCachedIndexBuffer(&b))
            return false;
    return true;
}

bool lodGeometry::discard()
{
    if (!render)
        return false;
    render->addIndexBufferToDiscardList(&triangleBuffer);
    for (auto& b : stripBuffers)
        render->addIndexBufferToDiscardList(&b);
    return true;
}

bool lodGeometry::clear()
{
    faceCount = 0;
    // Swapping with an empty vector gives the memory back, which a plain clear need not do.
    // stripBuffers keeps its entries, as discard still has to queue them.
    std::vector<std::uint32_t>().swap(triangles);
    std::vector<std::vector<std::uint32_t>>().swap(strips);
    std::vector<std::uint32_t>().swap(stripLengths);
    return discard();
}

} // namespace VYR::MESH

/*
 * Looks up the edit mutex of up to two meshes, drops a repeat, takes the rest in one fixed order
 * and gives them back in reverse.
 */
#include "engine/postprocessing/meshEditGuard.h"

#include "engine/editing/editMeshNode.h"
#include "engine/system/mutex.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace VYR::MESH::POSTPROCESSING {

namespace {

constexpr std::uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

SYSTEM::mutex* editMutexOf(const meshInterface* mesh)
{
    // A null mesh casts to null, so the optional second mesh needs no test of its own.
    const auto* node = dynamic_cast<const EDITING::editMeshNode*>(mesh);
    return node ? &node->renderMutex() : nullptr;
}

} // namespace

meshEditGuard::meshEditGuard(const meshInterface* a, const meshInterface* b)
{
    held[0] = editMutexOf(a);
    held[1] = editMutexOf(b);
    // Two nulls compare equal here too; std::less orders even unrelated pointers consistently.
    if (held[0] == held[1])
        held[1] = nullptr;
    else if (held[0] && held[1] && std::less<>()(held[1], held[0]))
        std::swap(held[0], held[1]);
    for (SYSTEM::mutex* m : held)
        if (m)
            m->wait(WAIT_FOREVER);
}

meshEditGuard::~meshEditGuard()
{
    for (int i = 1; i >= 0; --i)
        if (held[i])
            held[i]->release();
}

} // namespace VYR::MESH::POSTPROCESSING

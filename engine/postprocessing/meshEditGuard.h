// Keeps a draw from seeing a model half rewritten: while a guard lives, it
// holds the edit lock of every edit-mesh node among the meshes it was given
// (each once, in address order, so two guards on the same pair of nodes
// cannot wait on each other). Other meshes need no lock and are left alone.
// The lock is recursive per thread, so the node's own operations called
// inside the guard take it again without waiting.
#pragma once

namespace VYR::SYSTEM {
class mutex;
}
namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

class meshEditGuard {
public:
    explicit meshEditGuard(const meshInterface* a, const meshInterface* b = nullptr);
    ~meshEditGuard();
    meshEditGuard(const meshEditGuard&) = delete;
    meshEditGuard& operator=(const meshEditGuard&) = delete;

private:
    SYSTEM::mutex* held[2] = {nullptr, nullptr};
};

} // namespace VYR::MESH::POSTPROCESSING

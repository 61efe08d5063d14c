// The virtual-base editor engine: the application holds one for the whole
// run. It keeps only its owner until the editor itself is built.
#pragma once

namespace VYR::ORTHOENGINE {

class orthoCadEngine {
public:
    orthoCadEngine() = default;
    // owner: the application object, borrowed.
    explicit orthoCadEngine(void* owner) : owner(owner) { }
    virtual ~orthoCadEngine() = default;
    orthoCadEngine(const orthoCadEngine&) = delete;
    orthoCadEngine& operator=(const orthoCadEngine&) = delete;

    void* owner = nullptr;
    int mode = 0;
};

} // namespace VYR::ORTHOENGINE

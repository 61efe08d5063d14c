// The virtual-base editor engine: the CAD engine of the orthodontic
// application, which holds one for the whole run. It keeps only its owner
// until the editor itself is built.
#pragma once

#include "engine/cad/cadRep.h"

namespace VYR::ORTHOENGINE {

class orthoCadEngine : public VYR::CADENGINE::cadEngine {
public:
    orthoCadEngine() = default;
    // owner: the application object, borrowed.
    explicit orthoCadEngine(void* owner) : owner(owner) { }
    ~orthoCadEngine() override = default;
    orthoCadEngine(const orthoCadEngine&) = delete;
    orthoCadEngine& operator=(const orthoCadEngine&) = delete;

    void* owner = nullptr;
    int mode = 0;
};

} // namespace VYR::ORTHOENGINE

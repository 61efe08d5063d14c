// Base of every resource the renderer draws from (textures, fonts, meshes,
// detail levels, render targets, particle systems). A resource keeps its own
// data and, built on demand, a renderer copy of it (GPU objects); these four
// operations manage that copy. The base versions do nothing and return false.
#pragma once

#include "engine/system/flags.h"

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::CORE {

class resourceBase {
public:
    // The renderer builds and frees the renderer copy; borrowed.
    explicit resourceBase(VYR::RENDERING::renderer* render);
    resourceBase(const resourceBase&) = default;
    resourceBase& operator=(const resourceBase&) = default;
    virtual ~resourceBase();

    // Builds the renderer copy from the resource's data; true on success.
    virtual bool cache();
    // Whether the renderer copy exists.
    virtual bool isCached() const;
    // Releases the renderer copy and keeps the data, so cache can rebuild it.
    virtual bool discard();
    // discard, then drops the data too.
    virtual bool clear();

    // Set on the built-in textures the texture storage registers.
    bool isPrivate() const { return privateResource; }
    void setPrivate(bool isPrivateResource) { privateResource = isPrivateResource; }

    VYR::RENDERING::renderer* getRender() const { return render; }

protected:
    resourceBase();

    VYR::SYSTEM::flags<int> flag;
    VYR::RENDERING::renderer* render = nullptr;
    bool privateResource = false;
};

} // namespace VYR::CORE

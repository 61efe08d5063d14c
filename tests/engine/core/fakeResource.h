// A resource that counts the calls of the resourceBase operations, for the
// tests of shared resources and storages, and a storage and instance of it.
#pragma once

#include "engine/core/resourceBase.h"
#include "engine/core/resourceInstance.h"
#include "engine/core/resourceStorage.h"

#include <string>
#include <vector>

namespace fakes {

struct fakeResource : VYR::CORE::resourceBase {
    explicit fakeResource(std::string name = {}, std::vector<std::string>* clearLog = nullptr)
        : resourceBase(nullptr)
        , name(std::move(name))
        , clearLog(clearLog)
    {
    }
    bool cache() override
    {
        ++caches;
        cached = true;
        return true;
    }
    bool isCached() const override { return cached; }
    bool discard() override
    {
        ++discards;
        cached = false;
        return discardResult;
    }
    bool clear() override
    {
        ++clears;
        if (clearLog)
            clearLog->push_back(name);
        return discard();
    }

    std::string name;
    std::vector<std::string>* clearLog;
    int caches = 0, discards = 0, clears = 0;
    bool cached = false;
    bool discardResult = false;
};

using pointer = VYR::SYSTEM::sharedPointer<fakeResource>;
using server = VYR::CORE::sharedResourceServer<pointer>;
using client = VYR::CORE::sharedResourceClient<pointer>;

struct fakeStorage : VYR::CORE::resourceStorage<VYR::SYSTEM::sharedPointer<server>> {
    fakeStorage() : resourceStorage(nullptr) { }
    // Registers a new resource under id and returns it (owned by the storage).
    fakeResource* add(const std::string& id, std::vector<std::string>* clearLog = nullptr)
    {
        auto* resource = new fakeResource(id, clearLog);
        addEntry(id, VYR::SYSTEM::sharedPointer<server>(new server(pointer(resource))));
        return resource;
    }
};

using instance = VYR::CORE::resourceInstance<fakeStorage, client, pointer>;

} // namespace fakes

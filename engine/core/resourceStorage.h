// A window's store of one class of shared resources: a named storage of
// shared-resource servers plus the renderer the resources are made for. On
// top of the named storage it caches and discards per entry, and it makes
// erasing and renaming an entry reach every user: each connected resource
// instance gets the new id, or an empty id when its entry goes.
//
// T is sharedPointer<sharedResourceServer<sharedPointer<R>>>. The typed
// storages (textures, fonts, meshes, render targets, particle systems)
// derive from it and add the loaders that create the servers.
#pragma once

#include "engine/core/sharedResource.h"
#include "engine/system/storage.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::CORE {

template <class T> class resourceStorage : public storage<T> {
public:
    using serverType = std::remove_pointer_t<decltype(std::declval<T>().get())>;
    using pointerType = typename serverType::resourceType;
    using clientType = sharedResourceClient<pointerType>;

    explicit resourceStorage(VYR::RENDERING::renderer* render) : render(render) { }
    // Not copyable: a copy would share the servers, and the first of the two
    // to be cleared or destroyed would clear the other's resources too.
    resourceStorage(const resourceStorage&) = delete;
    resourceStorage& operator=(const resourceStorage&) = delete;
    // Clears every entry (see clear).
    ~resourceStorage() override { resourceStorage::clear(); }

    // Renames the entry; every connected instance then reports the new id.
    bool renameEntry(const std::string& oldName, const std::string& newName) override
    {
        if (!storage<T>::renameEntry(oldName, newName))
            return false;
        tellClients(storage<T>::getEntry(newName).get(), newName);
        return true;
    }
    // Clears each resource (renderer copy and data) in ascending order of
    // the names and releases its server; instances keep their ids and, once
    // the server is gone, read an empty resource.
    void clear() override
    {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(this->getEntryCount()));
        for (int i = 0; i < this->getEntryCount(); ++i)
            names.push_back(storage<T>::getName(i));
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (auto* resource = resourceOf(storage<T>::getEntry(name)))
                resource->clear();
            storage<T>::erase(name);
        }
        storage<T>::clear();
    }
    // Clears the resource, empties the id of every connected instance, and
    // removes the entry. False when the name holds no server.
    bool erase(const std::string& name) override
    {
        serverType* server = this->getEntry(name).get();
        if (!server)
            return false;
        if (auto* resource = server->getSharedResource().get())
            resource->clear();
        tellClients(server, std::string());
        return storage<T>::erase(name);
    }

    // The resource's cache; false when the name holds no resource.
    virtual bool cache(const std::string& name)
    {
        auto* resource = resourceOf(this->getEntry(name));
        return resource && resource->cache();
    }
    // The resource's discard; true whatever it returned, false when the
    // name holds no resource.
    virtual bool discard(const std::string& name)
    {
        auto* resource = resourceOf(this->getEntry(name));
        if (!resource)
            return false;
        resource->discard();
        return true;
    }
    virtual bool isCached(const std::string& name) const
    {
        const auto* resource = resourceOf(this->getEntry(name));
        return resource && resource->isCached();
    }
    virtual const VYR::RENDERING::renderer* getRender() const { return render; }
    virtual VYR::RENDERING::renderer* getRender() { return render; }

protected:
    resourceStorage() = default;

    // The resource an entry's server holds, or null.
    static auto* resourceOf(const T& entry)
    {
        serverType* server = entry.get();
        return server ? server->getSharedResource().get() : nullptr;
    }

    VYR::RENDERING::renderer* render = nullptr;

private:
    // Invokes the rename delegate of every client of server, in list order.
    static void tellClients(serverType* server, std::string id)
    {
        if (!server)
            return;
        const auto clients = server->getSlaves();
        for (auto* slave : clients) {
            auto* client = dynamic_cast<clientType*>(slave);
            if (client && client->renameDelegate.get())
                client->renameDelegate->invoke(&id);
        }
    }
};

} // namespace VYR::CORE

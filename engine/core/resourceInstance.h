// A user's handle on a shared resource: it knows its typed storage, the id
// it is connected under, and holds the client connected to that id's server.
// It follows the storage: a rename gives it the new id, an erase an empty
// one. The drawing nodes that bind a resource into a frame derive from it.
//
// S is the typed storage, C the sharedResourceClient and T the
// sharedPointer of the resource class.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"

#include <climits>
#include <string>

namespace VYR::CORE {

template <class S, class C, class T> class resourceInstance {
public:
    // Unconnected, with an empty id; storage is borrowed.
    explicit resourceInstance(S* storage) : storagePointer(storage) { bindRenameDelegate(); }
    // Same storage and id, an unconnected client of its own and a rename
    // delegate bound to itself.
    resourceInstance(const resourceInstance& other)
        : storagePointer(other.storagePointer)
        , resourceId(other.resourceId)
        , client(other.client)
    {
        bindRenameDelegate();
    }
    // Copies storage and id; the client leaves its server (last-client
    // rule) and keeps its own delegate.
    resourceInstance& operator=(const resourceInstance& other)
    {
        if (this != &other) {
            storagePointer = other.storagePointer;
            resourceId = other.resourceId;
            client.disconnectFromAllMaster();
        }
        return *this;
    }
    // The client leaves its server (last-client rule).
    virtual ~resourceInstance() = default;

    // Connects to the server at a position of the storage's adding order;
    // false, changing nothing, for no storage, a position without a server,
    // or the server already connected.
    virtual bool connectToResourceStorage(unsigned int index)
    {
        if (!storagePointer || index > static_cast<unsigned>(INT_MAX))
            return false;
        const int at = static_cast<int>(index);
        if (!client.connect(storagePointer->getEntry(at).get(), true))
            return false;
        resourceId = storagePointer->getName(at);
        return true;
    }
    // The same by id.
    virtual bool connectToResourceStorage(const std::string& id)
    {
        if (!storagePointer || !client.connect(storagePointer->getEntry(id).get(), true))
            return false;
        resourceId = id;
        return true;
    }
    // Leaves the server and empties the id; false only without a storage.
    virtual bool disconnectToResourceStorage()
    {
        if (!storagePointer)
            return false;
        client.disconnectFromAllMaster();
        resourceId.clear();
        return true;
    }
    virtual const std::string& getResourceId() const { return resourceId; }
    // True when unconnected or the server holds no resource.
    virtual bool isNull() const { return client.isNull(); }
    virtual const S* getResourceStorage() const { return storagePointer; }
    virtual S* getResourceStorage() { return storagePointer; }
    // The connected server's resource, or an empty pointer.
    virtual const T& getSharedResource() const { return client.getSharedResource(); }
    virtual T& getSharedResource() { return client.getSharedResource(); }

protected:
    resourceInstance() { bindRenameDelegate(); }

    // Rename delegate target: newId points at the id string to take.
    void delegateRenameId(void* newId) { resourceId = *static_cast<const std::string*>(newId); }

    S* storagePointer = nullptr;
    std::string resourceId;
    C client;

private:
    void bindRenameDelegate()
    {
        client.renameDelegate = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate1::fromMethod<&resourceInstance::delegateRenameId>(this));
    }
};

} // namespace VYR::CORE

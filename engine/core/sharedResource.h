// Sharing of one resource among many users, on the linker graph. A server
// owns the resource through a shared pointer; each user holds a client that
// connects to the server as its one master and reads the resource through
// it. The server counts its users by its slave list: when the last client
// leaves and its memory mode is SRS_DISCARD_UNUSED, it discards the
// resource's renderer copy (the resource and its data stay; the next cache
// rebuilds the copy). T is sharedPointer<R> for a resourceBase-derived R.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

#include <cstdint>

namespace VYR::CORE {

// Memory mode of a server.
enum SRS_MEMORY_MANAGEMENT : std::int32_t {
    // Discard the renderer copy whenever the server is left without clients,
    // and at once when the mode is set while it has none. The default.
    SRS_DISCARD_UNUSED = 0,
    // Never discard on its own; any other non-zero value behaves the same.
    SRS_KEEP_CACHED = 1,
};

template <class T> class sharedResource : public VYR::SYSTEM::linker {
public:
    using resourceType = T;

    sharedResource() = default;
    sharedResource(VYR::SYSTEM::linker* master, bool enable) : linker(master, enable) { }

    // True when getSharedResource holds no object.
    virtual bool isNull() const { return getSharedResource().get() == nullptr; }
    // Same object and same counter block as what getSharedResource holds.
    virtual bool operator==(const T& other) const { return getSharedResource() == other; }
    // Compared with the other's own stored resource, not what it follows.
    virtual bool operator==(const sharedResource& other) const { return getSharedResource() == other.storedResource; }

    virtual const T& getSharedResource() const { return storedResource; }
    virtual T& getSharedResource() { return storedResource; }

protected:
    T storedResource;
};

template <class T> class sharedResourceServer : public sharedResource<T> {
public:
    using SRS_MEMORY_MANAGEMENT = VYR::CORE::SRS_MEMORY_MANAGEMENT;
    static constexpr SRS_MEMORY_MANAGEMENT SRS_DISCARD_UNUSED = VYR::CORE::SRS_DISCARD_UNUSED;
    static constexpr SRS_MEMORY_MANAGEMENT SRS_KEEP_CACHED = VYR::CORE::SRS_KEEP_CACHED;

    sharedResourceServer() = default;
    // Shares the resource (one more reference); mode SRS_DISCARD_UNUSED.
    explicit sharedResourceServer(const T& shared) : resource(shared) { }
    // Connected as a slave of master; empty resource.
    sharedResourceServer(sharedResource<T>* master, bool enable) : sharedResource<T>(master, enable) { }
    // Flags but not links; both pointers shared; mode copied.
    sharedResourceServer(const sharedResourceServer& other)
        : sharedResource<T>(other)
        , resource(other.resource)
        , mode(other.mode)
    {
    }
    // Unlinks from every partner first (each told as on destruction).
    sharedResourceServer& operator=(const sharedResourceServer& other)
    {
        if (this != &other) {
            sharedResource<T>::operator=(other);
            resource = other.resource;
            mode = other.mode;
        }
        return *this;
    }
    // Connected clients are detached without being told; from then on they
    // read an empty resource.
    ~sharedResourceServer() override = default;

    // Stores the mode; with SRS_DISCARD_UNUSED and no client, discards now.
    void setMemoryManagement(SRS_MEMORY_MANAGEMENT memoryMode)
    {
        mode = memoryMode;
        applyLastClientRule();
    }
    SRS_MEMORY_MANAGEMENT getMemoryManagement() const { return mode; }

    const T& getSharedResource() const override { return resource; }
    T& getSharedResource() override { return resource; }

protected:
    void removeSlave(VYR::SYSTEM::linker* client) override
    {
        sharedResource<T>::removeSlave(client);
        applyLastClientRule();
    }

private:
    void applyLastClientRule()
    {
        if (resource.get() && this->slaves.empty() && mode == SRS_DISCARD_UNUSED)
            resource->discard();
    }

    T resource;
    SRS_MEMORY_MANAGEMENT mode = SRS_DISCARD_UNUSED;
};

template <class T> class sharedResourceClient : public sharedResource<T> {
public:
    sharedResourceClient() { this->multipleMastersAllowed = false; }
    // Connected to server with the given follow flag; no delegate.
    sharedResourceClient(sharedResource<T>* server, bool enable)
    {
        this->multipleMastersAllowed = false;
        this->connect(server, enable);
    }
    // Flags but not links; stored resource and delegate shared.
    sharedResourceClient(const sharedResourceClient& other)
        : sharedResource<T>(other)
        , renameDelegate(other.renameDelegate)
    {
        this->storedResource = other.storedResource;
    }
    // Leaves its server first (last-client rule), then copies as above.
    sharedResourceClient& operator=(const sharedResourceClient& other)
    {
        if (this != &other) {
            sharedResource<T>::operator=(other);
            this->storedResource = other.storedResource;
            renameDelegate = other.renameDelegate;
        }
        return *this;
    }

    // The server's resource while connected with the follow flag set;
    // otherwise the client's own stored resource, which is empty.
    const T& getSharedResource() const override
    {
        if (const auto* server = following())
            return server->getSharedResource();
        return this->storedResource;
    }
    T& getSharedResource() override
    {
        if (auto* server = following())
            return server->getSharedResource();
        return this->storedResource;
    }

    // Invoked by the resource storages with a pointer to the new id (a
    // rename) or to an empty string (an erase).
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> renameDelegate;

private:
    sharedResource<T>* following() const
    {
        if (this->masters.empty() || !this->connectionEnabled)
            return nullptr;
        return dynamic_cast<sharedResource<T>*>(this->masters.front());
    }
};

} // namespace VYR::CORE

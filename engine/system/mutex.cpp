/*
 * Wraps a shared handle to a platform mutex, either unnamed or opened by name. Waiting and
 * releasing go straight to that handle and report failure when there is none; each create drops
 * the old handle first.
 */
#include "engine/system/mutex.h"

#include "platform/thread/mutex.h"
#include "platform/win/waits.h"

namespace VYR::SYSTEM {

namespace {

std::shared_ptr<plat::thread::Mutex> openNamed(const std::string& name)
{
    bool existed = false;
    auto named = plat::thread::NamedMutex::create(name, existed);
    if (!named)
        return nullptr;
    plat::thread::Mutex* m = &named->mutex();
    // The pointer refers to the inner mutex but shares ownership of the NamedMutex, so the named
    // object lives as long as the handle does.
    return std::shared_ptr<plat::thread::Mutex>(std::move(named), m);
}

} // namespace

mutex::mutex(bool create)
{
    if (create)
        handle = std::make_shared<plat::thread::Mutex>();
}

mutex::mutex(const std::string& name) : name(name) { handle = openNamed(name); }

mutex::~mutex() { destroy(); }

bool mutex::create()
{
    destroy();
    handle = std::make_shared<plat::thread::Mutex>();
    return true;
}

bool mutex::create(const std::string& newName)
{
    destroy();
    name = newName;
    handle = openNamed(newName);
    return handle != nullptr;
}

uint32_t mutex::wait(uint32_t milliseconds)
{
    if (!handle)
        return plat::win::WAIT_FAILED;
    return handle->wait(milliseconds);
}

bool mutex::release() { return handle && handle->release(); }

void mutex::destroy()
{
    handle.reset();
    name.clear();
}

} // namespace VYR::SYSTEM

/*
 * Keeps a named mutex held and stores the error code its creation leaves for later queries.
 */
#include "engine/system/limitSingleInstance.h"

#include "platform/thread/mutex.h"
#include "platform/win/errors.h"

#include <cstdlib>

namespace VYR::SYSTEM {

limitSingleInstance::~limitSingleInstance() = default;

void limitSingleInstance::setOn(const std::string& name)
{
    // Let go first, or retaking the same name could find our own hold.
    instanceMutex.reset();
    bool existed = false;
    instanceMutex = plat::thread::NamedMutex::create(name, existed);
    lastError = plat::win::getLastError();
}

void limitSingleInstance::setOff() { instanceMutex.reset(); }

void memoryManagement::freeMem(void* block) { std::free(block); }

} // namespace VYR::SYSTEM

// Detects a second running copy of the program through a named mutex: the
// first holder of a name sees no other instance, every later setOn of that
// name (in this process or another process of the same user) does, until
// the last holder lets go. Names are private to the user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat::thread {
class NamedMutex;
}

namespace VYR::SYSTEM {

class limitSingleInstance {
public:
    limitSingleInstance() = default;
    virtual ~limitSingleInstance();
    limitSingleInstance(const limitSingleInstance&) = delete;
    limitSingleInstance& operator=(const limitSingleInstance&) = delete;

    // Drops a held name, then takes name and records the last error (183
    // when the name was held already).
    void setOn(const std::string& name);
    // Drops the held name; the last error stays.
    void setOff();
    bool isAnotherInstanceRunning() const { return lastError == 183; }
    uint32_t getLastError() const { return lastError; }

private:
    uint32_t lastError = 0;
    std::shared_ptr<plat::thread::NamedMutex> instanceMutex;
};

// Releases a block with the runtime library's free (null allowed).
class memoryManagement {
public:
    memoryManagement() = default;
    virtual ~memoryManagement() = default;
    static void freeMem(void* block);
};

// A list of plain entries released with its owner; nothing adds to it.
class memoryMappedFile {
public:
    struct entry {
        void* address = nullptr;
        std::size_t size = 0;
    };
    memoryMappedFile() = default;
    virtual ~memoryMappedFile() = default;

    std::unique_ptr<entry[]> entries;
    std::size_t count = 0;
};

} // namespace VYR::SYSTEM

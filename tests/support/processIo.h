// What this process has read and written through system calls so far, from
// the kernel's own count (/proc/self/io): how tests tell how much a reader
// read from an archive, or wrote to the temporary folder, without timing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace processIo {

// key: "rchar:" (bytes had from read calls), "wchar:" (bytes handed to
// write calls: the files written and any console lines between) or
// "syscr:" (read calls).
inline std::uint64_t count(const std::string& key)
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == key)
            return value;
    ADD_FAILURE() << "no " << key << " in /proc/self/io";
    return 0;
}

inline std::uint64_t bytesRead() { return count("rchar:"); }
inline std::uint64_t bytesWritten() { return count("wchar:"); }
// Read calls made (read, pread and the like), whatever their size.
inline std::uint64_t readCalls() { return count("syscr:"); }

} // namespace processIo

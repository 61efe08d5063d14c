// File search and file records: what FindFirstFile reported, from statx.
// Wildcards ('*', '?') match ASCII case-insensitively; results are sorted by
// name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::fs {

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// The record of one file or folder. Times are nanoseconds since 1970 UTC;
// creation is the birth time where the file system keeps one, else the
// modification time.
struct FindData {
    uint32_t attributes = 0;
    int64_t creationTime = 0;
    int64_t lastAccessTime = 0;
    int64_t lastWriteTime = 0;
    uint64_t size = 0;
    std::string fileName; // the last component
    bool isLink = false;  // the entry itself is a symbolic link
};

// The record of path, not following a final link for the link flag but
// reporting the target's kind and times. False (last error 2) when missing.
bool findData(const std::string& path, FindData& out);

// Whether name matches pattern ('*' any run, '?' one character), ASCII
// case-insensitively.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// The entries of folder (no "." or "..") whose names match pattern, sorted
// by name.
std::vector<FindData> list(const std::string& folder, const std::string& pattern = "*");

} // namespace plat::fs

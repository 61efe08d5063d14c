// Byte-level helpers shared by the mesh readers and writers: whole-file
// reads with 64-bit sizes, saves through a temporary file in the target
// folder and a rename, little-endian field access, and the progress rule of
// the mesh readers and writers. Internal to the mesh library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH::FILEIO {

static_assert(std::endian::native == std::endian::little, "mesh files are read with little-endian loads");

// Reads a whole regular file. False with a reason ("open error", "not a
// regular file", "read error") and the output untouched on failure.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason);

// Opens a regular file for reading and gives its size: the descriptor, or
// -1 with a reason ("open error", "not a regular file"). The caller closes it.
int openRegularFile(const std::string& path, std::uint64_t& size, std::string& reason);

// Fills n bytes from the descriptor; false on an error or an early end.
bool readFully(int fd, unsigned char* to, std::size_t n);

// Replaces the file at path with the bytes as one step
// (plat::fs::replaceFileContents): a failed save never leaves a
// half-written file under the real name, nor a temporary. False on any
// create, write, flush or rename error, with the system's reason.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason);
inline bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& reason)
{
    return writeFileAtomically(path, bytes.data(), bytes.size(), reason);
}
inline bool writeFileAtomically(const std::string& path, const std::string& text, std::string& reason)
{
    return writeFileAtomically(path, text.data(), text.size(), reason);
}

inline std::uint32_t loadU32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint16_t loadU16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline float loadF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void appendBytes(std::vector<unsigned char>& out, const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}
inline void appendU32(std::vector<unsigned char>& out, std::uint32_t v) { appendBytes(out, &v, 4); }
inline void appendF32(std::vector<unsigned char>& out, float v) { appendBytes(out, &v, 4); }

// The progress rule of the mesh readers and writers: setValue only when the
// value differs from the reporter's current one; every 5000 records the
// share v = span * i / n + base (at least 1).
class progressRule {
public:
    explicit progressRule(SYSTEM::callBack* cb) : cb_(cb) { }
    void set(float v);
    void step(std::uint64_t i, std::uint64_t n, std::uint64_t span = 100, std::uint64_t base = 0)
    {
        if (cb_ && i % 5000 == 0 && n > 0) {
            std::uint64_t v = span * i / n + base;
            set(static_cast<float>(v == 0 ? 1 : v));
        }
    }
    bool active() const { return cb_ != nullptr; }

private:
    SYSTEM::callBack* cb_;
};

} // namespace VYR::MESH::FILEIO

/*
 * Answers every request to load or save a renderable mesh with false and a console line. The file
 * and archive loaders first probe whether the source yields any bytes, so that an unreadable
 * source and a missing format are reported differently; the memory loader checks its arguments
 * instead. Each path ends in refuse, and no mesh pointer is ever dereferenced.
 */
#include "engine/mesh/ioMesh.h"

#include "engine/core/ioFile.h"
#include "engine/system/console.h"

#include <cstdlib>

namespace VYR::IO {

namespace {

bool refuse(const std::string& what, const std::string& reason)
{
    VYR::SYSTEM::consoleLine("ioMesh: " + what + ": " + reason);
    return false;
}

// The bytes are readable and not empty: the only check a loader can make
// without a format to parse.
template <class READ> bool readable(READ read)
{
    // The buffer belongs to this function and is freed whether or not the read succeeded. A
    // successful read of zero bytes counts as unreadable.
    void* data = nullptr;
    std::uint32_t length = 0;
    const bool ok = read(data, length) && length > 0;
    std::free(data);
    return ok;
}

constexpr const char* noFormat = "renderable meshes have no file format to load";

} // namespace

bool ioMesh::loadVYRMeshFromFile(const std::string& path, VYR::MESH::mesh* target)
{
    // The target is tested first, so a null target is refused without touching the file.
    if (!target || !readable([&](void*& data, std::uint32_t& length) {
            return ioFile::readFromFile(path, data, length, true);
        }))
        return refuse(path, "cannot be read");
    return refuse(path, noFormat);
}

bool ioMesh::loadVYRMeshFromZipFile(const std::string& archive, const std::string& entry, VYR::MESH::mesh* target)
{
    if (!target || !readable([&](void*& data, std::uint32_t& length) {
            return ioFile::readFromZipFile(archive, entry, data, length);
        }))
        return refuse(archive + ":" + entry, "cannot be read");
    return refuse(archive + ":" + entry, noFormat);
}

bool ioMesh::loadVYRMeshFromMemory(const void* data, std::uint32_t length, VYR::MESH::mesh* target)
{
    if (!data || length == 0 || !target)
        return refuse("memory block", "empty");
    return refuse("memory block", noFormat);
}

bool ioMesh::saveVYRMeshToFile(const std::string& path, const VYR::MESH::mesh* /*source*/)
{
    return refuse(path, "renderable meshes have no file format to save");
}

bool ioMesh::load3DSFromFile(const std::string& path, VYR::MESH::mesh* /*target*/)
{
    return refuse(path, "3DS files are not imported into renderable meshes");
}

} // namespace VYR::IO

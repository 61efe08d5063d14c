// The mesh storage's model-file operations. The engine has no file format of
// its own for renderable meshes and no 3DS import into them yet, so these
// check their input and then refuse, leaving the mesh untouched: a caller
// never mistakes an empty mesh for a loaded model. The 3DS chunk structure
// itself is read by io3ds.
#pragma once

#include <cstdint>
#include <string>

namespace VYR::MESH {
class mesh;
}

namespace VYR::IO {

class ioMesh {
public:
    // False, with one console line saying why; the mesh is never touched.
    static bool loadVYRMeshFromFile(const std::string& path, VYR::MESH::mesh* target);
    static bool loadVYRMeshFromZipFile(const std::string& archive, const std::string& entry, VYR::MESH::mesh* target);
    static bool loadVYRMeshFromMemory(const void* data, std::uint32_t length, VYR::MESH::mesh* target);
    static bool saveVYRMeshToFile(const std::string& path, const VYR::MESH::mesh* source);
    static bool load3DSFromFile(const std::string& path, VYR::MESH::mesh* target);
};

} // namespace VYR::IO

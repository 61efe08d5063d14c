// A window's renderable meshes by id: the background quads ("bk"), boxes,
// sky planes and domes the scene's geometry instances draw. Each loader
// creates a mesh with the storage's renderer, fills it and registers it in
// one step; an empty id or one already registered is refused first.
//
// The model-file loaders refuse: renderable meshes have no file format of
// their own, and models are read into edit meshes instead. They register
// nothing and return false, so no caller mistakes an empty mesh for a model.
// loadVYRMeshFromMesh registers a copy made for this storage's renderer.
#pragma once

#include "engine/core/resourceStorage.h"
#include "engine/core/sharedResource.h"
#include "engine/mesh/mesh.h"
#include "engine/system/sharedPointer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VYR::CORE {

using meshServer = sharedResourceServer<VYR::SYSTEM::sharedPointer<VYR::MESH::mesh>>;

class meshStorage : public resourceStorage<VYR::SYSTEM::sharedPointer<meshServer>> {
public:
    using point3f = VYR::MATH::point3<float>;
    using point4f = VYR::MATH::point4<float>;

    explicit meshStorage(VYR::RENDERING::renderer* render);
    ~meshStorage() override;

    // --- model files: false, nothing registered ---------------------------
    bool loadVYRMeshFromFile(const std::string& path, const std::string& id);
    bool loadVYRMeshFromZipFile(const std::string& archive, const std::string& entry, const std::string& id);
    bool loadVYRMeshFromMemory(const void* data, std::uint32_t size, const std::string& id);
    bool loadPlyFromFile(const std::string& path, const std::string& id, int flags);
    bool loadStlFromFile(const std::string& path, const std::string& id, int flags);
    bool load3DSFromFile(const std::string& path, const std::string& id);
    bool loadVYRMeshFromMesh(const VYR::MESH::mesh& source, const std::string& id);

    // --- shapes: the mask (VERTEX_COMPONENTS bits) is set before the maker
    // runs; the maker's own result is not checked, so a refused shape
    // leaves an empty mesh registered ----------------------------------------
    bool loadQuad(int mask, const std::string& id, const point4f* corners, const VYR::CORE::color* colours);
    bool loadBox3(int mask, const std::string& id, const point3f& a, const point3f& b, const VYR::CORE::color& c);
    bool loadNormalMappedBox3(const std::string& id, const point3f& a, const point3f& b);
    bool makeSkyPlane(int mask, const std::string& id, unsigned char divisions, float innerRadius, float outerRadius,
        float uScale, float vScale, const VYR::CORE::color& c);
    bool makeSkyDome(int mask, const std::string& id, float radius, float longitudeStep, float latitudeStep,
        float uScale, float vScale, const VYR::CORE::color& c);

private:
    meshStorage();

    bool registerMesh(const std::string& id, const int* mask, const std::function<void(VYR::MESH::mesh&)>& fill);
    // Registers the mesh only when read succeeds.
    bool registerRead(const std::string& id, const std::function<bool(VYR::MESH::mesh&)>& read);
};

} // namespace VYR::CORE

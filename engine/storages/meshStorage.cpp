/*
 * Fills a renderer's store of meshes by id, and installs the functions through which rendering
 * contexts make and clear such stores. Shapes go through registerMesh, which registers the mesh
 * whatever its maker did; model files and mesh copies go through registerRead, which registers
 * only after a successful read. Both check the id, build a mesh for the storage's renderer, run
 * the caller's callback on it, and end in addEntry, whose result the loader returns.
 */
#include "engine/storages/meshStorage.h"

#include "engine/mesh/ioMesh.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"

namespace VYR::CORE {

using VYR::MESH::mesh;

namespace {
// Every rendering context of a program that uses mesh storages holds one.
const bool madeByContexts = [] {
    // Assigned as a side effect of initialising the constant: the first function builds a storage
    // bound to the given renderer, the second empties one.
    VYR::RENDERING::renderingContext::meshStorageMaker
        = {[](VYR::RENDERING::renderer* r) { return std::make_shared<meshStorage>(r); },
            [](meshStorage& storage) { storage.clear(); }};
    return true;
}();
} // namespace

meshStorage::meshStorage() = default;

meshStorage::meshStorage(VYR::RENDERING::renderer* render) : resourceStorage(render) { }

meshStorage::~meshStorage() = default;

bool meshStorage::registerMesh(const std::string& id, const int* mask, const std::function<void(mesh&)>& fill)
{
    // Tested before the mesh is made, so for a refused id the callback never runs.
    if (id.empty() || isValid(id))
        return false;
    VYR::SYSTEM::sharedPointer<mesh> made(new mesh(render));
    VYR::SYSTEM::sharedPointer<meshServer> server(new meshServer(made));
    // The mask must be in place before fill writes vertices. Null, as loadNormalMappedBox3 passes,
    // leaves the declaration to the constructor and the maker.
    if (mask)
        made->setVertexDeclarationMaskComponent(*mask);
    // Called here and not kept, so the loaders' lambdas may capture their parameters by reference.
    fill(*made);
    return addEntry(id, server);
}

bool meshStorage::registerRead(const std::string& id, const std::function<bool(mesh&)>& read)
{
    if (id.empty() || isValid(id))
        return false;
    VYR::SYSTEM::sharedPointer<mesh> made(new mesh(render));
    // A failed read returns before addEntry, so the id stays free for another attempt.
    if (!read(*made))
        return false;
    return addEntry(id, VYR::SYSTEM::sharedPointer<meshServer>(new meshServer(made)));
}

bool meshStorage::loadVYRMeshFromFile(const std::string& path, const std::string& id)
{
    return registerRead(id, [&](mesh& m) { return VYR::IO::ioMesh::loadVYRMeshFromFile(path, &m); });
}

bool meshStorage::loadVYRMeshFromZipFile(const std::string& archive, const std::string& entry, const std::string& id)
{
    return registerRead(id, [&](mesh& m) { return VYR::IO::ioMesh::loadVYRMeshFromZipFile(archive, entry, &m); });
}

bool meshStorage::loadVYRMeshFromMemory(const void* data, std::uint32_t size, const std::string& id)
{
    return registerRead(id, [&](mesh& m) { return VYR::IO::ioMesh::loadVYRMeshFromMemory(data, size, &m); });
}

bool meshStorage::loadPlyFromFile(const std::string& path, const std::string& id, int)
{
    // The callback only reports and fails. Since registerRead checks the id first, an empty or
    // taken id returns false without the console line.
    return registerRead(id, [&](mesh&) {
        VYR::SYSTEM::consoleLine("meshStorage: " + path + ": PLY models are read into edit meshes");
        return false;
    });
}

bool meshStorage::loadStlFromFile(const std::string& path, const std::string& id, int)
{
    return registerRead(id, [&](mesh&) {
        VYR::SYSTEM::consoleLine("meshStorage: " + path + ": STL models are read into edit meshes");
        return false;
    });
}

bool meshStorage::load3DSFromFile(const std::string& path, const std::string& id)
{
    return registerRead(id, [&](mesh& m) { return VYR::IO::ioMesh::load3DSFromFile(path, &m); });
}

bool meshStorage::loadVYRMeshFromMesh(const mesh& source, const std::string& id)
{
    // A copy made for this storage's renderer; a mesh without a position
    // has nothing to copy.
    return registerRead(id, [&](mesh& m) {
        // The declaration goes first, so a refusal ends the copy before any vertices are assigned
        // and nothing is registered.
        if (!m.setVertexDeclaration(source.getVertexDeclaration()))
            return false;
        m.vertices() = source.vertices();
        m.faces() = source.faces();
        m.bBox() = source.bBox();
        return true;
    });
}

bool meshStorage::loadQuad(int mask, const std::string& id, const point4f* corners, const VYR::CORE::color* colours)
{
    // Null corners still register the id, with a mesh that has its mask set but no quad made; true
    // therefore does not prove there is something to draw.
    return registerMesh(id, &mask, [&](mesh& m) {
        if (corners)
            m.makeQuad(corners, colours);
    });
}

bool meshStorage::loadBox3(
    int mask, const std::string& id, const point3f& a, const point3f& b, const VYR::CORE::color& c)
{
    return registerMesh(id, &mask, [&](mesh& m) { m.makeCube(a, b, c); });
}

bool meshStorage::loadNormalMappedBox3(const std::string& id, const point3f& a, const point3f& b)
{
    return registerMesh(id, nullptr, [&](mesh& m) { m.makeNormalMappedCube(a, b); });
}

bool meshStorage::makeSkyPlane(int mask, const std::string& id, unsigned char divisions, float innerRadius,
    float outerRadius, float uScale, float vScale, const VYR::CORE::color& c)
{
    return registerMesh(
        id, &mask, [&](mesh& m) { m.makeSkyPlane(divisions, innerRadius, outerRadius, uScale, vScale, c); });
}

bool meshStorage::makeSkyDome(int mask, const std::string& id, float radius, float longitudeStep, float latitudeStep,
    float uScale, float vScale, const VYR::CORE::color& c)
{
    return registerMesh(
        id, &mask, [&](mesh& m) { m.makeSkyDome(radius, longitudeStep, latitudeStep, uScale, vScale, c); });
}

} // namespace VYR::CORE

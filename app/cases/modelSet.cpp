/*
 * Fills the meshes of a model set from files, moves them, and keeps the memory they cost within a
 * case's budget when one is given. Both loaders join each file name to a folder, read the mesh,
 * clean it if asked, then compute normals and style it. The LOADED flag ties the calls together:
 * reset and setFileName clear it, a finished load sets it, and transform loads first when it is
 * clear. A budget charges each mesh to what it has left and keeps pointers to em2 nodes it filled,
 * to copy them when a path comes again.
 */
#include "app/cases/modelSet.h"

#include "app/cases/caseHost.h"
#include "engine/mesh/ioStl.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

using VYR::MESH::EDITING::editMeshNode;

// --- construction --------------------------------------------------------------------------------------------

modelSet::modelSet(unsigned meshCount, const std::string& folder, const caseHost* owner)
    : host(owner)
    , baseFolder(folder)
    , count(meshCount)
{
    fileNames.resize(count);
    meshes.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        meshes.push_back(std::make_unique<editMeshNode>());
    modelSet::reset();
}

modelSet::~modelSet() = default;

void modelSet::reset()
{
    for (std::string& name : fileNames)
        name.clear();
    for (auto& m : meshes)
        m->clear();
    unreadable.assign(count, false);
    flags = 0;
    date = plat::time::localTime();
    // The names are only forgotten here; the files themselves stay on disk unless
    // deletePendingFiles ran before.
    pendingDeletion.clear();
}

void modelSet::setFileName(unsigned i, const std::string& name)
{
    fileNames.at(i) = name;
    // The mesh still holds what it had under the former name, so the next transform has to read
    // again.
    clearFlag(LOADED);
}

void modelSet::setRenderer(VYR::RENDERING::renderer* renderer)
{
    for (auto& m : meshes)
        m->setRender(renderer);
}

void modelSet::deletePendingFiles()
{
    for (const std::string& name : pendingDeletion)
        if (isPlainFileName(name))
            std::remove(joinPath(baseFolder, name).c_str());
    pendingDeletion.clear();
}

namespace {

// The file name's extension with its dot, upper-cased; empty without one.
std::string upperExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // A dot in a folder name does not count: "a.b/mesh" has its last dot before the slash and
    // gives an empty string, while "a.b/mesh.stl" gives ".STL".
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

// --- the budget of one case --------------------------------------------------------------------------------------

bool caseMeshBudget::refuse(editMeshNode& node, const std::string& path, std::uint64_t bytes)
{
    node.clear();
    overBound = true;
    VYR::SYSTEM::consoleLine("modelSet: \"" + path + "\" would cost " + std::to_string(bytes)
        + " bytes open, more than the case has left (" + std::to_string(left) + ")");
    return false;
}

// Adds up in used and leaves the budget itself uncharged. With left 100 and a file of 30 bytes,
// mesh 50 and geometry 40, the first naming needs 80 while read and leaves used at 50; a second
// adds 40, making 90; a third is refused, as 40 is more than the remaining 10.
bool caseMeshBudget::fits(const std::vector<std::string>& names, const measurer& measure)
{
    // Never passes left, because the test below comes before each addition. So left - used cannot
    // wrap, and the test, which subtracts instead of adding, cannot overflow on huge sizes.
    std::uint64_t used = 0;
    // Each file measured once: the copies cost their geometry.
    std::vector<std::pair<std::string, std::uint64_t>> measured;
    for (const std::string& name : names) {
        auto known = std::find_if(measured.begin(), measured.end(), [&name](const auto& m) { return m.first == name; });
        std::uint64_t fileBytes = 0, bytes = 0, geometry = 0;
        if (known != measured.end()) {
            bytes = known->second;
        } else {
            // A failed measurement returns without setting overBound, so exceeded() does not
            // report it as a lack of room.
            if (!measure(name, left - used, fileBytes, bytes, geometry))
                return false;
            measured.emplace_back(name, geometry);
        }
        // The file is held while its lists are built.
        if (fileBytes > left - used || bytes > left - used - fileBytes) {
            overBound = true;
            VYR::SYSTEM::consoleLine("modelSet: the case's meshes would cost more than " + std::to_string(left)
                + " bytes open, from \"" + name + "\" on");
            return false;
        }
        used += bytes;
    }
    return true;
}

bool caseMeshBudget::fitsModelFiles(const std::vector<std::string>& paths)
{
    using VYR::MESH::editMesh;
    return fits(paths,
        [](const std::string& path, std::uint64_t, std::uint64_t& held, std::uint64_t& bytes, std::uint64_t& geometry) {
            const std::string ext = upperExtension(path);
            std::uint64_t height = 0;
            unsigned vertices = 0, faces = 0;
            std::error_code error;
            held = bytes = geometry = 0;
            if (!plat::fs::isRegularFile(path))
                return true;
            // height is the peak during the read and bytes what stays, so fits gets the peak back
            // as held + bytes: a height of 70 with 50 staying gives a held of 20.
            if (ext == ".PLY" || ext == ".TMP" || ext == ".M") {
                // Held while read: the file and the reader's lists.
                if (editMesh::plyOpenBytes(path, height, bytes))
                    held = height - bytes;
            } else if (ext == ".STL" && VYR::IO::STL::ioStl::readStlInfoFromFile(path, vertices, faces)) {
                // Every corner a vertex until they are welded; the file, the
                // corners and their indices held while read.
                bytes = editMesh::openBytes(3 * std::uint64_t(faces), faces, 3 * std::uint64_t(faces)) + 4 * faces;
                held = std::filesystem::file_size(path, error) + 48 * std::uint64_t(faces);
            }
            // A path named again counts in full, since readPly makes no copies.
            geometry = bytes;
            return true;
        });
}

bool caseMeshBudget::readEm2(editMeshNode& node, const std::string& path)
{
    // The list points to the nodes filled earlier, so a copy takes such a node as it is now: in
    // loadFromEm2Files with clean set, it starts from the cleaned mesh.
    for (const auto& [name, source] : read) {
        if (name != path)
            continue;
        // A clone holds the geometry, not the layers or colours.
        const std::uint64_t bytes = source->geometryOpenBytes();
        if (bytes > left)
            return refuse(node, path, bytes);
        left -= bytes;
        return node.clone(source);
    }
    if (!node.readEm2FromFile(path, nullptr, left))
        return false;
    // Should the open mesh cost more than is left, min stops the balance at 0, where the unsigned
    // subtraction would wrap to a huge budget: 100 left and a cost of 120 give 0.
    left -= std::min(left, node.openBytes());
    read.emplace_back(path, &node);
    return true;
}

bool caseMeshBudget::readPly(editMeshNode& node, const std::string& path)
{
    std::uint64_t bytes = 0;
    if (!VYR::MESH::editMesh::plyOpenBytes(path, bytes)) {
        node.clear();
        return false;
    }
    if (bytes > left)
        return refuse(node, path, bytes);
    if (!node.readPlyFromFile(path, nullptr, left))
        return false;
    left -= std::min(left, node.openBytes());
    return true;
}

// --- loading ----------------------------------------------------------------------------------------------------

bool modelSet::loadModel(editMeshNode* node, const std::string& path) { return readModel(*node, path, nullptr); }

bool modelSet::readModel(editMeshNode& node, const std::string& path, caseMeshBudget* budget)
{
    const std::string ext = upperExtension(path);
    // Only regular files: a FIFO or device would block the reader for ever.
    if (ext.empty() || !plat::fs::isRegularFile(path))
        return false;
    // Case files hold no STL: a budget reads PLY only.
    if (ext == ".STL")
        return budget == nullptr && node.readStlFromFile(path, true, nullptr);
    if (ext == ".PLY" || ext == ".TMP" || ext == ".M")
        return budget != nullptr ? budget->readPly(node, path) : node.readPlyFromFile(path, nullptr);
    return false;
}

void modelSet::cleanLoaded(editMeshNode& m)
{
    m.removeDuplicateFaces();
    m.removeNotManifoldFlagFaces();
    m.removeNotManifoldVertices();
}

// Stops at the first failure. Meshes after it keep what they held, since each is cleared only when
// its turn comes.
bool modelSet::loadFromEm2Files(bool clean, const std::string& folder, caseMeshBudget* budget)
{
    clearFlag(LOADED);
    for (unsigned i = 0; i < count; ++i) {
        editMeshNode& m = *meshes[i];
        m.clear();
        // Names come from case files: only plain names are joined to the folder.
        if (!isPlainFileName(fileNames[i])) {
            VYR::SYSTEM::consoleLine("modelSet: refused mesh file name \"" + fileNames[i] + "\"");
            return false;
        }
        const std::string path = folder + fileNames[i];
        unreadable[i] = budget != nullptr ? !budget->readEm2(m, path) : !m.readEm2FromFile(path, nullptr);
        if (unreadable[i])
            return false;
        if (clean)
            cleanLoaded(m);
        m.computeVertexFaceNormalizedNormals(true);
        m.invalidateRenderData();
        if (host != nullptr)
            host->styleModel(&m);
    }
    setFlag(LOADED);
    return true;
}

bool modelSet::loadFromFiles(bool clean, const std::string& folder, caseMeshBudget* budget)
{
    clearFlag(LOADED);
    bool allRead = true;
    for (unsigned i = 0; i < count; ++i) {
        unreadable[i] = false;
        // Skipped before the clear below, so a mesh without a name keeps its present contents.
        if (fileNames[i].empty())
            continue;
        editMeshNode& m = *meshes[i];
        m.clear();
        // Without a budget the read goes through the virtual loadModel, so an override takes
        // effect; with one it goes straight to the static readModel.
        const bool ok = isPlainFileName(fileNames[i])
            && (budget != nullptr ? readModel(m, folder + fileNames[i], budget) : loadModel(&m, folder + fileNames[i]));
        unreadable[i] = !ok;
        if (ok) {
            if (clean)
                cleanLoaded(m);
            m.computeVertexFaceNormalizedNormals(true);
            m.invalidateRenderData();
        } else {
            m.clear();
            VYR::SYSTEM::consoleLine("modelSet: model file \"" + fileNames[i] + "\" could not be read");
            allRead = false;
        }
        if (host != nullptr)
            host->styleModel(&m);
    }
    // Set even after failures, so that transform does not read the same files again; the
    // unreadable marks record which meshes are missing.
    setFlag(LOADED);
    return allRead;
}

void modelSet::transform(const matrix& m)
{
    // Loading comes first, as a later load would replace the moved geometry with the files'
    // unmoved one. The loaders add no separator, so "cases/a" becomes "cases/a/"; an empty folder
    // stays empty, since a lone slash would point the names at the root.
    if (!hasFlag(LOADED))
        loadFromFiles(false, baseFolder.empty() || baseFolder.back() == '/' ? baseFolder : baseFolder + '/');
    for (auto& node : meshes)
        node->transform(m);
}

// --- orthoModelSet ---------------------------------------------------------------------------------------------

orthoModelSet::orthoModelSet(const std::string& folder, const caseHost* owner) : modelSet(2, folder, owner)
{
    // The base constructor has run only modelSet::reset, so the two transforms get their identity
    // here.
    orthoModelSet::reset();
}

orthoModelSet::~orthoModelSet() = default;

void orthoModelSet::reset()
{
    // This clears VIRTUAL_BASE with the other flags, so the identities set below do not count as
    // valid opened-mouth transforms.
    modelSet::reset();
    for (auto& line : archLines)
        line.clear();
    teeth.clearAll();
    sections.clear();
    openedMouthUpper.setIdentity();
    openedMouthLower.setIdentity();
}

void orthoModelSet::transform(const matrix& m)
{
    modelSet::transform(m);
    for (auto& line : archLines)
        line.transform(m);
    teeth.transform(m);
    // The base call may have loaded files, but the loaders change no flag except LOADED, so this
    // one is as the caller left it.
    if (hasFlag(VIRTUAL_BASE)) {
        openedMouthUpper = m * openedMouthUpper;
        openedMouthLower = m * openedMouthLower;
    }
}

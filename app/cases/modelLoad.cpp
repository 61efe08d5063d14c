// The model-load worker's steps on a model set: build each mesh from its
// files (merged) or from ready nodes, keep the main piece, limit the face
// count, clean, and fill the small holes. Progress for a two-mesh set with
// one file per mesh: 1; 11, 13 .. 31; 41, 43 .. 61; 100.
#include "app/cases/caseHost.h"
#include "app/cases/modelSet.h"

#include <algorithm>

using VYR::MESH::EDITING::editMeshNode;

// Ends the load as giveUpLoad does and only then shows the warning, so the set is already empty,
// progress at 100 and the busy state cleared when the text appears.
void modelSet::failLoad()
{
    giveUpLoad();
    if (host != nullptr)
        host->showText(3, caseHost::boxKind::warning);
}

void modelSet::giveUpLoad()
{
    // This is the virtual reset, so an orthoModelSet also drops its arch lines, measurements and
    // sections.
    reset();
    if (host != nullptr) {
        host->setProgress(100);
        host->setBusy(false);
    }
}

bool modelSet::finishLoad()
{
    date = plat::time::localTime();
    // The reset at the start of the load cleared the flags; with LOADED set, transform takes the
    // meshes as they are and reads no files.
    setFlag(LOADED);
    if (host != nullptr) {
        for (auto& m : meshes)
            host->styleModel(m.get());
        host->setProgress(100);
        host->setBusy(false);
    }
    return true;
}

bool modelSet::loadMeshesFromFiles(
    const std::array<std::vector<std::string>, 3>& lists, unsigned faceLimit, bool keepLargestPiece)
{
    if (host != nullptr)
        host->setProgress(1);
    reset();
    // lists has three entries, so a set with more meshes gets only its first three filled; the
    // others stay empty after the reset.
    const unsigned n = std::min(count, 3u);
    for (unsigned i = 0; i < n; ++i) {
        const std::vector<std::string>& files = lists[i];
        std::vector<std::unique_ptr<editMeshNode>> scratch;
        std::vector<editMeshNode*> sources;
        for (size_t j = 0; j < files.size(); ++j) {
            // scratch owns the nodes and sources only points to them; both live until
            // prepareLoadedMesh has merged this mesh.
            scratch.push_back(std::make_unique<editMeshNode>());
            sources.push_back(scratch.back().get());
        }
        for (size_t j = 0; j < files.size(); ++j) {
            if (host != nullptr)
                host->incrementProgress(10);
            // A file that reads well but has no face fails the whole load too, and failLoad
            // empties the meshes already prepared.
            if (!loadModel(sources[j], files[j]) || sources[j]->fn() == 0) {
                failLoad();
                return false;
            }
        }
        prepareLoadedMesh(i, sources, faceLimit, keepLargestPiece);
    }
    return finishLoad();
}

bool modelSet::loadMeshesFromNodes(const std::vector<editMeshNode*>& nodes, unsigned faceLimit, bool keepLargestPiece)
{
    if (host != nullptr)
        host->setProgress(1);
    reset();
    // Only the first n nodes are checked and used: with count 2, a list of three whose third is
    // null still loads. The reset above has already run, so a node that is one of this set's own
    // meshes would arrive here empty.
    const unsigned n = std::min(count, 3u);
    // Every mesh to fill needs its node.
    if (nodes.size() < n || std::any_of(nodes.begin(), nodes.begin() + n, [](editMeshNode* p) { return !p; })) {
        failLoad();
        return false;
    }
    for (unsigned i = 0; i < n; ++i)
        prepareLoadedMesh(i, {nodes[i]}, faceLimit, keepLargestPiece);
    return finishLoad();
}

void modelSet::prepareLoadedMesh(
    unsigned i, const std::vector<editMeshNode*>& sources, unsigned faceLimit, bool keepLargestPiece)
{
    editMeshNode& m = *meshes.at(i);
    auto step = [this] {
        if (host != nullptr)
            host->incrementProgress(2);
    };
    if (host != nullptr)
        host->attachModel(&m);
    step();
    m.buildFrom(sources);
    step();
    if (keepLargestPiece) {
        // One piece stays: the largest, the first of them on a tie.
        std::vector<bool> marks;
        unsigned marked = 0;
        if (m.getFacesOutsideLargestPiece(marks, marked) >= 2)
            m.removeFace(marks, marked);
    } else {
        m.removeIsolatePieces(1000);
    }
    // Tested after the loose pieces are removed, so only the faces that stay count. A mesh with
    // exactly faceLimit faces is left alone, as is a mesh of any size when no host supplies
    // decimate.
    if (m.fn() > faceLimit && host != nullptr && host->cleanup.decimate)
        host->cleanup.decimate(m, faceLimit);
    const meshCleanupOps* ops = host != nullptr ? &host->cleanup : nullptr;
    auto repair = [&] {
        if (ops != nullptr && ops->repairMesh)
            ops->repairMesh(&m, &m);
    };
    m.removeDuplicateFaces();
    m.removeDuplicateVertices();
    step();
    m.removeDegenerateFace();
    step();
    m.removeZeroAreaFace();
    step();
    m.removeNotManifoldFlagFaces();
    m.removeNotManifoldVertices();
    step();
    m.removeNotManifoldFlagFaces();
    step();
    repair();
    m.removeNotManifoldFlagFaces();
    step();
    m.removeDuplicateVertices();
    m.removeUnReferenceVertex();
    m.computeVertexFaceNormalizedNormals(true);
    step();
    fillSmallHoles(m);
    m.removeZeroAreaFace();
    step();
}

// Each round measures the holes again, since a fill and the cleaning after it change the borders.
// With holes of 30, 60 and 200, round 1 fills up to 40; if that closes the 30, round 2 fills up to
// 80; if that closes the 60, only the 200 is left and the loop ends.
void modelSet::fillSmallHoles(editMeshNode& m)
{
    const meshCleanupOps* ops = host != nullptr ? &host->cleanup : nullptr;
    auto cleaningPass = [&] {
        m.removeDuplicateFaces();
        m.removeDuplicateVertices();
        m.removeDegenerateFace();
        m.removeZeroAreaFace();
        m.removeNotManifoldVertices();
        m.removeNotManifoldFlagFaces();
        if (ops != nullptr && ops->repairMesh)
            ops->repairMesh(&m, &m);
        m.removeNotManifoldFlagFaces();
        m.removeUnReferenceVertex();
        m.computeVertexFaceNormalizedNormals(true);
    };
    // Runs before the test for hole operations, so the mesh is cleaned and gets its normals even
    // when no hole can be filled.
    cleaningPass();
    if (ops == nullptr || !ops->getHoleSizes || !ops->fillHoles)
        return;
    constexpr unsigned MAX_FILLS = 8;
    // The cap ends the loop when a hole cannot be closed or the cleaning opens it again.
    for (unsigned pass = 1; pass <= MAX_FILLS; ++pass) {
        std::vector<unsigned> sizes;
        ops->getHoleSizes(&m, sizes);
        if (sizes.empty())
            return;
        const bool small = std::any_of(sizes.begin(), sizes.end(), [](unsigned s) { return s <= 40; });
        const bool medium = std::any_of(sizes.begin(), sizes.end(), [](unsigned s) { return s <= 80; });
        if (small)
            ops->fillHoles(&m, 40, &m, true);
        else if (medium)
            ops->fillHoles(&m, 80, &m, false);
        else
            return;
        cleaningPass();
    }
}

/*
 * Fills, clears, loads and picks in the open case, and swaps in a case that was read in a second
 * worksheet. New and opened cases both run clear first, then fillCaseInfo, which attaches the
 * meshes that clear may just have made. Loading runs on one worker thread: startLoad starts it,
 * runLoad carries it out and asks for the next state, and joinLoad has to come before the thread
 * object is reused or destroyed. Replacing the model sets and finding a mesh for a view share
 * renderMutex, which is recursive because these methods call one another while holding it.
 */
#include "app/cases/workSheet.h"

#include "app/cases/databaseWorkSheet.h"
#include "app/frame/applicationInterface.h"
#include "engine/system/outOfMemory.h"
#include "platform/window/mainThread.h"

#include <limits>
#include <utility>

using VYR::MESH::EDITING::editMeshNode;

// --- workSheet ---------------------------------------------------------------------------------------------------

workSheet::workSheet() : labelRow(0), loadFaceLimit(0xFFFFFFFFu), loadKeepLargestPiece(false)
{
    programFolder = applicationInterface::programFolder();
    // The host keeps a pointer to the handle, not its value, so a window set later is seen through
    // it. A copied host still points at the first worksheet's handle until it is pointed
    // elsewhere.
    host.ownerHandle = &windowHandle;
    connectCaseDatabase(host, database);
}

// Destroying a std::thread that is still joinable ends the program, so the worker is waited for
// first.
workSheet::~workSheet() { joinLoad(); }

void workSheet::joinLoad()
{
    if (loadThread.joinable())
        loadThread.join();
}

void workSheet::setApplication(applicationInterface* application) { host.application = application; }

// The two parts are joined without a separator, so the folder has to end with one.
std::string workSheet::getCaseFilePath(const std::string& name) const { return host.savedCasesFolder() + name; }

void workSheet::setRenderer(VYR::RENDERING::renderer* renderer)
{
    for (auto& set : modelSets)
        set->setRenderer(renderer);
}

void workSheet::clear()
{
    std::lock_guard<std::recursive_mutex> guard(renderMutex);
    for (std::string& s : caseInfo)
        s.clear();
    caseNumber = 0;
    currentModelSet = 0;
}

void workSheet::addModelSet()
{
    std::lock_guard<std::recursive_mutex> guard(renderMutex);
    modelSets.push_back(std::make_unique<modelSet>(meshesPerSet, programFolder, &host));
    modelSets.back()->setRenderer(nullptr);
}

void workSheet::attachAllModels()
{
    for (auto& set : modelSets)
        for (auto& m : set->meshes)
            host.attachModel(m.get());
}

void workSheet::fillCaseInfo(const std::vector<std::string>& info, bool withFileName)
{
    // Argument order: entries 2..14, 16, 0, 1; the open form has the case
    // file name as its 14th argument, stored by the caller.
    static constexpr int newOrder[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 0, 1};
    // The -1 skips the file name: in the open form info[13] is dropped and info[14] goes to entry
    // 16, while in the new form info[13] goes there.
    static constexpr int openOrder[17] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1, 16, 0, 1};
    const int* order = withFileName ? openOrder : newOrder;
    const size_t n = withFileName ? 17 : 16;
    // A shorter list is accepted; the entries it does not reach stay empty from the clear before.
    for (size_t k = 0; k < n && k < info.size(); ++k)
        if (order[k] >= 0)
            caseInfo[static_cast<size_t>(order[k])] = info[k];
    caseInfo[CASE_CODE].clear();
    caseNumber = 0;
    attachAllModels();
}

bool workSheet::newCase(const std::vector<std::string>& info)
{
    // The call is virtual: for an orthoWorkSheet it also replaces the model sets, so it has to
    // come before fillCaseInfo attaches their meshes.
    clear();
    fillCaseInfo(info, false);
    return true;
}

bool workSheet::openCase(const std::vector<std::string>& info)
{
    clear();
    fillCaseInfo(info, true);
    return true;
}

bool workSheet::readCaseFromFile(const std::string&, int&, int&, std::vector<std::string>&, std::vector<std::string>&)
{
    return false;
}

bool workSheet::readCaseListsFromFile(const std::string&, int&, std::vector<std::string>&, std::vector<std::string>&)
{
    return false;
}

bool workSheet::readCaseIdFromFile(const std::string&, int&) { return false; }

void workSheet::onCaseRow(const std::string& fileName, int& highest)
{
    int id = 0;
    // A file that cannot be read leaves highest alone. With highest at 7, an id of 5 changes
    // nothing and an id of 9 makes it 9.
    if (readCaseIdFromFile(getCaseFilePath(fileName), id) && id > highest)
        highest = id;
}

editMeshNode* workSheet::viewModel(unsigned i)
{
    std::lock_guard<std::recursive_mutex> guard(renderMutex);
    // Both indexes are checked here because getCurrentModelSet throws on a bad set index; a view
    // gets null instead.
    if (currentModelSet >= modelSets.size() || i >= modelSets[currentModelSet]->meshCount())
        return nullptr;
    return &getCurrentMesh(i);
}

editMeshNode& workSheet::getCurrentMesh(unsigned i)
{
    modelSet& set = getCurrentModelSet();
    // The set is loaded on first use, in the caller's thread. A folder "a/b" is passed as "a/b/",
    // while an empty one stays empty, since adding the slash would make it the root folder.
    if (!set.hasFlag(modelSet::LOADED))
        set.loadFromFiles(
            false, set.baseFolder.empty() || set.baseFolder.back() == '/' ? set.baseFolder : set.baseFolder + '/');
    return set.mesh(i);
}

// --- picking ----------------------------------------------------------------------------------------------------

bool workSheet::pick(point& hit, unsigned corners[3], point& weights, unsigned& meshIndex, int selector, int x, int y)
{
    modelSet& set = getCurrentModelSet();
    const std::string folder
        = set.baseFolder.empty() || set.baseFolder.back() == '/' ? set.baseFolder : set.baseFolder + '/';
    std::vector<editMeshNode*> list;
    if (selector == -1) {
        for (unsigned i = 0; i < set.meshCount(); ++i) {
            if (!set.hasFlag(modelSet::LOADED))
                set.loadFromFiles(false, folder);
            list.push_back(&set.mesh(i));
        }
    } else {
        if (!set.hasFlag(modelSet::LOADED))
            set.loadFromFiles(false, folder);
        // A selector outside the set leaves the list empty, so the pick ends as a miss.
        if (selector >= 0 && static_cast<unsigned>(selector) < set.meshCount())
            list.push_back(&set.mesh(static_cast<unsigned>(selector)));
    }
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (size_t k = 0; k < list.size(); ++k) {
        editMeshNode& m = *list[k];
        if (!m.getVisible())
            continue;
        point p;
        unsigned face = 0;
        if (!m.getRayIntersect(x, y, p, face))
            continue;
        point origin, direction;
        m.pickRay(x, y, origin, direction);
        const float distance = (p - origin).length();
        // Strictly nearer hits win: after one at 12.5, one at 9 replaces it, and on a tie the
        // earlier mesh stays. Without any hit, the caller's hit, corners and weights are left
        // untouched.
        if (distance < best) {
            best = distance;
            hit = p;
            for (unsigned c = 0; c < 3; ++c)
                corners[c] = m.fV(face, c);
            float u = 0, v = 0, w = 0;
            point::getBarycentrics(m.vPos(corners[0]), m.vPos(corners[1]), m.vPos(corners[2]), p, u, v, w);
            weights = point(u, v, w);
            // The position in the list equals the mesh index only when all meshes were listed.
            meshIndex = static_cast<unsigned>(k);
            found = true;
        }
    }
    // With one mesh listed the position above is 0 whatever its index, so the selector is reported
    // instead, on a miss too.
    if (selector != -1)
        meshIndex = static_cast<unsigned>(selector);
    return found;
}

bool workSheet::pickPoint(point& hit, int selector, int x, int y)
{
    unsigned corners[3];
    point weights;
    unsigned index = 0;
    return pick(hit, corners, weights, index, selector, x, y);
}

// --- the model-load worker -------------------------------------------------------------------------------------

void workSheet::startLoadFromFiles(const std::array<std::vector<std::string>, 3>& lists, unsigned nextState)
{
    startLoad(loadJob{lists, {}, nextState});
}

void workSheet::startLoadFromMeshes(const std::vector<editMeshNode*>& nodes, unsigned nextState)
{
    startLoad(loadJob{{}, nodes, nextState});
}

void workSheet::startLoad(loadJob job)
{
    // Assigning to a thread that is still joinable ends the program, so an earlier load is waited
    // for, and the caller blocks until it is over.
    joinLoad();
    // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
    // had already finished, and isLoading would stay true.
    loading = true;
    host.setBusy(true);
    // A worker the system cannot start ends the load as one that runs short.
    const bool started = VYR::SYSTEM::runOrGiveUpOutOfMemory("the model load",
        [&] { loadThread = std::thread([this, job = std::move(job)]() mutable { runLoad(std::move(job)); }); });
    // Without a thread runLoad never runs, so its ending is done here.
    if (!started) {
        modelSets.front()->giveUpLoad();
        loading = false;
    }
}

void workSheet::runLoad(loadJob job)
{
    // Nothing may leave this thread's body: a load that runs short of
    // memory ends as one that cannot read its files, reported as memory.
    const unsigned next = job.nextState;
    // Stays false when the load is cut short, because the assignment below is then not reached.
    bool ok = false;
    // An empty node list selects the file lists, so a load started from no meshes goes through
    // loadFromFiles with empty lists.
    const bool whole = VYR::SYSTEM::runOrGiveUpOutOfMemory(
        "the model load", [&] { ok = job.nodes.empty() ? loadFromFiles(job.files) : loadFromMeshes(job.nodes); });
    // Giving up is guarded as well, since it may run short of memory itself and nothing may leave
    // the thread.
    if (!whole)
        VYR::SYSTEM::runOrGiveUpOutOfMemory("the model load", [&] { modelSets.front()->giveUpLoad(); });
    if (ok)
        VYR::SYSTEM::runOrGiveUpOutOfMemory("the change to the loaded models", [&] { host.setState(next); });
    // Cleared last, so isLoading turns false only after the state change was asked for.
    loading = false;
}

bool workSheet::loadFromFiles(const std::array<std::vector<std::string>, 3>& lists)
{
    // Loads go to the first set, whatever currentModelSet is. The two limits are read when the
    // worker gets here, not when the load was started.
    return modelSets.front()->loadMeshesFromFiles(lists, loadFaceLimit.cV(), loadKeepLargestPiece.cV());
}

bool workSheet::loadFromMeshes(const std::vector<editMeshNode*>& nodes)
{
    return modelSets.front()->loadMeshesFromNodes(nodes, loadFaceLimit.cV(), loadKeepLargestPiece.cV());
}

// --- orthoWorkSheet --------------------------------------------------------------------------------------------

orthoWorkSheet::orthoWorkSheet() : openedMouth(false), showModelMode(2)
{
    loadFaceLimit = 500000u;
    loadKeepLargestPiece = true;
    modelSets.reserve(64);
    orthoWorkSheet::addModelSet();
    version = CURRENT_VERSION;
    orthoWorkSheet::clear();
}

// Joined here and not only in the base destructor: by then this class's members are gone and
// virtual calls from the worker would reach the base versions.
orthoWorkSheet::~orthoWorkSheet() { joinLoad(); }

void orthoWorkSheet::clear()
{
    workSheet::clear();
    {
        // Held from emptying the list until the new set is in it, so a view cannot find the list
        // empty. addModelSet takes the same lock again, which the recursive mutex allows.
        std::lock_guard<std::recursive_mutex> guard(renderMutex);
        modelSets.clear();
        modelSets.shrink_to_fit();
        modelSets.reserve(128);
        addModelSet();
    }
    openedMouth = false;
    showModelMode = 2ul;
}

void orthoWorkSheet::addModelSet()
{
    std::lock_guard<std::recursive_mutex> guard(renderMutex);
    modelSets.push_back(std::make_unique<orthoModelSet>(programFolder, &host));
    // No application is linked while the constructor runs; meshes made then are attached later, by
    // fillCaseInfo.
    if (host.application != nullptr)
        for (auto& m : modelSets.back()->meshes)
            host.attachModel(m.get());
}

std::unique_ptr<orthoWorkSheet> orthoWorkSheet::makeReadingSheet() const
{
    auto read = std::make_unique<orthoWorkSheet>();
    read->programFolder = programFolder;
    read->meshesPerSet = meshesPerSet;
    read->caseMeshLimit = caseMeshLimit;
    read->version = version;
    read->host = host;
    read->windowHandle = windowHandle;
    // The copied host still points at this worksheet's handle, so it is turned to the new sheet's
    // own.
    read->host.ownerHandle = &read->windowHandle;
    // Its first set made again, now with the host's renderer and links.
    read->clear();
    return read;
}

void orthoWorkSheet::takeCase(orthoWorkSheet& read)
{
    {
        std::lock_guard<std::recursive_mutex> guard(renderMutex);
        // Only the pointers change hands: meshes keep their addresses, and the former sets live on
        // until read is destroyed.
        modelSets.swap(read.modelSets);
        caseInfo.swap(read.caseInfo);
        std::swap(caseNumber, read.caseNumber);
        std::swap(currentModelSet, read.currentModelSet);
        // Each set reaches the program through its own worksheet's host.
        for (auto& set : modelSets)
            set->host = &host;
        // Both directions are needed, as a set left with the other worksheet's host would use it
        // after that worksheet is gone.
        for (auto& set : read.modelSets)
            set->host = &read.host;
    }
    // Set after the lock is released, so windows notified by these fields are not called while it
    // is held here. Unlike the swapped members, read keeps its own values.
    openedMouth = read.openedMouth.cV();
    showModelMode = read.showModelMode.cV();
}

/*
 * Passes the case model's requests on to the application object, the main window and the
 * processing library, with fallbacks for when no application is set. Progress calls go through
 * progress(), and message boxes draw on text(), title() and ownerWindow(). State changes, window
 * enabling, flat shading and the replacement of the open case are handed to the main thread.
 * savedCasesFolder() builds on dataFolder(), and the free functions at the end join and check file
 * names.
 */
#include "app/cases/caseHost.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshRepair.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/find.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

// Each operation is a std::function of its own, so a host can replace one and keep the rest.
meshCleanupOps meshCleanupOps::defaults()
{
    meshCleanupOps ops;
    ops.repairMesh = [](VYR::MESH::meshInterface* in, VYR::MESH::meshInterface* out) {
        return VYR::MESH::POSTPROCESSING::repairMesh(in, out);
    };
    ops.getHoleSizes = [](VYR::MESH::meshInterface* mesh, std::vector<unsigned>& sizes) {
        VYR::MESH::POSTPROCESSING::getHoleSizes(mesh, sizes);
    };
    ops.fillHoles = [](VYR::MESH::meshInterface* in, unsigned limit, VYR::MESH::meshInterface* out, bool only) {
        VYR::MESH::POSTPROCESSING::fillHoles(in, limit, out, only);
    };
    ops.decimate
        = [](VYR::MESH::EDITING::editMeshNode& mesh, unsigned target) { return mesh.decimate(target, nullptr); };
    return ops;
}

caseHost::caseHost() : cleanup(meshCleanupOps::defaults())
{
    fileCreationTime = [](const std::string& path, int64_t& ns) {
        plat::fs::FindData data;
        if (!plat::fs::findData(path, data))
            return false;
        // A creation time of 0 counts as not recorded, and the last write time stands in for it.
        ns = data.creationTime != 0 ? data.creationTime : data.lastWriteTime;
        return true;
    };
}

VYR::SYSTEM::callBack* caseHost::progress() const
{
    // Points at a member of the state manager, so the result must not be kept beyond that object's
    // life.
    return application != nullptr && application->stateManager != nullptr ? &application->stateManager->progress
                                                                          : nullptr;
}

void caseHost::setProgress(float value) const
{
    if (VYR::SYSTEM::callBack* p = progress())
        p->setValue(value);
}

void caseHost::incrementProgress(float value) const
{
    if (VYR::SYSTEM::callBack* p = progress())
        p->incrementOf(value);
}

void caseHost::setBusy(bool busy) const
{
    if (application != nullptr && application->stateManager != nullptr)
        application->stateManager->setBusy(busy);
}

void caseHost::setState(unsigned long state) const
{
    if (application != nullptr && application->stateManager != nullptr) {
        applicationStateManagerInterface* manager = application->stateManager;
        // The manager is captured by value, so the task does not read application again, but the
        // manager must still exist when it runs.
        plat::runOnMainThread([manager, state] { manager->setState(state, 0); });
    }
}

void caseHost::showText(size_t textIndex, boxKind kind) const { showText(textIndex, std::string(), kind); }

void caseHost::showText(size_t textIndex, const std::string& more, boxKind kind) const
{
    std::string shown = text(textIndex);
    if (!more.empty())
        shown.append("\n").append(more);
    plat::dialog::messageBox(ownerWindow(), shown, title(),
        kind == boxKind::warning ? plat::win::MB_ICONWARNING : plat::win::MB_ICONINFORMATION);
}

std::string caseHost::text(size_t textIndex) const
{
    return application != nullptr ? application->getText(textIndex) : std::string();
}

void caseHost::enableWindow(bool on) const
{
    // The hook wins even when there is an owner window.
    if (enableMainWindow) {
        plat::runOnMainThread([this, on] { enableMainWindow(on); });
        return;
    }
    if (const plat::win::HWND owner = ownerWindow(); owner != 0)
        plat::runOnMainThread([owner, on] { plat::window::enableWindow(owner, on); });
}

void caseHost::applyFlatShading() const
{
    if (flatShading)
        plat::runOnMainThread([this] { flatShading(); });
}

void caseHost::replaceCase(const std::function<void()>& replace) const
{
    // replace is captured by reference, which holds only because this call waits for the task. The
    // reset must come first: run afterwards, it would clear the case just put in place.
    plat::runOnMainThread([this, &replace] {
        if (resetForNewCase)
            resetForNewCase();
        replace();
    });
}

void caseHost::styleModel(VYR::MESH::meshInterface* mesh) const
{
    if (application != nullptr && application->settings != nullptr)
        application->applyModelMaterial(mesh);
}

void caseHost::attachModel(VYR::MESH::meshInterface* mesh) const
{
    // Set even without an application; only the links below need the settings.
    mesh->setRender(renderer);
    if (application != nullptr && application->settings != nullptr) {
        mesh->surfaceDisplayMode.connect(&application->settings->displayShading, true);
        mesh->renderFlags.connect(&application->settings->displayRenderFlags, true);
    }
}

std::string caseHost::title() const
{
    return application != nullptr && !application->title.empty() ? application->title
                                                                 : std::string("Brivant 3D Plenvue Viewer");
}

std::string caseHost::dataFolder() const
{
    if (application == nullptr || application->settings == nullptr || application->settings->dataFolder.empty())
        return {};
    std::string folder = application->settings->dataFolder;
    // back() is valid here because an empty folder was turned away above.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string caseHost::savedCasesFolder() const
{
    const std::string data = dataFolder();
    // A non-empty data folder also proves that application and settings are set, so settings is
    // used below without another test.
    if (data.empty())
        return {};
    std::string sub = application->settings->caseSubFolder;
    while (!sub.empty() && sub.back() == '/')
        sub.pop_back();
    // A data folder "/data/" with the sub-folder "cases//" gives "/data/cases/"; a sub-folder of
    // slashes alone gives "/data/".
    return sub.empty() ? data : data + sub + '/';
}

bool caseHost::fileCreationDate(const std::string& path, plat::time::SYSTEMTIME& out) const
{
    int64_t ns = 0;
    // An unset hook counts as a failed read, and out keeps its value in both cases.
    if (!fileCreationTime || !fileCreationTime(path, ns))
        return false;
    out = plat::time::toLocalTime(ns);
    return true;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the 0x20
    // test, refusing names with accented letters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

#include "app/main/caseOpen.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "app/cases/orthoCaseFile.h"
#include "app/cases/orthoipadCaseFile.h"
#include "app/cases/workSheet.h"
#include "engine/system/console.h"
#include "engine/system/delegate.h"
#include "engine/system/thread.h"
#include "platform/dialog/dialog.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <new>

namespace {

// The worker's holder: binds the body to the case.
struct openJob {
    orthoWorkSheet* sheet;
    void run() { openCaseWithDialog(*sheet, 0); }
};

void enableOwner(orthoWorkSheet& sheet, bool enable) { sheet.host.enableWindow(enable); }

// The worker of the last Open; replaced (after it has ended) by the next.
std::unique_ptr<VYR::SYSTEM::thread> openThread;

} // namespace

caseFileKind getCaseFileKind(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (extension == ".ORTHO")
        return CASE_FILE_ORTHO;
    if (extension == ".ORTHOIPAD")
        return CASE_FILE_ORTHOIPAD;
    return CASE_FILE_NONE;
}

bool openCaseFile(orthoWorkSheet& sheet, const std::string& path, unsigned long nextState)
{
    const caseFileKind kind = getCaseFileKind(path);
    if (kind == CASE_FILE_NONE) {
        // A file that is not a case (a model, a typed name) is told as one
        // that could not be read; the open case stays.
        VYR::SYSTEM::consoleLine("openCaseFile: not a case file: " + path);
        caseNotOpened(sheet);
        return false;
    }
    try {
        if (kind == CASE_FILE_ORTHO)
            openOrthoCaseFile(sheet, path, static_cast<unsigned>(nextState));
        else
            openOrthoipadCaseFile(path, sheet, static_cast<unsigned>(nextState));
    } catch (const std::bad_alloc&) {
        // An allocation a reader could not make ends here, on the worker:
        // the case is not opened, the box says that memory ran short, and
        // the program goes on.
        VYR::SYSTEM::consoleLine("openCaseFile: the case could not be read: std::bad_alloc: " + path);
        caseNotOpenedForMemory(sheet);
    } catch (...) {
        // Whatever else a reader let through: the case is not opened, as
        // for any unreadable file.
        VYR::SYSTEM::consoleLine("openCaseFile: the case could not be read: " + path);
        caseNotOpened(sheet);
    }
    return true;
}

void openCaseWithDialog(orthoWorkSheet& sheet, unsigned long nextState)
{
    plat::dialog::FileRequest request;
    request.owner = sheet.windowHandle;
    request.title = "Brivant 3D Plenvue Viewer Case";
    request.filters = {{"All Plenvue Files (*.ortho;*.orthoipad)", "*.ortho;*.orthoipad"},
        {"Brivant 3D Plenvue File Format (*.ortho)", "*.ortho"},
        {"Brivant 3D Plenvue IPad File Format (*.orthoipad)", "*.orthoipad"}};
    request.initialName = (sheet.getCaseId() + ".ortho").substr(0, 259);
    request.defaultExtension = "ortho;orthoipad";
    request.mustExist = true;
    std::string path;
    if (plat::dialog::openFile(request, path))
        openCaseFile(sheet, path, nextState);
    enableOwner(sheet, true);
    sheet.host.setProgress(100);
}

void startCaseOpenWorker(orthoWorkSheet& sheet)
{
    // The previous worker has ended: the main window stays disabled while
    // one runs, so no second Open starts before.
    openThread.reset();
    // The body's object lives until the next worker replaces it; the thread
    // it served has been joined above.
    static std::unique_ptr<openJob> job;
    job = std::make_unique<openJob>(openJob{&sheet});
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> body(VYR::SYSTEM::delegate::fromMethod<&openJob::run>(job.get()));
    openThread = std::make_unique<VYR::SYSTEM::thread>(body, true);
    enableOwner(sheet, false);
    openThread->resume();
}

void openCaseWithDialogToWork(orthoWorkSheet& sheet) { openCaseWithDialog(sheet, 0); }

void openOrthoCaseFromPath(orthoWorkSheet& sheet, std::unique_ptr<std::string> path)
{
    const std::string copy = path ? *path : std::string();
    path.reset();
    openOrthoCaseFile(sheet, copy, 0);
}

void openCaseApart(applicationInterface* application, plat::win::HWND owner, unsigned long nextState,
    const applicationInterface::modelPairHandler& shown)
{
    orthoWorkSheet sheet;
    if (const orthoWorkSheet* open = application != nullptr ? application->getWorkSheet() : nullptr) {
        sheet.programFolder = open->programFolder;
        sheet.caseMeshLimit = open->caseMeshLimit;
        // Its first set made again in that folder.
        sheet.clear();
    }
    sheet.windowHandle = owner;
    sheet.setApplication(application);
    openCaseWithDialog(sheet, nextState);
    if (sheet.getCurrentModelSet().meshCount() < 2)
        return;
    workSheet::editMeshNode& upper = sheet.getCurrentMesh(0);
    shown(upper, sheet.getCurrentMesh(1));
}

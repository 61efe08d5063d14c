// What the open case needs of the program around it: the application object
// (settings, state manager, texts, title, model looks), the main window
// (handle, renderer, enabling, flat shading), the patient database's case
// rows and the load-time clean-up operations. The worksheet owns one; its
// model sets and the case readers reach the program only through it, so a
// test host can stand in for every part. Calls that touch windows or the
// state go to the main thread.
#pragma once

#include "platform/time/clock.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class applicationInterface;

namespace VYR::SYSTEM {
class callBack;
}
namespace VYR::RENDERING {
class renderer;
}
namespace VYR::MESH {
class meshInterface;
}
namespace VYR::MESH::EDITING {
class editMeshNode;
}

// The case rows of the patient database (PATIENTS_ORTHO_CASES): the
// worksheet fills these with its own store (connectCaseDatabase); a host
// may put others in place. Without them a save registers nothing and fails,
// and new cases are numbered from 1.
struct caseDatabase {
    // Adds a row for the case file name (relative to the saved-cases folder)
    // and the patient; false when the row could not be stored.
    std::function<bool(const std::string& fileName, const std::string& patientId)> addCase;
    // Calls row once per stored case with its file name; false on failure.
    std::function<bool(const std::function<void(const std::string& fileName)>& row)> selectAllCases;
};

// The mesh operations the model-load worker runs besides the edit-mesh
// node's own; the defaults are the processing library's.
struct meshCleanupOps {
    std::function<int(VYR::MESH::meshInterface* in, VYR::MESH::meshInterface* out)> repairMesh;
    std::function<void(VYR::MESH::meshInterface* mesh, std::vector<unsigned>& sizes)> getHoleSizes;
    std::function<void(VYR::MESH::meshInterface* in, unsigned maxBoundaryVertices, VYR::MESH::meshInterface* out,
        bool triangulateOnly)>
        fillHoles;
    std::function<bool(VYR::MESH::EDITING::editMeshNode& mesh, unsigned targetFaces)> decimate;
    static meshCleanupOps defaults();
};

class caseHost {
public:
    caseHost();

    // --- set by the program --------------------------------------------------
    applicationInterface* application = nullptr;
    // The window that owns the readers' message boxes and that they disable
    // while they read: the worksheet's windowHandle, at which the worksheet
    // points this (null: none).
    const plat::win::HWND* ownerHandle = nullptr;
    // The main window's renderer; every model gets it.
    VYR::RENDERING::renderer* renderer = nullptr;
    // Enables or disables the main window in place of the owner window
    // itself (a host that stands in for the window puts its own here).
    std::function<void(bool)> enableMainWindow;
    // The main window's flat-shading command.
    std::function<void()> flatShading;
    // Run on the main thread just before a case that was read takes the
    // open case's place: the program returns its windows to their start
    // there (views and tools reset, the open case cleared, the start state).
    // Never run for a file that could not be read.
    std::function<void()> resetForNewCase;
    caseDatabase database;
    meshCleanupOps cleanup;
    // A file's creation time (nanoseconds since 1970 UTC); the default reads
    // the birth time, else the modification time.
    std::function<bool(const std::string& path, int64_t& realtimeNs)> fileCreationTime;

    // --- used by the case model ---------------------------------------------------
    // The state manager's progress reporter; null without an application.
    VYR::SYSTEM::callBack* progress() const;
    void setProgress(float value) const;
    void incrementProgress(float value) const;
    void setBusy(bool busy) const;
    void setState(unsigned long state) const;
    // What a box reports: how it went (the information icon), or a failure
    // or something left out (the warning icon).
    enum class boxKind { information, warning };
    // A message box with translation text `textIndex` and the title as
    // caption.
    void showText(size_t textIndex, boxKind kind = boxKind::information) const;
    // The same with more lines after the text (Windows-1252).
    void showText(size_t textIndex, const std::string& more, boxKind kind = boxKind::information) const;
    // Translation text `textIndex`; empty without an application.
    std::string text(size_t textIndex) const;
    // The owner window (see ownerHandle); 0 when there is none.
    plat::win::HWND ownerWindow() const { return ownerHandle != nullptr ? *ownerHandle : 0; }
    // enableMainWindow when there is one, else the owner window itself.
    void enableWindow(bool on) const;
    void applyFlatShading() const;
    // On the main thread, waiting for it: resetForNewCase, then replace
    // (which puts the case that was read in place of the open one).
    void replaceCase(const std::function<void()>& replace) const;
    // The configured look (material, colours) for a loaded model.
    void styleModel(VYR::MESH::meshInterface* mesh) const;
    // The renderer and the settings' shading and render-flag links.
    void attachModel(VYR::MESH::meshInterface* mesh) const;
    // The title for case files ("<title> - Case"); the built-in one without an application.
    std::string title() const;
    // The saved-cases folder: data folder / case sub-folder /, or empty
    // without settings.
    std::string savedCasesFolder() const;
    // The settings' data folder, ending with '/', or empty.
    std::string dataFolder() const;
    // The local time of a file's creation; false when the file cannot be read.
    bool fileCreationDate(const std::string& path, plat::time::SYSTEMTIME& out) const;
};

// "folder/name" with one separator; name alone for an empty folder.
std::string joinPath(const std::string& folder, const std::string& name);
// A name that may be joined to a folder: not empty, no '/', '\\', ':' (drive),
// control character, and not "." or "..".
bool isPlainFileName(const std::string& name);

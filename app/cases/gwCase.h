// The case list of the patient database window: a tree of the saved cases
// in two groups, the chosen patient's cases and the cases no patient owns,
// a caption and delete item for the chosen case and two previews of its
// upper and lower model. Case items are dragged between the groups to
// change a case's owner; double clicking one passes it on (the window's
// Next).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/cases/dB.h"
#include "app/cases/databaseLinks.h"

namespace VYR::GUI {
class item;
class label;
class panel;
class picturebox;
class toolbox;
class treeview;
} // namespace VYR::GUI
namespace VYR::SYSTEM::INPUT {
class inputEvent;
}
class applicationInterface;
class gwDB;

// The folder a deleted case's files may be removed from: the folder of
// casePath when it lies directly in casesFolder (links resolved) and the
// case file has a plain name; empty otherwise, and then nothing on disk is
// touched.
std::string caseFolderToDiscard(const std::string& casesFolder, const std::string& casePath);

// The name a discarded case folder is moved to before it is removed: the
// folder's path followed by "_trash_" and the local day of month, hour,
// minute, second and millisecond, each in lower-case hexadecimal without
// leading zeros.
std::string discardedCaseFolderName(const std::string& folder);

class gwCase {
public:
    using inputEvent = VYR::SYSTEM::INPUT::inputEvent;
    using item = VYR::GUI::item;

    gwCase();
    virtual ~gwCase();
    gwCase(const gwCase&) = delete;
    gwCase& operator=(const gwCase&) = delete;

    // Loads "formCase.aui" into the window, makes the two previews and the
    // two group items and an item for every stored case. False when the
    // descriptor is missing or lacks a widget.
    bool buildForm(gwDB* window);

    // Clears the list and fills the groups for pid (only the unassigned
    // group for an empty pid), each sorted by caption.
    void showCases(const std::string& pid);
    void listPatientCases(const std::string& pid);
    void listUnassignedCases();
    // Items of every stored case, made hidden.
    void refreshAllCases();

    // A case item: its caption is the case code and the file's date, or
    // "Case Unknown" in red when the case does not read.
    item* makeCaseItem(const std::string& pid, const std::string& caseFile);

    // Empties the tree (the items stay made), hides both groups, resets the
    // previews and captions.
    void clear();
    // The file name of the first selected case, empty when none.
    std::string getSelectedCase() const;
    // Whether the first selected case sits under the patient's group.
    bool isCaseOfPatient() const;
    void applyLanguage();

    // --- handlers ---------------------------------------------------------------
    void onCaseRow();
    void onPatientCaseRow();
    void onUnassignedCaseRow();
    void onCaseItemClick(const inputEvent* event);
    void onCaseItemDoubleClick(const inputEvent* event);
    void onCaseItemDrag(const inputEvent* event);
    void onCaseItemDrop(const inputEvent* event);
    void onDeleteCase(const inputEvent* event);
    void clearPreview(const inputEvent* event);
    void onSortAscending(const inputEvent* event);
    void onSortDescending(const inputEvent* event);

    // --- members ------------------------------------------------------------------
    applicationInterface* application = nullptr;
    databaseWorkSheetLink* workSheet = nullptr;
    // Makes the two previews; set by the window before the build.
    databasePreviewMaker previewMaker;
    std::array<std::unique_ptr<databaseCasePreview>, 2> previews;
    // Patient id followed directly by the case file name -> its item.
    std::map<std::string, item*> caseItems;
    dB records;
    gwDB* window = nullptr;
    item* patientGroup = nullptr;
    item* unassignedGroup = nullptr;
    VYR::GUI::toolbox* caseToolbox = nullptr;
    VYR::GUI::picturebox* casePicture = nullptr;
    VYR::GUI::label* caseCaption = nullptr;
    item* caseDelete = nullptr;
    VYR::GUI::treeview* caseTree = nullptr;
    VYR::GUI::panel* treePanel = nullptr;
    item* sortAscending = nullptr;
    item* sortDescending = nullptr;

private:
    // Finds or makes the item of the current case row, shows it and puts it
    // under group.
    void placeCaseRow(item* group);
    item* groupOf(const item* caseItem) const;
    // Removes what a deleted case leaves on disk, when that is safe.
    void discardCaseFiles(const std::string& path);
    void layoutPreviews();
};

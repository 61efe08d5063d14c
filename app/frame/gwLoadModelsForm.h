// The load-models step (state 1098): three model slots, each filled from
// the scans "data.xml" in the data folder lists (a tree per slot) or from
// an STL file chosen on disk, each shown in its own preview, and a bar with
// Prev (to the database step), Next and Cancel (to the start page).
//
// No command of the program opens it: its creator sets the window flags
// (stateFlags) and the completion handler, adds it to a GUI and sets state
// 1098. Flags: 1 the first slot is required, 2 the first two are, 4 the
// middle column takes the width the outer ones leave, 8/16/32 list "ARC",
// "STUMP" and "ANTAGONISTS" scans. With addOpenItems the first two slots
// also get an item that opens a case file and shows its upper and lower
// model in them.
//
// "data.xml": a top-level "root" element; "GROUP" elements (attribute
// "Caption") become group items holding their own children; "ARC",
// "STUMP" and "ANTAGONISTS" elements ("Caption", "FileName") become
// model items whose files are their own "FileName" followed by the
// "FileName" of every element below them, depth first in document order;
// other elements are skipped with their children. File names are relative
// to the data folder: an absolute name or one with a ".." part is skipped
// like a missing file (an element below a scan without one, too).
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/gWinInterface.h"
#include "engine/system/engine.h"

namespace VYR::GUI {
class item;
class panel;
class treeview;
} // namespace VYR::GUI
namespace VYR::IO::XML {
class xmlElement;
}
namespace VYR::MESH::EDITING {
class editMeshNode;
}

class gwLoadModelPreview;

class gwLoadModelsForm : public gWinInterface {
public:
    static constexpr int SLOTS = 3;
    enum FLAG : int {
        FIRST_REQUIRED = 1,
        FIRST_TWO_REQUIRED = 2,
        MIDDLE_TAKES_REST = 4,
        LIST_ARC = 8,
        LIST_STUMP = 16,
        LIST_ANTAGONISTS = 32,
    };
    enum KIND : int { ARC = 0, STUMP = 1, ANTAGONISTS = 2 };

    // What the form hands on when Next accepts the slots.
    class completion {
    public:
        virtual ~completion() = default;
        // The files of each slot, in slot order.
        virtual void filesChosen(const std::array<std::vector<std::string>, SLOTS>& files) = 0;
        // The first model of each preview, or null.
        virtual void modelsChosen(const std::array<VYR::MESH::EDITING::editMeshNode*, SLOTS>& models) = 0;
    };

    explicit gwLoadModelsForm(VYR::SYSTEM::winBase* owner);
    ~gwLoadModelsForm() override;

    bool init() override { return initScene(); }
    // Client area only, then loadGui.
    bool initScene() override;
    bool loadGui() override;
    void applyLanguage() override;
    void resize() override;
    void activate() override;
    void reset() override { clearAllSlots(); }

    // One item of "data.xml" under parent (see above); null when its file
    // is missing or refused.
    VYR::GUI::item* addScanFileItem(
        VYR::GUI::treeview* tree, VYR::GUI::item* parent, const VYR::IO::XML::xmlElement& element, int kind);
    // Fills one tree from the data folder's "data.xml"; false when the file
    // cannot be read or has no top-level "root".
    bool readDataXml(VYR::GUI::treeview* tree, VYR::GUI::item* root);
    // The tooltip of a scan: dd/mm/yyyy, two blanks, h:m, two blanks, the
    // file's name without folder and extension; the time is local.
    static std::string dateText(const std::string& path, int64_t fileTimeNs);
    // data folder + "//" + name; empty for an absolute name or a ".." part.
    std::string dataPath(const std::string& name) const;

    void onTreeItemClick(const inputEvent* event);
    void onTreeGroupToggle(const inputEvent* event);
    void onBrowseStl(const inputEvent* event);
    void onRemove(const inputEvent* event);
    void clearAllSlots();
    void onPrev(const inputEvent* event);
    void onNext(const inputEvent* event);
    void onCancel(const inputEvent* event);
    // The middle column takes what the outer ones leave (flag 4), and the
    // slot panels fill the height under the previews.
    void layoutColumns();

    // The slot of a tree, open or remove item: 0, 1, else 2.
    int slotOf(const VYR::GUI::widget* w) const;

    // --- opening a case into the first two slots ---------------------------------
    // Builds the form when it is not built yet (false when that fails), then
    // puts an open-case item (icon "RES_ORTHO_OPEN", no caption) at the top
    // centre of slot panels 0 and 1, each enabled while BUSY is false and
    // running onOpenCase when clicked. True.
    bool addOpenItems();
    // Opens a case file the user picks into a case of its own, apart from
    // the open one (applicationInterface::openCaseApart, next state 1098,
    // over the form's owner window). When both of its models hold faces,
    // preview 0 shows a copy of the upper one and preview 1 of the lower
    // one, and trees 0 and 1 lose their selection; otherwise nothing changes.
    void onOpenCase(const inputEvent* event);

    completion* handler = nullptr;
    std::array<gwLoadModelPreview*, SLOTS> previews{};
    VYR::GUI::panel* panelNext = nullptr;
    VYR::GUI::item* nextItem = nullptr;
    VYR::GUI::item* cancelItem = nullptr;
    VYR::GUI::panel* panelForm = nullptr;
    VYR::GUI::panel* panelPreview = nullptr;
    VYR::GUI::item* prevItem = nullptr;
    std::array<VYR::GUI::item*, SLOTS> openItems{};
    std::array<VYR::GUI::treeview*, SLOTS> trees{};
    std::array<VYR::GUI::panel*, SLOTS> slotPanels{};
    std::array<VYR::GUI::item*, SLOTS> clearItems{};
    std::array<VYR::GUI::item*, SLOTS> roots{};
    // The open-case items of slots 0 and 1; null until addOpenItems.
    std::array<VYR::GUI::item*, 2> openCaseItems{};

private:
    void addElements(VYR::GUI::treeview* tree, VYR::GUI::item* parent, const VYR::IO::XML::xmlElement& element);
    void bindState();
    void computeVisible(VYR::SYSTEM::engine<bool>* target);
    void computeEnabled(VYR::SYSTEM::engine<bool>* target);
    void message(int text);
    std::unique_ptr<VYR::SYSTEM::engine<bool>> visibleEngine;
    std::unique_ptr<VYR::SYSTEM::engine<bool>> enabledEngine;
    std::vector<VYR::GUI::widget*> enabledWidgets;
    // The scan file lists the items point to.
    std::list<std::vector<std::string>> fileLists;
};

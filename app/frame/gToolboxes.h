// The three floating toolboxes of the main window: the teeth toolbox (two
// arch pictures with 16 numbered tooth pictures each, on which the
// teeth-measures tool marks measured teeth), the help toolbox (a sample
// picture, a key-and-mouse picture and the help text of the active tool)
// and the workflow toolbox (step icons around a current-step icon).
//
// None is a window: each is a small controller that keeps the widgets its
// loadGui creates at the top level of the main window's GUI. A toolbox is
// visible exactly while CURRENT_STATE is in its state set; tools add their
// state ids when they are built, and a toolbox whose set stays empty is
// never shown.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>

#include "engine/core/color.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

namespace VYR::GUI {
class guiController;
class label;
class panel;
class picturebox;
class richtextbox;
class separator;
class textedit;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

class applicationInterface;
class orthoWorkSheet;

// What every toolbox shares: the state set and the engine that shows the
// toolbox while CURRENT_STATE is in it.
class gToolboxBase {
public:
    gToolboxBase();
    virtual ~gToolboxBase();
    gToolboxBase(const gToolboxBase&) = delete;
    gToolboxBase& operator=(const gToolboxBase&) = delete;

    // The engine's computation: its value is whether its input
    // "CURRENT_STATE" is in the state set.
    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* target);

    VYR::GUI::toolbox* toolbox = nullptr;
    std::set<int> stateSet;
    // Master of the toolbox's visible field once loadGui has run.
    std::unique_ptr<VYR::SYSTEM::engine<bool>> visibility;

protected:
    // Gradient 45 and the visibility engine on the state manager's current
    // state (none without a state manager: the toolbox then stays as it is).
    void bindVisibility(applicationInterface* application);
};

class gToolboxTeeth : public gToolboxBase {
public:
    gToolboxTeeth();
    ~gToolboxTeeth() override;

    // Loads the pack "gToolboxTeethRes.zip" into the controller's texture
    // storage and "gToolboxTeeth.aui" (prefix "gToolboxTeeth_"), puts a
    // number label over each tooth picture, binds visibility, show mode and
    // the numbering setting, then clears and numbers the teeth. False when
    // the pack or the descriptor is missing. Keeps the open case the main
    // window hands in (none when there is no case to hand).
    bool loadGui(VYR::GUI::guiController* gui, applicationInterface* application, orthoWorkSheet* worksheet = nullptr);

    // Tooth labels from the tooth-number table for the settings' current
    // CrownNumeration (FDI without settings or for a value other than 1).
    void refreshToothNumberLabels();
    // Show mode 2, every tooth white without tooltip, the four text lines
    // empty, the labels shown.
    void clear();
    // 0 upper picture only, 1 lower only, 2 both, anything else unchanged;
    // the toolbox is laid out again in every case.
    void onShowModelModeChanged();
    // arch 0 upper, 1 lower, 2 both; anything else does nothing.
    void setToothColour(int arch, int position, const VYR::CORE::color& colour);

    // Which arch is shown: the values of SHOW_MODEL_MODE.
    VYR::SYSTEM::field<unsigned long> showMode;
    // Master of the 32 number labels' visible fields; clear sets it.
    VYR::SYSTEM::field<bool> refreshFlag;

    applicationInterface* application = nullptr;
    // The open case, as loadGui got it.
    orthoWorkSheet* worksheet = nullptr;
    VYR::GUI::picturebox* upperArch = nullptr;
    VYR::GUI::picturebox* lowerArch = nullptr;
    std::array<VYR::GUI::picturebox*, 16> upperTeeth{};
    std::array<VYR::GUI::picturebox*, 16> lowerTeeth{};
    VYR::GUI::widgetgroup* upperGroup = nullptr;
    VYR::GUI::widgetgroup* lowerGroup = nullptr;
    VYR::GUI::label* upperLine0 = nullptr;
    VYR::GUI::label* upperLine1 = nullptr;
    VYR::GUI::label* lowerLine0 = nullptr;
    VYR::GUI::label* lowerLine1 = nullptr;
    std::array<VYR::GUI::label*, 16> upperNumbers{};
    std::array<VYR::GUI::label*, 16> lowerNumbers{};

private:
    void autosizeGroups();
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> showModeHandler;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> numberingHandler;
};

// Makes box minimumHeight high, or higher where the rows of text (the rich
// text box that fills it), laid out at its width, need more, so that every
// row shows inside it. The box is fitted again whenever the text's width
// changes later (the column holding it narrows for its scroll bar), and
// then refitted runs, to fit what holds the box to its new height.
void fitTextBox(
    VYR::GUI::textedit* box, VYR::GUI::richtextbox* text, float minimumHeight, std::function<void()> refitted);

class gToolboxHelp : public gToolboxBase {
public:
    // Loads "gToolboxHelp.aui" (prefix "gToolboxHelp_"), makes the text box
    // 64 high with a rich text box holding one empty line, binds
    // visibility. False when the descriptor is missing.
    bool loadGui(applicationInterface* application, VYR::GUI::guiController* gui);

    // The tool's help: the text box textHeight high (higher where the text
    // needs it to show whole) holding text in black,
    // the toolbox titled title, the text box shown when showText; the
    // separator stays only while a picture panel and the text box show.
    void showHelp(float textHeight, const std::string& title, const std::string& helpText, bool showText);

    // Show or hide the sample and the key-and-mouse picture panels; the
    // toolbox takes the height of what it then holds.
    void setSamplePanelVisible(bool shown);
    void setKeyPanelVisible(bool shown);

    VYR::GUI::picturebox* samplePicture = nullptr;
    VYR::GUI::picturebox* keyPicture = nullptr;
    VYR::GUI::panel* samplePanel = nullptr;
    VYR::GUI::panel* keyPanel = nullptr;
    VYR::GUI::separator* separator = nullptr;
    VYR::GUI::textedit* textBox = nullptr;
    VYR::GUI::richtextbox* text = nullptr;

private:
    void fitToContent();
};

class gToolboxWorkflow : public gToolboxBase {
public:
    // Loads "gToolboxWorkflow.aui" (prefix "gToolboxWorkflow_"), binds
    // visibility and clears. False when the descriptor is missing.
    bool loadGui(applicationInterface* application, VYR::GUI::guiController* gui);
    // Every step picture and the current one without picture or tooltip and
    // hidden; the toolbox caption empty.
    void clear();

    std::array<VYR::GUI::picturebox*, 6> steps{};
    VYR::GUI::picturebox* current = nullptr;
};

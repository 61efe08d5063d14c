// The section tool's frame: the wizard step that cuts the case's upper and
// lower models with a plane parallel to a coordinate plane and shows the
// cut in a 3D and a 2D view (gwSectionMain with gwSection and gwSection2D).
// It holds the working data: private copies of the models with their
// outline colours, the section data (outlines, plane nodes, plane, saved
// sections) and the plane choice. Shown in state 1091; no undo, no worker,
// no files.
//
// gwOrthoWizardContainerSection, the one the main window builds, also
// loads the case's saved sections when it opens and writes them back on
// Next.
#pragma once

#include "app/cases/sectionData.h"
#include "app/frame/gwWizardContainer.h"
#include "app/frame/toolModels.h"
#include "engine/core/color.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

namespace VYR::MESH::EDITING {
class editMeshNode;
}

class gwSectionMain;

class gwWizardContainerSection : public gwWizardContainer {
public:
    static constexpr const char* NAME = "gwWizardContainerSection";
    static constexpr unsigned long STATE = 1091;
    static constexpr int TEXT_CANCEL_QUESTION = 8;
    // Width limits of the command column.
    static constexpr float PANEL_MIN = 296.0f;
    static constexpr float PANEL_MAX = 400.0f;

    // owner: the main window's engine-window part; trackball: the main
    // window's, handed to the tool window.
    gwWizardContainerSection(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerSection() override;

    // Appends a private copy of model (nothing for null) that follows the
    // main window's shading and display switches, in the model look, with
    // its outline colour.
    void addModel(VYR::MESH::EDITING::editMeshNode* model, const VYR::CORE::color& colour);

    // Shown, the trackball display off, the tool window activated.
    void activate() override;
    // The tool window reset, the section data cleared, the models dropped.
    void reset() override;
    // The tool window, the frame, limits 296..400, Prev and Next off, the
    // step buttons, texts, reset and the state engine.
    bool loadGui() override;
    void applyLanguage() override;
    void onPrevClick(const inputEvent*) override { }
    void onNextClick(const inputEvent*) override { }
    // Asks text 8 (No by default); Yes resets, shows the trackball again
    // and returns to the work page (state 0).
    void onCancel(const inputEvent* event) override;

    // --- working data --------------------------------------------------------------------
    sectionData section;
    gwSectionMain* sectionMain = nullptr;
    VYR::SYSTEM::field<VYR::CORE::color> planeColour;
    // Never switched on here: while off the overbite/overjet item stays
    // hidden.
    bool overbiteOverjetSwitch = false;
    // The model copies (index 0 upper, 1 lower) and their colours.
    toolModelList models;
    // 0 XZ, 1 YZ, 2 XY.
    unsigned planeIndex = 1;
    VYR::SYSTEM::engine<bool> stateEngine;

protected:
    // The shared part of activate, after the subclass's loading.
    void activateTool();

private:
    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* engine);
};

class gwOrthoWizardContainerSection : public gwWizardContainerSection {
public:
    using gwWizardContainerSection::gwWizardContainerSection;

    // The working saved sections become copies of the current model set's;
    // then the frame's activation with Next enabled.
    void activate() override;
    // The model set's sections replaced by copies of the working ones, in
    // list order; reset; the work page.
    void onNextClick(const inputEvent* event) override;
};

// The work page: shown in state 0, the state of an open case. It draws the
// upper and lower arch of the current model set under the main window's
// trackball, fitted into a sphere of diameter 0.5 and mirrored in x,
// optionally with their opened-mouth transforms, and carries the axis
// gizmo of the shared trackball.
#pragma once

#include "app/frame/gInfo.h"
#include "app/frame/gwAppWindowInterface.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/system/engine.h"

class orthoWorkSheet;
class openCaseView;

class gwWork : public gwAppWindowInterface {
public:
    // camera: the main window's trackball.
    gwWork(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* host);
    ~gwWork() override;

    void draw() override { render(); }
    // Projection as the main window's, the fit of the shown arches into
    // "TR", then the scene.
    void render() override;
    using VYR::GUI::window::render;
    void activate() override;
    // Left view, unconstrained.
    void reset() override;
    bool loadGui() override;
    // The arches with the configured look.
    void renderOverlay() override;
    // Shown in state 0.
    void bindStateEngine();
    void applyLanguage() override { info.applyLanguage(); }
    // The page's new size, and the case panel fitted into it.
    void resize() override;
    using gwAppWindowInterface::resize;

    // The case-information panel.
    gInfo info;
    // The open case's texts for the panel; set by the main window.
    openCaseView* openCase = nullptr;

    // The box of the shown arches (their opened-mouth transforms applied
    // when asked); empty for another mode.
    static VYR::MATH::axisAlignedBox3<float> shownArchesBox(orthoWorkSheet& sheet);

    VYR::SYSTEM::engine<bool> stateEngine;

private:
    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* engine);
    orthoWorkSheet* sheet() const;
};

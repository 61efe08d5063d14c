// The six-view window (state 30): the two arches of the open case from six
// fixed directions at once, in a grid of three columns and two rows of
// cells, with the case's surgery, doctor and patient between the rows.
// Each cell fits the models it shows into its area anew on every frame
// under an orthographic camera of fixed direction, x mirrored as in every
// work view; it takes no input of its own.
#pragma once

#include <array>
#include <memory>

#include "app/frame/gwAppWindowInterface.h"
#include "engine/system/engine.h"

namespace VYR::GUI {
class label;
class panel;
} // namespace VYR::GUI

class openCaseView;

class gwView : public gwAppWindowInterface {
public:
    explicit gwView(VYR::SYSTEM::winBase* owner);
    ~gwView() override;

    // Its own chain (viewport root, no background, a plain camera state
    // "cam"), client area only, then loadGui.
    bool initScene() override;
    void applyLanguage() override { }
    bool update() override;
    void draw() override { render(); }
    // Projection for the cell's aspect, the models fitted, the scene drawn.
    void render() override;
    using VYR::GUI::window::render;
    void activate() override;
    void reset() override { }
    bool loadGui() override;
    // The arches of showMode under the application's model look.
    void renderOverlay() override;
    virtual void bindStateEngine();
    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* target);

    VYR::RENDERING::cameraState* viewCamera = nullptr;
    // 0 upper, 1 lower, 2 both; the cell's own, not the worksheet's.
    VYR::SYSTEM::field<unsigned long> showMode;
    openCaseView* openCase = nullptr;

private:
    std::unique_ptr<VYR::SYSTEM::engine<bool>> stateEngine;
};

class gw6View : public gwAppWindowInterface {
public:
    static constexpr unsigned long STATE = 30;

    explicit gw6View(VYR::SYSTEM::winBase* owner);
    ~gw6View() override;

    // The work-window scene without logo, its trackball hidden for good.
    bool initScene() override;
    void applyLanguage() override { }
    void resize() override;
    bool update() override;
    void draw() override { render(); }
    void render() override;
    using VYR::GUI::window::render;
    // The three labels from the case, then shown.
    void activate() override;
    void reset() override { }
    // The panel, the six cells with their cameras and the three labels.
    bool loadGui() override;
    void renderOverlay() override { }
    virtual void bindStateEngine();
    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* target);

    std::array<gwView*, 6> cells{};
    VYR::GUI::panel* panel = nullptr;
    std::array<VYR::GUI::label*, 3> infoLabels{};
    openCaseView* openCase = nullptr;

private:
    std::unique_ptr<VYR::SYSTEM::engine<bool>> stateEngine;
};

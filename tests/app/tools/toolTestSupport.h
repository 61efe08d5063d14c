// The tools in the program's real main window under Xvfb: the sample case of
// the repository's two scans in occlusion (the upper arch lifted onto the
// lower one when the case was written) opened from the command line, the
// local-origin flag set; helpers that set the application state, project model points
// to window pixels, send real SDL mouse and key events (Shift + left click,
// left and right drags, wheel, keys; everything still held is released in
// tear-down), drive one xdotool path, and read pixels. The test host builds
// a container no command opens the way the main window builds its own, and
// hands tools PLY copies of the case's arches, never the case's own nodes.
#pragma once

#include "tests/app/main/mainWindowSupport.h"
#include "tests/support/captionContrast.h"

#include "app/cases/workSheet.h"
#include "app/main/caseOpen.h"
#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/gwWizardContainer.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/trackballNode.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace toolTesting {

using namespace mainWindowTesting;
using matrix4f = VYR::MATH::matrix4<float>;
using point3f = VYR::MATH::point3<float>;
using editMeshNode = VYR::MESH::EDITING::editMeshNode;

// Window pixels of the main window's client area, origin lower left, y up
// (the GUI's coordinates).
struct pixel {
    int x = 0;
    int y = 0;
};

// The scans sit each in its own frame with the occlusal planes through the
// origin (upper crowns pointing to -y, lower to +y, incisors towards +z):
// the sample case of these tests was written with the upper arch lifted by
// 8 mm along y (this transform), which puts its molar cusps on the lower
// ones (a few tenths of a millimetre of contact) while the front teeth stay
// apart by up to a few millimetres.
inline matrix4f occlusionTransform() { return matrix4f::getTranslate(0.0f, PLENVUE_OCCLUSION_LIFT, 0.0f); }

// A number as the C library prints it: "%g" (six significant digits,
// trailing zeros dropped) or with a fixed count of decimals. The expected
// captions of measured values come from here, apart from the tools' own
// formatting.
inline std::string printedG(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
inline std::string printedFixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Starting the main window is the slow part of a test (seconds under the
// sanitizers): the tests of one suite share one window. A test that passed
// leaves it parked for the next, which opens the sample case again the way
// the Open command does (the application reset, the case read anew), so
// every test starts from the same case, view and settings whatever ran
// before. A test that failed, left a message box unanswered or hosted a
// container of its own closes the window, and the next one starts afresh.
class toolWindowFixture : public mainWindowFixture {
protected:
    void SetUp() override
    {
        mainWindowFixture::SetUp();
        parkedWindow& p = parked();
        if (!p.window)
            p.hosts.clear();
        if (IsSkipped() || !p.window)
            return;
        app = std::move(p.app);
        window = std::move(p.window);
        xid = p.xid;
    }

    void TearDown() override
    {
        releaseAll();
        if (reusable()) {
            // Back to the case as opened before the window is parked; texts
            // and numbering a test changed go back too.
            pumpUntil([&] { return !busy(); }, 240000);
            app->translations = parked().texts;
            app->settings->crownNumeration = parked().numeration;
            parked().app = std::move(app);
            parked().window = std::move(window);
            parked().xid = xid;
        } else {
            parked().hosts.clear();
        }
        mainWindowFixture::TearDown();
    }

    // The window parked by the suite's last test closes with the suite.
    static void TearDownTestSuite()
    {
        parkedWindow& p = parked();
        if (p.window && p.window->getHWnd()) {
            if (auto* scripted = plat::dialog::scriptedProvider())
                scripted->expectMessageBox("", plat::win::IDYES);
            p.window->closeWindow();
            p.app->runPass();
        }
        p.window.reset();
        p.app.reset();
        p.hosts.clear();
    }

    // --- the case --------------------------------------------------------------------

    // Starts the main window on the sample case in occlusion (its opening
    // message answered), sets the local-origin flag and shows the work view.
    // In a window parked by an earlier test of the suite, the case opens
    // again as the Open command opens it. Another case file opens the same
    // way, its arches as they were written.
    void openSampleCase(const std::string& file = PLENVUE_SAMPLE_CASE)
    {
        boxes->expectMessageBox("", plat::win::IDOK);
        if (window) {
            ASSERT_TRUE(pumpUntil([&] { return !busy(); }, 240000));
            app->resetApplication();
            pumpFor(1);
            ASSERT_TRUE(openCaseFile(app->workSheet, file, STATE_WORK));
        } else {
            start(file);
        }
        ASSERT_TRUE(
            pumpUntil([&] { return state() == STATE_WORK && !busy() && boxes->pendingExpectations() == 0; }, 120000))
            << "the sample case did not open";
        if (parked().texts[0].empty()) {
            parked().texts = app->translations;
            parked().numeration = app->settings->crownNumeration.cV();
        }
        opened = true;
        orthoModelSet& set = modelSet();
        ASSERT_GE(set.meshCount(), 2u);
        // In the lifted sample case the upper arch stands on the lower one.
        if (file == PLENVUE_SAMPLE_CASE) {
            const float upperBottom = set.mesh(0).computedBoundingBoxRef(false).minimum.y;
            const float lowerBottom = set.mesh(1).computedBoundingBoxRef(false).minimum.y;
            ASSERT_NEAR(upperBottom - lowerBottom, PLENVUE_OCCLUSION_LIFT + 0.9f, 0.5f);
        }
        set.setFlag(modelSet::LOCAL_ORIGIN);
        pumpFor(100);
    }
    orthoWorkSheet& sheet() { return app->workSheet; }
    orthoModelSet& modelSet() { return static_cast<orthoModelSet&>(app->workSheet.getCurrentModelSet()); }
    // Arch 0 upper, 1 lower.
    editMeshNode& model(int arch) { return modelSet().mesh(static_cast<unsigned>(arch)); }

    // CURRENT_STATE through the state manager, then a few passes.
    void setState(unsigned long s, int settleMs = 150)
    {
        app->stateManager->setState(s, 0);
        pumpFor(settleMs);
    }
    bool busy() const { return app->stateManager->busy.cV(); }

    // --- the test host ------------------------------------------------------------------

    // Builds container C (constructor: owner, trackball, then args) as the
    // main window builds its tool containers and places it; null when its
    // loadGui failed. The container's name must be unique among the GUI's
    // ids, as its frame widgets carry it as prefix.
    template <class C, class... Args> C* hostContainer(Args&&... args)
    {
        // The window cannot let go of a container: it closes with the test,
        // or, where the suite reuses hosted containers, the next test of
        // the suite gets the same container back.
        auto& reused = parked().hosts[std::type_index(typeid(C))];
        if (reuseHostedContainers && reused)
            return static_cast<C*>(reused);
        hosted = !reuseHostedContainers;
        auto* c = new C(static_cast<VYR::SYSTEM::winBase*>(window.get()), window->camera, std::forward<Args>(args)...);
        reused = window->addToolContainer(c);
        return static_cast<C*>(reused);
    }
    // Set by suites whose hosted containers start afresh at each
    // activation (no models added before the first one).
    bool reuseHostedContainers = false;

    // A PLY copy of arch (0 upper, 1 lower) as it stands now: written to a
    // file of the test's own and returned as its path.
    std::string plyCopyPath(int arch)
    {
        const fs::path folder = programFolder.parent_path() / "toolModels";
        fs::create_directories(folder);
        const fs::path path = folder / ("arch" + std::to_string(arch) + "_" + std::to_string(++copies) + ".ply");
        EXPECT_TRUE(model(arch).writePlyToFile(path.string(), false, true, nullptr)) << path;
        return path.string();
    }
    // The same copy read back into a node of its own (with the window's
    // renderer), for tools that take nodes; the caller owns it.
    std::unique_ptr<editMeshNode> plyCopy(int arch)
    {
        auto node = std::make_unique<editMeshNode>();
        node->setRender(window->getRenderer());
        EXPECT_TRUE(node->readPlyFromFile(plyCopyPath(arch), nullptr));
        return node;
    }

    // --- projection ------------------------------------------------------------------------

    // Where model point p (model coordinates, millimetres) shows in view:
    // through the view's model transform "TR", its trackball and its
    // drawing area, as of the last frame drawn.
    pixel project(gwAppWindowInterface* view, const point3f& p)
    {
        const VYR::RENDERING::renderingContext* context = view->getRenderingContext();
        const matrix4f world = view->modelTransform ? view->modelTransform->world().cV() : matrix4f();
        const VYR::RENDERING::cameraState& camera = view->camera->getTrackballCamera();
        VYR::RENDERING::RENDERSTATE::viewportstate viewport(0, 0, context->width.cV(), context->height.cV(), false,
            VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        point3f out;
        VYR::RENDERING::renderer::project(world, camera.view().cV(), camera.proj().cV(), viewport, p, out);
        return {context->x.cV() + static_cast<int>(out.x + 0.5f), context->y.cV() + static_cast<int>(out.y + 0.5f)};
    }
    // A pixel's place on the screen (y down from the top of the window).
    int screenY(int y) const { return height() - 1 - y; }

    // --- real input ---------------------------------------------------------------------------

    // Each event goes into SDL's queue; the sending helpers below then run
    // passes, the batched gestures (the ...Now helpers) queue a whole
    // gesture first and let one pass handle it.
    void pushMove(pixel at)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId();
        e.motion.x = at.x;
        e.motion.y = screenY(at.y);
        e.motion.state = heldMask();
        SDL_PushEvent(&e);
    }
    void pushButton(pixel at, Uint8 button, bool down, int clicks = 1)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = static_cast<Uint8>(clicks);
        e.button.x = at.x;
        e.button.y = screenY(at.y);
        if (down)
            heldButtons.insert(button);
        else
            heldButtons.erase(button);
        lastPointer = at;
        SDL_PushEvent(&e);
    }
    // A key by its SDL scancode (letters SDL_SCANCODE_A.., SDL_SCANCODE_F2,
    // SDL_SCANCODE_LSHIFT, ...). Shift and Control also set SDL's modifier
    // state, which the mouse messages carry.
    void pushKey(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        if (down)
            heldKeys.insert(code);
        else
            heldKeys.erase(code);
        SDL_Keymod mod = KMOD_NONE;
        if (heldKeys.count(SDL_SCANCODE_LSHIFT))
            mod = static_cast<SDL_Keymod>(mod | KMOD_LSHIFT);
        if (heldKeys.count(SDL_SCANCODE_LCTRL))
            mod = static_cast<SDL_Keymod>(mod | KMOD_LCTRL);
        SDL_SetModState(mod);
        SDL_PushEvent(&e);
    }

    void mouseMove(pixel at)
    {
        pushMove(at);
        pumpFor(30);
    }
    // The pointer comes to rest on a pixel: a move onto a neighbour, then
    // onto it, so the widget there gets a plain move (its first move is an
    // enter), as handles that light up under the mouse need.
    void hover(pixel at)
    {
        mouseMove({at.x - 2, at.y});
        mouseMove(at);
    }
    void mouseButton(pixel at, Uint8 button, bool down, int clicks = 1)
    {
        pushButton(at, button, down, clicks);
        pumpFor(30);
    }
    void key(SDL_Scancode code, bool down)
    {
        pushKey(code, down);
        pumpFor(30);
    }
    void pressKey(SDL_Scancode code)
    {
        key(code, true);
        key(code, false);
    }
    // Control + key (undo Z, redo Y).
    void controlKey(SDL_Scancode code)
    {
        key(SDL_SCANCODE_LCTRL, true);
        pressKey(code);
        key(SDL_SCANCODE_LCTRL, false);
    }

    void leftClick(pixel at)
    {
        mouseMove(at);
        mouseButton(at, SDL_BUTTON_LEFT, true);
        mouseButton(at, SDL_BUTTON_LEFT, false);
        pumpFor(60);
    }
    // The picking gesture of the tools.
    void shiftLeftClick(pixel at)
    {
        key(SDL_SCANCODE_LSHIFT, true);
        leftClick(at);
        key(SDL_SCANCODE_LSHIFT, false);
    }
    // A left double click (the second press counts two).
    void doubleClick(pixel at, bool shift = false)
    {
        if (shift)
            key(SDL_SCANCODE_LSHIFT, true);
        mouseMove(at);
        mouseButton(at, SDL_BUTTON_LEFT, true, 1);
        mouseButton(at, SDL_BUTTON_LEFT, false, 1);
        mouseButton(at, SDL_BUTTON_LEFT, true, 2);
        mouseButton(at, SDL_BUTTON_LEFT, false, 2);
        if (shift)
            key(SDL_SCANCODE_LSHIFT, false);
        pumpFor(60);
    }
    // A drag with button from one pixel to another. The engine starts a
    // drag (its drag-enter event) at the first move with the button down,
    // at that move's place, and counts the drag's deltas from there: the
    // first move nudges one pixel towards `to`, the rest follows in steps.
    void drag(pixel from, pixel to, Uint8 button = SDL_BUTTON_LEFT, int steps = 8)
    {
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        hover(from);
        mouseButton(from, button, true);
        const pixel start{from.x + sign(to.x - from.x), from.y + sign(to.y - from.y)};
        mouseMove(start);
        for (int i = 1; i <= steps; ++i)
            mouseMove({start.x + (to.x - start.x) * i / steps, start.y + (to.y - start.y) * i / steps});
        mouseButton(to, button, false);
        pumpFor(60);
    }
    void rightDrag(pixel from, pixel to, int steps = 8) { drag(from, to, SDL_BUTTON_RIGHT, steps); }
    // Shift down, the move and a left double click at the pixel, handled in
    // one pass; Shift goes up with the next pass.
    void shiftDoubleClickNow(pixel at)
    {
        pushKey(SDL_SCANCODE_LSHIFT, true);
        pushMove(at);
        for (int clicks : {1, 2})
            for (bool down : {true, false})
                pushButton(at, SDL_BUTTON_LEFT, down, clicks);
        pumpFor(1);
        pushKey(SDL_SCANCODE_LSHIFT, false);
    }
    // A plain left click at the widget's centre, handled in one pass.
    void clickNow(VYR::GUI::widget* w)
    {
        const pixel at = centreOf(w);
        pushMove(at);
        pushButton(at, SDL_BUTTON_LEFT, true);
        pushButton(at, SDL_BUTTON_LEFT, false);
        pumpFor(1);
        pumpFor(1);
    }
    // Wheel notches at the pointer (positive: away from the user).
    void wheel(pixel at, int notches)
    {
        mouseMove(at);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId();
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
        pumpFor(60);
    }

    // xdotool along a path of pixels with the left button held (Shift too
    // when asked): the X server's own input, end to end.
    void xdotoolPath(const std::vector<pixel>& path, bool shift = false)
    {
        if (path.empty())
            return;
        auto moveTo = [&](pixel p) {
            pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(p.x), std::to_string(screenY(p.y))});
            pumpFor(40);
        };
        moveTo(path.front());
        if (shift)
            pt::xdotoolOn(xid, {"keydown", "--window", "shift"});
        pt::xdotoolOn(xid, {"mousedown", "--window", "1"});
        pumpFor(40);
        for (size_t i = 1; i < path.size(); ++i)
            moveTo(path[i]);
        pt::xdotoolOn(xid, {"mouseup", "--window", "1"});
        if (shift)
            pt::xdotoolOn(xid, {"keyup", "--window", "shift"});
        pumpFor(80);
    }

    // Chords typed through the X server as a person types them: the
    // modifier goes down, the rest follows, and the modifier lets go a few
    // milliseconds after the last stroke, all before the program's next pass
    // handles any of it. The pointer goes to the pixel first, in the same
    // xdotool run (so it is there before the first key: the X server sends
    // the keys to the window below it).
    void xdotoolQuickControlKey(pixel at, const std::string& key)
    {
        xdotoolAt(at, {"keydown", "--delay", "20", "ctrl", "key", "--delay", "20", key, "keyup", "ctrl"});
    }
    // Shift with a left double click, Shift let go right after the second
    // click.
    void xdotoolQuickShiftDoubleClick(pixel at)
    {
        xdotoolAt(at,
            {"keydown", "--delay", "20", "shift", "click", "--repeat", "2", "--delay", "60", "1", "keyup", "shift"});
    }
    void xdotoolAt(pixel at, const std::vector<std::string>& then)
    {
        std::vector<std::string> args{"mousemove", "--window", std::to_string(at.x), std::to_string(screenY(at.y))};
        args.insert(args.end(), then.begin(), then.end());
        typedModifiers = true;
        lastPointer = at;
        pt::xdotoolOn(xid, args);
    }

    // --- pixels ---------------------------------------------------------------------------------

    // The main window as drawn once the input sent so far is handled and
    // the window is at rest on the screen (settle: updates and frames are
    // counted, since a loaded machine can take longer than any fixed while
    // for either); written as an artifact when a name is given.
    pt::Capture shot(const std::string& artifact = std::string())
    {
        pt::Capture c = screenAtRest();
        if (!artifact.empty())
            pt::writeArtifact(c, "app_tools", artifact);
        return c;
    }
    rgb pixelAt(const pt::Capture& c, pixel p) const { return c.rgb(p.x, p.y); }

    // --- help texts ----------------------------------------------------------------------------

    // Every row of text, laid out at its present width, inside box (the
    // text box the rich text fills), as the program's fonts measure it.
    static ::testing::AssertionResult rowsInside(VYR::GUI::richtextbox* text, VYR::GUI::widget* box)
    {
        text->layoutNow();
        int rowHeight = 0;
        for (const VYR::GUI::richtextLine& line : text->getLines())
            rowHeight = std::max(rowHeight, line.getHeight());
        const auto t = text->getAbsolutePos(), b = box->getAbsolutePos();
        if (t.y < b.y || t.y + text->getHeight() > b.y + box->getHeight())
            return ::testing::AssertionFailure() << "the text reaches out of its box";
        if (text->getRenderRuns().empty())
            return ::testing::AssertionFailure() << "no text";
        for (const auto& run : text->getRenderRuns())
            if (run.y < 0 || run.y + rowHeight > static_cast<int>(text->getHeight()))
                return ::testing::AssertionFailure()
                    << "row " << run.row << " (\"" << run.text << "\") at " << run.y << ".." << run.y + rowHeight
                    << " leaves the box's 0.." << text->getHeight();
        return ::testing::AssertionSuccess();
    }
    // In each language the program ships: apply() puts the tool's help up
    // again; then every row of it shows inside its box. The language the
    // settings had comes back.
    template <class Apply>
    void expectHelpWholeInEveryLanguage(Apply apply, VYR::GUI::richtextbox* text, VYR::GUI::widget* box)
    {
        const int before = app->settings->language;
        for (int language = 0; language < applicationInterface::LANGUAGE_COUNT; ++language) {
            app->settings->language = language;
            apply();
            pumpFor(60);
            EXPECT_TRUE(rowsInside(text, box)) << "language " << language;
        }
        app->settings->language = before;
        apply();
        pumpFor(60);
    }

    // A help box reads as on paper: its face, the median of the pixels inside
    // its frame, is near white and its letters stand out from it as body
    // text must (contrast 7:1 or more).
    static ::testing::AssertionResult readsAsOnPaper(const pt::Capture& c, VYR::GUI::widget* box)
    {
        const auto corner = box->getAbsolutePos();
        const int x0 = static_cast<int>(corner.x) + 2, y0 = static_cast<int>(corner.y) + 2;
        const int w = static_cast<int>(box->getWidth()) - 4, h = static_cast<int>(box->getHeight()) - 4;
        std::vector<double> face;
        for (int y = std::max(0, y0); y < std::min(c.height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(c.width, x0 + w); ++x)
                face.push_back(pt::luminanceOf(c.rgb(x, y)));
        if (face.empty())
            return ::testing::AssertionFailure() << "the box is off the screen";
        std::nth_element(face.begin(), face.begin() + face.size() / 2, face.end());
        const double paper = face[face.size() / 2], contrast = pt::captionContrast(c, x0, y0, w, h);
        if (paper < 0.8 || contrast < 7.0)
            return ::testing::AssertionFailure()
                << "face luminance " << paper << " (white is 1), letters at contrast " << contrast;
        return ::testing::AssertionSuccess();
    }

    // The widget's centre in window pixels.
    static pixel centreOf(VYR::GUI::widget* w)
    {
        const auto p = w->getAbsolutePos();
        return {static_cast<int>(p.x + w->getWidth() / 2), static_cast<int>(p.y + w->getHeight() / 2)};
    }
    // A real left click on the widget's centre.
    void clickWidget(VYR::GUI::widget* w) { leftClick(centreOf(w)); }

    // Everything still held goes up, the pointer to the last place.
    void releaseAll()
    {
        if (!window || !window->getHWnd())
            return;
        const std::set<Uint8> buttons = heldButtons;
        for (Uint8 b : buttons)
            mouseButton(lastPointer, b, false);
        const std::set<SDL_Scancode> keys = heldKeys;
        for (SDL_Scancode k : keys)
            key(k, false);
        if (typedModifiers) {
            pt::xdotoolOn(xid, {"keyup", "ctrl", "shift"});
            pumpFor(30);
            typedModifiers = false;
        }
        SDL_SetModState(KMOD_NONE);
    }

private:
    // The window and application one test leaves to the next, with what a
    // test may change beyond the case: the texts and the tooth numbering.
    struct parkedWindow {
        std::unique_ptr<application> app;
        std::unique_ptr<win1> window;
        std::string xid;
        std::map<std::type_index, gwWizardContainer*> hosts;
        decltype(application::translations) texts;
        unsigned long numeration = 0;
    };
    static parkedWindow& parked()
    {
        static parkedWindow p;
        return p;
    }
    bool reusable()
    {
        return window && window->getHWnd() && opened && !hosted && !IsSkipped() && !HasFailure() && boxes
            && boxes->pendingExpectations() == 0;
    }
    bool opened = false;
    bool hosted = false;

    Uint32 windowId() const { return pw::nativeWindowId(window->getHWnd()); }
    Uint32 heldMask() const
    {
        Uint32 mask = 0;
        for (Uint8 b : heldButtons)
            mask |= SDL_BUTTON(b);
        return mask;
    }
    std::set<Uint8> heldButtons;
    std::set<SDL_Scancode> heldKeys;
    bool typedModifiers = false; // xdotool pressed Ctrl or Shift
    pixel lastPointer;
    int copies = 0;
};

// A measuring tool of the main window's analysis tool bar (Container: its
// container there): the sample case open, the bar's tab shown, the
// container and its tool at hand.
template <class Container> class analysisToolFixture : public toolWindowFixture {
protected:
    // The main window's container of the tool.
    virtual gwWizardContainer* mainContainer() = 0;

    void SetUp() override
    {
        toolWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openSampleCase();
        if (HasFatalFailure())
            return;
        // The analysis tool bar is on the second tab.
        window->gTab->currentTab = 1;
        pumpFor(100);
        container = dynamic_cast<Container*>(mainContainer());
        ASSERT_NE(container, nullptr);
        tool = container->tool;
        ASSERT_NE(tool, nullptr);
    }

    // Shows arch (0 upper, 1 lower, 2 both) and opens the tool with a real
    // click on its command.
    void openWith(VYR::GUI::widget* command, unsigned long toolState, int arch)
    {
        sheet().showModelMode = static_cast<unsigned long>(arch);
        pumpFor(100);
        clickWidget(command);
        ASSERT_TRUE(pumpUntil([&] { return state() == toolState && tool->visible.cV(); }));
        pumpFor(200);
    }

    Container* container = nullptr;
    decltype(Container::tool) tool = nullptr;
};

} // namespace toolTesting

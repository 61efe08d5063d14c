// The base of every tool and view window: a GUI work window whose scene is
// the one all of them share (render target and viewport following the
// window, the settings' background quad "bk", the practice logo, lights,
// materials, the trackball "cam", the model transform "TR", the pick ray
// "PICK" and the model root "cube" under it), with an axis gizmo in the
// bottom-right corner and the keyboard shortcuts of the main window's
// bottom toolbar. Subclasses call initScene first and hang their models
// below "cube"; they route the draw hook to their own render.
//
// Shortcuts act when the key is released, once per release, and only while
// the main window's matching item is enabled.
#pragma once

#include "app/frame/gWinInterface.h"

class gAxis;

class gwAppWindowInterface : public gWinInterface {
public:
    // Virtual-key codes of the shortcuts.
    enum SHORTCUT_KEY : int {
        KEY_CONTROL = 17,
        KEY_PAGE_UP = 33,
        KEY_PAGE_DOWN = 34,
        KEY_E = 'E',
        KEY_F = 'F',
        KEY_O = 'O',
        KEY_P = 'P',
        KEY_R = 'R',
        KEY_S = 'S',
        KEY_V = 'V',
        KEY_Y = 'Y',
        KEY_Z = 'Z',
    };

    // camera: another window's trackball to share, or null for one of the
    // window's own. owner: the engine window that will contain this one.
    gwAppWindowInterface(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    ~gwAppWindowInterface() override;

    // The engine's hooks.
    bool init() override { return initScene(); }

    // The shared scene (see above); ends with loadGui, the trackball's
    // start view (left, free rotation), the key handlers and reset.
    bool initScene() override { return buildScene(false); }
    bool update() override { return winInterface::update(); }
    // Points the camera at this window's rendering context (a shared camera
    // follows the window shown) and shows the window.
    void activate() override;
    // The axis gizmo, for a window with a camera.
    bool loadGui() override;
    void renderOverlay() override { }

    // Wizard buttons of a hosting frame; tools commit their work on Next.
    virtual void onWizardPrev(const inputEvent*) { }
    virtual void onWizardNext(const inputEvent*) { }
    // Key releases: the bottom toolbar's shortcuts.
    virtual void onKeyUp(const inputEvent* event);
    // Control+Z undo, Control+Y redo.
    virtual void onUndoRedoKey(const inputEvent* event);
    // Tools with an undo stack replace these; the keys pass no event.
    virtual void undo(const inputEvent*) { }
    virtual void redo(const inputEvent*) { }

    gAxis* axisGizmo = nullptr;
    // A plain camera state in place of a trackball of the window's own.
    bool usePlainCamera = false;

protected:
    // The shared scene. startPage: the start page's form, with a plain
    // camera, no model root, a brighter front material, and neither the
    // trackball set-up, the key handlers nor the final reset.
    bool buildScene(bool startPage);

private:
    // Learns when a borrowed camera ends with the window that owns it, which
    // may go first: linked as a slave of the camera (not a node, so the
    // scene's traversal skips it), it is unlinked by the camera's end.
    class cameraWatch final : public VYR::SYSTEM::linker {
    public:
        explicit cameraWatch(gwAppWindowInterface& window) : window(window) { }
        using linker::disconnect;
        void disconnect(linker* master, bool notify) override;

    private:
        gwAppWindowInterface& window;
    };

    // The borrowed camera is gone: this window and its gizmo drop it.
    void forgetCamera();

    // The key handlers once registered, to withdraw them again.
    bool keysRegistered = false;
    // The shell "cam" around a borrowed camera.
    VYR::SG::shellNode* cameraShell = nullptr;
    cameraWatch borrowedCamera{*this};
};

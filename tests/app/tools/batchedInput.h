// Real SDL input for tool tests that place many points: each gesture's
// events go into SDL's queue together and the window handles them in one
// pass, which keeps display tests short where every frame is slow (two
// full arches drawn in software under the sanitizers).
#pragma once

#include "tests/app/tools/toolTestSupport.h"

namespace toolTesting {

template <class Base> class batchedInput : public Base {
protected:
    // Shift down, the move and a left double click at the pixel, handled in
    // one pass; Shift goes up with the next pass.
    void shiftDoubleClickNow(pixel at)
    {
        pushKey(SDL_SCANCODE_LSHIFT, true);
        SDL_SetModState(KMOD_LSHIFT);
        pushMove(at);
        for (Uint8 clicks : {Uint8(1), Uint8(2)})
            for (bool down : {true, false})
                pushButton(at, down, clicks);
        this->pumpFor(1);
        pushKey(SDL_SCANCODE_LSHIFT, false);
        SDL_SetModState(KMOD_NONE);
    }
    // A plain left click at the widget's centre, handled in one pass.
    void clickNow(VYR::GUI::widget* w)
    {
        const pixel at = Base::centreOf(w);
        pushMove(at);
        pushButton(at, true, 1);
        pushButton(at, false, 1);
        this->pumpFor(1);
        this->pumpFor(1);
    }

private:
    Uint32 windowId() { return plat::window::nativeWindowId(this->window->getHWnd()); }
    void pushKey(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&e);
    }
    void pushMove(pixel at)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId();
        e.motion.x = at.x;
        e.motion.y = this->screenY(at.y);
        SDL_PushEvent(&e);
    }
    void pushButton(pixel at, bool down, Uint8 clicks)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = at.x;
        e.button.y = this->screenY(at.y);
        SDL_PushEvent(&e);
    }
};

} // namespace toolTesting

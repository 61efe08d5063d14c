// Waits in display tests for a GUI at rest before its pixels are read. A
// widget that changes state (highlighted, pressed, chosen, enabled again)
// fades to its new colours over widget::FADE_MS of update time, and a loaded
// machine stretches that to seconds: a picture taken a fixed while after the
// change can show a colour between the two.
#pragma once

#include "engine/gui/guiController.h"
#include "engine/gui/widget.h"
#include "engine/windows/application.h"
#include "engine/windows/winMain.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"

#include <cstdint>

namespace plat::testing {

// Whether w, shown, or a shown widget under it still fades.
inline bool widgetFading(const VYR::GUI::widget* w)
{
    if (!w->visible.cV())
        return false;
    if (w->getFlags().isFlagSet(VYR::GUI::widget::COLOR_FADING))
        return true;
    for (const VYR::GUI::widget* child : w->getChildren())
        if (widgetFading(child))
            return true;
    return false;
}

// Whether a shown widget of the GUI still fades.
inline bool guiFading(const VYR::GUI::guiController& gui)
{
    for (const VYR::GUI::widget* root : gui.getRoots())
        if (widgetFading(root))
            return true;
    return false;
}

// Runs passes of app's loop, window drawn again at each, until window has
// updated twice (input it had taken is handled by then), no shown widget of
// gui fades, and two frames of window drawn since then have gone to the
// screen (the first is on the X server once the next pass has read its
// events); false when that has not come within timeoutMs. Updates and
// frames come with the window's timer ticks, which a loaded machine delays,
// so they are counted, not waited for.
inline bool runPassesUntilSettled(VYR::SYSTEM::application& app, VYR::SYSTEM::winMain& window,
    const VYR::GUI::guiController& gui, int timeoutMs = waitLimitMs)
{
    std::int32_t updated = window.updateTicksDone.load();
    std::int32_t drawn = window.renderTicksDone.load();
    int updates = 0;
    int framesAtRest = 0;
    return runPassesUntil(
        app,
        [&] {
            window.refresh();
            const std::int32_t updatedNow = window.updateTicksDone.load();
            const std::int32_t drawnNow = window.renderTicksDone.load();
            updates += updatedNow != updated;
            if (updates < 2 || guiFading(gui))
                framesAtRest = 0;
            else if (drawnNow != drawn)
                ++framesAtRest;
            updated = updatedNow;
            drawn = drawnNow;
            return framesAtRest >= 2;
        },
        timeoutMs);
}

} // namespace plat::testing

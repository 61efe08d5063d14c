/*
 * Chooses which GUI controller a window gets and supplies the base one, which passes queued input
 * to the window's absolute delegates.
 */
#include "engine/windows/windowGui.h"

#include "engine/system/inputContext.h"
#include "engine/windows/winMain.h"
#include "platform/win/waits.h"

namespace VYR::SYSTEM {

namespace {
windowGui::factory installedFactory = nullptr;
}

// Affects windows created afterwards; existing ones keep their controller.
void windowGui::setFactory(factory f) { installedFactory = f; }

windowGui* windowGui::create(winMain* window)
{
    return installedFactory ? installedFactory(window) : new windowGui(window);
}

windowGui::windowGui(winMain* window) : window(window) { }

bool windowGui::lockGuiMutex() { return plat::win::acquired(guiMutex.wait(plat::win::INFINITE)); }

bool windowGui::releaseGuiMutex() { return guiMutex.release(); }

void windowGui::update()
{
    INPUT::inputContext* input = window ? window->getInputContext() : nullptr;
    if (!input)
        return;
    std::list<INPUT::inputContext::queuedEvent> events;
    {
        // The swap keeps the lock short: handlers run after its release, and events queued
        // meanwhile wait for the next update.
        guiLock lock(this);
        events.swap(input->eventQueue);
    }
    for (auto& [type, event] : events) {
        if (event)
            input->showKeysOf(*event);
        window->invokeAbsoluteInputDelegates(type, event);
    }
    input->showHeldKeys();
}

} // namespace VYR::SYSTEM

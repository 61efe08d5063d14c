// The window procedure's cost per message, and the main loop's processor
// time while one clean window waits (it should sleep).
#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/windows/application.h"
#include "engine/system/inputContext.h"
#include "engine/windows/winMain.h"
#include "platform/win/messages.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

using namespace VYR::SYSTEM;
using namespace plat::win;

static void BM_windowProcMessages(benchmark::State& state)
{
    // Has to come before the window is made, so that no real display is needed.
    plat::window::useHeadlessVideo(true);
    application app;
    VYR::RENDERING::audioRenderer audio;
    winMain window(nullptr, &audio, false, false, "");
    window.setApplication(&app);
    // Gives the window a client size of 800 by 600, the range that the mouse positions below
    // sweep.
    app.windowProc(&window, 0, WM_SIZE, SIZE_RESTORED, makeLParam(800, 600));
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < messages; ++i) {
            // The low two bits cycle through move, press, release and key, so 100,000 messages
            // make 25,000 of each.
            switch (i & 3) {
            case 0:
                // Walks the window row by row: message 1604 moves to x = 1604 % 800 = 4, y = 1604
                // / 800 = 2.
                app.windowProc(&window, 0, WM_MOUSEMOVE, 0, makeLParam(i % 800, (i / 800) % 600));
                break;
            case 1:
                app.windowProc(&window, 0, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                break;
            case 2:
                app.windowProc(&window, 0, WM_LBUTTONUP, 0, 0);
                break;
            default:
                app.windowProc(&window, 0, WM_KEYDOWN, 'A', 1);
                break;
            }
        }
        // Emptied after each batch, so that events do not pile up from one iteration to the next.
        window.getInputContext()->eventQueue.clear();
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_windowProcMessages)->Arg(100000)->Unit(benchmark::kMillisecond);

namespace {

// A renderer without GL, so the loop runs headless.
class idleRenderer : public VYR::RENDERING::renderGL {
public:
    bool createContext(HDC dc, HWND hwnd, bool& recreate) override
    {
        // Reports success without making a context, and asks for no second attempt.
        recreate = false;
        return true;
    }
    bool makeCurrentContext() override { return true; }
    bool deleteContext() override { return true; }
    void swapBuffers() override { }
    bool init() override { return true; }
    void resetDevice(VYR::RENDERING::renderingContext*) override { }
    void emptyDiscardList() override { }
};

} // namespace

// Processor time of a loop with one clean window over a wall-clock interval.
static void BM_idleLoopCpu(benchmark::State& state)
{
    plat::window::useHeadlessVideo(true);
    const auto interval = std::chrono::milliseconds(state.range(0));
    for (auto _ : state) {
        application app;
        idleRenderer renderer;
        VYR::RENDERING::audioRenderer audio;
        winMain window(&renderer, &audio, false, false, "");
        // Starts the window clean, so that the loop has no update or frame pending.
        window.dirtyUpdate = false;
        window.dirtyRender = false;
        // Processor time of the process, not wall time: over a 1000 ms wait a loop that spins
        // reads near 1000, one that sleeps near 0.
        const std::clock_t before = std::clock();
        // mainLoop blocks this thread, so the closing message is posted from another one. That
        // thread uses the window by reference and is joined before the window is destroyed.
        std::thread closer([&] {
            std::this_thread::sleep_for(interval);
            plat::window::postMessage(window.getHWnd(), WM_CLOSE, 0, 0);
        });
        app.addWin(&window);
        app.mainLoop();
        closer.join();
        state.counters["cpu_ms"] = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    }
}
// A single iteration, since each one lasts as long as the whole interval.
BENCHMARK(BM_idleLoopCpu)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

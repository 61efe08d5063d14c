// GUI toolkit costs: one update and render pass over many labelled panels
// (drawn by a painter that only counts, so the toolkit's own work is what is
// measured), reading a 1,000-widget descriptor beside a bare TinyXML parse of
// the same text, and shortening a 1,000-character caption into 100 pixels.
//
// With a display (Xvfb under ctest), the same pass also runs for real: a shown
// engine window drawing its panels through the OpenGL renderer, each frame
// finished with glFinish so the GPU's work is counted. The peer is Dear ImGui
// drawing as many labelled buttons at the same places in one frame, rendered
// by its OpenGL2 backend in the same kind of window and context.
#include "bench/guiBenchSupport.h"
#include "engine/gui/panel.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/windows/application.h"
#include "engine/system/updateContext.h"
#include "platform/gl/context.h"
#include "platform/window/window.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <tinyxml.h>

#ifdef PLENVUE_HAVE_IMGUI_OPENGL2
#include <backends/imgui_impl_opengl2.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace VYR::GUI;
using gui_bench::guiWindow;
using gui_bench::loadFace;

// n labelled panels, each a label's parent, as a form of many fields builds.
void addLabelledPanels(guiController& gui, int n)
{
    for (int i = 0; i < n; ++i) {
        panel* p = gui.addPanel("p" + std::to_string(i), nullptr);
        p->setRect2D(static_cast<float>((i * 37) % 1800), static_cast<float>((i * 13) % 1000), 100, 40);
        label* l = gui.addLabel("l" + std::to_string(i), nullptr);
        l->connect(p, true);
        l->setCaption(std::string("Panel ") + std::to_string(i), false);
    }
}

void BM_UpdateAndRenderLabelledPanels(benchmark::State& state)
{
    guiWindow w;
    const int n = static_cast<int>(state.range(0));
    addLabelledPanels(*w.gui, n);
    w.gui->update();
    w.gui->render();
    for (auto _ : state) {
        w.win->getUpdateContext()->updateElapsedTime = 40;
        w.gui->update();
        w.gui->render();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["grids"] = static_cast<double>(w.painter->grids);
}
BENCHMARK(BM_UpdateAndRenderLabelledPanels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Building and then discarding the widgets: closing a window of many widgets
// must cost about what opening it did.
void BM_BuildLabelledPanels(benchmark::State& state)
{
    guiWindow w;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        addLabelledPanels(*w.gui, n);
        state.PauseTiming();
        w.gui->discard();
        w.gui->init();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_BuildLabelledPanels)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DiscardLabelledPanels(benchmark::State& state)
{
    guiWindow w;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        addLabelledPanels(*w.gui, n);
        state.ResumeTiming();
        w.gui->discard();
        state.PauseTiming();
        w.gui->init();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_DiscardLabelledPanels)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

std::string descriptorText(int n)
{
    std::string s = "<?xml version=\"1.0\" ?>\r\n<VYR_GUI_PROJECT>\r\n";
    for (int i = 0; i < n; ++i) {
        s += "    <WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"w" + std::to_string(i)
            + "\" WIDGET_ENABLED=\"1\" WIDGET_VISIBLE=\"1\" WIDGET_VALUE=\"0\" WIDGET_VALUE_MAX=\"100\">\r\n"
              "        <WIDGET_POSITION X=\"10.000000\" Y=\"20.000000\" Z=\"0.000000\" />\r\n"
              "        <WIDGET_SIZE X=\"100.000000\" Y=\"40.000000\" Z=\"1.000000\" />\r\n"
              "        <LAYOUT HEIGHT=\"1\" HEIGHT_OFFSET=\"0\" HEIGHT_PERC=\"0\" HORIZONTAL=\"3\" "
              "HORIZONTAL_OFFSET=\"0\" "
              "HORIZONTAL_PERC=\"0\" VERTICAL=\"3\" VERTICAL_OFFSET=\"0\" VERTICAL_PERC=\"0\" WIDTH=\"1\" "
              "WIDTH_OFFSET=\"0\" WIDTH_PERC=\"0\" />\r\n"
              "        <FONT_ISTANCE APPEND=\"...\" CAPTION=\"Panel\" CUT_TYPE=\"1\" HORIZONTAL_ALIGNMENT=\"0\" "
              "RESOURCE_ID=\"ID_FONT1\" VERTICAL_ALIGNMENT=\"0\" />\r\n"
              "    </WIDGET>\r\n";
    }
    return s + "</VYR_GUI_PROJECT>\r\n";
}

void BM_ReadDescriptor1000Widgets(benchmark::State& state)
{
    const std::string text = descriptorText(1000);
    for (auto _ : state) {
        state.PauseTiming();
        guiWindow w;
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.gui->openFromString(text, nullptr, "", false));
        state.PauseTiming();
        w.win.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadDescriptor1000Widgets)->Unit(benchmark::kMillisecond);

void BM_TinyXmlParseOnly1000Widgets(benchmark::State& state)
{
    const std::string text = descriptorText(1000);
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(text.c_str());
        benchmark::DoNotOptimize(doc.RootElement());
    }
}
BENCHMARK(BM_TinyXmlParseOnly1000Widgets)->Unit(benchmark::kMillisecond);

void BM_ComputeWidthLongCaption(benchmark::State& state)
{
    font::setFaceLoader(&loadFace);
    font f(nullptr);
    f.createFont("Arial", 8, false, false);
    const std::string caption(1000, 'a');
    for (auto _ : state) {
        std::string text = caption;
        f.computeWidth(text, 100, font::CUT_END_WORD, "...");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ComputeWidthLongCaption)->Unit(benchmark::kMicrosecond);

// --- the same pass for real, under a display -------------------------------------

namespace pw = plat::window;

// The shown window's drawing area, and where panel (or button) i lies in it,
// y up from the bottom edge.
constexpr int AREA_WIDTH = 1200;
constexpr int AREA_HEIGHT = 900;
constexpr int ITEM_WIDTH = 100;
constexpr int ITEM_HEIGHT = 40;
float itemX(int i) { return static_cast<float>((i * 37) % (AREA_WIDTH - ITEM_WIDTH)); }
float itemY(int i) { return static_cast<float>((i * 13) % (AREA_HEIGHT - ITEM_HEIGHT)); }
std::string itemCaption(int i) { return "Panel " + std::to_string(i); }

using shownWindowLoop = gui_bench::shownWindowLoopOf<AREA_WIDTH, AREA_HEIGHT>;

void BM_UpdateAndRenderLabelledPanelsGL(benchmark::State& state)
{
    shownWindowLoop w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        panel* p = w.gui->addPanel("p" + std::to_string(i), nullptr);
        p->setRect2D(itemX(i), itemY(i), ITEM_WIDTH, ITEM_HEIGHT);
        label* l = w.gui->addLabel("l" + std::to_string(i), nullptr);
        l->connect(p, true);
        l->setRect2D(0, 0, ITEM_WIDTH, ITEM_HEIGHT);
        l->setCaption(itemCaption(i), false);
    }
    w.gui->update();
    w.frame();
    for (auto _ : state) {
        w.window->getUpdateContext()->updateElapsedTime = 40;
        w.gui->update();
        w.frame();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#ifdef PLENVUE_HAVE_IMGUI_OPENGL2
// One ImGui frame of n labelled buttons at the panels' places, drawn by the
// OpenGL2 backend over the same cleared scene. The buttons are spread over
// windows of 1,000 (each window's draw list holds 16-bit indices).
void BM_ImGuiButtonsGL(benchmark::State& state)
{
    shownWindowLoop w;
    w.window->guiRenderEnabled = false;
    w.window->getRenderer()->makeCurrentContext();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(AREA_WIDTH, AREA_HEIGHT);
    io.IniFilename = nullptr;
    ImGui_ImplOpenGL2_Init();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> captions;
    for (int i = 0; i < n; ++i)
        captions.push_back(itemCaption(i));
    constexpr int PER_WINDOW = 1000;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground
        | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus;
    auto frame = [&] {
        ImGui_ImplOpenGL2_NewFrame();
        io.DeltaTime = 0.04f;
        ImGui::NewFrame();
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        for (int first = 0; first < n; first += PER_WINDOW) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            char name[32];
            std::snprintf(name, sizeof name, "buttons %d", first / PER_WINDOW);
            ImGui::Begin(name, nullptr, flags);
            for (int i = first; i < n && i < first + PER_WINDOW; ++i) {
                // ImGui's y runs down from the top edge.
                ImGui::SetCursorPos(ImVec2(itemX(i), AREA_HEIGHT - itemY(i) - ITEM_HEIGHT));
                ImGui::Button(captions[static_cast<std::size_t>(i)].c_str(), ImVec2(ITEM_WIDTH, ITEM_HEIGHT));
            }
            ImGui::End();
        }
        ImGui::PopStyleVar();
        ImGui::Render();
        w.window->drawFrame();
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext();
}
#endif

// The display benchmarks, registered only when a window opens and draws.
void registerDisplayBenchmarks()
{
    if (!std::getenv("DISPLAY"))
        return;
    pw::useHeadlessVideo(false);
    if (!pw::startVideo())
        return;
    plat::gl::setMaxSamples(0);
    {
        shownWindowLoop probe;
        if (!probe.shown())
            return;
    }
    benchmark::RegisterBenchmark("BM_UpdateAndRenderLabelledPanelsGL", BM_UpdateAndRenderLabelledPanelsGL)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
#ifdef PLENVUE_HAVE_IMGUI_OPENGL2
    benchmark::RegisterBenchmark("BM_ImGuiButtonsGL", BM_ImGuiButtonsGL)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerDisplayBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

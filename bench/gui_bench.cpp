// GUI toolkit costs: one update and render pass over many labelled panels
// (drawn by a painter that only counts, so the toolkit's own work is what is
// measured), reading a 1,000-widget descriptor beside a bare TinyXML parse of
// the same text, and shortening a 1,000-character caption into 100 pixels.
#include "bench/guiBenchSupport.h"
#include "engine/gui/panel.h"
#include "engine/system/updateContext.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <string>

namespace {

using namespace VYR::GUI;
using gui_bench::guiWindow;
using gui_bench::loadFace;

void BM_UpdateAndRenderLabelledPanels(benchmark::State& state)
{
    guiWindow w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        panel* p = w.gui->addPanel("p" + std::to_string(i), nullptr);
        p->setRect2D(static_cast<float>((i * 37) % 1800), static_cast<float>((i * 13) % 1000), 100, 40);
        label* l = w.gui->addLabel("l" + std::to_string(i), nullptr);
        l->connect(p, true);
        l->setCaption(std::string("Panel ") + std::to_string(i), false);
    }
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

std::string descriptorText(int n)
{
    std::string s = "<?xml version=\"1.0\" ?>\r\n<VYR_GUI_PROJECT>\r\n";
    for (int i = 0; i < n; ++i) {
        s += "    <WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"w" + std::to_string(i) +
             "\" WIDGET_ENABLED=\"1\" WIDGET_VISIBLE=\"1\" WIDGET_VALUE=\"0\" WIDGET_VALUE_MAX=\"100\">\r\n"
             "        <WIDGET_POSITION X=\"10.000000\" Y=\"20.000000\" Z=\"0.000000\" />\r\n"
             "        <WIDGET_SIZE X=\"100.000000\" Y=\"40.000000\" Z=\"1.000000\" />\r\n"
             "        <LAYOUT HEIGHT=\"1\" HEIGHT_OFFSET=\"0\" HEIGHT_PERC=\"0\" HORIZONTAL=\"3\" HORIZONTAL_OFFSET=\"0\" "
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

} // namespace

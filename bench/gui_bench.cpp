// GUI toolkit costs: one update and render pass over many labelled panels
// (drawn by a painter that only counts, so the toolkit's own work is what is
// measured), reading a 1,000-widget descriptor beside a bare TinyXML parse of
// the same text, and shortening a 1,000-character caption into 100 pixels.
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/updateContext.h"
#include "engine/system/winMain.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <string>

namespace {

using namespace VYR::GUI;

class countingPainter : public guiPainter {
public:
    void pushSkin(const std::string&, bool) override {}
    void pushAlpha() override {}
    void pushBlend() override {}
    void popState(int) override {}
    bool pushScissor(const clipRect& r) override { return r.width > 0 && r.height > 0; }
    void popScissor() override {}
    bool cacheGrid(gridGeometry& g) override { return g.cached = true; }
    void drawGrid(gridGeometry& g, const widget*) override
    {
        ++grids;
        g.dirty = 0;
    }
    void discardGrid(gridGeometry& g) override { g.cached = false; }
    void drawText(const font&, const std::string& text, int, int, const VYR::CORE::color&) override
    {
        chars += text.size();
    }
    std::size_t grids = 0, chars = 0;
};

class fixedFace : public fontFace {
public:
    bool measure(const std::string& text, int& width) const override
    {
        width = static_cast<int>(text.size()) * 7;
        return true;
    }
};

std::unique_ptr<fontFace> loadFace(const std::string&, int, bool, bool) { return std::make_unique<fixedFace>(); }

struct guiWindow {
    guiWindow()
    {
        guiController::install();
        font::setFaceLoader(&loadFace);
        win = std::make_unique<VYR::SYSTEM::winMain>(nullptr, nullptr, false, false, "bench");
        gui = static_cast<guiController*>(win->getGuiController());
        auto p = std::make_unique<countingPainter>();
        painter = p.get();
        gui->setPainter(std::move(p));
        win->getRenderingContext()->width = 1920;
        win->getRenderingContext()->height = 1080;
        gui->init();
    }
    std::unique_ptr<VYR::SYSTEM::winMain> win;
    guiController* gui = nullptr;
    countingPainter* painter = nullptr;
};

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

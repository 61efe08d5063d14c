// Text widgets: typing 2,000 characters into a text edit, one per update
// pass (each insert fits the visible part again, so the cost grows with the
// text scrolled past), then Home and End; and laying out a full 256-line
// rich text box again. The peers are Dear ImGui's InputText fed the same
// characters one per frame and TextWrapped over the same lines.
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace VYR::GUI;
namespace IN = VYR::SYSTEM::INPUT;

// One iteration types this many characters, and the same constant sizes the ImGui buffer, so both
// peers handle the same amount of text.
constexpr int CHARACTERS = 2000;
constexpr int LINES = 256;

// Stands in for a real font: each byte is 7 units wide, so layout needs no font file and the
// widths are the same on every run. A 42-character string measures 294, close to the 300 width
// given to the text edit below.
class advanceFace : public fontFace {
public:
    bool measure(const std::string& text, int& width) const override
    {
        width = static_cast<int>(text.size()) * 7;
        return true;
    }
};

// Ignores the requested name, size and styles, so every font the widgets ask for measures alike.
std::unique_ptr<fontFace> loadFace(const std::string&, int, bool, bool) { return std::make_unique<advanceFace>(); }

// The controller and the face loader are set before the window is created, and the loader is
// removed only after the window is gone, so the window never outlives it. The gui pointer is
// borrowed from the window and must not be used after win is reset.
struct textWindow {
    textWindow()
    {
        guiController::install();
        font::setFaceLoader(&loadFace);
        win = std::make_unique<VYR::SYSTEM::winMain>(nullptr, nullptr, false, false, "bench");
        gui = static_cast<guiController*>(win->getGuiController());
        win->getRenderingContext()->width = 1280;
        win->getRenderingContext()->height = 1024;
        gui->init();
    }
    ~textWindow()
    {
        win.reset();
        font::setFaceLoader(nullptr);
    }
    // Only queues the event, which the queue entry then owns. The caller has to run update()
    // afterwards, and several events may be queued for one pass.
    void send(IN::EVENT_TYPE type, widget* target, int key, int character)
    {
        win->getInputContext()->eventQueue.emplace_back(
            type, widget::eventPointer(new IN::inputEvent(type, target, nullptr, key, character)));
    }
    void update()
    {
        // A fixed time step keeps each pass independent of how long the previous one really took.
        win->getUpdateContext()->updateElapsedTime = 16;
        gui->update();
    }
    std::unique_ptr<VYR::SYSTEM::winMain> win;
    guiController* gui = nullptr;
};

std::string lineText(int i)
{
    return "Line " + std::to_string(i)
        + ": the arch is scanned, segmented and staged; each tooth keeps its own axis and its planned movement.";
}

void BM_TextEditType2000ThenHomeEnd(benchmark::State& state)
{
    textWindow w;
    textedit* t = w.gui->addTextedit("edit", nullptr);
    t->setSize(300, 22);
    for (auto _ : state) {
        // Every iteration starts from an empty caption; otherwise the text would grow from one
        // iteration to the next and the later ones would cost more.
        t->setCaption(std::string(), false);
        // Built here rather than through send(), which has no parameters for the extra mouse
        // arguments.
        w.win->getInputContext()->eventQueue.emplace_back(IN::MOUSE_LEFT_CLICK,
            widget::eventPointer(new IN::inputEvent(IN::MOUSE_LEFT_CLICK, t, nullptr, 0, 0, 0, 0, 0)));
        w.update();
        for (int i = 0; i < CHARACTERS; ++i) {
            w.send(IN::KEY_CHAR, t, 0, 'a' + i % 26);
            w.update();
        }
        // 36 is Home and 35 is End, the same codes the ImGui peer maps. Press and release are
        // queued together and share one update pass.
        for (int key : {36, 35}) {
            w.send(IN::KEY_DOWN, t, key, 0);
            w.send(IN::KEY_UP, t, key, 0);
            w.update();
        }
        w.send(IN::KEY_UP, t, 13, 0);
        w.update();
        benchmark::DoNotOptimize(t->getCaption().size());
    }
    // The time for the clear, the click and the closing keys is also spread over these characters.
    state.SetItemsProcessed(state.iterations() * CHARACTERS);
}
BENCHMARK(BM_TextEditType2000ThenHomeEnd)->Unit(benchmark::kMillisecond);

void BM_RichTextRelayout256Lines(benchmark::State& state)
{
    textWindow w;
    richtextbox* box = w.gui->addRichtextbox("rich", nullptr);
    box->setSize(400, 1000);
    const VYR::CORE::color black(0, 0, 0, 255);
    // The lines are added once, outside the timed loop, so only the repeated layout is measured.
    for (int i = 0; i < LINES; ++i) {
        box->appendLine(font::ALIGN_LEFT);
        box->append(lineText(i), black, "ID_FONT1");
    }
    std::size_t runs = 0;
    for (auto _ : state) {
        box->layoutNow();
        runs = box->getRenderRuns().size();
        benchmark::DoNotOptimize(runs);
    }
    state.SetItemsProcessed(state.iterations() * LINES);
    // Holds the number of render runs left by the last layout pass.
    state.counters["rows"] = static_cast<double>(runs);
}
BENCHMARK(BM_RichTextRelayout256Lines)->Unit(benchmark::kMillisecond);

// --- peer: Dear ImGui ----------------------------------------------------------

struct imguiFrame {
    // No ini file is read or written, so saved window settings can't alter a run. Fetching the
    // texture data builds the font atlas, which NewFrame needs even though nothing is drawn on
    // screen.
    imguiFrame()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 1024);
        io.IniFilename = nullptr;
        io.KeyMap[ImGuiKey_Home] = 36;
        io.KeyMap[ImGuiKey_End] = 35;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~imguiFrame() { ImGui::DestroyContext(); }
    // Runs body inside one window of fixed place and size, so the wrap width stays constant. The
    // timing covers the whole frame, from NewFrame to Render.
    template <class F> void frame(F&& body)
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, 1000));
        ImGui::Begin("text");
        body();
        ImGui::End();
        ImGui::Render();
    }
};

void BM_ImGuiInputTextType2000ThenHomeEnd(benchmark::State& state)
{
    imguiFrame g;
    char buffer[CHARACTERS + 16];
    for (auto _ : state) {
        buffer[0] = 0;
        ImGui::SetWindowFocus(nullptr);
        bool first = true;
        // Keyboard focus is requested only in the first frame of an iteration. That frame runs
        // before any character is queued.
        auto field = [&] {
            if (first)
                ImGui::SetKeyboardFocusHere();
            first = false;
            ImGui::PushItemWidth(300);
            ImGui::InputText("##edit", buffer, sizeof(buffer));
        };
        g.frame(field);
        ImGuiIO& io = ImGui::GetIO();
        for (int i = 0; i < CHARACTERS; ++i) {
            io.AddInputCharacter(static_cast<unsigned>('a' + i % 26));
            g.frame(field);
        }
        // ImGui detects a press by comparing key states between frames, so each key is held for
        // one frame and released in the next: four frames for the two keys.
        for (int key : {36, 35}) {
            io.KeysDown[key] = true;
            g.frame(field);
            io.KeysDown[key] = false;
            g.frame(field);
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * CHARACTERS);
}
BENCHMARK(BM_ImGuiInputTextType2000ThenHomeEnd)->Unit(benchmark::kMillisecond);

void BM_ImGuiTextWrapped256Lines(benchmark::State& state)
{
    imguiFrame g;
    std::vector<std::string> lines;
    for (int i = 0; i < LINES; ++i)
        lines.push_back(lineText(i));
    for (auto _ : state) {
        // ImGui keeps no layout between frames, so every frame wraps all the lines again.
        g.frame([&] {
            for (const std::string& l : lines)
                ImGui::TextWrapped("%s", l.c_str());
        });
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_ImGuiTextWrapped256Lines)->Unit(benchmark::kMillisecond);

} // namespace

// Tree view costs on 10,000 items (10 parents of 999 children, all open): one
// layout pass, and a Shift-click that selects a run of 1,000 siblings (the
// selection keeps a hash set beside its list, so the run costs linear time
// where list look-ups would cost quadratic). The peer is a Dear ImGui frame
// drawing the same tree with TreeNodeEx rows under ImGuiListClipper, and its
// own range selection kept in a hash set.
#include "bench/guiBenchSupport.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/system/inputContext.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace VYR::GUI;

// 10 parents of 1,000 children but the last of 990: 10,000 items.
constexpr int PARENTS = 10;
constexpr int CHILDREN = 1000;
constexpr int ITEMS = 10000;
// The last parent takes what is left of the total: 10000 - 10 - 9 * 1000 = 990 children, so
// parents and children together make exactly ITEMS rows.
int childrenOf(int parent) { return parent == PARENTS - 1 ? ITEMS - PARENTS - (PARENTS - 1) * CHILDREN : CHILDREN; }

struct treeWindow : gui_bench::guiWindow {
    treeWindow()
    {
        tree = gui->addTreeview("tree", nullptr);
        tree->setSize(400, 800);
        for (int p = 0; p < PARENTS; ++p) {
            // attachItem gives back an index, not the item, so the parent is fetched through
            // getWidget before children can be attached to it.
            const int at = tree->attachItem(nullptr, "parent " + std::to_string(p));
            auto* parent = static_cast<item*>(tree->getWidget(at));
            parent->getFlags().setFlag(widget::TREE_OPEN);
            parents.push_back(parent);
            for (int c = 0; c < childrenOf(p); ++c)
                tree->attachItem(parent, "child " + std::to_string(p) + "." + std::to_string(c));
        }
        // Laid out once here, because the Shift-click benchmark makes no layout call of its own.
        tree->layoutTree();
    }
    // The window goes first, while the face loader is still set. Left to the base's own
    // destruction it would go after this body, with the loader already cleared.
    ~treeWindow()
    {
        win.reset();
        font::setFaceLoader(nullptr);
    }
    // Hands a hand-made event straight to the tree's handler, past any event queue. No Shift state
    // is passed in; the caller sets it in the input context's keys beforehand.
    void click(item* it)
    {
        VYR::SYSTEM::INPUT::inputEvent e(VYR::SYSTEM::INPUT::MOUSE_LEFT_CLICK, it, nullptr, 0, 0, 0, 0, 0);
        tree->onMouseLeftClickItem(&e);
    }
    treeview* tree = nullptr;
    std::vector<item*> parents;
};

// Building 10,000 items is not what is measured: both benchmarks share one tree.
treeWindow& sharedTree()
{
    // Built by whichever benchmark calls first, ahead of its timed loop. The selection mode and
    // the selection left by one benchmark carry over to the next.
    static treeWindow w;
    return w;
}

void BM_TreeViewLayout(benchmark::State& state)
{
    treeWindow& w = sharedTree();
    for (auto _ : state) {
        // Marked stale in each iteration, so that the pass has a layout to redo.
        w.tree->treeLayoutDirty();
        w.tree->layoutTree();
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
    state.counters["height"] = static_cast<double>(w.tree->getContentPanel()->getSizeMember().y);
}
BENCHMARK(BM_TreeViewLayout)->Unit(benchmark::kMillisecond);

void BM_TreeViewShiftClickRun(benchmark::State& state)
{
    treeWindow& w = sharedTree();
    w.tree->setSelectionMode(treeview::MULTIPLE);
    // Child index 999 exists only under a parent with the full 1,000 children, so the last parent
    // would not do here.
    item* parent = w.parents[3];
    item* first = parent->getChildItemAtIndex(0);
    item* last = parent->getChildItemAtIndex(CHILDREN - 1);
    VYR::SYSTEM::INPUT::inputContext* input = w.win->getInputContext();
    std::size_t selected = 0;
    for (auto _ : state) {
        // The plain click sets the start of the run and the Shift-click its end, so an iteration
        // times two clicks and selects the run anew.
        input->keys[treeview::VK_SHIFT] = false;
        w.click(first);
        input->keys[treeview::VK_SHIFT] = true;
        w.click(last);
        selected = w.tree->getSelectedItems().size();
    }
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_TreeViewShiftClickRun)->Unit(benchmark::kMillisecond);

// --- peer: Dear ImGui ----------------------------------------------------------

struct imguiTree {
    // The tree is flattened into rows in display order; a row's index serves as its widget id and
    // as its key in the selection.
    struct row {
        std::string label;
        int depth;
    };
    imguiTree()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // No platform or renderer backend is attached, so the display size is set by hand and the
        // font atlas is built by asking for its pixels, both ahead of the first NewFrame.
        io.DisplaySize = ImVec2(1920, 1080);
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int p = 0; p < PARENTS; ++p) {
            rows.push_back({"parent " + std::to_string(p), 0});
            for (int c = 0; c < childrenOf(p); ++c)
                rows.push_back({"child " + std::to_string(p) + "." + std::to_string(c), 1});
        }
    }
    ~imguiTree() { ImGui::DestroyContext(); }
    // Returns the number of rows submitted, which is the clipper's share and not all 10,000.
    int frame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("tree");
        int drawn = 0;
        ImGuiListClipper clipper;
        // No row height is given, so the clipper measures the first row and works out the visible
        // range from it; this relies on rows of equal height.
        clipper.Begin(static_cast<int>(rows.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const row& r = rows[static_cast<std::size_t>(i)];
                // Without NoTreePushOnOpen each open node would need a matching TreePop, which a
                // flat, clipped list cannot pair up.
                ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_NoTreePushOnOpen | ImGuiTreeNodeFlags_DefaultOpen;
                if (r.depth > 0)
                    flags |= ImGuiTreeNodeFlags_Leaf;
                if (selected.count(i))
                    flags |= ImGuiTreeNodeFlags_Selected;
                ImGui::Indent(static_cast<float>(r.depth) * 10);
                ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<std::intptr_t>(i)), flags, "%s", r.label.c_str());
                ImGui::Unindent(static_cast<float>(r.depth) * 10);
                ++drawn;
            }
        }
        ImGui::End();
        ImGui::Render();
        return drawn;
    }
    // The run of siblings between two rows of one parent.
    void selectRange(int a, int b)
    {
        // Replaces the earlier selection. Both ends are included and may come in either order: (5,
        // 3) selects rows 3, 4 and 5.
        selected.clear();
        for (int i = std::min(a, b); i <= std::max(a, b); ++i)
            selected.insert(i);
    }
    std::vector<row> rows;
    std::unordered_set<int> selected;
};

void BM_ImGuiTreeFrame(benchmark::State& state)
{
    imguiTree t;
    int drawn = 0;
    for (auto _ : state)
        drawn = t.frame();
    state.counters["rows drawn"] = drawn;
}
BENCHMARK(BM_ImGuiTreeFrame)->Unit(benchmark::kMillisecond);

void BM_ImGuiRangeSelection(benchmark::State& state)
{
    imguiTree t;
    // A full parent and its children take 1,001 rows, so this is row 3 * 1001 + 1 = 3004, the
    // first child of parent 3; the run ends at row 4003.
    const int first = 3 * (CHILDREN + 1) + 1;
    for (auto _ : state) {
        // One row and then the whole run, as the plain click and the Shift-click do in the tree
        // view benchmark.
        t.selectRange(first, first);
        t.selectRange(first, first + CHILDREN - 1);
        benchmark::DoNotOptimize(t.selected.size());
    }
    state.counters["selected"] = static_cast<double>(t.selected.size());
}
BENCHMARK(BM_ImGuiRangeSelection)->Unit(benchmark::kMillisecond);

} // namespace

// The main window when memory runs short: the allocations of the drawing
// thread above a size are made to fail (this program replaces the global
// operator new; the case readers' worker keeps allocating), or the graphics
// driver refuses the models' buffers, so the models' render caches cannot be
// built. The program goes on: the models are left undrawn and not built
// again every frame, the rest of the window is drawn, one box says so, and
// the case is still saved whole; a case opened with memory enough shows
// again. A command that runs short is given up, the case as it was.
#include "tests/app/main/mainWindowSupport.h"

#include "app/cases/modelSet.h"
#include "app/cases/workSheet.h"
#include "app/frame/applicationStateManager.h"
#include "app/tools/gwWizardContainerMeasures.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/widgets/tab.h"
#include "engine/rendering/gl/renderGL.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Armed on one thread: the allocations of at least failFrom bytes that this
// program's own code makes there fail. The libraries it loads (Mesa's
// shader compiler allocates through operator new on the drawing thread too)
// keep their memory.
// The first passLarge of them still succeed.
thread_local bool armedHere = false;
thread_local int passLarge = 0;
// The arming ends with the first allocation that fails.
thread_local bool failOnce = false;
std::size_t failFrom = 0;
std::atomic<int> failedAllocations{0};

} // namespace

// The bounds of the executable's code, from the linker.
extern "C" char __executable_start;
extern "C" char etext;

namespace {

void* allocate(std::size_t n, const void* caller)
{
    const char* from = static_cast<const char*>(caller);
    if (armedHere && n >= failFrom && from >= &__executable_start && from < &etext && passLarge-- <= 0) {
        ++failedAllocations;
        if (failOnce)
            armedHere = false;
        return nullptr;
    }
    return std::malloc(n == 0 ? 1 : n);
}

} // namespace

void* operator new(std::size_t n)
{
    if (void* p = allocate(n, __builtin_return_address(0)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = allocate(n, __builtin_return_address(0)))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, __builtin_return_address(0)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, __builtin_return_address(0)); }
// GCC sees gtest's new inlined beside these frees and takes them for a
// mismatch; every allocation above comes from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class DrawMemory : public mainWindowFixture {
protected:
    void TearDown() override
    {
        armedHere = false;
        passLarge = 0;
        failOnce = false;
        RENDERING::renderGL::refuseUploadsFrom(0);
        if (!xid.empty())
            pt::xdotoolOn(xid, {"mouseup", "--window", "1"});
        mainWindowFixture::TearDown();
    }

    // Opens the sample case through the Open item, answering the dialog and
    // the case-opened box (and then the given box, when there is one).
    void openThroughTheMenu(const std::string& alsoBox = std::string())
    {
        plat::dialog::ScriptedProvider::Answer answer;
        answer.accepted = true;
        answer.path = PLENVUE_SAMPLE_CASE;
        boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", answer);
        boxes->expectMessageBox(app->getText(60), plat::win::IDOK);
        if (!alsoBox.empty())
            boxes->expectMessageBox(alsoBox, plat::win::IDOK);
        ASSERT_EQ(click(window->gItemOpen), 0);
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK && boxes->pendingExpectations() == 0; }, 120000))
            << "the case did not open";
        pt::xdotoolOn(xid,
            {"mousemove", "--window", "--sync", std::to_string(width() / 2),
                std::to_string(height() - static_cast<int>(win1::STATUS_HEIGHT) / 2)});
        pumpFor(500);
    }
    // Model pixels (lit grey to brown: blue not above red, neither white nor
    // the trackball's black and green lines) in the middle of the view,
    // where the two arches meet.
    int modelPixels(const pt::Capture& shot)
    {
        const int top = height() - static_cast<int>(win1::MENU_HEIGHT + win1::BAND_HEIGHT) - 4;
        const int bottom = static_cast<int>(win1::STATUS_HEIGHT) + 4;
        const int middle = (top + bottom) / 2;
        int n = 0;
        for (int y = middle - 150; y < middle + 150; y += 2)
            for (int x = width() / 4; x < 3 * width() / 4; x += 2) {
                const rgb p = shot.rgb(x, y);
                n += p[2] <= p[0] + 4 && p[1] <= p[0] + 30 && p[0] + p[1] + p[2] > 120
                    && !(p[0] > 245 && p[1] > 245 && p[2] > 245);
            }
        return n;
    }
    // Whether the menu bar looks in shot as it does in before.
    bool menuBarAsIn(const pt::Capture& shot, const pt::Capture& before)
    {
        const int band = height() - static_cast<int>(win1::MENU_HEIGHT) / 2;
        int same = 0, all = 0;
        for (int x = 0; x < width(); x += 4, ++all)
            same += near(shot.rgb(x, band), before.rgb(x, band));
        return same > all * 9 / 10;
    }
    std::size_t boxesSaying(int text)
    {
        std::size_t n = 0;
        for (const auto& r : boxes->requests())
            n += r.text == app->getText(text);
        return n;
    }
    std::size_t memoryBoxes() { return boxesSaying(win1::TEXT_NO_MEMORY_TO_SHOW); }
    orthoModelSet& models() { return dynamic_cast<orthoModelSet&>(app->workSheet.getCurrentModelSet()); }
};

TEST_F(DrawMemory, modelsThatCannotBeDrawnStayUndrawnOnceToldAndTheCaseStillSaves)
{
    start();
    const pt::Capture empty = screen();
    // Every allocation of 64 KiB or more on the drawing thread fails: a
    // render chunk's scratch is several times that.
    failFrom = 64 * 1024;
    armedHere = true;
    openThroughTheMenu(app->getText(win1::TEXT_NO_MEMORY_TO_SHOW));
    armedHere = false;
    ASSERT_EQ(memoryBoxes(), 1u) << "the user was not told";
    const int failedOnce = failedAllocations.load();
    EXPECT_GT(failedOnce, 0);

    // Later frames build nothing again and tell nobody again.
    armedHere = true;
    pumpFor(1500);
    armedHere = false;
    EXPECT_EQ(failedAllocations.load(), failedOnce) << "the failing build is tried again";
    EXPECT_EQ(memoryBoxes(), 1u);

    // The window: no model in the view, the bars and the background as on
    // the start page around it.
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_main", "modelsLeftUndrawn");
    EXPECT_EQ(modelPixels(shot), 0);
    EXPECT_TRUE(menuBarAsIn(shot, empty)) << "the menu bar was not drawn";
    const rgb corner = shot.rgb(width() - 30, height() - static_cast<int>(win1::MENU_HEIGHT + win1::BAND_HEIGHT) - 30);
    EXPECT_GT(corner[2], corner[0] + 10) << "no background gradient";

    // The case saves whole, as it was read.
    ASSERT_TRUE(app->workSheet.writeCaseToFile());
    auto reread = app->workSheet.makeReadingSheet();
    ASSERT_TRUE(reread->openCaseFromFile(
        app->workSheet.getCaseFilePath(app->workSheet.caseInfo[workSheet::CASE_FILE]), nullptr));
    for (unsigned i = 0; i < 2; ++i) {
        const MESH::editMesh& open = *models().mesh(i).getEditMesh();
        const MESH::editMesh& back = *reread->getCurrentMesh(i).getEditMesh();
        EXPECT_GT(open.face.size(), 1000u);
        EXPECT_EQ(back.face.size(), open.face.size()) << "mesh " << i;
        EXPECT_EQ(back.vert.size(), open.vert.size()) << "mesh " << i;
    }

    // The same case opened again with memory enough shows both arches.
    openThroughTheMenu();
    EXPECT_GT(modelPixels(screen()), 1000);
    EXPECT_EQ(memoryBoxes(), 1u);
}

TEST_F(DrawMemory, buffersTheDriverCannotAllocateLeaveTheModelsUndrawnOnceTold)
{
    // The driver's refusals were never asked for: under a tight limit the
    // edge pass drew from a buffer without storage and the program ended
    // inside the driver. Here the driver refuses every buffer of 64 KiB or
    // more, as it refuses what it cannot allocate; the window's own small
    // buffers still go through.
    start();
    const pt::Capture empty = screen();
    RENDERING::renderGL::refuseUploadsFrom(64 * 1024);
    openThroughTheMenu(app->getText(win1::TEXT_NO_MEMORY_TO_SHOW));
    ASSERT_EQ(memoryBoxes(), 1u) << "the user was not told";
    pumpFor(1500);
    EXPECT_EQ(memoryBoxes(), 1u);
    for (unsigned i = 0; i < 2; ++i) {
        const MESH::editMesh& m = *models().mesh(i).getEditMesh();
        EXPECT_TRUE(m.renderOutOfMemory) << "mesh " << i;
        for (const auto& list : m.chunkLists)
            EXPECT_TRUE(list.empty()) << "mesh " << i;
        EXPECT_GT(m.face.size(), 1000u) << "mesh " << i;
    }
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_main", "modelsTheDriverCannotHold");
    EXPECT_EQ(modelPixels(shot), 0);
    EXPECT_TRUE(menuBarAsIn(shot, empty)) << "the menu bar was not drawn";

    // The program goes on: with memory enough the case opened again shows.
    RENDERING::renderGL::refuseUploadsFrom(0);
    openThroughTheMenu();
    EXPECT_GT(modelPixels(screen()), 1000);
    EXPECT_EQ(memoryBoxes(), 1u);
}

TEST_F(DrawMemory, aMeshThatRunsShortPartWayThroughItsChunksKeepsNoneOfThem)
{
    // The upper arch's caches built again with the first 0, 1, 2 ... large
    // allocations granted: whichever fails, the chunks built before it go
    // too. The lower arch stays drawn; one box says so for the case.
    start();
    failFrom = 64 * 1024;
    openThroughTheMenu();
    MESH::editMesh& upper = *models().mesh(0).getEditMesh();
    const MESH::editMesh& lower = *models().mesh(1).getEditMesh();
    const auto built = [](const MESH::editMesh& m) {
        return std::any_of(m.renderCacheValid.begin(), m.renderCacheValid.end(), [](bool v) { return v; });
    };
    ASSERT_TRUE(built(upper));
    boxes->expectMessageBox(app->getText(win1::TEXT_NO_MEMORY_TO_SHOW), plat::win::IDOK);
    int granted = 0;
    for (; granted < 40; ++granted) {
        upper.invalidateRenderCaches(true);
        const int before = failedAllocations.load();
        passLarge = granted;
        armedHere = true;
        const bool drawn = pumpUntil([&] { return failedAllocations.load() > before || built(upper); });
        armedHere = false;
        ASSERT_TRUE(drawn) << "no frame drew the upper arch";
        if (failedAllocations.load() == before)
            break;
        pumpFor(100);
        for (const auto& list : upper.chunkLists)
            EXPECT_TRUE(list.empty()) << granted << " large allocations granted";
        EXPECT_FALSE(built(upper)) << granted;
        EXPECT_TRUE(built(lower)) << granted;
    }
    EXPECT_GT(granted, 2) << "the caches were never built part way";
    EXPECT_LT(granted, 40) << "the caches were never built whole";
    EXPECT_EQ(memoryBoxes(), 1u);
}

TEST_F(DrawMemory, aDepthOrderedDrawThatRunsShortGivesTheMeshLocksBack)
{
    // Transparent models are drawn from a depth-ordered copy each node makes
    // every frame, outside the mesh's own caches.
    start();
    failFrom = 64 * 1024;
    openThroughTheMenu();
    auto flags = app->settings->displayRenderFlags.cV();
    flags.setFlag(MESH::EDITING::editMeshNode::RENDER_TRANSPARENT);
    app->settings->displayRenderFlags.V() = flags;
    pumpFor(300);
    boxes->expectMessageBox(app->getText(win1::TEXT_NO_MEMORY_TO_SHOW), plat::win::IDOK);
    const int before = failedAllocations.load();
    armedHere = true;
    const bool failed = pumpUntil([&] { return failedAllocations.load() > before; });
    pumpFor(300);
    const int failedOnce = failedAllocations.load();
    pumpFor(500);
    armedHere = false;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failedAllocations.load(), failedOnce) << "the copies are made again";
    EXPECT_EQ(memoryBoxes(), 1u);
    // A worker may take either mesh again.
    for (unsigned i = 0; i < 2; ++i) {
        bool taken = false;
        std::thread worker([&] {
            SYSTEM::mutex& lock = models().mesh(i).renderMutex();
            taken = lock.wait(0) == 0;
            if (taken)
                lock.release();
        });
        worker.join();
        EXPECT_TRUE(taken) << "the draw kept mesh " << i << " locked";
    }
}

TEST_F(DrawMemory, aCommandThatRunsShortOfMemoryIsGivenUpTheCaseKeptAndTheUserToldOnce)
{
    // The general measures command copies the shown arches for its tool,
    // then opens it. An allocation that failed there ended the program with
    // the case. Here the first large allocation fails once the command
    // starts.
    start();
    openThroughTheMenu();
    click(window->gTab->getItemTab(1));
    pumpFor(200);
    std::size_t faces[2];
    for (unsigned i = 0; i < 2; ++i)
        faces[i] = models().mesh(i).getEditMesh()->face.size();
    boxes->expectMessageBox(app->getText(win1::TEXT_NO_MEMORY_TO_FINISH), plat::win::IDOK);
    const int failed = failedAllocations.load();
    failFrom = 64 * 1024;
    failOnce = true;
    armedHere = true;
    ASSERT_EQ(click(window->gItemGlobalMeasures), 0);
    const bool told = pumpUntil([&] { return boxes->pendingExpectations() == 0; });
    armedHere = false;
    ASSERT_TRUE(told) << "the user was not told";
    EXPECT_EQ(failedAllocations.load(), failed + 1);
    pumpFor(500);
    EXPECT_EQ(boxesSaying(win1::TEXT_NO_MEMORY_TO_FINISH), 1u);
    EXPECT_EQ(memoryBoxes(), 0u);
    EXPECT_EQ(state(), STATE_WORK);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(models().mesh(i).getEditMesh()->face.size(), faces[i]) << "mesh " << i;
    EXPECT_GT(modelPixels(screen()), 1000) << "the case is no longer shown";

    // With memory enough the same command opens its tool on both arches.
    ASSERT_EQ(click(window->gItemGlobalMeasures), 0);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_GENERAL_MEASURES; }));
    auto* measures = dynamic_cast<gwWizardContainerMeasures*>(window->measuresContainer);
    ASSERT_NE(measures, nullptr);
    EXPECT_EQ(measures->measured.models.size(), 2u);
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(300);
}

} // namespace

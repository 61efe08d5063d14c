// The hole filling through the test host in the real main window: PLY
// copies of the sample scans with face patches cut out, read by the tool's
// render, then Fill: the worker announces its steps model by model, leaves
// no boundary edge, records nothing to undo, and with no models reports 100
// at once. Cancel asks; Yes drops the models and goes to the start page.
// A reset while the worker fills (a case opened) waits for it to end.
#include "tests/app/tools/toolTestSupport.h"
#include "tests/app/tools/openEdges.h"

#include "app/tools/gwHoleFilling.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/postprocessing/editing.h"
#include "engine/system/callBack.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace toolTesting;

namespace {

// The progress values in the order they were set, from any thread.
struct progressRecorder {
    void changed()
    {
        const std::lock_guard<std::mutex> lock(guard);
        values.push_back(field->cV());
    }
    std::vector<float> taken()
    {
        const std::lock_guard<std::mutex> lock(guard);
        std::vector<float> out;
        out.swap(values);
        return out;
    }
    VYR::SYSTEM::field<float>* field = nullptr;
    std::mutex guard;
    std::vector<float> values;
};

// Ends the test program when a call does not come back within the limit:
// a main thread waiting on a worker that waits on the main thread never
// would, and the failure should say so rather than run into the test's
// time limit.
class hangGuard {
public:
    hangGuard(const char* what, std::chrono::seconds limit)
        : watcher([this, what, limit] {
            std::unique_lock<std::mutex> lock(guard);
            if (!changed.wait_for(lock, limit, [this] { return done; })) {
                std::fprintf(
                    stderr, "%s did not come back within %lld s\n", what, static_cast<long long>(limit.count()));
                std::_Exit(EXIT_FAILURE);
            }
        })
    {
    }
    ~hangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(guard);
            done = true;
        }
        changed.notify_all();
        watcher.join();
    }

private:
    std::mutex guard;
    std::condition_variable changed;
    bool done = false;
    std::thread watcher;
};

class HoleFilling : public toolWindowFixture {
protected:
    void SetUp() override
    {
        toolWindowFixture::SetUp();
        if (IsSkipped())
            return;
        openSampleCase();
        container = hostContainer<gwWizardContainerHoleFilling>("gHFtest");
        ASSERT_NE(container, nullptr);
        recorder.field = &app->stateManager->progress.value;
        app->stateManager->progress.value.registerEventOnChangeValue(handler);
    }
    void TearDown() override
    {
        if (app)
            app->stateManager->progress.value.removeEventOnChangeValue(handler);
        toolWindowFixture::TearDown();
    }

    // A PLY copy of arch with the faces around three of its vertices cut
    // away (patches of 1.5 mm).
    std::string punchedCopy(int arch)
    {
        std::unique_ptr<editMeshNode> copy = plyCopy(arch);
        const unsigned n = copy->vn();
        const point3f centres[] = {copy->vPos(n / 5), copy->vPos(n / 2), copy->vPos(4 * n / 5)};
        std::vector<unsigned> keep;
        for (unsigned f = 0; f < copy->fn(); ++f) {
            bool near = false;
            for (const point3f& c : centres)
                for (unsigned k = 0; k < 3 && !near; ++k)
                    near = (copy->vPos(copy->fV(f, k)) - c).length() < 1.5f;
            if (!near)
                keep.push_back(f);
        }
        editMeshNode punched;
        VYR::MESH::POSTPROCESSING::editing::extractFacesToMeshInterface(copy.get(), keep, &punched);
        const std::string path = plyCopyPath(arch) + ".punched.ply";
        EXPECT_TRUE(punched.writePlyToFile(path, false, true, nullptr));
        return path;
    }
    void fillAndWait()
    {
        clickWidget(container->fillItem);
        ASSERT_TRUE(pumpUntil([&] { return !busy() && !container->isRunning(); }, 240000)) << "the fill did not end";
        pumpFor(200);
    }

    gwWizardContainerHoleFilling* container = nullptr;
    progressRecorder recorder;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> handler{
        VYR::SYSTEM::delegate::fromMethod<&progressRecorder::changed>(&recorder)};
};

} // namespace

TEST_F(HoleFilling, fillClosesEveryHoleStepByStepAndRecordsNothingToUndo)
{
    setState(STATE_HOLE_FILLING, 300);
    ASSERT_EQ(state(), STATE_HOLE_FILLING);
    EXPECT_TRUE(container->visible.cV());
    EXPECT_EQ(container->toolboxWidget->getCaption(), app->getText(64));

    // Without models the worker reports 100 at once.
    recorder.taken();
    fillAndWait();
    EXPECT_EQ(recorder.taken(), (std::vector<float>{100, 100}));

    container->addModel(punchedCopy(0));
    container->addModel(punchedCopy(1));
    ASSERT_TRUE(pumpUntil([&] { return container->history.undoSize.cV() == 1; })) << "the models were not read";
    ASSERT_EQ(container->models.size(), 2u);
    for (const auto& m : container->models)
        EXPECT_GT(boundaryEdges(*m), 30u);
    EXPECT_TRUE(container->fillItem->enabled.cV());
    EXPECT_FALSE(container->undoItem->enabled.cV());
    EXPECT_FALSE(container->redoItem->enabled.cV());

    recorder.taken();
    fillAndWait();
    const std::vector<float> perModel = {1, 10, 15, 20, 25, 30, 35, 40, 60, 65, 70, 75, 99};
    std::vector<float> expected = perModel;
    expected.insert(expected.end(), perModel.begin(), perModel.end());
    expected.insert(expected.end(), {100, 100});
    EXPECT_EQ(recorder.taken(), expected);
    for (const auto& m : container->models) {
        EXPECT_EQ(boundaryEdges(*m), 0u);
        EXPECT_GT(m->fn(), 1000u);
    }
    // The fill is no step of the history.
    EXPECT_EQ(container->history.undoSize.cV(), 1u);
    EXPECT_FALSE(container->undoItem->enabled.cV());
    EXPECT_TRUE(container->fillItem->enabled.cV());
    EXPECT_TRUE(container->cancelItem->enabled.cV());
    shot("hole_filling_filled");

    // Cancel: No keeps the models, Yes drops them and goes to the start.
    boxes->expectMessageBox("", plat::win::IDNO);
    clickWidget(container->cancelItem);
    EXPECT_EQ(state(), STATE_HOLE_FILLING);
    EXPECT_EQ(container->models.size(), 2u);
    boxes->expectMessageBox("", plat::win::IDYES);
    clickWidget(container->cancelItem);
    EXPECT_EQ(state(), STATE_START);
    EXPECT_TRUE(container->models.empty());
    EXPECT_EQ(container->history.undoSize.cV(), 0u);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
}

TEST_F(HoleFilling, aResetWhileTheWorkerFillsWaitsForItsEnd)
{
    setState(STATE_HOLE_FILLING, 300);
    ASSERT_EQ(state(), STATE_HOLE_FILLING);
    container->addModel(punchedCopy(0));
    container->addModel(punchedCopy(1));
    ASSERT_TRUE(pumpUntil([&] { return container->history.undoSize.cV() == 1; })) << "the models were not read";

    // Fill, and in the next pass every tool is reset as opening a case does:
    // the reset lets the worker finish both models (it reports to the main
    // thread meanwhile) before the models go.
    recorder.taken();
    clickNow(container->fillItem);
    {
        const hangGuard guard("the reset during the fill", std::chrono::seconds(300));
        app->resetApplication();
    }
    EXPECT_FALSE(busy());
    EXPECT_TRUE(container->models.empty());
    const std::vector<float> values = recorder.taken();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(std::count(values.begin(), values.end(), 99.0f), 2) << "each model filled to its end";
    EXPECT_EQ(values.back(), 100.0f);
}

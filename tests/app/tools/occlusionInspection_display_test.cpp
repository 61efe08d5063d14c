// The occlusion inspection in the real main window on the sample scans in
// occlusion: the command starts the two distance workers one after the
// other under BUSY, both arches take the colours of their distances, the
// legend shows the ramp at alpha 90, contact areas draw red and far areas
// the model colour, and Shift with a double click shows the distance under
// the cursor, interpolated from the picked triangle's corners. On the sample
// case as the program's run writes it, the settled bite shows contact on
// both sides of the arch.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/applicationSettings.h"
#include "app/tools/gwOcclusionInspection.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/progressbar.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/system/inputEvent.h"
#include "engine/system/delegate.h"
#include "platform/thread/event.h"
#include "platform/window/mainThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <pthread.h>
#include <utility>

using namespace toolTesting;
using VYR::CORE::color;

namespace {

// While armed, a thread the main thread starts fails to start as on a
// system without room for another (pthread_create answers EAGAIN, so
// std::thread throws std::system_error); the program's threads start
// through the pthread_create found here first.
std::atomic<bool> failMainThreadStarts{false};
std::atomic<int> mainThreadStartsFailed{0};

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    if (failMainThreadStarts.load() && plat::isMainThread()) {
        ++mainThreadStartsFailed;
        return EAGAIN;
    }
    using start = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<start>(dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attributes, body, argument);
}

namespace {

// The values BUSY took, in order.
struct busyRecorder {
    void changed() { seen.push_back(field->cV()); }
    VYR::SYSTEM::field<bool>* field = nullptr;
    std::vector<bool> seen;
};

class OcclusionInspection : public toolWindowFixture {
protected:
    void SetUp() override
    {
        toolWindowFixture::SetUp();
        if (IsSkipped())
            return;
        openSampleCase();
        // The shared placement leaves the molars 0.79 mm apart: 1.3 mm more
        // closes the bite, so the cusps touch and slightly overlap.
        model(0).transform(matrix4f::getTranslate(0.0f, -1.3f, 0.0f));
        findTool();
    }

    void findTool()
    {
        container = dynamic_cast<gwWizardContainerOI*>(window->getToolContainer(STATE_OCCLUSION_INSPECTION));
        ASSERT_NE(container, nullptr);
        tool = container->tool;
        ASSERT_NE(tool, nullptr);
    }

    bool archesDone() const
    {
        return container->work->events[0]->isSet() && container->work->events[1]->isSet() && !tool->isRunning();
    }
    // The band's analysis page, where the command's item is.
    void showAnalysisBar()
    {
        window->gTab->currentTab = 1;
        pumpFor(200);
    }
    // The command, then both arches coloured.
    void inspect()
    {
        showAnalysisBar();
        clickWidget(window->gItemOcclusionInspection);
        ASSERT_EQ(state(), STATE_OCCLUSION_INSPECTION);
        ASSERT_TRUE(pumpUntil([&] { return archesDone() && !busy(); }, 120000)) << "the workers did not finish";
        pumpFor(300);
    }
    const std::vector<float>& distances(int arch) const { return container->work->distances[arch]; }
    color material() const { return app->settings->modelMaterial.frontDiffuse.cV(); }

    // A pixel of the tool window (its own coordinates) in the main window.
    pixel inWindow(int x, int y) const
    {
        const auto* context = tool->getRenderingContext();
        return {context->x.cV() + x, context->y.cV() + y};
    }
    // Where the pointer goes for an event at tool window position (x, y):
    // the window layer counts GUI y from the top edge of the bottom row, one
    // more than the row's index from the bottom.
    pixel eventAt(int x, int y) const { return inWindow(x, y - 1); }
    struct hitAt {
        int x = 0, y = 0; // tool window pixels
        unsigned mesh = 0;
        unsigned corners[3] = {0, 0, 0};
        point3f weights;
    };
    // The model under a tool window pixel, as the tool picks it.
    std::optional<hitAt> pickAt(int x, int y)
    {
        const unsigned long mode = sheet().showModelMode.cV();
        hitAt h;
        h.x = x;
        h.y = y;
        point3f p;
        if (!sheet().pick(p, h.corners, h.weights, h.mesh, mode == 2 ? -1 : static_cast<int>(mode), x, y))
            return std::nullopt;
        return h;
    }
    float interpolated(const hitAt& h) const
    {
        const std::vector<float>& d = distances(static_cast<int>(h.mesh));
        return h.weights.x * d[h.corners[0]] + h.weights.y * d[h.corners[1]] + h.weights.z * d[h.corners[2]];
    }
    // The picks at the pixels of up to `count` vertices of arch whose
    // distance `wanted` accepts, spread over the arch.
    template <class Wanted> std::vector<hitAt> hitsAtVertices(int arch, Wanted wanted, size_t count)
    {
        const std::vector<float>& d = distances(arch);
        std::vector<unsigned> chosen;
        for (unsigned v = 0; v < d.size(); ++v)
            if (wanted(d[v]))
                chosen.push_back(v);
        const size_t stride = std::max<size_t>(1, chosen.size() / count);
        const auto* context = tool->getRenderingContext();
        std::vector<hitAt> hits;
        for (size_t i = 0; i < chosen.size(); i += stride) {
            const pixel p = project(tool, model(arch).vPos(chosen[i]));
            if (auto hit = pickAt(p.x - context->x.cV(), p.y - context->y.cV()))
                hits.push_back(*hit);
        }
        return hits;
    }
    bool tooltipShown() const { return tool->tooltipPanel->visible.cV(); }

    // The rows of ink inside a text box, from the top: the top and bottom
    // pixel row of each band of text pixels against the box's own colour,
    // the commonest one inside it.
    static std::vector<std::pair<int, int>> inkRows(const pt::Capture& c, VYR::GUI::widget* box)
    {
        const auto corner = box->getAbsolutePos();
        const int x0 = static_cast<int>(corner.x) + 1, x1 = static_cast<int>(corner.x + box->getWidth()) - 2;
        const int y0 = static_cast<int>(corner.y) + 1, y1 = static_cast<int>(corner.y + box->getHeight()) - 2;
        std::map<rgb, int> colours;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                colours[c.rgb(x, y)]++;
        const rgb background = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
            return a.second < b.second;
        })->first;
        std::vector<std::pair<int, int>> bands;
        for (int y = y1; y >= y0; --y) {
            bool ink = false;
            for (int x = x0; x <= x1 && !ink; ++x)
                ink = !near(c.rgb(x, y), background, 60);
            if (!ink)
                continue;
            if (!bands.empty() && bands.back().second == y + 1)
                bands.back().second = y;
            else
                bands.push_back({y, y});
        }
        return bands;
    }
    // The rows the help text lays out, its last run's text.
    static int helpRows(VYR::GUI::richtextbox* text, std::string& last)
    {
        text->layoutNow();
        int rows = 0;
        for (const auto& run : text->getRenderRuns())
            rows = std::max(rows, run.row + 1);
        last = text->getRenderRuns().empty() ? std::string() : text->getRenderRuns().back().text;
        return rows;
    }

    gwWizardContainerOI* container = nullptr;
    gwOcclusionInspection* tool = nullptr;
};

// The sample case the program opens when run without a case, its upper arch
// settled on the lower one when the case was written, as it stands.
class OcclusionOfTheSettledBite : public OcclusionInspection {
protected:
    void SetUp() override
    {
        toolWindowFixture::SetUp();
        if (IsSkipped())
            return;
        openSampleCase(PLENVUE_BITE_CASE);
        findTool();
    }
};

} // namespace

TEST_F(OcclusionInspection, theCommandColoursBothArchesByTheirDistanceOneAfterTheOtherUnderBusy)
{
    busyRecorder busyValues;
    busyValues.field = &app->stateManager->busy;
    app->stateManager->busy.registerEventOnChangeValue(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
        VYR::SYSTEM::delegate::fromMethod<&busyRecorder::changed>(&busyValues)));
    sheet().showModelMode = 0;
    showAnalysisBar();
    // The command through the X server's own input.
    click(window->gItemOcclusionInspection);
    pumpFor(50);
    EXPECT_EQ(state(), STATE_OCCLUSION_INSPECTION);
    EXPECT_EQ(sheet().showModelMode.cV(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return archesDone() && !busy(); }, 120000)) << "the workers did not finish";
    pumpFor(300);
    app->stateManager->busy.removeEventOnChangeValue(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
        VYR::SYSTEM::delegate::fromMethod<&busyRecorder::changed>(&busyValues)));
    // Set once before the workers and cleared once after the lower arch.
    ASSERT_GE(busyValues.seen.size(), 2u);
    EXPECT_TRUE(busyValues.seen.front());
    EXPECT_FALSE(busyValues.seen.back());
    EXPECT_EQ(app->stateManager->progress.value.cV(), 100.0f);

    const gwOcclusionInspection::ramp ramp = gwOcclusionInspection::buildRamp(material());
    for (int arch = 0; arch < 2; ++arch) {
        SCOPED_TRACE(arch);
        const std::vector<float>& d = distances(arch);
        ASSERT_EQ(d.size(), model(arch).vn());
        unsigned contact = 0, far = 0, wrong = 0;
        for (unsigned v = 0; v < d.size(); ++v) {
            ASSERT_GE(d[v], 0.0f);
            ASSERT_LE(d[v], gwOcclusionInspection::DISTANCE_BOUND);
            contact += d[v] < 0.1f ? 1 : 0;
            far += d[v] == gwOcclusionInspection::DISTANCE_BOUND ? 1 : 0;
            wrong += model(arch).vCol(v) == ramp.at(d[v]) ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(contact, 10u);
        EXPECT_GT(far, d.size() / 4);
        // Far vertices wear exactly the model colour.
        for (unsigned v = 0; v < d.size(); ++v)
            if (d[v] == gwOcclusionInspection::DISTANCE_BOUND) {
                EXPECT_EQ(model(arch).vCol(v), material());
                break;
            }
    }

    // The legend: the ramp at 0, 0.5, ... 3 mm with alpha 90, shown now.
    EXPECT_TRUE(tool->legend->visible.cV());
    for (int k = 0; k < gwOcclusionInspection::LEGEND_SWATCHES; ++k) {
        color expected = ramp.at(0.5f * static_cast<float>(k));
        expected.a = 90;
        EXPECT_EQ(tool->legendPanels[k]->getColorNormal(), expected) << k;
    }
    color top = material();
    top.a = 90;
    EXPECT_EQ(tool->legendPanels[6]->getColorNormal(), top);
    EXPECT_EQ(tool->legendLabels[2]->getCaption(), "1,00 mm");
    // Only Cancel, once no worker runs.
    EXPECT_TRUE(container->cancelItem->enabled.cV());
    EXPECT_FALSE(container->nextItem->enabled.cV());
    EXPECT_FALSE(container->prevItem->enabled.cV());
    EXPECT_FALSE(tooltipShown());

    // Cancel: No stays, Yes goes back to the work view with nothing kept.
    app->settings->trackballVisible = false;
    boxes->expectMessageBox("", plat::win::IDNO);
    clickWidget(container->cancelItem);
    pumpFor(100);
    EXPECT_EQ(state(), STATE_OCCLUSION_INSPECTION);
    EXPECT_EQ(distances(0).size(), model(0).vn());
    boxes->expectMessageBox("", plat::win::IDYES);
    clickWidget(container->cancelItem);
    pumpFor(100);
    EXPECT_EQ(state(), STATE_WORK);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    EXPECT_TRUE(distances(0).empty());
    EXPECT_TRUE(distances(1).empty());
    EXPECT_FALSE(tool->legend->visible.cV());
}

namespace {

// Throws its shortage, once, from the first progress report a worker makes
// after it is armed: the arch measured then runs short.
struct shortageOnProgress {
    void changed()
    {
        if (!plat::isMainThread() && armed.exchange(false))
            std::rethrow_exception(shortage);
    }
    std::atomic<bool> armed{false};
    std::exception_ptr shortage;
};

} // namespace

TEST_F(OcclusionInspection, anArchThatRunsShortOfMemoryIsGivenUpTheOtherMeasuredAndTheUserToldOnce)
{
    // A worker that ran short of memory ended the program (its body caught
    // only cancellation), and one whose thread could not start left BUSY
    // held for ever. Here the upper arch's worker runs short as it starts.
    shortageOnProgress fault;
    const VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> handler(
        VYR::SYSTEM::delegate::fromMethod<&shortageOnProgress::changed>(&fault));
    app->stateManager->progress.value.registerEventOnChangeValue(handler);
    std::vector<color> upperColours;
    for (unsigned v = 0; v < model(0).vn(); ++v)
        upperColours.push_back(model(0).vCol(v));
    const std::pair<const char*, std::exception_ptr> shortages[] = {
        {"no memory", std::make_exception_ptr(std::bad_alloc())},
        {"no thread",
            std::make_exception_ptr(
                std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))},
    };
    const std::string told = app->getText(win1::TEXT_NO_MEMORY_TO_FINISH);
    for (const auto& [what, shortage] : shortages) {
        SCOPED_TRACE(what);
        fault.shortage = shortage;
        fault.armed = true;
        boxes->expectMessageBox(told, plat::win::IDOK);
        inspect();
        ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; })) << "the user was not told";
        EXPECT_FALSE(fault.armed.load());
        EXPECT_TRUE(distances(0).empty());
        EXPECT_EQ(distances(1).size(), model(1).vn());
        EXPECT_EQ(app->stateManager->progress.value.cV(), 100.0f);
        unsigned changed = 0;
        for (unsigned v = 0; v < model(0).vn(); ++v)
            changed += model(0).vCol(v) == upperColours[v] ? 0 : 1;
        EXPECT_EQ(changed, 0u);
        // Back to the work view, as after any inspection.
        boxes->expectMessageBox("", plat::win::IDYES);
        clickWidget(container->cancelItem);
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    }
    app->stateManager->progress.value.removeEventOnChangeValue(handler);
    std::size_t boxesTold = 0;
    for (const auto& r : boxes->requests())
        boxesTold += r.text == told;
    EXPECT_EQ(boxesTold, 2u);

    // With memory enough both arches are measured.
    inspect();
    EXPECT_EQ(distances(0).size(), model(0).vn());
    EXPECT_EQ(distances(1).size(), model(1).vn());
}

namespace {

// Holds a run at its second progress report, on the reporting thread,
// until released (a minute at most): the first report has then been
// handed to the window in full, and the panel shows what it made of it.
struct runHeldAtSecondReport {
    void changed()
    {
        std::unique_lock<std::mutex> lock(m);
        if (++reports != 2)
            return;
        held = true;
        wake.notify_all();
        wake.wait_for(lock, std::chrono::minutes(1), [&] { return released; });
    }
    bool isHeld()
    {
        std::lock_guard<std::mutex> lock(m);
        return held;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        wake.notify_all();
    }
    std::mutex m;
    std::condition_variable wake;
    int reports = 0;
    bool held = false;
    bool released = false;
};

// The mean colour of a share [from, to) of a capture's width over its
// middle rows.
std::array<double, 3> meanColourOver(const pt::Capture& c, double from, double to)
{
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = c.height / 3; y < c.height - c.height / 3; ++y)
        for (int x = static_cast<int>(c.width * from); x < static_cast<int>(c.width * to); ++x, ++n)
            for (int k = 0; k < 3; ++k)
                sum[k] += c.rgb(x, y)[k];
    for (double& v : sum)
        v /= std::max(n, 1);
    return sum;
}

double colourGap(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    double d = 0;
    for (int k = 0; k < 3; ++k)
        d = std::max(d, std::abs(a[k] - b[k]));
    return d;
}

} // namespace

// The progress panel once showed the end of the run before first: started
// after a run had ended at 100, the inspection showed a full bar reading
// "100%" until a report of its own reached the bar, since the worker's
// first reports, which found the GUI's lock taken, left the bar as it was.
// Here the main thread holds that lock, as it does while it updates and
// draws, when the run starts, and the run is held at its first value (1 %):
// every frame of the panel shows the bar short.
TEST_F(OcclusionInspection, theProgressPanelShowsTheNewRunFromItsFirstFrame)
{
    showAnalysisBar();
    VYR::GUI::widget* bar = window->gProgressBar;
    const auto at = bar->getAbsolutePos();
    const int x = static_cast<int>(at.x) + 4, w = static_cast<int>(bar->getWidth()) - 8;
    const int y = height() - static_cast<int>(at.y + bar->getHeight()) + 4, h = static_cast<int>(bar->getHeight()) - 8;
    ASSERT_GT(w, 50);
    ASSERT_GT(h, 4);
    const auto captureBar = [&] {
        pt::Capture c;
        EXPECT_TRUE(pt::captureScreen(x, y, w, h, c));
        return c;
    };
    // What lies there without the panel, and the bar half full: filled on
    // its left, empty on its right.
    ASSERT_FALSE(window->gPanelProgressBar->visible.cV());
    const std::array<double, 3> toolbar = meanColourOver(captureBar(), 0.8, 0.9);
    app->stateManager->progress.setValue(50);
    pumpFor(200);
    const pt::Capture half = captureBar();
    pt::writeArtifact(half, "app_tools", "progressHalf");
    const std::array<double, 3> filled = meanColourOver(half, 0.1, 0.2), empty = meanColourOver(half, 0.8, 0.9);
    ASSERT_GT(colourGap(filled, empty), 30) << "the half-full bar shows no fill";
    // That run ends: the bar holds 100 behind the hidden panel.
    app->stateManager->progress.setValue(100);
    pumpFor(200);
    ASSERT_FALSE(window->gPanelProgressBar->visible.cV());

    runHeldAtSecondReport run;
    const VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> handler(
        VYR::SYSTEM::delegate::fromMethod<&runHeldAtSecondReport::changed>(&run));
    app->stateManager->progress.value.registerEventOnChangeValue(handler);
    int young = 0;
    std::vector<pt::Capture> full;
    {
        VYR::SYSTEM::guiLock busyGui(window->getGui());
        click(window->gItemOcclusionInspection);
        // Ten frames that show the panel (drawn a while after it was
        // shown), each with the bar short or full; a frame nearest to what
        // lies there without the panel is not counted.
        std::optional<std::chrono::steady_clock::time_point> shownAt;
        pumpUntil(
            [&] {
                if (!run.isHeld() || !window->gPanelProgressBar->visible.cV())
                    return false;
                const auto now = std::chrono::steady_clock::now();
                if (!shownAt)
                    shownAt = now;
                if (now - *shownAt < std::chrono::milliseconds(200))
                    return false;
                const pt::Capture frame = captureBar();
                const std::array<double, 3> right = meanColourOver(frame, 0.8, 0.9);
                const double toEmpty = colourGap(right, empty), toFilled = colourGap(right, filled),
                             toToolbar = colourGap(right, toolbar);
                if (toEmpty < 20 && toEmpty < toFilled && toEmpty < toToolbar) {
                    if (young++ == 0)
                        pt::writeArtifact(frame, "app_tools", "progressFirstFrame");
                } else if (toFilled < 20 && toFilled < toToolbar) {
                    full.push_back(frame);
                }
                return young + full.size() >= 10;
            },
            120000);
        run.release();
    }
    ASSERT_TRUE(pumpUntil([&] { return archesDone() && !busy(); }, 120000)) << "the workers did not finish";
    app->stateManager->progress.value.removeEventOnChangeValue(handler);
    ASSERT_TRUE(run.isHeld()) << "the run never reported twice";
    if (!full.empty())
        pt::writeArtifact(full.front(), "app_tools", "progressFirstFrameFull");
    EXPECT_EQ(full.size(), 0u) << "frames of the new run showed the bar full";
    EXPECT_EQ(young, 10) << "too few frames showed the panel";
}

// The thread that starts the workers could not start: the failure escaped
// into the frame that activated the inspection, which told the user that a
// model could not be drawn (text 370). It is work given up: text 371,
// nothing runs and BUSY stays clear.
TEST_F(OcclusionInspection, aStarterThatCannotStartIsWorkGivenUp)
{
    const std::string told = app->getText(win1::TEXT_NO_MEMORY_TO_FINISH);
    boxes->expectMessageBox(told, plat::win::IDOK);
    showAnalysisBar();
    const std::size_t earlier = boxes->requests().size();
    failMainThreadStarts = true;
    clickWidget(window->gItemOcclusionInspection);
    const bool toldOnce = pumpUntil([&] { return boxes->pendingExpectations() == 0; });
    failMainThreadStarts = false;
    ASSERT_TRUE(toldOnce) << "the user was not told";
    pumpFor(300);
    EXPECT_EQ(mainThreadStartsFailed.load(), 1);
    EXPECT_EQ(state(), STATE_OCCLUSION_INSPECTION);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(tool->isRunning());
    EXPECT_TRUE(distances(0).empty());
    EXPECT_TRUE(distances(1).empty());
    const auto requests = boxes->requests();
    ASSERT_EQ(requests.size(), earlier + 1);
    EXPECT_EQ(requests.back().text, told);

    // Cancel goes back to the work view, as after any inspection.
    boxes->expectMessageBox("", plat::win::IDYES);
    clickWidget(container->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
}

TEST_F(OcclusionInspection, contactDrawsRedFarTheModelColourAndShiftDoubleClickReadsTheDistance)
{
    inspect();

    // The lower arch alone, its occlusal surface towards the eye.
    sheet().showModelMode = 1;
    // No trackball lines across the models.
    app->settings->trackballVisible = false;
    tool->setViewPreset(winInterface::VIEW_TOP, false);
    const pt::Capture c = shot("occlusion_lower_arch");
    const std::vector<float>& d = distances(1);
    int contact = 0, red = 0, far = 0, grey = 0;
    std::vector<hitAt> hits = hitsAtVertices(
        1, [](float v) { return v < 0.05f; }, 150);
    const std::vector<hitAt> farHits = hitsAtVertices(
        1, [](float v) { return v >= gwOcclusionInspection::DISTANCE_BOUND; }, 80);
    hits.insert(hits.end(), farHits.begin(), farHits.end());
    for (const hitAt& h : hits) {
        ASSERT_EQ(h.mesh, 1u);
        float largest = 0;
        for (unsigned v : h.corners)
            largest = std::max(largest, d[v]);
        const rgb p = pixelAt(c, inWindow(h.x, h.y));
        if (largest < 0.1f) {
            ++contact;
            red += p[0] > 60 && p[0] > 3 * p[1] && p[0] > 3 * p[2] ? 1 : 0;
        }
        float smallest = gwOcclusionInspection::DISTANCE_BOUND;
        for (unsigned v : h.corners)
            smallest = std::min(smallest, d[v]);
        if (smallest >= gwOcclusionInspection::DISTANCE_BOUND) {
            ++far;
            grey += std::abs(p[0] - p[1]) <= 6 && std::abs(p[1] - p[2]) <= 6 ? 1 : 0;
        }
    }
    ASSERT_GT(contact, 3) << "no contact area in view";
    ASSERT_GT(far, 20) << "no far area in view";
    EXPECT_GE(red * 10, contact * 8) << red << " of " << contact;
    EXPECT_GE(grey * 10, far * 8) << grey << " of " << far;

    // Both arches again for the picks.
    sheet().showModelMode = 2;
    pumpFor(200);

    // A point between the arches' contact and the 3 mm bound.
    std::optional<hitAt> target;
    std::optional<hitAt> background;
    const int w = static_cast<int>(tool->getWidth()), h = static_cast<int>(tool->getHeight());
    for (const hitAt& hit : hitsAtVertices(
             1, [](float v) { return v > 0.3f && v < 2.7f; }, 60)) {
        const float v = interpolated(hit);
        if (v > 0.2f && v < 2.8f && hit.x > 80 && hit.x < w - 200 && hit.y > 80 && hit.y < h - 80) {
            target = hit;
            break;
        }
    }
    ASSERT_TRUE(target) << "no pick within the ramp";
    for (int x = 10; x < w && !background; x += 40)
        if (!pickAt(x, h - 10))
            background = hitAt{x, h - 10, 0, {0, 0, 0}, {}};
    ASSERT_TRUE(background);
    const float expected = interpolated(*target);
    const pixel at = eventAt(target->x, target->y);

    // Without Shift nothing shows.
    doubleClick(at, false);
    EXPECT_FALSE(tooltipShown());

    doubleClick(at, true);
    ASSERT_TRUE(tooltipShown());
    EXPECT_EQ(tool->tooltipLabel->getCaption(), printedG(expected) + " mm");
    const float pw = tool->tooltipPanel->getWidth(), ph = tool->tooltipPanel->getHeight();
    EXPECT_EQ(pw, tool->tooltipLabel->getWidth() + 20.0f);
    EXPECT_EQ(ph, tool->tooltipLabel->getHeight() + 10.0f);
    // The pick stands more than 80 pixels above the bottom edge and 200
    // left of the right one: the panel fits whole with its top left corner
    // 16 pixels right of and 16 below the cursor.
    ASSERT_LT(ph, 64.0f);
    ASSERT_LT(pw, 184.0f);
    const float place[2] = {target->x + 16.0f, target->y - 16.0f - ph};
    EXPECT_EQ(tool->tooltipPanel->getPositionX(), place[0]);
    EXPECT_EQ(tool->tooltipPanel->getPositionY(), place[1]);
    // The panel shows on the screen: its pale yellow below and right of
    // the cursor.
    const pt::Capture tip = shot("occlusion_tooltip");
    const rgb inside = pixelAt(tip, inWindow(static_cast<int>(place[0]) + 4, static_cast<int>(place[1]) + 3));
    EXPECT_TRUE(near(inside, rgb{255, 255, 225}, 12)) << inside[0] << ", " << inside[1] << ", " << inside[2];

    // Moving the mouse keeps it; a right click hides it.
    mouseMove(eventAt(target->x + 30, target->y + 10));
    EXPECT_TRUE(tooltipShown());
    mouseButton(at, SDL_BUTTON_RIGHT, true);
    mouseButton(at, SDL_BUTTON_RIGHT, false);
    EXPECT_FALSE(tooltipShown());

    // Refused while BUSY and while an arch is not done.
    app->stateManager->setBusy(true);
    doubleClick(at, true);
    EXPECT_FALSE(tooltipShown());
    app->stateManager->setBusy(false);
    container->work->events[1]->reset();
    doubleClick(at, true);
    EXPECT_FALSE(tooltipShown());
    container->work->events[1]->set();
    doubleClick(at, true);
    EXPECT_TRUE(tooltipShown());

    // A miss hides it.
    doubleClick(eventAt(background->x, background->y), true);
    EXPECT_FALSE(tooltipShown());

    // Every bound event code but the pick hides the tooltip; moves do not.
    for (int code = 0; code < VYR::SYSTEM::INPUT::EVENT_TYPE_COUNT; ++code) {
        if (code == VYR::SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK)
            continue;
        tool->tooltipPanel->visible = true;
        const auto type = static_cast<VYR::SYSTEM::INPUT::EVENT_TYPE>(code);
        VYR::GUI::widget::eventPointer e(new VYR::SYSTEM::INPUT::inputEvent(type, tool, nullptr, 5, 5, 0, 0, 0));
        // The window's events arrive on its client area.
        tool->getDesktop()->invokeDelegate(type, e);
        const bool bound
            = std::find(gwOcclusionInspection::HIDE_EVENTS.begin(), gwOcclusionInspection::HIDE_EVENTS.end(), code)
            != gwOcclusionInspection::HIDE_EVENTS.end();
        EXPECT_EQ(tooltipShown(), !bound) << "event " << code;
    }
    tool->tooltipPanel->visible = false;
    pumpFor(100);
}

// The bite of the sample case once hung on a single upper molar, the other
// crown pairs 0.75-2.3 mm apart: the map showed one red spot, on one side.
// Settled, the arch rests on contacts on both sides of its centre line.
TEST_F(OcclusionOfTheSettledBite, contactShowsRedOnBothSidesOfTheArch)
{
    inspect();
    // The lower arch alone, its occlusal surface towards the eye.
    sheet().showModelMode = 1;
    app->settings->trackballVisible = false;
    tool->setViewPreset(winInterface::VIEW_TOP, false);
    const pt::Capture c = shot("occlusion_settled_bite");

    // The arch as drawn: the box of its projected vertices, and its centre
    // line, the plane x = 0 the case's local origin puts midway across.
    int x0 = width(), y0 = height(), x1 = 0, y1 = 0;
    for (unsigned v = 0; v < model(1).vn(); ++v) {
        const pixel p = project(tool, model(1).vPos(v));
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const pixel front = project(tool, {0.0f, 0.0f, 20.0f}), back = project(tool, {0.0f, 0.0f, -20.0f});
    ASSERT_GT(x1 - x0, 100) << "the arch is not in view";
    int red[2] = {0, 0};
    for (int y = std::max(y0, 0); y <= std::min(y1, height() - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width() - 1); ++x) {
            const rgb p = c.rgb(x, y);
            if (!(p[0] > 60 && p[0] > 3 * p[1] && p[0] > 3 * p[2]))
                continue;
            const long side = static_cast<long>(back.x - front.x) * (y - front.y)
                - static_cast<long>(back.y - front.y) * (x - front.x);
            ++red[side > 0 ? 0 : 1];
        }
    EXPECT_GE(red[0], 20) << "red pixels on one side: " << red[0] << ", on the other: " << red[1];
    EXPECT_GE(red[1], 20) << "red pixels on one side: " << red[0] << ", on the other: " << red[1];
}

// The help beside the view shows its whole text: on the screen every row
// the text lays out draws inside the help box, the last one ("... the
// distance at that point.") clear of the box's bottom edge; in Italian and
// Spanish, longer, too.
TEST_F(OcclusionInspection, theHelpTextShowsWholeInItsBoxInEveryLanguage)
{
    inspect();
    VYR::GUI::textedit* box = container->textBox;
    VYR::GUI::richtextbox* text = container->helpText;
    ASSERT_TRUE(box->isVisible());
    std::string last;
    const int rows = helpRows(text, last);
    ASSERT_GE(rows, 3);
    EXPECT_EQ(last.substr(last.size() - 6), "point.") << last;

    const pt::Capture c = shot("occlusion_help");
    const std::vector<std::pair<int, int>> bands = inkRows(c, box);
    // One band per row, each a whole line of text high; the last one,
    // descenders and all ("point"), ends above the bottom edge of the text
    // area, where the box cuts its text off.
    ASSERT_EQ(static_cast<int>(bands.size()), rows) << "rows of text drawn inside the box";
    for (const auto& [top, bottom] : bands)
        EXPECT_GE(top - bottom + 1, 7) << "a cut row at " << top;
    EXPECT_GT(bands.back().second, static_cast<int>(text->getAbsolutePos().y)) << "the last row is cut";
    // Dark letters on the box's white face, though the box takes no input.
    EXPECT_TRUE(readsAsOnPaper(c, box));

    expectHelpWholeInEveryLanguage([&] { container->applyLanguage(); }, text, box);
}

// On a 1024 x 600 screen the command column scrolls; at its end the help
// shows whole, its last word too: the column's scroll bar came after the
// help was fitted and made it narrower, so that its text wraps to one more
// row, and the box grows with it.
TEST_F(OcclusionInspection, onASmallScreenTheHelpShowsWholeAtTheEndOfTheScrolledColumn)
{
    const int wide = width(), high = height();
    pt::xdotoolOn(xid, {"windowsize", xid, "1024", "600"});
    ASSERT_TRUE(pumpUntil([&] { return width() == 1024 && height() == 600; })) << "the window kept its size";
    inspect();
    VYR::GUI::widgetgroup* column = container->commandGroup;
    ASSERT_TRUE(column->getScrollBar()->visible.cV()) << "the column fits: nothing scrolls";
    // The wheel over the column's scroll bar, down to its end.
    for (int i = 0; i < 40 && column->value.cV() > 0; ++i)
        wheel(centreOf(column->getScrollBar()), -1);
    ASSERT_FLOAT_EQ(column->value.cV(), 0);

    VYR::GUI::textedit* box = container->textBox;
    VYR::GUI::richtextbox* text = container->helpText;
    std::string last;
    const int rows = helpRows(text, last);
    ASSERT_GE(rows, 3);
    EXPECT_EQ(last.substr(last.size() - 6), "point.") << last;
    EXPECT_TRUE(rowsInside(text, box));
    // On the screen: the box inside the column's view, and every row drawn
    // whole in it, the last one clear of the bottom edge.
    const pt::Capture c = shot("occlusion_help_small_screen");
    const auto b = box->getAbsolutePos(), v = column->getViewWidget()->getAbsolutePos();
    EXPECT_GE(b.y, v.y);
    EXPECT_LE(b.y + box->getHeight(), v.y + column->getViewWidget()->getHeight());
    const std::vector<std::pair<int, int>> bands = inkRows(c, box);
    ASSERT_EQ(static_cast<int>(bands.size()), rows) << "rows of text drawn inside the box";
    for (const auto& [top, bottom] : bands)
        EXPECT_GE(top - bottom + 1, 7) << "a cut row at " << top;
    EXPECT_GT(bands.back().second, static_cast<int>(text->getAbsolutePos().y)) << "the last row is cut";

    pt::xdotoolOn(xid, {"windowsize", xid, std::to_string(wide), std::to_string(high)});
    ASSERT_TRUE(pumpUntil([&] { return width() == wide && height() == high; }));
}

// The decimation tool's work without a window: the proposal, the refusal
// test, and the worker's steps with the progress they report.
#include "app/tools/gwWizardContainerDeci.h"

#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"
#include "engine/system/mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using VYR::MESH::POSTPROCESSING::triMesh;
using modelList = gwWizardContainerDeci::modelList;

// Every percentage reported, in order.
class recordingCallBack : public VYR::SYSTEM::callBack {
public:
    bool setValue(float percentage) override
    {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(percentage);
        return callBack::setValue(percentage);
    }
    std::mutex lock;
    std::vector<float> values;
};

VYR::SYSTEM::sharedPointer<triMesh> sphere(unsigned slices, unsigned stacks)
{
    VYR::SYSTEM::sharedPointer<triMesh> m(new triMesh());
    m->makeSphere(slices, stacks);
    return m;
}

TEST(gwWizardContainerDeci, proposalIsHalfTheSmallestFaceCount)
{
    modelList none;
    EXPECT_EQ(gwWizardContainerDeci::proposedTarget(none), 2147483647u);
    modelList two{sphere(40, 40), sphere(20, 20)};
    const unsigned a = two[1]->fn(), b = two[0]->fn();
    ASSERT_LT(a, b);
    EXPECT_EQ(gwWizardContainerDeci::proposedTarget(two), a >> 1);
    EXPECT_TRUE(gwWizardContainerDeci::anyAbove(two, a));
    EXPECT_TRUE(gwWizardContainerDeci::anyAbove(two, b - 1));
    EXPECT_FALSE(gwWizardContainerDeci::anyAbove(two, b));
    EXPECT_FALSE(gwWizardContainerDeci::anyAbove(none, 0));
    // An empty model (a file that could not be read) is left out.
    modelList withEmpty{VYR::SYSTEM::sharedPointer<triMesh>(new triMesh()), sphere(20, 20)};
    EXPECT_EQ(gwWizardContainerDeci::proposedTarget(withEmpty), a >> 1);
}

TEST(gwWizardContainerDeci, workerDecimatesEveryModelAndReportsEachStep)
{
    // a < b: the proposal a / 2 is passed to both models.
    modelList models{sphere(24, 24), sphere(48, 48)};
    const unsigned a = models[0]->fn();
    const unsigned target = gwWizardContainerDeci::proposedTarget(models);
    ASSERT_EQ(target, a >> 1);
    VYR::SYSTEM::mutex lock(true);
    recordingCallBack progress;
    modelList copies;
    gwWizardContainerDeci::decimateModels(models, target, lock, &progress, copies);

    ASSERT_EQ(copies.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_LE(models[k]->fn(), target);
        EXPECT_GT(models[k]->fn(), target / 2);
        EXPECT_TRUE(models[k]->hasVN());
        EXPECT_EQ(copies[k]->fn(), models[k]->fn());
        EXPECT_EQ(copies[k]->vn(), models[k]->vn());
    }
    // The next proposal halves again: a / 4 or so.
    EXPECT_LE(gwWizardContainerDeci::proposedTarget(models), (a >> 1) >> 1);

    // Per model: the decimation's own 1 .. 100 (rising), then 10, 20, 30,
    // 40, 80, 90, 1.
    const std::vector<float> tail{10, 20, 30, 40, 80, 90, 1};
    size_t at = 0;
    for (int model = 0; model < 2; ++model) {
        ASSERT_LT(at, progress.values.size());
        EXPECT_EQ(progress.values[at], 1.0f);
        float last = 1.0f;
        ++at;
        while (at < progress.values.size() && progress.values[at] != 100.0f) {
            EXPECT_GE(progress.values[at], last);
            last = progress.values[at++];
        }
        ASSERT_LT(at, progress.values.size());
        ++at; // the 100
        for (float v : tail) {
            ASSERT_LT(at, progress.values.size());
            EXPECT_EQ(progress.values[at++], v);
        }
    }
    EXPECT_EQ(at, progress.values.size());
}

TEST(gwWizardContainerDeci, aModelAtOrBelowTheTargetStaysWhole)
{
    // With one model above the target and one below, both go through the
    // decimation; the small one keeps its faces.
    modelList models{sphere(8, 8), sphere(40, 40)};
    const unsigned small = models[0]->fn(), big = models[1]->fn();
    const unsigned target = small + 10;
    ASSERT_LT(target, big);
    VYR::SYSTEM::mutex lock(true);
    modelList copies;
    gwWizardContainerDeci::decimateModels(models, target, lock, nullptr, copies);
    EXPECT_EQ(models[0]->fn(), small);
    EXPECT_LE(models[1]->fn(), target);
    EXPECT_EQ(copies.size(), 2u);
}

TEST(gwWizardContainerDeci, workerCleansBothEndsOfANonManifoldEdge)
{
    // Three faces on the edge 1-4, each continued by a face at vertex 4
    // alone, so none is a flap; a face at vertex 1 alone; and a separate
    // triangle. The model is below the target, so only the worker's
    // cleaning changes it: every face at either end of the edge goes.
    VYR::SYSTEM::sharedPointer<triMesh> m(new triMesh());
    for (const auto& p : std::vector<VYR::MATH::point3<float>>{{20, 0, 0}, {0, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0},
             {1, 0, 0}, {0.5f, 0, 1}, {1.5f, 1, 0}, {1.5f, -1, 0}, {1.5f, 0, 1}, {-1, 0.5f, 0}, {-1, -0.5f, 0},
             {21, 0, 0}, {20, 1, 0}})
        m->addVertex(p);
    for (const auto& f : std::vector<std::vector<unsigned>>{
             {1, 4, 2}, {4, 1, 3}, {1, 4, 5}, {4, 6, 2}, {3, 7, 4}, {5, 4, 8}, {1, 9, 10}, {0, 11, 12}})
        m->addTriFace(f[0], f[1], f[2]);
    modelList models{m};
    VYR::SYSTEM::mutex lock(true);
    modelList copies;
    gwWizardContainerDeci::decimateModels(models, 100, lock, nullptr, copies);
    ASSERT_EQ(models[0]->fn(), 1u);
    EXPECT_EQ(models[0]->vn(), 3u);
    for (unsigned v = 0; v < models[0]->vn(); ++v)
        EXPECT_GE(models[0]->vPos(v).x, 20.0f) << v; // the separate triangle
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->fn(), 1u);
}

TEST(gwWizardContainerDeci, anEmptyModelIsKeptAndStillRecorded)
{
    // Nothing to decimate gives no face: the model is not replaced by an
    // empty result, and the record keeps one entry per model.
    modelList models{VYR::SYSTEM::sharedPointer<triMesh>(new triMesh()), sphere(16, 16)};
    VYR::SYSTEM::mutex lock(true);
    modelList copies;
    const unsigned before = models[1]->fn();
    gwWizardContainerDeci::decimateModels(models, 100, lock, nullptr, copies);
    EXPECT_EQ(models[0]->fn(), 0u);
    EXPECT_LT(models[1]->fn(), before);
    EXPECT_GT(models[1]->fn(), 0u);
    EXPECT_EQ(copies.size(), 2u);
}

} // namespace

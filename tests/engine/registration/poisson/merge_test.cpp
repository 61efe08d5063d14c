#include <gtest/gtest.h>

#include "engine/postprocessing/triMesh.h"
#include "engine/registration/poisson/merge.h"
#include "engine/spatial/distance.h"
#include "engine/system/callBack.h"
#include "tests/engine/registration/poisson/poissonFixture.h"
#include "tests/engine/system/consoleCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>

using namespace VYR;
using MESH::POSTPROCESSING::mergeParam;
using MESH::POSTPROCESSING::triMesh;

namespace {

class progressRecorder : public SYSTEM::callBack {
public:
    bool setValue(float percentage) override
    {
        values.push_back(percentage);
        return SYSTEM::callBack::setValue(percentage);
    }
    std::vector<float> values;
};

template <int Degree> bool reconstruct(mergeParam& p, triMesh& out, SYSTEM::callBack* progress = nullptr)
{
    return MESH::POSTPROCESSING::merge<Degree>::doMerge(p, out, progress);
}

} // namespace

// Largest distance from the output's vertices to the sphere and from the
// sphere's samples to the output's triangles.
double hausdorffToSphere(const triMesh& output, const triMesh& samples, float r)
{
    double worst = 0;
    for (unsigned v = 0; v < output.vn(); ++v) {
        const auto& q = output.vPos(v);
        worst = std::max(worst, std::fabs(std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z) - r));
    }
    for (unsigned v = 0; v < samples.vn(); v += 7) {
        float best = 1e30f;
        for (unsigned f = 0; f < output.fn(); ++f)
            best = std::min(best,
                MATH::distance<float>::point3Triangle3(
                    samples.vPos(v), output.vPos(f, 0), output.vPos(f, 1), output.vPos(f, 2)));
        worst = std::max(worst, double(best));
    }
    return worst;
}

// The volume a closed mesh encloses, by the divergence theorem: positive
// when its faces turn outwards (right-hand rule), negative inside out.
double signedVolume(const triMesh& mesh)
{
    double v = 0;
    for (unsigned f = 0; f < mesh.fn(); ++f) {
        const auto &a = mesh.vPos(f, 0), &b = mesh.vPos(f, 1), &c = mesh.vPos(f, 2);
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y)
                 - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x)
                 + double(a.z) * (double(b.x) * c.y - double(b.y) * c.x))
            / 6;
    }
    return v;
}

template <int Degree> void expectSphere(int depth)
{
    SCOPED_TRACE(testing::Message() << "degree " << Degree << " depth " << depth);
    triMesh input, samples, output;
    TEST::sphereSamples(input, 10, 60);
    TEST::sphereSamples(samples, 10, 60);
    mergeParam p;
    p.depth = depth;
    p.meshes.push_back(&input);
    TEST::consoleCapture console;
    ASSERT_TRUE(reconstruct<Degree>(p, output));
    EXPECT_EQ(input.vn(), 0u); // cleared after splatting
    EXPECT_TRUE(TEST::isClosedManifold(output)) << output.fn() << " faces";
    const double cell = 20 * 1.25 / (1 << depth);
    EXPECT_LT(hausdorffToSphere(output, samples, 10), cell);
    // The samples' normals point outwards, and so do the faces: the
    // enclosed volume is the ball's 4/3 pi r^3, not its negative.
    const double ball = 4.0 / 3.0 * M_PI * 1000;
    EXPECT_NEAR(signedVolume(output), ball, 0.05 * ball);
}

TEST(poissonMerge, sphereReconstructsClosedWithinOneCellAtEveryDegree)
{
    expectSphere<1>(6);
    expectSphere<2>(6);
    expectSphere<3>(6);
    expectSphere<2>(7);
}

// A NaN normal used to pass the short-normal test and spread NaN through the
// normal field: the sphere came back in pieces, reported as success. Points
// with a non-finite position or normal are left out and counted: many of
// them, a single one, or none (and then nothing is said).
TEST(poissonMerge, pointsWithANonFinitePositionOrNormalAreSkippedAndCounted)
{
    // Each row spoils points of the sphere's samples and says how many.
    const struct {
        const char* name;
        unsigned (*spoil)(triMesh&);
    } rows[] = {
        {"every tenth normal, a position and a normal",
            [](triMesh& m) {
                const float inf = std::numeric_limits<float>::infinity();
                auto& normals = m.getVertexNormalVector();
                unsigned spoiled = 0;
                for (std::size_t i = 0; i < normals.size(); i += 10, ++spoiled)
                    normals[i].y = std::nanf("");
                m.getVertexPositionVector()[5] = MATH::point3<float>(inf, 0, 0);
                normals[15] = MATH::point3<float>(0, -inf, 0);
                return spoiled + 2;
            }},
        {"one normal",
            [](triMesh& m) {
                m.getVertexNormalVector()[7].z = std::nanf("");
                return 1u;
            }},
        {"none", [](triMesh&) { return 0u; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        triMesh input, samples, output;
        TEST::sphereSamples(input, 10, 60);
        TEST::sphereSamples(samples, 10, 60);
        const unsigned spoiled = r.spoil(input);
        mergeParam p;
        p.depth = 6;
        p.meshes.push_back(&input);
        TEST::consoleCapture console;
        ASSERT_TRUE(reconstruct<2>(p, output));
        if (spoiled > 0)
            EXPECT_NE(console.text.find(" " + std::to_string(spoiled) + " oriented points skipped"), std::string::npos)
                << console.text;
        else
            EXPECT_EQ(console.text.find("oriented points skipped"), std::string::npos) << console.text;
        EXPECT_TRUE(TEST::isClosedManifold(output)) << output.fn() << " faces";
        EXPECT_LT(hausdorffToSphere(output, samples, 10), 20 * 1.25 / (1 << 6));
    }
}

// From depth 8 the defaults solve the finest level in partitions and extract
// the surface in blocks: the blocks must meet without a seam or a gap.
TEST(poissonMerge, depthEightSolvesInPartitionsAndExtractsInBlocksWithoutASeam)
{
    triMesh input, output;
    TEST::sphereSamples(input, 10, 60);
    mergeParam p;
    p.depth = 8;
    // A wide cube keeps the tree small; the sphere still crosses every block.
    p.scaleFactor = 4;
    ASSERT_GT(p.solverDivide, 0);
    ASSERT_LT(p.solverDivide, p.depth);
    ASSERT_GT(p.isoDivide, 0);
    p.meshes.push_back(&input);
    MATH::point3<float> lo = input.vPos(0), hi = lo;
    for (unsigned v = 0; v < input.vn(); ++v) {
        const auto& q = input.vPos(v);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    const MATH::point3<float> centre = (lo + hi) * 0.5f;
    TEST::consoleCapture console;
    ASSERT_TRUE(reconstruct<2>(p, output));
    EXPECT_TRUE(TEST::isClosedManifold(output)) << output.fn() << " faces";
    // One piece of genus 0.
    EXPECT_EQ(2 * int(output.vn()) - int(output.fn()), 4);
    // The blocks cut the cube in eight about its centre. The vertices on
    // their boundaries come first, made leaf by leaf in the tree's order:
    // block by block (x + 2y + 4z by its high sides), a vertex on a boundary
    // going with the first block that holds it.
    std::vector<int> blocks;
    for (unsigned v = 0; v < output.vn(); ++v) {
        const auto d = output.vPos(v) - centre;
        if (std::fabs(d.x) > 1e-5f && std::fabs(d.y) > 1e-5f && std::fabs(d.z) > 1e-5f)
            continue;
        EXPECT_EQ(v, blocks.size()) << "a vertex on a boundary after the others";
        blocks.push_back((d.x > 1e-5f ? 1 : 0) + (d.y > 1e-5f ? 2 : 0) + (d.z > 1e-5f ? 4 : 0));
    }
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    // A vertex on a boundary is low on that side, so none goes with the
    // last block (7).
    EXPECT_EQ(std::set<int>(blocks.begin(), blocks.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    const double cell = 20 * 4.0 / (1 << 8);
    double worst = 0;
    for (unsigned v = 0; v < output.vn(); ++v)
        worst = std::max(worst, std::fabs(double(output.vPos(v).length()) - 10));
    EXPECT_LT(worst, cell);
}

TEST(poissonMerge, progressRunsThroughTheFixedSteps)
{
    triMesh input, output;
    TEST::sphereSamples(input, 10, 30);
    mergeParam p;
    p.depth = 5;
    p.meshes.push_back(&input);
    progressRecorder progress;
    ASSERT_TRUE(reconstruct<2>(p, output, &progress));
    EXPECT_EQ(progress.values, (std::vector<float>{0, 10, 20, 30, 40, 50, 90, 100}));
}

TEST(poissonMerge, kernelDeeperThanTheTreeIsRefusedAndLeavesTheOutput)
{
    triMesh input, output;
    TEST::sphereSamples(input, 10, 10);
    output.addVertex(1, 2, 3);
    mergeParam p;
    p.depth = 5;
    p.kernelDepth = 6;
    p.meshes.push_back(&input);
    progressRecorder progress;
    EXPECT_FALSE(reconstruct<1>(p, output, &progress));
    EXPECT_EQ(progress.values, (std::vector<float>{0, 100}));
    EXPECT_EQ(output.vn(), 1u);
    EXPECT_EQ(input.vn(), 20u * 10u);

    p.kernelDepth = 5; // equal is accepted
    EXPECT_TRUE(reconstruct<1>(p, output, nullptr));
    EXPECT_GT(output.fn(), 0u);
}

TEST(poissonMerge, previousOutputIsReplaced)
{
    triMesh input, output;
    TEST::sphereSamples(input, 10, 30);
    for (int i = 0; i < 5; ++i)
        output.addVertex(100, 100, float(i));
    mergeParam p;
    p.depth = 5;
    p.meshes.push_back(&input);
    ASSERT_TRUE(reconstruct<1>(p, output));
    for (unsigned v = 0; v < output.vn(); ++v)
        EXPECT_LT(std::fabs(output.vPos(v).x), 12.f);
}

TEST(poissonMerge, inputItCannotHandleGivesFalseAndKeepsTheOutput)
{
    struct row {
        const char* what;
        void (*change)(mergeParam&, triMesh&);
    };
    const row rows[] = {
        {"no mesh", [](mergeParam& p, triMesh&) { p.meshes.clear(); }},
        {"no vertex", [](mergeParam&, triMesh& m) { m.clear(); }},
        {"no usable normal",
            [](mergeParam&, triMesh& m) {
                for (auto& n : m.getVertexNormalVector())
                    n = MATH::point3<float>(0, 0, 0);
            }},
        {"no finite position",
            [](mergeParam&, triMesh& m) {
                for (auto& v : m.getVertexPositionVector())
                    v.z = std::nanf("");
            }},
        {"depth beyond 13", [](mergeParam& p, triMesh&) { p.depth = 14; }},
        {"negative depth",
            [](mergeParam& p, triMesh&) {
                p.depth = -1;
                p.kernelDepth = -2;
            }},
        {"block smaller than a row",
            [](mergeParam& p, triMesh&) {
                p.outOfCore = 1;
                p.outOfCoreBlockSize = 100;
            }},
        {"no resident block",
            [](mergeParam& p, triMesh&) {
                p.outOfCore = 1;
                p.outOfCoreResidentBlocks = 0;
            }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        triMesh input, output;
        TEST::sphereSamples(input, 10, 10);
        output.addVertex(1, 2, 3);
        mergeParam p;
        p.depth = 5;
        p.meshes.push_back(&input);
        r.change(p, input);
        TEST::consoleCapture console;
        EXPECT_FALSE(reconstruct<2>(p, output));
        EXPECT_EQ(output.vn(), 1u);
    }
}

TEST(poissonMerge, parameterDefaults)
{
    const mergeParam p;
    EXPECT_EQ(p.depth, 7);
    EXPECT_EQ(p.solverDivide, 7);
    EXPECT_EQ(p.isoDivide, 7);
    EXPECT_EQ(p.refine, 3);
    EXPECT_EQ(p.kernelDepth, 5);
    EXPECT_EQ(p.samplesPerNode, 1.0f);
    EXPECT_EQ(p.scaleFactor, 1.25f);
    EXPECT_EQ(p.outOfCoreBlockSize, 8388608);
    EXPECT_EQ(p.outOfCoreResidentBlocks, 20);
    EXPECT_EQ(p.outOfCoreRowEntries, 64);
    EXPECT_EQ(p.outOfCore, 0);
    EXPECT_TRUE(p.clearInput);
    EXPECT_TRUE(p.meshes.empty());
    MESH::POSTPROCESSING::mergeV2Param v2;
    v2.meshes.push_back(nullptr);
    MESH::POSTPROCESSING::mergeV2Param copy = v2;
    EXPECT_EQ(copy.depth, 9);
    EXPECT_EQ(copy.maxSolveIterations, 1000);
    EXPECT_EQ(copy.pointWeight, 1089.0f);
    EXPECT_EQ(copy.tolerance, 0.0001f);
    EXPECT_EQ(copy.minimumDensity, 0.0f);
    EXPECT_EQ(copy.trimValue, 3.5f);
    EXPECT_TRUE(copy.linearFit);
    EXPECT_EQ(copy.fullDepth, 40);
    EXPECT_EQ(copy.cgDepth, 80);
    EXPECT_TRUE(copy.polygonMesh);
    EXPECT_EQ(copy.threads, 0);
    EXPECT_EQ(copy.meshes.size(), 1u);
}

namespace {

// Names of the entries of a folder.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Points TMPDIR at a scratch folder for the life of the object.
struct scratchTemp {
    scratchTemp()
    {
        char pattern[] = "/tmp/poisson-test-XXXXXX";
        folder = mkdtemp(pattern);
        const char* old = getenv("TMPDIR");
        if (old)
            previous = old;
        hadPrevious = old != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~scratchTemp()
    {
        if (hadPrevious)
            setenv("TMPDIR", previous.c_str(), 1);
        else
            unsetenv("TMPDIR");
        rmdir(folder.c_str());
    }
    std::string folder, previous;
    bool hadPrevious = false;
};

} // namespace

TEST(poissonMerge, outOfCoreGivesTheSameVerticesAndLeavesNoBlockFile)
{
    scratchTemp temp;
    std::vector<MATH::point3<float>> reference;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        triMesh input, output;
        TEST::sphereSamples(input, 10, 40);
        mergeParam p;
        p.depth = 6;
        p.meshes.push_back(&input);
        if (run > 0) {
            p.outOfCore = 1;
            p.outOfCoreBlockSize = 64 * 1024; // several blocks per depth
        }
        if (run == 2)
            p.outOfCoreResidentBlocks = 1;
        ASSERT_TRUE(reconstruct<2>(p, output));
        if (run == 0) {
            reference = output.getVertexPositionVector();
            continue;
        }
        ASSERT_EQ(output.getVertexPositionVector().size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            ASSERT_EQ(output.vPos(unsigned(i)).x, reference[i].x) << i;
            ASSERT_EQ(output.vPos(unsigned(i)).y, reference[i].y) << i;
            ASSERT_EQ(output.vPos(unsigned(i)).z, reference[i].z) << i;
        }
        EXPECT_TRUE(entries(temp.folder).empty()) << "left behind: " << entries(temp.folder).front();
    }
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    for (const std::string& name : entries(cwd))
        EXPECT_EQ(name.find(".ocd"), std::string::npos) << name;
}

TEST(poissonMerge, aFailedOutOfCoreSolveLeavesNoFile)
{
    scratchTemp temp;
    triMesh input, output;
    TEST::sphereSamples(input, 10, 40);
    output.addVertex(1, 2, 3);
    mergeParam p;
    p.depth = 6;
    p.outOfCore = 1;
    p.meshes.push_back(&input);
    // Make the private folder impossible to create.
    setenv("TMPDIR", "/nonexistent/folder", 1);
    TEST::consoleCapture console;
    EXPECT_FALSE(reconstruct<1>(p, output));
    EXPECT_EQ(output.vn(), 1u);
    EXPECT_TRUE(entries(temp.folder).empty());
}

// Every mesh of the list gives its points: a sphere split into two meshes of
// unequal size comes back whole. Kept input stays as it was, and the
// whole-tree extraction closes the surface as the block-wise one does.
TEST(poissonMerge, pointsOfEveryMeshCountAndKeptInputStays)
{
    triMesh sphere, upper, lower, output;
    TEST::sphereSamples(sphere, 10, 40);
    for (unsigned v = 0; v < sphere.vn(); ++v) {
        triMesh& half = sphere.vPos(v).z > 3 ? upper : lower;
        half.getVertexPositionVector().push_back(sphere.vPos(v));
        half.getVertexNormalVector().push_back(sphere.getVertexNormalVector()[v]);
    }
    const unsigned upperCount = upper.vn(), lowerCount = lower.vn();
    ASSERT_GT(upperCount, 0u);
    ASSERT_GT(lowerCount, upperCount);
    mergeParam p;
    p.depth = 5;
    p.isoDivide = 0;
    p.clearInput = false;
    p.meshes = {&upper, &lower};
    TEST::consoleCapture console;
    ASSERT_TRUE(reconstruct<1>(p, output));
    EXPECT_EQ(upper.vn(), upperCount);
    EXPECT_EQ(lower.vn(), lowerCount);
    EXPECT_TRUE(TEST::isClosedManifold(output)) << output.fn() << " faces";
    EXPECT_LT(hausdorffToSphere(output, sphere, 10), 20 * 1.25 / (1 << 5));
}

// Adaptive splatting puts each sample at the depth where its neighbourhood
// holds about samplesPerNode (1) samples, so the surface's resolution
// follows the samples: about one output vertex per sample. Splatting every
// sample at the finest depth would give depth 7's full resolution instead:
// the sphere's area over a cell's face, 4π·10² / (1.25·20/128)², about
// 33 000 cells. Without confidence weighting a normal's length counts for
// nothing: normals scaled by powers of two give the same surface, bit for
// bit.
TEST(poissonMerge, splattingFollowsTheSampleDensityAndIgnoresNormalLengths)
{
    triMesh input, output;
    TEST::sphereSamples(input, 10, 45);
    const unsigned samples = input.vn(); // 4 050
    mergeParam p;
    p.clearInput = false;
    p.meshes.push_back(&input);
    TEST::consoleCapture console;
    ASSERT_TRUE(reconstruct<2>(p, output));
    EXPECT_TRUE(TEST::isClosedManifold(output)) << output.fn() << " faces";
    EXPECT_LT(output.vn(), 2 * samples);
    EXPECT_GT(output.vn(), samples / 4);

    const float lengths[] = {0.25f, 0.5f, 2.0f, 4.0f};
    auto& normals = input.getVertexNormalVector();
    for (std::size_t i = 0; i < normals.size(); ++i)
        normals[i] = normals[i] * lengths[(i * 7) % 4];
    triMesh scaled;
    ASSERT_TRUE(reconstruct<2>(p, scaled));
    ASSERT_EQ(scaled.vn(), output.vn());
    ASSERT_EQ(scaled.fn(), output.fn());
    EXPECT_TRUE(scaled.getVertexPositionVector() == output.getVertexPositionVector());
    EXPECT_TRUE(scaled.getFaceIndexVector() == output.getFaceIndexVector());
}

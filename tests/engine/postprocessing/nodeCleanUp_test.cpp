// The clean-up sequence, repair and the loader's hole rule on edit-mesh
// nodes: the same outcome as on a triangle mesh, and a node that may be
// drawn meanwhile is only ever seen whole, before or after.
#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshCleanUp.h"
#include "engine/postprocessing/meshRepair.h"
#include "engine/postprocessing/processingMesh.h"
#include "engine/system/mutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/engine/postprocessing/postTestSupport.h"
#include "tests/engine/system/consoleCapture.h"

using namespace posttest;
using namespace VYR::MESH::POSTPROCESSING;
using VYR::MESH::meshInterface;
using VYR::MESH::EDITING::editMeshNode;

namespace {

// The live faces as index triples.
std::vector<std::vector<unsigned>> liveFaces(const meshInterface& m)
{
    std::vector<std::vector<unsigned>> out;
    for (unsigned f = 0; f < m.fn(); ++f)
        if (!(m.hasFaceFlags() && m.isFaceDeleted(f)))
            out.push_back({m.fV(f, 0), m.fV(f, 1), m.fV(f, 2)});
    return out;
}

struct orientation {
    unsigned repeatedEdges = 0; // a directed edge used by two faces: flipped or non-manifold
    unsigned borderEdges = 0;   // a directed edge whose reverse no face uses
};

orientation orientationOf(const meshInterface& m)
{
    std::map<std::pair<unsigned, unsigned>, unsigned> uses;
    for (const auto& f : liveFaces(m))
        for (unsigned j = 0; j < 3; ++j)
            ++uses[{f[j], f[(j + 1) % 3]}];
    orientation o;
    for (const auto& [edge, count] : uses) {
        o.repeatedEdges += count - 1;
        if (!uses.count({edge.second, edge.first}))
            o.borderEdges += count;
    }
    return o;
}

std::vector<point> positions(const meshInterface& m)
{
    std::vector<point> out;
    for (unsigned v = 0; v < m.vn(); ++v)
        out.push_back(m.vPos(v));
    return out;
}

// A node's vertex, face and deleted-face counts, as a draw would see them.
using shape = std::tuple<unsigned, unsigned, unsigned>;
shape shapeOf(const editMeshNode& m) { return {m.vn(), m.fn(), m.getEditMesh()->deletedFaceCount}; }

// Runs work on a worker while this thread keeps trying the node's lock as a
// draw does; returns every shape seen with the lock held.
template <class Work> std::set<shape> watchWhile(editMeshNode& node, Work work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    std::set<shape> seen;
    while (!done) {
        if (node.renderMutex().wait(0) == 0) {
            seen.insert(shapeOf(node));
            node.renderMutex().release();
        }
        std::this_thread::yield();
    }
    worker.join();
    return seen;
}

} // namespace

// Every step of the clean-up and of the hole rule holds the node's lock: a
// draw trying it meanwhile finds the model either as it was or finished.
TEST(nodeCleanUp, aDrawSeesTheNodeOnlyBeforeOrAfter)
{
    VYR::TEST::consoleCapture capture;
    triMesh source = sphere(60, 12);
    std::vector<bool> mask(source.fn(), false);
    for (unsigned f = 0; f < 60; ++f)
        mask[f] = true; // the north cap: one hole of 60 boundary vertices
    source.removeFace(mask, 0);
    source.removeUnReferenceVertex();
    // Duplicates for the clean-up to remove.
    const unsigned n = source.fn();
    for (unsigned f = 0; f < n; f += 7)
        source.addTriFace(source.fV(f, 0), source.fV(f, 1), source.fV(f, 2));

    for (int round = 0; round < 10; ++round) {
        editMeshNode node;
        node.importFromMeshInterface(&source);
        const shape before = shapeOf(node);
        std::set<shape> seen = watchWhile(node, [&] { runCleanUpSequence(&node); });
        const shape cleaned = shapeOf(node);
        seen.erase(before);
        seen.erase(cleaned);
        EXPECT_TRUE(seen.empty()) << "a half-cleaned node was visible";

        seen = watchWhile(node, [&] { runLoadTimeHoleRule(&node); });
        const shape filled = shapeOf(node);
        EXPECT_GT(std::get<1>(filled), std::get<1>(cleaned));
        seen.erase(cleaned);
        seen.erase(filled);
        EXPECT_TRUE(seen.empty()) << "a half-filled node was visible";

        seen = watchWhile(node, [&] { repairMesh(&node, &node); });
        seen.erase(filled);
        seen.erase(shapeOf(node));
        EXPECT_TRUE(seen.empty()) << "a half-repaired node was visible";
    }
}

#ifdef PLENVUE_SOURCE_DIR
// The real arches read into nodes, cleaned, punched and run through the
// hole rule: welded, manifold, every hole up to 80 closed with faces that
// agree with their neighbours, larger holes left as they were, the same
// faces on every run with the generators seeded, and the same model as a
// triangle mesh gives.
TEST(nodeCleanUp, sampleArchesComeOutWeldedManifoldAndClosed)
{
    VYR::TEST::consoleCapture capture;
    for (const char* name : {"upper.stl", "lower.stl"}) {
        const auto path = meshtest::sampleScan(name);
        std::vector<editMeshNode> runs(2);
        for (editMeshNode& m : runs) {
            ASSERT_TRUE(m.readStlFromFile(path.string(), false, nullptr)) << name;
            const unsigned soup = m.vn();
            unsigned passes = 0;
            const std::vector<unsigned> before = cleanPunchAndFill(m, &passes);
            EXPECT_LT(m.vn(), soup / 3) << name; // welded
            EXPECT_GT(passes, 0u) << name;
            ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](unsigned s) { return s <= 40; })) << name;
            ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](unsigned s) { return s > 40 && s <= 80; }))
                << name;
            ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](unsigned s) { return s > 80; })) << name;

            std::vector<unsigned> sizes;
            getHoleSizes(&m, sizes);
            std::vector<unsigned> large;
            std::copy_if(before.begin(), before.end(), std::back_inserter(large), [](unsigned s) { return s > 80; });
            EXPECT_EQ(sizes, large) << name; // closed up to the limit, the rest untouched
            unsigned open = 0;
            for (unsigned s : large)
                open += s;
            const orientation o = orientationOf(m);
            EXPECT_EQ(o.repeatedEdges, 0u) << name;
            EXPECT_EQ(o.borderEdges, open) << name;
            EXPECT_TRUE(allFinite(m)) << name;
            triMesh copy;
            copy.importFromMeshInterface(&m);
            EXPECT_EQ(repairMesh(&copy, &copy), 0) << name;
            EXPECT_EQ(copy.removeNotManifoldVertices(), 0u) << name;
            EXPECT_EQ(copy.removeDuplicateVertices(), 0u) << name;
        }
        EXPECT_EQ(liveFaces(runs[0]), liveFaces(runs[1])) << name;

        triMesh reference;
        ASSERT_TRUE(reference.readFromFile(path.string(), nullptr)) << name;
        cleanPunchAndFill(reference);
        EXPECT_EQ(liveFaces(runs[0]), liveFaces(reference)) << name;
        EXPECT_TRUE(positions(runs[0]) == positions(reference)) << name;
    }
}
#endif

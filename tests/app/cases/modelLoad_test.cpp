// The model-load worker through the test host, with recording stand-ins for
// the processing library's repair, hole and decimation operations.
#include "app/cases/workSheet.h"

#include "engine/system/outOfMemory.h"
#include "tests/app/cases/caseFixtures.h"

#include <exception>
#include <system_error>
#include <utility>

using namespace casetest;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;

namespace {

// Appends an nx x ny grid of quads (2 nx ny triangles) at height z to the lists.
void addGrid(std::vector<P>& points, std::vector<std::uint32_t>& tris, unsigned nx, unsigned ny, float z)
{
    // Taken before any point is added, so the new indices are offset past what the lists already
    // hold. That lets several calls build separate grids in one pair of lists.
    const auto base = static_cast<std::uint32_t>(points.size());
    // Both bounds are inclusive: nx by ny quads need (nx + 1) * (ny + 1) points, stored row by row
    // with x running fastest.
    for (unsigned j = 0; j <= ny; ++j)
        for (unsigned i = 0; i <= nx; ++i)
            points.push_back({float(i), float(j), z});
    for (unsigned j = 0; j < ny; ++j)
        for (unsigned i = 0; i < nx; ++i) {
            // One row of points is nx + 1 long, which is the step from a to c. With nx = 2, ny = 1
            // and base 0, the quad at i = 1 gets a = 1, b = 2, c = 4, d = 5. Both triangles share
            // the diagonal a-d and wind the same way.
            const std::uint32_t a = base + j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
}

// A node of disjoint grids, one per (nx, ny).
std::unique_ptr<editMeshNode> grids(const std::vector<std::pair<unsigned, unsigned>>& sizes)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    float z = 0;
    // The height rises before each call, so the grids lie at z = 10, 20, 30 and so on. They share
    // no vertex, which keeps them separate pieces.
    for (const auto& [nx, ny] : sizes)
        addGrid(points, tris, nx, ny, z += 10);
    auto node = std::make_unique<editMeshNode>();
    node->getEditMesh()->buildFromTriangles(points, tris);
    return node;
}

// Replaces the cleanup operations before a test starts a load, so each call the worker makes
// leaves a record in the fields below. The records add up over several loads in one test; a test
// that loads more than once clears those it compares.
class modelLoadTest : public ::testing::Test {
protected:
    modelLoadTest()
    {
        // A reference, so the assignments below change the operations the sheet itself holds.
        meshCleanupOps& ops = host.sheet.host.cleanup;
        ops.repairMesh = [this](VYR::MESH::meshInterface*, VYR::MESH::meshInterface*) {
            ++repairs;
            return 0;
        };
        // Notes the face count before the call and the target, but leaves the mesh as it is. A
        // mesh "decimated" here therefore keeps its full face count.
        ops.decimate = [this](editMeshNode& m, unsigned target) {
            decimations.push_back({m.fn(), target});
            return true;
        };
        // A mesh without an entry gets an empty list from the map, which means no holes.
        ops.getHoleSizes = [this](VYR::MESH::meshInterface* m, std::vector<unsigned>& sizes) { sizes = holes[m]; };
        // Filling is played by dropping the sizes up to the limit, so the next getHoleSizes
        // reports only what is left.
        ops.fillHoles = [this](VYR::MESH::meshInterface* m, unsigned limit, VYR::MESH::meshInterface*, bool only) {
            fills.push_back({limit, only});
            if (!stubbornHoles)
                std::erase_if(holes[m], [limit](unsigned s) { return s <= limit; });
        };
    }
    // Starts the worker on ready nodes and waits for it.
    void loadNodes(const std::vector<editMeshNode*>& nodes)
    {
        // Busy must already be set when the start call returns; the worker's results may be read
        // only after the wait.
        host.sheet.startLoadFromMeshes(nodes, STATE_WORK);
        EXPECT_TRUE(host.manager.busy.cV());
        host.waitForLoad();
    }
    const editMeshNode& mesh(unsigned i) { return host.sheet.getModelSet(0).mesh(i); }

    caseTestHost host;
    int repairs = 0;
    std::vector<std::pair<unsigned, unsigned>> decimations;
    // Keyed by the address of the mesh being cleaned, which is the model set's own mesh and not
    // the node handed in.
    std::map<VYR::MESH::meshInterface*, std::vector<unsigned>> holes;
    std::vector<std::pair<unsigned, bool>> fills;
    // When set, fills are recorded but close nothing, so the same holes come back on each query.
    bool stubbornHoles = false;
};

TEST_F(modelLoadTest, filesLoadIntoTwoMeshesWithTheProgressTheUserSees)
{
    editMeshNode stl;
    makeTetra(stl, 1);
    stl.writeStlToFile((host.root / "a.stl").string(), true, nullptr);
    makeTetra(stl, 2);
    stl.writeStlToFile((host.root / "b.stl").string(), true, nullptr);
    const std::string a = (host.root / "a.stl").string(), b = (host.root / "b.stl").string();
    host.sheet.loadKeepLargestPiece = false;
    // A tetrahedron has 4 faces, one above this limit, so it would be decimated if it were still
    // there when the limit is checked.
    host.sheet.loadFaceLimit = 3u;
    // The third list names a file that does not exist; the load succeeds all the same, so that
    // list must not be opened.
    host.sheet.startLoadFromFiles({{{a}, {b}, {"never read.stl"}}}, STATE_WORK);
    host.waitForLoad();

    EXPECT_EQ(host.progress.take(),
        (std::vector<float>{
            1, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 100}));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_FALSE(host.manager.busy.cV());
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_TRUE(host.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
    // Pieces of at most 1000 faces go without the keep-largest mode.
    EXPECT_EQ(mesh(0).fn(), 0u);
    // Nothing was left above the limit of 3 faces to decimate.
    EXPECT_EQ(decimations.size(), 0u);
    EXPECT_EQ(repairs, 4);
}

TEST_F(modelLoadTest, twoFilesOfOneListMergeIntoOneMesh)
{
    // 2 * 30 * 30 = 1800 and 2 * 20 * 30 = 1200 faces: both pieces are above 1000, so neither is
    // dropped as small when the largest-piece mode is off.
    auto first = grids({{30, 30}});
    auto second = grids({{20, 30}});
    first->writePlyToFile((host.root / "a.ply").string(), false, true, nullptr);
    second->writePlyToFile((host.root / "b.ply").string(), false, true, nullptr);
    host.sheet.loadKeepLargestPiece = false;
    host.sheet.startLoadFromFiles(
        {{{(host.root / "a.ply").string(), (host.root / "b.ply").string()}, {}, {}}}, STATE_WORK);
    host.waitForLoad();
    EXPECT_EQ(mesh(0).fn(), 1800u + 1200u);
    // An empty list leaves its mesh empty without failing.
    EXPECT_EQ(mesh(1).fn(), 0u);
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
}

TEST_F(modelLoadTest, anUnreadableFileResetsTheSetAndShowsText3)
{
    editMeshNode stl;
    makeTetra(stl, 1);
    stl.writeStlToFile((host.root / "a.stl").string(), true, nullptr);
    // A well-formed header with no vertices and no faces: the file can be read but gives no mesh,
    // and that counts as a failure too.
    writeBytes(host.root / "empty.ply", "ply\nformat ascii 1.0\nelement vertex 0\nelement face 0\nend_header\n");
    for (const char* bad : {"missing.stl", "a.obj", "empty.ply"}) {
        SCOPED_TRACE(bad);
        host.boxes->clear();
        host.sheet.startLoadFromFiles(
            {{{(host.root / "a.stl").string()}, {(host.root / bad).string()}, {}}}, STATE_SIX_VIEWS);
        host.waitForLoad();
        EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
        EXPECT_EQ(host.icons(), std::vector<plat::win::UINT>{plat::win::MB_ICONWARNING});
        EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
        EXPECT_FALSE(host.manager.busy.cV());
        EXPECT_EQ(host.progress.take().back(), 100.0f);
        // The first file was good, yet its mesh must be empty as well: one bad file undoes the
        // whole set.
        EXPECT_EQ(mesh(0).fn(), 0u);
        EXPECT_FALSE(host.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
    }
}

TEST_F(modelLoadTest, theLargestPieceStaysAndTheFaceLimitDecimates)
{
    struct row {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> pieces;
        unsigned faces;
        bool decimated;
    };
    // A grid has 2 * nx * ny faces, so {90, 50} gives 9000 and {600, 500} gives 600 000. The last
    // two rows lie on either side of the limit, which is exceeded only above 500 000.
    const row rows[] = {
        {"one piece stays whole", {{50, 50}}, 5000, false},
        {"9000, 400 and 30 faces keep the 9000", {{90, 50}, {20, 10}, {5, 3}}, 9000, false},
        {"two largest of 5000 keep one", {{50, 50}, {50, 50}}, 5000, false},
        {"600 000 faces are decimated to the limit", {{600, 500}}, 600000, true},
        {"exactly 500 000 faces are not", {{500, 500}}, 500000, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        decimations.clear();
        auto upper = grids(r.pieces);
        // Pieces of 200 and 3200 faces; the second mesh must keep the 3200 in every row, whatever
        // the first one holds.
        auto lower = grids({{10, 10}, {40, 40}});
        loadNodes({upper.get(), lower.get()});
        EXPECT_EQ(mesh(0).fn(), r.faces);
        EXPECT_EQ(mesh(1).fn(), 3200u);
        if (r.decimated)
            EXPECT_EQ(decimations, (std::vector<std::pair<unsigned, unsigned>>{{600000, 500000}}));
        else
            EXPECT_TRUE(decimations.empty());
        EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
        EXPECT_FALSE(host.manager.busy.cV());
    }
}

// Two pieces of four faces that meet at one edge, each with two faces on it:
// the flat strip in z = 0 and the upright one in x = 1. They are two
// pieces, and exactly one of them (the first) stays.
TEST_F(modelLoadTest, piecesJoinedByANonManifoldEdgeAreTwoAndOneStays)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    addGrid(points, tris, 2, 1, 0); // (1,0,0) is vertex 1, (1,1,0) vertex 4
    // The new points are 6 to 9. The faces (6, 7, 4) and (6, 4, 1) hang below the edge 1-4, and
    // (1, 4, 9) and (1, 9, 8) stand above it, so four faces meet there.
    const auto up = static_cast<std::uint32_t>(points.size());
    points.insert(points.end(), {{1, 0, -1}, {1, 1, -1}, {1, 0, 1}, {1, 1, 1}});
    tris.insert(tris.end(), {up, up + 1, 4, up, 4, 1, 1, 4, up + 3, 1, up + 3, up + 2});
    editMeshNode upper;
    upper.getEditMesh()->buildFromTriangles(points, tris);
    auto lower = grids({{10, 10}});
    loadNodes({&upper, lower.get()});
    // Stops the test on a wrong count, as the loop below reads faces 0 to 3. Each upright face has
    // a corner at z = -1 or 1, so all heights being 0 proves that the flat strip stayed.
    ASSERT_EQ(mesh(0).fn(), 4u);
    for (unsigned f = 0; f < 4; ++f)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(mesh(0).vPos(mesh(0).fV(f, c)).z, 0.0f);
}

TEST_F(modelLoadTest, smallHolesAreFilledAtMostEightTimes)
{
    auto upper = grids({{50, 50}});
    auto lower = grids({{50, 50}});
    holes[&host.sheet.getModelSet(0).mesh(0)] = {120, 80, 40};
    // 81 is just past the largest size that is filled, 80.
    holes[&host.sheet.getModelSet(0).mesh(1)] = {120, 81};
    loadNodes({upper.get(), lower.get()});
    // Upper: 40 by triangulation (limit 40), then 80 fully (limit 80); 120
    // stays. Lower: nothing, all above 80.
    EXPECT_EQ(fills, (std::vector<std::pair<unsigned, bool>>{{40, true}, {80, false}}));

    fills.clear();
    // The hole of 50 now never closes, so only the cap on rounds can end the filling.
    stubbornHoles = true;
    holes[&host.sheet.getModelSet(0).mesh(0)] = {50};
    holes[&host.sheet.getModelSet(0).mesh(1)] = {};
    loadNodes({upper.get(), lower.get()});
    EXPECT_EQ(fills.size(), 8u);
}

TEST_F(modelLoadTest, tooFewNodesAreRefusedWithText3)
{
    auto upper = grids({{50, 50}});
    // loadNodes still expects busy right after the start, so the refusal has to come from the
    // running load and not from the start call.
    loadNodes({upper.get()});
    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
    EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
    EXPECT_FALSE(host.manager.busy.cV());
}

TEST_F(modelLoadTest, aLoadThatRunsShortOfMemoryEndsAsAFailedOneToldOnce)
{
    // The worker's body caught nothing: an allocation that failed while a
    // mesh was cleaned ended the program. Here the repair step runs short,
    // as a failed allocation or as a thread the system cannot give.
    const std::pair<const char*, std::exception_ptr> shortages[] = {
        {"no memory", std::make_exception_ptr(std::bad_alloc())},
        {"no thread",
            std::make_exception_ptr(
                std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))},
    };
    auto upper = grids({{30, 30}});
    auto lower = grids({{20, 30}});
    // A copy of the recording operations, put back after the loop for the load that must succeed.
    const meshCleanupOps ops = host.sheet.host.cleanup;
    // Taking the report also clears it, so one left from earlier cannot pass for the first
    // shortage.
    VYR::SYSTEM::takeOutOfMemory();
    for (const auto& [what, shortage] : shortages) {
        SCOPED_TRACE(what);
        host.boxes->clear();
        // Throws the stored exception with its own type. The return type is spelled out because
        // the body returns nothing, and the captured reference stays valid as loadNodes waits for
        // the worker.
        host.sheet.host.cleanup.repairMesh = [&shortage](VYR::MESH::meshInterface*, VYR::MESH::meshInterface*) -> int {
            std::rethrow_exception(shortage);
        };
        loadNodes({upper.get(), lower.get()});
        EXPECT_TRUE(VYR::SYSTEM::takeOutOfMemory()) << "not reported";
        // The shortage is told through the report taken above, so a message box as well would tell
        // it a second time.
        EXPECT_TRUE(host.messages().empty()) << "told twice";
        EXPECT_FALSE(host.manager.busy.cV());
        EXPECT_EQ(host.progress.take().back(), 100.0f);
        EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
        EXPECT_FALSE(host.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
        EXPECT_EQ(mesh(0).fn(), 0u);
    }
    // With memory enough the same load goes through.
    host.sheet.host.cleanup = ops;
    // The same two nodes go in again, so the failed loads must have left them usable.
    loadNodes({upper.get(), lower.get()});
    EXPECT_FALSE(VYR::SYSTEM::takeOutOfMemory());
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_GT(mesh(0).fn(), 0u);
}

} // namespace

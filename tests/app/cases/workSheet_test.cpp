/*
 * Exercises the case sheet and its model sets: resetting and filling the case data, picking a mesh
 * point from a viewport position, reading mesh files and moving a set by a matrix. The pick tests
 * build or write meshes with plane and have view capture identity matrices on them before they
 * pick. The file tests write tetrahedra of different sizes into a host folder and can tell from
 * the x extent which one ended up in a mesh. Much turns on the LOADED flag: pick and transform
 * read a set's files first while it is off, so tests that build their meshes in memory set it by
 * hand.
 */
#include "app/cases/workSheet.h"

#include "engine/rendering/renderingContext.h"
#include "tests/app/cases/caseFixtures.h"
#include "tests/engine/editing/nodeRenderer.h"

using namespace casetest;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;

namespace {

// A grid of quads over [-1, 1]^2 at height z, facing +z.
void plane(editMeshNode& node, float z)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    // Four cells a side give 5 x 5 = 25 points and 4 x 4 x 2 = 32 triangles.
    // pickLoadsAModelSetThatIsNotLoaded expects that 32, so the two change together.
    const unsigned n = 4;
    // Points run row by row with x fastest, so point (i, j) gets index j * (n + 1) + i. The 2.0f
    // keeps the division in floats: i = 3 gives x = -1 + 6 / 4 = 0.5.
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({-1 + 2.0f * i / n, -1 + 2.0f * j / n, z});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            // For i = 1, j = 2 this gives a = 2 * 5 + 1 = 11, b = 12, c = 16, d = 17: lower left,
            // lower right, upper left and upper right of the cell. Both triangles share the
            // diagonal a-d and run counter-clockwise seen from +z, which is what makes the grid
            // face that way.
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    node.getEditMesh()->buildFromTriangles(points, tris);
}

// The view maps [-1, 1]^2 onto a 100 x 100 viewport with identity matrices.
struct view {
    // Has to stay above context: members are built in declaration order, and context is given this
    // object's address.
    testing_support::nodeRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    view() { renderer.viewport.set(0, 0, 100, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE); }
    // Has each mesh of the set take its render matrix from this context. With the viewport and the
    // identity matrices, pixel 65 lies at 2 * 65 / 100 - 1 = 0.3, the x the pick test expects.
    void capture(modelSet& set)
    {
        for (auto& m : set.meshes)
            m->updateRenderMatrix(&context);
    }
};

TEST(orthoWorkSheet, alwaysHoldsOneFreshModelSetAfterClear)
{
    orthoWorkSheet sheet;
    ASSERT_EQ(sheet.modelSets.size(), 1u);
    EXPECT_EQ(sheet.loadFaceLimit.cV(), 500000u);
    EXPECT_TRUE(sheet.loadKeepLargestPiece.cV());
    // The next lines move the sheet away from its fresh state, so that anything clear leaves
    // behind shows. The current index 2 is valid only while there are three sets, so it has to go
    // back to 0 along with them.
    sheet.addModelSet();
    sheet.addModelSet();
    sheet.getModelSet(0).setFlag(modelSet::LOCAL_ORIGIN);
    sheet.currentModelSet = 2;
    sheet.openedMouth = true;
    sheet.showModelMode = 0ul;
    sheet.caseInfo[workSheet::CASE_FILE] = "x";
    sheet.clear();
    ASSERT_EQ(sheet.modelSets.size(), 1u);
    EXPECT_EQ(sheet.getModelSet(0).flags, 0);
    EXPECT_EQ(sheet.currentModelSet, 0u);
    EXPECT_FALSE(sheet.openedMouth.cV());
    // The fresh value of the mode is 2, not zero.
    EXPECT_EQ(sheet.showModelMode.cV(), 2ul);
    EXPECT_TRUE(sheet.caseInfo[workSheet::CASE_FILE].empty());
    // A new case leaves the code and the file name empty.
    sheet.workSheet::newCase(std::vector<std::string>(16, "s"));
    EXPECT_TRUE(sheet.caseInfo[workSheet::CASE_CODE].empty());
    EXPECT_TRUE(sheet.caseInfo[workSheet::CASE_FILE].empty());
    EXPECT_EQ(sheet.caseInfo[workSheet::DATE_BORN], "s");
}

// Each argument names the entry it belongs in: "e<n>" goes to entry n.
TEST(orthoWorkSheet, newAndOpenCaseFillTheEntriesInArgumentOrder)
{
    // Entries 2 to 14 come first, then 16, then 0 and 1, which makes 16 arguments for newCase. An
    // argument that lands in the wrong entry shows up by its number.
    const std::vector<std::string> newArgs
        = {"e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11", "e12", "e13", "e14", "e16", "e0", "e1"};
    std::vector<std::string> openArgs(newArgs.begin(), newArgs.begin() + 13);
    // openCase takes one argument more, at index 13 between e14 and e16. The loop below expects
    // its text in no entry, since CASE_FILE is empty after opening too.
    openArgs.push_back("file");
    openArgs.insert(openArgs.end(), newArgs.begin() + 13, newArgs.end());
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "new");
        orthoWorkSheet sheet;
        // Stands for an earlier case: both calls have to bring the number back to 0 and empty the
        // code.
        sheet.caseNumber = 5;
        sheet.caseInfo[workSheet::CASE_CODE] = "C-00005";
        // The workSheet:: qualifier calls the base class version directly, whatever orthoWorkSheet
        // may define under the same name.
        if (open)
            EXPECT_TRUE(sheet.workSheet::openCase(openArgs));
        else
            sheet.workSheet::newCase(newArgs);
        for (unsigned i = 0; i < workSheet::CASE_INFO_COUNT; ++i) {
            const bool filled = i != workSheet::CASE_CODE && i != workSheet::CASE_FILE;
            EXPECT_EQ(sheet.caseInfo[i], filled ? std::string("e").append(std::to_string(i)) : std::string())
                << "entry " << i;
        }
        EXPECT_EQ(sheet.caseNumber, 0u);
    }
}

TEST(orthoWorkSheet, pickTakesTheNearestVisibleHit)
{
    // Selector -1 lets both meshes compete, selector 1 looks at mesh 1 alone and does not fall
    // back to a visible mesh 0. index is the value expected after the call, also after a miss:
    // selector 1 still reports 1, while a miss with -1 leaves the caller's 7.
    struct row {
        const char* what;
        float z0, z1;
        bool visible0, visible1;
        int selector;
        bool found;
        unsigned index;
        float hitZ;
    };
    // With identity matrices the pick ray starts at the near plane z = -1.
    const row rows[] = {
        {"the nearer of two", 0.5f, -0.5f, true, true, -1, true, 1, -0.5f},
        {"equal distances: the first", 0.25f, 0.25f, true, true, -1, true, 0, 0.25f},
        {"an invisible mesh is never picked", 0.5f, -0.5f, true, false, -1, true, 0, 0.5f},
        {"selector 1 reports index 1", 0.5f, -0.5f, true, true, 1, true, 1, -0.5f},
        {"selector 1 on a hidden mesh", 0.5f, -0.5f, true, false, 1, false, 1, 0},
        {"nothing visible", 0.5f, -0.5f, false, false, -1, false, 7, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        orthoWorkSheet sheet;
        modelSet& set = sheet.getModelSet(0);
        // The meshes are filled right here, so the set has to count as loaded; otherwise pick
        // would try to read its files first.
        set.setFlag(modelSet::LOADED);
        plane(set.mesh(0), r.z0);
        plane(set.mesh(1), r.z1);
        set.mesh(0).setVisible(r.visible0);
        set.mesh(1).setVisible(r.visible1);
        view v;
        v.capture(set);
        // Start values that no hit can give: 9 lies outside the grids, and 7 is no mesh index.
        // They show whether a miss left the outputs alone.
        P hit(9, 9, 9), weights;
        unsigned corners[3] = {0, 0, 0};
        unsigned index = 7;
        EXPECT_EQ(sheet.pick(hit, corners, weights, index, r.selector, 65, 65), r.found);
        EXPECT_EQ(index, r.index);
        if (r.found) {
            EXPECT_NEAR(hit.x, 0.3f, 1e-5f);
            EXPECT_NEAR(hit.z, r.hitZ, 1e-5f);
            EXPECT_NEAR(weights.x + weights.y + weights.z, 1.0f, 1e-5f);
            // Corners and weights have to match in order. The sum of the weights alone would also
            // be 1 with two corners swapped, so the point is rebuilt from the corner positions of
            // the picked mesh.
            const modelSet::editMeshNode& m = set.mesh(index);
            const P back
                = m.vPos(corners[0]) * weights.x + m.vPos(corners[1]) * weights.y + m.vPos(corners[2]) * weights.z;
            EXPECT_NEAR(back.x, hit.x, 1e-5f);
            EXPECT_NEAR(back.y, hit.y, 1e-5f);
        } else {
            EXPECT_EQ(hit.x, 9.0f);
        }
    }
}

TEST(orthoWorkSheet, pickLoadsAModelSetThatIsNotLoaded)
{
    caseTestHost host;
    modelSet& set = host.sheet.getModelSet(0);
    editMeshNode source;
    plane(source, 0);
    ASSERT_TRUE(source.writePlyToFile((host.root / "up.ply").string(), false, true, nullptr));
    // The name is relative to baseFolder, and the set stays unloaded until something needs its
    // meshes.
    set.baseFolder = host.root.string();
    set.setFileName(0, "up.ply");
    view v;
    // The matrices are captured while the mesh is still empty, so the read that pickPoint sets off
    // has to keep them.
    v.capture(set);
    P hit;
    EXPECT_TRUE(host.sheet.pickPoint(hit, -1, 65, 65));
    EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
    EXPECT_EQ(set.mesh(0).fn(), 32u);
}

TEST(modelSet, loadModelChoosesTheReaderByExtension)
{
    caseTestHost host;
    const std::string ply = tetraFile(host.root, 1, true);
    struct row {
        const char* name;
        bool stl;
        bool read;
    };
    // Upper and lower case do not matter, but the whole extension does: .stla and .st are refused
    // although the bytes inside are STL. PLY bytes are read under .ply, .tmp and .m. In
    // dir.v2/noext the dot belongs to the folder, so the name has no extension.
    const row rows[] = {{"a.stl", true, true}, {"a.Stl", true, true}, {"a.STL", true, true}, {"a.ply", false, true},
        {"a.tmp", false, true}, {"a.m", false, true}, {"a.obj", false, false}, {"a.stla", true, false},
        {"a.st", true, false}, {"noext", false, false}, {"dir.v2/noext", false, false}};
    editMeshNode stlSource;
    makeTetra(stlSource, 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const fs::path path = host.root / r.name;
        // Needed for dir.v2/noext, whose folder does not exist yet; for the other names this
        // changes nothing.
        fs::create_directories(path.parent_path());
        if (r.stl)
            stlSource.writeStlToFile(path.string(), true, nullptr);
        else
            writeBytes(path, ply);
        editMeshNode node;
        // Both tetrahedra have 4 faces, so the face count cannot tell them apart. The node starts
        // with size 5, and the largest x decides: 1 after a read, 5 after a refusal.
        makeTetra(node, 5);
        EXPECT_EQ(host.sheet.getModelSet(0).loadModel(&node, path.string()), r.read);
        // A refused name leaves the node untouched.
        EXPECT_EQ(node.fn(), 4u);
        float largest = 0;
        for (unsigned k = 0; k < node.vn(); ++k)
            largest = std::max(largest, node.vPos(k).x);
        EXPECT_FLOAT_EQ(largest, r.read ? 1.0f : 5.0f);
    }
}

TEST(modelSet, em2LoadsStopAtTheFirstBadFileLoadsByExtensionGoOnAndReportIt)
{
    caseTestHost host;
    writeBytes(host.root / "up.m", tetraFile(host.root, 1, false));
    writeBytes(host.root / "low.m", tetraFile(host.root, 2, false));
    orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    const std::string folder = host.root.string() + "/";
    // A load that fails half-way leaves the set not loaded, also when it
    // was loaded before: the lazy loaders then read it again rather than
    // use it half read.
    for (const bool loadedBefore : {false, true}) {
        SCOPED_TRACE(loadedBefore ? "a loaded set read again" : "a fresh set");
        set.reset();
        if (loadedBefore) {
            set.fileNames = {"up.m", "low.m"};
            ASSERT_TRUE(set.loadFromEm2Files(false, folder));
            ASSERT_TRUE(set.hasFlag(modelSet::LOADED));
        }
        // The names are assigned directly because setFileName would itself clear LOADED. This way,
        // in the second pass, only the failing load can have cleared it. The first file is read
        // before the second one fails, hence the 4 faces in mesh 0.
        set.fileNames = {"up.m", "missing.m"};
        EXPECT_FALSE(set.loadFromEm2Files(false, folder));
        EXPECT_EQ(set.mesh(0).fn(), 4u);
        EXPECT_FALSE(set.hasFlag(modelSet::LOADED));
    }

    // An empty name is no error: its mesh ends up empty and the set counts as loaded.
    set.fileNames = {"", ""};
    EXPECT_TRUE(set.loadFromFiles(false, folder));
    EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
    EXPECT_EQ(set.mesh(1).fn(), 0u);
    // A name with a folder part reads nothing, and says so.
    writeBytes(host.root / "sub.ply", tetraFile(host.root, 1, true));
    // The path leads back into the host folder to a file that does exist, so the refusal comes
    // from the folder part and not from a missing file.
    set.fileNames = {"../" + host.root.filename().string() + "/sub.ply", ""};
    EXPECT_FALSE(set.loadFromFiles(false, folder));
    // Unlike the em2 load above, this one leaves the set loaded after a failure. The bad mesh is
    // empty and marked unreadable, while an empty name is not marked.
    EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
    EXPECT_EQ(set.mesh(0).fn(), 0u);
    EXPECT_TRUE(set.isUnreadable(0));
    EXPECT_FALSE(set.isUnreadable(1));
}

// A set whose meshes were never read reads them before it moves them.
TEST(modelSet, transformLoadsASetThatIsNotLoadedFirst)
{
    caseTestHost host;
    writeBytes(host.root / "up.ply", tetraFile(host.root, 1, true));
    modelSet& set = host.sheet.getModelSet(0);
    set.baseFolder = host.root.string();
    set.setFileName(0, "up.ply");
    VYR::MATH::matrix4<float> m;
    // Element 12 is the x translation and the rest of a default matrix is the identity, so the x
    // range 0 to 1 from the file becomes 2 to 3. Without the read there would be no faces to move.
    m.m[12] = 2;
    set.transform(m);
    EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
    ASSERT_EQ(set.mesh(0).fn(), 4u);
    float smallest = 10, largest = -10;
    for (unsigned k = 0; k < set.mesh(0).vn(); ++k) {
        smallest = std::min(smallest, set.mesh(0).vPos(k).x);
        largest = std::max(largest, set.mesh(0).vPos(k).x);
    }
    EXPECT_FLOAT_EQ(smallest, 2.0f);
    EXPECT_FLOAT_EQ(largest, 3.0f);

    // A new file name makes the set read again: the next transform starts
    // from the new file, not from the moved meshes of the old one.
    writeBytes(host.root / "other.ply", tetraFile(host.root, 5, true));
    set.setFileName(0, "other.ply");
    EXPECT_FALSE(set.hasFlag(modelSet::LOADED));
    // The identity moves nothing, so the range 0 to 5 checked below can come only from the new
    // file; the old moved mesh would still span 2 to 3.
    set.transform(VYR::MATH::matrix4<float>());
    EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
    smallest = 10;
    largest = -10;
    for (unsigned k = 0; k < set.mesh(0).vn(); ++k) {
        smallest = std::min(smallest, set.mesh(0).vPos(k).x);
        largest = std::max(largest, set.mesh(0).vPos(k).x);
    }
    EXPECT_FLOAT_EQ(smallest, 0.0f);
    EXPECT_FLOAT_EQ(largest, 5.0f);
}

TEST(modelSet, transformMovesModelsLinesAndTheOpenedMouthTransforms)
{
    orthoModelSet set("");
    makeTetra(set.mesh(0));
    // Without the flag, transform would first try to read the set's files and the tetrahedron
    // built above would not be what it moves.
    set.setFlag(modelSet::LOADED);
    set.archLines[0].controlPoints.push_back({{1, 1, 1}, 0, 0});
    set.teeth.rows[1][2].controlPoints.push_back({{0, 0, 0}, 0, 1});
    VYR::MATH::matrix4<float> m;
    m.m[12] = 1;
    set.transform(m);
    EXPECT_FLOAT_EQ(set.mesh(0).vPos(0u).x, 1.0f);
    EXPECT_FLOAT_EQ(set.archLines[0].controlPoints[0].position.x, 2.0f);
    EXPECT_FLOAT_EQ(set.teeth.rows[1][2].controlPoints[0].position.x, 1.0f);
    // Without VIRTUAL_BASE the two opened mouth transforms stay as they are, even though meshes
    // and lines have moved.
    EXPECT_EQ(set.openedMouthUpper.m[12], 0.0f);
    set.setFlag(modelSet::VIRTUAL_BASE);
    set.openedMouthLower.m[13] = 3;
    set.transform(m);
    EXPECT_EQ(set.openedMouthUpper.m[12], 1.0f);
    EXPECT_EQ(set.openedMouthLower.m[12], 1.0f);
    EXPECT_EQ(set.openedMouthLower.m[13], 3.0f);

    // M goes on the left: scaling x by 2 leaves a translation of 3 in x as it
    // was (the other order would double it).
    set.openedMouthUpper.setIdentity();
    set.openedMouthUpper.m[12] = 3;
    set.openedMouthLower.setIdentity();
    set.openedMouthLower.m[1] = 1;
    VYR::MATH::matrix4<float> scale;
    scale.m[0] = 2;
    set.transform(scale);
    EXPECT_EQ(set.openedMouthUpper.m[0], 2.0f);
    EXPECT_EQ(set.openedMouthUpper.m[12], 3.0f);
    // Row 0 of the product is row 0 of M times the lower transform: (2, 2, 0, 0).
    EXPECT_EQ(set.openedMouthLower.m[0], 2.0f);
    // This element tells the two orders apart: M on the left doubles the whole row (1, 1, 0, 0),
    // while M on the right would double column 0 only and leave 1 here.
    EXPECT_EQ(set.openedMouthLower.m[1], 2.0f);
    EXPECT_EQ(set.openedMouthLower.m[4], 0.0f);

    // The polylines take the full row-vector product, divided by its w:
    // (1, 2, 3, 1) x P = (1 + 5, 1 + 2, 3, 3 + 1) = (6, 3, 3, 4).
    set.archLines[1].controlPoints.push_back({{1, 2, 3}, 9, 1});
    set.teeth.rows[0][15].controlPoints.push_back({{1, 2, 3}, 9, 0});
    // The accessor takes row, then column. These points were added after the earlier transforms,
    // so only this matrix has acted on them.
    VYR::MATH::matrix4<float> projective = VYR::MATH::matrix4<float>::IDENTITY();
    projective(0, 1) = 1;
    projective(3, 0) = 5;
    projective(2, 3) = 1;
    set.transform(projective);
    for (const auto* line : {&set.archLines[1], &set.teeth.rows[0][15]}) {
        const auto& p = line->controlPoints[0];
        // 6 / 4, 3 / 4 and 3 / 4 are exact in binary floats, so plain equality holds. The face
        // index is no position and has to come through unchanged.
        EXPECT_EQ(p.position.x, 1.5f);
        EXPECT_EQ(p.position.y, 0.75f);
        EXPECT_EQ(p.position.z, 0.75f);
        EXPECT_EQ(p.faceIndex, 9u);
    }

    // Besides emptying meshes and lines, this drops LOADED and VIRTUAL_BASE and takes the
    // translation out of the opened mouth transforms.
    set.reset();
    EXPECT_EQ(set.flags, 0);
    EXPECT_EQ(set.openedMouthLower.m[12], 0.0f);
    EXPECT_EQ(set.mesh(0).fn(), 0u);
    EXPECT_TRUE(set.archLines[0].controlPoints.empty());
}

} // namespace

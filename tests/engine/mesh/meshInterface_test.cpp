/*
 * Runs the code that meshInterface itself supplies (exporters, border marks, edge average,
 * inflate, closest point, copying) over listMesh, an in-memory mesh whose overrides store into
 * plain vectors, count or log their calls, or do nothing. A test fills a listMesh, calls the base
 * method, and compares the vectors, the call log or the bytes read back from the temp directory
 * with values worked out by hand. Closest-point queries travel from the base into computeFABBTree
 * and back through getFaceSpatial, and inflate reaches clearSpatialIndexing. The global locale and
 * the installed Taubin smoother belong to the whole process, so the tests that change them put
 * them back.
 */
#include "engine/mesh/meshInterface.h"

#include "engine/spatial/aabbtreeElemWrap.h"

#include "engine/mesh/ioPly.h"
#include "engine/mesh/ioStl.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/saveRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <memory>

#include "engine/system/delegate.h"

using VYR::MESH::meshInterface;
using P = VYR::MATH::point3<float>;

namespace {

// A plain triangle-list implementer: the base bodies run over it.
class listMesh : public meshInterface {
public:
    listMesh() = default;
    explicit listMesh(VYR::RENDERING::renderer* r) : meshInterface(r) { }
    // Copies the interface's part only.
    listMesh(const listMesh& o) : meshInterface(o) { }
    // One entry per vertex in each. addVertex keeps both the same length, but tests that fill them
    // directly must do that themselves, and one leaves nor empty on purpose.
    std::vector<P> pos, nor;
    std::vector<VYR::CORE::color> col;
    // Each face has its own corner list, so triangles, quads and two-corner faces can sit side by
    // side.
    std::vector<std::vector<unsigned>> faces;
    // These may be shorter than the mesh, or empty: an index past the end reads as not deleted or
    // not selected.
    std::vector<bool> faceDeleted, vertDeleted, vertSelected;
    int clears = 0;
    // Goes up on each build, which lets a test tell a reused tree from a rebuilt one.
    int faceTreeBuilds = 0;
    // Stays 0 until the first build, so a case that expects 0 also shows that no build was asked
    // for.
    unsigned lastTreeArg = 0;
    // Names of the clear-type overrides in the order they ran; the inflate test compares the whole
    // sequence.
    std::vector<std::string> calls;

    unsigned fn() const override { return static_cast<unsigned>(faces.size()); }
    unsigned vn() const override { return static_cast<unsigned>(pos.size()); }
    bool hasVN() const override { return withNormals; }
    // What hasVN answers, independent of what nor holds. Turning it off makes the exporters treat
    // the mesh as having no normals even when nor is filled.
    bool withNormals = true;
    bool hasFN() const override { return false; }
    bool hasVC() const override { return false; }
    bool hasBBRef() const override { return false; }
    bool hasBBVert() const override { return false; }
    // The indexes a triangle-mesh implementer builds over itself.
    std::unique_ptr<VYR::MATH::SPATIAL::aabbtreeTriMeshFaceWrap<float>> faceIndex;
    std::unique_ptr<VYR::MATH::SPATIAL::aabbtreeTriMeshVertWrap<float>> vertexIndex;
    bool hasVertexSpatial() const override { return vertexIndex != nullptr; }
    bool hasFaceSpatial() const override { return faceIndex != nullptr; }
    void computeVABBTree(unsigned n) override
    {
        // The index is built over this object's own address, so it belongs to this mesh alone; the
        // copy constructor leaves the copy without one. Assigning also frees an earlier index.
        vertexIndex = std::make_unique<VYR::MATH::SPATIAL::aabbtreeTriMeshVertWrap<float>>(this);
        vertexIndex->construct(n);
    }
    void computeFABBTree(unsigned n) override
    {
        ++faceTreeBuilds;
        lastTreeArg = n;
        faceIndex = std::make_unique<VYR::MATH::SPATIAL::aabbtreeTriMeshFaceWrap<float>>(this);
        faceIndex->constructUsingBBox(n);
    }
    // After this hasFaceSpatial answers false and getFaceSpatial gives null, which is what makes
    // the next closest-point query build a fresh tree. Vertex moves must lead here, or queries
    // would answer from old positions.
    void clearSpatialIndexing() override
    {
        calls.push_back("spatial");
        faceIndex.reset();
        vertexIndex.reset();
    }
    // The mesh keeps ownership. The pointer is null before the first build and dangles after a
    // clear or a rebuild, so callers should fetch it again each time.
    spatial* getFaceSpatial() override { return faceIndex.get(); }
    spatial* getVertexSpatial() override { return vertexIndex.get(); }
    bool hasFF() const override { return false; }
    void computeFaceFaceTopology() override { }
    void clearFaceFaceTopology() override { }
    // Empties the geometry and counts the call. The deletion and selection flags and the two
    // indexes are not touched here.
    bool clear() override
    {
        ++clears;
        pos.clear();
        nor.clear();
        faces.clear();
        return true;
    }
    unsigned f2fNum(unsigned) const override { return 0; }
    unsigned f2f(unsigned, unsigned) const override { return 0; }
    void vertexReserve(unsigned n) override { pos.reserve(n); }
    void vertexColorReserve(unsigned) override { }
    void facesReserve(unsigned n) override { faces.reserve(n); }
    // Corner indices are stored unchecked; the vertices have to exist before a per-corner accessor
    // such as vPos(f, c) is used on the face.
    void addTriFace(unsigned a, unsigned b, unsigned c) override { faces.push_back({a, b, c}); }
    void addQuadFace(unsigned a, unsigned b, unsigned c, unsigned d) override { faces.push_back({a, b, c, d}); }
    // Adds a zero normal along with the position to keep pos and nor the same length, and returns
    // the new vertex's index, counted from 0.
    unsigned addVertex(const P& p) override
    {
        pos.push_back(p);
        nor.push_back(P(0, 0, 0));
        return vn() - 1;
    }
    unsigned addVertex(float x, float y, float z) override { return addVertex(P(x, y, z)); }
    // Goes from face corner to vertex index to position, so writing through the reference moves
    // the vertex for all faces that share it.
    P& vPos(unsigned f, unsigned c) override { return pos[faces[f][c]]; }
    const P& vPos(unsigned f, unsigned c) const override { return pos[faces[f][c]]; }
    P& vPos(unsigned v) override { return pos[v]; }
    const P& vPos(unsigned v) const override { return pos[v]; }
    P& vNor(unsigned f, unsigned c) override { return nor[faces[f][c]]; }
    const P& vNor(unsigned f, unsigned c) const override { return nor[faces[f][c]]; }
    P& vNor(unsigned v) override { return nor[v]; }
    const P& vNor(unsigned v) const override { return nor[v]; }
    // The four colour accessors hand out the same object, so a write through one shows up in the
    // others. hasVC answers false to match.
    VYR::CORE::color& vCol(unsigned, unsigned) override { return dummyColor; }
    const VYR::CORE::color& vCol(unsigned, unsigned) const override { return dummyColor; }
    VYR::CORE::color& vCol(unsigned) override { return dummyColor; }
    const VYR::CORE::color& vCol(unsigned) const override { return dummyColor; }
    unsigned& fV0(unsigned f) override { return faces[f][0]; }
    const unsigned& fV0(unsigned f) const override { return faces[f][0]; }
    unsigned& fV1(unsigned f) override { return faces[f][1]; }
    const unsigned& fV1(unsigned f) const override { return faces[f][1]; }
    // Needs a face of at least three corners; for the two-corner face of exportFixture this would
    // read past the end of its list.
    unsigned& fV2(unsigned f) override { return faces[f][2]; }
    const unsigned& fV2(unsigned f) const override { return faces[f][2]; }
    unsigned& fV(unsigned f, unsigned c) override { return faces[f][c]; }
    const unsigned& fV(unsigned f, unsigned c) const override { return faces[f][c]; }
    P& fNor(unsigned) override { return dummyNormal; }
    const P& fNor(unsigned) const override { return dummyNormal; }
    void laplacianSmoothing(unsigned) override { }
    void hCLaplacianSmoothing(unsigned) override { }
    void clearAxisAlignedBoundingBoxRef() override { calls.push_back("boxRef"); }
    void clearAxisAlignedBoundingBoxVert() override { calls.push_back("boxVert"); }
    void clearVertexNormal() override { calls.push_back("vertexNormal"); }
    void clearFaceNormal() override { calls.push_back("faceNormal"); }
    void computeVertexFaceNormalizedNormals(bool) override { }
    void computeVertexFaceNormals(bool) override { }
    void setVertexColor(const VYR::CORE::color&) override { }
    unsigned removeUnReferenceVertex() override { return 0; }
    unsigned removeIsolatePieces(unsigned) override { return 0; }
    unsigned removeDegenerateFace() override { return 0; }
    unsigned removeZeroAreaFace() override { return 0; }
    unsigned removeFaceOutOfRangeArea(float, float) override { return 0; }
    box& computedBoundingBoxRef(bool) override { return dummyBox; }
    box& computedBoundingBoxVert(bool) override { return dummyBox; }
    bool decimate(unsigned, VYR::SYSTEM::callBack*) override { return false; }
    void reverseFaceOrder(bool) override { }
    bool readPlyFromFile(const std::string&, VYR::SYSTEM::callBack*) override { return false; }
    bool writePlyToFile(const std::string&, bool, bool, VYR::SYSTEM::callBack*) const override { return false; }
    bool readStlFromFile(const std::string&, bool, VYR::SYSTEM::callBack*) override { return false; }
    bool writeStlToFile(const std::string&, bool, VYR::SYSTEM::callBack*) const override { return false; }
    unsigned removeDuplicateVertices() override { return 0; }
    void makeQuad(const VYR::MATH::plane3<float>&, float) override { }
    void makeQuad(const P&, const P&, const P&, const P&) override { }
    void makeCube() override { }
    void makeSphere(unsigned, unsigned) override { }
    void makeCone(unsigned, float, float, float) override { }
    void makeCylinder(unsigned, unsigned, float, float, float) override { }
    // The size test comes first, so a short vector means the remaining faces are live: with an
    // empty faceDeleted no face is deleted.
    bool isFaceDeleted(unsigned f) const override { return f < faceDeleted.size() && faceDeleted[f]; }
    bool isVertexDeleted(unsigned v) const override { return v < vertDeleted.size() && vertDeleted[v]; }
    bool isVertexSelected(unsigned v) const override { return v < vertSelected.size() && vertSelected[v]; }
    // The resize keeps earlier flags and fills new ones with false, so after one call the vector
    // has an entry per vertex. v must be below vn().
    void selectVert(unsigned v) override
    {
        vertSelected.resize(vn());
        vertSelected[v] = true;
    }
    void selectAllFaces() override { }
    void deselectAllFaces() override { }
    void invertSelectedFaces() override { }
    unsigned eraseSelectedFaces() override { return 0; }
    unsigned selectFacesWithRect(float, float, float, float, bool) override { return 0; }
    unsigned selectFacesWithSphere(const VYR::MATH::sphere3<float>&, bool) override { return 0; }
    void pickRay(int, int, P&, P&) override { }
    bool getRayIntersect(int, int, P&) override { return false; }
    bool getRayIntersect(const VYR::MATH::ray3<float>&, P&, unsigned&) override { return false; }
    bool getRayIntersect(const VYR::MATH::ray3<float>&, P&) override { return false; }
    bool getPlaneIntersect(const VYR::MATH::plane3<float>&, std::vector<std::pair<P, P>>&) override { return false; }
    bool isABackFace(unsigned, const VYR::RENDERING::RENDERSTATE::viewportstate&, const VYR::RENDERING::cameraState&,
        const VYR::RENDERING::transformState&) override
    {
        return false;
    }
    void draw(VYR::RENDERING::renderingContext*) override { }
    bool discard() override { return true; }
    // The true corner count of this face. It lets the base code walk all four sides of a quad and
    // recognise a face with too few corners.
    unsigned f2vNum(unsigned f) const override { return static_cast<unsigned>(faces[f].size()); }
    unsigned removeDuplicateFaces() override { return 0; }
    unsigned removeNotManifoldFlagFaces() override { return 0; }
    unsigned removeNotManifoldVertices() override { return 0; }
    bool hasFaceFlags() const override { return false; }
    void computeFaceFlags() override { }
    void updateRenderMatrix(VYR::RENDERING::renderingContext*) override { }

    VYR::CORE::color dummyColor;
    P dummyNormal{0, 0, 0};
    box dummyBox;
};

// An open square of two triangles plus one far vertex.
void openSquare(listMesh& m)
{
    // Vertices 0 to 3 are the square; vertex 4 is in no face, which checks how loose vertices are
    // treated.
    for (const P& p : {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0), P(5, 5, 5)})
        m.addVertex(p);
    // The two faces share the side between 1 and 2, walked as 1 to 2 here and 2 to 1 in the next
    // face, so their windings agree. The other four sides belong to one face each.
    m.addTriFace(0, 1, 2);
    m.addTriFace(2, 1, 3);
}

// Reads a whole file into a string. A file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const std::string& path)
{
    // Binary mode keeps "\r\n" as two characters on every platform, which the OBJ comparisons and
    // the byte counts depend on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Numbers as an Italian locale writes them: 0,5 and 1.000.
struct italianNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // This is the character with value 3, not the digit: digits are grouped in threes from the
    // right, so 1000 becomes 1.000.
    std::string do_grouping() const override { return "\3"; }
};

// Eight vertices: a triangle, a quad on 4..7, a two-corner face and a deleted one.
listMesh exportFixture()
{
    listMesh m;
    for (int i = 0; i < 8; ++i) {
        // The fractions give the text a decimal point, and the tiny z forces exponent form: vertex
        // 7 is (7.5, -1.25, 7e-07).
        m.pos.push_back(P(float(i) + 0.5f, -1.25f, 1e-7f * float(i)));
        m.nor.push_back(P(0, 0, 1));
    }
    m.faces = {{0, 1, 2}, {4, 5, 6, 7}, {1, 2}, {0, 2, 3}};
    // The flags line up with faces by position, so face 3, with corners 0, 2 and 3, is the deleted
    // one. It has three good corners, so the flag alone is the reason to leave it out.
    m.faceDeleted = {false, false, false, true};
    return m;
}

TEST(meshExport, objWritesEveryVertexAndLiveFacesOnly)
{
    const std::string path = (std::filesystem::temp_directory_path() / "m.obj").string();
    listMesh m = exportFixture();
    ASSERT_TRUE(m.writeObjToFile(path, false, nullptr));
    const std::string text = slurp(path);
    // Vertex 0 opens the file with no header before it. The expected line is 13 visible characters
    // plus "\r\n", hence 15.
    EXPECT_EQ(text.substr(0, 15), "v 0.5 -1.25 0\r\n");
    EXPECT_NE(text.find("v 7.5 -1.25 7e-07\r\n"), std::string::npos);
    EXPECT_EQ(text.find("vn"), std::string::npos);
    // OBJ counts vertices from 1, so corners 0 1 2 become 1 2 3 and the quad 4 to 7 becomes 5 6 7
    // 8. The quad stays one face and follows the triangle directly.
    EXPECT_NE(text.find("\r\nf 1 2 3\r\nf 5 6 7 8\r\n"), std::string::npos);
    // The letter f appears nowhere else in this output, so counting it counts face lines: the
    // two-corner face and the deleted face are both left out.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'f'), 2);

    ASSERT_TRUE(m.writeObjToFile(path, true, nullptr));
    const std::string withNormals = slurp(path);
    // The letter n occurs just in "vn", so eight of them means one normal line per vertex.
    EXPECT_EQ(std::count(withNormals.begin(), withNormals.end(), 'n'), 8);
    // Asking for normals on a mesh that reports none still succeeds; the file simply has no "vn"
    // lines.
    m.withNormals = false;
    ASSERT_TRUE(m.writeObjToFile(path, true, nullptr));
    EXPECT_EQ(slurp(path).find("vn"), std::string::npos);
    // The user's locale does not reach the numbers.
    const std::string before = slurp(path);
    // The new locale owns the facet and deletes it with its last copy. It has to be global before
    // the save starts, because a stream takes the global locale when it is constructed; an
    // unprotected writer would then print 0,5.
    std::locale::global(std::locale(std::locale::classic(), new italianNumbers));
    ASSERT_TRUE(m.writeObjToFile(path, true, nullptr));
    // The global locale outlives the test, so the classic one is restored for the tests that
    // follow.
    std::locale::global(std::locale::classic());
    EXPECT_EQ(slurp(path), before);
    // A path whose directory does not exist is reported through the return value.
    EXPECT_FALSE(m.writeObjToFile("/nonexistent/dir/m.obj", true, nullptr));
}

TEST(meshExport, bnptsRecordsArePositionThenNormal)
{
    const auto dir = std::filesystem::temp_directory_path();
    listMesh m = exportFixture();
    ASSERT_TRUE(m.writeBnptsToFile((dir / "m.bnpts").string(), nullptr));
    const std::string bytes = slurp((dir / "m.bnpts").string());
    // A record is six 4-byte floats, 24 bytes, and there is no header: eight vertices make 192
    // bytes.
    ASSERT_EQ(bytes.size(), 8u * 24u);
    float first[6];
    // Byte 24 starts the second record, vertex 1: x is 1 + 0.5 = 1.5, and the normal's z is the
    // sixth float. Copying the bytes out avoids reading floats from a possibly unaligned character
    // buffer.
    std::memcpy(first, bytes.data() + 24, sizeof first);
    EXPECT_EQ(first[0], 1.5f);
    EXPECT_EQ(first[1], -1.25f);
    EXPECT_EQ(first[5], 1.0f);

    listMesh ten, twenty, none;
    ten.pos.assign(10, P(1, 2, 3));
    ten.nor.assign(10, P(0, 1, 0));
    twenty.pos.assign(20, P(4, 5, 6));
    twenty.nor.assign(20, P(1, 0, 0));
    // The empty mesh sits between two filled ones, so it must neither end the list early nor add
    // bytes of its own.
    const std::vector<listMesh*> list{&ten, &none, &twenty};
    ASSERT_TRUE(meshInterface::writeRmToBnptsToFile(list, (dir / "all.bnpts").string(), nullptr));
    // (10 + 0 + 20) vertices of 24 bytes each make 720, so nothing is written between the meshes.
    EXPECT_EQ(std::filesystem::file_size(dir / "all.bnpts"), 720u);
    EXPECT_FALSE(m.writeBnptsToFile("/nonexistent/dir/m.bnpts", nullptr));
}

// An STL file written in pieces: `facets` facets of one triangle, ten a piece.
bool stlInPieces(const std::string& path, unsigned facets)
{
    using VYR::IO::STL::ioStl;
    const ioStl::points corners = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, normal = {P(0, 0, 1)};
    // The header states the facet count before any facet is written, so the pieces added below
    // must sum to exactly this number.
    auto* stream = ioStl::writeStlHeaderToFile(path, facets);
    bool ok = stream != nullptr;
    for (unsigned f = 0; ok && f < facets; f += 10) {
        // The last piece may be smaller: 100 facets go in as ten pieces of 10, while 3 facets make
        // a single piece of 3.
        const unsigned n = std::min(10u, facets - f);
        std::vector<std::uint32_t> indices;
        ioStl::points normals;
        for (unsigned k = 0; k < n; ++k) {
            // The indices refer to the corners passed in the same call, so they start at 0 again
            // for each piece. A facet takes three indices but one normal.
            indices.insert(indices.end(), {0, 1, 2});
            normals.push_back(normal[0]);
        }
        ok = ioStl::addDataToFile(stream, corners, indices, normals, nullptr);
    }
    // closeFile stands first so that it runs even after a piece has failed; with the operands
    // swapped, a failed write would leave the stream open.
    return ioStl::closeFile(stream) && ok;
}

// Model files saved over existing ones on a disk that fills up part way
// through: the old file stays byte for byte and nothing is left beside it
// (the point list was written in place and cut short; PLY and STL go the
// same way).
TEST(meshExport, aSaveThatFailsPartWayKeepsTheOldFile)
{
    // The test counts directory entries, so it needs a directory of its own, emptied of anything
    // an interrupted earlier run left there.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "replacedModels";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    listMesh many;
    // 5000 records of 24 bytes are 120000 bytes, far past the 4096-byte limit set below, so the
    // write breaks off part way.
    many.pos.assign(5000, P(1, 2, 3));
    many.nor.assign(5000, P(0, 1, 0));
    const std::vector<float> points(3 * 5000, 1.0f), normals(3 * 5000 / 3, 0.0f);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> save;
    } rows[] = {
        {"m.bnpts", [&](const std::string& path) { return many.writeBnptsToFile(path, nullptr); }},
        {"m.ply",
            [&](const std::string& path) {
                return VYR::IO::PLY::ioPly::writePlyToFile(path, points, {}, {}, {}, {}, true, nullptr);
            }},
        {"m.stl",
            [&](const std::string& path) {
                return VYR::IO::STL::ioStl::writeStlToFile(path, points, normals, true, nullptr);
            }},
        // The OBJ export and the STL written in pieces wrote in place.
        {"m.obj", [&](const std::string& path) { return many.writeObjToFile(path, true, nullptr); }},
        {"pieces.stl", [&](const std::string& path) { return stlInPieces(path, 100); }},
    };
    for (const auto& r : rows) {
        const std::string path = (dir / r.name).string();
        const std::string old(1000, 'o');
        // The unnamed stream is destroyed at the end of this statement, so the old contents are
        // flushed and closed before the save begins.
        std::ofstream(path, std::ios::binary) << old;
        {
            // The limit covers just this block; the repeated save further down needs it gone. The
            // smallest output, the STL in pieces, is 84 + 100 * 50 = 5084 bytes and still exceeds
            // 4096.
            const plat::testing::fileSizeLimit fullDisk(4096);
            // Without a working limit the save would simply succeed and the checks below would say
            // nothing about a full disk.
            ASSERT_TRUE(fullDisk.active());
            EXPECT_FALSE(r.save(path)) << r.name;
        }
        // Comparing inside EXPECT_TRUE prints the short message on failure instead of both file
        // contents.
        EXPECT_TRUE(slurp(path) == old) << r.name << ": the old file changed";
        // Each finished row leaves its model in the directory, so row 0 expects one entry and row
        // 4 expects five. One more means a temporary file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            &r - rows + 1)
            << r.name << ": a temporary is left";
        // The same save now succeeds over the same old file, which shows that the limit caused the
        // failure and not the path or the data.
        EXPECT_TRUE(r.save(path)) << r.name;
        EXPECT_GT(std::filesystem::file_size(path), 4096u) << r.name;
    }
    std::filesystem::remove_all(dir);
}

// Without normals the records carry the unit sum of the live faces' area
// vectors. The quad 0 1 2 3, by hand: fan cross products (0, 0, 1) and
// (1, -1, 1), so (1, -1, 2) / √6 at each corner. The deleted face alone
// uses vertex 4, which gets (0, 0, 0); a face naming a vertex that does not
// exist is left out.
TEST(meshExport, bnptsWithoutNormalsSumsTheLiveFaces)
{
    listMesh m;
    m.withNormals = false; // and nor is empty
    // Corner 3 is lifted to z = 1, so the quad is not flat and its two fan triangles have
    // different area vectors. A writer that used just the first triangle would give (0, 0, 1) and
    // be caught.
    m.pos = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 1), P(5, 5, 5)};
    // With five vertices, index 9 does not exist. The whole face is dropped: if its valid corners
    // still counted, vertices 1 and 2 would differ from 0 and 3.
    m.faces = {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 9}};
    m.faceDeleted = {false, true, false};
    const std::string path = (std::filesystem::temp_directory_path() / "nonormals.bnpts").string();
    ASSERT_TRUE(m.writeBnptsToFile(path, nullptr));
    const std::string bytes = slurp(path);
    ASSERT_EQ(bytes.size(), 5u * 24u);
    const float s = 1 / std::sqrt(6.0f);
    for (unsigned v = 0; v < 5; ++v) {
        float record[6];
        std::memcpy(record, bytes.data() + 24 * v, sizeof record);
        // All four corners expect the whole quad's sum, about (0.408, -0.408, 0.816), even corner
        // 1, which lies in just one of the fan triangles. Vertex 4 has no live face, and its zero
        // sum must stay zero and not become NaN through a division by its length.
        const P expected = v < 4 ? P(s, -s, 2 * s) : P(0, 0, 0);
        // Positions are stored as the same floats and compare exactly; the normals go through a
        // square root and get a tolerance.
        EXPECT_EQ(P(record[0], record[1], record[2]), m.pos[v]) << v;
        EXPECT_LT((P(record[3], record[4], record[5]) - expected).length(), 1e-6f) << v;
    }
}

} // namespace

TEST(meshInterface, defaultsOfTheDrawingFields)
{
    listMesh m;
    EXPECT_EQ(m.surfaceDisplayMode.cV(), 1ul);
    // RENDER_EDGES and RENDER_POINTS together make 6 in the copy test below, so neither bit is set
    // in the default mask of 1.
    EXPECT_EQ(m.renderFlags.cV().getMask(), 1);
    EXPECT_EQ(m.edgeColor.cV().r, 100);
    EXPECT_EQ(m.pointColor.cV().g, 255);
    EXPECT_TRUE(m.boundingBoxRef.cV().isNull());
    EXPECT_EQ(m.getRender(), nullptr);
}

// The border is what the sides of the live faces alone make: a side that
// one live face uses. A deleted face leaves a hole whose rim is border, both
// for the flags and for the bytes the smoothing reads.
TEST(meshInterface, borderMarksAndSelection)
{
    // Each of the six sides is used by two faces, once in each direction, so the surface is closed
    // and consistently wound.
    auto tetrahedron = [](listMesh& t) {
        for (const P& p : {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)})
            t.addVertex(p);
        t.addTriFace(0, 2, 1);
        t.addTriFace(0, 1, 3);
        t.addTriFace(1, 2, 3);
        t.addTriFace(2, 0, 3);
    };
    struct row {
        const char* what;
        std::function<void(listMesh&)> build;
        std::vector<bool> border;
    };
    const row rows[] = {
        {"an open square of two triangles, a far vertex unused", [](listMesh& m) { openSquare(m); },
            {true, true, true, true, false}},
        {"a closed tetrahedron has no border", tetrahedron, {false, false, false, false}},
        {"a deleted face opens the rim of its hole",
            [&](listMesh& m) {
                tetrahedron(m);
                // Sides 1-2, 2-3 and 3-1 are left with one live face each, which marks vertices 1,
                // 2 and 3. The sides at vertex 0 still have two live faces, so it stays unmarked.
                m.faceDeleted = {false, false, true, false}; // (1, 2, 3)
            },
            {false, true, true, true}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        listMesh m;
        r.build(m);
        std::vector<bool> marks;
        // marks goes in empty and must come back with one entry per vertex, including vertices no
        // face uses.
        m.markBorderVertex(marks);
        EXPECT_EQ(marks, r.border);
        std::vector<unsigned char> bytes;
        m.markBoundaryVertex(bytes);
        // The expected bytes are converted from bool, so a marked vertex must hold exactly 1, not
        // just some nonzero value.
        EXPECT_EQ(bytes, std::vector<unsigned char>(r.border.begin(), r.border.end()));
    }

    listMesh m;
    openSquare(m);
    // Vertex 3 lies on the border but is deleted, so the selection has to skip it; vertex 4 is
    // skipped because it is not on the border.
    m.vertDeleted = {false, false, false, true, false};
    m.selectBorderVerdex();
    EXPECT_EQ(m.vertSelected, (std::vector<bool>{true, true, true, false, false}));
}

// Every side of every live face counts once per face, whatever its corner
// count; deleted faces count for nothing. Expected means worked by hand.
TEST(meshInterface, averageEdgeLengthAndImport)
{
    // A 3-4-5 triangle, and a 3 x 4 rectangle on its first two sides.
    auto points = [](listMesh& m) {
        // A rectangle 3 wide and 4 high. Its diagonal from 0 to 2 is 5, so the triangle 0 1 2 has
        // sides 3, 4 and 5.
        for (const P& p : {P(0, 0, 0), P(3, 0, 0), P(3, 4, 0), P(0, 4, 0)})
            m.addVertex(p);
    };
    struct row {
        const char* what;
        std::vector<std::vector<unsigned>> faces;
        std::vector<bool> deleted;
        // A mesh without a live side expects 0, so the average must not divide by a side count of
        // zero. In the mixed row the shared sides count for both faces: 14 + 12 = 26 over 4 + 3 =
        // 7 sides.
        float mean;
    };
    const row rows[] = {
        {"one triangle: (3 + 4 + 5) / 3", {{0, 1, 2}}, {}, 4.0f},
        {"a quad: (3 + 4 + 3 + 4) / 4, not its first triangle's 4", {{0, 1, 2, 3}}, {}, 3.5f},
        {"a quad and a triangle: 26 / 7", {{0, 1, 2, 3}, {0, 1, 2}}, {}, 26.0f / 7.0f},
        {"a deleted triangle counts for nothing", {{0, 1, 2, 3}, {0, 1, 2}}, {false, true}, 3.5f},
        {"only deleted faces: no side", {{0, 1, 2}}, {true}, 0.0f},
        {"no face", {}, {}, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        listMesh m;
        points(m);
        m.faces = r.faces;
        m.faceDeleted = r.deleted;
        EXPECT_FLOAT_EQ(m.computeAverageLengthEdge(), r.mean);
    }

    listMesh quad;
    for (int i = 0; i < 4; ++i)
        quad.addVertex(static_cast<float>(i), 0, 0);
    quad.addQuadFace(0, 1, 2, 3);
    // The source face is marked deleted, yet the checks below expect it in the copy as a live
    // face.
    quad.faceDeleted = {true};
    listMesh copy;
    // The target is cleared once, then receives all four vertices and the quad cut down to its
    // first three corners, 0 1 2.
    copy.importFromMeshInterface(&quad);
    EXPECT_EQ(copy.clears, 1);
    EXPECT_EQ(copy.vn(), 4u);
    ASSERT_EQ(copy.faces.size(), 1u);
    EXPECT_EQ(copy.faces[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_FALSE(copy.isFaceDeleted(0));
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(copy.pos[i], P(static_cast<float>(i), 0, 0)) << i;
}

TEST(meshInterface, inflateMovesAlongNormalsAndMarksStale)
{
    listMesh m;
    openSquare(m);
    // With all normals along +z, a move by some distance shows up as exactly that change in z.
    for (auto& n : m.nor)
        n = P(0, 0, 1);
    // Vertex 1 is both deleted and selected, so it checks that deletion wins in either mode.
    m.vertDeleted = {false, true, false, false, false};
    m.vertSelected = {true, true, false, false, false};
    // The flag is false, so the selection is ignored: live vertices go to z = -0.5 while deleted
    // vertex 1 stays at 0.
    m.inflate(-0.5f, false);
    EXPECT_EQ(m.pos[0].z, -0.5f);
    EXPECT_EQ(m.pos[1].z, 0.0f);
    // Boxes, normals and spatial indexes all depend on positions, so each is dropped once. The
    // exact order is compared, so reordering those calls in inflate fails here.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"boxRef", "boxVert", "faceNormal", "vertexNormal", "spatial"}));
    // Restricted to the selection now: vertex 0 goes from -0.5 to 0.5, while unselected vertex 2
    // keeps its -0.5.
    m.inflate(1.0f, true);
    EXPECT_EQ(m.pos[0].z, 0.5f);
    EXPECT_EQ(m.pos[2].z, -0.5f);
}

TEST(meshInterface, closestPointBuildsTheFaceTreeOnDemand)
{
    // Pairs a face count with the expected number of tree builds and the argument of the last
    // build. The argument is the same for 10 and 5000 faces, so it does not depend on mesh size.
    struct c {
        unsigned faces;
        int builds;
        unsigned arg;
    } cases[] = {{0, 0, 0}, {10, 1, meshInterface::DEFAULT_FACE_TREE_LEAF_SIZE},
        {40, 1, meshInterface::DEFAULT_FACE_TREE_LEAF_SIZE}, {5000, 1, meshInterface::DEFAULT_FACE_TREE_LEAF_SIZE}};
    for (const auto& k : cases) {
        listMesh m;
        m.addVertex(0, 0, 0);
        // The faces are all collapsed onto the one vertex at the origin. The nearest point is
        // therefore known, at distance 0.5, but any of the faces may be named as the answer, hence
        // the loose check on face below.
        for (unsigned f = 0; f < k.faces; ++f)
            m.addTriFace(0, 0, 0);
        float d = -1;
        P q;
        unsigned face = 99;
        // A mesh without faces gives false, and the build count of 0 shows that no tree is built
        // for it.
        EXPECT_EQ(m.getClosestPoint(P(0, 0.5f, 0), 1.0f, d, q, face), k.faces != 0);
        EXPECT_EQ(m.faceTreeBuilds, k.builds);
        EXPECT_EQ(m.lastTreeArg, k.arg);
        // A built tree is asked again, not rebuilt.
        m.getClosestPoint(P(0, 0.5f, 0), 1.0f, d, q, face);
        EXPECT_EQ(m.faceTreeBuilds, k.builds);
        if (k.faces != 0) {
            EXPECT_FLOAT_EQ(d, 0.5f);
            EXPECT_EQ(q, P(0, 0, 0));
            EXPECT_LT(face, k.faces);
        } else {
            // A query that finds nothing leaves the caller's face number as it was.
            EXPECT_EQ(face, 99u);
        }
    }
}

TEST(meshInterface, closestPointAnswersThroughTheFaceIndex)
{
    listMesh m;
    openSquare(m);
    // The first two queries lie over either side of the diagonal x + y = 1 and so hit faces 0 and
    // 1. The third is outside the square and snaps to corner (1, 1, 0), which belongs to face 1
    // alone, at distance 3 - 1 = 2.
    struct c {
        P query;
        float maxDistance;
        bool found;
        unsigned face;
        P closest;
        float distance;
    } cases[] = {
        {P(0.2f, 0.2f, 2), 5, true, 0, P(0.2f, 0.2f, 0), 2},
        {P(0.9f, 0.9f, -1), 5, true, 1, P(0.9f, 0.9f, 0), 1},
        {P(3, 1, 0), 5, true, 1, P(1, 1, 0), 2},
        // Strictly closer than the limit: a point exactly at it is not found.
        {P(0.2f, 0.2f, 2), 2, false, 0, P(0, 0, 0), 0},
        {P(0.2f, 0.2f, 50), 5, false, 0, P(0, 0, 0), 0},
    };
    for (const auto& k : cases) {
        float d = -1;
        P q(-9, -9, -9);
        unsigned face = 99;
        ASSERT_EQ(m.getClosestPoint(k.query, k.maxDistance, d, q, face), k.found);
        // For a miss the row's face, closest and distance are placeholders; what is checked is
        // that face keeps its 99.
        if (!k.found) {
            EXPECT_EQ(face, 99u);
            continue;
        }
        EXPECT_EQ(face, k.face);
        EXPECT_NEAR(d, k.distance, 1e-5f);
        EXPECT_NEAR((q - k.closest).length(), 0.0f, 1e-5f);
    }
    // Inflating moves the vertices and drops the stale index; the next query
    // builds a new one over the moved positions.
    EXPECT_EQ(m.faceTreeBuilds, 1);
    for (auto& n : m.nor)
        n = P(0, 0, 1);
    // The square moves up to z = 1, so a query from z = 3 must now give 2. An index kept from
    // before the move would give 3.
    m.inflate(1.0f, false);
    EXPECT_FALSE(m.hasFaceSpatial());
    float d = 0;
    P q;
    unsigned face = 0;
    ASSERT_TRUE(m.getClosestPoint(P(0.2f, 0.2f, 3), 5, d, q, face));
    EXPECT_EQ(m.faceTreeBuilds, 2);
    EXPECT_NEAR(d, 2.0f, 1e-5f);
}

TEST(meshInterface, vertexIndexOverTheInterface)
{
    listMesh m;
    openSquare(m);
    m.computeVABBTree(2);
    ASSERT_TRUE(m.hasVertexSpatial());
    std::vector<unsigned> inside;
    // Vertices 1 and 2 are at distance 1 and vertex 3 at 0; vertex 0 is at about 1.414 and stays
    // outside. The extra 0.01 keeps the result clear of the exact-boundary case.
    m.getVertexSpatial()->getElementsInSphere(VYR::MATH::sphere3<float>(P(1, 1, 0), 1.01f), inside);
    // The order of the found elements is not part of the check, so they are sorted before
    // comparing.
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<unsigned>{1, 2, 3}));
    float d = 0;
    P q;
    unsigned v = 0;
    // Vertex 4 is about 1.73 away, vertex 3 about 5.83. Vertex 4 belongs to no face, so this also
    // shows that the index covers loose vertices.
    ASSERT_TRUE(m.getVertexSpatial()->getClosestPoint(P(4, 4, 4), 10, d, q, v));
    EXPECT_EQ(v, 4u);
}

TEST(meshInterface, taubinSmoothingGoesThroughTheInstalledSmoother)
{
    // Static storage lets the lambda below use these two without a capture.
    static int calls = 0;
    static bool selectedOnly = true;
    // The smoother is set on the class, not on a mesh, so it applies to whichever mesh calls
    // taubinSmoothing. Adding up the iteration counts gives 3 after the first call.
    meshInterface::setTaubinSmoother([](meshInterface*, unsigned it, float, float, bool sel, VYR::SYSTEM::callBack*) {
        calls += static_cast<int>(it);
        selectedOnly = sel;
    });
    listMesh m;
    // The selection argument is left out, and the smoother must then receive false; selectedOnly
    // starts as true so that an unset value would be noticed.
    m.taubinSmoothing(3, 0.5f, -0.53f);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(selectedOnly);
    // With no smoother installed the call does nothing and the count stays at 3. This also keeps
    // the lambda from being used by later tests.
    meshInterface::setTaubinSmoother(nullptr);
    m.taubinSmoothing(3, 0.5f, -0.53f);
    EXPECT_EQ(calls, 3);
}

TEST(meshInterface, drawingStatesStartAsSetAndCopyWhole)
{
    using VYR::CORE::color;
    using namespace VYR::RENDERING::RENDERSTATE;
    listMesh m;
    EXPECT_EQ(m.meshMaterial.frontEmissive.cV(), color(0, 0, 0, 0));
    EXPECT_EQ(m.meshMaterial.frontAmbient.cV(), color(50, 50, 50, 50));
    EXPECT_EQ(m.meshMaterial.frontDiffuse.cV(), color(86, 220, 255, 255));
    EXPECT_EQ(m.meshMaterial.frontSpecular.cV(), color(32, 32, 32, 255));
    EXPECT_EQ(m.meshMaterial.frontShininess.cV(), 1.0f);
    EXPECT_EQ(m.meshMaterial.backDiffuse.cV(), color(255, 255, 175, 255));
    EXPECT_EQ(m.meshMaterial.backAmbient.cV(), color(50, 50, 50, 50));
    EXPECT_EQ(m.colorMaterialState.colorMaterial, colorMaterialstate::AMBIENT);
    EXPECT_EQ(m.colorMaterialState.faceMaterial, colorMaterialstate::FRONT_AND_BACK);
    EXPECT_FALSE(m.alphaState.enabled);
    EXPECT_EQ(m.alphaState.alphaFunc, alphastate::ALWAYS);
    EXPECT_FALSE(m.blendState.enabled);
    EXPECT_EQ(int(m.blendState.srcBlend), 4);
    EXPECT_EQ(int(m.blendState.dstBlend), 5);
    EXPECT_EQ(m.pointSizeState.pointSize.cV(), 1.0f);

    m.meshMaterial.frontDiffuse = color(1, 2, 3, 4);
    m.blendState.set(true, blendstate::SRC_ONE, blendstate::DST_ZERO);
    m.cullState.set(true, cullstate::CW);
    m.pointSizeState.set(5.0f);
    listMesh copy(m);
    EXPECT_EQ(copy.meshMaterial.frontDiffuse.cV(), color(1, 2, 3, 4));
    EXPECT_TRUE(copy.blendState.enabled);
    EXPECT_TRUE(copy.cullState.enabled.cV());
    EXPECT_EQ(copy.cullState.frontFace, cullstate::CW);
    listMesh assigned;
    // The cast selects meshInterface's own assignment. listMesh has none to offer, because its
    // unique_ptr members rule out the implicit copy assignment.
    static_cast<meshInterface&>(assigned) = m;
    EXPECT_EQ(assigned.pointSizeState.pointSize.cV(), 5.0f);
    EXPECT_EQ(assigned.meshMaterial.frontDiffuse.cV(), color(1, 2, 3, 4));
    // The copy has states of its own.
    copy.meshMaterial.frontDiffuse = color(9, 9, 9, 9);
    EXPECT_EQ(m.meshMaterial.frontDiffuse.cV(), color(1, 2, 3, 4));
}

namespace {

// Counts change events. The delegate is bound to this object's address, so the object must stay in
// place while the watched field can still change.
struct notifications {
    int count = 0;
    void touched() { ++count; }
    template <class F> void watch(F& f)
    {
        f.registerEventOnChangeValue(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&notifications::touched>(this)));
    }
};

} // namespace

TEST(meshInterface, copiesAndAssignmentsTakeTheRendererAndTheLinkedFields)
{
    using VYR::CORE::color;
    // Never drawn with: only the pointer is compared.
    alignas(16) unsigned char storage[16];
    auto* const renderer = reinterpret_cast<VYR::RENDERING::renderer*>(storage);
    listMesh m(renderer);
    EXPECT_EQ(m.getRender(), renderer);
    listMesh later;
    later.setRender(renderer);
    EXPECT_EQ(static_cast<const listMesh&>(later).getRender(), renderer);
    m.surfaceDisplayMode = 0ul;
    m.renderFlags = VYR::SYSTEM::flags<int>(meshInterface::RENDER_EDGES | meshInterface::RENDER_POINTS);
    m.edgeColor = color(1, 2, 3, 4);
    m.pointColor = color(5, 6, 7, 8);

    const listMesh copy(m);
    EXPECT_EQ(copy.getRender(), renderer);
    EXPECT_EQ(copy.surfaceDisplayMode.cV(), 0ul);
    EXPECT_EQ(copy.renderFlags.cV().getMask(), 6);
    EXPECT_EQ(copy.edgeColor.cV(), color(1, 2, 3, 4));
    EXPECT_EQ(copy.pointColor.cV(), color(5, 6, 7, 8));

    listMesh target;
    // Two fields of different types are watched, and watching starts before the assignment so that
    // its change events are caught.
    notifications shading, edges;
    shading.watch(target.surfaceDisplayMode);
    edges.watch(target.edgeColor);
    static_cast<meshInterface&>(target) = m;
    EXPECT_EQ(target.getRender(), renderer);
    EXPECT_EQ(target.surfaceDisplayMode.cV(), 0ul);
    EXPECT_EQ(target.renderFlags.cV().getMask(), 6);
    EXPECT_EQ(target.pointColor.cV(), color(5, 6, 7, 8));
    EXPECT_EQ(target.edgeColor.cV(), color(1, 2, 3, 4));
    // Exactly one event each: the assignment changes the value in the existing field and keeps the
    // listeners that were registered on the target.
    EXPECT_EQ(shading.count, 1);
    EXPECT_EQ(edges.count, 1);
    // The copy is not linked to its source.
    m.edgeColor = color(9, 9, 9, 9);
    EXPECT_EQ(target.edgeColor.cV(), color(1, 2, 3, 4));
    EXPECT_EQ(edges.count, 1);
}

// Model exports saved over a file the user has keep what users expect of a
// save. The OBJ export and the STL written in pieces truncated the file and
// wrote it in place, and refused a link; the pieces first claimed the name
// "<file>.part", writing over and then removing a file of that name.
TEST(meshExport, aSaveOverAFileKeepsWhatUsersExpect)
{
    listMesh m = exportFixture();
    const struct {
        const char* extension;
        std::function<bool(const std::string&)> save;
    } rows[] = {
        {".obj", [&](const std::string& path) { return m.writeObjToFile(path, true, nullptr); }},
        {".stl", [&](const std::string& path) { return stlInPieces(path, 3); }},
    };
    for (const auto& r : rows)
        EXPECT_EQ(testSupport::saveRuleFailures(r.save, r.extension), "") << r.extension;

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pieces";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "m.stl").string();
    // Puts a user file where a careless temporary name would land. The stream closes at the end of
    // the statement, before the save starts.
    std::ofstream(path + ".part") << "the user's own";
    ASSERT_TRUE(stlInPieces(path, 3));
    EXPECT_EQ(slurp(path + ".part"), "the user's own");
    // A binary STL is an 80-byte header, a 4-byte count and 50 bytes per facet, so three facets
    // make 234 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 3u * 50u);
    // Nothing is made under the name until the file is closed.
    auto* stream = VYR::IO::STL::ioStl::writeStlHeaderToFile((dir / "open.stl").string(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "open.stl"));
    ASSERT_TRUE(VYR::IO::STL::ioStl::closeFile(stream));
    // With zero facets the file is the header and count alone, 84 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "open.stl"), 84u);
    // The three entries are m.stl, the user's m.stl.part and open.stl; a leftover temporary would
    // make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
}

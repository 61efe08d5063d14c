#include "engine/mesh/editMesh.h"
#include "engine/mesh/em2Measure.h"
#include "engine/mesh/ioStl.h"

#include "tests/engine/mesh/meshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <map>

using VYR::MESH::editMesh;
using VYR::MESH::em2Measure;
using VYR::MESH::em2SaveOptions;
using namespace meshtest;

namespace {

const std::string kMagic = "VYR_EM2_FF_V00";

// Appends a layer of that name and those values to a mesh's list of one kind.
template <class T>
void addLayer(std::vector<std::unique_ptr<editMesh::memAuxData<T>>>& layers, std::string name, std::vector<T> values)
{
    auto layer = std::make_unique<editMesh::memAuxData<T>>();
    layer->name = std::move(name);
    layer->data = std::move(values);
    layers.push_back(std::move(layer));
}

// Two triangles with a uchar layer "mask" of four values.
void meshWithLayer(editMesh& m)
{
    twoTriangles(m);
    m.fitFlagArrays();
    m.vflag[2] = editMesh::VERTEX_SELECTED;
    addLayer<unsigned char>(m.auxByteLayers, "mask", {1, 2, 3, 4});
}

bytes positionsSection()
{
    bytes b;
    b.u32(0).u32(4);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f})
        b.f32(v);
    return b;
}

bytes polygonsSection()
{
    bytes b;
    b.u32(4).u32(2).u32(3).u32(0).u32(1).u32(2).u32(3).u32(2).u32(1).u32(3);
    return b;
}

bool parse(editMesh& m, const std::string& image)
{
    std::size_t offset = 0;
    return m.parseEm2(reinterpret_cast<const unsigned char*>(image.data()), image.size(), offset);
}

std::string serialize(const editMesh& m, const em2SaveOptions& o)
{
    std::vector<unsigned char> out;
    m.serializeEm2(o, out);
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(em2, defaultSetIsByteExact)
{
    editMesh m;
    meshWithLayer(m);
    bytes expected;
    expected.raw(kMagic).raw(positionsSection().s);
    expected.u32(3).u32(4).u8(0).u8(0).u8(editMesh::VERTEX_SELECTED).u8(0);
    expected.raw(polygonsSection().s);
    expected.u32(12).u32(4).raw("mask").u32(4).u8(1).u8(2).u8(3).u8(4);
    EXPECT_EQ(serialize(m, em2SaveOptions::defaultSet()), expected.s);

    const auto path = tempFile("mesh.em2");
    consoleCapture console;
    ASSERT_TRUE(m.saveEm2(path));
    EXPECT_EQ(slurp(path), expected.s);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("editMesh::save() file save done, elapsed ", 0), 0u);
}

// The default set writes the layers by kind: unsigned-char, then
// unsigned-int, then float, each kind in list order.
TEST(em2, defaultSetWritesLayerKindsInOrder)
{
    editMesh m;
    meshWithLayer(m); // byte layer "mask" = 1, 2, 3, 4
    addLayer<unsigned char>(m.auxByteLayers, "b2", {9});
    addLayer<std::uint32_t>(m.auxUintLayers, "ids", {7, 8});
    addLayer<float>(m.auxFloatLayers, "w", {0.5f});
    bytes layers;
    layers.u32(12).u32(4).raw("mask").u32(4).u8(1).u8(2).u8(3).u8(4);
    layers.u32(12).u32(2).raw("b2").u32(1).u8(9);
    layers.u32(13).u32(3).raw("ids").u32(2).u32(7).u32(8);
    layers.u32(11).u32(1).raw("w").u32(1).f32(0.5f);
    const std::string image = serialize(m, em2SaveOptions::defaultSet());
    ASSERT_GT(image.size(), layers.s.size());
    EXPECT_EQ(image.substr(image.size() - layers.s.size()), layers.s);
}

// Each of the ten switches the writer reads writes its own section, and
// only that one; the other nine write nothing.
TEST(em2, eachSwitchWritesItsOwnSection)
{
    editMesh m;
    meshWithLayer(m); // 4 vertices, 2 triangles, vertex flags, byte layer "mask" of 4
    m.faceColors.assign(2, {1, 2, 3, 4});
    addLayer<std::uint32_t>(m.auxUintLayers, "ids", {7, 8});
    addLayer<float>(m.auxFloatLayers, "w", {0.5f});
    // Switch, the tag written and the section's bytes: tag and count, then
    // 12 bytes a position or normal, 4 a colour, 1 a flag, 4 + 4 per corner
    // a polygon; a layer adds its name's length and its name.
    const std::map<unsigned, std::pair<std::uint32_t, std::size_t>> sections{
        {10, {0, 8 + 4 * 12}},
        {11, {2, 8 + 4 * 12}},
        {12, {1, 8 + 4 * 4}},
        {2, {3, 8 + 4}},
        {4, {4, 8 + 2 * (4 + 3 * 4)}},
        {5, {5, 8 + 2 * 12}},
        {6, {6, 8 + 2 * 4}},
        {16, {12, 12 + 4 + 4}},
        {15, {13, 12 + 3 + 2 * 4}},
        {17, {11, 12 + 1 + 4}},
    };
    for (unsigned i = 0; i < 19; ++i) {
        em2SaveOptions o;
        o.switches[i] = 1;
        const std::string image = serialize(m, o);
        const auto at = sections.find(i);
        if (at == sections.end()) {
            EXPECT_EQ(image, kMagic) << "switch " << i;
            continue;
        }
        ASSERT_EQ(image.size(), kMagic.size() + at->second.second) << "switch " << i;
        std::uint32_t tag = 0;
        std::memcpy(&tag, image.data() + kMagic.size(), 4);
        EXPECT_EQ(tag, at->second.first) << "switch " << i;
    }
}

TEST(em2, colourFormWritesSectionsZeroOneFourSix)
{
    editMesh m;
    twoTriangles(m);
    m.vert[1].color = {1, 2, 3, 4};
    m.faceColors = {{9, 9, 9, 9}, {8, 8, 8, 8}};
    bytes expected;
    expected.raw(kMagic).raw(positionsSection().s).u32(1).u32(4);
    for (int v = 0; v < 4; ++v)
        expected.u8(v == 1 ? 1 : 0).u8(v == 1 ? 2 : 0).u8(v == 1 ? 3 : 0).u8(v == 1 ? 4 : 0);
    expected.raw(polygonsSection().s).u32(6).u32(2);
    for (int k = 0; k < 4; ++k)
        expected.u8(9);
    for (int k = 0; k < 4; ++k)
        expected.u8(8);
    EXPECT_EQ(serialize(m, em2SaveOptions::colorSet(true, true)), expected.s);

    editMesh back;
    ASSERT_TRUE(parse(back, expected.s));
    EXPECT_EQ(back.vert[1].color.b, 3);
    EXPECT_EQ(back.faceColors.size(), 2u);
    // The colour section after the positions leaves them as they were.
    ASSERT_EQ(back.vertexCount(), 4u);
    const float at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(back.vert[v].position.x, at[v][0]) << v;
        EXPECT_EQ(back.vert[v].position.y, at[v][1]) << v;
    }
}

// Normals and colours given after the positions fill their own fields of
// the same vertex records; a longer section adds default records, a shorter
// one drops the surplus.
TEST(em2, vertexSectionsFillTheirFieldsOfTheSameRecords)
{
    bytes normals, colours;
    normals.u32(2).u32(4);
    for (int v = 0; v < 4; ++v)
        normals.f32(0).f32(0).f32(float(v + 1));
    colours.u32(1).u32(5);
    for (int v = 0; v < 5; ++v)
        colours.u8(10).u8(20).u8(static_cast<unsigned char>(v)).u8(255);
    editMesh m;
    ASSERT_TRUE(parse(m, kMagic + positionsSection().s + normals.s + colours.s));
    ASSERT_EQ(m.vertexCount(), 5u);
    const float at[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (int v = 0; v < 5; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(m.vert[v].position.x, at[v][0]);
        EXPECT_EQ(m.vert[v].position.y, at[v][1]);
        EXPECT_EQ(m.vert[v].normal.z, v < 4 ? float(v + 1) : 0.0f);
        EXPECT_EQ(m.vert[v].color.b, v);
        EXPECT_EQ(m.vert[v].color.a, 255);
    }

    bytes twoColours;
    twoColours.u32(1).u32(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);
    editMesh shorter;
    ASSERT_TRUE(parse(shorter, kMagic + positionsSection().s + normals.s + twoColours.s));
    ASSERT_EQ(shorter.vertexCount(), 2u);
    EXPECT_EQ(shorter.vert[1].position.x, 1.0f);
    EXPECT_EQ(shorter.vert[1].normal.z, 2.0f);
    EXPECT_EQ(shorter.vert[1].color.r, 5);
}

TEST(em2, deletedPolygonsStayDeleted)
{
    editMesh m;
    twoTriangles(m);
    m.fitFlagArrays();
    m.fflag[1] = editMesh::FACE_DELETED | editMesh::FACE_SELECTED;
    const std::string image = serialize(m, em2SaveOptions::defaultSet());
    // Section 7 follows the polygons, holding only the deleted bits.
    bytes tail;
    tail.u32(7).u32(2).u8(0).u8(editMesh::FACE_DELETED);
    EXPECT_NE(image.find(tail.s), std::string::npos);

    editMesh back;
    ASSERT_TRUE(parse(back, image));
    back.fitFlagArrays();
    EXPECT_EQ(back.fflag[1], editMesh::FACE_DELETED);
    EXPECT_EQ(back.deletedFaceCount, 1u);
    EXPECT_EQ(back.deletedCornerCount, 3u);
}

TEST(em2, parseTable)
{
    struct c {
        const char* name;
        std::string image;
        bool ok;
        std::size_t vertices;
    };
    const std::string good = kMagic + positionsSection().s + polygonsSection().s;
    const c cases[] = {
        {"magic only", kMagic, true, 1},
        {"13 bytes", kMagic.substr(0, 13), false, 0},
        {"wrong magic", "VYR_EM2_FF_V01", false, 0},
        {"n = 0 empties the vertices", kMagic + positionsSection().s + bytes().u32(0).u32(0).s, true, 0},
        {"undefined tag skips four bytes", kMagic + bytes().u32(8).s + positionsSection().s, true, 4},
        {"tag cut short", kMagic + positionsSection().s + "\x01\x00", false, 0},
        {"count 0xFFFFFFFF", kMagic + bytes().u32(0).u32(0xFFFFFFFFu).s, false, 0},
        {"corner past the vertices",
            kMagic + positionsSection().s + bytes().u32(4).u32(1).u32(3).u32(0).u32(1).u32(4).s, false, 0},
        {"corner count past the image", kMagic + positionsSection().s + bytes().u32(4).u32(1).u32(0x40000000).s, false,
            0},
        {"later vertex section shrinks below corners", good + bytes().u32(0).u32(1).f32(0).f32(0).f32(0).s, false, 0},
        {"layer name past the image", kMagic + bytes().u32(11).u32(100).raw("ab").s, false, 0},
    };
    for (const auto& k : cases) {
        editMesh m;
        m.addVertex(7, 7, 7); // state a refused image must leave alone
        consoleCapture console;
        const bool ok = parse(m, k.image);
        EXPECT_EQ(ok, k.ok) << k.name;
        if (k.ok) {
            EXPECT_EQ(m.vertexCount(), k.vertices) << k.name;
        } else {
            EXPECT_EQ(m.vertexCount(), 1u) << k.name;
            EXPECT_EQ(m.vert[0].position.x, 7.0f) << k.name;
            EXPECT_EQ(console.lines.size(), 1u) << k.name;
        }
    }
}

// A bound refuses, before anything changes, an image whose largest lists
// would cost more open (editMesh::openBytes of the most vertices, faces and
// corners any section makes, and a flag byte for each vertex and face).
TEST(em2, aBoundOnBuildingRefusesLargerMeshesWhole)
{
    bytes bigPolygon;
    bigPolygon.u32(4).u32(1).u32(30);
    for (std::uint32_t k = 0; k < 30; ++k)
        bigPolygon.u32(k % 4);
    bytes hundredVertices;
    hundredVertices.u32(0).u32(100);
    for (int k = 0; k < 300; ++k)
        hundredVertices.f32(0);
    struct c {
        const char* name;
        std::string image;
        std::uint64_t bound;
        bool ok;
    };
    const std::string twoTriangles = kMagic + positionsSection().s + polygonsSection().s;
    const std::string onePolygon = kMagic + positionsSection().s + bigPolygon.s;
    const std::string shrunk = kMagic + hundredVertices.s + positionsSection().s + polygonsSection().s;
    // 160 bytes a vertex, 48 a face and 112 a corner open, and a flag byte
    // a vertex and a face.
    const std::uint64_t triangles = 4 * 160 + 2 * 48 + 6 * 112 + 4 + 2;
    const std::uint64_t polygon = 4 * 160 + 1 * 48 + 30 * 112 + 4 + 1;
    const std::uint64_t most = 100 * 160 + 2 * 48 + 6 * 112 + 100 + 2;
    const c cases[] = {
        {"4 vertices and 2 triangles within their cost", twoTriangles, triangles, true},
        {"4 vertices and 2 triangles a byte above", twoTriangles, triangles - 1, false},
        {"a polygon of 30 corners within its cost", onePolygon, polygon, true},
        {"a polygon of 30 corners a byte above", onePolygon, polygon - 1, false},
        {"100 vertices, then 4, within the cost of 100", shrunk, most, true},
        {"100 vertices, then 4, a byte above", shrunk, most - 1, false},
    };
    for (const auto& k : cases) {
        editMesh m;
        consoleCapture console;
        std::size_t offset = 0;
        const bool ok
            = m.parseEm2(reinterpret_cast<const unsigned char*>(k.image.data()), k.image.size(), offset, k.bound);
        EXPECT_EQ(ok, k.ok) << k.name;
        EXPECT_EQ(m.vertexCount(), k.ok ? 4u : 0u) << k.name;
        EXPECT_EQ(m.polygonCount() == 0, !k.ok) << k.name;
    }
}

// A PLY file's cost, from its header: the file itself, the reader's lists
// (12 bytes a point and 12 a triangle) and the mesh it becomes; a bound
// below it refuses the file and leaves the mesh alone.
TEST(ply, aBoundRefusesByTheFileTheListsAndTheMesh)
{
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
                             "0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n3 2 1 3\n";
    const auto path = tempFile("bound.ply");
    spit(path, text);
    // 4 points, 2 triangles, 6 corners at 160, 48 and 112 bytes open.
    const std::uint64_t mesh = 4 * 160 + 2 * 48 + 6 * 112;
    std::uint64_t cost = 0, meshCost = 0;
    ASSERT_TRUE(editMesh::plyOpenBytes(path.string(), cost, meshCost));
    EXPECT_EQ(cost, text.size() + 4 * 12 + 2 * 12 + mesh);
    EXPECT_EQ(meshCost, mesh + 4 + 2); // and a flag byte a vertex and a face
    for (const std::uint64_t bound : {cost, cost - 1}) {
        editMesh m;
        consoleCapture console;
        EXPECT_EQ(m.loadPly(path.string(), nullptr, bound), bound == cost) << bound;
        EXPECT_EQ(m.polygonCount(), bound == cost ? 2u : 0u) << bound;
    }
    std::uint64_t none = 0;
    EXPECT_FALSE(editMesh::plyOpenBytes(tempFile("absent.ply").string(), none));
}

// A reader streaming a file measures it as it arrives: cut into pieces
// anywhere, an image gets the answer and the cost the whole image gets.
TEST(em2, anImageMeasuredInPiecesGivesWhatTheWholeGives)
{
    editMesh layered;
    meshWithLayer(layered);
    layered.faceColors.assign(2, {1, 2, 3, 4});
    const std::string good = kMagic + positionsSection().s + polygonsSection().s;
    bytes longName;
    longName.u32(11).u32(20).raw(std::string(20, 'n')).u32(2).f32(1).f32(2);
    const struct {
        const char* name;
        std::string image;
    } images[] = {
        {"two triangles", good},
        {"every section the writer makes", serialize(layered, em2SaveOptions::defaultSet())},
        {"colours", serialize(layered, em2SaveOptions::colorSet(true, true))},
        {"a float layer with a long name", good + longName.s},
        {"an undefined tag", kMagic + bytes().u32(8).s + good.substr(kMagic.size())},
        {"a polygon of no corners", kMagic + positionsSection().s + bytes().u32(4).u32(2).u32(0).u32(1).u32(3).s},
        {"13 bytes", kMagic.substr(0, 13)},
        {"wrong magic", "VYR_EM2_FF_V01"},
        {"tag cut short", good + "\x01\x00"},
        {"count cut short", good + bytes().u32(6).s + "\x02"},
        {"corner past the vertices",
            kMagic + positionsSection().s + bytes().u32(4).u32(1).u32(3).u32(0).u32(1).u32(4).s},
        {"corners cut short", good.substr(0, good.size() - 2)},
        {"layer values past the image", good + bytes().u32(13).u32(1).raw("x").u32(5).u32(0).s},
    };
    for (const auto& k : images) {
        const auto* data = reinterpret_cast<const unsigned char*>(k.image.data());
        std::uint64_t whole = 0, wholeGeometry = 0;
        editMesh empty;
        consoleCapture console;
        const bool ok = empty.measureEm2(data, k.image.size(), 0, whole, wholeGeometry);
        for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(5), std::size_t(64)}) {
            em2Measure measure(k.image.size());
            bool fed = true;
            for (std::size_t at = 0; fed && at < k.image.size(); at += piece)
                fed = measure.feed(data + at, std::min(piece, k.image.size() - at));
            EXPECT_EQ(fed && measure.finish(), ok) << k.name << ", pieces of " << piece;
            if (ok) {
                EXPECT_EQ(measure.bytes(), whole) << k.name << ", pieces of " << piece;
                EXPECT_EQ(measure.geometryBytes(), wholeGeometry) << k.name << ", pieces of " << piece;
            }
        }
    }
}

// What a section costs is known from its count, before its values arrive:
// a reader can stop there without inflating or storing the rest.
TEST(em2, aSectionsCostIsKnownFromItsCountBeforeItsValues)
{
    const std::uint32_t many = 1u << 28;
    const struct {
        const char* name;
        std::string head;
        std::uint64_t body;
        std::uint64_t atLeast;
    } cases[] = {
        {"a byte layer", kMagic + bytes().u32(12).u32(1).raw("x").u32(many).s, many, many},
        {"positions", kMagic + bytes().u32(0).u32(many / 12).s, many / 12 * 12, std::uint64_t(many / 12) * 160},
        {"polygons", kMagic + bytes().u32(4).u32(many / 4).s, many, std::uint64_t(many / 4) * 48},
    };
    for (const auto& k : cases) {
        em2Measure measure(k.head.size() + k.body);
        ASSERT_TRUE(measure.feed(reinterpret_cast<const unsigned char*>(k.head.data()), k.head.size())) << k.name;
        EXPECT_GE(measure.bytes(), k.atLeast) << k.name;
        consoleCapture console;
        EXPECT_FALSE(measure.finish()) << k.name;
    }
    // Values past what is left of the image are refused at their count,
    // before the reader fetches any of them: 12 bytes of values where 8
    // are left.
    const struct {
        const char* name;
        std::string head;
    } past[] = {
        {"float layer", kMagic + bytes().u32(11).u32(1).raw("x").u32(3).s},
        {"positions", kMagic + bytes().u32(0).u32(1).s},
        {"vertex normals", kMagic + bytes().u32(2).u32(1).s},
        {"vertex colours", kMagic + bytes().u32(1).u32(3).s},
        {"face normals", kMagic + bytes().u32(5).u32(1).s},
        {"face colours", kMagic + bytes().u32(6).u32(3).s},
    };
    for (const auto& k : past) {
        em2Measure cut(k.head.size() + 8);
        consoleCapture console;
        EXPECT_FALSE(cut.feed(reinterpret_cast<const unsigned char*>(k.head.data()), k.head.size())) << k.name;
    }
}

// Bytes that cost nothing once read (undefined tags, a section given again)
// took time and disk without bound: an archive of a few megabytes inflated
// gigabytes of them into a mesh of four vertices. With an allowance, an
// image is refused as soon as its bytes pass what it costs by more than
// the allowance, the same in whatever pieces it arrives, and before the
// rest of it comes; the program's own images pass with a few bytes.
TEST(em2, bytesBeyondWhatTheMeshCostsArePassedOnlyUpToTheAllowance)
{
    auto tags = [](unsigned k) {
        bytes b;
        for (unsigned i = 0; i < k; ++i)
            b.u32(99);
        return b.s;
    };
    // 100 vertices: a section of 8 + 1200 bytes that costs 100 x (160 open
    // + 1 flag) = 16100.
    bytes hundred;
    hundred.u32(0).u32(100);
    for (int v = 0; v < 300; ++v)
        hundred.f32(0.5f);
    auto given = [&](unsigned times) {
        std::string image = kMagic;
        for (unsigned k = 0; k < times; ++k)
            image += hundred.s;
        return image;
    };
    // 4 vertices (8 + 48 bytes, 4 x 161 = 644 once read); three vertices
    // (8 + 36 bytes, 483) and n triangles (8 + 16 n bytes, n x (48 + 3 x 112
    // + 1 flag) = 385 n once read).
    bytes four, three;
    four.u32(0).u32(4);
    for (int v = 0; v < 12; ++v)
        four.f32(1.0f);
    three.u32(0).u32(3);
    for (int v = 0; v < 9; ++v)
        three.f32(1.0f);
    auto triangles = [](std::uint32_t n) {
        bytes b;
        b.u32(4).u32(n);
        for (std::uint32_t k = 0; k < n; ++k)
            b.u32(3).u32(0).u32(1).u32(2);
        return b.s;
    };
    editMesh empty, layered;
    meshWithLayer(layered);
    const struct {
        const char* name;
        std::string image;
        std::uint64_t allowance;
        bool passes;
    } cases[] = {
        // 14 + 4 x 246 = 998 bytes that cost nothing.
        {"246 undefined tags", kMagic + tags(246), 1000, true},
        {"247 undefined tags", kMagic + tags(247), 1000, false},
        // 14 + 14 x 1208 = 16926 <= 16100 + 1000; 14 + 15 x 1208 = 18134.
        {"the vertices given 14 times", given(14), 1000, true},
        {"the vertices given 15 times", given(15), 1000, false},
        // A later, shorter section leaves the mesh costing what it holds, not
        // what the longest one cost: at its count the 14 + 14 x 1208 + 8 =
        // 16934 bytes brought pass 644 + 1000.
        {"the vertices given 14 times, then 4 vertices", given(14) + four.s, 1000, false},
        {"4 vertices, then the vertices given 14 times", kMagic + four.s + given(14).substr(14), 1000, true},
        // 14 + 44 + 1608 + 8 = 1674 bytes at the second section's count, the
        // mesh then 483 + 49: refused; with the first left alone it costs
        // 483 + 38500.
        {"100 triangles replaced by one", kMagic + three.s + triangles(100) + triangles(1), 1000, false},
        {"100 triangles", kMagic + three.s + triangles(100), 1000, true},
        // What a section costs pays for the tags after it, never for those
        // in front: 14 + 1208 + 4 x 3969 = 17098 <= 17100.
        {"3969 tags after the vertices", given(1) + tags(3969), 1000, true},
        {"3970 tags after the vertices", given(1) + tags(3970), 1000, false},
        {"the same tags in front of the vertices", kMagic + tags(3969) + hundred.s, 1000, false},
        {"an empty mesh as the program writes it", serialize(empty, em2SaveOptions::defaultSet()), 64, true},
        {"an empty mesh in the colour form", serialize(empty, em2SaveOptions::colorSet(true, true)), 64, true},
        {"a mesh with a layer as the program writes it", serialize(layered, em2SaveOptions::defaultSet()), 64, true},
    };
    for (const auto& k : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(k.image.data());
        for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(64), k.image.size()}) {
            em2Measure measure(k.image.size());
            measure.refuseBytesBeyondCost(k.allowance);
            consoleCapture console;
            bool fed = true;
            for (std::size_t at = 0; fed && at < k.image.size(); at += piece)
                fed = measure.feed(data + at, std::min(piece, k.image.size() - at));
            EXPECT_EQ(fed && measure.finish(), k.passes) << k.name << ", pieces of " << piece;
            if (!k.passes) {
                ASSERT_EQ(console.lines.size(), 1u) << k.name;
                EXPECT_NE(console.lines[0].find("beyond what the mesh costs"), std::string::npos) << console.lines[0];
            }
        }
        // Without an allowance every one of them is a valid image.
        em2Measure unbounded(k.image.size());
        EXPECT_TRUE(unbounded.feed(data, k.image.size()) && unbounded.finish()) << k.name;
    }
    // Refused at the tag that passes the allowance, though a gigabyte of the
    // image is still to come.
    const std::string head = kMagic + tags(247);
    em2Measure measure(std::uint64_t(1) << 30);
    measure.refuseBytesBeyondCost(1000);
    consoleCapture console;
    EXPECT_FALSE(measure.feed(reinterpret_cast<const unsigned char*>(head.data()), head.size()));
}

// A layer costs its object, its values and a long name, each a block of the
// heap, and its slot in the mesh's list. Charging 64 bytes and the values
// counted about half of what a layer of one value holds: a mesh of many
// small layers is charged at least what the heap holds for them, and the
// measure before reading charges what the mesh then holds.
TEST(em2, layersAreChargedWhatTheHeapHoldsForThem)
{
    bytes image;
    image.raw(kMagic).raw(positionsSection().s).raw(polygonsSection().s);
    for (std::uint32_t k = 0; k < 1000; ++k)
        image.u32(12).u32(1).raw("m").u32(1).u8(static_cast<unsigned char>(k));
    for (std::uint32_t k = 0; k < 100; ++k)
        image.u32(11).u32(40).raw(std::string(40, 'n')).u32(3).f32(1).f32(2).f32(3);
    editMesh m;
    ASSERT_TRUE(parse(m, image.s));
    m.fitFlagArrays();
    ASSERT_EQ(m.auxByteLayers.size(), 1000u);
    ASSERT_EQ(m.auxFloatLayers.size(), 100u);

    // What the heap holds for a block. A free block too small to be split
    // is handed out whole, so a block may be one step of 16 bytes larger
    // than its request asks: that step depends on what the heap held
    // before (the tests run earlier), not on what the mesh charges.
    auto block = [](const void* p) {
        return p == nullptr ? 0 : malloc_usable_size(const_cast<void*>(p)) + sizeof(std::size_t) - 16;
    };
    std::uint64_t held = 0, blocks = 0;
    auto add = [&](const auto& layers) {
        for (const auto& layer : layers) {
            held += block(layer.get()) + block(layer->data.data());
            blocks += 2;
            // A short name is kept inside the string.
            if (layer->name.capacity() > std::string().capacity()) {
                held += block(layer->name.data());
                ++blocks;
            }
        }
        held += sizeof(void*) * layers.capacity();
    };
    add(m.auxByteLayers);
    add(m.auxFloatLayers);
    EXPECT_GE(m.layerOpenBytes(), held);
    // Nor much more: a block is charged its header and rounding, a few
    // steps of 16 bytes above what it holds, so that meshes of many small
    // layers still open under a bound they fit.
    EXPECT_LE(m.layerOpenBytes(), held + 48 * blocks);

    std::uint64_t measured = 0, geometry = 0;
    ASSERT_TRUE(editMesh().measureEm2(
        reinterpret_cast<const unsigned char*>(image.s.data()), image.s.size(), 0, measured, geometry));
    EXPECT_EQ(measured, m.openBytes());
}

// A section given again, shorter or longer, left its list with room for
// both; what a mesh holds beyond its elements is not counted, so it is
// never taken or given back.
TEST(em2, aSectionGivenTwiceLeavesNoRoomBeyondItsElements)
{
    auto positions = [](std::uint32_t n) {
        bytes b;
        b.u32(0).u32(n);
        for (std::uint32_t k = 0; k < 3 * n; ++k)
            b.f32(float(k));
        return b.s;
    };
    auto triangles = [](std::uint32_t n) {
        bytes b;
        b.u32(4).u32(n);
        for (std::uint32_t k = 0; k < n; ++k)
            b.u32(3).u32(0).u32(1).u32(2);
        return b.s;
    };
    auto colours = [](std::uint32_t n) {
        bytes b;
        b.u32(6).u32(n);
        for (std::uint32_t k = 0; k < n; ++k)
            b.u32(k);
        return b.s;
    };
    const struct {
        const char* name;
        std::string image;
    } cases[] = {
        {"each section one element longer the second time",
            kMagic + positions(99) + positions(100) + triangles(99) + triangles(100) + colours(99) + colours(100)},
        {"each section one element shorter the second time",
            kMagic + positions(100) + positions(99) + triangles(100) + triangles(99) + colours(100) + colours(99)},
    };
    for (const auto& k : cases) {
        editMesh m;
        ASSERT_TRUE(parse(m, k.image)) << k.name;
        EXPECT_EQ(m.vert.capacity(), m.vert.size()) << k.name;
        EXPECT_EQ(m.face.capacity(), m.face.size()) << k.name;
        EXPECT_EQ(m.fv.capacity(), m.fv.size()) << k.name;
        EXPECT_EQ(m.faceColors.capacity(), m.faceColors.size()) << k.name;
    }
}

TEST(em2, layerWithExistingNameAddsASecondLayer)
{
    editMesh m;
    meshWithLayer(m);
    const std::string image = serialize(m, em2SaveOptions::defaultSet());
    ASSERT_TRUE(parse(m, image));
    ASSERT_EQ(m.auxByteLayers.size(), 2u);
    EXPECT_EQ(m.auxByteLayers[1]->name, "mask");
    EXPECT_EQ(m.auxByteLayers[1]->data, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(em2, loadLogsOpenErrorAndTimes)
{
    editMesh m;
    consoleCapture console;
    const std::string missing = tempFile("missing.em2").string();
    EXPECT_FALSE(m.loadEm2(missing));
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("editMesh::load() " + missing + "<<open error, elapsed ", 0), 0u);

    editMesh src;
    meshWithLayer(src);
    const auto path = tempFile("round.em2");
    ASSERT_TRUE(src.saveEm2(path));
    console.lines.clear();
    ASSERT_TRUE(m.loadEm2(path));
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("editMesh::load() file open done, elapsed ", 0), 0u);
    EXPECT_NE(console.lines[0].find(" msecs, read time "), std::string::npos);
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.vflag[2], editMesh::VERTEX_SELECTED);
}

TEST(raw, roundTripRecomputesEdgesAndNormalsAndLogs)
{
    editMesh src;
    twoTriangles(src);
    const auto path = tempFile("mesh.m");
    consoleCapture console;
    ASSERT_TRUE(src.saveRaw(path));
    bytes expected;
    expected.raw(positionsSection().s.substr(4)).raw(polygonsSection().s.substr(4));
    EXPECT_EQ(slurp(path), expected.s);

    editMesh m;
    // Old content that must not survive the load.
    for (int i = 0; i < 6; ++i)
        m.addVertex(5, 5, 5).color = {1, 1, 1, 1};
    m.fitFlagArrays();
    m.vflag[0] = editMesh::VERTEX_DELETED;
    m.faceColors.resize(3);
    m.auxFloatLayers.push_back(std::make_unique<editMesh::memAuxData<float>>());
    m.selectedFaceCount = 9;
    m.deletedVertexCount = 1;
    console.lines.clear();
    ASSERT_TRUE(m.loadRaw(path));
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0].rfind(" editMesh::readMesh::computeEdges done in ", 0), 0u);
    EXPECT_EQ(console.lines[0].substr(console.lines[0].size() - 7), " msecs\n");
    EXPECT_EQ(console.lines[1].rfind("editMesh::load() file open done, elapsed ", 0), 0u);
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.vert[0].color.a, 0);
    EXPECT_EQ(m.vflag, (std::vector<unsigned char>(4, 0)));
    EXPECT_TRUE(m.faceColors.empty() && m.auxFloatLayers.empty());
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.deletedVertexCount, 0u);
    EXPECT_EQ(m.edge.size(), 5u);
    EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);
    EXPECT_EQ(m.face[0].normal.z, 1.0f);
    EXPECT_EQ(m.vert[1].normal.z, 1.0f);

    // The offset moves past the image read: two images back to back read one
    // after the other.
    editMesh one;
    one.addVertex(7, 8, 9);
    std::vector<unsigned char> images;
    src.serializeRaw(images);
    const std::size_t first = images.size();
    one.serializeRaw(images);
    std::size_t offset = 0;
    ASSERT_TRUE(m.parseRaw(images.data(), images.size(), offset));
    EXPECT_EQ(offset, first);
    EXPECT_EQ(m.vertexCount(), 4u);
    ASSERT_TRUE(m.parseRaw(images.data(), images.size(), offset));
    EXPECT_EQ(offset, images.size());
    ASSERT_EQ(m.vertexCount(), 1u);
    EXPECT_EQ(m.vert[0].position.z, 9.0f);
}

TEST(raw, refusesWhatDoesNotFit)
{
    const std::string good = positionsSection().s.substr(4) + polygonsSection().s.substr(4);
    const std::string cases[] = {
        good.substr(0, good.size() - 1),
        bytes().u32(0xFFFFFFFFu).s,
        positionsSection().s.substr(4) + bytes().u32(1).u32(3).u32(0).u32(1).u32(9).s,
        bytes().u32(0).u32(0xFFFFFFFFu).s,
    };
    for (const auto& image : cases) {
        editMesh m;
        m.addVertex(3, 3, 3);
        consoleCapture console;
        std::size_t offset = 0;
        EXPECT_FALSE(m.parseRaw(reinterpret_cast<const unsigned char*>(image.data()), image.size(), offset));
        EXPECT_EQ(m.vertexCount(), 1u);
        EXPECT_EQ(console.lines.size(), 1u);
    }
}

TEST(writeStl, quadSplitsAlongC1C3AndAllDeletedGivesZeroFacets)
{
    // In the plane z = 5, away from the origin: a facet's normal is taken
    // from its edges, not from its corners' positions.
    editMesh m;
    m.addVertex(0, 0, 5);
    m.addVertex(1, 0, 5);
    m.addVertex(1, 1, 5);
    m.addVertex(0, 1, 5);
    m.addQuad(0, 1, 2, 3, false);
    const auto path = tempFile("quad.stl");
    ASSERT_TRUE(m.writeStl(path, true, nullptr));
    const std::string data = slurp(path);
    ASSERT_EQ(data.size(), 84u + 100u);
    float first[12];
    std::memcpy(first, data.data() + 84, sizeof first);
    // (c1, c2, c3): (1,0,5), (1,1,5), (0,1,5)
    EXPECT_EQ(first[3], 1.0f);
    EXPECT_EQ(first[4], 0.0f);
    EXPECT_EQ(first[9], 0.0f);
    EXPECT_EQ(first[10], 1.0f);
    EXPECT_EQ(std::vector<float>(first, first + 3), (std::vector<float>{0, 0, 1})); // unit normal +z

    m.fitFlagArrays();
    m.fflag[0] = editMesh::FACE_DELETED;
    ASSERT_TRUE(m.writeStl(path, true, nullptr));
    EXPECT_EQ(slurp(path), std::string(80, ' ') + std::string(4, '\0'));

    editMesh empty;
    const auto none = tempFile("none.stl");
    EXPECT_FALSE(empty.writeStl(none, true, nullptr));
    EXPECT_FALSE(fs::exists(none));
}

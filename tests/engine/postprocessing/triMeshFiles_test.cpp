/*
 * Checks how triMesh reads and writes STL, PLY, pts and bnpts files, and how it picks a format
 * from the file name. Small meshes are written to temporary files, then either read back into a
 * fresh mesh or compared as raw bytes. Broken input is written by hand to see what a failed read
 * leaves behind. Reading replaces the mesh it is called on, so the tests start from recognisable
 * contents to tell a replaced mesh from an untouched or emptied one.
 */
#include "engine/postprocessing/triMesh.h"

#include "engine/mesh/ioStl.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::CORE::color;

namespace {

// A unit square at z = 0, cut along the edge 0-2. Both faces run counterclockwise seen from +z, so
// their normals are (0, 0, 1). Two corners are shared, which makes 4 vertices against 6 separate
// corners.
triMesh quad() { return makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}); }

// The part of a pts file that does not depend on the mesh: CRLF line ends and two identity
// matrices. The vertex count and the colour line follow it, so the test appends those.
const char* const ptsHeader = "#Version 2.0\r\nShell Type : MEASURED\r\nImage File : (NONE)\r\nTransform Matrix\r\n\r\n"
                              "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n\r\nProjection Matrix\r\n\r\n"
                              "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n\r\n";

} // namespace

// The reader goes by the upper-cased extension; refused names keep the mesh.
TEST(triMeshFiles, readerChoosesByExtension)
{
    const triMesh src = quad();
    const auto stl = tempFile("src.stl");
    const auto ply = tempFile("src.ply");
    ASSERT_TRUE(src.writeStlToFile(stl.string(), true, nullptr));
    ASSERT_TRUE(src.writePlyToFile(ply.string(), false, false, nullptr));
    struct row {
        const char* name;
        const std::filesystem::path* from;
        bool read;
    };
    // The contents are valid for the format in each row, so a refusal can come from the name
    // alone: scan.obj holds a readable PLY. The extensions tmp, M and OCD are read as PLY.
    const std::vector<row> rows = {{"scan.stl", &stl, true}, {"scan.Ply", &ply, true}, {"scan.tmp", &ply, true},
        {"scan.M", &ply, true}, {"scan.OCD", &ply, true}, {"scan.obj", &ply, false}, {"scan.STL2", &stl, false},
        {"noextension", &ply, false}};
    for (const row& r : rows) {
        const auto path = tempFile(r.name);
        std::filesystem::copy_file(*r.from, path, std::filesystem::copy_options::overwrite_existing);
        // One vertex at 7 and no faces: a successful read shows 2 faces, a refused name still
        // shows this vertex.
        triMesh m = makeMesh({{7, 7, 7}}, {});
        EXPECT_EQ(m.readFromFile(path.string(), nullptr), r.read) << r.name;
        if (r.read) {
            EXPECT_EQ(m.fn(), 2u) << r.name;
        } else {
            EXPECT_EQ(m.vn(), 1u) << r.name;
            EXPECT_EQ(m.vPos(0).x, 7.0f) << r.name;
        }
    }
    triMesh m = quad();
    EXPECT_FALSE(m.readFromFile("", nullptr));
    EXPECT_EQ(m.fn(), 2u);
}

// The facet normals of the file are kept as the face normals.
TEST(triMeshFiles, stlGivesThreeVerticesPerFacetAndCanWeld)
{
    const auto path = tempFile("two.stl");
    triMesh written = quad();
    // The normals have to exist before one of them can be overwritten.
    written.computeVertexFaceNormalizedNormals(true);
    // A unit vector that the flat face would not give by itself. A reader that recomputed normals
    // from the corners would return (0, 0, 1) and fail here.
    written.fNor(1) = point(0, 0.6f, 0.8f);
    ASSERT_TRUE(written.writeStlToFile(path.string(), false, nullptr));
    triMesh m;
    // Without welding, each facet brings its own three vertices: 2 * 3 = 6, numbered in file
    // order.
    ASSERT_TRUE(m.readStlFromFile(path.string(), false, nullptr));
    EXPECT_EQ(m.vn(), 6u);
    EXPECT_EQ(faces(m), (std::vector<std::vector<unsigned>>{{0, 1, 2}, {3, 4, 5}}));
    ASSERT_TRUE(m.hasFN());
    EXPECT_EQ(m.fNor(0), point(0, 0, 1));
    EXPECT_EQ(m.fNor(1), point(0, 0.6f, 0.8f));
    // Welding merges equal corners back to the quad's 4 vertices, and the normals from the file
    // must survive it. The same mesh is reused, so 2 faces also show that the first read was
    // replaced, not added to.
    ASSERT_TRUE(m.readStlFromFile(path.string(), true, nullptr));
    EXPECT_EQ(m.vn(), 4u);
    EXPECT_EQ(m.fn(), 2u);
    ASSERT_TRUE(m.hasFN());
    EXPECT_EQ(m.fNor(1), point(0, 0.6f, 0.8f));
}

// Rejected files leave an empty mesh.
TEST(triMeshFiles, badFilesGiveFalseAndAnEmptyMesh)
{
    // The face names vertex 9 where the file has vertices 0 to 2.
    const auto badIndex = tempFile("badindex.ply");
    spit(badIndex,
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n");
    // The header promises 100 million vertices and no data follows.
    const auto shortCount = tempFile("short.ply");
    spit(shortCount,
        "ply\nformat binary_little_endian 1.0\nelement vertex 100000000\nproperty float x\n"
        "property float y\nproperty float z\nend_header\n");
    const auto truncated = tempFile("truncated.stl");
    // An 80-byte header, then the facet count 16 in little-endian. That calls for 16 * 50 = 800
    // bytes, but 60 follow. The explicit length 4 is needed because the count contains zero bytes,
    // which would end a plain C string.
    spit(truncated, std::string(84, '\0').replace(80, 4, "\x10\x00\x00\x00", 4) + std::string(60, '\x81'));
    for (const auto& path : {badIndex, shortCount, truncated, tempFile("missing.stl")}) {
        // Starting from a filled mesh shows that a failed read empties it, whereas a name refused
        // for its extension leaves it alone.
        triMesh m = quad();
        EXPECT_FALSE(m.readFromFile(path.string(), nullptr)) << path;
        EXPECT_EQ(m.vn(), 0u) << path;
        EXPECT_EQ(m.fn(), 0u) << path;
    }
}

TEST(triMeshFiles, writerGoesByTheLastThreeCharacters)
{
    const triMesh m = quad();
    EXPECT_FALSE(m.writeToFile("aPTS", false, nullptr)); // 4 characters: too short, though it ends in PTS
    EXPECT_FALSE(m.writeToFile(tempFile("x.obj").string(), false, nullptr));
    EXPECT_FALSE(triMesh().writeToFile(tempFile("empty.stl").string(), false, nullptr));

    const auto stl = tempFile("mesh.stl");
    ASSERT_TRUE(m.writeToFile(stl.string(), false, nullptr));
    // A header of 80 bytes and a count of 4, then 50 bytes a facet: 184 in all.
    EXPECT_EQ(std::filesystem::file_size(stl), 84u + 50u * 2u); // binary, zero normals
    const std::string bytes = slurp(stl);
    // Bytes 84 to 95 are the first facet's normal. The quad has no normals computed, so three zero
    // floats are written.
    EXPECT_EQ(bytes.substr(84, 12), std::string(12, '\0'));

    const auto ply = tempFile("x.PLY");
    ASSERT_TRUE(m.writeToFile(ply.string(), false, nullptr));
    EXPECT_NE(slurp(ply).find("format binary_big_endian"), std::string::npos);
    // Normals left behind by an added vertex are not written.
    triMesh stale = quad();
    stale.computeVertexFaceNormals(true);
    stale.addVertex(5, 5, 5);
    ASSERT_TRUE(stale.writeToFile(ply.string(), true, nullptr));
    triMesh back;
    ASSERT_TRUE(back.readFromFile(ply.string(), nullptr));
    EXPECT_EQ(back.vn(), 5u);
    EXPECT_FALSE(back.hasVN());
    // No dot is looked for: "meshpts" ends in PTS.
    ASSERT_TRUE(m.writeToFile(tempFile("meshpts").string(), false, nullptr));
}

// Colours reach a PLY file only when asked for; normals whenever present.
TEST(triMeshFiles, plyCarriesColoursOnlyWhenAsked)
{
    triMesh m = quad();
    m.computeVertexFaceNormalizedNormals(true);
    // One colour for each of the 4 vertices, with values that differ throughout, so a swapped
    // channel or vertex would show in the two checks below.
    m.getVertexColorVector() = {color(10, 20, 30, 40), color(50, 60, 70, 80), color(1, 2, 3, 4), color(5, 6, 7, 8)};
    const auto path = tempFile("coloured.ply");
    // Both rounds write to the same path, so the second also checks that the earlier file is
    // replaced.
    for (const bool withColors : {false, true}) {
        ASSERT_TRUE(m.writePlyToFile(path.string(), withColors, false, nullptr));
        triMesh back;
        ASSERT_TRUE(back.readFromFile(path.string(), nullptr));
        EXPECT_TRUE(back.hasVN()) << withColors;
        EXPECT_EQ(back.vNor(2).z, 1.0f) << withColors;
        ASSERT_EQ(back.hasVC(), withColors);
        if (withColors) {
            EXPECT_EQ(back.vCol(1).g, 60);
            EXPECT_EQ(back.vCol(3).b, 7);
        }
    }
}

TEST(triMeshFiles, ptsGoldenFileByteForByte)
{
    // The values are chosen for number formatting: six significant digits turn 1234567 into
    // 1.23457e+006, and exponents take three digits, so 0.000001 becomes 1e-006.
    triMesh m = makeMesh({{1.5f, -2, 0.000001f}, {1234567, 0.1f, 3}}, {});
    const auto path = tempFile("a.pts");
    progressRecorder p;
    ASSERT_TRUE(m.writeToFile(path.string(), true, &p)); // no colours: W is false
    const std::string expected = std::string(ptsHeader)
        + "Number Of Vertices : 2\r\n\r\nHas Vertex Color : 0\r\n\r\n"
          "1.5 -2 1e-006\r\n1.23457e+006 0.1 3\r\n";
    EXPECT_EQ(slurp(path), expected);
    // Progress starts at 0 and ends at 100, with one step in between for this two-vertex mesh.
    EXPECT_EQ(p.values, (std::vector<float>{0, 50, 100}));

    // The channels must come out as decimal text: written as raw characters, 10 and 32 would be a
    // line feed and a space. Alpha 7 is left out of the line.
    m.setVertexColor(color(10, 32, 255, 7));
    ASSERT_TRUE(m.writePtsToFile(path.string(), true, nullptr));
    const std::string text = slurp(path);
    EXPECT_NE(text.find("Has Vertex Color : 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("1.5 -2 1e-006 10 32 255\r\n"), std::string::npos);
    // The mesh still has its colours, but the line ends after the position when they are not asked
    // for.
    ASSERT_TRUE(m.writePtsToFile(path.string(), false, nullptr));
    EXPECT_NE(slurp(path).find("1.5 -2 1e-006\r\n"), std::string::npos);
}

TEST(triMeshFiles, ptsReportsAFileThatCannotBeCreated)
{
    const triMesh m = quad();
    EXPECT_FALSE(m.writePtsToFile(tempFile("no-such-folder/a.pts").string(), false, nullptr));
    // An empty mesh is refused even though its path could be created.
    EXPECT_FALSE(triMesh().writePtsToFile(tempFile("empty.pts").string(), false, nullptr));
}

namespace {

// The six floats of each 24-byte bnpts record, read as little-endian.
std::vector<std::array<float, 6>> bnptsRecords(const std::string& bytes)
{
    // The division drops an incomplete last record, so the callers compare the number of records
    // or bytes as well.
    std::vector<std::array<float, 6>> records(bytes.size() / 24);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t k = 0; k < 6; ++k) {
            // The bytes are put together by shifts, so the result does not depend on the machine's
            // byte order. The cast to unsigned char matters: a negative char such as 0x80 would be
            // sign-extended and set all the higher bits. The bytes 00 00 80 bf give 0xbf800000,
            // which is -1.
            std::uint32_t bits = 0;
            for (std::size_t b = 0; b < 4; ++b)
                bits |= std::uint32_t(static_cast<unsigned char>(bytes[24 * r + 4 * k + b])) << (8 * b);
            records[r][k] = std::bit_cast<float>(bits);
        }
    return records;
}

} // namespace

// Smoothing drops the mesh's normals; both point writers then write the
// normals of its faces. The fold (0, 1, 2), (1, 3, 2) after one step, by
// hand: each vertex is the mean of itself and one neighbour per face side,
// so 0 -> (1, 1, 0), 1 -> (p1 + p0 + 2 p2 + p3) / 5 = (1.2, 1.8, 0.6),
// 2 -> (1.8, 1.2, 0.6), 3 -> (2, 2, 1). The faces' cross products are
// (0.36, 0.36, -0.6) and (0.24, 0.24, -0.6): vertex normals (3, 3, -5) / √43,
// (1, 1, -2) / √6 at 1 and 2, (2, 2, -5) / √33.
TEST(triMeshFiles, bnptsWritersGiveASmoothedMeshTheNormalsOfItsFaces)
{
    triMesh fold = makeMesh({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 3}}, {{0, 1, 2}, {1, 3, 2}});
    // Normals are made first so that the check after smoothing shows them dropped, not merely
    // absent from the start.
    fold.computeVertexFaceNormalizedNormals(true);
    fold.laplacianSmoothing(1);
    ASSERT_FALSE(fold.hasVN());
    // The inverse lengths of the normals' whole-number forms, such as 3² + 3² + 5² = 43. At
    // vertices 1 and 2 both cross products add up to (0.6, 0.6, -1.2), so larger faces weigh more.
    // Adding unit normals instead would give about (0.806, 0.806, -1.633), which is off the ratio
    // 1 : 1 : -2 by more than the tolerance.
    const float a = 1 / std::sqrt(43.0f), b = 1 / std::sqrt(6.0f), c = 1 / std::sqrt(33.0f);
    const std::vector<std::array<float, 6>> expected = {{1, 1, 0, 3 * a, 3 * a, -5 * a},
        {1.2f, 1.8f, 0.6f, b, b, -2 * b}, {1.8f, 1.2f, 0.6f, b, b, -2 * b}, {2, 2, 1, 2 * c, 2 * c, -5 * c}};

    const auto one = tempFile("fold.bnpts"), list = tempFile("folds.bnpts");
    ASSERT_TRUE(fold.writeBnptsToFile(one.string(), nullptr));
    // A list of one mesh has to give the same records as the single form, so both files go through
    // the same checks.
    ASSERT_TRUE(triMesh::writeRmToBnptsToFile(std::vector<triMesh*>{&fold}, list.string(), nullptr));
    for (const auto& path : {one, list}) {
        const auto records = bnptsRecords(slurp(path));
        ASSERT_EQ(records.size(), expected.size()) << path;
        for (std::size_t v = 0; v < expected.size(); ++v)
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(records[v][k], expected[v][k], 1e-6f) << path << " vertex " << v << " value " << k;
    }
    // The normals were made for the file only.
    EXPECT_FALSE(fold.hasVN());
}

// The list form writes the meshes one after another in list order, each
// vertex as its position and its own normal.
TEST(triMeshFiles, bnptsOfSeveralMeshesFollowTheListOrder)
{
    triMesh first = makeMesh({{1, 2, 3}, {-4, 5.5f, 0}}, {});
    first.getVertexNormalVector() = {{0, 0, 1}, {0, 1, 0}};
    triMesh empty;
    triMesh second = makeMesh({{-1, -2, -3}}, {});
    second.getVertexNormalVector() = {{1, 0, 0}};
    // This mesh has a face, but the normals given are not the ones that face would yield. They
    // must reach the file as they stand, since they match the vertex count.
    triMesh third = makeMesh({{0.5f, 0.25f, 8}, {16, 0, -0.5f}, {7, 7, 7}}, {{0, 1, 2}});
    third.getVertexNormalVector() = {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};
    const auto path = tempFile("three.bnpts");
    // The list order differs from the order of declaration, and the empty mesh in the middle adds
    // no records without making the write fail.
    ASSERT_TRUE(
        triMesh::writeRmToBnptsToFile(std::vector<triMesh*>{&second, &empty, &third, &first}, path.string(), nullptr));
    const std::string bytes = slurp(path);
    // -1.0f is 00 00 80 bf, little-endian.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\xbf", 4));
    const std::vector<std::array<float, 6>> expected = {{-1, -2, -3, 1, 0, 0}, {0.5f, 0.25f, 8, 0, -1, 0},
        {16, 0, -0.5f, -1, 0, 0}, {7, 7, 7, 0, 0, -1}, {1, 2, 3, 0, 0, 1}, {-4, 5.5f, 0, 0, 1, 0}};
    // Six vertices of 24 bytes make 144, which also rules out a header or separators between the
    // meshes.
    EXPECT_EQ(bytes.size(), expected.size() * 24);
    // Exact comparison works because the values are all representable as floats and are stored
    // without arithmetic.
    EXPECT_EQ(bnptsRecords(bytes), expected);
}

/*
 * Writes small PLY files, by hand or through the writer, and checks what the readers and the
 * header-only info call make of them. Hand-built files join a format line, property lines and
 * records that encode() lays out in ASCII, big-endian or little-endian, so one table of cases runs
 * in all three encodings. The other tests pin the exact bytes written, the texture lookup, round
 * trips, the progress values and reads on two threads. Two reader overloads appear, one with point
 * vectors and one with flat arrays, and they treat a quad differently. Accepted files read
 * silently in the encoding table, and refused ones print one line.
 */
#include "engine/mesh/ioPly.h"
#include "engine/mesh/plyFile.h"

#include "tests/engine/mesh/meshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using VYR::IO::PLY::ioPly;
using namespace meshtest;
using P3 = VYR::MATH::point3<float>;
using P2 = VYR::MATH::point2<float>;
using VYR::CORE::color;

namespace {

// The outputs of one read. The normals, colours and texture coordinates are either empty or
// indexed by vertex like the points; the indices come three to a triangle.
struct plyData {
    std::vector<P3> points, normals;
    std::vector<color> colors;
    std::vector<P2> tex;
    std::vector<std::uint32_t> indices;
    std::string texture;
};

bool readFile(const fs::path& path, plyData& d, VYR::SYSTEM::callBack* cb = nullptr)
{
    return ioPly::readPlyFromFile(path.string(), d.points, d.normals, d.colors, d.tex, d.indices, d.texture, cb);
}

// Encodes the values of one record in the given encoding: "ascii", "be" or
// "le". Each value is (type, number).
struct field {
    // One of the short type names encode() compares with; any other name is written as one
    // unsigned byte. The ASCII encoding ignores it.
    const char* type;
    // A double holds every 32-bit integer exactly, so 4000000000 and -70000 pass through
    // unchanged.
    double v;
};

// The records are laid end to end. Binary output has no separators, so a reader that misjudges the
// size of one record misreads all that follow; ASCII gets one line a record.
std::string encode(const std::string& enc, const std::vector<std::vector<field>>& records)
{
    std::string out;
    for (const auto& rec : records) {
        for (const auto& f : rec) {
            const std::string t = f.type;
            if (enc == "ascii") {
                char buf[64];
                // 17 significant digits are enough for a double to read back unchanged.
                std::snprintf(buf, sizeof buf, "%.17g ", f.v);
                out += buf;
                continue;
            }
            unsigned char b[8];
            std::size_t n = 0;
            // Copies the value's bytes in host order and notes their number, which the byte swap
            // and the append below use.
            auto put = [&](auto value) {
                n = sizeof value;
                std::memcpy(b, &value, n);
            };
            if (t == "float")
                put(static_cast<float>(f.v));
            else if (t == "double")
                put(f.v);
            else if (t == "int")
                put(static_cast<std::int32_t>(f.v));
            else if (t == "uint")
                put(static_cast<std::uint32_t>(f.v));
            else if (t == "short")
                put(static_cast<std::int16_t>(f.v));
            else if (t == "ushort")
                put(static_cast<std::uint16_t>(f.v));
            else if (t == "char")
                put(static_cast<std::int8_t>(f.v));
            else
                put(static_cast<std::uint8_t>(f.v));
            // The bytes are in host order, so swapping gives big-endian on a little-endian
            // machine, and the "le" case relies on the same host order.
            if (enc == "be")
                std::reverse(b, b + n);
            out.append(reinterpret_cast<const char*>(b), n);
        }
        if (enc == "ascii")
            out += "\n";
    }
    return out;
}

std::string formatLine(const std::string& enc)
{
    return enc == "ascii" ? "format ascii 1.0\n"
        : enc == "be"     ? "format binary_big_endian 1.0\n"
                          : "format binary_little_endian 1.0\n";
}

std::vector<std::vector<field>> triangleVertices()
{
    return {{{"float", 0}, {"float", 0}, {"float", 0}}, {{"float", 1}, {"float", 0}, {"float", 0}},
        {{"float", 0}, {"float", 1}, {"float", 0}}};
}

// One record laid out as kFaceList declares it: a one-byte count, then that many 32-bit indices.
// The two must change together.
const std::vector<std::vector<field>> kTriangleFace = {{{"uchar", 3}, {"int", 0}, {"int", 1}, {"int", 2}}};

// Both fragments end in a newline and leave out end_header, so a test can append more properties
// or elements after them.
const char* const kVertexXyz = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const char* const kFaceList = "element face 1\nproperty list uchar int vertex_indices\n";

} // namespace

TEST(ioPly, writtenHeaderBytes)
{
    // The expected text is compared byte for byte, down to the blank before each newline. Normals
    // and colours get property lines because their vectors are filled; the empty texture vector
    // gets none.
    const std::vector<P3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<P3> normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const std::vector<color> colors = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    std::string out;
    ASSERT_TRUE(ioPly::encodePly(out, points, normals, colors, {}, {0, 1, 2}, false, nullptr));
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\n"
                               "property float x\nproperty float y\nproperty float z\n"
                               "property float nx\nproperty float ny\nproperty float nz\n"
                               "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n"
                               "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    EXPECT_EQ(out, header + "0 0 0 0 0 1 1 2 3 4 \n1 0 0 0 0 1 5 6 7 8 \n0 1 0 0 0 1 9 10 11 12 \n3 0 1 2 \n");

    // Texture coordinates go between the normals and the colours.
    const std::vector<P2> tex = {{0.25f, 0.5f}, {1, 0}, {0, 1}};
    std::string textured;
    ASSERT_TRUE(ioPly::encodePly(textured, points, normals, colors, tex, {0, 1, 2}, false, nullptr));
    const std::string texLines = "property float texture_u\nproperty float texture_v\n";
    // The textured header is the plain one with two lines inserted where the colours start. The
    // data lines follow the same order, for instance 0.25 0.5 between the normal 0 0 1 and the
    // colour 1 2 3 4.
    const std::size_t colourLines = header.find("property uchar red");
    EXPECT_EQ(textured,
        header.substr(0, colourLines) + texLines + header.substr(colourLines)
            + "0 0 0 0 0 1 0.25 0.5 1 2 3 4 \n1 0 0 0 0 1 1 0 5 6 7 8 \n0 1 0 0 0 1 0 1 9 10 11 12 \n3 0 1 2 \n");

    std::string bare;
    ASSERT_TRUE(ioPly::encodePly(bare, points, {}, {}, {}, {0, 1, 2}, true, nullptr));
    // 11 is the length of "end_header\n", so the cut keeps the newline and the body starts right
    // after it.
    EXPECT_EQ(bare.substr(0, bare.find("end_header\n") + 11),
        "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n");
    // Body: 3 x 12 bytes of big-endian floats, then 1 + 3 x 4.
    const std::string body = bare.substr(bare.find("end_header\n") + 11);
    ASSERT_EQ(body.size(), 36u + 13u);
    // Offset 12 is the x of the second vertex, 1.0f, or 3F800000 with its high byte first. The
    // explicit lengths here and below are needed because the literals contain zero bytes, at which
    // a plain C string would end.
    EXPECT_EQ(body.substr(12, 4), std::string("\x3f\x80\x00\x00", 4));
    // The face follows the 36 vertex bytes: the count 3 in one byte, then 0, 1 and 2 in four bytes
    // each.
    EXPECT_EQ(body.substr(36), std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02", 13));
}

TEST(ioPly, readingCasesInEveryEncoding)
{
    // One file and what reading it should give. The counts of a refused file are all zero, since a
    // failed read must hand back empty arrays.
    struct c {
        const char* name;
        std::string header; // after the format line
        std::vector<std::vector<field>> data;
        bool ok;
        std::size_t points, normals, colors, indices;
        // NaN marks a case without a check on x. It has to be tested with isnan, as NaN compares
        // unequal even to itself.
        float firstX = std::numeric_limits<float>::quiet_NaN(); // checked when a number
    };
    auto v3 = triangleVertices();
    std::vector<std::vector<field>> noAlpha, voxelFace, otherFirst, quad, big;
    for (const auto& r : v3) {
        // Three colour bytes lengthen each binary vertex from 12 to 15 bytes. They must be
        // consumed even though no colours come out, or the second vertex would start three bytes
        // early.
        auto k = r;
        k.insert(k.end(), {{"uchar", 9}, {"uchar", 8}, {"uchar", 7}});
        noAlpha.push_back(k);
    }
    voxelFace = {{{"uchar", 3}, {"int", 0}, {"int", 1}, {"int", 2}, {"float", 5}}};
    // Two records of one short precede the vertices, 4 bytes in binary. Were they not read past,
    // every coordinate after them would be shifted.
    otherFirst = {{{"short", 7}}, {{"short", 8}}};
    otherFirst.insert(otherFirst.end(), v3.begin(), v3.end());
    otherFirst.insert(otherFirst.end(), kTriangleFace.begin(), kTriangleFace.end());
    std::vector<std::vector<field>> triangle = v3;
    triangle.insert(triangle.end(), kTriangleFace.begin(), kTriangleFace.end());
    auto withVoxel = v3;
    withVoxel.insert(withVoxel.end(), voxelFace.begin(), voxelFace.end());
    quad = v3;
    // This reader refuses a face of four, while the flat one keeps its first three indices, as a
    // later test shows.
    quad.push_back({{"uchar", 4}, {"int", 0}, {"int", 1}, {"int", 2}, {"int", 0}});
    auto pastVertex = v3;
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    pastVertex.push_back({{"uchar", 3}, {"int", 0}, {"int", 1}, {"int", 3}});
    auto shortX = std::vector<std::vector<field>>{{{"short", -3}, {"float", 0}, {"float", 0}}};
    // The extra byte after the list belongs to the face record and must be read past, not taken
    // for an index.
    auto faceColour = v3;
    faceColour.push_back({{"uchar", 3}, {"int", 0}, {"int", 1}, {"int", 2}, {"uchar", 200}});

    const std::string xyzHeader = kVertexXyz;
    // Each header starts after the format line and stops before end_header; the loop below adds
    // both, so a row says nothing about its encoding. The type rows mix old and sized names, such
    // as uchar and uint16, and pick values that show a wrong sign extension: byte 253 must read
    // 253, not -3.
    const c cases[] = {
        {"triangle", xyzHeader + kFaceList, triangle, true, 3, 0, 0, 3},
        {"rgb without alpha gives no colours",
            xyzHeader + "property uchar red\nproperty uchar green\nproperty uchar blue\n" + kFaceList,
            [&] {
                // The header lists the colours among the vertex properties, so the longer vertex
                // records go first and the face follows.
                auto d = noAlpha;
                d.insert(d.end(), kTriangleFace.begin(), kTriangleFace.end());
                return d;
            }(),
            true, 3, 0, 0, 3},
        {"from_voxel_x only loads",
            xyzHeader + "element face 1\nproperty list uchar int vertex_indices\nproperty float from_voxel_x\n",
            withVoxel, true, 3, 0, 0, 3},
        {"other element first is read past", "element other 2\nproperty short a\n" + xyzHeader + kFaceList, otherFirst,
            true, 3, 0, 0, 3},
        {"quad refused", xyzHeader + kFaceList, quad, false, 0, 0, 0, 0},
        {"index past the vertices", xyzHeader + kFaceList, pastVertex, false, 0, 0, 0, 0},
        {"short x as float", "element vertex 1\nproperty short x\nproperty float y\nproperty float z\n", shortX, true,
            1, 0, 0, 0, -3.0f},
        // Each file type reaches the float record: signed ones sign-extended,
        // unsigned ones zero-extended, under either name.
        {"char x as float", "element vertex 1\nproperty int8 x\nproperty float y\nproperty float z\n",
            {{{"char", -3}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, -3.0f},
        {"uchar x as float", "element vertex 1\nproperty uchar x\nproperty float y\nproperty float z\n",
            {{{"uchar", 253}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, 253.0f},
        {"ushort x as float", "element vertex 1\nproperty uint16 x\nproperty float y\nproperty float z\n",
            {{{"ushort", 65533}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, 65533.0f},
        {"int x as float", "element vertex 1\nproperty int32 x\nproperty float y\nproperty float z\n",
            {{{"int", -70000}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, -70000.0f},
        {"uint x as float", "element vertex 1\nproperty uint x\nproperty float y\nproperty float z\n",
            {{{"uint", 4000000000.0}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, 4000000000.0f},
        {"double x as float", "element vertex 1\nproperty float64 x\nproperty float y\nproperty float z\n",
            {{{"double", -2.5}, {"float", 0}, {"float", 0}}}, true, 1, 0, 0, 0, -2.5f},
        {"face colour read past",
            xyzHeader + "element face 1\nproperty list uchar int vertex_indices\nproperty uchar red\n", faceColour,
            true, 3, 0, 0, 3},
        {"data cut short", xyzHeader + kFaceList, v3, false, 0, 0, 0, 0},
        {"count 0xFFFFFFFF", "element vertex 4294967295\nproperty float x\nproperty float y\nproperty float z\n", v3,
            false, 0, 0, 0, 0},
        {"unknown type", "element vertex 3\nproperty float x\nproperty float y\nproperty float16 z\n", v3, false, 0, 0,
            0, 0},
        // Only the first vertex element had normals: 3 points and 2 normals
        // were returned, and normals are indexed by vertex.
        {"second vertex element",
            "element vertex 2\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
            "property float ny\nproperty float nz\nelement vertex 1\nproperty float x\nproperty float y\n"
            "property float z\n",
            [&] {
                // Two vertices with normals, then one from the second element without. The data is
                // complete and matches the header, so the refusal is due to the repeated element
                // and not to missing bytes.
                std::vector<std::vector<field>> d;
                for (int i = 0; i < 2; ++i)
                    d.push_back({{"float", 1}, {"float", 2}, {"float", 3}, {"float", 0}, {"float", 0}, {"float", 1}});
                d.push_back(v3[0]);
                return d;
            }(),
            false, 0, 0, 0, 0},
        {"list longer than the record", xyzHeader + kFaceList,
            [&] {
                // A count of 200 fits its unsigned byte, and all 200 indices are present and name
                // vertex 0. Neither short data nor a bad index can be the cause, so only the
                // length of the list is left to refuse.
                auto d = v3;
                std::vector<field> f{{"uchar", 200}};
                for (int i = 0; i < 200; ++i)
                    f.push_back({"int", 0});
                d.push_back(f);
                return d;
            }(),
            false, 0, 0, 0, 0},
    };
    for (const std::string enc : {"ascii", "be", "le"}) {
        for (const auto& k : cases) {
            const auto path = tempFile(std::string("case.") + enc + ".ply");
            spit(path, "ply\n" + formatLine(enc) + k.header + "end_header\n" + encode(enc, k.data));
            plyData d;
            // A stale point. A good read must replace it and a refused one must clear it,
            // otherwise the size below is off by one.
            d.points.push_back({9, 9, 9});
            consoleCapture console;
            EXPECT_EQ(readFile(path, d), k.ok) << k.name << " / " << enc;
            EXPECT_EQ(d.points.size(), k.points) << k.name << " / " << enc;
            EXPECT_EQ(d.colors.size(), k.colors) << k.name << " / " << enc;
            EXPECT_EQ(d.indices.size(), k.indices) << k.name << " / " << enc;
            // A refusal prints exactly one line and a good read prints nothing, in each encoding.
            EXPECT_EQ(console.lines.size(), k.ok ? 0u : 1u) << k.name << " / " << enc;
            if (k.ok && !std::isnan(k.firstX)) {
                EXPECT_EQ(d.points[0].x, k.firstX) << k.name << " / " << enc;
            }
        }
    }
}

TEST(ioPly, headerTable)
{
    // A complete vertex element with its data. Each row puts its own opening lines before it, so
    // where a row is refused the opening is to blame.
    const std::string body = std::string(kVertexXyz) + "end_header\n0 0 0\n1 0 0\n0 1 0\n";
    // The accepted rows show where the reader is lenient: a carriage return after the magic word,
    // another version number, a further word after an element's count and a comment of many words.
    // The row without end_header declares zero vertices, so no missing data could explain its
    // refusal.
    struct c {
        const char* name;
        std::string file;
        bool ok;
    } cases[] = {
        {"CR after ply", "ply\r\nformat ascii 1.0\n" + body, true},
        {"version 2.0", "ply\nformat ascii 2.0\n" + body, true},
        {"not ply", "plx\nformat ascii 1.0\n" + body, false},
        {"no format", "ply\n" + body, false},
        {"format with two words", "ply\nformat ascii\n" + body, false},
        {"unknown encoding", "ply\nformat utf8 1.0\n" + body, false},
        {"property before element", "ply\nformat ascii 1.0\nproperty float x\n" + body, false},
        {"element with too few words", "ply\nformat ascii 1.0\nelement vertex\n" + body, false},
        {"element with a word after its count",
            "ply\nformat ascii 1.0\nelement vertex 3 7\nproperty float x\nproperty float y\nproperty float z\n"
            "end_header\n0 0 0\n1 0 0\n0 1 0\n",
            true},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 0\n", false},
        {"short ascii line", "ply\nformat ascii 1.0\n" + std::string(kVertexXyz) + "end_header\n0 0 0\n1 0\n0 1 0\n",
            false},
        {"long comment", "ply\nformat ascii 1.0\ncomment a b c d e f g h i j k l\n" + body, true},
    };
    for (const auto& k : cases) {
        const auto path = tempFile("header.ply");
        spit(path, k.file);
        plyData d;
        consoleCapture console;
        EXPECT_EQ(readFile(path, d), k.ok) << k.name;
    }
}

TEST(ioPly, textureCoordinatesNeedAnExistingTextureFile)
{
    const std::string header = "ply\nformat ascii 1.0\nobj_info texture_file tex.png\nelement vertex 1\n"
                               "property float x\nproperty float y\nproperty float z\n"
                               "property float texture_u\nproperty float texture_v\nend_header\n1 2 3 0.25 0.5\n";
    // The texture is looked for beside the PLY file, so this first half needs tex.png to be absent
    // from that folder.
    const auto path = tempFile("tex.ply");
    spit(path, header);
    plyData d;
    // A missing texture does not fail the read. The point arrives, but the coordinates and the
    // texture name are dropped.
    ASSERT_TRUE(readFile(path, d));
    EXPECT_TRUE(d.tex.empty());
    EXPECT_TRUE(d.texture.empty());
    unsigned values = 0, idx = 0;
    bool n = false, c = false, t = false, missing = false;
    // The info call reports what the header declares, so the coordinates count as present although
    // the reader just dropped them; the last flag tells the two situations apart.
    ASSERT_TRUE(ioPly::readPlyInfoFromFile(path.string(), values, idx, n, c, t, missing));
    EXPECT_TRUE(t);
    EXPECT_TRUE(missing);

    // The content is no image. Only the file's existence matters to the reader.
    spit(path.parent_path() / "tex.png", "not opened");
    ASSERT_TRUE(readFile(path, d));
    ASSERT_EQ(d.tex.size(), 1u);
    EXPECT_EQ(d.tex[0].y, 0.5f);
    // The name comes back as written in the header, without the folder.
    EXPECT_EQ(d.texture, "tex.png");
}

// Several texture_file lines: the last one names the texture (none when
// its file is absent) and decides whether the texture counts as missing;
// any line whose file exists lets the texture coordinates be read.
TEST(ioPly, lastTextureFileLineNamesTheTexture)
{
    // Only these two files are created. The names absent.png and gone.png in the table must not
    // exist in the folder.
    const auto path = tempFile("two-textures.ply");
    spit(path.parent_path() / "first.png", "not opened");
    spit(path.parent_path() / "second.png", "not opened");
    // Both lines come before the vertex element, and the single vertex carries one coordinate
    // pair, so the size of d.tex is 1 or 0.
    auto file = [](const std::string& first, const std::string& second) {
        return "ply\nformat ascii 1.0\nobj_info texture_file " + first + "\nobj_info texture_file " + second
            + "\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
              "property float texture_u\nproperty float texture_v\nend_header\n1 2 3 0.25 0.5\n";
    };
    struct textureCase {
        std::string first, second;
        std::string texture;
        bool coordinates, missing;
    };
    // In the fourth row first.png exists, so the coordinates are read, yet the last line names an
    // absent file, so the texture name stays empty and counts as missing.
    const textureCase cases[] = {
        {"first.png", "second.png", "second.png", true, false},
        {"second.png", "first.png", "first.png", true, false},
        {"absent.png", "second.png", "second.png", true, false},
        {"first.png", "absent.png", "", true, true},
        {"absent.png", "gone.png", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        spit(path, file(c.first, c.second));
        plyData d;
        ASSERT_TRUE(readFile(path, d));
        EXPECT_EQ(d.texture, c.texture);
        EXPECT_EQ(d.tex.size(), c.coordinates ? 1u : 0u);
        unsigned values = 0, idx = 0;
        // The flag starts at the opposite of the expected value, so a call that left it untouched
        // would fail the check.
        bool n = false, col = false, t = false, missing = !c.missing;
        ASSERT_TRUE(ioPly::readPlyInfoFromFile(path.string(), values, idx, n, col, t, missing));
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(ioPly, roundTripsAndInfo)
{
    std::vector<P3> points;
    std::vector<color> colors;
    std::vector<std::uint32_t> indices;
    // Most of the y values, such as 1/3 and 1/7, have no short decimal form, so the loss of digits
    // in ASCII shows. Alpha runs from 200 to 209, which a signed byte could not hold.
    for (int i = 0; i < 10; ++i) {
        points.push_back({static_cast<float>(i) * 0.1f, 1.0f / static_cast<float>(i + 1), -2.5f});
        colors.push_back({static_cast<unsigned char>(i), 20, 30, static_cast<unsigned char>(200 + i)});
    }
    // Four overlapping triangles over vertices 0 to 5, 12 indices in all.
    for (std::uint32_t f = 0; f < 4; ++f)
        indices.insert(indices.end(), {f, f + 1, f + 2});
    // The same mesh as flat arrays: three floats a point, four bytes a colour.
    std::vector<float> flatPoints;
    std::vector<unsigned char> flatColors;
    for (std::size_t i = 0; i < points.size(); ++i) {
        flatPoints.insert(flatPoints.end(), {points[i].x, points[i].y, points[i].z});
        flatColors.insert(flatColors.end(), {colors[i].r, colors[i].g, colors[i].b, colors[i].a});
    }
    // Covers both encodings with both writer overloads. The files of the flat overload are read
    // back through the point reader, so the two writers must produce equivalent files.
    for (const auto& [binary, flat] :
        std::initializer_list<std::pair<bool, bool>>{{true, false}, {false, false}, {true, true}, {false, true}}) {
        const auto path = tempFile(binary ? "rt.bin.ply" : "rt.txt.ply");
        progressRecorder progress;
        // The element types of the vectors select the overload; the empty braces stand for absent
        // normals and texture coordinates in either one.
        ASSERT_TRUE(flat
                ? ioPly::writePlyToFile(path.string(), flatPoints, {}, flatColors, {}, indices, binary, &progress)
                : ioPly::writePlyToFile(path.string(), points, {}, colors, {}, indices, binary, &progress));
        EXPECT_EQ(progress.values.back(), 100.0f);
        plyData d;
        ASSERT_TRUE(readFile(path, d));
        EXPECT_EQ(d.indices, indices);
        EXPECT_EQ(d.colors.size(), 10u);
        EXPECT_EQ(d.colors[7].r, 7);
        EXPECT_EQ(d.colors[7].b, 30);
        EXPECT_EQ(d.colors[7].a, 207);
        // Binary is bit-exact; ASCII keeps six significant digits ("%g"),
        // read back exactly: 1 / (i + 1) rounded by hand.
        const float sixDigits[10] = {1.0f, 0.5f, 0.333333f, 0.25f, 0.2f, 0.166667f, 0.142857f, 0.125f, 0.111111f, 0.1f};
        // In ASCII 1/3 is written as 0.333333 and must read back as that float, not as the nearest
        // float to 1/3. The size is asserted first because the loop indexes both arrays.
        ASSERT_EQ(d.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(d.points[i].y, binary ? points[i].y : sixDigits[i]) << i;
        unsigned values = 0, idx = 0;
        bool n, c, t, missing;
        ASSERT_TRUE(ioPly::readPlyInfoFromFile(path.string(), values, idx, n, c, t, missing));
        // The counts are of single values, not of records: 10 points x 3 floats and 4 faces x 3
        // indices.
        EXPECT_EQ(values, 30u);
        EXPECT_EQ(idx, 12u);
        EXPECT_TRUE(c);
        EXPECT_FALSE(n);
    }
    const auto empty = tempFile("empty.ply");
    // The type is spelled out for the points because bare braces would fit both overloads and the
    // call would be ambiguous.
    ASSERT_TRUE(ioPly::writePlyToFile(empty.string(), std::vector<P3>{}, {}, {}, {}, {}, false, nullptr));
    EXPECT_NE(slurp(empty).find("element vertex 0\n"), std::string::npos);
    plyData d;
    // Zero vertices make a valid file, so the read succeeds with empty arrays.
    EXPECT_TRUE(readFile(empty, d));
    EXPECT_TRUE(d.points.empty());
}

TEST(ioPly, flatReaderKeepsFirstThreeIndicesOfAQuad)
{
    const auto path = tempFile("quad.ply");
    // The quad 4 0 1 2 3 should cover a square, but only the triangle 0 1 2 comes back and the
    // rest is dropped without failing the read.
    spit(path,
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
            + std::string(kFaceList) + "end_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
    std::vector<float> p, n, t;
    std::vector<unsigned char> c;
    std::vector<std::uint32_t> idx;
    std::string tex;
    ASSERT_TRUE(ioPly::readPlyFromFile(path.string(), p, n, c, t, idx, tex, nullptr));
    EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2}));
    // The flat array counts floats: 4 vertices x 3.
    EXPECT_EQ(p.size(), 12u);
}

// The info reader checked each element against all the bytes after the
// header, so faces with no bytes left for them passed; a refused read left
// the progress short of 100.
TEST(ioPly, infoAndReadersRefuseElementsTheFileCannotHoldTogether)
{
    // Only the binary encodings are tried, where the size of a record follows from its types.
    for (const std::string enc : {"be", "le"}) {
        const auto path = tempFile(std::string("nofaces.") + enc + ".ply");
        // The header promises three vertices and three faces, but the body is the 36 bytes of the
        // vertices. Those bytes would do for either element alone, so the check has to add up what
        // the elements need.
        spit(path,
            "ply\n" + formatLine(enc) + kVertexXyz + "element face 3\nproperty list uchar int vertex_indices\n"
                + "end_header\n" + encode(enc, triangleVertices()));
        consoleCapture console;
        unsigned values = 7, idx = 7;
        bool n = true, c = true, t = true, missing = true;
        EXPECT_FALSE(ioPly::readPlyInfoFromFile(path.string(), values, idx, n, c, t, missing)) << enc;
        progressRecorder r;
        plyData d;
        EXPECT_FALSE(readFile(path, d, &r)) << enc;
        // Asserted, since back() on an empty vector is undefined.
        ASSERT_FALSE(r.values.empty());
        EXPECT_EQ(r.values.back(), 100) << enc;
        // One line from the info call and one from the reader.
        EXPECT_EQ(console.lines.size(), 2u) << enc;
    }
}

TEST(ioPly, progressRule)
{
    // The expected values depend on these sizes, so changing either count can change the list
    // below.
    std::vector<P3> points(12000, P3(0, 0, 0));
    // Every face is 0 0 0. Such a face has no area, but its indices are in range, and the reader
    // accepts it.
    std::vector<std::uint32_t> indices(3 * 10000, 0);
    const auto path = tempFile("progress.ply");
    progressRecorder w;
    ASSERT_TRUE(ioPly::writePlyToFile(path.string(), points, {}, {}, {}, indices, true, &w));
    // The whole sequence is compared, so an extra, missing or reordered report fails. The reader
    // must report the same values as the writer.
    EXPECT_EQ(w.values, (std::vector<float>{1, 20, 41, 50, 75, 100}));
    progressRecorder r;
    plyData d;
    ASSERT_TRUE(readFile(path, d, &r));
    EXPECT_EQ(r.values, (std::vector<float>{1, 20, 41, 50, 75, 100}));
}

TEST(ioPly, twoThreadsMatchSerialReads)
{
    // The two meshes differ in every point and in winding, and one is stored as ASCII and the
    // other as binary. State shared between two running reads would therefore show up as foreign
    // values or a failed read.
    std::vector<P3> a, b;
    std::vector<std::uint32_t> ia, ib;
    for (int i = 0; i < 3000; ++i) {
        a.push_back({static_cast<float>(i), 0, 1});
        b.push_back({0, static_cast<float>(i), 2});
    }
    // 3000 points give 2998 triangles, the last one starting at vertex 2997.
    for (std::uint32_t i = 0; i + 2 < 3000; ++i) {
        ia.insert(ia.end(), {i, i + 1, i + 2});
        ib.insert(ib.end(), {i + 2, i + 1, i});
    }
    const auto pa = tempFile("a.ply"), pb = tempFile("b.ply");
    ASSERT_TRUE(ioPly::writePlyToFile(pa.string(), a, {}, {}, {}, ia, false, nullptr));
    ASSERT_TRUE(ioPly::writePlyToFile(pb.string(), b, {}, {}, {}, ib, true, nullptr));
    plyData sa, sb, ta, tb;
    // These reads run one after the other and serve as the reference for the threaded rounds.
    ASSERT_TRUE(readFile(pa, sa));
    ASSERT_TRUE(readFile(pb, sb));
    bool oka = false, okb = false;
    // Several rounds give the threads more chances to interleave. The outputs are reset each time,
    // so a result left from the round before cannot pass for a new one.
    for (int round = 0; round < 4; ++round) {
        ta = plyData();
        tb = plyData();
        // Each thread writes only its own flag and its own output, and the main thread looks at
        // them after both joins, so no lock is needed.
        std::thread t1([&] { oka = readFile(pa, ta); });
        std::thread t2([&] { okb = readFile(pb, tb); });
        t1.join();
        t2.join();
        ASSERT_TRUE(oka && okb);
        EXPECT_EQ(ta.indices, sa.indices);
        EXPECT_EQ(tb.indices, sb.indices);
        // The size is asserted before the last point, 2999, is indexed. Its y is 2999 in mesh b,
        // while every y in mesh a is 0.
        ASSERT_EQ(tb.points.size(), sb.points.size());
        EXPECT_EQ(tb.points[2999].y, sb.points[2999].y);
    }
}

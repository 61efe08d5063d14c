/*
 * Checks an STL reader and writer against files built byte by byte in the tests. The helpers at
 * the top make one known facet in binary and in ASCII form, and the tests either feed such data to
 * the reader from memory or disk, or compare written files with it whole. Output lists often start
 * with a marker element, which shows both that a successful read appends and that a failed read
 * leaves its output alone. Captured console lines and recorded progress values are checked beside
 * the results. The last test reads sample scans and compares facet and vertex counts.
 */
#include "engine/mesh/ioStl.h"

#include "tests/engine/mesh/meshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

using VYR::IO::STL::ioStl;
using namespace meshtest;
using P = VYR::MATH::point3<float>;

namespace {

// One facet: normal (0, 0, 1), vertices (0,0,0), (1,0,0), (0,1,0).
const ioStl::points kPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// Zero-based corner indices into kPoints, three per facet, with one normal per facet in kNormals.
const std::vector<std::uint32_t> kIndices = {0, 1, 2};
const ioStl::points kNormals = {{0, 0, 1}};

// Builds 80 spaces, a count and 50 bytes per facet. The count is separate from the number of
// facets written so that a test can make the two disagree. Facet i is the basic triangle with i
// added to each coordinate, so facet 1 has corners (1,1,1), (2,1,1), (1,2,1) and a lost or swapped
// facet shows up.
std::string binaryStl(std::uint32_t count, std::uint32_t facets)
{
    bytes b;
    b.raw(std::string(80, ' ')).u32(count);
    for (std::uint32_t i = 0; i < facets; ++i) {
        b.f32(0).f32(0).f32(1);
        for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
            b.f32(v + static_cast<float>(i));
        // Two zero bytes close each record: 12 floats of 4 bytes plus these 2 make the 50.
        b.u8(0).u8(0);
    }
    return b.s;
}

// The spacing matters: the writer test compares this text byte for byte, and other tests edit it
// by offset, by search string or by cutting it at a fixed length. A change here has to be carried
// through to them.
const char* const kAsciiFacet = "  facet normal  0.000000e+00  0.000000e+00  1.000000e+00\n"
                                "    outer loop\n"
                                "      vertex   0.000000e+00  0.000000e+00  0.000000e+00\n"
                                "      vertex   1.000000e+00  0.000000e+00  0.000000e+00\n"
                                "      vertex   0.000000e+00  1.000000e+00  0.000000e+00\n"
                                "    endloop\n"
                                "  endfacet\n";

// Reads a string's bytes with no progress receiver. The size is passed separately, so zero bytes
// inside binary data do not end it.
bool readMemory(const std::string& s, ioStl::points& v, ioStl::points& n)
{
    return ioStl::readStlFromMemory(reinterpret_cast<const unsigned char*>(s.data()), s.size(), v, n, nullptr);
}

} // namespace

// The whole file is compared, 80 + 4 + 50 = 134 bytes, so the header padding and the two closing
// bytes of the record are covered too.
TEST(ioStl, binaryLayoutIsHeaderCountAndFiftyBytesPerFacet)
{
    const auto path = tempFile("one.stl");
    ASSERT_TRUE(ioStl::writeStlToFile(path, kPoints, kIndices, kNormals, true, nullptr));
    EXPECT_EQ(slurp(path), binaryStl(1, 1));
}

// Goes both ways: the text written must match exactly, and reading that same file must give the
// facet back.
TEST(ioStl, asciiTextMatchesTheE13Layout)
{
    const auto path = tempFile("one.txt.stl");
    ASSERT_TRUE(ioStl::writeStlToFile(path, kPoints, kIndices, kNormals, false, nullptr));
    EXPECT_EQ(slurp(path), std::string("solid\n") + kAsciiFacet + "endsolid\n");
    ioStl::points v, n;
    ASSERT_TRUE(ioStl::readStlFromFile(path, v, n, nullptr));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_EQ(n[0].z, 1.0f);
}

TEST(ioStl, probeTable)
{
    // Two facets give 84 + 2 * 50 = 184 bytes, exactly what the count calls for, so the text at
    // the start must not turn the file into ASCII.
    std::string binaryWithSolidHeader = binaryStl(2, 2);
    binaryWithSolidHeader.replace(0, 5, "solid");
    // A long solid name with a byte >= 128 at offset 100: still ASCII.
    std::string longName
        = "solid " + std::string(94, 'a') + "\xE9" + std::string(20, 'b') + "\n" + kAsciiFacet + "endsolid\n";
    // 8 + 200 = 208 bytes. Bytes 80 to 83 are spaces, which as a count would be 0x20202020 and far
    // from matching this size, so the byte set at offset 150 has to settle the kind.
    std::string asciiNoFacetWithHighByte = "solid x\n" + std::string(200, ' ');
    asciiNoFacetWithHighByte[150] = static_cast<char>(0xC3);
    struct c {
        const char* name;
        std::string data;
        ioStl::STL_KIND kind;
    } cases[] = {
        {"exact size wins over a solid header", binaryWithSolidHeader, ioStl::STL_BINARY},
        {"solid plus facet normal is ascii despite a high byte", longName, ioStl::STL_ASCII},
        {"high byte without a facet line is binary", asciiNoFacetWithHighByte, ioStl::STL_BINARY},
        {"plain ascii", std::string("solid\n") + kAsciiFacet + "endsolid\n", ioStl::STL_ASCII},
        {"short file", "solid", ioStl::STL_ASCII},
        {"count 0 binary", binaryStl(0, 0), ioStl::STL_BINARY},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ioStl::probe(reinterpret_cast<const unsigned char*>(k.data.data()), k.data.size()), k.kind) << k.name;
    // The right kind is not enough: the reader must also get past the 121-character solid line and
    // find the facet behind it.
    ioStl::points v, n;
    EXPECT_TRUE(readMemory(longName, v, n));
    EXPECT_EQ(v.size(), 3u);
}

TEST(ioStl, asciiReadingTable)
{
    const std::string facet = kAsciiFacet;
    // The same facet with a carriage return before each line feed.
    std::string crlf;
    for (char ch : facet) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    // The first match is the z of the normal, so this facet has an exponent of three digits there
    // and is one character longer.
    std::string threeDigit = facet;
    threeDigit.replace(threeDigit.find("1.000000e+00"), 12, "1.000000e+000");
    // A row with ok false expects 0 facets and exactly one console line; a row with ok true
    // expects silence.
    struct c {
        const char* name;
        std::string text;
        bool ok;
        std::size_t facets;
    } cases[] = {
        {"endfacet at the very end keeps the facet", "solid a\n" + facet.substr(0, facet.size() - 1), true, 1},
        {"endsolid", "solid a\n" + facet + facet + "endsolid a\n", true, 2},
        {"CR LF and three-digit exponents", "solid a\r\n" + crlf + threeDigit, true, 2},
        {"two solids", "solid a\n" + facet + "endsolid a\nsolid b\n" + facet + "endsolid b\n", true, 2},
        {"wrong keyword", "solid a\n" + std::string(kAsciiFacet).replace(2, 5, "fecit"), false, 0},
        {"number missing", "solid a\n  facet normal 0 0\n", false, 0},
        {"cut inside a facet", "solid a\n" + facet.substr(0, 80), false, 0},
        {"empty solid", "solid a\nendsolid a\n", true, 0},
    };
    for (const auto& k : cases) {
        consoleCapture console;
        // The marker point makes appending visible: with 2 facets the size must be 1 + 3 * 2 = 7,
        // and after a failure it must still be 1.
        ioStl::points v{{9, 9, 9}}, n;
        EXPECT_EQ(readMemory(k.text, v, n), k.ok) << k.name;
        if (k.ok) {
            EXPECT_EQ(v.size(), 1 + 3 * k.facets) << k.name;
            EXPECT_TRUE(console.lines.empty()) << k.name;
        } else {
            EXPECT_EQ(v.size(), 1u) << k.name << ": output must be left as it was";
            EXPECT_EQ(console.lines.size(), 1u) << k.name;
        }
    }
}

// A number beyond float range was read as 0, moving its vertex to the
// origin unseen; it reads as the C library reads it: an infinity, or a zero
// (with its sign) when too small. NaN and infinities written out stay.
TEST(ioStl, asciiNumbersBeyondFloatRangeReadAsTheCLibraryReadsThem)
{
    const float inf = HUGE_VALF;
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1e39", inf},
        {"-1e39", -inf},
        {"+3.5e38", inf},
        {"0.5E+039", inf},
        {"123456789012345678901234567890123456789012", inf},
        {"1e999999999999", inf},
        {"1e-50", 0.0f},
        {"-0.00000000000000000000000000000000000000000000000001", -0.0f},
        {"12e-47", 0.0f},
        {"3.4028234e38", 3.4028234e38f},
        {"1e-45", 1e-45f},
        {"-inf", -inf},
        {"nan", std::nanf("")},
    };
    for (const auto& c : cases) {
        std::string text = std::string("solid\n") + kAsciiFacet + "endsolid\n";
        // The search string holds a whole coordinate triple because a lone 1.000000e+00 would
        // match the normal first. Its first match is the second vertex, so only v[1].x is
        // replaced.
        text.replace(text.find("1.000000e+00  0.000000e+00  0.000000e+00"), 12, c.text);
        ioStl::points v, n;
        ASSERT_TRUE(readMemory(text, v, n)) << c.text;
        ASSERT_EQ(v.size(), 3u) << c.text;
        const float x = v[1].x;
        // NaN compares unequal to itself and needs its own check. The sign bits are compared
        // because 0.0 == -0.0 would otherwise let a lost sign pass.
        EXPECT_TRUE(std::isnan(c.value) ? std::isnan(x) : x == c.value && std::signbit(x) == std::signbit(c.value))
            << c.text << " read as " << x;
        EXPECT_EQ(v[1].y, 0.0f) << c.text;
    }
}

// Empty, cut-short and junk files used to load as models of 0 facets with
// nothing logged; only a binary count of 0 and an empty ASCII solid are
// empty models.
TEST(ioStl, emptyCutShortAndJunkFilesAreRefused)
{
    struct c {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"0 bytes", "", false},
        {"80-byte header without its count", std::string(80, ' '), false},
        {"one line of junk", "hello world\n", false},
        {"a solid line and nothing else", "solid part\n", false},
        {"binary count 0", binaryStl(0, 0), true},
        {"empty ASCII solid", "solid a\nendsolid a\n", true},
    };
    const auto path = tempFile("short.stl");
    for (const auto& k : cases) {
        consoleCapture console;
        ioStl::points v{{9, 9, 9}}, n;
        EXPECT_EQ(readMemory(k.bytes, v, n), k.ok) << k.name;
        EXPECT_EQ(v.size(), 1u) << k.name;
        // Counted before the file readers below run under the same capture, so it covers the
        // memory read alone.
        EXPECT_EQ(console.lines.size(), k.ok ? 0u : 1u) << k.name;

        spit(path, k.bytes);
        // The 7s are markers: a refused file must leave the count at 7, while an accepted empty
        // model sets it to 0.
        unsigned nv = 7, nf = 7;
        EXPECT_EQ(ioStl::readStlInfoFromFile(path, nv, nf), k.ok) << k.name;
        EXPECT_EQ(nf, k.ok ? 0u : 7u) << k.name;
        progressRecorder progress;
        std::vector<float> fv, fn;
        EXPECT_EQ(ioStl::readStlFromFile(path, fv, fn, &progress), k.ok) << k.name;
        // Progress must end at 100 for refused files as well, so a caller's progress display does
        // not stay open after an error.
        EXPECT_EQ(progress.values.back(), 100) << k.name;
        ioStl::points w{{9, 9, 9}};
        std::vector<std::uint32_t> indices{5};
        EXPECT_EQ(ioStl::readWeldedStlFromFile(path, w, indices, nullptr), k.ok) << k.name;
        EXPECT_EQ(w.size(), 1u) << k.name;
        EXPECT_EQ(indices.size(), 1u) << k.name;
    }
}

// The welding reader gives each distinct twelve bytes once, in the order of
// first use: 0.0 and -0.0 stay apart, a NaN meets its own pattern, a facet
// with two equal corners keeps its three indices, and a cut-short file
// leaves both lists as they were. Enough distinct points to grow its table
// several times.
TEST(ioStl, weldedReadingMatchesTheCornersBitForBit)
{
    const float nan = std::nanf("");
    // Three hand-made facets come first so that their corners have known positions: -0.0 opens the
    // second facet, and the third has two identical NaN corners.
    std::vector<std::array<float, 9>> facets = {
        {0, 0, 0, 1, 0, 0, 0, 1, 0},
        {-0.f, 0, 0, 0, 1, 0, 1, 0, 0},
        {nan, 0, 0, nan, 0, 0, 0, 0, 0},
    };
    // A height field: each corner's z follows its (x, y), so neighbours
    // share corners and the three corners of a facet lie at three heights.
    const auto z = [](int x, int y) { return float((x + 3 * y) % 5); };
    for (int i = 0; i < 5000; ++i) { // more facets than one read block
        const int xi = i % 97, yi = i / 97;
        const float x = float(xi), y = float(yi);
        facets.push_back({x, y, z(xi, yi), x + 1, y, z(xi + 1, yi), x, y + 1, z(xi, yi + 1)});
    }
    bytes b;
    b.raw(std::string(80, ' ')).u32(std::uint32_t(facets.size()));
    for (const auto& f : facets) {
        b.f32(0).f32(0).f32(1);
        for (float v : f)
            b.f32(v);
        b.u8(0).u8(0);
    }
    const auto path = tempFile("welded.stl");
    spit(path, b.s);
    // Both lists start with one element, so new indices must count from the existing size: the
    // first new point gets index 1, not 0.
    ioStl::points welded{{5, 5, 5}};
    std::vector<std::uint32_t> indices{0};
    ASSERT_TRUE(ioStl::readWeldedStlFromFile(path, welded, indices, nullptr));
    ASSERT_EQ(indices.size(), 1 + 3 * facets.size());
    // The expected weld of the corners written, by a map of their bytes.
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> first;
    std::vector<P> expected{{5, 5, 5}};
    for (std::size_t k = 0; k < 3 * facets.size(); ++k) {
        // Corner k is in facet k / 3 at float 3 * (k % 3); corner 4, for example, is floats 3 to 5
        // of facet 1.
        const float* corner = &facets[k / 3][3 * (k % 3)];
        std::array<std::uint32_t, 3> key;
        std::memcpy(key.data(), corner, sizeof key);
        const auto [at, added] = first.emplace(key, std::uint32_t(expected.size()));
        if (added)
            expected.push_back({corner[0], corner[1], corner[2]});
        ASSERT_EQ(indices[1 + k], at->second) << "corner " << k;
    }
    ASSERT_EQ(welded.size(), expected.size());
    // Bytes are compared because the NaN point would fail a comparison by value.
    EXPECT_EQ(std::memcmp(welded.data(), expected.data(), welded.size() * sizeof(P)), 0);
    // Index 0 is the marker and the first facet takes 1 to 3, so the -0.0 corner, the first of the
    // second facet, must get 4.
    EXPECT_EQ(indices[1 + 3], 4u);             // -0.0 is a point of its own
    EXPECT_EQ(indices[1 + 6], indices[1 + 7]); // the NaN corners meet

    consoleCapture console;
    // One missing byte is enough: the last record has 49 of its 50 bytes, so the count no longer
    // fits the file.
    spit(path, b.s.substr(0, b.s.size() - 1));
    ioStl::points kept{{5, 5, 5}};
    std::vector<std::uint32_t> keptIndices{0};
    EXPECT_FALSE(ioStl::readWeldedStlFromFile(path, kept, keptIndices, nullptr));
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(keptIndices.size(), 1u);
    ASSERT_EQ(console.lines.size(), 1u);
}

TEST(ioStl, binaryCountMustFitTheFile)
{
    // The data holds one facet. A count of 2 is just one too many, and 0xFFFFFFFF times 50 does
    // not fit in 32 bits, so the size check must not wrap around.
    for (std::uint32_t count : {2u, 0xFFFFFFFFu}) {
        consoleCapture console;
        std::string data = binaryStl(count, 1);
        data.push_back('x'); // not an exact size, so the probe uses the high-byte rule
        data[100] = static_cast<char>(0x80);
        ioStl::points v, n;
        EXPECT_FALSE(readMemory(data, v, n));
        EXPECT_TRUE(v.empty());
        ASSERT_EQ(console.lines.size(), 1u);
        // The message has to name the facet count, which shows that the file was refused for that
        // reason and not for a failed ASCII parse.
        EXPECT_NE(console.lines[0].find("facet count"), std::string::npos);
    }
    // The info reader must refuse an oversized count too, rather than pass on what the header
    // claims, and must leave its output at 7.
    const auto path = tempFile("big.stl");
    std::string data = binaryStl(0xFFFFFFFFu, 3);
    data[90] = static_cast<char>(0x90);
    spit(path, data);
    unsigned nv = 7, nf = 7;
    consoleCapture console;
    EXPECT_FALSE(ioStl::readStlInfoFromFile(path, nv, nf));
    EXPECT_EQ(nv, 7u);
}

// The vertex count is the number of corners, 3 per facet without welding: 2 facets give 6
// vertices, hence 18 vertex floats and 6 normal floats. The text has no endsolid line, and both
// readers must accept that.
TEST(ioStl, infoMatchesWhatTheBodyReads)
{
    const auto path = tempFile("info.stl");
    spit(path, "solid\n" + std::string(kAsciiFacet) + kAsciiFacet);
    unsigned nv = 0, nf = 0;
    ASSERT_TRUE(ioStl::readStlInfoFromFile(path, nv, nf));
    EXPECT_EQ(nf, 2u);
    EXPECT_EQ(nv, 6u);
    std::vector<float> v, n;
    ASSERT_TRUE(ioStl::readStlFromFile(path, v, n, nullptr));
    EXPECT_EQ(v.size(), 18u);
    EXPECT_EQ(n.size(), 6u);
}

TEST(ioStl, progressOfTwelveThousandFacets)
{
    const auto path = tempFile("progress.stl");
    spit(path, binaryStl(12000, 12000));
    progressRecorder progress;
    ioStl::points v, n;
    ASSERT_TRUE(ioStl::readStlFromFile(path, v, n, &progress));
    // 41 and 83 are the whole percentages that 5000 and 10000 facets make of 12000; 1 and 100 mark
    // the start and the end.
    EXPECT_EQ(progress.values, (std::vector<float>{1, 41, 83, 100}));
    // A file is read a block of facets at a time: every facet, across the
    // blocks, as the same bytes in memory give.
    ioStl::points mv, mn;
    ASSERT_TRUE(readMemory(binaryStl(12000, 12000), mv, mn));
    ASSERT_EQ(v.size(), 36000u);
    EXPECT_EQ(std::memcmp(v.data(), mv.data(), v.size() * sizeof(P)), 0);
    EXPECT_EQ(std::memcmp(n.data(), mn.data(), n.size() * sizeof(P)), 0);
}

// Bad input must be found before the output is opened, so that no file is created. The path must
// have no file at the start for the exists checks to mean anything.
TEST(ioStl, writersCheckBeforeCreatingAnything)
{
    const auto path = tempFile("short.stl");
    consoleCapture console;
    progressRecorder progress;
    // One facet without a normal. Progress still runs from 1 to 100 although nothing is written.
    EXPECT_FALSE(ioStl::writeStlToFile(path, kPoints, kIndices, {}, true, &progress));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(progress.values, (std::vector<float>{1, 100}));
    // Index 7 is past the three points given.
    EXPECT_FALSE(ioStl::writeStlToFile(path, kPoints, {0, 1, 7}, kNormals, true, nullptr));
    // Nine floats are one facet, which needs three normal floats, not two.
    EXPECT_FALSE(ioStl::writeStlToFile(path, std::vector<float>(9, 0.f), std::vector<float>(2, 0.f), false, nullptr));
    EXPECT_FALSE(fs::exists(path));
    // The data is valid here; only the missing parent directory makes the call fail.
    EXPECT_FALSE(ioStl::writeStlToFile(
        (fs::temp_directory_path() / "no/such/dir/x.stl").string(), kPoints, kIndices, kNormals, true, nullptr));
}

TEST(ioStl, flatFormRoundTripAndWritingInPieces)
{
    const auto path = tempFile("flat.stl");
    std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0}, n = {0, 0, 1};
    ASSERT_TRUE(ioStl::writeStlToFile(path, v, n, true, nullptr));
    EXPECT_EQ(slurp(path), binaryStl(1, 1));

    const auto pieces = tempFile("pieces.stl");
    // The facet count goes in with the header, before any data, so the pieces added afterwards
    // must come to exactly 2 facets.
    auto* stream = ioStl::writeStlHeaderToFile(pieces, 2);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(ioStl::addDataToFile(stream, kPoints, kIndices, kNormals, nullptr));
    const ioStl::points shifted = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}};
    // Indices start again at 0 for each piece and refer to the points passed in the same call.
    ASSERT_TRUE(ioStl::addDataToFile(stream, shifted, kIndices, kNormals, nullptr));
    // The file is compared only after closing, since buffered output may not have reached the disk
    // before that.
    ASSERT_TRUE(ioStl::closeFile(stream));
    EXPECT_EQ(slurp(pieces), binaryStl(2, 2));
}

TEST(ioStl, sampleScansHoldTheirTrianglesAndWeldedVertices)
{
    struct row {
        const char* name;
        std::size_t triangles, vertices;
    };
    for (const row r : {row{"upper.stl", 85232, 42644}, row{"lower.stl", 83262, 41659}}) {
        ioStl::points v, n;
        ASSERT_TRUE(ioStl::readStlFromFile(sampleScan(r.name).string(), v, n, nullptr)) << r.name;
        EXPECT_EQ(n.size(), r.triangles) << r.name;
        ASSERT_EQ(v.size(), 3 * n.size()) << r.name;
        // Corners at identical positions are one vertex.
        std::vector<std::array<float, 3>> corners;
        corners.reserve(v.size());
        for (const auto& p : v)
            corners.push_back({p.x, p.y, p.z});
        // Sorting puts equal corners side by side, as std::unique only removes neighbours. This
        // compares by value, so 0.0 and -0.0 count as one position here, unlike in the welding
        // reader.
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        EXPECT_EQ(corners.size(), r.vertices) << r.name;
        // Unit facet normals, as the file stores them.
        for (std::size_t i = 0; i < n.size(); i += 997)
            EXPECT_NEAR(std::sqrt(n[i].x * n[i].x + n[i].y * n[i].y + n[i].z * n[i].z), 1.0f, 1e-3f)
                << r.name << " " << i;
    }
}

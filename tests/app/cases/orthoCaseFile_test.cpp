#include "app/cases/orthoCaseFile.h"
#include "app/cases/orthoipadCaseFile.h"
#include "app/frame/toolModels.h"
#include "engine/core/ioFile.h"

#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"
#include "tests/engine/editing/nodeRenderer.h"
#include "tests/app/cases/caseFixtures.h"
#include "tests/engine/system/consoleCapture.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/processIo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace casetest;
using VYR::MESH::EDITING::editMeshNode;

namespace {

class orthoCaseTest : public ::testing::Test {
protected:
    fs::path archive(const std::vector<zipFixture::entry>& entries)
    {
        const fs::path path = host.root / "case.ortho";
        writeBytes(path, zipFixture::build(entries));
        return path;
    }
    fs::path tmp() const { return host.root / "tmp"; }
    caseTestHost host;
};

// The case open before a file that cannot be opened: one set whose meshes
// lie at x = 1 and 2, case number 7, code "C-00042".
void openEarlierCase(caseTestHost& h)
{
    const fs::path path = h.root / "earlier.ortho";
    writeBytes(path,
        zipFixture::build({zipEntry("case.xml", caseXmlText(7, {{"u.m", "l.m"}})), zipEntry("info.xml", INFO_XML),
            zipEntry("u.m", tetraFile(h.root, 1, false)), zipEntry("l.m", tetraFile(h.root, 2, false))}));
    openOrthoCaseFile(h.sheet, path.string(), STATE_WORK);
    ASSERT_EQ(h.messages(), std::vector<std::string>{TEXT_OPENED});
    h.enableCalls.clear();
}

// A failed open left it as it was, and the program was never asked to make
// room for another case.
void expectEarlierCase(caseTestHost& h)
{
    EXPECT_EQ(h.manager.currentState.cV(), STATE_WORK);
    ASSERT_EQ(h.sheet.modelSets.size(), 1u);
    const modelSet& set = h.sheet.getModelSet(0);
    ASSERT_EQ(set.flags, modelSet::LOADED | modelSet::LOCAL_ORIGIN);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(set.mesh(i).fn(), 4u);
        EXPECT_FLOAT_EQ(set.mesh(i).vPos(1u).x, float(i + 1));
    }
    EXPECT_EQ(set.host, &h.sheet.host);
    EXPECT_EQ(h.sheet.caseNumber, 7u);
    EXPECT_EQ(h.sheet.getCaseId(), "C-00042");
    EXPECT_EQ(h.sheet.caseInfo[workSheet::CASE_FILE], "case.xml");
    EXPECT_EQ(h.resetsSaw, std::vector<std::string>{""});
}

// text with n more attributes, " w0=\"\" w1=\"\" ...", on its first element
// called name.
std::string withAttributes(std::string text, const std::string& name, int n)
{
    std::string more;
    for (int k = 0; k < n; ++k)
        more += " w" + std::to_string(k) + "=\"\"";
    const size_t at = text.find("<" + name + " ");
    EXPECT_NE(at, std::string::npos) << name;
    return text.insert(at + 1 + name.size(), more);
}

TEST_F(orthoCaseTest, currentLayoutWithTwoModelSets)
{
    const fs::path path = archive({zipEntry("case.xml", caseXmlText(7, {{"u0.m", "l0.m"}, {"u1.m", "l1.m"}})),
        zipEntry("info.xml", INFO_XML), zipEntry("u0.m", tetraFile(host.root, 1, false)),
        zipEntry("l0.m", tetraFile(host.root, 2, false)), zipEntry("u1.m", tetraFile(host.root, 3, false)),
        zipEntry("l1.m", tetraFile(host.root, 4, false)), zipEntry("unrelated.txt", "not extracted")});
    const auto before = snapshot(host.root / "program");
    testing_support::nodeRenderer window;
    host.sheet.host.renderer = &window;
    openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);

    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_OPENED});
    // The box is the worksheet's window's.
    EXPECT_EQ(host.owners(), std::vector<plat::win::HWND>{77});
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_EQ(host.enableCalls, (std::vector<bool>{false, true}));
    ASSERT_EQ(host.sheet.modelSets.size(), 2u);
    for (unsigned s = 0; s < 2; ++s) {
        const modelSet& set = host.sheet.getModelSet(s);
        EXPECT_TRUE(set.hasFlag(modelSet::LOADED));
        EXPECT_TRUE(set.hasFlag(modelSet::LOCAL_ORIGIN));
        EXPECT_EQ(set.date.wYear, 2021);
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_EQ(set.mesh(i).fn(), 4u);
            EXPECT_FLOAT_EQ(set.mesh(i).vPos(1u).x, float(2 * s + i + 1));
        }
    }
    EXPECT_EQ(host.sheet.caseNumber, 7u);
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "case.xml");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "C-00042");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::PATIENT_CITY], "Town");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::DATE_BORN], "1970-03-05");
    EXPECT_EQ(snapshot(host.root / "program"), before);
    EXPECT_TRUE(fs::is_empty(tmp()));
    // The program made room once, before the case took the open one's place.
    EXPECT_EQ(host.resetsSaw, std::vector<std::string>{""});

    // The models are the window's before they are first drawn: a tool's copy
    // of one made now draws its corners through the window's renderer.
    toolModelList copies;
    addMeasuresModel(&host.app, copies, &host.sheet.getModelSet(1).mesh(1));
    VYR::RENDERING::renderingContext context{&window, nullptr};
    copies.models.at(0)->render(&context);
    std::set<std::vector<float>> corners;
    for (const auto& [key, bytes] : window.components)
        if (key.second == VYR::RENDERING::vertexDeclaration::VC_POS3F) {
            const std::vector<float> xyz = window.floats(key.first, key.second);
            for (size_t k = 0; k + 2 < xyz.size(); k += 3)
                corners.insert({xyz[k], xyz[k + 1], xyz[k + 2]});
        }
    EXPECT_EQ(corners, (std::set<std::vector<float>>{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}}));
    host.sheet.setRenderer(nullptr);
}

TEST_F(orthoCaseTest, aMeshFileNamedTwiceIsReadForBoth)
{
    const fs::path path = archive({zipEntry("case.xml", caseXmlText(2, {{"same.m", "same.m"}, {"same.m", "same.m"}})),
        zipEntry("same.m", tetraFile(host.root, 3, false))});
    openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);
    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_OPENED});
    ASSERT_EQ(host.sheet.modelSets.size(), 2u);
    EXPECT_EQ(host.sheet.getModelSet(1).mesh(1).fn(), 4u);
    EXPECT_TRUE(fs::is_empty(tmp()));
}

// An em2 tetrahedron followed by one more tagged section: a layer (tag,
// name length, name, count, values) or a colour or flag list (tag, count,
// values) of n elements of `each` bytes.
std::string tetraWith(const fs::path& scratch, std::uint32_t tag, std::uint32_t n, std::uint32_t each)
{
    std::string bytes = tetraFile(scratch, 1, false);
    auto u32 = [&bytes](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    u32(tag);
    if (tag >= 11) {
        u32(1);
        bytes += 'x';
    }
    u32(n);
    bytes.append(std::size_t(n) * each, '\x01');
    return bytes;
}

// What one open costs stays within the worksheet's bound in bytes: every
// mesh once open and drawn, every layer, colour and flag list a file adds,
// the copies of a file that several meshes name, and a file's own bytes
// while it is read. A case just within the bound opens; one a byte over, or
// one whose lists do not fit, is refused with text 3 and the open case kept.
TEST_F(orthoCaseTest, whatOneOpenCostsStaysWithinTheCaseBound)
{
    using names = std::vector<std::pair<std::string, std::string>>;
    const std::string tetra = tetraFile(host.root, 1, false);
    editMeshNode plain;
    {
        writeBytes(host.root / "t.em2", tetra);
        ASSERT_TRUE(plain.readEm2FromFile((host.root / "t.em2").string(), nullptr));
    }
    // A tetrahedron open, and its file.
    const std::uint64_t T = plain.openBytes(), I = tetra.size();
    ASSERT_GT(T, 1000u);
    struct row {
        std::string what;
        names sets;
        std::string extra; // the file "x.m"
        std::uint64_t limit;
        bool opens;
    };
    const names oneFileEverywhere(orthoWorkSheet::MAX_MODEL_SETS, {"same.m", "same.m"});
    std::vector<row> rows = {
        // The file is read once (its bytes and one mesh at most), then copied.
        {"64 sets naming one file for both meshes, room for the 128 meshes", oneFileEverywhere, "", 128 * T, true},
        {"64 sets naming one file for both meshes, a byte short", oneFileEverywhere, "", 128 * T - 1, false},
        {"two files, room for both and the second's bytes", {{"u.m", "l.m"}}, "", 2 * T + I, true},
        {"two files, a byte short", {{"u.m", "l.m"}}, "", 2 * T + I - 1, false},
        {"one file, its mesh and bytes a byte short", {{"u.m", "l.m"}}, "", T + I - 1, false},
    };
    // Every list a file adds counts, 64 KiB of it here: the case opens with
    // room for the file and its lists, and is refused with room for the file
    // and half of them.
    const std::uint32_t X = 65536;
    const struct {
        const char* what;
        std::uint32_t tag, n, each;
    } lists[] = {
        {"a byte layer", 12, X, 1},
        {"a uint layer", 13, X / 4, 4},
        {"a float layer", 11, X / 4, 4},
        {"face colours", 6, X / 4, 4},
        {"face flags", 7, X, 1},
        {"vertex flags", 3, X, 1},
    };
    for (const auto& l : lists) {
        const std::string file = tetraWith(host.root, l.tag, l.n, l.each);
        const std::uint64_t Ix = file.size();
        const std::string what = l.what;
        rows.push_back({what + ": room for it", {{"u.m", "x.m"}}, file, 2 * T + 2 * Ix + 1024, true});
        rows.push_back({what + ": room for half of it", {{"u.m", "x.m"}}, file, 2 * T + Ix + X / 2, false});
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = r.limit;
        const fs::path path = fresh.root / "case.ortho";
        zipFixture::entry text = zipEntry("case.xml", caseXmlText(5, r.sets));
        writeBytes(path,
            zipFixture::build({text, zipEntry("same.m", tetra), zipEntry("u.m", tetra), zipEntry("l.m", tetra),
                zipEntry("x.m", r.extra.empty() ? tetra : r.extra)}));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.opens ? TEXT_OPENED : TEXT_NOT_OPENED}));
        EXPECT_EQ(fresh.enableCalls, (std::vector<bool>{false, true}));
        if (r.opens) {
            EXPECT_EQ(fresh.manager.currentState.cV(), STATE_WORK);
            ASSERT_EQ(fresh.sheet.modelSets.size(), r.sets.size());
            for (const auto& set : fresh.sheet.modelSets)
                for (unsigned i = 0; i < 2; ++i)
                    EXPECT_EQ(set->mesh(i).fn(), 4u);
            EXPECT_EQ(fresh.sheet.caseNumber, 5u);
        } else {
            expectEarlierCase(fresh);
        }
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// What an archive declares already shows a case cannot fit: an entry's size
// in the directory, a section's count in its first bytes, or the first bytes
// of its entries together, each of which fits alone. Such a case is
// refused from those alone, before anything is inflated past them or
// written: these entries' bytes after the counts are missing, which a
// reader that inflated or wrote them would have found and reported instead.
TEST_F(orthoCaseTest, aCaseOverTheBoundIsRefusedFromWhatTheArchiveDeclares)
{
    const std::string tetra = tetraFile(host.root, 1, false);
    const std::uint64_t limit = std::uint64_t(96) << 20;
    auto layerHead = [&](std::uint32_t values) {
        std::string bytes = tetra;
        for (std::uint32_t v : {12u, 1u})
            bytes.append(reinterpret_cast<const char*>(&v), 4);
        bytes += 'x';
        bytes.append(reinterpret_cast<const char*>(&values), 4);
        return bytes;
    };
    // An entry holding only its tetrahedron and the head of a layer of n
    // values, declaring the size it would have with them.
    auto cut = [&](const std::string& name, std::uint32_t n) {
        zipFixture::entry e = zipEntry(name, layerHead(n));
        e.declaredSize = std::int64_t(e.data.size()) + n;
        return e;
    };
    zipFixture::entry tooLarge = zipEntry("x.m", tetra);
    tooLarge.declaredSize = std::int64_t(limit) + 1;
    const struct {
        const char* what;
        zipFixture::entry upper, lower;
    } rows[] = {
        {"the directory declares an entry larger than the bound", zipEntry("u.m", tetra), tooLarge},
        {"a layer's count takes the entry's mesh past the bound", zipEntry("u.m", tetra), cut("x.m", 64u << 20)},
        {"two entries whose layers fit alone but not together", cut("u.m", 40u << 20), cut("x.m", 40u << 20)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = limit;
        std::vector<std::string> lines;
        const VYR::SYSTEM::consoleSink previous
            = VYR::SYSTEM::setConsoleSink([&lines](std::string_view line) { lines.emplace_back(line); });
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build({zipEntry("case.xml", caseXmlText(5, {{"u.m", "x.m"}})), r.upper, r.lower}));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        VYR::SYSTEM::setConsoleSink(previous);

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, TEXT_NOT_OPENED}));
        expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
            [](const std::string& l) { return l.find("would cost more than") != std::string::npos; }));
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("truncated"), std::string::npos) << line;
    }
}

// Opens the archive in a worksheet holding the earlier case, with the
// console lines the open wrote and how many bytes it wrote.
struct hostileOpen {
    std::vector<std::string> lines;
    std::uint64_t written = 0;

    hostileOpen(caseTestHost& fresh, const std::string& archive)
    {
        const VYR::SYSTEM::consoleSink previous
            = VYR::SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); });
        const std::uint64_t before = processIo::bytesWritten();
        openOrthoCaseFile(fresh.sheet, archive, STATE_WORK);
        written = processIo::bytesWritten() - before;
        VYR::SYSTEM::setConsoleSink(previous);
    }
    bool said(const std::string& text) const
    {
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

std::string bytes32(std::initializer_list<std::uint32_t> values)
{
    std::string out;
    for (const std::uint32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

// Tag 99, which no reader defines, given again and again.
std::string undefinedTags(std::size_t bytes)
{
    std::string out;
    out.reserve(bytes);
    for (std::size_t k = 0; k < bytes / 4; ++k)
        out.append("\x63\0\0\0", 4);
    return out;
}

// Bytes that cost nothing once read took time and disk without bound: an
// archive of a few megabytes whose mesh entries carried their bulk as
// undefined tags was admitted after minutes, having written gigabytes to
// the temporary folder, and the same tags in front of a section over the
// bound were all inflated before its count refused them. So were sections
// that a later, shorter one replaces, while an entry was charged its
// longest lists: what its sections add up to counts against what its mesh
// costs once read. Such entries are
// refused from the first bytes that pass what they cost, before any is
// written: where an entry's bytes after its first megabytes are missing, a
// reader that inflated further would have found and reported that instead.
TEST_F(orthoCaseTest, meshEntriesOfBytesThatCostNothingAreRefusedBeforeAnythingIsWritten)
{
    const std::string tetra = tetraFile(host.root, 1, false);
    const std::string padding = undefinedTags(std::size_t(8) << 20);
    const std::uint64_t limit = std::uint64_t(96) << 20;
    // The tags, then a million vertices (161 MB open, 12 MB in the file):
    // over the bound. The entry holds its first 4 MiB only.
    zipFixture::entry over = zipEntry("l1.m", (tetra + padding).substr(0, std::size_t(4) << 20));
    over.declaredSize = std::int64_t(tetra.size() + padding.size() + 8 + 12000000);
    std::string again = tetra;
    const std::string positions = tetra.substr(14, 8 + 48);
    for (int k = 0; k < 100000; ++k)
        again += positions;
    // 100 000 vertices (16.1 MB as the largest list, 1.2 MB in the file),
    // their normals given 12 more times, then a tetrahedron: 15.6 MB for a
    // mesh of 4 vertices.
    std::string replaced = tetra.substr(0, 14);
    const std::string zeros(std::size_t(12) * 100000, '\0');
    for (std::uint32_t tag : {0u, 2u, 2u, 2u, 2u, 2u, 2u, 2u, 2u, 2u, 2u, 2u, 2u})
        replaced += bytes32({tag, 100000}) + zeros;
    replaced += tetra.substr(14);
    const std::vector<std::pair<std::string, std::string>> sets = {{"u0.m", "l0.m"}, {"u1.m", "l1.m"}};
    auto entries = [&](const std::string& mesh, const zipFixture::entry& last) {
        return std::vector<zipFixture::entry>{zipEntry("case.xml", caseXmlText(5, sets)), zipEntry("u0.m", mesh),
            zipEntry("l0.m", mesh), zipEntry("u1.m", mesh), last};
    };
    const struct {
        const char* what;
        std::vector<zipFixture::entry> entries;
    } rows[] = {
        {"every mesh entry a tetrahedron and 8 MiB of undefined tags",
            entries(tetra + padding, zipEntry("l1.m", tetra + padding))},
        {"8 MiB of undefined tags in front of a section over the bound, the entry cut after 4 MiB",
            entries(tetra, over)},
        {"a tetrahedron whose vertices are given 100 000 times", entries(again, zipEntry("l1.m", again))},
        {"100 000 vertices whose normals are given 12 more times, then a tetrahedron",
            entries(replaced, zipEntry("l1.m", replaced))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = limit;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        ASSERT_LT(fs::file_size(path), 1u << 20);
        const hostileOpen open(fresh, path.string());

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, TEXT_NOT_OPENED}));
        expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        // "case.xml" and the console lines.
        EXPECT_LT(open.written, 64u << 10);
        EXPECT_TRUE(open.said("beyond what the mesh costs")) << ::testing::PrintToString(open.lines);
        EXPECT_FALSE(open.said("truncated"));
    }
}

// Every look-up of an entry walked the archive's directory from its start,
// six for each mesh: a case of 128 small meshes behind 65 407 other entries
// gave no answer in ten minutes. The directory is read once: what an open
// reads for 4000 more entries in front of the case is a few walks of them,
// not one for each look-up (16 meshes: about a hundred).
TEST_F(orthoCaseTest, aCaseBehindManyOtherEntriesReadsTheDirectoryOnce)
{
    std::vector<std::pair<std::string, std::string>> sets;
    for (int s = 0; s < 8; ++s)
        sets.push_back({std::string("u").append(std::to_string(s)).append(".m"),
            std::string("l").append(std::to_string(s)).append(".m")});
    const std::string tetra = tetraFile(host.root, 1, false);
    struct reading {
        std::uint64_t open, walk;
    };
    auto readFor = [&](int others) {
        std::vector<zipFixture::entry> entries;
        for (int k = 0; k < others; ++k)
            entries.push_back(zipEntry("other" + std::to_string(k), "x"));
        entries.push_back(zipEntry("case.xml", caseXmlText(5, sets)));
        for (const auto& [upper, lower] : sets) {
            entries.push_back(zipEntry(upper, tetra));
            entries.push_back(zipEntry(lower, tetra));
        }
        caseTestHost fresh;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(entries));
        reading r{};
        std::uint64_t before = processIo::bytesRead();
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        r.open = processIo::bytesRead() - before;
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{TEXT_OPENED});
        EXPECT_EQ(fresh.sheet.modelSets.size(), 8u);
        EXPECT_EQ(fresh.sheet.getModelSet(7).mesh(1).fn(), 4u);
        // One walk of the whole directory: a name it does not hold.
        before = processIo::bytesRead();
        EXPECT_FALSE(VYR::IO::ioFile::findFromZipFile(path.string(), {"missing"}));
        r.walk = processIo::bytesRead() - before;
        return r;
    };
    const reading few = readFor(500), many = readFor(4500);
    ASSERT_GT(many.walk, few.walk + 4000 * 46) << "every record read";
    EXPECT_LT(many.open - few.open, 6 * (many.walk - few.walk));
}

// Names find entries without regard to the case of ASCII letters, but the
// extraction and the case's bound compared them exactly: a case naming one
// entry in twelve spellings wrote it twelve times and ran out of memory
// reading it. An entry is read, charged and written once however it is
// spelled; further meshes that name it are charged as copies.
TEST_F(orthoCaseTest, anEntryNamedInManySpellingsIsReadAndWrittenOnce)
{
    // The k-th spelling of "mesh.m": bit j of k upper-cases letter j.
    auto spelling = [](unsigned k) {
        std::string name = "mesh.m";
        for (unsigned j = 0; j < 4; ++j)
            if (k >> j & 1)
                name[j] = static_cast<char>(name[j] - 'a' + 'A');
        return name;
    };
    auto sets = [&](unsigned n) {
        std::vector<std::pair<std::string, std::string>> out;
        for (unsigned k = 0; k < n; k += 2)
            out.push_back({spelling(k), spelling(k + 1)});
        return out;
    };
    const std::string tetra = tetraFile(host.root, 1, false);
    editMeshNode plain;
    writeBytes(host.root / "t.em2", tetra);
    ASSERT_TRUE(plain.readEm2FromFile((host.root / "t.em2").string(), nullptr));
    // The file read once, its bytes held meanwhile, then copied for the
    // other three: room for four meshes and nothing more.
    const std::uint64_t T = plain.openBytes();
    for (const std::uint64_t limit : {4 * T, 4 * T - 1}) {
        SCOPED_TRACE(limit);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = limit;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build({zipEntry("case.xml", caseXmlText(5, sets(4))), zipEntry("mesh.m", tetra)}));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        const bool opens = limit == 4 * T;
        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, opens ? TEXT_OPENED : TEXT_NOT_OPENED}));
        if (opens) {
            for (const auto& set : fresh.sheet.modelSets)
                for (unsigned i = 0; i < 2; ++i)
                    EXPECT_EQ(set->mesh(i).fn(), 4u);
        } else {
            expectEarlierCase(fresh);
        }
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }

    // A mesh of a mebibyte named in twelve spellings: one mebibyte written.
    caseTestHost fresh;
    const std::string large = tetraWith(fresh.root, 12, 1u << 20, 1);
    const fs::path path = fresh.root / "case.ortho";
    writeBytes(path, zipFixture::build({zipEntry("case.xml", caseXmlText(5, sets(12))), zipEntry("MESH.M", large)}));
    const hostileOpen open(fresh, path.string());
    EXPECT_EQ(fresh.messages(), std::vector<std::string>{TEXT_OPENED});
    ASSERT_EQ(fresh.sheet.modelSets.size(), 6u);
    for (const auto& set : fresh.sheet.modelSets)
        for (unsigned i = 0; i < 2; ++i)
            EXPECT_EQ(set->mesh(i).fn(), 4u);
    EXPECT_GT(open.written, large.size());
    EXPECT_LT(open.written, large.size() + (64u << 10));
    EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
}

// The directory's records were walked a seek for each header of their
// extra fields, and twice for each open (the look for the older layout's
// entries, then the reading): an archive of 820 records whose extra
// fields held 16 383 empty headers each took a minute and a half to open.
// The directory is read once per open, in a few large reads: the open
// reads little more than the archive's own bytes.
TEST_F(orthoCaseTest, recordsWithLargeExtraFieldsAreReadOnce)
{
    std::string emptyHeaders;
    for (int k = 0; k < 16383; ++k)
        emptyHeaders += std::string("\x99\x99\0\0", 4);
    std::vector<zipFixture::entry> entries = {zipEntry("case.xml", caseXmlText(5, {{"u.m", "l.m"}})),
        zipEntry("u.m", tetraFile(host.root, 1, false)), zipEntry("l.m", tetraFile(host.root, 2, false))};
    for (int k = 0; k < 48; ++k)
        entries.push_back(zipEntry("other" + std::to_string(k), "x"));
    for (auto& e : entries)
        e.extra = emptyHeaders;
    const fs::path path = archive(entries);
    const std::uint64_t size = fs::file_size(path);
    ASSERT_GT(size, 50u * 65532);

    const std::uint64_t bytesBefore = processIo::bytesRead(), callsBefore = processIo::readCalls();
    openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);
    const std::uint64_t bytes = processIo::bytesRead() - bytesBefore, calls = processIo::readCalls() - callsBefore;
    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_OPENED});
    EXPECT_EQ(host.sheet.getModelSet(0).mesh(1).fn(), 4u);
    EXPECT_LT(bytes, size + size / 4);
    EXPECT_LT(calls, 200u);
}

// Honest archives that were refused: a ZIP64 archive (sizes and offsets
// 0xFFFFFFFF in the records, the real ones in their ZIP64 extra fields)
// and a mesh entry whose name has 248 to 255 bytes (its temporary file's
// name passed 255 bytes). A name longer than a file name may be is
// refused with a line that says so.
TEST_F(orthoCaseTest, honestArchivesOpenAndANameThatCannotBeAFileNameIsSaidSo)
{
    const std::string upper = tetraFile(host.root, 1, false), lower = tetraFile(host.root, 2, false);
    auto zip64 = [](zipFixture::entry e) {
        e.zip64 = true;
        return e;
    };
    auto named = [&](std::size_t bytes) {
        const std::string name = std::string(bytes - 2, 'n') + ".m";
        return std::vector<zipFixture::entry>{zipEntry("case.xml", caseXmlText(5, {{"u.m", name}})),
            zipEntry("u.m", upper), zipEntry(name, lower), zipEntry("info.xml", INFO_XML)};
    };
    const struct {
        const char* what;
        std::vector<zipFixture::entry> entries;
        const char* line; // part of a console line, for a case refused
    } rows[] = {
        {"ZIP64 records throughout",
            {zip64(zipEntry("case.xml", caseXmlText(5, {{"u.m", "l.m"}}))), zip64(zipEntry("u.m", upper)),
                zip64(zipEntry("l.m", lower)), zip64(zipEntry("info.xml", INFO_XML))},
            nullptr},
        {"a mesh entry name of 248 bytes", named(248), nullptr},
        {"a mesh entry name of 255 bytes", named(255), nullptr},
        {"a mesh file name of 256 bytes", named(256), "256 bytes, more than a file name may have (255)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        const hostileOpen open(fresh, path.string());
        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.line ? TEXT_NOT_OPENED : TEXT_OPENED}));
        if (r.line) {
            expectEarlierCase(fresh);
            EXPECT_TRUE(open.said(r.line)) << ::testing::PrintToString(open.lines);
        } else {
            EXPECT_EQ(fresh.sheet.caseNumber, 5u);
            EXPECT_EQ(fresh.sheet.caseInfo[workSheet::PATIENT_CITY], "Town");
            for (unsigned i = 0; i < 2; ++i) {
                ASSERT_EQ(fresh.sheet.getModelSet(0).mesh(i).fn(), 4u);
                EXPECT_FLOAT_EQ(fresh.sheet.getModelSet(0).mesh(i).vPos(1u).x, float(i + 1));
            }
        }
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// A small archive could still hold the program for a minute: mesh entries
// that bring their cost a mebibyte at a time, a case's bound in all, were
// each inflated whole before the bound refused them; and directory records
// that point at the same bytes made 240 kB inflate to 3 GB. What the
// directory declares is charged first at the least the entries can cost
// (none holds more bytes than its mesh costs, but for 64 KiB), and no
// bytes are inflated for two entries: both are refused before anything is
// inflated beyond the first pieces, or written. Where an entry is cut after
// its first mebibytes, a reader that inflated further would have found and
// reported that instead.
TEST_F(orthoCaseTest, smallArchivesThatDeclareMuchAreRefusedBeforeInflatingIt)
{
    const std::string tetra = tetraFile(host.root, 1, false);
    const std::uint64_t limit = std::uint64_t(96) << 20;
    // A tetrahedron and n byte layers of a mebibyte each.
    auto layers = [&](int n) {
        std::string bytes = tetra;
        for (int k = 0; k < n; ++k)
            bytes += bytes32({12, 1}) + "x" + bytes32({1u << 20}) + std::string(std::size_t(1) << 20, '\0');
        return bytes;
    };
    // 30 layers declared, the first two present: 4 x 30 MiB, and one held
    // while read, pass 96 MiB.
    auto declared = [&](const std::string& name) {
        zipFixture::entry e = zipEntry(name, layers(2));
        e.declaredSize = std::int64_t(tetra.size() + 30 * (13 + (std::size_t(1) << 20)));
        return e;
    };
    // The first mesh's bytes for all four: 8 MiB each, 40 MiB in all.
    auto shared = [&](const std::string& name) {
        zipFixture::entry e = zipEntry(name, "");
        e.sharesWith = 1;
        return e;
    };
    const struct {
        const char* what;
        std::vector<zipFixture::entry> meshes;
        const char* reason;
    } rows[] = {
        {"layers a mebibyte at a time, declaring more than the bound in all",
            {declared("u0.m"), declared("l0.m"), declared("u1.m"), declared("l1.m")}, "would cost more than"},
        {"four mesh entries reading the same bytes",
            {zipEntry("u0.m", layers(8)), shared("l0.m"), shared("u1.m"), shared("l1.m")}, "shares its bytes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = limit;
        std::vector<zipFixture::entry> entries
            = {zipEntry("case.xml", caseXmlText(5, {{"u0.m", "l0.m"}, {"u1.m", "l1.m"}}))};
        entries.insert(entries.end(), r.meshes.begin(), r.meshes.end());
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(entries));
        ASSERT_LT(fs::file_size(path), 1u << 20);
        const hostileOpen open(fresh, path.string());

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, TEXT_NOT_OPENED}));
        expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        EXPECT_LT(open.written, 64u << 10);
        EXPECT_TRUE(open.said(r.reason)) << ::testing::PrintToString(open.lines);
        EXPECT_FALSE(open.said("truncated"));
    }
}

// The older layout's models were written to the temporary folder before
// they were measured: an archive whose models' headers counted more than
// the bound wrote half a gigabyte before it was refused. They are measured
// in the archive from their headers first, and no model is written that
// holds more bytes than its mesh costs once open or that is not a PLY file
// at all (its mesh stays empty, as for a file that cannot be read).
TEST_F(orthoCaseTest, theOlderLayoutsModelsAreMeasuredBeforeAnythingIsWritten)
{
    const std::string tetra = tetraFile(host.root, 1, true);
    // A million binary vertices (160 MB open) over 12 MB of zeros.
    std::string large = "ply\nformat binary_little_endian 1.0\nelement vertex 1000000\nproperty float x\n"
                        "property float y\nproperty float z\nelement face 0\nproperty list uchar int "
                        "vertex_indices\nend_header\n";
    large.append(std::size_t(12) * 1000000, '\0');
    const struct {
        const char* what;
        std::string upper, lower;
        bool opens;
    } rows[] = {
        {"the upper model's header counts more than the bound", large, tetra, false},
        {"the lower model holds 4 MiB after its records", tetra, tetra + std::string(std::size_t(4) << 20, ' '), false},
        {"the upper model is 4 MiB that are not a PLY file", std::string(std::size_t(4) << 20, 'x'), tetra, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = std::uint64_t(64) << 20;
        const fs::path path = fresh.root / "old.ortho";
        writeBytes(
            path, zipFixture::build({zipEntry("u.m", r.upper), zipEntry("l.m", r.lower), zipEntry("c.xml", INFO_XML)}));
        ASSERT_LT(fs::file_size(path), 1u << 20);
        const hostileOpen open(fresh, path.string());

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.opens ? TEXT_OPENED : TEXT_NOT_OPENED}));
        if (r.opens) {
            EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), 0u);
            EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(1).fn(), 4u);
        } else {
            expectEarlierCase(fresh);
        }
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        // The lower tetrahedron, "c.xml" and the console lines.
        EXPECT_LT(open.written, 64u << 10);
    }
}

// The older layout's PLY models count against the same bound, before they
// are read: a case whose models do not fit is refused and the open case
// kept, where a model that merely cannot be read stays empty.
TEST_F(orthoCaseTest, theOlderLayoutsModelsCountAgainstTheCaseBound)
{
    const std::string ply = tetraFile(host.root, 1, true);
    std::uint64_t cost = 0;
    writeBytes(host.root / "t.ply", ply);
    ASSERT_TRUE(VYR::MESH::editMesh::plyOpenBytes((host.root / "t.ply").string(), cost));
    editMeshNode read;
    ASSERT_TRUE(read.readPlyFromFile((host.root / "t.ply").string(), nullptr));
    const std::uint64_t T = read.openBytes();
    const struct {
        const char* what;
        std::uint64_t limit;
        bool opens;
    } rows[] = {
        {"room for both models", T + cost, true},
        {"a byte short for the second", T + cost - 1, false},
        {"room for half of the first", cost / 2, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = r.limit;
        const fs::path path = fresh.root / "old.ortho";
        writeBytes(path,
            zipFixture::build(
                {zipEntry("u.m", ply), zipEntry("l.m", tetraFile(fresh.root, 2, true)), zipEntry("c.xml", INFO_XML)}));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.opens ? TEXT_OPENED : TEXT_NOT_OPENED}));
        if (r.opens) {
            EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), 4u);
            EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(1).fn(), 4u);
        } else {
            expectEarlierCase(fresh);
        }
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// A file that several meshes name is read once: the later meshes are copies
// of the first, each counted against the budget, and the file is not
// looked at again.
TEST(caseMeshBudget, aFileNamedAgainIsCopiedNotReadAgain)
{
    caseTestHost host;
    const fs::path file = host.root / "shared.m";
    writeBytes(file, tetraFile(host.root, 2, false));
    editMeshNode first, second, third;
    ASSERT_TRUE(first.readEm2FromFile(file.string(), nullptr));
    const std::uint64_t T = first.openBytes();
    caseMeshBudget budget(2 * T + T / 2);
    ASSERT_TRUE(budget.readEm2(first, file.string()));
    EXPECT_EQ(budget.remaining(), T + T / 2);
    writeBytes(file, "not a mesh any more");
    ASSERT_TRUE(budget.readEm2(second, file.string()));
    EXPECT_EQ(second.fn(), 4u);
    EXPECT_EQ(second.vn(), 4u);
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(second.vPos(v), first.vPos(v));
    EXPECT_EQ(budget.remaining(), T / 2);
    EXPECT_FALSE(budget.exceeded());
    // No room for a third copy.
    EXPECT_FALSE(budget.readEm2(third, file.string()));
    EXPECT_EQ(third.fn(), 0u);
    EXPECT_EQ(budget.remaining(), T / 2);
    EXPECT_TRUE(budget.exceeded());
}

// Before anything is built, the files of a case are measured in the order
// they will be read: a file's bytes and mesh while it is read, then a copy
// for each time it is named again. Exactly enough fits; a byte less does
// not, and nothing is spent either way.
TEST(caseMeshBudget, aCaseIsMeasuredWholeBeforeAnyMeshIsBuilt)
{
    caseTestHost host;
    const fs::path a = host.root / "a.m", b = host.root / "b.m";
    writeBytes(a, tetraFile(host.root, 1, false));
    writeBytes(b, tetraWith(host.root, 12, 1000, 1));
    editMeshNode readA, readB;
    ASSERT_TRUE(readA.readEm2FromFile(a.string(), nullptr));
    ASSERT_TRUE(readB.readEm2FromFile(b.string(), nullptr));
    const caseMeshBudget::measurer em2Files = [](const std::string& path, std::uint64_t most, std::uint64_t& fileBytes,
                                                  std::uint64_t& bytes, std::uint64_t& geometry) {
        return VYR::MESH::editMesh::em2FileOpenBytes(path, most, fileBytes, bytes, geometry);
    };
    const std::uint64_t A = readA.openBytes(), B = readB.openBytes(), fileB = fs::file_size(b);
    // Copies hold no layers.
    const std::uint64_t copies = readA.geometryOpenBytes() + readB.geometryOpenBytes();
    ASSERT_GT(copies, fileB);
    const struct {
        const char* what;
        std::vector<std::string> paths;
        std::uint64_t need;
    } rows[] = {
        {"b alone: its file and its mesh at once", {b.string()}, fileB + B},
        {"a, b and a copy of each", {a.string(), b.string(), a.string(), b.string()}, A + B + copies},
    };
    for (const auto& r : rows)
        for (const std::uint64_t limit : {r.need, r.need - 1}) {
            SCOPED_TRACE(std::string(r.what) + (limit == r.need ? ", exactly" : ", a byte short"));
            caseMeshBudget budget(limit);
            EXPECT_EQ(budget.fits(r.paths, em2Files), limit == r.need);
            EXPECT_EQ(budget.exceeded(), limit != r.need);
            EXPECT_EQ(budget.remaining(), limit);
        }
    const std::uint64_t need = A + B + copies;
    caseMeshBudget budget(need);
    EXPECT_FALSE(budget.fits({a.string(), (host.root / "missing.m").string()}, em2Files));
    EXPECT_FALSE(budget.exceeded());
}

// Whatever a reader or an allocation throws while a case is read ends as a
// case that could not be opened: text 3, the open case kept, the window
// enabled again, no file left, and the caller goes on.
// Whatever is thrown while a case is read ends the open as a case not
// opened, the open case kept. An allocation that failed (or a thread that
// could not start) was told as "The case could not be opened." too, the
// console alone naming std::bad_alloc: the box says that memory ran short.
TEST_F(orthoCaseTest, whatIsThrownWhileReadingEndsAsACaseNotOpenedAndAShortageSaysSo)
{
    struct thrower {
        void onChange()
        {
            if (progress->value.cV() == at)
                std::rethrow_exception(thrown);
        }
        VYR::SYSTEM::callBack* progress;
        float at;
        std::exception_ptr thrown;
    };
    const std::string mesh = tetraFile(host.root, 1, false);
    const std::vector<zipFixture::entry> current
        = {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh)};
    const std::vector<zipFixture::entry> older = {zipEntry("u.m", tetraFile(host.root, 1, true)),
        zipEntry("l.m", tetraFile(host.root, 1, true)), zipEntry("c.xml", INFO_XML)};
    const std::exception_ptr noMemory = std::make_exception_ptr(std::bad_alloc());
    struct row {
        const char* what;
        std::vector<zipFixture::entry> entries;
        // The progress value at which the throw comes; none (0) for the
        // older layout, whose archive date throws instead.
        float at;
        std::exception_ptr thrown;
        std::string told;
    };
    const std::vector<row> rows = {
        {"current layout, an allocation while the model sets are read", current, 20, noMemory,
            TEXT_NOT_OPENED_NO_MEMORY},
        {"current layout, a thread that cannot start", current, 20,
            std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
            TEXT_NOT_OPENED_NO_MEMORY},
        {"current layout, a fault that is not a shortage", current, 20,
            std::make_exception_ptr(std::runtime_error("fault")), TEXT_NOT_OPENED},
        {"older layout, an allocation while the archive date is read", older, 0, noMemory, TEXT_NOT_OPENED_NO_MEMORY},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        thrower throwing{&fresh.manager.progress, r.at, r.thrown};
        if (r.at > 0)
            fresh.manager.progress.setOnChange(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
                VYR::SYSTEM::delegate::fromMethod<&thrower::onChange>(&throwing)));
        else
            fresh.sheet.host.fileCreationTime
                = [&r](const std::string&, int64_t&) -> bool { std::rethrow_exception(r.thrown); };
        EXPECT_NO_THROW(openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK));
        fresh.manager.progress.setOnChange({});

        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.told}));
        EXPECT_EQ(fresh.icons().back(), plat::win::MB_ICONWARNING);
        EXPECT_EQ(fresh.enableCalls.back(), true);
        expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        // The worksheet still opens a case afterwards.
        writeBytes(path, zipFixture::build(current));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        EXPECT_EQ(fresh.messages().back(), TEXT_OPENED);
        EXPECT_EQ(fresh.sheet.caseNumber, 1u);
        EXPECT_FLOAT_EQ(fresh.sheet.getModelSet(0).mesh(1).vPos(1u).x, 1.0f);
    }
}

// Under an address-space limit a case is charged against the room the
// address space has left too: its meshes with their drawing, and the
// parse of each XML file it reads. Refused for that, it says that memory
// ran short, the open case kept; refused by the case's own bound it says
// what it always said.
TEST_F(orthoCaseTest, aCaseWithoutRoomInTheAddressSpaceIsRefusedForWantOfMemory)
{
    const std::string tetra = tetraFile(host.root, 1, false);
    editMeshNode plain;
    writeBytes(host.root / "t.em2", tetra);
    ASSERT_TRUE(plain.readEm2FromFile((host.root / "t.em2").string(), nullptr));
    // Both meshes open, and the second's file while it is read (as the
    // case bound's own table has it).
    const std::uint64_t meshes = 2 * plain.openBytes() + tetra.size();
    constexpr std::uint64_t DRAW = orthoWorkSheet::CASE_DRAW_BYTES;
    // XML files whose parse (XML_PARSE_BYTES_PER_BYTE) needs more than the meshes
    // and their drawing: a comment pads them.
    const std::string padding = "<!--" + std::string(200000, ' ') + "-->";
    const std::string bigXml = caseXmlText(1, {{"u.m", "l.m"}}) + padding;
    const std::string bigInfo = INFO_XML + padding;
    ASSERT_GT(XML_PARSE_BYTES_PER_BYTE * bigXml.size(), DRAW + meshes);
    const std::string olderMesh = tetraFile(host.root, 1, true);
    const std::vector<zipFixture::entry> current
        = {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), zipEntry("u.m", tetra), zipEntry("l.m", tetra)};
    struct row {
        const char* what;
        std::vector<zipFixture::entry> entries;
        std::uint64_t room;
        std::uint64_t caseBound;
        std::string told;
    };
    const std::uint64_t anyBound = orthoWorkSheet::CASE_MESH_LIMIT;
    const std::vector<row> rows = {
        {"room for the meshes and their drawing", current, DRAW + meshes, anyBound, TEXT_OPENED},
        {"a byte short of it", current, DRAW + meshes - 1, anyBound, TEXT_NOT_OPENED_NO_MEMORY},
        {"room for nothing", current, 0, anyBound, TEXT_NOT_OPENED_NO_MEMORY},
        {"the case's own bound a byte short, with room", current, UINT64_MAX, meshes - 1, TEXT_NOT_OPENED},
        {"room for the parse of a large case.xml",
            {zipEntry("case.xml", bigXml), zipEntry("u.m", tetra), zipEntry("l.m", tetra)},
            XML_PARSE_BYTES_PER_BYTE * bigXml.size(), anyBound, TEXT_OPENED},
        {"a byte short of it", {zipEntry("case.xml", bigXml), zipEntry("u.m", tetra), zipEntry("l.m", tetra)},
            XML_PARSE_BYTES_PER_BYTE * bigXml.size() - 1, anyBound, TEXT_NOT_OPENED_NO_MEMORY},
        {"a byte short of the parse of a large info.xml",
            {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), zipEntry("info.xml", bigInfo),
                zipEntry("u.m", tetra), zipEntry("l.m", tetra)},
            XML_PARSE_BYTES_PER_BYTE * bigInfo.size() - 1, anyBound, TEXT_NOT_OPENED_NO_MEMORY},
        {"the older layout with room for nothing",
            {zipEntry("u.m", olderMesh), zipEntry("l.m", olderMesh), zipEntry("c.xml", INFO_XML)}, 0, anyBound,
            TEXT_NOT_OPENED_NO_MEMORY},
        {"the older layout with room",
            {zipEntry("u.m", olderMesh), zipEntry("l.m", olderMesh), zipEntry("c.xml", INFO_XML)}, UINT64_MAX, anyBound,
            TEXT_OPENED},
        {"a byte short of the parse of a large c.xml",
            {zipEntry("u.m", olderMesh), zipEntry("l.m", olderMesh), zipEntry("c.xml", bigInfo)},
            XML_PARSE_BYTES_PER_BYTE * bigInfo.size() - 1, anyBound, TEXT_NOT_OPENED_NO_MEMORY},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        fresh.sheet.caseMeshLimit = r.caseBound;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        {
            const addressSpaceRoom room(r.room);
            openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        }
        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, r.told}));
        EXPECT_EQ(fresh.enableCalls, (std::vector<bool>{false, true}));
        if (r.told != TEXT_OPENED)
            expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

TEST_F(orthoCaseTest, olderLayoutWinsAndTakesTheArchiveBirthTime)
{
    // A tetrahedron whose first face is stored twice: the older layout
    // loads its models as stored, the copy kept.
    const std::string doubled = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                                "property float z\nelement face 5\nproperty list uchar int vertex_indices\n"
                                "end_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n"
                                "3 1 2 3\n3 0 2 1\n";
    const fs::path path = archive({zipEntry("u.m", doubled), zipEntry("l.m", "not a ply file at all"),
        zipEntry("c.xml", INFO_XML), zipEntry("case.xml", caseXmlText(3, {{"x.m", "y.m"}}))});
    // 2020-02-29 12:00 UTC.
    host.sheet.host.fileCreationTime = [&](const std::string& p, int64_t& ns) {
        EXPECT_EQ(p, path.string());
        ns = 1582977600LL * 1000000000LL;
        return true;
    };
    openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);

    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_OPENED});
    const modelSet& set = host.sheet.getModelSet(0);
    ASSERT_EQ(set.flags, modelSet::LOADED | modelSet::LOCAL_ORIGIN);
    EXPECT_EQ(set.date.wYear, 2020);
    EXPECT_EQ(set.date.wMonth, 2);
    EXPECT_EQ(set.date.wDay, 29);
    ASSERT_EQ(set.mesh(0).fn(), 5u);
    for (unsigned f = 0; f < 5; ++f)
        EXPECT_FALSE(set.mesh(0).isFaceDeleted(f)) << f;
    // An unreadable PLY leaves its mesh empty; the open still succeeds.
    EXPECT_EQ(set.mesh(1).fn(), 0u);
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CHART_NUMBER], "9");
    EXPECT_EQ(host.sheet.caseNumber, 0u);
    EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(orthoCaseTest, archivesThatDoNotHoldACaseGiveText3AndKeepTheOpenCase)
{
    struct row {
        const char* what;
        std::vector<zipFixture::entry> entries;
    };
    const std::string mesh = tetraFile(host.root, 1, false);
    // A case whose elements nest deeper than the XML reader reads, every
    // hundred levels followed by a declaration whose quoted value holds ">"
    // and a hundred "</A>": a reader that ended the declaration at the ">"
    // and took the rest for end tags let the parser recurse until the
    // program died, leaving its temporary folder behind.
    auto hiddenDepth = [&mesh](int levels) {
        std::string text = caseXmlText(3, {{"u.m", "l.m"}});
        std::string opens, closes;
        for (int k = 0; k < 100; ++k) {
            opens += "<A>";
            closes += "</A>";
        }
        std::string deep;
        for (int k = 0; k < levels / 100; ++k)
            deep += opens + "<?xml version=\">" + closes + "\"?>";
        for (int k = 0; k < levels / 100; ++k)
            deep += closes;
        text.insert(text.rfind("</CASE>"), deep);
        return std::vector<zipFixture::entry>{zipEntry("case.xml", text), zipEntry("u.m", mesh), zipEntry("l.m", mesh)};
    };
    // A case whose case.xml gives one element more attributes than the XML
    // reader reads: 40 000 on "CASE" froze the program for most of a minute
    // before the case was refused, its parser comparing every name with
    // every one before it.
    auto wide = [&mesh](const std::string& element, int more) {
        const std::string text = withAttributes(caseXmlText(3, {{"u.m", "l.m"}}), element, more);
        return std::vector<zipFixture::entry>{zipEntry("case.xml", text), zipEntry("u.m", mesh), zipEntry("l.m", mesh)};
    };
    const std::vector<row> rows = {
        {"only u.m and l.m", {zipEntry("u.m", mesh), zipEntry("l.m", mesh)}},
        {"case.xml nesting 300 levels behind declarations", hiddenDepth(300)},
        {"case.xml nesting 200 000 levels behind declarations", hiddenDepth(200000)},
        {"case.xml with 257 attributes on CASE", wide("CASE", 255)},
        {"case.xml with 40 002 attributes on CASE", wide("CASE", 40000)},
        {"case.xml with 257 attributes on a mesh element five levels down", wide("Mesh0", 256)},
        {"a mesh named by case.xml is missing",
            {zipEntry("case.xml", caseXmlText(1, {{"u.m", "gone.m"}})), zipEntry("u.m", mesh)}},
        {"a mesh that is not em2",
            {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), zipEntry("u.m", mesh),
                zipEntry("l.m", "garbage")}},
        {"case.xml without Id", {zipEntry("case.xml", "<CASE Version=\"2\"/>")}},
        {"case.xml that does not parse", {zipEntry("case.xml", "<CASE Id=\"1\"")}},
        {"a negative case number",
            {zipEntry("case.xml", caseXmlText(-5, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh)}},
        {"a mesh name with a folder",
            {zipEntry("case.xml", caseXmlText(1, {{"../u.m", "l.m"}})), zipEntry("../u.m", mesh),
                zipEntry("l.m", mesh)}},
        {"the second set's mesh is missing",
            {zipEntry("case.xml", caseXmlText(3, {{"u.m", "l.m"}, {"u.m", "gone.m"}})), zipEntry("u.m", mesh),
                zipEntry("l.m", mesh)}},
    };
    const std::string whole = zipFixture::build(
        {zipEntry("case.xml", caseXmlText(3, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh)});
    std::string noise(whole.size(), '\0');
    for (size_t k = 0; k < noise.size(); ++k)
        noise[k] = static_cast<char>((k * 2654435761u) >> 13);
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {{"an archive cut in half", whole.substr(0, whole.size() / 2)}, {"random bytes", noise}};
    auto expectNotOpened = [](caseTestHost& fresh, const fs::path& path) {
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        EXPECT_EQ(fresh.messages(), (std::vector<std::string>{TEXT_OPENED, TEXT_NOT_OPENED}));
        EXPECT_EQ(fresh.enableCalls, (std::vector<bool>{false, true}));
        expectEarlierCase(fresh);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        expectNotOpened(fresh, path);
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        caseTestHost fresh;
        openEarlierCase(fresh);
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, f.bytes);
        expectNotOpened(fresh, path);
    }
}

// A case holds at most 64 model sets; a file naming more is refused before
// any set is built, whatever the count.
TEST_F(orthoCaseTest, atMost64ModelSetsOpen)
{
    const std::string mesh = tetraFile(host.root, 1, false);
    for (const size_t sets : {size_t(64), size_t(65), size_t(20000)}) {
        SCOPED_TRACE(sets);
        caseTestHost fresh;
        const fs::path path = fresh.root / "case.ortho";
        zipFixture::entry text = zipEntry(
            "case.xml", caseXmlText(1, std::vector(sets, std::pair<std::string, std::string>{"u.m", "l.m"})));
        text.deflate = true;
        writeBytes(path, zipFixture::build({text, zipEntry("u.m", mesh), zipEntry("l.m", mesh)}));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        const bool opens = sets <= orthoWorkSheet::MAX_MODEL_SETS;
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{opens ? TEXT_OPENED : TEXT_NOT_OPENED});
        ASSERT_EQ(fresh.sheet.modelSets.size(), opens ? sets : 1u);
        EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), opens ? 4u : 0u);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// Entries are bounded before they are inflated: "case.xml" and "info.xml"
// to 4 MiB, a model file to 256 MiB, whatever the archive's own size. A
// case whose "info.xml" is over its bound opened with no patient and a box
// that said only that it had opened: the box says the patient data were
// left out, as a warning; a case that cannot be opened is one too.
TEST_F(orthoCaseTest, entriesAboveTheirBoundAreRefusedBeforeInflating)
{
    const std::string mesh = tetraFile(host.root, 1, false);
    const std::string text = caseXmlText(1, {{"u.m", "l.m"}});
    zipFixture::entry bigText = zipEntry("case.xml", text + std::string((4 << 20) + 1 - text.size(), ' '));
    bigText.deflate = true;
    zipFixture::entry bigInfo = zipEntry("info.xml", INFO_XML + std::string(5 << 20, ' '));
    bigInfo.deflate = true;
    zipFixture::entry bigMesh = zipEntry("u.m", mesh);
    bigMesh.declaredSize = (std::int64_t(256) << 20) + 1;
    using plat::win::MB_ICONINFORMATION, plat::win::MB_ICONWARNING;
    struct row {
        const char* what;
        std::vector<zipFixture::entry> entries;
        std::string box;
        plat::win::UINT icon;
        const char* patient;
    };
    const std::vector<row> rows = {
        {"case.xml one byte above 4 MiB", {bigText, zipEntry("u.m", mesh), zipEntry("l.m", mesh)}, TEXT_NOT_OPENED,
            MB_ICONWARNING, ""},
        {"a model file declaring 256 MiB and one byte", {zipEntry("case.xml", text), bigMesh, zipEntry("l.m", mesh)},
            TEXT_NOT_OPENED, MB_ICONWARNING, ""},
        // The case opens; its information is left out.
        {"info.xml of 5 MiB", {zipEntry("case.xml", text), zipEntry("u.m", mesh), zipEntry("l.m", mesh), bigInfo},
            TEXT_OPENED + "\n" + TEXT_INFORMATION_TOO_LARGE, MB_ICONWARNING, ""},
        {"info.xml within its bound",
            {zipEntry("case.xml", text), zipEntry("u.m", mesh), zipEntry("l.m", mesh), zipEntry("info.xml", INFO_XML)},
            TEXT_OPENED, MB_ICONINFORMATION, "Town"},
        {"no info.xml", {zipEntry("case.xml", text), zipEntry("u.m", mesh), zipEntry("l.m", mesh)}, TEXT_OPENED,
            MB_ICONINFORMATION, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        EXPECT_LT(fs::file_size(path), 64u << 10);
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{r.box});
        EXPECT_EQ(fresh.icons(), std::vector<plat::win::UINT>{r.icon});
        EXPECT_EQ(fresh.sheet.caseInfo[workSheet::PATIENT_CITY], r.patient);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// The XML reader reads up to 256 attributes on one element. A case whose
// case.xml passes that is refused (above); an info.xml or older-layout c.xml
// that passes it is left out like one that cannot be read, and the case opens
// without its information, which the box says.
TEST_F(orthoCaseTest, caseInformationWithTooManyAttributesOnOneElementIsLeftOut)
{
    const std::string mesh = tetraFile(host.root, 1, false);
    const std::string ply = tetraFile(host.root, 1, true);
    // INFO_XML's "CASE" has 7 attributes, caseXmlText's 2.
    const struct {
        const char* what;
        std::vector<zipFixture::entry> entries;
        const char* city; // none: the patient data are left out
    } rows[] = {
        {"case.xml at 256",
            {zipEntry("case.xml", withAttributes(caseXmlText(3, {{"u.m", "l.m"}}), "CASE", 254)), zipEntry("u.m", mesh),
                zipEntry("l.m", mesh), zipEntry("info.xml", INFO_XML)},
            "Town"},
        {"info.xml at 256",
            {zipEntry("case.xml", caseXmlText(3, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh),
                zipEntry("info.xml", withAttributes(INFO_XML, "CASE", 249))},
            "Town"},
        {"info.xml at 257",
            {zipEntry("case.xml", caseXmlText(3, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh),
                zipEntry("info.xml", withAttributes(INFO_XML, "CASE", 250))},
            ""},
        {"c.xml at 256",
            {zipEntry("u.m", ply), zipEntry("l.m", ply), zipEntry("c.xml", withAttributes(INFO_XML, "CASE", 249))},
            "Town"},
        {"c.xml at 257",
            {zipEntry("u.m", ply), zipEntry("l.m", ply), zipEntry("c.xml", withAttributes(INFO_XML, "CASE", 250))}, ""},
        {"c.xml with 40 007",
            {zipEntry("u.m", ply), zipEntry("l.m", ply), zipEntry("c.xml", withAttributes(INFO_XML, "CASE", 40000))},
            ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        const bool leftOut = std::string(r.city).empty();
        EXPECT_EQ(fresh.messages(),
            std::vector<std::string>{leftOut ? TEXT_OPENED + "\n" + TEXT_INFORMATION_UNREADABLE : TEXT_OPENED});
        EXPECT_EQ(fresh.icons(),
            std::vector<plat::win::UINT>{leftOut ? plat::win::MB_ICONWARNING : plat::win::MB_ICONINFORMATION});
        EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), 4u);
        EXPECT_EQ(fresh.sheet.caseInfo[workSheet::PATIENT_CITY], r.city);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
    }
}

// A view reads the open case's models every frame while a worker opens the
// next case into the same worksheet: holding the render lock it meets only
// whole, loaded sets, or none while the new ones are built.
TEST_F(orthoCaseTest, aViewReadingTheModelsWhileAWorkerReopensTheCase)
{
    const fs::path path = archive({zipEntry("case.xml", caseXmlText(7, {{"u0.m", "l0.m"}, {"u1.m", "l1.m"}})),
        zipEntry("u0.m", tetraFile(host.root, 1, false)), zipEntry("l0.m", tetraFile(host.root, 2, false)),
        zipEntry("u1.m", tetraFile(host.root, 3, false)), zipEntry("l1.m", tetraFile(host.root, 4, false))});
    constexpr int ROUNDS = 30;
    std::atomic<int> finished{0};
    std::thread worker([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);
            ++finished;
        }
    });
    int frames = 0;
    while (finished.load() < ROUNDS) {
        {
            std::lock_guard<std::recursive_mutex> lock(host.sheet.renderLock());
            for (unsigned i = 0; i < 2; ++i)
                if (const editMeshNode* m = host.sheet.viewModel(i)) {
                    const unsigned faces = m->fn();
                    EXPECT_TRUE(faces == 0 || faces == 4) << faces;
                    if (faces == 4) {
                        EXPECT_FLOAT_EQ(m->vPos(1u).x, float(i + 1));
                    }
                }
            ++frames;
        }
        // The worker's calls to the main thread run here, as between frames.
        plat::drainMainThreadCalls();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_GT(frames, 0);
    EXPECT_EQ(host.messages(), std::vector<std::string>(ROUNDS, TEXT_OPENED));
    ASSERT_NE(host.sheet.viewModel(1), nullptr);
    EXPECT_EQ(host.sheet.viewModel(1)->fn(), 4u);
}

TEST_F(orthoCaseTest, hostileEntriesWriteNothingOutsideThePrivateFolder)
{
    const std::string mesh = tetraFile(host.root, 1, false);
    auto withCase = [&](std::vector<zipFixture::entry> extra, const std::string& upperName = "u.m") {
        std::vector<zipFixture::entry> entries = {
            zipEntry("case.xml", caseXmlText(1, {{upperName, "l.m"}})), zipEntry("u.m", mesh), zipEntry("l.m", mesh)};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    zipFixture::entry link = zipEntry("l.m", "/etc/passwd");
    link.deflate = false;
    link.madeBy = 0x0314;
    link.externalAttributes = 0120777u << 16;
    zipFixture::entry huge = zipEntry("u.m", mesh);
    huge.declaredSize = 0x80000000LL;
    std::vector<zipFixture::entry> many = withCase({});
    for (int k = 0; k < 70000; ++k)
        many.push_back(zipEntry(std::string("f").append(std::to_string(k)), "x"));

    struct row {
        const char* what;
        std::vector<zipFixture::entry> entries;
        bool opens;
    };
    const std::vector<row> rows = {
        {"../x", withCase({zipEntry("../x", "evil")}), true},
        {"/abs", withCase({zipEntry("/abs", "evil")}), true},
        {"a\\..\\b", withCase({zipEntry("a\\..\\b", "evil")}, "a\\..\\b"), false},
        {"application.settings.xml", withCase({zipEntry("application.settings.xml", "<settings/>")}), true},
        {"a 2 GiB declared size", {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), huge, zipEntry("l.m", mesh)},
            false},
        {"a symbolic link entry", {zipEntry("case.xml", caseXmlText(1, {{"u.m", "l.m"}})), zipEntry("u.m", mesh), link},
            false},
        {"70 000 entries", many, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        const fs::path path = fresh.root / "case.ortho";
        writeBytes(path, zipFixture::build(r.entries));
        const auto program = snapshot(fresh.root / "program");
        const auto home = snapshot(fresh.root / "home");
        const auto config = snapshot(fresh.root / "config");
        openOrthoCaseFile(fresh.sheet, path.string(), STATE_WORK);
        if (std::string(r.what) != "70 000 entries")
            EXPECT_EQ(fresh.messages(), std::vector<std::string>{r.opens ? TEXT_OPENED : TEXT_NOT_OPENED});
        else
            EXPECT_EQ(fresh.messages().size(), 1u);
        EXPECT_EQ(snapshot(fresh.root / "program"), program);
        EXPECT_EQ(snapshot(fresh.root / "home"), home);
        EXPECT_EQ(snapshot(fresh.root / "config"), config);
        EXPECT_TRUE(fs::is_empty(fresh.root / "tmp"));
        EXPECT_FALSE(fs::exists(fresh.root / "x"));
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

} // namespace

namespace {

// A FIFO, a socket or a device named like a case file gets the "not opened"
// text at once instead of a reader that waits for ever; so does a folder.
// A temporary folder that cannot take the case's files (not there, a file,
// or full part way through the models) was told as "The case could not be
// opened." and nothing more. The box says the temporary folder is the
// reason, which one, and the system's reason, as a warning (it came with
// the information icon); the open case stays, and a full folder keeps
// nothing of the open.
TEST_F(orthoCaseTest, aTemporaryFolderThatCannotBeUsedIsNamedInTheBox)
{
    const std::string text = "The case could not be opened: the temporary folder cannot be used:";
    host.app.translations[0][379] = text;
    openEarlierCase(host);
    const fs::path path = archive({zipEntry("case.xml", caseXmlText(8, {{"u.m", "l.m"}})),
        zipEntry("u.m", tetraFile(host.root, 3, false)), zipEntry("l.m", tetraFile(host.root, 4, false))});
    const std::string was = std::getenv("TMPDIR");
    const fs::path aFile = host.root / "temporary file";
    writeBytes(aFile, "x");
    const fs::path full = host.root / "full temporary";
    fs::create_directories(full);
    const struct {
        const char* what;
        std::string folder;
        int error;
        bool fillUp;
    } rows[] = {
        {"missing", (host.root / "no such folder").string(), ENOENT, false},
        {"a file", aFile.string(), ENOTDIR, false},
        {"full", full.string(), EFBIG, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        host.boxes->clear();
        VYR::TEST::consoleCapture console;
        ::setenv("TMPDIR", r.folder.c_str(), 1);
        {
            // Room for the archive's directory but not for a model.
            std::optional<plat::testing::fileSizeLimit> fullDisk;
            if (r.fillUp)
                fullDisk.emplace(100);
            openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);
        }
        ::setenv("TMPDIR", was.c_str(), 1);
        EXPECT_EQ(host.messages(), std::vector<std::string>{text + "\n" + r.folder + "\n" + std::strerror(r.error)});
        EXPECT_EQ(host.icons(), std::vector<plat::win::UINT>{plat::win::MB_ICONWARNING});
        const std::string line = "the temporary folder " + r.folder + " cannot be used: " + std::strerror(r.error);
        EXPECT_NE(console.text.find(line), std::string::npos) << console.text;
        expectEarlierCase(host);
        EXPECT_TRUE(host.enableCalls.empty() || host.enableCalls.back());
    }
    EXPECT_TRUE(fs::is_empty(full)) << "the full folder keeps a part of the open";
}

// A case path longer than the system allows was logged as "not a regular
// file": the console gives the system's reason.
TEST(caseFiles, aPathLongerThanTheSystemAllowsIsLoggedAsSuch)
{
    for (const char* extension : {".ortho", ".orthoipad"}) {
        SCOPED_TRACE(extension);
        caseTestHost host;
        const std::string path = (host.root / (std::string(300, 'n') + extension)).string();
        VYR::TEST::consoleCapture console;
        if (std::string(extension) == ".ortho")
            openOrthoCaseFile(host.sheet, path, STATE_WORK);
        else
            openOrthoipadCaseFile(path, host.sheet, STATE_WORK);
        EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
        EXPECT_NE(console.text.find(std::strerror(ENAMETOOLONG)), std::string::npos) << console.text;
        EXPECT_EQ(console.text.find("not a regular file"), std::string::npos) << console.text;
    }
}

TEST(caseFiles, onlyRegularFilesAreOpened)
{
    struct row {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<row> rows = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a socket",
            [](const fs::path& p) {
                // Bound by its bare name from its folder: a socket path is short.
                const fs::path previous = fs::current_path();
                fs::current_path(p.parent_path());
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strcpy(address.sun_path, p.filename().c_str());
                const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                ::close(fd);
                fs::current_path(previous);
                ASSERT_EQ(bound, 0);
            }},
        {"a device (through a link)", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const row& r : rows) {
        for (const char* name : {"x.ortho", "x.orthoipad"}) {
            SCOPED_TRACE(std::string(r.what) + " named " + name);
            caseTestHost host;
            const fs::path path = host.root / name;
            fs::remove(path);
            r.make(path);
            if (std::string(name) == "x.ortho")
                openOrthoCaseFile(host.sheet, path.string(), STATE_WORK);
            else
                openOrthoipadCaseFile(path.string(), host.sheet, STATE_WORK);
            EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
            EXPECT_EQ(host.enableCalls, (std::vector<bool>{false, true}));
            EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
        }
        // A mesh file too.
        caseTestHost host;
        const fs::path mesh = host.root / "upper.stl";
        fs::remove(mesh);
        r.make(mesh);
        VYR::MESH::EDITING::editMeshNode node;
        EXPECT_FALSE(host.sheet.getModelSet(0).loadModel(&node, mesh.string())) << r.what;
        EXPECT_EQ(node.fn(), 0u);
    }
}

} // namespace

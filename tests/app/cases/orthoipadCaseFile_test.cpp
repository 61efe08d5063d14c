/*
 * Tests how a ".orthoipad" file becomes the worksheet's case, driving the reader through real
 * files on disk. Files are built by ipadBytes from sampleIpadFile, altered in one respect, written
 * under a host's root folder and opened with openOrthoipadCaseFile; the tests then read the
 * outcome from the sheet and from the calls the host recorded. One test covers a full open, the
 * others cover limits on size and content, the memory bounds and a missing file. Tests with a
 * table of rows make a new host for each row, so messages and sheet contents of one row can't
 * satisfy the next.
 */
#include "app/cases/orthoipadCaseFile.h"

#include "tests/app/cases/caseTestHost.h"
#include "tests/app/cases/orthoipadBytes.h"

#include <bit>

using namespace casetest;

namespace {

// Fixture with one host per test: googletest constructs it anew for each TEST_F, so the exact
// lists compared below start from an unused host.
class orthoipadTest : public ::testing::Test {
protected:
    // Writes bytes as a file and opens it with next state 0.
    void open(const std::string& bytes)
    {
        const fs::path path = host.root / "case.orthoipad";
        writeBytes(path, bytes);
        openOrthoipadCaseFile(path.string(), host.sheet, STATE_WORK);
    }
    // Checks a failed open on a sheet that held no case before: one model set remains, without
    // flags or faces, and the texts are empty. It doesn't suit a test that seeds caseInfo first,
    // since a refused file leaves those texts in place.
    void expectCleared()
    {
        EXPECT_EQ(host.sheet.modelSets.size(), 1u);
        const modelSet& set = host.sheet.getModelSet(0);
        EXPECT_EQ(set.flags, 0);
        EXPECT_EQ(set.mesh(0).fn(), 0u);
        EXPECT_EQ(set.mesh(1).fn(), 0u);
        for (const std::string& s : host.sheet.caseInfo)
            EXPECT_TRUE(s.empty());
        EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
        EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
        EXPECT_EQ(host.icons(), std::vector<plat::win::UINT>{plat::win::MB_ICONWARNING});
        // One false followed by one true: the pair must be closed on failure just as on success.
        EXPECT_EQ(host.enableCalls, (std::vector<bool>{false, true}));
    }
    caseTestHost host;
};

TEST_F(orthoipadTest, opensBothModelsStringsAndTransforms)
{
    const ipadFile file = sampleIpadFile();
    // Seeds an entry that the file has no string for, so the check at the end shows that opening
    // empties old texts and doesn't merely overwrite seven of them.
    host.sheet.caseInfo[workSheet::CHART_NUMBER] = "from an earlier case";
    open(ipadBytes(file));

    EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_OPENED});
    EXPECT_EQ(host.icons(), std::vector<plat::win::UINT>{plat::win::MB_ICONINFORMATION});
    // The box is the worksheet's window's.
    EXPECT_EQ(host.owners(), std::vector<plat::win::HWND>{77});
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_EQ(host.enableCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.flatShadingCalls, 1);
    EXPECT_FALSE(host.manager.busy.cV());
    // The whole sequence is compared, order and repeats included, so the step back from 100 to 98
    // is part of what is expected. A change to the reader's progress steps has to be matched here.
    EXPECT_EQ(host.progress.take(), (std::vector<float>{1, 20, 80, 1, 60, 90, 1, 60, 90, 100, 98, 100, 100}));

    orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    // Equality rather than a test of single bits, so an additional flag fails too.
    EXPECT_EQ(set.flags, modelSet::LOADED | modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
    ASSERT_EQ(set.mesh(0).vn(), 4u);
    ASSERT_EQ(set.mesh(0).fn(), 4u);
    ASSERT_EQ(set.mesh(1).vn(), 3u);
    ASSERT_EQ(set.mesh(1).fn(), 1u);
    // The origin lands on the model frame's translation, to the bit.
    for (unsigned i = 0; i < 2; ++i) {
        // Vertex 0 is (0, 0, 0) in both models, while the file's transforms move by (5, 6, 7) and
        // (-1, -2, -3). Both meshes must still give the same three values, which shows that the
        // file's transforms are not applied to the vertices.
        const auto& p = set.mesh(i).vPos(0u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.x), 0xbf960f46u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), 0xbfb8915cu);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.z), 0xc33207d6u);
    }
    // The transforms are kept as read, without the model frame.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(set.openedMouthUpper.m[k], file.upperTransform[k]);
        EXPECT_EQ(set.openedMouthLower.m[k], file.lowerTransform[k]);
    }
    // The caseInfo index for each string in file order: strings[0], "C-00012", goes to entry 15,
    // strings[1] to entry 3, and so on.
    const unsigned entries[7] = {15, 3, 5, 9, 12, 13, 14};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(host.sheet.caseInfo[entries[k]], file.strings[k]);
    EXPECT_TRUE(host.sheet.caseInfo[workSheet::CHART_NUMBER].empty());
}

TEST_F(orthoipadTest, sizeMagicEmptyStringsAndTrailingBytes)
{
    struct row {
        const char* what;
        std::size_t padTo;
        std::int32_t magic;
        // The surgery's length in bytes (-1: as the sample has it).
        int surgeryLength;
        bool opens;
    };
    // The sample's fields take 365 bytes, so padding alone decides the first three rows. The 64
    // KiB row needs none: 365 - 7 + 65536 = 65894 bytes. Its string is exactly at the longest
    // length accepted; a longer one is among the refused files below.
    const row rows[] = {
        {"1023 bytes", 1023, 1269907, -1, false},
        {"1024 bytes", 1024, 1269907, -1, true},
        {"bytes after the transforms", 5000, 1269907, -1, true},
        {"magic 00 13 60 93", 1024, static_cast<std::int32_t>(0x93601300u), -1, false},
        {"an empty string", 1024, 1269907, 0, true},
        {"a string of 64 KiB", 0, 1269907, 65536, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        ipadFile file = sampleIpadFile();
        file.padTo = r.padTo;
        file.magic = r.magic;
        if (r.surgeryLength >= 0)
            file.strings[1].assign(static_cast<std::size_t>(r.surgeryLength), 's');
        std::string bytes = ipadBytes(file);
        // A padTo of 0 means unpadded, and resizing to it would empty the file.
        if (r.padTo != 0)
            bytes.resize(r.padTo);
        const fs::path path = fresh.root / "case.orthoipad";
        writeBytes(path, bytes);
        openOrthoipadCaseFile(path.string(), fresh.sheet, STATE_WORK);
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{r.opens ? TEXT_OPENED : TEXT_NOT_OPENED});
        if (r.opens) {
            EXPECT_EQ(fresh.sheet.caseInfo[workSheet::SURGERY], file.strings[1]);
            // The string after the altered one shows that the reader moved on by exactly the
            // stated length, also when that is 0.
            EXPECT_EQ(fresh.sheet.caseInfo[workSheet::DOCTOR], file.strings[2]);
        }
    }
}

TEST_F(orthoipadTest, theMagicIsReadLittleEndian)
{
    // 1269907 is 0x136093, so its lowest byte, 93, comes first. The explicit length of 4 keeps the
    // final zero byte, at which a plain C string would end.
    std::string bytes = ipadBytes(sampleIpadFile());
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x93\x60\x13\x00", 4));
}

TEST_F(orthoipadTest, aHostileFileIsRefusedWholeAndTheOpenCaseKept)
{
    struct row {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*spoil)(ipadFile&);
        // Cut the file this many bytes before its end (0: keep it whole).
        std::size_t cut;
    };
    // Each row should fail for its own reason, so the files stay above the 1024 byte minimum. A
    // count of 0x40000000 faces at 12 bytes each is 3 * 2^32, which would wrap to 0 in 32 bits.
    const row rows[] = {
        {"vertex count beyond the bytes", [](ipadFile& f) { f.upper.declaredVertices = 0x7fffffff; }, 0},
        {"face count beyond the bytes", [](ipadFile& f) { f.lower.declaredFaces = 0x40000000; }, 0},
        {"both counts together beyond the bytes",
            [](ipadFile& f) {
                // The file has 365 - 7 + 3000 = 3358 bytes. 100 vertices need 1200 and 200 faces
                // 2400, so either count fits alone, but their sum of 3600 doesn't.
                f.padTo = 0;
                f.strings[4] = std::string(3000, 'a');
                f.upper.declaredVertices = 100;
                f.upper.declaredFaces = 200;
            },
            0},
        {"a negative string length", [](ipadFile& f) { f.declaredLengths[2] = -5; }, 0},
        {"a string length past the end", [](ipadFile& f) { f.declaredLengths[6] = 100000; }, 0},
        {"a string longer than 64 KiB",
            [](ipadFile& f) {
                f.strings[3] = std::string(70000, 'p');
                f.padTo = 0;
            },
            0},
        {"a triangle index equal to the vertex count", [](ipadFile& f) { f.upper.faces[2][1] = 4; }, 0},
        {"a cut transform",
            [](ipadFile& f) {
                // Unpadded, the file ends with the lower transform, so cutting 30 of its 2358
                // bytes leaves 34 of that transform's 64.
                f.padTo = 0;
                f.strings[4] = std::string(2000, 'a');
            },
            30},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        ipadFile file = sampleIpadFile();
        r.spoil(file);
        std::string bytes = ipadBytes(file);
        // The cut comes after building, so the counts and lengths already written still describe
        // the whole file.
        bytes.resize(bytes.size() - r.cut);
        // Only the bytes of the file exist: the reader must not read past them.
        const fs::path path = fresh.root / "case.orthoipad";
        writeBytes(path, bytes);
        fresh.sheet.caseInfo[workSheet::PATIENT] = "open before";
        openOrthoipadCaseFile(path.string(), fresh.sheet, STATE_WORK);
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
        EXPECT_EQ(fresh.sheet.modelSets.size(), 1u);
        EXPECT_EQ(fresh.sheet.getModelSet(0).flags, 0);
        EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), 0u);
        EXPECT_EQ(fresh.sheet.caseInfo[workSheet::PATIENT], "open before");
        EXPECT_EQ(fresh.manager.currentState.cV(), STATE_START);
        EXPECT_EQ(fresh.enableCalls, (std::vector<bool>{false, true}));
        EXPECT_EQ(fresh.flatShadingCalls, 0);
    }
}

// An ".orthoipad" case comes in under the same bound as a ".ortho" one:
// what its two models will hold open and drawn, known from their counts
// before the file is read. Below what the opened meshes hold it is refused
// with text 3, the open case kept; with room it opens. The room the address
// space has left bounds it the same way, with their drawing, and a case
// refused for that says that memory ran short.
TEST_F(orthoipadTest, aCaseOverTheBoundIsRefusedAndTheOpenCaseKept)
{
    ipadFile file = sampleIpadFile();
    // Many copies of one triangle, as a hostile file would hold.
    file.lower.faces.assign(5000, {0, 1, 2});
    const std::string bytes = ipadBytes(file);
    // Adds up the file's size and what both opened meshes report, measured on a probe host so the
    // rows follow the mesh layout instead of fixed numbers. The asserts matter: a probe that
    // failed to open would make every limit below too small.
    std::uint64_t held = bytes.size();
    {
        caseTestHost probe;
        const fs::path path = probe.root / "case.orthoipad";
        writeBytes(path, bytes);
        openOrthoipadCaseFile(path.string(), probe.sheet, STATE_WORK);
        ASSERT_EQ(probe.messages(), std::vector<std::string>{TEXT_OPENED});
        ASSERT_EQ(probe.sheet.getModelSet(0).mesh(1).fn(), 5000u);
        for (unsigned i = 0; i < 2; ++i)
            held += probe.sheet.getModelSet(0).mesh(i).openBytes();
    }
    constexpr std::uint64_t DRAW = orthoWorkSheet::CASE_DRAW_BYTES;
    // The first three rows leave the address space unlimited and vary the limit; the last three
    // keep a sufficient limit and vary the room, so the message tells which bound refused.
    // Accepted rows get twice the measured amount, so the reader's advance estimate may exceed
    // what the meshes finally hold.
    const struct {
        const char* what;
        std::uint64_t limit;
        std::uint64_t room;
        std::string told;
    } rows[] = {
        {"room for twice what the open case holds", 2 * held, UINT64_MAX, TEXT_OPENED},
        {"a byte short of what the file and the meshes hold", held - 1, UINT64_MAX, TEXT_NOT_OPENED},
        {"room for the file alone", bytes.size(), UINT64_MAX, TEXT_NOT_OPENED},
        {"address space for twice that and the drawing", 2 * held, DRAW + 2 * held, TEXT_OPENED},
        {"address space a byte short of it and the drawing", 2 * held, DRAW + held - 1, TEXT_NOT_OPENED_NO_MEMORY},
        {"address space for the drawing alone", 2 * held, DRAW, TEXT_NOT_OPENED_NO_MEMORY},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost fresh;
        fresh.sheet.caseMeshLimit = r.limit;
        fresh.sheet.caseInfo[workSheet::PATIENT] = "open before";
        const fs::path path = fresh.root / "case.orthoipad";
        writeBytes(path, bytes);
        {
            // The inner block ends this object's life right after the open, before the checks and
            // the next row.
            const addressSpaceRoom room(r.room);
            openOrthoipadCaseFile(path.string(), fresh.sheet, STATE_WORK);
        }
        const bool opens = r.told == TEXT_OPENED;
        EXPECT_EQ(fresh.messages(), std::vector<std::string>{r.told});
        EXPECT_EQ(fresh.enableCalls, (std::vector<bool>{false, true}));
        if (opens) {
            EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(1).fn(), 5000u);
            // The checks below describe a refusal; an opened case has replaced the seeded text.
            continue;
        }
        EXPECT_EQ(fresh.sheet.caseInfo[workSheet::PATIENT], "open before");
        EXPECT_EQ(fresh.sheet.getModelSet(0).mesh(0).fn(), 0u);
        EXPECT_EQ(fresh.manager.currentState.cV(), STATE_START);
        EXPECT_EQ(fresh.flatShadingCalls, 0);
    }
}

TEST_F(orthoipadTest, aMissingFileGivesText3)
{
    // Nothing was written under this name, so the open fails without any content to judge, yet the
    // user gets the same message as for a refused file.
    openOrthoipadCaseFile((host.root / "nothing.orthoipad").string(), host.sheet, STATE_WORK);
    expectCleared();
}

} // namespace

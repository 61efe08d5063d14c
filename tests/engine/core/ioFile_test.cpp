#include "engine/core/ioFile.h"

#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "tests/engine/core/zipFixture.h"
#include "tests/support/processIo.h"
#include "tests/support/saveRules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using VYR::IO::ioFile;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Collects console lines for the life of the object.
struct consoleCapture {
    consoleCapture()
    {
        previous = VYR::SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~consoleCapture() { VYR::SYSTEM::setConsoleSink(previous); }
    std::vector<std::string> lines;
    VYR::SYSTEM::consoleSink previous;
};

class ioFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / "io";
        fs::create_directories(dir);
    }
    void TearDown() override { ioFile::setMaxEntrySize(1ull << 30); }

    // A file block read back as a string, freed.
    static std::string take(void* data, std::uint32_t length)
    {
        std::string s(static_cast<const char*>(data), length);
        std::free(data);
        return s;
    }

    fs::path dir;
};

TEST_F(ioFileTest, readFromFileOfAnEmptyFileGivesLengthZero)
{
    spit(dir / "empty", "");
    void* data = nullptr;
    std::uint32_t length = 99;
    ASSERT_TRUE(ioFile::readFromFile((dir / "empty").string(), data, length, true));
    EXPECT_EQ(length, 0u);
    EXPECT_NE(data, nullptr);
    std::free(data);
}

TEST_F(ioFileTest, readFromFileInTextModeDropsCarriageReturnsAndKeepsTheFileLength)
{
    spit(dir / "t.txt", "a\r\nb\r\nc\rd");
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ioFile::readFromFile((dir / "t.txt").string(), data, length, false));
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(take(data, length), std::string("a\nb\nc\rd\0\0", 9));

    ASSERT_TRUE(ioFile::readFromFile((dir / "t.txt").string(), data, length, true));
    EXPECT_EQ(take(data, length), "a\r\nb\r\nc\rd");
}

TEST_F(ioFileTest, readFromFileRefusesMissingFilesAndFolders)
{
    void* data = reinterpret_cast<void*>(0x1);
    std::uint32_t length = 7;
    EXPECT_FALSE(ioFile::readFromFile((dir / "missing").string(), data, length, true));
    EXPECT_FALSE(ioFile::readFromFile(dir.string(), data, length, true));
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(length, 7u);
}

TEST_F(ioFileTest, writeToFileOfLengthZeroOrNoBlockCreatesNothing)
{
    const char bytes[] = "abc";
    const void* block = bytes;
    const void* none = nullptr;
    EXPECT_FALSE(ioFile::writeToFile((dir / "zero").string(), block, 0));
    EXPECT_FALSE(ioFile::writeToFile((dir / "none").string(), none, 3));
    EXPECT_FALSE(ioFile::writeToFile(std::string(), block, 3));
    EXPECT_FALSE(fs::exists(dir / "zero"));
    EXPECT_FALSE(fs::exists(dir / "none"));

    ASSERT_TRUE(ioFile::writeToFile((dir / "abc").string(), block, 3));
    EXPECT_EQ(slurp(dir / "abc"), "abc");
}

TEST_F(ioFileTest, writeToFileInTextModeWritesCrLf)
{
    ASSERT_TRUE(ioFile::writeToFile((dir / "t.txt").string(), std::string("a\nb\n")));
    EXPECT_EQ(slurp(dir / "t.txt"), "a\r\nb\r\n");
}

// A failed write says why (errno); a path that is a link writes the file it
// names, as every save does, where it had been refused.
TEST_F(ioFileTest, writeToFileSaysWhyAWriteFailedAndWritesThroughALink)
{
    const char bytes[] = "abc";
    const void* block = bytes;
    if (fs::exists("/dev/full")) {
        errno = 0;
        EXPECT_FALSE(ioFile::writeToFile("/dev/full", block, 3));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_FALSE(ioFile::writeToFile("/dev/full", std::string("text")));
    }
    errno = 0;
    EXPECT_FALSE(ioFile::writeToFile((dir / "no" / "such" / "folder").string(), std::string("x")));
    EXPECT_EQ(errno, ENOENT);

    spit(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_TRUE(ioFile::writeToFile((dir / "link").string(), std::string("new\n")));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(slurp(dir / "target"), "new\r\n");
}

// What the point, OBJ, raw map and CAD writers save through: a save over a
// file keeps what users expect of it. It wrote in place, truncating first:
// a full disk or the size limit cut the old file short.
TEST_F(ioFileTest, writeToFileKeepsWhatUsersExpectOfASave)
{
    const std::string text(100, 't');
    const void* block = text.data();
    EXPECT_EQ(testSupport::saveRuleFailures(
                  [&](const std::string& path) { return ioFile::writeToFile(path, block, std::uint32_t(text.size())); },
                  ".txt"),
        "");
}

TEST_F(ioFileTest, readFromResourceHandsOutTheStaticBytes)
{
    const auto h = plat::res::find("#2000", "zip");
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ioFile::readFromResource(h, nullptr, data, length));
    EXPECT_EQ(data, plat::res::data(h));
    EXPECT_EQ(length, plat::res::size(h));
    EXPECT_FALSE(ioFile::readFromResource(0, nullptr, data, length));
}

// An archive on disk made by writeToZipFile from small files.
class zipTest : public ioFileTest {
protected:
    void SetUp() override
    {
        ioFileTest::SetUp();
        const std::vector<std::pair<std::string, std::string>> files
            = {{"case.xml", "<CASE/>"}, {"u.m", "upper"}, {"l.m", "lower"}, {"empty.txt", ""}};
        std::vector<std::string> names, sources;
        for (const auto& [name, bytes] : files) {
            spit(dir / name, bytes);
            names.push_back(name);
            sources.push_back((dir / name).string());
        }
        archive = (dir / "case.ortho").string();
        ASSERT_TRUE(ioFile::writeToZipFile(archive, names, sources));
    }

    std::string archive;
};

TEST_F(zipTest, readFromZipFileFindsEntriesWhateverTheCase)
{
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ioFile::readFromZipFile(archive, "CASE.XML", data, length));
    EXPECT_EQ(take(data, length), "<CASE/>");
    ASSERT_TRUE(ioFile::readFromZipFile(archive, "U.m", data, length));
    EXPECT_EQ(take(data, length), "upper");
}

TEST_F(zipTest, missingEmptyAndOverlongEntriesCountAsAbsent)
{
    void* data = nullptr;
    std::uint32_t length = 0;
    EXPECT_FALSE(ioFile::readFromZipFile(archive, "empty.txt", data, length));
    EXPECT_FALSE(ioFile::readFromZipFile(archive, "c.xml", data, length));
    EXPECT_FALSE(ioFile::readFromZipFile(archive, std::string(256, 'a'), data, length));
    EXPECT_FALSE(ioFile::readFromZipFile((dir / "none.zip").string(), "u.m", data, length));
    EXPECT_EQ(data, nullptr);
}

TEST_F(zipTest, findFromZipFileWantsEveryNamePresentAndNotEmpty)
{
    EXPECT_FALSE(ioFile::findFromZipFile(archive, {"u.m", "l.m", "c.xml"}));
    EXPECT_TRUE(ioFile::findFromZipFile(archive, {"u.m", "l.m", "CASE.xml"}));
    EXPECT_FALSE(ioFile::findFromZipFile(archive, {"u.m", "empty.txt"}));
    EXPECT_TRUE(ioFile::findFromZipFile(archive, {}));
    EXPECT_FALSE(ioFile::findFromZipFile((dir / "none.zip").string(), {}));
}

TEST_F(zipTest, readFromMemoryZipFileReadsTheSameArchiveFromABlock)
{
    const std::string bytes = slurp(archive);
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        ioFile::readFromMemoryZipFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "l.M", data, length));
    EXPECT_EQ(take(data, length), "lower");
    EXPECT_FALSE(ioFile::readFromMemoryZipFile(bytes.data(), 0, "l.m", data, length));
    EXPECT_FALSE(ioFile::readFromMemoryZipFile(nullptr, 10, "l.m", data, length));
    const std::string junk(200, 'x');
    EXPECT_FALSE(ioFile::readFromMemoryZipFile(junk.data(), 200, "l.m", data, length));
}

TEST_F(zipTest, readFromZipFileInPiecesHandsOverTheEntryAndStopsWhenToldTo)
{
    std::string got;
    const auto collect = [&got](const unsigned char* bytes, std::size_t n) {
        got.append(reinterpret_cast<const char*>(bytes), n);
        return true;
    };
    ASSERT_TRUE(ioFile::readFromZipFileInPieces(archive, "U.M", 100, collect));
    EXPECT_EQ(got, "upper");
    EXPECT_FALSE(ioFile::readFromZipFileInPieces(archive, "u.m", 4, collect)) << "above the caller's limit";
    EXPECT_FALSE(ioFile::readFromZipFileInPieces(archive, "empty.txt", 100, collect));
    EXPECT_FALSE(ioFile::readFromZipFileInPieces(archive, "u.m", 100, [](const unsigned char*, std::size_t) {
        return false;
    })) << "a piece refused stops the read";
}

TEST_F(zipTest, exportAllAppendsTheArchiveNamesAndStopsAtTheEmptyEntry)
{
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::vector<std::string> names = {"u.m"};
    // "empty.txt" has size 0, so the export fails there, after the others.
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_EQ(names, (std::vector<std::string>{"u.m", "case.xml", "u.m", "l.m", "empty.txt"}));
    EXPECT_EQ(slurp(out / "case.xml"), "<CASE/>");
    EXPECT_EQ(slurp(out / "l.m"), "lower");
    EXPECT_FALSE(fs::exists(out / "empty.txt"));
}

TEST_F(ioFileTest, exportAllWritesSubFolderEntriesWhereTheFolderExists)
{
    spit(dir / "a", "A");
    spit(dir / "b", "B");
    const std::string archive = (dir / "x.zip").string();
    ASSERT_TRUE(ioFile::writeToZipFile(archive, {"a.txt", "sub\\b.txt"}, {(dir / "a").string(), (dir / "b").string()}));
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::vector<std::string> names;
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names)); // no "sub" folder yet
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
    fs::create_directories(out / "sub");
    names.clear();
    ASSERT_TRUE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_EQ(slurp(out / "sub" / "b.txt"), "B");
}

TEST_F(ioFileTest, exportAllOfAFolderEntryOrABrokenDirectoryFails)
{
    const std::string archive = (dir / "f.zip").string();
    spit(archive, zipFixture::build({{"a.txt", "A"}, {"folder/", ""}}));
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::vector<std::string> names;
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_EQ(slurp(out / "a.txt"), "A");

    // A directory whose second record is broken: nothing is listed or written.
    std::string bytes = zipFixture::build({{"b.txt", "B"}, {"c.txt", "C"}});
    const std::string record("PK\x01\x02", 4);
    const std::size_t second = bytes.find(record, bytes.find(record) + 1);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 3] = 9;
    spit(archive, bytes);
    names.clear();
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fs::exists(out / "b.txt"));
}

// Records every percentage reported.
struct progressLog : VYR::SYSTEM::callBack {
    bool setValue(float percentage) override
    {
        values.push_back(percentage);
        return callBack::setValue(percentage);
    }
    std::vector<float> values;
};

TEST_F(ioFileTest, writeToZipFileReportsProgressPerEntry)
{
    std::vector<std::string> names, sources;
    for (const char* n : {"a", "b", "c"}) {
        spit(dir / n, n);
        names.push_back(n);
        sources.push_back((dir / n).string());
    }
    progressLog progress;
    ASSERT_TRUE(ioFile::writeToZipFile((dir / "x.zip").string(), names, sources, &progress));
    EXPECT_EQ(progress.values, (std::vector<float>{1, 33, 66, 99, 100}));

    // Seven entries: (i + 1) x 99 / 7 has a fraction of sevenths, which
    // whole-number arithmetic would drop (14 in place of 14 1/7).
    for (const char* n : {"d", "e", "f", "g"}) {
        spit(dir / n, n);
        names.push_back(n);
        sources.push_back((dir / n).string());
    }
    progressLog seven;
    ASSERT_TRUE(ioFile::writeToZipFile((dir / "seven.zip").string(), names, sources, &seven));
    const std::vector<double> sevenths = {1, 14.142857, 28.285714, 42.428571, 56.571429, 70.714286, 84.857143, 99, 100};
    ASSERT_EQ(seven.values.size(), sevenths.size());
    for (std::size_t k = 0; k < sevenths.size(); ++k)
        EXPECT_NEAR(seven.values[k], sevenths[k], 1e-4) << "report " << k;

    progressLog mismatch;
    EXPECT_FALSE(ioFile::writeToZipFile((dir / "y.zip").string(), names, {}, &mismatch));
    EXPECT_EQ(mismatch.values, (std::vector<float>{1, 100}));
    EXPECT_FALSE(fs::exists(dir / "y.zip"));
}

TEST_F(ioFileTest, writeToZipFileWithListsOfDifferentLengthsCreatesNothing)
{
    spit(dir / "a", "A");
    EXPECT_FALSE(ioFile::writeToZipFile((dir / "x.zip").string(), {"a", "b"}, {(dir / "a").string()}));
    EXPECT_FALSE(fs::exists(dir / "x.zip"));
    EXPECT_FALSE(ioFile::writeToZipFile((dir / "y.zip").string(), {"a"}, {(dir / "missing").string()}));
    EXPECT_FALSE(ioFile::writeToZipFile((dir / "z.zip").string(), {std::string(520, 'n')}, {(dir / "a").string()}));
    ASSERT_TRUE(ioFile::writeToZipFile((dir / "empty.zip").string(), {}, {}));
    EXPECT_EQ(fs::file_size(dir / "empty.zip"), 22u); // the end record alone
    // An archive that cannot be completed leaves none (it left the entries
    // before the one that failed), and one that was there stays as it was.
    EXPECT_FALSE(fs::exists(dir / "y.zip"));
    EXPECT_FALSE(fs::exists(dir / "z.zip"));
    EXPECT_FALSE(ioFile::writeToZipFile((dir / "empty.zip").string(), {"a"}, {(dir / "missing").string()}));
    EXPECT_EQ(fs::file_size(dir / "empty.zip"), 22u);
}

// The archive writer (the sample maker's) saves as every save does; it
// wrote in place, truncating first.
TEST_F(ioFileTest, writeToZipFileKeepsWhatUsersExpectOfASave)
{
    // The checks run as another user too: the source is where all can read.
    const testSupport::sharedFolder sources;
    const std::string source = (sources.path() / "entry").string();
    spit(source, std::string(100, 'e'));
    fs::permissions(source, fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(testSupport::saveRuleFailures(
                  [&](const std::string& path) { return ioFile::writeToZipFile(path, {"entry"}, {source}); }, ".zip"),
        "");
}

// Extracting over files already there wrote each entry in place, cutting
// the file short first: a full disk or the size limit lost the old file.
// Each entry is saved as any file the program writes, but for a link in its
// place, which is refused: nothing is written outside the folder.
TEST_F(ioFileTest, exportAllKeepsWhatUsersExpectOfASaveButNeverFollowsALink)
{
    // The checks run as another user too: the archive is where all can read.
    const testSupport::sharedFolder sources;
    const std::string archive = (sources.path() / "x.zip").string();
    spit(archive, zipFixture::build({{"f.txt", std::string(100, 'x')}}));
    fs::permissions(archive, fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(testSupport::saveRuleFailures(
                  [&](const std::string& path) {
                      std::vector<std::string> names;
                      return ioFile::exportAllFromZipFile(archive, fs::path(path).parent_path().string(), names);
                  },
                  ".txt", testSupport::NEW_FILE_MODE, testSupport::linkAtPath::refused),
        "");
}

// Hostile archives: each is refused with false and one console line, writes
// nothing outside the target and allocates nothing near its lies.
struct hostileCase {
    const char* what;
    zipFixture::entry entry;
    const char* reason; // part of the console line
};

class hostileZipTest : public ioFileTest, public ::testing::WithParamInterface<hostileCase> { };

TEST_P(hostileZipTest, readIsRefusedWithOneLine)
{
    const auto& c = GetParam();
    ioFile::setMaxEntrySize(1 << 20);
    const std::string bytes = zipFixture::build({c.entry});
    void* data = nullptr;
    std::uint32_t length = 0;
    consoleCapture console;
    EXPECT_FALSE(ioFile::readFromMemoryZipFile(
        bytes.data(), static_cast<std::uint32_t>(bytes.size()), c.entry.name, data, length))
        << c.what;
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(console.lines.size(), 1u) << c.what;
    EXPECT_NE(console.lines[0].find(c.reason), std::string::npos) << console.lines[0];
}

const std::string payload(4000, 'z');

INSTANTIATE_TEST_SUITE_P(archives, hostileZipTest,
    ::testing::Values(hostileCase{"declared size above the cap", {"big.bin", "tiny", false, 2 << 20}, "above the cap"},
        hostileCase{"declared size of 4 GiB", {"big.bin", "tiny", true, 0xFFFFFFF0ll}, "above the cap"},
        hostileCase{"CRC mismatch", {"a.txt", "hello", false, -1, 0x12345678}, "CRC"},
        hostileCase{"CRC mismatch, deflated", {"a.txt", payload, true, -1, 0x12345678}, "CRC"},
        hostileCase{"declared smaller than it inflates", {"bomb.bin", payload, true, 100}, "CRC"},
        hostileCase{"declared larger than it inflates", {"short.bin", payload, true, 8000}, "truncated"},
        hostileCase{"payload cut short, stored", {"cut.bin", payload, false, -1, -1, 1000}, "truncated"},
        hostileCase{"payload cut short, deflated", {"cut.bin", payload, true, -1, -1, 10}, "truncated"},
        hostileCase{"ZIP64 field declaring 5 GiB",
            [] {
                zipFixture::entry e{"big.bin", "tiny", true, 5ll << 30};
                e.zip64 = true;
                return e;
            }(),
            "above the cap"}),
    [](const ::testing::TestParamInfo<hostileCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(ioFileTest, archivesOfUpTo65536EntriesAreReadToTheLast)
{
    std::vector<zipFixture::entry> entries(65535, zipFixture::entry{"a", "x"});
    entries.push_back({"last", "L"});
    std::string bytes = zipFixture::build(entries);
    // 65536 entries need the ZIP64 end record.
    const std::size_t end = bytes.size() - 22;
    const auto u32 = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        return v;
    };
    const std::uint32_t centralSize = u32(end + 12), centralOffset = u32(end + 16);
    bytes.resize(end);
    bytes += zipFixture::zip64End(65536, centralSize, centralOffset, end);
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        ioFile::readFromMemoryZipFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "last", data, length));
    EXPECT_EQ(take(data, length), "L");

    // One more is refused, with one line (the declaration alone decides).
    const std::string archive = (dir / "many.zip").string();
    spit(archive, "pad!" + zipFixture::zip64End(65537, 0, 0, 4));
    data = nullptr;
    consoleCapture console;
    EXPECT_FALSE(ioFile::readFromZipFile(archive, "a.txt", data, length));
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("more than 65536 entries"), std::string::npos) << console.lines[0];
}

// An archive opened once reads its directory once: every look-up was a walk
// of the directory from its start, and a case of 128 meshes behind 65 407
// other entries took many minutes to open. Two hundred look-ups and twenty
// reads of the entries behind 4000 others read less than three times what
// one walk of the directory (a look-up of a missing name) reads.
TEST_F(ioFileTest, anArchiveOpenedOnceReadsItsDirectoryOnce)
{
    std::vector<zipFixture::entry> entries;
    for (int k = 0; k < 4000; ++k)
        entries.push_back({std::string("d").append(std::to_string(k)), "x"});
    for (int k = 0; k < 20; ++k)
        entries.push_back(
            {std::string("n").append(std::to_string(k)), std::string("entry ").append(std::to_string(k))});
    // A name given again: the first entry of it is the one found.
    entries.push_back({"N3", "later"});
    const std::string archive = (dir / "many.zip").string();
    spit(archive, zipFixture::build(entries));

    std::uint64_t before = processIo::bytesRead();
    ASSERT_FALSE(ioFile::findFromZipFile(archive, {"missing"}));
    const std::uint64_t oneWalk = processIo::bytesRead() - before;
    ASSERT_GT(oneWalk, 4000u * 46) << "every record read";

    before = processIo::bytesRead();
    {
        VYR::IO::zipArchive zip(archive);
        ASSERT_TRUE(zip.isOpen());
        for (int round = 0; round < 10; ++round)
            for (int k = 0; k < 20; ++k) {
                std::uint64_t size = 0;
                ASSERT_TRUE(zip.entrySize(std::string("N").append(std::to_string(k)), size));
                EXPECT_EQ(size, 6u + std::to_string(k).size());
            }
        for (int k = 0; k < 20; ++k) {
            void* data = nullptr;
            std::uint32_t length = 0;
            ASSERT_TRUE(zip.read(std::string("n").append(std::to_string(k)), data, length, 100));
            EXPECT_EQ(take(data, length), std::string("entry ").append(std::to_string(k)));
        }
        EXPECT_TRUE(zip.contains({"d0", "D3999", "n19"}));
        EXPECT_FALSE(zip.contains({"d0", "missing"}));
    }
    EXPECT_LT(processIo::bytesRead() - before, 3 * oneWalk);
}

// An honest ZIP64 archive marks sizes and offsets too large for their
// fields as 0xFFFFFFFF and gives them in its ZIP64 extra field; such an
// archive was refused as declaring 4 GiB entries. This one is Python's
// zipfile's own (ZIP64_LIMIT lowered to 4, so that every size and every
// offset past 4 takes the ZIP64 form, with the ZIP64 end record): a
// deflated "case.xml" whose record marks both sizes, and a stored "u.m"
// whose record marks its offset too.
TEST_F(ioFileTest, zip64ArchivesGiveTheirRealSizesAndOffsets)
{
    const char* hex = "504b03042d00000008008318225853d8fb27ffffffffffffffff08001400636173652e786d6c01001000380000000000"
                      "00001300000000000000b371760c7655f04cb1553254d2b7b3219a0700504b03042d0000000000831822583fe6ff17ff"
                      "ffffffffffffff03001400752e6d010010000b000000000000000b000000000000007570706572206d6f64656c504b01"
                      "022d032d00000008008318225853d8fb27ffffffffffffffff080014000000000000000000800100000000636173652e"
                      "786d6c0100100038000000000000001300000000000000504b01022d032d0000000000831822583fe6ff17ffffffffff"
                      "ffffff03001c0000000000000000008001ffffffff752e6d010018000b000000000000000b000000000000004d000000"
                      "00000000504b06062c000000000000002d002d0000000000000000000200000000000000020000000000000097000000"
                      "000000008d00000000000000504b060700000000240100000000000001000000504b0506000000000200020097000000"
                      "8d0000000000";
    std::string python;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        python.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    ASSERT_EQ(python.size(), 390u);
    std::string caseXml;
    for (int k = 0; k < 4; ++k)
        caseXml += "<CASE Id=\"1\"/>";

    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ioFile::readFromMemoryZipFile(python.data(), std::uint32_t(python.size()), "case.xml", data, length));
    EXPECT_EQ(take(data, length), caseXml);
    const std::string archive = (dir / "python64.zip").string();
    spit(archive, python);
    ASSERT_TRUE(ioFile::readFromZipFile(archive, "U.M", data, length));
    EXPECT_EQ(take(data, length), "upper model");

    // The test archives' own ZIP64 form, read and exported alike.
    zipFixture::entry first{"a.txt", std::string(3000, 'a'), true}, second{"b.txt", "bee"};
    first.zip64 = second.zip64 = true;
    spit(archive, zipFixture::build({first, second}));
    std::uint64_t size = 0;
    ASSERT_TRUE(ioFile::zipEntrySize(archive, "a.txt", size));
    EXPECT_EQ(size, 3000u);
    const fs::path out = dir / "out64";
    fs::create_directories(out);
    std::vector<std::string> names;
    ASSERT_TRUE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_EQ(slurp(out / "a.txt"), std::string(3000, 'a'));
    EXPECT_EQ(slurp(out / "b.txt"), "bee");
}

// Which end record an archive is read by. The last end signature in the
// last 64 KiB was taken, so an end record hidden in the real one's comment
// showed a directory of its own while other ZIP tools read the real one or
// refused the file. The end record is the one nearest the end whose
// comment reaches exactly the last byte; with none, the file is refused.
// Each archive holds "real.txt"; a fake end record points at a second
// archive's directory, holding "fake.txt", laid inside a comment.
TEST_F(ioFileTest, theEndRecordIsTheOneWhoseCommentEndsTheFile)
{
    const std::string real = zipFixture::build({{"real.txt", "real"}});
    const std::string fake = zipFixture::build({{"fake.txt", "fake"}});
    // The archive with its end record's comment set to `comment`.
    const auto commented = [](std::string archive, const std::string& comment) {
        archive.resize(archive.size() - 2);
        zipFixture::put16(archive, static_cast<std::uint32_t>(comment.size()));
        return archive + comment;
    };
    // An end record of 22 bytes alone whose comment length is `length`.
    const auto endRecord = [](std::uint32_t length) {
        std::string bytes;
        zipFixture::put32(bytes, 0x06054b50);
        bytes += std::string(16, '\0');
        zipFixture::put16(bytes, length);
        return bytes;
    };
    const std::string note = "made by the practice";
    // The ZIP64 form of `real`: its end record replaced by the ZIP64 end
    // record, the locator and an end record that defers to them.
    const std::string real64 = [&real] {
        const std::size_t end = real.size() - 22;
        const auto u32 = [&real](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i)
                v = v << 8 | static_cast<unsigned char>(real[at + std::size_t(i)]);
            return v;
        };
        return real.substr(0, end) + zipFixture::zip64End(1, u32(end + 12), u32(end + 16), end);
    }();
    struct archiveCase {
        const char* what;
        std::string bytes;
        const char* opens; // the entry read, or null when refused
    };
    const archiveCase cases[] = {
        {"no comment", real, "real.txt"},
        {"a comment", commented(real, note), "real.txt"},
        {"a comment of the largest length", commented(real, std::string(0xFFFF, 'c')), "real.txt"},
        {"a comment holding an end signature and text after it",
            commented(real, "PK\x05\x06 and then more text than an end record holds"), "real.txt"},
        {"a comment ending in an end signature", commented(real, note + "PK\x05\x06"), "real.txt"},
        {"a comment holding an end record that claims too short a comment", commented(real, endRecord(3) + note),
            "real.txt"},
        {"a comment holding another archive whose end record stops short of the end", commented(real, fake + note),
            "real.txt"},
        {"a comment holding another archive whose end record ends the file", commented(real, commented(fake, note)),
            "fake.txt"},
        {"a comment ending in another archive whose end record has no comment", commented(real, fake), "fake.txt"},
        {"another archive in the comment and bytes after the comment", commented(real, fake + note) + "tail", nullptr},
        {"bytes after the end record", real + "tail", nullptr},
        {"bytes after the comment", commented(real, note) + "\n", nullptr},
        {"a comment shorter than its length says", commented(real, note).substr(0, real.size() + 5), nullptr},
        {"a ZIP64 archive with a comment", commented(real64, note), "real.txt"},
        {"a ZIP64 archive with another archive in the comment", commented(real64, fake + note), "real.txt"},
        {"a ZIP64 archive with bytes after the comment", commented(real64, note) + "x", nullptr},
    };
    for (const archiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"real.txt", "fake.txt"}) {
            void* data = nullptr;
            std::uint32_t length = 0;
            consoleCapture console;
            const bool read = ioFile::readFromMemoryZipFile(
                c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), name, data, length);
            const bool expected = c.opens && std::strcmp(c.opens, name) == 0;
            EXPECT_EQ(read, expected) << name;
            if (read) {
                EXPECT_EQ(take(data, length), std::string(name, 4));
            }
            if (!c.opens) {
                EXPECT_EQ(console.lines.size(), 1u);
                if (!console.lines.empty()) {
                    EXPECT_NE(console.lines[0].find("not a readable ZIP archive"), std::string::npos)
                        << console.lines[0];
                }
            }
        }
    }
}

// An archive's directory is read in one pass over its bytes, its records'
// extra fields parsed in memory: an archive of 820 records whose extra
// fields held 16 383 empty headers each was walked a seek a header, and
// twice, and took a minute and a half to open. An open and a read of the
// last entry read the archive's bytes about once, in a few reads.
TEST_F(ioFileTest, largeExtraFieldsAreReadInOnePass)
{
    std::string emptyHeaders;
    for (int k = 0; k < 16383; ++k)
        emptyHeaders += std::string("\x99\x99\0\0", 4);
    std::vector<zipFixture::entry> entries;
    for (int k = 0; k < 64; ++k) {
        zipFixture::entry e{std::string("f").append(std::to_string(k)), "x"};
        e.extra = emptyHeaders;
        entries.push_back(e);
    }
    const std::string archive = (dir / "extra.zip").string();
    spit(archive, zipFixture::build(entries));
    const std::uint64_t archiveSize = fs::file_size(archive);
    ASSERT_GT(archiveSize, 64u * 65532);

    const std::uint64_t bytesBefore = processIo::bytesRead(), callsBefore = processIo::readCalls();
    {
        VYR::IO::zipArchive zip(archive);
        ASSERT_TRUE(zip.contains({"f0", "F63"}));
        void* data = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(zip.read("f63", data, length, 10));
        EXPECT_EQ(take(data, length), "x");
    }
    EXPECT_LT(processIo::bytesRead() - bytesBefore, archiveSize + archiveSize / 4);
    EXPECT_LT(processIo::readCalls() - callsBefore, 20u);
}

// Directory records that point at the same bytes let an archive of a few
// hundred kilobytes inflate to gigabytes: one open archive inflates each
// part of its bytes for one entry only. The entry read first is read again
// as often as asked; another that reaches into its bytes is refused with
// one line, and so is the export of an archive that holds one.
TEST_F(ioFileTest, entriesThatShareTheirBytesAreReadForOneOnly)
{
    const std::string bytes(5000, 'q');
    zipFixture::entry first{"a.bin", bytes, true}, again{"b.bin", "", true}, own{"c.bin", "own", true};
    again.sharesWith = 0;
    const std::string archive = (dir / "shared.zip").string();
    spit(archive, zipFixture::build({first, again, own}));

    const auto read = [](VYR::IO::zipArchive& zip, const std::string& name) {
        void* data = nullptr;
        std::uint32_t length = 0;
        if (!zip.read(name, data, length, 1 << 20))
            return std::string("refused");
        return take(data, length);
    };
    {
        VYR::IO::zipArchive zip(archive);
        EXPECT_EQ(read(zip, "a.bin"), bytes);
        consoleCapture console;
        EXPECT_EQ(read(zip, "b.bin"), "refused");
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find("b.bin shares its bytes with entry a.bin"), std::string::npos)
            << console.lines[0];
        EXPECT_EQ(read(zip, "a.bin"), bytes);
        EXPECT_EQ(read(zip, "c.bin"), "own");
    }
    {
        // Whichever comes first is the one read.
        VYR::IO::zipArchive zip(archive);
        consoleCapture console;
        EXPECT_EQ(read(zip, "b.bin"), bytes);
        EXPECT_EQ(read(zip, "a.bin"), "refused");
        std::string pieces;
        EXPECT_FALSE(zip.readInPieces("a.bin", 1 << 20, [&pieces](const unsigned char* p, std::size_t n) {
            pieces.append(reinterpret_cast<const char*>(p), n);
            return true;
        }));
        EXPECT_EQ(pieces, "");
    }
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::vector<std::string> names;
    consoleCapture console;
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_EQ(slurp(out / "a.bin"), bytes);
    EXPECT_FALSE(fs::exists(out / "b.bin"));
    EXPECT_FALSE(fs::exists(out / "c.bin"));
}

TEST_F(ioFileTest, exportAllReportsAnEntryThatCannotBeWritten)
{
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full takes every open and refuses every write, like a full disk.
    const std::string archive = (dir / "full.zip").string();
    spit(archive, zipFixture::build({{"full", "x"}}));
    std::vector<std::string> names;
    consoleCapture console;
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, "/dev", names));
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("cannot write entry full"), std::string::npos) << console.lines[0];
}

TEST_F(ioFileTest, exportAllRefusesNamesThatLeaveTheTarget)
{
    const fs::path out = dir / "deep" / "out";
    fs::create_directories(out);
    const char* names[] = {
        "../evil.txt", "/tmp/evil.txt", "\\evil.txt", "C:evil.txt", "a/../../evil.txt", "..\\evil.txt", "ok\x01.txt"};
    for (const char* bad : names) {
        const std::string archive = (dir / "slip.zip").string();
        spit(archive, zipFixture::build({{"fine.txt", "fine"}, {bad, "evil"}}));
        std::vector<std::string> listed;
        consoleCapture console;
        EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), listed)) << bad;
        EXPECT_EQ(console.lines.size(), 1u) << bad;
    }
    std::vector<std::string> everything;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename() == "evil.txt" || e.path().filename() == "ok\x01.txt")
            everything.push_back(e.path().string());
    EXPECT_TRUE(everything.empty());
    EXPECT_FALSE(fs::exists("/tmp/evil.txt") && slurp("/tmp/evil.txt") == "evil");
}

TEST_F(ioFileTest, exportAllRefusesLinkEntriesAndNeverFollowsALinkInTheTarget)
{
    const fs::path out = dir / "out", outside = dir / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    const std::string archive = (dir / "link.zip").string();

    zipFixture::entry link{"link", "/etc"};
    link.madeBy = 0x0314;
    link.externalAttributes = 0120777u << 16;
    spit(archive, zipFixture::build({link}));
    std::vector<std::string> names;
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_FALSE(fs::exists(out / "link"));

    // A link already in the target folder is not followed.
    fs::create_directory_symlink(outside, out / "sub");
    spit(archive, zipFixture::build({{"sub/x.txt", "x"}}));
    names.clear();
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    fs::create_symlink(outside / "y.txt", out / "y.txt");
    spit(archive, zipFixture::build({{"y.txt", "y"}}));
    names.clear();
    EXPECT_FALSE(ioFile::exportAllFromZipFile(archive, out.string(), names));
    EXPECT_FALSE(fs::exists(outside / "y.txt"));
}

} // namespace

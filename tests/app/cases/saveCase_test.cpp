#include "app/cases/caseFolders.h"
#include "app/cases/caseXmlHelpers.h"
#include "app/cases/stagedFiles.h"

#include "platform/window/window.h"
#include "tests/app/cases/caseFixtures.h"
#include "tests/engine/system/consoleCapture.h"
#include "tests/support/saveRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <thread>

using namespace casetest;
using VYR::MESH::EDITING::editMeshNode;

namespace {

const std::vector<std::string> NEW_CASE_INFO = {"a2", "Surgery", "a4", "Doctor", "a6", "a7", "P-1", "Patient", "a10",
    "a11", "Street", "Town", "Land", "1970-03-05", "chart", "F"};

class saveCaseTest : public ::testing::Test {
protected:
    ~saveCaseTest() override { stagedFiles::setStageFault({}); }

    // A new case with two meshes and tool data in its one model set.
    void makeCase()
    {
        host.sheet.newCase(NEW_CASE_INFO);
        orthoModelSet& set = host.sheet.getOrthoModelSet(0);
        makeTetra(set.mesh(0), 1);
        makeTetra(set.mesh(1), 2);
        set.setFlag(modelSet::LOADED | modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
        set.date.wDay = 5;
        set.date.wMonth = 3;
        set.date.wYear = 2024;
        set.openedMouthUpper.m[12] = 0.25f;
        set.openedMouthLower.m[13] = -2;
        set.archLines[1].controlPoints.push_back({{1, 2, 3}, 1, 1});
        set.teeth.rows[0][15].controlPoints.push_back({{0.5f, 0, -1}, 3, 0});
        auto item = std::make_unique<sectionData::sectionItem>();
        item->caption = "Midline";
        item->planeType = 2;
        item->offset = 1.5f;
        set.sections.items.push_back(std::move(item));
    }
    // Opens a saved case of `from`'s data folder in another host, as the
    // case list would: the case's row with its file.
    static bool openSaved(
        caseTestHost& other, const caseTestHost& from, const std::string& caseFile = "C-00001/case.xml")
    {
        std::vector<std::string> info(NEW_CASE_INFO.begin(), NEW_CASE_INFO.begin() + 13);
        info.push_back(caseFile);
        info.insert(info.end(), NEW_CASE_INFO.begin() + 13, NEW_CASE_INFO.end());
        other.settings.dataFolder = from.settings.dataFolder;
        return other.sheet.openCase(info);
    }
    // Every file of the saved-cases folder.
    std::map<std::string, std::string> saved() const { return snapshot(host.savedCases()); }
    caseTestHost host;
};

TEST_F(saveCaseTest, aNewCaseSavesAsAFolderFilesAndARowAndReopensUnchanged)
{
    makeCase();
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "C-00001");
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0], (std::pair<std::string, std::string>{"C-00001/case.xml", "P-1"}));
    const fs::path folder = host.savedCases() + "C-00001";
    size_t models = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.front(), '.') << "a temporary was left: " << name;
        struct stat st { };
        ::stat(e.path().c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        models += name.starts_with("ORTHM") && name.ends_with(".m");
    }
    EXPECT_EQ(models, 2u);
    const orthoModelSet& before = host.sheet.getOrthoModelSet(0);
    const std::vector<std::string> names = before.fileNames;
    EXPECT_TRUE(names[0].starts_with("ORTHM0"));
    EXPECT_TRUE(names[1].starts_with("ORTHM1"));

    caseTestHost other;
    // Its "case.xml" is read once: the models' files are measured from what
    // that read gave.
    const std::uint64_t parsed = caseXml::casesParsed();
    ASSERT_TRUE(openSaved(other, host));
    EXPECT_EQ(caseXml::casesParsed() - parsed, 1u);
    EXPECT_EQ(other.sheet.caseNumber, 1u);
    EXPECT_EQ(other.sheet.caseInfo[workSheet::CASE_CODE], "C-00001");
    EXPECT_EQ(other.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    EXPECT_EQ(other.sheet.caseInfo[workSheet::PATIENT], "Patient");
    const orthoModelSet& after = other.sheet.getOrthoModelSet(0);
    EXPECT_EQ(after.flags, modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
    EXPECT_EQ(after.fileNames, names);
    EXPECT_EQ(after.date.wDay, 5);
    EXPECT_EQ(after.date.wMonth, 3);
    EXPECT_EQ(after.date.wYear, 2024);
    EXPECT_EQ(after.openedMouthUpper.m[12], 0.25f);
    EXPECT_EQ(after.openedMouthLower.m[13], -2.0f);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(samePolyline(after.archLines[i], before.archLines[i])) << i;
    EXPECT_TRUE(sameTeeth(after.teeth, before.teeth));
    ASSERT_EQ(after.sections.count(), 1u);
    EXPECT_TRUE(sameSection(*after.sections.items[0], *before.sections.items[0]));
    // The meshes load when first asked for.
    for (unsigned i = 0; i < 2; ++i) {
        const auto& mesh = other.sheet.getCurrentMesh(i);
        ASSERT_EQ(mesh.fn(), 4u);
        EXPECT_FLOAT_EQ(mesh.vPos(1u).x, float(i + 1));
    }
    EXPECT_TRUE(other.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
}

// A saved case from the database comes in under the same bound as an
// archive: its models load only when first shown, so their files are
// measured by their headers when the case is opened. A case whose models
// do not fit is refused and the open case kept, its models untouched.
TEST_F(saveCaseTest, aSavedCaseWhoseModelsPassTheBoundIsRefusedAndTheOpenCaseKept)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    const std::uint64_t held = set.mesh(0).openBytes() + set.mesh(1).openBytes();
    const struct {
        const char* what;
        std::uint64_t limit;
        bool opens;
    } rows[] = {
        {"room for twice both models", 2 * held + (1 << 20), true},
        {"a byte short of what both models hold", held - 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost other;
        other.sheet.caseInfo[workSheet::PATIENT] = "open before";
        makeTetra(other.sheet.getModelSet(0).mesh(0), 7);
        other.sheet.getModelSet(0).setFlag(modelSet::LOADED);
        other.sheet.caseMeshLimit = r.limit;
        EXPECT_EQ(openSaved(other, host), r.opens);
        if (r.opens) {
            EXPECT_EQ(other.sheet.getCurrentMesh(1).fn(), 4u);
            continue;
        }
        EXPECT_EQ(other.sheet.caseInfo[workSheet::PATIENT], "open before");
        EXPECT_EQ(other.sheet.caseInfo[workSheet::CASE_FILE], "");
        EXPECT_FLOAT_EQ(other.sheet.getCurrentMesh(0).vPos(1u).x, 7.0f);
    }

    // The same case naming two binary STL tetrahedra: an STL is measured by
    // what its reader holds at its peak. Each face is three vertices until
    // they are welded (160 bytes each), the face (48), its three corners
    // (112 each) and its index (4): 868 bytes, 3472 a tetrahedron; while it
    // is read, its file (84 + 4 * 50 bytes) and 48 bytes a face more, 476.
    // The second is read while the first is held: 3472 + 3472 + 476 = 7420.
    const std::string folder = host.savedCases() + "C-00001/";
    editMeshNode stl;
    for (const char* name : {"u.stl", "l.stl"}) {
        makeTetra(stl, 3);
        ASSERT_TRUE(stl.writeStlToFile(folder + name, true, nullptr));
        ASSERT_EQ(fs::file_size(folder + name), 284u);
    }
    std::string text = readBytes(folder + "case.xml");
    for (const auto& [element, name] : {std::pair{"<Mesh0", "u.stl"}, {"<Mesh1", "l.stl"}}) {
        const size_t from = text.find("MeshFilename=\"", text.find(element)) + 14;
        text.replace(from, text.find('"', from) - from, name);
    }
    writeBytes(folder + "case.xml", text);
    for (const auto& [limit, opens] : {std::pair{std::uint64_t(7420), true}, {std::uint64_t(7419), false}}) {
        SCOPED_TRACE(limit);
        caseTestHost other;
        other.sheet.caseInfo[workSheet::PATIENT] = "open before";
        other.sheet.caseMeshLimit = limit;
        EXPECT_EQ(openSaved(other, host), opens);
        EXPECT_EQ(other.sheet.caseInfo[workSheet::PATIENT], opens ? "Patient" : "open before");
        if (opens) {
            EXPECT_EQ(other.sheet.getCurrentMesh(1).fn(), 4u);
        }
    }
}

// Accented and non-Latin text, a high byte right before a closing quote
// among it, reads back from "case.xml" byte for byte: section captions and
// model file names.
TEST_F(saveCaseTest, accentedAndNonLatinTextReadsBackByteForByte)
{
    const std::string texts[] = {"Pe\xF1\x61", "caf\xE9", "Jos\xE9 Mar\xED\x61", "Dvo\xC5\x99\xC3\xA1k",
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xE6\x9D\x8E", "\x80\x9F\xFF", "\xF1", "a&#x41;\"'<>&"};
    makeCase();
    orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    set.sections.items.clear();
    for (const std::string& text : texts) {
        auto item = std::make_unique<sectionData::sectionItem>();
        item->caption = text;
        set.sections.items.push_back(std::move(item));
    }
    set.fileNames = {"Pe\xF1\x61\xE9.m", "\xD0\x98\xD0\xB2\xF1.m"};
    ASSERT_TRUE(host.sheet.writeCaseToFile());

    caseTestHost other;
    ASSERT_TRUE(openSaved(other, host));
    const orthoModelSet& after = other.sheet.getOrthoModelSet(0);
    EXPECT_EQ(after.fileNames, set.fileNames);
    ASSERT_EQ(after.sections.count(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(after.sections.items[i]->caption, texts[i]);
    EXPECT_EQ(other.sheet.getCurrentMesh(0).fn(), 4u);
}

// A "case.xml" as earlier versions wrote it (indented, every attribute
// given), with arch lines, tooth measurements and section measures in two
// model sets (eleven points, faces of none, rounded and exponent
// coordinates, current points set and none): its points read as the text
// says; saved again it comes out on one line, the same elements, attributes
// and values in the same order, less what reads the same when missing (a
// section's plane type 0 and its line without points); and saved from that
// it comes out byte for byte.
TEST_F(saveCaseTest, aWrittenCaseWithPolylinesSavesAgainByteForByte)
{
    const std::string written = readBytes(fs::path(PLENVUE_SOURCE_DIR) / "tests/app/cases/data/polylineCase.xml");
    ASSERT_FALSE(written.empty());
    const fs::path folder = host.savedCases() + "C-00001";
    fs::create_directories(folder);
    writeBytes(folder / "case.xml", written);
    float size = 1;
    for (const char* name : {"ORTHM024.m", "ORTHM124.m", "ORTHM03F.m", "ORTHM13F.m"})
        writeBytes(folder / name, tetraFile(host.root, size++, true));

    ASSERT_TRUE(openSaved(host, host));
    ASSERT_EQ(host.sheet.modelSets.size(), 2u);
    const orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    const auto& arch = set.archLines[0];
    ASSERT_EQ(arch.controlPoints.size(), 11u);
    EXPECT_EQ(arch.currentControlPoint.cV(), 10u);
    EXPECT_EQ(arch.controlPoints[0].position, VYR::MATH::point3<float>(12.3457f, 1.23457e8f, 3.5f));
    EXPECT_EQ(arch.controlPoints[4].faceIndex, 4294967295u);
    EXPECT_EQ(arch.controlPoints[10].faceIndex, 370u);
    EXPECT_EQ(arch.controlPoints[10].position, VYR::MATH::point3<float>(42, 1e-7f, -0.25f));
    EXPECT_EQ(set.archLines[1].controlPoints.at(1).meshIndex, 1u);
    EXPECT_EQ(set.archLines[1].currentControlPoint.cV(), 4294967295u);
    EXPECT_EQ(set.teeth.rows[1][3].controlPoints.at(0).position.x, -9.87654f);
    EXPECT_EQ(set.teeth.rows[0][0].currentControlPoint.cV(), 1u);
    ASSERT_EQ(set.sections.count(), 2u);
    EXPECT_EQ(set.sections.items[0]->measures.controlPoints.at(1).position.y, 5e10f);
    EXPECT_EQ(host.sheet.getOrthoModelSet(1).teeth.rows[1][8].controlPoints.at(0).faceIndex, 16u);

    // The file's line ends and indentation taken out, by hand.
    std::string compact;
    for (size_t at = 0; at < written.size();) {
        if (written.compare(at, 2, "\r\n") != 0) {
            compact += written[at++];
            continue;
        }
        for (at += 2; at < written.size() && written[at] == ' ';)
            ++at;
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{" />", "/>"},
             {"<SECTION1 Caption=\"Molar\" Offset=\"-2.75\" PlaneType=\"0\"><MEASURES0 CurrCP=\"4294967295\"/>"
              "</SECTION1>",
                 "<SECTION1 Caption=\"Molar\" Offset=\"-2.75\"/>"}}) {
        ASSERT_NE(compact.find(from), std::string::npos) << from;
        for (size_t at; (at = compact.find(from)) != std::string::npos;)
            compact.replace(at, from.size(), to);
    }
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_EQ(readBytes(folder / "case.xml"), compact);

    caseTestHost again;
    ASSERT_TRUE(openSaved(again, host));
    ASSERT_TRUE(again.sheet.writeCaseToFile());
    EXPECT_EQ(readBytes(folder / "case.xml"), compact);
}

// "case.xml" was written indented, with every attribute and an empty
// measuring line to every section: the 269 071 sections that fit in the
// 4 MiB a case is read with came back as 45 MB, a case no reader opens.
// Written on one line, less what reads the same when missing, a case read
// at the bound saves within it, and so opens again; it is read once. Each
// row fills a saved case's "case.xml" with one kind of record, as many as
// fit in the bound: sections as the tool adds them unnamed, sections named
// with two measuring points, and the points of a tooth's line.
TEST_F(saveCaseTest, aCaseReadAtTheBoundSavesWithinItAndOpensAgain)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const fs::path file = host.savedCases() + "C-00001/case.xml";
    const std::string base = readBytes(file);
    const auto point = [](size_t k) {
        const std::string name = (k < 10 ? "CP0" : "CP") + std::to_string(k);
        return "<" + name + " F=\"" + std::to_string(k) + "\" MeshIndex=\"0\"><POS X=\"" + std::to_string(k)
            + "\" Y=\"1.5\" Z=\"-2\"/></" + name + ">";
    };
    using set = orthoModelSet;
    struct row {
        const char* what;
        // The records take the place of `from` in the saved case, between
        // prefix and suffix; record k is the one at position k.
        std::string from, prefix, suffix;
        size_t first;
        std::function<std::string(size_t)> record;
        // How many of them a set read holds.
        std::function<size_t(const set&)> kept;
    };
    const row rows[] = {
        {"sections without name", "</Sections>", "", "</Sections>", 1,
            [](size_t k) { return "<SECTION" + std::to_string(k) + "/>"; },
            [](const set& s) { return size_t(s.sections.count() - 1); }},
        {"named sections with two measuring points", "</Sections>", "", "</Sections>", 1,
            [&](size_t k) {
                const std::string name = "SECTION" + std::to_string(k);
                return "<" + name + " Caption=\"Section\" Offset=\"2.5\" PlaneType=\"1\"><MEASURES0 CurrCP=\"1\">"
                    + point(0) + point(1) + "</MEASURES0></" + name + ">";
            },
            [](const set& s) { return size_t(s.sections.count() - 1); }},
        {"points of a tooth's line", "<M3 CurrCP=\"4294967295\"/>", "<M3 CurrCP=\"4294967295\">", "</M3>", 0, point,
            [](const set& s) { return s.teeth.rows[0][3].controlPoints.size(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const size_t at = base.find(r.from);
        ASSERT_NE(at, std::string::npos);
        std::string records;
        size_t count = 0;
        const size_t frame = base.size() - r.from.size() + r.prefix.size() + r.suffix.size();
        for (std::string next = r.record(r.first); frame + records.size() + next.size() <= caseXml::MAX_CASE_BYTES;
             next = r.record(r.first + ++count))
            records += next;
        const std::string text = base.substr(0, at) + r.prefix + records + r.suffix + base.substr(at + r.from.size());
        ASSERT_EQ(text.size(), frame + records.size());
        ASSERT_GT(count, 10000u);
        writeBytes(file, text);

        caseTestHost other;
        const std::uint64_t parsed = caseXml::casesParsed();
        ASSERT_TRUE(openSaved(other, host));
        EXPECT_EQ(caseXml::casesParsed() - parsed, 1u);
        EXPECT_EQ(r.kept(other.sheet.getOrthoModelSet(0)), count);
        ASSERT_TRUE(other.sheet.writeCaseToFile());
        const std::string written = readBytes(file);
        EXPECT_LE(written.size(), caseXml::MAX_CASE_BYTES);
        // It comes out as it was read, so it opens again as it opened.
        EXPECT_TRUE(written == text) << written.size() << " bytes written of " << text.size();
    }
}

// A case that grew past the bound in the program (the section tool adds
// sections without limit) is not saved, since its "case.xml" would not
// open again: its files stay as they were and the console says why. One
// whose file comes to the bound exactly is saved and opens again.
TEST_F(saveCaseTest, aCaseThatGrewPastTheBoundIsNotSaved)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const fs::path file = host.savedCases() + "C-00001/case.xml";
    const size_t size = fs::file_size(file);
    // A section <SECTION1 Caption="..."/> takes 22 bytes and its caption.
    for (const size_t over : {size_t(1), size_t(0)}) {
        SCOPED_TRACE(over);
        auto& items = host.sheet.getOrthoModelSet(0).sections.items;
        items.resize(1);
        items.push_back(std::make_unique<sectionData::sectionItem>());
        items.back()->caption = std::string(caseXml::MAX_CASE_BYTES - size - 22 + over, 'c');
        const auto before = saved();
        VYR::TEST::consoleCapture console;
        EXPECT_EQ(host.sheet.writeCaseToFile(), over == 0);
        if (over != 0) {
            EXPECT_EQ(saved(), before);
            EXPECT_NE(console.text.find("case.xml would hold 4194305 bytes, more than the 4194304 a case is read with"),
                std::string::npos)
                << console.text;
            continue;
        }
        EXPECT_EQ(fs::file_size(file), caseXml::MAX_CASE_BYTES);
        caseTestHost other;
        ASSERT_TRUE(openSaved(other, host));
        ASSERT_EQ(other.sheet.getOrthoModelSet(0).sections.count(), 2u);
        EXPECT_EQ(other.sheet.getOrthoModelSet(0).sections.items[1]->caption, items.back()->caption);
    }
}

// Every mesh gets a file of its own whose content matches its extension:
// a name that two meshes share, or that would not read back as the PLY
// the save writes, becomes a new unique name; each mesh reopens as saved.
TEST_F(saveCaseTest, eachMeshSavesToItsOwnFileThatReadsBack)
{
    const std::vector<std::vector<std::string>> namings
        = {{"same.m", "same.m"}, {"u.em2", "l.stl"}, {"noextension", "U.PLY"}};
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming[0] + " " + naming[1]);
        caseTestHost fresh;
        fresh.sheet.newCase(NEW_CASE_INFO);
        fresh.sheet.addModelSet();
        for (unsigned s = 0; s < 2; ++s) {
            orthoModelSet& set = fresh.sheet.getOrthoModelSet(s);
            makeTetra(set.mesh(0), float(2 * s + 1));
            makeTetra(set.mesh(1), float(2 * s + 2));
            set.fileNames = naming;
            set.setFlag(modelSet::LOADED);
        }
        ASSERT_TRUE(fresh.sheet.writeCaseToFile());
        const std::string caseFile = fresh.sheet.caseInfo[workSheet::CASE_FILE];
        std::set<std::string> names;
        for (unsigned s = 0; s < 2; ++s)
            for (const std::string& n : fresh.sheet.getModelSet(s).fileNames) {
                EXPECT_TRUE(n.ends_with(".m") || n.ends_with(".PLY")) << n;
                names.insert(n);
            }
        EXPECT_EQ(names.size(), 4u);

        caseTestHost other;
        ASSERT_TRUE(openSaved(other, fresh, caseFile));
        ASSERT_EQ(other.sheet.modelSets.size(), 2u);
        for (unsigned s = 0; s < 2; ++s) {
            modelSet& set = other.sheet.getModelSet(s);
            ASSERT_TRUE(set.loadFromFiles(false, set.baseFolder + "/"));
            for (unsigned i = 0; i < 2; ++i) {
                ASSERT_EQ(set.mesh(i).fn(), 4u);
                EXPECT_FLOAT_EQ(set.mesh(i).vPos(1u).x, float(2 * s + i + 1));
            }
        }
    }
}

// A model file that cannot be read is reported, and the case is not saved
// over it: its bytes stay as they were.
TEST_F(saveCaseTest, aModelFileThatWasNotReadIsNeverSavedOver)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const fs::path folder = host.savedCases() + "C-00001";
    const fs::path upper = folder / host.sheet.getModelSet(0).fileNames[0];
    const std::string broken = "ply\nformat ascii 1.0\nelement vertex 3\nend_header\n1 2\n";
    writeBytes(upper, broken);

    caseTestHost other;
    ASSERT_TRUE(openSaved(other, host));
    modelSet& set = other.sheet.getModelSet(0);
    EXPECT_FALSE(set.loadFromFiles(false, set.baseFolder + "/"));
    EXPECT_TRUE(set.isUnreadable(0));
    EXPECT_FALSE(set.isUnreadable(1));
    EXPECT_EQ(set.mesh(0).fn(), 0u);
    const auto before = saved();
    EXPECT_FALSE(other.sheet.writeCaseToFile());
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(readBytes(upper), broken);
}

TEST_F(saveCaseTest, aFailedSaveOfASavedCaseChangesNothing)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const auto before = saved();
    const auto rows = host.rows;
    // Changes that a failed save must not write.
    orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    makeTetra(set.mesh(0), 9);
    set.teeth.rows[1][0].controlPoints.push_back({{4, 4, 4}, 0, 1});
    struct row {
        const char* what;
        std::function<bool(const std::string&)> fault;
    };
    const row rows2[] = {
        {"the upper model file", [](const std::string& p) { return p.find("ORTHM0") != std::string::npos; }},
        {"the lower model file", [](const std::string& p) { return p.find("ORTHM1") != std::string::npos; }},
        {"case.xml", [](const std::string& p) { return p.ends_with("case.xml"); }},
    };
    for (const row& r : rows2) {
        SCOPED_TRACE(r.what);
        stagedFiles::setStageFault(r.fault);
        EXPECT_FALSE(host.sheet.writeCaseToFile());
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(host.rows, rows);
        EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    }
    stagedFiles::setStageFault({});
    EXPECT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_NE(saved(), before);
    EXPECT_EQ(host.rows, rows);
}

TEST_F(saveCaseTest, aFailedNewCaseLeavesNoFolderAndNoRow)
{
    struct row {
        const char* what;
        std::function<bool(const std::string&)> fault;
        bool failRow;
    };
    const row rows[] = {
        {"a model file", [](const std::string& p) { return p.ends_with(".m"); }, false},
        {"case.xml", [](const std::string& p) { return p.ends_with("case.xml"); }, false},
        {"the database row", {}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        makeCase();
        stagedFiles::setStageFault(r.fault);
        host.failAddCase = r.failRow;
        EXPECT_FALSE(host.sheet.writeCaseToFile());
        EXPECT_TRUE(fs::is_empty(host.savedCases()));
        EXPECT_TRUE(host.rows.empty());
        EXPECT_TRUE(host.sheet.caseInfo[workSheet::CASE_FILE].empty());
    }
}

TEST_F(saveCaseTest, anOpenedArchiveSavesAsANewCase)
{
    makeCase();
    // What the archive reader leaves: the bare "case.xml".
    host.sheet.caseInfo[workSheet::CASE_FILE] = "case.xml";
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    EXPECT_FALSE(fs::exists(host.savedCases() + "case.xml"));
    EXPECT_EQ(host.rows.size(), 1u);
}

// A termination signal in the middle of a save (here while the new case's
// row is being added, its files already in place) ends the process only
// once the save is whole: no case folder is left without its row. In a
// child; the alarm ends one the signal did not end, so that the test fails.
TEST_F(saveCaseTest, aTerminationSignalDuringASaveEndsTheProcessOnlyOnceTheSaveIsWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path row = fs::path(host.savedCases()) / "row added";
    EXPECT_EXIT(
        {
            ::alarm(60);
            plat::window::closeOnTerminationSignal(0);
            makeCase();
            host.sheet.host.database.addCase = [&](const std::string&, const std::string&) {
                ::kill(::getpid(), SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                writeBytes(row, "C-00001");
                return true;
            };
            host.sheet.writeCaseToFile();
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(host.savedCases() + "C-00001/case.xml"));
    EXPECT_TRUE(fs::exists(row)) << "the process ended between the case's files and its row";
}

// Every file put in place before the one that fails goes back: the one
// renamed in and the one written over in place (it has a second hard link)
// get their old bytes again, the new one goes.
TEST(stagedFiles, aCommitThatFailsPutsEveryEarlierFileBack)
{
    const fs::path dir = fs::path(std::getenv("TMPDIR"));
    writeBytes(dir / "a", "old a");
    writeBytes(dir / "linked", "old linked");
    fs::create_hard_link(dir / "linked", dir / "second");
    writeBytes(dir / "b", "old b");
    {
        stagedFiles staged;
        writeBytes(staged.stage((dir / "a").string()), "new a");
        writeBytes(staged.stage((dir / "linked").string()), "new linked, longer");
        writeBytes(staged.stage((dir / "c").string()), "new c");
        writeBytes(staged.stage((dir / "b").string()), "new b");
        // A file cannot replace a folder that holds something.
        fs::remove(dir / "b");
        fs::create_directories(dir / "b" / "inside");
        EXPECT_FALSE(staged.commit());
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "linked", "second"}));
    EXPECT_EQ(readBytes(dir / "a"), "old a");
    EXPECT_EQ(readBytes(dir / "linked"), "old linked");
    EXPECT_EQ(readBytes(dir / "second"), "old linked");
}

// The files of a case saved over the ones there keep what users expect of a
// save: the staging put every file in place as a new one of mode 0600, so a
// link became a plain file and lost its target's update, hard links were
// cut, owners, groups and modes lost, read-only files replaced, and a
// folder the user may not write refused every save. New files stay private
// to their user, as patients' files.
TEST(stagedFiles, filesSavedOverKeepWhatUsersExpect)
{
    const std::string bytes(100, 'c');
    auto save = [&](const std::string& path) {
        stagedFiles staged;
        const std::string temporary = staged.stage(path);
        if (temporary.empty())
            return false;
        std::ofstream out(temporary, std::ios::binary);
        out << bytes;
        out.close();
        return out.good() && staged.commit();
    };
    EXPECT_EQ(testSupport::saveRuleFailures(save, ".m", 0600), "");
}

// A temporary beside a file is named after it: for a name of 248 bytes
// or more its name passed the 255 bytes a file name may have, and the
// file could not be saved.
TEST(stagedFiles, filesNamedWithUpTo255BytesArePutInPlace)
{
    const fs::path dir = fs::path(std::getenv("TMPDIR"));
    const std::string replaced = std::string(253, 'r') + ".m", created = std::string(248, 'c') + ".m";
    writeBytes(dir / replaced, "old");
    {
        stagedFiles staged;
        for (const std::string& name : {replaced, created}) {
            const std::string temporary = staged.stage((dir / name).string());
            ASSERT_FALSE(temporary.empty()) << name.size();
            writeBytes(temporary, "new");
        }
        ASSERT_TRUE(staged.commit());
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{created, replaced}));
    EXPECT_EQ(readBytes(dir / replaced), "new");
}

} // namespace

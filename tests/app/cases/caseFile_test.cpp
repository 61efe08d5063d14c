/*
 * Checks how case XML files are read, written and numbered, and what remains in the worksheet when
 * reading fails. Tests write a document to the host's temporary root, or parse one in memory, and
 * pass it to the worksheet or to a single orthoModelSet; the resulting names, flags, points, dates
 * and console text are then compared. The worksheet keeps its state between steps of one test, so
 * a loop over rows clears it or plants a marker value before the next file is opened. For
 * numbering, a stored case is a file under savedCases() together with an entry in host.rows. Dates
 * are made predictable by replacing the fileCreationTime hook or by installing a fake clock for a
 * scope.
 */
#include "app/cases/caseFolders.h"
#include "app/cases/modelSetXml.h"
#include "app/cases/stagedFiles.h"

#include "app/cases/caseXmlHelpers.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "engine/system/callBack.h"
#include "platform/time/clock.h"
#include "tests/app/cases/caseFixtures.h"
#include "tests/engine/system/consoleCapture.h"
#include "tests/engine/system/recordingProgress.h"

using namespace casetest;
using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;
using VYR::TEST::recordingProgress;

namespace {

// GoogleTest builds a new fixture object for each test, so replaced hooks, added rows and
// worksheet contents do not carry over to the next test. Within one test nothing is put back, and
// later steps see what earlier ones left.
class caseFileTest : public ::testing::Test {
protected:
    // Calls that leave out the name share one path, so a later call takes the place of the earlier
    // case. A test that needs two cases on disk at once has to pass different names.
    fs::path writeCase(const std::string& text, const std::string& name = "case.xml")
    {
        const fs::path path = host.root / name;
        writeBytes(path, text);
        return path;
    }
    caseTestHost host;
};

TEST_F(caseFileTest, modelSetsAreMatchedByPosition)
{
    const fs::path path = writeCase("<CASE Id=\"12\" Version=\"2\"><ModelSets>"
                                    "<ModelSet0><Meshes><Mesh0 MeshFilename=\"a.m\"/></Meshes></ModelSet0>"
                                    "<ModelSet1><Meshes><Mesh0 MeshFilename=\"b.m\"/></Meshes></ModelSet1>"
                                    "</ModelSets></CASE>");
    ASSERT_TRUE(host.sheet.openCaseFromFile(path.string(), nullptr));
    EXPECT_EQ(host.sheet.caseNumber, 12u);
    ASSERT_EQ(host.sheet.modelSets.size(), 2u);
    EXPECT_EQ(host.sheet.getModelSet(0).fileNames[0], "a.m");
    EXPECT_EQ(host.sheet.getModelSet(1).fileNames[0], "b.m");
    // Model files lie beside the case.xml that names them.
    EXPECT_EQ(host.sheet.getModelSet(1).baseFolder, host.root.string() + "/");

    // An element counts only when the number in its name equals its position. ModelSet5 stands at
    // position 0 and is dropped; ModelSet1 stands at position 1 and is kept. The dropped one
    // leaves no gap, so "one.m" ends up in model set 0 of a list of one.
    const fs::path skipped = writeCase("<CASE Id=\"1\" Version=\"3\"><ModelSets>"
                                       "<ModelSet5><Meshes><Mesh0 MeshFilename=\"five.m\"/></Meshes></ModelSet5>"
                                       "<ModelSet1><Meshes><Mesh0 MeshFilename=\"one.m\"/></Meshes></ModelSet1>"
                                       "</ModelSets></CASE>");
    host.sheet.clear();
    ASSERT_TRUE(host.sheet.openCaseFromFile(skipped.string(), nullptr));
    ASSERT_EQ(host.sheet.modelSets.size(), 1u);
    EXPECT_EQ(host.sheet.getModelSet(0).fileNames[0], "one.m");
}

// Each file carries both layouts at once, with different mesh names, so the names that come back
// show which layout was read. Versions 2 and 3 take "cur.m" and "curl.m" from ModelSets; version
// 1, or no Version at all, takes "u.m" and "l.m" from the attributes of CASE.
TEST_F(caseFileTest, versionChoosesTheLayout)
{
    struct row {
        const char* version;
        int fileVersion;
        std::vector<std::string> upper, lower;
        bool ok;
    };
    const row rows[] = {
        {"Version=\"3\"", 3, {"cur.m"}, {"curl.m"}, true},
        {"Version=\"2\"", 2, {"cur.m"}, {"curl.m"}, true},
        {"Version=\"1\"", 1, {"u.m"}, {"l.m"}, true},
        {"", 1, {"u.m"}, {"l.m"}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        const fs::path path = writeCase(std::string("<CASE Id=\"4\" ") + r.version
            + " Mesh0=\"u.m\" Mesh1=\"l.m\"><ModelSets><ModelSet0><Meshes><Mesh0 MeshFilename=\"cur.m\"/>"
              "<Mesh1 MeshFilename=\"curl.m\"/></Meshes></ModelSet0></ModelSets></CASE>");
        int id = 0, version = 0;
        std::vector<std::string> upper, lower;
        EXPECT_EQ(host.sheet.readCaseFromFile(path.string(), id, version, upper, lower), r.ok);
        EXPECT_EQ(id, 4);
        EXPECT_EQ(version, r.fileVersion);
        EXPECT_EQ(upper, r.upper);
        EXPECT_EQ(lower, r.lower);
        // The file's version is reported only through the out parameter. The worksheet's own
        // version stays 2 for each row, also after reading a file of version 1 or 3.
        EXPECT_EQ(host.sheet.version, 2);
    }
    // Older files need both names; the worksheet is cleared without them.
    int id = 0, version = 0;
    std::vector<std::string> upper, lower;
    EXPECT_FALSE(
        host.sheet.readCaseFromFile(writeCase("<CASE Id=\"4\" Mesh0=\"u.m\"/>").string(), id, version, upper, lower));
    // A failed read can still leave results in the out parameters: the upper name was found and
    // stays, while the missing lower name makes the call return false. Callers must go by the
    // return value and not by whether the lists are filled.
    EXPECT_EQ(upper, std::vector<std::string>{"u.m"});
    EXPECT_TRUE(lower.empty());
    // The marker makes the clearing visible: if the failed open below left the worksheet alone,
    // the patient field would still hold this text.
    host.sheet.caseInfo[workSheet::PATIENT] = "kept?";
    EXPECT_FALSE(host.sheet.openCaseFromFile(writeCase("<CASE Id=\"4\" Mesh0=\"u.m\"/>").string(), nullptr));
    EXPECT_TRUE(host.sheet.caseInfo[workSheet::PATIENT].empty());
    // An older file whose meshes exist takes the lower file's creation time.
    writeBytes(host.root / "u.m", "x");
    writeBytes(host.root / "l.m", "y");
    // The hook gives "l.m" a time 400 days after the start of 1970 and other files day 0. 1970 has
    // 365 days, so day 400 falls in February 1971, and the year 1971 can only come from the lower
    // file.
    host.sheet.host.fileCreationTime = [](const std::string& p, int64_t& ns) {
        ns = (p.ends_with("l.m") ? 1000000000LL : 0LL) * 86400LL * 400LL;
        return true;
    };
    ASSERT_TRUE(
        host.sheet.openCaseFromFile(writeCase("<CASE Id=\"4\" Mesh0=\"u.m\" Mesh1=\"l.m\"/>").string(), nullptr));
    EXPECT_EQ(host.sheet.getModelSet(0).date.wYear, 1971);
    // The mesh files hold one byte each, yet the case opens: opening takes over names and date,
    // and the set is not marked as loaded.
    EXPECT_FALSE(host.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
    // Names with a folder part are not joined to the case's folder.
    EXPECT_FALSE(
        host.sheet.openCaseFromFile(writeCase("<CASE Id=\"4\" Mesh0=\"../u.m\" Mesh1=\"l.m\"/>").string(), nullptr));
}

// The rows are an unfinished tag, a root in lower case, a missing Id, an Id that is no number, a
// negative one, and 2147483648, one more than the largest Id accepted. Each must fail and also
// wipe what the worksheet held before.
TEST_F(caseFileTest, unreadableFilesClearTheWorksheet)
{
    for (const char* text : {"<CASE Id=\"1\"", "<case Id=\"1\"/>", "<CASE Version=\"2\"/>", "<CASE Id=\"x\"/>",
             "<CASE Id=\"-5\" Version=\"2\"/>", "<CASE Id=\"2147483648\" Version=\"2\"/>"}) {
        SCOPED_TRACE(text);
        host.sheet.caseInfo[workSheet::PATIENT] = "before";
        // The extra set has to disappear again: after a failed open the worksheet holds exactly
        // one model set, however many it had before.
        host.sheet.addModelSet();
        EXPECT_FALSE(host.sheet.openCaseFromFile(writeCase(text).string(), nullptr));
        EXPECT_EQ(host.sheet.modelSets.size(), 1u);
        EXPECT_TRUE(host.sheet.caseInfo[workSheet::PATIENT].empty());
    }
    // The counterpart to the failing rows: a root with a valid Id and Version is enough, and a
    // case without any ModelSets element still opens.
    EXPECT_TRUE(host.sheet.openCaseFromFile(writeCase("<CASE Id=\"1\" Version=\"2\"/>").string(), nullptr));
}

// A saved case was read whole however large (only an archive's "case.xml"
// was bounded, to 4 MiB), and the case list and the new-case numbering
// read every stored case so. Every reader of a case takes one of up to
// 4 MiB and refuses a byte more, with a console line that says so.
TEST_F(caseFileTest, everyReaderTakesACaseUpToTheBoundAndNoFurther)
{
    const std::string head = "<CASE Id=\"7\" Version=\"2\">", tail = "</CASE>";
    fs::create_directories(host.savedCases() + "S");
    const std::string path = host.savedCases() + "S/case.xml";
    host.rows.push_back({"S/case.xml", "p"});
    // One row of the case list as openCase takes it: entry 13 is the file's path relative to
    // savedCases(), and the other entries are filler that must not show up as the case code.
    std::vector<std::string> info(17, "x");
    info[13] = "S/case.xml";
    for (const size_t extra : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(extra);
        const bool read = extra == 0;
        // Blanks between the tags bring the file to the wanted size without changing its meaning,
        // so size alone decides the outcome. The two tags take 32 bytes, which leaves 4194272
        // blanks for a file exactly at the bound and one more for the file that must be refused.
        writeBytes(path, head + std::string(caseXml::MAX_CASE_BYTES + extra - head.size() - tail.size(), ' ') + tail);
        ASSERT_EQ(fs::file_size(path), caseXml::MAX_CASE_BYTES + extra);
        // Created inside the loop so that the lines of one size are not counted again for the
        // other.
        VYR::TEST::consoleCapture console;

        host.sheet.clear();
        EXPECT_EQ(host.sheet.openCaseFromFile(path, nullptr), read);
        EXPECT_EQ(host.sheet.caseNumber, read ? 7u : 0u);
        int id = 0, version = 0;
        std::vector<std::string> upper, lower;
        EXPECT_EQ(host.sheet.readCaseFromFile(path, id, version, upper, lower), read);
        EXPECT_EQ(id, read ? 7 : 0);
        // The new case is numbered after the stored one only when that is read.
        ASSERT_TRUE(host.sheet.newCase(std::vector<std::string>(16, "n")));
        EXPECT_EQ(host.sheet.caseNumber, read ? 8u : 1u);
        EXPECT_EQ(host.sheet.openCase(info), read);
        // The row holds "x" as its case code, so "C-00007" shows that the code is made from the Id
        // in the file. After a refused file the field is empty and does not keep the row's text.
        EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], read ? "C-00007" : "");

        const std::string line = "case.xml \"" + path + "\": larger than 4194304 bytes\n";
        size_t lines = 0;
        // Each search starts behind the previous match, so a line is counted once. Four are
        // expected for the oversized file, one from each of openCaseFromFile, readCaseFromFile,
        // newCase and openCase; a reader that refuses silently, or reports twice, changes the
        // count.
        for (size_t at = 0; (at = console.text.find(line, at)) != std::string::npos; at += line.size())
            ++lines;
        EXPECT_EQ(lines, read ? 0u : 4u) << console.text;
    }
}

// One model set with every kind of tool data and a fixed date.
void fillSet(orthoModelSet& set)
{
    set.date = {};
    set.date.wDay = 5;
    set.date.wMonth = 3;
    set.date.wYear = 2024;
    set.setFlag(modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
    // The matrix is stored row by row, so index 12 is row 3, column 0 and is written as fM30, and
    // index 13 is written as fM31. The expected text below depends on this: the upper transform
    // shows 0.25 in fM30, the lower one -2 in fM31.
    set.openedMouthUpper.m[12] = 0.25f;
    set.openedMouthLower.m[13] = -2;
    // The three parts of a control point are position, face index and mesh index, written as POS,
    // F and MeshIndex. This point therefore appears as F="7" MeshIndex="0".
    set.archLines[0].controlPoints.push_back({{1, 2, 3}, 7, 0});
    set.archLines[0].currentControlPoint = 0;
    // Row 1 belongs to the lower mesh, so the point is written as tooth M3 under Mesh1. No current
    // point is set for it, so its CurrCP is the "none" value 4294967295 although the tooth has a
    // point.
    set.teeth.rows[1][3].controlPoints.push_back({{0.5f, 0, -1}, 4, 1});
    auto item = std::make_unique<sectionData::sectionItem>();
    item->caption = "Midline";
    item->planeType = 1;
    item->offset = 0.25f;
    item->measures.controlPoints.push_back({{9, 8, 7}, 2, 1});
    // The set takes over ownership here and item is null afterwards, so every field has to be
    // filled in before this line.
    set.sections.items.push_back(std::move(item));
}

// Compares the output character by character, including indentation, attribute order and number
// format, because files already stored depend on that form. A change in the writer that fails here
// changes the file format, not just its looks.
TEST_F(caseFileTest, theWrittenDocumentIsExactlyTheCaseFormat)
{
    orthoModelSet set("", nullptr);
    fillSet(set);
    xmlDocument document;
    VYR::IO::XML::xmlComment("Plenvue - Case").connect(&document, true);
    VYR::IO::XML::xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&document, true);
    // connect returns the element as it hangs in the document, and that is what the later calls
    // fill. The xmlElement named in the expression is a temporary and is gone at the end of the
    // statement.
    xmlElement* root = xmlElement("CASE").connect(&document, true);
    root->setAttribute("Id", 3);
    root->setAttribute("Version", 2);
    writeModelSetXml(set, xmlElement("ModelSets").connect(root, true), "ModelSet0", {"U.m", "L.m"}, nullptr);
    ASSERT_TRUE(document.writeToFile((host.root / "case.xml").string()));
    std::string text = readBytes(host.root / "case.xml");
    // Lines end with CR LF as the document model writes them; compare without the CRs.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), std::count(text.begin(), text.end(), '\n'));
    std::erase(text, '\r');
    // The sixteen empty teeth of a row are alike: fold them for the comparison.
    std::string teeth;
    // Builds the text of a row in which all sixteen teeth are empty. The lower row has a point in
    // M3, so it does not match as a whole and stays written out, which lets the search for M3
    // further down find it.
    for (int p = 0; p < 16; ++p)
        teeth += "                        <M" + std::to_string(p) + " CurrCP=\"4294967295\" />\n";
    // The replacement does not contain the searched text, so each round removes one match and the
    // loop ends.
    for (size_t at; (at = text.find(teeth)) != std::string::npos;)
        text.replace(at, teeth.size(), "<16 empty teeth>\n");
    // Stops right after "fM30=" because the two transforms are alike up to there and differ in the
    // value that follows: 0.25 for the upper, 0 for the lower.
    const std::string identityRow = "fM01=\"0\" fM02=\"0\" fM03=\"0\" fM10=\"0\" fM11=\"1\" fM12=\"0\" fM13=\"0\" "
                                    "fM20=\"0\" fM21=\"0\" fM22=\"1\" fM23=\"0\" fM30=";
    const std::string expected = "<!--Plenvue - Case-->\n"
                                 "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
                                 "<CASE Id=\"3\" Version=\"2\">\n"
                                 "    <ModelSets>\n"
                                 "        <ModelSet0 LocalOrigo=\"1\" VirtualBase=\"1\">\n"
                                 "            <Date Day=\"5\" Month=\"3\" Year=\"2024\" />\n"
                                 "            <Meshes>\n"
                                 "                <Mesh0 MeshFilename=\"U.m\">\n"
                                 "                    <OpendMouthUpperTransform fM00=\"1\" "
        + identityRow
        + "\"0.25\" fM31=\"0\" fM32=\"0\" fM33=\"1\" />\n"
          "                    <MeasurementTeeth>\n"
          "<16 empty teeth>\n"
          "                    </MeasurementTeeth>\n"
          "                    <MeasurementArch CurrCP=\"0\">\n"
          "                        <CP00 F=\"7\" MeshIndex=\"0\">\n"
          "                            <POS X=\"1\" Y=\"2\" Z=\"3\" />\n"
          "                        </CP00>\n"
          "                    </MeasurementArch>\n"
          "                </Mesh0>\n"
          "                <Mesh1 MeshFilename=\"L.m\">\n"
          "                    <OpendMouthLowerTransform fM00=\"1\" "
        + identityRow
        + "\"0\" fM31=\"-2\" fM32=\"0\" fM33=\"1\" />\n"
          "                    <MeasurementTeeth>\n";
    // Only the beginning of the document is compared, up to the start of the lower teeth. The
    // searches below cover the tooth with a point and the section, and the last check covers the
    // closing tags.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("                        <M3 CurrCP=\"4294967295\">\n"
                        "                            <CP00 F=\"4\" MeshIndex=\"1\">\n"
                        "                                <POS X=\"0.5\" Y=\"0\" Z=\"-1\" />\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("                <Sections>\n"
                        "                    <SECTION0 Caption=\"Midline\" Offset=\"0.25\" PlaneType=\"1\">\n"
                        "                        <MEASURES0 CurrCP=\"4294967295\">\n"),
        std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("            </Meshes>\n        </ModelSet0>\n    </ModelSets>\n</CASE>\n")) << text;

    // Without the virtual base no transform is written; reading back gives identities.
    set.clearFlag(modelSet::VIRTUAL_BASE);
    xmlDocument plain;
    xmlElement* sets = xmlElement("ModelSets").connect(&plain, true);
    writeModelSetXml(set, sets, "ModelSet0", {"U.m", "L.m"}, nullptr);
    EXPECT_EQ(plain.writeTo().find("Opend"), std::string::npos);
    orthoModelSet back("", nullptr);
    back.openFromXML(*caseXml::childElement(*sets, "ModelSet0"), nullptr);
    EXPECT_FALSE(back.hasFlag(modelSet::VIRTUAL_BASE));
    // The set in memory still holds 0.25 here, since only the flag was cleared. The 0 shows that
    // the value was not written and that reading supplies the identity instead.
    EXPECT_EQ(back.openedMouthUpper.m[12], 0.0f);
}

TEST_F(caseFileTest, modelSetElementReadingRules)
{
    struct row {
        const char* what;
        const char* xml;
        // A plain function pointer is enough because the lambdas below capture nothing; a check
        // can look only at the set it is given.
        void (*check)(const orthoModelSet&);
    };
    const row rows[] = {
        {"VirtualBase 1 without transforms gives identities", "<ModelSet0 VirtualBase=\"1\" />",
            [](const orthoModelSet& s) {
                EXPECT_TRUE(s.hasFlag(modelSet::VIRTUAL_BASE));
                EXPECT_EQ(s.openedMouthLower.m[0], 1.0f);
            }},
        {"the lower transform inside Mesh0 still counts",
            "<ModelSet0 VirtualBase=\"1\"><Meshes><Mesh0><OpendMouthLowerTransform fM00=\"1\" fM11=\"1\" "
            "fM22=\"1\" fM33=\"1\" fM30=\"4\"/></Mesh0></Meshes></ModelSet0>",
            [](const orthoModelSet& s) { EXPECT_EQ(s.openedMouthLower.m[12], 4.0f); }},
        {"Sections outside Meshes are ignored", "<ModelSet0><Sections><SECTION0 Caption=\"x\"/></Sections></ModelSet0>",
            [](const orthoModelSet& s) { EXPECT_EQ(s.sections.count(), 0u); }},
        {"Mesh1 at position 0 is not a mesh", "<ModelSet0><Meshes><Mesh1 MeshFilename=\"x.m\"/></Meshes></ModelSet0>",
            [](const orthoModelSet& s) {
                // Meshes follow the same rule as model sets: the number in the name must equal the
                // position. Mesh1 standing first is neither taken as mesh 0 nor put in the place
                // of mesh 1.
                EXPECT_TRUE(s.fileNames[0].empty());
                EXPECT_TRUE(s.fileNames[1].empty());
            }},
        {"Mesh2 has no place to go",
            "<ModelSet0><Meshes><Mesh0 MeshFilename=\"a\"/><Mesh1 MeshFilename=\"b\"/><Mesh2 MeshFilename=\"c\"/>"
            "</Meshes></ModelSet0>",
            [](const orthoModelSet& s) {
                EXPECT_EQ(s.fileNames, (std::vector<std::string>{"a", "b"}));
            }},
        {"LocalOrigo other than 1 leaves the flag clear", "<ModelSet0 LocalOrigo=\"2\"/>",
            [](const orthoModelSet& s) { EXPECT_EQ(s.flags, 0); }},
        {"a current point past the points reads as none",
            "<ModelSet0><Meshes><Mesh0><MeasurementArch CurrCP=\"1\"><CP00 F=\"1\" MeshIndex=\"0\">"
            "<POS X=\"1\" Y=\"2\" Z=\"3\"/></CP00></MeasurementArch><MeasurementTeeth><M4 CurrCP=\"0\"/>"
            "</MeasurementTeeth></Mesh0><Sections><SECTION0><MEASURES0 CurrCP=\"7\"/></SECTION0></Sections>"
            "</Meshes></ModelSet0>",
            [](const orthoModelSet& s) {
                EXPECT_EQ(s.archLines[0].controlPoints.size(), 1u);
                // The index must be smaller than the number of points. One point allows only index
                // 0, so CurrCP 1 is read as 4294967295, the value for no current point; the same
                // happens to 0 on the tooth without points and to 7 on the empty measure.
                EXPECT_EQ(s.archLines[0].currentControlPoint.cV(), 4294967295u);
                EXPECT_EQ(s.teeth.rows[0][4].currentControlPoint.cV(), 4294967295u);
                ASSERT_EQ(s.sections.count(), 1u);
                EXPECT_EQ(s.sections.items[0]->measures.currentControlPoint.cV(), 4294967295u);
            }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        xmlDocument document;
        ASSERT_TRUE(document.readFrom(r.xml));
        orthoModelSet set(host.root.string() + "/", &host.sheet.host);
        set.openFromXML(*caseXml::childElements(document).front(), nullptr);
        r.check(set);
    }
}

// A polyline of n points in the stored form under the element named, point
// k at (k, 2k, -k) on face k, the current point given.
std::string storedPolyline(const std::string& element, unsigned n, unsigned current)
{
    std::string text = "<" + element + " CurrCP=\"" + std::to_string(current) + "\">";
    for (unsigned k = 0; k < n; ++k) {
        // Point names have at least two digits: CP00 to CP09, then CP10, and CP256 without further
        // padding. The first point gets Z="-0", which does no harm in the comparisons, since -0
        // and 0 are equal as floats.
        const std::string name = (k < 10 ? "CP0" : "CP") + std::to_string(k);
        text += "<" + name + " F=\"" + std::to_string(k) + "\" MeshIndex=\"0\"><POS X=\"" + std::to_string(k)
            + "\" Y=\"" + std::to_string(2 * k) + "\" Z=\"-" + std::to_string(k) + "\"/></" + name + ">";
    }
    return text + "</" + element + ">";
}

std::string storedArch(unsigned n, unsigned current) { return storedPolyline("MeasurementArch", n, current); }

// The arch tool places at most 256 points; a stored arch with more still
// opens, with its first 256 points, and the console says what was left out.
TEST_F(caseFileTest, anArchLongerThanTheToolWritesKeepsItsFirstPoints)
{
    struct row {
        unsigned points, current;
        size_t kept;
        unsigned keptCurrent;
        const char* console;
    };
    // A current point survives the cut only if its own point does: 3 of 257 stays 3, while 2999 of
    // 3000 lies behind the 256 kept points and becomes "none". With exactly 256 points nothing is
    // cut, and the last one, 255, stays current.
    const row rows[] = {
        {256, 255, 256, 255, ""},
        {257, 3, 256, 3, "MeasurementArch of Mesh0: 257 points, the first 256 kept\n"},
        {3000, 2999, 256, 4294967295u, "MeasurementArch of Mesh0: 3000 points, the first 256 kept\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.points);
        const fs::path path = writeCase("<CASE Id=\"12\" Version=\"2\"><ModelSets><ModelSet0><Meshes>"
                                        "<Mesh0 MeshFilename=\"a.m\">"
            + storedArch(r.points, r.current) + "</Mesh0><Mesh1 MeshFilename=\"b.m\">" + storedArch(2, 1)
            + "</Mesh1></Meshes></ModelSet0></ModelSets></CASE>");
        host.sheet.clear();
        VYR::TEST::consoleCapture console;
        ASSERT_TRUE(host.sheet.openCaseFromFile(path.string(), nullptr));
        // The cast is not checked at run time. It relies on the worksheet creating its model sets
        // as orthoModelSet, the type that holds the arches, teeth and sections.
        const auto& set = static_cast<const orthoModelSet&>(host.sheet.getModelSet(0));
        const auto& arch = set.archLines[0];
        ASSERT_EQ(arch.controlPoints.size(), r.kept);
        for (unsigned k = 0; k < r.kept; ++k) {
            const auto& p = arch.controlPoints[k];
            if (p.position != VYR::MATH::point3<float>(float(k), float(2 * k), -float(k)) || p.faceIndex != k)
                ADD_FAILURE() << "point " << k;
        }
        EXPECT_EQ(arch.currentControlPoint.cV(), r.keptCurrent);
        EXPECT_EQ(set.archLines[1].controlPoints.size(), 2u);
        EXPECT_NE(console.text.find(r.console), std::string::npos) << console.text;
        EXPECT_EQ(console.text.find("MeasurementArch of Mesh1"), std::string::npos);
        // Searching for an empty text succeeds in any output, so the check above proves nothing
        // for the row without a message. This one makes sure that the console really says nothing
        // about the arch.
        if (r.points == 256) {
            EXPECT_EQ(console.text.find("MeasurementArch"), std::string::npos) << console.text;
        }
    }

    // Elements of one arch join into it: 1 000 of one point each keep the
    // first 256 and are told in one line, not one for every element past
    // the 256th; with both arches too long, both are told on that line.
    std::string many;
    for (unsigned k = 0; k < 1000; ++k)
        many += storedArch(1, 0);
    const fs::path path = writeCase("<CASE Id=\"12\" Version=\"2\"><ModelSets><ModelSet0><Meshes>"
                                    "<Mesh0 MeshFilename=\"a.m\">"
        + many + "</Mesh0><Mesh1 MeshFilename=\"b.m\">" + storedArch(300, 0)
        + "</Mesh1></Meshes></ModelSet0></ModelSets></CASE>");
    host.sheet.clear();
    VYR::TEST::consoleCapture console;
    ASSERT_TRUE(host.sheet.openCaseFromFile(path.string(), nullptr));
    const auto& set = static_cast<const orthoModelSet&>(host.sheet.getModelSet(0));
    EXPECT_EQ(set.archLines[0].controlPoints.size(), 256u);
    EXPECT_EQ(set.archLines[1].controlPoints.size(), 256u);
    // The whole console text is compared, so a second line or a repeated message fails the test.
    // Both reports share one line, divided by a semicolon.
    EXPECT_EQ(console.text,
        "MeasurementArch of Mesh0: 1000 points, the first 256 kept; "
        "MeasurementArch of Mesh1: 300 points, the first 256 kept\n");
}

// Guards against reading costs that grow faster than the file and against a flood of progress
// calls. Both sizes must give the same 81 progress values, and the count of visited children must
// stay close to n.
TEST_F(caseFileTest, aModelSetOfAMillionChildrenReportsEachShownValueOnceAndPassesOverThemOnce)
{
    // n children: Mesh0 holds n / 2 unknown ones and then the teeth, whose
    // own n / 2 unknown children come before tooth 3; "M03" is no tooth's
    // name and the first "M3" counts.
    for (const size_t n : {size_t(10000), size_t(1000000)}) {
        SCOPED_TRACE(n);
        std::string xml = "<ModelSet0><Date Day=\"5\" Month=\"3\" Year=\"2010\"/><Meshes><Mesh0 MeshFilename=\"a.m\">";
        // Each filler element is 4 bytes long and there are n of them; the extra 1000 leaves room
        // for the named elements around them.
        xml.reserve(4 * n + 1000);
        for (size_t k = 0; k < n / 2; ++k)
            xml += "<U/>";
        xml += "<MeasurementTeeth>";
        for (size_t k = 0; k < n / 2; ++k)
            xml += "<U/>";
        xml += "<M03><CP00 F=\"9\" MeshIndex=\"0\"/></M03><M3><CP00 F=\"5\" MeshIndex=\"0\"/></M3>"
               "<M3><CP00 F=\"7\" MeshIndex=\"0\"/></M3></MeasurementTeeth></Mesh0></Meshes></ModelSet0>";
        xmlDocument document;
        ASSERT_TRUE(document.readFrom(xml));
        orthoModelSet set(host.root.string() + "/", &host.sheet.host);
        recordingProgress progress;
        // The counter keeps running across calls, so only the difference between before and after
        // belongs to this read.
        const std::uint64_t before = caseXml::childVisits();
        set.openFromXML(*caseXml::childElements(document).front(), &progress);
        const std::uint64_t visits = caseXml::childVisits() - before;
        EXPECT_EQ(set.fileNames[0], "a.m");
        ASSERT_EQ(set.teeth.rows[0][3].controlPoints.size(), 1u);
        // The faces tell the candidates apart: 9 would mean that "M03" was taken for tooth 3, and
        // 7 that the second "M3" replaced the first.
        EXPECT_EQ(set.teeth.rows[0][3].controlPoints[0].faceIndex, 5u);
        EXPECT_EQ(set.date.wYear, 2010);
        // Start, date, the mesh's share 21 to 98 (its n / 2 + 1 children
        // move it one percent at a time), end: each shown value once.
        std::vector<float> expected{10, 20};
        for (int v = 21; v <= 98; ++v)
            expected.push_back(float(v));
        expected.push_back(100);
        EXPECT_EQ(progress.values, expected);
        // Each child passed over once: the set's 2, the meshes' 1, the
        // mesh's n / 2 + 1 and the teeth's n / 2 + 3 (the 16 look-ups of
        // the teeth once passed over theirs 16 times).
        EXPECT_LE(visits, n + 16);
    }
}

// The section view's measuring line has at most two points; a stored
// section with more still opens, with its first two, and the console says
// what was left out. Only the last MEASURES0 of a section counts.
TEST_F(caseFileTest, aSectionMeasureLongerThanTheToolWritesKeepsItsFirstPoints)
{
    const auto measures = [](unsigned n, unsigned current) { return storedPolyline("MEASURES0", n, current); };
    struct row {
        std::string section1;
        size_t kept;
        unsigned keptCurrent;
        const char* console;
    };
    // In the last row the section has two measures, the first far too long. Since the second
    // replaces it, one point remains and no message is expected; this differs from the arch, whose
    // elements are joined. In the third row the current point 2 is the one cut off, so none is
    // current.
    const row rows[] = {
        {measures(2, 1), 2, 1, ""},
        {measures(3, 1), 2, 1, "MEASURES0 of SECTION1: 3 points, the first 2 kept\n"},
        {measures(3, 2), 2, 4294967295u, "MEASURES0 of SECTION1: 3 points, the first 2 kept\n"},
        {measures(5000, 0), 2, 0, "MEASURES0 of SECTION1: 5000 points, the first 2 kept\n"},
        {measures(4000, 0) + measures(1, 0), 1, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.section1.size());
        const fs::path path = writeCase("<CASE Id=\"12\" Version=\"2\"><ModelSets><ModelSet0><Meshes>"
                                        "<Mesh0 MeshFilename=\"a.m\"/><Sections><SECTION0>"
            + measures(2, 0) + "</SECTION0><SECTION1 Caption=\"long\">" + r.section1
            + "</SECTION1></Sections></Meshes></ModelSet0></ModelSets></CASE>");
        host.sheet.clear();
        VYR::TEST::consoleCapture console;
        ASSERT_TRUE(host.sheet.openCaseFromFile(path.string(), nullptr));
        const auto& sections = static_cast<const orthoModelSet&>(host.sheet.getModelSet(0)).sections;
        ASSERT_EQ(sections.count(), 2u);
        EXPECT_EQ(sections.items[1]->caption, "long");
        const auto& line = sections.items[1]->measures;
        ASSERT_EQ(line.controlPoints.size(), r.kept);
        for (unsigned k = 0; k < r.kept; ++k) {
            const auto& p = line.controlPoints[k];
            if (p.position != VYR::MATH::point3<float>(float(k), float(2 * k), -float(k)) || p.faceIndex != k)
                ADD_FAILURE() << "point " << k;
        }
        EXPECT_EQ(line.currentControlPoint.cV(), r.keptCurrent);
        EXPECT_EQ(sections.items[0]->measures.controlPoints.size(), 2u);
        EXPECT_NE(console.text.find(r.console), std::string::npos) << console.text;
        // As with the arch, an empty expected text is found in any output, so silence has to be
        // checked separately.
        if (*r.console == 0) {
            EXPECT_EQ(console.text.find("MEASURES0"), std::string::npos) << console.text;
        }
    }
}

TEST_F(caseFileTest, aDateWithoutYearTakesTheFirstMeshFilesCreationTime)
{
    host.sheet.host.fileCreationTime = [&](const std::string& path, int64_t& ns) {
        // The full path is compared, which shows that the base folder and the mesh name are joined
        // before the hook is asked. A false return stands for a file that does not exist and leads
        // to the current time further down.
        if (path != host.root.string() + "/up.m")
            return false;
        ns = 86400LL * 1000000000LL * 366; // 1971-01-02
        return true;
    };
    xmlDocument document;
    ASSERT_TRUE(document.readFrom("<ModelSet0><Date Day=\"1\" Month=\"2\"/><Meshes><Mesh0 MeshFilename=\"up.m\"/>"
                                  "</Meshes></ModelSet0>"));
    orthoModelSet set(host.root.string() + "/", &host.sheet.host);
    // The date is read before the names: the name must already be known.
    set.fileNames[0] = "up.m";
    readModelSetDate(set, *caseXml::childElement(*caseXml::childElements(document).front(), "Date"));
    EXPECT_EQ(set.date.wYear, 1971);
    // Without such a file: the current time.
    plat::time::FakeClock clock(0, 1700000000LL * 1000000000LL);
    plat::time::ScopedClock scoped(clock);
    set.fileNames[0] = "missing.m";
    readModelSetDate(set, *caseXml::childElement(*caseXml::childElements(document).front(), "Date"));
    EXPECT_EQ(set.date.wYear, 2023);
}

// Day 40, Month 13, Year 70000 was taken as 40-13-4464 and Day -1 as 65535:
// a date outside the calendar is read as no date (all fields 0), not as
// another day nor as the mesh file's creation time.
TEST_F(caseFileTest, aDateOutsideTheCalendarIsReadAsNoDate)
{
    // The hook would supply 1971 for any file. A row that expects 0 therefore also shows that a
    // bad date does not fall back to the creation time, as a date without a year does.
    host.sheet.host.fileCreationTime = [](const std::string&, int64_t& ns) {
        ns = 86400LL * 1000000000LL * 366; // 1971-01-02
        return true;
    };
    struct row {
        const char* attributes;
        int day, month, year;
    };
    // The rows sit on the edges of the calendar: April has 30 days, 2023 is no leap year, 1900 is
    // none either because it divides by 100 but not by 400, and 2000 is one. Year 0 is refused and
    // 9999 accepted.
    const row rows[] = {
        {"Day=\"40\" Month=\"13\" Year=\"70000\"", 0, 0, 0},
        {"Day=\"-1\" Month=\"5\" Year=\"2020\"", 0, 0, 0},
        {"Day=\"31\" Month=\"4\" Year=\"2020\"", 0, 0, 0},
        {"Day=\"29\" Month=\"2\" Year=\"2023\"", 0, 0, 0},
        {"Day=\"29\" Month=\"2\" Year=\"1900\"", 0, 0, 0},
        {"Day=\"1\" Month=\"1\" Year=\"0\"", 0, 0, 0},
        {"Day=\"29\" Month=\"2\" Year=\"2000\"", 29, 2, 2000},
        {"Day=\"31\" Month=\"12\" Year=\"9999\"", 31, 12, 9999},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.attributes);
        xmlDocument document;
        ASSERT_TRUE(document.readFrom(std::string("<Date ") + r.attributes + "/>"));
        orthoModelSet set(host.root.string() + "/", &host.sheet.host);
        set.fileNames[0] = "up.m";
        readModelSetDate(set, *caseXml::childElements(document).front());
        EXPECT_EQ(set.date.wDay, r.day);
        EXPECT_EQ(set.date.wMonth, r.month);
        EXPECT_EQ(set.date.wYear, r.year);
    }
}

TEST_F(caseFileTest, newCaseNumbersAfterTheHighestStoredCase)
{
    // The unfinished file in C is passed over without stopping the search, so the highest number
    // is the 9 in B and the new case gets 10.
    for (const auto& [folder, text] : std::vector<std::pair<std::string, std::string>>{
             {"A", "<CASE Id=\"4\" Version=\"2\"/>"}, {"B", "<CASE Id=\"9\" Version=\"2\"/>"}, {"C", "<CASE"},
             // A lower number read later does not lower the highest.
             {"D", "<CASE Id=\"2\" Version=\"2\"/>"}}) {
        fs::create_directories(host.savedCases() + folder);
        writeBytes(host.savedCases() + folder + "/case.xml", text);
        host.rows.push_back({folder + "/case.xml", "p"});
    }
    // The values arrive in a different order from caseInfo: the first goes to index 2, and the
    // last three are date of birth, chart number and sex. Their names make a shifted assignment
    // show up in the checks below.
    host.sheet.newCase(
        {"a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13", "a14", "a16", "a0", "a1"});
    EXPECT_EQ(host.sheet.caseNumber, 10u);
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "C-00010");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::DATE_BORN], "a16");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CHART_NUMBER], "a0");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::PATIENT_SEX], "a1");
    EXPECT_EQ(host.sheet.caseInfo[2], "a2");
    EXPECT_TRUE(host.sheet.caseInfo[workSheet::CASE_FILE].empty());
}

// A hand-edited "case.xml" may hold any number. The case list and the
// new-case numbering read it without loading: a negative one was taken
// there (shown as case 0), and one holding the highest number made the next
// new case 2147483648, written back as "Id" -2147483648, a case that no
// reader takes. An Id outside 0..2147483647 reads as no case, and no new
// case is numbered past 2147483647.
TEST_F(caseFileTest, caseNumbersStayWithinTheRangeOfTheFilesId)
{
    const struct {
        const char* id;
        bool read;
    } ids[] = {{"0", true}, {"2147483647", true}, {"-1", false}, {"-2147483648", false}, {"2147483648", false},
        {"99999999999", false}};
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        const fs::path path = writeCase(std::string("<CASE Id=\"") + c.id + "\" Version=\"2\"/>");
        // 7 is none of the tested numbers, so a reader that returns true without setting the id is
        // caught.
        int id = 7, version = 0;
        std::vector<std::string> upper, lower;
        EXPECT_EQ(host.sheet.readCaseFromFile(path.string(), id, version, upper, lower), c.read);
        if (c.read) {
            EXPECT_EQ(std::to_string(id), c.id);
        }
        EXPECT_EQ(host.sheet.openCaseFromFile(path.string(), nullptr), c.read);
        // A refused file leaves case number 0, which is also what the valid Id "0" gives. Only the
        // return value checked above tells the two apart.
        EXPECT_EQ(std::to_string(host.sheet.caseNumber), c.read ? c.id : "0");
    }

    const std::vector<std::string> info(16, "new");
    // Writes the file and adds the list row together, and the stored cases pile up from call to
    // call. Each later newCase therefore sees all cases stored so far, which the order of the
    // steps below relies on.
    auto store = [&](const std::string& folder, const std::string& id) {
        fs::create_directories(host.savedCases() + folder);
        writeBytes(host.savedCases() + folder + "/case.xml", "<CASE Id=\"" + id + "\" Version=\"2\"/>");
        host.rows.push_back({folder + "/case.xml", "p"});
    };
    // Numbers outside the range are passed over; the one below the top
    // leaves the top for the new case.
    store("A", "3");
    store("B", "-5");
    store("C", "2147483648");
    ASSERT_TRUE(host.sheet.newCase(info));
    EXPECT_EQ(host.sheet.caseNumber, 4u);
    store("D", "2147483646");
    ASSERT_TRUE(host.sheet.newCase(info));
    EXPECT_EQ(host.sheet.caseNumber, 2147483647u);
    EXPECT_EQ(host.sheet.getCaseId(), "C-2147483647");

    // With the top taken no new case starts, and the open one stays.
    store("E", "2147483647");
    host.sheet.getPatient() = "open case";
    EXPECT_FALSE(host.sheet.newCase(info));
    // Unlike a failed open, which clears the worksheet, a refused new case must change nothing:
    // number and patient are those of the case that was open before.
    EXPECT_EQ(host.sheet.caseNumber, 2147483647u);
    EXPECT_EQ(host.sheet.getPatient(), "open case");
}

TEST_F(caseFileTest, caseCodesAndCaseFolders)
{
    // The number is padded with zeros to five digits but never cut, so 42 gives "C-00042" and
    // 100000 keeps all six digits.
    const std::pair<unsigned, const char*> codes[] = {{7, "C-00007"}, {42, "C-00042"}, {999, "C-00999"},
        {1234, "C-01234"}, {12345, "C-12345"}, {100000, "C-100000"},
        // Each width's first number.
        {10, "C-00010"}, {100, "C-00100"}, {1000, "C-01000"}, {10000, "C-10000"}};
    for (const auto& [n, code] : codes)
        EXPECT_EQ(formatCaseCode(n), code);

    caseFolder first;
    ASSERT_TRUE(createCaseFolder(host.savedCases(), "C-00007", first));
    EXPECT_EQ(first.fileName, "C-00007/case.xml");
    EXPECT_TRUE(fs::is_directory(host.savedCases() + "C-00007"));

    // 2023-11-14 22:13:20.250 UTC; local time as the machine has it.
    plat::time::FakeClock clock(0, 1700000000250LL * 1000000LL);
    plat::time::ScopedClock scoped(clock);
    // With the clock held still, this is the time createCaseFolder sees as well, so the test can
    // work out the folder names in advance. Second 20 is 14 in hexadecimal and millisecond 250 is
    // fa.
    const plat::time::SYSTEMTIME t = plat::time::localTime();
    auto hex = [](unsigned v) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%x", v);
        return std::string(buffer);
    };
    // Taken: the code, then the candidates of the second and the millisecond.
    fs::create_directories(host.savedCases() + "CASE_" + hex(t.wSecond));
    caseFolder second, third;
    ASSERT_TRUE(createCaseFolder(host.savedCases(), "C-00007", second));
    // The code's folder exists from the first call and CASE_14 was made above, so the next
    // candidate, CASE_fa, is taken. The third call finds that one used too and joins both parts to
    // CASE_14fa.
    EXPECT_EQ(second.fileName, "CASE_" + hex(t.wMilliseconds) + "/case.xml");
    ASSERT_TRUE(createCaseFolder(host.savedCases(), "C-00007", third));
    EXPECT_EQ(third.fileName, "CASE_" + hex(t.wSecond) + hex(t.wMilliseconds) + "/case.xml");
    // A code that is not a plain name never becomes a folder name.
    caseFolder hostile;
    ASSERT_TRUE(createCaseFolder(host.savedCases(), "../C-1", hostile));
    // All three names for this moment are used up by now, so only the prefix is checked and not
    // the rest of the name.
    EXPECT_TRUE(hostile.fileName.starts_with("CASE_"));
}

} // namespace

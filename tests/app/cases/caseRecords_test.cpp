// info.xml and the tooth and section records.
#include "app/cases/caseInfoFile.h"
#include "app/cases/caseXmlHelpers.h"

#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "tests/app/cases/caseFixtures.h"

using namespace casetest;
using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;

namespace {

TEST(caseInfoFile, everyListedAttributeOverwritesItsEntry)
{
    caseTestHost host;
    // A filler in every entry tells an entry that was emptied from one that was never touched.
    for (std::string& s : host.sheet.caseInfo)
        s = "old";
    const fs::path path = host.root / "info.xml";
    // The comment before the root, the unknown attribute OTHER and the child element X must not
    // disturb the reading.
    writeBytes(path, "<?xml version=\"1.0\" ?><!--c--><CASE ID=\"C-00002\" PATIENT=\"Rossi\" OTHER=\"x\"><X/></CASE>");
    ASSERT_TRUE(readCaseInfoFile(host.sheet, path.string()));
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "C-00002");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::PATIENT], "Rossi");
    // Missing attributes empty their entries; unlisted entries stay.
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CHART_NUMBER], "");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::DATE_BORN], "");
    EXPECT_EQ(host.sheet.caseInfo[2], "old");
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "old");

    // Three texts that must be refused: a root in lower case, a tag that is never closed and an
    // empty file. The entry is set again on each pass, so "kept" shows that a failed read changed
    // nothing, even where the text holds an ID.
    for (const char* text : {"<case ID=\"1\"/>", "<CASE ID=\"1\"", ""}) {
        SCOPED_TRACE(text);
        writeBytes(path, text);
        host.sheet.caseInfo[workSheet::CASE_CODE] = "kept";
        EXPECT_FALSE(readCaseInfoFile(host.sheet, path.string()));
        EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "kept");
    }
}

// Every field of "info.xml" with accented and non-Latin names: written as
// the case files are (encoding declared), and as older versions wrote it
// (Windows-1252 bytes, no encoding declared), it reads back byte for byte.
TEST(caseInfoFile, accentedAndNonLatinNamesReadBackAsWritten)
{
    // The three arrays run in parallel: attribute i is stored in entry entries[i] and carries
    // names[i]. A new field needs a line in each, at the same position.
    const char* const attributes[] = {"ID", "SURGERY", "DOCTOR", "PATIENT", "PATIENT_ADDRESS", "PATIENT_CITY",
        "PATIENT_COUNTRY", "PATIENT_SEX", "CHART_NUMBER", "DATE_BORN"};
    const unsigned entries[] = {workSheet::CASE_CODE, workSheet::SURGERY, workSheet::DOCTOR, workSheet::PATIENT,
        workSheet::PATIENT_ADDRESS, workSheet::PATIENT_CITY, workSheet::PATIENT_COUNTRY, workSheet::PATIENT_SEX,
        workSheet::CHART_NUMBER, workSheet::DATE_BORN};
    // Some names are UTF-8 sequences and others single bytes above 0x7F that are not valid UTF-8,
    // so a reader that converted either kind would fail here. A letter from a to f after a hex
    // escape is itself written as an escape (\xF1\x61), because the compiler would otherwise take
    // it as a further digit of the one before.
    const std::string names[] = {"C-\xD1", "Cl\xEDnica Pe\xF1\x61", "Dvo\xC5\x99\xC3\xA1k", "Jos\xE9 Mar\xED\x61",
        "Stra\xDF\x65 1", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF1",
        "\x80\x9F\xFF", "caf\xE9"};
    caseTestHost host;
    const fs::path path = host.root / "info.xml";
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared);
        if (declared) {
            xmlDocument document;
            // The declaration is connected before the root because it has to come first in the
            // document. Attributes are set through the pointer connect returns, as the temporary
            // it was called on is gone after the statement.
            VYR::IO::XML::xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&document, true);
            xmlElement* element = xmlElement("CASE").connect(&document, true);
            for (size_t i = 0; i < std::size(attributes); ++i)
                element->setAttribute(attributes[i], names[i]);
            ASSERT_TRUE(document.writeToFile(path.string()));
        } else {
            // Built by hand so that the bytes reach the file unconverted and the declaration names
            // no encoding. None of the names holds a character that would need escaping.
            std::string text = "<?xml version=\"1.0\" ?>\r\n<CASE";
            for (size_t i = 0; i < std::size(attributes); ++i)
                text += std::string(" ") + attributes[i] + "=\"" + names[i] + "\"";
            writeBytes(path, text + " />\r\n");
        }
        ASSERT_TRUE(readCaseInfoFile(host.sheet, path.string()));
        for (size_t i = 0; i < std::size(attributes); ++i)
            EXPECT_EQ(host.sheet.caseInfo[entries[i]], names[i]) << attributes[i];
    }
}

// The result refers to an element inside the document, so the document must outlive it, and the
// text must have a root element. EXPECT_TRUE is used since the ASSERT macros work only in
// functions that return void.
const xmlElement& parse(xmlDocument& document, const std::string& text)
{
    EXPECT_TRUE(document.readFrom(text));
    return *caseXml::childElements(document).front();
}

TEST(measurementTeethData, rowsReadAndWriteApart)
{
    measurementTeethData teeth;
    // One point in row 0 and two teeth filled in row 1, so that reading row 1 can be seen to
    // replace tooth 3, empty tooth 9 and leave row 0 alone.
    teeth.rows[0][7].controlPoints.push_back({{1, 1, 1}, 0, 0});
    teeth.rows[1][3].controlPoints.push_back({{2, 2, 2}, 0, 1});
    teeth.rows[1][9].controlPoints.push_back({{3, 3, 3}, 0, 1});
    teeth.rows[1][9].currentControlPoint = 0;
    xmlDocument document;
    const xmlElement& only3 = parse(document,
        "<MeasurementTeeth><M3 CurrCP=\"0\"><CP00 F=\"5\" MeshIndex=\"1\"><POS X=\"1\" Y=\"2\" Z=\"3\"/></CP00>"
        "</M3></MeasurementTeeth>");
    teeth.openFromXML(1, only3);
    // Row 1: only tooth 3, read; row 0 untouched.
    EXPECT_EQ(teeth.rows[0][7].controlPoints.size(), 1u);
    // Tooth 3 held a point before the read, so a count of 1 also shows that points are replaced;
    // appending would give 2.
    for (unsigned p = 0; p < 16; ++p)
        EXPECT_EQ(teeth.rows[1][p].controlPoints.size(), p == 3 ? 1u : 0u);
    EXPECT_EQ(teeth.rows[1][3].controlPoints[0].faceIndex, 5u);
    EXPECT_EQ(teeth.rows[1][3].currentControlPoint.cV(), 0u);
    // Tooth 9 had current point 0 and is absent from the text, so it falls back to 4294967295, the
    // value for no current point.
    EXPECT_EQ(teeth.rows[1][9].currentControlPoint.cV(), 4294967295u);

    xmlDocument out;
    teeth.clearAll();
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned p = 0; p < 16; ++p)
            EXPECT_TRUE(teeth.rows[r][p].controlPoints.empty()) << r << " " << p;
    // The row is empty by now, yet an element is still written for each of its 16 teeth.
    teeth.saveToXML(0, &out, "MeasurementTeeth");
    const auto children = caseXml::childElements(*caseXml::childElements(out).front());
    ASSERT_EQ(children.size(), 16u);
    EXPECT_EQ(children[15]->getValue(), "M15");
}

TEST(sectionData, itemsByPositionDefaultsAndRoundTrip)
{
    sectionData sections;
    xmlDocument document;
    // An element counts by its position as well as its name. The first SECTION1 stands at position
    // 0 and gives no item; the second stands at position 1 and SECTION2 at position 2, so both are
    // read and become items 0 and 1.
    sections.openFromXML(parse(document,
        "<Sections><SECTION1 Caption=\"skipped\"/><SECTION1 Caption=\"one\" "
        "Offset=\"abc\"/><SECTION2 Caption=\"two\" PlaneType=\"2\" Offset=\"-3.5\">"
        "<MEASURES0 CurrCP=\"1\"><CP00 F=\"1\" MeshIndex=\"0\"><POS X=\"1\" Y=\"1\" Z=\"1\"/></CP00></MEASURES0>"
        "<MEASURES0 CurrCP=\"0\"/></SECTION2></Sections>"));
    ASSERT_EQ(sections.count(), 2u);
    EXPECT_EQ(sections.items[0]->caption, "one");
    // PlaneType is missing and the offset "abc" is not a number; both come out as zero and the
    // item is still kept.
    EXPECT_EQ(sections.items[0]->planeType, 0u);
    EXPECT_EQ(sections.items[0]->offset, 0.0f);
    EXPECT_EQ(sections.items[1]->planeType, 2u);
    EXPECT_EQ(sections.items[1]->offset, -3.5f);
    // The last MEASURES0 wins: no points, so its current point 0 names none.
    EXPECT_TRUE(sections.items[1]->measures.controlPoints.empty());
    EXPECT_EQ(sections.items[1]->measures.currentControlPoint.cV(), 4294967295u);

    // Gives the round trip a point to carry; without it both items would have empty measures and
    // the comparison would say nothing about points.
    sections.items[0]->measures.controlPoints.push_back({{1, 2, 3}, 4, 1});
    xmlDocument out;
    sections.saveToXML(&out, "Sections");
    // Reading replaces the items a list held.
    sectionData back;
    // If reading appended to the list, the count below would be 3 and the first caption "old".
    back.items.push_back(std::make_unique<sectionData::sectionItem>());
    back.items.back()->caption = "old";
    back.openFromXML(*caseXml::childElements(out).front());
    // An ASSERT, because the loop indexes both lists up to 2.
    ASSERT_EQ(back.count(), 2u);
    for (unsigned k = 0; k < 2; ++k)
        EXPECT_TRUE(sameSection(*back.items[k], *sections.items[k])) << k;

    // Both the normal and the distance differ from the values expected after clear, so the checks
    // show that clear resets the plane along with the items.
    sections.plane = VYR::MATH::plane3<float>(VYR::MATH::point3<float>(0, 0, 1), 5.0f);
    sections.clear();
    EXPECT_EQ(sections.count(), 0u);
    EXPECT_EQ(sections.plane.normal.x, 1.0f);
    EXPECT_EQ(sections.plane.d, 0.0f);
}

} // namespace

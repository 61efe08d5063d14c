/*
 * Writes spheres to XML and reads them back, with the radius as an attribute and the centre as a
 * child element. Reading takes the radius first, so a read that fails on the centre has already
 * changed the sphere, and the table of cases fixes that partial result.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/math/sphere3.h"

using namespace VYR::MATH;
using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;

namespace {

xmlElement* elementOf(xmlDocument& doc, const std::string& name)
{
    // The cast is unchecked, so name must belong to an element; a null result stays null.
    return static_cast<xmlElement*>(doc.findNode(name));
}

TEST(sphereXml, writesTheRadiusAndOneCentreChild)
{
    xmlDocument doc;
    const sphere3<float> s(point3<float>(1.5f, -2, 0.1f), 1.23456789f);
    ASSERT_TRUE(s.saveToXML(&doc, "Bound", "Center", "Radius"));
    EXPECT_EQ(doc.writeTo(), "<Bound Radius=\"1.23457\"><Center X=\"1.5\" Y=\"-2\" Z=\"0.1\" /></Bound>");

    xmlElement* bound = elementOf(doc, "Bound");
    ASSERT_NE(bound, nullptr);
    sphere3<float> back;
    ASSERT_TRUE(back.openFromXML(*bound, "Center", "Radius"));
    EXPECT_EQ(back.center, s.center);
    // The text keeps six significant digits, so 1.23456789 returns as 1.23457 and not as s.radius.
    // The centre's short values survive exactly.
    EXPECT_EQ(back.radius, 1.23457f);

    EXPECT_FALSE(s.saveToXML(nullptr, "Bound", "Center", "Radius"));
}

TEST(sphereXml, readsWhatIsThereAndReportsWhatIsMissing)
{
    struct Case {
        const char* what;
        const char* text;
        bool ok;
        float radius; // after reading; the sphere starts at radius 7
        point3<float> center;
    };
    const Case cases[] = {
        {"complete", "<B R=\"2\"><C X=\"1\" Y=\"2\" Z=\"3\"/></B>", true, 2, {1, 2, 3}},
        {"the first centre child counts", "<B R=\"2\"><D/><C X=\"1\" Y=\"2\" Z=\"3\"/><C X=\"9\" Y=\"9\" Z=\"9\"/></B>",
            true, 2, {1, 2, 3}},
        {"no radius", "<B><C X=\"1\" Y=\"2\" Z=\"3\"/></B>", false, 7, {0, 0, 0}},
        {"radius not a number", "<B R=\"wide\"><C X=\"1\" Y=\"2\" Z=\"3\"/></B>", false, 7, {0, 0, 0}},
        {"no centre: the radius is stored", "<B R=\"4\"/>", false, 4, {0, 0, 0}},
        {"a text is no centre", "<B R=\"4\">C</B>", false, 4, {0, 0, 0}},
        {"centre without Z", "<B R=\"5\"><C X=\"1\" Y=\"2\"/></B>", false, 5, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        xmlDocument doc;
        ASSERT_TRUE(doc.readFrom(c.text)) << c.what;
        // Starting at 7 shows whether the radius was touched: it stays 7 when the attribute is
        // missing or unreadable, but becomes 4 when only the centre is absent.
        sphere3<float> s(point3<float>(0, 0, 0), 7);
        EXPECT_EQ(s.openFromXML(*elementOf(doc, "B"), "C", "R"), c.ok) << c.what;
        EXPECT_EQ(s.radius, c.radius) << c.what;
        // A failed read is held to its radius alone.
        if (c.ok) {
            EXPECT_EQ(s.center, c.center) << c.what;
        }
    }

    // The int instance truncates the radius.
    xmlDocument doc;
    ASSERT_TRUE(doc.readFrom("<B R=\"2.9\"><C X=\"1.7\" Y=\"-2.7\" Z=\"3\"/></B>"));
    sphere3<int> si;
    ASSERT_TRUE(si.openFromXML(*elementOf(doc, "B"), "C", "R"));
    EXPECT_EQ(si.radius, 2);
    // Truncation goes toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(si.center, point3<int>(1, -2, 3));
}

} // namespace

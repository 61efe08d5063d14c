/*
 * Checks that points and 4 x 4 matrices survive being written as XML attributes and read back.
 * Values go from saveToXML into a child element, are inspected there as text, and return through
 * openFromXML. Text carries six significant digits, so comparisons are made with the rounded value
 * or within a tolerance. Reading reports failure through its result but may already have changed
 * the object. The last test takes the same path through files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/xmlDocument.h"
#include "engine/math/matrix4.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

using namespace VYR::MATH;
using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

namespace {

std::string tempPath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Looks up a saved child by name. The cast relies on that node being an element, so use it for
// names that saveToXML has just written under this parent.
xmlElement& onlyChild(xmlElement& parent, const std::string& name)
{
    xmlNode* n = parent.findNode(name);
    EXPECT_NE(n, nullptr);
    return static_cast<xmlElement&>(*n);
}

TEST(pointXml, sixSignificantDigitsAndReadBack)
{
    xmlElement parent("Parent");
    ASSERT_TRUE(point3<float>(1.23456789f, 0.1f, -32).saveToXML(&parent, "Position", "X", "Y", "Z"));
    xmlElement& e = onlyChild(parent, "Position");
    EXPECT_EQ(e.getAttributeValue("X"), "1.23457");
    EXPECT_EQ(e.getAttributeValue("Y"), "0.1");
    EXPECT_EQ(e.getAttributeValue("Z"), "-32");
    point3<float> back;
    // The expected x is the rounded 1.23457f: the digits beyond the sixth are lost on saving and
    // cannot come back.
    ASSERT_TRUE(back.openFromXML(e, "X", "Y", "Z"));
    EXPECT_EQ(back, point3<float>(1.23457f, 0.1f, -32));

    ASSERT_TRUE(point4<int>(32, -7, 0, 1).saveToXML(&parent, "P4", "a", "b", "c", "d"));
    EXPECT_EQ(onlyChild(parent, "P4").getAttributeValue("a"), "32");
    // The small value 1e-7 returns exactly, because the digits count from the first significant
    // one and not from the decimal point.
    ASSERT_TRUE(point2<double>(2.5, 1e-7).saveToXML(&parent, "P2", "u", "v"));
    point2<double> p2;
    ASSERT_TRUE(p2.openFromXML(onlyChild(parent, "P2"), "u", "v"));
    EXPECT_EQ(p2, point2<double>(2.5, 1e-7));
}

TEST(pointXml, missingOrBadAttributesReportFalse)
{
    xmlElement e("P");
    e.setAttribute("X", "1.5");
    e.setAttribute("Z", "2");
    point3<float> p(7, 7, 7);
    // A missing attribute makes the result false without stopping the reading: Z comes after the
    // missing Y and is still stored. A false result therefore does not mean an untouched point.
    EXPECT_FALSE(p.openFromXML(e, "X", "Y", "Z"));
    EXPECT_EQ(p.x, 1.5f); // the others are still read
    EXPECT_EQ(p.z, 2.0f);
    e.setAttribute("Y", "abc");
    EXPECT_FALSE(p.openFromXML(e, "X", "Y", "Z"));
    e.setAttribute("Y", "3.9");
    point3<int> pi;
    ASSERT_TRUE(pi.openFromXML(e, "X", "Y", "Z"));
    EXPECT_EQ(pi, point3<int>(1, 3, 2)); // truncated toward zero
    // Finite text beyond the range of the type still counts as read: the int is held at its
    // maximum, while the float becomes infinity.
    e.setAttribute("Y", "1e300");
    EXPECT_TRUE(pi.openFromXML(e, "X", "Y", "Z"));
    EXPECT_EQ(pi.y, 2147483647);
    EXPECT_TRUE(p.openFromXML(e, "X", "Y", "Z"));
    EXPECT_EQ(p.y, INFINITY);
    // Such a point saved and read again is the same point: a case saved
    // from a case that held one opens again unchanged.
    xmlElement parent("Case");
    const point3<float> far(-INFINITY, 2, INFINITY);
    ASSERT_TRUE(far.saveToXML(&parent, "POS", "X", "Y", "Z"));
    point3<float> back(7, 7, 7);
    EXPECT_TRUE(back.openFromXML(onlyChild(parent, "POS"), "X", "Y", "Z"));
    EXPECT_EQ(back, far);
    // An infinity in the text is refused for int, unlike the finite 1e300 above, which is clamped
    // and accepted.
    point3<int> whole(7, 7, 7);
    EXPECT_FALSE(whole.openFromXML(onlyChild(parent, "POS"), "X", "Y", "Z")) << "an int has no infinity";
}

TEST(matrix4Xml, attributesAreFmRowColumn)
{
    xmlElement parent("Case");
    // The translation sits in the last row, so its x, y and z are expected in fM30, fM31 and fM32.
    matrix4<float> m = matrix4<float>::getTranslate(1, 2, 3);
    m(0, 0) = 0.1234567f;
    ASSERT_TRUE(m.saveToXML(&parent, "OpendMouthUpperTransform"));
    xmlElement& e = onlyChild(parent, "OpendMouthUpperTransform");
    EXPECT_EQ(e.getAttributesCount(), 16);
    EXPECT_EQ(e.getAttributeValue("fM00"), "0.123457");
    EXPECT_EQ(e.getAttributeValue("fM30"), "1");
    EXPECT_EQ(e.getAttributeValue("fM32"), "3");
    EXPECT_EQ(e.getAttributeValue("fM33"), "1");
    matrix4<float> back(true);
    ASSERT_TRUE(back.openFromXML(e));
    EXPECT_EQ(back(0, 0), 0.123457f); // what was written, not what was held
    EXPECT_EQ(back.getTranslateVector(), point3<float>(1, 2, 3));

    // Own attribute names, in storage order.
    const char* names[16] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"};
    ASSERT_TRUE(matrix4<double>::getScale(2, 3, 4).saveToXML(&parent, "S", names));
    matrix4<double> s;
    ASSERT_TRUE(s.openFromXML(onlyChild(parent, "S"), names));
    EXPECT_EQ(s, matrix4<double>::getScale(2, 3, 4));

    xmlElement partial("M");
    // One attribute of sixteen is present: the result is false, yet the element that was found is
    // stored.
    partial.setAttribute("fM00", 5);
    matrix4<float> p;
    EXPECT_FALSE(p.openFromXML(partial));
    EXPECT_EQ(p(0, 0), 5.0f);
}

TEST(matrix4Xml, fileFormHoldsCommentDeclarationAndRoot)
{
    const std::string path = tempPath("matrix4Xml_test.xml");
    // Rotation and translation together give fractions that six digits cannot hold exactly, hence
    // the tolerance below, which grows with the size of each element.
    const matrix4<float> m = matrix4<float>::getRotateDeg(30, 0, 0, 1) * matrix4<float>::getTranslate(5, -6, 7);
    ASSERT_TRUE(m.saveToXML(path, "Root", "Transform"));

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // The comment is expected ahead of the XML declaration, so the reader must accept a file in
    // which the declaration is not the first thing.
    const size_t comment = s.find("<!--"), declaration = s.find("<?xml version=\"1.0\""), root = s.find("<Root>");
    ASSERT_NE(comment, std::string::npos);
    ASSERT_NE(declaration, std::string::npos);
    ASSERT_NE(root, std::string::npos);
    EXPECT_LT(comment, declaration);
    EXPECT_LT(declaration, root);
    EXPECT_NE(s.find("<Transform "), std::string::npos);

    matrix4<float> back(true);
    ASSERT_TRUE(back.openFromXML(path, "Root", "Transform"));
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(back.m[k], m.m[k], 1e-5f * (1 + std::fabs(m.m[k])));

    EXPECT_FALSE(back.openFromXML(path, "Other", "Transform"));
    EXPECT_FALSE(back.openFromXML(path, "Root", "Other"));
    EXPECT_FALSE(back.openFromXML(tempPath("no-such-file.xml"), "Root", "Transform"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading. The text ends inside a tag, so parsing has to fail.
    std::ofstream(tempPath("broken.xml")) << "<Root><Transform fM00=\"1\"";
    EXPECT_FALSE(back.openFromXML(tempPath("broken.xml"), "Root", "Transform"));
}

} // namespace

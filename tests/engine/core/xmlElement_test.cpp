/*
 * Exercises the XML node classes through their public calls: attributes written and read as text,
 * numeric reads, linking, cloning, lookup and deletion. Nodes are mostly built on the stack, and a
 * connect call links a copy and returns a pointer to it, so the tests go on with that pointer and
 * not with the object they built. Numeric queries return a success flag and write to an output
 * argument, which the tests preload to see whether a failed read touched it. One test swaps the
 * process-wide locale and puts it back before its checks.
 */
#include "engine/core/xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <string>

using namespace VYR::IO::XML;

TEST(xmlElement, attributesAreKeptInByteOrderOfTheirNames)
{
    xmlElement e("COLOR");
    for (const char* name : {"Red", "Green", "Blue", "Alpha", "alpha", "_x", "Z"})
        e.setAttribute(name, 1);
    // Stops the test on a wrong count, because the loop below dereferences the attribute at each
    // of the seven indices.
    ASSERT_EQ(e.getAttributesCount(), 7);
    // Byte order puts capitals first, then the underscore (0x5F), then small letters (from 0x61),
    // so "Z" precedes "_x" and "alpha" comes last, far from "Alpha".
    const char* expected[] = {"Alpha", "Blue", "Green", "Red", "Z", "_x", "alpha"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(e.getAttribute(i)->getName(), expected[i]);
    EXPECT_EQ(e.getAttribute(-1), nullptr);
    EXPECT_EQ(e.getAttribute(7), nullptr);

    e.setAttribute("Green", "replaced");
    EXPECT_EQ(e.getAttributesCount(), 7) << "setting an existing name replaces its value";
    EXPECT_EQ(e.getAttributeValue("Green"), "replaced");
    EXPECT_TRUE(e.isAttribute("Red"));
    EXPECT_FALSE(e.isAttribute("red"));
    EXPECT_EQ(e.getAttribute("missing"), nullptr);
    // A missing name reads as empty text, just like an attribute set to "". The null from
    // getAttribute above is what tells the two apart.
    EXPECT_EQ(e.getAttributeValue("missing"), "");
}

TEST(xmlElement, typedValuesUseSixSignificantDigitsAndThreeExponentDigits)
{
    // Exponent form starts where the decimal exponent reaches the six-digit precision or falls
    // below -4: 1e6 becomes "1e+006" and 2.5e-5 becomes "2.5e-005". 4000000000 does not fit a
    // signed 32-bit int, so it shows that unsigned values are not converted through one.
    const struct {
        xmlAttribute attribute;
        const char* text;
    } cases[] = {
        {{"f", 0.1f}, "0.1"},
        {{"f", 1.0f}, "1"},
        {{"d", 1.0 / 3.0}, "0.333333"},
        {{"d", 1e6}, "1e+006"},
        {{"d", 2.5e-5}, "2.5e-005"},
        {{"d", 1e-7}, "1e-007"},
        {{"d", 1.23456789}, "1.23457"},
        {{"d", -0.0}, "-0"},
        {{"i", -5}, "-5"},
        {{"u", 4000000000u}, "4000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.attribute.getValue(), c.text);

    xmlElement e("E");
    e.setAttribute("x", 2.5e-5);
    EXPECT_EQ(e.getAttributeValue("x"), "2.5e-005");
}

namespace {

// A locale whose decimal separator is a comma, as the Italian and Spanish
// ones have.
struct commaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(xmlElement, queriesReadTheWholeValueOrNothing)
{
    // No text in the table reads as 777, so finding it afterwards proves that the failed query
    // left its output alone.
    constexpr int untouched = 777;
    // White space at either end is skipped and a blank value succeeds as 0, but any other leftover
    // character fails the whole read: "42abc" does not yield 42.
    const struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {"42", true, 42},
        {"  42 ", true, 42},
        {"\t-7\n", true, -7},
        {"+3", true, 3},
        {"", true, 0},
        {"   ", true, 0},
        {"42abc", false, untouched},
        {"12px", false, untouched},
        {"0x10", false, untouched},
        {"4 2", false, untouched},
        {"word", false, untouched},
        {"-", false, untouched},
        {"2147483647", true, 2147483647},
        {"2147483648", false, untouched}, // out of range fails, no silent 0
        {"-99999999999", false, untouched},
    };
    for (const auto& c : ints) {
        const xmlAttribute a("n", c.text);
        int v = untouched;
        EXPECT_EQ(a.queryIntValue(v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        std::int32_t l = untouched;
        EXPECT_EQ(a.queryLongValue(l), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(l, c.value) << '"' << c.text << '"';
    }

    const struct {
        const char* text;
        bool ok;
        double value;
    } reals[] = {
        {"1e-3", true, 0.001},
        {"0.1", true, 0.1},
        {" 2.5e-005 ", true, 2.5e-5},
        {"1e+006", true, 1e6},
        {"-4", true, -4.0},
        {"", true, 0.0},
        {"1,5", false, 9.0},
        {"1.5f", false, 9.0},
        {"nan", false, 9.0},
        {"1e999", false, 9.0},
    };
    for (const auto& c : reals) {
        const xmlAttribute a("x", c.text);
        double d = 9.0;
        EXPECT_EQ(a.queryDoubleValue(d), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(d, c.value) << '"' << c.text << '"';
        float f = 9.0f;
        EXPECT_EQ(a.queryFloatValue(f), c.ok) << '"' << c.text << '"';
        // The expected value is narrowed first: 0.1 as a float differs from 0.1 as a double, so
        // comparing with the double would fail.
        EXPECT_EQ(f, static_cast<float>(c.value)) << '"' << c.text << '"';
    }
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the shared table with its
    // single result flag cannot hold this case.
    float f = 9.0f;
    EXPECT_FALSE(xmlAttribute("x", "1e39").queryFloatValue(f)) << "beyond float range";
    EXPECT_EQ(f, 9.0f);

    unsigned u = 5;
    EXPECT_TRUE(xmlAttribute("u", "-1").queryUnsignedIntValue(u)) << "an unsigned read wraps a minus";
    EXPECT_EQ(u, std::numeric_limits<unsigned>::max());
    EXPECT_TRUE(xmlAttribute("u", "4294967295").queryUnsignedIntValue(u));
    EXPECT_EQ(u, 4294967295u);
    // Reset so that the refused 4294967296, one above the maximum, can be seen to leave the old
    // value in place.
    u = 5;
    EXPECT_FALSE(xmlAttribute("u", "4294967296").queryUnsignedIntValue(u));
    EXPECT_EQ(u, 5u);

    xmlElement e("E");
    e.setAttribute("n", "8");
    int v = untouched;
    // A missing attribute fails, whereas a present but blank one succeeds with 0.
    EXPECT_FALSE(e.queryIntValue("missing", v));
    EXPECT_EQ(v, untouched);
    EXPECT_TRUE(e.queryIntValue("n", v));
    EXPECT_EQ(v, 8);
}

TEST(xmlElement, numbersIgnoreTheUsersLocale)
{
    // The new locale owns the facet and deletes it, so there is no matching delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new commaDecimal));
    const xmlAttribute written("x", 0.5);
    double d = 0;
    const bool read = xmlAttribute("x", "0.25").queryDoubleValue(d);
    const bool comma = xmlAttribute("x", "0,25").queryDoubleValue(d);
    // Restored before the checks, so that their messages and later tests run under the earlier
    // locale.
    std::locale::global(previous);
    EXPECT_EQ(written.getValue(), "0.5");
    EXPECT_TRUE(read);
    EXPECT_FALSE(comma);
    // The comma read came second and used the same variable, so 0.25 also shows that the refused
    // "0,25" wrote nothing.
    EXPECT_EQ(d, 0.25);
}

TEST(xmlElement, connectLinksACopyAndLeavesTheOriginalToItsCaller)
{
    xmlDocument doc;
    xmlElement proto("ROOT");
    proto.setAttribute("a", 1);
    xmlElement* root = proto.connect(&doc, true);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, &proto);
    EXPECT_EQ(proto.getSlavesCount(), 0);
    EXPECT_FALSE(proto.isConnected());
    EXPECT_EQ(doc.getSlavesCount(), 1);
    EXPECT_EQ(root->getFrontMaster(), &doc);
    EXPECT_EQ(root->getAttributeValue("a"), "1");

    // The temporary dies at the end of this statement; the returned pointer stays valid because it
    // points to the linked copy.
    xmlElement* b = xmlElement("B").connect(root, true);
    // Nodes are added in the order B, A, C, D, so the final A, B, C, D comes from the sibling
    // positions and not from the order of the calls.
    xmlElement* a = xmlElement("A").connectBefore(root, b, true);
    xmlText* c = xmlText("C").connectAfter(root, b, true);
    xmlComment* d = xmlComment("D").connectAfter(root, c, true);
    ASSERT_TRUE(a && b && c && d);
    const char* order[] = {"A", "B", "C", "D"};
    ASSERT_EQ(root->getSlavesCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xmlNode::asNode(root->getSlaveAtIndex(i))->getValue(), order[i]);
    EXPECT_EQ(c->getType(), XML_TEXT);
    EXPECT_EQ(d->getType(), XML_COMMENT);

    // Refusals: null parent, null sibling, a sibling of another parent.
    EXPECT_EQ(xmlElement("X").connect(nullptr, true), nullptr);
    EXPECT_EQ(xmlComment("X").connectBefore(root, nullptr, true), nullptr);
    // b is a child of root, not of doc, so it cannot mark a position under doc.
    EXPECT_EQ(xmlText("X").connectAfter(&doc, b, true), nullptr);
    EXPECT_EQ(xmlDeclaration("1.0", "", "").connectBefore(nullptr, b, true), nullptr);
    EXPECT_EQ(root->getSlavesCount(), 4);
    EXPECT_EQ(doc.getSlavesCount(), 1);
}

TEST(xmlElement, cloneToKeepsTheTargetsOtherAttributes)
{
    xmlElement source("S");
    source.setAttribute("a", 1);
    source.setAttribute("b", 2);
    xmlElement target("T");
    target.setAttribute("b", 9);
    target.setAttribute("c", 3);
    // The value "T" becomes "S", a is added, b goes from 9 to 2 and c stays, which makes three
    // attributes.
    source.cloneTo(&target);
    EXPECT_EQ(target.getValue(), "S");
    EXPECT_EQ(target.getAttributesCount(), 3);
    EXPECT_EQ(target.getAttributeValue("b"), "2");
    EXPECT_EQ(target.getAttributeValue("c"), "3");

    const xmlElement copy(source);
    source.setAttribute("a", 5);
    EXPECT_EQ(copy.getAttributeValue("a"), "1") << "a copy owns its own attributes";

    const xmlDeclaration decl(std::string("1.0"), "UTF-8", "yes");
    xmlDeclaration other;
    decl.cloneTo(&other);
    EXPECT_EQ(other.getVersion(), "1.0");
    EXPECT_EQ(other.getEncoding(), "UTF-8");
    EXPECT_EQ(other.getStandAlone(), "yes");
}

TEST(xmlNode, findNodeLooksAtDirectChildrenByExactValue)
{
    xmlDocument doc;
    xmlElement* root = xmlElement("ROOT").connect(&doc, true);
    xmlElement* inner = xmlElement("INNER").connect(root, true);
    xmlElement("DEEP").connect(inner, true);
    xmlText* text = xmlText("TEXT").connect(root, true);
    EXPECT_EQ(doc.findNode("ROOT"), root);
    EXPECT_EQ(root->findNode("INNER"), inner);
    EXPECT_EQ(root->findNode("TEXT"), text) << "any kind of child matches by value";
    EXPECT_EQ(root->findNode("DEEP"), nullptr) << "grandchildren are not searched";
    EXPECT_EQ(root->findNode("inner"), nullptr);
    // A prefix is no match, nor is a different case in the line above.
    EXPECT_EQ(root->findNode("INNE"), nullptr);
    const xmlNode& constRoot = *root;
    EXPECT_EQ(constRoot.findNode("INNER"), inner);
}

TEST(xmlNode, deletingANodeDeletesItsSubtreeAndUnlinksIt)
{
    xmlDocument doc;
    xmlElement* root = xmlElement("ROOT").connect(&doc, true);
    // Each pass links a B under root and a C under that B, so the delete has to reach two levels
    // below root.
    for (int i = 0; i < 3; ++i)
        xmlElement("C").connect(xmlElement("B").connect(root, true), true);
    xmlElement* keep = xmlElement("KEEP").connect(&doc, true);
    delete root; // AddressSanitizer reports any child left behind
    ASSERT_EQ(doc.getSlavesCount(), 1);
    // KEEP was the second child and moves to index 0 once root is unlinked.
    EXPECT_EQ(doc.getSlaveAtIndex(0), keep);
}

#include "engine/core/xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/system/console.h"

using namespace VYR::IO::XML;

namespace {

std::string tempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp ? tmp : "/tmp") / name).string();
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads text into doc from memory, or through a file at path.
bool readEither(xmlDocument& doc, const std::string& text, bool fromFile, const std::string& path)
{
    if (!fromFile)
        return doc.readFrom(text);
    writeBytes(path, text);
    return doc.readFromFile(path);
}

// Collects console lines for the life of the object.
class consoleCapture {
public:
    consoleCapture()
        : previous(VYR::SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~consoleCapture() { VYR::SYSTEM::setConsoleSink(previous); }
    std::vector<std::string> lines;

private:
    VYR::SYSTEM::consoleSink previous;
};

// The node kinds and values of node's children, one letter a kind:
// "E:ROOT C:note T:text D:".
std::string shape(const xmlNode& node)
{
    std::string out;
    for (const auto* l : node.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        out += out.empty() ? "" : " ";
        out += "?ECTD"[n->getType()];
        out += ":" + n->getValue();
    }
    return out;
}

// A settings-like document: declaration, two comments and a root holding
// a colour, typed numbers, escaped text and two levels of nesting.
void buildSample(xmlDocument& doc)
{
    xmlDeclaration("1.0", "", "").connect(&doc, true);
    xmlComment("Plenvue settings").connect(&doc, true);
    xmlComment("written by the tests").connect(&doc, true);
    xmlElement* root = xmlElement("SETTINGS").connect(&doc, true);
    root->setAttribute("Language", 1);
    root->setAttribute("Folder", "C:\\cases");
    VYR::CORE::color(10, 20, 30, 255).saveToXML(root, "COLOR", "Red", "Green", "Blue", "Alpha");
    xmlElement* camera = xmlElement("CAMERA").connect(root, true);
    camera->setAttribute("Zoom", 0.1f);
    camera->setAttribute("Far", 1e6);
    camera->setAttribute("Near", 2.5e-5);
    xmlText("Dr. Rossi & Co <a>").connect(xmlElement("NAME").connect(root, true), true);
    xmlElement* group = xmlElement("GROUP").connect(root, true);
    xmlElement* item = xmlElement("ITEM").connect(group, true);
    item->setAttribute("id", 1);
    xmlElement("ITEM").connect(item, true)->setAttribute("id", 2);
}

// The file form the system has always written: version-only declaration,
// CR LF, four spaces a level, attributes sorted, markup escaped.
const char golden[] = "<?xml version=\"1.0\" ?>\r\n"
                      "<!--Plenvue settings-->\r\n"
                      "<!--written by the tests-->\r\n"
                      "<SETTINGS Folder=\"C:\\cases\" Language=\"1\">\r\n"
                      "    <COLOR Alpha=\"255\" Blue=\"30\" Green=\"20\" Red=\"10\" />\r\n"
                      "    <CAMERA Far=\"1e+006\" Near=\"2.5e-005\" Zoom=\"0.1\" />\r\n"
                      "    <NAME>Dr. Rossi &amp; Co &lt;a&gt;</NAME>\r\n"
                      "    <GROUP>\r\n"
                      "        <ITEM id=\"1\">\r\n"
                      "            <ITEM id=\"2\" />\r\n"
                      "        </ITEM>\r\n"
                      "    </GROUP>\r\n"
                      "</SETTINGS>\r\n";

} // namespace

TEST(xmlDocument, writesTheGoldenFileByteForByte)
{
    xmlDocument doc;
    buildSample(doc);
    const std::string path = tempPath("settings.xml");
    ASSERT_TRUE(doc.writeToFile(path));
    EXPECT_EQ(readBytes(path), golden);

    // The one-line form of the same tree.
    EXPECT_EQ(doc.writeTo(),
        "<?xml version=\"1.0\" ?><!--Plenvue settings--><!--written by the tests-->"
        "<SETTINGS Folder=\"C:\\cases\" Language=\"1\"><COLOR Alpha=\"255\" Blue=\"30\" Green=\"20\" "
        "Red=\"10\" /><CAMERA Far=\"1e+006\" Near=\"2.5e-005\" Zoom=\"0.1\" /><NAME>Dr. Rossi &amp; Co "
        "&lt;a&gt;</NAME><GROUP><ITEM id=\"1\"><ITEM id=\"2\" /></ITEM></GROUP></SETTINGS>");
    // And without the blank before "/>" of each element without children.
    EXPECT_EQ(doc.writeCompact(),
        "<?xml version=\"1.0\" ?><!--Plenvue settings--><!--written by the tests-->"
        "<SETTINGS Folder=\"C:\\cases\" Language=\"1\"><COLOR Alpha=\"255\" Blue=\"30\" Green=\"20\" "
        "Red=\"10\"/><CAMERA Far=\"1e+006\" Near=\"2.5e-005\" Zoom=\"0.1\"/><NAME>Dr. Rossi &amp; Co "
        "&lt;a&gt;</NAME><GROUP><ITEM id=\"1\"><ITEM id=\"2\"/></ITEM></GROUP></SETTINGS>");
}

TEST(xmlDocument, aWrittenFileReadsBackToTheSameTree)
{
    xmlDocument doc;
    buildSample(doc);
    const std::string path = tempPath("roundtrip.xml");
    ASSERT_TRUE(doc.writeToFile(path));

    xmlDocument back;
    ASSERT_TRUE(back.readFromFile(path));
    EXPECT_EQ(shape(back), "D: C:Plenvue settings C:written by the tests E:SETTINGS");
    const auto* decl = static_cast<const xmlDeclaration*>(xmlNode::asNode(back.getSlaveAtIndex(0)));
    EXPECT_EQ(decl->getVersion(), "1.0");
    EXPECT_EQ(decl->getEncoding(), "");
    const auto* root = static_cast<const xmlElement*>(back.findNode("SETTINGS"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(shape(*root), "E:COLOR E:CAMERA E:NAME E:GROUP");
    EXPECT_EQ(root->getAttributeValue("Folder"), "C:\\cases");
    EXPECT_EQ(shape(*root->findNode("NAME")), "T:Dr. Rossi & Co <a>");

    VYR::CORE::color c;
    EXPECT_TRUE(
        c.openFromXML(*static_cast<const xmlElement*>(root->findNode("COLOR")), "Red", "Green", "Blue", "Alpha"));
    EXPECT_EQ(c, VYR::CORE::color(10, 20, 30, 255));
    double far = 0;
    EXPECT_TRUE(static_cast<const xmlElement*>(root->findNode("CAMERA"))->queryDoubleValue("Far", far));
    EXPECT_EQ(far, 1e6);

    EXPECT_EQ(back.writeTo(), doc.writeTo());
    xmlDocument compact;
    ASSERT_TRUE(compact.readFrom(doc.writeCompact()));
    EXPECT_EQ(compact.writeTo(), doc.writeTo());
}

TEST(xmlDocument, readsWhatTinyXmlKeepsAndDropsTheRest)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
                             "<!DOCTYPE case SYSTEM \"case.dtd\">\n"
                             "<!-- first -->\n"
                             "<CASE b=\"2\" a=\"1\">\n"
                             "   some   spaced\n  text  \n"
                             "   <![CDATA[raw <markup> & all]]>\n"
                             "   <?custom processing?>\n"
                             "   <EMPTY/>\n"
                             "</CASE>\n"
                             "<!--after the root-->\n";

    const struct {
        bool fromFile;
        const char* top;
    } cases[] = {
        {true, "D: C: first  E:CASE C:after the root"},
        {false, "D: C: first  E:CASE"}, // the stream reader stops after the root
    };
    for (const auto& c : cases) {
        xmlDocument doc;
        if (c.fromFile) {
            const std::string path = tempPath("case.xml");
            writeBytes(path, text);
            ASSERT_TRUE(doc.readFromFile(path));
        } else {
            ASSERT_TRUE(doc.readFrom(text));
        }
        EXPECT_EQ(shape(doc), c.top) << "DOCTYPE dropped; fromFile " << c.fromFile;
        const auto* decl = static_cast<const xmlDeclaration*>(xmlNode::asNode(doc.getSlaveAtIndex(0)));
        EXPECT_EQ(decl->getEncoding(), "ISO-8859-1");
        EXPECT_EQ(decl->getStandAlone(), "no");
        const auto* root = static_cast<const xmlElement*>(doc.findNode("CASE"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getAttribute(0)->getName(), "a");
        EXPECT_EQ(shape(*root), "T:some spaced text T:raw <markup> & all E:EMPTY")
            << "blanks condensed, CDATA as text, processing instruction dropped";
    }
}

TEST(xmlDocument, readingAppendsToTheChildrenAlreadyThere)
{
    xmlDocument doc;
    xmlComment("mine").connect(&doc, true);
    ASSERT_TRUE(doc.readFrom("<A/>"));
    ASSERT_TRUE(doc.readFrom("<B><C/></B>"));
    EXPECT_EQ(shape(doc), "C:mine E:A E:B");
}

TEST(xmlDocument, aRefusedReadLeavesTheTreeAsItWasAndSaysWhy)
{
    const char* broken[] = {
        "<A><B></A>",
        "<A x=\"1\" x=\"2\"/>",
        "<A x=\"1></A>",
        "",
        "just text",
        "<A>",
    };
    for (const char* text : broken) {
        for (const bool fromFile : {false, true}) {
            xmlDocument doc;
            xmlComment("kept").connect(&doc, true);
            consoleCapture console;
            const bool ok = readEither(doc, text, fromFile, tempPath("broken.xml"));
            EXPECT_FALSE(ok) << '"' << text << "\" fromFile " << fromFile;
            EXPECT_EQ(shape(doc), "C:kept") << text;
            EXPECT_EQ(console.lines.size(), 1u) << text;
        }
    }

    xmlDocument doc;
    consoleCapture console;
    EXPECT_FALSE(doc.readFromFile(tempPath("missing.xml")));
    EXPECT_EQ(doc.getSlavesCount(), 0);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("missing.xml"), std::string::npos);
}

TEST(xmlDocument, readsCrLfAndStopsAtANulByteLikeTinyXmlsFileLoader)
{
    const std::string path = tempPath("crlf.xml");
    writeBytes(path, std::string("<A v=\"x\r\ny\">\r\n<B/>\r</A>\r\n\0<garbage", 33));
    xmlDocument doc;
    ASSERT_TRUE(doc.readFromFile(path));
    const auto* a = static_cast<const xmlElement*>(doc.findNode("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getAttributeValue("v"), "x\ny");
    EXPECT_EQ(shape(*a), "E:B");
}

namespace {

std::string nested(int depth, const std::string& open = "<e>", const std::string& close = "</e>")
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

int depthOf(const xmlNode& node)
{
    int deepest = 0;
    for (const auto* l : node.getSlaves())
        deepest = std::max(deepest, 1 + depthOf(*xmlNode::asNode(l)));
    return deepest;
}

} // namespace

TEST(xmlDocument, nestingIsLimitedBeforeTinyXmlSeesTheText)
{
    const int limit = xmlDocument::MAX_DEPTH;
    const std::string path = tempPath("deep.xml");
    {
        xmlDocument doc;
        ASSERT_TRUE(doc.readFrom(nested(limit)));
        EXPECT_EQ(depthOf(doc), limit);
        writeBytes(path, nested(limit));
        ASSERT_TRUE(doc.readFromFile(path));
    }

    // One level too deep, also behind comments, quoted values and
    // self-closing tags.
    const std::string tooDeep[] = {
        nested(limit + 1),
        nested(limit + 1, "<e a='1>' b=\"x>\">"),
        "<!--x-->" + nested(limit + 1, "<e><f/><!-- <g/> -->"),
        nested(200000),
    };
    for (const auto& text : tooDeep) {
        for (const bool fromFile : {false, true}) {
            xmlDocument doc;
            consoleCapture console;
            const bool ok = readEither(doc, text, fromFile, path);
            EXPECT_FALSE(ok) << text.substr(0, 40) << " fromFile " << fromFile;
            EXPECT_EQ(doc.getSlavesCount(), 0);
            EXPECT_EQ(console.lines.size(), 1u);
        }
    }

    // Markup inside a quoted attribute value does not nest.
    const std::string quoted = "<a v=\"" + nested(limit + 1) + "\"/>";
    xmlDocument doc;
    EXPECT_TRUE(doc.readFrom(quoted));
    writeBytes(path, quoted);
    EXPECT_TRUE(doc.readFromFile(path));
    EXPECT_EQ(depthOf(doc), 1);
    EXPECT_EQ(static_cast<const xmlElement*>(doc.findNode("a"))->getAttributeValue("v"), nested(limit + 1));
}

namespace {

// The nesting of elements alone.
int elementDepth(const xmlNode& node)
{
    int deepest = 0;
    for (const auto* l : node.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        if (n->getType() == XML_ELEMENT)
            deepest = std::max(deepest, 1 + elementDepth(*n));
    }
    return deepest;
}

std::string repeated(const std::string& part, int times)
{
    std::string out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

// The depth was once measured by a scan that read some constructs unlike
// TinyXML: it ended a declaration at its first '>', even inside a quoted
// value, so a case file whose levels each held a declaration with "</a>" in
// a value passed the scan at depth 1 while TinyXML nested on, until its
// parser ran out of stack 74 000 levels deep. Each row nests one element a
// level and puts in every level a construct where a scan could see an end
// tag TinyXML does not see, or miss a start tag it does. MAX_DEPTH levels
// read (or fail as TinyXML fails); one more, or 200 000, are refused for
// their depth, the tree left as it was.
TEST(xmlDocument, depthHiddenInAnyConstructIsCountedAsTinyXmlNests)
{
    const int limit = xmlDocument::MAX_DEPTH;
    const struct {
        const char* what;
        std::string level;          // opens one element
        std::string close = "</e>"; // closes one
        std::string innermost = {}; // the innermost level, when not level
        std::string prefix = {};
        bool parses = true; // at MAX_DEPTH levels
    } rows[] = {
        {.what = "a quoted '>' in a declaration", .level = "<e><?xml version=\"></e>\"?>"},
        {.what = "a quoted '>' in an attribute", .level = "<e a=\"></e>\">"},
        {.what = "a character reference in an attribute, read to a later ';'", .level = "<e a=\"&#x\"></e>x41;\">"},
        {.what = "a character reference in text, read to a later ';'", .level = "<e>&#</e>#65;"},
        {.what = "a UTF-8 lead byte before a closing quote",
            .level = "<e a=\"\xC3\"></e>\">",
            .prefix = "\xEF\xBB\xBF"},
        {.what = "a comment opened by \"<!-->\"", .level = "<e><!--></e>-->"},
        {.what = "CDATA", .level = "<e><![CDATA[</e>]]>"},
        {.what = "a processing instruction TinyXML takes for a declaration",
            .level = "<e><?xml-stylesheet version=\"></e>\"?>"},
        {.what = "a processing instruction ended by its first '>'", .level = "<?pi ><e>?>"},
        {.what = "a DOCTYPE's internal subset", .level = "<!DOCTYPE e [<!ENTITY x \"y\"><e>]>"},
        {.what = "an end tag with a blank after '<'", .level = "<e>< /e>"},
        {.what = "end tags missing", .level = "<e>", .close = "", .parses = false},
        {.what = "the innermost tag cut off", .level = "<e>", .close = "", .innermost = "<e a=\"1", .parses = false},
    };
    const std::string path = tempPath("hidden.xml");
    for (const auto& r : rows) {
        for (const int levels : {limit, limit + 1, 200000}) {
            const std::string text = r.prefix + repeated(r.level, levels - 1)
                + (r.innermost.empty() ? r.level : r.innermost) + repeated(r.close, levels);
            for (const bool fromFile : {false, true}) {
                SCOPED_TRACE(std::string(r.what) + ", " + std::to_string(levels) + " levels, fromFile "
                    + std::to_string(fromFile));
                xmlDocument doc;
                xmlComment("kept").connect(&doc, true);
                consoleCapture console;
                const bool ok = readEither(doc, text, fromFile, path);
                if (levels == limit && r.parses) {
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(elementDepth(doc), limit);
                    continue;
                }
                EXPECT_FALSE(ok);
                EXPECT_EQ(shape(doc), "C:kept");
                EXPECT_EQ(console.lines.size(), 1u);
                if (console.lines.empty())
                    continue;
                const bool tooDeep = console.lines[0].find("nest deeper than 256 levels") != std::string::npos;
                EXPECT_EQ(tooDeep, levels > limit) << console.lines[0];
            }
        }
    }
}

namespace {

// n attributes " a0=\"\" a1=\"\" ...": before each the gap, each name the
// prefix and its number, each followed by value.
std::string attributeList(
    int n, const std::string& prefix = "a", const std::string& value = "=\"\"", const std::string& gap = " ")
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += gap + prefix + std::to_string(k) + value;
    return out;
}

// The most attributes on one element of the tree.
int widestElement(const xmlNode& node)
{
    int widest = 0;
    for (const auto* l : node.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        if (n->getType() == XML_ELEMENT)
            widest = std::max({widest, static_cast<const xmlElement*>(n)->getAttributesCount(), widestElement(*n)});
    }
    return widest;
}

// What TinyXML's parser spent on attribute names to build the tree: it
// compares each name with every one its element already has, which costs
// the bytes the two names share and one more.
std::uint64_t nameBytesCompared(const xmlNode& node)
{
    std::uint64_t bytes = 0;
    for (const auto* l : node.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        if (n->getType() != XML_ELEMENT)
            continue;
        const auto& e = static_cast<const xmlElement&>(*n);
        for (int i = 0; i < e.getAttributesCount(); ++i)
            for (int j = 0; j < i; ++j) {
                const std::string& a = e.getAttribute(i)->getName();
                const std::string& b = e.getAttribute(j)->getName();
                std::size_t shared = 0;
                while (shared < a.size() && shared < b.size() && a[shared] == b[shared])
                    ++shared;
                bytes += shared + 1;
            }
        bytes += nameBytesCompared(e);
    }
    return bytes;
}

} // namespace

// TinyXML compares each attribute's name with every one before it on its
// element, so one element of 40 000 attributes (389 KB of text) cost 800
// million comparisons and froze the program for most of a minute. Up to
// MAX_ATTRIBUTES on one element read, whatever else the text holds, and the
// names compared stay within MAX_ATTRIBUTES / 2 bytes a byte of text; one
// more, or thousands, are refused before TinyXML sees the text, the tree
// left as it was. Text that only looks like attributes is never counted.
TEST(xmlDocument, attributesOnOneElementAreLimitedBeforeTinyXmlSeesTheText)
{
    const int limit = xmlDocument::MAX_ATTRIBUTES;
    const struct {
        const char* what;
        std::string (*text)(int n);
        bool attributes = true; // false: the text holds no element with n attributes
        bool parses = true;     // with limit attributes
        bool fileOnly = false;  // only a whole file reads that far
    } rows[] = {
        {"on the root", [](int n) { return "<r" + attributeList(n) + "/>"; }},
        {"on an open element with text and children",
            [](int n) { return "<r" + attributeList(n) + "><c/>text<c/></r>"; }},
        {"on an element 200 levels deep",
            [](int n) { return repeated("<e>", 199) + "<w" + attributeList(n) + "/>" + repeated("</e>", 199); }},
        {"on the last of 100 elements, the others at the bound",
            [](int n) {
                return "<r>" + repeated("<w" + attributeList(xmlDocument::MAX_ATTRIBUTES) + "/>", 99) + "<w"
                    + attributeList(n) + "/></r>";
            }},
        {"behind a declaration and a comment",
            [](int n) { return "<?xml version=\"1.0\"?><!-- c --><r" + attributeList(n) + "/>"; }},
        {"with names 1000 bytes long, alike but for their ends",
            [](int n) { return "<r" + attributeList(n, std::string(1000, 'x')) + "/>"; }},
        {"with single quotes and no blank between",
            [](int n) { return "<r " + attributeList(n, "a", "=''", "") + " />"; }},
        {"with unquoted values", [](int n) { return "<r" + attributeList(n, "a", "=1") + " />"; }},
        {"with UTF-8 names and values",
            [](int n) { return "\xEF\xBB\xBF<r" + attributeList(n, "\xC3\xA9", "=\"\xE2\x82\xAC\"") + "/>"; }},
        {"on a start tag cut off", [](int n) { return "<r" + attributeList(n) + " "; }, true, false},
        {"on a second top-level element", [](int n) { return "<r/><w" + attributeList(n) + "/>"; }, true, true, true},
        {"inside a comment", [](int n) { return "<r><!--<w" + attributeList(n) + "/>--></r>"; }, false},
        {"inside a quoted value", [](int n) { return "<r v='<w" + attributeList(n) + "/>'/>"; }, false},
        {"inside CDATA", [](int n) { return "<r><![CDATA[<w" + attributeList(n) + "/>]]></r>"; }, false},
        {"in a declaration", [](int n) { return "<?xml version=\"1.0\"" + attributeList(n) + "?><r/>"; }, false},
    };
    const std::string path = tempPath("wide.xml");
    for (const auto& r : rows) {
        for (const int n : {limit, limit + 1, 5000}) {
            const std::string text = r.text(n);
            for (const bool fromFile : {false, true}) {
                SCOPED_TRACE(std::string(r.what) + ", " + std::to_string(n) + " attributes, fromFile "
                    + std::to_string(fromFile));
                xmlDocument doc;
                xmlComment("kept").connect(&doc, true);
                consoleCapture console;
                const bool ok = readEither(doc, text, fromFile, path);
                const bool reached = r.attributes && (fromFile || !r.fileOnly);
                EXPECT_EQ(ok, !reached || (n == limit && r.parses)) << (console.lines.empty() ? "" : console.lines[0]);
                if (ok) {
                    if (reached)
                        EXPECT_EQ(widestElement(doc), n);
                    else
                        EXPECT_LE(widestElement(doc), 1);
                    EXPECT_LE(nameBytesCompared(doc), std::uint64_t(limit / 2) * text.size());
                    continue;
                }
                EXPECT_EQ(shape(doc), "C:kept");
                EXPECT_EQ(console.lines.size(), 1u);
                if (console.lines.empty())
                    continue;
                const bool tooWide = console.lines[0].find("more than 256 attributes") != std::string::npos;
                EXPECT_EQ(tooWide, n > limit) << console.lines[0];
            }
        }
    }
}

TEST(xmlDocument, textEndsAtANulByte)
{
    consoleCapture console;
    xmlDocument doc;
    EXPECT_FALSE(doc.readFrom(std::string_view("<A>\0</A>", 8))) << "and does not hang";
    EXPECT_TRUE(doc.readFrom(std::string_view("<A/>\0<B/>", 9)));
    EXPECT_EQ(shape(doc), "E:A");
}

TEST(xmlDocument, aTreeTooDeepIsNotWritten)
{
    xmlDocument doc;
    xmlNode* parent = &doc;
    for (int i = 0; i < xmlDocument::MAX_DEPTH; ++i)
        parent = xmlElement("e").connect(parent, true);
    const std::string path = tempPath("deep.xml");
    EXPECT_TRUE(doc.writeToFile(path));
    EXPECT_FALSE(doc.writeTo().empty());

    EXPECT_FALSE(doc.writeCompact().empty());

    xmlElement("e").connect(parent, true);
    consoleCapture console;
    EXPECT_FALSE(doc.writeToFile(path));
    EXPECT_TRUE(doc.writeTo().empty());
    EXPECT_TRUE(doc.writeCompact().empty());
    EXPECT_EQ(console.lines.size(), 3u);
}

TEST(xmlDocument, writeToFileFailsOnAPathItCannotCreate)
{
    xmlDocument doc;
    buildSample(doc);
    consoleCapture console;
    EXPECT_FALSE(doc.writeToFile(tempPath("no/such/folder/file.xml")));
    EXPECT_EQ(console.lines.size(), 1u);
}

TEST(xmlDocument, wideNodesStayLinear)
{
    // 10^5 children under one element: linking, walking and deleting them
    // must not search the sibling list each time.
    xmlDocument doc;
    xmlElement* root = xmlElement("ROOT").connect(&doc, true);
    const xmlElement item("I");
    for (int i = 0; i < 100000; ++i)
        item.connect(root, true);
    std::string text = doc.writeTo();
    EXPECT_EQ(root->getSlavesCount(), 100000);
    xmlDocument back;
    ASSERT_TRUE(back.readFrom(text));
    EXPECT_EQ(back.findNode("ROOT")->getSlavesCount(), 100000);
}

TEST(xmlDocument, utf8CutShortAtTheEndIsRefusedWithoutReadingPastIt)
{
    // TinyXML steps over a whole UTF-8 sequence at once, also one the text
    // cuts short.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string texts[] = {
        bom + "<R t=\"\xC3\xA0\">\xE0",
        bom + "<\xE0",
        bom + "<R \xF0",
        bom + "<R t=\"\xF0",
    };
    consoleCapture console;
    for (const auto& text : texts) {
        xmlDocument doc;
        EXPECT_FALSE(doc.readFrom(text));
        const std::string path = tempPath("cut.xml");
        writeBytes(path, text);
        EXPECT_FALSE(doc.readFromFile(path));
        EXPECT_EQ(doc.getSlavesCount(), 0);
    }
}

// The system's text is Windows-1252 and its files long declared no encoding:
// every byte of a value reads back as written, through a file or a text,
// with the encoding declared or not; a text declaring UTF-8 (or starting
// with its byte-order mark) is still read as UTF-8.
TEST(xmlDocument, everyByteOfAValueReadsBackAsWritten)
{
    std::string every;
    for (int b = 1; b < 256; ++b)
        every += static_cast<char>(b);
    const std::string values[]
        = {every, "Pe\xF1\x61", "caf\xE9", "Dvo\xC5\x99\xC3\xA1k", "\xF1", "a&#x41;b&#x", "&amp;&#65;", "\"'<>&"};
    for (const char* encoding : {"", "windows-1252"}) {
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(encoding) + " " + value.substr(0, 20));
            xmlDocument doc;
            xmlDeclaration("1.0", encoding, "").connect(&doc, true);
            xmlElement("CASE").connect(&doc, true)->setAttribute("V", value);
            const std::string path = tempPath("bytes.xml");
            ASSERT_TRUE(doc.writeToFile(path));
            xmlDocument fromFile, fromText, fromCompact;
            ASSERT_TRUE(fromFile.readFromFile(path));
            ASSERT_TRUE(fromText.readFrom(doc.writeTo()));
            ASSERT_TRUE(fromCompact.readFrom(doc.writeCompact()));
            for (xmlDocument* back : {&fromFile, &fromText, &fromCompact}) {
                const auto* e = static_cast<const xmlElement*>(back->findNode("CASE"));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->getAttributeValue("V"), value);
            }
        }
    }

    // Files an older writer left: Windows-1252 bytes, no encoding declared,
    // a high byte just before the closing quote.
    const struct {
        std::string text;
        std::string value;
    } files[] = {
        {"<?xml version=\"1.0\" ?>\r\n<CASE V=\"Pe\xF1\" W=\"x\" />", "Pe\xF1"},
        {"<CASE V=\"Jos\xE9 Mar\xED\" />", "Jos\xE9 Mar\xED"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><CASE V=\"Dvo\xC5\x99\xC3\xA1k &#xF1;\" />",
            "Dvo\xC5\x99\xC3\xA1k \xC3\xB1"},
        {"\xEF\xBB\xBF<CASE V=\"&#xF1;\" />", "\xC3\xB1"},
        {"<?xml version='1.0' encoding = 'utf8'?><CASE V=\"&#xF1;\" />", "\xC3\xB1"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\" ?><CASE V=\"&#xF1;\xF1\" />", "\xF1\xF1"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        const std::string path = tempPath("old.xml");
        writeBytes(path, f.text);
        xmlDocument fromFile, fromText;
        ASSERT_TRUE(fromFile.readFromFile(path));
        ASSERT_TRUE(fromText.readFrom(f.text));
        for (xmlDocument* back : {&fromFile, &fromText}) {
            const auto* e = static_cast<const xmlElement*>(back->findNode("CASE"));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->getAttributeValue("V"), f.value);
        }
    }
}

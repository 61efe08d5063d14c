// Reading and writing go through TinyXML 2.6 (its header defines
// TIXML_USE_STL), converting between its tree and ours in both directions.
// TinyXML parses, converts, prints and frees element trees recursively, so
// element nesting is bounded (MAX_DEPTH) before TinyXML ever sees a text:
// measureNesting walks the text as TinyXML's parser will, without recursing.
// The same walk bounds the attributes of one element (MAX_ATTRIBUTES), whose
// names TinyXML compares pairwise; what the parser does with the rest of a
// text grows in step with its bytes.
#include "engine/core/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "engine/core/xmlNesting.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

namespace VYR::IO::XML {

namespace {

// The encoding a text is parsed in. The system's text is Windows-1252, and
// its files were long written with no encoding declared: a text without a
// byte-order mark or a UTF-8 declaration is read byte for byte (TinyXML's
// legacy mode), as it was written. Read as UTF-8, a high byte would be taken
// for the lead of a multi-byte sequence and swallow the bytes after it, a
// closing quote among them. The declaration is the first one before the
// root element, read as TinyXML reads it.
TiXmlEncoding encodingOf(const char* text)
{
    if (std::string_view(text).starts_with("\xEF\xBB\xBF"))
        return TIXML_ENCODING_UNKNOWN; // TinyXML skips the mark and reads UTF-8
    const xmlNesting prologue = measureNesting(
        text, TIXML_ENCODING_LEGACY, xmlDocument::MAX_DEPTH, xmlDocument::MAX_ATTRIBUTES, xmlExtent::prologue);
    const std::string& name = prologue.declaredEncoding;
    auto is = [&name](std::string_view utf8) {
        return std::equal(name.begin(), name.end(), utf8.begin(), utf8.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    return is("UTF-8") || is("UTF8") ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

// --- TinyXML to our tree --------------------------------------------------

void convert(const TiXmlNode& from, xmlNode* to, int depth)
{
    for (const TiXmlNode* n = from.FirstChild(); n; n = n->NextSibling()) {
        switch (n->Type()) {
        case TiXmlNode::TINYXML_ELEMENT: {
            if (depth >= xmlDocument::MAX_DEPTH)
                break; // unreachable: the text was measured before parsing
            // Linked as connect would link its copy, without the copy.
            auto* e = new xmlElement(n->ValueStr());
            e->VYR::SYSTEM::linker::connect(to, true);
            for (const TiXmlAttribute* a = n->ToElement()->FirstAttribute(); a; a = a->Next())
                e->setAttribute(a->NameTStr(), a->ValueStr());
            convert(*n, e, depth + 1);
            break;
        }
        case TiXmlNode::TINYXML_COMMENT:
            xmlComment(n->ValueStr()).connect(to, true);
            break;
        case TiXmlNode::TINYXML_TEXT:
            // CDATA sections become plain text.
            xmlText(n->ValueStr()).connect(to, true);
            break;
        case TiXmlNode::TINYXML_DECLARATION: {
            const TiXmlDeclaration* d = n->ToDeclaration();
            xmlDeclaration(d->Version(), d->Encoding(), d->Standalone()).connect(to, true);
            break;
        }
        default:
            // Document type declarations and other constructs TinyXML keeps
            // as unknown nodes: dropped with everything below them.
            break;
        }
    }
}

// --- our tree to TinyXML --------------------------------------------------

bool wParseAttr(const xmlElement& element, TiXmlElement& target)
{
    for (int i = 0; i < element.getAttributesCount(); ++i) {
        const xmlAttribute* a = element.getAttribute(i);
        target.SetAttribute(a->getName(), a->getValue());
    }
    return true;
}

// Converts the children of node under parent, in child order; documents and
// plain nodes are skipped with their subtrees. False when elements nest
// deeper than MAX_DEPTH.
bool wParse(const xmlNode& node, TiXmlNode* parent, int depth)
{
    for (const VYR::SYSTEM::linker* l : node.getSlaves()) {
        const xmlNode* child = xmlNode::asNode(l);
        if (!child)
            continue;
        switch (child->getType()) {
        case XML_ELEMENT: {
            if (depth >= xmlDocument::MAX_DEPTH)
                return false;
            const auto& element = static_cast<const xmlElement&>(*child);
            auto* e = new TiXmlElement(element.getValue());
            wParseAttr(element, *e);
            parent->LinkEndChild(e);
            if (!wParse(element, e, depth + 1))
                return false;
            break;
        }
        case XML_COMMENT: {
            auto* c = new TiXmlComment();
            c->SetValue(child->getValue());
            parent->LinkEndChild(c);
            break;
        }
        case XML_TEXT:
            parent->LinkEndChild(new TiXmlText(child->getValue()));
            break;
        case XML_DECLARATION: {
            const auto& d = static_cast<const xmlDeclaration&>(*child);
            parent->LinkEndChild(new TiXmlDeclaration(d.getVersion(), d.getEncoding(), d.getStandAlone()));
            break;
        }
        case XML_DOCUMENT:
        case XML_NODE:
            break;
        }
    }
    return true;
}

// TinyXML's printer in stream mode, but for the blank it puts before the
// "/>" of an element without children.
class compactPrinter : public TiXmlVisitor {
public:
    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override
    {
        text += '<';
        text += element.ValueStr();
        for (const TiXmlAttribute* a = first; a; a = a->Next()) {
            text += ' ';
            a->Print(nullptr, 0, &text);
        }
        text += element.FirstChild() ? ">" : "/>";
        return true;
    }
    bool VisitExit(const TiXmlElement& element) override
    {
        if (element.FirstChild()) {
            text += "</";
            text += element.ValueStr();
            text += '>';
        }
        return true;
    }
    bool Visit(const TiXmlDeclaration& declaration) override
    {
        declaration.Print(nullptr, 0, &text);
        return true;
    }
    bool Visit(const TiXmlText& node) override
    {
        if (node.CDATA()) {
            text += "<![CDATA[";
            text += node.ValueStr();
            text += "]]>";
        } else {
            std::string encoded;
            TiXmlBase::EncodeString(node.ValueStr(), &encoded);
            text += encoded;
        }
        return true;
    }
    bool Visit(const TiXmlComment& comment) override
    {
        text += "<!--";
        text += comment.ValueStr();
        text += "-->";
        return true;
    }
    bool Visit(const TiXmlUnknown& unknown) override
    {
        text += '<';
        text += unknown.ValueStr();
        text += '>';
        return true;
    }

    std::string text;
};

void logParseError(const std::string& source, const TiXmlDocument& doc)
{
    std::ostringstream line;
    line << "XML " << source << ": " << doc.ErrorDesc();
    if (doc.ErrorRow() > 0)
        line << " (line " << doc.ErrorRow() << ", column " << doc.ErrorCol() << ")";
    VYR::SYSTEM::consoleLine(line.str());
}

// Measures text as TinyXML will parse it, then parses it into a fresh
// TinyXML document and converts that; false, with one console line, when
// its elements nest deeper than MAX_DEPTH, an element has more than
// MAX_ATTRIBUTES attributes or TinyXML reports an error. With
// rootOnly, the text is read up to the end of its first root element.
bool parse(const std::string& source, std::string text, bool rootOnly, xmlDocument& into)
{
    // In UTF-8 mode TinyXML steps over a whole multi-byte sequence at once,
    // so a sequence cut short by the end of the text makes it step past the
    // terminating NUL (by up to three bytes). Padding keeps those reads
    // inside the buffer and on NUL bytes, where every loop of its parser stops.
    const std::size_t padding = 16;
    text.append(padding, '\0');
    const TiXmlEncoding encoding = encodingOf(text.c_str());
    const int limit = xmlDocument::MAX_DEPTH;
    const int attributeLimit = xmlDocument::MAX_ATTRIBUTES;
    const xmlNesting nesting = measureNesting(
        text.c_str(), encoding, limit, attributeLimit, rootOnly ? xmlExtent::firstRoot : xmlExtent::whole);
    if (nesting.deepest > limit) {
        VYR::SYSTEM::consoleLine("XML " + source + ": elements nest deeper than " + std::to_string(limit) + " levels");
        return false;
    }
    if (nesting.widest > attributeLimit) {
        VYR::SYSTEM::consoleLine(
            "XML " + source + ": an element has more than " + std::to_string(attributeLimit) + " attributes");
        return false;
    }
    if (rootOnly && nesting.rootEnd != xmlNesting::npos) {
        text.resize(nesting.rootEnd);
        text.append(padding, '\0');
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, encoding);
    if (doc.Error()) {
        logParseError(source, doc);
        return false;
    }
    convert(doc, &into, 0);
    return true;
}

} // namespace

bool xmlDocument::adopt(xmlDocument& parsed)
{
    const std::vector<VYR::SYSTEM::linker*> nodes(parsed.getSlaves().begin(), parsed.getSlaves().end());
    parsed.disconnectSlaves();
    for (VYR::SYSTEM::linker* n : nodes)
        n->connect(this, true);
    return true;
}

bool xmlDocument::readFrom(std::string_view text)
{
    // The prologue and the first root element are read, nothing after the
    // root's end. TinyXML's stream reader would do the cutting, but it spins
    // for ever on some malformed input (a NUL byte inside an element), so the
    // text is cut here and handed to the parser, which stops at a NUL.
    text = text.substr(0, text.find('\0'));
    xmlDocument parsed;
    if (!parse("text", std::string(text), true, parsed))
        return false;
    return adopt(parsed);
}

bool xmlDocument::readFromFile(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, n);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) {
            VYR::SYSTEM::consoleLine("XML file \"" + path + "\": cannot be read");
            return false;
        }
    } else {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": cannot be opened");
        return false;
    }
    return readFromFileBytes(std::move(text), path);
}

bool xmlDocument::readFromFileBytes(std::string text, const std::string& path)
{
    // As TinyXML's own file loading: the text ends at the first NUL byte,
    // and CR LF and lone CR become LF.
    text.resize(std::min(text.size(), text.find('\0')));
    std::size_t w = 0;
    for (std::size_t r = 0; r < text.size(); ++r) {
        if (text[r] == '\r') {
            text[w++] = '\n';
            if (r + 1 < text.size() && text[r + 1] == '\n')
                ++r;
        } else {
            text[w++] = text[r];
        }
    }
    text.resize(w);

    xmlDocument parsed;
    if (!parse("file \"" + path + "\"", std::move(text), false, parsed))
        return false;
    return adopt(parsed);
}

namespace {

// The document as TinyXML's tree for a text in memory; false, with one
// console line, when its elements nest too deep to write.
bool textTree(const xmlDocument& document, TiXmlDocument& doc)
{
    if (wParse(document, &doc, 0))
        return true;
    VYR::SYSTEM::consoleLine(
        "XML text: elements nest deeper than " + std::to_string(xmlDocument::MAX_DEPTH) + " levels, nothing written");
    return false;
}

} // namespace

const std::string& xmlDocument::writeTo()
{
    output.clear();
    TiXmlDocument doc;
    if (!textTree(*this, doc))
        return output;
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    doc.Accept(&printer);
    output = printer.Str();
    return output;
}

const std::string& xmlDocument::writeCompact()
{
    output.clear();
    TiXmlDocument doc;
    if (!textTree(*this, doc))
        return output;
    compactPrinter printer;
    doc.Accept(&printer);
    output = std::move(printer.text);
    return output;
}

bool xmlDocument::writeToFile(const std::string& path) const
{
    TiXmlDocument doc;
    if (!wParse(*this, &doc, 0)) {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": elements nest deeper than " + std::to_string(MAX_DEPTH)
            + " levels, not written");
        return false;
    }
    // TinyXML's file printer into memory, then every line break as CR LF, as
    // a text-mode file on Windows writes it.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = ::open_memstream(&buffer, &size);
    if (!memory)
        return false;
    doc.Print(memory, 0);
    const bool printed = std::ferror(memory) == 0;
    std::fclose(memory);
    std::string text;
    text.reserve(size + size / 16);
    for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\n')
            text += '\r';
        text += buffer[i];
    }
    std::free(buffer);
    if (!printed)
        return false;

    // Written beside the old file and renamed over it, so a failed save
    // never leaves a settings or case file cut short.
    if (!plat::fs::replaceFileContents(path, text.data(), text.size())) {
        const int error = errno;
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": write failed: " + std::strerror(error));
        errno = error;
        return false;
    }
    return true;
}

} // namespace VYR::IO::XML

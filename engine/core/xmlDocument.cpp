// Reading and writing go through TinyXML 2.6 (its header defines
// TIXML_USE_STL), converting between its tree and ours in both directions.
// TinyXML parses, converts, prints and frees element trees recursively, so
// element nesting is bounded (MAX_DEPTH) before TinyXML ever sees a text.
#include "engine/core/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/system/console.h"
#include "platform/fs/files.h"

namespace VYR::IO::XML {

namespace {

// TinyXML's test for the first character of an element name.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

// What TinyXML's parser will meet in a text, found without parsing it.
struct textShape {
    int deepest = 0;                              // element nesting, root = 1
    std::size_t rootEnd = std::string_view::npos; // just past the first root element
    std::string_view declaration;                 // the first "<?xml ...>" before the root
};

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Follows TinyXML's own tokens: comments, CDATA sections, declarations and
// other "<!" / "<?" constructs, start tags (a quoted attribute value may hold
// '>'), end tags. Stops early once nesting passes limit. Where the parser
// could see a construct end later than the scan, the scan errs towards the
// deeper count: a comment ends at the first "-->" even when it overlaps its
// "<!--", a declaration at its first '>' even inside quotes.
textShape measure(std::string_view s, int limit)
{
    const std::size_t npos = std::string_view::npos;
    textShape shape;
    int depth = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t lt = s.find('<', i);
        if (lt == npos)
            break;
        const std::string_view rest = s.substr(lt);
        std::size_t end = npos;
        bool closesRoot = false;
        if (rest.starts_with("<!--")) {
            end = s.find("-->", lt + 2);
            end = end == npos ? npos : end + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            end = s.find("]]>", lt + 9);
            end = end == npos ? npos : end + 3;
        } else if (rest.size() > 1 && isNameStart(rest[1])) {
            // A start tag: find its '>' and whether it closes itself.
            std::size_t j = lt + 1;
            while (j < s.size() && s[j] != '>') {
                if (s[j] == '"' || s[j] == '\'') {
                    j = s.find(s[j], j + 1);
                    if (j == npos)
                        break;
                }
                ++j;
            }
            const bool terminated = j != npos && j < s.size();
            // Even an unterminated tag counts: the parser has entered it.
            if (!terminated || s[j - 1] != '/') {
                shape.deepest = std::max(shape.deepest, ++depth);
                if (shape.deepest > limit)
                    return shape;
            } else {
                closesRoot = depth == 0;
            }
            end = terminated ? j + 1 : npos;
        } else {
            // An end tag, a declaration or another construct: up to the
            // first '>'.
            if (rest.size() > 1 && rest[1] == '/' && depth > 0)
                closesRoot = --depth == 0;
            end = s.find('>', lt + 1);
            end = end == npos ? npos : end + 1;
            if (shape.deepest == 0 && shape.declaration.empty() && startsWithNoCase(rest, "<?xml"))
                shape.declaration = s.substr(lt, end == npos ? npos : end - lt);
        }
        if (end == npos)
            break;
        if (closesRoot && shape.rootEnd == npos)
            shape.rootEnd = end;
        i = end;
    }
    return shape;
}

// The encoding a text is parsed in. The system's text is Windows-1252, and
// its files were long written with no encoding declared: a text without a
// byte-order mark or a UTF-8 declaration is read byte for byte (TinyXML's
// legacy mode), as it was written. Read as UTF-8, a high byte would be taken
// for the lead of a multi-byte sequence and swallow the bytes after it, a
// closing quote among them.
TiXmlEncoding encodingOf(std::string_view text, const textShape& shape)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return TIXML_ENCODING_UNKNOWN; // TinyXML skips the mark and reads UTF-8
    std::string_view d = shape.declaration;
    for (std::size_t at = 0; at < d.size(); ++at) {
        if (!startsWithNoCase(d.substr(at), "encoding"))
            continue;
        std::size_t i = at + 8;
        while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i])))
            ++i;
        if (i >= d.size() || d[i] != '=')
            continue;
        ++i;
        while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i])))
            ++i;
        if (i >= d.size() || (d[i] != '"' && d[i] != '\''))
            continue;
        const std::size_t close = d.find(d[i], i + 1);
        const std::string_view name = d.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
        const bool utf8 = (name.size() == 5 && startsWithNoCase(name, "UTF-8"))
            || (name.size() == 4 && startsWithNoCase(name, "UTF8"));
        return utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    }
    return TIXML_ENCODING_LEGACY;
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

void logParseError(const std::string& source, const TiXmlDocument& doc)
{
    std::ostringstream line;
    line << "XML " << source << ": " << doc.ErrorDesc();
    if (doc.ErrorRow() > 0)
        line << " (line " << doc.ErrorRow() << ", column " << doc.ErrorCol() << ")";
    VYR::SYSTEM::consoleLine(line.str());
}

bool tooDeep(const std::string& source, const textShape& shape)
{
    const int limit = xmlDocument::MAX_DEPTH;
    if (shape.deepest <= limit)
        return false;
    VYR::SYSTEM::consoleLine("XML " + source + ": elements nest deeper than " + std::to_string(limit) + " levels");
    return true;
}

// Parses text into a fresh TinyXML document and converts it; false, with
// one console line, when TinyXML reports an error.
bool parse(const std::string& source, std::string text, TiXmlEncoding encoding, xmlDocument& into)
{
    // In UTF-8 mode TinyXML steps over a whole multi-byte sequence at once,
    // so a sequence cut short by the end of the text makes it step past the
    // terminating NUL (by up to three bytes). Padding keeps those reads
    // inside the buffer and on NUL bytes, where every loop of its parser stops.
    text.append(16, '\0');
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
    const textShape shape = measure(text, MAX_DEPTH);
    if (tooDeep("text", shape))
        return false;
    xmlDocument parsed;
    if (!parse("text", std::string(text.substr(0, shape.rootEnd)), encodingOf(text, shape), parsed))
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

    const std::string source = "file \"" + path + "\"";
    const textShape shape = measure(text, MAX_DEPTH);
    if (tooDeep(source, shape))
        return false;
    const TiXmlEncoding encoding = encodingOf(text, shape);
    xmlDocument parsed;
    if (!parse(source, std::move(text), encoding, parsed))
        return false;
    return adopt(parsed);
}

const std::string& xmlDocument::writeTo()
{
    output.clear();
    TiXmlDocument doc;
    if (!wParse(*this, &doc, 0)) {
        VYR::SYSTEM::consoleLine(
            "XML text: elements nest deeper than " + std::to_string(MAX_DEPTH) + " levels, nothing written");
        return output;
    }
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    doc.Accept(&printer);
    output = printer.Str();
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
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": write failed");
        return false;
    }
    return true;
}

} // namespace VYR::IO::XML

// Reading and writing go through TinyXML 2.6 (its header defines
// TIXML_USE_STL), converting between its tree and ours in both directions.
// TinyXML parses, converts, prints and frees element trees recursively, so
// element nesting is bounded (MAX_DEPTH) before TinyXML ever sees a text.
#include "engine/core/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "engine/system/console.h"

namespace VYR::IO::XML {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// TinyXML's test for the first character of an element name.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

// The deepest element nesting TinyXML can reach on text, stopping early once
// it passes limit. Follows TinyXML's own tokens: comments, CDATA sections,
// declarations and other "<!" / "<?" constructs, start tags, end tags. With
// quotedValues a '>' inside a quoted attribute value does not end a tag (the
// parser's view); without, it does (the stream reader's view, which
// readFrom's text passes through first). Where the two tokenisers could
// disagree, the scan errs towards a deeper count: a comment ends at the
// first "-->" even when it overlaps its "<!--".
int elementDepth(std::string_view s, int limit, bool quotedValues)
{
    const std::size_t npos = std::string_view::npos;
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t lt = s.find('<', i);
        if (lt == npos)
            break;
        const std::string_view rest = s.substr(lt);
        std::size_t end = npos;
        if (rest.starts_with("<!--")) {
            end = s.find("-->", lt + 2);
            end = end == npos ? npos : end + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            end = s.find("]]>", lt + 9);
            end = end == npos ? npos : end + 3;
        } else if (rest.size() > 1 && isNameStart(rest[1])) {
            // A start tag: find its '>' and whether it closes itself.
            std::size_t j = lt + 1;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                if (quotedValues && (c == '"' || c == '\'')) {
                    j = s.find(c, j + 1);
                    if (j == npos)
                        break;
                } else if (c == '>') {
                    break;
                }
            }
            // Even an unterminated tag counts: the parser has entered it.
            if (j == npos || j >= s.size() || s[j - 1] != '/') {
                deepest = std::max(deepest, ++depth);
                if (deepest > limit)
                    return deepest;
            }
            end = (j == npos || j >= s.size()) ? npos : j + 1;
        } else {
            // An end tag ("</a>"; the stream reader also takes "< /a>"), a
            // declaration or another construct: up to the first '>'.
            std::size_t k = lt + 1;
            while (!quotedValues && k < s.size() && isBlank(s[k]))
                ++k;
            if (k < s.size() && s[k] == '/' && depth > 0)
                --depth;
            end = s.find('>', lt + 1);
            end = end == npos ? npos : end + 1;
        }
        if (end == npos)
            break;
        i = end;
    }
    return deepest;
}

// --- TinyXML to our tree --------------------------------------------------

void convert(const TiXmlNode& from, xmlNode* to, int depth)
{
    for (const TiXmlNode* n = from.FirstChild(); n; n = n->NextSibling()) {
        switch (n->Type()) {
        case TiXmlNode::TINYXML_ELEMENT: {
            if (depth >= xmlDocument::MAX_DEPTH)
                break;  // unreachable: the text was measured before parsing
            xmlElement* e = xmlElement(n->ValueStr()).connect(to, true);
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

bool tooDeep(const std::string& source, std::string_view text, bool streamed)
{
    const int limit = xmlDocument::MAX_DEPTH;
    if (elementDepth(text, limit, true) <= limit && (!streamed || elementDepth(text, limit, false) <= limit))
        return false;
    VYR::SYSTEM::consoleLine("XML " + source + ": elements nest deeper than " + std::to_string(limit) + " levels");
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
    if (tooDeep("text", text, true))
        return false;
    TiXmlDocument doc;
    std::istringstream in{std::string(text)};
    in >> doc;
    if (doc.Error()) {
        logParseError("text", doc);
        return false;
    }
    xmlDocument parsed;
    convert(doc, &parsed, 0);
    return adopt(parsed);
}

bool xmlDocument::readFromFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": cannot be opened");
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": cannot be read");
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
    if (tooDeep(source, text, false))
        return false;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error()) {
        logParseError(source, doc);
        return false;
    }
    xmlDocument parsed;
    convert(doc, &parsed, 0);
    return adopt(parsed);
}

const std::string& xmlDocument::writeTo()
{
    output.clear();
    TiXmlDocument doc;
    if (!wParse(*this, &doc, 0)) {
        VYR::SYSTEM::consoleLine("XML text: elements nest deeper than " + std::to_string(MAX_DEPTH) +
                                 " levels, nothing written");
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
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": elements nest deeper than " +
                                 std::to_string(MAX_DEPTH) + " levels, not written");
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

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": cannot be created");
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        VYR::SYSTEM::consoleLine("XML file \"" + path + "\": write failed");
        return false;
    }
    return true;
}

} // namespace VYR::IO::XML

// The walk transcribes TinyXML 2.6.2's tinyxmlparser.cpp (TiXmlDocument::
// Parse, TiXmlNode::Identify, TiXmlElement::Parse and ReadValue) step by
// step, with the element recursion turned into a stack of end tags. The
// nodes that do not recurse (declarations, comments, text and CDATA,
// unknown tags, attributes) are read by TinyXML's own Parse functions, and
// every test of the text goes through TinyXML's own lexing functions, so
// no construct can end at a different byte here than in the parser.
//
// Two facts of the parser keep the walk simple: a Parse that fails returns
// null, which ends every loop above it, so the first failure ends the whole
// parse; and every element the parser enters is linked into its tree, so
// the depth counted here is also the depth of the tree it builds.
#include "engine/core/xmlNesting.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace VYR::IO::XML {

namespace {

// TinyXML's lexing functions, which it keeps for its node classes.
struct tinyLexer : TiXmlBase {
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

enum class nodeKind { none, declaration, comment, cdata, unknown, element };

// TiXmlNode::Identify: what a node starting at p (white space first) is.
nodeKind identify(const char* p, TiXmlEncoding encoding)
{
    p = tinyLexer::SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return nodeKind::none;
    if (tinyLexer::StringEqual(p, "<?xml", true, encoding))
        return nodeKind::declaration;
    if (tinyLexer::StringEqual(p, "<!--", false, encoding))
        return nodeKind::comment;
    if (tinyLexer::StringEqual(p, "<![CDATA[", false, encoding))
        return nodeKind::cdata;
    if (tinyLexer::StringEqual(p, "<!", false, encoding))
        return nodeKind::unknown;
    if (tinyLexer::IsAlpha(*(p + 1), encoding) || *(p + 1) == '_')
        return nodeKind::element;
    return nodeKind::unknown;
}

// Reads a node that holds no elements with TinyXML's own parser; where it
// ends, null when the parser fails there. A declaration's encoding value
// goes to declaredEncoding.
const char* readLeaf(nodeKind kind, const char* p, TiXmlEncoding encoding, std::string* declaredEncoding)
{
    switch (kind) {
    case nodeKind::declaration: {
        TiXmlDeclaration declaration;
        p = declaration.Parse(p, nullptr, encoding);
        if (declaredEncoding)
            *declaredEncoding = declaration.Encoding();
        return p;
    }
    case nodeKind::comment:
        return TiXmlComment().Parse(p, nullptr, encoding);
    case nodeKind::cdata: {
        TiXmlText text("");
        text.SetCDATA(true);
        return text.Parse(p, nullptr, encoding);
    }
    case nodeKind::unknown:
        return TiXmlUnknown().Parse(p, nullptr, encoding);
    case nodeKind::none:
    case nodeKind::element:
        break;
    }
    return nullptr;
}

enum class startTag { failed, closed, open };

// The start of TiXmlElement::Parse: the tag's name and attributes, up to
// "/>" (closed) or ">" (open, its end tag in endTag). p moves past the tag.
// Raises widest to the attributes the parser gives the element; fails once
// they pass attributeLimit.
startTag readStartTag(const char*& p, TiXmlEncoding encoding, int attributeLimit, int& widest, std::string& endTag)
{
    p = tinyLexer::SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return startTag::failed;
    p = tinyLexer::SkipWhiteSpace(p + 1, encoding);
    std::string name;
    p = tinyLexer::ReadName(p, &name, encoding);
    if (!p || !*p)
        return startTag::failed;
    endTag = "</" + name;

    std::unordered_set<std::string> names;
    while (p && *p) {
        p = tinyLexer::SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return startTag::failed;
        if (*p == '/') {
            ++p;
            if (*p != '>')
                return startTag::failed;
            ++p;
            return startTag::closed;
        }
        if (*p == '>') {
            ++p;
            return startTag::open;
        }
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, encoding);
        if (!p || !*p)
            return startTag::failed;
        // The parser refuses a name given twice.
        if (!names.insert(attribute.NameTStr()).second)
            return startTag::failed;
        widest = std::max(widest, static_cast<int>(names.size()));
        if (widest > attributeLimit)
            return startTag::failed;
    }
    return startTag::failed;
}

// TiXmlElement::Parse of the element at p, with its ReadValue and the
// elements below; where the element ends, null where the parser fails.
// Raises deepest to each level entered (the element itself is level 1) and
// widest to each element's attributes; stops once either passes its limit.
const char* readElement(const char* p, TiXmlEncoding encoding, int limit, int attributeLimit, int& deepest, int& widest)
{
    std::vector<std::string> endTags; // of the elements whose content is read, outermost first
    bool atElement = true;            // p is where an element's Parse is entered
    for (;;) {
        if (atElement) {
            deepest = std::max(deepest, static_cast<int>(endTags.size()) + 1);
            if (deepest > limit)
                return nullptr;
            std::string endTag;
            const startTag tag = readStartTag(p, encoding, attributeLimit, widest, endTag);
            if (tag == startTag::failed)
                return nullptr;
            if (tag == startTag::open)
                endTags.push_back(std::move(endTag));
            else if (endTags.empty())
                return p;
        }
        // The ReadValue loop of the innermost open element, at its start or
        // after one of its children: text, an end tag or another node.
        const char* withWhiteSpace = p;
        p = tinyLexer::SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return nullptr; // ReadValue ends there, and the element's Parse fails
        atElement = false;
        if (*p != '<') {
            TiXmlText text("");
            p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
            continue;
        }
        if (tinyLexer::StringEqual(p, "</", false, encoding)) {
            // Back in TiXmlElement::Parse: its own end tag, or a failure.
            const std::string& endTag = endTags.back();
            if (!tinyLexer::StringEqual(p, endTag.c_str(), false, encoding))
                return nullptr;
            p = tinyLexer::SkipWhiteSpace(p + endTag.size(), encoding);
            if (!p || !*p || *p != '>')
                return nullptr;
            ++p;
            endTags.pop_back();
            if (endTags.empty())
                return p;
            continue;
        }
        const nodeKind kind = identify(p, encoding);
        if (kind == nodeKind::element)
            atElement = true;
        else
            p = readLeaf(kind, p, encoding, nullptr);
    }
}

bool hasByteOrderMark(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
}

} // namespace

xmlNesting measureNesting(const char* text, TiXmlEncoding encoding, int limit, int attributeLimit, xmlExtent extent)
{
    // TiXmlDocument::Parse.
    xmlNesting nesting;
    if (!text || !*text)
        return nesting;
    if (encoding == TIXML_ENCODING_UNKNOWN && hasByteOrderMark(text))
        encoding = TIXML_ENCODING_UTF8;
    const char* p = tinyLexer::SkipWhiteSpace(text, encoding);
    bool sawElement = false;
    while (p && *p) {
        const nodeKind kind = identify(p, encoding);
        if (kind == nodeKind::none)
            break;
        if (kind == nodeKind::element) {
            if (extent == xmlExtent::prologue)
                return nesting;
            const bool first = !sawElement;
            sawElement = true;
            p = readElement(p, encoding, limit, attributeLimit, nesting.deepest, nesting.widest);
            if (nesting.deepest > limit || nesting.widest > attributeLimit)
                return nesting;
            if (first && p)
                nesting.rootEnd = static_cast<std::size_t>(p - text);
            if (extent == xmlExtent::firstRoot)
                return nesting;
        } else {
            std::string declaredEncoding;
            p = readLeaf(kind, p, encoding, &declaredEncoding);
            if (kind == nodeKind::declaration && !sawElement && !nesting.declared) {
                nesting.declared = true;
                nesting.declaredEncoding = declaredEncoding;
            }
            // The parser takes its encoding from the first declaration when
            // it was given none.
            if (kind == nodeKind::declaration && encoding == TIXML_ENCODING_UNKNOWN) {
                const char* e = declaredEncoding.c_str();
                if (*e == 0 || tinyLexer::StringEqual(e, "UTF-8", true, TIXML_ENCODING_UNKNOWN)
                    || tinyLexer::StringEqual(e, "UTF8", true, TIXML_ENCODING_UNKNOWN))
                    encoding = TIXML_ENCODING_UTF8;
                else
                    encoding = TIXML_ENCODING_LEGACY;
            }
        }
        p = tinyLexer::SkipWhiteSpace(p, encoding);
    }
    return nesting;
}

} // namespace VYR::IO::XML

// The root of an XML tree and its only door to files and text. Its children
// are the top-level nodes of a file in file order: the declaration, comments
// and the root element. Reading appends to the children already there;
// writing prints the tree the way the system's files have always looked:
// the declaration as the tree holds it, CR LF line ends, four spaces of indent
// per level, attributes in ascending name order, no byte-order mark.
//
// Text is read as the bytes it holds (the system's text is Windows-1252),
// unless it starts with a UTF-8 byte-order mark or declares UTF-8; so a text
// with no encoding declared reads back as it was written.
//
// Outside text is checked before it is parsed: a text that does not parse,
// whose elements nest deeper than MAX_DEPTH, or one of whose elements has
// more than MAX_ATTRIBUTES attributes, is refused with false and one console
// line, and the tree is left as it was.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlElement.h"
#include "engine/core/xmlNode.h"
#include "engine/core/xmlText.h"

namespace VYR::IO::XML {

class xmlDocument : public xmlNode {
public:
    // Deepest element nesting read or written (the root element is level 1).
    static constexpr int MAX_DEPTH = 256;
    // Most attributes read on one element. The parser compares each name with
    // every one before it on its element, so n attributes cost n(n-1)/2
    // comparisons; within this bound that stays below the cost of allocating
    // them. The system's own files need 16 (a matrix).
    static constexpr int MAX_ATTRIBUTES = 256;

    xmlDocument() : xmlNode(XML_DOCUMENT) { }
    xmlDocument(const xmlDocument&) = delete;

    // --- reading: false, the tree unchanged, when the text is refused --------
    // Reads the prologue and the first root element of text; anything after
    // the root element's end (a trailing comment, say) is not read.
    bool readFrom(std::string_view text);
    // Reads the whole file, trailing comments included.
    bool readFromFile(const std::string& path);
    // Reads the bytes of a whole file that the caller has read itself, as
    // readFromFile reads them; path only names the file in the console line.
    bool readFromFileBytes(std::string bytes, const std::string& path);

    // --- writing --------------------------------------------------------------
    // The whole document on one line, no indentation; the reference stays
    // valid until the next writeTo or the document's end. Empty when the tree
    // nests deeper than MAX_DEPTH.
    const std::string& writeTo();
    // The same line without a byte a reader does not need: an element
    // without children closes with "/>", no blank before it. Files that
    // must stay small for their readers' bounds are written so. Same
    // lifetime and failure as writeTo.
    const std::string& writeCompact();
    // The indented file form with CR LF line ends, replacing the file as one
    // step (plat::fs::replaceFileContents). False when the file cannot be
    // written (errno then tells why) or the tree nests deeper than MAX_DEPTH.
    bool writeToFile(const std::string& path) const;

private:
    bool adopt(xmlDocument& parsed);

    std::string output;
};

} // namespace VYR::IO::XML

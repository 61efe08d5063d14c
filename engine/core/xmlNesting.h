// How deep TinyXML 2.6's parser will nest in a text, found without letting
// it recurse, and how many attributes it will give one element. Its parser
// calls itself once for every element level it enters, and compares each
// attribute's name with every one the element already has, so n attributes
// on one element cost n(n-1)/2 comparisons. A text is measured here before
// it is parsed, in one pass over its bytes: the walk below
// follows TinyXML's own steps with a stack of its own, lexing with
// TinyXML's own functions (white space, names, quoted values, entities,
// UTF-8 stepping, comments, CDATA, declarations, unknown tags), so it enters
// exactly the elements the parser will enter, on its error paths too.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

namespace VYR::IO::XML {

struct xmlNesting {
    static constexpr std::size_t npos = std::string::npos;

    // The deepest element level the parser enters (the root is level 1),
    // counting an element whose tag then fails; limit + 1 once it passes
    // the limit, where the walk stops.
    int deepest = 0;
    // The most attributes the parser gives one element, counting those of an
    // element whose tag then fails; attributeLimit + 1 once an element
    // passes that limit, where the walk stops.
    int widest = 0;
    // Offset just past the first top-level element, npos when the parser
    // fails inside it or meets none.
    std::size_t rootEnd = npos;
    // Whether a declaration comes before the first top-level element, and
    // its encoding value as the parser reads it.
    bool declared = false;
    std::string declaredEncoding;
};

// How much of a text the walk follows: its top-level nodes up to the first
// element (not entered), up to that element's end, or all of them.
enum class xmlExtent { prologue, firstRoot, whole };

// text ends with a NUL byte and, as the parser is given it, with padding
// NUL bytes behind that (a UTF-8 sequence cut short by the end of the text
// is stepped over whole); encoding is the one TiXmlDocument::Parse gets.
// The walk stops at the first element deeper than limit or with more
// attributes than attributeLimit.
xmlNesting measureNesting(const char* text, TiXmlEncoding encoding, int limit, int attributeLimit, xmlExtent extent);

} // namespace VYR::IO::XML

// Small walks over the XML document model that every case-file reader
// shares: children in document order, elements by exact name; and the one
// door through which every reader of a "case.xml" reads it.
#pragma once

#include "engine/core/xmlElement.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VYR::IO::XML {
class xmlDocument;
}

namespace caseXml {

using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

// The encoding the case files declare: the program's text as it stands.
inline constexpr const char* ENCODING = "windows-1252";

// The most bytes a "case.xml" may hold, for every reader of one (an
// archive's entry, a saved case, the case list and the new-case numbering)
// and for the writer, which saves no case whose file would hold more: so a
// case the program saves always opens again. A real case takes a few
// kilobytes; this holds some 270 000 saved sections.
inline constexpr std::size_t MAX_CASE_BYTES = std::size_t(4) << 20;

// Parses the "case.xml" at path into document. False, with one console
// line and the document as it was, when it is no regular file (a FIFO would
// block the reader for ever), cannot be read, holds more than
// MAX_CASE_BYTES or does not parse.
bool readCaseDocument(const std::string& path, VYR::IO::XML::xmlDocument& document);
// How many case files readCaseDocument has parsed since the program
// started, for tests to count.
std::uint64_t casesParsed();

// The element children of node in document order (texts and comments left out).
std::vector<xmlElement*> childElements(const xmlNode& node);
// The children the walks here have passed over since the program started:
// what reading a document costs in it, for tests to count.
std::uint64_t childVisits();
// The first direct child element named exactly name; null when none.
xmlElement* childElement(const xmlNode& node, const std::string& name);
// The children named prefix + their position (prefix + 0 first) of node,
// in order; children whose name does not match their position are left out.
std::vector<xmlElement*> numberedChildren(const xmlNode& node, const std::string& prefix);
// The model-set elements of a "CASE" element: "ModelSet" + k at position k
// of each "ModelSets" child, in order.
std::vector<xmlElement*> modelSetElements(const xmlElement& caseElement);

} // namespace caseXml

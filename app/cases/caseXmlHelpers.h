// Small walks over the XML document model that every case-file reader
// shares: children in document order, elements by exact name.
#pragma once

#include "engine/core/xmlElement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace caseXml {

using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

// The encoding the case files declare: the program's text as it stands.
inline constexpr const char* ENCODING = "windows-1252";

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

// Small walks over the XML document model that every case-file reader
// shares: children in document order, elements by exact name.
#pragma once

#include "engine/core/xmlElement.h"

#include <string>
#include <vector>

namespace caseXml {

using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

// The element children of node in document order (texts and comments left out).
std::vector<xmlElement*> childElements(const xmlNode& node);
// The first direct child element named exactly name; null when none.
xmlElement* childElement(const xmlNode& node, const std::string& name);

} // namespace caseXml

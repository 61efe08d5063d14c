#include "app/cases/caseXmlHelpers.h"

namespace caseXml {

std::vector<xmlElement*> childElements(const xmlNode& node)
{
    std::vector<xmlElement*> out;
    for (const VYR::SYSTEM::linker* l : node.getSlaves()) {
        const xmlNode* child = xmlNode::asNode(l);
        if (child != nullptr && child->getType() == VYR::IO::XML::XML_ELEMENT)
            out.push_back(const_cast<xmlElement*>(static_cast<const xmlElement*>(child)));
    }
    return out;
}

xmlElement* childElement(const xmlNode& node, const std::string& name)
{
    for (xmlElement* e : childElements(node))
        if (e->getValue() == name)
            return e;
    return nullptr;
}

} // namespace caseXml

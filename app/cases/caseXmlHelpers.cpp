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

std::vector<xmlElement*> numberedChildren(const xmlNode& node, const std::string& prefix)
{
    const std::vector<xmlElement*> children = childElements(node);
    std::vector<xmlElement*> out;
    for (size_t k = 0; k < children.size(); ++k)
        if (children[k]->getValue() == prefix + std::to_string(k))
            out.push_back(children[k]);
    return out;
}

std::vector<xmlElement*> modelSetElements(const xmlElement& caseElement)
{
    std::vector<xmlElement*> out;
    for (const xmlElement* sets : childElements(caseElement))
        if (sets->getValue() == "ModelSets")
            for (xmlElement* set : numberedChildren(*sets, "ModelSet"))
                out.push_back(set);
    return out;
}

} // namespace caseXml

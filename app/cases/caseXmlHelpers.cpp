#include "app/cases/caseXmlHelpers.h"

#include <atomic>

namespace caseXml {

namespace {
std::atomic<std::uint64_t> visited{0};
}

std::vector<xmlElement*> childElements(const xmlNode& node)
{
    std::vector<xmlElement*> out;
    std::uint64_t passed = 0;
    for (const VYR::SYSTEM::linker* l : node.getSlaves()) {
        ++passed;
        const xmlNode* child = xmlNode::asNode(l);
        if (child != nullptr && child->getType() == VYR::IO::XML::XML_ELEMENT)
            out.push_back(const_cast<xmlElement*>(static_cast<const xmlElement*>(child)));
    }
    visited.fetch_add(passed, std::memory_order_relaxed);
    return out;
}

std::uint64_t childVisits() { return visited.load(std::memory_order_relaxed); }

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

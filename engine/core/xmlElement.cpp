/*
 * Implements an element as its inherited value (the tag name) plus a vector of owned attributes
 * kept sorted by name. Every setter builds a heap attribute and hands it to store, the one place
 * that changes the vector, and lookups by name use the same binary search. The typed queries only
 * add a null check and leave conversion to the attribute. Linking goes through connectCopy, which
 * fills a fresh element with cloneTo before attaching it.
 */
#include "engine/core/xmlElement.h"

#include <algorithm>

namespace VYR::IO::XML {

const std::string xmlElement::empty;

xmlElement::xmlElement(const std::string& name) : xmlNode(XML_ELEMENT, name) { }

// The base copies name and kind; cloneTo then meets an empty vector, so the attributes arrive in
// name order and each lands at the end.
xmlElement::xmlElement(const xmlElement& other) : xmlNode(other) { other.cloneTo(this); }

xmlElement::~xmlElement() = default;

xmlElement* xmlElement::connect(xmlNode* parent, bool flag) const
{
    // The new element is made here because the default constructor is private, out of reach of the
    // template in xmlNode. connectCopy owns it from then on and destroys it if the link is
    // refused.
    return connectCopy(*this, new xmlElement, parent, nullptr, placement::last, flag);
}

xmlElement* xmlElement::connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlElement, parent, sibling, placement::before, flag);
}

xmlElement* xmlElement::connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlElement, parent, sibling, placement::after, flag);
}

void xmlElement::cloneTo(xmlElement* target) const
{
    target->value = value;
    // Going on with itself as target would replace every attribute during the loop and leave
    // pointers from getAttribute dangling.
    if (target == this)
        return;
    for (const auto& a : attributes)
        target->setAttribute(*a);
}

std::vector<std::unique_ptr<xmlAttribute>>::const_iterator xmlElement::lowerBound(const std::string& name) const
{
    // std::string compares as unsigned bytes: ascending byte order.
    return std::lower_bound(attributes.begin(), attributes.end(), name,
        [](const std::unique_ptr<xmlAttribute>& a, const std::string& n) { return a->getName() < n; });
}

void xmlElement::setAttribute(const xmlAttribute& attribute)
{
    auto copy = std::make_unique<xmlAttribute>();
    // The copy is complete before store can destroy a replaced attribute, so the argument may be
    // one of this element's own.
    attribute.cloneTo(copy.get());
    store(std::move(copy));
}

void xmlElement::store(std::unique_ptr<xmlAttribute> attribute)
{
    const auto at = lowerBound(attribute->getName());
    if (at != attributes.end() && (*at)->getName() == attribute->getName()) {
        // The const iterator gives no write access to the slot, hence the index. The old attribute
        // dies here, and pointers to it dangle.
        attributes[static_cast<std::size_t>(at - attributes.begin())] = std::move(attribute);
        return;
    }
    // Only the owning pointers shift, so attribute pointers stay valid while indexes do not:
    // adding "Amber" to "Alpha", "Blue" moves "Blue" from index 1 to 2.
    attributes.insert(at, std::move(attribute));
}

void xmlElement::setAttribute(const std::string& name, const std::string& value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

void xmlElement::setAttribute(const std::string& name, const char* value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

void xmlElement::setAttribute(const std::string& name, int value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

void xmlElement::setAttribute(const std::string& name, unsigned int value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

void xmlElement::setAttribute(const std::string& name, float value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

void xmlElement::setAttribute(const std::string& name, double value)
{
    store(std::make_unique<xmlAttribute>(name, value));
}

bool xmlElement::isAttribute(const std::string& name) const { return getAttribute(name) != nullptr; }

const xmlAttribute* xmlElement::getAttribute(const std::string& name) const
{
    const auto at = lowerBound(name);
    if (at != attributes.end() && (*at)->getName() == name)
        return at->get();
    return nullptr;
}

const xmlAttribute* xmlElement::getAttribute(int index) const
{
    if (index < 0 || index >= getAttributesCount())
        return nullptr;
    return attributes[static_cast<std::size_t>(index)].get();
}

const std::string& xmlElement::getAttributeValue(const std::string& name) const
{
    const xmlAttribute* a = getAttribute(name);
    // A missing attribute and one with an empty value look alike here; isAttribute tells them
    // apart.
    return a ? a->getValue() : empty;
}

bool xmlElement::queryIntValue(const std::string& name, int& out) const
{
    const xmlAttribute* a = getAttribute(name);
    return a && a->queryIntValue(out);
}

bool xmlElement::queryLongValue(const std::string& name, std::int32_t& out) const
{
    const xmlAttribute* a = getAttribute(name);
    return a && a->queryLongValue(out);
}

bool xmlElement::queryUnsignedIntValue(const std::string& name, unsigned int& out) const
{
    const xmlAttribute* a = getAttribute(name);
    return a && a->queryUnsignedIntValue(out);
}

bool xmlElement::queryFloatValue(const std::string& name, float& out) const
{
    const xmlAttribute* a = getAttribute(name);
    return a && a->queryFloatValue(out);
}

bool xmlElement::queryDoubleValue(const std::string& name, double& out) const
{
    const xmlAttribute* a = getAttribute(name);
    return a && a->queryDoubleValue(out);
}

} // namespace VYR::IO::XML

// An XML element: a name, attributes and child nodes. Attributes are kept in
// ascending byte order of their names, the only order the element knows: they
// are enumerated, copied and written in that order, never in insertion or
// file order ("Red", "Green", "Blue", "Alpha" come out as "Alpha", "Blue",
// "Green", "Red").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/xmlAttribute.h"
#include "engine/core/xmlNode.h"

namespace VYR::IO::XML {

class xmlElement : public xmlNode {
public:
    explicit xmlElement(const std::string& name);
    // A copy has the name and (copies of) the attributes, no links.
    xmlElement(const xmlElement& other);
    ~xmlElement() override;

    // --- linking: each links a heap copy (name and attributes, no children)
    // under parent and returns it; this element stays unlinked and belongs to
    // its caller. Null, with nothing allocated, when parent is null or the
    // sibling is not one of parent's children.
    virtual xmlElement* connect(xmlNode* parent, bool flag) const;
    virtual xmlElement* connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual xmlElement* connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const;
    // Sets target's name to this name and every attribute of this element on
    // target; target's attributes of other names stay. Children not copied.
    virtual void cloneTo(xmlElement* target) const;

    // --- attributes -------------------------------------------------------
    // Stores a copy of attribute under its name, replacing one of that name.
    void setAttribute(const xmlAttribute& attribute);
    void setAttribute(const std::string& name, const std::string& value);
    void setAttribute(const std::string& name, const char* value);
    void setAttribute(const std::string& name, int value);
    void setAttribute(const std::string& name, unsigned int value);
    void setAttribute(const std::string& name, float value);
    void setAttribute(const std::string& name, double value);

    bool isAttribute(const std::string& name) const;
    const xmlAttribute* getAttribute(const std::string& name) const;
    // Attribute at index in name order; null when index is out of range.
    const xmlAttribute* getAttribute(int index) const;
    int getAttributesCount() const { return static_cast<int>(attributes.size()); }
    // The value, or an empty string when there is no such attribute.
    const std::string& getAttributeValue(const std::string& name) const;

    // False with out untouched when the attribute is missing; otherwise the
    // attribute's query of the same type (xmlAttribute).
    bool queryIntValue(const std::string& name, int& out) const;
    bool queryLongValue(const std::string& name, std::int32_t& out) const;
    bool queryUnsignedIntValue(const std::string& name, unsigned int& out) const;
    bool queryFloatValue(const std::string& name, float& out) const;
    bool queryDoubleValue(const std::string& name, double& out) const;

private:
    xmlElement() : xmlNode(XML_ELEMENT) { }

    // Stores attribute under its name, replacing one of that name.
    void store(std::unique_ptr<xmlAttribute> attribute);
    // Position of name in attributes, or where it would go.
    std::vector<std::unique_ptr<xmlAttribute>>::const_iterator lowerBound(const std::string& name) const;

    std::vector<std::unique_ptr<xmlAttribute>> attributes; // ascending by name
    static const std::string empty;
};

} // namespace VYR::IO::XML

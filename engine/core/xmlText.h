// Character data of an element (a CDATA section read from a file becomes one
// too); its value is the text, markup characters unescaped.
#pragma once

#include "engine/core/xmlNode.h"

namespace VYR::IO::XML {

class xmlText : public xmlNode {
public:
    xmlText() : xmlNode(XML_TEXT) { }
    explicit xmlText(const std::string& text) : xmlNode(XML_TEXT, text) { }

    // Link a heap copy under parent and return it (see xmlElement::connect).
    virtual xmlText* connect(xmlNode* parent, bool flag) const;
    virtual xmlText* connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual xmlText* connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual void cloneTo(xmlText* target) const { target->value = value; }

    void setText(const std::string& text) { value = text; }
};

} // namespace VYR::IO::XML

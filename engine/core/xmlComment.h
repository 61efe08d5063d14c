// An XML comment, <!--text-->; its value is the text between the markers.
#pragma once

#include "engine/core/xmlNode.h"

namespace VYR::IO::XML {

class xmlComment : public xmlNode {
public:
    xmlComment() : xmlNode(XML_COMMENT) { }
    explicit xmlComment(const std::string& text) : xmlNode(XML_COMMENT, text) { }

    // Link a heap copy under parent and return it (see xmlElement::connect).
    virtual xmlComment* connect(xmlNode* parent, bool flag) const;
    virtual xmlComment* connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual xmlComment* connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual void cloneTo(xmlComment* target) const { target->value = value; }

    void setComment(const std::string& text) { value = text; }
};

} // namespace VYR::IO::XML

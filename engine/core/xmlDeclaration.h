// The <?xml ...?> declaration at the top of a file. The writers of the
// system add one with version "1.0" and empty standalone, printed as
// <?xml version="1.0" ?> when the encoding is empty too; the case files
// name theirs, "windows-1252".
#pragma once

#include <string>

#include "engine/core/xmlNode.h"

namespace VYR::IO::XML {

class xmlDeclaration : public xmlNode {
public:
    xmlDeclaration() : xmlNode(XML_DECLARATION) { }
    xmlDeclaration(const char* version, const char* encoding, const char* standalone);
    xmlDeclaration(const std::string& version, const std::string& encoding, const std::string& standalone);

    // Link a heap copy under parent and return it (see xmlElement::connect).
    virtual xmlDeclaration* connect(xmlNode* parent, bool flag) const;
    virtual xmlDeclaration* connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual xmlDeclaration* connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const;
    virtual void cloneTo(xmlDeclaration* target) const;

    void setVersion(const std::string& v) { version = v; }
    void setEncoding(const std::string& e) { encoding = e; }
    void setStandAlone(const std::string& s) { standalone = s; }
    const std::string& getVersion() const { return version; }
    const std::string& getEncoding() const { return encoding; }
    const std::string& getStandAlone() const { return standalone; }

private:
    std::string version;
    std::string encoding;
    std::string standalone;
};

} // namespace VYR::IO::XML

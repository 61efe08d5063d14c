// Base of the XML document model every XML file of the system goes through
// (settings, translations, case files, GUI and texture-pack descriptors, the
// XML forms of colours, points and matrices). Nodes are linkers: a node's
// children are its slaves in slave order and its parent is its master, so
// anything that walks linkers walks an XML tree. Parsing and printing are
// xmlDocument's business; the rest of the system only builds and walks trees.
//
// Ownership: a node owns its children and deletes them when it dies, so every
// node in a tree is a heap object. The connect operations of the node classes
// guarantee that: they link a heap copy of the node and return it.
#pragma once

#include <memory>
#include <string>

#include "engine/system/linker.h"

namespace VYR::IO::XML {

enum XML_NODE_TYPE {
    XML_DOCUMENT = 0,
    XML_ELEMENT = 1,
    XML_COMMENT = 2,
    XML_TEXT = 3,
    XML_DECLARATION = 4,
    XML_NODE = 5, // a plain xmlNode
};

class xmlNode : public VYR::SYSTEM::linker {
public:
    xmlNode() = default;
    // A copy has the value and kind of its source, no parent and no children.
    xmlNode(const xmlNode& other);
    xmlNode& operator=(const xmlNode&) = delete;
    // Deletes every child, then releases its own links.
    ~xmlNode() override;

    virtual XML_NODE_TYPE getType() const { return type; }
    // Element name; comment or text; empty for documents and declarations.
    virtual const std::string& getValue() const { return value; }

    // First direct child, of any kind, whose value equals name exactly (a
    // text or comment child with that text matches too); null when none.
    // Grandchildren are not searched.
    xmlNode* findNode(const std::string& name);
    const xmlNode* findNode(const std::string& name) const;

    // The node behind a linker of an XML tree; null for other linkers.
    static xmlNode* asNode(VYR::SYSTEM::linker* l);
    static const xmlNode* asNode(const VYR::SYSTEM::linker* l);

protected:
    explicit xmlNode(XML_NODE_TYPE kind, std::string text = {}) : value(std::move(text)), type(kind) { }

    // Children are fresh heap copies, never already listed: append without
    // the linear duplicate search of the base class.
    bool addSlave(VYR::SYSTEM::linker* slave) override;

    enum class placement { last, before, after };
    // Links node under parent (at the end, or next to sibling) with the
    // linker's connect, handing flag on; false when the link is refused.
    static bool attach(xmlNode* node, xmlNode* parent, xmlNode* sibling, placement where, bool flag);
    // The common shape of every connect: fill the fresh heap object copy from
    // source with cloneTo and link it; a refused copy is destroyed (null).
    template <class T>
    static T* connectCopy(const T& source, T* copy, xmlNode* parent, xmlNode* sibling, placement where, bool flag)
    {
        std::unique_ptr<T> owned(copy);
        source.cloneTo(copy);
        if (!attach(copy, parent, sibling, where, flag))
            return nullptr;
        return owned.release();
    }

    std::string value;
    XML_NODE_TYPE type = XML_NODE;
};

} // namespace VYR::IO::XML

/*
 * Implements what all XML nodes share, namely copying, recursive deletion, search among direct
 * children and linking, together with the linking of comments, texts and declarations. Each
 * connect variant passes a fresh object to connectCopy, which fills it through cloneTo and calls
 * attach; attach hands it to the linker base. From then on the parent owns the copy and its
 * destructor deletes it.
 */
#include "engine/core/xmlNode.h"

#include <memory>
#include <vector>

#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlText.h"

namespace VYR::IO::XML {

xmlNode::xmlNode(const xmlNode& other) : linker(other), value(other.value), type(other.type) { }

xmlNode::~xmlNode()
{
    // Unlink all children first and then delete them: each dying child then
    // finds no parent to remove itself from, which keeps a wide node's end
    // linear instead of quadratic.
    const std::vector<linker*> children(slaves.begin(), slaves.end());
    // The list above must be taken before this call, which cuts the links it is read from. Each
    // child's destructor repeats these steps for its own children, so the call stack grows with
    // the depth of the tree.
    disconnectSlaves();
    for (linker* child : children)
        delete child;
}

bool xmlNode::addSlave(VYR::SYSTEM::linker* slave)
{
    // Nothing here checks for duplicates: a slave listed twice would be deleted twice by the
    // destructor.
    appendSlave(slave);
    return true;
}

xmlNode* xmlNode::asNode(VYR::SYSTEM::linker* l) { return dynamic_cast<xmlNode*>(l); }

const xmlNode* xmlNode::asNode(const VYR::SYSTEM::linker* l) { return dynamic_cast<const xmlNode*>(l); }

xmlNode* xmlNode::findNode(const std::string& name)
{
    for (linker* child : slaves) {
        xmlNode* node = asNode(child);
        // Slaves that are not XML nodes give a null node and are passed over. Since the kind is
        // not compared, a caller that needs an element must check getType on the result.
        if (node && node->getValue() == name)
            return node;
    }
    return nullptr;
}

const xmlNode* xmlNode::findNode(const std::string& name) const { return const_cast<xmlNode*>(this)->findNode(name); }

// The qualified calls run linker's own operations, which link this very object, whereas the
// connect functions of the node classes link a copy of it.
bool xmlNode::attach(xmlNode* node, xmlNode* parent, xmlNode* sibling, placement where, bool flag)
{
    if (!parent)
        return false;
    switch (where) {
    case placement::last:
        return node->VYR::SYSTEM::linker::connect(parent, flag) != nullptr;
    case placement::before:
        // A null sibling is refused here; any other refusal comes from the linker as a null
        // result.
        return sibling && node->VYR::SYSTEM::linker::connectBefore(parent, sibling, flag) != nullptr;
    case placement::after:
        return sibling && node->VYR::SYSTEM::linker::connectAfter(parent, sibling, flag) != nullptr;
    }
    return false;
}

// --- comment, text, declaration ----------------------------------------------

xmlComment* xmlComment::connect(xmlNode* parent, bool flag) const
{
    return connectCopy(*this, new xmlComment, parent, nullptr, placement::last, flag);
}

xmlComment* xmlComment::connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlComment, parent, sibling, placement::before, flag);
}

xmlComment* xmlComment::connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlComment, parent, sibling, placement::after, flag);
}

xmlText* xmlText::connect(xmlNode* parent, bool flag) const
{
    // xmlText::cloneTo copies the value alone, as the constructor has already set the kind.
    return connectCopy(*this, new xmlText, parent, nullptr, placement::last, flag);
}

xmlText* xmlText::connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlText, parent, sibling, placement::before, flag);
}

xmlText* xmlText::connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlText, parent, sibling, placement::after, flag);
}

// Building a std::string from a null pointer is undefined, so a null part becomes an empty string.
// The inherited value stays empty.
xmlDeclaration::xmlDeclaration(const char* v, const char* e, const char* s)
    : xmlNode(XML_DECLARATION)
    , version(v ? v : "")
    , encoding(e ? e : "")
    , standalone(s ? s : "")
{
}

xmlDeclaration::xmlDeclaration(const std::string& v, const std::string& e, const std::string& s)
    : xmlNode(XML_DECLARATION)
    , version(v)
    , encoding(e)
    , standalone(s)
{
}

xmlDeclaration* xmlDeclaration::connect(xmlNode* parent, bool flag) const
{
    return connectCopy(*this, new xmlDeclaration, parent, nullptr, placement::last, flag);
}

xmlDeclaration* xmlDeclaration::connectBefore(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlDeclaration, parent, sibling, placement::before, flag);
}

xmlDeclaration* xmlDeclaration::connectAfter(xmlNode* parent, xmlNode* sibling, bool flag) const
{
    return connectCopy(*this, new xmlDeclaration, parent, sibling, placement::after, flag);
}

// Linked copies get their content only from here, so a field added to the class must be added here
// too, or connect would drop it.
void xmlDeclaration::cloneTo(xmlDeclaration* target) const
{
    target->value = value;
    target->version = version;
    target->encoding = encoding;
    target->standalone = standalone;
}

} // namespace VYR::IO::XML

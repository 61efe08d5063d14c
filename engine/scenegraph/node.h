// The element of every scene graph. A node is a linker whose slaves are its
// children and whose masters are its parents, so a tree (more exactly a
// directed acyclic graph) is built with the linker's connect operations and
// no separate child list exists. Every update tick the scene controller calls
// update on its root and every render tick render; each node does its own work
// around the base traversal, which runs the node's delegate and then passes
// the call on to every child that is not disabled.
//
// A node owns neither its children nor its parents: nodes belong to the scene
// controller that stored them or to the object that embeds them. Destroying a
// node unlinks it from its parents and children (linker) and deletes nothing
// else.
#pragma once

#include <string>

#include "engine/system/delegate.h"
#include "engine/system/field.h"
#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

namespace VYR::RENDERING {
class renderingContext;
}
namespace VYR::SYSTEM {
class updateContext;
}

namespace VYR::SG {

class node : public SYSTEM::linker {
public:
    // --- construction, copy, destruction ---------------------------------
    // No links, no delegates, empty id, disabled false (notified).
    node();
    // Links as the linker copies them (none); disabled's value without
    // notification; the delegates shared; id and shell copied.
    node(const node& other);
    // The linker's assignment, disabled's value followed by its notification,
    // the delegates shared (unless other is this node), id and shell copied.
    node& operator=(const node& other);
    // Releases renderDelegate, then updateDelegate; unlinks (linker).
    ~node() override;

    // --- traversal ----------------------------------------------------------
    // Runs updateDelegate, then update of every child of the source (shell
    // when set, else this node) whose disabled value is false, in slave
    // order. A node does not read its own disabled flag: its parent does.
    virtual void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx);
    // The same with renderDelegate and render.
    virtual void render(RENDERING::renderingContext* ctx);

    // The name under which a scene controller stores the node; empty until then.
    const std::string& getId() const { return id; }

    // --- public state ---------------------------------------------------------
    // True: no parent passes update or render on to this node or its subtree.
    SYSTEM::field<bool> disabled;
    // Run without arguments at the start of update / render; may be empty.
    SYSTEM::sharedPointer<SYSTEM::delegate> updateDelegate;
    SYSTEM::sharedPointer<SYSTEM::delegate> renderDelegate;
    std::string id;
    // While set, the traversal walks shell's children in place of the own.
    // Set and cleared only by a shell node around its own call.
    node* shell = nullptr;

protected:
    // The children that the traversal visits, in order: the slaves of shell
    // when set, else the own. Slaves that are not nodes are skipped.
    const linkerList& traversalChildren() const { return shell ? shell->getSlaves() : getSlaves(); }
};

} // namespace VYR::SG

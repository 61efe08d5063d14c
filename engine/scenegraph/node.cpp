#include "engine/scenegraph/node.h"

namespace VYR::SG {

namespace {

// Visits the children in slave order. The iterator moves on before the child
// runs, so a child may unlink itself from this parent during its own call.
template <class Visit> void forEachEnabledChild(const SYSTEM::linker::linkerList& children, Visit visit)
{
    for (auto it = children.begin(); it != children.end();) {
        node* child = dynamic_cast<node*>(*it);
        ++it;
        if (child && !static_cast<bool>(child->disabled))
            visit(child);
    }
}

} // namespace

node::node() { disabled = false; }

node::node(const node& other)
    : linker(other)
    , disabled(static_cast<bool>(other.disabled))
    , updateDelegate(other.updateDelegate)
    , renderDelegate(other.renderDelegate)
    , id(other.id)
    , shell(other.shell)
{
}

node& node::operator=(const node& other)
{
    linker::operator=(other);
    disabled = static_cast<bool>(other.disabled);
    if (this != &other) {
        updateDelegate = other.updateDelegate;
        renderDelegate = other.renderDelegate;
    }
    id = other.id;
    shell = other.shell;
    return *this;
}

node::~node()
{
    renderDelegate.release();
    updateDelegate.release();
}

void node::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    // A local share keeps the delegate alive should it replace itself.
    if (SYSTEM::sharedPointer<SYSTEM::delegate> d = updateDelegate)
        d->invoke();
    forEachEnabledChild(traversalChildren(), [&](node* child) { child->update(ctx, uctx); });
}

void node::render(RENDERING::renderingContext* ctx)
{
    if (SYSTEM::sharedPointer<SYSTEM::delegate> d = renderDelegate)
        d->invoke();
    forEachEnabledChild(traversalChildren(), [&](node* child) { child->render(ctx); });
}

} // namespace VYR::SG

/*
 * Checks how scene nodes are walked, copied and changed while a walk is running. Test nodes write
 * to a shared log on each visit, so the order of the entries shows the path: a node first, then
 * its delegate, then its children depth first. Children are reached through the parent's links, or
 * through those of another node when shell is set. Contexts are null throughout, since these nodes
 * draw nothing.
 */
#include "engine/scenegraph/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VYR::SG::node;
using VYR::SYSTEM::delegate;
using VYR::SYSTEM::sharedPointer;

namespace {

// Records "u:<name>" / "r:<name>" into a shared log on each visit.
struct recordingNode : node {
    // Inside the parentheses log and name are the parameters, not the members. Only the address of
    // the log is kept, so the log must outlive the node.
    recordingNode(std::vector<std::string>& log, std::string name) : log(&log), name(std::move(name)) { }
    void update(VYR::RENDERING::renderingContext* ctx, VYR::SYSTEM::updateContext* uctx) override
    {
        // Logged before the base call, which runs the delegate and the children; the other way
        // round, children would appear before their parent.
        log->push_back("u:" + name);
        node::update(ctx, uctx);
    }
    void render(VYR::RENDERING::renderingContext* ctx) override
    {
        log->push_back("r:" + name);
        node::render(ctx);
    }
    void onDelegate() { log->push_back("d:" + name); }
    std::vector<std::string>* log;
    std::string name;
};

// Clears the log first, so the result holds one walk only, and returns a copy that later walks do
// not change.
std::vector<std::string> renderLog(node& root, std::vector<std::string>& log)
{
    log.clear();
    root.render(nullptr);
    return log;
}

} // namespace

TEST(node, defaultNodeIsEmptyEnabledAndUnnamed)
{
    node n;
    EXPECT_FALSE(static_cast<bool>(n.disabled));
    EXPECT_TRUE(n.getId().empty());
    EXPECT_EQ(n.shell, nullptr);
    EXPECT_FALSE(n.updateDelegate);
    n.update(nullptr, nullptr);
    n.render(nullptr);
}

TEST(node, traversalRunsDelegateThenChildrenInSlaveOrderSkippingDisabledSubtrees)
{
    std::vector<std::string> log;
    recordingNode root(log, "root"), a(log, "a"), b(log, "b"), c(log, "c"), a1(log, "a1");
    root.renderDelegate = sharedPointer<delegate>(delegate::fromMethod<&recordingNode::onDelegate>(&root));
    ASSERT_TRUE(a.connect(&root, true));
    ASSERT_TRUE(c.connect(&root, true));
    // b is connected last but placed before c, so the expected order a, b, c differs from the
    // order of the connect calls.
    ASSERT_TRUE(b.connectBefore(&root, &c, true));
    ASSERT_TRUE(a1.connect(&a, true));

    EXPECT_EQ(renderLog(root, log), (std::vector<std::string>{"r:root", "d:root", "r:a", "r:a1", "r:b", "r:c"}));

    a.disabled = true;
    // a1 is not disabled itself; it drops out because it is reached only through a.
    EXPECT_EQ(renderLog(root, log), (std::vector<std::string>{"r:root", "d:root", "r:b", "r:c"}));
    a.disabled = false;
    EXPECT_EQ(renderLog(root, log), (std::vector<std::string>{"r:root", "d:root", "r:a", "r:a1", "r:b", "r:c"}));

    // A node does not read its own flag: only parents skip it.
    root.disabled = true;
    EXPECT_EQ(renderLog(root, log).size(), 6u);

    log.clear();
    root.update(nullptr, nullptr);
    // No "d:root" here, because only renderDelegate was set and update has a delegate of its own.
    // root is still disabled at this point and is walked all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"u:root", "u:a", "u:a1", "u:b", "u:c"}));
}

TEST(node, nodeUnderTwoParentsIsVisitedOnceThroughEach)
{
    std::vector<std::string> log;
    recordingNode root(log, "root"), p(log, "p"), q(log, "q"), shared(log, "s");
    p.connect(&root, true);
    q.connect(&root, true);
    shared.connect(&p, true);
    shared.connect(&q, true);
    // The walk keeps no record of visited nodes, so a shared node does its work once per parent.
    EXPECT_EQ(renderLog(root, log), (std::vector<std::string>{"r:root", "r:p", "r:s", "r:q", "r:s"}));
}

TEST(node, shellRedirectsTheWalkButTheOwnDelegateStillRuns)
{
    std::vector<std::string> log;
    recordingNode n(log, "n"), own(log, "own"), shellOwner(log, "shell"), borrowed(log, "borrowed");
    n.renderDelegate = sharedPointer<delegate>(delegate::fromMethod<&recordingNode::onDelegate>(&n));
    own.connect(&n, true);
    borrowed.connect(&shellOwner, true);
    n.shell = &shellOwner;
    // The walk takes the children of shellOwner but does not visit shellOwner itself, so "r:shell"
    // is absent. The child own stays connected and returns once shell is null.
    EXPECT_EQ(renderLog(n, log), (std::vector<std::string>{"r:n", "d:n", "r:borrowed"}));
    n.shell = nullptr;
    EXPECT_EQ(renderLog(n, log), (std::vector<std::string>{"r:n", "d:n", "r:own"}));
}

TEST(node, copySharesDelegatesAndCopiesStateButNoLinks)
{
    std::vector<std::string> log;
    recordingNode target(log, "t");
    node parent, src;
    src.connect(&parent, true);
    src.updateDelegate = sharedPointer<delegate>(delegate::fromMethod<&recordingNode::onDelegate>(&target));
    src.id = "N";
    src.disabled = true;
    node shellOwner;
    src.shell = &shellOwner;
    recordingNode drawn(log, "drawn");
    src.renderDelegate = sharedPointer<delegate>(delegate::fromMethod<&recordingNode::onDelegate>(&drawn));

    node copy(src);
    // One reference in src and one in the copy: the delegate is shared, not cloned.
    EXPECT_EQ(src.updateDelegate.useCount(), 2);
    EXPECT_TRUE(copy.updateDelegate == src.updateDelegate);
    EXPECT_EQ(copy.getId(), "N");
    EXPECT_TRUE(static_cast<bool>(copy.disabled));
    EXPECT_FALSE(copy.isConnected());
    copy.update(nullptr, nullptr);
    // The copy runs its delegate although its disabled flag is set, as the flag matters only to a
    // parent.
    EXPECT_EQ(log, (std::vector<std::string>{"d:t"}));

    int notified = 0;
    struct counter {
        int* n;
        void hit() { ++*n; }
    } cnt{&notified};
    node assigned;
    assigned.disabled.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&counter::hit>(&cnt)));
    // disabled goes from false to true here, so the listener registered on the target must survive
    // the assignment and fire once. The third reference to the update delegate is added here too.
    assigned = src;
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(src.updateDelegate.useCount(), 3);
    EXPECT_EQ(assigned.shell, &shellOwner);
    log.clear();
    assigned.render(nullptr);
    // Both are plain nodes and shellOwner has no children, so the delegate leaves the only entry.
    EXPECT_EQ(log, (std::vector<std::string>{"d:drawn"}));
    assigned = assigned; // self-assignment keeps the delegate
    // Releasing the old delegate before taking the new one would lose it here and leave a count of
    // 2.
    EXPECT_EQ(src.updateDelegate.useCount(), 3);
}

TEST(node, childMayUnlinkItselfDuringTraversal)
{
    // Removes its own link while the parent is still going through its children. The walk must not
    // depend on that link afterwards, or the next sibling would be missed or a removed entry read.
    struct leaving : node {
        node* parent = nullptr;
        int visits = 0;
        void render(VYR::RENDERING::renderingContext* ctx) override
        {
            ++visits;
            disconnect(parent);
        }
    };
    std::vector<std::string> log;
    node root;
    leaving l;
    l.parent = &root;
    recordingNode after(log, "after");
    l.connect(&root, true);
    after.connect(&root, true);
    root.render(nullptr);
    EXPECT_EQ(l.visits, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"r:after"}));
    EXPECT_EQ(root.getSlavesCount(), 1);
}

TEST(node, delegateThatReplacesItselfStaysAliveUntilItReturns)
{
    struct selfReplacing {
        node* n;
        int calls = 0;
        void hit()
        {
            ++calls;
            // Drops the node's reference to the very delegate that is running. The node has no
            // other owner for it, so update must keep it alive until the call returns.
            n->updateDelegate.release();
        }
    };
    node n;
    selfReplacing s{&n};
    n.updateDelegate = sharedPointer<delegate>(delegate::fromMethod<&selfReplacing::hit>(&s));
    n.update(nullptr, nullptr);
    n.update(nullptr, nullptr);
    // The second update finds no delegate, so the count stays at 1.
    EXPECT_EQ(s.calls, 1);
}

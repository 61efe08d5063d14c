/*
 * Tests the graph of masters and slaves that linker objects form. A link is recorded twice, in the
 * slave list of the master and in the master list of the slave, so the tests look at both sides
 * after connecting, disconnecting, copying, assigning and destroying. Connecting is called on the
 * slave and returns it, or null when the link is refused. The lists are ordered, and the last test
 * compares a long one with a plain vector through thousands of edits.
 */
#include "engine/system/linker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/engine/system/consoleCapture.h"

using VYR::SYSTEM::linker;

namespace {

// Opens the protected operations that the tests drive directly.
class node : public linker {
public:
    using linker::clearMasters;
    using linker::clearSlaves;
    using linker::linker;
    using linker::moveSlaveToBack;
    // Has to be called before the connects it should govern; a second connect then replaces the
    // master instead of adding one.
    void singleMaster() { multipleMastersAllowed = false; }
    void singleSlave() { multipleSlavesAllowed = false; }
};

// Copies the list into a vector of addresses, so that one comparison checks both the members and
// their order.
std::vector<const linker*> slavesOf(const linker& l) { return {l.getSlaves().begin(), l.getSlaves().end()}; }

std::vector<const linker*> mastersOf(const linker& l) { return {l.getMasters().begin(), l.getMasters().end()}; }

} // namespace

TEST(linker, connectBeforeAndAfterPlaceTheSlaveNextToTheSibling)
{
    struct row {
        bool before;
        std::vector<int> order; // indices into {a, b}
    };
    // With a already under m, placing b before it must give {b, a}, which is order {1, 0}; placing
    // it after gives {a, b}.
    for (const row& r : {row{true, {1, 0}}, row{false, {0, 1}}}) {
        node m, other, a, b;
        // This earlier master shows that the sibling form appends to the master list: b ends with
        // {other, m}, and m is the back master.
        ASSERT_EQ(b.connect(&other, false), &b);
        ASSERT_EQ(a.connect(&m, true), &a);
        linker* got = r.before ? b.connectBefore(&m, &a, true) : b.connectAfter(&m, &a, true);
        EXPECT_EQ(got, &b);
        const linker* ab[] = {&a, &b};
        EXPECT_EQ(slavesOf(m), (std::vector<const linker*>{ab[r.order[0]], ab[r.order[1]]}));
        EXPECT_EQ(b.getBackMaster(), &m);
        EXPECT_EQ(mastersOf(b), (std::vector<const linker*>{&other, &m}));
    }
}

TEST(linker, refusedConnectsReturnNullAndChangeNothing)
{
    node m, a, b, stranger;
    ASSERT_EQ(a.connect(&m, true), &a);

    // The flag argument is true, yet the flag of b stays false: a refused connect must not store
    // it.
    EXPECT_EQ(b.connect(nullptr, true), nullptr);
    EXPECT_FALSE(b.isConnectionEnabled());

    // Second connect to the same master: refused silently, flag kept.
    VYR::TEST::consoleCapture capture;
    EXPECT_EQ(a.connect(&m, false), nullptr);
    EXPECT_TRUE(a.isConnectionEnabled());
    EXPECT_EQ(m.getSlavesCount(), 1);
    EXPECT_EQ(a.getMastersCount(), 1);

    // A sibling that is no slave of the master, and a null sibling.
    EXPECT_EQ(b.connectBefore(&m, &stranger, true), nullptr);
    // stranger is a valid object but has no link to m, so there is no position to insert at, and b
    // must not be appended instead.
    EXPECT_EQ(b.connectAfter(&m, &stranger, true), nullptr);
    EXPECT_EQ(b.connectAfter(&m, nullptr, true), nullptr);
    EXPECT_EQ(b.connectBefore(nullptr, &a, true), nullptr);
    EXPECT_EQ(slavesOf(m), std::vector<const linker*>{&a});
    EXPECT_FALSE(b.isConnected());
    EXPECT_FALSE(b.isConnectionEnabled());
    // Covers the refusals since the capture began: none of them may write to the console.
    EXPECT_EQ(capture.text, "");
}

TEST(linker, linksClosingACycleAreRefused)
{
    // The accepted links make a the master of b and b the master of c. Putting a under c would
    // close a loop of three, under b a loop of two, and under itself a loop of one.
    node a, b, c;
    EXPECT_EQ(a.connect(&a, true), nullptr);
    ASSERT_EQ(b.connect(&a, true), &b);
    ASSERT_EQ(c.connect(&b, true), &c);
    EXPECT_EQ(a.connect(&c, true), nullptr);
    EXPECT_EQ(a.connect(&b, true), nullptr);
    EXPECT_FALSE(a.isConnected());
    // The refused master must not keep a half-made link either: c has no slave, and b still has
    // only c.
    EXPECT_EQ(c.getSlavesCount(), 0);
    EXPECT_EQ(b.getSlavesCount(), 1);
}

TEST(linker, disconnectLeavesTheFirstMasterOnly)
{
    // Without an argument, disconnect drops the front master, here m1 because it was connected
    // first, and the link to m2 survives.
    node m1, m2, a;
    a.connect(&m1, true);
    a.connect(&m2, true);
    a.disconnect();
    EXPECT_EQ(mastersOf(a), std::vector<const linker*>{&m2});
    EXPECT_TRUE(m1.isLeaf());
    a.disconnect(&m1); // not a master: nothing happens
    EXPECT_EQ(a.getMastersCount(), 1);
    a.disconnect(&m2);
    EXPECT_FALSE(a.isConnected());
    EXPECT_TRUE(m2.isLeaf());
}

TEST(linker, destructionUnlinksBothSides)
{
    node m1, m2, s1, s2;
    {
        // Sits between two masters and two slaves and dies at the end of the block. s2 also has a
        // direct link to m1, which must survive: the slaves of m1 go from {middle, s2} to {s2}.
        node middle;
        middle.connect(&m1, true);
        middle.connect(&m2, true);
        s1.connect(&middle, true);
        s2.connect(&middle, true);
        s2.connect(&m1, true);
    }
    EXPECT_EQ(slavesOf(m1), std::vector<const linker*>{&s2});
    EXPECT_TRUE(m2.isLeaf());
    EXPECT_FALSE(s1.isConnected());
    EXPECT_EQ(mastersOf(s2), std::vector<const linker*>{&m1});
}

TEST(linker, singleMasterModeDropsTheFormerMaster)
{
    node m1, m2, a;
    // In this mode a second master is no reason to refuse: connect succeeds, and the old link is
    // removed from the list of m1 as well.
    a.singleMaster();
    a.connect(&m1, true);
    EXPECT_EQ(a.connect(&m2, true), &a);
    EXPECT_EQ(mastersOf(a), std::vector<const linker*>{&m2});
    EXPECT_TRUE(m1.isLeaf());
}

TEST(linker, singleSlaveModeEvictsTheFirstSlave)
{
    node m, a, b;
    // Here the limit is on the master's side, so the newcomer b wins and a loses its record of m
    // too.
    m.singleSlave();
    a.connect(&m, true);
    EXPECT_EQ(b.connect(&m, true), &b);
    EXPECT_EQ(slavesOf(m), std::vector<const linker*>{&b});
    EXPECT_FALSE(a.isConnected());
}

TEST(linker, indexQueries)
{
    // Positions run from 0 in connecting order. An index outside the list, such as -1 or 2 with
    // two slaves, gives null, and a search for an object that is not linked gives -1.
    node m, a, b;
    a.connect(&m, true);
    b.connect(&m, true);
    EXPECT_EQ(m.getSlaveAtIndex(0), &a);
    EXPECT_EQ(m.getSlaveAtIndex(1), &b);
    EXPECT_EQ(m.getSlaveAtIndex(-1), nullptr);
    EXPECT_EQ(m.getSlaveAtIndex(2), nullptr);
    EXPECT_EQ(a.getMasterAtIndex(0), &m);
    EXPECT_EQ(a.getMasterAtIndex(1), nullptr);
    EXPECT_EQ(m.getIndexOfSlave(&b), 1);
    EXPECT_EQ(a.getIndexOfMaster(&b), -1);
    EXPECT_EQ(m.getFrontSlave(), &a);
    EXPECT_EQ(m.getBackSlave(), &b);
    EXPECT_EQ(node().getFrontMaster(), nullptr);
}

TEST(linker, isChildOfWalksTheFirstMasterChainFirst)
{
    // grand is reached through the first master m1, while m2 is only the second master, so the
    // search must cover more than one chain. A node is not its own child, and the relation does
    // not hold downwards.
    node grand, m1, m2, a;
    m1.connect(&grand, true);
    a.connect(&m1, true);
    a.connect(&m2, true);
    EXPECT_TRUE(a.isChildOf(&grand));
    EXPECT_TRUE(a.isChildOf(&m2));
    EXPECT_FALSE(a.isChildOf(&a));
    EXPECT_FALSE(grand.isChildOf(&a));
}

TEST(linker, copiesHaveNoLinks)
{
    node m, a, s;
    a.connect(&m, true);
    s.connect(&a, true);
    // The copy takes over the connection flag, which is true in a, but neither the master m nor
    // the slave s. Copied links would be one-sided, since m and s know only a.
    node copy(a);
    EXPECT_FALSE(copy.isConnected());
    EXPECT_TRUE(copy.isLeaf());
    EXPECT_TRUE(copy.isConnectionEnabled());
    EXPECT_EQ(a.getMastersCount(), 1);
    EXPECT_EQ(a.getSlavesCount(), 1);
    EXPECT_EQ(m.getSlavesCount(), 1);

    // The single-master and single-slave modes are copied, by construction
    // and by assignment.
    node single;
    single.singleMaster();
    single.singleSlave();
    node constructed(single), assigned;
    assigned = single;
    for (node* n : {&constructed, &assigned}) {
        // These partners live for one turn of the loop; their destruction takes them off the lists
        // of n again.
        node m1, m2, s1, s2;
        n->connect(&m1, true);
        n->connect(&m2, true);
        EXPECT_EQ(n->getMastersCount(), 1);
        EXPECT_EQ(n->getFrontMaster(), &m2);
        s1.connect(n, true);
        s2.connect(n, true);
        EXPECT_EQ(n->getSlavesCount(), 1);
        EXPECT_EQ(n->getFrontSlave(), &s2);
    }
}

TEST(linker, assignmentUnlinksBothSidesFirst)
{
    // source was never connected, so its flag is false, and a takes that value over while losing
    // its links on both sides.
    node m, a, s, source;
    a.connect(&m, true);
    s.connect(&a, true);
    a = source;
    EXPECT_FALSE(a.isConnected());
    EXPECT_TRUE(a.isLeaf());
    EXPECT_FALSE(a.isConnectionEnabled());
    // No partner keeps a pointer to a.
    EXPECT_TRUE(m.isLeaf());
    EXPECT_FALSE(s.isConnected());
}

TEST(linker, duplicateSlaveWritesTheConsoleLine)
{
    node m, a;
    a.connect(&m, true);
    // Empties only the list of a, which leaves a one-sided link. The next connect finds a already
    // listed in m, reports it, and completes the side of a without adding a second entry to m.
    a.clearMasters(); // m still lists a
    VYR::TEST::consoleCapture capture;
    EXPECT_EQ(a.connect(&m, true), &a);
    // The text holds the single byte 0xE0, not a UTF-8 sequence; the space after it ends the hex
    // escape.
    EXPECT_EQ(capture.text, std::string("slave g\xE0 presente\n"));
    EXPECT_EQ(m.getSlavesCount(), 1);
    EXPECT_EQ(a.getMastersCount(), 1);
}

TEST(linker, masterThatLinksItselfGivesTheMastersLine)
{
    // A master whose addSlave records the link on the slave's side too.
    struct eager : node {
        bool addSlave(linker* slave) override
        {
            // The cast is valid because both nodes in this test are eager, and it is needed to
            // reach the protected list of another object. As m is already in that list when
            // connect comes to add it, the line is written and the count stays 1.
            static_cast<eager*>(slave)->masters.push_back(this);
            return node::addSlave(slave);
        }
    };
    eager m, a;
    VYR::TEST::consoleCapture capture;
    EXPECT_EQ(a.connect(&m, true), &a);
    EXPECT_EQ(capture.text, std::string("masters g\xE0 presente\n"));
    EXPECT_EQ(a.getMastersCount(), 1);
}

// Long slave lists are indexed by address; every edit must keep the list,
// the index and the other side in step. Checked against a plain list.
TEST(linker, longSlaveListsKeepTheirOrderThroughEdits)
{
    // Declared before the pool, so it is destroyed after the slaves.
    node m;
    // Keeps disconnected nodes alive too, so no address is used again while the edits run.
    std::vector<std::unique_ptr<node>> pool;
    std::vector<const linker*> expected;
    // A fixed seed gives the same sequence of edits on every run, so a failing step can be
    // repeated.
    std::uint32_t seed = 7;
    // A linear congruential generator on wrapping 32-bit arithmetic. The low bits of such a
    // generator repeat after short periods, so they are shifted out before the remainder is taken.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::uint32_t op = next(8);
        // Of eight values, 0 to 2 append, 3 and 4 insert, 5 and 6 disconnect, and 7 moves to the
        // back. Short lists always append, so the other branches never ask for a remainder by
        // zero.
        if (op < 3 || expected.size() < 2) {
            pool.push_back(std::make_unique<node>());
            ASSERT_EQ(pool.back()->connect(&m, true), pool.back().get());
            expected.push_back(pool.back().get());
        } else if (op < 5) {
            pool.push_back(std::make_unique<node>());
            const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
            linker* sibling = const_cast<linker*>(expected[at]);
            const bool before = op == 3;
            ASSERT_NE(
                before ? pool.back()->connectBefore(&m, sibling, true) : pool.back()->connectAfter(&m, sibling, true),
                nullptr);
            // at is the sibling's position before the insertion: with at = 2 the new node goes to
            // 2 when placed before it and to 3 when placed after.
            expected.insert(expected.begin() + static_cast<long>(before ? at : at + 1), pool.back().get());
        } else if (op < 7) {
            const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
            const_cast<linker*>(expected[at])->disconnect(&m);
            expected.erase(expected.begin() + static_cast<long>(at));
        } else {
            const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
            m.moveSlaveToBack(const_cast<linker*>(expected[at]));
            const linker* moved = expected[at];
            expected.erase(expected.begin() + static_cast<long>(at));
            expected.push_back(moved);
        }
        // Compares only now and then, since each comparison copies the whole list; the check after
        // the loop covers the last steps.
        if (step % 101 == 0) {
            ASSERT_EQ(slavesOf(m), expected) << step;
        }
    }
    ASSERT_EQ(slavesOf(m), expected);
    // A slave that dies leaves the list; one already gone is not found.
    const linker* first = expected.front();
    for (auto& n : pool)
        if (n.get() == first)
            n.reset();
    expected.erase(expected.begin());
    EXPECT_EQ(slavesOf(m), expected);
    // first now points to a destroyed node and serves only as an address to look up.
    EXPECT_EQ(m.getIndexOfSlave(first), -1);
    m.clearSlaves();
    EXPECT_TRUE(m.isLeaf());
}

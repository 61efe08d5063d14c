/*
 * Tests a container that finds entries by name and also by position, where positions follow the
 * order of adding and not the order of the names. Linker addresses, plain numbers and shared
 * pointers serve as values, the last to show how many references the container holds. Refused
 * edits return false, and a lookup that finds nothing gives an empty name or a null entry. A long
 * random run compares the positions with those of a plain vector.
 */
#include "engine/system/storage.h"

#include <gtest/gtest.h>

#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

using VYR::CORE::storage;
using VYR::SYSTEM::linker;
using VYR::SYSTEM::sharedPointer;

namespace {

// Counts its living instances in an int of the test, which shows when the last shared pointer to
// it is gone.
struct item {
    explicit item(int& alive) : alive(alive) { ++alive; }
    virtual ~item() { --alive; }
    int& alive;
};

using itemPointer = sharedPointer<item>;

} // namespace

TEST(storage, positionsFollowAddingOrder)
{
    linker a, b, c;
    storage<linker*> s;
    ASSERT_TRUE(s.addEntry("b", &b));
    ASSERT_TRUE(s.addEntry("a", &a));
    ASSERT_TRUE(s.addEntry("c", &c));
    // A taken name is refused and not overwritten, so "a" still gives &a below.
    EXPECT_FALSE(s.addEntry("a", &c));
    EXPECT_FALSE(s.addEntry("", &c));
    EXPECT_EQ(s.getEntry("a"), &a);

    EXPECT_EQ(s.getName(0), "b");
    EXPECT_EQ(s.getName(2), "c");
    EXPECT_EQ(s.getEntry(1), &a);
    EXPECT_EQ(s.getEntryCount(), 3);
    // Three entries occupy positions 0 to 2. The empty string can stand for "no entry" because
    // addEntry refuses it as a name.
    EXPECT_EQ(s.getName(3), "");
    EXPECT_EQ(s.getName(-1), "");
    EXPECT_EQ(s.getEntry(3), nullptr);
    EXPECT_EQ(s.getEntry(-1), nullptr);
    EXPECT_EQ(s.getEntry("zz"), nullptr);

    // Closes the gap: "c" moves from position 2 to 1.
    ASSERT_TRUE(s.erase("a"));
    EXPECT_EQ(s.getName(1), "c");
    EXPECT_EQ(s.getEntryCount(), 2);
    EXPECT_FALSE(s.erase("a"));
    EXPECT_FALSE(s.isValid(""));

    // The name of an entry stored twice is the smaller key.
    s.addEntry("aa", &c);
    // "c" was added before "aa", so a search by position would have answered "c".
    EXPECT_EQ(s.getName(&c), "aa");
    EXPECT_EQ(s.getName(&a), "");
}

// Erasing no longer shifts a list of names; positions must still follow the
// adding order through erasures, renames, copies and the compaction of
// erased slots. Checked against a plain list over random operations.
TEST(storage, positionsMatchAPlainListThroughRandomEdits)
{
    storage<double> s; // not int, whose getName(const T&) would shadow getName(int)
    std::vector<std::string> expected;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int counter = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t op = next(10);
        // Values 0 to 4 add, 5 to 8 erase and 9 renames, so the list grows slowly while many
        // entries are erased. An empty list always adds, which keeps next from dividing by zero.
        if (op < 5 || expected.empty()) {
            std::string name(1, 'n');
            // The counter is shared with the renames and never goes back, so no name occurs twice
            // and every add and rename must succeed.
            name += std::to_string(counter++);
            ASSERT_TRUE(s.addEntry(name, double(counter)));
            expected.push_back(name);
        } else if (op < 9) {
            const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
            ASSERT_TRUE(s.erase(expected[at]));
            expected.erase(expected.begin() + static_cast<long>(at));
        } else {
            const std::size_t at = next(static_cast<std::uint32_t>(expected.size()));
            const std::string name = "r" + std::to_string(counter++);
            ASSERT_TRUE(s.renameEntry(expected[at], name));
            expected[at] = name;
        }
        if (step % 97 == 0) {
            // The positions are read from a copy, so this checks copying as well as the order.
            const storage<double> copy = s;
            ASSERT_EQ(copy.getEntryCount(), static_cast<int>(expected.size()));
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(copy.getName(static_cast<int>(i)), expected[i]) << step;
        }
    }
    // Erasing almost everything leaves the survivors in order.
    while (expected.size() > 3) {
        // Erasing from the front puts the gaps before all the survivors, which must still be found
        // at 0, 1 and 2.
        ASSERT_TRUE(s.erase(expected.front()));
        expected.erase(expected.begin());
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(s.getName(static_cast<int>(i)), expected[i]);
    EXPECT_EQ(s.getName(3), "");
    s.clear();
    EXPECT_EQ(s.getName(0), "");
    // After clear, positions start from 0 again.
    ASSERT_TRUE(s.addEntry("x", 1));
    EXPECT_EQ(s.getName(0), "x");
}

TEST(storage, renameKeepsPositionAndReferences)
{
    int alive = 0;
    storage<itemPointer> s;
    itemPointer held(new item(alive));
    s.addEntry("b", held);
    s.addEntry("a", itemPointer(new item(alive)));
    // One reference is held by the test and one by the container.
    EXPECT_EQ(held.useCount(), 2);

    ASSERT_TRUE(s.renameEntry("b", "z"));
    // The entry keeps position 0 although "z" sorts after "a", and the count of 2 shows that
    // renaming left no extra reference behind.
    EXPECT_EQ(s.getName(0), "z");
    EXPECT_FALSE(s.isValid("b"));
    EXPECT_TRUE(s.getEntry("z") == held);
    EXPECT_EQ(s.getEntryCount(), 2);
    EXPECT_EQ(held.useCount(), 2);

    // In turn: the new name is taken, it is empty, it equals the old one, and the old one does not
    // exist.
    for (const auto& [from, to] : {std::pair{"z", "a"}, {"z", ""}, {"z", "z"}, {"q", "y"}})
        EXPECT_FALSE(s.renameEntry(from, to)) << from << " -> " << to;
    EXPECT_EQ(s.getName(0), "z");
    EXPECT_EQ(s.getName(1), "a");

    // Erasing a shared entry releases one reference only.
    ASSERT_TRUE(s.erase("z"));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(held.useCount(), 1);
    // The container held the only reference to this item, so erasing it destroys the item; the one
    // in held lives on.
    s.erase("a");
    EXPECT_EQ(alive, 1);
}

TEST(storage, generatedNamesSkipTakenOnesAndContinueAfterClear)
{
    storage<linker*> s;
    // Asking for a name uses up its number even though nothing is stored under it.
    EXPECT_EQ(s.getUniqueId(), "RESOURCE0");
    EXPECT_EQ(s.getUniqueId(), "RESOURCE1");

    storage<linker*> t;
    linker l;
    t.addEntry("RESOURCE0", &l);
    t.addEntry("RESOURCE2", &l);
    EXPECT_EQ(t.getUniqueId(), "RESOURCE1");
    // The counter has passed 1, and "RESOURCE2" is taken, so the next free name is 3. clear does
    // not reset it, which makes the one after that 4.
    EXPECT_EQ(t.getUniqueId(), "RESOURCE3");
    t.clear();
    EXPECT_EQ(t.getEntryCount(), 0);
    EXPECT_EQ(t.getUniqueId(), "RESOURCE4");
}

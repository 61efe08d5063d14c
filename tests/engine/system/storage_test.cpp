#include "engine/system/storage.h"

#include <gtest/gtest.h>

#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

using VYR::CORE::storage;
using VYR::SYSTEM::linker;
using VYR::SYSTEM::sharedPointer;

namespace {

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
    EXPECT_FALSE(s.addEntry("a", &c));
    EXPECT_FALSE(s.addEntry("", &c));
    EXPECT_EQ(s.getEntry("a"), &a);

    EXPECT_EQ(s.getName(0), "b");
    EXPECT_EQ(s.getName(2), "c");
    EXPECT_EQ(s.getEntry(1), &a);
    EXPECT_EQ(s.getEntryCount(), 3);
    EXPECT_EQ(s.getName(3), "");
    EXPECT_EQ(s.getName(-1), "");
    EXPECT_EQ(s.getEntry(3), nullptr);
    EXPECT_EQ(s.getEntry(-1), nullptr);
    EXPECT_EQ(s.getEntry("zz"), nullptr);

    ASSERT_TRUE(s.erase("a"));
    EXPECT_EQ(s.getName(1), "c");
    EXPECT_EQ(s.getEntryCount(), 2);
    EXPECT_FALSE(s.erase("a"));
    EXPECT_FALSE(s.isValid(""));

    // The name of an entry stored twice is the smaller key.
    s.addEntry("aa", &c);
    EXPECT_EQ(s.getName(&c), "aa");
    EXPECT_EQ(s.getName(&a), "");
}

TEST(storage, renameKeepsPositionAndReferences)
{
    int alive = 0;
    storage<itemPointer> s;
    itemPointer held(new item(alive));
    s.addEntry("b", held);
    s.addEntry("a", itemPointer(new item(alive)));
    EXPECT_EQ(held.useCount(), 2);

    ASSERT_TRUE(s.renameEntry("b", "z"));
    EXPECT_EQ(s.getName(0), "z");
    EXPECT_FALSE(s.isValid("b"));
    EXPECT_TRUE(s.getEntry("z") == held);
    EXPECT_EQ(s.getEntryCount(), 2);
    EXPECT_EQ(held.useCount(), 2);

    for (const auto& [from, to] : {std::pair{"z", "a"}, {"z", ""}, {"z", "z"}, {"q", "y"}})
        EXPECT_FALSE(s.renameEntry(from, to)) << from << " -> " << to;
    EXPECT_EQ(s.getName(0), "z");
    EXPECT_EQ(s.getName(1), "a");

    // Erasing a shared entry releases one reference only.
    ASSERT_TRUE(s.erase("z"));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(held.useCount(), 1);
    s.erase("a");
    EXPECT_EQ(alive, 1);
}

TEST(storage, generatedNamesSkipTakenOnesAndContinueAfterClear)
{
    storage<linker*> s;
    EXPECT_EQ(s.getUniqueId(), "RESOURCE0");
    EXPECT_EQ(s.getUniqueId(), "RESOURCE1");

    storage<linker*> t;
    linker l;
    t.addEntry("RESOURCE0", &l);
    t.addEntry("RESOURCE2", &l);
    EXPECT_EQ(t.getUniqueId(), "RESOURCE1");
    EXPECT_EQ(t.getUniqueId(), "RESOURCE3");
    t.clear();
    EXPECT_EQ(t.getEntryCount(), 0);
    EXPECT_EQ(t.getUniqueId(), "RESOURCE4");
}

/*
 * Checks how a storage of named resources and the instances connected to it keep each other up to
 * date. An entry holds a server, which holds the resource and counts its connected instances as
 * slaves. Connecting by name or position gives an instance the resource and its id; renaming,
 * erasing or clearing in the storage is passed back to connected instances. The fake resource
 * counts clears and discards and can write to a log, which shows when and in which order they
 * happen.
 */
#include "engine/core/resourceStorage.h"

#include "tests/engine/core/fakeResource.h"

#include <gtest/gtest.h>

using namespace fakes;

namespace {

TEST(resourceStorage, perEntryOperationsNeedAResource)
{
    fakeStorage store;
    auto* t = store.add("t");
    // An entry whose server has no resource. The loop expects it to be treated like a name that is
    // absent or empty.
    store.addEntry("hollow", VYR::SYSTEM::sharedPointer<server>(new server));
    for (const char* name : {"", "missing", "hollow"}) {
        EXPECT_FALSE(store.cache(name)) << name;
        EXPECT_FALSE(store.discard(name)) << name;
        EXPECT_FALSE(store.isCached(name)) << name;
    }
    EXPECT_TRUE(store.cache("t"));
    EXPECT_TRUE(store.isCached("t"));
    // discard reports true whatever the resource answered.
    t->discardResult = false;
    EXPECT_TRUE(store.discard("t"));
    EXPECT_FALSE(store.isCached("t"));
    EXPECT_EQ(store.getRender(), nullptr);
}

TEST(resourceStorage, eraseClearsOnceAndEmptiesEveryInstanceId)
{
    fakeStorage store;
    auto* t = store.add("t");
    // Without this extra reference, erasing the entry could destroy the object, and reading
    // t->clears afterwards would touch freed memory.
    pointer watch = store.getEntry("t")->getSharedResource(); // keeps the object to count on
    instance a(&store), b(&store);
    ASSERT_TRUE(a.connectToResourceStorage("t"));
    // Position 0 is the single entry, so both instances share one server and the id is filled in
    // from the entry's name.
    ASSERT_TRUE(b.connectToResourceStorage(0u));
    EXPECT_EQ(b.getResourceId(), "t");

    EXPECT_TRUE(store.erase("t"));
    EXPECT_EQ(t->clears, 1);
    EXPECT_EQ(a.getResourceId(), "");
    EXPECT_EQ(b.getResourceId(), "");
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(store.erase("t"));
    EXPECT_FALSE(store.erase(""));
}

TEST(resourceStorage, renameGivesEveryInstanceTheNewIdWithTheSameObject)
{
    fakeStorage store;
    auto* t = store.add("t");
    instance a(&store);
    ASSERT_TRUE(a.connectToResourceStorage("t"));
    ASSERT_TRUE(store.renameEntry("t", "u"));
    EXPECT_EQ(a.getResourceId(), "u");
    // The pointer must be the one added at the start, and the zero count below shows that renaming
    // neither clears nor discards it.
    EXPECT_EQ(a.getSharedResource().get(), t);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(t->clears + t->discards, 0);
    EXPECT_FALSE(store.renameEntry("missing", "v"));
}

TEST(resourceStorage, clearRunsInAscendingIdOrderAndInstancesKeepTheirIds)
{
    std::vector<std::string> log;
    fakeStorage store;
    // Added out of order on purpose, so that the expected a, b, c cannot come from the order of
    // adding.
    for (const char* id : {"b", "c", "a"})
        store.add(id, &log);
    instance a(&store);
    ASSERT_TRUE(a.connectToResourceStorage("c"));
    store.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(store.getEntryCount(), 0);
    EXPECT_EQ(store.getName(0), "");
    // Clearing the storage differs from erase here: the resource is gone, but the instance keeps
    // its id, where erase empties it.
    EXPECT_EQ(a.getResourceId(), "c");
    EXPECT_TRUE(a.isNull());
}

TEST(resourceStorage, destructionClearsEveryResource)
{
    std::vector<std::string> log;
    {
        // The inner block ends the storage while the log, declared outside, is still alive to
        // receive the entries made during destruction.
        fakeStorage store;
        store.add("y", &log);
        store.add("x", &log);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"x", "y"}));
}

TEST(resourceInstance, connectingByPositionTakesTheEntryAddedThere)
{
    // Added as u, then t: positions follow the adding order, not the names.
    fakeStorage store;
    store.add("u");
    store.add("t");
    instance a(&store);
    ASSERT_TRUE(a.connectToResourceStorage(1u));
    EXPECT_EQ(a.getResourceId(), "t");
    EXPECT_EQ(a.getSharedResource().get(), store.getEntry("t")->getSharedResource().get());
    // The counts show that the connection was made to the server of the entry at position 1 and to
    // no other.
    EXPECT_EQ(store.getEntry("t")->getSlavesCount(), 1);
    EXPECT_EQ(store.getEntry("u")->getSlavesCount(), 0);
}

TEST(resourceInstance, refusedConnectionsChangeNothing)
{
    fakeStorage store;
    store.add("t");
    store.add("u");
    instance a(&store);
    ASSERT_TRUE(a.connectToResourceStorage("t"));
    EXPECT_FALSE(a.connectToResourceStorage("missing"));
    EXPECT_FALSE(a.connectToResourceStorage(""));
    // With two entries the valid positions are 0 and 1, so 2 is the first one outside.
    EXPECT_FALSE(a.connectToResourceStorage(2u));
    EXPECT_FALSE(a.connectToResourceStorage(0xFFFFFFFFu));
    EXPECT_FALSE(a.connectToResourceStorage("t")); // already connected there
    EXPECT_EQ(a.getResourceId(), "t");
    EXPECT_FALSE(a.isNull());
    // A refused attempt must neither drop the existing connection nor register the instance twice.
    EXPECT_EQ(store.getEntry("t")->getSlavesCount(), 1);
}

TEST(resourceInstance, movingToAnotherIdDiscardsTheUnusedOne)
{
    fakeStorage store;
    auto* t = store.add("t");
    store.add("u");
    instance a(&store);
    a.connectToResourceStorage("t");
    ASSERT_TRUE(a.connectToResourceStorage("u"));
    EXPECT_EQ(a.getResourceId(), "u");
    // The instance was the only user of the first resource, so leaving it triggers exactly one
    // discard.
    EXPECT_EQ(t->discards, 1);
}

TEST(resourceInstance, disconnectNeedsAStorageAndAlwaysEmptiesTheId)
{
    // Deriving a local type gives access to the default constructor, which makes an instance
    // without a storage.
    struct storageless : instance {
        storageless() = default;
    } none;
    EXPECT_FALSE(none.disconnectToResourceStorage());
    EXPECT_FALSE(none.connectToResourceStorage("t"));

    fakeStorage store;
    auto* t = store.add("t");
    instance a(&store);
    // Disconnecting an instance that has a storage but no connection still succeeds; what matters
    // is the storage.
    EXPECT_TRUE(a.disconnectToResourceStorage());
    a.connectToResourceStorage("t");
    EXPECT_TRUE(a.disconnectToResourceStorage());
    EXPECT_EQ(a.getResourceId(), "");
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(t->discards, 1);
}

TEST(resourceInstance, aCopyIsUnconnectedWithTheSameIdAndFollowsOnItsOwn)
{
    fakeStorage store;
    store.add("t");
    store.add("v");
    instance a(&store);
    a.connectToResourceStorage("t");
    // Copying takes over the storage and the id but not the connection, so the copy has an id
    // while its resource is null.
    instance copy(a);
    EXPECT_EQ(copy.getResourceId(), "t");
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(copy.getResourceStorage(), &store);

    ASSERT_TRUE(copy.connectToResourceStorage("v"));
    // Each rename reaches the instance connected to that entry: the copy follows v to w and the
    // original follows t to u, independently of each other.
    store.renameEntry("v", "w");
    store.renameEntry("t", "u");
    EXPECT_EQ(copy.getResourceId(), "w");
    EXPECT_EQ(a.getResourceId(), "u");

    // Assignment: storage and id copied; the target leaves its server.
    instance b(&store);
    b.connectToResourceStorage("u");
    b = copy;
    EXPECT_EQ(b.getResourceId(), "w");
    EXPECT_TRUE(b.isNull());
    // The copy is still connected and becomes x, while b merely holds the text w and keeps it. An
    // id alone does not prove a connection.
    store.renameEntry("w", "x");
    EXPECT_EQ(b.getResourceId(), "w"); // no longer connected: not told
    EXPECT_EQ(copy.getResourceId(), "x");
}

TEST(resourceInstance, destroyingTheLastInstanceDiscards)
{
    fakeStorage store;
    auto* t = store.add("t");
    {
        // The block destroys the last instance while the storage lives on. The resource is
        // discarded, but its entry remains with no slaves.
        instance a(&store);
        a.connectToResourceStorage("t");
    }
    EXPECT_EQ(t->discards, 1);
    EXPECT_EQ(store.getEntry("t")->getSlavesCount(), 0);
}

} // namespace

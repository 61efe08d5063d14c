/*
 * Pins down when a server discards the resource it shares and what its clients can read from it.
 * Each client links itself to a server with connect, whose flag decides whether it follows that
 * server. The fake resource counts its discards, so the tests connect, disconnect or destroy the
 * two ends and then compare that count.
 */
#include "engine/core/sharedResource.h"

#include "tests/engine/core/fakeResource.h"

#include <gtest/gtest.h>

using namespace fakes;

namespace {

struct sharedResourceTest : ::testing::Test {
    // Must stay declared before shared, whose initialiser wraps this raw pointer: members are
    // initialised in declaration order.
    fakeResource* resource = new fakeResource;
    server shared{pointer(resource)};
};

TEST_F(sharedResourceTest, modeZeroDiscardsOnceWhenTheLastClientLeaves)
{
    client a, b;
    // No mode is set here, so the server's initial one has to discard. The count stays 0 while b
    // is still linked and becomes 1 when b leaves.
    ASSERT_TRUE(a.connect(&shared, true));
    ASSERT_TRUE(b.connect(&shared, true));
    a.disconnectFromAllMaster();
    EXPECT_EQ(resource->discards, 0);
    b.disconnectFromAllMaster();
    EXPECT_EQ(resource->discards, 1);
    // The resource itself stays and a new client reads it.
    ASSERT_TRUE(a.connect(&shared, true));
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a.getSharedResource().get(), resource);
}

TEST_F(sharedResourceTest, keepCachedNeverDiscards)
{
    shared.setMemoryManagement(VYR::CORE::SRS_KEEP_CACHED);
    {
        client a;
        a.connect(&shared, true);
    } // destroyed: leaves the server
    EXPECT_EQ(resource->discards, 0);
    // A value outside the named modes used here must keep the resource too.
    shared.setMemoryManagement(static_cast<VYR::CORE::SRS_MEMORY_MANAGEMENT>(7));
    client b;
    b.connect(&shared, true);
    b.disconnectFromAllMaster();
    EXPECT_EQ(resource->discards, 0);
}

TEST_F(sharedResourceTest, settingModeZeroDiscardsAtOnceOnlyWithoutClients)
{
    shared.setMemoryManagement(VYR::CORE::SRS_DISCARD_UNUSED);
    EXPECT_EQ(resource->discards, 1);
    client a;
    a.connect(&shared, true);
    // With a still linked, setting the mode again adds nothing to the 1 counted at the first call.
    shared.setMemoryManagement(VYR::CORE::SRS_DISCARD_UNUSED);
    EXPECT_EQ(resource->discards, 1);
    EXPECT_EQ(shared.getMemoryManagement(), VYR::CORE::SRS_DISCARD_UNUSED);
}

TEST(sharedResource, aServerWithoutResourceNeverDiscards)
{
    server empty;
    empty.setMemoryManagement(VYR::CORE::SRS_DISCARD_UNUSED);
    client a;
    ASSERT_TRUE(a.connect(&empty, true));
    EXPECT_TRUE(a.isNull());
    a.disconnectFromAllMaster(); // nothing to discard, nothing dereferenced
}

TEST_F(sharedResourceTest, aClientReadsTheServerOnlyWhileFollowingIt)
{
    client unconnected, notFollowing;
    EXPECT_TRUE(unconnected.isNull());
    ASSERT_TRUE(notFollowing.connect(&shared, false));
    EXPECT_TRUE(notFollowing.isNull());
    EXPECT_TRUE(notFollowing == pointer());
}

TEST_F(sharedResourceTest, connectingTwiceToTheSameServerFailsAndKeepsTheLink)
{
    client a;
    ASSERT_TRUE(a.connect(&shared, true));
    EXPECT_EQ(a.connect(&shared, true), nullptr);
    EXPECT_EQ(shared.getSlavesCount(), 1);
    EXPECT_FALSE(a.isNull());
    // Dropping and remaking the link would have made the last client leave for a moment and
    // counted 1.
    EXPECT_EQ(resource->discards, 0);
}

TEST_F(sharedResourceTest, movingAClientToAnotherServerAppliesTheRuleOnTheFirst)
{
    auto* other = new fakeResource;
    server second{pointer(other)};
    client a;
    a.connect(&shared, true);
    ASSERT_TRUE(a.connect(&second, true));
    EXPECT_EQ(resource->discards, 1);
    EXPECT_EQ(shared.getSlavesCount(), 0);
    EXPECT_EQ(second.getSlavesCount(), 1);
    EXPECT_EQ(a.getSharedResource().get(), other);
}

TEST(sharedResource, destroyingAServerDetachesItsClientsWithoutDiscarding)
{
    auto* resource = new fakeResource;
    // This second reference keeps the resource alive after the server is gone, so its count can
    // still be read below.
    pointer keep(resource);
    client a;
    {
        server shared{keep};
        a.connect(&shared, true);
        EXPECT_FALSE(a.isNull());
    }
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getMastersCount(), 0);
    EXPECT_EQ(resource->discards, 0);
    EXPECT_EQ(keep.useCount(), 1);
}

TEST_F(sharedResourceTest, equalityComparesObjectAndCounter)
{
    client a;
    a.connect(&shared, true);
    EXPECT_TRUE(a == shared.getSharedResource());
    EXPECT_FALSE(a == pointer(new fakeResource)); // same object never, other counter
    // Against another sharedResource: its own stored resource (empty here).
    EXPECT_FALSE(a == shared);
    client b;
    // The unconnected b reads as null and a's own stored resource is empty although a follows
    // shared, so the two match.
    EXPECT_TRUE(b == a);
}

} // namespace

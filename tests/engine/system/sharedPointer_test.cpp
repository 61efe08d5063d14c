/*
 * Tests a reference-counted pointer whose holders share an object and a separate count block. The
 * test objects count themselves in an int owned by the test, which shows when the last holder
 * frees them. Holders are copied, reassigned, released and destroyed in chosen orders, and the
 * public pointer and counter fields are read to check that an emptied holder keeps neither.
 */
#include "engine/system/sharedPointer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using VYR::SYSTEM::sharedPointer;

namespace {

// alive rises with construction and falls with destruction, so 0 at the end means freed exactly
// once; a second deletion would make it negative. The int must outlive the object.
struct counted {
    explicit counted(int& alive) : alive(alive) { ++alive; }
    virtual ~counted() { --alive; }
    int& alive;
};

struct derivedCounted : counted {
    using counted::counted;
};

} // namespace

TEST(sharedPointer, lifeCycle)
{
    int alive = 0;
    {
        sharedPointer<counted> empty;
        // Copying an empty holder must not allocate a count block, hence the null counter below.
        sharedPointer<counted> emptyCopy(empty);
        EXPECT_TRUE(emptyCopy.isEmpty());
        EXPECT_EQ(emptyCopy.counter, nullptr);
        EXPECT_TRUE(empty == emptyCopy);
    }
    // The holders live on the heap so that the test can destroy the original before its copy.
    auto* a = new sharedPointer<counted>(new counted(alive));
    EXPECT_EQ(a->useCount(), 1);
    auto* b = new sharedPointer<counted>(*a);
    EXPECT_EQ(b->useCount(), 2);
    delete a;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(b->useCount(), 1);
    delete b;
    EXPECT_EQ(alive, 0);
}

TEST(sharedPointer, assignments)
{
    int alive = 0;
    sharedPointer<counted> a(new counted(alive));
    sharedPointer<counted> b(a);

    // Assigning through the alias is a self-assignment: the count must stay 2, for a and b.
    auto& self = a;
    a = self;
    EXPECT_EQ(a.useCount(), 2);
    a = b; // same object: release then share
    EXPECT_EQ(a.useCount(), 2);

    a = sharedPointer<counted>();
    EXPECT_EQ(alive, 1);
    b = sharedPointer<counted>(); // last holder
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(b.pointer, nullptr);
    EXPECT_EQ(b.counter, nullptr);

    b = new counted(alive);
    EXPECT_EQ(alive, 1);
    // The cast gives the null the raw pointer type. Assigning it drops the only holder, so the
    // object dies and b is empty.
    b = static_cast<counted*>(nullptr);
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(b.isEmpty());
}

TEST(sharedPointer, assigningAnotherObjectReleasesTheOldOne)
{
    int first = 0, second = 0, third = 0;
    sharedPointer<counted> a(new counted(first));
    sharedPointer<counted> b(a);
    sharedPointer<counted> c(new counted(second));

    // a leaves the first block, which b still holds, and joins that of c, which rises to 2.
    a = c; // the first object keeps its other holder
    EXPECT_EQ(first, 1);
    EXPECT_EQ(b.useCount(), 1);
    EXPECT_EQ(c.useCount(), 2);
    EXPECT_TRUE(a == c);

    b = c; // its last holder moves on
    EXPECT_EQ(first, 0);
    EXPECT_EQ(c.useCount(), 3);

    c = new counted(third); // a raw object: a new block, the shared one drops a holder
    EXPECT_EQ(third, 1);
    EXPECT_EQ(c.useCount(), 1);
    EXPECT_EQ(a.useCount(), 2);
    EXPECT_FALSE(a == c);
    a.release();
    b.release();
    EXPECT_EQ(second, 0);
}

TEST(sharedPointer, releaseAndAttach)
{
    int alive = 0;
    sharedPointer<counted> a(new counted(alive));
    sharedPointer<counted> b(a);
    b.release();
    EXPECT_EQ(b.pointer, nullptr);
    EXPECT_EQ(b.counter, nullptr);
    EXPECT_EQ(alive, 1);
    b.attach(nullptr);
    EXPECT_TRUE(b.isEmpty());
    a.release();
    EXPECT_EQ(alive, 0);
    // a is already empty, so this second release has nothing to drop.
    a.release();
}

TEST(sharedPointer, equalityIsObjectAndBlock)
{
    int alive = 0;
    auto* object = new counted(alive);
    sharedPointer<counted> a(object);
    sharedPointer<counted> copy(a);
    sharedPointer<counted> other(new counted(alive));
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a == other);

    // The same object behind a second block is another holder group.
    sharedPointer<counted> second;
    // Builds a holder by hand with its own block, to show that the same object alone does not make
    // two holders equal.
    second.pointer = object;
    second.counter = new sharedPointer<counted>::ref_info;
    EXPECT_FALSE(a == second);
    // Undone by hand before second is destroyed, because the object belongs to a and copy, and its
    // destructor must not touch it.
    delete second.counter;
    second.pointer = nullptr;
    second.counter = nullptr;
}

TEST(sharedPointer, derivedObjectSharedAsBase)
{
    int alive = 0;
    {
        sharedPointer<derivedCounted> d(new derivedCounted(alive));
        sharedPointer<counted> base(d);
        EXPECT_TRUE(base == d);
        EXPECT_EQ(d.useCount(), 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST(sharedPointer, holdersOnSeveralThreadsFreeOnce)
{
    int alive = 0;
    sharedPointer<counted> root(new counted(alive));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread captures its own holder, then makes and drops 20000 more. Four threads
        // change one count at the same time, so a lost update would leave it off 1 after the joins
        // or free the object early.
        threads.emplace_back([copy = root] {
            for (int i = 0; i < 10000; ++i) {
                sharedPointer<counted> local(copy);
                sharedPointer<counted> again(local);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(root.useCount(), 1);
    root.release();
    EXPECT_EQ(alive, 0);
}

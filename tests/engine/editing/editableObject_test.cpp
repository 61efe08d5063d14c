#include "engine/editing/editableObject.h"

#include <gtest/gtest.h>

using VYR::MESH::EDITING::editableObject;

TEST(editableObject, startsVisibleActiveModifiableAndCopiesValuesOnly)
{
    editableObject a;
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.isActive());
    EXPECT_TRUE(a.isModifiable());
    EXPECT_EQ(a.getType(), 0u);
    EXPECT_TRUE(a.getName().empty());

    int calls = 0;
    struct counter {
        int* n;
        void hit() { ++*n; }
    } c{&calls};
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> d(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&c));
    a.visible.registerEventOnChangeValue(d);
    a.setVisible(false); // in place: no delegate
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(calls, 0);
    editableObject b;
    a = b; // assignment notifies
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(calls, 1);
    a.setName("arch");
    a.setType(7);
    const editableObject copy(a);
    EXPECT_EQ(copy.getName(), "arch");
    EXPECT_EQ(copy.getType(), 7u);
}

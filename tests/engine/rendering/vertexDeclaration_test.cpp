/*
 * Checks the bit mask that describes a vertex layout, and the buffers that depend on it. A fixed
 * table gives the expected bit, value count and byte size of each component, and the row number
 * doubles as the expected dense index. Further tests cover the order of components within a
 * vertex, the rejection of masks holding two sizes of one family, and the top bit, which makes the
 * mask negative as an int. The last test shows vertexBuffer slots following the declaration when
 * its mask changes.
 */
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using VYR::RENDERING::indexBuffer;
using VYR::RENDERING::vertexBuffer;
using VD = VYR::RENDERING::vertexDeclaration;

// Exposes the dense index for the table test.
struct probe : VD {
    // Counts bits upwards from 0x400, so VC_POS2F gives 0 and VC_TC44F, the top bit, gives 21.
    // Anything but exactly one component bit gives -1.
    static int index(VERTEX_COMPONENTS c) { return toInt(c); }
    // The inverse of index for 0 to 21.
    static VERTEX_COMPONENTS component(int i) { return toComp(i); }
};

struct componentRow {
    VD::VERTEX_COMPONENTS component;
    // Unsigned, because 0x80000000 does not fit in a 32-bit int.
    std::uint32_t bit;
    unsigned values;
    // Four bytes for each float, but one for each value of VC_COL4B, which therefore takes 4 bytes
    // in all.
    unsigned bytes;
};

// Row order matters: row i must hold the bit 0x400 << i, since the test compares i with the dense
// index.
constexpr std::array<componentRow, 22> componentTable{{
    {VD::VC_POS2F, 0x400, 2, 8},
    {VD::VC_POS3F, 0x800, 3, 12},
    {VD::VC_POS4F, 0x1000, 4, 16},
    {VD::VC_NOR3F, 0x2000, 3, 12},
    {VD::VC_TAN3F, 0x4000, 3, 12},
    {VD::VC_BIN3F, 0x8000, 3, 12},
    {VD::VC_COL4B, 0x10000, 4, 4},
    {VD::VC_TC02F, 0x20000, 2, 8},
    {VD::VC_TC12F, 0x40000, 2, 8},
    {VD::VC_TC22F, 0x80000, 2, 8},
    {VD::VC_TC32F, 0x100000, 2, 8},
    {VD::VC_TC42F, 0x200000, 2, 8},
    {VD::VC_TC03F, 0x400000, 3, 12},
    {VD::VC_TC13F, 0x800000, 3, 12},
    {VD::VC_TC23F, 0x1000000, 3, 12},
    {VD::VC_TC33F, 0x2000000, 3, 12},
    {VD::VC_TC43F, 0x4000000, 3, 12},
    {VD::VC_TC04F, 0x8000000, 4, 16},
    {VD::VC_TC14F, 0x10000000, 4, 16},
    {VD::VC_TC24F, 0x20000000, 4, 16},
    {VD::VC_TC34F, 0x40000000, 4, 16},
    {VD::VC_TC44F, 0x80000000u, 4, 16},
}};

TEST(vertexDeclaration, componentBitsSizesAndDenseIndicesFollowTheTable)
{
    for (std::size_t i = 0; i < componentTable.size(); ++i) {
        const auto& row = componentTable[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<std::uint32_t>(row.component), row.bit);
        // Starting from 99 exposes a call that leaves its outputs unwritten; the zeros expected
        // further down must really be stored.
        unsigned values = 99, bytes = 99;
        VD::getComponentSize(row.component, values, bytes);
        EXPECT_EQ(values, row.values);
        EXPECT_EQ(bytes, row.bytes);
        EXPECT_EQ(probe::index(row.component), static_cast<int>(i));
        EXPECT_EQ(probe::component(static_cast<int>(i)), row.component);
    }
    // None of these is a single component: the none bit, two components together, an empty mask,
    // and a bit below the lowest component.
    for (auto notOne : {VD::VC_NONE, static_cast<VD::VERTEX_COMPONENTS>(0x400 | 0x800),
             static_cast<VD::VERTEX_COMPONENTS>(0), static_cast<VD::VERTEX_COMPONENTS>(0x100)}) {
        unsigned values = 99, bytes = 99;
        VD::getComponentSize(notOne, values, bytes);
        EXPECT_EQ(values, 0u);
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(probe::index(notOne), -1);
    }
}

TEST(vertexDeclaration, positionsFollowTheFamilyOrderNotTheBitOrder)
{
    // By bit value the position (0x800) would come first and the colour (0x10000) third; the
    // layout instead puts colour at 0 and position last, at 3.
    VD d(VD::VC_POS3F | VD::VC_NOR3F | VD::VC_TC02F | VD::VC_COL4B);
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d.getVertexComponentPosition(VD::VC_COL4B), 0);
    EXPECT_EQ(d.getVertexComponentPosition(VD::VC_NOR3F), 1);
    EXPECT_EQ(d.getVertexComponentPosition(VD::VC_TC02F), 2);
    EXPECT_EQ(d.getVertexComponentPosition(VD::VC_POS3F), 3);
    EXPECT_EQ(d.getVertexComponent(3), VD::VC_POS3F);
    // An index past the last component yields VC_NONE, while looking up an absent component yields
    // -1.
    EXPECT_EQ(d.getVertexComponent(5), VD::VC_NONE);
    EXPECT_EQ(d.getVertexComponentPosition(VD::VC_TAN3F), -1);
    EXPECT_TRUE(d.isValid());

    // Every family at once: colour, normal, tangent, binormal, sets 0-4, position.
    VD all(static_cast<int>(VD::VC_POS4F | VD::VC_COL4B | VD::VC_BIN3F | VD::VC_TAN3F | VD::VC_NOR3F | VD::VC_TC44F
        | VD::VC_TC33F | VD::VC_TC22F | VD::VC_TC13F | VD::VC_TC02F));
    // The mask above lists its components in another order and mixes sizes, so only the family
    // decides the place.
    const VD::VERTEX_COMPONENTS order[] = {VD::VC_COL4B, VD::VC_NOR3F, VD::VC_TAN3F, VD::VC_BIN3F, VD::VC_TC02F,
        VD::VC_TC13F, VD::VC_TC22F, VD::VC_TC33F, VD::VC_TC44F, VD::VC_POS4F};
    ASSERT_EQ(all.size(), 10u);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(all.getVertexComponent(i), order[i]) << i;
}

TEST(vertexDeclaration, twoSizesOfOneFamilyEmptyTheDeclaration)
{
    struct maskCase {
        // Unsigned so that VC_TC44F fits in the table; it is cast to int only for the call.
        std::uint32_t mask;
        bool valid;
    };
    const maskCase cases[] = {
        {VD::VC_POS2F | VD::VC_POS3F, false}, {VD::VC_POS3F | VD::VC_POS4F | VD::VC_NOR3F, false},
        {VD::VC_TC02F | VD::VC_TC03F, false}, {VD::VC_TC44F | VD::VC_TC42F | VD::VC_POS3F, false},
        {VD::VC_TC02F | VD::VC_TC13F, true}, // different sets may use different sizes
    };
    for (const auto& c : cases) {
        // Begins with a colour so that a rejected mask is seen to clear the old contents rather
        // than leave them in place.
        VD d(VD::VC_COL4B);
        EXPECT_EQ(d.setMaskComponent(static_cast<int>(c.mask)), c.valid) << std::hex << c.mask;
        if (!c.valid) {
            EXPECT_EQ(d.getMaskComponent(), 0);
            EXPECT_EQ(d.size(), 0u);
            EXPECT_TRUE(d.isNull());
        } else {
            // Two, not three: an accepted mask replaces the earlier colour instead of adding to
            // it.
            EXPECT_EQ(d.size(), 2u);
        }
    }
}

TEST(vertexDeclaration, signBitAndNoneBitAreHandledAsTheirOwn)
{
    VD d(static_cast<int>(VD::VC_TC44F | VD::VC_NONE | VD::VC_POS2F));
    EXPECT_EQ(d.whichVertexComponentTC4(), VD::VC_TC44F);
    EXPECT_EQ(d.whichVertexComponentTC0(), VD::VC_NONE);
    EXPECT_EQ(d.whichVertexComponentPOS(), VD::VC_POS2F);
    EXPECT_FALSE(d.isVertexComponent(VD::VC_NONE)); // even with 0x200 in the mask
    EXPECT_TRUE(d.isVertexComponent(VD::VC_TC44F));
    // The mask holds three bits, but the none bit is kept without being counted as a component.
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(d.getMaskComponent()), VD::VC_TC44F | VD::VC_NONE | VD::VC_POS2F);
    // The set number comes from the family, whatever the size; components that are not texture
    // coordinates give -1.
    EXPECT_EQ(VD::textureSetOf(VD::VC_TC44F), 4);
    EXPECT_EQ(VD::textureSetOf(VD::VC_TC12F), 1);
    EXPECT_EQ(VD::textureSetOf(VD::VC_POS3F), -1);
}

// Each texture set answers with its own member whatever the others hold.
TEST(vertexDeclaration, eachTextureSetAnswersWithItsOwnSize)
{
    // Neighbouring sets have different sizes, so an answer taken from the set next door would show
    // up. Five sets and the position make six components.
    const VD d(
        static_cast<int>(VD::VC_TC02F | VD::VC_TC13F | VD::VC_TC24F | VD::VC_TC32F | VD::VC_TC43F | VD::VC_POS4F));
    EXPECT_EQ(d.size(), 6u);
    EXPECT_EQ(d.whichVertexComponentTC0(), VD::VC_TC02F);
    EXPECT_EQ(d.whichVertexComponentTC1(), VD::VC_TC13F);
    EXPECT_EQ(d.whichVertexComponentTC2(), VD::VC_TC24F);
    EXPECT_EQ(d.whichVertexComponentTC3(), VD::VC_TC32F);
    EXPECT_EQ(d.whichVertexComponentTC4(), VD::VC_TC43F);
    EXPECT_EQ(d.whichVertexComponentPOS(), VD::VC_POS4F);
    const VD none(VD::VC_COL4B);
    EXPECT_EQ(none.whichVertexComponentTC2(), VD::VC_NONE);
    EXPECT_EQ(none.whichVertexComponentPOS(), VD::VC_NONE);
    // Colour alone is not a valid declaration, though its mask was accepted.
    EXPECT_FALSE(none.isValid());
}

TEST(vertexBuffer, slotsFollowTheDeclarationAndAbsentComponentsCountAllOnes)
{
    vertexBuffer vb(VD::VC_POS3F | VD::VC_NOR3F);
    EXPECT_EQ(vb.getSlotCount(), 2u);
    EXPECT_EQ(vb.getNum(VD::VC_POS3F), 0u);
    // The "not found" value is -1 seen as unsigned, so callers must test for it before using the
    // result as a slot.
    EXPECT_EQ(vb.getNum(VD::VC_COL4B), 0xFFFFFFFFu);

    // Changing the mask resizes the slots too, here from two to one.
    EXPECT_TRUE(vb.setMaskComponent(VD::VC_POS3F));
    EXPECT_EQ(vb.getSlotCount(), 1u);

    vertexBuffer none(0);
    EXPECT_EQ(none.getSlotCount(), 0u);
    // Rejection leaves an empty declaration and no slots, not a half-applied mask.
    EXPECT_FALSE(none.setMaskComponent(VD::VC_POS2F | VD::VC_POS3F));
    EXPECT_EQ(none.getSlotCount(), 0u);
    EXPECT_EQ(none.getDeclaration().getMaskComponent(), 0);

    indexBuffer ib;
    EXPECT_EQ(ib.getType(), indexBuffer::IB_32BIT);
    EXPECT_EQ(ib.getIndexNumber(), 0u);
    EXPECT_EQ(ib.getGlName(), 0u);
}

} // namespace

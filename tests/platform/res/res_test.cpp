/*
 * Checks how embedded resources are looked up by name and type. Names are compared first on their
 * own, then through lookups that return a handle, with 0 meaning nothing was found; size, data and
 * name are read back through that handle. Overlays share the registry with the built-in archive,
 * so each one here is scoped to a block and its end uncovers what it hid.
 */
#include "platform/res/res.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(resourceName, comparesAsciiWithoutCaseAndIdsAsNumbers)
{
    // The leading # makes a name an id: "#02000" equals "#2000" because both read as 2000, while
    // "2000" without it is plain text and differs.
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"appimg.zip", "appImg.zip", true},
        {"ZIP", "zip", true},
        {"#2000", "#2000", true},
        {"#2000", "#02000", true},
        {"#2000", "#2001", false},
        {"#2000", "2000", false},
        {"#20a0", "#20A0", true},      // not a number: compared as text
        {"\xE0zip", "\xC0ZIP", false}, // only ASCII letters fold
        {"img.zip", "img.zi", false},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::res::sameName(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(resourceRegistry, builtInArchiveIsFoundByIdWhateverTheCase)
{
    const auto upper = plat::res::find("#2000", "ZIP");
    ASSERT_NE(upper, 0u);
    EXPECT_EQ(plat::res::find("#2000", "zip"), upper);
    EXPECT_EQ(plat::res::find(2000u, "Zip"), upper);
    EXPECT_EQ(plat::res::name(upper), "#2000");

    // The bytes are a ZIP archive and stay put for the life of the process.
    const unsigned char* bytes = plat::res::data(upper);
    ASSERT_NE(bytes, nullptr);
    // A ZIP archive without entries is just its 22-byte end record, so a larger size means there
    // is content.
    ASSERT_GT(plat::res::size(upper), 22u);
    EXPECT_EQ(std::memcmp(bytes, "PK\x03\x04", 4), 0);
    EXPECT_EQ(plat::res::data(plat::res::find("#2000", "zip")), bytes);
}

TEST(resourceRegistry, unknownNameOrTypeFindsNothing)
{
    EXPECT_EQ(plat::res::find("#2001", "ZIP"), 0u);
    EXPECT_EQ(plat::res::find("#2000", "AUI"), 0u);
    EXPECT_EQ(plat::res::find("", ""), 0u);
    EXPECT_EQ(plat::res::size(0), 0u);
    EXPECT_EQ(plat::res::data(0), nullptr);
    EXPECT_EQ(plat::res::name(0), "");
    int x = 0, y = 0;
    // The handle is valid here, so the refusal comes from the resource having no hot spot, not
    // from a failed lookup.
    EXPECT_FALSE(plat::res::hotSpot(plat::res::find("#2000", "ZIP"), x, y));
}

TEST(resourceRegistry, overlayIsFoundFirstAndOnlyWhileItLives)
{
    // Static storage keeps the bytes alive longer than every overlay, which hands back this same
    // pointer.
    static const char bytes[] = "PK fake";
    plat::res::handle h = 0;
    {
        plat::res::overlay pack("overlayOnly.zip", "zip", bytes, sizeof bytes);
        h = plat::res::find("overlayonly.zip", "ZIP");
        ASSERT_NE(h, 0u);
        EXPECT_EQ(plat::res::data(h), reinterpret_cast<const unsigned char*>(bytes));
        EXPECT_EQ(plat::res::size(h), sizeof bytes);
        EXPECT_EQ(plat::res::type(h), "zip");

        // The lengths tell the layers apart: 3 here, 2 for the inner overlay, and more than 22 for
        // the built-in archive.
        plat::res::overlay builtIn("#2000", "ZIP", bytes, 3);
        EXPECT_EQ(plat::res::size(plat::res::find(2000u, "zip")), 3u);
        {
            // The newest overlay of a name is found first, and the one
            // under it again once it is gone.
            plat::res::overlay newer("#2000", "zip", bytes, 2);
            EXPECT_EQ(plat::res::size(plat::res::find(2000u, "zip")), 2u);
        }
        EXPECT_EQ(plat::res::size(plat::res::find(2000u, "zip")), 3u);
    }
    EXPECT_EQ(plat::res::find("overlayonly.zip", "zip"), 0u);
    // A handle kept past its overlay yields null rather than the old pointer.
    EXPECT_EQ(plat::res::data(h), nullptr);
    EXPECT_GT(plat::res::size(plat::res::find(2000u, "zip")), 3u);
}

} // namespace

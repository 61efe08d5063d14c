/*
 * Checks how textureStorage registers textures under ids, from files, memory, empty pictures, the
 * built-in archive and texture packs, and what it refuses. Pictures come out of the built-in
 * archive through builtIn and are written to a temporary folder, zipped or laid over a program
 * resource, so each way of loading gets real image bytes. arc builds pack descriptors. Results are
 * read back through textureOf and the entry count, which also shows that a refused load left
 * nothing behind. Nearly all stores have no renderer, as registering a texture does not need one.
 */
#include "engine/rendering/textureStorage.h"

#include "engine/core/ioFile.h"
#include "platform/res/res.h"
#include "tests/engine/core/zipFixture.h"
#include "tests/engine/rendering/fakeRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using VYR::CORE::textureStorage;
using VYR::IO::ioTexture;

namespace {

// These are also the numbers a pack writes in its FILTER attribute, where "2" gives trilinear.
constexpr auto nearest = static_cast<VYR::TEXTURE::FILTER>(0);
constexpr auto trilinear = static_cast<VYR::TEXTURE::FILTER>(2);

// An entry of the built-in archive, as bytes.
std::string builtIn(const std::string& entry)
{
    const auto h = plat::res::find("#2000", "ZIP");
    void* data = nullptr;
    std::uint32_t length = 0;
    // A missing entry gives an empty string, which callers have to check before they use it as a
    // picture.
    if (!VYR::IO::ioFile::readFromMemoryZipFile(plat::res::data(h), plat::res::size(h), entry, data, length))
        return {};
    // The unpacked buffer belongs to the caller and is released with free, so the bytes are copied
    // into the string first.
    std::string bytes(static_cast<const char*>(data), length);
    std::free(data);
    return bytes;
}

void spit(const fs::path& p, const std::string& bytes)
{
    // Binary mode keeps picture bytes from being altered by line-end translation. The stream
    // closes when the function returns, so the file can be loaded straight after the call.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Gives null for an id that is not registered, which lets tests check for absence too. The pointer
// is borrowed from the store and must not be deleted.
VYR::TEXTURE::texture* textureOf(textureStorage& store, const std::string& id)
{
    const auto& server = store.getEntry(id);
    return server.get() ? server->getSharedResource().get() : nullptr;
}

struct textureStorageTest : ::testing::Test {
    void SetUp() override
    {
        dir = fs::temp_directory_path() / "tex";
        fs::create_directories(dir);
        png = builtIn("axis.png");
        // A failed assertion in SetUp keeps the test body from running, so no test goes on with an
        // empty picture.
        ASSERT_FALSE(png.empty());
    }
    fs::path dir;
    std::string png;
    textureStorage store{nullptr};
};

TEST_F(textureStorageTest, aTakenIdIsRefusedAndKeepsTheFirstTexture)
{
    spit(dir / "a.png", png);
    ASSERT_TRUE(store.loadTextureFromFile((dir / "a.png").string(), "T", trilinear, 0.5f, VYR::CORE::SRS_KEEP_CACHED));
    auto* first = textureOf(store, "T");
    // Filter and priority differ from the first load, so replacing the texture or updating its
    // settings would show in the checks below.
    EXPECT_FALSE(store.loadTextureFromFile((dir / "a.png").string(), "T", nearest, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_FALSE(store.loadEmptyTexture(4, 4, 32, "T", nearest, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_EQ(textureOf(store, "T"), first);
    EXPECT_EQ(first->getFilter(), trilinear);
    EXPECT_FLOAT_EQ(first->getPriority(), 0.5f);
    EXPECT_EQ(store.getEntryCount(), 1);
    EXPECT_FALSE(store.loadEmptyTexture(4, 4, 32, "", nearest, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
}

TEST_F(textureStorageTest, unreadableSourcesRegisterNothing)
{
    // The content is a good PNG, so the refusal comes from the file's extension.
    spit(dir / "a.pcx", png);
    EXPECT_FALSE(store.loadTextureFromFile((dir / "a.pcx").string(), "A", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_FALSE(store.loadTextureFromFile((dir / "none.png").string(), "B", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_FALSE(
        store.loadTextureFromFileInMemory(png.data(), 0, ioTexture::PNG, "C", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_FALSE(
        store.loadTextureFromFileInMemory(nullptr, 10, ioTexture::PNG, "D", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
    // The same good bytes with an unknown format are refused: a load from memory goes by the
    // format it is told. The last load of this test gives the right one and succeeds, which rules
    // out the data as the cause.
    EXPECT_FALSE(store.loadTextureFromFileInMemory(png.data(), static_cast<std::uint32_t>(png.size()),
        ioTexture::UNKNOWN, "E", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
    EXPECT_EQ(store.getEntryCount(), 0);
    EXPECT_TRUE(store.loadTextureFromFileInMemory(png.data(), static_cast<std::uint32_t>(png.size()), ioTexture::PNG,
        "F", nearest, 1, VYR::CORE::SRS_KEEP_CACHED));
}

TEST_F(textureStorageTest, loadEmptyTextureRegistersAnUnbackedTexture)
{
    ASSERT_TRUE(store.loadEmptyTexture(256, 256, 32, "RT", nearest, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
    auto* t = textureOf(store, "RT");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 256);
    EXPECT_EQ(t->getHeight(), 256);
    EXPECT_EQ(t->getColorBits(), 32);
    EXPECT_EQ(store.getEntry("RT")->getMemoryManagement(), VYR::CORE::SRS_DISCARD_UNUSED);
}

// Sizes and depths no picture can have used to be registered as a 0 x 0,
// 0-bit texture, reported as made.
TEST_F(textureStorageTest, loadEmptyTextureRefusesAPictureThatCannotBeMade)
{
    struct sizeCase {
        unsigned width, height, bits;
        bool made;
    };
    // 65536 × 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, and 4294967295 turns into -1
    // when converted to int, so both have to be caught before such a calculation is relied on.
    const sizeCase cases[] = {
        {0, 0, 32, false},
        {0, 16, 32, false},
        {16, 0, 24, false},
        {16, 16, 7, false},
        {16, 16, 0, false},
        {16, 16, 33, false},
        {65536, 65536, 32, false},
        {4294967295u, 1, 32, false},
        {16, 8, 16, true},
    };
    for (const auto& c : cases) {
        // Each case gets an id of its own, such as "16x8x16", because a taken id would be refused
        // whatever its size.
        const std::string id = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits);
        EXPECT_EQ(
            store.loadEmptyTexture(c.width, c.height, c.bits, id, nearest, 1.0f, VYR::CORE::SRS_KEEP_CACHED), c.made)
            << id;
        EXPECT_EQ(store.isValid(id), c.made) << id;
        if (c.made) {
            auto* t = textureOf(store, id);
            ASSERT_NE(t, nullptr) << id;
            EXPECT_EQ(t->getWidth(), int(c.width)) << id;
            EXPECT_EQ(t->getHeight(), int(c.height)) << id;
            EXPECT_EQ(t->getColorBits(), int(c.bits)) << id;
        }
    }
    EXPECT_EQ(store.getEntryCount(), 1);
}

TEST_F(textureStorageTest, loadDefaultTextureRegistersThe32BuiltInsOnce)
{
    ASSERT_TRUE(store.loadDefaultTexture());
    EXPECT_EQ(store.getEntryCount(), 32);
    for (const char* id : {"GUI_DEFAULT_SKIN", "GUI_XP_SKIN", "GUI_IBRID_SKIN", "GUI_NULL_ICON", "GUI_EXIT_ICON",
             "GUI_ARROW_DOWN_ICON"}) {
        auto* t = textureOf(store, id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_TRUE(t->isPrivate()) << id;
        EXPECT_EQ(t->getFilter(), nearest) << id;
        EXPECT_FLOAT_EQ(t->getPriority(), 1.0f) << id;
        EXPECT_EQ(store.getEntry(id)->getMemoryManagement(), VYR::CORE::SRS_KEEP_CACHED) << id;
    }
    EXPECT_EQ(textureOf(store, "GUI_XP_SKIN")->getWidth(), 256);
    EXPECT_EQ(textureOf(store, "GUI_XP_SKIN")->getHeight(), 256);
    // The engine logo rides in the archive but is not registered.
    EXPECT_FALSE(builtIn("vyr3dLogo.png").empty());
    // The ids are taken by now, so a second call answers false and leaves the 32 entries as they
    // are.
    EXPECT_FALSE(store.loadDefaultTexture());
    EXPECT_EQ(store.getEntryCount(), 32);
}

TEST_F(textureStorageTest, loadDefaultTextureStopsAtTheFirstMissingEntry)
{
    // The rag skin is in the archive but does not get registered, since an entry that comes before
    // it in the loading order is missing. Loading ends there with two textures instead of skipping
    // to the next one.
    const std::string archive = zipFixture::build({{"defaultSkin.png", builtIn("defaultSkin.png")},
        {"plastiqueSkin.png", builtIn("plastiqueSkin.png")}, {"ragSkin.png", builtIn("ragSkin.png")}});
    // Stands in for the built-in archive while it lives. builtIn reads the same resource, so the
    // pictures have to be fetched before this line.
    plat::res::overlay replaced("#2000", "ZIP", archive.data(), static_cast<std::uint32_t>(archive.size()));
    EXPECT_FALSE(store.loadDefaultTexture());
    EXPECT_EQ(store.getEntryCount(), 2);
    ASSERT_NE(textureOf(store, "GUI_PLASTIQUE_SKIN"), nullptr);
    // The two loaded textures stay registered after the failure but are not marked private, unlike
    // those of a complete load.
    EXPECT_FALSE(textureOf(store, "GUI_DEFAULT_SKIN")->isPrivate());
    EXPECT_EQ(textureOf(store, "GUI_RAG_SKIN"), nullptr);
}

// A renderer that takes only power-of-two sides.
class powerOfTwoRenderer : public VYR::RENDERING::textureRecordingRenderer {
public:
    bool getTextureNonPowerOfTwo() const override { return false; }
};

TEST_F(textureStorageTest, loadDefaultTextureKeepsEachImageSize)
{
    // The 256 x 96 logo as the default skin: a renderer that wants powers of
    // two gets it as it is all the same.
    const std::string archive = zipFixture::build({{"defaultSkin.png", builtIn("vyr3dLogo.png")}});
    plat::res::overlay replaced("#2000", "ZIP", archive.data(), static_cast<std::uint32_t>(archive.size()));
    powerOfTwoRenderer render;
    // The renderer is declared first and so outlives the store that points to it.
    textureStorage sized(&render);
    // False because the archive ends after one skin. That skin stays registered with its height of
    // 96, which is no power of two and would have changed had the picture been resized.
    EXPECT_FALSE(sized.loadDefaultTexture());
    auto* skin = textureOf(sized, "GUI_DEFAULT_SKIN");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getWidth(), 256);
    EXPECT_EQ(skin->getHeight(), 96);
}

// --- texture packs ------------------------------------------------------------

std::string arc(const std::string& body, const std::string& root = "VYR_RCC")
{
    // The comment stands ahead of the XML declaration, which strict XML does not allow, so the
    // reader has to accept this form.
    return "<!-- VYR3D texture pack -->\n<?xml version=\"1.0\" ?>\n<" + root + ">\n" + body + "</" + root + ">\n";
}

TEST_F(textureStorageTest, zipPackReadsDefaultsSkipsFailuresAndUsesBareNames)
{
    // A has no filter or priority and B has unreadable ones; both get nearest and 1. M names no
    // file in the archive, the second A meets a taken id and OTHER is no texture element, so these
    // three are passed over. C's path mixes both slashes and is cut down to b.png. That leaves A,
    // B and C.
    const std::string descriptor
        = arc("<RESOURCE_TEXTURE FILE=\"a.png\" ID=\"A\" />\n"
              "<RESOURCE_TEXTURE FILE=\"a.png\" FILTER=\"x\" ID=\"B\" PRIORITY=\"?\" />\n"
              "<RESOURCE_TEXTURE FILE=\"missing.png\" ID=\"M\" />\n"
              "<RESOURCE_TEXTURE FILE=\"c:\\art/sub\\b.png\" FILTER=\"2\" ID=\"C\" PRIORITY=\"0.25\" />\n"
              "<RESOURCE_TEXTURE FILE=\"b.png\" ID=\"A\" FILTER=\"2\" />\n"
              "<OTHER FILE=\"a.png\" ID=\"O\" />\n");
    const std::string archive
        = zipFixture::build({{"res.arc", descriptor}, {"a.png", png}, {"b.png", builtIn("help.png")}});
    // The entry is stored as "res.arc", so the descriptor is found whatever the case of its name.
    ASSERT_TRUE(store.loadTextureResourceFromMemoryZipFile(
        archive.data(), static_cast<std::uint32_t>(archive.size()), "RES.ARC"));
    ASSERT_EQ(store.getEntryCount(), 3);
    ASSERT_TRUE(store.isValid("C"));                        // found at the top level under a Windows path
    EXPECT_EQ(textureOf(store, "A")->getFilter(), nearest); // the first "A" wins
    EXPECT_FLOAT_EQ(textureOf(store, "A")->getPriority(), 1.0f);
    EXPECT_EQ(textureOf(store, "B")->getFilter(), nearest);
    EXPECT_FLOAT_EQ(textureOf(store, "B")->getPriority(), 1.0f);
    EXPECT_EQ(textureOf(store, "C")->getFilter(), trilinear);
    EXPECT_FLOAT_EQ(textureOf(store, "C")->getPriority(), 0.25f);
    EXPECT_EQ(store.getEntry("C")->getMemoryManagement(), VYR::CORE::SRS_DISCARD_UNUSED);

    // Loading the same pack again changes nothing.
    ASSERT_TRUE(store.loadTextureResourceFromMemoryZipFile(
        archive.data(), static_cast<std::uint32_t>(archive.size()), "res.arc"));
    // Every id was taken, yet the call returned true: entries that cannot be added do not make the
    // pack fail.
    EXPECT_EQ(store.getEntryCount(), 3);

    // Through a file and through a resource of the executable.
    spit(dir / "pack.zip", archive);
    textureStorage second(nullptr);
    EXPECT_TRUE(second.loadTextureResourceFromZipFile((dir / "pack.zip").string(), "res.arc"));
    EXPECT_EQ(second.getEntryCount(), 3);
    plat::res::overlay resource("appImg.zip", "zip", archive.data(), static_cast<std::uint32_t>(archive.size()));
    textureStorage third(nullptr);
    // The resource was laid out as "appImg.zip" of type "zip", so both name and type are matched
    // without regard to case.
    EXPECT_TRUE(third.loadTextureResourceFromResourceFileZip("appimg.zip", "ZIP", "res.arc"));
    EXPECT_EQ(third.getEntryCount(), 3);
}

TEST_F(textureStorageTest, packWithoutAnExactRootOrDescriptorFails)
{
    // The root's name must match whole and in case, unlike the descriptor's name. The archive does
    // contain a.png, so the root is the only thing wrong with it.
    for (const char* root : {"vyr_rcc", "VYR_RCC2", "GUI"}) {
        const std::string archive = zipFixture::build(
            {{"res.arc", arc("<RESOURCE_TEXTURE FILE=\"a.png\" ID=\"A\" />\n", root)}, {"a.png", png}});
        EXPECT_FALSE(store.loadTextureResourceFromMemoryZipFile(
            archive.data(), static_cast<std::uint32_t>(archive.size()), "res.arc"))
            << root;
    }
    // The descriptor breaks off inside a tag and cannot be parsed. The same archive then serves
    // for a descriptor name it does not hold.
    const std::string broken = zipFixture::build({{"res.arc", "<VYR_RCC><RESOURCE_TEXTURE"}, {"a.png", png}});
    EXPECT_FALSE(store.loadTextureResourceFromMemoryZipFile(
        broken.data(), static_cast<std::uint32_t>(broken.size()), "res.arc"));
    EXPECT_FALSE(store.loadTextureResourceFromMemoryZipFile(
        broken.data(), static_cast<std::uint32_t>(broken.size()), "other.arc"));
    EXPECT_FALSE(store.loadTextureResourceFromZipFile((dir / "none.zip").string(), "res.arc"));
    EXPECT_FALSE(store.loadTextureResourceFromResourceFileZip("none.zip", "zip", "res.arc"));
    EXPECT_EQ(store.getEntryCount(), 0);
}

TEST_F(textureStorageTest, loosePackStaysInsideItsFolder)
{
    fs::create_directories(dir / "pack" / "img");
    spit(dir / "pack" / "img" / "a.png", png);
    // This picture exists and can be read, so the entries that point to it are refused for where
    // it lies and not for being absent.
    spit(dir / "outside.png", png);
    // "img/../../outside.png" enters img, returns to the pack and then leaves it, so looking at
    // the first folder is not enough. "img/./a.png" stays inside and loads as A2.
    spit(dir / "pack" / "res.arc",
        arc("<RESOURCE_TEXTURE FILE=\"img\\a.png\" ID=\"A\" FILTER=\"2\" />\n"
            "<RESOURCE_TEXTURE FILE=\"../outside.png\" ID=\"UP\" />\n"
            "<RESOURCE_TEXTURE FILE=\"img/../../outside.png\" ID=\"UP2\" />\n"
            "<RESOURCE_TEXTURE FILE=\""
            + (dir / "outside.png").string()
            + "\" ID=\"ABS\" />\n"
              "<RESOURCE_TEXTURE FILE=\"img/missing.png\" ID=\"M\" />\n"
              "<RESOURCE_TEXTURE FILE=\"img/./a.png\" ID=\"A2\" />\n"
              "<RESOURCE_TEXTURE FILE=\"c:\" ID=\"DRIVE\" />\n"));
    // The link's own path lies inside the pack while its target does not, so the path has to be
    // resolved before it is compared with the folder.
    fs::create_symlink(dir / "outside.png", dir / "pack" / "link.png");
    // A drive's name is skipped even where the folder holds that name.
    fs::create_symlink(dir / "pack" / "img" / "a.png", dir / "pack" / "c:");
    spit(dir / "pack" / "res2.arc", arc("<RESOURCE_TEXTURE FILE=\"link.png\" ID=\"LINK\" />\n"));

    ASSERT_TRUE(store.loadTextureResourceFromFile((dir / "pack" / "res.arc").string()));
    ASSERT_TRUE(store.loadTextureResourceFromFile((dir / "pack" / "res2.arc").string()));
    // A and A2 are the two. The first descriptor's other five entries and the link in the second
    // are passed over, and both packs still load.
    EXPECT_EQ(store.getEntryCount(), 2);
    EXPECT_NE(textureOf(store, "A"), nullptr);
    EXPECT_NE(textureOf(store, "A2"), nullptr);
    EXPECT_FALSE(store.loadTextureResourceFromFile((dir / "pack" / "none.arc").string()));
}

TEST_F(textureStorageTest, resourcePackTakesNameAndTypeFromFile)
{
    // FILE is split into a resource name and type, so "redo.png" is looked up as name "redo" and
    // type "png" and finds the REDO resource of type PNG. "x.png" has no such resource and is
    // passed over.
    const std::string descriptor = arc("<RESOURCE_TEXTURE FILE=\"redo.png\" ID=\"R\" />\n"
                                       "<RESOURCE_TEXTURE FILE=\"a.b\" ID=\"SHORT\" />\n"
                                       "<RESOURCE_TEXTURE FILE=\"x.png\" ID=\"MISSING\" />\n");
    const std::string redo = builtIn("redo.png");
    plat::res::overlay arcRes(
        "winDeciRes.arc", "arc", descriptor.data(), static_cast<std::uint32_t>(descriptor.size()));
    plat::res::overlay image("REDO", "PNG", redo.data(), static_cast<std::uint32_t>(redo.size()));
    // "a.b" is three characters: the name keeps the full text, the type is "b".
    plat::res::overlay shortName("a.b", "b", redo.data(), static_cast<std::uint32_t>(redo.size()));
    ASSERT_TRUE(store.loadTextureResourceFromResourceFile("windeciRes.arc", "ARC"));
    EXPECT_NE(textureOf(store, "R"), nullptr);
    // Found, but "b" is no image format, so it fails like any bad image.
    EXPECT_EQ(textureOf(store, "SHORT"), nullptr);
    EXPECT_EQ(store.getEntryCount(), 1);
    EXPECT_FALSE(store.loadTextureResourceFromResourceFile("none.arc", "arc"));
}

} // namespace

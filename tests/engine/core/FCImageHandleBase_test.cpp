#include "engine/core/FCImageHandleBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/img.h"
#include "tests/engine/core/imageTestSupport.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/saveRules.h"

TEST(FCImageHandleFactory, typeFromPathLowerCasesTheLastExtension)
{
    const struct {
        const char* path;
        int type;
    } cases[] = {
        {"shot.PNG", IMG_PNG},
        {"shot.png", IMG_PNG},
        {"shot.png.bak", IMG_UNKNOW},
        {"noextension", IMG_UNKNOW},
        {"a.JPEG", IMG_JPG},
        {"a.jpg", IMG_JPG},
        {"dir.v2/a.Gif", IMG_GIF},
        {"a.bmp", IMG_BMP},
        {"a.tga", IMG_TGA},
        {"a.tif", IMG_TIF},
        {"a.TIFF", IMG_TIF},
        {"a.pcx", IMG_PCX},
        {"a.ico", IMG_ICO},
        {"a.psd", IMG_PSD},
        {"a.xpm", IMG_XPM},
        {"a.", IMG_UNKNOW},
        {"dir.png/file", IMG_UNKNOW},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FCImageHandleFactory::typeFromPath(c.path), c.type) << c.path;
    EXPECT_EQ(FCImageHandleFactory::typeFromPath(nullptr), IMG_UNKNOW);
}

TEST(FCImageHandleFactory, theGdiplusFactoryMakesHandlersForTheSixFormatsOnly)
{
    const FCImageHandleFactory_Gdiplus factory;
    for (int type : {int(IMG_BMP), int(IMG_JPG), int(IMG_GIF), int(IMG_TGA), int(IMG_TIF), int(IMG_PNG)})
        EXPECT_NE(factory.makeHandler(type), nullptr) << type;
    for (int type : {int(IMG_UNKNOW), int(IMG_PCX), int(IMG_PSD), int(IMG_ICO), int(IMG_XPM), int(IMG_PHOXO), 99, -1})
        EXPECT_EQ(factory.makeHandler(type), nullptr) << type;
}

TEST(FCImageHandleFactory, firstUseGivesTheReadOnlyDecodersUntilAnImageIsMade)
{
    // Seen in a new process, which runs this test up to here: nothing has
    // installed a factory yet. The exit code names the first check that fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const FCImageHandleFactory& first = currentFactory();
            const FCObjImage picture = VYR::TEST::patternPicture(4, 4, 24);
            const auto png = VYR::TEST::tempPath("first.png");
            int failed = 0;
            if (!dynamic_cast<const FCImageHandleFactory_IPicture*>(&first))
                failed = 1;
            else if (&currentFactory() != &first || &installFactory(nullptr, true) != &first)
                failed = 2;
            else if (picture.saveToFile(png.c_str(), nullptr))
                failed = 3; // the read-only decoders write no PNG
            else {
                const VYR::TEXTURE::img image;
                if (!dynamic_cast<const FCImageHandleFactory_Gdiplus*>(&currentFactory()))
                    failed = 4;
                else if (!picture.saveToFile(png.c_str(), nullptr))
                    failed = 5;
            }
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Decodes any bytes as one 1 x 1 picture.
class onePixelHandle : public FCImageHandleBase {
public:
    bool readMemory(const uint8_t*, size_t, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag&) const override
    {
        auto picture = std::make_unique<FCObjImage>();
        if (!picture->create(1, 1, 24))
            return false;
        frames.add(std::move(picture));
        return true;
    }
};

// A factory that knows PCX only, and reads every PCX as one pixel.
class onePixelPcxFactory : public FCImageHandleFactory {
public:
    std::unique_ptr<FCImageHandleBase> makeHandler(int type) const override
    {
        return type == IMG_PCX ? std::make_unique<onePixelHandle>() : nullptr;
    }
};

} // namespace

TEST(FCImageHandleFactory, installFactoryMakesItsFactoryCurrentAndTheQueryFormOnlyAnswers)
{
    const VYR::TEST::factoryRestorer restore;
    static const onePixelPcxFactory ours;
    static const FCImageHandleFactory_Gdiplus platform;
    EXPECT_EQ(&installFactory(&ours, false), &ours);
    EXPECT_EQ(&currentFactory(), &ours);
    EXPECT_EQ(&installFactory(&platform, true), &ours) << "query only";
    EXPECT_EQ(&installFactory(nullptr, false), &ours) << "no factory";
    EXPECT_EQ(&currentFactory(), &ours);

    // Pictures load and save through the current factory only.
    const uint8_t bytes[4] = {};
    FCObjImage picture;
    EXPECT_TRUE(picture.loadFromMemory(bytes, sizeof bytes, IMG_PCX));
    EXPECT_EQ(picture.width(), 1);
    const auto bmp = VYR::TEST::tempPath("ours.bmp");
    EXPECT_FALSE(picture.saveToFile(bmp.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(bmp));

    EXPECT_EQ(&installFactory(&platform, false), &platform);
    EXPECT_EQ(&currentFactory(), &platform);
    EXPECT_TRUE(picture.saveToFile(bmp.c_str(), nullptr));
    EXPECT_FALSE(picture.loadFromMemory(bytes, sizeof bytes, IMG_PCX));
}

TEST(FCImageHandleFactory, picturesDecodeOnWorkersWhileFactoriesAreInstalled)
{
    // Both factories read TGA with the same codec, so every decode must give
    // the picture, whichever factory it meets.
    const VYR::TEST::factoryRestorer restore;
    static const FCImageHandleFactory_Gdiplus platform;
    static const FCImageHandleFactory_IPicture readOnly;
    const FCObjImage expected = VYR::TEST::patternPicture(7, 5, 24);
    const auto path = VYR::TEST::tempPath("shared.tga");
    ASSERT_TRUE(expected.saveToFile(path.c_str(), nullptr));
    const std::vector<uint8_t> tga = VYR::TEST::readBytes(path);

    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                FCObjImage picture;
                if (!picture.loadFromMemory(tga.data(), tga.size(), IMG_TGA)
                    || !VYR::TEST::samePixels(picture, expected))
                    ++wrong;
            }
        });
    for (int i = 0; i < 2000; ++i)
        installFactory(i % 2 ? static_cast<const FCImageHandleFactory*>(&platform) : &readOnly, false);
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FCImageHandleBase, readFileDecodesTheWholeFileAndRefusesEmptyOrMissingOnes)
{
    const FCObjImage picture = VYR::TEST::patternPicture(5, 3, 24);
    const auto path = VYR::TEST::tempPath("whole.bmp");
    ASSERT_TRUE(picture.saveToFile(path.c_str(), nullptr));
    const auto handler = currentFactory().makeHandler(IMG_BMP);
    ASSERT_NE(handler, nullptr);
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    ASSERT_TRUE(handler->readFile(path.c_str(), frames, properties));
    ASSERT_EQ(frames.count(), 1);
    EXPECT_TRUE(VYR::TEST::samePixels(*frames.at(0), picture));

    const auto empty = VYR::TEST::tempPath("empty.bmp");
    VYR::TEST::writeBytes(empty, {});
    const struct {
        std::string path;
        const char* says;
    } refused[] = {
        {empty.string(), "image: cannot read "},
        {VYR::TEST::tempPath("missing.bmp").string(), "image: cannot open "},
    };
    for (const auto& c : refused) {
        VYR::TEST::consoleCapture console;
        PCL_Interface_Composite<FCObjImage> none;
        EXPECT_FALSE(handler->readFile(c.path.c_str(), none, properties)) << c.path;
        EXPECT_EQ(none.count(), 0) << c.path;
        EXPECT_EQ(console.text.rfind(c.says, 0), 0u) << console.text;
    }
}

TEST(FCObjImage, saveToFileWithAnUnknownExtensionCreatesNoFile)
{
    const FCObjImage picture = VYR::TEST::patternPicture(4, 4, 24);
    for (const char* name : {"shot.pcx", "shot", "shot.png.bak"}) {
        const auto path = VYR::TEST::tempPath(name);
        EXPECT_FALSE(picture.saveToFile(path.c_str(), nullptr)) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
    EXPECT_FALSE(FCObjImage().saveToFile(VYR::TEST::tempPath("empty.bmp").c_str(), nullptr));
}

TEST(FCObjImage, loadFromMemoryKeepsThePictureOnFailure)
{
    FCObjImage picture = VYR::TEST::patternPicture(3, 3, 24);
    const uint8_t junk[20] = {'B', 'M'};
    VYR::TEST::consoleCapture console;
    EXPECT_FALSE(picture.loadFromMemory(junk, sizeof junk, IMG_BMP));
    EXPECT_FALSE(picture.loadFromMemory(junk, sizeof junk, IMG_PCX));
    EXPECT_EQ(picture.width(), 3);
}

TEST(FCPropertyBag, setReplacesTheKeysPairAndAppendExtendsIt)
{
    FCPropertyBag bag;
    EXPECT_EQ(bag.getValue(500), "");
    bag.setValue(500, "90");
    bag.setValue(1000, "1");
    bag.setValue(500, "80");
    bag.setValue(1000, "-1");
    bag.appendValue(2000, "a");
    bag.appendValue(2000, "b");
    EXPECT_EQ(bag.getValue(500), "80");
    EXPECT_EQ(bag.getValue(1000), "-1") << "a pair that is not the first is replaced too";
    EXPECT_EQ(bag.getValue(2000), "ab");
    ASSERT_EQ(bag.pairs().size(), 3u);
    EXPECT_EQ(bag.pairs()[0].first, 500);
}

namespace {

// A 24-bit picture of noise, which no format packs into a few bytes.
FCObjImage noisePicture(int width, int height, std::uint32_t state)
{
    FCObjImage picture;
    picture.create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                picture.pixelAddress(x, y)[c] = uint8_t(state >> 24);
            }
    return picture;
}

} // namespace

// A snapshot saved over an existing picture on a disk that fills up part way
// through: the old picture stays byte for byte, in every format, with no
// temporary file left beside it, and the save says it failed. A picture
// saved through a link replaces the file the link names and keeps the link.
TEST(FCImageHandleFactory, aSaveThatFailsPartWayKeepsTheOldPictureInEveryFormat)
{
    const VYR::TEST::factoryRestorer restore;
    VYR::TEST::usePlatformCodecs();
    namespace fs = std::filesystem;
    const fs::path folder = VYR::TEST::tempPath("replacedPictures");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Noise: no format packs it into the few bytes the disk has room for.
    const FCObjImage old = VYR::TEST::patternPicture(8, 8, 24, 1);
    const FCObjImage large = noisePicture(320, 240, 12345);
    for (const char* name : {"old.bmp", "old.png", "old.jpg", "old.gif", "old.tga", "old.tif"}) {
        const fs::path path = folder / name;
        ASSERT_TRUE(old.saveToFile(path.c_str(), nullptr)) << name;
        const std::vector<uint8_t> before = VYR::TEST::readBytes(path);
        ASSERT_FALSE(before.empty()) << name;
        {
            const plat::testing::fileSizeLimit fullDisk(before.size() + 512);
            ASSERT_TRUE(fullDisk.active());
            errno = 0;
            EXPECT_FALSE(large.saveToFile(path.c_str(), nullptr)) << name;
            // The reason the snapshot box gives.
            EXPECT_EQ(errno, EFBIG) << name;
        }
        EXPECT_TRUE(VYR::TEST::readBytes(path) == before) << name << ": the old picture changed";
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] == '.')
                left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << name << ": a temporary is left, " << left.front();

        // With room on the disk, the save through a link replaces the
        // picture it names, in that picture's folder, and the link stays.
        const fs::path link = folder / (std::string("link-") + name);
        fs::create_symlink(name, link);
        EXPECT_TRUE(large.saveToFile(link.c_str(), nullptr)) << name;
        EXPECT_TRUE(fs::is_symlink(link)) << name;
        EXPECT_EQ(fs::read_symlink(link), fs::path(name));
        EXPECT_GT(VYR::TEST::readBytes(path).size(), before.size() + 512) << name;
    }
    fs::remove_all(folder);
}

// A snapshot saved over a picture the user has keeps what users expect of a
// save, in every format: the replacement had replaced read-only pictures,
// dropped owners and groups, cut hard links and failed in folders the user
// may not write. A folder in the picture's place, or one that takes no
// file, gives the system's reason.
TEST(FCImageHandleFactory, aSaveOverAPictureKeepsWhatUsersExpectInEveryFormat)
{
    const VYR::TEST::factoryRestorer restore;
    VYR::TEST::usePlatformCodecs();
    const FCObjImage noise = noisePicture(16, 16, 99);
    namespace fs = std::filesystem;
    const fs::path folder = VYR::TEST::tempPath("pictureReasons");
    fs::create_directories(folder);
    for (const char* extension : {".bmp", ".png", ".jpg", ".gif", ".tga", ".tif"}) {
        EXPECT_EQ(testSupport::saveRuleFailures(
                      [&](const std::string& path) { return noise.saveToFile(path.c_str(), nullptr); }, extension),
            "")
            << extension;
        const struct {
            fs::path path;
            int error;
        } refusals[] = {{folder / "missing" / (std::string("x") + extension), ENOENT},
            {folder / (std::string("folder") + extension), EISDIR}};
        fs::create_directories(folder / (std::string("folder") + extension));
        for (const auto& r : refusals) {
            errno = 0;
            EXPECT_FALSE(noise.saveToFile(r.path.c_str(), nullptr)) << r.path;
            EXPECT_EQ(errno, r.error) << r.path;
        }
    }
    fs::remove_all(folder);
}

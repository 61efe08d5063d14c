#include "engine/core/FCImageHandleBase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/core/imageTestSupport.h"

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

TEST(FCImageHandleFactory, makesHandlersForTheSixFormatsOnly)
{
    const FCImageHandleFactory& factory = currentFactory();
    EXPECT_EQ(&factory, &currentFactory()) << "one factory for the whole process";
    for (int type : {int(IMG_BMP), int(IMG_JPG), int(IMG_GIF), int(IMG_TGA), int(IMG_TIF), int(IMG_PNG)})
        EXPECT_NE(factory.makeHandler(type), nullptr) << type;
    for (int type : {int(IMG_UNKNOW), int(IMG_PCX), int(IMG_PSD), int(IMG_ICO), int(IMG_XPM), int(IMG_PHOXO), 99, -1})
        EXPECT_EQ(factory.makeHandler(type), nullptr) << type;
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

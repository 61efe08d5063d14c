// The application object without a window: what its construction leaves on
// disk and in memory, and its reset before any main window exists.
#include "app/main/application.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "engine/core/xmlDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path emptyProgramFolder()
{
    const fs::path folder = fs::path(std::getenv("HOME")) / "program";
    fs::create_directories(folder);
    return folder;
}

TEST(application, aFirstStartWritesTheDefaultSettingsAndMakesTheDataFolders)
{
    const fs::path folder = emptyProgramFolder();
    const std::string file = applicationSettings::settingsFilePath(folder.string() + "/");
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(fs::exists(file));

    application app(std::string(), "Clinic", folder.string() + "/");
    EXPECT_EQ(app.title, "Clinic");
    ASSERT_NE(app.settings, nullptr);
    ASSERT_NE(app.stateManager, nullptr);
    EXPECT_EQ(app.stateManager->application, &app);
    EXPECT_EQ(app.getMainWindow(), nullptr);
    EXPECT_EQ(app.stateManager->getState(), 1000u);
    EXPECT_EQ(app.stateManager->previousState.cV(), 0x7fffffffu);
    EXPECT_TRUE(fs::is_directory(app.settings->dataFolder));
    EXPECT_TRUE(fs::is_directory(fs::path(app.settings->dataFolder) / "OrthoData"));

    // The file is there at once, complete, read back by the XML reader.
    VYR::IO::XML::xmlDocument document;
    ASSERT_TRUE(document.readFromFile(file));
    auto* root = dynamic_cast<VYR::IO::XML::xmlElement*>(document.findNode("settings"));
    ASSERT_NE(root, nullptr);
    int language = -1;
    EXPECT_TRUE(root->queryIntValue("Language", language));
    EXPECT_EQ(language, 0);
    for (const char* child : {"COLOR_BK0", "COLOR_BK1", "MATERIAL", "MATERIAL_BLEND_ANTAGONIST", "MATERIAL_BLEND_BASE",
             "LIGHT", "EdgeColor", "PointColor", "OPP"})
        EXPECT_NE(root->findNode(child), nullptr) << child;
}

TEST(application, anUnreadableSettingsFileIsReplacedByTheDefaults)
{
    const fs::path folder = emptyProgramFolder();
    const std::string file = applicationSettings::settingsFilePath(folder.string() + "/");
    {
        std::ofstream out(file);
        out << "<settings Language=\"2\"";
    }
    application app(std::string(), "Clinic", folder.string() + "/");
    EXPECT_EQ(app.settings->language, 0);
    EXPECT_EQ(applicationSettings::storedLanguage(file), 0);
}

// With no main window the reset empties the case, returns to the start page
// and shows the trackball again; shading and render flags stay as they are.
TEST(application, resetWithoutAMainWindowResetsTheCaseTheStateAndTheTrackball)
{
    application app(std::string(), "Clinic", emptyProgramFolder().string() + "/");
    app.stateManager->setState(30, 0);
    app.stateManager->setState(0, 0);
    app.settings->trackballVisible = false;
    app.settings->displayShading = 0;
    app.settings->displayRenderFlags = VYR::SYSTEM::flags<int>(2 | 4);
    app.workSheet.getPatient() = "Rossi";
    app.workSheet.addModelSet();
    ASSERT_EQ(app.workSheet.modelSets.size(), 2u);

    app.resetApplication();

    EXPECT_EQ(app.stateManager->getState(), 1000u);
    EXPECT_EQ(app.stateManager->previousState.cV(), 0x7fffffffu);
    EXPECT_TRUE(app.settings->trackballVisible.cV());
    EXPECT_EQ(app.settings->displayShading.cV(), 0u);
    EXPECT_EQ(app.settings->displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(2 | 4));
    EXPECT_EQ(app.workSheet.getPatient(), "");
    EXPECT_EQ(app.workSheet.modelSets.size(), 1u);
}

} // namespace

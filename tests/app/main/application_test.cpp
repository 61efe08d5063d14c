// The application object without a window: what its construction leaves on
// disk and in memory, and its reset before any main window exists.
#include "app/main/application.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "engine/core/xmlDocument.h"
#include "platform/fs/folders.h"
#include "tests/app/main/fileOpens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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
    EXPECT_EQ(applicationSettings::read(file).language, 0);
}

// The settings file was read three times at every start (the set-aside
// check, the language check, the application's load), so whatever a file
// cost to read was paid three times. The start reads it once; the
// application object takes what was read.
TEST(application, theSettingsFileIsReadOnceAtStart)
{
    const fs::path folder = emptyProgramFolder();
    const std::string file = applicationSettings::settingsFilePath(folder.string() + "/");
    applicationSettings before;
    before.language = 2;
    before.crownNumeration = 1;
    ASSERT_TRUE(before.save(file));
    fileOpens opens(file);
    ASSERT_TRUE(opens.watching);

    const applicationSettings::storedFile stored = applicationSettings::readAtStart(file);
    EXPECT_EQ(stored.language, 2);
    {
        application app(std::string(), "Clinic", folder.string() + "/", &stored);
        EXPECT_EQ(opens.count(), 1);
        EXPECT_EQ(app.settings->language, 2);
        EXPECT_EQ(app.settings->crownNumeration.cV(), 1u);
    }

    // A language chosen since the read is the one taken and written.
    applicationSettings::storedFile chosen = stored;
    chosen.language = 1;
    {
        application app(std::string(), "Clinic", folder.string() + "/", &chosen);
        EXPECT_EQ(app.settings->language, 1);
    }
    EXPECT_EQ(applicationSettings::read(file).language, 1);
}

// A data folder on a share not mounted yet at start: the run uses the
// user's own data folder, the file written at start keeps the one named,
// and the box names both.
TEST(application, aMissingDataFolderIsKeptAndTheBoxNamesBothFolders)
{
    const fs::path folder = emptyProgramFolder();
    const std::string file = applicationSettings::settingsFilePath(folder.string() + "/");
    const std::string missing = "/nonexistent share/cases";
    ASSERT_FALSE(fs::exists(missing));
    {
        std::ofstream out(file);
        out << "<settings Language=\"0\" CrownNumeration=\"1\" BrivantFolderData=\"" << missing << "\" />";
    }
    const applicationSettings::storedFile stored = applicationSettings::readAtStart(file);
    auto app = std::make_unique<application>(std::string(), "Clinic", folder.string() + "/", &stored);
    EXPECT_EQ(app->settings->dataFolder, plat::fs::dataFolder());
    EXPECT_TRUE(fs::is_directory(app->settings->dataFolder));

    const auto storedFolder = [&] {
        VYR::IO::XML::xmlDocument document;
        if (!document.readFromFile(file))
            return std::string("(unreadable)");
        auto* root = dynamic_cast<VYR::IO::XML::xmlElement*>(document.findNode("settings"));
        return root ? root->getAttributeValue("BrivantFolderData") : std::string("(no settings)");
    };
    EXPECT_EQ(storedFolder(), missing);
    // A save of other settings (the settings window's OK) keeps it too.
    app->settings->crownNumeration = 0;
    ASSERT_TRUE(app->settings->save(file));
    EXPECT_EQ(storedFolder(), missing);

    const std::string text = app->missingDataFolderText();
    const std::size_t named = text.find("\n" + missing + "\n");
    const std::size_t used = text.find("\n" + plat::fs::dataFolder() + "\n");
    EXPECT_NE(named, std::string::npos) << text;
    EXPECT_NE(used, std::string::npos) << text;
    EXPECT_LT(named, used) << text;
    app.reset();

    // With the folder there, no box.
    fs::create_directories(folder / "cases");
    {
        std::ofstream out(file);
        out << "<settings Language=\"0\" BrivantFolderData=\"" << (folder / "cases").string() << "\" />";
    }
    const applicationSettings::storedFile found = applicationSettings::readAtStart(file);
    EXPECT_EQ(application(std::string(), "Clinic", folder.string() + "/", &found).missingDataFolderText(), "");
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

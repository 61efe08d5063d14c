// A host for the patient database window under Xvfb: a shown engine window
// standing in for the main window, an application with settings, a state
// manager and numbered texts ("text 197" is text 197), a worksheet stand-in
// that records what Next hands it and reads small case files of its own,
// and previews that record the files they are asked to show. The window is
// built on a real "db.dat" in the test's data folder and driven by XTest
// input.
#pragma once

#include "app/cases/dB.h"
#include "app/cases/gwDB.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/folders.h"
#include "platform/gl/context.h"
#include "platform/window/window.h"
#include "tests/engine/gui/guiDisplaySupport.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"
#include "tests/support/guiSettle.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace database_display {

namespace pw = plat::window;
namespace pt = plat::testing;

constexpr int clientWidth = 1100;
constexpr int clientHeight = 800;
constexpr int screenLeft = gui_display::screenLeft;
constexpr int screenTop = gui_display::screenTop;

// Case files of the stand-in: "number version", then the upper and the
// lower model names, one line each, blank separated.
inline void writeCaseFile(const std::filesystem::path& path, int number, int version,
    const std::vector<std::string>& upper, const std::vector<std::string>& lower)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path);
    out << number << " " << version << "\n";
    for (const auto* names : {&upper, &lower}) {
        for (const std::string& n : *names)
            out << n << " ";
        out << "\n";
    }
}

class workSheetStandIn : public databaseWorkSheetLink {
public:
    bool newCase(const std::vector<std::string>& info) override
    {
        newCases.push_back(info);
        return newResult;
    }
    bool openCase(const std::vector<std::string>& info) override
    {
        openedCases.push_back(info);
        return openResult;
    }
    std::string getCaseFolder() override
    {
        return (std::filesystem::path(plat::fs::dataFolder()) / "OrthoData").string();
    }
    std::string getCaseFilePath(const std::string& caseFile) override
    {
        return (std::filesystem::path(getCaseFolder()) / caseFile).string();
    }
    bool readCaseFromFile(const std::string& path, int& number, int& version, std::vector<std::string>& upper,
        std::vector<std::string>& lower) override
    {
        std::ifstream in(path);
        std::string line;
        if (!(in >> number >> version))
            return false;
        std::getline(in, line);
        for (auto* names : {&upper, &lower}) {
            names->clear();
            std::getline(in, line);
            std::istringstream words(line);
            for (std::string w; words >> w;)
                names->push_back(w);
        }
        return true;
    }
    std::string formatCaseCode(int number) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "C-%05d", number);
        return text;
    }
    std::vector<std::vector<std::string>> newCases;
    std::vector<std::vector<std::string>> openedCases;
    bool openResult = true;
    bool newResult = true;
};

// A preview that records what it was asked to show.
class recordingPreview : public databaseCasePreview {
public:
    recordingPreview(VYR::GUI::guiController* gui, std::vector<std::string>& shown, float width)
        : panel(gui->addPanel(nullptr))
        , shown(shown)
        , width(width)
    {
    }
    VYR::GUI::widget* previewWidget() override { return panel; }
    float toolbarWidth() override { return width; }
    void loadModelFiles(const std::vector<std::string>& files) override { shown = files; }
    void clearModels() override { shown.clear(); }
    void resetPreview() override { shown.clear(); }
    void resetToolbar() override { }

private:
    VYR::GUI::panel* panel;
    std::vector<std::string>& shown;
    float width;
};

class databaseHost : public ::testing::Test {
protected:
    static constexpr float PREVIEW_TOOLBAR = 180.0f;

    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        pt::pinTestFonts();
        VYR::GUI::guiController::install();
        boxes = std::make_shared<plat::dialog::ScriptedProvider>();
        boxes->onUnexpected = [](const std::string& what) { ADD_FAILURE() << what; };
        plat::dialog::setProvider(boxes);
        app = std::make_unique<applicationInterface>("", "Plenvue", "/nonexistent/");
        app->settings = &settings;
        app->stateManager = &states;
        for (int i = 0; i < 380; ++i)
            app->translations[0].push_back("text " + std::to_string(i));
        // The day, month and year labels stand in as their numbers alone:
        // "text 232" is wider than any language's word and would push the
        // year field out of its row.
        for (int i = 232; i <= 234; ++i)
            app->translations[0][static_cast<size_t>(i)] = std::to_string(i);
        window = std::make_unique<gui_display::displayWindow>(clientWidth, clientHeight);
        gui = dynamic_cast<VYR::GUI::guiController*>(window->getGuiController());
        ASSERT_NE(gui, nullptr);
        app->addWin(window.get());
        // The first frame waits for the software rasteriser to start, which
        // takes a while on a loaded machine.
        ASSERT_TRUE(pumpUntil([&] { return window->frames > 0; }, 60000)) << "no first frame";
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));
    }
    void TearDown() override
    {
        pt::releaseHeldInput();
        if (window && window->getHWnd()) {
            window->closeWindow();
            app->runPass();
        }
        if (app) {
            app->settings = nullptr;
            app->stateManager = nullptr;
        }
    }

    // Builds the window on the file as the test left it and enters its step.
    void buildWindow(int mode = gwDB::RECORD_MODE)
    {
        auto made = std::make_unique<gwDB>(window.get());
        db = made.get();
        db->application = app.get();
        db->workSheet = &sheet;
        db->nextState = 1098;
        db->caseNextState = 0;
        db->cancelState = 1000;
        if (!realPreviews)
            db->caseList.previewMaker = [this](gwDB& w, int index) {
                return std::make_unique<recordingPreview>(w.getController(), previewShown[index], PREVIEW_TOOLBAR);
            };
        ASSERT_NE(gui->addWidget("gwDB", std::move(made), nullptr), nullptr);
        db->setRect2D(0, 0, clientWidth, clientHeight);
        ASSERT_TRUE(db->initScene());
        db->mode = mode;
        states.setState(gwDB::DATABASE_STATE, 0);
        ASSERT_TRUE(pumpUntil([&] { return db->selectPanel->visible.cV(); }));
        pumpFor(100);
    }

    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = pt::waitLimitMs)
    {
        return pt::runPassesUntil(
            *app,
            [&] {
                window->refresh();
                return done();
            },
            timeoutMs);
    }
    void pumpFor(int milliseconds)
    {
        pt::runPassesUntil(
            *app,
            [&] {
                window->refresh();
                return false;
            },
            milliseconds);
    }
    // Passes until no shown widget fades and the window at rest is on the
    // screen: before its pixels are read.
    bool settle() { return pt::runPassesUntilSettled(*app, *window, *gui); }
    int xdotool(std::vector<std::string> args) { return pt::xdotoolOn(xid, std::move(args)); }

    // Moves the pointer onto w (GUI coordinates from the lower left), dx of
    // its width from its left edge (dx above 1: that many pixels).
    void pointAt(VYR::GUI::widget* w, float dx = 0.5f)
    {
        ASSERT_NE(w, nullptr);
        pumpFor(50);
        const auto p = w->getAbsolutePos();
        const int x = static_cast<int>(p.x + (dx > 1 ? dx : w->getWidth() * dx));
        const int y = static_cast<int>(p.y + w->getHeight() / 2);
        ASSERT_EQ(
            xdotool({"mousemove", "--window", "--sync", std::to_string(x), std::to_string(clientHeight - 1 - y)}), 0);
        pumpFor(30);
    }
    void click(VYR::GUI::widget* w, float dx = 0.5f)
    {
        pointAt(w, dx);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        pumpFor(120);
    }
    // Types into a text field and leaves it with Return, which stores it.
    void typeInto(VYR::GUI::textedit* field, const std::string& text, bool replace = true)
    {
        click(field);
        if (!pumpUntil([&] { return field->isInEditMode(); })) {
            pt::Capture c;
            if (pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c))
                pt::writeArtifact(c, "database", "notEditing");
            const auto p = field->getAbsolutePos();
            FAIL() << field->getId() << " not editing; at " << p.x << "," << p.y << " visible " << field->isVisible();
        }
        if (replace) {
            ASSERT_EQ(xdotool({"key", "End"}), 0);
            pumpFor(30);
            // One BackSpace at a time, each waited for: on a loaded machine a
            // burst of keys can outrun the event pump.
            for (int tries = 0; !field->getEditText().empty() && tries < 200; ++tries) {
                const std::size_t size = field->getEditText().size();
                ASSERT_EQ(xdotool({"key", "BackSpace"}), 0);
                pumpUntil([&] { return field->getEditText().size() < size; });
            }
            ASSERT_TRUE(pumpUntil([&] { return field->getEditText().empty(); })) << field->getEditText();
        }
        if (!text.empty()) {
            ASSERT_EQ(xdotool({"type", "--delay", "5", text}), 0);
        }
        // xdotool returns once the X server has taken every key: the
        // window's next two updates take them in (some the field refuses),
        // and Return, which drops what is still pending, waits for the
        // field to insert the rest.
        ASSERT_TRUE(settle()) << "the window never came to rest";
        ASSERT_TRUE(pumpUntil([&] { return field->getPendingCount() == 0; }));
        ASSERT_EQ(xdotool({"key", "Return"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return !field->isInEditMode(); })) << field->getId();
        pumpFor(50);
    }
    // Chooses an entry of a list the way a user does: opens it, clicks it.
    void choose(VYR::GUI::combobox* list, int index)
    {
        click(list, 0.95f);
        VYR::GUI::widget* entry = list->getWidget(index);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return entry->isVisible(); }));
        click(entry, 0.3f);
        ASSERT_TRUE(pumpUntil([&] { return list->getItemSelect() == index; })) << list->getId();
        pumpFor(50);
    }

    // Opens or folds a record view (they start folded).
    void toggleView(int kind)
    {
        VYR::GUI::toolbox* box = db->viewBoxes[kind];
        const bool open = box->getBodyGroup()->visible.cV();
        click(box->getButtonMinimize());
        ASSERT_TRUE(pumpUntil([&] { return box->getBodyGroup()->visible.cV() != open; }));
        pumpFor(100);
    }

    applicationSettings settings;
    applicationStateManager states;
    std::unique_ptr<applicationInterface> app;
    std::unique_ptr<gui_display::displayWindow> window;
    VYR::GUI::guiController* gui = nullptr;
    std::string xid;
    std::shared_ptr<plat::dialog::ScriptedProvider> boxes;
    workSheetStandIn sheet;
    std::vector<std::string> previewShown[2];
    gwDB* db = nullptr;
    dB store;
    // The case form gets the program's own model previews.
    bool realPreviews = false;
};

} // namespace database_display

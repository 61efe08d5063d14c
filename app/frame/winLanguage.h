// Two small windows of their own: the language window, which asks for the
// interface language when the program starts with a settings file that
// names none (three flag items; a choice is written into the settings file and
// closes the window), and the about window with the program's picture,
// name, build number, a notice line and two web links, modal over the main
// window. Both draw nothing but their GUI.
#pragma once

#include <string>

#include "app/frame/applicationSettings.h"
#include "app/frame/winMainInterface.h"

class winLanguage : public winMainInterface {
public:
    static constexpr float WIDTH = 500.0f;
    static constexpr float HEIGHT = 130.0f;

    // No title-bar buttons, not resizable.
    winLanguage();
    ~winLanguage() override;

    bool init() override { return initScene(); }
    void draw() override { winInterface::render(); }
    // A black clearing scene, loadGui, the window centred on the screen.
    bool initScene() override;
    // Size 500 x 130, centred on the screen, shown, in front.
    void activate() override;
    // The flags from "img.zip", "winLanguage.aui", the item clicks. False
    // when a resource is missing.
    bool loadGui() override;
    // Writes the clicked item's language (English 0, Italian 1, Spanish 2)
    // into the settings file, keeping its other values (defaults when it
    // cannot be read), keeps it in chosenLanguage and closes the window.
    void onLanguageSelect(const inputEvent* event);

    // The settings file the choice goes to; the user's settings file when
    // empty.
    std::string settingsPath;
    // The settings file as read at start, when the program entry read it:
    // its values are the ones kept and its path the one written (never a
    // file that could be neither read nor moved aside), and it is not read
    // again.
    const applicationSettings::storedFile* storedSettings = nullptr;
    // The language clicked (0..2); -1 while none was.
    int chosenLanguage = -1;
    VYR::GUI::panel* panel = nullptr;
    VYR::GUI::item* itemEN = nullptr;
    VYR::GUI::item* itemES = nullptr;
    VYR::GUI::item* itemIT = nullptr;
};

class winAbout : public winMainInterface {
public:
    static constexpr float WIDTH = 570.0f;
    static constexpr float HEIGHT = 308.0f;
    static constexpr const char* VERSION = "1.42.162.2112";
    // The addresses behind the two link items.
    static constexpr const char* LINKS[2] = {"https://www.plenvue.org/", "https://www.vyr3d.org/"};

    winAbout(applicationInterface* application, const VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>& closing);
    ~winAbout() override;

    bool init() override { return initScene(); }
    void draw() override { winInterface::render(); }
    // A clearing scene, loadGui, skin, then placeNear the main window.
    bool initScene() override;
    void applyLanguage() override { }
    // The pictures of "img.zip" and "appImg.zip", "winAbout.aui", the name,
    // build and notice captions, the link clicks. False when a resource is
    // missing.
    bool loadGui() override;
    // Disables the owner and centres the window over (x, y, w, h), kept on
    // the screen.
    virtual void placeNear(float x, float y, float w, float h);
    // Opens the clicked item's address in the browser; the window stays.
    void onWebLink(const inputEvent* event);
    // Enables the owner again and gives it the keyboard back.
    void windowIsClosing(bool& closing) override;

    VYR::GUI::picturebox* background = nullptr;
    VYR::GUI::item* links[2] = {};
    VYR::GUI::label* versionLabel = nullptr;
    VYR::GUI::label* nameLabel = nullptr;
    VYR::GUI::label* noticeLabel = nullptr;
    VYR::GUI::picturebox* iconPicture = nullptr;
    VYR::GUI::picturebox* logoPicture = nullptr;
};

// The top-left corner that centres a window of size (w, h) over the area
// (x, y, areaW, areaH), moved back onto a screen of size (screenW, screenH).
void centreOnScreen(
    float x, float y, float areaW, float areaH, int w, int h, int screenW, int screenH, int& left, int& top);

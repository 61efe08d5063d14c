// Program entry: the title (a "*.caption" file beside the program names the
// practice), the settings file read once (one that cannot be read set aside
// with one box saying so), the language window when the settings file names
// no language, the application object (the settings written again, one box
// when they cannot be, one when their data folder is missing), the splash
// screen, the main window with the first argument as the case to open, the
// firewall registration and the main loop. Closing the main window ends the
// process from inside the loop; a termination signal ends it at any time.
// Under an address-space limit (`ulimit -v`) the start fits itself to the
// limit first, and one that leaves too little for the windows is said in
// one box, before any window, and ends the program with code 1; so does a
// shortage while the windows are built.
#include "app/main/application.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/findCaptionName.h"
#include "app/frame/memoryAtStart.h"
#include "app/main/win1.h"
#include "app/frame/winLanguage.h"
#include "engine/gui/guiController.h"
#include "engine/system/console.h"
#include "engine/system/fireWall.h"
#include "engine/system/outOfMemory.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/folders.h"
#include "platform/fs/writes.h"
#include "platform/proc/addressSpace.h"
#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"
#include "platform/window/window.h"

#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

namespace {

// A settings file that cannot be read is kept, not written over: it is
// moved aside and one box says where, before the language is asked; when it
// cannot be moved, the box says the run goes on with the defaults and
// leaves it as it is. No language is chosen yet, so the box speaks
// English, as the language window does.
void reportUnreadableSettings(const applicationSettings::storedFile& file, const std::string& title)
{
    using state = applicationSettings::storedFile::state;
    std::string text;
    if (file.found == state::SET_ASIDE)
        text = "The settings file could not be read, so the default settings are used. The file was kept as\n"
            + plat::win::cp1252FromUtf8(file.keptAs)
            + "\nThe tooth numbering and the colours can be chosen again in the settings window.";
    else if (file.found == state::IN_THE_WAY)
        text = "The settings file could not be read, so the default settings are used.\nIt could not be moved "
               "aside either, so it is left as it is\nand no settings are saved while the program runs:\n"
            + plat::win::cp1252FromUtf8(file.path) + "\nMove it elsewhere to have the settings saved again.";
    else
        return;
    plat::window::startVideo();
    plat::dialog::messageBox(0, text, title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
}

// The data folder the settings name is not there (a share or disk not
// mounted yet): this run uses another, the settings keep the user's, and
// one box says both.
void reportMissingDataFolder(const application& app)
{
    const std::string text = app.missingDataFolderText();
    if (text.empty())
        return;
    plat::window::startVideo();
    plat::dialog::messageBox(0, text, app.title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
}

// The settings could not be written at start (no settings folder, or
// one that takes no file): one box says where and why, in the language
// chosen, whether or not the language window came first.
void reportSettingsNotSaved(const application& app)
{
    if (app.settingsNotSaved.empty())
        return;
    plat::window::startVideo();
    plat::dialog::messageBox(0, app.settingsNotSaved, app.title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
}

// The program folder and title, and the language the start speaks before
// the application object has its settings: the settings file's once read
// (-1: none yet, English).
struct startTexts {
    std::string folder;
    std::string title = application::DEFAULT_TITLE;
    int language = -1;
};

// Too little address space to build the windows and draw (a limit below
// what they need, or a shortage while they are built): one box says so,
// with what the program needs and what the limit allows, in the settings'
// language; the program then ends with code 1. A box that runs short
// itself is left out.
void reportNoMemoryToStart(const startTexts& start)
{
    try {
        VYR::SYSTEM::consoleLine("not enough memory to start the program");
        std::vector<std::string> texts;
        if (!applicationInterface::readTranslations(start.folder, start.language, texts))
            applicationInterface::readTranslations(start.folder, applicationInterface::ENGLISH, texts);
        const std::string text = memoryAtStart::shortageText(
            [&](std::size_t index) { return index < texts.size() ? texts[index] : std::string(); },
            memoryAtStart::current());
        plat::window::startVideo();
        plat::dialog::messageBox(0, text, start.title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
    } catch (const std::bad_alloc&) {
    }
}

int run(int argc, char** argv, startTexts& start);

} // namespace

int main(int argc, char** argv)
{
    // Under an address-space limit every thread allocates from one heap:
    // set before a second thread starts.
    plat::proc::keepOneHeapUnderLimit();
    // From the start, SIGTERM and SIGINT end the program with code 0; once
    // the main window is up, they close it.
    plat::window::closeOnTerminationSignal(0);
    // A write past the file-size limit fails as on a full disk: the save
    // says so, the open says why, and the patient's files are removed.
    plat::fs::failWritesPastSizeLimit();
    // The renderer's threads fitted to the limit, before the first context.
    memoryAtStart::fitToLimit();
    // A shortage before the main loop runs (the texts, the settings, the
    // windows' objects) ends the start as a limit too small does; one while
    // the loop builds the windows is told by the application object.
    startTexts start;
    int code = 1;
    if (VYR::SYSTEM::ranShortOfMemory([&] { code = run(argc, argv, start); })) {
        reportNoMemoryToStart(start);
        return 1;
    }
    return code;
}

namespace {

int run(int argc, char** argv, startTexts& start)
{
    // The case to open: the first argument, the path as it stands, whatever
    // its bytes (quotes and spaces are the shell's business). One case is
    // open at a time, so each further argument is named on the console and
    // left unopened.
    const std::string casePath = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i)
        VYR::SYSTEM::consoleLine(std::string("Only the first case given is opened; not opened: ") + argv[i]);

    VYR::GUI::guiController::install();
    const std::string folder = applicationInterface::programFolder();
    const std::string title = application::getApplicationTitle(folder);
    start.folder = folder;
    start.title = title;

    // The settings file is read once, here: the language window and the
    // application object take what was read.
    const std::string settingsPath = applicationSettings::settingsFilePath(folder);
    applicationSettings::storedFile storedSettings = applicationSettings::readAtStart(settingsPath);
    reportUnreadableSettings(storedSettings, title);
    start.language = storedSettings.language;

    // An address-space limit below what the windows need: said before any
    // window (the language window too) is built.
    if (!memoryAtStart::current().fits()) {
        reportNoMemoryToStart(start);
        return 1;
    }

    // The language comes first: before anything writes the settings file,
    // a file that names no language (none yet, set aside above, or a
    // language outside 0..2) means the user has not chosen one. The
    // language window runs in a loop of its own on a process object that
    // keeps no settings: it writes the choice into the file, and the
    // application object then takes it with the rest of what was read.
    if (storedSettings.language < 0) {
        applicationInterface chooser(std::string(), title, folder);
        winLanguage language;
        language.application = &chooser;
        language.storedSettings = &storedSettings;
        if (!chooser.addWin(&language))
            return 1;
        chooser.mainLoop();
        // This run speaks the choice even when the file could not be written.
        storedSettings.language = language.chosenLanguage;
    }

    // Takes the settings read above (with the language just chosen) and
    // writes the file again.
    application app(std::string(), title, folder, &storedSettings);
    reportSettingsNotSaved(app);
    reportMissingDataFolder(app);

    struct stat info { };
    const std::string splash = folder + "splashscreen.bmp";
    if (::stat(splash.c_str(), &info) == 0)
        app.addSplashScreen(title, splash);
    else
        app.addSplashScreen(title, 102);

    std::string caption;
    findCaptionName(caption, folder);
    win1 window(casePath, !caption.empty());
    window.application = &app;
    app.mainWindow = &window;

    {
        VYR::SYSTEM::fireWall firewall;
        if (firewall.initialize() == 0)
            firewall.addApplication(plat::fs::executablePath(), title);
    }

    window.setMainWindow(true);
    if (!app.addWin(&window))
        return 1;
    app.mainLoop();
    return 0;
}

} // namespace

// Program entry: the title (a "*.caption" file beside the program names the
// practice), the language window when the settings file names no language,
// the application object (its settings file read and written again), the
// splash screen, the main window with the command line as the case to open,
// the firewall registration and the main loop. Closing the main window ends
// the process from inside the loop; a termination signal ends it at any time.
#include "app/main/application.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/findCaptionName.h"
#include "app/main/win1.h"
#include "app/frame/winLanguage.h"
#include "engine/gui/guiController.h"
#include "engine/system/fireWall.h"
#include "platform/fs/folders.h"
#include "platform/window/window.h"

#include <sys/stat.h>

#include <string>

int main(int argc, char** argv)
{
    // From the start, SIGTERM and SIGINT end the program with code 0; once
    // the main window is up, they close it.
    plat::window::closeOnTerminationSignal(0);

    // The command line as one string: the arguments joined by spaces.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    VYR::GUI::guiController::install();
    const std::string folder = applicationInterface::programFolder();
    const std::string title = application::getApplicationTitle(folder);

    // The language comes first: before anything writes the settings file,
    // a file that names no language (none yet, unreadable, or a language
    // outside 0..2) means the user has not chosen one. The language window
    // runs in a loop of its own on a process object that keeps no settings:
    // the file it writes is the one the application object then reads.
    int chosenLanguage = -1;
    if (applicationSettings::storedLanguage(applicationSettings::settingsFilePath(folder)) < 0) {
        applicationInterface chooser(std::string(), title, folder);
        winLanguage language;
        language.application = &chooser;
        if (!chooser.addWin(&language))
            return 1;
        chooser.mainLoop();
        chosenLanguage = language.chosenLanguage;
    }

    // Reads the settings file (with the language just chosen) and writes it
    // again.
    application app(std::string(), title);
    // This run speaks the choice even when the file could not be written.
    if (chosenLanguage >= 0 && app.settings)
        app.settings->language = chosenLanguage;

    struct stat info { };
    const std::string splash = folder + "splashscreen.bmp";
    if (::stat(splash.c_str(), &info) == 0)
        app.addSplashScreen(title, splash);
    else
        app.addSplashScreen(title, 102);

    std::string caption;
    findCaptionName(caption, folder);
    win1 window(commandLine, !caption.empty());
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

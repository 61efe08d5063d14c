// Program entry: the title (a "*.caption" file beside the program names the
// practice), the application object (its settings file read and written
// again), the language window when that file cannot be read back, the
// splash screen, the main window with the command line as the case to open,
// the firewall registration and the main loop. Closing the main window ends
// the process from inside the loop.
#include "app/main/application.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/findCaptionName.h"
#include "app/main/win1.h"
#include "app/frame/winLanguage.h"
#include "engine/gui/guiController.h"
#include "engine/system/fireWall.h"
#include "platform/fs/folders.h"

#include <sys/stat.h>

#include <string>

int main(int argc, char** argv)
{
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
    application app(std::string(), title);

    // A settings file that cannot be read back (an unwritable settings
    // folder) means the language was never chosen.
    {
        applicationSettings local;
        local.resetDefaults();
        local.resetDefaults();
        const bool readable = local.load(applicationSettings::settingsFilePath(folder));
        if (!readable || local.language < 0 || local.language > 2) {
            // Its own application object and loop; the choice is written to
            // the settings file and read at the next start.
            application chooser(std::string(), title);
            winLanguage language;
            language.application = &chooser;
            if (!chooser.addWin(&language))
                return 1;
            chooser.mainLoop();
        }
    }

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

// Factories and look-ups of the widget classes that are not part of the
// toolkit yet: each creates nothing and finds nothing. A class's own source
// file takes over its pair (addX, getX) when the class is added, using
// guiController::create<X>; GUI windows take over windowOf and parentOf.
#include "engine/gui/guiController.h"

#include "engine/gui/canvas.h"
#include "engine/system/winMain.h"

namespace VYR::GUI {

menu* guiController::addMenu(const std::string&, GUI::window*) { return nullptr; }
menu* guiController::addMenu(GUI::window*) { return nullptr; }
menu* guiController::getMenu(const std::string&) { return nullptr; }
combobox* guiController::addCombobox(const std::string&, GUI::window*) { return nullptr; }
combobox* guiController::addCombobox(GUI::window*) { return nullptr; }
combobox* guiController::getCombobox(const std::string&) { return nullptr; }
toolbox* guiController::addToolbox(const std::string&, GUI::window*) { return nullptr; }
toolbox* guiController::addToolbox(GUI::window*) { return nullptr; }
toolbox* guiController::getToolbox(const std::string&) { return nullptr; }
buttongroup* guiController::addButtongroup(const std::string&, GUI::window*) { return nullptr; }
buttongroup* guiController::addButtongroup(GUI::window*) { return nullptr; }
buttongroup* guiController::getButtongroup(const std::string&) { return nullptr; }
GUI::window* guiController::addWindow(const std::string&, GUI::window*) { return nullptr; }
GUI::window* guiController::addWindow(GUI::window*) { return nullptr; }
GUI::window* guiController::getWindow(const std::string&) { return nullptr; }

// Without GUI windows every widget lives in the engine window, on the desktop.
SYSTEM::winBase* guiController::windowOf(GUI::window*) const { return engineWindow; }
widget* guiController::parentOf(GUI::window*) const { return desktop; }

} // namespace VYR::GUI

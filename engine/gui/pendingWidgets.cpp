// Factories and look-ups of the widget classes that are not part of the
// toolkit yet: each creates nothing and finds nothing. A class's own source
// file takes over its pair (addX, getX) when the class is added, using
// guiController::create<X>.
#include "engine/gui/guiController.h"

#include "engine/gui/canvas.h"
#include "engine/system/winMain.h"

namespace VYR::GUI {

combobox* guiController::addCombobox(const std::string&, GUI::window*) { return nullptr; }
combobox* guiController::addCombobox(GUI::window*) { return nullptr; }
combobox* guiController::getCombobox(const std::string&) { return nullptr; }
buttongroup* guiController::addButtongroup(const std::string&, GUI::window*) { return nullptr; }
buttongroup* guiController::addButtongroup(GUI::window*) { return nullptr; }
buttongroup* guiController::getButtongroup(const std::string&) { return nullptr; }

} // namespace VYR::GUI

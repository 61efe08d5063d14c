// A practice names the program by dropping a "<name>.caption" file into the
// program folder: the window title becomes <name>.
#pragma once

#include <string>

// name := the name of the first "*.caption" file (extension matched without
// regard to ASCII case, files sorted by name) in folder, without its
// extension; empty when there is none.
void findCaptionName(std::string& name, const std::string& folder);
// The same in the program folder.
void findCaptionName(std::string& name);

// Inside the window layer: SDL events become window messages here. Tests of
// the layer feed it events directly.
#pragma once

#include "platform/win/types.h"

#include <vector>

union SDL_Event;

namespace plat::window::detail {

// Appends the messages one SDL event gives (none for most). Uses and
// updates the target window's translation state (buttons, keys, drops).
void translateEvent(const SDL_Event& event, std::vector<win::MSG>& out);

} // namespace plat::window::detail

// Folders of the running program and of its user.
#pragma once

#include <string>

namespace plat::fs {

// The per-user folder for lock files: $XDG_RUNTIME_DIR/plenvue, else
// /tmp/plenvue-<uid>. Created 0700 when missing; refused (empty result,
// last error 5) when it is a link, not a folder, not ours or open to others.
std::string lockFolder();

// The per-user folder for files handed to other programs that must outlive
// this process, such as a picture attached to a message still being
// written: "handover" in lockFolder(), so private to the user and, with
// $XDG_RUNTIME_DIR, gone at logout. Created 0700 when missing and never
// emptied by this program; refused (empty result, last error 5) as
// lockFolder() is.
std::string handoverFolder();

// The running executable's full path (readlink of /proc/self/exe); empty
// when it cannot be read.
std::string executablePath();

// The program's per-user settings folder: $XDG_CONFIG_HOME/plenvue, else
// ~/.config/plenvue (a relative XDG value is ignored, as the XDG rules say).
// Not created here; empty when neither the variable nor HOME is usable.
std::string configFolder();

// The program's per-user data folder (patient database and saved cases):
// $XDG_DATA_HOME/plenvue, else ~/.local/share/plenvue; not created here,
// empty when neither the variable nor HOME is usable.
std::string dataFolder();

} // namespace plat::fs

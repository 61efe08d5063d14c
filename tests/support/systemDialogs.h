// The system's own boxes and dialogs for a display test (SDL's box, or
// zenity's where SDL cannot show one; zenity's dialogs), watched: a box or
// dialog nobody answers would hold the test's main thread for ever, so one
// still waiting after the limit fails the test and is ended as the program
// ends one at its exit (a box returns what Escape answers, a dialog
// returns cancelled), and the test goes on. Every test that shows real
// boxes or dialogs installs them through this.
#pragma once

#include "platform/dialog/dialog.h"

#include <memory>

namespace plat::testing {

// How long a real box or dialog waits for its answer before the test fails:
// generous, since a loaded machine starts zenity slowly and the person a
// test plays waits for it to settle.
inline constexpr int unansweredDialogLimitMs = 120000;

class WatchedProvider;

// Installs the watched system provider for its span; the provider that
// was installed before comes back at its end.
class SystemDialogs {
public:
    explicit SystemDialogs(int limitMs = unansweredDialogLimitMs);
    ~SystemDialogs();
    SystemDialogs(const SystemDialogs&) = delete;
    SystemDialogs& operator=(const SystemDialogs&) = delete;

private:
    std::shared_ptr<WatchedProvider> watched_;
    std::shared_ptr<dialog::Provider> previous_;
};

} // namespace plat::testing

// A message box shows the icon of the kind asked for. A box without an owner
// window went to SDL's own zenity box, which takes the left-to-right button
// flag the program always gives as no known kind and shows the information
// icon: "settings not saved", asked for as a warning, came as information.
// The zenity that shows the box here, the program's own or SDL's, is a fake
// first on PATH that writes its arguments and answers OK.
#include "platform/dialog/dialog.h"
#include "platform/fs/files.h"
#include "platform/win/messageBox.h"
#include "tests/support/displayFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

using namespace plat::win;
namespace pt = plat::testing;

class BoxIconDisplay : public pt::DisplayFixture { };

// The icon zenity was asked for: its own kind of box ("--warning") or an
// icon name ("dialog-warning"); empty when neither names one.
std::string iconAskedFor(const std::string& arguments)
{
    for (const char* kind : {"warning", "error", "info"}) {
        const std::string own = std::string("--") + kind + "\n";
        const std::string named = std::string("dialog-") + (std::string(kind) == "info" ? "information" : kind);
        if (arguments.find(own) != std::string::npos || arguments.find(named) != std::string::npos)
            return kind;
    }
    return {};
}

TEST_F(BoxIconDisplay, aBoxWithoutAnOwnerShowsTheIconOfItsKind)
{
    plat::fs::TempDir folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string script = folder.path() + "/zenity", record = folder.path() + "/zenity.args";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record
                          << "\"\necho OK\n";
    ::chmod(script.c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.path() + ":" + path).c_str(), 1);
    plat::dialog::SystemProvider system;
    const struct {
        UINT flags;
        const char* icon;
    } rows[] = {{MB_OK | MB_ICONWARNING, "warning"}, {MB_OK | MB_ICONERROR, "error"},
        {MB_OK | MB_ICONINFORMATION, "info"}, {MB_OK, "info"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.flags);
        std::remove(record.c_str());
        EXPECT_EQ(system.messageBox(0, "The settings could not be saved.", "Plenvue", r.flags), IDOK);
        std::ifstream in(record);
        std::stringstream arguments;
        arguments << in.rdbuf();
        EXPECT_EQ(iconAskedFor(arguments.str()), r.icon) << arguments.str();
    }
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace

// Pins fontconfig to DejaVu from fonts-dejavu-core for the tests of one
// binary, whatever fonts the machine has: call before the first font is
// opened (fontconfig reads FONTCONFIG_FILE once). The file is the process's
// own: test processes running side by side would otherwise rewrite one file
// while another reads it. The file is removed when the process exits;
// fontconfig has read it by then.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace plat::testing {

inline void pinTestFonts()
{
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string conf = dir + "/plenvue-fonts-" + std::to_string(::getpid()) + ".conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                           "<cachedir>" << dir << "/fc-cache</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    static const struct remover {
        std::string path;
        ~remover() { ::unlink(path.c_str()); }
    } removeAtExit{conf};
}

} // namespace plat::testing

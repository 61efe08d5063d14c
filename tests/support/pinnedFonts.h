// Pins fontconfig to the very font files the program maps its faces to
// (Liberation Sans for "Arial", DejaVu Sans for every other face) for the
// tests of one binary, whatever else the machine has: call before the first
// font is opened (fontconfig reads FONTCONFIG_FILE once). Only the listed
// files are accepted; every other file of their folders (DejaVu's serif and
// math faces among them) is rejected. The configuration file is the
// process's own: test processes running side by side would otherwise rewrite
// one file while another reads it. It is removed when the process exits;
// fontconfig has read it by then.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace plat::testing {

// The files the tests' text is drawn with (fonts-liberation2, fonts-dejavu-core).
inline constexpr const char* pinnedFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};

inline void pinTestFonts()
{
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string conf = dir + "/plenvue-fonts-" + std::to_string(::getpid()) + ".conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           "<dir>/usr/share/fonts/truetype/liberation2</dir>\n<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
           "<selectfont><acceptfont>";
    for (const char* file : pinnedFontFiles)
        out << "<glob>" << file << "</glob>";
    out << "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont>\n"
           "<cachedir>"
        << dir << "/fc-cache</cachedir>\n</fontconfig>\n";
    out.close();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    static const struct remover {
        std::string path;
        ~remover() { ::unlink(path.c_str()); }
    } removeAtExit{conf};
}

} // namespace plat::testing

// Pure path arithmetic. Splitting accepts both '/' and '\\' as separators;
// a leading letter and ':' is the drive. Joining uses the separator the
// caller names ('/' on this platform; '\\' keeps Windows-form paths in
// their own form). A path's root (drive and/or leading separator) is kept
// apart from its components and never popped by "..".
#pragma once

#include <string>
#include <vector>

namespace plat::fs {

// The pieces _splitpath gives: drive "C:", directory with its leading and
// trailing separators, file name without extension, extension with its dot.
struct pathPieces {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};
pathPieces splitPath(const std::string& path);

// The separator a path is written with: the first one found, else '/'.
char separatorOf(const std::string& path, const std::string& other = std::string());

// Root and components: root is the drive followed by the separator when the
// path starts with one ("C:\\", "/", "C:", ""); empty components vanish.
struct rootedPath {
    std::string drive;
    bool absolute = false;
    std::vector<std::string> components;
};
rootedPath splitComponents(const std::string& path);

// relative resolved against base; ".." pops a component but never the
// root, "." is an ordinary name. Different drives: relative unchanged.
std::string rel2Abs(const std::string& relative, const std::string& base, char separator);
// absolute made relative to base ("..\\" for every base component after the
// common prefix, compared byte for byte). Different drives or roots:
// absolute unchanged.
std::string abs2Rel(const std::string& absolute, const std::string& base, char separator);

} // namespace plat::fs

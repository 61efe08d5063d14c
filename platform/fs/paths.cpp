/*
 * Takes path strings apart and puts them together without touching the file system. rel2Abs and
 * abs2Rel both break their arguments into a root and components with splitComponents, then work on
 * the component lists. Separators of either kind are dropped in that step, so mixed input comes
 * out of a join with the caller's separator alone. Arguments returned unchanged keep the
 * separators they had.
 */
#include "platform/fs/paths.h"

namespace plat::fs {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(const std::string& p)
{
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The root separator is written only for an absolute path: drive "C:" with components a and b
// gives "C:\a\b" when absolute and "C:a\b" when not.
std::string join(const rootedPath& p, char sep)
{
    std::string out = p.drive;
    if (p.absolute)
        out += sep;
    for (size_t i = 0; i < p.components.size(); ++i) {
        if (i)
            out += sep;
        out += p.components[i];
    }
    return out;
}

} // namespace

// "C:\dir\a.tar.gz" gives "C:", "\dir\", "a.tar" and ".gz"; joined in that order, the pieces give
// the path back. Only a dot after the last separator counts, so "/x.y/file" has no extension,
// while ".profile" is all extension with an empty name.
pathPieces splitPath(const std::string& path)
{
    pathPieces out;
    size_t start = 0;
    if (hasDrive(path)) {
        out.drive = path.substr(0, 2);
        start = 2;
    }
    size_t lastSep = std::string::npos;
    for (size_t i = start; i < path.size(); ++i)
        if (isSeparator(path[i]))
            lastSep = i;
    size_t nameStart = start;
    if (lastSep != std::string::npos) {
        out.directory = path.substr(start, lastSep + 1 - start);
        nameStart = lastSep + 1;
    }
    const std::string file = path.substr(nameStart);
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) {
        out.name = file;
    } else {
        out.name = file.substr(0, dot);
        out.extension = file.substr(dot);
    }
    return out;
}

char separatorOf(const std::string& path, const std::string& other)
{
    // The whole of path is searched before other, which matters only when path has no separator.
    for (const std::string* p : {&path, &other})
        for (char c : *p)
            if (isSeparator(c))
                return c;
    return '/';
}

rootedPath splitComponents(const std::string& path)
{
    rootedPath out;
    size_t i = 0;
    if (hasDrive(path)) {
        out.drive = path.substr(0, 2);
        i = 2;
    }
    if (i < path.size() && isSeparator(path[i]))
        out.absolute = true;
    std::string current;
    // The loop runs one step past the last character so that a final component without a trailing
    // separator is stored too. "/a//b" gives a and b, because empty runs are skipped.
    for (; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (!current.empty())
                out.components.push_back(current);
            current.clear();
        } else {
            current += path[i];
        }
    }
    return out;
}

std::string rel2Abs(const std::string& relative, const std::string& base, char separator)
{
    if (relative.empty())
        return {};
    if (base.empty())
        return relative;
    rootedPath b = splitComponents(base);
    const rootedPath r = splitComponents(relative);
    // Drive letters are compared without case, and only when both paths name one; a path without a
    // drive takes part as it is.
    if (!b.drive.empty() && !r.drive.empty() && upper(b.drive[0]) != upper(r.drive[0]))
        return relative;
    // With base "/a/b" and relative "../c", b is popped and c pushed, giving "/a/c".
    for (const std::string& c : r.components) {
        if (c == "..") {
            if (!b.components.empty())
                b.components.pop_back(); // the root stays
        } else {
            b.components.push_back(c);
        }
    }
    if (b.components.empty() && b.drive.empty() && !b.absolute)
        return {};
    return join(b, separator);
}

std::string abs2Rel(const std::string& absolute, const std::string& base, char separator)
{
    if (absolute.empty())
        return {};
    if (base.empty())
        return absolute;
    const rootedPath a = splitComponents(absolute);
    const rootedPath b = splitComponents(base);
    if (!a.drive.empty() && !b.drive.empty() && upper(a.drive[0]) != upper(b.drive[0]))
        return absolute;
    if (a.absolute != b.absolute)
        return absolute; // one is rooted, the other is not: nothing in common
    size_t common = 0;
    // Whole components are compared, so "/ab" and "/abc" share nothing although their text does.
    while (common < a.components.size() && common < b.components.size() && a.components[common] == b.components[common])
        ++common;
    std::string out;
    // Climb out of what is left of base, then descend into what is left of absolute: "/a/x" seen
    // from "/a/b/c" gives "../../x".
    for (size_t i = common; i < b.components.size(); ++i) {
        out += "..";
        out += separator;
    }
    for (size_t i = common; i < a.components.size(); ++i) {
        if (i > common)
            out += separator;
        out += a.components[i];
    }
    // When absolute is a parent of base, nothing follows the last ".." and its separator is cut:
    // "/a" from "/a/b" gives "..". Equal paths give an empty string.
    if (!out.empty() && out.back() == separator)
        out.pop_back();
    return out;
}

} // namespace plat::fs

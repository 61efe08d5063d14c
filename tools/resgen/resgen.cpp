// resgen: turns the resource manifest into one C++ source holding every
// listed file as a static byte array plus the table that plat::res searches.
//
//   resgen <manifest> <output.cpp> <archive folder>
//
// Each manifest line is "TYPE NAME FILE [HOTX HOTY]", fields separated by
// blanks; a line whose first non-blank character is '#' is a comment. FILE
// is relative to the manifest's folder. When FILE names a folder, its files
// (top level only, names starting with '.' skipped) are packed into a ZIP
// archive at build time, in byte order of their names with a fixed date, so
// the same inputs give the same bytes; the archive is also left in the
// archive folder for inspection. A missing file, a malformed line or two
// entries with the same name and type (compared as plat::res compares them)
// fail the build.
#include "platform/res/name.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct resource {
    std::string type;
    std::string name;
    fs::path file;
    int hotX = -1;
    int hotY = -1;
    int line = 0;
};

bool fail(const std::string& message)
{
    std::fprintf(stderr, "resgen: %s\n", message.c_str());
    return false;
}

bool readAll(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool parseManifest(const fs::path& manifest, std::vector<resource>& out)
{
    std::ifstream in(manifest);
    if (!in)
        return fail("cannot read " + manifest.string());
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream fields(text);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        if (f.empty() || f[0][0] == '#')
            continue;
        const std::string where = manifest.string() + ":" + std::to_string(lineNo);
        if (f.size() != 3 && f.size() != 5)
            return fail(where + ": expected TYPE NAME FILE [HOTX HOTY]");
        resource r;
        r.type = f[0];
        r.name = f[1];
        r.file = manifest.parent_path() / f[2];
        r.line = lineNo;
        if (f.size() == 5) {
            try {
                r.hotX = std::stoi(f[3]);
                r.hotY = std::stoi(f[4]);
            } catch (...) {
                return fail(where + ": hot spot is not two numbers");
            }
            if (r.hotX < 0 || r.hotY < 0)
                return fail(where + ": negative hot spot");
        }
        if (!fs::exists(r.file))
            return fail(where + ": missing file " + r.file.string());
        for (const auto& other : out)
            if (plat::res::sameName(other.name, r.name) && plat::res::sameName(other.type, r.type))
                return fail(
                    where + ": " + r.type + " " + r.name + " already listed at line " + std::to_string(other.line));
        out.push_back(r);
    }
    return true;
}

// Packs the files at the top level of `folder` into the archive `zipPath`.
bool packFolder(const fs::path& folder, const fs::path& zipPath)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string leaf = e.path().filename().string();
        if (leaf.empty() || leaf[0] == '.')
            continue;
        if (!e.is_regular_file())
            return fail(e.path().string() + ": only plain files can go into an archive");
        files.push_back(e.path());
    }
    if (files.empty())
        return fail(folder.string() + ": empty folder");
    std::sort(files.begin(), files.end(),
        [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });

    fs::create_directories(zipPath.parent_path());
    zipFile zip = zipOpen64(zipPath.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return fail("cannot create " + zipPath.string());
    bool ok = true;
    for (const auto& file : files) {
        std::string bytes;
        if (!readAll(file, bytes)) {
            ok = fail("cannot read " + file.string());
            break;
        }
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        const std::string entry = file.filename().string();
        if (zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0)
                != ZIP_OK
            || zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK) {
            ok = fail("cannot add " + entry + " to " + zipPath.string());
            break;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = fail("cannot close " + zipPath.string());
    return ok;
}

// C++ string literal of the bytes, split into lines. Octal escapes always
// have three digits so that a following digit is never taken into them.
void writeLiteral(std::ostream& out, const std::string& bytes)
{
    out << "    \"";
    int column = 0;
    for (unsigned char c : bytes) {
        if (column >= 100) {
            out << "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
            ++column;
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out << esc;
            column += 4;
        }
    }
    out << "\"";
}

std::string quoted(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: resgen <manifest> <output.cpp> <archive folder>\n");
        return 2;
    }
    const fs::path manifest = argv[1], output = argv[2], archives = argv[3];
    std::vector<resource> list;
    if (!parseManifest(manifest, list))
        return 1;

    std::ostringstream src;
    src << "// Generated by tools/resgen from " << manifest.filename().string() << ". Do not edit.\n"
        << "#include \"platform/res/table.h\"\n\n"
        << "namespace plat::res::generated {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto& r = list[i];
        fs::path file = r.file;
        if (fs::is_directory(file)) {
            file = archives / (std::to_string(r.line) + "-" + r.file.filename().string() + ".zip");
            if (!packFolder(r.file, file))
                return 1;
        }
        std::string bytes;
        if (!readAll(file, bytes))
            return fail("cannot read " + file.string()), 1;
        if (bytes.size() > 0x7FFFFFFFu)
            return fail(file.string() + ": too large"), 1;
        src << "// " << r.type << " " << r.name << "\n"
            << "alignas(16) const char data" << i << "[] =\n";
        writeLiteral(src, bytes);
        src << ";\n\n";
        src << "constexpr unsigned size" << i << " = " << bytes.size() << "u;\n\n";
    }
    src << "} // namespace\n\n"
        << "const entry table[] = {\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& r = list[i];
        src << "    {" << quoted(r.type) << ", " << quoted(r.name) << ", reinterpret_cast<const unsigned char*>(data"
            << i << "), size" << i << ", " << r.hotX << ", " << r.hotY << "},\n";
    }
    src << "    {nullptr, nullptr, nullptr, 0, -1, -1},\n};\n\n"
        << "const std::size_t tableSize = " << list.size() << ";\n\n"
        << "} // namespace plat::res::generated\n";

    // Written only when changed, so an unchanged table is not recompiled.
    const std::string text = src.str();
    std::string old;
    if (readAll(output, old) && old == text)
        return 0;
    fs::create_directories(output.parent_path());
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        return fail("cannot write " + output.string()), 1;
    return 0;
}

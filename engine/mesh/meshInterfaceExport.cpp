// The OBJ and bnpts exporters of the element interface: they work on any
// implementer through the virtual accessors.
#include "engine/mesh/meshInterface.h"

#include "engine/core/ioFile.h"
#include "engine/system/console.h"
#include "platform/fs/writes.h"

#include <bit>
#include <cstdio>
#include <locale>
#include <sstream>

namespace VYR::MESH {

namespace {

bool refuse(const std::string& path, const char* reason)
{
    SYSTEM::consoleLine("meshInterface: " + path + ": " + reason);
    return false;
}

void putFloat(std::string& out, float v)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace

bool meshInterface::writeObjToFile(const std::string& path, bool normals, SYSTEM::callBack*) const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const unsigned vertices = vn();
    for (unsigned i = 0; i < vertices; ++i) {
        const point& p = vPos(i);
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    if (normals && hasVN())
        for (unsigned i = 0; i < vertices; ++i) {
            const point& n = vNor(i);
            out << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
        }
    const unsigned faces = fn();
    for (unsigned f = 0; f < faces; ++f) {
        const unsigned corners = f2vNum(f);
        if (isFaceDeleted(f) || corners < 3)
            continue;
        out << 'f';
        for (unsigned c = 0; c < corners; ++c)
            out << ' ' << fV(f, c) + 1;
        out << '\n';
    }
    // Text mode: every line ends in CR LF.
    if (!IO::ioFile::writeToFile(path, out.str()))
        return refuse(path, "cannot be written");
    return true;
}

bool meshInterface::writeBnptsToFile(const std::string& path, SYSTEM::callBack* progress) const
{
    return writeBnpts({this}, path, progress);
}

bool meshInterface::writeBnpts(
    const std::vector<const meshInterface*>& meshes, const std::string& path, SYSTEM::callBack*)
{
    std::string bytes;
    for (const meshInterface* m : meshes) {
        if (!m)
            continue;
        const unsigned vertices = m->vn();
        bytes.reserve(bytes.size() + std::size_t(vertices) * 24);
        for (unsigned i = 0; i < vertices; ++i) {
            const point& p = m->vPos(i);
            const point& n = m->vNor(i);
            for (float v : {p.x, p.y, p.z, n.x, n.y, n.z})
                putFloat(bytes, v);
        }
    }
    // An empty list still makes an empty file, written in place: the end of
    // the process waits for it.
    const plat::fs::writeInProgress writing;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return refuse(path, "cannot be created");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return refuse(path, "cannot be written");
    return true;
}

} // namespace VYR::MESH

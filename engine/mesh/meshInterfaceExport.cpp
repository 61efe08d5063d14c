// The OBJ and bnpts exporters of the element interface: they work on any
// implementer through the virtual accessors.
#include "engine/mesh/meshInterface.h"

#include "engine/core/ioFile.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <bit>
#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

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

// Unit vertex normals from the live faces, for a mesh that has none of its
// own: each face adds its area vector (the sum of the cross products of its
// fan from corner 0, for a triangle that of the triangle mesh's own normals)
// to each of its corners, and the sums are made unit. A vertex that no face
// uses gets (0, 0, 0); a corner naming no vertex is skipped.
std::vector<meshInterface::point> normalsFromFaces(const meshInterface& m)
{
    const unsigned vertices = m.vn();
    std::vector<meshInterface::point> sums(vertices, meshInterface::point(0, 0, 0));
    for (unsigned f = 0, faces = m.fn(); f < faces; ++f) {
        const unsigned corners = m.f2vNum(f);
        if (m.isFaceDeleted(f) || corners < 3)
            continue;
        bool valid = true;
        for (unsigned c = 0; c < corners && valid; ++c)
            valid = m.fV(f, c) < vertices;
        if (!valid)
            continue;
        const meshInterface::point& a = m.vPos(m.fV(f, 0));
        meshInterface::point area(0, 0, 0);
        for (unsigned c = 2; c < corners; ++c)
            area += (m.vPos(m.fV(f, c - 1)) - a).cross(m.vPos(m.fV(f, c)) - a);
        for (unsigned c = 0; c < corners; ++c)
            sums[m.fV(f, c)] += area;
    }
    for (meshInterface::point& n : sums)
        n.normalize();
    return sums;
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
        // Without normals of its own a mesh's normal accessor may read past
        // its arrays (the triangle mesh drops them when it smooths): its
        // normals are computed from its faces instead.
        const bool own = m->hasVN();
        const std::vector<point> computed = own ? std::vector<point>() : normalsFromFaces(*m);
        bytes.reserve(bytes.size() + std::size_t(vertices) * 24);
        for (unsigned i = 0; i < vertices; ++i) {
            const point& p = m->vPos(i);
            const point& n = own ? m->vNor(i) : computed[i];
            for (float v : {p.x, p.y, p.z, n.x, n.y, n.z})
                putFloat(bytes, v);
        }
    }
    // An empty list still makes an empty file. Replaced as one step: a
    // failed write leaves the old file as it was.
    if (!plat::fs::replaceFileContents(path, bytes.data(), bytes.size()))
        return refuse(path, "cannot be written");
    return true;
}

} // namespace VYR::MESH

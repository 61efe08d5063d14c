/*
 * Parses a 3DS chunk tree held in memory into a list of triangle meshes. walk steps over sibling
 * chunks and handle picks, by the level it is given, which of them to enter; the entered ones call
 * walk again on their own content, so the nesting of calls mirrors the nesting of the file. The
 * object name waits in pendingName until a triangle mesh takes it, and the list readers then fill
 * meshes.back(). The first failure stores its reason in error and unwinds the whole walk as false.
 */
#include "engine/mesh/io3ds.h"

#include "engine/core/ioFile.h"
#include "engine/system/console.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace VYR::IO {

namespace {

// A walk over one chunk's content: [at, end) of the file's bytes. Every read
// is checked against end, which never lies past the parent's end.
class walker {
public:
    walker(const std::uint8_t* file, std::vector<mesh3ds>& out) : file(file), meshes(out) { }

    std::string error;

    // Walks the chunks of [begin, end) and hands each to the handler of the
    // level; a chunk the level does not take is skipped.
    bool walk(std::size_t begin, std::size_t end, int level)
    {
        std::size_t at = begin;
        while (at < end) {
            // Every chunk needs its 2-byte id and 4-byte length, so 1 to 5 stray bytes at the end
            // of a level refuse the file.
            if (end - at < 6)
                return fail(at, "chunk header cut short");
            const std::uint16_t id = u16(at);
            const std::uint32_t length = u32(at + 2);
            // The length is also the step to the next chunk: 0 would keep the loop in place for
            // ever, and 1 to 5 would restart it inside this header.
            if (length < 6)
                return fail(at, "chunk shorter than its header");
            // Comparing with the bytes left avoids the sum at + length, which could wrap where
            // size_t has 32 bits.
            if (length > end - at)
                return fail(at, "chunk runs past its parent");
            if (!handle(id, at + 6, at + length, level))
                return false;
            at += length;
        }
        return true;
    }

private:
    enum LEVEL { TOP, EDITOR, OBJECT, MESH, FACES };

    bool handle(std::uint16_t id, std::size_t begin, std::size_t end, int level)
    {
        switch (level) {
        case TOP:
            if (id == io3ds::MAIN) {
                // A real file holds one main chunk; nested ones are followed only
                // so deep, which bounds the walk's stack on a hostile file.
                if (++mainDepth > MAX_MAIN_DEPTH)
                    return fail(begin - 6, "main chunks nested too deeply");
                // walk and handle call each other here without changing level, so only mainDepth
                // limits the recursion. It drops again afterwards, so main chunks that lie side by
                // side do not add up.
                const bool ok = walk(begin, end, TOP);
                --mainDepth;
                return ok;
            }
            if (id == io3ds::EDITOR)
                return walk(begin, end, EDITOR);
            return true;
        case EDITOR:
            return id == io3ds::OBJECT ? object(begin, end) : true;
        case OBJECT:
            return id == io3ds::TRIANGLE_MESH ? triangleMesh(begin, end) : true;
        case MESH:
            switch (id) {
            case io3ds::VERTEX_LIST:
                return floats(begin, end, 3, meshes.back().vertices, false);
            case io3ds::TEXTURE_COORDINATES:
                return floats(begin, end, 2, meshes.back().textureCoordinates, true);
            case io3ds::FACE_LIST:
                return faceList(begin, end);
            default:
                return true;
            }
        case FACES:
            return id == io3ds::SMOOTHING_GROUPS ? smoothing(begin, end) : true;
        }
        return true;
    }

    bool object(std::size_t begin, std::size_t end)
    {
        const void* zero = std::memchr(file + begin, 0, end - begin);
        // Without a terminating zero the whole content is the name, and the walk below gets an
        // empty range, which succeeds and adds no mesh.
        const std::size_t nameEnd
            = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - file) : end;
        pendingName.assign(reinterpret_cast<const char*>(file + begin), nameEnd - begin);
        return walk(zero ? nameEnd + 1 : end, end, OBJECT);
    }

    bool triangleMesh(std::size_t begin, std::size_t end)
    {
        meshes.emplace_back();
        // The name is copied, not moved, because one object may hold several triangle meshes and
        // each gets it.
        meshes.back().name = pendingName;
        if (!walk(begin, end, MESH))
            return false;
        // The indices are checked only after the whole chunk is walked, since the face list may
        // come before the vertex list. A mesh with faces but no vertices fails here.
        const mesh3ds& m = meshes.back();
        for (std::uint32_t index : m.faces)
            if (index >= m.vertexCount())
                return fail(begin, "face names a vertex the mesh does not have");
        // smoothing sizes the groups by the face list of its time, so a later face list of another
        // length is caught here: groups for 4 faces followed by a list of 2 faces are refused.
        if (!m.smoothingGroups.empty() && m.smoothingGroups.size() != m.faceCount())
            return fail(begin, "smoothing groups do not match the faces");
        return true;
    }

    // A 16-bit count, then count records of `width` floats.
    bool floats(std::size_t begin, std::size_t end, std::size_t width, std::vector<float>& out, bool flipV)
    {
        if (end - begin < 2)
            return fail(begin, "list without its count");
        const std::size_t count = u16(begin);
        // The count has 16 bits, so the product stays below 800,000 and cannot overflow. Two
        // vertices need 2 * 3 * 4 = 24 bytes after the count; bytes beyond that are ignored.
        if (count * width * 4 > end - begin - 2)
            return fail(begin, "list count exceeds its chunk");
        out.resize(count * width);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::bit_cast<float>(u32(begin + 2 + i * 4));
        // Odd entries are the v values, so a stored v of 0.25 becomes 0.75 while u stays as it is.
        if (flipV)
            for (std::size_t i = 1; i < out.size(); i += 2)
                out[i] = 1.0f - out[i];
        return true;
    }

    bool faceList(std::size_t begin, std::size_t end)
    {
        if (end - begin < 2)
            return fail(begin, "face list without its count");
        const std::size_t count = u16(begin);
        // A record takes 8 bytes, three 16-bit indices and a flag word, so 3 faces end at byte 26
        // of the content, where the sub-chunks begin.
        const std::size_t bytes = 2 + count * 8;
        if (bytes > end - begin)
            return fail(begin, "face count exceeds its chunk");
        std::vector<std::uint32_t>& faces = meshes.back().faces;
        faces.resize(count * 3);
        for (std::size_t f = 0; f < count; ++f)
            for (std::size_t k = 0; k < 3; ++k)
                faces[f * 3 + k] = u16(begin + 2 + f * 8 + k * 2); // the flag word is dropped
        // The faces must be stored before this walk, because smoothing takes its count from them.
        return walk(begin + bytes, end, FACES);
    }

    bool smoothing(std::size_t begin, std::size_t end)
    {
        // The chunk carries no count of its own; it must hold 4 bytes for each face read so far.
        const std::size_t count = meshes.back().faceCount();
        if (count * 4 > end - begin)
            return fail(begin, "smoothing groups exceed their chunk");
        std::vector<std::uint32_t>& groups = meshes.back().smoothingGroups;
        groups.resize(count);
        for (std::size_t f = 0; f < count; ++f)
            groups[f] = u32(begin + f * 4);
        return true;
    }

    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8)); }
    std::uint32_t u32(std::size_t at) const
    {
        // Each byte is widened before its shift: a plain byte promotes to int, and 0x80 << 24 does
        // not fit a 32-bit int.
        return static_cast<std::uint32_t>(file[at]) | (static_cast<std::uint32_t>(file[at + 1]) << 8)
            | (static_cast<std::uint32_t>(file[at + 2]) << 16) | (static_cast<std::uint32_t>(file[at + 3]) << 24);
    }

    // Returns false so that a check can record its reason and leave in one statement.
    bool fail(std::size_t at, const char* reason)
    {
        error = std::string(reason) + " at byte " + std::to_string(at);
        return false;
    }

    const std::uint8_t* file;
    std::vector<mesh3ds>& meshes;
    std::string pendingName;
    static constexpr int MAX_MAIN_DEPTH = 16;
    int mainDepth = 0;
};

bool read(const void* data, std::size_t length, std::vector<mesh3ds>& meshes, const std::string& what)
{
    if (!data || length == 0) {
        VYR::SYSTEM::consoleLine("io3ds: " + what + ": empty");
        return false;
    }
    // The walk fills a local list, so a file refused halfway leaves the caller's meshes untouched.
    // A well-formed file without triangle meshes succeeds and empties them.
    std::vector<mesh3ds> found;
    walker w(static_cast<const std::uint8_t*>(data), found);
    if (!w.walk(0, length, 0)) {
        VYR::SYSTEM::consoleLine("io3ds: " + what + ": " + w.error);
        return false;
    }
    meshes = std::move(found);
    return true;
}

} // namespace

bool io3ds::readFromMemory(const void* data, std::size_t length, std::vector<mesh3ds>& meshes)
{
    return read(data, length, meshes, "memory block");
}

bool io3ds::readFromFile(const std::string& path, std::vector<mesh3ds>& meshes)
{
    void* data = nullptr;
    std::uint32_t length = 0;
    if (!ioFile::readFromFile(path, data, length, true))
        return false;
    const bool ok = read(data, length, meshes, path);
    // The bytes can go whatever the result, since the meshes hold copies.
    std::free(data);
    return ok;
}

} // namespace VYR::IO

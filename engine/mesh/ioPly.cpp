// The PLY facade of the mesh classes over PlyFile.
#include "engine/mesh/ioPly.h"

#include "engine/mesh/meshFileIo.h"
#include "engine/mesh/plyFile.h"
#include "engine/system/console.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace VYR::IO::PLY {

using MESH::FILEIO::progressRule;

namespace {

// Number of corner indices a faceRecord can hold. The same constant sizes the array and goes to
// PlyFile as maxItems, so the two must change together.
constexpr std::uint32_t FACE_ROOM = 100;

// One vertex as exchanged with PlyFile, which finds the fields by the offsets and types given
// through scalar. Changing a field's type therefore means changing its descriptors in both
// readCore and encodePly. The zero defaults are what a vertex keeps for properties the file lacks.
struct vertexRecord {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    unsigned char red = 0, green = 0, blue = 0, alpha = 0;
    float u = 0, v = 0;
    float intensity = 0, stdDev = 0, confidence = 0;
};

// One face as exchanged with PlyFile. The count is a single byte and the indices are signed
// 32-bit, which has to agree with the types set in faceIndices.
struct faceRecord {
    unsigned char count = 0;
    std::int32_t indices[FACE_ROOM] = {};
    float voxel[3] = {};
};

// Describes a single-valued property: its type in the file, its type in memory and where it lies
// in the record. The offset must come from the record type later passed to getElement or
// putElement.
PlyProperty scalar(const char* name, int fileType, int type, std::size_t offset)
{
    PlyProperty p;
    p.name = name;
    p.externalType = fileType;
    p.internalType = type;
    p.offset = offset;
    return p;
}

// Describes the corner list, a one-byte count followed by that many 32-bit indices. Reading and
// writing share it, so a change here affects both directions.
PlyProperty faceIndices()
{
    PlyProperty p;
    p.name = "vertex_indices";
    p.isList = true;
    p.countExternal = PLY_UCHAR;
    p.countInternal = PLY_UCHAR;
    p.countOffset = offsetof(faceRecord, count);
    p.externalType = PLY_INT;
    p.internalType = PLY_INT;
    p.offset = offsetof(faceRecord, indices);
    p.maxItems = FACE_ROOM;
    return p;
}

void logRefusal(const std::string& source, const std::string& reason)
{
    SYSTEM::consoleLine("ioPly: " + source + ": " + reason);
}

// A bare file name has no parent, so "scan.ply" gives "." while "data/scan.ply" gives "data".
// Relative texture names are joined to this result.
std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A texture file counts when a regular file of that name exists; a relative
// name is taken from the PLY's folder. The file is never opened.
bool textureExists(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return false;
    std::filesystem::path p(name);
    if (p.is_relative())
        p = std::filesystem::path(folder) / p;
    struct stat st { };
    // stat follows symbolic links, so a link to a regular file counts, while a directory of that
    // name does not.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The second word of every obj_info text naming a texture_file, in header
// order.
std::vector<std::string> textureFileNames(const PlyFile& ply)
{
    std::vector<std::string> names;
    for (const std::string& info : ply.objInfo) {
        if (info.find("texture_file") == std::string::npos)
            continue;
        std::string name;
        std::size_t k = 0;
        // Word 0 is passed over and word 1 is kept, so "texture_file wood.png" gives "wood.png". A
        // name ends at the first blank or tab and is cut after 1023 characters.
        for (int word = 0; word < 2; ++word) {
            while (k < info.size() && (info[k] == ' ' || info[k] == '\t'))
                ++k;
            const std::size_t start = k;
            while (k < info.size() && info[k] != ' ' && info[k] != '\t')
                ++k;
            if (word == 1)
                name = info.substr(start, std::min<std::size_t>(k - start, 1023));
        }
        // A line without a second word still adds an empty name. It counts as a texture that does
        // not exist, which matters when it is the last line.
        names.push_back(std::move(name));
    }
    return names;
}

// Points, normals, colours and texture coordinates are indexed alike, by
// vertex: a second "vertex" element would lengthen some of them and not the
// others, so such a file is refused.
bool singleVertexElement(const PlyFile& ply, std::string& reason)
{
    int vertexElements = 0;
    for (const PlyElement& e : ply.elements)
        vertexElements += e.name == "vertex";
    if (vertexElements > 1) {
        reason = std::to_string(vertexElements) + " \"vertex\" elements";
        return false;
    }
    return true;
}

// Result of one read, gathered here so that callers' lists are filled only after the whole file
// has passed. Normals, colours and texture coordinates are each either empty or as long as points,
// and indices holds three entries per face. The texture name is kept as the file spells it,
// without the folder.
struct plyOutput {
    std::vector<MATH::point3<float>> points;
    std::vector<MATH::point3<float>> normals;
    std::vector<CORE::color> colors;
    std::vector<MATH::point2<float>> texCoords;
    std::vector<std::uint32_t> indices;
    std::string textureFile;
};

// Reads the vertex and face elements in header order; elements before the
// last of them are read past. Triangles only when strict, else the first
// three indices of every polygon of at least three.
bool readCore(const unsigned char* data, std::size_t size, const std::string& folder, plyOutput& out, bool strict,
    progressRule& progress, std::string& reason)
{
    PlyFile ply;
    if (!ply.openForReading(data, size, reason))
        return false;

    // Any texture file that exists enables the texture coordinates; the
    // last texture_file line names the texture, or none when its file does
    // not exist.
    bool textures = false;
    for (const std::string& name : textureFileNames(ply)) {
        const bool exists = textureExists(folder, name);
        textures = textures || exists;
        out.textureFile = exists ? name : std::string();
    }

    if (!singleVertexElement(ply, reason))
        return false;
    // Finds where reading may stop. With the order vertex, face, edge the value ends at 1, and the
    // edge records are neither read nor checked.
    std::size_t lastNeeded = 0;
    bool anyNeeded = false;
    for (std::size_t k = 0; k < ply.elements.size(); ++k)
        if (ply.elements[k].name == "vertex" || ply.elements[k].name == "face") {
            lastNeeded = k;
            anyNeeded = true;
        }
    // A file with neither element is accepted and gives empty lists.
    if (!anyNeeded)
        return true;

    for (std::size_t k = 0; k <= lastNeeded; ++k) {
        PlyElement& e = ply.elements[k];
        const std::uint64_t n = e.count;
        // Raised to at least 1 so that an element without properties neither divides by zero nor
        // escapes the limit on its count.
        const std::uint64_t minBytes = std::max<std::uint64_t>(1, ply.minimumRecordBytes(e));
        // Bounds the count before the reserve calls below use it, so a false header cannot ask for
        // huge memory. Dividing avoids the overflow that n * minBytes could have: with 11999 bytes
        // left and 12 per record, 999 records pass and 1000 are refused.
        if (n > ply.bytesLeft() / minBytes) {
            reason = "element \"" + e.name + "\" counts " + std::to_string(n) + " records, more than the file holds";
            return false;
        }
        if (e.name == "vertex") {
            auto has = [&e](const char* a) { return e.hasProperty(a); };
            // Each group is taken whole or not at all. Colours need alpha as well, so a file with
            // only red, green and blue gives no colours.
            const bool pos = has("x") && has("y") && has("z");
            const bool nor = has("nx") && has("ny") && has("nz");
            const bool col = has("red") && has("green") && has("blue") && has("alpha");
            // Coordinates are read only when some named texture file was found on disk; otherwise
            // the list stays empty even though the file has them.
            const bool tex = textures && has("texture_u") && has("texture_v");
            if (pos) {
                ply.requestProperty(e, scalar("x", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, x)));
                ply.requestProperty(e, scalar("y", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, y)));
                ply.requestProperty(e, scalar("z", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, z)));
            }
            if (nor) {
                ply.requestProperty(e, scalar("nx", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, nx)));
                ply.requestProperty(e, scalar("ny", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, ny)));
                ply.requestProperty(e, scalar("nz", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, nz)));
            }
            if (col) {
                ply.requestProperty(e, scalar("red", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, red)));
                ply.requestProperty(e, scalar("green", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, green)));
                ply.requestProperty(e, scalar("blue", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, blue)));
                ply.requestProperty(e, scalar("alpha", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, alpha)));
            }
            if (tex) {
                ply.requestProperty(e, scalar("texture_u", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, u)));
                ply.requestProperty(e, scalar("texture_v", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, v)));
            }
            // getElement is given only the record to fill, so the element being read must be set
            // here, before the loop.
            ply.current = &e;
            out.points.reserve(out.points.size() + n);
            if (nor)
                out.normals.reserve(out.normals.size() + n);
            if (col)
                out.colors.reserve(out.colors.size() + n);
            if (tex)
                out.texCoords.reserve(out.texCoords.size() + n);
            for (std::uint64_t i = 0; i < n; ++i) {
                progress.step(i, n, 50);
                vertexRecord r;
                if (!ply.getElement(&r, reason))
                    return false;
                // A point is added even when the file lacks x, y or z; it is then 0, 0, 0. This
                // keeps the number of points equal to the vertex count, against which the face
                // indices are checked.
                out.points.emplace_back(r.x, r.y, r.z);
                if (nor)
                    out.normals.emplace_back(r.nx, r.ny, r.nz);
                if (col)
                    out.colors.emplace_back(r.red, r.green, r.blue, r.alpha);
                if (tex)
                    out.texCoords.emplace_back(r.u, r.v);
            }
        } else if (e.name == "face") {
            ply.requestProperty(e, faceIndices());
            ply.current = &e;
            out.indices.reserve(out.indices.size() + 3 * n);
            faceRecord r;
            for (std::uint64_t j = 0; j < n; ++j) {
                progress.step(j, n, 50, 50);
                // The record is reused for all faces. Without this reset, a face that does not set
                // the count would be judged by the corners of the one before.
                r.count = 0;
                if (!ply.getElement(&r, reason))
                    return false;
                // A quad is refused when strict. Otherwise its first three corners become one
                // triangle and the fourth is dropped.
                if (strict ? r.count != 3 : r.count < 3) {
                    reason = "face " + std::to_string(j) + " has " + std::to_string(r.count) + " corners";
                    return false;
                }
                for (int c = 0; c < 3; ++c)
                    out.indices.push_back(static_cast<std::uint32_t>(r.indices[c]));
            }
        } else {
            ply.current = &e;
            if (!ply.skipElement(reason))
                return false;
        }
    }
    // Checked only after all elements are read, because a file may list its faces before its
    // vertices. A negative index such as -1 became 4294967295 in the unsigned list and so fails
    // the same test; the message casts it back to show -1.
    const std::size_t nv = out.points.size();
    for (std::size_t i = 0; i < out.indices.size(); ++i) {
        if (out.indices[i] >= nv) {
            reason = "face " + std::to_string(i / 3) + " names vertex "
                + std::to_string(static_cast<std::int32_t>(out.indices[i])) + " of " + std::to_string(nv);
            return false;
        }
    }
    return true;
}

// Runs readCore and turns a failure into one log line. On failure the partly filled result is
// replaced by an empty one, and progress is still set to 100 so that a caller waiting for the end
// sees it.
bool readPoint(const unsigned char* data, std::size_t size, const std::string& folder, const std::string& source,
    plyOutput& out, bool strict, SYSTEM::callBack* cb)
{
    progressRule progress(cb);
    progress.set(1);
    std::string reason;
    if (!readCore(data, size, folder, out, strict, progress, reason)) {
        logRefusal(source, reason);
        out = plyOutput();
        progress.set(100);
        return false;
    }
    progress.set(100);
    return true;
}

// Loads the whole file into memory before parsing. The bytes need to live only for this call,
// since the result holds its own copies. When the file cannot be read, the function returns before
// any progress is reported.
bool readFile(const std::string& path, plyOutput& out, bool strict, SYSTEM::callBack* cb)
{
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!MESH::FILEIO::readWholeFile(path, bytes, reason)) {
        logRefusal(path, reason);
        return false;
    }
    return readPoint(bytes.data(), bytes.size(), folderOf(path), path, out, strict, cb);
}

} // namespace

// The caller's lists are emptied first and swapped with the result only on success, so after a
// failure they are empty, not stale or half filled. Only triangles are accepted.
bool ioPly::readPlyFromMemory(const unsigned char* data, std::size_t size, const std::string& folder,
    std::vector<MATH::point3<float>>& points, std::vector<MATH::point3<float>>& normals,
    std::vector<CORE::color>& colors, std::vector<MATH::point2<float>>& texCoords, std::vector<std::uint32_t>& indices,
    std::string& textureFile, SYSTEM::callBack* cb, const std::string& source)
{
    plyOutput out;
    points.clear();
    normals.clear();
    colors.clear();
    texCoords.clear();
    indices.clear();
    textureFile.clear();
    if (!readPoint(data, size, folder, source, out, true, cb))
        return false;
    points.swap(out.points);
    normals.swap(out.normals);
    colors.swap(out.colors);
    texCoords.swap(out.texCoords);
    indices.swap(out.indices);
    textureFile.swap(out.textureFile);
    return true;
}

// Accepts only triangles, unlike the overload with flat lists, which passes false for strict. The
// same file of quads can therefore fail here and load there.
bool ioPly::readPlyFromFile(const std::string& path, std::vector<MATH::point3<float>>& points,
    std::vector<MATH::point3<float>>& normals, std::vector<CORE::color>& colors,
    std::vector<MATH::point2<float>>& texCoords, std::vector<std::uint32_t>& indices, std::string& textureFile,
    SYSTEM::callBack* cb)
{
    points.clear();
    normals.clear();
    colors.clear();
    texCoords.clear();
    indices.clear();
    textureFile.clear();
    plyOutput out;
    if (!readFile(path, out, true, cb))
        return false;
    points.swap(out.points);
    normals.swap(out.normals);
    colors.swap(out.colors);
    texCoords.swap(out.texCoords);
    indices.swap(out.indices);
    textureFile.swap(out.textureFile);
    return true;
}

// Delivers flat lists with 3 floats per point and normal, 4 bytes per colour and 2 floats per
// texture coordinate. Polygons with more than three corners are accepted and reduced to their
// first triangle.
bool ioPly::readPlyFromFile(const std::string& path, std::vector<float>& points, std::vector<float>& normals,
    std::vector<unsigned char>& colors, std::vector<float>& texCoords, std::vector<std::uint32_t>& indices,
    std::string& textureFile, SYSTEM::callBack* cb)
{
    points.clear();
    normals.clear();
    colors.clear();
    texCoords.clear();
    indices.clear();
    textureFile.clear();
    plyOutput out;
    if (!readFile(path, out, false, cb))
        return false;
    points.reserve(3 * out.points.size());
    for (const auto& p : out.points)
        points.insert(points.end(), {p.x, p.y, p.z});
    normals.reserve(3 * out.normals.size());
    for (const auto& n : out.normals)
        normals.insert(normals.end(), {n.x, n.y, n.z});
    colors.reserve(4 * out.colors.size());
    for (const auto& c : out.colors)
        colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
    texCoords.reserve(2 * out.texCoords.size());
    for (const auto& t : out.texCoords)
        texCoords.insert(texCoords.end(), {t.x, t.y});
    // The indices still count vertices, not floats: index 2 means the values from 6 to 8 of the
    // flat points list.
    indices.swap(out.indices);
    textureFile.swap(out.textureFile);
    return true;
}

namespace {

// The counts of a parsed header whose records have `left` bytes after it:
// each element's records must fit in what the elements before it leave.
bool plyCounts(const PlyFile& ply, std::uint64_t left, const std::string& source, unsigned& vertexValueCount,
    unsigned& indexCount, bool& hasNormals, bool& hasColors, bool& hasTexCoords)
{
    std::string reason;
    if (!singleVertexElement(ply, reason)) {
        logRefusal(source, reason);
        return false;
    }
    std::uint64_t values = 0, idx = 0;
    bool normals = false, colors = false, texCoords = false;
    for (const PlyElement& e : ply.elements) {
        // Same lower bound as in readCore, but applied to every element, including those after the
        // last vertex or face.
        const std::uint64_t minBytes = std::max<std::uint64_t>(1, ply.minimumRecordBytes(e));
        if (e.count > left / minBytes) {
            logRefusal(source, "element \"" + e.name + "\" counts more records than the file holds");
            return false;
        }
        // Cannot go below zero, because the check above holds the product within left. With 1000
        // bytes, 50 records of at least 12 leave 400, and 31 following records of at least 13 are
        // then refused, since 400 / 13 is 30.
        left -= e.count * minBytes;
        if (e.name == "vertex") {
            // Counts single coordinates, not vertices: 8 vertices give 24.
            values = 3 * e.count;
            normals = e.hasProperty("nx") && e.hasProperty("ny") && e.hasProperty("nz");
            colors = e.hasProperty("red") && e.hasProperty("green") && e.hasProperty("blue") && e.hasProperty("alpha");
            // Depends only on the header. readCore also wants an existing texture file, so it can
            // return no coordinates although this flag is true.
            texCoords = e.hasProperty("texture_u") && e.hasProperty("texture_v");
        } else if (e.name == "face") {
            // Three per face whatever its number of corners, which matches what the readers store:
            // 12 faces give 36.
            idx += 3 * e.count;
        }
    }
    if (values > UINT32_MAX || idx > UINT32_MAX) {
        logRefusal(source, "counts too large");
        return false;
    }
    // The results are written only here, after the last check, so a refused header leaves the
    // caller's values as they were.
    vertexValueCount = static_cast<unsigned>(values);
    indexCount = static_cast<unsigned>(idx);
    hasNormals = normals;
    hasColors = colors;
    hasTexCoords = texCoords;
    return true;
}

} // namespace

// Gives the sizes and optional lists of a file without decoding its records. All outputs are
// zeroed first and stay so on failure. The whole file is read, so the records' room is simply what
// remains after the header.
bool ioPly::readPlyInfoFromFile(const std::string& path, unsigned& vertexValueCount, unsigned& indexCount,
    bool& hasNormals, bool& hasColors, bool& hasTexCoords, bool& textureFileMissing)
{
    vertexValueCount = 0;
    indexCount = 0;
    hasNormals = hasColors = hasTexCoords = textureFileMissing = false;
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!MESH::FILEIO::readWholeFile(path, bytes, reason)) {
        logRefusal(path, reason);
        return false;
    }
    PlyFile ply;
    if (!ply.openForReading(bytes.data(), bytes.size(), reason)) {
        logRefusal(path, reason);
        return false;
    }
    unsigned values = 0, idx = 0;
    bool normals = false, colors = false, texCoords = false;
    if (!plyCounts(ply, ply.bytesLeft(), path, values, idx, normals, colors, texCoords))
        return false;
    const std::vector<std::string> textures = textureFileNames(ply);
    // Only the last texture_file line decides, as it does for the name in readCore. A file that
    // names no texture is not reported as missing one.
    textureFileMissing = !textures.empty() && !textureExists(folderOf(path), textures.back());
    vertexValueCount = values;
    indexCount = idx;
    hasNormals = normals;
    hasColors = colors;
    hasTexCoords = texCoords;
    return true;
}

// Answers the same questions from the first bytes of a file plus its full size, so a large file
// need not be loaded. The texture file is not looked for here.
bool ioPly::readPlyInfoFromHead(const unsigned char* head, std::size_t headSize, std::uint64_t fileSize,
    const std::string& source, unsigned& vertexValueCount, unsigned& indexCount, bool& hasNormals, bool& hasColors,
    bool& hasTexCoords)
{
    vertexValueCount = 0;
    indexCount = 0;
    hasNormals = hasColors = hasTexCoords = false;
    PlyFile ply;
    std::string reason;
    // With this ruled out, the header length found below cannot exceed fileSize, and the unsigned
    // subtraction cannot wrap.
    if (headSize > fileSize) {
        logRefusal(source, "more bytes than the file's " + std::to_string(fileSize));
        return false;
    }
    if (!ply.openForReading(head, headSize, reason)) {
        logRefusal(source, reason);
        return false;
    }
    // A header line cut at the end of the first bytes may go on after them.
    if (ply.bytesLeft() == 0 && headSize < fileSize && head[headSize - 1] != '\n') {
        logRefusal(source, "header not whole within the first " + std::to_string(headSize) + " bytes");
        return false;
    }
    // What the parser has consumed is the header. If 4096 bytes were given and 3896 are left, it
    // is 200 bytes long, and a file of 10000 bytes has 9800 for its records.
    const std::uint64_t header = headSize - ply.bytesLeft();
    return plyCounts(ply, fileSize - header, source, vertexValueCount, indexCount, hasNormals, hasColors, hasTexCoords);
}

// Builds the complete file in memory. An empty optional list means the file gets no such
// properties; any other list must have one entry per point. On failure out is left unchanged.
bool ioPly::encodePly(std::string& out, const std::vector<MATH::point3<float>>& points,
    const std::vector<MATH::point3<float>>& normals, const std::vector<CORE::color>& colors,
    const std::vector<MATH::point2<float>>& texCoords, const std::vector<std::uint32_t>& indices, bool binary,
    SYSTEM::callBack* cb)
{
    const std::size_t nv = points.size();
    if ((!normals.empty() && normals.size() != nv) || (!colors.empty() && colors.size() != nv)
        || (!texCoords.empty() && texCoords.size() != nv))
        return false;
    // The same range rule that readCore enforces, so a file with an index out of range is never
    // produced.
    for (std::uint32_t i : indices)
        if (i >= nv)
            return false;
    progressRule progress(cb);
    progress.set(0);

    PlyFile ply;
    ply.createForWriting(binary ? PlyFile::PLY_BINARY_BE : PlyFile::PLY_ASCII, {"vertex", "face"});
    // This order becomes the order of the values in the file. Normals, texture coordinates and
    // colours follow the position when their lists are present.
    std::vector<PlyProperty> vp = {scalar("x", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, x)),
        scalar("y", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, y)),
        scalar("z", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, z))};
    if (!normals.empty()) {
        vp.push_back(scalar("nx", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, nx)));
        vp.push_back(scalar("ny", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, ny)));
        vp.push_back(scalar("nz", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, nz)));
    }
    if (!texCoords.empty()) {
        vp.push_back(scalar("texture_u", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, u)));
        vp.push_back(scalar("texture_v", PLY_FLOAT, PLY_FLOAT, offsetof(vertexRecord, v)));
    }
    if (!colors.empty()) {
        vp.push_back(scalar("red", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, red)));
        vp.push_back(scalar("green", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, green)));
        vp.push_back(scalar("blue", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, blue)));
        vp.push_back(scalar("alpha", PLY_UCHAR, PLY_UCHAR, offsetof(vertexRecord, alpha)));
    }
    // One or two indices left over at the end are not written: 7 indices give 2 faces.
    const std::size_t nf = indices.size() / 3;
    // The counts declared here must equal the number of putElement calls below, because a reader
    // relies on them to find the end of each element.
    ply.describeElement("vertex", nv, vp);
    ply.describeElement("face", nf, {faceIndices()});
    if (!ply.headerComplete())
        return false;
    ply.elementsSetup("vertex");
    // Room to avoid repeated growth, not a limit. In binary a full vertex takes 8 floats and 4
    // bytes, 36 in all, and a face exactly 1 + 3 * 4 = 13. The figures for text are estimates.
    ply.output().reserve(ply.output().size() + nv * (binary ? 40 : 80) + nf * (binary ? 13 : 30));
    for (std::size_t i = 0; i < nv; ++i) {
        progress.step(i, nv, 50);
        vertexRecord r;
        r.x = points[i].x;
        r.y = points[i].y;
        r.z = points[i].z;
        if (!normals.empty()) {
            r.nx = normals[i].x;
            r.ny = normals[i].y;
            r.nz = normals[i].z;
        }
        if (!texCoords.empty()) {
            r.u = texCoords[i].x;
            r.v = texCoords[i].y;
        }
        if (!colors.empty()) {
            r.red = colors[i].r;
            r.green = colors[i].g;
            r.blue = colors[i].b;
            r.alpha = colors[i].a;
        }
        ply.putElement(&r);
    }
    // Must come after the last vertex record and before the first face, since putElement is told
    // only the record and not its element.
    ply.elementsSetup("face");
    faceRecord f;
    // Set once for all faces; the loop replaces just the first three indices, and the count keeps
    // the others out of the file.
    f.count = 3;
    for (std::size_t j = 0; j < nf; ++j) {
        progress.step(j, nf, 50, 50);
        for (int c = 0; c < 3; ++c)
            f.indices[c] = static_cast<std::int32_t>(indices[3 * j + c]);
        ply.putElement(&f);
    }
    out.swap(ply.output());
    return true;
}

// Encodes fully before the path is touched, so lists that do not fit together leave an existing
// file as it was.
bool ioPly::writePlyToFile(const std::string& path, const std::vector<MATH::point3<float>>& points,
    const std::vector<MATH::point3<float>>& normals, const std::vector<CORE::color>& colors,
    const std::vector<MATH::point2<float>>& texCoords, const std::vector<std::uint32_t>& indices, bool binary,
    SYSTEM::callBack* cb)
{
    std::string image;
    if (!encodePly(image, points, normals, colors, texCoords, indices, binary, cb)) {
        logRefusal(path, "lists do not match the points");
        return false;
    }
    std::string reason;
    if (!MESH::FILEIO::writeFileAtomically(path, image, reason)) {
        logRefusal(path, reason);
        return false;
    }
    // Set only once the file is written; encodePly itself does not report the end.
    progressRule(cb).set(100);
    return true;
}

// Takes the flat layout that the flat reader delivers and regroups it for the overload above.
bool ioPly::writePlyToFile(const std::string& path, const std::vector<float>& points, const std::vector<float>& normals,
    const std::vector<unsigned char>& colors, const std::vector<float>& texCoords,
    const std::vector<std::uint32_t>& indices, bool binary, SYSTEM::callBack* cb)
{
    std::vector<MATH::point3<float>> p, n;
    std::vector<CORE::color> c;
    std::vector<MATH::point2<float>> t;
    // Written as i + 2 < size because size - 2 would wrap for a shorter list. Values that do not
    // fill a group are dropped: 7 floats give 2 points.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        p.emplace_back(points[i], points[i + 1], points[i + 2]);
    for (std::size_t i = 0; i + 2 < normals.size(); i += 3)
        n.emplace_back(normals[i], normals[i + 1], normals[i + 2]);
    for (std::size_t i = 0; i + 3 < colors.size(); i += 4)
        c.emplace_back(colors[i], colors[i + 1], colors[i + 2], colors[i + 3]);
    for (std::size_t i = 0; i + 1 < texCoords.size(); i += 2)
        t.emplace_back(texCoords[i], texCoords[i + 1]);
    // Lists of unequal length are caught by encodePly: 6 point floats make 2 points, and 4 colour
    // bytes make 1 colour, so the write is refused.
    return writePlyToFile(path, p, n, c, t, indices, binary, cb);
}

} // namespace VYR::IO::PLY

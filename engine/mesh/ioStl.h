// STL triangle files, binary and ASCII: static readers and writers over plain
// point, index and normal lists. The triangle mesh and the edit-mesh node
// answer their STL operations with them; STL is one of the two formats in
// which the models of a case arrive.
//
// Readers never trust the file: a binary count must fit the file
// (84 + 50 n <= size) before anything is reserved, every ASCII facet must
// carry its keywords and twelve numbers, and a refused file gives false, one
// console line with the path and the reason, and the output lists as they
// were. Writers check their input before creating anything and save through
// a temporary file and a rename.
//
// Coordinates are kept as the file gives them, NaN and infinities included:
// an ASCII number beyond float range is read as the C library reads it (an
// infinity, or a zero when too small). The boxes leave such a vertex out,
// which keeps it from the views' fits.
//
// Progress (when a callBack is given): 1 at the start, then every 5000
// facets 100 i / n (at least 1), then 100, each set only when it differs
// from the reporter's current value.
#pragma once

#include "engine/math/point3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::IO::STL {

// A file being written in pieces (writeStlHeaderToFile, addDataToFile,
// closeFile). Opaque to callers.
class stlFileStream;

class ioStl {
public:
    using points = std::vector<MATH::point3<float>>;

    enum STL_KIND { STL_BINARY = 0, STL_ASCII = 1 };

    ioStl() = default;
    ioStl(const ioStl&) = default;
    ioStl& operator=(const ioStl&) = default;
    virtual ~ioStl() = default;

    // --- reading: three points and one normal per facet, appended ----------------
    static bool readStlFromFile(const std::string& path, points& vertices, points& normals, SYSTEM::callBack* progress);
    // Flat form: nine floats and three normal floats per facet.
    static bool readStlFromFile(
        const std::string& path, std::vector<float>& vertices, std::vector<float>& normals, SYSTEM::callBack* progress);
    // Welded as read: each distinct position (its twelve bytes: 0.0 and
    // -0.0 differ) appended once, in the order of its first corner, and
    // three indices a facet into `vertices`; the normals are not kept.
    // Positions already in `vertices` are not welded with the new ones.
    static bool readWeldedStlFromFile(
        const std::string& path, points& vertices, std::vector<std::uint32_t>& indices, SYSTEM::callBack* progress);
    static bool readWeldedStlFromMemory(const unsigned char* data, std::size_t size, points& vertices,
        std::vector<std::uint32_t>& indices, SYSTEM::callBack* progress, const std::string& source = "memory");
    // Counts without keeping the data: vertexCount = 3 x faceCount.
    static bool readStlInfoFromFile(const std::string& path, unsigned& vertexCount, unsigned& faceCount);

    // The same on a byte span; `source` names it in the console line.
    static bool readStlFromMemory(const unsigned char* data, std::size_t size, points& vertices, points& normals,
        SYSTEM::callBack* progress, const std::string& source = "memory");
    // Binary when the size is exactly 84 + 50 n; else ASCII when the text
    // starts with "solid" and its next line is a parsable "facet normal";
    // else binary when a byte at offsets 84..211 is 128 or above; else ASCII.
    static STL_KIND probe(const unsigned char* data, std::size_t size);

    // --- writing ------------------------------------------------------------------------------
    // Facet f is normal f and the points at indices 3f, 3f+1, 3f+2. False,
    // with no file created, when there are fewer normals than facets or an
    // index is past the points.
    static bool writeStlToFile(const std::string& path, const points& vertices,
        const std::vector<std::uint32_t>& indices, const points& normals, bool binary, SYSTEM::callBack* progress);
    static bool writeStlToFile(const std::string& path, const std::vector<float>& vertices,
        const std::vector<float>& normals, bool binary, SYSTEM::callBack* progress);
    // The file image in memory (binary or ASCII), for writers and tests.
    static bool encodeStl(std::string& out, const points& vertices, const std::vector<std::uint32_t>& indices,
        const points& normals, bool binary, SYSTEM::callBack* progress);

    // Writing in pieces: a binary header with `count`, facets appended, then
    // closed. The pieces go to a temporary beside the file, which takes the
    // file's place at close as any save does (plat::fs::fileReplacement);
    // until then nothing under the path changes. Null from the header when
    // the file cannot be written (a folder that takes no file, a file the
    // user may not write). The caller keeps the count right.
    static stlFileStream* writeStlHeaderToFile(const std::string& path, unsigned count);
    static bool addDataToFile(stlFileStream* stream, const points& vertices, const std::vector<std::uint32_t>& indices,
        const points& normals, SYSTEM::callBack* progress);
    // Finishes the file and releases the stream; false when the file could
    // not be completed.
    static bool closeFile(stlFileStream* stream);
};

} // namespace VYR::IO::STL

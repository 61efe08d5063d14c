// Reading STL and PLY through the mesh readers, writing STL, PLY and the
// PTS point list.
#include "engine/postprocessing/progressReport.h"
#include "engine/postprocessing/triMesh.h"

#include "engine/core/ioFile.h"
#include "engine/mesh/ioPly.h"
#include "engine/mesh/ioStl.h"
#include "platform/crt/format.h"
#include "platform/fs/paths.h"

#include <algorithm>
#include <cctype>

namespace VYR::MESH::POSTPROCESSING {

namespace {

std::string upper(std::string s)
{
    // The unsigned char cast matters: toupper is undefined for negative values other than EOF, and
    // a byte above 127 is negative where char is signed.
    for (char& c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

} // namespace

// The upper-cased extension, dot included, picks the reader, so "a.stl" and "A.STL" load alike. An
// unknown extension returns false before the mesh is cleared, so its old content survives. STL
// files come in with their duplicate vertices kept.
bool triMesh::readFromFile(const std::string& path, SYSTEM::callBack* progress)
{
    const std::string ext = upper(plat::fs::splitPath(path).extension);
    if (ext == ".STL")
        return readStlFromFile(path, false, progress);
    if (ext == ".PLY" || ext == ".TMP" || ext == ".OCD" || ext == ".M")
        return readPlyFromFile(path, progress);
    return false;
}

bool triMesh::readStlFromFile(const std::string& path, bool removeDuplicates, SYSTEM::callBack* progress)
{
    // From here on a failure leaves the mesh empty, not with its former content.
    clear();
    unsigned vertexCount = 0, facetCount = 0;
    // Only the success of this call matters here; neither count is used afterwards.
    if (!IO::STL::ioStl::readStlInfoFromFile(path, vertexCount, facetCount))
        return false;
    // The reader itself reserves only what the file can hold.
    std::vector<point> normals;
    if (!IO::STL::ioStl::readStlFromFile(path, vertexPositions, normals, progress)) {
        clear();
        return false;
    }
    // Drops an incomplete last triangle: 11 positions give nv = 9 and three faces. Each corner
    // keeps a vertex of its own, so face f uses 3f, 3f + 1 and 3f + 2.
    const unsigned nv = vn() - vn() % 3;
    vertexPositions.resize(nv);
    faceIndices.resize(nv);
    for (unsigned i = 0; i < nv; ++i)
        faceIndices[i] = i;
    // The facet normals are kept as face normals.
    if (normals.size() == nv / 3)
        faceNormals.swap(normals);
    // Merging waits until positions and indices form a complete mesh.
    if (removeDuplicates)
        removeDuplicateVertices();
    return true;
}

bool triMesh::readPlyFromFile(const std::string& path, SYSTEM::callBack* progress)
{
    clear();
    unsigned valueCount = 0, indexCount = 0;
    bool hasNormals = false, hasColors = false, hasTex = false, textureMissing = false;
    if (!IO::PLY::ioPly::readPlyInfoFromFile(
            path, valueCount, indexCount, hasNormals, hasColors, hasTex, textureMissing))
        return false;
    // Texture coordinates and the texture name are read because the reader delivers them; the mesh
    // does not keep them.
    std::vector<MATH::point2<float>> texCoords;
    std::string textureFile;
    if (!IO::PLY::ioPly::readPlyFromFile(
            path, vertexPositions, vertexNormals, vertexColors, texCoords, faceIndices, textureFile, progress)) {
        clear();
        return false;
    }
    // Every corner must name a vertex; the reader refuses such files, and
    // this mesh checks again rather than trust any reader.
    const unsigned nv = vn();
    // With 8 vertices, index 7 passes and index 8 rejects the whole file. A file with vertices but
    // no faces passes, since the empty index list meets both conditions.
    if (faceIndices.size() % 3 != 0
        || std::any_of(faceIndices.begin(), faceIndices.end(), [nv](unsigned i) { return i >= nv; })) {
        clear();
        return false;
    }
    return true;
}

bool triMesh::writeToFile(const std::string& path, bool withColors, SYSTEM::callBack* progress) const
{
    // At least five characters are needed, as in "a.ply". This also keeps size() - 3 below from
    // wrapping.
    if (path.size() <= 4)
        return false;
    const std::string tail = upper(path.substr(path.size() - 3));
    // STL and PLY are both written in binary form from here; withColors has no effect on STL.
    if (tail == "STL")
        return writeStlToFile(path, true, progress);
    if (tail == "PLY")
        return writePlyToFile(path, withColors, true, progress);
    if (tail == "PTS")
        return writePtsToFile(path, withColors, progress);
    return false;
}

bool triMesh::writeStlToFile(const std::string& path, bool binary, SYSTEM::callBack* progress) const
{
    if (vn() == 0)
        return false;
    if (hasFN())
        return IO::STL::ioStl::writeStlToFile(path, vertexPositions, faceIndices, faceNormals, binary, progress);
    // The writer still gets one normal per face, all of them zero, when the mesh has no face
    // normals.
    const std::vector<point> zero(fn(), point(0, 0, 0));
    return IO::STL::ioStl::writeStlToFile(path, vertexPositions, faceIndices, zero, binary, progress);
}

bool triMesh::writePlyToFile(const std::string& path, bool withColors, bool binary, SYSTEM::callBack* progress) const
{
    if (vn() == 0)
        return false;
    // Normals and colours that no longer match the vertices (left behind by
    // added vertices) are not written: the writer would refuse them.
    static const std::vector<point> noNormals;
    static const std::vector<color> noColors;
    static const std::vector<MATH::point2<float>> noTex;
    // Each conditional chooses between const lvalues of one type, so it yields a reference and
    // copies no vector.
    return IO::PLY::ioPly::writePlyToFile(path, vertexPositions, hasVN() ? vertexNormals : noNormals,
        withColors && hasVC() ? vertexColors : noColors, noTex, faceIndices, binary, progress);
}

std::string triMesh::ptsText(bool withColors, SYSTEM::callBack* progress) const
{
    // Header flag and vertex lines both follow w, so the header cannot announce colours that the
    // lines lack.
    const bool w = withColors && hasVC();
    const unsigned nv = vn();
    std::string text;
    // An estimate to save reallocations: 400 bytes for the header and 40 per vertex. The
    // multiplication is done in size_t; longer lines merely let the string grow.
    text.reserve(400 + std::size_t(nv) * 40);
    text += "#Version 2.0\nShell Type : MEASURED\nImage File : (NONE)\nTransform Matrix\n\n"
            "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n\nProjection Matrix\n\n"
            "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n\n";
    text += plat::crt::format("Number Of Vertices : %u\n\nHas Vertex Color : %d\n\n", nv, w ? 1 : 0);
    if (progress)
        progress->setValue(0);
    for (unsigned i = 0; i < nv; ++i) {
        // The ull suffix widens the product: in 32 bits, i * 100 would wrap from i = 42949673 on.
        reportProgress(progress, int(i * 100ull / nv));
        const point& p = vertexPositions[i];
        // %g keeps six significant digits, so 123.45678 is written as 123.457.
        text += plat::crt::format("%g %g %g", double(p.x), double(p.y), double(p.z));
        if (w) {
            const color& c = vertexColors[i];
            text += plat::crt::format(" %u %u %u", unsigned(c.r), unsigned(c.g), unsigned(c.b));
        }
        text += '\n';
    }
    reportProgress(progress, 100);
    return text;
}

bool triMesh::writePtsToFile(const std::string& path, bool withColors, SYSTEM::callBack* progress) const
{
    if (vn() == 0)
        return false;
    return IO::ioFile::writeToFile(path, ptsText(withColors, progress));
}

} // namespace VYR::MESH::POSTPROCESSING

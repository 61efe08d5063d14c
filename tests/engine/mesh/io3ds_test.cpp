/*
 * Feeds hand-built 3DS chunk bytes to the reader in memory and checks the flat arrays it returns,
 * or its refusal. The input strings come from the chunk helpers, so a test can nest, cut short or
 * mislabel a chunk at will. A refused read has to leave the caller's mesh list alone and print one
 * console line, which the capture object counts. The last test turns to the model file operations,
 * which refuse whatever they are given here.
 */
#include "engine/mesh/io3ds.h"
#include "engine/mesh/ioMesh.h"

#include "tests/engine/mesh/chunk3ds.h"
#include "tests/engine/system/consoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using VYR::IO::io3ds;
using VYR::IO::mesh3ds;
using namespace chunk3ds;

namespace {

bool read(const std::string& bytes, std::vector<mesh3ds>& meshes)
{
    return io3ds::readFromMemory(bytes.data(), bytes.size(), meshes);
}

TEST(io3ds, readsTheMeshesOfTheEditorData)
{
    std::vector<mesh3ds> meshes;
    ASSERT_TRUE(read(tetrahedron(), meshes));
    ASSERT_EQ(meshes.size(), 1u);
    const mesh3ds& m = meshes[0];
    EXPECT_EQ(m.name, "tetra");
    EXPECT_EQ(m.vertexCount(), 4u);
    // The arrays are flat: three floats a vertex, so index 3 is the x of vertex 1.
    EXPECT_EQ(m.vertices[3], 1.0f);
    EXPECT_EQ(m.faceCount(), 4u);
    EXPECT_EQ(m.faces, (std::vector<std::uint32_t>{0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2}));
    // One mask a face, in face order, so four faces give four entries.
    EXPECT_EQ(m.smoothingGroups, (std::vector<std::uint32_t>{1, 1, 2, 4}));
    // v is flipped: (1, 0) reads (1, 1).
    EXPECT_EQ(m.textureCoordinates[2], 1.0f);
    EXPECT_EQ(m.textureCoordinates[3], 1.0f);
}

TEST(io3ds, aFaceListWithoutTailHasNoSmoothingAndUnknownChunksAreSkipped)
{
    // The unknown chunk stands before the vertex list, so the reader must step over it by its
    // length to find the vertices. A second one follows the main chunk at the top level.
    const std::string unknown = chunk(0x4160, std::string(48, 'x'));
    const std::string bytes = file("t", unknown + vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + faceList({0, 1, 2}));
    std::vector<mesh3ds> meshes;
    ASSERT_TRUE(read(bytes + chunk(0x0002, "abcd"), meshes));
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].faceCount(), 1u);
    EXPECT_TRUE(meshes[0].smoothingGroups.empty());
}

TEST(io3ds, hostileFilesAreRefusedAndTheOutputKept)
{
    const std::string good = vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The count claims 65535 vertices, but the 24 bytes after it hold only two of 12 bytes each.
    std::string hugeCount;
    put16(hugeCount, 0xFFFF);
    hugeCount += std::string(24, '\0');
    // Main chunks nested 1 MiB deep overflowed the walker's stack.
    std::string nested;
    // Each header is 6 bytes and each length is 6 less than its parent's, from 1048572 down to 6.
    // Every chunk thus fits its parent exactly, and the depth is what remains to refuse.
    for (std::uint32_t length = (1u << 20) / 6 * 6; length >= 6; length -= 6) {
        put16(nested, 0x4D4D);
        put32(nested, length);
    }
    const std::string cases[] = {
        "", nested, std::string(5, '\0'),                             // header cut short
        chunk(0x4D4D, "", 3),                                         // shorter than its header
        chunk(0x4D4D, "abc", 4000),                                   // past the file
        chunk(0x4D4D, chunk(0x3D3D, "abcdef", 30)),                   // past its parent
        file("t", chunk(0x4110, hugeCount)),                          // count beyond its chunk
        file("t", good + faceList({0, 1, 9})),                        // vertex out of range
        file("t", good + faceList({0, 1, 2}, chunk(0x4150, "\1\0"))), // groups cut short
        file("t", good + chunk(0x4120, "\x05")),                      // face list without count
    };
    VYR::TEST::consoleCapture console;
    for (const std::string& bytes : cases) {
        // Two meshes are put in beforehand, so a reader that cleared or appended before it failed
        // would show in the size.
        std::vector<mesh3ds> meshes(2);
        EXPECT_FALSE(read(bytes, meshes)) << bytes.size();
        EXPECT_EQ(meshes.size(), 2u);
    }
    // The capture spans the whole loop: one line for each refused case.
    EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), std::ssize(cases));
}

TEST(io3ds, aFewNestedMainChunksStillRead)
{
    // Nesting as such is allowed; only the extreme depth of the hostile case is refused.
    const std::string bytes = chunk(0x4D4D, chunk(0x4D4D, tetrahedron()));
    std::vector<mesh3ds> meshes;
    ASSERT_TRUE(read(bytes, meshes));
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].faceCount(), 4u);
}

TEST(ioMesh, modelOperationsRefuseWithoutTouchingTheMesh)
{
    const auto dir = std::filesystem::temp_directory_path();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load below.
    std::ofstream(dir / "m.vyr", std::ios::binary) << "bytes";
    alignas(64) char storage[64] = {};
    auto* notAMesh = reinterpret_cast<VYR::MESH::mesh*>(storage); // never dereferenced
    VYR::TEST::consoleCapture console;
    EXPECT_FALSE(VYR::IO::ioMesh::loadVYRMeshFromFile((dir / "m.vyr").string(), notAMesh));
    EXPECT_FALSE(VYR::IO::ioMesh::loadVYRMeshFromFile((dir / "none.vyr").string(), notAMesh));
    EXPECT_FALSE(VYR::IO::ioMesh::loadVYRMeshFromMemory("x", 1, notAMesh));
    EXPECT_FALSE(VYR::IO::ioMesh::loadVYRMeshFromZipFile((dir / "none.zip").string(), "a", notAMesh));
    EXPECT_FALSE(VYR::IO::ioMesh::saveVYRMeshToFile((dir / "out.vyr").string(), nullptr));
    EXPECT_FALSE(VYR::IO::ioMesh::load3DSFromFile((dir / "m.3ds").string(), notAMesh));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vyr"));
    // Six calls with at least one line each; a call may print more.
    EXPECT_GE(std::count(console.text.begin(), console.text.end(), '\n'), 6);
}

} // namespace

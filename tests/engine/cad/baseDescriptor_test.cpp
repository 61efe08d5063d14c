/*
 * Checks how an outline descriptor yields its seven corner points, how shape parameters copy with
 * or without mirroring, and how a polygon model is written as OBJ text. The text tests build a
 * one-triangle sketch, hand it per-point offsets and a layer count, and compare the whole output
 * string, so vertex order, face winding and trailing spaces all count. The file test runs the same
 * triangle through the model's stored offsets and reads the bytes back from the temporary folder.
 */
#include <gtest/gtest.h>

#include "engine/cad/baseDescriptor.h"
#include "engine/core/ioFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace VYR::ORTHOENGINE;
using VYR::CADENGINE::cadRep;

namespace {

// A failed read gives a marker text, so an absent file can't be mistaken for the empty one that
// mismatched offsets produce. The buffer is copied by length and then released here with free.
std::string readBytes(const std::string& path)
{
    void* data = nullptr;
    std::uint32_t length = 0;
    if (!VYR::IO::ioFile::readFromFile(path, data, length, true))
        return "<missing>";
    std::string bytes(static_cast<const char*>(data), length);
    std::free(data);
    return bytes;
}

// The sketch holds the model, so the returned pointer is good only while rep lives. In a fresh rep
// the three points get indices 0, 1 and 2, which the OBJ text shows as 1, 2 and 3.
virtualBaseModel* triangle(cadRep& rep)
{
    auto* model = rep.addPolygon<virtualBaseModel>();
    model->indices = {rep.addPoint({0, 0, 0}), rep.addPoint({1, 0, 0}), rep.addPoint({0, 1, 0})};
    return model;
}

} // namespace

TEST(baseDescriptor, defaultOutlineFollowsTheBackOffset)
{
    baseDescriptor d;
    d.backOffset = 4;
    // The back offset is added to each y of the built-in outline: the apex goes from 120 to 124
    // and the back edge from 0 to 4.
    d.outline = {{1, 1, 1}, {2, 2, 2}}; // not seven points: ignored
    std::vector<cadPoint3> out{{9, 9, 9}};
    d.getOutline(out);
    const std::vector<cadPoint3> expected
        = {{0, 124, 0}, {30, 84, 0}, {60, 64, 0}, {50, 4, 0}, {-50, 4, 0}, {-60, 64, 0}, {-30, 84, 0}};
    EXPECT_EQ(out, expected);
    // Eight points are refused just as two are: the count must be exactly seven.
    d.outline.resize(8);
    d.getOutline(out);
    EXPECT_EQ(out, expected);
}

TEST(baseDescriptor, storedOutlineMovesItsBackEdgeToTheBackOffset)
{
    downBaseDescriptor d;
    d.backOffset = 2;
    // The stored back edge lies at y 7 and the offset asks for 2, so the whole outline shifts by 2
    // - 7 = -5, while x and z stay, even the apex's z of 1.
    d.outline = {{0, 50, 1}, {10, 30, 0}, {20, 20, 0}, {15, 7, 0}, {-15, 7, 0}, {-20, 20, 0}, {-10, 30, 0}};
    std::vector<cadPoint3> out;
    d.getOutline(out);
    ASSERT_EQ(out.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], cadPoint3(d.outline[i].x, d.outline[i].y - 5, d.outline[i].z)) << i;
}

TEST(baseShapeParameters, mirroredCopyWritesSilentlyAndNegatesTheAuxiliaryValue)
{
    baseShapeParameters src;
    src.useFixedHeight = true;
    src.midSideDepth = 11;
    src.rearSideDepth = 12;
    src.backOffset = 13;
    src.backWidth = 14;
    src.auxiliaryValue = 3;
    src.extraFlag = 7;
    baseShapeParameters dst;
    // Both sides start out true, so the false expected below must have been written by the copy.
    dst.useFixedHeight = true;
    int notified = 0;
    struct counter {
        int* n;
        void onChange() { ++*n; }
    } c{&notified};
    dst.backWidth.registerEventOnChangeValue(
        VYR::SYSTEM::fieldBase::handlerPointer(VYR::SYSTEM::delegate::fromMethod<&counter::onChange>(&c)));
    src.copyMirroredTo(dst);
    EXPECT_FALSE(dst.useFixedHeight.cV());
    EXPECT_EQ(dst.midSideDepth.cV(), 11);
    EXPECT_EQ(dst.rearSideDepth.cV(), 12);
    EXPECT_EQ(dst.backOffset.cV(), 13);
    EXPECT_EQ(dst.backWidth.cV(), 14);
    EXPECT_EQ(dst.auxiliaryValue.cV(), -3);
    EXPECT_EQ(notified, 0);

    // Plain copying, unlike the mirrored form, keeps the fixed height flag and the sign of the
    // auxiliary value.
    const baseShapeParameters copy(src);
    EXPECT_TRUE(copy.useFixedHeight.cV());
    EXPECT_EQ(copy.auxiliaryValue.cV(), 3);
    EXPECT_EQ(copy.extraFlag, 7);
}

TEST(virtualBaseModel, writesLayersSideQuadsAndTheBaseCap)
{
    cadRep rep;
    const virtualBaseModel* model = triangle(rep);
    // An offset is the full way to the last layer, split evenly among the layers: 10 over two
    // layers puts rings at z 5 and 10. Each side quad takes two corners of the new ring, then the
    // same two of the previous ring backwards.
    const std::vector<cadPoint3> up(3, cadPoint3(0, 0, 10));
    struct writeCase {
        const char* name;
        std::vector<cadPoint3> offsets;
        std::uint32_t count;
        float yShift;
        std::string text;
    };
    const writeCase cases[] = {
        {"two layers", up, 2, 0.0f,
            "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
            "v 0 0 5\nv 1 0 5\nv 0 1 5\nf 4 5 2 1\nf 5 6 3 2\nf 6 4 1 3\n"
            "v 0 0 10\nv 1 0 10\nv 0 1 10\nf 7 8 5 4\nf 8 9 6 5\nf 9 7 4 6\n"
            "f 1 2 3 \n"},
        {"no layers, however far", std::vector<cadPoint3>(3, cadPoint3(0, 0, 1e6f)), 0, 0.0f,
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 \n"},
        {"shifted in y", up, 1, 2.5f,
            "v 0 2.5 0\nv 1 2.5 0\nv 0 3.5 0\nv 0 2.5 10\nv 1 2.5 10\nv 0 3.5 10\n"
            "f 4 5 2 1\nf 5 6 3 2\nf 6 4 1 3\nf 1 2 3 \n"},
        {"offsets that do not match", {{0, 0, 1}}, 2, 0.0f, ""},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        model->writeToString(text, c.offsets, c.count, c.yShift);
        EXPECT_EQ(text, c.text) << c.name;
    }

    // No points and no offsets match in number, so this isn't refused; three layers of nothing
    // leave just the empty cap line.
    cadRep emptyRep;
    std::string text;
    emptyRep.addPolygon<virtualBaseModel>()->writeToString(text, {}, 3, 0.0f);
    EXPECT_EQ(text, "f \n");
}

TEST(virtualBaseModel, fileFormsWriteCrLfAndAnEmptyFileForMismatchedOffsets)
{
    cadRep rep;
    virtualBaseModel* model = triangle(rep);
    const std::string path = ::testing::TempDir() + "virtualBaseModel.obj";

    // Fresh from a builder: no offsets for three points.
    ASSERT_TRUE(model->writeToFile(path.c_str()));
    // Mismatched offsets still count as a successful write.
    EXPECT_EQ(readBytes(path), "");

    model->layerOffsets.assign(3, cadPoint3(0, 0, -200));
    model->layerCount = 1;
    ASSERT_TRUE(model->writeToFile(path.c_str()));
    EXPECT_EQ(readBytes(path),
        "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n"
        "v 0 0 -200\r\nv 1 0 -200\r\nv 0 1 -200\r\n"
        "f 4 5 2 1\r\nf 5 6 3 2\r\nf 6 4 1 3\r\nf 1 2 3 \r\n");
    std::remove(path.c_str());

    EXPECT_FALSE(model->writeToFile((::testing::TempDir() + "no/such/folder/base.obj").c_str()));
}

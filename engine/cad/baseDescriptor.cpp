/*
 * Supplies the outline of a base, copies its editable parameters and writes a sketch polygon as a
 * layered text mesh. Both file writers end in writeToString, which lets writeLayeredSolid build
 * the whole text in memory before ioFile stores it. The layers depend on one offset per polygon
 * point, and a list of another length yields empty text.
 */
#include "engine/cad/baseDescriptor.h"

#include "engine/core/ioFile.h"

#include <sstream>

namespace VYR::ORTHOENGINE {

using VYR::CADENGINE::formatNumber;

void baseDescriptor::getOutline(std::vector<cadPoint3>& out) const
{
    if (outline.size() == 7) {
        out = outline;
        // Point 3 defines the back edge: if it lies at y = 10 and backOffset is -5, every point
        // moves by -15. The shift is applied to the copy, so the stored outline stays as it was.
        const float shift = backOffset - out[3].y;
        for (auto& p : out)
            p.y += shift;
        return;
    }
    // The default shape is fixed; of the descriptor's parameters only backOffset enters it.
    const float B = backOffset;
    out.clear();
    out.insert(out.end(),
        {{0, B + 120, 0}, {30, B + 80, 0}, {60, B + 60, 0}, {50, B, 0}, {-50, B, 0}, {-60, B + 60, 0},
            {-30, B + 80, 0}});
}

baseShapeParameters::baseShapeParameters()
    : useFixedHeight(false)
    , midSideDepth(50.0f)
    , rearSideDepth(30.0f)
    , backOffset(0.0f)
    , backWidth(100.0f)
    , auxiliaryValue(0.0f)
{
}

// Each field is built from the other's plain value rather than from the field object itself.
baseShapeParameters::baseShapeParameters(const baseShapeParameters& other)
    : useFixedHeight(other.useFixedHeight.cV())
    , midSideDepth(other.midSideDepth.cV())
    , rearSideDepth(other.rearSideDepth.cV())
    , backOffset(other.backOffset.cV())
    , backWidth(other.backWidth.cV())
    , auxiliaryValue(other.auxiliaryValue.cV())
    , extraFlag(other.extraFlag)
{
}

// extraFlag is not written, so dst keeps its own.
void baseShapeParameters::copyMirroredTo(baseShapeParameters& dst) const
{
    dst.useFixedHeight.V() = false;
    dst.midSideDepth.V() = midSideDepth.cV();
    dst.rearSideDepth.V() = rearSideDepth.cV();
    dst.backOffset.V() = backOffset.cV();
    dst.backWidth.V() = backWidth.cV();
    dst.auxiliaryValue.V() = -auxiliaryValue.cV();
}

void writeLayeredSolid(const VYR::CADENGINE::cadPolygon& model, std::ostream& out,
    const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift)
{
    // Resets the stream's error state only; text already in it stays.
    out.clear();
    const std::size_t n = model.indices.size();
    if (offsets.size() != n)
        return;
    auto vertex = [&](float x, float y, float z) {
        out << "v " << formatNumber(x) << ' ' << formatNumber(y) << ' ' << formatNumber(z) << '\n' << std::flush;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const cadPoint3& p = model.point(i);
        vertex(p.x, p.y + yShift, p.z);
    }
    if (count > 0) {
        const float reciprocal = 1.0f / static_cast<float>(count);
        std::vector<cadPoint3> step(n), acc(n);
        // acc starts at one step, so layer 1 is already displaced. With count 4 and an offset of
        // 20 in z, the rings lie at 5, 10, 15 and 20.
        for (std::size_t i = 0; i < n; ++i)
            acc[i] = step[i] = offsets[i] * reciprocal;
        for (std::uint32_t k = 1; k <= count; ++k) {
            // s counts the vertices before the previous ring, and face indices start at 1. With 7
            // points, k = 1 and i = 6, t wraps to 0 and the quad is 14 8 1 7.
            const std::size_t s = static_cast<std::size_t>(k - 1) * n;
            for (std::size_t i = 0; i < n; ++i) {
                const cadPoint3& p = model.point(i);
                vertex(p.x + acc[i].x, p.y + acc[i].y + yShift, p.z + acc[i].z);
                acc[i] += step[i];
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t t = (i + 1) % n;
                out << "f " << s + n + 1 + i << ' ' << s + n + 1 + t << ' ' << s + 1 + t << ' ' << s + 1 + i << '\n'
                    << std::flush;
            }
        }
    }
    out << "f ";
    for (std::size_t i = 1; i <= n; ++i)
        out << i << ' ';
    out << '\n' << std::flush;
}

// Calls the virtual overload, so an override of that one applies here too.
bool virtualBaseModel::writeToFile(const char* path) const { return writeToFile(path, layerOffsets, layerCount, 0.0f); }

void virtualBaseModel::writeToString(
    std::string& out, const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift) const
{
    std::ostringstream text;
    writeLayeredSolid(*this, text, offsets, count, yShift);
    out = text.str();
}

bool virtualBaseModel::writeToFile(
    const char* path, const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift) const
{
    std::string text;
    writeToString(text, offsets, count, yShift);
    return VYR::IO::ioFile::writeToFile(path, text);
}

} // namespace VYR::ORTHOENGINE

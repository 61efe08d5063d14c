/*
 * Opens a binary case in two passes: the first reads just the four model counts and prices the
 * case against the worksheet's bound, and the second loads the whole file and parses it in memory.
 * Parsing runs strictly in file order, because each section starts where the one before it ended;
 * a single position, shared by reference between the readers, carries that. Everything is parsed
 * into a separate reading worksheet, which is swapped with the open case once all of it was read.
 * A failure before that drops the reading worksheet and reports through the shared failure
 * functions.
 */
#include "app/cases/orthoipadCaseFile.h"

#include "app/cases/orthoCaseFile.h"
#include "app/cases/workSheet.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr size_t TEXT_OPENED = 60;

// Little-endian fields read one by one, never past size.
class byteReader {
public:
    // Position is held by reference, so each read also advances the caller's variable, and two
    // readers on the same variable continue one another.
    byteReader(const std::uint8_t* data, std::size_t size, std::size_t& position)
        : data(data)
        , size(size)
        , position(position)
    {
    }
    // The comparison keeps the unsigned subtraction from wrapping to a huge count when position
    // lies past size.
    std::size_t remaining() const { return position <= size ? size - position : 0; }
    bool u32(std::uint32_t& out)
    {
        // Short input fails before anything is consumed: position and out stay as they were.
        if (remaining() < 4)
            return false;
        const std::uint8_t* p = data + position;
        // Assembling the value from single bytes makes it independent of the host's byte order and
        // of the alignment of p. Bytes 93 60 13 00 give 0x00136093, which is 1269907.
        out = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        position += 4;
        return true;
    }
    bool i32(std::int32_t& out)
    {
        std::uint32_t u;
        if (!u32(u))
            return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    bool f32(float& out)
    {
        std::uint32_t u;
        if (!u32(u))
            return false;
        out = std::bit_cast<float>(u);
        return true;
    }
    bool text(std::string& out)
    {
        std::int32_t length;
        // The sign is tested before the casts, which would turn a negative length into a huge one.
        // A length of 0 is valid and gives an empty string. When the length is refused, its own
        // four bytes are already consumed.
        if (!i32(length) || length < 0 || std::uint32_t(length) > ORTHOIPAD_MAX_STRING
            || std::size_t(length) > remaining())
            return false;
        out.assign(reinterpret_cast<const char*>(data + position), std::size_t(length));
        position += std::size_t(length);
        return true;
    }
    bool matrix(VYR::MATH::matrix4<float>& out)
    {
        // One check for all 16 floats, so the reads below cannot fail and a short buffer consumes
        // nothing.
        if (remaining() < 64)
            return false;
        for (float& v : out.m)
            f32(v);
        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t& position;
};

void setValue(VYR::SYSTEM::callBack* progress, float v)
{
    if (progress != nullptr)
        progress->setValue(v);
}

} // namespace

VYR::MATH::matrix4<float> orthoipadModelFrame()
{
    static constexpr std::uint32_t bits[16] = {0x3b3eed9e, 0xbddc1dc3, 0x3de18259, 0, 0x3abb7b67, 0x3e11a871,
        0xbe894957, 0, 0xb6ac2d12, 0xbe3861a4, 0x3e9f0f21, 0, 0xbf960f46, 0xbfb8915c, 0xc33207d6, 0x3f800000};
    VYR::MATH::matrix4<float> m;
    for (int k = 0; k < 16; ++k)
        m.m[k] = std::bit_cast<float>(bits[k]);
    return m;
}

bool readOrthoipadModels(
    const std::uint8_t* buffer, std::size_t size, std::size_t& position, modelSet& set, VYR::SYSTEM::callBack* progress)
{
    byteReader in(buffer, size, position);
    const VYR::MATH::matrix4<float> frame = orthoipadModelFrame();
    for (unsigned i = 0; i < 2 && i < set.meshCount(); ++i) {
        setValue(progress, 1);
        VYR::MESH::EDITING::editMeshNode& mesh = set.mesh(i);
        mesh.clear();
        // The sum of both counts must fit as well as each alone: with 120 bytes left there is room
        // for 10 entries, so 6 vertices and 5 faces are refused. This comes before the vectors are
        // sized, so a false count cannot cause a huge allocation.
        std::uint32_t vertices = 0, faces = 0;
        if (!in.u32(vertices) || !in.u32(faces))
            return false;
        // Each vertex and each triangle takes 12 bytes: refuse counts the bytes cannot hold.
        if (vertices > in.remaining() / 12 || faces > in.remaining() / 12
            || std::uint64_t(vertices) + faces > in.remaining() / 12)
            return false;
        // Read into flat arrays, then hand them to the mesh in one step.
        std::vector<VYR::MATH::point3<float>> points(vertices);
        // The results of these reads can be ignored, since the count check has shown that the
        // bytes are there.
        for (auto& p : points) {
            in.f32(p.x);
            in.f32(p.y);
            in.f32(p.z);
        }
        setValue(progress, 60);
        std::vector<std::uint32_t> corners(std::size_t(faces) * 3);
        for (std::uint32_t& c : corners) {
            in.u32(c);
            // Indices are 0-based, so one equal to the vertex count is already out of range. On
            // this return the mesh stays cleared, while an earlier model stays built.
            if (c >= vertices)
                return false;
        }
        {
            VYR::MESH::EDITING::editMeshNode::editLock guard(mesh);
            mesh.getEditMesh()->buildFromTriangles(points, corners);
        }
        setValue(progress, 90);
        mesh.transform(frame);
    }
    // Reached only after the loop has finished, so a set whose reading stopped early does not get
    // the flag here.
    set.setFlag(modelSet::LOADED);
    setValue(progress, 100);
    return true;
}

bool readOrthoipadCase(
    const std::uint8_t* buffer, std::size_t size, orthoWorkSheet& sheet, VYR::SYSTEM::callBack* progress)
{
    if (size < ORTHOIPAD_MIN_SIZE || size > ORTHOIPAD_MAX_SIZE)
        return false;
    std::size_t position = 0;
    byteReader in(buffer, size, position);
    std::int32_t magic = 0;
    if (!in.i32(magic) || magic != ORTHOIPAD_MAGIC)
        return false;
    orthoModelSet& set = sheet.getOrthoModelSet(0);
    if (!readOrthoipadModels(buffer, size, position, set, progress))
        return false;
    set.setFlag(modelSet::LOCAL_ORIGIN);
    setValue(progress, 98);
    // This is the order of the strings in the file; changing it would put texts into the wrong
    // fields.
    static constexpr unsigned entries[7] = {workSheet::CASE_CODE, workSheet::SURGERY, workSheet::DOCTOR,
        workSheet::PATIENT, workSheet::PATIENT_ADDRESS, workSheet::PATIENT_CITY, workSheet::PATIENT_COUNTRY};
    for (unsigned entry : entries)
        if (!in.text(sheet.caseInfo[entry]))
            return false;
    // Both matrices are read into locals first, so the set receives either both transforms or
    // neither.
    VYR::MATH::matrix4<float> upper, lower;
    if (!in.matrix(upper) || !in.matrix(lower))
        return false;
    set.setFlag(modelSet::VIRTUAL_BASE);
    set.openedMouthUpper = upper;
    set.openedMouthLower = lower;
    return true;
}

std::uint64_t orthoipadOpenBytes(std::uint64_t fileBytes, const std::uint32_t counts[4])
{
    // The file's bytes count in full because its buffer stays allocated while the meshes are
    // built. The sums are 64-bit, since 3 * faces can exceed 32 bits.
    std::uint64_t bytes = fileBytes, lists = 0;
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t vertices = counts[2 * i], faces = counts[2 * i + 1];
        // The mesh with a flag for each vertex and face, and the flat lists
        // it is built from.
        bytes += VYR::MESH::editMesh::openBytes(vertices, faces, 3 * faces) + vertices + faces;
        // The larger model counts, not the sum, because the lists of one model are freed before
        // the next is read. Counts 100, 200, 50, 80 give max(3600, 1560) = 3600.
        lists = std::max(lists, 12 * vertices + 12 * faces);
    }
    return bytes + lists;
}

namespace {

// The two models' counts from the file's head, without reading the rest:
// V0 and F0 after the magic, V1 and F1 after the first model's arrays.
bool readModelCounts(std::ifstream& file, std::uint64_t size, std::uint32_t counts[4])
{
    auto u32 = [&file](std::uint32_t& v) {
        unsigned char b[4];
        if (!file.read(reinterpret_cast<char*>(b), 4))
            return false;
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        return true;
    };
    // The file was opened at its end, so the seek is needed; it skips the magic, which
    // readOrthoipadCase checks later.
    file.seekg(4);
    if (!u32(counts[0]) || !u32(counts[1]))
        return false;
    // With V0 = 100 and F0 = 200 the second pair of counts starts at 12 + 3600 = 3612, and the
    // file must reach at least 3620 bytes.
    const std::uint64_t second = 12 + 12 * (std::uint64_t(counts[0]) + counts[1]);
    if (second + 8 > size)
        return false;
    file.seekg(std::streamoff(second));
    return u32(counts[2]) && u32(counts[3]);
}

} // namespace

void openOrthoipadCaseFile(const std::string& path, orthoWorkSheet& sheet, unsigned nextState)
{
    caseHost& host = sheet.host;
    // Each early return below must first go through failure or caseNotOpenedForMemory, which
    // enable the window again.
    host.enableWindow(false);
    host.setProgress(1);
    // The open case is not touched until the whole file was read.
    auto failure = [&](const std::string& reason) {
        VYR::SYSTEM::consoleLine("openOrthoipadCaseFile: " + path + ": " + reason);
        caseNotOpened(sheet);
    };
    // A FIFO, socket or device would block the reader for ever.
    if (const std::string why = plat::fs::whyNotRegularFile(path); !why.empty()) {
        failure(why);
        return;
    }
    std::vector<std::uint8_t> buffer;
    {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        if (!file) {
            failure("cannot be opened");
            return;
        }
        const std::streamoff size = file.tellg();
        // A failed tellg gives -1, which the signed comparison refuses before the cast to
        // unsigned.
        if (size < std::streamoff(ORTHOIPAD_MIN_SIZE) || std::uint64_t(size) > ORTHOIPAD_MAX_SIZE) {
            failure("size out of range");
            return;
        }
        // What the case would cost open is known from four counts: one over
        // the bound is refused before the file is read.
        std::uint32_t counts[4] = {};
        if (!readModelCounts(file, std::uint64_t(size), counts)) {
            failure("not a whole case");
            return;
        }
        const std::uint64_t cost = orthoipadOpenBytes(std::uint64_t(size), counts);
        const orthoWorkSheet::meshBound bound = sheet.openBound();
        if (cost > bound.bytes) {
            const std::string why = "would cost " + std::to_string(cost) + " bytes open, more than ";
            if (bound.byMemory) {
                VYR::SYSTEM::consoleLine("openOrthoipadCaseFile: " + path + ": " + why
                    + "the address space has room for (" + std::to_string(bound.bytes) + ")");
                caseNotOpenedForMemory(sheet);
            } else {
                failure(why + "the case's bound of " + std::to_string(sheet.caseMeshLimit));
            }
            return;
        }
        buffer.resize(std::size_t(size));
        // Reading the counts moved the file position, so go back to the start for the full read.
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(buffer.data()), size)) {
            failure("cannot be read");
            return;
        }
        host.setProgress(20);
    }
    host.setProgress(80);
    std::unique_ptr<orthoWorkSheet> reading = sheet.makeReadingSheet();
    if (!readOrthoipadCase(buffer.data(), buffer.size(), *reading, host.progress())) {
        // Frees the partly read case before the failure is reported.
        reading.reset();
        failure("not a whole case");
        return;
    }
    host.replaceCase([&] { sheet.takeCase(*reading); });
    // The former case goes with it.
    reading.reset();
    host.setProgress(100);
    host.showText(TEXT_OPENED);
    host.enableWindow(true);
    host.setBusy(false);
    host.setProgress(100);
    host.setState(nextState);
    host.applyFlatShading();
}

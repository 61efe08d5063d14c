// The edit mesh's own files (tagged em2, header-less raw), filling it from
// PLY and writing it as STL.
//
// Both readers validate the whole image before they change anything: every
// count times its element size must fit the bytes left (in 64 bits), every
// tag must be whole, and every corner must name a vertex of the final vertex
// list. A refused image leaves the mesh as it was.
#include "engine/mesh/editMesh.h"

#include "engine/mesh/em2Measure.h"
#include "engine/mesh/ioPly.h"
#include "engine/mesh/ioStl.h"
#include "engine/mesh/meshFileIo.h"
#include "engine/system/console.h"
#include "engine/system/timer.h"

#include <filesystem>

namespace VYR::MESH {

using FILEIO::appendBytes;
using FILEIO::appendF32;
using FILEIO::appendU32;
using FILEIO::loadU32;

namespace {

// MAGIC_SIZE is the 14 characters without the terminating zero, so sizeof(MAGIC) would be one byte
// too many. The zero is neither written nor compared.
constexpr char MAGIC[] = "VYR_EM2_FF_V00";
constexpr std::size_t MAGIC_SIZE = 14;

// These values are stored in files, so renumbering one changes the format. They are not the option
// numbers serializeEm2 tests: option 10, for instance, writes TAG_POSITIONS, which is 0. A value
// not listed here is read as a tag without a body.
enum EM2_TAG : std::uint32_t {
    TAG_POSITIONS = 0,
    TAG_VERTEX_COLORS = 1,
    TAG_VERTEX_NORMALS = 2,
    TAG_VERTEX_FLAGS = 3,
    TAG_POLYGONS = 4,
    TAG_FACE_NORMALS = 5,
    TAG_FACE_COLORS = 6,
    TAG_FACE_FLAGS = 7,
    TAG_FLOAT_LAYER = 11,
    TAG_BYTE_LAYER = 12,
    TAG_UINT_LAYER = 13,
};

void logLine(const std::string& text) { SYSTEM::consoleLine(text); }

// A bounded reader over one image.
struct span {
    // The image is borrowed and must outlive the span. pos must stay at or below size, or the
    // unsigned subtraction in left() wraps to a huge number and each bounds check passes.
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;

    std::size_t left() const { return size - pos; }
    // On failure neither v nor pos changes. Pass 2 of parseEm2 ignores the result because pass 1
    // has already proved that the fields are whole.
    bool u32(std::uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = loadU32(data + pos);
        pos += 4;
        return true;
    }
    // n elements of `each` bytes fit.
    bool fits(std::uint64_t n, std::uint64_t each) const { return n <= left() / each; }
};

// A polygon section seen by the validation pass.
struct polygonSection {
    std::size_t start = 0; // offset of the first k
    std::uint32_t count = 0;
    // Kept in 64 bits so that adding up 32-bit corner counts cannot wrap before scanPolygons
    // compares the total with UINT32_MAX.
    std::uint64_t corners = 0;
    // Stays 0 both for a section without corners and for one whose corners all name vertex 0; any
    // tells the two apart.
    std::uint32_t maxIndex = 0;
    bool any = false;
};

// Walks a polygon section (n, then k and k indices per polygon) without
// storing it. False when it does not fit the image.
bool scanPolygons(span& s, polygonSection& out)
{
    // On success s.pos stands just past the section, which is where both readers go on. On failure
    // it may stop in the middle, so a caller has to give up the image then.
    std::uint32_t n = 0;
    if (!s.u32(n))
        return false;
    out = polygonSection();
    out.start = s.pos;
    out.count = n;
    // Each polygon takes at least its 4-byte corner count.
    if (!s.fits(n, 4))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t k = 0;
        // The k indices must fit before the loop below reads them, since loadU32 itself is given
        // no bound. With 10 bytes left, k = 2 passes and k = 3 is refused.
        if (!s.u32(k) || !s.fits(k, 4))
            return false;
        for (std::uint32_t j = 0; j < k; ++j) {
            const std::uint32_t v = loadU32(s.data + s.pos + 4 * std::size_t(j));
            if (v > out.maxIndex)
                out.maxIndex = v;
            out.any = true;
        }
        s.pos += 4 * std::size_t(k);
        out.corners += k;
    }
    // firstCorner and the running total in applyPolygons are 32-bit, so a section with more
    // corners than that could not be addressed.
    return out.corners <= UINT32_MAX;
}

// Fills face and fv from a validated polygon section.
void applyPolygons(editMesh& m, const unsigned char* data, const polygonSection& sec)
{
    // Resizing keeps the records already there, so face normals read from an earlier section
    // survive a later polygon section. A caller that wants fresh records must reset face first, as
    // parseRaw does.
    m.face.resize(sec.count);
    // Clearing first makes the resize create every corner anew; otherwise the old corners would
    // keep their other fields beside a new vertex index.
    m.fv.clear();
    m.fv.resize(static_cast<std::size_t>(sec.corners));
    std::size_t pos = sec.start;
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < sec.count; ++i) {
        const std::uint32_t k = loadU32(data + pos);
        pos += 4;
        // firstCorner is the sum of the corner counts before this polygon: counts 3, 4, 3 give 0,
        // 3, 7. Polygons therefore lie in fv back to back, in file order.
        m.face[i].firstCorner = total;
        m.face[i].cornerCount = k;
        for (std::uint32_t j = 0; j < k; ++j, pos += 4)
            m.fv[total + j].vertex = loadU32(data + pos);
        total += k;
    }
}

// Each layer becomes its own section: tag, name length, name bytes, value count, values. Empty
// slots in the list are skipped, so the layers after one move up when the file is read back.
template <class T>
void writeLayers(std::vector<unsigned char>& out, std::uint32_t tag,
    const std::vector<std::unique_ptr<editMesh::memAuxData<T>>>& layers)
{
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        appendU32(out, tag);
        appendU32(out, static_cast<std::uint32_t>(layer->name.size()));
        appendBytes(out, layer->name.data(), layer->name.size());
        // The count is in elements while the bytes below it are count times sizeof(T). The readers
        // derive the element size from the tag, so tag and T must agree.
        appendU32(out, static_cast<std::uint32_t>(layer->data.size()));
        appendBytes(out, layer->data.data(), layer->data.size() * sizeof(T));
    }
}

// Appends one layer and checks nothing: the caller must have proved that the name and the n values
// lie inside the image. The values are copied bytewise because a name of any length may leave them
// unaligned.
template <class T>
void readLayer(std::vector<std::unique_ptr<editMesh::memAuxData<T>>>& layers, const unsigned char* data,
    std::size_t namePos, std::uint32_t nameLength, std::size_t valuesPos, std::uint32_t n)
{
    auto layer = std::make_unique<editMesh::memAuxData<T>>();
    layer->name.assign(reinterpret_cast<const char*>(data + namePos), nameLength);
    layer->data.resize(n);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(layer->data.data(), data + valuesPos, std::size_t(n) * sizeof(T));
    layers.push_back(std::move(layer));
}

// The clock comes from the caller and was started before serialising, so the logged time covers
// building the image as well as writing it.
bool saveImage(const std::string& path, const std::vector<unsigned char>& image, SYSTEM::timer& clock)
{
    std::string reason;
    if (!FILEIO::writeFileAtomically(path, image, reason)) {
        logLine("editMesh::save() " + path + "<<" + reason + ", elapsed " + std::to_string(clock.elapsed()) + " msecs");
        return false;
    }
    logLine("editMesh::save() file save done, elapsed " + std::to_string(clock.elapsed()) + " msecs");
    return true;
}

} // namespace

// --- measuring an image as it arrives ---------------------------------------------------------------------------

em2Measure::em2Measure(std::uint64_t size) : size(size) { }

// Starts from what the mesh already holds, because an image may replace some lists and leave
// others. The plain names carry the most a list reaches during the read, the now names and
// finalVertices what it holds after the latest section.
em2Measure::em2Measure(const editMesh& into, std::uint64_t size) : size(size)
{
    finalVertices = vertices = into.vert.size();
    nowFaces = faces = into.face.size();
    nowCorners = corners = keptCorners = into.fv.size();
    // The highest vertex the present corners name. finish() needs it when the image changes the
    // vertices but brings no polygons, since these corners then stay in effect.
    for (const editMesh::cornerRecord& c : into.fv)
        keptMaxIndex = std::max(keptMaxIndex, c.vertex);
    nowFaceColors = faceColors = into.faceColors.size();
    nowVertexFlags = vertexFlags = into.vflag.size();
    nowFaceFlags = faceFlags = into.fflag.size();
    // Costs that no section of an image replaces: existing layers, edge colours and texture
    // coordinates. The sizes per element must match those in editMesh::openBytes().
    otherBytes = into.layerOpenBytes() + 4 * into.edgeColors.size() + 8 * into.uv.size();
}

// Uses the most each list reaches, because parseEm2 reserves every list once at that size. A
// section of 100 vertices followed by one of 40 is charged as 100 here, but as 40 in
// bytesOnceRead().
std::uint64_t em2Measure::geometryBytes() const
{
    return editMesh::openBytes(vertices, faces, corners) + mostVertexFlags() + mostFaceFlags();
}

// Layers add up (each section is a new layer); a colour or flag section
// replaces the one before, in the same memory.
std::uint64_t em2Measure::bytes() const { return geometryBytes() + otherBytes + 4 * faceColors; }

// The cost if reading ended with the sections seen so far, after spare room is given back. Flags
// count at least one byte per vertex and per face, the same room releaseSpareCapacity leaves them.
std::uint64_t em2Measure::bytesOnceRead() const
{
    return editMesh::openBytes(finalVertices, nowFaces, nowCorners) + std::max(nowVertexFlags, finalVertices)
        + std::max(nowFaceFlags, nowFaces) + otherBytes + 4 * nowFaceColors;
}

// Failure is final: feed() and finish() return false from here on, and only the first reason
// reaches the console. It returns false so that callers can return its result directly.
bool em2Measure::refuse(const std::string& why)
{
    if (now != step::failed)
        logLine("editMesh::parseEm2: " + why);
    now = step::failed;
    return false;
}

// Gathers a field of want bytes in pending across as many pieces as it takes. With want 4 and
// pieces of 3 and 5 bytes, the first call returns false with have at 3 and the second takes one
// byte and returns true. The caller must then set have back to 0 before the next field.
bool em2Measure::take(const unsigned char*& p, const unsigned char* end, std::size_t want)
{
    const std::size_t n = std::min<std::size_t>(want - have, static_cast<std::size_t>(end - p));
    std::memcpy(pending + have, p, n);
    have += n;
    p += n;
    arrived += n;
    return have == want;
}

// Reads pending, which keeps its bytes after have is set to 0. The value can thus be asked for
// repeatedly until the next take() overwrites it.
std::uint32_t em2Measure::field() const { return loadU32(pending); }

// A field cut between pieces counts once it is whole, with what its count
// charges and what it replaces: the cost changes only as a field becomes
// whole, and between two such fields the bytes only grow, each step's last
// byte checked whatever the pieces; so any piece boundary gives the answer
// of the whole.
bool em2Measure::pastCost() const
{
    // Bytes of a field still being gathered are left out, since its effect on the cost is not
    // known yet.
    const std::uint64_t whole = arrived - have;
    // The first comparison keeps the subtraction from wrapping. With 1000 bytes allowed and 1500
    // arrived, the 500 beyond are refused if the mesh so far costs less than 500.
    return whole > beyondCost && whole - beyondCost > bytesOnceRead();
}

bool em2Measure::startSection(std::uint32_t t)
{
    // Remembered because the steps after it are shared by several tags: endCount, the layer steps
    // and cutShortReason all look back at it.
    tag = t;
    switch (tag) {
    case TAG_POSITIONS:
    case TAG_VERTEX_NORMALS:
    case TAG_VERTEX_COLORS:
    case TAG_VERTEX_FLAGS:
    case TAG_FACE_FLAGS:
    case TAG_FACE_NORMALS:
    case TAG_FACE_COLORS:
        now = step::count;
        break;
    case TAG_POLYGONS:
        now = step::polygonCount;
        break;
    case TAG_FLOAT_LAYER:
    case TAG_BYTE_LAYER:
    case TAG_UINT_LAYER:
        now = step::nameLength;
        break;
    default:
        // Undefined tags carry no body: the next four bytes are a tag.
        now = step::tag;
        break;
    }
    return true;
}

// A count of a vertex, face, colour or flag section, in pending.
bool em2Measure::endCount()
{
    // take() has already counted the field into arrived, so the bytes left are those after the
    // count, the ones the body has to fit in.
    const std::uint64_t n = field();
    std::uint64_t each = 1;
    switch (tag) {
    case TAG_POSITIONS:
    case TAG_VERTEX_NORMALS:
    case TAG_VERTEX_COLORS:
        // Positions and normals are three floats, 12 bytes; a colour is 4. Dividing the bytes left
        // by this avoids a product: with 30 bytes left, two positions fit and a count of 3 is
        // refused.
        each = tag == TAG_VERTEX_COLORS ? 4 : 12;
        if (n > left() / each)
            return refuse("vertex section " + std::to_string(tag) + " does not fit the image");
        // Each of the three vertex sections resizes the same list, so the latest count decides how
        // many vertices exist at the end while the largest decides the room needed.
        finalVertices = n;
        vertices = std::max(vertices, n);
        break;
    case TAG_VERTEX_FLAGS:
    case TAG_FACE_FLAGS:
        if (n > left())
            return refuse("flag section does not fit the image");
        (tag == TAG_VERTEX_FLAGS ? vertexFlags : faceFlags)
            = std::max(tag == TAG_VERTEX_FLAGS ? vertexFlags : faceFlags, n);
        (tag == TAG_VERTEX_FLAGS ? nowVertexFlags : nowFaceFlags) = n;
        break;
    case TAG_FACE_NORMALS:
        each = 12;
        if (n > left() / each)
            return refuse("face normal section does not fit the image");
        // Only the faces change here, not the corners, because parseEm2 resizes face for this
        // section and leaves fv alone.
        faces = std::max(faces, n);
        nowFaces = n;
        break;
    default: // TAG_FACE_COLORS
        each = 4;
        if (n > left() / each)
            return refuse("face colour section does not fit the image");
        faceColors = std::max(faceColors, n);
        nowFaceColors = n;
        break;
    }
    // The product cannot overflow, as n was just held to the bytes left divided by each. A count
    // of 0 gives an empty skip, which feed() ends in the same round.
    skipLeft = n * each;
    afterSkip = step::tag;
    now = step::skip;
    return true;
}

// One polygon's corners are all seen.
bool em2Measure::endPolygon()
{
    // Needs polygonsLeft above 0, or it would wrap. That is why a section of no polygons goes
    // straight to the next tag and does not come through here.
    if (--polygonsLeft > 0) {
        now = step::cornerCount;
        return true;
    }
    // Tested once per section, on a 64-bit sum, with the same limit as scanPolygons, so a section
    // accepted here is accepted again in pass 2.
    if (sectionCorners > UINT32_MAX)
        return refuse("polygon section does not fit the image");
    now = step::tag;
    return true;
}

// Takes the image in pieces of any length and keeps its place between calls in now, have, pending
// and the counters. True means nothing wrong so far; only finish() can say that the image is
// complete and its corners valid.
bool em2Measure::feed(const unsigned char* data, std::size_t n)
{
    if (now == step::failed)
        return false;
    if (n > left())
        return refuse("more bytes than the image's " + std::to_string(size));
    const unsigned char* p = data;
    const unsigned char* const end = data + n;
    while (p < end) {
        switch (now) {
        case step::magic:
            // take() returns false only when the piece has run out. The break leaves the switch,
            // the loop then ends, and the next call resumes the same field.
            if (!take(p, end, MAGIC_SIZE))
                break;
            if (std::memcmp(pending, MAGIC, MAGIC_SIZE) != 0)
                return refuse("wrong magic");
            have = 0;
            now = step::tag;
            break;
        case step::tag:
            if (!take(p, end, 4))
                break;
            have = 0;
            startSection(field());
            break;
        case step::count:
            if (!take(p, end, 4))
                break;
            have = 0;
            if (!endCount())
                return false;
            break;
        case step::nameLength:
            if (!take(p, end, 4))
                break;
            have = 0;
            if (field() > left())
                return refuse("layer name does not fit the image");
            // The name is charged as soon as its length is known and the values once their count
            // is. Both come before the bytes themselves, so the allowance in pastCost() grows
            // ahead of the data.
            otherBytes += editMesh::layerOpenBytes(field(), 0);
            skipLeft = field();
            afterSkip = step::layerCount;
            now = step::skip;
            break;
        case step::layerCount: {
            if (!take(p, end, 4))
                break;
            have = 0;
            // Byte layers hold one byte per value, float and uint layers four. readLayer relies on
            // the same sizes through its type.
            const std::uint64_t count = field(), each = tag == TAG_BYTE_LAYER ? 1 : 4;
            if (count > left() / each)
                return refuse("layer values do not fit the image");
            otherBytes += editMesh::heapBytes(count * each);
            // Slots 0, 1 and 2 count the float, byte and uint layers. parseEm2 reserves room for
            // that many more of each kind.
            ++layers[tag == TAG_FLOAT_LAYER ? 0 : tag == TAG_BYTE_LAYER ? 1 : 2];
            skipLeft = count * each;
            afterSkip = step::tag;
            now = step::skip;
            break;
        }
        case step::skip: {
            // Bodies that need no checking are counted, not copied, so a large section costs no
            // memory here.
            const std::uint64_t k = std::min<std::uint64_t>(skipLeft, static_cast<std::uint64_t>(end - p));
            p += k;
            arrived += k;
            skipLeft -= k;
            break;
        }
        case step::polygonCount:
            if (!take(p, end, 4))
                break;
            have = 0;
            // Each polygon takes at least its 4-byte corner count.
            if (field() > left() / 4)
                return refuse("polygon section does not fit the image");
            // These restart because a later polygon section replaces an earlier one, and only the
            // corners of the last may decide whether the image is valid.
            polygonsLeft = field();
            sectionCorners = 0;
            maxIndex = 0;
            anyCorner = false;
            polygonsSeen = true;
            faces = std::max<std::uint64_t>(faces, polygonsLeft);
            // The section replaces the faces and their corners.
            nowFaces = polygonsLeft;
            nowCorners = 0;
            now = polygonsLeft > 0 ? step::cornerCount : step::tag;
            break;
        case step::cornerCount:
            if (!take(p, end, 4))
                break;
            have = 0;
            if (field() > left() / 4)
                return refuse("polygon section does not fit the image");
            cornersLeft = field();
            // The whole polygon is charged when its count arrives, before its indices. A polygon
            // without corners is legal and ends at once.
            sectionCorners += cornersLeft;
            corners = std::max(corners, sectionCorners);
            nowCorners = sectionCorners;
            if (cornersLeft > 0)
                now = step::corners;
            else if (!endPolygon())
                return false;
            break;
        case step::corners:
            // Whole indices straight from the piece, one split between
            // pieces through pending.
            while (have == 0 && cornersLeft > 0 && end - p >= 4) {
                // This fast path needs have to be 0, or it would start in the middle of an index.
                // A piece of 10 bytes yields two indices here and leaves 2 bytes for pending
                // below.
                maxIndex = std::max(maxIndex, loadU32(p));
                anyCorner = true;
                p += 4;
                arrived += 4;
                --cornersLeft;
            }
            if (cornersLeft > 0 && p < end) {
                if (!take(p, end, 4))
                    break;
                // Once the split index is whole and corners remain, the outer loop comes back to
                // this step and the fast path takes over again.
                have = 0;
                maxIndex = std::max(maxIndex, field());
                anyCorner = true;
                --cornersLeft;
            }
            if (cornersLeft == 0 && !endPolygon())
                return false;
            break;
        case step::failed:
            return false;
        }
        // Moves on even if the piece ended exactly with the body, and for bodies of no bytes.
        // Without it the step would still be skip at the end of the image, and finish() accepts
        // only a whole tag boundary.
        if (now == step::skip && skipLeft == 0)
            now = afterSkip;
        // A beyondCost of UINT64_MAX turns the check off. Otherwise it runs after every step, so
        // an image whose bytes outgrow its mesh is refused while it is still arriving.
        if (beyondCost != UINT64_MAX && pastCost())
            return refuse(std::to_string(arrived - have - bytesOnceRead())
                + " bytes beyond what the mesh costs at offset " + std::to_string(arrived - have) + ", more than the "
                + std::to_string(beyondCost) + " allowed");
    }
    return true;
}

// Called once all bytes have arrived while a field is still expected or half read. It words the
// refusal by the step reached, and for a cut tag gives the offset where the tag began.
std::string em2Measure::cutShortReason() const
{
    switch (now) {
    case step::magic:
        return "image shorter than the magic";
    case step::tag:
        return "a tag cut short at offset " + std::to_string(arrived - have);
    case step::count:
        return tag == TAG_VERTEX_FLAGS || tag == TAG_FACE_FLAGS ? "flag section does not fit the image"
            : tag == TAG_FACE_NORMALS                           ? "face normal section does not fit the image"
            : tag == TAG_FACE_COLORS                            ? "face colour section does not fit the image"
                                     : "vertex section " + std::to_string(tag) + " does not fit the image";
    case step::nameLength:
        return "layer name does not fit the image";
    case step::layerCount:
        return "layer values do not fit the image";
    default:
        return "polygon section does not fit the image";
    }
}

// To be called after the last piece. Its checks wait until now because the order of sections is
// free: a polygon section may come before the vertices it names.
bool em2Measure::finish()
{
    if (now == step::failed)
        return false;
    if (arrived < size)
        return refuse("image cut short at " + std::to_string(arrived) + " of " + std::to_string(size) + " bytes");
    // An image of just the magic passes, as it ends where a tag could start; reading it adds
    // nothing to the mesh.
    if (now != step::tag || have != 0)
        return refuse(cutShortReason());
    // Every corner in effect afterwards must name an existing vertex.
    if (polygonsSeen) {
        // With 8 vertices the highest legal index is 7. Only the last polygon section counts,
        // against the last vertex count.
        if (anyCorner && maxIndex >= finalVertices)
            return refuse("a corner names vertex " + std::to_string(maxIndex) + " of " + std::to_string(finalVertices));
    } else if (keptCorners > 0 && keptMaxIndex >= finalVertices) {
        // For example, a mesh whose corners reach vertex 11 refuses an image that shrinks it to 10
        // vertices and brings no polygons.
        return refuse("a vertex section leaves corners without their vertices");
    }
    return true;
}

// The caller must provide at least MAGIC_SIZE readable bytes; no length is checked.
bool editMesh::isEm2Magic(const unsigned char* bytes) { return std::memcmp(bytes, MAGIC, MAGIC_SIZE) == 0; }

// Appends to out, so an image can follow other data. Lists whose length does not match their
// vertices or faces are left out without a message.
bool editMesh::serializeEm2(const em2SaveOptions& o, std::vector<unsigned char>& out) const
{
    const std::uint32_t nv = vertexCount();
    const std::uint32_t np = polygonCount();
    // Only a reservation to avoid regrowth: 13 bytes per vertex for position and flag, 4 per
    // polygon for its corner count, 4 per corner. Face normals, face colours and layers are not
    // counted and may make out grow.
    std::size_t estimate = MAGIC_SIZE + 64 + std::size_t(nv) * 13 + std::size_t(np) * 4 + fv.size() * 4;
    if (o.isSet(11))
        estimate += std::size_t(nv) * 12;
    if (o.isSet(12))
        estimate += std::size_t(nv) * 4;
    out.reserve(out.size() + estimate);
    appendBytes(out, MAGIC, MAGIC_SIZE);
    if (o.isSet(10)) {
        appendU32(out, TAG_POSITIONS);
        appendU32(out, nv);
        for (const vertexRecord& v : vert)
            appendBytes(out, &v.position, 12);
    }
    if (o.isSet(11)) {
        appendU32(out, TAG_VERTEX_NORMALS);
        appendU32(out, nv);
        for (const vertexRecord& v : vert)
            appendBytes(out, &v.normal, 12);
    }
    if (o.isSet(12)) {
        appendU32(out, TAG_VERTEX_COLORS);
        appendU32(out, nv);
        for (const vertexRecord& v : vert)
            appendBytes(out, &v.color, 4);
    }
    // A flag list of another length could not be matched to the vertices, so it is written only
    // when there is exactly one flag per vertex.
    if (o.isSet(2) && vflag.size() == nv) {
        appendU32(out, TAG_VERTEX_FLAGS);
        appendU32(out, nv);
        appendBytes(out, vflag.data(), vflag.size());
    }
    if (o.isSet(4)) {
        appendU32(out, TAG_POLYGONS);
        appendU32(out, np);
        // Deleted polygons are written too. This keeps polygon numbers the same in the file, so
        // face normals, colours and the deleted bits below still line up.
        for (const polygonRecord& p : face) {
            appendU32(out, p.cornerCount);
            for (std::uint32_t k = 0; k < p.cornerCount; ++k)
                appendU32(out, fv[p.firstCorner + k].vertex);
        }
    }
    if (o.isSet(5)) {
        appendU32(out, TAG_FACE_NORMALS);
        appendU32(out, np);
        for (const polygonRecord& p : face)
            appendBytes(out, &p.normal, 12);
    }
    if (o.isSet(6) && faceColors.size() == np) {
        appendU32(out, TAG_FACE_COLORS);
        appendU32(out, np);
        appendBytes(out, faceColors.data(), faceColors.size() * 4);
    }
    // Deleted polygons must stay deleted when the file is read back: with
    // the polygons written and any of them deleted, their deleted bits
    // follow (and only those bits). Other images are unchanged.
    if (o.isSet(4)) {
        bool anyDeleted = false;
        // fflag may be shorter than face; a polygon beyond its end counts as not deleted, here and
        // in the bytes written below.
        for (std::size_t p = 0; p < np && p < fflag.size() && !anyDeleted; ++p)
            anyDeleted = (fflag[p] & FACE_DELETED) != 0;
        if (anyDeleted) {
            appendU32(out, TAG_FACE_FLAGS);
            appendU32(out, np);
            for (std::size_t p = 0; p < np; ++p)
                out.push_back(p < fflag.size() ? static_cast<unsigned char>(fflag[p] & FACE_DELETED) : 0);
        }
    }
    if (o.isSet(16))
        writeLayers(out, TAG_BYTE_LAYER, auxByteLayers);
    if (o.isSet(15))
        writeLayers(out, TAG_UINT_LAYER, auxUintLayers);
    if (o.isSet(17))
        writeLayers(out, TAG_FLOAT_LAYER, auxFloatLayers);
    return true;
}

// Pass 1 of parseEm2 on its own, for reading this image into this mesh: existing content is
// counted, nothing changes, and the two results are set only on success.
bool editMesh::measureEm2(const unsigned char* image, std::size_t size, std::size_t offset, std::uint64_t& bytes,
    std::uint64_t& geometryBytes) const
{
    // Without this test, size - offset would wrap and announce an enormous image.
    if (offset > size) {
        logLine("editMesh::parseEm2: image shorter than the magic");
        return false;
    }
    em2Measure measure(*this, size - offset);
    if (!measure.feed(image + offset, size - offset) || !measure.finish())
        return false;
    bytes = measure.bytes();
    geometryBytes = measure.geometryBytes();
    return true;
}

// offset moves only on success. The image is taken to reach up to size, so nothing else may follow
// it in the buffer.
bool editMesh::parseEm2(const unsigned char* image, std::size_t size, std::size_t& offset, std::uint64_t maxOpenBytes)
{
    if (offset > size) {
        logLine("editMesh::parseEm2: image shorter than the magic");
        return false;
    }
    // Pass 1: validate everything and note what the final lists will hold.
    em2Measure measure(*this, size - offset);
    if (!measure.feed(image + offset, size - offset) || !measure.finish())
        return false;
    // The cost while building, not after the spare room is returned, is what must stay within the
    // bound. A cost equal to the bound is accepted, and nothing has been touched yet if it is
    // refused.
    const std::uint64_t building = measure.bytes();
    if (building > maxOpenBytes) {
        logLine("editMesh::parseEm2: a mesh that would cost " + std::to_string(building)
            + " bytes open, above the bound of " + std::to_string(maxOpenBytes));
        return false;
    }
    // Every list is sized once for the most any section makes, so a section
    // given again never leaves a list with room to spare beyond what was
    // charged; what a later, shorter section leaves spare is given back at
    // the end.
    vert.reserve(static_cast<std::size_t>(measure.mostVertices()));
    face.reserve(static_cast<std::size_t>(measure.mostFaces()));
    fv.reserve(static_cast<std::size_t>(measure.mostCorners()));
    faceColors.reserve(static_cast<std::size_t>(measure.mostFaceColors()));
    vflag.reserve(static_cast<std::size_t>(measure.mostVertexFlags()));
    fflag.reserve(static_cast<std::size_t>(measure.mostFaceFlags()));
    // Reserved to the exact number, because layerOpenBytes charges for unused slots and growth by
    // push_back may leave some.
    auxFloatLayers.reserve(auxFloatLayers.size() + static_cast<std::size_t>(measure.floatLayers()));
    auxByteLayers.reserve(auxByteLayers.size() + static_cast<std::size_t>(measure.byteLayers()));
    auxUintLayers.reserve(auxUintLayers.size() + static_cast<std::size_t>(measure.uintLayers()));
    span s{image, size, offset + MAGIC_SIZE};

    // Pass 2: apply, now that nothing can fail.
    bool faceFlagsRead = false;
    // Every turn consumes at least the 4-byte tag, so the loop ends with pos exactly at size, as
    // pass 1 walked the same sections with the same sizes.
    while (s.left() > 0) {
        std::uint32_t tag = 0, n = 0;
        s.u32(tag);
        switch (tag) {
        case TAG_POSITIONS:
        case TAG_VERTEX_NORMALS:
        case TAG_VERTEX_COLORS: {
            s.u32(n);
            // resize leaves the other fields of existing vertices alone. Positions, normals and
            // colours can therefore come in any order and fill the same records.
            vert.resize(n);
            const unsigned char* p = image + s.pos;
            if (tag == TAG_VERTEX_COLORS) {
                for (std::uint32_t i = 0; i < n; ++i, p += 4)
                    std::memcpy(&vert[i].color, p, 4);
            } else {
                for (std::uint32_t i = 0; i < n; ++i, p += 12)
                    std::memcpy(tag == TAG_POSITIONS ? &vert[i].position : &vert[i].normal, p, 12);
            }
            s.pos = static_cast<std::size_t>(p - image);
            break;
        }
        case TAG_VERTEX_FLAGS:
        case TAG_FACE_FLAGS: {
            s.u32(n);
            std::vector<unsigned char>& flags = tag == TAG_VERTEX_FLAGS ? vflag : fflag;
            flags.assign(image + s.pos, image + s.pos + n);
            s.pos += n;
            faceFlagsRead = faceFlagsRead || tag == TAG_FACE_FLAGS;
            break;
        }
        case TAG_POLYGONS: {
            polygonSection sec;
            // Walks the section again to find its start, counts and end. The result is ignored
            // since pass 1 applied the same limits; s.pos is left after the section.
            scanPolygons(s, sec);
            applyPolygons(*this, image, sec);
            break;
        }
        case TAG_FACE_NORMALS: {
            s.u32(n);
            face.resize(n);
            for (std::uint32_t i = 0; i < n; ++i, s.pos += 12)
                std::memcpy(&face[i].normal, image + s.pos, 12);
            break;
        }
        case TAG_FACE_COLORS:
            s.u32(n);
            faceColors.resize(n);
            if (n > 0)
                std::memcpy(faceColors.data(), image + s.pos, std::size_t(n) * 4);
            s.pos += std::size_t(n) * 4;
            break;
        case TAG_FLOAT_LAYER:
        case TAG_BYTE_LAYER:
        case TAG_UINT_LAYER: {
            std::uint32_t len = 0;
            s.u32(len);
            // The value count stands behind the name, so the name's place is noted and stepped
            // over before readLayer can be given both.
            const std::size_t namePos = s.pos;
            s.pos += len;
            s.u32(n);
            if (tag == TAG_FLOAT_LAYER)
                readLayer(auxFloatLayers, image, namePos, len, s.pos, n);
            else if (tag == TAG_BYTE_LAYER)
                readLayer(auxByteLayers, image, namePos, len, s.pos, n);
            else
                readLayer(auxUintLayers, image, namePos, len, s.pos, n);
            s.pos += std::size_t(n) * (tag == TAG_BYTE_LAYER ? 1 : 4);
            break;
        }
        // An unlisted tag takes just its own four bytes, exactly as em2Measure::startSection
        // treats it; the two must agree or the passes would read different sections.
        default:
            break;
        }
    }
    // Counted after all sections, because polygons may follow the flags and the corner counts are
    // final only now. A deleted triangle and a deleted quad give 2 faces and 7 corners.
    if (faceFlagsRead) {
        deletedFaceCount = 0;
        deletedCornerCount = 0;
        for (std::size_t p = 0; p < face.size() && p < fflag.size(); ++p) {
            if (fflag[p] & FACE_DELETED) {
                ++deletedFaceCount;
                deletedCornerCount += face[p].cornerCount;
            }
        }
    }
    releaseSpareCapacity();
    offset = s.pos;
    return true;
}

bool editMesh::saveEm2(const std::string& path) const { return saveEm2WithOptions(path, em2SaveOptions::defaultSet()); }

bool editMesh::saveEm2WithOptions(const std::string& path, const em2SaveOptions& options) const
{
    SYSTEM::timer clock;
    std::vector<unsigned char> image;
    // The result is not tested, as serializeEm2 returns true on every path.
    serializeEm2(options, image);
    return saveImage(path, image, clock);
}

// The layout is vertex count, positions, polygon count, then k and k indices for each polygon,
// with no magic. It has no place for flags, so deleted polygons are written like the others.
void editMesh::serializeRaw(std::vector<unsigned char>& out) const
{
    out.reserve(out.size() + 8 + vert.size() * 12 + face.size() * 4 + fv.size() * 4);
    appendU32(out, vertexCount());
    for (const vertexRecord& v : vert)
        appendBytes(out, &v.position, 12);
    appendU32(out, polygonCount());
    for (const polygonRecord& p : face) {
        appendU32(out, p.cornerCount);
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            appendU32(out, fv[p.firstCorner + k].vertex);
    }
}

// Unlike parseEm2, this allows bytes after the mesh: offset ends just past the last polygon so a
// caller can go on from there.
bool editMesh::parseRaw(const unsigned char* image, std::size_t size, std::size_t& offset)
{
    auto refuse = [](const std::string& why) {
        logLine("editMesh::parseRaw: " + why);
        return false;
    };
    if (offset > size)
        return refuse("offset past the image");
    span s{image, size, offset};
    std::uint32_t nv = 0;
    if (!s.u32(nv) || !s.fits(nv, 12))
        return refuse("vertex count does not fit the image");
    // Only the place is noted. Copying waits until the polygons are checked too, so that a refusal
    // leaves the mesh as it was.
    const std::size_t positions = s.pos;
    s.pos += std::size_t(nv) * 12;
    polygonSection sec;
    if (!scanPolygons(s, sec))
        return refuse("polygons do not fit the image");
    // sec.any matters for an empty mesh: with no vertices and no corners, maxIndex 0 >= nv 0 would
    // otherwise refuse it.
    if (sec.any && sec.maxIndex >= nv)
        return refuse("a corner names vertex " + std::to_string(sec.maxIndex) + " of " + std::to_string(nv));

    // The raw image is the whole mesh: nothing of the previous content
    // (colours, flags, layers, counters) may survive it.
    vert.assign(nv, vertexRecord());
    for (std::uint32_t i = 0; i < nv; ++i)
        std::memcpy(&vert[i].position, image + positions + 12 * std::size_t(i), 12);
    // Fresh records first, since the resize in applyPolygons would keep the normals of the
    // previous faces.
    face.assign(sec.count, polygonRecord());
    applyPolygons(*this, image, sec);
    clearEdges();
    ve.clear();
    vflag.clear();
    fflag.clear();
    faceColors.clear();
    edgeColors.clear();
    auxFloatLayers.clear();
    auxByteLayers.clear();
    auxUintLayers.clear();
    deletedCornerCount = deletedVertexCount = deletedEdgeCount = deletedFaceCount = 0;
    selectedFaceCount = selectedEdgeCount = selectedVertexCount = selectedCornerCount = 0;
    maxSelectedCorners = 0;
    selectionPositionSum = {0, 0, 0};
    selectionNormalSum = {0, 0, 0};
    offset = s.pos;

    SYSTEM::timer clock;
    // The raw image carries only positions and corners, so edges, adjacency and normals are all
    // derived again from the new lists.
    computeEdges();
    logLine(" editMesh::readMesh::computeEdges done in " + std::to_string(clock.elapsed()) + " msecs");
    computeVertexEdgeAdjacency();
    computeFaceNormals();
    computeVertexNormals();
    return true;
}

bool editMesh::saveRaw(const std::string& path) const
{
    SYSTEM::timer clock;
    std::vector<unsigned char> image;
    serializeRaw(image);
    return saveImage(path, image, clock);
}

namespace {

// The size of the file at path when it is at most bound bytes; false (one
// console line) when it is larger or cannot be seen.
bool boundedFileSize(const std::string& path, std::uint64_t bound, std::uint64_t& size)
{
    // The error_code form reports a file that cannot be examined through error instead of
    // throwing. size is set only when the function returns true.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) {
        logLine("editMesh::load() " + path + "<<open error");
        return false;
    }
    if (bytes > bound) {
        logLine("editMesh::load() " + path + "<<" + std::to_string(bytes) + " bytes, above the bound of "
            + std::to_string(bound));
        return false;
    }
    size = bytes;
    return true;
}

// Reads the file whole and hands it to parse, whose result is returned. The bytes stay in memory
// while parse runs and go when this returns, so parse must keep no pointer into them.
template <class Parse> bool loadImage(const std::string& path, Parse parse)
{
    SYSTEM::timer clock;
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!FILEIO::readWholeFile(path, bytes, reason)) {
        logLine("editMesh::load() " + path + "<<" + (reason == "open error" ? std::string("open error") : reason)
            + ", elapsed " + std::to_string(clock.elapsed()) + " msecs");
        return false;
    }
    const std::int32_t readTime = clock.elapsed();
    const bool ok = parse(bytes);
    logLine("editMesh::load() file open done, elapsed " + std::to_string(clock.elapsed()) + " msecs, read time "
        + std::to_string(readTime) + " msecs");
    return ok;
}

} // namespace

bool editMesh::loadEm2(const std::string& path, std::uint64_t maxOpenBytes)
{
    std::uint64_t fileBytes = 0;
    // UINT64_MAX means no bound. Otherwise a file larger than the bound is refused by its size
    // before any of it is read into memory.
    if (maxOpenBytes != UINT64_MAX && !boundedFileSize(path, maxOpenBytes, fileBytes))
        return false;
    return loadImage(path, [this, maxOpenBytes](const std::vector<unsigned char>& bytes) {
        // The bound covers file and mesh together: with 1000 allowed and 300 bytes read, the mesh
        // may cost 700. The size is compared again on the bytes actually read, which also keeps
        // the subtraction from wrapping.
        std::size_t offset = 0;
        // The image is held while the lists are built from it.
        const bool ok
            = bytes.size() <= maxOpenBytes && parseEm2(bytes.data(), bytes.size(), offset, maxOpenBytes - bytes.size());
        fitFlagArrays();
        return ok;
    });
}

bool editMesh::em2FileOpenBytes(const std::string& path, std::uint64_t maxFileBytes, std::uint64_t& fileBytes,
    std::uint64_t& bytes, std::uint64_t& geometryBytes)
{
    if (!boundedFileSize(path, maxFileBytes, fileBytes))
        return false;
    // Measuring against an empty mesh gives the cost of the file alone, with nothing of an
    // existing mesh added.
    const editMesh empty;
    return loadImage(path, [&](const std::vector<unsigned char>& image) {
        // Replaces the size seen on disk with the bytes actually read, so it agrees with what is
        // measured.
        fileBytes = image.size();
        return empty.measureEm2(image.data(), image.size(), 0, bytes, geometryBytes);
    });
}

// Must charge for the same things as em2Measure::bytes(), or the cost foretold for a file would
// differ from that of the mesh it makes.
std::uint64_t editMesh::openBytes() const
{
    return geometryOpenBytes() + layerOpenBytes() + 4 * faceColors.size() + 4 * edgeColors.size() + 8 * uv.size();
}

std::uint64_t editMesh::geometryOpenBytes() const
{
    return openBytes(vert.size(), face.size(), fv.size()) + vflag.size() + fflag.size();
}

namespace {

// Lowers capacity to the larger of size and keep, and never raises it. With 40 elements, capacity
// 100 and keep 60, room for 60 remains. It copies into an exactly reserved list since
// shrink_to_fit is only a request; old and new storage exist together until the swap is done.
template <class List> void fitCapacity(List& list, std::size_t keep)
{
    const std::size_t room = std::max(list.size(), keep);
    if (list.capacity() <= room)
        return;
    List fitted;
    fitted.reserve(room);
    fitted.insert(fitted.end(), list.begin(), list.end());
    list.swap(fitted);
}

} // namespace

void editMesh::releaseSpareCapacity()
{
    fitCapacity(vert, 0);
    fitCapacity(face, 0);
    fitCapacity(fv, 0);
    fitCapacity(faceColors, 0);
    // Flag lists keep room for one byte per vertex or face even when shorter, so filling them up
    // to that length needs no new storage.
    fitCapacity(vflag, vert.size());
    fitCapacity(fflag, face.size());
}

std::uint64_t editMesh::layerOpenBytes() const
{
    std::uint64_t bytes = 0;
    // Capacities are added, not sizes, as this is about memory held. The lambda is generic because
    // the three lists differ in element type, and sizeof only looks at the type, so an empty layer
    // is fine.
    auto add = [&bytes](const auto& layers) {
        for (const auto& layer : layers)
            if (layer)
                bytes += layerOpenBytes(layer->name.capacity(), layer->data.capacity() * sizeof(layer->data[0]));
        // Slots beyond the layers are held too.
        bytes += (layers.capacity() - layers.size()) * sizeof(void*);
    };
    add(auxFloatLayers);
    add(auxByteLayers);
    add(auxUintLayers);
    return bytes;
}

bool editMesh::loadRaw(const std::string& path)
{
    return loadImage(path, [this](const std::vector<unsigned char>& bytes) {
        std::size_t offset = 0;
        const bool ok = parseRaw(bytes.data(), bytes.size(), offset);
        fitFlagArrays();
        return ok;
    });
}

bool editMesh::plyOpenBytes(const std::string& path, std::uint64_t& bytes)
{
    std::uint64_t meshBytes = 0;
    return plyOpenBytes(path, bytes, meshBytes);
}

namespace {

// What reading a PLY file of fileBytes bytes with these header counts costs
// at its height, and what its mesh alone costs once read.
void plyCosts(std::uint64_t fileBytes, unsigned values, unsigned indices, bool normals, bool colors, bool texCoords,
    std::uint64_t& bytes, std::uint64_t& meshBytes)
{
    // The file, the reader's lists (points, normals, colours, indices) and
    // the mesh are held at once.
    const std::uint64_t points = values / 3, triangles = indices / 3;
    // Per point 12 bytes for the position, 12 for a normal, 4 for a colour and 8 for a texture
    // coordinate; 12 per triangle for three indices. 300 values and 600 indices with normals and
    // colours make 100 * 28 + 200 * 12 = 5200 bytes.
    const std::uint64_t lists
        = points * (12 + (normals ? 12 : 0) + (colors ? 4 : 0) + (texCoords ? 8 : 0)) + triangles * 12;
    bytes = fileBytes + lists + editMesh::openBytes(points, triangles, 3 * triangles);
    // The added points and triangles are one flag byte for each vertex and face.
    meshBytes = editMesh::openBytes(points, triangles, 3 * triangles) + points + triangles;
}

} // namespace

bool editMesh::plyOpenBytes(const std::string& path, std::uint64_t& bytes, std::uint64_t& meshBytes)
{
    std::error_code error;
    // A failed size query yields a meaningless number, so error is tested first below and the
    // value is not used.
    const std::uint64_t fileBytes = std::filesystem::file_size(path, error);
    unsigned values = 0, indices = 0;
    bool normals = false, colors = false, texCoords = false, missing = false;
    if (error || !IO::PLY::ioPly::readPlyInfoFromFile(path, values, indices, normals, colors, texCoords, missing))
        return false;
    plyCosts(fileBytes, values, indices, normals, colors, texCoords, bytes, meshBytes);
    return true;
}

// The same answer from the beginning of a file already in memory. fileBytes must be the size of
// the whole file, not of the head, as it goes into the cost.
bool editMesh::plyOpenBytes(const unsigned char* head, std::size_t headSize, std::uint64_t fileBytes,
    const std::string& source, std::uint64_t& bytes, std::uint64_t& meshBytes)
{
    unsigned values = 0, indices = 0;
    bool normals = false, colors = false, texCoords = false;
    if (!IO::PLY::ioPly::readPlyInfoFromHead(
            head, headSize, fileBytes, source, values, indices, normals, colors, texCoords))
        return false;
    plyCosts(fileBytes, values, indices, normals, colors, texCoords, bytes, meshBytes);
    return true;
}

bool editMesh::loadPly(const std::string& path, SYSTEM::callBack* progress, std::uint64_t maxOpenBytes)
{
    // plyOpenBytes counts the file's own bytes: a file above the bound is
    // refused by its cost.
    std::uint64_t cost = 0;
    // Without a bound the header is not read in advance. With one, a header that cannot be read
    // refuses the file as well, and the line then shows a cost of 0 because cost was not set.
    if (maxOpenBytes != UINT64_MAX && (!plyOpenBytes(path, cost) || cost > maxOpenBytes)) {
        logLine("editMesh::loadPly: " + path + " refused: " + std::to_string(cost) + " bytes open, bound "
            + std::to_string(maxOpenBytes));
        return false;
    }
    std::vector<MATH::point3<float>> points, normals;
    // Colours are used only when there is exactly one per point; otherwise the mesh is built from
    // points and indices alone.
    std::vector<CORE::color> colors;
    std::vector<MATH::point2<float>> texCoords;
    std::vector<std::uint32_t> indices;
    std::string textureFile;
    bool ok = IO::PLY::ioPly::readPlyFromFile(path, points, normals, colors, texCoords, indices, textureFile, progress);
    // The builders refuse an index past the points and append nothing.
    if (ok)
        ok = !colors.empty() && colors.size() == points.size() ? buildFromColoredTriangles(points, colors, indices)
                                                               : buildFromTriangles(points, indices);
    fitFlagArrays();
    return ok;
}

bool editMesh::writeStl(const std::string& path, bool binary, SYSTEM::callBack* progress) const
{
    if (vert.empty())
        return false;
    std::vector<MATH::point3<float>> points;
    points.reserve(vert.size());
    for (const vertexRecord& v : vert)
        points.push_back(v.position);
    std::vector<std::uint32_t> indices;
    // Room for a mesh of quads: 4 corners become two triangles, 6 indices. Triangles need less,
    // and polygons with more than four corners may make the list grow.
    indices.reserve(fv.size() * 3 / 2 + 3);
    // Deleted polygons are left out of the STL. Points keep their vertex numbers, though, so the
    // indices from triangulateFace can address points directly.
    for (std::uint32_t p = 0; p < polygonCount(); ++p)
        if (p >= fflag.size() || !(fflag[p] & FACE_DELETED))
            triangulateFace(indices, p);
    std::vector<MATH::point3<float>> normals;
    normals.reserve(indices.size() / 3);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const MATH::point3<float>& a = points[indices[t]];
        // One normal per triangle, in the order of indices. It follows the corner order: (0,0,0),
        // (1,0,0), (0,1,0) gives (0,0,1), and reversing the corners flips it.
        MATH::point3<float> n = (points[indices[t + 1]] - a).cross(points[indices[t + 2]] - a);
        normals.push_back(n.normalize());
    }
    return IO::STL::ioStl::writeStlToFile(path, points, indices, normals, binary, progress);
}

} // namespace VYR::MESH

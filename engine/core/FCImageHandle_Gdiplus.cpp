/*
 * Moves pictures between encoded files and FCObjImage through the platform codecs. On reading,
 * decode drives a pictureSink frame by frame and gathers metadata in a separate list, which
 * becomes text properties only once at least one frame has arrived. On writing, the picture is
 * brought to a depth the encoder takes and described by a view that borrows its memory. The second
 * reader picks its codec from the leading bytes and hands over a single 24-bit frame.
 */
#include "engine/core/FCImageHandle_Gdiplus.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/image/codecs.h"

namespace {

// On false, codec is left unassigned, so callers test the result before they use it.
bool codecFor(FCImageFormat type, plat::image::codec& codec)
{
    switch (type) {
    case IMG_JPG:
        codec = plat::image::codec::jpeg;
        return true;
    case IMG_GIF:
        codec = plat::image::codec::gif;
        return true;
    case IMG_TIF:
        codec = plat::image::codec::tiff;
        return true;
    case IMG_PNG:
        codec = plat::image::codec::png;
        return true;
    default:
        return false;
    }
}

// Collects the decoded frames as pictures. All frames of one file together
// stay within one picture's byte cap, so a small file of many large frames
// cannot exhaust memory.
class pictureSink : public plat::image::frameSink {
public:
    explicit pictureSink(PCL_Interface_Composite<FCObjImage>& frames) : frames_(frames) { }

    // Opens the frame that row, setPalette and endFrame work on, so those calls belong after a
    // beginFrame that returned true. A refusal leaves current_ empty and total_ unchanged.
    bool beginFrame(int width, int height, int bitsPerPixel) override
    {
        current_ = std::make_unique<FCObjImage>();
        const int64_t bytes = int64_t(FCObjImage::strideFor(width, bitsPerPixel)) * height;
        // The sum with the earlier frames is tested before create, so a frame over the shared cap
        // is refused without allocating its pixels.
        if (width <= 0 || height <= 0 || total_ + bytes > FCObjImage::maxBytes
            || !current_->create(width, height, bitsPerPixel)) {
            current_.reset();
            return false;
        }
        total_ += bytes;
        return true;
    }
    // Row 0 is the top of the picture; pixelAddress maps it to the last row of the bottom-up
    // memory.
    uint8_t* row(int y) override { return current_->pixelAddress(0, y); }
    void setPalette(const uint8_t* bgra, int count) override
    {
        // The raw copy relies on FCRGBQuad being four bytes. create has already laid down a grey
        // ramp, so entries past count keep their grey, and a negative count changes nothing.
        std::vector<FCRGBQuad> entries(size_t(std::max(count, 0)));
        std::memcpy(entries.data(), bgra, entries.size() * 4);
        current_->writePalette(entries.data(), count);
    }
    void endFrame() override { frames_.add(std::move(current_)); }

private:
    PCL_Interface_Composite<FCObjImage>& frames_;
    std::unique_ptr<FCObjImage> current_;
    int64_t total_ = 0;
};

// Low byte first: the bytes 34 12 read as 0x1234.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Stores one metadata item as text under its key. An unknown tag, another type or an unexpected
// length is skipped, so an odd item does not make the whole read fail.
void storeProperty(FCPropertyBag& bag, const plat::image::propertyItem& item)
{
    const int key = FCImageHandle_Gdiplus::keyForTag(item.tag);
    if (key == 0)
        return;
    const std::vector<uint8_t>& v = item.value;
    switch (item.type) {
    case 2: {
        // The value need not hold a terminator: without a zero byte, find returns the end and the
        // whole value is the text.
        const auto end = std::find(v.begin(), v.end(), uint8_t(0));
        bag.setValue(key, std::string(v.begin(), end));
        break;
    }
    case 3:
        // Just a single number is kept; a list of several shorts is left out.
        if (v.size() == 2)
            bag.setValue(key, std::to_string(readU16(v.data())));
        break;
    case 4:
        if (item.tag == 0x5100) {
            // Delays in hundredths of a second, kept as milliseconds.
            for (size_t i = 0; i + 4 <= v.size(); i += 4) {
                char field[32];
                // Widening to 64 bits before the multiplication keeps large delays from wrapping.
                // A stored 10 becomes 100 ms, written as 0000000000000100; the fixed width lets
                // the appended fields be split again.
                std::snprintf(field, sizeof field, "%016" PRIu64, uint64_t(readU32(v.data() + i)) * 10);
                bag.appendValue(key, field);
            }
        } else if (v.size() == 4) {
            bag.setValue(key, std::to_string(readU32(v.data())));
        }
        break;
    case 5:
        if (v.size() == 8)
            bag.setValue(key, std::to_string(readU32(v.data())) + "/" + std::to_string(readU32(v.data() + 4)));
        break;
    case 10:
        // Both halves are signed here: FF FF FF FF 03 00 00 00 gives "-1/3".
        if (v.size() == 8)
            bag.setValue(
                key, std::to_string(int32_t(readU32(v.data()))) + "/" + std::to_string(int32_t(readU32(v.data() + 4))));
        break;
    default:
        break;
    }
}

} // namespace

// For the two tables the key is a base plus the tag's position, so 0x0112, third in its table,
// gives 5002, and 0x9000, seventh in its table, gives 10006. Reordering a table or inserting in
// its middle would change the keys of the tags behind.
int FCImageHandle_Gdiplus::keyForTag(uint32_t tag)
{
    switch (tag) {
    case 0x5100:
        return FCPropertyBag::gifFrameDelays;
    case 0x5101:
        return FCPropertyBag::gifLoopCount;
    case 0x5010:
        return FCPropertyBag::jpegQuality;
    default:
        break;
    }
    static const uint32_t imageTags[] = {0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0128, 0x0132};
    for (size_t i = 0; i < std::size(imageTags); ++i)
        if (imageTags[i] == tag)
            return 5000 + int(i);
    static const uint32_t exifTags[] = {0x829A, 0x829D, 0x8822, 0x8824, 0x8827, 0x8828, 0x9000, 0x9003, 0x9004, 0x9101,
        0x9102, 0x9201, 0x9202, 0x9203, 0x9204, 0x9205, 0x9206, 0x9207, 0x9208, 0x9209, 0x920A, 0x927C, 0x9286, 0x9290,
        0x9291, 0x9292, 0xA000, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA20B, 0xA20C, 0xA20E, 0xA20F, 0xA210, 0xA214,
        0xA215, 0xA217, 0xA300, 0xA301, 0xA302};
    static_assert(std::size(exifTags) == 43);
    for (size_t i = 0; i < std::size(exifTags); ++i)
        if (exifTags[i] == tag)
            return 10000 + int(i);
    return 0;
}

int FCImageHandle_Gdiplus::qualityFrom(const FCPropertyBag& properties)
{
    // Only an empty save flag falls back to the other key; a save flag of "-1" gives the default
    // even if a JPEG quality is present.
    std::string flag = properties.getValue(FCPropertyBag::saveFlag);
    if (flag.empty())
        flag = properties.getValue(FCPropertyBag::jpegQuality);
    if (flag.empty() || flag == "-1")
        return 82;
    // Text that is no number reads as 0 and ends as 1, as does "-5"; "250" ends as 100.
    const long quality = std::strtol(flag.c_str(), nullptr, 10);
    return int(std::clamp(quality, 1L, 100L));
}

// Expects frames to be empty on entry, because a failed decode clears the whole list and the frame
// check counts all of it. On failure properties keeps its old content.
bool FCImageHandle_Gdiplus::readMemory(
    const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties) const
{
    plat::image::codec codec;
    if (!codecFor(type_, codec))
        return false;
    const char* name = plat::image::codecName(codec);
    if (!data || size == 0)
        return fail(name, "no data");
    pictureSink sink(frames);
    std::vector<plat::image::propertyItem> items;
    std::string reason;
    if (!plat::image::decode(codec, data, size, sink, items, reason)) {
        frames.clear();
        return fail(name, reason);
    }
    if (frames.count() == 0)
        return fail(name, "no frame");
    // Frame delays are appended rather than set, so the bag must start empty or an earlier file's
    // delays would stay in front.
    properties = FCPropertyBag();
    for (const auto& item : items)
        storeProperty(properties, item);
    return true;
}

bool FCImageHandle_Gdiplus::writePicture(
    const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const
{
    plat::image::codec codec;
    if (!path || !picture.isValid() || !codecFor(type_, codec))
        return false;
    // The encoders take indexed pictures (JPEG excepted) and 24 or 32 bits.
    const FCObjImage* source = &picture;
    // The caller's picture is const, so conversion works on a copy. It is declared out here
    // because view points into its memory and palette until encode returns.
    FCObjImage converted;
    if (picture.colorBits() == 16 || (codec == plat::image::codec::jpeg && picture.colorBits() <= 8)) {
        converted = picture;
        converted.convertTo24Bit();
        source = &converted;
    }
    plat::image::pictureView view;
    view.width = source->width();
    view.height = source->height();
    view.bitsPerPixel = source->colorBits();
    view.bits = source->memory();
    view.stride = source->stride();
    view.palette = reinterpret_cast<const uint8_t*>(source->palette());
    view.paletteCount = source->paletteCount();
    std::string reason;
    if (!plat::image::encode(codec, view, path, qualityFrom(properties), reason))
        return fail(plat::image::codecName(codec), reason);
    return true;
}

bool FCImageHandle_IPicture::readMemory(
    const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag&) const
{
    if (!data || size == 0)
        return fail("picture", "no data");
    // The format comes from the bytes, not from the caller's type.
    plat::image::codec codec;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        codec = plat::image::codec::jpeg;
    else if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0)
        codec = plat::image::codec::gif;
    else
        return fail("picture", "neither a JPEG nor a GIF file");
    // Decoding goes into a local list, so a failure leaves the caller's frames alone and frames
    // after the first are dropped with the list.
    PCL_Interface_Composite<FCObjImage> decoded;
    pictureSink sink(decoded);
    std::vector<plat::image::propertyItem> items;
    std::string reason;
    if (!plat::image::decode(codec, data, size, sink, items, reason))
        return fail(plat::image::codecName(codec), reason);
    FCObjImage* first = decoded.at(0);
    if (!first || !first->isValid())
        return fail(plat::image::codecName(codec), "no frame");
    // The list still owns the first frame, so its contents are moved into a new picture that
    // frames can take over.
    auto picture = std::make_unique<FCObjImage>(std::move(*first));
    picture->convertTo24Bit();
    frames.add(std::move(picture));
    return true;
}
